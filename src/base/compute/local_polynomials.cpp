#include "base/compute/local_polynomials.h"

#include "base/array/arry.h"
#include "base/compute/polynomial.h"
#include "base/engine/arry_unary_op.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

const char *const kWindowText = "Die Fensterbreite muss mindestens 1 sein!";
const char *const kTypeText = "Unbekannte Art der Glättung!";

double *DoublesOf(Arry &a) { return reinterpret_cast<double *>(a.Data()); }

// Position (within values[0..m-1]) of the (rank+1)-th smallest value in the
// order of a sort index: numbers ascending, NaN after them, equal values by
// position. order is scratch room for m indexes.
int32_t SelectRank(const double *values, int32_t m, int32_t rank, int32_t *order) {
  for (int32_t i = 0; i < m; ++i)
    order[i] = i;
  std::nth_element(order, order + rank, order + m, [values](int32_t a, int32_t b) {
    const double va = values[a], vb = values[b];
    const bool na = va != va, nb = vb != vb;
    if (na || nb)
      return na != nb ? nb : a < b;
    if (va != vb)
      return va < vb;
    return a < b;
  });
  return order[rank];
}

void TrailingMean(const Arry &y, const double *py, uint32_t c, int32_t window, Arry &out) {
  // Running sums S, then the mean of Y[max(0, i - window + 1) ... i].
  Arry sums;
  Arry::CreateUnary(sums, y, UnaryCumSum);
  const double *s = DoublesOf(sums);
  Arry values(ArrDouble, c);
  double *r = DoublesOf(values);
  const uint32_t w = static_cast<uint32_t>(window);
  for (uint32_t i = c - 1; i >= w && i > 0; --i)
    r[i] = (s[i] - s[i - w]) / window;
  for (uint32_t i = std::min(w, c) - 1; i >= 1; --i)
    r[i] = s[i] / (i + 1.0);
  r[0] = py[0];
  out = std::move(values);
}

// The windowed smoothers with an optional baseline polynomial.
class WindowSmoother {
public:
  WindowSmoother(const double *y, const double *x, uint32_t count, int32_t type, int32_t window,
                 int32_t order, int32_t extra)
      : y(y), x(x), c(static_cast<int32_t>(count)), type(type), order(order),
        extra(std::max(extra, 0)) {
    e = std::max(window / 2, 1);
    // Window sizes beyond the data change nothing; keep the arithmetic small.
    e = std::min<int32_t>(e, c);
    this->extra = std::min<int32_t>(this->extra, c);
  }

  void Run(double *out) {
    const int32_t m = 2 * e + 1;
    sortScratch.resize(static_cast<size_t>(m));
    residual.resize(static_cast<size_t>(m));
    if (order > 0) {
      // The mean of the residuals of a fit over exactly the window is zero.
      if (type == SmoothMean && extra == 0)
        type = SmoothPolynomial;
      const int64_t g = 2 * int64_t{e} + 1 + 2 * int64_t{extra};
      if (c <= g)
        PrepareGlobal();
      else
        PrepareLocal(static_cast<int32_t>(g));
    }
    for (int32_t j = 0; j < c; ++j)
      out[j] = Point(j);
  }

private:
  double Point(int32_t j) {
    const int32_t h = std::min({e, j, c - 1 - j});
    const int32_t m = 2 * h + 1;
    const double *win = y + (j - h);
    if (global) {
      const double *pw = fitted.data() + (j - h);
      if (type == SmoothPolynomial)
        return fitted[static_cast<size_t>(j)];
      for (int32_t k = 0; k < m; ++k)
        residual[static_cast<size_t>(k)] = win[k] - pw[k];
      if (type == SmoothMedian) {
        const int32_t k = SelectRank(residual.data(), m, h, sortScratch.data());
        return win[k] - pw[k] + fitted[static_cast<size_t>(j)];
      }
      return Mean(residual.data(), m) + fitted[static_cast<size_t>(j)];
    }
    if (order <= 0 || h == 0) {
      if (type == SmoothMedian)
        return win[SelectRank(win, m, h, sortScratch.data())];
      if (type == SmoothMean)
        return Mean(win, m);
      return y[j];
    }
    return LocalFit(j, h);
  }

  double LocalFit(int32_t j, int32_t h) {
    const int32_t q = std::min({extra, j - h, c - 1 - j - h});
    const int32_t first = j - h - q;
    const uint32_t points = static_cast<uint32_t>(2 * (h + q) + 1);
    double *px = DoublesOf(xs);
    if (x) {
      for (uint32_t k = 0; k < points; ++k)
        px[k] = x[first + static_cast<int32_t>(k)] - x[j];
    } else {
      std::memcpy(px, abscissa.data(), sizeof(double) * points);
    }
    std::memcpy(DoublesOf(ys), y + first, sizeof(double) * points);
    xs.SetRangeDim(0, static_cast<int32_t>(points), 1, 0);
    ys.SetRangeDim(0, static_cast<int32_t>(points), 1, 0);
    const int32_t degree = std::min(order, h + q);
    FitPolynomial(xs, ys, degree, coefficients.data());

    const int32_t m = 2 * h + 1;
    const double *win = y + (j - h);
    const double *wx = px + q;
    for (int32_t k = 0; k < m; ++k)
      poly[static_cast<size_t>(k)] = PolyValue(wx[k], coefficients.data(), degree);
    const double centre = poly[static_cast<size_t>(h)];
    if (type == SmoothPolynomial)
      return centre;
    for (int32_t k = 0; k < m; ++k)
      residual[static_cast<size_t>(k)] = win[k] - poly[static_cast<size_t>(k)];
    if (type == SmoothMedian) {
      const int32_t k = SelectRank(residual.data(), m, h, sortScratch.data());
      return win[k] - poly[static_cast<size_t>(k)] + centre;
    }
    return Mean(residual.data(), m) + centre;
  }

  // One polynomial over all points, evaluated at every point.
  void PrepareGlobal() {
    global = true;
    Arry ax(ArrDouble, static_cast<uint32_t>(c)), ay(ArrDouble, static_cast<uint32_t>(c));
    double *px = DoublesOf(ax);
    for (int32_t i = 0; i < c; ++i)
      px[i] = x ? x[i] : c > 1 ? static_cast<double>(i) / (c - 1) : 0.0;
    std::memcpy(DoublesOf(ay), y, sizeof(double) * static_cast<size_t>(c));
    // FitPolynomial refuses degrees beyond its limit before writing.
    std::vector<double> coef(static_cast<size_t>(std::min(order, 4096)) + 1);
    FitPolynomial(ax, ay, order, coef.data());
    fitted.resize(static_cast<size_t>(c));
    for (int32_t i = 0; i < c; ++i)
      fitted[static_cast<size_t>(i)] = PolyValue(px[i], coef.data(), order);
  }

  // Scratch arrays for the fits of at most g points; the equally spaced local
  // abscissa k/(g-1) when no X is given.
  void PrepareLocal(int32_t g) {
    xs = Arry(ArrDouble, static_cast<uint32_t>(g));
    ys = Arry(ArrDouble, static_cast<uint32_t>(g));
    if (!x) {
      abscissa.resize(static_cast<size_t>(g));
      for (int32_t k = 0; k < g; ++k)
        abscissa[static_cast<size_t>(k)] = static_cast<double>(k) / (g - 1);
    }
    // Local degrees never exceed the half width of a fit region.
    coefficients.resize(static_cast<size_t>(std::min<int64_t>(order, int64_t{e} + extra)) + 1);
    poly.resize(static_cast<size_t>(2 * e + 1));
  }

  static double Mean(const double *v, int32_t m) {
    double s = 0.0;
    for (int32_t k = 0; k < m; ++k)
      s += v[k];
    return s / m;
  }

  const double *y;
  const double *x;
  int32_t c;
  int32_t type;
  int32_t order;
  int32_t extra;
  int32_t e = 1;
  bool global = false;
  std::vector<double> fitted, abscissa, coefficients, poly, residual;
  std::vector<int32_t> sortScratch;
  Arry xs, ys;
};

} // namespace

void FitLocalPolynomials(const Arry &y, Arry &result, int32_t type, int32_t window, int32_t order,
                         int32_t extra, const Arry *x) {
  const uint32_t c = y.Length();
  if (type < SmoothMedian || type > SmoothPolynomial)
    throw MathError(kTypeText);
  // Compact double copies: other element types are read as doubles, and the
  // result may be one of the inputs.
  Arry dy(y, ArrDouble, 0), dx;
  if (x) {
    if (x->Length() != c)
      throw ArryError(5, x, static_cast<int32_t>(x->Length()));
    dx = Arry(*x, ArrDouble, 0);
  }
  const double *py = DoublesOf(dy);
  if (type == SmoothTrailingMean) {
    if (window < 1)
      throw MathError(kWindowText);
    TrailingMean(dy, py, c, window, result);
    return;
  }
  Arry values(ArrDouble, c);
  WindowSmoother smoother(py, x ? DoublesOf(dx) : nullptr, c, type, window, order, extra);
  smoother.Run(DoublesOf(values));
  result = std::move(values);
}
