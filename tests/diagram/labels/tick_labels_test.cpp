/*
 * Checks how axis ticks become label text and where the labels sit. BuildTicks fills a
 * LabelContext from the axis, ChooseDecimals derives the decimals and the leading-zero rule from
 * it and stores them there, and LabelText formats a single value with that context. Some tests set
 * the context fields by hand instead, to reach the power-of-ten and logarithmic forms. The last
 * test maps values to positions and asks for neighbour directions.
 */
#include "diagram/labels/tick_labels.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Returns the text by value, so the local buffer may end with the call. LabelText's own return
// value is passed on only when the caller hands in a pointer.
std::string Label(const Axis &axis, const LabelStyle &style, double x, const LabelContext &c,
                  int32_t flags = 0, int32_t *result = nullptr) {
  char out[kLabelTextRoom];
  const int32_t r = LabelText(axis, style, out, sizeof out, x, c, flags);
  if (result)
    *result = r;
  return out;
}

} // namespace

TEST(TickLabels, DecimalsFromTheTicks) {
  Axis axis; // 0 .. 1 in steps of 0.2, at least 4 digits
  axis.minorCount = 0;
  LabelStyle style;
  LabelContext c;
  ASSERT_GE(axis.BuildTicks(c, true), 5);
  EXPECT_EQ(ChooseDecimals(axis, style, c, true), 2);
  EXPECT_EQ(c.dropLeadingZero, 1u);
  EXPECT_EQ(Label(axis, style, 0.2, c), ".20");
  EXPECT_EQ(Label(axis, style, 1.0, c), "1.00");
  EXPECT_EQ(Label(axis, style, 0.0, c), "0"); // below 1e-8: no decimals
  // With the diagram's leading-zero switch the 0 counts as an integer digit.
  style.leadingZeros = true;
  EXPECT_EQ(ChooseDecimals(axis, style, c, true), 1);
  EXPECT_EQ(Label(axis, style, 0.2, c), "0.2");
  style.decimalChar = ',';
  EXPECT_EQ(Label(axis, style, 0.4, c), "0,4");

  // Ticks that do not fit the rounding tolerance get more decimals: 0.125 steps need three
  // at 1 %, while 4 % of the step accept 0.38 for 0.375.
  axis.max = 0.5;
  axis.step = 0.125;
  axis.maxRoundPct = 1;
  LabelContext fine;
  axis.BuildTicks(fine, true);
  // Drops the comma and the leading-zero switch set above; with them 0.375 could not come out as
  // ".375".
  style = LabelStyle();
  EXPECT_EQ(ChooseDecimals(axis, style, fine, true), 3);
  EXPECT_EQ(Label(axis, style, 0.375, fine), ".375");
  // Large values leave no room for decimals.
  axis.min = 1000, axis.max = 5000, axis.step = 1000;
  LabelContext big;
  axis.BuildTicks(big, true);
  EXPECT_EQ(ChooseDecimals(axis, style, big, true), 0);
  EXPECT_EQ(big.dropLeadingZero, 0u);
  EXPECT_EQ(Label(axis, style, 3000, big), "3000");

  LabelContext none;
  EXPECT_EQ(ChooseDecimals(axis, style, none, true), -1);
}

TEST(TickLabels, PowersOfTenOnLinearAxes) {
  Axis axis;
  LabelStyle style;
  LabelContext c;
  int32_t result = -1;
  // The literal is split after \x97 because a hex escape takes in as many hex digits as follow:
  // the 1 and 0 of 10 would become part of it.
  EXPECT_EQ(Label(axis, style, 1e9, c, 0, &result), "1\xC3\x97"
                                                    "10\\^9\\v");
  EXPECT_EQ(result, 2);
  // The value is about -2.5e9. Without decimals its mantissa must read -2, so the half is not
  // rounded away from zero.
  EXPECT_EQ(Label(axis, style, -2.5e-9 * 1e18, c), "-2\xC3\x97"
                                                   "10\\^9\\v");
  c.decimals = 2;
  style.multiplyChar = "\xC2\xB7";
  style.decimalChar = ',';
  EXPECT_EQ(Label(axis, style, 2.5e9, c), "2,50\xC2\xB7"
                                          "10\\^9\\v");
  EXPECT_EQ(Label(axis, style, 1.5, c, LabelForcePower), "1,50\xC2\xB7"
                                                         "10\\^0\\v");
  // Zero and values far below the span are "0" without decimals; others keep theirs.
  EXPECT_EQ(Label(axis, style, 0.0, c, 0, &result), "0");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Label(axis, style, 1e-9, c), "0");
  EXPECT_EQ(Label(axis, style, 0.5, c), "0,50");
  // Only the length of the NaN text is pinned down, not its spelling.
  EXPECT_EQ(Label(axis, style, std::numeric_limits<double>::quiet_NaN(), c).size(), 4u);
}

TEST(TickLabels, LogarithmicAxes) {
  Axis axis;
  axis.type = AXIS_LOG_EXP;
  axis.min = 0, axis.max = 4, axis.step = 1;
  LabelStyle style;
  LabelContext c;
  EXPECT_EQ(Label(axis, style, 2, c), "10\\^2\\v");
  // Axis values are exponents here: 2.30103 is the logarithm of 200, hence 2 times 10^2.
  EXPECT_EQ(Label(axis, style, 2.30103, c), "2\xC3\x97"
                                            "10\\^2\\v");
  // 10^0.0004 is about 1.0009, whose mantissa rounds to 1 and is left out.
  EXPECT_EQ(Label(axis, style, 0.0004, c), "10\\^0\\v");
  // Labelled minor ticks always show their mantissa.
  c.labelMinor = 1;
  EXPECT_EQ(Label(axis, style, 2, c), "1\xC3\x97"
                                      "10\\^2\\v");

  axis.type = AXIS_LOG_PLAIN;
  LabelContext plain;
  plain.plainDigits = 4;
  plain.dropLeadingZero = 1;
  // With plainDigits 4 the exponents 0 to 3 are written out, and 4 is the first to switch to a
  // power.
  const char *expected[] = {"1", "10", "100", "1000", "10\\^4\\v"};
  for (int x = 0; x <= 4; ++x)
    EXPECT_EQ(Label(axis, style, x, plain), expected[x]) << x;
  EXPECT_EQ(Label(axis, style, -1, plain), ".1");
  plain.dropLeadingZero = 0;
  EXPECT_EQ(Label(axis, style, -1, plain), "0.1");
  // ChooseDecimals on exponents 0..4 of a plain-number axis: up to 10^4 written plainly.
  LabelContext ticks;
  axis.logDivision = LogDivDecades;
  axis.BuildTicks(ticks, true);
  ChooseDecimals(axis, style, ticks, true);
  EXPECT_EQ(ticks.plainDigits, 4);
}

TEST(TickLabels, PositionsAndNeighbours) {
  Axis axis;
  axis.length = 0.5;
  double v = 0.4;
  EXPECT_TRUE(TickPosition(axis, v));
  // The value is overwritten with its position: 0.4 of the range 0..1 on an axis 0.5 long is 0.2.
  EXPECT_DOUBLE_EQ(v, 0.2);
  v = -0.1;
  EXPECT_FALSE(TickPosition(axis, v));
  axis.lineFlags = AxisStartMark;
  // v is still -0.1 here. The refused call must leave it untouched, or -0.1 * 0.5 = -0.05 would
  // not come out.
  EXPECT_TRUE(TickPosition(axis, v));
  EXPECT_DOUBLE_EQ(v, -0.05);
  v = 1.5;
  EXPECT_FALSE(TickPosition(axis, v));

  axis.id = 4; // Y axis of group 1
  EXPECT_EQ(NeighbourDirection(axis, 0), 1);
  EXPECT_EQ(NeighbourDirection(axis, 1), 0);
  axis.diagramType = 3;
  EXPECT_EQ(NeighbourDirection(axis, 1), 2);
  EXPECT_EQ(NeighbourDirection(axis, -2), 2);
}
