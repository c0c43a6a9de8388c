// The fit models against certified results of the NIST Statistical Reference
// Datasets: Eckerle4 through the catalogue's Gauß peak, Misra1a and MGH09
// as user-defined formulas, each from both certified start points.

#include "base/compute/levenmarq_fit.h"
#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/nist_problem.h"

#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Check wants a return value strictly below this, so a fit that uses up the whole limit counts as
// a failure and not as converged.
constexpr int32_t kMaxIterations = 20000;

// An empty failure means that nothing was thrown. If Fit itself throws, returned and chiSquare
// keep their zeros.
struct Outcome {
  int32_t returned = 0;
  double chiSquare = 0;
  std::string failure;
};

// Runs the model to convergence and evaluates the residual sum at the end.
Outcome RunModel(FitModel &m, const fittest::NistProblem &p) {
  Outcome o;
  const Arry x = fittest::Vec(p.x), y = fittest::Vec(p.y);
  try {
    o.returned = m.Fit(kMaxIterations, &x, &y, nullptr, 1e-15);
    // ChiSquare is read only after the engine has been restarted and called with an iteration
    // count of 0, not straight from the fit's last step.
    m.NonLinearEngine()->Restart();
    m.NonLinearEngine()->Iterate(0, 0, nullptr);
    o.chiSquare = m.ChiSquare();
  } catch (const AnyError &e) {
    // The text is carried on in the outcome, so Check can report it together with the problem, the
    // start point and the parameters reached.
    o.failure = e.GetText();
  }
  return o;
}

std::string Detail(const char *name, int start, const Outcome &o, const std::vector<double> &b) {
  std::string d = std::string(name) + " start " + std::to_string(start + 1) + ": returned " +
                  std::to_string(o.returned) + " " + o.failure + ", chi² " +
                  std::to_string(o.chiSquare);
  for (double v : b)
    d += " " + std::to_string(v);
  return d;
}

void Check(const fittest::NistProblem &p, const std::vector<double> &b, const Outcome &o,
           double digits, const std::string &detail) {
  EXPECT_TRUE(o.failure.empty()) << detail;
  EXPECT_GT(o.returned, 0) << detail;
  EXPECT_LT(o.returned, kMaxIterations) << detail;
  // The tolerance is relative: digits = 6 gives 1e-6, so a certified value of 200 may be missed by
  // 2e-4.
  const double tolerance = std::pow(10.0, -digits);
  // b must have at least as many entries as certified, and in the same order b1, b2, ...
  for (size_t i = 0; i < p.certified.size(); ++i)
    EXPECT_NEAR(b[i], p.certified[i], tolerance * std::fabs(p.certified[i])) << detail;
  EXPECT_NEAR(o.chiSquare, p.residualSum, tolerance * p.residualSum) << detail;
}

} // namespace

TEST(NistModels, Eckerle4ThroughTheGaussPeak) {
  const fittest::NistProblem p = fittest::LoadNist("Eckerle4");
  ASSERT_EQ(p.certified.size(), 3u);
  for (int start = 0; start < 2; ++start) {
    FitModel m(FitModelCatalogue::Find(3));
    m.LoadDefaults();
    const std::vector<double> &s = p.start[start];
    // (b1/b2)·exp(-0.5((x - b3)/b2)²) = A·exp(-((x - x0)/B)²)
    m.Values()[0] = s[0] / s[1];
    // The model's order is A, x0, B, so the centre b3 goes to slot 1. Matching the exponents gives
    // 1/B² = 0.5/b2², hence B = √2·b2 for the width in slot 2.
    m.Values()[1] = s[2];
    m.Values()[2] = std::sqrt(2.0) * s[1];
    const Outcome o = RunModel(m, p);
    // Undoes the mapping of the start values: b2 = B/√2, then b1 = A·b2. With A = 0.5 and b2 = 4,
    // b1 is 2.
    const double b2 = m.Values()[2] / std::sqrt(2.0);
    const std::vector<double> b = {m.Values()[0] * b2, b2, m.Values()[1]};
    Check(p, b, o, 6, Detail("Eckerle4", start, o, b));
  }
}

TEST(NistModels, Misra1aAndMgh09AsFormulas) {
  struct Case {
    const char *name;
    const char *body; // after the declarations
  };
  const Case cases[] = {
      {"Misra1a", "y = b1 * (1 - exp(-b2 * x));"},
      {"MGH09", "y = b1 * (x*x + x*b2) / (x*x + x*b3 + b4);"},
  };
  for (const Case &c : cases) {
    const fittest::NistProblem p = fittest::LoadNist(c.name);
    ASSERT_FALSE(p.certified.empty()) << c.name;
    for (int start = 0; start < 2; ++start) {
      // Start values 2 and 3 become "Var b1=2, b2=3;". 17 significant digits carry each double
      // through the text unchanged.
      std::string text = "Var ";
      for (size_t i = 0; i < p.start[start].size(); ++i) {
        char decl[64];
        std::snprintf(decl, sizeof decl, "%sb%zu=%.17g", i ? ", " : "", i + 1, p.start[start][i]);
        text += decl;
      }
      text += ";\r\n";
      text += c.body;
      FitModel m(text.c_str());
      ASSERT_STREQ(m.Function().Error(), "") << text;
      const Outcome o = RunModel(m, p);
      // No name ends in an underscore, so the parameters keep their declared order and b[i]
      // belongs to certified[i].
      const std::vector<double> b(m.Values(), m.Values() + m.ParameterCount());
      Check(p, b, o, 5, Detail(c.name, start, o, b));
    }
  }
}
