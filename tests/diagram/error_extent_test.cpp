/*
 * Checks how error bars widen the values of a curve and, through them, its data range. Each case
 * fills the error channels and applies one side at a time to a copy of the values. For dimension
 * 1, channel 3 is the plus side and channel 2 the minus side; channel 1 is the plus side of
 * dimension 0.
 */
#include "diagram/curve.h"

#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <vector>

using plotfile::Grid;
using plotfile::Values;

namespace {

// ApplyErrorExtent changes the array in place, so the result is read from the array that was
// passed in.
std::vector<double> Extent(Curve &c, int dim, bool plus, std::initializer_list<double> v) {
  std::unique_ptr<Arry> values(Values(v));
  c.ApplyErrorExtent(dim, plus, *values, 2);
  const auto *p = reinterpret_cast<const double *>(values->FirstElementPtr());
  return std::vector<double>(p, p + values->Count());
}

void ExpectNear(const std::vector<double> &a, const std::vector<double> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], 1e-12) << i;
}

} // namespace

TEST(ErrorExtent, RelativeErrorBars) {
  Curve c(2, Values({0, 1}), Values({-2, 3}), nullptr, true);
  c.channels[3] = {nullptr, 0.1, ChannelRelative};
  // Ten percent of the magnitude is added: -2 + 0.2 = -1.8 and 3 + 0.3 = 3.3. Using the signed
  // value would move -2 the wrong way.
  ExpectNear(Extent(c, 1, true, {-2, 3}), {-1.8, 3.3});
  // The minus channel takes the plus side's data (mode 4).
  ExpectNear(Extent(c, 1, false, {-2, 3}), {-2.2, 2.7});
}

TEST(ErrorExtent, AbsoluteVectorsMoveOnlyTheSideOfTheirSign) {
  Curve c(2, Values({0, 1}), Values({1, 2}), nullptr, true);
  c.errorMode = 1;
  c.channels[3] = {nullptr, -0.5, ChannelAbsolute};
  // The offset -0.5 is negative, so the plus side stays as it is.
  ExpectNear(Extent(c, 1, true, {1, 2}), {1, 2});
  ExpectNear(Extent(c, 1, false, {1, 2}), {0.5, 1.5});
}

TEST(ErrorExtent, NegativeArrayEntriesDoNotShrinkErrorBars) {
  Curve c(2, Values({0, 1, 2}), Values({1, 2, 3}), nullptr, true);
  c.SetChannelArray(3, Values({0.5, -1, 2}), true);
  // The entry -1 counts as 0, so the middle value stays 2 on both sides.
  ExpectNear(Extent(c, 1, true, {1, 2, 3}), {1.5, 2, 5});
  ExpectNear(Extent(c, 1, false, {1, 2, 3}), {0.5, 2, 1});
  // Vectors: plus adds the positive parts, minus the negative ones.
  c.errorMode = 1;
  c.SetChannelArray(2, Values({0.5, -1, 2}), true);
  ExpectNear(Extent(c, 1, true, {1, 2, 3}), {1.5, 2, 5});
}

TEST(ErrorExtent, ErrorRowsPerValueTakeTheirLargestEntry) {
  Curve c(2, Values({0, 1}), Values({10, 20}), nullptr, true);
  c.SetChannelArray(1, Grid(2, 3), true); // rows {1,2,3} and {4,5,6}
  // The largest entries are 3 and 6, giving 10 + 3 and 20 + 6.
  ExpectNear(Extent(c, 0, true, {10, 20}), {13, 26});
}

TEST(ErrorExtent, DataRangeCoversTheErrorBars) {
  Curve c(2, Values({0, 1}), Values({1, 5}), nullptr, true);
  c.channels[3] = {nullptr, 2, ChannelAbsolute};
  double range[2];
  ASSERT_TRUE(c.DataRange(1, 2, range, true, 0));
  // The maximum comes first: 5 + 2 = 7, then the minimum 1 - 2 = -1.
  EXPECT_DOUBLE_EQ(range[0], 7);
  EXPECT_DOUBLE_EQ(range[1], -1);
  ASSERT_TRUE(c.DataRange(1, 2, range, false, 0));
  EXPECT_DOUBLE_EQ(range[0], 5);
  // Hidden errors do not count.
  c.errorMode = -1;
  ASSERT_TRUE(c.DataRange(1, 2, range, true, 0));
  EXPECT_DOUBLE_EQ(range[1], 1);
}
