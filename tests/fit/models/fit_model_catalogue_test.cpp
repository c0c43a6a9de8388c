/*
 * Checks the built-in fit models: list order and lookup by id, the start values and masks that a
 * count produces, the model functions with their derivatives, the limits applied after a step, and
 * the label templates. Some tests go through a FitModel made by Loaded, which settles the count
 * and then exposes Values, Mask and Template. Others call the raw model functions through
 * ModelValue, which undoes their negated result. The evaluation test joins both paths by comparing
 * Evaluate over an array with single calls at the same x.
 */
#include "fit/models/fit_model_catalogue.h"

#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/model_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using fittest::Vec;

namespace {

// LoadDefaults returning true means the entry still needs a count. SetOrder supplies it, and the
// second call must then return false with the defaults in place. For entries without a count the
// argument has no effect.
std::unique_ptr<FitModel> Loaded(int id, int count = 0) {
  auto m = std::make_unique<FitModel>(FitModelCatalogue::Find(id));
  if (m->LoadDefaults()) {
    m->SetOrder(count);
    EXPECT_FALSE(m->LoadDefaults());
  }
  return m;
}

// Starting from y = 0, a model leaves minus its value in y, so the sign is turned back here. The
// derivatives in d are not negated; the derivative test compares them directly with differences of
// this result.
double ModelValue(LevenMarqModel model, double x, const std::vector<double> &p) {
  std::vector<double> d(p.size());
  double y = 0.0;
  model(x, p.data(), &y, d.data(), static_cast<int32_t>(p.size()), nullptr);
  return -y;
}

} // namespace

TEST(FitModelCatalogue, OrderIdsAndLookup) {
  const int ids[] = {1, 3, 4, 5, 6, 2, 7, 11, 9, 10, 12, 14, 15};
  const FitModelDef *const *list = FitModelCatalogue::List();
  size_t n = 0;
  for (; list[n]; ++n) {
    // Stops before ids[n] would be read past its end if the list grows; the count check after the
    // loop catches a list that became shorter.
    ASSERT_LT(n, std::size(ids));
    EXPECT_EQ(list[n]->id, ids[n]) << n;
    EXPECT_EQ(FitModelCatalogue::Find(ids[n]), list[n]);
    EXPECT_EQ(list[n]->nonLinear, ids[n] != 1) << ids[n];
  }
  EXPECT_EQ(n, std::size(ids));
  EXPECT_EQ(FitModelCatalogue::Find(8), nullptr);
  EXPECT_EQ(FitModelCatalogue::Find(13), nullptr);
  EXPECT_STREQ(FitModelCatalogue::Find(14)->name, "Diodenkennlinie");
  EXPECT_STREQ(FitModelCatalogue::Find(12)->countLabel, "Anzahl der exponentiellen Teilstücke");
}

TEST(FitModelCatalogue, CountsGiveParametersAndStartValues) {
  struct Case {
    const char *what;
    int id, count;
    std::vector<double> values;
    std::vector<int16_t> mask;
  };
  // Peak models put three baseline parameters first, fixed at 0, then amplitude, centre and width
  // per peak, with centres at 0, 1, 2. The exponential model starts its first value at minus the
  // number of terms. EXPECT_DOUBLE_EQ allows only 4 ULP, so the Sinus value must keep exactly
  // these 13 digits of 1/(2π).
  const Case cases[] = {
      {"order 0", 1, 0, {1}, {1}},
      {"order 3", 1, 3, {1, 0.1, 0.01, 0.001}, {1, 1, 1, 1}},
      {"three Gauss peaks",
       4,
       3,
       {0, 0, 0, 1, 0, 0.5, 1, 1, 0.5, 1, 2, 0.5},
       {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"one Lorentz peak", 6, 1, {0, 0, 0, 1, 0, 0.5}, {0, 0, 0, 1, 1, 1}},
      {"two exponential terms", 12, 2, {-2, 0, 1, 1, 1}, {1, 1, 1, 1, 1}},
      {"diode", 14, 0, {1e-06, 1.3, 1, 1e6, 0, 25, 1, 100, 1e-8}, {1, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"Sinus", 7, 0, {0, 1, 0, 0.1591549430919}, {1, 1, 1, 1}},
  };
  for (const Case &c : cases) {
    auto m = Loaded(c.id, c.count);
    ASSERT_EQ(m->ParameterCount(), static_cast<int32_t>(c.values.size())) << c.what;
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_DOUBLE_EQ(m->Values()[i], c.values[i]) << c.what << " " << i;
      EXPECT_EQ(m->Mask()[i], c.mask[i]) << c.what << " " << i;
    }
  }
  // Order n gives n + 1 parameters a_k = 0.1^k; k peaks 3k + 3; k terms 2k + 1.
  EXPECT_EQ(Loaded(1, 29)->ParameterCount(), 30);
  EXPECT_EQ(Loaded(4, 9)->ParameterCount(), 30);
  EXPECT_EQ(Loaded(12, 14)->ParameterCount(), 29);
  EXPECT_DOUBLE_EQ(Loaded(12, 14)->Values()[0], -14);
  // Index 4 starts with mask 0 yet may be freed, while index 5 and above are settings that can't
  // be fitted. A zero mask alone therefore doesn't mean a parameter is unfittable.
  EXPECT_FALSE(Loaded(14)->IsFittable(5));
  EXPECT_TRUE(Loaded(14)->IsFittable(4));
}

// Every analytic derivative against a central difference of the model value.
TEST(FitModelCatalogue, DerivativesMatchTheModelValues) {
  struct Case {
    const char *what;
    LevenMarqModel model;
    std::vector<double> p;
    double x;
  };
  // The implicit diode cases need a tight error bound as last value, because the difference
  // quotient magnifies solver error: for Io = 1e-6 the divisor 2h is only 2e-11.
  const Case cases[] = {
      {"Gauss", GaussPeakModel, {1.5, 0.2, 0.7, 0.5, 1.1, 0.3}, 0.4},
      {"Gauss baseline", GaussBaselineModel, {0.1, 0.2, 0.03, 1.5, 0.2, 0.7}, 0.4},
      {"Lorentz", LorentzPeakModel, {1.5, 0.2, 0.7}, 0.9},
      {"Lorentz baseline", LorentzBaselineModel, {0.1, 0.2, 0.03, 1.5, 0.2, 0.7}, 0.9},
      {"Boltzmann", BoltzmannModel, {0.1, 2, 0.3, 0.8}, 0.5},
      {"Sinus", SinusModel, {0.1, 2, 0.3, 0.8}, 0.5},
      {"Arcus Sinus", ArcSinusModel, {0.1, 2, 0.3, 0.8}, 0.5},
      {"Tangens", TangensModel, {0.1, 2, 0.3, 0.8}, 0.5},
      {"Arcus Tangens", ArcTangensModel, {0.1, 2, 0.3, 0.8}, 0.5},
      {"two exponentials", ExponentialModel, {0.1, 0.3, 0.8, 1.2, -2}, 0.5},
      {"diode Rs = 0", DiodeModel, {1e-6, 1.3, 0, 1e4, 0.01, 25, 1, 100, 1e-12}, 0.3},
      {"diode Rs > 0", DiodeModel, {1e-6, 1.3, 0.5, 1e4, 0.01, 25, 1, 100, 1e-14}, 0.3},
      {"diode reverse", DiodeModel, {1e-6, 1.3, 0.5, 1e4, 0.01, 25, 2, 100, 1e-14}, -0.4},
  };
  for (const Case &c : cases) {
    const int32_t n = static_cast<int32_t>(c.p.size());
    std::vector<double> d(c.p.size());
    double y = 0.0;
    c.model(c.x, c.p.data(), &y, d.data(), n, nullptr);
    // The diode's last four values are temperature, cell count, iteration limit and error bound,
    // which are not fitted, so their derivatives are not checked.
    const int32_t checked = c.model == DiodeModel ? 5 : n;
    for (int32_t i = 0; i < checked; ++i) {
      std::vector<double> up = c.p, down = c.p;
      // At 0 one-sided: the diode's Rs may not turn negative.
      const bool atZero = c.p[i] == 0.0;
      // The step scales with the parameter, since values run from 1e-6 to 1e4; a fixed step would
      // swamp the small ones or vanish in the large ones.
      const double h = atZero ? 1e-9 : std::fabs(c.p[i]) * 1e-5;
      up[i] += h;
      if (!atZero)
        down[i] -= h;
      const double numeric =
          (ModelValue(c.model, c.x, up) - ModelValue(c.model, c.x, down)) / (atZero ? h : 2 * h);
      // The tolerance is relative for slopes above 1 and an absolute 1e-5 below, so slopes near
      // zero don't demand impossible precision.
      EXPECT_NEAR(d[i], numeric, 1e-5 * std::max(1.0, std::fabs(numeric)))
          << c.what << " parameter " << i;
    }
  }
}

TEST(FitModelCatalogue, ConstraintsAfterAStep) {
  // Two peaks without baseline, so the widths sit at 2 and 5. The first is free and rises from
  // 0.001 to the floor 0.0015; the second has mask 0 and keeps even a negative width.
  double gauss[6] = {1, 0, 0.001, 1, 0, -1};
  const int16_t secondFixed[6] = {1, 1, 1, 1, 1, 0};
  GaussAfterStep(gauss, secondFixed, 6, nullptr);
  EXPECT_EQ(gauss[2], 0.0015);
  EXPECT_EQ(gauss[5], -1.0); // fixed: left alone
  double lorentz[6] = {0, 0, 0, 1, 0, -5};
  // A null mask counts as nothing fixed, so the limit applies to the peak width at index 5.
  LorentzBaselineAfterStep(lorentz, nullptr, 6, nullptr);
  EXPECT_EQ(lorentz[5], 1e-33);
  EXPECT_EQ(lorentz[2], 0.0); // the baseline's a is no width
  // Each start value lies below its floor, except Rs and the like at -1 whose floor is 0 or just
  // above it; the result must equal the floor exactly. The settings at 5 to 8 are limited too,
  // although they are never fitted.
  double diode[9] = {-1, 0, -1, 0, -1, -300, 0, 0, 0};
  DiodeAfterStep(diode, nullptr, 9, nullptr);
  const double floor[9] = {1e-20, 1.0, 0.0, 0.1, 0.0, -273.15, 1.0, 3.0, 1e-33};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(diode[i], floor[i]) << i;
}

TEST(FitModelCatalogue, OverflowingExponentialsAreCapped) {
  // The cap takes over slightly before a double overflows: exp(709.78) would still be finite at
  // about 1.793e308, but the capped value is returned, while 709.77 still gives the plain
  // exponential.
  EXPECT_EQ(ClampedExp(709.78), 1.797693e308);
  EXPECT_EQ(ClampedExp(709.77), std::exp(709.77));
  EXPECT_EQ(ModelValue(ExponentialModel, 800, {0, 0, 1}), 1.797693e308);
  // The diode takes the same cap: Io·cap stays finite.
  const double big = ModelValue(DiodeModel, 100, {1e-6, 1.0, 0, 1e6, 0, 25, 1, 100, 1e-8});
  EXPECT_TRUE(std::isfinite(big));
  EXPECT_NEAR(big, 1e-6 * 1.797693e308, 1e297);
}

TEST(FitModelCatalogue, DiodeCurrent) {
  // Rs = 0: explicit, and Zellenzahl 3 divides the voltage by 3.
  const std::vector<double> p = {1e-9, 1.5, 0, 1e5, 0.02, 25, 3, 100, 1e-12};
  // Parameter 7 is the cell count, so 0.9 V becomes v = 0.3 per cell, used in both the exponential
  // and the v / Rp term.
  const double t = 11604.5 / ((25 + 273.15) * 1.5), v = 0.9 / 3;
  EXPECT_DOUBLE_EQ(ModelValue(DiodeModel, 0.9, p), 1e-9 * std::exp(v * t) + v / 1e5 - 1e-9 - 0.02);
  // Rs > 0: the root of the implicit equation.
  const std::vector<double> q = {1e-9, 1.5, 2, 1e5, 0.02, 25, 1, 100, 1e-15};
  // There is no closed form with Rs > 0, so the returned current is put back into the equation and
  // the remainder must vanish. The voltage across the diode is x - i * Rs, which is why i also
  // stands in the exponent.
  for (double x : {-0.5, 0.0, 0.3, 0.6, 0.9}) {
    const double i = ModelValue(DiodeModel, x, q), tq = 11604.5 / (298.15 * 1.5);
    const double f =
        i * (1 + 2 / 1e5) - 1e-9 * std::exp(x * tq - i * 2 * tq) - (x / 1e5 - 1e-9 - 0.02);
    EXPECT_NEAR(f, 0.0, 1e-13) << x;
  }
  // A search that cannot start (negative Io) gives 0.
  EXPECT_EQ(ModelValue(DiodeModel, 0.5, {-1e-9, 1.5, 2, 1e5, 0, 25, 1, 100, 1e-12}), 0.0);
}

// The same y receives both results, so Evaluate must fill an empty array as well as one already
// holding values. At x = 2 the polynomial gives 1 - 4 + 2 = -1.
TEST(FitModelCatalogue, EvaluationOverArrays) {
  const Arry x = Vec({-1, 0, 0.5, 2});
  auto poly = Loaded(1, 2);
  poly->Values()[0] = 1, poly->Values()[1] = -2, poly->Values()[2] = 0.5;
  Arry y;
  poly->Evaluate(x, y);
  const double *py = fittest::Values(y);
  for (int k = 0; k < 4; ++k) {
    const double xv = fittest::Values(x)[k];
    EXPECT_DOUBLE_EQ(py[k], 1 - 2 * xv + 0.5 * xv * xv);
  }
  auto diode = Loaded(14);
  diode->Evaluate(x, y);
  for (int k = 0; k < 4; ++k)
    EXPECT_DOUBLE_EQ(fittest::Values(y)[k],
                     ModelValue(DiodeModel, fittest::Values(x)[k],
                                std::vector<double>(diode->Values(), diode->Values() + 9)));
}

TEST(FitModelCatalogue, LabelTemplates) {
  struct Case {
    const char *what;
    int id, count;
    const char *expected;
  };
  // In a template %k stands for the value of parameter k and $k for its name, both counted from 1.
  // The diode's template shows five of its nine parameters, leaving the settings out.
  const Case cases[] = {
      {"Boltzmann", 2, 0, "y\\_0\\. = %1\\n$2 = %2\\nx\\_0\\. = %3\\n$4 = %4"},
      {"Gauss", 3, 0, "A = %1\\nx\\_0\\. = %2\\nB = %3"},
      {"polynomial", 1, 1, "a\\_0\\. = %1\\na\\_1\\. = %2"},
      {"diode", 14, 0,
       "I\\_0\\. = %1(.3^_p)A\\n$2 = %2\\nR\\_S\\. = %3(.3^_p)\\gW\\nR\\_P\\. = "
       "%4(.3^_p)\\gW\\nI\\_Ph\\. = %5(.3^_p)A"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(Loaded(c.id, c.count)->Template(), c.expected) << c.what;
  // Past the pattern's "~" every parameter gets the default line.
  auto poly = Loaded(1, 22);
  // Order 22 has 23 parameters. The pattern reaches a_20, which is parameter 21, so 22 and 23 fall
  // back to "$k = %k".
  const std::string t = poly->Template();
  EXPECT_NE(t.find("a\\_20\\. = %21\\n$22 = %22\\n$23 = %23"), std::string::npos) << t;
}

// The names and start values come from compiling the default formula, so an edit to that text
// changes the expectations here. Index 6 is one past the last parameter and yields the placeholder
// name instead of failing.
TEST(FitModelCatalogue, UserEntryStartsWithTheDefaultFormula) {
  auto m = Loaded(15);
  EXPECT_STREQ(m->Function().formula.text, kDefaultUserFormula);
  EXPECT_STREQ(m->Function().Error(), "");
  ASSERT_EQ(m->ParameterCount(), 6);
  EXPECT_STREQ(m->ParameterName(0), "ofs");
  EXPECT_STREQ(m->ParameterName(5), "t2");
  EXPECT_DOUBLE_EQ(m->Values()[4], 1.1);
  EXPECT_STREQ(m->ParameterName(6), "(unbekannt)");
}
