/*
 * Tests the building of filter weights and their application to arrays in sum, product, minimum,
 * maximum and median modes. Expected weights are computed from their formulas, and NaiveFilter
 * recomputes the non-median results directly from the window definition. Windows that reach over
 * the edge repeat the nearest border element. The median tests pick data whose result reveals
 * which sorted values were averaged, and the remaining ones cover errors, in-place use, reshaping
 * and conversion. Doubles and Values move data in and out of double arrays for nearly all of this.
 */
#include "base/compute/filter_array.h"
#include "base/compute/filter_weights.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The product of counts has to equal the number of values, because the copy length comes from
// values alone.
Arry Doubles(std::vector<uint32_t> counts, const std::vector<double> &values) {
  Arry a(ArrDouble, static_cast<int>(counts.size()), counts.data());
  EXPECT_EQ(a.Count(), values.size());
  std::memcpy(a.Data(), values.data(), values.size() * sizeof(double));
  return a;
}

Arry Doubles1D(const std::vector<double> &values) {
  return Doubles({static_cast<uint32_t>(values.size())}, values);
}

// Reads the storage as doubles without conversion, so it is valid only for arrays of type
// ArrDouble.
std::vector<double> Values(const Arry &a) {
  const double *p = reinterpret_cast<const double *>(a.Data());
  return std::vector<double>(p, p + a.Count());
}

// Accepts capturing lambdas through std::function. Only MathError is turned into text; an
// ArryError passes through.
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const MathError &e) {
    return e.Message();
  }
  return "";
}

// Row-major (last dimension fastest) element index of a multi-index.
int64_t Flat(const std::vector<uint32_t> &counts, const std::vector<int64_t> &idx) {
  // Horner's scheme over the dimensions: with counts {4, 3, 5}, index {1, 2, 3} gives (1 * 3 + 2)
  // * 5 + 3 = 28.
  int64_t f = 0;
  for (size_t d = 0; d < counts.size(); ++d)
    f = f * counts[d] + idx[d];
  return f;
}

// The filter straight from its definition: weight element o over data index
// j - (l-1)/2 + o, clamped into the data.
std::vector<double> NaiveFilter(const std::vector<uint32_t> &n, const std::vector<double> &data,
                                const std::vector<uint32_t> &l, const std::vector<double> &w,
                                int mode) {
  const size_t rank = n.size();
  std::vector<double> out(data.size());
  std::vector<int64_t> j(rank, 0);
  for (size_t e = 0; e < data.size(); ++e) {
    std::vector<double> prods;
    std::vector<int64_t> o(rank, 0);
    for (size_t k = 0; k < w.size(); ++k) {
      // For length 3 the window starts one element below j, and for length 4 also one, as (4 - 1)
      // / 2 is 1. At j = 0 the latter covers -1, 0, 1, 2, clamped to 0, 0, 1, 2. The indices are
      // signed so that -1 exists before clamping.
      std::vector<int64_t> at(rank);
      for (size_t d = 0; d < rank; ++d)
        at[d] = std::clamp<int64_t>(j[d] - (l[d] - 1) / 2 + o[d], 0, n[d] - 1);
      // Weights are applied before the values are combined, so minimum and maximum are taken over
      // the products, not over the data.
      prods.push_back(w[k] * data[Flat(n, at)]);
      // Counts o up like an odometer with the last dimension fastest, in step with the row-major
      // weight index k. A digit that overflows returns to 0 and carries into the dimension before
      // it.
      for (size_t d = rank; d-- > 0;) {
        if (++o[d] < l[d])
          break;
        o[d] = 0;
      }
    }
    // Each accumulation starts from its neutral element; a product started at 0 would stay 0.
    // Minimum and maximum replace r below.
    double r = mode == FilterProduct ? 1.0 : 0.0;
    if (mode == FilterMin)
      r = *std::min_element(prods.begin(), prods.end());
    else if (mode == FilterMax)
      r = *std::max_element(prods.begin(), prods.end());
    else
      for (double p : prods)
        r = mode == FilterProduct ? r * p : r + p;
    out[e] = r;
    for (size_t d = rank; d-- > 0;) {
      if (++j[d] < n[d])
        break;
      j[d] = 0;
    }
  }
  return out;
}

} // namespace

TEST(FilterWeights, ProfilesAreNormalised) {
  // Three Gauss elements lie at -0.5, 0 and 0.5, and exp(-8 * 0.25) = exp(-2) is the unnormalised
  // weight at both ends.
  const double g = std::exp(-2.0), gs = 1 + 2 * g;
  struct Case {
    int type;
    std::vector<uint32_t> counts;
    std::vector<double> want;
  };
  // Each profile is divided by its sum. The cone over three elements has 0.5 - 0.25, 0.5 and 0.5 -
  // 0.25, which already add up to 1. Type number 9 yields squared distances: 0.25, 0.0625, 0,
  // 0.0625, 0.25 over their sum 0.625.
  const Case cases[] = {
      {WeightUniform, {2, 3}, std::vector<double>(6, 1.0 / 6)},
      {WeightCone, {3}, {0.25, 0.5, 0.25}},
      {WeightGauss, {3}, {g / gs, 1 / gs, g / gs}},
      {WeightDistance, {3}, {0.5, 0, 0.5}},
      {WeightSquaredDistance, {3}, {0.5, 0, 0.5}},
      {9, {5}, {0.25 / 0.625, 0.0625 / 0.625, 0, 0.0625 / 0.625, 0.25 / 0.625}},
      // A dimension of one element is its own centre, not 0 / 0.
      {WeightGauss, {1, 3}, {g / gs, 1 / gs, g / gs}},
      // Nothing but the centre: a single weight of 1 instead of 0 / 0.
      {WeightDistance, {1}, {1}},
  };
  for (const Case &c : cases) {
    Arry w(ArrDouble, static_cast<int>(c.counts.size()), c.counts.data());
    MakeFilterWeights(w, c.type);
    const std::vector<double> got = Values(w);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.want[i], 1e-15) << "type " << c.type << " element " << i;
  }
}

TEST(FilterWeights, TwoDimensionalGaussAndCone) {
  const uint32_t counts[2] = {3, 5};
  Arry g(ArrDouble, 2, counts), c(ArrDouble, 2, counts);
  MakeFilterWeights(g, WeightGauss);
  MakeFilterWeights(c, WeightCone);
  std::vector<double> wg, wc;
  double sg = 0, sc = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 5; ++k) {
      // Gauss positions run from -0.5 to 0.5 with the outermost elements right at the ends, as the
      // divisors 2 and 4 are one less than the counts.
      const double u = i / 2.0 - 0.5, v = k / 4.0 - 0.5;
      wg.push_back(std::exp(-8 * (u * u + v * v)));
      // The cone divides by one more than the count, so border elements lie inside the radius 0.5.
      // The corner has a = -1/4 and b = -1/3, at distance 0.417, and keeps a height of 0.083.
      const double a = (i + 1) / 4.0 - 0.5, b = (k + 1) / 6.0 - 0.5;
      wc.push_back(std::max(0.5 - std::sqrt(a * a + b * b), 0.0));
      sg += wg.back();
      sc += wc.back();
    }
  const std::vector<double> gotG = Values(g), gotC = Values(c);
  for (size_t e = 0; e < 15; ++e) {
    // Normalisation uses the sum over all 15 elements, not row by row.
    EXPECT_NEAR(gotG[e], wg[e] / sg, 1e-15);
    EXPECT_NEAR(gotC[e], wc[e] / sc, 1e-15);
  }
}

TEST(FilterWeights, IntegerWeightsAreRefused) {
  Arry w(ArrInt, 3u);
  // Normalised weights are fractions such as 0.25, which an int element cannot hold, so an error
  // is expected rather than a converted result.
  EXPECT_THROW(MakeFilterWeights(w, WeightCone), ArryError);
}

TEST(FilterArray, OneDimensionalWeightsShiftAndReplicate) {
  struct Case {
    const char *what;
    std::vector<double> weights;
    std::vector<double> want;
  };
  // Each element doubles the previous one, so a shift by one in either direction is visible. At
  // the borders the edge value counts again: the uniform filter gives (1 + 1 + 2) / 3 = 4/3 first
  // and (4 + 8 + 8) / 3 = 20/3 last.
  const std::vector<double> data = {1, 2, 4, 8};
  const Case cases[] = {
      {"identity", {0, 1, 0}, {1, 2, 4, 8}},
      {"left neighbour", {1, 0, 0}, {1, 1, 2, 4}},
      {"right neighbour", {0, 0, 1}, {2, 4, 8, 8}},
      {"even: the element", {1, 0}, {1, 2, 4, 8}},
      {"even: its upper neighbour", {0, 1}, {2, 4, 8, 8}},
      {"uniform 3", {1.0 / 3, 1.0 / 3, 1.0 / 3}, {4.0 / 3, 7.0 / 3, 14.0 / 3, 20.0 / 3}},
  };
  for (const Case &c : cases) {
    Arry d = Doubles1D(data), w = Doubles1D(c.weights), r;
    FilterArray(d, w, r, FilterSum, 0);
    const std::vector<double> got = Values(r);
    for (size_t i = 0; i < data.size(); ++i)
      EXPECT_DOUBLE_EQ(got[i], c.want[i]) << c.what << " " << i;
  }
}

TEST(FilterArray, UniformWeightsKeepAConstantIncludingTheBorders) {
  Arry d = Doubles({4, 5}, std::vector<double>(20, 3.25));
  const uint32_t counts[2] = {3, 3};
  Arry w(ArrDouble, 2, counts);
  MakeFilterWeights(w, WeightUniform);
  // Repeated border values keep all nine weights in effect. If outside elements counted as 0, a
  // corner would see only four of them and drop to 3.25 * 4 / 9, about 1.44.
  FilterArray(d, w, d, FilterSum, 0); // in place
  for (double v : Values(d))
    EXPECT_NEAR(v, 3.25, 1e-15);
}

TEST(FilterArray, ModesMatchTheDefinitionInTwoAndThreeDimensions) {
  struct Case {
    std::vector<uint32_t> n, l;
  };
  // The weight counts mix odd and even lengths, and the last case has weights as long as the data.
  const Case cases[] = {{{7, 6}, {2, 3}}, {{5, 9}, {5, 4}}, {{4, 3, 5}, {3, 2, 2}}, {{6}, {6}}};
  std::mt19937 rng(3);
  // Data and weights are positive, so sums cannot cancel and products cannot become 0, which keeps
  // the relative tolerance below meaningful.
  std::uniform_real_distribution<double> value(0.5, 2.0);
  for (const Case &c : cases) {
    size_t size = 1, t = 1;
    for (size_t d = 0; d < c.n.size(); ++d) {
      size *= c.n[d];
      t *= c.l[d];
    }
    std::vector<double> data(size), w(t);
    for (double &x : data)
      x = value(rng);
    for (double &x : w)
      x = value(rng);
    // Mode 17 is compared with the naive result for mode 0, so an unlisted number has to behave
    // like mode 0. The median has its own tests.
    for (int mode : {0, 1, 3, 4, 17}) {
      Arry d = Doubles(c.n, data), wa = Doubles(c.l, w), r;
      FilterArray(d, wa, r, mode, 0);
      EXPECT_EQ(r.Rank(), static_cast<int>(c.n.size()));
      const std::vector<double> want = NaiveFilter(c.n, data, c.l, w, mode == 17 ? 0 : mode);
      const std::vector<double> got = Values(r);
      for (size_t e = 0; e < size; ++e)
        EXPECT_NEAR(got[e], want[e], 1e-12 * std::fabs(want[e])) << "mode " << mode << " " << e;
    }
  }
}

TEST(FilterArray, MedianAveragingRule) {
  // The window over data 2^0 .. 2^(t-1) (a shuffled order) holds each value
  // once, so the result tells exactly which sorted values were averaged.
  struct Case {
    int t, count, first, taken;
  };
  // In every row first is (t - taken) / 2, so the averaged run lies in the middle of the sorted
  // window. For t = 9 and count 25 it is sorted values 1 to 7, leaving out one at each end: (2 + 4
  // + ... + 128) / 7 = 254 / 7.
  const Case cases[] = {
      {9, 0, 4, 1},  {9, 1, 4, 1},  {9, -3, 4, 1}, {9, 25, 1, 7},  {9, 9, 1, 7},
      {9, 8, 1, 7},  {9, 2, 4, 1},  {9, 3, 3, 3},  {10, 0, 4, 2},  {10, 3, 4, 2},
      {12, 1, 5, 2}, {12, 2, 5, 2}, {12, 3, 5, 2}, {20, 3, 8, 4},  {20, 6, 7, 6},
      {2, 5, 0, 2},  {1, 0, 0, 1},  {3, 0, 1, 1},  {4, 100, 1, 2}, {11, 4, 4, 3},
  };
  for (const Case &c : cases) {
    std::vector<double> data(c.t);
    std::vector<int> order(c.t);
    // Multiplying by 5 permutes the indices as long as t has no factor 5; for t = 9 the order is
    // 3, 8, 4, 0, 5, 1, 6, 2, 7.
    for (int i = 0; i < c.t; ++i)
      order[i] = (i * 5 + 3) % c.t;
    // For t = 10 and 20 the formula would repeat values and lose others, so a descending order
    // replaces it.
    if (c.t % 5 == 0)
      for (int i = 0; i < c.t; ++i)
        order[i] = c.t - 1 - i;
    for (int i = 0; i < c.t; ++i)
      data[i] = std::ldexp(1.0, order[i]);
    Arry d = Doubles1D(data), w = Doubles1D(std::vector<double>(c.t, 1.0)), r;
    FilterArray(d, w, r, FilterMedian, c.count);
    double want = 0;
    for (int k = 0; k < c.taken; ++k)
      want += std::ldexp(1.0, c.first + k);
    want /= c.taken;
    // Only the window centred on (t - 1) / 2 covers the whole data without clamping; elsewhere
    // border values would appear more than once. Sums of these powers of two are exact, so
    // equality can be demanded.
    EXPECT_EQ(Values(r)[(c.t - 1) / 2], want) << "t " << c.t << " count " << c.count;
  }
}

TEST(FilterArray, MedianWeightsAndNan) {
  // Unit weights: the plain median; other weights scale the values first.
  Arry d = Doubles1D({3, 5, 4}), ones = Doubles1D({1, 1, 1}), scaled = Doubles1D({1, 0.5, 1});
  Arry r;
  FilterArray(d, ones, r, FilterMedian, 0);
  EXPECT_EQ(Values(r)[1], 4);
  FilterArray(d, scaled, r, FilterMedian, 0);
  EXPECT_EQ(Values(r)[1], 3); // {3, 2.5, 4}

  // 3x3 unit window, count 0 and 25, at the centre of a 3x3 array.
  const std::vector<double> nine = {40, 10, 90, 20, 70, 30, 80, 60, 50};
  Arry sq = Doubles({3, 3}, nine), w9 = Doubles({3, 3}, std::vector<double>(9, 1.0));
  FilterArray(sq, w9, r, FilterMedian, 0);
  EXPECT_EQ(Values(r)[4], 50);
  // The mean of 20, 30, ... 80 is 350 / 7 = 50, the same as the plain median above.
  FilterArray(sq, w9, r, FilterMedian, 25);
  EXPECT_EQ(Values(r)[4], 50); // v[1 .. 7] = 20 .. 80

  // NaN sorts after every number.
  Arry withNan = Doubles1D({kNan, 1, 2, 3});
  // The window at index 0 holds NaN twice because of the repeated border, so NaN reaches the
  // middle of the sorted three. At index 1 a single NaN sorts to the end and 2 is the median.
  FilterArray(withNan, ones, r, FilterMedian, 0);
  const std::vector<double> got = Values(r);
  EXPECT_TRUE(std::isnan(got[0])); // {N, N, 1}
  EXPECT_EQ(got[1], 2);            // {N, 1, 2}
  EXPECT_EQ(got[2], 2);
  EXPECT_EQ(got[3], 3);
  // Extremes leave NaN out.
  FilterArray(withNan, ones, r, FilterMin, 0);
  EXPECT_EQ(Values(r)[1], 1);
  FilterArray(withNan, ones, r, FilterMax, 0);
  EXPECT_EQ(Values(r)[0], 1);
}

TEST(FilterArray, ErrorsLeaveTheResultUntouched) {
  struct Case {
    std::vector<uint32_t> n, l;
    const char *message;
  };
  // The second row has fewer weights than data, 15 against 16, but exceeds the data in one
  // dimension, so widths have to be compared per dimension.
  const Case cases[] = {
      {{4, 4}, {3}, "Daten- und Filterarray müssen dieselbe Dimensionalität haben!"},
      {{4, 4}, {3, 5}, "Die Filtermatrix ist breiter als das Datenfeld!"},
      {{2}, {3}, "Die Filtermatrix ist breiter als das Datenfeld!"},
  };
  for (const Case &c : cases) {
    size_t size = 1, t = 1;
    for (uint32_t k : c.n)
      size *= k;
    for (uint32_t k : c.l)
      t *= k;
    Arry d = Doubles(c.n, std::vector<double>(size, 1.0));
    Arry w = Doubles(c.l, std::vector<double>(t, 1.0));
    Arry r = Doubles1D({7, 8});
    EXPECT_EQ(MessageOf([&] { FilterArray(d, w, r, FilterSum, 0); }), c.message);
    EXPECT_EQ(Values(r), (std::vector<double>{7, 8}));
  }
  // Default-constructed arrays stand for data without elements, which has its own message.
  Arry empty, none;
  EXPECT_EQ(MessageOf([&] { FilterArray(empty, none, none, FilterSum, 0); }),
            "Dimensionsgröße 0 ist nicht erlaubt!");
}

TEST(FilterArray, ResultIsReshapedOrConverted) {
  Arry d = Doubles({2, 3}, {1, 2, 3, 4, 5, 6}), w = Doubles({1, 1}, {0.5});
  Arry r = Doubles1D({9});
  FilterArray(d, w, r, FilterSum, 0);
  // The one-element target takes on the shape of the data, and a 1 x 1 weight of 0.5 merely halves
  // each value.
  ASSERT_EQ(r.Rank(), 2);
  EXPECT_EQ(r.DimSize(0), 2u);
  EXPECT_EQ(r.DimSize(1), 3u);
  EXPECT_EQ(Values(r), (std::vector<double>{0.5, 1, 1.5, 2, 2.5, 3}));

  // An int data array filtered in place receives the values truncated.
  Arry i(ArrInt, 4u);
  const int32_t iv[4] = {1, 2, 4, 8};
  std::memcpy(i.Data(), iv, sizeof iv);
  Arry w3 = Doubles1D({1.0 / 3, 1.0 / 3, 1.0 / 3});
  FilterArray(i, w3, i, FilterSum, 0);
  int32_t got[4];
  // Values would misread int storage as doubles, so the elements are copied out as int32_t.
  std::memcpy(got, i.Data(), sizeof got);
  EXPECT_EQ(got[0], 1); // 4/3
  EXPECT_EQ(got[1], 2); // 7/3
  EXPECT_EQ(got[2], 4); // 14/3
  EXPECT_EQ(got[3], 6); // 20/3
}
