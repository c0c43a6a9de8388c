/*
 * Fits a two-dimensional Gaussian with an offset to noise-free samples of a known surface, so the
 * parameters must come back almost exactly. Each test builds axes and a grid, binds them with
 * SetData and, where the data are valid, runs Iterate, which writes the result into the caller's
 * p. The other tests cover nodes left out of the fit and an axis that is too short.
 */
#include "base/compute/levenmarq2d_fit.h"

#include "base/text/any_error.h"

#include "fit/fit_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using fittest::Grid;
using fittest::Linspace;
using fittest::Vec;

namespace {

// z = p0 · exp(-(x-p1)²/(2 p3²) - (y-p2)²/(2 p4²)) + p5
void Gauss2D(double x, double y, const double *p, double *z, double *dyda, int32_t, void *) {
  const double u = (x - p[1]) / p[3], v = (y - p[2]) / p[4];
  const double e = std::exp(-0.5 * (u * u + v * v));
  *z -= p[0] * e + p[5];
  // z arrives as the measured value and leaves as the residual, but the derivatives are those of
  // the model itself, hence no minus signs.
  dyda[0] = e;
  dyda[1] = p[0] * e * u / p[3];
  dyda[2] = p[0] * e * v / p[4];
  dyda[3] = p[0] * e * u * u / p[3];
  dyda[4] = p[0] * e * v * v / p[4];
  dyda[5] = 1.0;
}

double Truth(double x, double y) {
  const double u = (x - 3.2) / 1.5, v = (y - 8.7) / 2.5;
  return 40.0 * std::exp(-0.5 * (u * u + v * v)) + 2.0;
}

} // namespace

TEST(LevenMarq2DFit, FitsASurfaceOnAGridWithXAlongTheFirstDimension) {
  // Unequal node counts, 10 and 15, keep the two axes distinguishable.
  const auto xv = Linspace(0, 9, 10), yv = Linspace(0, 14, 15);
  const Arry x = Vec(xv), y = Vec(yv), z = Grid(xv, yv, Truth);
  double p[6] = {30, 4, 7, 2, 2, 0};
  LevenMarq2DFit fit(p, 6, nullptr, Gauss2D, nullptr, nullptr);
  fit.SetData(&x, &y, &z, nullptr);
  EXPECT_GT(fit.Iterate(200, 1e-14, nullptr), 0);
  const double expected[6] = {40, 3.2, 8.7, 1.5, 2.5, 2};
  // The widths enter only squared, so -1.5 describes the same surface as 1.5.
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(std::fabs(p[i]), expected[i], 1e-6) << i;
  EXPECT_EQ(fit.PointCount(), 150u);
}

TEST(LevenMarq2DFit, SkipsNaNAndZeroWeightNodes) {
  const auto xv = Linspace(0, 9, 10), yv = Linspace(0, 14, 15);
  const Arry x = Vec(xv), y = Vec(yv);
  // A spoiled node, once as NaN and once with weight 0 (and weight 1 elsewhere).
  Arry z = Grid(xv, yv, Truth), spoiled = Grid(xv, yv, Truth);
  const Arry w = Grid(xv, yv, [](double x, double y) { return x == 4 && y == 9 ? 0.0 : 1.0; });
  // y runs fastest with 15 nodes per x, so index 4 * 15 + 9 = 69 is the node x = 4, y = 9 that w
  // sets to 0.
  reinterpret_cast<double *>(z.Data())[4 * 15 + 9] = std::numeric_limits<double>::quiet_NaN();
  reinterpret_cast<double *>(spoiled.Data())[4 * 15 + 9] = 1e6;
  for (int pass = 0; pass < 2; ++pass) {
    double p[6] = {30, 4, 7, 2, 2, 0};
    LevenMarq2DFit fit(p, 6, nullptr, Gauss2D, nullptr, nullptr);
    if (pass == 0)
      fit.SetData(&x, &y, &z, nullptr);
    else
      fit.SetData(&x, &y, &spoiled, &w);
    EXPECT_GT(fit.Iterate(200, 1e-14, nullptr), 0);
    EXPECT_NEAR(p[0], 40, 1e-6);
    EXPECT_NEAR(p[2], 8.7, 1e-6);
    EXPECT_EQ(fit.PointCount(), 149u);
  }
}

TEST(LevenMarq2DFit, AxesMustCoverTheGrid) {
  const auto xv = Linspace(0, 9, 10), yv = Linspace(0, 14, 15);
  const Arry x = Vec(xv), z = Grid(xv, yv, Truth), shortY = Vec(Linspace(0, 13, 14));
  // Zero widths do no harm here, since SetData throws before the model is evaluated.
  double p[6] = {};
  LevenMarq2DFit fit(p, 6, nullptr, Gauss2D, nullptr, nullptr);
  try {
    fit.SetData(&x, &shortY, &z, nullptr);
    FAIL() << "no error";
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), 5);
  }
}
