// The rule by which floating-point values become 16-bit samples (float_scale.h): one table of
// frames as real programs leave them, the factor each reads at, as a flat and as anything else.

#include "image/files/float_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int kW = 200, kH = 150;

// A frame of kW x kH values, value(x, y, r2) with r2 the squared distance from the centre over
// that of a corner, plus noise of `noise`.
std::vector<float> Frame(const std::function<double(int, int, double)> &value, double noise = 0) {
  std::mt19937 random(20261218);
  std::normal_distribution<double> normal(0, 1);
  std::vector<float> v;
  const double cx = (kW - 1) / 2.0, cy = (kH - 1) / 2.0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (cx * cx + cy * cy);
      v.push_back(static_cast<float>(value(x, y, r2) + noise * normal(random)));
    }
  return v;
}

// A vignetted flat, (1 - depth r2)^power, divided by its mean, or its median, or its smallest
// value.
enum class Norm { Mean, Median, Darkest };
std::vector<float> Flat(double depth, Norm norm, int power = 1) {
  std::vector<float> v =
      Frame([&](int, int, double r2) { return std::pow(1 - depth * r2, power); }, 0.003);
  std::vector<float> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  double level = sorted[sorted.size() / 2];
  if (norm == Norm::Mean) {
    level = 0;
    for (float f : v)
      level += f;
    level /= static_cast<double>(v.size());
  } else if (norm == Norm::Darkest) {
    level = sorted.front();
  }
  for (float &f : v)
    f = static_cast<float>(f / level);
  return v;
}

double TrueMedian(std::vector<float> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// n values of `low`, then `high` ones of 2.
std::vector<float> WithHigh(int n, int high) {
  std::vector<float> v(n, 0.3f);
  std::fill(v.end() - high, v.end(), 2.0f);
  return v;
}

} // namespace

TEST(FloatScale, EachFrameReadsAtTheFactorOfItsKind) {
  const double top = kUnitTop;
  constexpr double kBulk = 0; // the factor that puts the median at a quarter of white
  struct Case {
    const char *what;
    std::vector<float> values;
    double asFlat, asOther; // expected factors; kBulk: top / 4 / median
  };
  std::vector<float> twilight = Flat(0.3, Norm::Median);
  for (size_t k = 0; k < twilight.size(); k += 50)
    twilight[k] = 3.0f; // 2 % saturated
  std::vector<float> lightWithHotPixel =
      Frame([](int x, int y, double r2) { return 0.08 * (1 - 0.3 * r2) + (x == 9 && y == 7 ? 7.5 : 0); },
            0.002);
  const Case cases[] = {
      {"0..1 light with a hot pixel", lightWithHotPixel, kBulk, top},
      {"light in ADU", Frame([](int, int, double r2) { return 500 + 2500 * (1 - r2); }, 20), kBulk,
       1},
      {"flat normalised to its mean", Flat(0.35, Norm::Mean), kBulk, kBulk},
      {"flat normalised to its median", Flat(0.35, Norm::Median), kBulk, kBulk},
      {"flat normalised to its maximum", [] {
         auto v = Flat(0.35, Norm::Darkest);
         const float m = *std::max_element(v.begin(), v.end());
         for (float &f : v)
           f /= m;
         return v;
       }(), kBulk, top},
      {"flat whose darkest corner is 1", Flat(0.62, Norm::Darkest), kBulk, 1},
      {"twilight flat, 2 % saturated at 3", twilight, kBulk, 1},
      {"deep vignetting, centre above twice the mean", Flat(0.8, Norm::Mean, 3), kBulk, 1},
      {"flat in ADU", Frame([](int, int, double r2) { return 20000 * (1 - 0.3 * r2); }, 25), kBulk,
       1},
      {"0..1 with a fifth above 1", [] {
         std::vector<float> v(1000, 0.4f);
         std::fill(v.begin(), v.begin() + 200, 1.3f);
         return v;
       }(), kBulk, top},
      {"one fewer than 1 in 100 at 2: data of 0..1", WithHigh(10000, 99), kBulk, top},
      {"exactly 1 in 100 at 2: values", WithHigh(10000, 100), kBulk, 1},
      {"nothing positive", std::vector<float>(500, -0.01f), top, top},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const double bulk = top * kFlatBulk / TrueMedian(c.values);
    for (const bool flat : {true, false}) {
      UnitRangeCount count(static_cast<int64_t>(c.values.size()));
      count.Take(c.values.data(), c.values.size());
      const double want = flat ? c.asFlat : c.asOther;
      const double got = count.Factor(top, flat);
      if (want == kBulk)
        EXPECT_NEAR(got / bulk, 1.0, 0.01) << (flat ? "as a flat" : "as a frame");
      else
        EXPECT_EQ(got, want) << (flat ? "as a flat" : "as a frame");
    }
  }
}

TEST(FloatScale, StoredValuesCountAsTheFileScaleMakesThem) {
  // Integers a fractional scale makes fractional, the scale negative as well; NaN takes no part,
  // infinities count as high; one value at a time (TIFF) as whole runs.
  struct Case {
    const char *what;
    std::vector<int16_t> stored;
    double scale, zero;
    double factor;
  };
  std::vector<int16_t> quarter(400, 250), turned(400, -250), high(400, 250);
  std::fill(high.begin(), high.begin() + 5, 3000);
  const Case cases[] = {
      {"0.25 by a scale of 1/1000", quarter, 0.001, 0, kUnitTop},
      {"0.25 by a negative scale", turned, -0.001, 0, kUnitTop},
      {"5 in 400 at 3", high, 0.001, 0, 1},
      {"values by a zero of 100", quarter, 0.001, 100, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    UnitRangeCount runs(static_cast<int64_t>(c.stored.size()), c.scale, c.zero);
    runs.Take(c.stored.data(), c.stored.size());
    EXPECT_EQ(runs.Factor(kUnitTop, false), c.factor);
    UnitRangeCount one(static_cast<int64_t>(c.stored.size()));
    for (int16_t v : c.stored)
      one.TakeOne(v * c.scale + c.zero);
    EXPECT_EQ(one.Factor(kUnitTop, false), c.factor);
    // As a flat the bulk decides, at a quarter of white.
    EXPECT_NEAR(runs.Factor(kUnitTop, true) * std::abs(c.stored[300] * c.scale + c.zero),
                kUnitTop * kFlatBulk, kUnitTop * kFlatBulk * 0.01);
  }
  std::vector<float> v(300, 0.5f);
  v[0] = v[1] = std::numeric_limits<float>::quiet_NaN();
  v[2] = v[3] = v[4] = v[5] = std::numeric_limits<float>::infinity();
  UnitRangeCount count(static_cast<int64_t>(v.size()));
  count.Take(v.data(), v.size());
  EXPECT_EQ(count.Factor(kUnitTop, false), 1.0) << "4 of 300 infinite: values";
  EXPECT_NEAR(count.Median(), 0.5, 0.005);
  // A scale that makes no finite values judges nothing: values.
  UnitRangeCount none(10, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(none.Judged());
  EXPECT_EQ(none.Factor(kUnitTop, true), 1.0);
}

TEST(FloatScale, AGuessFromAPartJudgesOnlyWhatItTook) {
  // The first piece of a frame of 1000 values: 5 of 100 at 2 are values among those taken, while
  // the whole frame might still be data of 0..1.
  UnitRangeCount count(1000);
  std::vector<float> piece(100, 0.5f);
  std::fill(piece.begin(), piece.begin() + 5, 2.5f);
  count.Take(piece.data(), piece.size());
  EXPECT_TRUE(count.ValuesAmongTaken());
  EXPECT_FALSE(count.Values());
  EXPECT_EQ(count.Factor(kUnitTop, false, true), 1.0);
  EXPECT_EQ(count.Factor(kUnitTop, false), kUnitTop);
}

TEST(FloatScale, ADarkTakenFromFlatsIsTakenAtTheirScale) {
  // Flats of 0..1 data (raw or normalised) beside a dark read at the lights' white: the dark's
  // words times the flats' factor over white; flats in ADU beside a dark of values: times the
  // flats' factor; no float flats: the dark as it is.
  const double top = kUnitTop;
  EXPECT_NEAR(FlatDarkShare(FlatFactor(top, 1.0)), kFlatBulk, 1e-12);
  EXPECT_NEAR(FlatDarkShare(FlatFactor(top, 0.048)), kFlatBulk / 0.048, 1e-9);
  EXPECT_NEAR(FlatDarkShare(FlatFactor(top, 20000)), top * kFlatBulk / 20000, 1e-12);
  EXPECT_EQ(FlatDarkShare(0), 1.0);
  EXPECT_EQ(FlatFactor(top, 0), 0.0);
  EXPECT_EQ(FlatFactor(top, -1), 0.0);
}
