/*
 * Checks conversions from double to narrower integers, a relative comparison, decimal rounding and
 * bit counting. The conversions report in their return value whether the input was in range and
 * store a clamped result either way.
 */
#include "base/text/number_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(NumberRoutines, ClampedConversions) {
  struct Case {
    double x;
    long long expected;
    bool inRange;
  };
  // Fractions are cut towards zero, so -1.9 gives -1 and still counts as in range. The range test
  // looks at the uncut value: 32767.5 would cut to 32767 but is reported as out of range. NaN
  // stores 0.
  const Case shorts[] = {{40000.0, 32767, false}, {-1.9, -1, true},        {-32768.0, -32768, true},
                         {32767.5, 32767, false}, {-40000, -32768, false}, {kNan, 0, false},
                         {-kInf, -32768, false}};
  for (const Case &c : shorts) {
    // The preset 123 is no expected result, so a conversion that left the output unwritten would
    // fail here.
    int16_t out = 123;
    EXPECT_EQ(DoubleToShort(c.x, out), c.inRange) << c.x;
    EXPECT_EQ(out, c.expected) << c.x;
  }
  const Case ushorts[] = {{65535.0, 65535, true},  {65535.9, 65535, false}, {1.9, 1, true},
                          {65536.0, 65535, false}, {-0.5, 0, false},        {kNan, 0, false}};
  for (const Case &c : ushorts) {
    uint16_t out = 123;
    EXPECT_EQ(DoubleToUShort(c.x, out), c.inRange) << c.x;
    EXPECT_EQ(out, c.expected) << c.x;
  }
  const Case ints[] = {{2147483647.5, 2147483647, false},
                       {-2147483648.9, -2147483648LL, false},
                       {-2147483647.9, -2147483647, true},
                       {1e300, 2147483647, false},
                       {kNan, 0, false}};
  for (const Case &c : ints) {
    int32_t out = 123;
    EXPECT_EQ(DoubleToInt(c.x, out), c.inRange) << c.x;
    EXPECT_EQ(out, c.expected) << c.x;
  }
  const Case uints[] = {{-0.5, 0, false},
                        {4294967295.0, 4294967295LL, true},
                        {4294967296.0, 4294967295LL, false},
                        {kInf, 4294967295LL, false},
                        {kNan, 0, false}};
  for (const Case &c : uints) {
    uint32_t out = 123;
    EXPECT_EQ(DoubleToUInt(c.x, out), c.inRange) << c.x;
    EXPECT_EQ(out, c.expected) << c.x;
  }
  double d = 0;
  EXPECT_TRUE(DoubleToDouble(-kInf, d));
  EXPECT_EQ(d, -kInf);
}

TEST(NumberRoutines, NearlyEqual) {
  // The tolerance is relative: 0.004 / 100 = 4e-5 lies below 1e-4, while 0.03 / 100 = 3e-4 does
  // not. Two zeros offer no scale to compare against and yield 0.
  EXPECT_EQ(NearlyEqual(100, 100.004, 1e-4), 1.0);
  EXPECT_EQ(NearlyEqual(100, 100.03, 1e-4), 0.0);
  EXPECT_EQ(NearlyEqual(-5, -5, 1e-9), 1.0);
  EXPECT_EQ(NearlyEqual(0, 0, 1), 0.0);
}

TEST(NumberRoutines, RoundDecimalsRoundsHalvesUpward) {
  EXPECT_DOUBLE_EQ(RoundDecimals(0.125, 2), 0.13);
  // Halves go towards plus infinity, not away from zero: -1.25 scales to -12.5, which becomes -12.
  // Negative decimals round before the point, 1234.5678 to hundreds.
  EXPECT_DOUBLE_EQ(RoundDecimals(-1.25, 1), -1.2);
  EXPECT_DOUBLE_EQ(RoundDecimals(-2.5, 0), -2.0);
  EXPECT_DOUBLE_EQ(RoundDecimals(1234.5678, -2), 1200.0);
}

TEST(NumberRoutines, CountBits) {
  EXPECT_EQ(CountBits(0), 0);
  EXPECT_EQ(CountBits(0xFFFFFFFFu), 32);
  EXPECT_EQ(CountBits(0x80000101u), 3);
}
