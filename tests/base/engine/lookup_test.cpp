/*
 * Checks the operations that turn values into positions, plus the scalar conversion.
 * IndexInterpolate finds the fractional position of a query value in a table, SortIndex lists
 * source positions in sorted order, and FindIndices lists the positions of elements that meet a
 * predicate. Positions count from 0 and within the visible view, not the underlying block. A
 * result array that already has a type keeps it, so several tests create it with one element just
 * to choose the type.
 */
#include "base/array/arry.h"

#include "base/array/arry_test_util.h"
#include "base/engine/arry_op.h"
#include "base/engine/lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace arrytest;
using V = std::vector<double>;

namespace {
const double kNan = std::numeric_limits<double>::quiet_NaN();

Arry Vec(ArryType t, const V &v) { return Make(t, {static_cast<uint32_t>(v.size())}, v); }
} // namespace

// In {0, 10, 20} the value 5 lies at 0.5, and 25 is extrapolated to 2.5. Invalid elements at the
// ends stop extrapolation: in {NaN, 10, 20, NaN} the query 0 gives 1 and 30 gives 2. Across a gap
// inside there is no interpolation: 15 between 0 and 30 gives position 0. Of two equal elements
// the later position is returned, and a table with a single valid element gives 0.
TEST(IndexInterpolate, Tables) {
  struct Case {
    const char *what;
    ArryType tableType;
    V table;
    ArryType queryType;
    V query;
    V expected;
  } cases[] = {
      {"ascending", ArrDouble, {0, 10, 20}, ArrDouble, {5, 20, 25, -5}, {0.5, 2, 2.5, -0.5}},
      {"descending", ArrDouble, {20, 10, 0}, ArrDouble, {5, 25, -5}, {1.5, -0.5, 2.5}},
      {"invalid ends clamp", ArrDouble, {kNan, 10, 20, kNan}, ArrDouble, {0, 30, 15}, {1, 2, 1.5}},
      {"invalid inside", ArrDouble, {0, kNan, kNan, 30, 40}, ArrDouble, {35, 15}, {3.5, 0}},
      {"equal neighbours", ArrDouble, {10, 10, 20}, ArrDouble, {10}, {1}},
      {"one valid element", ArrDouble, {kNan, 4, kNan}, ArrDouble, {1, 9}, {0, 0}},
      {"int table, int query", ArrInt, {0, 4, 8}, ArrInt, {2, 8, 9}, {0.5, 2, 2.25}},
      {"char table raised to float", ArrChar, {0, 10}, ArrFloat, {2.5}, {0.25}},
      {"float table, char query", ArrFloat, {0, 100}, ArrChar, {-50}, {-0.5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Arry table = Vec(c.tableType, c.table), query = Vec(c.queryType, c.query), result;
    Arry::IndexInterpolate(result, table, query);
    EXPECT_EQ(result.Type(), ArrDouble);
    EXPECT_EQ(Values(result), c.expected);
  }
}

// A NaN query yields a marker that depends on the result type: the smallest integer for int and
// char, minus infinity for float, and a NaN with its sign bit set for double. The valid positions
// 1.5 and 1.99 are truncated to 1 in integer results.
TEST(IndexInterpolate, ResultTypesAndInvalidQueries) {
  Arry table = Vec(ArrDouble, {0, 10, 20});
  Arry query = Vec(ArrDouble, {kNan, 15, 19.9});
  struct Case {
    ArryType type;
    V expected;
  } cases[] = {
      {ArrInt, {-2147483648.0, 1, 1}},
      {ArrChar, {-128, 1, 1}},
      {ArrFloat, {-INFINITY, 1.5f, 1.99f}},
  };
  for (const Case &c : cases) {
    Arry r(c.type, 1u);
    Arry::IndexInterpolate(r, table, query);
    EXPECT_EQ(r.Type(), c.type);
    EXPECT_EQ(Values(r), c.expected);
  }
  Arry d;
  Arry::IndexInterpolate(d, table, query);
  const double marker = Values(d)[0];
  // NaN compares unequal even to itself, so the marker is tested by its class and sign bit.
  EXPECT_TRUE(std::isnan(marker));
  EXPECT_TRUE(std::signbit(marker));
}

TEST(IndexInterpolate, ShapesInPlaceAndErrors) {
  Arry table = Vec(ArrDouble, {0, 10, 20});
  // A 2 x 3 query viewed as its second column pair; in place.
  Arry q = Make(ArrDouble, {2, 3}, {0, 5, 10, 15, 20, 25});
  q.SubRange({1, 2, 1}, 1);
  // The view covers 5, 10 and 20, 25. Once the ranges are reset, the first column must still hold
  // 0 and 15, which shows that writing stayed inside the view.
  Arry::IndexInterpolate(q, table, q);
  q.ResetRanges();
  EXPECT_EQ(Values(q), (V{0, 0.5, 1, 15, 2, 2.5}));
  // The result may be the table itself.
  Arry t2 = Vec(ArrDouble, {0, 10, 20});
  // The table is still needed while results are produced, so it mustn't be overwritten early; it
  // also shrinks from three elements to two.
  Arry::IndexInterpolate(t2, t2, Vec(ArrDouble, {5, 15}));
  EXPECT_EQ(Values(t2), (V{0.5, 1.5}));

  Arry r;
  Arry grid = Make(ArrDouble, {2, 2}, {0, 1, 2, 3});
  // The table must be one-dimensional, and neither table nor query may be complex.
  ExpectArryError([&] { Arry::IndexInterpolate(r, grid, table); }, 7, 2);
  Arry c(ArrComplex, 3u);
  ExpectArryError([&] { Arry::IndexInterpolate(r, c, table); }, 8, 6);
  ExpectArryError([&] { Arry::IndexInterpolate(r, table, c); }, 8, 6);
}

TEST(ConvertScalar, TruncatesAndWidens) {
  double v = -2.75;
  // Room for the largest target used here, a complex number of two doubles.
  char buf[16];
  EXPECT_EQ(*static_cast<int32_t *>(ConvertScalar(&v, ArrDouble, buf, ArrInt)), -2);
  int8_t c = -5;
  double *z = static_cast<double *>(ConvertScalar(&c, ArrChar, buf, ArrComplex));
  EXPECT_EQ(z[0], -5);
  EXPECT_EQ(z[1], 0);
  double cplx[2] = {3.9, 7};
  // Converting from complex keeps the real part and drops the 7.
  EXPECT_EQ(*static_cast<float *>(ConvertScalar(cplx, ArrComplex, buf, ArrFloat)), 3.9f);
}

TEST(SortIndex, OrdersTiesAndAliasing) {
  struct Case {
    ArryType sourceType;
    V source;
    bool ascending;
    V expected;
  } cases[] = {
      {ArrDouble, {3, 1, 2}, true, {1, 2, 0}},
      {ArrDouble, {3, 1, 2}, false, {0, 2, 1}},
      // Ties by ascending position in both directions; NaN last in both.
      {ArrInt, {2, 1, 2, 1, 2}, true, {1, 3, 0, 2, 4}},
      {ArrInt, {2, 1, 2, 1, 2}, false, {0, 2, 4, 1, 3}},
      {ArrDouble, {kNan, 1, kNan, 0}, true, {3, 1, 0, 2}},
      {ArrFloat, {kNan, 1, kNan, 0}, false, {1, 3, 0, 2}},
      {ArrChar, {-1, 5, -100}, true, {2, 0, 1}},
  };
  for (const Case &c : cases) {
    for (ArryType rt : {ArrDouble, ArrInt, ArrComplex, ArrChar}) {
      Arry src = Vec(c.sourceType, c.source);
      Arry r(rt, 1u);
      r.SortIndex(src, c.ascending);
      EXPECT_EQ(Values(r), c.expected);
    }
  }
  // The result may be the source, or a view of its block.
  Arry a = Vec(ArrDouble, {5, 3, 9, 1, 7, 0, 2});
  // The smallest value, 0, is at position 5, so 5 comes first. Positions written over the source
  // too soon would spoil later comparisons.
  a.SortIndex(a, true);
  EXPECT_EQ(Values(a), (V{5, 3, 6, 1, 0, 4, 2}));
  Arry b = Vec(ArrDouble, {4, 3, 2, 1});
  Arry view(b, ArrDouble, Arry::CopyShare);
  // The view shares b's block, yet b has to keep its values, so the positions must end up in a
  // block of their own.
  view.SortIndex(b, true);
  EXPECT_EQ(Values(view), (V{3, 2, 1, 0}));
  EXPECT_EQ(Values(b), (V{4, 3, 2, 1}));
  // A strided source, and a char result keeps the low byte.
  Arry big(ArrDouble, 300u);
  for (int i = 0; i < 300; ++i)
    reinterpret_cast<double *>(big.Data())[i] = -i;
  // The view holds 0, -2, ... -298. The smallest is at view position 149, though at 298 in the
  // block, and 149 - 256 = -107 is what a char keeps.
  big.SubRange({0, 150, 2}, 0);
  Arry ch(ArrChar, 1u);
  ch.SortIndex(big, true);
  EXPECT_EQ(Values(ch)[0], static_cast<int8_t>(149));
  EXPECT_EQ(Values(ch)[149], 0);
  Arry grid = Make(ArrDouble, {2, 2}, {0, 1, 2, 3});
  ExpectArryError([&] { ch.SortIndex(grid, true); }, 7, 2);
}

// The return value is the number of matches. PredMax reports every element equal to the maximum,
// here both nines.
TEST(FindIndices, PositionsOfMatchingElements) {
  struct Case {
    int code;
    ArryType type;
    V source;
    V expected;
  } cases[] = {
      {1000 + PredNan, ArrDouble, {1, kNan, 3, kNan}, {1, 3}},
      {1000 + PredNotNan, ArrFloat, {1, kNan, 3, kNan}, {0, 2}},
      {1000 + PredZero, ArrInt, {0, 5, 0}, {0, 2}},
      {1000 + PredMax, ArrDouble, {4, 9, 2, 9}, {1, 3}},
  };
  for (const Case &c : cases) {
    Arry src = Vec(c.type, c.source);
    Arry r(ArrFloat, 1u);
    EXPECT_EQ(r.FindIndices(c.code, src), static_cast<int>(c.expected.size()));
    EXPECT_EQ(r.Type(), ArrFloat);
    EXPECT_EQ(Values(r), c.expected);
  }
  // Nothing found: the result is emptied with its type kept.
  Arry r(ArrInt, 3u);
  EXPECT_EQ(r.FindIndices(1000 + PredNan, Vec(ArrDouble, {1, 2})), 0);
  EXPECT_EQ(r.Rank(), 0);
  EXPECT_EQ(r.Type(), ArrInt);
  // In place over the source; a view counts positions of the view.
  Arry a = Vec(ArrDouble, {kNan, 1, kNan, 2, kNan, kNan});
  // The view is {1, NaN, 2, NaN, NaN}, which puts the matches at 1, 3 and 4.
  a.SubRange({1, 5, 1}, 0);
  EXPECT_EQ(a.FindIndices(1000 + PredNan, a), 3);
  EXPECT_EQ(Values(a), (V{1, 3, 4}));
  Arry grid = Make(ArrDouble, {2, 2}, {0, 1, 2, 3});
  ExpectArryError([&] { r.FindIndices(1000, grid); }, 7, 2);
}
