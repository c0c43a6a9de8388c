// The Levenberg-Marquardt engine against certified results of the NIST
// Statistical Reference Datasets for nonlinear regression (public domain):
// Misra1a (lower difficulty), MGH09 and Eckerle4 (higher difficulty), each
// from both of its certified start points.

#include "base/compute/levenmarq_fit.h"

#include "base/text/any_error.h"
#include "fit/fit_test_util.h"
#include "fit/nist_problem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Misra1a(double x, const double *b, double *y, double *d, int32_t, void *) {
  const double e = std::exp(-b[1] * x);
  *y -= b[0] * (1 - e);
  d[0] = 1 - e;
  d[1] = b[0] * x * e;
}

void Mgh09(double x, const double *b, double *y, double *d, int32_t, void *) {
  const double num = x * x + x * b[1], den = x * x + x * b[2] + b[3];
  *y -= b[0] * num / den;
  d[0] = num / den;
  d[1] = b[0] * x / den;
  d[2] = -b[0] * num * x / (den * den);
  d[3] = -b[0] * num / (den * den);
}

void Eckerle4(double x, const double *b, double *y, double *d, int32_t, void *) {
  const double u = (x - b[2]) / b[1];
  const double e = std::exp(-0.5 * u * u);
  const double f = b[0] / b[1] * e;
  *y -= f;
  d[0] = e / b[1];
  d[1] = f * (u * u - 1) / b[1];
  d[2] = f * u / b[1];
}

constexpr int32_t kMaxIterations = 10000;

struct Outcome {
  int32_t returned = 0;
  std::vector<double> params;
  double chiSquare = 0;
  bool failed = false; // the engine threw
};

Outcome RunFit(const fittest::NistProblem &p, int start, LevenMarqModel model) {
  Outcome o;
  o.params = p.start[start];
  const Arry x = fittest::Vec(p.x), y = fittest::Vec(p.y);
  LevenMarqFit fit(o.params.data(), static_cast<int32_t>(o.params.size()), nullptr, model, nullptr,
                   nullptr);
  fit.SetData(&x, &y, nullptr);
  try {
    o.returned = fit.Iterate(kMaxIterations, 1e-15, nullptr);
    // The residual sum at the parameters it ended with (a fresh start evaluates them).
    fit.Restart();
    fit.Iterate(0, 0, nullptr);
    o.chiSquare = fit.ChiSquare(0);
  } catch (const MathError &) {
    o.failed = true;
  }
  return o;
}

struct Case {
  const char *name;
  LevenMarqModel model;
  int start;
};

// From Eckerle4's start 1 (b2 = 10, b3 = 500) the model's peak lies beside the
// data's: the run wanders over a nearly flat chi² (b1 up to 1e8, b2 and b3 in
// the thousands) for some 4000 steps before it falls into the minimum, so
// the budget is generous.
const Case kCases[] = {
    {"Misra1a", Misra1a, 0}, {"Misra1a", Misra1a, 1},   {"MGH09", Mgh09, 0},
    {"MGH09", Mgh09, 1},     {"Eckerle4", Eckerle4, 0}, {"Eckerle4", Eckerle4, 1},
};

} // namespace

TEST(NistNonlinear, CertifiedValuesFromEveryStartPoint) {
  for (const Case &c : kCases) {
    const fittest::NistProblem p = fittest::LoadNist(c.name);
    ASSERT_FALSE(p.certified.empty()) << c.name;
    ASSERT_EQ(p.x.size(), p.y.size());
    const Outcome o = RunFit(p, c.start, c.model);
    std::string detail = std::string(c.name) + " start " + std::to_string(c.start + 1) +
                         ": returned " + std::to_string(o.returned) + (o.failed ? " (threw)" : "") +
                         ", chi² " + std::to_string(o.chiSquare);
    for (double v : o.params)
      detail += " " + std::to_string(v);
    EXPECT_GT(o.returned, 0) << detail;
    EXPECT_LT(o.returned, kMaxIterations) << detail;
    EXPECT_FALSE(o.failed) << detail;
    // At least six correct significant digits.
    for (size_t i = 0; i < p.certified.size(); ++i)
      EXPECT_NEAR(o.params[i], p.certified[i], 1e-6 * std::fabs(p.certified[i])) << detail;
    EXPECT_NEAR(o.chiSquare, p.residualSum, 1e-6 * p.residualSum) << detail;
  }
}
