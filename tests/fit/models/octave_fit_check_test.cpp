// Cross-check of the polynomial model and the diode's implicit current
// against GNU Octave (polyfit, fzero); skipped when octave-cli is missing.

#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/models/model_functions.h"
#include "script/builtins/octave_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes an Octave row vector: {1, 2.5} becomes "[ 1 2.5]". The 17 digits let Octave read back the
// same doubles.
std::string List(const std::vector<double> &v) {
  std::string s = "[";
  char buffer[40];
  for (double d : v) {
    std::snprintf(buffer, sizeof buffer, " %.17g", d);
    s += buffer;
  }
  return s + "]";
}

} // namespace

TEST(OctaveFitCheck, PolynomialsAndDiodeAgreeWithOctave) {
  if (!HaveOctave())
    GTEST_SKIP() << "octave-cli is not on PATH";
  const std::vector<double> x = fittest::Linspace(-1, 2, 60);
  // The fixed seed makes the data the same on every run.
  uint32_t seed = 7;
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    y[i] = std::sin(2 * x[i]) + 0.3 * x[i] * x[i] + 0.05 * fittest::SeededNoise(seed);
  const int orders[] = {3, 6};

  // The diode: Io, A, Rs, Rp, Iph, T, cells, iterations, error bound.
  const std::vector<double> d = {2e-9, 1.6, 0.8, 2e3, 0.03, 40, 2, 100, 1e-15};
  const std::vector<double> volts = {-1, -0.2, 0, 0.4, 0.8, 1.1, 1.3, 1.6};

  std::string script = "1;\nformat long;\nx = " + List(x) + ";\ny = " + List(y) + ";\n";
  // polyfit returns the highest power first. fliplr turns that round, so that entry i is the
  // coefficient of x^i, as in the model's values.
  for (int k = 0; k < 2; ++k)
    script += "printf('@" + std::to_string(k) + "'); printf(' %.17g', fliplr(polyfit(x, y, " +
              std::to_string(orders[k]) + "))); printf('\\n');\n";
  // For these parameters t = 11604.5 / (313.15 · 1.6), about 23.16, and with two cells 1.6 V
  // becomes 0.8 V per cell. f rises steadily with I, because the subtracted exponential falls, so
  // the bracket [-1, 1] holds a single root.
  script += "p = " + List(d) + ";\nv = " + List(volts) +
            ";\n"
            "t = 11604.5 / ((p(6) + 273.15) * p(2)); printf('@2');\n"
            "for V = v / floor(p(7))\n"
            "  D = V * t; E = V / p(4) - p(1) - p(5);\n"
            "  f = @(I) I * (1 + p(3) / p(4)) - p(1) * exp(D - I * p(3) * t) - E;\n"
            "  printf(' %.17g', fzero(f, [-1, 1], optimset('TolX', 1e-16)));\n"
            "end\nprintf('\\n');\n";
  const auto results = RunOctave(script);
  ASSERT_EQ(results.size(), 3u) << script;

  const Arry xa = fittest::Vec(x), ya = fittest::Vec(y);
  for (int k = 0; k < 2; ++k) {
    auto m = std::make_unique<FitModel>(FitModelCatalogue::Find(1));
    ASSERT_TRUE(m->LoadDefaults());
    // The order has to be set before the second LoadDefaults, which then loads the model for that
    // order.
    m->SetOrder(orders[k]);
    m->LoadDefaults();
    // The iteration limit is 0: the polynomial's coefficients must come out of this call without
    // any iterating.
    m->Fit(0, &xa, &ya, nullptr, 0);
    const std::vector<double> &ref = results.at(k).values;
    // Order 3 needs 4 coefficients, because the constant term counts too.
    ASSERT_EQ(ref.size(), static_cast<size_t>(orders[k] + 1)) << results.at(k).error;
    for (int i = 0; i <= orders[k]; ++i)
      EXPECT_NEAR(m->Values()[i], ref[i], 1e-9 * std::max(1.0, std::fabs(ref[i])))
          << "order " << orders[k] << " a" << i;
  }
  const std::vector<double> &currents = results.at(2).values;
  ASSERT_EQ(currents.size(), volts.size()) << results.at(2).error;
  for (size_t i = 0; i < volts.size(); ++i) {
    // dyda has room for one derivative for each of the nine entries of d.
    double r = 0.0, dyda[9];
    DiodeModel(volts[i], d.data(), &r, dyda, 9, nullptr);
    // With r starting at 0, the model hands back the negated current, hence -r. The floor of 1e-3
    // keeps the tolerance from dropping below 1e-13 for currents near zero.
    EXPECT_NEAR(-r, currents[i], 1e-10 * std::max(1e-3, std::fabs(currents[i])))
        << "V = " << volts[i];
  }
}
