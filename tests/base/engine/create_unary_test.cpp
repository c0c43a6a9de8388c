/*
 * Runs Arry::CreateUnary on small arrays of double, float, integer, char and complex elements and
 * compares the results with worked-out values. UnaryMin and UnaryMax reduce a run along the last
 * dimension to one element and drop that dimension; the other operations keep the shape and work
 * element by element or accumulate along the run. Unary makes the call, checks that the element
 * type is kept and hands back the elements as a vector. Comparison is exact but for NaN, which
 * SameReal matches with itself, and one large complex magnitude.
 */
#include "base/array/arry.h"
#include "base/engine/arry_unary_op.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

// T must have the size of the source's element type, since Elements copies raw bytes and converts
// nothing. Pass null for counts where the shape doesn't matter; otherwise the vector is sized to
// the result's rank before GetCounts writes through its pointer.
template <class T> std::vector<T> Unary(const Arry &source, int op, std::vector<uint32_t> *counts) {
  Arry r;
  Arry::CreateUnary(r, source, op);
  EXPECT_EQ(r.Type(), source.Type());
  if (counts) {
    counts->assign(r.Rank(), 0);
    r.GetCounts(counts->data());
  }
  return Elements<T>(r);
}

// Equality that treats NaN as equal to NaN.
bool SameReal(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

} // namespace

// The runs are the rows {3, 1, 2} and {5, 9, 4}. A reduction gives one value per row and the shape
// {2}. Accumulation starts afresh in the second row: the sums are 3, 4, 6 and then 5, 14, 18, not
// 11 onwards.
TEST(CreateUnary, RunsOfATwoByThreeDoubleSource) {
  const Arry x = MakeArry<double>(ArrDouble, {3, 1, 2, 5, 9, 4}, {2, 3});
  struct Case {
    int op;
    std::vector<uint32_t> counts;
    std::vector<double> want;
  } cases[] = {
      {UnaryMin, {2}, {1, 4}},
      {UnaryMax, {2}, {3, 9}},
      {UnaryCumSum, {2, 3}, {3, 4, 6, 5, 14, 18}},
      {UnaryCumProduct, {2, 3}, {3, 3, 6, 5, 45, 180}},
      {UnaryCumMin, {2, 3}, {3, 1, 1, 5, 5, 4}},
      {UnaryCumMax, {2, 3}, {3, 3, 3, 5, 9, 9}},
      {UnarySquare, {2, 3}, {9, 1, 4, 25, 81, 16}},
      {UnaryNegate, {2, 3}, {-3, -1, -2, -5, -9, -4}},
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> counts;
    EXPECT_EQ(Unary<double>(x, c.op, &counts), c.want) << c.op;
    EXPECT_EQ(counts, c.counts) << c.op;
  }
}

// The result array starts with one element so that an emptied array can be told from an untouched
// one after the error. The cumulative sum accepts the same one-dimensional source.
TEST(CreateUnary, ReductionNeedsTwoDimensionsAndLeavesResultEmpty) {
  const Arry x = MakeArry<double>(ArrDouble, {1, 2, 3});
  for (int op : {UnaryMin, UnaryMax}) {
    Arry r = MakeArry<double>(ArrDouble, {7});
    try {
      Arry::CreateUnary(r, x, op);
      ADD_FAILURE() << "no error for code " << op;
    } catch (const ArryError &e) {
      EXPECT_EQ(e.Code(), 6);
      EXPECT_EQ(e.Value(), op);
    }
    EXPECT_EQ(r.Rank(), 0);
    EXPECT_EQ(r.Data(), nullptr);
  }
  EXPECT_EQ(Unary<double>(x, UnaryCumSum, nullptr), (std::vector<double>{1, 3, 6}));
}

// Extremes behave as if the first element were the starting value and a later one replaced it on a
// true comparison. Comparisons with NaN are false, so a leading NaN stays to the end while a later
// one is passed over: {1, NaN, 2} has the maximum 2.
TEST(CreateUnary, NanRulesOfExtremesAndSign) {
  struct Case {
    std::vector<double> run;
    int op;
    std::vector<double> want;
  } cases[] = {
      {{kNan, 1, 2}, UnaryMax, {kNan}},
      {{1, kNan, 2}, UnaryMax, {2}},
      {{3, kNan, 0}, UnaryMin, {0}},
      {{kNan, 1, 2}, UnaryCumMin, {kNan, kNan, kNan}},
      {{2, kNan, 1}, UnaryCumMin, {2, 2, 1}},
      {{1, kNan, 2}, UnaryCumMax, {1, 1, 2}},
      {{-3.5, 0, 2, kNan}, UnarySign, {-1, 0, 1, 0}},
      {{-0.0, -2, 3}, UnaryAbs, {0, 2, 3}},
  };
  for (const Case &c : cases) {
    const uint32_t n = static_cast<uint32_t>(c.run.size());
    Arry x(ArrDouble, n);
    std::memcpy(x.Data(), c.run.data(), n * sizeof(double));
    // Relies on the reduction codes being at most UnaryMax and the other codes in the table being
    // greater. Redim follows the copy, so the expected values also need it to keep the elements.
    if (c.op <= UnaryMax) { // reductions need a run inside a 2-D array
      const uint32_t counts[2] = {1, n};
      x.Redim(2, counts);
    }
    const std::vector<double> got = Unary<double>(x, c.op, nullptr);
    // Has to stop the test on a wrong length, because the loop indexes want by the size of got.
    ASSERT_EQ(got.size(), c.want.size()) << c.op;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(SameReal(got[i], c.want[i])) << c.op << " at " << i << ": " << got[i];
  }
  // Absolute value of -0 is +0 (x > 0 fails, so -x is taken).
  EXPECT_FALSE(
      std::signbit(Unary<double>(MakeArry<double>(ArrDouble, {-0.0}), UnaryAbs, nullptr)[0]));
}

// In the char sum, 100 + 100 = 200 is stored as -56, and -56 - 128 = -184 as 72.
TEST(CreateUnary, IntegerArithmeticWraps) {
  // 65536 * 65536 is 2^32, whose low 32 bits are 0.
  EXPECT_EQ(Unary<int32_t>(MakeArry<int32_t>(ArrInt, {65536, 65536}), UnaryCumProduct, nullptr),
            (std::vector<int32_t>{65536, 0}));
  // 2^31 doesn't fit in int32_t, so INT32_MIN is its own magnitude, and its own negative further
  // down.
  EXPECT_EQ(Unary<int32_t>(MakeArry<int32_t>(ArrInt, {INT32_MIN, -2, 0}), UnaryAbs, nullptr),
            (std::vector<int32_t>{INT32_MIN, 2, 0}));
  EXPECT_EQ(Unary<int32_t>(MakeArry<int32_t>(ArrLong, {-7, 0, 9}), UnarySign, nullptr),
            (std::vector<int32_t>{-1, 0, 1}));
  EXPECT_EQ(Unary<int32_t>(MakeArry<int32_t>(ArrInt, {INT32_MIN, 5}), UnaryNegate, nullptr),
            (std::vector<int32_t>{INT32_MIN, -5}));
  // Char results keep the low 8 bits.
  EXPECT_EQ(Unary<int8_t>(MakeArry<int8_t>(ArrChar, {100, 100, -128}), UnaryCumSum, nullptr),
            (std::vector<int8_t>{100, -56, 72}));
  // 16 * 16 = 256 and 128 * 128 = 16384 are multiples of 256, which leaves a low byte of 0.
  EXPECT_EQ(Unary<int8_t>(MakeArry<int8_t>(ArrChar, {16, -128, 3}), UnarySquare, nullptr),
            (std::vector<int8_t>{0, 0, 9}));
  EXPECT_EQ(Unary<int8_t>(MakeArry<int8_t>(ArrChar, {2, 9, -5, 7}, {2, 2}), UnaryMin, nullptr),
            (std::vector<int8_t>{2, -5}));
}

TEST(CreateUnary, FloatElements) {
  EXPECT_EQ(Unary<float>(MakeArry<float>(ArrFloat, {0.5f, 0.25f, 4.0f}), UnaryCumProduct, nullptr),
            (std::vector<float>{0.5f, 0.125f, 0.5f}));
  EXPECT_EQ(Unary<float>(MakeArry<float>(ArrFloat, {1, 7, 3, -1}, {2, 2}), UnaryMax, nullptr),
            (std::vector<float>{7, 3}));
}

TEST(CreateUnary, ComplexElements) {
  const Arry z = MakeArry<ArrCplx>(ArrComplex, {{1, 2}});
  // (1 + 2i)^2 = 1 - 4 + 4i. The magnitude goes into the real part, with 0 as the imaginary part.
  EXPECT_EQ(Unary<ArrCplx>(z, UnarySquare, nullptr), (std::vector<ArrCplx>{{-3, 4}}));
  EXPECT_EQ(Unary<ArrCplx>(z, UnaryAbs, nullptr), (std::vector<ArrCplx>{{std::sqrt(5.0), 0}}));
  EXPECT_EQ(Unary<ArrCplx>(z, UnaryNegate, nullptr), (std::vector<ArrCplx>{{-1, -2}}));
  // The sign of a complex number is the number divided by its magnitude, here 5; zero stays zero
  // instead of becoming 0/0.
  EXPECT_EQ(Unary<ArrCplx>(MakeArry<ArrCplx>(ArrComplex, {{3, 4}, {0, 0}}), UnarySign, nullptr),
            (std::vector<ArrCplx>{{0.6, 0.8}, {0, 0}}));
  // Magnitude without intermediate overflow.
  const ArrCplx big =
      Unary<ArrCplx>(MakeArry<ArrCplx>(ArrComplex, {{3e200, 4e200}}), UnaryAbs, nullptr)[0];
  // Squaring 3e200 would give 9e400, beyond the range of double.
  EXPECT_DOUBLE_EQ(big.re, 5e200);
  EXPECT_EQ(big.im, 0);
  // Extremes by squared magnitude, the whole element taken; ties keep the earlier one.
  const Arry run = MakeArry<ArrCplx>(ArrComplex, {{0, 2}, {-3, 0}, {0, 3}, {1, 0}}, {1, 4});
  // The squared magnitudes are 4, 9, 9 and 1, so {0, 3} only ties with {-3, 0} and doesn't replace
  // it.
  EXPECT_EQ(Unary<ArrCplx>(run, UnaryMax, nullptr), (std::vector<ArrCplx>{{-3, 0}}));
  EXPECT_EQ(Unary<ArrCplx>(run, UnaryMin, nullptr), (std::vector<ArrCplx>{{1, 0}}));
  EXPECT_EQ(Unary<ArrCplx>(run, UnaryCumMax, nullptr),
            (std::vector<ArrCplx>{{0, 2}, {-3, 0}, {-3, 0}, {-3, 0}}));
  EXPECT_EQ(Unary<ArrCplx>(MakeArry<ArrCplx>(ArrComplex, {{1, 1}, {1, 1}, {2, 0}}), UnaryCumProduct,
                           nullptr),
            (std::vector<ArrCplx>{{1, 1}, {0, 2}, {0, 4}}));
  EXPECT_EQ(Unary<ArrCplx>(MakeArry<ArrCplx>(ArrComplex, {{1, 1}, {2, -3}}), UnaryCumSum, nullptr),
            (std::vector<ArrCplx>{{1, 1}, {3, -2}}));
}

TEST(CreateUnary, ReadsStridedViewsAndSlices) {
  // 3x4 ints, every second column of rows 0 and 2 (rows stepped by 2).
  ViewArry x(MakeArry<int32_t>(ArrInt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 4}));
  x.SubRange(0, 0, 2, 2);
  x.SubRange(1, 1, 2, 2);
  // The view holds {2, 4} and {10, 12}. The result has just these four elements, packed without
  // the source's gaps.
  EXPECT_EQ(Unary<int32_t>(x, UnaryCumSum, nullptr), (std::vector<int32_t>{2, 6, 10, 22}));
  std::vector<uint32_t> counts;
  EXPECT_EQ(Unary<int32_t>(x, UnaryMax, &counts), (std::vector<int32_t>{4, 12}));
  EXPECT_EQ(counts, (std::vector<uint32_t>{2}));
  // Column 2 fixed: the run is the collapsed array's only visible dimension.
  ViewArry col(MakeArry<double>(ArrDouble, {1, 2, 3, 4, 5, 6}, {3, 2}));
  // Lowers the rank to 1 and leaves the elements 2, 4 and 6, one stride of the full array apart.
  col.Collapse(1, 1);
  EXPECT_EQ(Unary<double>(col, UnaryCumSum, nullptr), (std::vector<double>{2, 6, 12}));
}
