#include "base/compute/lsq_linear_fit.h"

#include "base/compute/gauss_jordan.h"
#include "base/compute/lsq_linear2d_fit.h"
#include "base/compute/polynomial.h"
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

TEST(LSqLinearFit, PointsWithAValueThatIsNotFiniteAreSkipped) {
  // Each case spoils point 3 in one way; the fit and its residuals are those of the data
  // without that point.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *what;
    double x, y, w;
  } const cases[] = {{"NaN X", kNaN, 2, 1},        {"infinite X", kInf, 2, 1},
                     {"-infinite X", -kInf, 2, 1}, {"infinite Y", 3, kInf, 1},
                     {"-infinite Y", 3, -kInf, 1}, {"NaN Y", 3, kNaN, 1},
                     {"NaN weight", 3, 2, kNaN},   {"infinite weight", 3, 2, kInf}};
  const std::vector<double> xv = {0, 1, 2, 3, 4, 5, 6, 7},
                            yv = {0.2, 0.9, 2.3, 2.9, 3.7, 5.3, 5.8, 7.4},
                            wv = {1, 2, 1, 1, 1, 0.5, 3, 1};
  std::vector<double> xr = xv, yr = yv, wr = wv;
  xr.erase(xr.begin() + 3);
  yr.erase(yr.begin() + 3);
  wr.erase(wr.begin() + 3);
  const Arry x0 = Vec(xr), y0 = Vec(yr), w0 = Vec(wr);
  double ref[3] = {};
  LSqLinearFit reduced(ref, 3, nullptr, nullptr);
  reduced.SetData(&x0, &y0, &w0);
  reduced.Fit();
  for (const Case &k : cases) {
    std::vector<double> xs = xv, ys = yv, ws = wv;
    xs[3] = k.x;
    ys[3] = k.y;
    ws[3] = k.w;
    const Arry x = Vec(xs), y = Vec(ys), w = Vec(ws);
    double c[3] = {};
    LSqLinearFit fit(c, 3, nullptr, nullptr);
    fit.SetData(&x, &y, &w);
    fit.Fit();
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(c[i], ref[i], 1e-13) << k.what << " c" << i;
    EXPECT_NEAR(fit.ChiSquare(1), reduced.ChiSquare(1), 1e-13) << k.what;
  }
}

TEST(LSqLinearFit, ShiftedAbscissaeKeepTheirDigits) {
  // A cubic over x = 10^6 .. 10^6 + 20 with exact integer values.
  const auto xv = Linspace(1e6, 1e6 + 20, 21);
  std::vector<double> yv;
  for (double x : xv)
    yv.push_back(Cubic(x - 1e6) * 64); // integers: 96 - 128 t + 16 t² + 8 t³
  const Arry x = Vec(xv), y = Vec(yv);
  double c[4] = {};
  LSqLinearFit fit(c, 4, nullptr, nullptr);
  fit.SetData(&x, &y, nullptr);
  fit.Fit();
  // The same cubic in powers of x: expand 96 - 128 (x - s) + 16 (x - s)² + 8 (x - s)³.
  const long double s = 1e6L;
  const long double expected[4] = {96 + 128 * s + 16 * s * s - 8 * s * s * s,
                                   -128 - 32 * s + 24 * s * s, 16 - 24 * s, 8};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(c[i], static_cast<double>(expected[i]),
                1e-6 * std::fabs(static_cast<double>(expected[i])))
        << i;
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

// X, Y, Z and weights (or null) of a two-variable fit.
struct Data2D {
  const Arry *x, *y, *z, *w;
};

// The n coefficients of the default basis fitted to the data.
std::vector<double> Fit2D(int n, Data2D d) {
  std::vector<double> c(static_cast<size_t>(n));
  LSqLinear2DFit fit(c.data(), n, nullptr, nullptr);
  fit.SetData(d.x, d.y, d.z, d.w);
  fit.Fit();
  return c;
}

// The fits to a and to b agree within tol, relative to 1 + the size of b's.
void ExpectSameFit2D(int n, Data2D a, Data2D b, double tol, const std::string &what) {
  const std::vector<double> ca = Fit2D(n, a), cb = Fit2D(n, b);
  for (size_t i = 0; i < ca.size(); ++i)
    EXPECT_NEAR(ca[i], cb[i], tol * (1 + std::fabs(cb[i]))) << what << " c" << i;
}

TEST(LSqLinear2DFit, PointsWithAValueThatIsNotFiniteAreSkipped) {
  // A noisy plane on a 5 x 4 grid; each case spoils one value of X, Y, Z or the weights, and
  // the fit is the one with a NaN Z at every point that value belongs to.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<double> xv = {0, 1, 2, 3, 4}, yv = {0, 1, 2, 3};
  auto noisy = [](double x, double y) {
    return 1 + 2 * x - 3 * y + 0.1 * ((static_cast<int>(7 * x + 3 * y) % 5) - 2);
  };
  auto weight = [](double x, double y) { return 1 + 0.25 * x + 0.5 * y; };
  enum Where { kX, kY, kZ, kW };
  struct Case {
    const char *what;
    Where where;
    double value;
  } const cases[] = {{"NaN X", kX, kNaN},        {"infinite X", kX, kInf},
                     {"-infinite Y", kY, -kInf}, {"NaN Y", kY, kNaN},
                     {"infinite Z", kZ, kInf},   {"-infinite Z", kZ, -kInf},
                     {"NaN weight", kW, kNaN},   {"infinite weight", kW, kInf}};
  const size_t nx = xv.size(), ny = yv.size(), i0 = 2, j0 = 1;
  for (const Case &k : cases) {
    std::vector<double> xs = xv, ys = yv;
    Arry z = Grid(xv, yv, noisy), w = Grid(xv, yv, weight), zr = Grid(xv, yv, noisy);
    double *pz = reinterpret_cast<double *>(z.Data()), *pw = reinterpret_cast<double *>(w.Data()),
           *pr = reinterpret_cast<double *>(zr.Data());
    for (size_t i = 0; i < nx; ++i)
      for (size_t j = 0; j < ny; ++j)
        if ((k.where == kX && i == i0) || (k.where == kY && j == j0) ||
            (k.where >= kZ && i == i0 && j == j0))
          pr[i * ny + j] = kNaN;
    if (k.where == kX)
      xs[i0] = k.value;
    if (k.where == kY)
      ys[j0] = k.value;
    if (k.where == kZ)
      pz[i0 * ny + j0] = k.value;
    if (k.where == kW)
      pw[i0 * ny + j0] = k.value;
    const Arry x = Vec(xs), y = Vec(ys), x0 = Vec(xv), y0 = Vec(yv);
    ExpectSameFit2D(3, {&x, &y, &z, &w}, {&x0, &y0, &zr, &w}, 1e-13, k.what);
  }
  // Three parallel lists: the spoiled point alone is left out.
  const Arry sx = Vec({0, 1, 2, kInf, 0, 1, 2}), sy = Vec({0, 0, 0, 1, 1, 1, kNaN}),
             sz = Vec({1, 3.1, 5, 1, -2, 0, 7}), rx = Vec({0, 1, 2, 0, 1}),
             ry = Vec({0, 0, 0, 1, 1}), rz = Vec({1, 3.1, 5, -2, 0});
  ExpectSameFit2D(3, {&sx, &sy, &sz, nullptr}, {&rx, &ry, &rz, nullptr}, 1e-13, "scattered");
}

TEST(LSqLinear2DFit, LargeWeightedGridAgreesWithItsPointList) {
  // A grid of 1.1 million points is decomposed in parts of whole columns; the same points and
  // weights as three parallel lists go through one decomposition. Noise and weights make every
  // part count.
  const uint32_t nx = 1100, ny = 1000;
  std::vector<double> xv(nx), yv(ny);
  for (uint32_t i = 0; i < nx; ++i)
    xv[i] = i * 0.01 - 5;
  for (uint32_t j = 0; j < ny; ++j)
    yv[j] = j * 0.02 - 10;
  auto noisy = [](uint32_t i, uint32_t j, double x, double y) {
    return 1 + 2 * x - 3 * y + 0.5 * x * y + static_cast<int>((i * 7 + j * 13) % 17) / 10.0;
  };
  const uint32_t counts[] = {nx, ny};
  Arry z(ArrDouble, 2, counts), w(ArrDouble, 2, counts), px(ArrDouble, nx * ny),
      py(ArrDouble, nx * ny), pz(ArrDouble, nx * ny), pw(ArrDouble, nx * ny);
  auto *gz = reinterpret_cast<double *>(z.Data()), *gw = reinterpret_cast<double *>(w.Data());
  auto *lx = reinterpret_cast<double *>(px.Data()), *ly = reinterpret_cast<double *>(py.Data()),
       *lz = reinterpret_cast<double *>(pz.Data()), *lw = reinterpret_cast<double *>(pw.Data());
  for (uint32_t i = 0; i < nx; ++i)
    for (uint32_t j = 0; j < ny; ++j) {
      const size_t k = size_t{i} * ny + j;
      lx[k] = xv[i];
      ly[k] = yv[j];
      lz[k] = gz[k] = noisy(i, j, xv[i], yv[j]);
      lw[k] = gw[k] = 1 + (i + 2 * j) % 3;
    }
  const Arry x = Vec(xv), y = Vec(yv);
  ExpectSameFit2D(6, {&x, &y, &z, &w}, {&px, &py, &pz, &pw}, 1e-11, "grid");
}

TEST(LSqLinear2DFit, ShiftedCoordinatesKeepTheirDigits) {
  // z = 1 + x + y + x² + xy + y² on a 21 x 21 grid at x = 1000..1020, y = 2000..2020: the
  // powers are nearly parallel there, and every value is an exact integer.
  const auto xv = Linspace(1000, 1020, 21), yv = Linspace(2000, 2020, 21);
  const Arry x = Vec(xv), y = Vec(yv),
             z = Grid(xv, yv, [](double x, double y) { return 1 + x + y + x * x + x * y + y * y; });
  Arry c;
  FitPolynomial2D(x, y, z, 2, c);
  ASSERT_EQ(c.Count(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(fittest::Values(c)[i], 1.0, 1e-6) << i;

  // With a fixed coefficient the fit keeps the raw powers (shifting would mix the fixed one into
  // the free ones): three digits of each coefficient, where the normal equations kept none.
  double d[10] = {};
  int16_t mask[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  mask[9] = 0;
  d[9] = 0.05;
  const Arry zc = Grid(xv, yv, [](double x, double y) {
    return 0.5 - x + 0.25 * x * x + 2 * y - 0.5 * x * y + 0.05 * y * y * y;
  });
  LSqLinear2DFit fit(d, 10, mask, nullptr);
  fit.SetData(&x, &y, &zc, nullptr);
  fit.Fit();
  const double expected[10] = {0.5, -1, 0.25, 0, 2, -0.5, 0, 0, 0, 0.05};
  for (int i = 0; i < 10; ++i)
    EXPECT_NEAR(d[i], expected[i], 1e-3 * (1 + std::fabs(expected[i]))) << i;
}

TEST(LSqLinear2DFit, AgreesWithAPeerOnNoisyData) {
  // A noisy cubic over an off-centre grid of order one. The peer's coefficients are numpy 1.24's
  // numpy.linalg.lstsq(A, z, rcond=None) on the same Vandermonde A (columns 1 x x² x³ y xy x²y y²
  // xy² y³, x = 0.5 + 0.25 i, y = -1 + 0.2 j), z = the cubic of kCubic2D plus
  // ((7 i + 13 j) mod 11 - 5) / 50; condition number 363.
  const double peer[10] = {0.5618337112622658,  -1.1396855631141012,  0.3495918367346715,
                           0.10298941798942296, 2.08212899974805,     -0.6696598639455863,
                           0.8030612244897991,  -0.37367724867725466, 0.30000000000000465,
                           -0.03487654320987443};
  std::vector<double> xv, yv;
  for (int i = 0; i < 9; ++i)
    xv.push_back(0.5 + 0.25 * i);
  for (int j = 0; j < 7; ++j)
    yv.push_back(-1 + 0.2 * j);
  Arry z = Grid(xv, yv, Cubic2D);
  double *pz = reinterpret_cast<double *>(z.Data());
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 7; ++j)
      pz[i * 7 + j] += (((7 * i + 13 * j) % 11) - 5) / 50.0;
  const Arry x = Vec(xv), y = Vec(yv);
  const std::vector<double> c = Fit2D(10, {&x, &y, &z, nullptr});
  for (size_t i = 0; i < 10; ++i)
    EXPECT_NEAR(c[i], peer[i], 1e-11) << i;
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
