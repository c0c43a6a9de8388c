/*
 * Runs smoothing, filter and histogram script calls through the shared interpreter fixture and
 * compares the arrays left in script variables with values worked out by hand. Lines within a test
 * share their variables, so a later line can read or change in place what an earlier one stored.
 * Refused calls are checked by their German message.
 */
#include "builtin_test_util.h"

#include <cmath>

namespace {

using Filters = BuiltinTest;

TEST_F(Filters, MovingMeanAndMedian) {
  RunOk("A = MEAN(VECTOR(1, 2, 3, 10), 1)");
  // The window reaches one element to each side, so 2 is (1+2+3)/3 and 5 is (2+3+10)/3. The end
  // elements have no partner on one side and keep their values.
  EXPECT_EQ(Values("A"), (V{1, 2, 5, 10}));
  RunOk("A = VECTOR(1, 9, 2, 8, 3)");
  RunOk("A.MEDIAN(1)");
  EXPECT_EQ(Values("A"), (V{1, 2, 8, 3, 3}));
  MakeArrayVar("M", {5, 5});
  RunOk("B = MEAN(M, 0)");
  EXPECT_EQ(Values("B"), Values("M"));
  RunOk("B = MEAN(M, 1)");
  EXPECT_EQ(Values("B")[6], 6); // a linear ramp keeps its inner values
  RunFails("B = MEAN(M, 1, 1)", "Basislinien-Polynome stehen nur für 1D-Felder zur Verfügnung!");
  RunFails("B = MEDIAN(M, 1, 0, 1)",
           "Basislinien-Polynome stehen nur für 1D-Felder zur Verfügnung!");
  RunFails("B = MEAN(VECTOR(1, 2), 1, 0, 0, VECTOR(1))", "X und Y müssen dieselbe Form haben!");
}

TEST_F(Filters, WeightedWindowFilter) {
  // The last argument picks the operation: 0 sums the weighted window, 2 takes its median, 3 its
  // minimum, 4 its maximum. Edge elements are repeated outwards: mode 0 gives 1+1+2 = 4 first and
  // 2+3+3 = 8 last.
  const struct {
    const char *call;
    V expected;
  } cases[] = {
      {"FILTER(VECTOR(1, 2, 3), VECTOR(1, 1, 1), 0)", {4, 6, 8}},
      {"FILTER(VECTOR(1, 2, 3), VECTOR(1, 1, 1), 3)", {1, 1, 2}},
      {"FILTER(VECTOR(1, 2, 3), VECTOR(1, 1, 1), 4)", {2, 3, 3}},
      {"FILTER(VECTOR(1, 5, 3), VECTOR(1, 1, 1), 2)", {1, 3, 3}},
  };
  for (const auto &c : cases) {
    RunOk(std::string("A = ") + c.call);
    EXPECT_EQ(Values("A"), c.expected) << c.call;
  }
  MakeArrayVar("M", {2, 2});
  RunFails("A = FILTER(M, VECTOR(1), 0)",
           "Daten- und Filterarray müssen dieselbe Dimensionalität haben!");
  RunFails("A = FILTER(VECTOR(1), VECTOR(1, 1), 0)",
           "Die Filtermatrix ist breiter als das Datenfeld!");
  RunFails("A = FILTER(VECTOR(1), VECTOR(1))", "Diese Funktion benötigt einen skalaren Parameter!");
}

TEST_F(Filters, FilterWeights) {
  MakeArrayVar("W", {3});
  RunOk("W.FILTERWEIGHTS(0)");
  for (double w : Values("W"))
    EXPECT_NEAR(w, 1.0 / 3, 1e-15);
  RunOk("W.FILTERWEIGHTS(2)");
  // Type 2 is a Gaussian that falls to exp(-2) at the ends, divided by the sum of the weights:
  // about 0.1065, 0.787, 0.1065.
  const double e = std::exp(-2.0), s = 1 + 2 * e;
  const V w = Values("W");
  EXPECT_NEAR(w[0], e / s, 1e-15);
  EXPECT_NEAR(w[1], 1 / s, 1e-15);
  RunFails("W.FILTERWEIGHTS(5)", "Ungültiger Typparameter!");
  // A single element is its own centre: weight 1, not 0 / 0.
  MakeArrayVar("A", {1});
  RunOk("A.FILTERWEIGHTS(2)");
  EXPECT_EQ(Values("A"), (V{1}));
}

TEST_F(Filters, HistogramBins) {
  // VECTOR(0, 3, 1) puts bins at 0, 1 and 2, and the last takes only its exact position, so 2.5
  // drops out unless a fourth argument of 1 clamps it. A fourth argument of 2 reads the vector as
  // the positions themselves. A negative number asks for that many bins.
  const struct {
    const char *call;
    V expected;
  } cases[] = {
      {"HISTOGRAM(VECTOR(0, 1, 2, 3), 1)", {1, 1, 1, 1}},
      {"HISTOGRAM(VECTOR(0.5, 1.5, 2.5), VECTOR(0, 3, 1))", {1, 1, 0}},
      {"HISTOGRAM(VECTOR(0.5, 1.5, 2.5), VECTOR(0, 3, 1), -1, 1)", {1, 1, 1}},
      {"DISTRIB(VECTOR(0, 0.5, 2.5, 3, 4), VECTOR(0, 1, 2, 3))", {2, 0, 1, 1}},
      {"HISTOGRAM(VECTOR(0, 1, 2, 3, 4), -2)", {3, 2}}, // 2 lies just below the widened middle
      {"HISTOGRAM(VECTOR(0.5, 2.5), VECTOR(0, 1, 3), -1, 2)", {1, 1, 0}},
      // Bins of no width: the values at the start lie at position 0, not at 0 / 0.
      {"HISTOGRAM(VECTOR(0, 0, 0), -3)", {3, 0, 0}},
      {"HISTOGRAM(VECTOR(-1.00000000001, -1), -2)", {1, 1}},
      {"HISTOGRAM(VECTOR(2, 2), VECTOR(2, 2, 0))", {2}},
  };
  for (const auto &c : cases) {
    RunOk(std::string("A = ") + c.call);
    EXPECT_EQ(Values("A"), c.expected) << c.call;
  }
  RunFails("A = HISTOGRAM(VECTOR(1, 2), 1, 4)", "Ungültiger Farb-Index");
  RunFails("A = HISTOGRAM(VECTOR(1, 2), VECTOR(1, 1, 1))", "Ungültige Intervall-Angabe!");
  MakeArrayVar("M", {2, 2});
  RunFails("A = HISTOGRAM(VECTOR(1, 2), M)",
           "Diese Funktion kann nur mit eindimensionalen Feldern ausgeführt werden!");
  // Channel 3 is the top word of the bit pattern: 0x3FF0 for 1, 0x4000 for 2.
  RunOk("A = HISTOGRAM(VECTOR(1, 2), VECTOR(16368, 16384, 16400), 3, 2)");
  EXPECT_EQ(Values("A"), (V{1, 1, 0}));
}

TEST_F(Filters, Histogram2D) {
  RunOk("X = VECTOR(0.5, 1.5, 0.5, 5)");
  RunOk("Y = VECTOR(0.5, 0.5, 1.5, 0.5)");
  RunOk("M = HISTOGRAM2D(X, Y, VECTOR(0, 2, 1))");
  EXPECT_EQ(Counts("M"), (std::vector<uint32_t>{2, 2}));
  // Without clamping the last bin takes only positions of exactly 1: one pair counts.
  EXPECT_EQ(Values("M"), (V{1, 0, 0, 0}));
  // The X bin is the slow index: the pairs (1.5, 0.5) and (5, 0.5) both land in X bin 1, Y bin 0,
  // which is element 2.
  RunOk("M = DISTRIB2D(X, Y, VECTOR(0, 2, 1), 1)");
  EXPECT_EQ(Values("M"), (V{1, 1, 2, 0})); // a number clamps both axes
  RunOk("M = HISTOGRAM2D(VECTOR(0, 0, 0), VECTOR(0, 1, 1), -2)");
  EXPECT_EQ(Values("M"), (V{1, 2, 0, 0}));
  RunFails("M = HISTOGRAM2D(X, VECTOR(1), 1)",
           "Die Datenfelder müssen die gleiche Elementezahl haben.");
}

} // namespace
