#include "base/compute/lsq_linear_fit.h"

#include "base/compute/gauss_jordan.h"
#include "base/compute/lsq_linear2d_fit.h"
#include "base/text/any_error.h"
#include "fit/fit_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using fittest::Grid;
using fittest::Linspace;
using fittest::Vec;

using fittest::MathText;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Row = std::vector<long double>;

// Least squares by Householder QR in long double, independent of the normal
// equations the engine solves: min |A c - b|.
std::vector<long double> QrSolve(std::vector<Row> a, std::vector<long double> b) {
  const size_t rows = a.size(), cols = a[0].size();
  for (size_t k = 0; k < cols; ++k) {
    long double norm = 0;
    for (size_t i = k; i < rows; ++i)
      norm += a[i][k] * a[i][k];
    norm = std::sqrt(norm);
    const long double alpha = a[k][k] > 0 ? -norm : norm;
    std::vector<long double> v(rows, 0);
    for (size_t i = k; i < rows; ++i)
      v[i] = a[i][k];
    v[k] -= alpha;
    long double vv = 0;
    for (size_t i = k; i < rows; ++i)
      vv += v[i] * v[i];
    for (size_t j = k; j < cols; ++j) {
      long double s = 0;
      for (size_t i = k; i < rows; ++i)
        s += v[i] * a[i][j];
      for (size_t i = k; i < rows; ++i)
        a[i][j] -= 2 * s / vv * v[i];
    }
    long double s = 0;
    for (size_t i = k; i < rows; ++i)
      s += v[i] * b[i];
    for (size_t i = k; i < rows; ++i)
      b[i] -= 2 * s / vv * v[i];
  }
  std::vector<long double> c(cols);
  for (size_t k = cols; k-- > 0;) {
    long double s = b[k];
    for (size_t j = k + 1; j < cols; ++j)
      s -= a[k][j] * c[j];
    c[k] = s / a[k][k];
  }
  return c;
}

double Cubic(double x) { return 1.5 - 2.0 * x + 0.25 * x * x + 0.125 * x * x * x; }

} // namespace

TEST(LSqLinearFit, RecoversAPolynomialWithKnownCoefficients) {
  const auto xv = Linspace(-3, 4, 30);
  std::vector<double> yv;
  for (double x : xv)
    yv.push_back(Cubic(x));
  const Arry x = Vec(xv), y = Vec(yv);
  double c[4] = {9, 9, 9, 9};
  LSqLinearFit fit(c, 4, nullptr, nullptr);
  fit.SetData(&x, &y, nullptr);
  fit.Fit();
  const double expected[4] = {1.5, -2.0, 0.25, 0.125};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(c[i], expected[i], 1e-12) << i;
  EXPECT_LT(fit.ChiSquare(0), 1e-20);
}

TEST(LSqLinearFit, MatchesAnIndependentLeastSquaresSolution) {
  // Noisy data, a quartic with a non-polynomial basis for good measure.
  const auto xv = Linspace(0.1, 5, 57);
  std::vector<double> yv;
  for (size_t i = 0; i < xv.size(); ++i)
    yv.push_back(std::sin(xv[i]) + 0.3 * std::cos(17.0 * i));
  auto basis = [](double x, double *b, int32_t) {
    b[0] = 1;
    b[1] = x;
    b[2] = x * x;
    b[3] = std::log(x);
    b[4] = 1 / x;
  };
  std::vector<Row> a;
  std::vector<long double> rhs;
  for (size_t i = 0; i < xv.size(); ++i) {
    double b[5];
    basis(xv[i], b, 5);
    a.push_back(Row(b, b + 5));
    rhs.push_back(yv[i]);
  }
  const auto ref = QrSolve(a, rhs);
  long double refChi = 0;
  for (size_t i = 0; i < xv.size(); ++i) {
    long double r = rhs[i];
    for (int k = 0; k < 5; ++k)
      r -= a[i][k] * ref[k];
    refChi += r * r;
  }

  const Arry x = Vec(xv), y = Vec(yv);
  double c[5] = {};
  LSqLinearFit fit(c, 5, nullptr, basis);
  fit.SetData(&x, &y, nullptr);
  fit.Fit();
  for (int k = 0; k < 5; ++k)
    EXPECT_NEAR(c[k], static_cast<double>(ref[k]),
                1e-8 * (1 + std::fabs(static_cast<double>(ref[k]))))
        << k;
  EXPECT_NEAR(fit.ChiSquare(0), static_cast<double>(refChi), 1e-10 * static_cast<double>(refChi));
  EXPECT_NEAR(fit.ChiSquare(1), static_cast<double>(refChi) / 57, 1e-10);
  EXPECT_NEAR(fit.ChiSquare(2), static_cast<double>(refChi) / 57 / 5, 1e-10);

  // A fixed coefficient is taken off the data; the rest is the least-squares
  // solution of the remaining basis.
  double d[5] = {0, 0, 0, 0.7, 0};
  const int16_t mask[5] = {1, 1, 1, 0, 1};
  LSqLinearFit part(d, 5, mask, basis);
  part.SetData(&x, &y, nullptr);
  part.Fit();
  std::vector<Row> a4;
  std::vector<long double> rhs4;
  for (size_t i = 0; i < a.size(); ++i) {
    a4.push_back({a[i][0], a[i][1], a[i][2], a[i][4]});
    rhs4.push_back(rhs[i] - 0.7L * a[i][3]);
  }
  const auto ref4 = QrSolve(a4, rhs4);
  const int map[4] = {0, 1, 2, 4};
  EXPECT_EQ(d[3], 0.7);
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(d[map[k]], static_cast<double>(ref4[k]),
                1e-8 * (1 + std::fabs(static_cast<double>(ref4[k]))));
}

TEST(LSqLinearFit, WeightsAndNaNSelectPoints) {
  const std::vector<double> xv = {0, 1, 2, 3, 4, 5, 6};
  const std::vector<double> yv = {0.2, 0.9, kNaN, 3.4, 3.7, 5.3, 5.8};
  const std::vector<double> wv = {1, 2, 1, 0, 1, 1, 3};
  std::vector<double> xe, ye;
  for (size_t i = 0; i < xv.size(); ++i)
    for (int k = 0; k < wv[i] * wv[i] && !std::isnan(yv[i]); ++k) {
      xe.push_back(xv[i]);
      ye.push_back(yv[i]);
    }
  const Arry x = Vec(xv), y = Vec(yv), w = Vec(wv), x2 = Vec(xe), y2 = Vec(ye);
  double p[3] = {}, q[3] = {};
  LSqLinearFit weighted(p, 3, nullptr, nullptr), expanded(q, 3, nullptr, nullptr);
  weighted.SetData(&x, &y, &w);
  expanded.SetData(&x2, &y2, nullptr);
  weighted.Fit();
  expanded.Fit();
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(p[k], q[k], 1e-12);
  EXPECT_NEAR(weighted.ChiSquare(0), expanded.ChiSquare(0), 1e-12);
  // Per point: the weighted fit counts its 5 used points once each.
  EXPECT_NEAR(weighted.ChiSquare(1), weighted.ChiSquare(0) / 5, 1e-15);
}

TEST(LSqLinearFit, Errors) {
  const Arry x = Vec({1, 2, 3}), y = Vec({1, 2, 3}), nan = Vec({kNaN, kNaN, kNaN});
  double c[3] = {};
  const int16_t none[3] = {0, 0, 0};
  LSqLinearFit fixed(c, 3, none, nullptr);
  fixed.SetData(&x, &y, nullptr);
  EXPECT_EQ(MathText([&] { fixed.Fit(); }), "LinFit: Keine Parameter anzupassen!");

  LSqLinearFit unbound(c, 3, nullptr, nullptr);
  EXPECT_EQ(MathText([&] { unbound.Fit(); }), "LinFit: Keine Daten vorhanden!");
  EXPECT_EQ(unbound.ChiSquare(0), -1.0);
  unbound.SetData(&x, &nan, nullptr);
  EXPECT_EQ(MathText([&] { unbound.Fit(); }), "LinFit: Keine Daten vorhanden!");

  // More free parameters than points, and two identical basis functions.
  double d[4] = {};
  LSqLinearFit many(d, 4, nullptr, nullptr);
  many.SetData(&x, &y, nullptr);
  EXPECT_EQ(MathText([&] { many.Fit(); }), kSingularGaussJordanText);
  auto twins = [](double x, double *b, int32_t) { b[0] = b[1] = x; };
  LSqLinearFit twin(d, 2, nullptr, twins);
  twin.SetData(&x, &y, nullptr);
  EXPECT_EQ(MathText([&] { twin.Fit(); }), kSingularGaussJordanText);
}

TEST(PolyBasis, OneAndTwoVariables) {
  double b[10];
  PolyBasis(2.0, b, 4);
  EXPECT_EQ(std::vector<double>(b, b + 4), (std::vector<double>{1, 2, 4, 8}));
  PolyBasis2D(2.0, 3.0, b, 6); // order 2
  EXPECT_EQ(std::vector<double>(b, b + 6), (std::vector<double>{1, 2, 4, 3, 6, 9}));
  PolyBasis2D(2.0, 3.0, b, 10); // order 3: 1 x x² x³ y xy x²y y² xy² y³
  EXPECT_EQ(std::vector<double>(b, b + 10), (std::vector<double>{1, 2, 4, 8, 3, 6, 12, 9, 18, 27}));
  b[0] = 7;
  PolyBasis2D(2.0, 3.0, b, 1);
  EXPECT_EQ(b[0], 1.0);
  // 4 is no triangular number: order 1 and the fourth function 0.
  PolyBasis2D(2.0, 3.0, b, 4);
  EXPECT_EQ(std::vector<double>(b, b + 4), (std::vector<double>{1, 2, 3, 0}));
  EXPECT_EQ(TriangularOrder(1), 0);
  EXPECT_EQ(TriangularOrder(3), 1);
  EXPECT_EQ(TriangularOrder(10), 3);
  EXPECT_EQ(TriangularOrder(14), 3);
}

namespace {
// 2-D cubic in the triangular order: 1 x x² x³ y xy x²y y² xy² y³.
const double kCubic2D[10] = {0.5, -1, 0.25, 0.125, 2, -0.5, 0.75, -0.25, 0.3, 0.05};
double Cubic2D(double x, double y) {
  double b[10];
  PolyBasis2D(x, y, b, 10);
  double s = 0;
  for (int i = 0; i < 10; ++i)
    s += b[i] * kCubic2D[i];
  return s;
}
} // namespace

TEST(LSqLinear2DFit, GridAndScatteredPoints) {
  const auto xv = Linspace(-2, 3, 9), yv = Linspace(-1, 2, 7);
  const Arry x = Vec(xv), y = Vec(yv), z = Grid(xv, yv, Cubic2D);
  double c[10] = {};
  LSqLinear2DFit grid(c, 10, nullptr, nullptr);
  grid.SetData(&x, &y, &z, nullptr);
  grid.Fit();
  for (int i = 0; i < 10; ++i)
    EXPECT_NEAR(c[i], kCubic2D[i], 1e-11) << i;

  // The same nodes as three parallel lists, in a scrambled order.
  std::vector<double> px, py, pz;
  for (size_t k = 0; k < xv.size() * yv.size(); ++k) {
    const size_t n = (k * 23) % (xv.size() * yv.size());
    px.push_back(xv[n % xv.size()]);
    py.push_back(yv[n / xv.size()]);
    pz.push_back(Cubic2D(px.back(), py.back()));
  }
  const Arry sx = Vec(px), sy = Vec(py), sz = Vec(pz);
  double d[10] = {};
  LSqLinear2DFit scattered(d, 10, nullptr, nullptr);
  scattered.SetData(&sx, &sy, &sz, nullptr);
  scattered.Fit();
  for (int i = 0; i < 10; ++i)
    EXPECT_NEAR(d[i], kCubic2D[i], 1e-11) << i;
}

TEST(LSqLinear2DFit, WeightsNaNAndFixedCoefficients) {
  const auto xv = Linspace(0, 4, 5), yv = Linspace(0, 3, 4);
  const Arry x = Vec(xv), y = Vec(yv);
  // A plane with one spoiled node, excluded once by NaN and once by weight 0.
  auto plane = [](double x, double y) { return 1 + 2 * x - 3 * y; };
  Arry zn = Grid(xv, yv, plane), zw = Grid(xv, yv, plane);
  reinterpret_cast<double *>(zn.Data())[2 * 4 + 1] = kNaN;
  reinterpret_cast<double *>(zw.Data())[2 * 4 + 1] = 1e3;
  const Arry w = Grid(xv, yv, [](double x, double y) { return x == 2 && y == 1 ? 0.0 : 2.0; });
  for (int pass = 0; pass < 2; ++pass) {
    double c[3] = {0, 0, -3};
    const int16_t mask[3] = {1, 1, 0};
    LSqLinear2DFit fit(c, 3, mask, nullptr);
    fit.SetData(&x, &y, pass ? &zw : &zn, pass ? &w : nullptr);
    fit.Fit();
    EXPECT_NEAR(c[0], 1, 1e-12);
    EXPECT_NEAR(c[1], 2, 1e-12);
    EXPECT_EQ(c[2], -3);
  }
  double c[3] = {};
  const int16_t none[3] = {0, 0, 0};
  LSqLinear2DFit fixed(c, 3, none, nullptr);
  fixed.SetData(&x, &y, &zn, nullptr);
  EXPECT_EQ(MathText([&] { fixed.Fit(); }), "LinFit: Keine Parameter anzupassen!");
  LSqLinear2DFit unbound(c, 3, nullptr, nullptr);
  EXPECT_EQ(MathText([&] { unbound.Fit(); }), "LinFit: Keine Daten vorhanden!");
}
