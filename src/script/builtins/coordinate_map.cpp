// MAP: planar similarity transforms of X/Y coordinates in place, described by a parameter array
// that keeps the parameters or the cached matrix and optional reference point pairs.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/array/cost_budget.h"
#include "base/text/any_error.h"
#include "datasets/model/brelix_data.h"
#include "script/script_context.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Moves points by a shift, a rotation and a scale per axis, all taken from a numeric array that is
// both input and memory. Slot 1 of that array holds these flags. Slots 2 to 6 hold offset, scales
// and angle with a pair count in slot 7, or slots 2 to 7 hold a finished matrix. A call checks its
// points, solves reference pairs not yet used, bakes the matrix if asked, stores the array and
// then moves the points. The stored flags let later calls skip finished steps.
enum : int32_t { kDerived = 1, kKeepMatrix = 2, kInverse = 4, kHoldsMatrix = 8 };

const char *const kDegenerate = "Division durch 0: neue Punkte angeben!";
constexpr double kPi = 3.14159265358979323846;

// x' = a x + b y + e, y' = c x + d y + f
struct MapMatrix {
  double a, b, c, d, e, f;
};

// The parameter array as doubles, with index checks against its length.
struct Params {
  const Arry &array;
  std::unique_ptr<Arry> copy;
  // Points into copy, so copy must be declared first, and a change made through p reaches the
  // script's array only by WriteBack.
  double *p;
  uint32_t n;
  explicit Params(const Arry &a) : array(a), copy(DenseDoubles(a)), p(DoublesOf(*copy)) {
    n = copy->Count();
  }
  void Need(uint32_t count) const {
    if (n < count)
      throw ArryError(1, &array, static_cast<int32_t>(n));
  }
};

// Forward shifts by -x0, -y0, rotates, then scales; inverse divides by both scales, so neither may
// be 0 there. With q = 1, 2, 2, 3, 0 the point (4, 4) goes to (2*4 - 2, 3*4 - 6) = (6, 6), and the
// inverse returns 6/2 + 1 = 4 and 6/3 + 2 = 4.
MapMatrix MatrixOf(const double *q, bool inverse) {
  const double x0 = q[0], y0 = q[1], sx = q[2], sy = q[3], angle = q[4];
  const double cs = std::cos(angle), sn = std::sin(angle);
  MapMatrix m;
  if (inverse) {
    m = {cs / sx, -sn / sy, sn / sx, cs / sy, x0, y0};
  } else {
    m.a = sx * cs;
    m.b = sx * sn;
    m.c = -sy * sn;
    m.d = sy * cs;
    m.e = -x0 * m.a - y0 * m.b;
    m.f = -x0 * m.c - y0 * m.d;
  }
  return m;
}

// Rounding can push a quotient just past 1, where acos would return NaN.
double AcosDegrees(double x) { return std::acos(std::clamp(x, -1.0, 1.0)) * 180 / kPi; }

// Parameters x0, y0, sx, sy, angle (radians) from k reference pairs starting at r.
void Derive(const double *r, int32_t k, double out[5]) {
  // A pair is a point (u, w) followed by the place (t, v) the forward map takes it to.
  const double u0 = r[0], w0 = r[1], t0 = r[2], v0 = r[3];
  if (k == 1) {
    out[0] = u0 - t0;
    out[1] = w0 - v0;
    out[2] = out[3] = 1;
    out[4] = 0;
    return;
  }
  const double u1 = r[4], w1 = r[5], t1 = r[6], v1 = r[7];
  if (k == 2) {
    // Two pairs give shift and scale without rotation: x going from 1 to 10 and from 3 to 20
    // yields sx = -10 / -2 = 5 and x0 = 3 - 20/5 = -1. Equal source coordinates leave the scale
    // open, so it is 1.
    const double sx = u0 != u1 ? (t0 - t1) / (u0 - u1) : 1;
    const double sy = w0 != w1 ? (v0 - v1) / (w0 - w1) : 1;
    out[0] = u1 - t1 / sx;
    out[1] = w1 - v1 / sy;
    out[2] = sx;
    out[3] = sy;
    out[4] = 0;
    return;
  }
  const double u2 = r[8], w2 = r[9], t2 = r[10], v2 = r[11];
  // Differences to the third pair remove the shift. Then C/B = cos/sx, D/B = sin/sx, F/B = cos/sy
  // and G/B = sin/sy, so either axis yields its own angle and scale.
  const double dx0 = u0 - u2, dy0 = w0 - w2, dx1 = u1 - u2, dy1 = w1 - w2;
  const double ex0 = t0 - t2, ey0 = v0 - v2, ex1 = t1 - t2, ey1 = v1 - v2;
  const double B = ex1 * ey0 - ex0 * ey1;
  const double C = dx1 * ey0 - dx0 * ey1, D = ey0 * dy1 - ey1 * dy0;
  const double F = ex1 * dy0 - ex0 * dy1, G = ex0 * dx1 - ex1 * dx0;
  const double H = std::sqrt(C * C + D * D), J = std::sqrt(F * F + G * G);
  // H or J of 0 would give no angle at all: as degenerate as B = 0.
  if (B == 0 || H == 0 || J == 0)
    BuiltinFail(kDegenerate);
  const double s = B >= 0 ? 1 : -1;
  // acos covers 0 to 180 degrees; a negative sine selects the other half circle.
  double angle = AcosDegrees(s * C / H);
  if (s * D < 0)
    angle = 360 - angle;
  double M = AcosDegrees(s * F / J);
  if (s * G < 0)
    M = 360 - M;
  const double sx = std::fabs(B) / H;
  double sy = std::fabs(B) / J;
  // A mirrored y axis shows as angles about half a turn apart: 30 and 210 flip sy, while 350 and
  // 10 differ by 340 and do not.
  if (std::fabs(std::fabs(angle - M) - 180) < 20)
    sy = -sy;
  const double rad = angle * kPi / 180, cs = std::cos(rad), sn = std::sin(rad);
  // The offset makes the third pair fit exactly; shear in the pairs, which five parameters cannot
  // express, ends up in the other two.
  out[0] = u2 - (cs * t2 / sx - sn * v2 / sy);
  out[1] = w2 - (sn * t2 / sx + cs * v2 / sy);
  out[2] = sx;
  out[3] = sy;
  out[4] = rad;
}

// Transforms the points x[i], y[i] (i < n) in place.
void Apply(const MapMatrix &m, double *x, double *y, uint32_t n, uint32_t step) {
  CostBudget::Work(n);
  for (uint32_t i = 0; i < n; ++i) {
    const double px = x[i * step], py = y[i * step];
    x[i * step] = m.a * px + m.b * py + m.e;
    y[i * step] = m.c * px + m.d * py + m.f;
  }
}

// Writes a dense double copy back into an argument's array.
void WriteBack(Arry &target, Arry &values) {
  if (target.Type() == ArrDouble)
    target.SetValues(values);
  else
    ReplaceContents(target, values);
}

void TransformArrays(const MapMatrix &m, Arry &x, Arry &y) {
  if (x.Rank() != 1 || y.Rank() != 1 || !x.SameShape(y))
    BuiltinFail("Arrayformen müssen übereinstimmen!");
  if (!x.Data() || !y.Data())
    return;
  auto dx = DenseDoubles(x), dy = DenseDoubles(y);
  Apply(m, DoublesOf(*dx), DoublesOf(*dy), dx->Count(), 1);
  WriteBack(x, *dx);
  WriteBack(y, *dy);
}

void MapHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  int given = 3;
  // The last argument given is the parameter array: P alone, one point source and P, or x, y and
  // P.
  while (given > 0 && BuiltinArg(args, count, given - 1).kind == SvMissing)
    --given;
  if (given == 0)
    BuiltinFail("Ungeeignete Zahl von Parametern!");
  ScriptValue &pv = args[given - 1];
  Arry &pa = SvArray1D(pv);
  Params P(pa);
  P.Need(7);
  double *p = P.p;
  int32_t flags = static_cast<int32_t>(std::isfinite(p[1]) ? p[1] : 0);

  // Points are checked before P changes.
  ScriptValue *xv = given >= 2 ? &args[0] : nullptr;
  ScriptValue *yv = given == 3 ? &args[1] : nullptr;
  int32_t setIndex = -1;
  BrelixData *set = nullptr;
  if (xv && !yv) {
    if (!IsArrayValue(*xv)) {
      setIndex = SvVerifiedDataSetIndex(*xv, IsObjectCall(symbol) ? -1 : 0, &set);
    } else {
      SvArray1D(*xv);
    }
  } else if (yv) {
    RequireNumeric(*xv);
    RequireNumeric(*yv);
    if (IsArrayValue(*xv) != IsArrayValue(*yv))
      BuiltinFail("Ungeeigneter Parameter-Typ");
    if (IsArrayValue(*xv)) {
      const Arry &x = SvArrayOf(*xv), &y = SvArrayOf(*yv);
      if (x.Rank() != 1 || y.Rank() != 1 || !x.SameShape(y))
        BuiltinFail("Arrayformen müssen übereinstimmen!");
    }
  }

  bool changed = false, cached = false;
  if (!(flags & kDerived) && P.n > 11) {
    const double kk = std::trunc(p[7]);
    if (kk > 0) {
      // Pairs beyond the third are ignored, which also keeps a huge count out of the cast. Three
      // pairs need 8 + 4*3 = 20 elements.
      const int32_t k = kk >= 3 ? 3 : static_cast<int32_t>(kk);
      P.Need(8 + 4 * static_cast<uint32_t>(k));
      double params[5];
      Derive(p + 8, k, params);
      std::copy(params, params + 5, p + 2);
      // Slots 2 to 6 hold parameters again; a matrix flag left set would have them read as a
      // matrix.
      flags = (flags | kDerived) & ~kHoldsMatrix;
      changed = true;
    }
  }
  if ((flags & kKeepMatrix) && !(flags & kHoldsMatrix)) {
    P.Need(8);
    // kInverse is baked in here: while kHoldsMatrix stays set, later calls use the stored matrix
    // without looking at that bit. The matrix's f also overwrites the pair count in slot 7.
    const MapMatrix m = MatrixOf(p + 2, flags & kInverse);
    const double q[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    std::copy(q, q + 6, p + 2);
    flags |= kHoldsMatrix;
    changed = cached = true;
  }
  // Also true when slot 1 held a fraction or NaN, such as 1.5 against 1, so the cleaned flags are
  // stored.
  changed = changed || p[1] != flags;
  p[1] = flags;
  if (changed) {
    WriteBack(pa, *P.copy);
    SvNotifyWrite(pv, true);
  }

  if (!xv) {
    SvSetNumber(result, cached ? 1 : 0);
    return;
  }
  // Parameters filled in by hand need a flag such as kDerived, or the points stay untouched.
  if (flags == 0) {
    SvSetNumber(result, 0);
    return;
  }
  MapMatrix m;
  if (flags & kHoldsMatrix) {
    P.Need(8);
    m = {p[2], p[3], p[4], p[5], p[6], p[7]};
  } else {
    m = MatrixOf(p + 2, flags & kInverse);
  }

  double points = 0;
  if (set) {
    TransformArrays(m, set->X, set->Y);
    points = set->X.Count();
    if (ScriptContext *c = CurrentScriptContext(); c && c->env)
      c->env->MarkSetChanged(setIndex);
  } else if (!yv) {
    Arry &xy = SvArrayOf(*xv);
    if (xy.Data()) {
      auto d = DenseDoubles(xy);
      const uint32_t n = d->Count(), pairs = n / 2;
      double *q = DoublesOf(*d);
      Apply(m, q, q + 1, pairs, 2);
      WriteBack(xy, *d);
      SvNotifyWrite(*xv, true);
      // Complete pairs are stored before the error: 7 values move 3 points, keep the last value,
      // then throw.
      if (n % 2)
        throw ArryError(1, &xy, static_cast<int32_t>(n));
      points = pairs;
    }
  } else if (IsArrayValue(*xv)) {
    TransformArrays(m, SvArrayOf(*xv), SvArrayOf(*yv));
    SvNotifyWrite(*xv, true);
    SvNotifyWrite(*yv, true);
    points = SvArrayOf(*xv).Count();
  } else {
    double x = SvNumberOf(*xv), y = SvNumberOf(*yv);
    Apply(m, &x, &y, 1, 1);
    // Only references can take the result back; other numbers are computed, dropped and still
    // counted as one point.
    for (auto [v, value] : {std::pair{xv, x}, std::pair{yv, y}})
      if (v->kind == SvNumberRef || v->kind == SvElementRef) {
        SvStore(SvGet<double *>(*v), value);
        SvNotifyWrite(*v, false);
      }
    points = 1;
  }
  SvSetNumber(result, points);
}

} // namespace

void RegisterCoordinateMap() { SymbolTable::SetHandler("MAP", MapHandler); }
