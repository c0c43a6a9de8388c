// Interpolation and lookup: fractional indices in monotone tables, Y over X interpolated or
// extrapolated, elements picked at (fractional) indices, bilinear values in a gridded data set,
// the gridding of scattered points and the pairing of two curves by their X values.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/array/cost_budget.h"
#include "base/array/dset_views.h"
#include "base/compute/delaunay.h"
#include "datasets/model/brelix_data.h"
#include "script/script_context.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Gather modes of the engine.
constexpr int kNearest = 0;
constexpr int kInterpolate = 2;
constexpr int kExtrapolate = 3;

// The values of v as a one-dimensional double array (a number: one element).
Arry FlatDoubles(const ScriptValue &v) {
  RequireNumeric(v);
  auto d = ValueAsDoubles(v);
  const uint32_t n = d->Count();
  Arry flat(ArrDouble, 1, &n);
  std::copy(DoublesOf(*d), DoublesOf(*d) + n, DoublesOf(flat));
  return flat;
}

// Hands a one-dimensional double result over in the shape of the value argument v: a number
// for a number.
void SetShapedResult(ScriptValue &result, const ScriptValue &v, const Arry &flat) {
  Arry asDouble(flat, ArrDouble, 0);
  if (!SvIsArrayKind(v.kind)) {
    SvSetNumber(result, DoublesOf(asDouble)[0]);
    return;
  }
  uint32_t counts[Arry::MaxRank];
  const int rank = SvArrayOf(v).GetCounts(counts);
  auto out = NewDoubles(rank, counts);
  std::copy(DoublesOf(asDouble), DoublesOf(asDouble) + asDouble.Count(), DoublesOf(*out));
  SetTempResult(result, std::move(out));
}

// The engine picks in the table's own type, so values interpolated from integers or floats
// would come back rounded to that type: such tables are read from a double copy.
const Arry &PickableTable(const Arry &table, std::unique_ptr<Arry> &held) {
  if (table.Type() >= ArrDouble)
    return table;
  held = DenseDoubles(table);
  return *held;
}

// The picked values as doubles, NaN wherever the position is NaN: the engine would pick an end
// of the table there, and a dropout must not become a valid-looking number.
Arry WithDropouts(const Arry &picked, const Arry &positions) {
  Arry out(picked, ArrDouble, 0);
  const auto at = DenseDoubles(positions);
  double *o = DoublesOf(out);
  const double *p = DoublesOf(*at);
  for (uint32_t i = 0, n = out.Count(); i < n; ++i)
    if (std::isnan(p[i]))
      o[i] = std::numeric_limits<double>::quiet_NaN();
  return out;
}

// Fractional index of every value of the flat query in the table.
Arry FractionalIndex(const Arry &table, const Arry &query) {
  const uint32_t n = query.Count();
  Arry k(ArrDouble, 1, &n);
  CostBudget::Work(n, std::bit_width(uint64_t{table.Count()})); // a binary search per value
  Arry::IndexInterpolate(k, table, query);
  return k;
}

void IdxIpolHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  const Arry &table = SvArrayOf(args[0]);
  SvRequireData(table);
  const Arry query = FlatDoubles(args[1]);
  SetShapedResult(result, args[1], FractionalIndex(table, query));
}

void IpolHandler(int mode, ScriptValue &result, ScriptValue *args, int32_t count) {
  const Arry *x = nullptr, *y = nullptr;
  const ScriptValue *at = nullptr;
  if (args[0].kind == SvDataSetHandle) {
    if (!IsMissingArg(args, count, 2))
      BuiltinFail("Zu viele Parameter!");
    const BrelixData *set = DataSetOf(args[0]);
    x = &set->X;
    y = &set->Y;
    at = &args[1];
  } else {
    x = &SvArrayOf(args[0]);
    y = &SvArrayOf(args[1]);
    at = &BuiltinArg(args, count, 2);
  }
  SvRequireData(*x);
  SvRequireData(*y);
  const Arry k = FractionalIndex(*x, FlatDoubles(*at));
  std::unique_ptr<Arry> held;
  Arry picked;
  Arry::GatherFrom(picked, PickableTable(*y, held), k, mode);
  SetShapedResult(result, *at, WithDropouts(picked, k));
}

template <int Mode> void IpolEntry(ScriptValue &result, int32_t, ScriptValue *args, int32_t n) {
  IpolHandler(Mode, result, args, n);
}

template <int Mode>
void LookupEntry(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (!IsArrayValue(args[0]))
    BuiltinFail("Diese Funktion benötigt ein Array als Parameter!");
  const Arry &given = SvArrayOf(args[0]);
  SvRequireData(given);
  std::unique_ptr<Arry> held;
  const Arry &table = PickableTable(given, held);
  const ScriptValue &i = BuiltinArg(args, count, 1);
  RequireNumeric(i);
  Arry picked;
  if (IsArrayValue(i)) {
    const auto index = DenseDoubles(SvArrayOf(i));
    Arry::GatherFrom(picked, table, *index, Mode);
    SetTempResult(result, std::make_unique<Arry>(WithDropouts(picked, *index)));
    return;
  }
  // A number is a one-element index list; the engine's rank check covers higher tables.
  const Arry index = FlatDoubles(i);
  Arry::GatherFrom(picked, table, index, Mode);
  SetShapedResult(result, i, WithDropouts(picked, index));
}

// Bilinear value of a grid at the fractional indices kx, ky.
double GridValue(const Arry &z, uint32_t nx, double kx, double ky) {
  kx = kx < 0 ? 0 : kx > nx - 1.0 ? nx - 1.0 : kx;
  if (kx != kx || ky != ky)
    return std::numeric_limits<double>::quiet_NaN();
  const uint32_t r = static_cast<uint32_t>(std::floor(kx));
  const double w = kx - r;
  const auto pick = [&](uint32_t row) {
    Arry line(z, z.Type(), Arry::CopyShare);
    line.FixIndex(static_cast<int32_t>(row), 0);
    Arry k(ArrDouble, 1u);
    DoublesOf(k)[0] = ky;
    Arry out;
    Arry::GatherFrom(out, line, k, kInterpolate);
    return DoublesOf(*DenseDoubles(out))[0];
  };
  const double first = pick(r);
  if (w > 1e-5 && r + 1 < nx)
    return (1 - w) * first + w * pick(r + 1);
  return first;
}

// Axis of the grid that scattered points are resampled onto: their distinct coordinates in
// ascending order, or evenly spaced over their span when there are too many of them.
void GridAxis(Arry &axis, const Arry &points) {
  constexpr size_t kMaxAxis = 1000;
  const auto d = DenseDoubles(points);
  std::vector<double> v;
  for (uint32_t i = 0; i < d->Count(); ++i)
    if (std::isfinite(DoublesOf(*d)[i]))
      v.push_back(DoublesOf(*d)[i]);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  if (v.size() > kMaxAxis) {
    const double lo = v.front(), hi = v.back();
    v.resize(kMaxAxis);
    for (size_t i = 0; i < kMaxAxis; ++i)
      v[i] = lo + (hi - lo) * static_cast<double>(i) / (kMaxAxis - 1);
  }
  const uint32_t n = static_cast<uint32_t>(v.size());
  Arry out(ArrDouble, 1, &n);
  std::copy(v.begin(), v.end(), DoublesOf(out));
  axis.Swap(out);
}

void Ipol2DHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  BrelixData *set = nullptr;
  if (IsObjectCall(symbol) || args[0].kind == SvDataSetHandle)
    set = DataSetOf(args[0]);
  else
    SvVerifiedDataSetIndex(args[0], 0, &set);
  const uint32_t shape = ClassifyXYZ(&set->X, &set->Y, set->HasZ() ? &set->Z : nullptr);
  if (XYZKind(shape) != 3)
    BuiltinFail("3D-Datensatz erwartet!");
  if (IsObjectCall(symbol)) {
    if (!IsMissingArg(args, count, 1) || !IsMissingArg(args, count, 2))
      BuiltinFail("Beim Aufruf als Objekt-Funktion kann kein weiterer Parameter verwendet "
                  "werden!");
    Triangulation t;
    if (const char *message = t.Build(*set, 0, 0))
      BuiltinFail(message);
    d2DSet grid;
    GridAxis(grid.X, set->X);
    GridAxis(grid.Y, set->Y);
    const uint32_t counts[2] = {grid.X.Count(), grid.Y.Count()};
    Arry z(ArrDouble, 2, counts);
    grid.Z.Swap(z);
    if (const char *message = t.Rasterize(grid, 0))
      BuiltinFail(message);
    set->X.Swap(grid.X);
    set->Y.Swap(grid.Y);
    set->Z.Swap(grid.Z);
    MarkSetChanged(args[0]);
    SvCopy(result, args[0]);
    return;
  }
  if (!(shape & XyzSurface))
    BuiltinFail("3D-Datensatz erwartet!");
  const ScriptValue &xv = BuiltinArg(args, count, 1), &yv = BuiltinArg(args, count, 2);
  RequireNumeric(xv);
  RequireNumeric(yv);
  if (IsArrayValue(xv) != IsArrayValue(yv))
    BuiltinFail("Numerischer Parameter erwartet!");
  if (IsArrayValue(xv)) {
    SvRequire1D(SvArrayOf(xv));
    SvRequire1D(SvArrayOf(yv));
  }
  const Arry kx = FractionalIndex(set->X, FlatDoubles(xv));
  const Arry ky = FractionalIndex(set->Y, FlatDoubles(yv));
  const uint32_t nx = set->X.Count();
  std::unique_ptr<Arry> held;
  const Arry &z = PickableTable(set->Z, held);
  if (!IsArrayValue(xv)) {
    SvSetNumber(result, GridValue(z, nx, DoublesOf(kx)[0], DoublesOf(ky)[0]));
    return;
  }
  const uint32_t counts[2] = {kx.Count(), ky.Count()};
  auto out = NewDoubles(2, counts);
  CostBudget::Work(counts[0], counts[1], std::bit_width(uint64_t{set->Y.Count()}));
  double *o = DoublesOf(*out);
  for (uint32_t i = 0; i < counts[0]; ++i)
    for (uint32_t j = 0; j < counts[1]; ++j)
      o[size_t{i} * counts[1] + j] = GridValue(z, nx, DoublesOf(kx)[i], DoublesOf(ky)[j]);
  SetTempResult(result, std::move(out));
}

// One curve argument of JOIN: its X and Y arrays and where a change is to be reported.
struct Curve {
  Arry *x = nullptr, *y = nullptr;
  const ScriptValue *xValue = nullptr, *yValue = nullptr, *set = nullptr;
};

Curve CurveOfSet(const ScriptValue &v) {
  BrelixData *d = DataSetOf(v);
  const uint32_t shape = ClassifyXYZ(&d->X, &d->Y, nullptr);
  if (!(shape & XyzCurve))
    BuiltinFail("2D-Datensatz erwartet!");
  return {&d->X, &d->Y, nullptr, nullptr, &v};
}

Arry &Curve1D(const ScriptValue &v) {
  Arry &a = SvArrayOf(v);
  SvRequireData(a);
  SvRequire1D(a);
  return a;
}

void JoinHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  int next = 0;
  Curve one;
  if (IsObjectCall(symbol) && args[0].kind == SvDataSetHandle) {
    one = CurveOfSet(args[0]);
    next = 1;
  } else {
    one = {&Curve1D(args[0]), &Curve1D(BuiltinArg(args, count, 1)), &args[0], &args[1], nullptr};
    next = 2;
  }
  const Arry *x2 = nullptr, *y2 = nullptr;
  const ScriptValue &second = BuiltinArg(args, count, next);
  if (second.kind == SvDataSetHandle) {
    const Curve two = CurveOfSet(second);
    x2 = two.x;
    y2 = two.y;
    ++next;
  } else {
    x2 = &Curve1D(second);
    const ScriptValue &y = BuiltinArg(args, count, next + 1);
    if (y.kind != SvMissing)
      y2 = &Curve1D(y);
    next += 2;
  }
  double tol = 0;
  SvOptional(BuiltinArg(args, count, next), tol);
  for (int i = next + 1; i < count; ++i)
    if (!IsMissingArg(args, count, i))
      BuiltinFail("Zu viele Parameter!");
  if (one.x->Count() != one.y->Count())
    throw ArryError(5, one.y, static_cast<int32_t>(one.y->Count()));
  if (y2 && y2->Count() != x2->Count())
    throw ArryError(5, y2, static_cast<int32_t>(y2->Count()));

  // NaN positions go to the end, X1 and Y1 sorted together by X1.
  {
    const auto key = DenseDoubles(*one.x);
    double *kx = DoublesOf(*key);
    for (uint32_t i = 0; i < key->Count(); ++i)
      if (kx[i] != kx[i])
        kx[i] = 1e308;
    one.x->SetValues(*key);
  }
  Arry order;
  Arry::CreateIndexList(order, *one.x, 0);
  Arry sortedX, sortedY;
  Arry::GatherFrom(sortedX, *one.x, order, 0);
  Arry::GatherFrom(sortedY, *one.y, order, 0);
  one.x->SetValues(sortedX);
  one.y->SetValues(sortedY);

  const auto xs = DenseDoubles(*one.x);
  const auto ys = DenseDoubles(*one.y);
  const auto x2d = DenseDoubles(*x2);
  const Arry k = FractionalIndex(*one.x, *x2d);
  const uint32_t n1 = xs->Count(), n2 = x2d->Count();
  const double *xp = DoublesOf(*xs), *kp = DoublesOf(k), *x2p = DoublesOf(*x2d);
  const auto nearest = [n1](double kk) {
    const double r = std::floor(kk + 0.5);
    return r < 0 ? 0u : r > n1 - 1.0 ? n1 - 1 : static_cast<uint32_t>(r);
  };
  const bool spacing = tol < 0 && n1 > 1;
  const double abs = tol < 0 ? (n1 > 1 ? -tol : -tol * xp[0]) : tol;
  std::vector<double> newX, newY;
  const auto y2d = y2 ? DenseDoubles(*y2) : nullptr;
  for (uint32_t j = 0; j < n2; ++j) {
    const double kk = kp[j];
    if (kk != kk)
      continue;
    bool match;
    if (spacing)
      match = std::fabs(kk - std::round(kk)) <= abs && -abs < kk && kk < n1 - 1 + abs;
    else
      match = std::fabs(xp[nearest(kk)] - x2p[j]) <= std::fabs(abs);
    if (!match)
      continue;
    newX.push_back(DoublesOf(*ys)[nearest(kk)]);
    newY.push_back(y2d ? DoublesOf(*y2d)[j] : j);
  }
  const uint32_t matches = static_cast<uint32_t>(newX.size());
  Arry typedX, typedY;
  if (matches) {
    Arry outX(ArrDouble, 1, &matches), outY(ArrDouble, 1, &matches);
    std::copy(newX.begin(), newX.end(), DoublesOf(outX));
    std::copy(newY.begin(), newY.end(), DoublesOf(outY));
    typedX.Create(one.x->Type(), 1, &matches);
    typedY.Create(one.y->Type(), 1, &matches);
    typedX.SetValues(outX);
    typedY.SetValues(outY);
  }
  ReplaceContents(*one.x, typedX);
  ReplaceContents(*one.y, typedY);
  if (one.set) {
    MarkSetChanged(*one.set);
  } else {
    SvNotifyWrite(*one.xValue, true);
    SvNotifyWrite(*one.yValue, true);
  }
  SvSetNumber(result, matches);
}

} // namespace

void RegisterInterpolationFunctions() {
  SymbolTable::SetHandler("IDXIPOL", IdxIpolHandler);
  SymbolTable::SetHandler("IPOL", IpolEntry<kInterpolate>);
  SymbolTable::SetHandler("XPOL", IpolEntry<kExtrapolate>);
  SymbolTable::SetHandler("LOOKUP", LookupEntry<kNearest>);
  SymbolTable::SetHandler("LOOKUPIPOL", LookupEntry<kInterpolate>);
  SymbolTable::SetHandler("LOOKUPXPOL", LookupEntry<kExtrapolate>);
  SymbolTable::SetHandler("IPOL2D", Ipol2DHandler);
  SymbolTable::SetHandler("JOIN", JoinHandler);
}
