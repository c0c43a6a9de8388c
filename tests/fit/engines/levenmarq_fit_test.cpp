#include "base/compute/levenmarq_fit.h"

#include "base/compute/gauss_jordan.h"
#include "base/compute/progress_info.h"
#include "base/text/any_error.h"
#include "fit/fit_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using fittest::Linspace;
using fittest::Vec;

using fittest::MathText;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// y = p0 · exp(-p1 · x) + p2
void Decay(double x, const double *p, double *y, double *dyda, int32_t, void *) {
  const double e = std::exp(-p[1] * x);
  *y -= p[0] * e + p[2];
  dyda[0] = e;
  dyda[1] = -p[0] * x * e;
  dyda[2] = 1.0;
}

// y = p0 + p1 · x; counts its calls through the user data.
void Line(double x, const double *p, double *y, double *dyda, int32_t, void *user) {
  if (user)
    ++*static_cast<int *>(user);
  *y -= p[0] + p[1] * x;
  dyda[0] = 1.0;
  dyda[1] = x;
}

// y = p0 (a constant).
void Constant(double, const double *p, double *y, double *dyda, int32_t, void *) {
  *y -= p[0];
  dyda[0] = 1.0;
}

std::vector<double> DecayData(const std::vector<double> &x) {
  std::vector<double> y;
  for (size_t i = 0; i < x.size(); ++i)
    y.push_back(5.0 * std::exp(-0.7 * x[i]) + 1.0 + 0.01 * std::sin(3.7 * static_cast<double>(i)));
  return y;
}

} // namespace

TEST(LevenMarqFit, ConvergesToTheLeastSquaresMinimum) {
  const auto xv = Linspace(0, 6, 40);
  const Arry x = Vec(xv), y = Vec(DecayData(xv));
  double p[3] = {1, 0.1, 0};
  LevenMarqFit fit(p, 3, nullptr, Decay, nullptr, nullptr);
  fit.SetData(&x, &y, nullptr);
  const int32_t done = fit.Iterate(200, 1e-12, nullptr);
  EXPECT_GT(done, 0);
  EXPECT_LT(done, 200);
  EXPECT_NEAR(p[0], 5.0, 0.02);
  EXPECT_NEAR(p[1], 0.7, 0.01);
  EXPECT_NEAR(p[2], 1.0, 0.01);
  // At the minimum the gradient vanishes: moving any parameter raises chi².
  const double best = fit.ChiSquare(0);
  EXPECT_EQ(fit.PointCount(), 40u);
  for (int i = 0; i < 3; ++i)
    for (double h : {-1e-4, 1e-4}) {
      double q[3] = {p[0], p[1], p[2]};
      q[i] += h;
      LevenMarqFit probe(q, 3, nullptr, Decay, nullptr, nullptr);
      probe.SetData(&x, &y, nullptr);
      probe.Iterate(0, 0, nullptr); // evaluates only
      EXPECT_GT(probe.ChiSquare(0), best);
    }
}

TEST(LevenMarqFit, FixedParametersKeepTheirValues) {
  const auto xv = Linspace(0, 6, 40);
  const Arry x = Vec(xv), y = Vec(DecayData(xv));
  double p[3] = {1, 0.7, 0};
  const int16_t mask[3] = {1, 0, 1};
  LevenMarqFit fit(p, 3, mask, Decay, nullptr, nullptr);
  fit.SetData(&x, &y, nullptr);
  EXPECT_EQ(fit.FreeCount(), 2);
  EXPECT_GT(fit.Iterate(200, 1e-12, nullptr), 0);
  EXPECT_EQ(p[1], 0.7);
  EXPECT_NEAR(p[0], 5.0, 0.02);

  // All fixed: nothing happens.
  double q[3] = {1, 2, 3};
  const int16_t none[3] = {0, 0, 0};
  LevenMarqFit fixed(q, 3, none, Decay, nullptr, nullptr);
  fixed.SetData(&x, &y, nullptr);
  EXPECT_EQ(fixed.Iterate(50, 1e-10, nullptr), 0);
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(q[1], 2);
  EXPECT_EQ(q[2], 3);
  // SetMask frees them again.
  EXPECT_EQ(fixed.SetMask(nullptr), 3);
  EXPECT_GT(fixed.Iterate(200, 1e-12, nullptr), 0);
  EXPECT_NEAR(q[1], 0.7, 0.01);
}

TEST(LevenMarqFit, NaNValuesAndWeightsSelectAndScalePoints) {
  // Weight 2 counts a point four times, weight 1 as unweighted, weight 0 and
  // a NaN measured value drop it; compare with data written out that way.
  const std::vector<double> xv = {0, 1, 2, 3, 4, 5};
  const std::vector<double> yv = {0.1, 1.3, kNaN, 2.8, 4.4, 4.9};
  const std::vector<double> wv = {1, 2, 1, 0, 1, 1};
  std::vector<double> xe, ye;
  for (size_t i = 0; i < xv.size(); ++i)
    for (int k = 0; k < wv[i] * wv[i] && !std::isnan(yv[i]); ++k) {
      xe.push_back(xv[i]);
      ye.push_back(yv[i]);
    }
  const Arry x = Vec(xv), y = Vec(yv), w = Vec(wv), x2 = Vec(xe), y2 = Vec(ye);
  double p[2] = {0, 0}, q[2] = {0, 0};
  LevenMarqFit weighted(p, 2, nullptr, Line, nullptr, nullptr);
  LevenMarqFit expanded(q, 2, nullptr, Line, nullptr, nullptr);
  weighted.SetData(&x, &y, &w);
  expanded.SetData(&x2, &y2, nullptr);
  weighted.Iterate(100, 1e-14, nullptr);
  expanded.Iterate(100, 1e-14, nullptr);
  EXPECT_NEAR(p[0], q[0], 1e-9);
  EXPECT_NEAR(p[1], q[1], 1e-9);
  weighted.Iterate(0, 0, nullptr);
  expanded.Iterate(0, 0, nullptr);
  EXPECT_NEAR(weighted.ChiSquare(0), expanded.ChiSquare(0), 1e-12);
  EXPECT_EQ(weighted.PointCount(), 4u); // points 0, 1, 4, 5
  EXPECT_EQ(expanded.PointCount(), 7u);

  // The NaN point neither calls the model nor counts in the per-point mean.
  int calls = 0;
  double r[2] = {0, 1};
  LevenMarqFit plain(r, 2, nullptr, Line, nullptr, &calls);
  plain.SetData(&x, &y, nullptr);
  plain.Iterate(0, 0, nullptr);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(plain.PointCount(), 5u);
  EXPECT_DOUBLE_EQ(plain.ChiSquare(1), plain.ChiSquare(0) / 5);
}

TEST(LevenMarqFit, ChiSquareModes) {
  // Ten residuals of √3: sum 30, per point 3, per point and parameter 1.
  auto model = [](double, const double *, double *y, double *dyda, int32_t, void *) {
    *y = std::sqrt(3.0);
    dyda[0] = dyda[1] = dyda[2] = 1.0;
  };
  const Arry x = Vec(Linspace(0, 1, 10));
  double p[3] = {0, 0, 0};
  LevenMarqFit fit(p, 3, nullptr, model, nullptr, nullptr);
  EXPECT_EQ(fit.ChiSquare(0), -1.0); // nothing evaluated yet
  EXPECT_EQ(fit.ChiSquare(2), -1.0);
  fit.SetData(&x, &x, nullptr);
  EXPECT_EQ(fit.Iterate(0, 1e-6, nullptr), 0);
  EXPECT_NEAR(fit.ChiSquare(0), 30.0, 1e-12);
  EXPECT_NEAR(fit.ChiSquare(1), 3.0, 1e-12);
  EXPECT_NEAR(fit.ChiSquare(2), 1.0, 1e-12);
}

TEST(LevenMarqFit, ExactFitRunsToTheMaximum) {
  const Arry x = Vec({1, 2, 3, 4}), y = Vec({5, 5, 5, 5});
  double p[1] = {5};
  LevenMarqFit fit(p, 1, nullptr, Constant, nullptr, nullptr);
  fit.SetData(&x, &y, nullptr);
  EXPECT_EQ(fit.Iterate(25, 1e-8, nullptr), 25);
  EXPECT_EQ(p[0], 5.0);
  EXPECT_EQ(fit.ChiSquare(0), 0.0);
}

TEST(LevenMarqFit, AModelThatCannotImproveGivesUp) {
  // The after-step callback throws every trial back to a worse value.
  auto spoil = [](double *p, const int16_t *, int32_t, void *) { p[0] = 100.0; };
  const Arry x = Vec({1, 2, 3}), y = Vec({4, 5, 6});
  double p[1] = {5};
  LevenMarqFit fit(p, 1, nullptr, Constant, spoil, nullptr);
  fit.SetData(&x, &y, nullptr);
  const int32_t done = fit.Iterate(1000, 1e-10, nullptr);
  // λ climbs from 1e-3 by tens to 1e100, then the next rejection gives up.
  EXPECT_LT(done, 0);
  EXPECT_NEAR(-done, 104, 1);
  EXPECT_GE(fit.Lambda(), 1e100);
  EXPECT_EQ(p[0], 5.0); // the best accepted set
  EXPECT_EQ(fit.ChiSquare(0), 2.0);
}

TEST(LevenMarqFit, ContinuesOrRestarts) {
  const auto xv = Linspace(0, 6, 40);
  const Arry x = Vec(xv), y = Vec(DecayData(xv));
  double p[3] = {1, 0.1, 0};
  LevenMarqFit fit(p, 3, nullptr, Decay, nullptr, nullptr);
  fit.SetData(&x, &y, nullptr);
  EXPECT_GT(fit.Iterate(500, 1e-12, nullptr), 0);
  EXPECT_NEAR(p[1], 0.7, 0.01);
  const double lambda = fit.Lambda();
  EXPECT_LT(lambda, 1e-6); // many accepted steps
  // A second call goes on with the damping reached ...
  fit.Iterate(1, 1e-12, nullptr);
  EXPECT_TRUE(fit.Lambda() == lambda * 0.1 || fit.Lambda() == lambda * 10) << fit.Lambda();
  // ... unless restarted.
  fit.Restart();
  fit.Iterate(1, 1e-12, nullptr);
  EXPECT_TRUE(fit.Lambda() == 0.001 * 0.1 || fit.Lambda() == 0.001 * 10) << fit.Lambda();
}

TEST(LevenMarqFit, ProgressCountsAndCancels) {
  struct Recorder : ProgressInfo {
    int64_t from = -1, to = -1, updates = 0, abortAfter = 3;
    int started = 0;
    void SetRange(int64_t f, int64_t t) override { from = f, to = t; }
    void Start() override { ++started; }
    void Update(int64_t step) override { updates += step; }
    bool Aborted() override { return updates >= abortAfter; }
  } progress;
  const auto xv = Linspace(0, 6, 40);
  const Arry x = Vec(xv), y = Vec(DecayData(xv));
  double p[3] = {1, 0.1, 0};
  LevenMarqFit fit(p, 3, nullptr, Decay, nullptr, nullptr);
  fit.SetData(&x, &y, nullptr);
  EXPECT_EQ(fit.Iterate(50, 1e-12, &progress), -3);
  EXPECT_STREQ(progress.GetStatusTemplate(), "%d von maximal 50 Iterationen durchgef\u00fchrt");
  EXPECT_EQ(progress.from, 0);
  EXPECT_EQ(progress.to, 50);
  EXPECT_EQ(progress.started, 1);
}

TEST(LevenMarqFit, FailuresLeaveTheEngine) {
  const Arry x = Vec({1, 2, 3}), y = Vec({2, 4, 6});
  // A parameter the model does not depend on leaves a zero row that no
  // damping mends: the system is singular.
  auto idle = [](double x, const double *p, double *y, double *dyda, int32_t, void *) {
    *y -= p[0] * x;
    dyda[0] = x;
    dyda[1] = 0.0;
  };
  double p[2] = {0, 0};
  LevenMarqFit fit(p, 2, nullptr, idle, nullptr, nullptr);
  fit.SetData(&x, &y, nullptr);
  EXPECT_EQ(MathText([&] { fit.Iterate(10, 1e-8, nullptr); }), kSingularGaussJordanText);
  // With it fixed the engine works again.
  const int16_t mask[2] = {1, 0};
  fit.SetMask(mask);
  EXPECT_GT(fit.Iterate(100, 1e-12, nullptr), 0);
  EXPECT_NEAR(p[0], 2.0, 1e-6);

  // Exceptions of the model pass through unchanged.
  auto throwing = [](double, const double *, double *, double *, int32_t, void *) {
    throw MathError("Modell kaputt");
  };
  LevenMarqFit bad(p, 2, nullptr, throwing, nullptr, nullptr);
  bad.SetData(&x, &y, nullptr);
  EXPECT_EQ(MathText([&] { bad.Iterate(10, 1e-8, nullptr); }), "Modell kaputt");
}

TEST(LevenMarqFit, DataMustBeDoublesAndLongEnough) {
  const Arry x = Vec({1, 2, 3}), shortY = Vec({1, 2}), w = Vec({1, 1});
  const Arry ints(ArrInt, 3u);
  double p[2] = {0, 0};
  LevenMarqFit fit(p, 2, nullptr, Line, nullptr, nullptr);
  auto code = [&](const Arry *a, const Arry *b, const Arry *c) {
    try {
      fit.SetData(a, b, c);
    } catch (const ArryError &e) {
      return e.Code();
    }
    return -1;
  };
  EXPECT_EQ(code(&x, &shortY, nullptr), 5);
  EXPECT_EQ(code(&x, &x, &w), 5);
  EXPECT_EQ(code(&x, nullptr, nullptr), 5);
  EXPECT_EQ(code(&ints, &x, nullptr), 8);
  EXPECT_EQ(code(&x, &x, nullptr), -1);
  // Longer Y is fine: X decides the point count.
  EXPECT_EQ(code(&shortY, &x, nullptr), -1);
}
