/*
 * Checks how a formula text with a "Var" list becomes a fit model, which texts are refused and
 * with what message, and how values and derivatives are computed from it. A model is built
 * straight from a text, or an existing one is given a new text through ApplyFormula;
 * Function().Error() is empty after success. Evaluation reads the parameters from the model's
 * Values(), so a test can write there to change the next result. UserFitModel is called directly
 * where a single point matters.
 */
#include "fit/models/user_fit_function.h"

#include "base/text/any_error.h"
#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using fittest::Vec;

namespace {

// Declarations(2) gives "Var p0=0, p1=1;" and a formula that uses p0 alone, so parameters that are
// declared but not used count towards the limit as well.
std::string Declarations(int n) {
  std::string text = "Var ";
  for (int i = 0; i < n; ++i)
    text += (i ? ", p" : "p") + std::to_string(i) + "=" + std::to_string(i);
  return text + ";\r\ny = p0 * x;";
}

} // namespace

TEST(UserFitFunction, UnderscoreParametersComeLastAndAreNotOffered) {
  FitModel m("Var b_=5, a=2;\r\ny = a*x + b_;");
  ASSERT_STREQ(m.Function().Error(), "");
  EXPECT_EQ(m.ModelId(), kUserFitModelId);
  EXPECT_STREQ(m.Comment(), "Benutzerdefinierte Funktion");
  ASSERT_EQ(m.ParameterCount(), 2);
  // leading counts the parameters without a trailing underscore, which is also the number the
  // engine fits.
  EXPECT_EQ(m.Function().leading, 1);
  EXPECT_STREQ(m.ParameterName(0), "a");
  EXPECT_STREQ(m.ParameterName(1), "b_");
  // The engine works on a only: fitting y = 3x + 5 leaves b_ at 5.
  const Arry x = Vec({0, 1, 2, 3}), y = Vec({5, 8, 11, 14});
  EXPECT_GT(m.Fit(50, &x, &y, nullptr, 1e-12), 0);
  EXPECT_NEAR(m.Values()[0], 3.0, 1e-6);
  // Compared exactly, since the fit must not touch b_ at all.
  EXPECT_EQ(m.Values()[1], 5.0);
  EXPECT_EQ(m.NonLinearEngine()->ParameterCount(), 1);
}

TEST(UserFitFunction, ParameterCountLimits) {
  struct Case {
    const char *what;
    std::string text;
    const char *error;
  };
  const Case cases[] = {
      {"29 declared", Declarations(29), ""},
      {"30 declared", Declarations(30), "Zu viele Parameter"},
      {"none", "y = 2 * x;", "Mindestens 1 Parameter muss angegeben werden!"},
  };
  for (const Case &c : cases) {
    FitModel m(FitModelCatalogue::Find(3));
    m.LoadDefaults();
    // With false, the values come from the new text and the old count of parameters does not
    // matter.
    const bool ok = m.Function().ApplyFormula(c.text.c_str(), false);
    EXPECT_EQ(ok, *c.error == '\0') << c.what;
    EXPECT_STREQ(m.Function().Error(), c.error) << c.what;
    // A refused formula leaves the model as it was.
    EXPECT_EQ(m.ModelId(), ok ? kUserFitModelId : 3) << c.what;
  }
}

TEST(UserFitFunction, KeepingParametersNeedsTheSameCount) {
  FitModel m("Var a=1;\r\ny = a*x;");
  // 7 differs from the declared 1, so finding it again later proves that the value was kept.
  m.Values()[0] = 7;
  ASSERT_TRUE(m.Function().ApplyFormula("Var a=1;\r\ny = a*x*x;", true));
  EXPECT_EQ(m.Values()[0], 7.0);
  EXPECT_FALSE(m.Function().ApplyFormula("Var a=1, b=2;\r\ny = a*x + b;", true));
  EXPECT_STREQ(m.Function().Error(),
               "Parameter können nur dann übernommen werden, wenn sich ihre Anzahl nicht ändert!");
  ASSERT_TRUE(m.Function().ApplyFormula("Var a=1, b=2;\r\ny = a*x + b;", false));
  EXPECT_EQ(m.ParameterCount(), 2);
  // After the count has changed, both parameters are marked as free.
  EXPECT_EQ(m.Mask()[0], 1);
  EXPECT_EQ(m.Mask()[1], 1);
}

TEST(UserFitFunction, DerivativeSteps) {
  FitModel m("Var a=0;\r\ny = a*a + a;");
  ASSERT_STREQ(m.Function().Error(), "");
  double d[1], y = 0;
  // Value 0: step 1e-11, so the quotient is 1 + 1e-11.
  UserFitModel(2.0, m.Values(), &y, d, 1, &m.Function());
  // The quotient is ((h² + h) - 0)/h = 1 + h. The tolerance is far below h = 1e-11, so a different
  // step would show.
  EXPECT_NEAR(d[0], 1.0 + 1e-11, 1e-15);
  // Value 3: step 3e-6, quotient 7 + 3e-6.
  m.Values()[0] = 3;
  // y goes in as the measured value and comes back as the residual: 20 - (3·3 + 3) = 8.
  y = 20;
  UserFitModel(2.0, m.Values(), &y, d, 1, &m.Function());
  EXPECT_EQ(y, 8.0);
  // A forward difference gives 2·3 + 1 + h with h = 1e-6 · 3. A central one would give 7 and miss
  // this tolerance.
  EXPECT_NEAR(d[0], 7.0 + 3e-6, 1e-9);
  EXPECT_EQ(m.Values()[0], 3.0); // restored
}

TEST(UserFitFunction, FormulaErrorsStopTheFit) {
  FitModel m("Var a=1;\r\ny = a*x + zz;");
  EXPECT_STRNE(m.Function().Error(), "");
  // Without a compiled formula every evaluation throws, and so does the fit.
  FitModel empty(FitModelCatalogue::Find(kUserFitModelId));
  const Arry x = Vec({1, 2}), y = Vec({1, 2});
  double d[1], r = 0;
  std::string text;
  try {
    UserFitModel(1.0, empty.Values(), &r, d, 1, &empty.Function());
  } catch (const MathError &e) {
    text = e.GetText();
  }
  // text stays empty if nothing is thrown, so that case fails here too.
  EXPECT_EQ(text, "Die Funktion konnte nicht ausgeführt werden!");
}

TEST(UserFitFunction, FormulasKeepTheRestrictedEvaluation) {
  FitModel m(FitModelCatalogue::Find(3));
  m.LoadDefaults();
  // The syntax is fine; the call to print is what gets the formula refused.
  EXPECT_FALSE(m.Function().ApplyFormula("Var a=1;\r\ny = a * x + print(x);", false));
  EXPECT_STREQ(m.Function().Error(), "Diese Funktion ist hier nicht erlaubt!");
}

TEST(UserFitFunction, ArrayEvaluation) {
  FitModel m("Var a=2, b=1;\r\ny = a*x*x + b;");
  const Arry x = Vec({-1, 0, 3});
  Arry y;
  m.Evaluate(x, y);
  const double *v = fittest::Values(y);
  // Exact comparison works because small whole numbers have no rounding: 2·9 + 1 = 19 for x = 3.
  EXPECT_EQ(v[0], 3.0);
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(v[2], 19.0);
}
