/*
 * Checks calc_trans for orders 1 to 3, and the elimination in gauss_matrix, against mappings with
 * known coefficients. Pairs collects matched points, and its Fit hands both lists over with one
 * shared index table, so entry k of a belongs to entry k of b. The options decide the linear part:
 * 0 leaves it general, 2 and 3 allow a rotation with one scale, and FitLinearFixed holds it at the
 * identity. t.order must be set before Fit, and a failure returns 1 with its text in
 * MatchLastMessage.
 */
#include "align/match/match_engine.h"
#include "align/match/trans_solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <string>

namespace {

struct Pairs {
  MatchStarList a, b;
  std::vector<int32_t> idx;
  void Add(double x, double y, double X, double Y) {
    MatchStar s;
    s.x = x, s.y = y;
    a.push_back(s);
    s.x = X, s.y = Y;
    b.push_back(s);
    // Grows as 0, 1, 2, …, so the table always points at the pair just added.
    idx.push_back(static_cast<int32_t>(idx.size()));
  }
  int Fit(PolyTransform &t, int32_t options) {
    return calc_trans(static_cast<int>(idx.size()), a.data(), b.data(), idx.data(), idx.data(), t,
                      options);
  }
};

// A third-order mapping with every term in use.
void Cubic(double x, double y, double &X, double &Y) {
  // Third-order terms occur only as x · r2 and y · r2, which gives eight coefficients per axis.
  const double r2 = x * x + y * y;
  X = 3 + 1.01 * x - 0.02 * y + 1e-5 * x * x + 2e-5 * x * y - 1e-5 * y * y + 3e-8 * x * r2 -
      1e-8 * y * r2;
  Y = -2 + 0.015 * x + 0.99 * y - 2e-5 * x * x + 1e-5 * x * y + 3e-5 * y * y + 1e-8 * x * r2 +
      2e-8 * y * r2;
}

} // namespace

TEST(TransSolve, GeneralLinearFitIsExact) {
  Pairs p;
  // Three points off one line give exactly the six equations needed for six unknowns; (10, 2), for
  // one, maps to (16, 4).
  for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 2.0}, {-3.0, 7.0}})
    p.Add(x, y, 2 + 1.5 * x - 0.5 * y, -1 + 0.25 * x + 1.25 * y);
  PolyTransform t;
  t.order = 1;
  ASSERT_EQ(p.Fit(t, 0), 0);
  const double want[6] = {2, 1.5, -0.5, -1, 0.25, 1.25};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(t.cx[k], want[k], 1e-12);
    EXPECT_NEAR(t.cy[k], want[3 + k], 1e-12);
  }
}

TEST(TransSolve, RotationAndIsotropicScale) {
  // dA = (10, 0), dB = (0, 20): a quarter turn, A over B = 0.5.
  Pairs p;
  p.Add(10, 0, 0, 20);
  p.Add(0, 0, 0, 0);
  // x = 10 goes to y = 20, so cy[1] is 2; a turn without mirroring then sends +y to −x, so cx[2]
  // is −2.
  for (int32_t options : {2, 3}) {
    PolyTransform t;
    t.order = 1;
    ASSERT_EQ(p.Fit(t, options), 0);
    EXPECT_NEAR(t.cx[1], 0, 1e-12) << options;
    EXPECT_NEAR(t.cx[2], -2, 1e-12) << options; // −sin θ / s with s = 0.5 kept (w = 1 too far)
    EXPECT_NEAR(t.cy[1], 2, 1e-12) << options;
    EXPECT_NEAR(t.cy[2], 0, 1e-12) << options;
  }
  // A size ratio of 1.996 snaps to 2 with option 1.
  Pairs q;
  q.Add(19.96, 0, 10, 0);
  q.Add(0, 0, 0, 0);
  PolyTransform t;
  t.order = 1;
  ASSERT_EQ(q.Fit(t, 3), 0);
  EXPECT_DOUBLE_EQ(t.cx[1], 0.5);
  ASSERT_EQ(q.Fit(t, 2), 0);
  // Without option 1 the measured ratio stays: 10 / 19.96, about 0.501.
  EXPECT_NEAR(t.cx[1], 1 / 1.996, 1e-12);
}

TEST(TransSolve, SingularPairsFailWithMessage) {
  Pairs p;
  // All four pairs share the source point (5, 5), so constant, x and y cannot be told apart and
  // the equations have no single solution.
  for (int k = 0; k < 4; ++k)
    p.Add(5, 5, k, 2 * k);
  PolyTransform t;
  t.order = 1;
  EXPECT_EQ(p.Fit(t, 0), 1);
  EXPECT_STREQ(MatchLastMessage(), "calc_trans: calc_trans_linear returns with error");
  // The solver's own reason comes first.
  double m[2][2] = {{1, 2}, {2, 4}}, rhs[2] = {1, 2}, x[2];
  double *rows[2] = {m[0], m[1]};
  EXPECT_EQ(gauss_matrix(x, 2, rows, rhs), 1);
  // Only the start of the text is compared; rfind with position 0 matches nowhere else.
  EXPECT_EQ(std::string(MatchLastMessage()).rfind("gauss_matrix: Z: row 2 has tiny value", 0), 0u);
  double z[2][2] = {{0, 0}, {1, 1}};
  double *zr[2] = {z[0], z[1]};
  EXPECT_EQ(gauss_matrix(x, 2, zr, rhs), 1);
  EXPECT_STREQ(MatchLastMessage(), "gauss_matrix: biggest val in row 0 is zero");
}

TEST(TransSolve, HigherOrdersRecoverPolynomials) {
  Pairs p;
  for (int i = -4; i <= 4; ++i)
    for (int j = -3; j <= 3; ++j) {
      const double x = 250.0 * i + 7 * j, y = 230.0 * j - 5 * i;
      double X, Y;
      Cubic(x, y, X, Y);
      p.Add(x, y, X, Y);
    }
  PolyTransform t;
  t.order = 3;
  ASSERT_EQ(p.Fit(t, 0), 0);
  EXPECT_EQ(t.order, 3);
  for (int i = -4; i <= 4; ++i) {
    // None of these points was used in the fit, so the polynomial itself is tested, not just its
    // values at the pairs.
    double x = 233.0 * i, y = -180.0 * i + 11, X, Y;
    Cubic(x, y, X, Y);
    t.Apply(x, y, 3);
    EXPECT_NEAR(x, X, 1e-6);
    EXPECT_NEAR(y, Y, 1e-6);
  }
  // Linear part fixed: the identity whatever the data, only the higher terms change.
  PolyTransform f;
  f.order = 3;
  ASSERT_EQ(p.Fit(f, FitLinearFixed), 0);
  const double identity[6] = {0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 3; ++k) {
    // Compared exactly, since a fixed linear part must not pick up even rounding.
    EXPECT_EQ(f.cx[k], identity[k]);
    EXPECT_EQ(f.cy[k], identity[3 + k]);
  }
  EXPECT_NE(f.cx[3], 0);
  // Quadratic with option 2: the linear part is the option-2 first-order result.
  PolyTransform q, l;
  q.order = 2;
  l.order = 1;
  ASSERT_EQ(p.Fit(q, 2), 0);
  ASSERT_EQ(p.Fit(l, 2), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(q.cx[k], l.cx[k]);
    EXPECT_DOUBLE_EQ(q.cy[k], l.cy[k]);
  }
}
