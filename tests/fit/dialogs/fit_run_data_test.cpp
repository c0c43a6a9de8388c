// The data of a fit run: invalid points asked about once and left out of copies, invalid
// weights set to 0; and where the fit-parameter dialog goes beside its frame.

#include "fit/dialogs/fit_run_data.h"

#include "fit/fit_test_util.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace platform;
using fittest::Vec;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> Values(const Arry &a) {
  Arry c(a, ArrDouble, 0);
  const double *p = reinterpret_cast<const double *>(c.Data());
  return std::vector<double>(p, p + c.Length());
}

TEST(FitRunData, InvalidPointsAskOnceThenCopiesLeaveThemOut) {
  Arry x = Vec({0, 1, 2, 3, 4}), y = Vec({1, kNaN, 3, 4, kInf}), w = Vec({1, 2, 3, kNaN, 5});
  // flags carries the answer from one call to the next. It starts at -1 here, and the second call
  // below gets whatever the first one left in it.
  int32_t flags = -1;
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK, "Achtung: Die Daten (oder Gewichte) enthalten ungültige oder "
                                   "unendliche Werte, die ausgeblendet werden!");
    FitRunArrays run;
    ASSERT_TRUE(PrepareFitArrays(nullptr, x, y, &w, true, flags, run));
    ASSERT_EQ(prompts.Records().size(), 1u);
    EXPECT_EQ(prompts.Records()[0].caption, "Fit durchführen:");
    EXPECT_EQ(flags, 2 | 8);
    // Points 1 (NaN) and 4 (infinite) have no usable y, so they drop out of all three arrays
    // together and the indices still match. Point 3 has a valid y and only a NaN weight, so it
    // stays with weight 0.
    EXPECT_EQ(Values(*run.x), (std::vector<double>{0, 2, 3}));
    EXPECT_EQ(Values(*run.y), (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(Values(*run.weights), (std::vector<double>{1, 3, 0}));
  }
  // The next run asks nothing and copies again; the frame's arrays are untouched.
  uitest::Prompts none;
  FitRunArrays run;
  ASSERT_TRUE(PrepareFitArrays(nullptr, x, y, &w, true, flags, run));
  EXPECT_EQ(Values(*run.x), (std::vector<double>{0, 2, 3}));
  EXPECT_EQ(x.Length(), 5u);
  // NaN compares unequal to itself, so comparing whole vectors would fail even on untouched data.
  EXPECT_TRUE(std::isnan(Values(y)[1]));
}

TEST(FitRunData, CancelValidDataAndWeightsOnly) {
  // The blocks below share x and w. Only the last may change w, because the one before it needs
  // the NaN still in place.
  Arry x = Vec({0, 1, 2}), y = Vec({kNaN, 1, 2}), w = Vec({1, kNaN, 1});
  {
    int32_t flags = -1;
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDCANCEL);
    FitRunArrays run;
    EXPECT_FALSE(PrepareFitArrays(nullptr, x, y, nullptr, false, flags, run));
  }
  {
    // Valid data: nothing asked, the arrays themselves are fitted.
    Arry good = Vec({1, 1, 2});
    int32_t flags = -1;
    uitest::Prompts none;
    FitRunArrays run;
    // w holds a NaN, but the argument after it is false, so the weights raise no question and
    // flags ends at 0.
    ASSERT_TRUE(PrepareFitArrays(nullptr, x, good, &w, false, flags, run));
    EXPECT_EQ(flags, 0);
    // Comparing addresses shows that no copy was made, so good has to live as long as run is used.
    EXPECT_EQ(run.y, &good);
  }
  {
    // Only the weights are invalid: they become 0 in place and the flags are cleared.
    Arry good = Vec({1, 1, 2});
    int32_t flags = -1;
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK);
    FitRunArrays run;
    ASSERT_TRUE(PrepareFitArrays(nullptr, x, good, &w, true, flags, run));
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(run.weights, &w);
    EXPECT_EQ(Values(w), (std::vector<double>{1, 0, 1}));
  }
}

TEST(FitRunData, ParameterDialogPlaceBesideTheFrame) {
  const Size screen{1920, 1080}, dialog{300, 400};
  struct Case {
    const char *what;
    Rect frame;
    Point offset, expected;
  };
  // The expected corner is the frame's right and top edge plus the offset, then limited. A 300 x
  // 400 dialog fits on the screen up to x = 1620 and y = 680, so 1800 becomes 1620 and 600 + 100
  // becomes 680. A frame that itself lies outside loosens the limit: top 900 stays 900, and right
  // edge -100 stays -100. For the narrow frame, 200 - 600 = -400 is raised to 200 - 300 = -100,
  // where the right edges meet.
  const Case cases[] = {
      {"docked", {100, 50, 900, 650}, {0, 0}, {900, 50}},
      {"offset kept", {100, 50, 900, 650}, {-40, 30}, {860, 80}},
      {"right edge of the screen: over the frame", {1000, 50, 1800, 650}, {0, 0}, {1620, 50}},
      {"frame wider than the screen", {-200, 50, 2000, 650}, {0, 0}, {1620, 50}},
      {"offset past the screen's left edge", {0, 50, 800, 650}, {-900, 0}, {0, 50}},
      {"frame left of the screen", {-700, 50, -100, 650}, {0, 0}, {-100, 50}},
      {"narrow frame at the left", {-300, 50, 200, 650}, {-600, 0}, {-100, 50}},
      {"above the screen", {100, -80, 900, 650}, {0, 0}, {900, 0}},
      {"below the screen", {100, 900, 900, 1000}, {0, 0}, {900, 900}},
      {"low frame: bottom of the screen", {100, 600, 900, 1000}, {0, 100}, {900, 680}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ParameterDialogPlace(c.frame, c.offset, dialog, screen), c.expected) << c.what;
}

} // namespace
