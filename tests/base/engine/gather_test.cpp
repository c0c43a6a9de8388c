/*
 * Checks how Arry::Gather and its relatives build an array from a source and an index array. The
 * mode decides what an index means: 0 picks the nearest element, 1 leaves the indexed elements
 * out, 2 interpolates and clamps to the ends, 3 interpolates and extrapolates beyond them. Gather
 * pairs rows of the index with rows of the source, while the slice forms apply one index line to a
 * whole dimension. Arrays come from Make and are read back with Values.
 */
#include "base/array/arry.h"

#include "base/array/arry_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace arrytest;
using V = std::vector<double>;

namespace {
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The result starts without a type and has to take that of the source, whatever the type of the
// index.
V Gathered(ArryType t, const V &source, ArryType it, const V &index, int mode) {
  Arry s = Make(t, {static_cast<uint32_t>(source.size())}, source);
  Arry i = Make(it, {static_cast<uint32_t>(index.size())}, index);
  Arry r;
  Arry::Gather(r, s, i, mode);
  EXPECT_EQ(r.Type(), t);
  return Values(r);
}
} // namespace

// Picking at 2.6 rounds to element 3, and a NaN index picks element 0. Interpolation at 1.25 in
// {0, 4, 8} gives 4 + 0.25 * 4 = 5. Next to an invalid element the valid neighbour is taken
// unchanged. Extrapolation in char {100, 120} at 3 gives 100 + 3 * 20 = 160, stored as -96. At a
// flat end the slope is 0, and 0 times infinity would be NaN, so the end value itself is expected.
TEST(Gather, LinesByMode) {
  struct Case {
    const char *what;
    ArryType type;
    V source;
    ArryType indexType;
    V index;
    int mode;
    V expected;
  } cases[] = {
      {"pick rounds and clamps",
       ArrDouble,
       {10, 11, 12, 13, 14},
       ArrDouble,
       {2.6, -1, 9},
       0,
       {13, 10, 14}},
      {"pick with NaN and ints", ArrInt, {10, 11, 12}, ArrDouble, {kNan, 1.49}, 0, {10, 11}},
      {"pick by char index", ArrFloat, {1, 2, 3}, ArrChar, {-5, 2, 100}, 0, {1, 3, 3}},
      {"leave out", ArrDouble, {10, 11, 12, 13, 14}, ArrInt, {1, 3}, 1, {10, 12, 14}},
      {"leave out at the ends", ArrChar, {1, 2, 3, 4}, ArrInt, {0, 3}, 1, {2, 3}},
      {"clamped interpolation", ArrDouble, {0, 4, 8}, ArrDouble, {1.25, -1, 7, 2}, 2, {5, 0, 8, 8}},
      {"extrapolation", ArrDouble, {0, 4, 8}, ArrDouble, {-1, 3, 0.5}, 3, {-4, 12, 2}},
      {"int halves truncated", ArrInt, {0, 3}, ArrDouble, {0.5}, 2, {1}},
      {"char keeps the low byte", ArrChar, {100, 120}, ArrDouble, {3}, 3, {-96}},
      {"invalid neighbours", ArrDouble, {1, kNan, 5}, ArrDouble, {0.5, 1.5}, 2, {1, 5}},
      {"float", ArrFloat, {0, 1}, ArrDouble, {0.25}, 3, {0.25}},
      {"one element is clamped", ArrDouble, {7}, ArrDouble, {-3, 3}, 3, {7, 7}},
      // Far outside the value overflows only where the exact one does, with its sign.
      {"extrapolation far out",
       ArrDouble,
       {5, 6, 8},
       ArrDouble,
       {-1e308, 1e308, -HUGE_VAL, HUGE_VAL},
       3,
       {-1e308, HUGE_VAL, -HUGE_VAL, HUGE_VAL}},
      {"a flat end stays flat",
       ArrDouble,
       {5, 5, 8, 8},
       ArrDouble,
       {-HUGE_VAL, HUGE_VAL},
       3,
       {5, 8}},
      {"exact at the nodes", ArrDouble, {0.1, 0.7, 0.3}, ArrDouble, {1, 2}, 3, {0.7, 0.3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Gathered(c.type, c.source, c.indexType, c.index, c.mode), c.expected);
  }
}

TEST(Gather, ComplexInterpolatesBothParts) {
  Arry s(ArrComplex, 2u);
  double *p = reinterpret_cast<double *>(s.Data());
  p[0] = 0, p[1] = 10, p[2] = 2, p[3] = 20;
  Arry i = Make(ArrDouble, {1}, {0.5});
  Arry r;
  Arry::Gather(r, s, i, 2);
  const double *q = reinterpret_cast<const double *>(r.Data());
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(q[1], 15);
  // With the second element invalid, index 0.5 yields the first one whole, {0, 10}, although the
  // real part of the second is still finite.
  p[3] = kNan; // a part not finite: the element counts as invalid
  Arry::Gather(r, s, i, 2);
  q = reinterpret_cast<const double *>(r.Data());
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[1], 10);
}

TEST(Gather, RowsOfAViewAndErrors) {
  // Rows of a 3 x 4 view cut to columns 1..3; index lines per row.
  Arry s = Make(ArrDouble, {3, 4}, Ramp(12));
  // The visible rows are now {1, 2, 3}, {5, 6, 7} and {9, 10, 11}, and indices count from the
  // view's first column. The index has two rows, so the third source row goes unused.
  s.SubRange({1, 3, 1}, 1);
  Arry idx = Make(ArrInt, {2, 2}, {0, 2, 2, 1});
  Arry r;
  Arry::Gather(r, s, idx, 0);
  EXPECT_EQ(Values(r), (V{1, 3, 7, 6}));
  // Row 0 loses its elements 0 and 2 and keeps 2; row 1 loses 2 and 1 and keeps 5.
  Arry::Gather(r, s, idx, 1);
  EXPECT_EQ(r.DimSize(1), 1u);
  EXPECT_EQ(Values(r), (V{2, 5}));
  // An index array with more rows than the source has.
  Arry tall = Make(ArrInt, {4, 1}, {0, 0, 0, 0});
  ExpectArryError([&] { Arry::Gather(r, s, tall, 0); }, 1, 3);
  Arry flat = Make(ArrInt, {1}, {0});
  ExpectArryError([&] { Arry::Gather(r, s, flat, 0); }, 5, 1);
}

TEST(Gather, InPlaceFormsKeepTheArrayOnFailure) {
  Arry a = Make(ArrDouble, {5}, {10, 11, 12, 13, 14});
  Arry i = Make(ArrDouble, {2}, {4, 0});
  Arry::GatherInPlace(a, i, 0);
  EXPECT_EQ(Values(a), (V{14, 10}));
  // Source and result are the same array, so its elements must be read before they are replaced.
  Arry::GatherFrom(a, a, i, 2);
  EXPECT_EQ(Values(a), (V{10, 14})); // 4 clamped to the last of two
  // A two-dimensional index doesn't fit the one-dimensional array; the call must throw before it
  // changes a.
  Arry wrong = Make(ArrDouble, {1, 1}, {0});
  EXPECT_THROW(Arry::GatherInPlace(a, wrong, 0), ArryError);
  EXPECT_EQ(Values(a), (V{10, 14}));
}

TEST(Gather, Slices) {
  Arry a = Make(ArrInt, {3, 2}, Ramp(6));
  Arry first = Make(ArrDouble, {1}, {0});
  Arry::GatherAlongDim(a, first, 0, 1);
  EXPECT_EQ(a.DimSize(0), 2u);
  EXPECT_EQ(Values(a), (V{2, 3, 4, 5}));

  Arry b = Make(ArrDouble, {2, 3}, Ramp(6));
  Arry cols = Make(ArrFloat, {3}, {2.9, 0, 2});
  Arry r;
  // Index 2.9 selects column 2, and a column may be taken more than once.
  Arry::GatherSlices(r, b, cols, 1, 0);
  EXPECT_EQ(Values(r), (V{2, 0, 2, 5, 3, 5}));
  Arry skip = Make(ArrInt, {2}, {0, 2});
  Arry::GatherSlices(r, b, skip, 1, 1);
  EXPECT_EQ(Values(r), (V{1, 4}));

  Arry one = Make(ArrDouble, {4}, Ramp(4));
  ExpectArryError([&] { Arry::GatherSlices(r, one, first, 0, 0); }, 5, 2);
  ExpectArryError([&] { Arry::GatherSlices(r, b, b, 0, 0); }, 5, 1);
  // The index is unsuitable here too, but the dimension 2, outside 0 to 1, is reported first.
  ExpectArryError([&] { Arry::GatherSlices(r, b, b, 2, 0); }, 5, 2);
  // Slices don't clamp: column 3 of three is an error, where Gather in mode 0 would take the last
  // element.
  Arry outside = Make(ArrInt, {1}, {3});
  ExpectArryError([&] { Arry::GatherSlices(r, b, outside, 1, 0); }, 1, 3);
}
