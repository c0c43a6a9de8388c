#include "diagram/axis/axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Axis LinearAxis() {
  Axis a;
  a.Init(nullptr);
  return a;
}

Axis LogAxis() {
  Axis a;
  a.Init(nullptr);
  a.SetType(AXIS_LOG_EXP, 1);
  return a;
}

std::vector<double> Values(const TickList &list) {
  std::vector<double> v;
  for (int32_t i = 0; i < list.Count(); ++i)
    v.push_back(list[i].value);
  return v;
}

bool Finite(const Axis &a) {
  return std::isfinite(a.min) && std::isfinite(a.max) && std::isfinite(a.step) &&
         std::isfinite(a.tickStart) && std::isfinite(a.endGap);
}

} // namespace

TEST(AxisScale, NiceStepPicksOneTwoAndAHalfFiveOrTen) {
  struct Case {
    double x, step;
  } cases[] = {{1, 0.1},    {1.0001, 0.1},  {2, 0.25},     {2.5, 0.25}, {3, 0.5},
               {5, 0.5},    {5.5, 1},       {7, 1},        {0.84, 0.1}, {119.2, 25},
               {1000, 100}, {3e-7, 0.5e-7}, {0.02, 0.0025}};
  for (const Case &c : cases)
    EXPECT_NEAR(NiceStep(c.x), c.step, c.step * 1e-12) << c.x;
}

TEST(AxisScale, FitRangeWidensRoundsAndDividesAsDocumented) {
  struct Case {
    const char *what;
    double a, b;
    double min, max, step;
  } cases[] = {
      {"empty at zero", 0, 0, -0.1 * 0.99999999999995, 0.1 * 1.00000000000005, 0.05},
      {"empty at five: 2.5 % of 10 on each side", 5, 5, 4.7 * 0.99999999999995,
       5.3 * 1.00000000000005, 0.1},
      {"unit range", 0, 1, 0, 1.00000000000005, 0.2},
      {"seven intervals are not doubled", 0, 7, 0, 7 * 1.00000000000005, 2},
      {"descending input", 7, 0, 0, 7 * 1.00000000000005, 2},
      {"span tiny against magnitude", 1e9, 1e9 + 1, (1e9 - 125) * 0.99999999999995,
       (1e9 + 125) * 1.00000000000005, 50},
  };
  for (const Case &c : cases) {
    Axis a = LinearAxis();
    const double step = a.FitRange(c.a, c.b, true);
    // Close enough to see the 1 -/+ 5e-14 factors.
    EXPECT_DOUBLE_EQ(a.min, c.min) << c.what;
    EXPECT_DOUBLE_EQ(a.max, c.max) << c.what;
    EXPECT_NEAR(a.step, c.step, 1e-12 * c.step) << c.what;
    EXPECT_EQ(step, a.step) << c.what;
    EXPECT_EQ(a.tickStart, 0) << c.what;
    EXPECT_EQ(a.endGap, 0) << c.what;
  }
}

TEST(AxisScale, FitRangeWorksInDisplayUnits) {
  // Display values 0..7 are data 0..3.5 at factor 2: the step of 2 displayed is 1 in data.
  Axis a = LinearAxis();
  a.factor = 2;
  EXPECT_NEAR(a.FitRange(0, 3.5, true), 1, 1e-12);
  EXPECT_NEAR(a.min, 0, 1e-12);
  EXPECT_NEAR(a.max, 3.5, 1e-12);

  // A negative factor scales by its magnitude; an offset shifts the rounding grid.
  Axis b = LinearAxis();
  b.factor = -1;
  b.offset = 0.5;
  b.FitRange(0, 1, true); // display 0.5..1.5: rounded on the 0.1 grid of the display
  EXPECT_NEAR(b.min, 0, 1e-9);
  EXPECT_NEAR(b.max, 1, 1e-9);

  // Without the automatic step the limits stay and the step is a tenth of the span, doubled.
  Axis c = LinearAxis();
  EXPECT_NEAR(c.FitRange(0.13, 0.97, false), 0.168, 1e-12);
  EXPECT_EQ(c.min, 0.13);
  EXPECT_EQ(c.max, 0.97);
}

TEST(AxisScale, NonFiniteInputNeverReachesTheRecord) {
  const double inf = INFINITY, nan = NAN;
  struct Case {
    double a, b;
  } cases[] = {{nan, nan}, {nan, 1}, {0, inf}, {-inf, inf}, {-1e308, 1e308}, {1e-320, 2e-320}};
  for (const Case &c : cases) {
    Axis a = LinearAxis();
    a.FitRange(c.a, c.b, true);
    EXPECT_TRUE(Finite(a)) << c.a << " " << c.b;
    EXPECT_LT(a.min, a.max) << c.a << " " << c.b;
    Axis l = LogAxis();
    l.FitRange(c.a, c.b, true);
    EXPECT_TRUE(Finite(l)) << c.a << " " << c.b;
  }
  // A factor of zero would send every limit to infinity on the way back to data units.
  Axis z = LinearAxis();
  z.factor = 0;
  z.FitRange(0, 7, true);
  EXPECT_TRUE(Finite(z));
  // Rounded in display units the upper limit fits; back in data units it would overflow.
  Axis tiny = LinearAxis();
  tiny.factor = 1e-300;
  tiny.FitRange(0, 1.79e308, true);
  EXPECT_TRUE(Finite(tiny));
  EXPECT_GE(tiny.max, 1.79e308);
}

TEST(AxisScale, RoundingEndsForAnEmptyRoundedSpan) {
  // 5..5 on a grid of 1 rounds to no interval at all; doubling zero parts would never end.
  Axis a = LinearAxis();
  a.RoundLimits(5, 5, 1);
  EXPECT_TRUE(Finite(a));
  // Equal limits without a step are widened like an empty fitted range.
  Axis b = LinearAxis();
  b.RoundLimits(5, 5, 0);
  EXPECT_TRUE(Finite(b));
  EXPECT_NEAR(b.min, 4.7, 1e-9);
  EXPECT_NEAR(b.max, 5.3, 1e-9);
}

TEST(AxisScale, RoundingOnLogarithmicAxesKeepsWholeDecades) {
  Axis a = LogAxis();
  a.FitRange(0.3, 2.6, true); // exponents: 10^0.3..10^2.6
  EXPECT_EQ(a.min, 0);
  EXPECT_EQ(a.max, 3);
  EXPECT_EQ(a.step, 1);
  EXPECT_EQ(a.labelMinor & 1, 0);
  Axis narrow = LogAxis();
  narrow.FitRange(0.2, 1.1, true);
  EXPECT_EQ(narrow.min, 0);
  EXPECT_EQ(narrow.max, 2);
  EXPECT_EQ(narrow.labelMinor & 1, 0); // two decades after rounding
  Axis one = LogAxis();
  one.FitRange(0.2, 0.9, true);
  EXPECT_EQ(one.max - one.min, 1);
  EXPECT_EQ(one.labelMinor & 1, 1); // below 1.99 decades: subdivisions are labelled
}

TEST(AxisScale, SetRangeKeepsTheRequestedLimits) {
  Axis a = LinearAxis();
  EXPECT_EQ(a.SetRange(3, 1, 0), -1);
  EXPECT_EQ(a.min, 1);
  EXPECT_EQ(a.max, 3);

  Axis b = LinearAxis();
  EXPECT_EQ(b.SetRange(0.13, 0.97, 0), 1);
  EXPECT_EQ(b.min, 0.13);
  EXPECT_EQ(b.max, 0.97);
  EXPECT_NEAR(b.step, 0.2, 1e-12);
  EXPECT_NEAR(b.tickStart, 0.07, 1e-8);
  TickList ticks;
  ASSERT_GT(b.BuildTicks(ticks, false), 0);
  EXPECT_NEAR(ticks[0].value, 0.2, 1e-8);
  EXPECT_EQ(ticks[0].flags, TickLabelled);
  EXPECT_NEAR(ticks[1].value, 0.3, 1e-8);
  EXPECT_EQ(ticks[1].flags, TickMinor);

  // Equal limits keep the stored ones and divide those.
  Axis c = LinearAxis();
  c.SetLimits(0, 7);
  EXPECT_EQ(c.SetRange(2, 2, 0), 0);
  EXPECT_EQ(c.min, 0);
  EXPECT_EQ(c.max, 7);
  EXPECT_EQ(c.step, 2);

  // Given intervals divide the span directly.
  Axis d = LinearAxis();
  d.tickStart = 0.5;
  EXPECT_EQ(d.SetRange(0, 10, 4), 1);
  EXPECT_EQ(d.step, 2.5);
  EXPECT_EQ(d.tickStart, 0);

  // Logarithmic without subdivision: the first tick is the first whole decade.
  Axis e = LogAxis();
  e.logDivision = LogDivNone;
  e.SetRange(0.25, 3.5, 0);
  EXPECT_NEAR(e.tickStart, 0.75, 1e-12);
  EXPECT_EQ(e.min, 0.25);

  EXPECT_EQ(LinearAxis().SetLimits(NAN, 1), 0);
}

TEST(AxisScale, LinearTicksLabelEveryMajorTick) {
  Axis a = LinearAxis(); // 0..1, step 0.2, one minor tick
  TickList ticks;
  ASSERT_EQ(a.BuildTicks(ticks, false), 11);
  for (int32_t i = 0; i < 11; ++i) {
    EXPECT_NEAR(ticks[i].value, i * 0.1, 1e-8);
    EXPECT_EQ(ticks[i].flags, i % 2 ? TickMinor : TickLabelled) << i;
  }
  // With the ends drawn by the caller, the tick on max is left out.
  EXPECT_EQ(a.BuildTicks(ticks, true), 10);

  // The first labelled tick comes after unlabelledTicks ticks.
  a.unlabelledTicks = 1;
  a.BuildTicks(ticks, false);
  EXPECT_EQ(ticks[0].flags, TickMinor);
  EXPECT_EQ(ticks[1].flags, TickLabelled);
  EXPECT_EQ(ticks[3].flags, TickLabelled);

  // An end gap keeps ticks off the last stretch.
  Axis g = LinearAxis();
  g.endGap = 0.25;
  EXPECT_EQ(g.BuildTicks(ticks, false), 8);
  EXPECT_NEAR(ticks[7].value, 0.7, 1e-8);
}

TEST(AxisScale, TickCountIsBounded) {
  Axis a = LinearAxis();
  a.step = 1e-6;
  a.minorCount = 0;
  TickList ticks;
  EXPECT_EQ(a.BuildTicks(ticks, false), TickList::kMaxTicks);
  EXPECT_EQ(ticks.Capacity(), TickList::kMaxTicks);
  // Steps that do not advance give no ticks rather than one tick repeated.
  for (double step : {0.0, -0.2, double{NAN}, double{INFINITY}}) {
    a.step = step;
    EXPECT_EQ(a.BuildTicks(ticks, false), 0) << step;
  }
  // A negative minor count (not made by the program) still divides.
  Axis m = LinearAxis();
  m.minorCount = -3;
  EXPECT_EQ(m.BuildTicks(ticks, false), 6);
}

TEST(AxisScale, LogarithmicPatternsFollowTheDecadeCount) {
  struct Case {
    double decades;
    int32_t ticks;     // including both ends
    double secondTick; // exponent of the first subdivision
  } cases[] = {
      {3, 28, std::log10(2.0)}, // 1..9 per decade
      {6, 19, std::log10(2.0)}, // 1-2-5
      {8, 9, 1},                // whole decades only
  };
  for (const Case &c : cases) {
    Axis a = LogAxis();
    a.SetRange(0, c.decades, 0);
    ASSERT_EQ(a.step, 1) << c.decades;
    TickList ticks;
    EXPECT_EQ(a.BuildTicks(ticks, false), c.ticks) << c.decades;
    EXPECT_NEAR(ticks[1].value, c.secondTick, 1e-9) << c.decades;
    EXPECT_NEAR(ticks[c.ticks - 1].value, c.decades, 1e-8) << c.decades;
    int32_t labelled = 0;
    for (int32_t i = 0; i < ticks.Count(); ++i)
      labelled += ticks[i].flags & TickLabelled;
    EXPECT_EQ(labelled, c.decades + 1) << c.decades;
  }
  // 1..1000: the values are the logarithms of 1, 2, ... 9, 10, 20, ...
  Axis a = LogAxis();
  a.SetRange(0, 3, 0);
  TickList ticks;
  a.BuildTicks(ticks, false);
  for (int32_t i = 0; i < ticks.Count(); ++i) {
    const double value = std::pow(10.0, i / 9) * (i % 9 + 1);
    EXPECT_NEAR(ticks[i].value, std::log10(value), 1e-9) << i;
    EXPECT_EQ(ticks[i].flags, i % 9 ? TickMinor : TickLabelled) << i;
  }
}

TEST(AxisScale, LogarithmicTicksStartAtTheNextSubdivision) {
  // 10^0.5 (about 3.16) .. 1000: the first tick is 4, in the 1..9 pattern.
  Axis a = LogAxis();
  a.SetRange(0.5, 3, 0);
  TickList ticks;
  ASSERT_EQ(a.BuildTicks(ticks, false), 25);
  EXPECT_NEAR(ticks[0].value, std::log10(4.0), 1e-9);
  EXPECT_EQ(ticks[0].flags, TickMinor);
  EXPECT_NEAR(ticks[6].value, 1, 1e-9);
  EXPECT_EQ(ticks[6].flags, TickLabelled);
  EXPECT_EQ(a.tickStart, 0); // the axis itself is not changed by building

  // Chosen codes: 3 is 1-2-4-7, codes above 8 act as 8.
  Axis b = LogAxis();
  b.SetRange(0, 1, 0);
  b.logDivision = LogDiv1247;
  EXPECT_EQ(b.BuildTicks(ticks, false), 5);
  EXPECT_NEAR(ticks[3].value, std::log10(7.0), 1e-9);
  b.logDivision = 40;
  EXPECT_EQ(b.BuildTicks(ticks, false), 10);

  // A two-decade step without a pattern ticks every step.
  Axis c = LogAxis();
  c.SetRange(0, 8, 0);
  c.step = 2;
  EXPECT_EQ(c.BuildTicks(ticks, false), 5);
  EXPECT_NEAR(ticks[4].value, 8, 1e-9);
}

TEST(AxisScale, LabelledSubdivisionsOnShortLogAxes) {
  Axis a = LogAxis();
  a.SetRange(0, 1, 0); // one decade: labelMinor set
  EXPECT_EQ(a.labelMinor & 1, 1);
  TickList ticks;
  a.BuildTicks(ticks, false);
  EXPECT_EQ(ticks.labelMinor, 1);
  for (int32_t i = 0; i < ticks.Count(); ++i)
    EXPECT_EQ(ticks[i].flags, TickLabelled | TickMinor) << i;
}

TEST(AxisScale, SetTickLayoutDividesBetweenTheGaps) {
  Axis a = LinearAxis();
  a.SetLimits(0, 10);
  a.SetTickLayout(5, 3, 2, 0.1, 0.1, true);
  EXPECT_EQ(a.minorCount, 3);
  EXPECT_EQ(a.unlabelledTicks, 2);
  EXPECT_EQ(a.tickStart, 1);
  EXPECT_EQ(a.endGap, 1);
  EXPECT_EQ(a.step, 2);
  a.SetTickLayout(1, -1, -1, 2, 3, false);
  EXPECT_EQ(a.step, 10);
  EXPECT_EQ(a.minorCount, 3);
  // Gaps that leave nothing change nothing.
  a.SetTickLayout(4, 0, 0, 6, 6, false);
  EXPECT_EQ(a.step, 10);

  struct Case {
    int32_t subdivision;
    int16_t code;
  } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {4, 8}, {9, 8}};
  for (const Case &c : cases) {
    Axis l = LogAxis();
    l.SetLimits(0, 4);
    l.SetTickLayout(5, c.subdivision, -1, 0, 0, false);
    EXPECT_EQ(l.logDivision, c.code) << c.subdivision;
  }
}

TEST(AxisScale, TickListOperations) {
  TickList list;
  list.Reset(3);
  list.Push(0.5, true, false);
  list.Push(0.1, false, true);
  list.Push(0.9, true, false);
  list.Push(2.0, true, false); // beyond the capacity
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.NextTick(-1, false), 0);
  EXPECT_EQ(list.NextTick(0, false), 1);
  EXPECT_EQ(list.NextTick(0, true), 2);
  EXPECT_EQ(list.NextTick(2, false), -1);
  list.Sort(true);
  EXPECT_EQ(Values(list), (std::vector<double>{0.1, 0.5, 0.9}));
  list.Sort(false);
  EXPECT_EQ(Values(list), (std::vector<double>{0.9, 0.5, 0.1}));
  EXPECT_EQ(list.KeepLabelled(), 2);
  EXPECT_EQ(Values(list), (std::vector<double>{0.9, 0.5}));

  Axis a = LinearAxis();
  a.SetLimits(2, 4);
  list.PushLimits(a);
  EXPECT_EQ(Values(list), (std::vector<double>{2, 4}));
  EXPECT_EQ(list[1].flags, TickLabelled);
  EXPECT_EQ(list.FractionAt(1), 1);
  a.reversed = 1;
  EXPECT_EQ(list.FractionAt(1), 0);
  EXPECT_EQ(list.FractionAt(7), 0);

  list.Reset(0);
  EXPECT_EQ(list.Capacity(), 0);
  list.Push(1, true, false);
  EXPECT_EQ(list.Count(), 0);
  list.Reset(5000);
  EXPECT_EQ(list.Capacity(), TickList::kMaxTicks);
}
