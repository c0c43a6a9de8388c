#include "base/compute/polynomial.h"

#include "base/array/arry.h"
#include "base/compute/local_polynomials.h"
#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

Arry Vec(const std::vector<double> &v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  std::memcpy(a.Data(), v.data(), v.size() * sizeof(double));
  return a;
}

std::vector<double> Values(const Arry &a) {
  const Arry d(a, ArrDouble, 0);
  const double *p = reinterpret_cast<const double *>(d.Data());
  return std::vector<double>(p, p + d.Count());
}

Arry Ints(const std::vector<int32_t> &v) {
  Arry a(ArrInt, static_cast<uint32_t>(v.size()));
  std::memcpy(a.Data(), v.data(), v.size() * sizeof(int32_t));
  return a;
}

std::string MathText(const std::function<void()> &f) {
  try {
    f();
  } catch (const MathError &e) {
    return e.Message();
  }
  return "";
}

int ArryCode(const std::function<void()> &f) {
  try {
    f();
  } catch (const ArryError &e) {
    return e.Code();
  }
  return -1;
}

void ExpectNear(const std::vector<double> &a, const std::vector<double> &b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], tol) << i;
}

} // namespace

TEST(Polynomial, ValuesOneAndTwoVariables) {
  const double c1[] = {1, -2, 3};
  EXPECT_EQ(PolyValue(2.0, c1, 2), 1 - 4 + 12);
  EXPECT_EQ(PolyValue(2.0, c1, -1), 0.0);
  const double c2[] = {1, 2, 3};
  EXPECT_EQ(PolyValue2D(2.0, 5.0, c2, 1), 20.0); // 1 + 2x + 3y
  // Degree 2: 1 x x² y xy y².
  const double c3[] = {1, 2, 3, 4, 5, 6};
  const double x = 1.5, y = -0.5;
  EXPECT_DOUBLE_EQ(PolyValue2D(x, y, c3, 2), 1 + 2 * x + 3 * x * x + 4 * y + 5 * x * y + 6 * y * y);
}

TEST(Polynomial, ArrayEvaluationKeepsShapesAndOrientation) {
  // A 2x3 int X: the result is a double array of the same shape.
  const uint32_t counts[] = {2, 3};
  Arry x(ArrInt, 2, counts);
  const int32_t xs[] = {0, 1, 2, 3, 4, 5};
  std::memcpy(x.Data(), xs, sizeof xs);
  Arry r;
  EvalPolynomial1D(x, Vec({1, 0, 2}), r);
  EXPECT_EQ(r.Type(), ArrDouble);
  ASSERT_EQ(r.Rank(), 2);
  EXPECT_EQ(r.DimSize(0), 2u);
  EXPECT_EQ(r.DimSize(1), 3u);
  ExpectNear(Values(r), {1, 3, 9, 19, 33, 51}, 0);

  // Grid: Z[i, j] = P(X[i], Y[j]) with X along the first dimension; four
  // coefficients are degree 1, the fourth ignored.
  const Arry gx = Vec({0, 1, 2}), gy = Vec({10, 20});
  Arry z;
  EvalPolynomial(gx, gy, z, Vec({1, 2, 3, 99}));
  ASSERT_EQ(z.Rank(), 2);
  EXPECT_EQ(z.DimSize(0), 3u);
  EXPECT_EQ(z.DimSize(1), 2u);
  ExpectNear(Values(z), {31, 61, 33, 63, 35, 65}, 0);
  // A Z of the right shape keeps its element type.
  const uint32_t zc[] = {3, 2};
  Arry zf(ArrFloat, 2, zc);
  const double c[] = {1, 2, 3};
  EvalPolynomialOnGrid(gx, gy, zf, c, 1);
  EXPECT_EQ(zf.Type(), ArrFloat);
  ExpectNear(Values(zf), {31, 61, 33, 63, 35, 65}, 0);
  EXPECT_EQ(ArryCode([&] { EvalPolynomialGrid(gx, gy, z = Arry(ArrDouble, 6u), c, 1); }), 5);

  // Points: a shorter Y repeats its last element; a row uses Y[0].
  Arry p;
  EvalPolynomialPoints(Vec({1, 2, 3}), Vec({10, 20}), p, c, 1);
  ExpectNear(Values(p), {33, 65, 67}, 0);
  Arry kept(ArrInt, 3u);
  EvalPolynomialRow(Vec({1, 2, 3}), Vec({10, 20}), kept, c, 1);
  EXPECT_EQ(kept.Type(), ArrInt);
  ExpectNear(Values(kept), {33, 35, 37}, 0);
  EXPECT_EQ(ArryCode([&] { EvalPolynomialPoints(x, Vec({1}), p, c, 1); }), 2);
}

TEST(Polynomial, DifferentiateAndIntegrate) {
  Arry r;
  DifferentiatePolynomial(Vec({5, 3, 2}), r);
  ExpectNear(Values(r), {3, 4}, 0);
  IntegratePolynomial(Vec({3, 4}), r);
  ExpectNear(Values(r), {0, 3, 2}, 0);
  DifferentiatePolynomial(Vec({7}), r);
  EXPECT_EQ(r.Rank(), 0);
  // In place: the result may be the input.
  Arry c = Vec({1, 1, 1});
  IntegratePolynomial(c, c);
  ExpectNear(Values(c), {0, 1, 0.5, 1.0 / 3}, 1e-15);
  DifferentiatePolynomial(c, c);
  ExpectNear(Values(c), {1, 1, 1}, 1e-15);
}

TEST(Polynomial, FitsInOneAndTwoVariables) {
  // Integer arrays are read as doubles; the coefficient array is resized.
  const Arry x = Ints({-2, -1, 0, 1, 2, 3}), y = Ints({19, 8, 1, -2, -1, 4});
  Arry c = Vec({0});
  FitPolynomialInto(x, y, 2, c); // the points lie on 1 - 5x + 2x²
  ASSERT_EQ(c.Length(), 3u);
  ExpectNear(Values(c), {1, -5, 2}, 1e-12);

  // 2-D: scattered points of a known quadratic surface.
  const double truth[] = {0.5, -1, 2, 3, 0.25, -0.75};
  std::vector<double> px, py, pz;
  for (int i = 0; i < 20; ++i) {
    px.push_back(std::cos(1.7 * i) * 3);
    py.push_back(std::sin(2.3 * i) * 2);
    pz.push_back(PolyValue2D(px.back(), py.back(), truth, 2));
  }
  Arry c2;
  FitPolynomial2D(Vec(px), Vec(py), Vec(pz), 2, c2);
  ExpectNear(Values(c2), std::vector<double>(truth, truth + 6), 1e-11);

  // A grid evaluated from the coefficients fits back to them.
  Arry z;
  const Arry gx = Vec({-1, 0, 0.5, 2, 3}), gy = Vec({-2, -1, 1, 4});
  EvalPolynomialOnGrid(gx, gy, z, truth, 2);
  double raw[6];
  FitPolynomial2DRaw(gx, gy, z, 2, raw);
  ExpectNear(std::vector<double>(raw, raw + 6), std::vector<double>(truth, truth + 6), 1e-11);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(MathText([&] {
              FitPolynomialInto(Vec({1, 2}), Vec({nan, nan}), 1, c);
            }),
            "LinFit: Keine Daten vorhanden!");
  EXPECT_EQ(MathText([&] {
              FitPolynomialInto(Vec({1, 2}), Vec({1, 2}), 2, c);
            }),
            "Singul\u00e4re Gauss-Jordan Matrix!\n(Zu wenige X-Werte / zu viele Parameter.)");
  EXPECT_EQ(MathText([&] {
              FitPolynomialInto(Vec({1, 2}), Vec({1, 2}), -1, c);
            }),
            "LinFit: Keine Parameter anzupassen!");
}

TEST(LocalPolynomials, TrailingMeanMedianAndMeanWithoutBaseline) {
  Arry r;
  FitLocalPolynomials(Vec({3, 6, 9, 12}), r, SmoothTrailingMean, 3, 0, 0, nullptr);
  ExpectNear(Values(r), {3, 4.5, 6, 9}, 1e-15);
  FitLocalPolynomials(Vec({3, 6}), r, SmoothTrailingMean, 5, 0, 0, nullptr);
  ExpectNear(Values(r), {3, 4.5}, 1e-15);
  // Mean: the ends keep their values (half width 0 there).
  FitLocalPolynomials(Vec({1, 2, 6}), r, SmoothMean, 3, 0, 0, nullptr);
  ExpectNear(Values(r), {1, 3, 6}, 1e-15);
  // Median of each window; the window shrinks symmetrically at the ends.
  FitLocalPolynomials(Vec({1, 9, 2, 3, 100, 4, 5}), r, SmoothMedian, 5, 0, 0, nullptr);
  ExpectNear(Values(r), {1, 2, 3, 4, 4, 5, 5}, 0);
  // Type 3 without a baseline returns Y; an integer Y is read as doubles.
  FitLocalPolynomials(Ints({4, 1, 7}), r, SmoothPolynomial, 3, 0, 0, nullptr);
  ExpectNear(Values(r), {4, 1, 7}, 0);
}

TEST(LocalPolynomials, SavitzkyGolayReproducesAParabolaAwayFromTheEnds) {
  std::vector<double> yv, xv;
  for (int i = 0; i < 12; ++i) {
    xv.push_back(0.3 * i + 0.01 * i * i); // uneven spacing
    yv.push_back(2 - 3 * xv.back() + 0.5 * xv.back() * xv.back());
  }
  Arry r;
  const Arry ax = Vec(xv);
  FitLocalPolynomials(Vec(yv), r, SmoothPolynomial, 5, 2, 0, &ax);
  const auto out = Values(r);
  for (int i = 2; i <= 9; ++i)
    EXPECT_NEAR(out[static_cast<size_t>(i)], yv[static_cast<size_t>(i)], 1e-11) << i;
  EXPECT_EQ(out[0], yv[0]);
  EXPECT_EQ(out[11], yv[11]);
  // Equally spaced (no X): the same for a parabola in the index.
  std::vector<double> ye;
  for (int i = 0; i < 9; ++i)
    ye.push_back(1 + 0.5 * i - 0.25 * i * i);
  FitLocalPolynomials(Vec(ye), r, SmoothPolynomial, 5, 2, 0, nullptr);
  const auto oe = Values(r);
  for (int i = 2; i <= 6; ++i)
    EXPECT_NEAR(oe[static_cast<size_t>(i)], ye[static_cast<size_t>(i)], 1e-12) << i;
  // Next to the ends the degree drops to h + q = 1: a line through three points.
  EXPECT_NEAR(oe[1], (ye[0] + ye[1] + ye[2]) / 3, 1e-12);
}

TEST(LocalPolynomials, BaselineBranches) {
  std::vector<double> noisy;
  for (int i = 0; i < 15; ++i)
    noisy.push_back(std::sin(0.4 * i) + 0.2 * std::cos(5.1 * i));
  const Arry y = Vec(noisy);
  Arry mean, poly;
  // A mean around a baseline fitted over exactly the window is the baseline.
  FitLocalPolynomials(y, mean, SmoothMean, 5, 2, 0, nullptr);
  FitLocalPolynomials(y, poly, SmoothPolynomial, 5, 2, 0, nullptr);
  EXPECT_EQ(Values(mean), Values(poly));

  // A median around a local line removes a spike and keeps a line.
  std::vector<double> line;
  for (int i = 0; i < 12; ++i)
    line.push_back(2.0 * i + 1);
  Arry r;
  FitLocalPolynomials(Vec(line), r, SmoothMedian, 5, 1, 1, nullptr);
  ExpectNear(Values(r), line, 1e-11);
  FitLocalPolynomials(Vec(line), r, SmoothMean, 5, 1, 1, nullptr);
  ExpectNear(Values(r), line, 1e-11);
  line[6] += 50;
  FitLocalPolynomials(Vec(line), r, SmoothMedian, 5, 1, 1, nullptr);
  EXPECT_LT(std::fabs(Values(r)[6] - 13), 10);

  // Data not longer than one fit region (2·2 + 1 + 2·1 = 7 points): one
  // global polynomial over x_i = i / (c - 1).
  const std::vector<double> seven(noisy.begin(), noisy.begin() + 7);
  std::vector<double> xs;
  for (int i = 0; i < 7; ++i)
    xs.push_back(i / 6.0);
  double c[3];
  FitPolynomial(Vec(xs), Vec(seven), 2, c);
  FitLocalPolynomials(Vec(seven), r, SmoothPolynomial, 5, 2, 1, nullptr);
  const auto g = Values(r);
  for (int i = 0; i < 7; ++i)
    EXPECT_NEAR(g[static_cast<size_t>(i)], PolyValue(xs[static_cast<size_t>(i)], c, 2), 1e-12);
  // The global mean adds the window's mean residual to the polynomial.
  FitLocalPolynomials(Vec(seven), r, SmoothMean, 3, 2, 2, nullptr);
  const double mid = (seven[2] + seven[3] + seven[4] - PolyValue(xs[2], c, 2) -
                      PolyValue(xs[3], c, 2) - PolyValue(xs[4], c, 2)) /
                         3 +
                     PolyValue(xs[3], c, 2);
  EXPECT_NEAR(Values(r)[3], mid, 1e-12);
}

TEST(LocalPolynomials, Errors) {
  Arry r;
  const Arry y = Vec({1, 2, 3});
  EXPECT_EQ(MathText([&] { FitLocalPolynomials(y, r, SmoothTrailingMean, 0, 0, 0, nullptr); }),
            "Die Fensterbreite muss mindestens 1 sein!");
  EXPECT_NE(MathText([&] { FitLocalPolynomials(y, r, 4, 3, 0, 0, nullptr); }), "");
  const Arry shortX = Vec({1, 2});
  EXPECT_EQ(ArryCode([&] { FitLocalPolynomials(y, r, SmoothMean, 3, 1, 0, &shortX); }), 5);
  const uint32_t counts[] = {2, 2};
  const Arry twoD(ArrDouble, 2, counts);
  EXPECT_EQ(ArryCode([&] { FitLocalPolynomials(twoD, r, SmoothMean, 3, 0, 0, nullptr); }), 2);
}
