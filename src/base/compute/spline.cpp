/*
 * Computes a natural cubic spline and evaluates it at single values, over a pair of arrays or in
 * place. Init solves for the second derivatives at the knots, SelectInterval turns them into the
 * four coefficients of one interval, and Evaluate walks from that interval to the one holding x.
 * Knot values are read again from the referenced arrays during selection and search, so Init must
 * succeed before anything is evaluated.
 */
#include "base/compute/spline.h"

#include "base/array/arr_iter.h"
#include "base/engine/element_convert.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"

#include <cstring>
#include <vector>

namespace {

// Keeps equal X values from giving a zero interval width.
constexpr double kWidthOffset = 3.44457e-11;
// Relative widening of an interval, so that x at a knot stays inside despite rounding.
constexpr double kTolerance = 1e-11;

double ElementAsDouble(const char *p, uint8_t type) {
  double v = 0;
  VisitElemType(type, [&](auto tag) {
    using T = typename decltype(tag)::Type;
    T x;
    std::memcpy(&x, p, sizeof x);
    v = ConvertElement<double>(x);
  });
  return v;
}

template <class T> T LoadAs(const char *p) {
  T x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

template <class T> void StoreAs(char *p, double v) {
  const T x = ConvertElement<T>(v);
  std::memcpy(p, &x, sizeof x);
}

} // namespace

double CubicSpline::KnotX(int32_t i) const { return ElementAsDouble(xFirst + i * xStep, xType); }

double CubicSpline::KnotY(int32_t i) const { return ElementAsDouble(yFirst + i * yStep, yType); }

// With n at 0 and current at -1, both SelectInterval and Evaluate refuse, which is the state a
// failed Init leaves behind.
void CubicSpline::Empty() {
  h.Clear();
  m.Clear();
  xs = ys = nullptr;
  xFirst = yFirst = nullptr;
  n = 0;
  current = -1;
}

bool CubicSpline::Init(const Arry &X, const Arry &Y, int32_t maxPoints) {
  Empty();
  const uint32_t nx = X.Length(); // ArryError 2 for arrays that are not 1-D
  const uint32_t ny = Y.Length();
  if (nx < 4 || nx > static_cast<uint32_t>(INT32_MAX) ||
      (maxPoints > 0 && nx > static_cast<uint32_t>(maxPoints)))
    return false;
  if (ny < nx)
    throw ArryError(1, &Y, static_cast<int32_t>(ny)); // Y[ny] would be read

  xs = &X;
  ys = &Y;
  xFirst = X.FirstElementPtr(&xStep);
  yFirst = Y.FirstElementPtr(&yStep);
  xType = X.Type();
  yType = Y.Type();
  n = static_cast<int32_t>(nx);

  std::vector<double> x(n), y(n);
  for (int32_t i = 0; i < n; ++i) {
    x[i] = KnotX(i);
    y[i] = KnotY(i);
  }
  h.Resize1D(nx);
  m.Resize1D(nx);
  double *hp = reinterpret_cast<double *>(h.Data());
  double *mp = reinterpret_cast<double *>(m.Data());
  hp[0] = x[0] - x[n - 1] + kWidthOffset; // not used; X minus X rotated by one place
  for (int32_t i = 1; i < n; ++i)
    hp[i] = x[i] - x[i - 1] + kWidthOffset;

  // Interior equations sigma_i M[i-1] + 2 M[i] + (1 - sigma_i) M[i+1] = r_i,
  // solved by the tridiagonal elimination with natural ends M[0] = M[n-1] = 0.
  std::vector<double> sigma(n), r(n), u(n);
  for (int32_t i = 1; i <= n - 2; ++i) {
    const double sum = hp[i] + hp[i + 1];
    sigma[i] = hp[i] / sum;
    r[i] = 6 * ((y[i + 1] - y[i]) / hp[i + 1] - (y[i] - y[i - 1]) / hp[i]) / sum;
  }
  // p is the pivot left after eliminating the row above. For four knots one apart with y 0, 1, 0,
  // 0 and the tiny offset ignored, r starts as -6 and 3; the loop gives u[1] = 0.25, r[1] = -3,
  // r[2] = 4.5 and p = 1.875, so M[2] = 2.4 and M[1] = -3.6.
  double p = 2;
  for (int32_t i = 1; i <= n - 3; ++i) {
    u[i] = (1 - sigma[i]) / p;
    r[i] = r[i] / p;
    r[i + 1] = r[i + 1] - sigma[i + 1] * r[i];
    p = 2 - sigma[i + 1] * u[i];
  }
  r[n - 2] = r[n - 2] / p;
  mp[0] = mp[n - 1] = 0;
  mp[n - 2] = r[n - 2];
  for (int32_t i = n - 3; i >= 1; --i)
    mp[i] = r[i] - u[i] * mp[i + 1];

  // SelectInterval returns early for the interval already current, so -1 makes it compute the new
  // coefficients.
  current = -1;
  SelectInterval(0);
  return true;
}

bool CubicSpline::SelectInterval(int32_t i) {
  if (i < 0 || i >= n - 1)
    return false;
  if (i == current)
    return true;
  const double *hp = reinterpret_cast<const double *>(h.Data());
  const double *mp = reinterpret_cast<const double *>(m.Data());
  const double x0 = KnotX(i), x1 = KnotX(i + 1);
  const double y0 = KnotY(i), y1 = KnotY(i + 1);
  // The same offset width as in the equations, so equal neighbouring X values do not divide by
  // zero here either.
  const double H = hp[i + 1];
  tol = (x1 - x0) * kTolerance;
  left = x0;
  lo = x0 - tol;
  hi = x1 + tol;
  c0 = y0;
  c1 = (y1 - y0) / H - (2 * mp[i] + mp[i + 1]) * H / 6;
  c2 = mp[i] / 2;
  c3 = (mp[i + 1] - mp[i]) / (6 * H);
  current = i;
  return true;
}

bool CubicSpline::Evaluate(double x, double &out) {
  if (current < 0)
    return false;
  int32_t i = current;
  // The search keeps the tolerance of the interval it starts from.
  const double t = tol;
  if (x < lo) {
    // Steps one interval at a time, so a distant jump costs time in proportion to the intervals
    // crossed. Leaving the knots returns before SelectInterval, which keeps the old interval for
    // the next search.
    do {
      if (--i < 0)
        return false;
    } while (x < KnotX(i) - t);
  } else if (x > hi) {
    do {
      if (++i > n - 2)
        return false;
    } while (x > KnotX(i + 1) + t);
  }
  SelectInterval(i);
  // A NaN x fails both comparisons above, stays in the current interval and gives NaN.
  out = Cubic(x - left);
  return true;
}

bool CubicSpline::EvaluateArray(const Arry &X2, Arry &Y2) {
  Arr1DIter xi, yi;
  if (!xi.Init(&X2) || !yi.Init(&Y2))
    return true; // nothing to evaluate
  bool inside = true;
  VisitElemType(X2.Type(), [&](auto xtag) {
    using XT = typename decltype(xtag)::Type;
    VisitElemType(Y2.Type(), [&](auto ytag) {
      using YT = typename decltype(ytag)::Type;
      for (; xi.IsValid() && yi.IsValid(); xi.Advance(), yi.Advance()) {
        double v;
        if (!Evaluate(ConvertElement<double>(LoadAs<XT>(xi.address)), v)) {
          inside = false;
          // Ends the whole walk; values already stored in Y2 stay.
          return;
        }
        StoreAs<YT>(yi.address, v);
      }
    });
  });
  return inside;
}

bool CubicSpline::EvaluateInPlace(Arry &A) {
  bool inside = true;
  VisitElemType(A.Type(), [&](auto tag) {
    using T = typename decltype(tag)::Type;
    WalkLines(A, [&](char *p, int64_t step, uint32_t count) {
      for (uint32_t k = 0; k < count; ++k, p += step) {
        double v;
        if (Evaluate(ConvertElement<double>(LoadAs<T>(p)), v))
          StoreAs<T>(p, v);
        else
          inside = false;
      }
      return true;
    });
  });
  return inside;
}
