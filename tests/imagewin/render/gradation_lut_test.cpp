/*
 * Checks how gradation curves become 65536-entry tables and when such a table is rebuilt. Formula
 * builds settings for a pure curve and Table fills a table from them; single tests then change the
 * range, the compression or the parameters. Free curves given by points, the level table of offset
 * and gain, and the joining of two tables are tested by themselves. The last test follows one
 * GradationLut through a series of settings, so its fill counts depend on the order of the calls.
 */
#include "imagewin/render/gradation_lut.h"

#include "base/array/arry.h"
#include "image/decode/decode_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

Arry Values(std::initializer_list<double> v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  double *p = reinterpret_cast<double *>(a.Data());
  for (double x : v)
    *p++ = x;
  return a;
}

DecodeSettings Formula(int16_t kind, double gamma) {
  DecodeSettings s;
  s.gradationType = kind;
  s.gamma = gamma;
  // The full range with compression 1 leaves the curve without a stretch.
  s.rangeLow = 0;
  s.rangeHigh = 65535;
  s.edgeCompression = 1;
  return s;
}

std::vector<uint16_t> Table(const DecodeSettings &s) {
  std::vector<uint16_t> t(65536);
  // The step 1 / 65535 puts entry 65535 at x = 1.
  FillGradationTable(t.data(), 65536, 1.0 / 65535, s);
  return t;
}

} // namespace

TEST(GradationLut, FormulaValues) {
  struct Case {
    int16_t kind;
    double gamma, x, expected;
  };
  const double d2 = 20.0 * (3.0 - 1.0), d4 = 10.0; // asinh with 3, sinh with 0.25
  // The midtone formula uses m = 1 - gamma, limited to 1e-5..0.9999. At x = 0.5 it gives 1 - m:
  // for gamma 0.2 the value is -0.1 / -0.5 = 0.2 of full scale.
  const Case cases[] = {
      {GradGamma, 2.0, 0.25, 65535.0 * 0.5},
      {GradLinear, 7.0, 0.3, 65535.0 * 0.3},
      {GradAsinh, 3.0, 0.5, 65535.0 * std::asinh(d2 * 0.5) / std::asinh(d2)},
      {GradAsinh, 0.25, 0.5, 65535.0 * std::sinh(d4 * 0.5) / std::sinh(d4)},
      {GradMidtone, 0.2, 0.5, 65535.0 * (0.8 - 1) * 0.5 / ((1.6 - 1) * 0.5 - 0.8)},
      {GradMidtone, 0.0, 0.5, 65535.0 * (0.9999 - 1) * 0.5 / ((2 * 0.9999 - 1) * 0.5 - 0.9999)},
      {GradMidtone, 1.0, 0.5, 65535.0 * (1e-5 - 1) * 0.5 / ((2e-5 - 1) * 0.5 - 1e-5)},
      {GradGamma, 1.0004, 0.3, 65535.0 * 0.3}, // within 0.001 of neutral: linear
      {GradMidtone, 0.5, 0.3, 65535.0 * 0.3},
  };
  for (const Case &c : cases) {
    GradationCurve curve;
    curve.Prepare(Formula(c.kind, c.gamma));
    EXPECT_NEAR(curve.Value(c.x), c.expected, 1e-6 * 65535) << c.kind << " " << c.gamma;
  }
}

TEST(GradationLut, BadParametersGiveBoundedTables) {
  for (double gamma : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), 1e-300, 1e300}) {
    for (int16_t kind : {GradGamma, GradAsinh, GradMidtone}) {
      const std::vector<uint16_t> t = Table(Formula(kind, gamma));
      for (int i = 1; i < 65536; ++i)
        ASSERT_GE(t[i], t[i - 1]) << kind << " " << gamma << " " << i;
      EXPECT_GE(t[65535], 65534) << kind << " " << gamma;
    }
  }
  // Compression 0 (older records) counts as 1: the plain curve, no division by zero.
  DecodeSettings s = Formula(GradGamma, 2.0);
  // With compression 1 the slope outside the range is 1 and nothing is left to add inside it, so
  // the range 1000..2000 must have no effect.
  s.edgeCompression = 0;
  s.rangeLow = 1000;
  s.rangeHigh = 2000;
  EXPECT_EQ(Table(s), Table(Formula(GradGamma, 2.0)));
  EXPECT_EQ(EffectiveEdgeCompression(0), 1);
  EXPECT_EQ(EffectiveEdgeCompression(5000), 1000);
}

TEST(GradationLut, StretchOfTheRange) {
  DecodeSettings s = Formula(GradLinear, 1.0);
  s.rangeLow = 16384;
  s.rangeHigh = 32768;
  s.edgeCompression = 4;
  const std::vector<uint16_t> t = Table(s);
  // Outside the range the slope is r = 1 / 4; the remaining d = 49151.25 is added across the
  // range. Entry 24576 lies halfway: 6144 + 24575.6 gives 30719 after truncation, and above the
  // range all of d is added.
  const double r = 0.25, d = 0.75 * 65535;
  EXPECT_EQ(t[10000], static_cast<uint16_t>(r * 10000));
  EXPECT_EQ(t[24576], static_cast<uint16_t>(r * 24576 + d * (24576.0 - 16384) / 16384));
  EXPECT_EQ(t[40000], static_cast<uint16_t>(r * 40000 + d));
  EXPECT_EQ(t[65535], 65535);
  // Low above high: no division by a negative span, values stay monotone and bounded.
  s.rangeLow = 40000;
  s.rangeHigh = 100;
  const std::vector<uint16_t> u = Table(s);
  for (int i = 1; i < 65536; ++i)
    ASSERT_GE(u[i], u[i - 1]);
}

TEST(GradationLut, FreeCurves) {
  std::vector<uint16_t> t(65536);
  // One point becomes a constant through the added end points.
  ASSERT_TRUE(FillFreeGradation(t.data(), 16, Values({0.5}), Values({0.5}), 3));
  // 0.5 x 65535 = 32767.5, cut to 32767.
  for (int i : {0, 1000, 65535})
    EXPECT_EQ(t[i], 32767);
  // Unsorted points are sorted with their values; linear between them.
  ASSERT_TRUE(FillFreeGradation(t.data(), 16, Values({1.0, 0.0}), Values({0.0, 1.0}), 3));
  EXPECT_EQ(t[0], 65535);
  EXPECT_EQ(t[65535], 0);
  // Equal X points: a step, no division by zero.
  ASSERT_TRUE(FillFreeGradation(t.data(), 16, Values({0.0, 0.5, 0.5, 1.0}),
                                Values({0.0, 0.0, 1.0, 1.0}), 4));
  EXPECT_EQ(t[10000], 0);
  EXPECT_EQ(t[40000], 65535);
  // Spline with fewer than 4 points runs linear.
  ASSERT_TRUE(FillFreeGradation(t.data(), 16, Values({0.0, 1.0}), Values({0.0, 1.0}), 4));
  EXPECT_EQ(t[32768], 32768);
  // A spline through points of a straight line is that line.
  ASSERT_TRUE(FillFreeGradation(t.data(), 8, Values({0.0, 0.25, 0.5, 0.75, 1.0}),
                                Values({0.0, 0.25, 0.5, 0.75, 1.0}), 4));
  // With 8 bits the table has 256 entries and entry 255 is x = 1, so entry 128 is near 257 x 128 =
  // 32896.
  EXPECT_NEAR(t[128], 65535.0 * 128 / 255, 1.0);
}

TEST(GradationLut, LevelTablesAndComposition) {
  std::vector<uint16_t> t(65536), g(65536);
  FillLevelTable(t.data(), 0, 0.0);
  EXPECT_EQ(*std::max_element(t.begin(), t.end()), 0);
  // The offset goes on before the gain: (101 - 100) x 2 = 2, while (40000 - 100) x 2 = 79800 is
  // held at 65535.
  FillLevelTable(t.data(), -100, 2.0);
  EXPECT_EQ(t[100], 0);
  EXPECT_EQ(t[101], 2);
  EXPECT_EQ(t[40000], 65535);
  FillLevelTable(t.data(), 0, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(t[500], 0);
  for (int i = 0; i < 65536; ++i)
    g[i] = static_cast<uint16_t>(65535 - i);
  FillLevelTable(t.data(), 0, 1.0);
  // The result replaces the second table. That one was the identity, so the outcome is g itself.
  ComposeTables(g.data(), t.data());
  EXPECT_EQ(t[0], 65535);
  EXPECT_EQ(t[65535], 0);
}

TEST(GradationLut, CachedByKey) {
  GradationLut lut;
  DecodeSettings s = Formula(GradGamma, 1.0004);
  EXPECT_FALSE(lut.Update(&s)); // neutral
  EXPECT_EQ(lut.Table(), nullptr);
  s.rangeHigh = 60000; // narrower range: a table (linear plus stretch)
  EXPECT_TRUE(lut.Update(&s));
  ASSERT_NE(lut.Table(), nullptr);
  EXPECT_TRUE(lut.Update(&s));
  EXPECT_EQ(lut.Fills(), 1);
  s.gamma = 2.0;
  EXPECT_TRUE(lut.Update(&s));
  EXPECT_EQ(lut.Fills(), 2);
  EXPECT_EQ(lut.Table()[65535], 65535);
  // A free curve, then the same formula again: rebuilt.
  DecodeSettings f = s;
  ASSERT_EQ(f.SetCurve(Values({0.5}), Values({0.5}), false), nullptr);
  EXPECT_TRUE(lut.Update(&f));
  EXPECT_EQ(lut.Table()[0], 32767);
  EXPECT_TRUE(lut.Update(&s));
  // One table is kept, not one per curve: the free curve was fill 3 and going back to the formula
  // is fill 4.
  EXPECT_EQ(lut.Fills(), 4);
  EXPECT_EQ(lut.Table()[0], 0);
  EXPECT_FALSE(lut.Update(nullptr));
}
