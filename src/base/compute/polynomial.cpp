#include "base/compute/polynomial.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/compute/coeff_fit.h"
#include "base/compute/lsq_linear2d_fit.h"
#include "base/compute/lsq_linear_fit.h"
#include "base/text/any_error.h"

#include <cstring>
#include <utility>

namespace {

// The array itself when it holds doubles, else a double copy of its view in holder.
const Arry &AsDoubles(const Arry &a, Arry &holder) {
  if (a.Rank() > 0 && (a.Type() == ArrDouble || a.Type() == ArrLongDouble))
    return a;
  holder = Arry(a, ArrDouble, 0);
  return holder;
}

// A compact double copy of a view (row-major), whatever its element type.
Arry CompactDoubles(const Arry &a) { return Arry(a, ArrDouble, 0); }

double *DoublesOf(Arry &a) { return reinterpret_cast<double *>(a.Data()); }

// Coefficient counts checked before anything is allocated.
uint32_t CoefficientCount(int32_t degree, bool twoD) {
  if (degree < 0)
    throw MathError(kNoFreeParametersText);
  const uint64_t d = static_cast<uint64_t>(degree);
  const uint64_t n = twoD ? (d + 1) * (d + 2) / 2 : d + 1;
  // The engines hold an n x n matrix: refuse sizes no fit could use.
  if (n > 4096)
    throw ArryError(4, static_cast<int32_t>(degree));
  return static_cast<uint32_t>(n);
}

// A coefficient array ready to be written as doubles: count elements, double.
void PrepareCoefficients(Arry &coefficients, uint32_t count) {
  if (coefficients.Type() != ArrDouble || coefficients.Rank() == 0 ||
      coefficients.Data() == nullptr)
    coefficients = Arry(ArrDouble, count);
  else
    coefficients.Resize1D(count);
}

// The coefficients of a 1-D array as a compact list of doubles.
Arry CoefficientList(const Arry &c) {
  c.Length(); // 1-D only
  return CompactDoubles(c);
}

// Moves freshly computed values into result, or writes them into result's
// view (with conversion) when keep is set.
void Deliver(Arry &values, Arry &result, bool keep) {
  if (keep)
    result.SetValues(values);
  else
    result = std::move(values);
}

bool IsOneD(const Arry &a, uint32_t n) { return a.Rank() == 1 && a.DimSize(0) == n; }

// The 2-D fit takes 1-D X and Y as a grid's axes along Z's two dimensions, or three 1-D lists of
// points. Arrays of one element count in any other shapes (a grid's coordinates given point by
// point, all three of one 2-D shape) are point lists as well, read in storage order: the engine
// would take the first line of X and Y as axes instead.
bool ArePointsOfOtherShape(const Arry &x, const Arry &y, const Arry &z) {
  if (x.Rank() == 1 && y.Rank() == 1 && z.Rank() == 1)
    return false;
  const bool grid = z.Rank() == 2 && IsOneD(x, z.DimSize(0)) && IsOneD(y, z.DimSize(1));
  return !grid && x.Count() == z.Count() && y.Count() == z.Count();
}

// A compact 1-D double copy of a view's elements in storage order.
Arry PointList(const Arry &a) {
  Arry list = CompactDoubles(a);
  list.Redim1D(list.Count());
  return list;
}

} // namespace

void FitPolynomial(const Arry &x, const Arry &y, int32_t degree, double *coefficients) {
  const uint32_t n = CoefficientCount(degree, false);
  Arry hx, hy;
  const Arry &dx = AsDoubles(x, hx), &dy = AsDoubles(y, hy);
  LSqLinearFit fit(coefficients, static_cast<int32_t>(n), nullptr, nullptr);
  fit.SetData(&dx, &dy, nullptr);
  fit.Fit();
}

void FitPolynomialInto(const Arry &x, const Arry &y, int32_t degree, Arry &coefficients) {
  const uint32_t n = CoefficientCount(degree, false);
  // Fitted into a buffer first: the coefficient array may be one of the inputs.
  Arry fitted(ArrDouble, n);
  FitPolynomial(x, y, degree, DoublesOf(fitted));
  PrepareCoefficients(coefficients, n);
  std::memcpy(coefficients.Data(), fitted.Data(), sizeof(double) * n);
}

void FitPolynomial2DRaw(const Arry &x, const Arry &y, const Arry &z, int32_t degree,
                        double *coefficients) {
  const uint32_t n = CoefficientCount(degree, true);
  if (ArePointsOfOtherShape(x, y, z)) {
    const Arry px = PointList(x), py = PointList(y), pz = PointList(z);
    FitPolynomial2DRaw(px, py, pz, degree, coefficients);
    return;
  }
  Arry hx, hy, hz;
  const Arry &dx = AsDoubles(x, hx), &dy = AsDoubles(y, hy), &dz = AsDoubles(z, hz);
  LSqLinear2DFit fit(coefficients, static_cast<int32_t>(n), nullptr, nullptr);
  fit.SetData(&dx, &dy, &dz, nullptr);
  fit.Fit();
}

void FitPolynomial2D(const Arry &x, const Arry &y, const Arry &z, int32_t degree,
                     Arry &coefficients) {
  const uint32_t n = CoefficientCount(degree, true);
  Arry fitted(ArrDouble, n);
  FitPolynomial2DRaw(x, y, z, degree, DoublesOf(fitted));
  PrepareCoefficients(coefficients, n);
  std::memcpy(coefficients.Data(), fitted.Data(), sizeof(double) * n);
}

void EvalPolynomialInto(const Arry &x, const double *c, int32_t n, Arry &result) {
  x.Validate();
  Arry values = CompactDoubles(x);
  double *v = DoublesOf(values);
  const uint32_t count = values.Count();
  for (uint32_t i = 0; i < count; ++i)
    v[i] = PolyValue(v[i], c, n);
  result = std::move(values);
}

void EvalPolynomial1D(const Arry &x, const Arry &coefficients, Arry &result) {
  Arry c = CoefficientList(coefficients);
  EvalPolynomialInto(x, DoublesOf(c), static_cast<int32_t>(c.Length()) - 1, result);
}

namespace {
// The nodes of a len(X) x len(Y) grid in row-major order into a new double array.
Arry GridValues(const Arry &x, const Arry &y, const double *c, int32_t n) {
  const uint32_t nx = x.Length(), ny = y.Length();
  const Arry dx = CompactDoubles(x), dy = CompactDoubles(y);
  const double *px = reinterpret_cast<const double *>(dx.Data());
  const double *py = reinterpret_cast<const double *>(dy.Data());
  const uint32_t counts[] = {nx, ny};
  Arry values(ArrDouble, 2, counts);
  double *v = DoublesOf(values);
  for (uint32_t i = 0; i < nx; ++i)
    for (uint32_t j = 0; j < ny; ++j)
      *v++ = PolyValue2D(px[i], py[j], c, n);
  return values;
}

bool IsGridOf(const Arry &z, const Arry &x, const Arry &y) {
  return z.Rank() == 2 && z.DimSize(0) == x.Length() && z.DimSize(1) == y.Length();
}
} // namespace

void EvalPolynomialGrid(const Arry &x, const Arry &y, Arry &z, const double *c, int32_t n) {
  if (!IsGridOf(z, x, y))
    throw ArryError(5, &z, z.Rank());
  Arry values = GridValues(x, y, c, n);
  z.SetValues(values);
}

void EvalPolynomialOnGrid(const Arry &x, const Arry &y, Arry &z, const double *c, int32_t n) {
  Arry values = GridValues(x, y, c, n);
  Deliver(values, z, IsGridOf(z, x, y));
}

void EvalPolynomial(const Arry &x, const Arry &y, Arry &z, const Arry &coefficients) {
  Arry c = CoefficientList(coefficients);
  EvalPolynomialOnGrid(x, y, z, DoublesOf(c), TriangularOrder(static_cast<int32_t>(c.Length())));
}

void EvalPolynomialPoints(const Arry &x, const Arry &y, Arry &result, const double *c, int32_t n) {
  const uint32_t nx = x.Length(), ny = y.Length();
  const Arry dx = CompactDoubles(x), dy = CompactDoubles(y);
  const double *px = reinterpret_cast<const double *>(dx.Data());
  const double *py = reinterpret_cast<const double *>(dy.Data());
  Arry values(ArrDouble, nx);
  double *v = DoublesOf(values);
  for (uint32_t i = 0; i < nx; ++i)
    v[i] = PolyValue2D(px[i], py[i < ny ? i : ny - 1], c, n);
  Deliver(values, result, IsOneD(result, nx));
}

void EvalPolynomialRow(const Arry &x, const Arry &y, Arry &result, const double *c, int32_t n) {
  const uint32_t nx = x.Length();
  y.Length();
  const Arry dx = CompactDoubles(x), dy = CompactDoubles(y);
  const double *px = reinterpret_cast<const double *>(dx.Data());
  const double y0 = *reinterpret_cast<const double *>(dy.Data());
  Arry values(ArrDouble, nx);
  double *v = DoublesOf(values);
  for (uint32_t i = 0; i < nx; ++i)
    v[i] = PolyValue2D(px[i], y0, c, n);
  Deliver(values, result, IsOneD(result, nx));
}

void DifferentiatePolynomial(const Arry &c, Arry &result) {
  Arry list = CoefficientList(c);
  const uint32_t n = list.Length();
  if (n <= 1) {
    result = Arry();
    return;
  }
  const double *pc = DoublesOf(list);
  Arry values(ArrDouble, n - 1);
  double *v = DoublesOf(values);
  for (uint32_t k = 0; k + 1 < n; ++k)
    v[k] = (k + 1.0) * pc[k + 1];
  result = std::move(values);
}

void IntegratePolynomial(const Arry &c, Arry &result) {
  Arry list = CoefficientList(c);
  const uint32_t n = list.Length();
  const double *pc = DoublesOf(list);
  Arry values(ArrDouble, n + 1);
  double *v = DoublesOf(values);
  v[0] = 0.0;
  for (uint32_t k = 1; k <= n; ++k)
    v[k] = pc[k - 1] / k;
  result = std::move(values);
}
