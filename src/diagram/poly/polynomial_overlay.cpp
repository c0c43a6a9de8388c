// A curve's polynomial: record exchange, default ranges, the fit, evaluation along lines and
// grids, the display combinations, and the points of the overlay line of a 2-D diagram.

#include "diagram/poly/polynomial_settings.h"

#include "base/array/arry.h"
#include "base/compute/polynomial.h"
#include "base/text/any_error.h"
#include "diagram/array_values.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/paint/visible_range.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

// Handles the polynomial that belongs to a curve: its settings, the least data a fit needs, and
// its values for drawing or for changing the curve's data. Settings travel as a record:
// GetPolynomial copies them out, DefaultPolynomialRange and FitOverlayPolynomial change only that
// record, and SetPolynomial copies it back. Evaluation reads the coefficients stored in the curve,
// so a new fit has no effect before that last step. Diagram::PolynomialPoints builds the overlay's
// coordinates and turns them into axis fractions, while GetAllCoordinates returns the curve's
// points with the polynomial combined into them.
const char kDimensionMismatch[] =
    "Die Polynom-Dimensionalität passt nicht zur dargestellten Kurve!";
const char kNoValidPoints[] = "Keine gültigen Datenpunkte!";
const char kTooFewPoints[] = "Zu wenige Datenpunkte für die gewünschte Polynom-Ordnung!";
const char kTooFewPointsY[] =
    "Zu wenige Datenpunkte in Y-Richtung für die gewünschte Polynom-Ordnung!";
const char kForeignError[] = "Ausnahmefehler";
const char kNoReferenceAxis[] = "Bezugsachse fehlt";

// An overlay line never asks for more points than this, whatever a file says about the
// density or the data-area width.
constexpr int32_t kMaxLinePoints = 1 << 20;

// Callers use this before dereferencing, so null, dimensionless and zero-length arrays are treated
// alike.
bool HasData(const Arry *a) { return a && a->Dims() && a->Count() > 0; }

// Returns an independent copy, which lets GetAllCoordinates overwrite the source array while it
// still reads the values.
std::vector<double> Values(const Arry &a) {
  DoubleValues v(a);
  std::vector<double> out(v.Count());
  for (uint32_t i = 0; i < v.Count(); ++i)
    out[i] = v[i];
  return out;
}

// The shape of a former grid is not carried along; callers that need one call Redim on the result.
Arry ToArry(const std::vector<double> &v) {
  Arry a;
  double *p = NewDoubles(a, static_cast<uint32_t>(v.size()));
  std::copy(v.begin(), v.end(), p);
  return a;
}

// NaN is skipped: 3, NaN, -1 gives lo = -1 and hi = 3. With no usable value the start values stay
// crossed, lo above hi, and the result is false.
bool MinMax(const Arry &a, double &lo, double &hi) {
  DoubleValues v(a);
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (uint32_t i = 0; i < v.Count(); ++i)
    if (!std::isnan(v[i])) {
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
  return lo <= hi;
}

// With v = 2 and p = 3, PolyMax gives 3, PolyMin 2, PolyKeepAbove NaN, PolyKeepBelow 2 and
// PolyResiduals -1. Equal values survive both keep modes. If v is NaN, only PolyReplace yields a
// number. An unlisted mode returns v unchanged.
double Combine(int16_t mode, double v, double p) {
  switch (mode) {
  case PolyMax:
    return std::max(v, p);
  case PolyMin:
    return std::min(v, p);
  case PolyKeepAbove:
    return p > v ? std::numeric_limits<double>::quiet_NaN() : v;
  case PolyKeepBelow:
    return v > p ? std::numeric_limits<double>::quiet_NaN() : v;
  case PolyResiduals:
    return v - p;
  case PolyReplace:
    return p;
  default:
    return v;
  }
}

} // namespace

// ---- the record ----------------------------------------------------------------------------

int16_t Curve::PolynomialDimension(int requested) const {
  // A 3-D curve takes a polynomial in one variable only on request and with sectionMode >= 0.
  // Otherwise the request is ignored and the curve's kind decides.
  if (requested == 2 && kind == 3 && sectionMode >= 0)
    return 2;
  return kind == 3 ? 3 : 2;
}

void Curve::GetPolynomial(PolynomialSettings &out, int requested) const {
  out.display[0] = polyDisplay[0];
  out.display[1] = polyDisplay[1];
  out.fit[0] = polyFit[0];
  out.fit[1] = polyFit[1];
  out.order = polyOrder;
  out.dimension = PolynomialDimension(requested);
  std::copy(polyCoeff, polyCoeff + PolynomialSettings::kCoefficients, out.coefficients);
}

// The dimension is tested before the first assignment, so a refused record leaves the curve as it
// was. The order is stored unchecked; LineOrder and SurfaceOrder limit it at evaluation.
bool Curve::SetPolynomial(const PolynomialSettings &in, int requested) {
  if (in.dimension != PolynomialDimension(requested))
    return false;
  polyDisplay[0] = in.display[0];
  polyDisplay[1] = in.display[1];
  polyFit[0] = in.fit[0];
  polyFit[1] = in.fit[1];
  polyOrder = in.order;
  std::copy(in.coefficients, in.coefficients + PolynomialSettings::kCoefficients, polyCoeff);
  return true;
}

void Curve::SetPolynomialStyle(const PolynomialStyle &style) {
  polyMode = style.mode;
  polyColor = style.color;
  polyPattern = style.pattern;
  polyDensity = style.density;
}

// Bit 1 of flags sets the fit range, bit 2 the display range. For a surface the two hold the X and
// the Y range; for a line both refer to its argument. If the base array has no usable value, the
// record stays unchanged.
void Curve::DefaultPolynomialRange(PolynomialSettings &record, uint32_t flags) const {
  const Arry *const *a = Arrays();
  const bool threeD = record.dimension == 3;
  // A swapped surface treated as a line has its argument in the second array.
  const Arry *base = a[(kind == 3 && !threeD && swap) ? 1 : 0];
  double lo = 0, hi = 0;
  if (!HasData(base) || !MinMax(*base, lo, hi))
    return;
  // The margins widen the range outward whatever the sign: -10 becomes -10.01, not -9.99.
  const auto widen = [](double v, double e, bool upper) {
    return (v >= 0) == upper ? v * (1 + e) : v * (1 - e);
  };
  if (flags & 1) {
    // Values from 10 to 20 give the range 9.99 to 20.02, which keeps the end points inside despite
    // rounding. A bound of 0 stays 0.
    record.fit[0] = widen(lo, 0.001, false);
    record.fit[1] = widen(hi, 0.001, true);
  }
  if (!(flags & 2))
    return;
  if (threeD) {
    double l = 0, h = 0;
    if (HasData(a[1]) && MinMax(*a[1], l, h)) {
      record.display[0] = widen(l, 0.0001, false);
      record.display[1] = widen(h, 0.0001, true);
    }
    return;
  }
  const uint32_t n = base->Count();
  // Extends the line by a third of the mean point spacing at both ends: four points from 0 to 9
  // give d = 9 / 9 = 1 and the range -1 to 10. A single point gets no margin, which also avoids
  // dividing by zero.
  const double d = n > 1 ? (hi - lo) / (3.0 * n - 3.0) : 0.0;
  record.display[0] = lo - d;
  record.display[1] = hi + d;
}

// ---- the fit -------------------------------------------------------------------------------

namespace {

// Points of a line fit: pairs without NaN inside [low, high] of X.
struct LinePoints {
  std::vector<double> x, y;
};

// Works in two passes to tell two errors apart: no valid pair at all, or too few pairs inside the
// fit range. If the arrays differ in length, the surplus of the longer one is ignored.
const char *FitLine(PolynomialSettings &record, const Arry &ax, const Arry &ay) {
  const std::vector<double> x = Values(ax), y = Values(ay);
  const size_t n = std::min(x.size(), y.size());
  LinePoints valid;
  for (size_t i = 0; i < n; ++i)
    if (!std::isnan(x[i]) && !std::isnan(y[i])) {
      valid.x.push_back(x[i]);
      valid.y.push_back(y[i]);
    }
  if (valid.x.empty())
    return kNoValidPoints;
  LinePoints in;
  for (size_t i = 0; i < valid.x.size(); ++i)
    if (record.fit[0] <= valid.x[i] && valid.x[i] <= record.fit[1]) {
      in.x.push_back(valid.x[i]);
      in.y.push_back(valid.y[i]);
    }
  const int32_t order = std::clamp<int32_t>(record.order, 0, record.MaxOrder());
  // A polynomial of order n needs n + 1 points, so order 2 is refused with two points and accepted
  // with three.
  if (static_cast<size_t>(order) >= in.x.size())
    return kTooFewPoints;
  // The limited order is written back only after the checks have passed, so a refused fit keeps
  // the requested order.
  record.order = static_cast<int16_t>(order);
  FitPolynomial(ToArry(in.x), ToArry(in.y), order, record.coefficients);
  return nullptr;
}

// Indices of the values inside [low, high].
std::vector<uint32_t> Selected(const std::vector<double> &v, double low, double high) {
  // Returns positions rather than values, so the caller can pick matching entries from parallel
  // arrays. Both bounds are included, and NaN fails the comparison.
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < v.size(); ++i)
    if (low <= v[i] && v[i] <= high)
      out.push_back(i);
  return out;
}

// Here record.fit limits X and record.display limits Y. The data is either a grid, when Z has rank
// 2, or a list of points.
const char *FitSurface(PolynomialSettings &record, const Arry &ax, const Arry &ay, const Arry &az) {
  const int32_t order = std::clamp<int32_t>(record.order, 0, record.MaxOrder());
  const std::vector<double> x = Values(ax), y = Values(ay), z = Values(az);
  if (az.Rank() == 2) {
    // Grid: Z holds len(X) x len(Y) values, X running slowest. Columns and rows with a NaN
    // coordinate go; NaN heights go with their node.
    const uint32_t nx = az.DimSize(0), ny = az.DimSize(1);
    if (nx != x.size() || ny != y.size())
      return kNoValidPoints;
    std::vector<uint32_t> cols, rows;
    for (uint32_t i = 0; i < nx; ++i)
      if (!std::isnan(x[i]) && record.fit[0] <= x[i] && x[i] <= record.fit[1])
        cols.push_back(i);
    bool anyValid = false;
    for (double v : z)
      anyValid = anyValid || !std::isnan(v);
    if (!anyValid)
      return kNoValidPoints;
    if (static_cast<size_t>(order) >= cols.size())
      return kTooFewPoints;
    for (uint32_t j = 0; j < ny; ++j)
      if (!std::isnan(y[j]) && record.display[0] <= y[j] && y[j] <= record.display[1])
        rows.push_back(j);
    // Both directions need more lines than the order: order 3 takes at least four columns and four
    // rows. Each direction has its own error text.
    if (static_cast<size_t>(order) >= rows.size())
      return kTooFewPointsY;
    std::vector<double> px, py, pz;
    for (uint32_t i : cols)
      for (uint32_t j : rows) {
        // With ny = 4, column 1 and row 2 lie at 1 * 4 + 2 = 6.
        const double v = z[static_cast<size_t>(i) * ny + j];
        if (!std::isnan(v)) {
          px.push_back(x[i]);
          py.push_back(y[j]);
          pz.push_back(v);
        }
      }
    record.order = static_cast<int16_t>(order);
    FitPolynomial2DRaw(ToArry(px), ToArry(py), ToArry(pz), order, record.coefficients);
    return nullptr;
  }
  const size_t n = std::min({x.size(), y.size(), z.size()});
  std::vector<double> px, py, pz;
  for (size_t i = 0; i < n; ++i)
    if (!std::isnan(x[i]) && !std::isnan(y[i]) && !std::isnan(z[i])) {
      px.push_back(x[i]);
      py.push_back(y[i]);
      pz.push_back(z[i]);
    }
  if (px.empty())
    return kNoValidPoints;
  std::vector<double> sx, sy, sz;
  for (uint32_t i : Selected(px, record.fit[0], record.fit[1])) {
    sx.push_back(px[i]);
    sy.push_back(py[i]);
    sz.push_back(pz[i]);
  }
  if (static_cast<size_t>(order) >= sx.size())
    return kTooFewPoints;
  std::vector<double> tx, ty, tz;
  // The second selection runs on the points left by the first, so its indices refer to sx, sy and
  // sz, not to px, py and pz.
  for (uint32_t i : Selected(sy, record.display[0], record.display[1])) {
    tx.push_back(sx[i]);
    ty.push_back(sy[i]);
    tz.push_back(sz[i]);
  }
  if (static_cast<size_t>(order) >= ty.size())
    return kTooFewPointsY;
  record.order = static_cast<int16_t>(order);
  FitPolynomial2DRaw(ToArry(tx), ToArry(ty), ToArry(tz), order, record.coefficients);
  return nullptr;
}

} // namespace

// Turns exceptions into error texts, so callers have one way to detect failure: a result other
// than nullptr.
const char *Curve::FitOverlayPolynomial(PolynomialSettings &record) {
  try {
    // Must come before the dimension check below, which would refuse a 2-D record on a 3-D curve.
    if (kind == 3 && record.dimension == 2 && sectionMode >= 0) {
      Arry x, y;
      if (!GetCoordinates2D(x, 0) || !GetCoordinates2D(y, 1))
        return kNoValidPoints;
      return FitLine(record, x, y);
    }
    if (record.dimension != kind)
      return kDimensionMismatch;
    const Arry *const *a = Arrays();
    if (!HasData(a[0]) || !HasData(a[1]))
      return kNoValidPoints;
    if (kind == 2)
      return FitLine(record, *a[0], *a[1]);
    if (!HasData(a[2]))
      return kNoValidPoints;
    return FitSurface(record, *a[0], *a[1], *a[2]);
  } catch (const AnyError &e) {
    return e.GetText();
  } catch (...) {
    return kForeignError;
  }
}

// ---- evaluation ----------------------------------------------------------------------------

namespace {

// A stored order outside the limits is clamped before the coefficients are used. Unlike in the
// fit, the lower limit is -1, not 0.
int32_t LineOrder(const Curve &c) {
  return std::clamp<int32_t>(c.polyOrder, -1, MaxPolynomialOrder(2));
}
int32_t SurfaceOrder(const Curve &c) {
  return std::clamp<int32_t>(c.polyOrder, -1, MaxPolynomialOrder(3));
}

} // namespace

// The coefficients of a surface expect X first and Y second. In a section at a fixed value, x is
// the free coordinate, and swap decides which of the two places the section position takes.
double Curve::PolynomialValue(double x) {
  if (kind == 3 && sectionMode < 0) {
    const double s = SectionPosition();
    return swap ? PolyValue2D(s, x, polyCoeff, SurfaceOrder(*this))
                : PolyValue2D(x, s, polyCoeff, SurfaceOrder(*this));
  }
  return PolyValue(x, polyCoeff, LineOrder(*this));
}

double Curve::PolynomialValueXY(double x, double y) const {
  if (kind == 3)
    return swap ? PolyValue2D(y, x, polyCoeff, SurfaceOrder(*this))
                : PolyValue2D(x, y, polyCoeff, SurfaceOrder(*this));
  return PolyValue(swap ? y : x, polyCoeff, LineOrder(*this));
}

// With fillX, X must already have the wanted length, as its count sets the number of points and
// its contents are replaced. Without fillX the values in X are used as they are.
void Curve::PolynomialLine(Arry &X, Arry &Y, bool fillX) {
  const bool valueSection = kind == 3 && sectionMode < 0;
  if (fillX) {
    // The free coordinate of an unswapped value section is X, whose range is in polyFit. The other
    // cases use polyDisplay.
    const double *range = (valueSection && !swap) ? polyFit : polyDisplay;
    const uint32_t n = std::max<uint32_t>(X.Count(), 1);
    double *x = NewDoubles(X, n);
    // Five points over 0 to 10 give 0, 2.5, 5, 7.5 and 10, so both ends are included. One point
    // sits at the start of the range and skips the division by n - 1.
    for (uint32_t i = 0; i < n; ++i)
      x[i] = n > 1 ? range[0] + (range[1] - range[0]) * i / (n - 1) : range[0];
  }
  DoubleValues xv(X);
  const uint32_t n = xv.Count();
  Arry values;
  double *y = NewDoubles(values, n);
  if (valueSection) {
    const double s = SectionPosition();
    for (uint32_t i = 0; i < n; ++i)
      y[i] = swap ? PolyValue2D(s, xv[i], polyCoeff, SurfaceOrder(*this))
                  : PolyValue2D(xv[i], s, polyCoeff, SurfaceOrder(*this));
  } else {
    for (uint32_t i = 0; i < n; ++i)
      y[i] = PolyValue(xv[i], polyCoeff, LineOrder(*this));
  }
  Y = std::move(values);
  // A swapped X/Y curve is drawn with its argument upwards, so the two arrays trade places after
  // evaluation.
  if (kind == 2 && swap)
    std::swap(X, Y);
}

void Curve::PolynomialGrid(const Arry &X, const Arry &Y, Arry &Z) const {
  if (kind == 3) {
    PolynomialSettings swapped;
    const double *c = polyCoeff;
    // X and Y arrive in the order of the view. Swapping a copy of the coefficients adapts them to
    // it and leaves the curve's own set alone.
    if (swap) {
      PolynomialSettings::SwapXY(swapped, polyCoeff, SurfaceOrder(*this));
      c = swapped.coefficients;
    }
    const Arry *z = Arrays()[2];
    // A gridded Z needs a value for each pairing of X and Y; otherwise X and Y are read as a list
    // of points.
    if (z && z->Rank() == 2)
      EvalPolynomialOnGrid(X, Y, Z, c, SurfaceOrder(*this));
    else
      EvalPolynomialPoints(X, Y, Z, c, SurfaceOrder(*this));
    return;
  }
  // A 2-D curve standing in a 3-D diagram: its line of Z.
  EvalPolynomialInto(swap ? Y : X, polyCoeff, LineOrder(*this), Z);
}

// Differs from PolynomialGrid in evaluating point by point whatever the shape of the curve's Z.
void Curve::PolynomialGridValues(const Arry &X, const Arry &Y, Arry &Z) const {
  PolynomialSettings swapped;
  const double *c = polyCoeff;
  if (swap) {
    PolynomialSettings::SwapXY(swapped, polyCoeff, SurfaceOrder(*this));
    c = swapped.coefficients;
  }
  EvalPolynomialPoints(X, Y, Z, c, SurfaceOrder(*this));
}

// Even indices 0, 2, 4 and 6 pick fit[0], display[0], fit[1] and display[1]. An odd index gives
// the same bound as the even one before it, except in a 2-D view of a value section, where it
// gives the section position. Indices outside 0 to 7 are clamped.
double Curve::PolynomialRangeBound(int index, int dimension) {
  const double even[4] = {polyFit[0], polyDisplay[0], polyFit[1], polyDisplay[1]};
  const int i = std::clamp(index, 0, 7);
  if (i % 2 == 0)
    return even[i / 2];
  if (kind == 3 && dimension == 2 && sectionMode < 0)
    return SectionPosition();
  return even[i / 2];
}

void Curve::CombineWithPolynomial(Arry &horizontal, Arry &vertical) {
  if (polyMode <= PolyOverlay)
    return;
  // The argument of a swapped X/Y curve is drawn vertically, its values horizontally.
  const bool across = kind == 2 && swap;
  Arry &values = across ? horizontal : vertical;
  DoubleValues arg(across ? vertical : horizontal);
  uint32_t n = 0;
  Arry out;
  double *v = DoubleCopy(out, values, n);
  // If the argument is shorter than the values, the remaining values stay as they were.
  n = std::min(n, arg.Count());
  for (uint32_t i = 0; i < n; ++i)
    v[i] =
        Combine(polyMode, v[i],
                across ? PolyValue(arg[i], polyCoeff, LineOrder(*this)) : PolynomialValue(arg[i]));
  values = std::move(out);
}

// ---- coordinates with the polynomial applied ----------------------------------------------

bool Curve::GetAllCoordinates(Arry *out, int32_t count, Arry *extra) {
  const bool forced = count < 0;
  const int n = std::abs(count) >= 3 ? 3 : 2;
  for (int i = 0; i < n; ++i) {
    if (!GetCoordinates(out[i], i, n))
      return false;
    out[i] = Arry(out[i], ArrDouble, 0); // compact, in the order the view shows
  }
  // A grid with a single row is left to the point-list branch, which removes its NaN heights too.
  const bool grid = n == 3 && out[2].Rank() == 2 && out[2].DimSize(0) == out[0].Count() &&
                    out[2].DimSize(1) == out[1].Count() && out[1].Count() > 1;
  std::vector<double> v[3];
  for (int i = 0; i < n; ++i)
    v[i] = Values(out[i]);
  std::vector<double> index;
  if (grid) {
    // Columns and rows at a NaN coordinate go with their lines of Z.
    std::vector<uint32_t> cols, rows;
    for (uint32_t i = 0; i < v[0].size(); ++i)
      if (!std::isnan(v[0][i]))
        cols.push_back(i);
    for (uint32_t j = 0; j < v[1].size(); ++j)
      if (!std::isnan(v[1][j]))
        rows.push_back(j);
    std::vector<double> x, y, z;
    for (uint32_t i : cols) {
      x.push_back(v[0][i]);
      index.push_back(i);
      for (uint32_t j : rows)
        z.push_back(v[2][static_cast<size_t>(i) * v[1].size() + j]);
    }
    for (uint32_t j : rows)
      y.push_back(v[1][j]);
    out[0] = ToArry(x);
    out[1] = ToArry(y);
    out[2] = ToArry(z);
    const uint32_t counts[2] = {static_cast<uint32_t>(x.size()), static_cast<uint32_t>(y.size())};
    if (!z.empty())
      out[2].Redim(2, counts);
  } else {
    // A point list: the arrays of the longest length run along the points (an X/Y curve in a
    // 3-D diagram has a single depth value).
    size_t points = 0;
    // Arrays shorter than the longest are neither tested nor cut. With five X and Z values, one Y
    // and NaN in Z[2], X and Z keep four entries, Y stays as it is and extra holds 0, 1, 3, 4.
    for (int i = 0; i < n; ++i)
      points = std::max(points, v[i].size());
    std::vector<double> kept[3];
    for (size_t k = 0; k < points; ++k) {
      bool valid = true;
      for (int i = 0; i < n; ++i)
        valid = valid && !(v[i].size() == points && std::isnan(v[i][k]));
      if (!valid)
        continue;
      index.push_back(static_cast<double>(k));
      for (int i = 0; i < n; ++i)
        if (v[i].size() == points)
          kept[i].push_back(v[i][k]);
    }
    for (int i = 0; i < n; ++i)
      if (v[i].size() == points) {
        const uint32_t shape[2] = {out[i].Rank() == 2 ? out[i].DimSize(0) : 0,
                                   out[i].Rank() == 2 ? out[i].DimSize(1) : 0};
        out[i] = ToArry(kept[i]);
        // A one-line grid keeps its orientation.
        if (shape[0] && !kept[i].empty()) {
          const uint32_t counts[2] = {shape[0] == 1 ? 1u : static_cast<uint32_t>(kept[i].size()),
                                      shape[0] == 1 ? static_cast<uint32_t>(kept[i].size()) : 1u};
          out[i].Redim(2, counts);
        }
      }
  }
  if (extra)
    *extra = ToArry(index);
  if (out[0].Count() == 0)
    return false;
  if (!forced && polyMode <= PolyOverlay)
    return true;
  const int16_t mode = polyMode <= PolyOverlay ? static_cast<int16_t>(PolyReplace) : polyMode;
  if (n == 2) {
    const int16_t saved = polyMode;
    // CombineWithPolynomial reads the mode from the curve and returns at once for an overlay, so
    // the forced mode is set for this call and then restored.
    polyMode = mode;
    CombineWithPolynomial(out[0], out[1]);
    polyMode = saved;
    return true;
  }
  Arry p;
  PolynomialGrid(out[0], out[1], p);
  const std::vector<double> pv = Values(p);
  std::vector<double> z = Values(out[2]);
  for (size_t k = 0; k < z.size() && k < pv.size(); ++k)
    z[k] = Combine(mode, z[k], pv[k]);
  Arry combined = ToArry(z);
  // The combined values come from a flat list, so the grid shape is put back before they replace
  // Z.
  if (out[2].Rank() == 2) {
    const uint32_t counts[2] = {out[2].DimSize(0), out[2].DimSize(1)};
    combined.Redim(2, counts);
  }
  out[2] = std::move(combined);
  return true;
}

// ---- points of the overlay line --------------------------------------------------------------

namespace {

// The overlay line of an X/Y curve standing in a 3-D diagram lies in the curve's section: the
// ramp is cut to its axis, the values alike (edges interpolated) become a one-line Z grid, and
// the section coordinate is the curve's depth. False when nothing of the line is visible.
bool LineInSection(Diagram &d, Curve &curve, Arry &X, Arry &Y, Arry &Z) {
  const bool across = curve.swap != 0; // the ramp runs along the depth axis
  Arry &ramp = across ? Y : X;
  Arry values = std::move(across ? X : Y);
  const int kind = across ? 1 : 0;
  // Fractions 0 and 1 are the two ends of the axis. Either may be the larger one, hence the min
  // and max below.
  const double a = d.FractionToData(kind, &curve, 0, -1), b = d.FractionToData(kind, &curve, 1, -1);
  AxisClip clip;
  if (ClipAxisArray(ramp, std::min(a, b), std::max(a, b), clip, false) == 0)
    return false;
  // The clip found on the ramp is applied to the values as well, so both keep matching points.
  ApplyAxisClip(values, clip, true);
  Z = Arry(values, ArrDouble, 0);
  const uint32_t n = Z.Count();
  // Z runs over X first and Y second, so 50 points make a 1 by 50 grid along the depth axis and a
  // 50 by 1 grid otherwise.
  const uint32_t counts[2] = {across ? 1u : n, across ? n : 1u};
  Z.Redim(2, counts);
  return curve.GetCoordinates3D(across ? X : Y, across ? 0 : 1);
}

} // namespace

// A return of 0 means there is nothing to draw. Otherwise X and Y, and Z outside a 2-D diagram,
// hold axis fractions, no longer data values.
int32_t Diagram::PolynomialPoints(Curve &curve, Arry &X, Arry &Y, Arry &Z, int32_t count) {
  const bool line =
      curve.kind == 2 || (curve.kind == 3 && curve.sectionMode >= 0 && type == Diag2D);
  if (count <= 0 && line) {
    // Without a given count, a density of 0.5 and a width of 600 give 300 points. The limit is
    // applied while the number is still a double, because converting one too large for int32_t is
    // undefined.
    const double c = std::trunc(polyDensity * width);
    count = c > 0 ? static_cast<int32_t>(std::min<double>(c, kMaxLinePoints)) : 0;
  }
  count = std::min(count, kMaxLinePoints);
  if ((line || type == Diag2D) && count > 0) {
    // Only the length matters here, since PolynomialLine takes the number of points from X and
    // fills in the values.
    NewDoubles(X, static_cast<uint32_t>(count));
    curve.PolynomialLine(X, Y, true);
    if (type != Diag2D && !LineInSection(*this, curve, X, Y, Z))
      return 0;
  } else if (type == Diag2D) {
    // A family of sections: the polynomial at the curve's own X inside the axis and the
    // polynomial's range.
    if (!curve.GetCoordinates2D(X, 0))
      return 0;
    AxisClip clip;
    if (curve.IsGrid() && ClipArrayToAxis(X, 0, curve, clip, -1) == 0)
      return 0;
    curve.PolynomialLine(X, Y, false);
  } else {
    // A surface over the curve's own X and Y; a grid cut to the axes and the polynomial's
    // range first.
    if (!curve.GetCoordinates3D(Y, 1) || !curve.GetCoordinates3D(X, 0))
      return 0;
    if (curve.IsGrid()) {
      AxisClip clip;
      if (ClipArrayToAxis(Y, 1, curve, clip, -1) == 0 ||
          ClipArrayToAxis(X, 0, curve, clip, -1) == 0)
        return 0;
    }
    curve.PolynomialGrid(X, Y, Z);
  }
  // Conversion comes last, because clipping and evaluation above work on data values.
  DataToFractions(0, &curve, X, -1);
  DataToFractions(1, &curve, Y, -1);
  if (type != Diag2D)
    DataToFractions(2, &curve, Z, -1);
  return static_cast<int32_t>(X.Count());
}

// Returns 0 when nothing is left, but a missing axis throws, so callers must expect both. The
// array is changed in place, and its NaN values are removed before range is worked out. Mode -1
// derives span from the diagram's type and options; other modes set it when positive.
uint32_t Diagram::ClipArrayToAxis(Arry &array, int kind, Curve &curve, AxisClip &range, int mode) {
  const bool span = mode == -1 ? (type == Diag3D && (options3D & 2)) : mode > 0;
  if (!ReferenceAxis(kind, &curve))
    throw AnyError(kNoReferenceAxis);
  std::vector<double> kept;
  for (double v : Values(array))
    if (!std::isnan(v))
      kept.push_back(v);
  array = ToArry(kept);
  const double a = FractionToData(kind, &curve, 0, -1), b = FractionToData(kind, &curve, 1, -1);
  // Keeps the overlap of axis and polynomial range: an axis from 0 to 10 with bounds 2 and 15
  // leaves 2 to 10. The inner min and max also cover an axis that runs backwards.
  const double low = std::max(std::min(a, b), curve.PolynomialRangeBound(2 + kind, Dims()));
  const double high = std::min(std::max(a, b), curve.PolynomialRangeBound(6 + kind, Dims()));
  return ClipAxisArray(array, low, high, range, span);
}
