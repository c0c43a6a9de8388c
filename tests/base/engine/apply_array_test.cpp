/*
 * Tests for the calls that combine a target array with a source array element by element:
 * ApplyArray with an operation code, SetValues for plain assignment and ForEachPair with a
 * caller's function. The tests build small arrays, change the target in place and compare its
 * block through Elements. Several reuse a target, so the order of their calls matters: a later
 * expectation starts from the earlier result.
 */
#include "base/engine/arry_op.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs fn on the pair and requires an ArryError with this code and value. Returning normally is
// recorded as a failure. fn is a plain function pointer, so a lambda passed here cannot capture
// anything.
void ExpectArryError(int code, int value, void (*fn)(Arry &, const Arry &), Arry &t,
                     const Arry &s) {
  try {
    fn(t, s);
    ADD_FAILURE() << "no error";
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.Value(), value);
  }
}

} // namespace

TEST(ApplyArray, BroadcastsOverLeadingDimensions) {
  Arry t = MakeArry<double>(ArrDouble, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}, {3, 4});
  Arry s = MakeArry<double>(ArrDouble, {1, 2, 3, 4});
  // The four source values are used again for each of the three lines, so the last line becomes
  // 20+1, 21+2, 22+3 and 23+4.
  Arry::ApplyArray(t, OpAdd, s);
  EXPECT_EQ(Elements<double>(t), (std::vector<double>{1, 3, 5, 7, 11, 13, 15, 17, 21, 23, 25, 27}));
}

TEST(ApplyArray, ShapeAndTypeErrorsBeforeAnyChange) {
  Arry line = MakeArry<double>(ArrDouble, {1, 2, 3, 4});
  Arry grid = MakeArry<double>(ArrDouble, std::initializer_list<double>(), {3, 4});
  Arry three = MakeArry<double>(ArrDouble, {1, 2, 3});
  auto add = [](Arry &t, const Arry &s) { Arry::ApplyArray(t, OpAdd, s); };
  // Code 10 reports shapes that do not fit, with a one-based dimension number as the value. A
  // source with more dimensions than its target fails, and so does 4 against 3 in dimension 2 of
  // grid.
  ExpectArryError(10, 2, add, line, grid);
  ExpectArryError(10, 2, add, grid, three);
  // A count of 1 is never stretched.
  Arry one = MakeArry<double>(ArrDouble, {5});
  ExpectArryError(10, 1, add, line, one);
  // Collapsed records count in the position: record 3 of a 2x(fixed)x4 view.
  ViewArry v(MakeArry<double>(ArrDouble, std::initializer_list<double>(), {2, 2, 4}));
  v.Collapse(1, 0);
  ExpectArryError(10, 3, add, v, three);

  Arry z = MakeArry<ArrCplx>(ArrComplex, {{1, 2}, {3, -4}});
  Arry d = MakeArry<double>(ArrDouble, {9, 9});
  auto assign = [](Arry &t, const Arry &s) { t.SetValues(s); };
  // Plain assignment refuses a complex source for a real target, and d still holding 9, 9 shows
  // that nothing was written first. One part has to be asked for with OpRealPart or OpImagPart.
  ExpectArryError(8, 6, assign, d, z);
  EXPECT_EQ(Elements<double>(d), (std::vector<double>{9, 9}));
  Arry::ApplyArray(d, OpRealPart, z);
  EXPECT_EQ(Elements<double>(d), (std::vector<double>{1, 3}));
  Arry::ApplyArray(d, OpImagPart, z);
  EXPECT_EQ(Elements<double>(d), (std::vector<double>{2, -4}));
  Arry c = MakeArry<int8_t>(ArrChar, {0, 0});
  Arry big = MakeArry<ArrCplx>(ArrComplex, {{300.7, 0}, {-1.5, 0}});
  // 300.7 is cut to 300, of which a char keeps the low byte, 300 - 256 = 44; -1.5 is cut toward
  // zero to -1.
  Arry::ApplyArray(c, OpRealPart, big);
  EXPECT_EQ(Elements<int8_t>(c), (std::vector<int8_t>{44, -1}));
}

TEST(ApplyArray, ConversionsOnAssignment) {
  Arry c = MakeArry<int8_t>(ArrChar, {0, 0, 0});
  Arry d = MakeArry<double>(ArrDouble, {1.7, -1.7, 300.0});
  c.SetValues(d);
  EXPECT_EQ(Elements<int8_t>(c), (std::vector<int8_t>{1, -1, 44}));
  Arry i = MakeArry<int32_t>(ArrInt, {0, 0, 0});
  Arry huge = MakeArry<double>(ArrDouble, {1e300, -1e300, NAN});
  i.SetValues(huge); // defined: clamped, NaN gives 0
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{INT32_MAX, INT32_MIN, 0}));
  Arry back = MakeArry<double>(ArrDouble, {0, 0, 0});
  back.SetValues(c);
  EXPECT_EQ(Elements<double>(back), (std::vector<double>{1, -1, 44}));
  Arry f = MakeArry<float>(ArrFloat, {0});
  // 16777217 is 2^24 + 1, which needs one bit more than a float's significand has, so it rounds to
  // 16777216.
  Arry l = MakeArry<int32_t>(ArrLong, {16777217});
  f.SetValues(l);
  EXPECT_EQ(Elements<float>(f)[0], 16777216.0f);
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{5, 5}});
  // A real source sets both parts: the old imaginary 5 becomes 0.
  z.SetValues(l);
  EXPECT_EQ(Elements<ArrCplx>(z)[0], (ArrCplx{16777217, 0}));
}

TEST(ApplyArray, OperationTable) {
  // Each row gives target, source and expected target. OpDivideInto divides the source by the
  // target, 1/2 and 2/4. In the rows with NaN the target is kept, whether the NaN is its own or
  // the source's. The magnitude limits keep the target's sign: -1 raised to magnitude 3 gives -3,
  // while 0 gives 3.
  struct Case {
    int32_t op;
    std::vector<double> t, s, want;
  } cases[] = {
      {OpSubtract, {5, 5}, {1, 2}, {4, 3}},
      {OpMultiply, {5, 5}, {1, 2}, {5, 10}},
      {OpDivide, {5, 5}, {2, 0}, {2.5, INFINITY}},
      {OpDivideInto, {2, 4}, {1, 2}, {0.5, 0.5}},
      {OpAtLeast, {1, 5, NAN}, {3, 3, 3}, {3, 5, NAN}},
      {OpAtMost, {1, 5, 2}, {3, 3, NAN}, {1, 3, 2}},
      {OpRemainder, {7.5}, {2}, {1.5}},
      {OpMagnitudeAtLeast, {-1, 0, 2, -5}, {3, 3, 3, 3}, {-3, 3, 3, -5}},
      {OpMagnitudeAtMost, {-5, 2}, {3, 3}, {-3, 2}},
      {OpSum, {1, 2}, {3, 4}, {1, 2}}, // no effect here
  };
  for (const Case &c : cases) {
    Arry t(ArrDouble, static_cast<uint32_t>(c.t.size()));
    Arry s(ArrDouble, static_cast<uint32_t>(c.s.size()));
    std::memcpy(t.Data(), c.t.data(), c.t.size() * 8);
    std::memcpy(s.Data(), c.s.data(), c.s.size() * 8);
    Arry::ApplyArray(t, c.op, s);
    const auto got = Elements<double>(t);
    for (size_t k = 0; k < got.size(); ++k) {
      // NaN never equals itself, so it needs its own check.
      if (std::isnan(c.want[k]))
        EXPECT_TRUE(std::isnan(got[k])) << c.op;
      else
        EXPECT_EQ(got[k], c.want[k]) << c.op << " at " << k;
    }
  }
}

TEST(ApplyArray, IntegerAndComplexTargets) {
  Arry i = MakeArry<int32_t>(ArrInt, {7, -7, INT32_MAX, 9});
  Arry three = MakeArry<int32_t>(ArrInt, {3, 3, 1, 0});
  // The remainder takes the sign of the target, so -7 % 3 is -1.
  Arry::ApplyArray(i, OpRemainder, three);
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{1, -1, 0, 9})); // % 0 leaves 9
  Arry j = MakeArry<int32_t>(ArrInt, {INT32_MAX, 8});
  Arry k = MakeArry<int8_t>(ArrChar, {1, -3});
  Arry::ApplyArray(j, OpAdd, k);
  // INT32_MAX + 1 wraps to INT32_MIN. The division below starts from these values, and 5 / -3 is
  // cut toward zero to -1.
  EXPECT_EQ(Elements<int32_t>(j), (std::vector<int32_t>{INT32_MIN, 5}));
  Arry::ApplyArray(j, OpDivide, k);
  EXPECT_EQ(Elements<int32_t>(j), (std::vector<int32_t>{INT32_MIN, -1}));

  // Real source into complex: add to the real part, multiply both parts.
  Arry seven = MakeArry<int32_t>(ArrInt, {7});
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{1, 2}});
  Arry::ApplyArray(z, OpAdd, seven);
  EXPECT_EQ(Elements<ArrCplx>(z)[0], (ArrCplx{8, 2}));
  Arry w = MakeArry<ArrCplx>(ArrComplex, {{1, 2}});
  Arry::ApplyArray(w, OpMultiply, seven);
  EXPECT_EQ(Elements<ArrCplx>(w)[0], (ArrCplx{7, 14}));
  Arry::ApplyArray(w, OpAtLeast, seven); // real source: nothing
  EXPECT_EQ(Elements<ArrCplx>(w)[0], (ArrCplx{7, 14}));
  Arry zs = MakeArry<ArrCplx>(ArrComplex, {{0, 1}});
  // (7 + 14i) * i = -14 + 7i.
  Arry::ApplyArray(w, OpMultiply, zs);
  EXPECT_EQ(Elements<ArrCplx>(w)[0], (ArrCplx{-14, 7}));
  // 7 / (-14 + 7i) = 7 * (-14 - 7i) / 245, which gives -98/245 and -49/245.
  Arry::ApplyArray(w, OpDivideInto, seven); // (7, 0) / (-14, 7)
  EXPECT_DOUBLE_EQ(Elements<ArrCplx>(w)[0].re, -0.4);
  EXPECT_DOUBLE_EQ(Elements<ArrCplx>(w)[0].im, -0.2);
}

TEST(ApplyArray, RoundToInt) {
  Arry i = MakeArry<int32_t>(ArrInt, {9, 9, 9});
  Arry d = MakeArry<double>(ArrDouble, {2.5, -2.5, 0.49});
  // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
  Arry::ApplyArray(i, OpRoundToInt, d);
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{3, -2, 0}));
  Arry from = MakeArry<int32_t>(ArrInt, {1, 2, 3});
  Arry::ApplyArray(i, OpRoundToInt, from); // integer source: nothing
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{3, -2, 0}));
  // A smaller target gets the int converted, never four bytes.
  Arry c = MakeArry<int8_t>(ArrChar, {0, 0, 0});
  Arry::ApplyArray(c, OpRoundToInt, d);
  EXPECT_EQ(Elements<int8_t>(c), (std::vector<int8_t>{3, -2, 0}));
}

TEST(ApplyArray, SharedBlockIsWalkedInOrderWithoutACopy) {
  // Target elements 1..4 and source elements 0..3 of one block: each element
  // reads its left neighbour after that one was written, so the first value
  // runs through.
  Arry base = MakeArry<double>(ArrDouble, {1, 2, 3, 4, 5});
  ViewArry t(ArrDouble, 1, std::vector<uint32_t>{5}.data());
  ViewArry s(ArrDouble, 1, std::vector<uint32_t>{5}.data());
  t.SetDataBlock(base.Data());
  s.SetDataBlock(base.Data());
  // The arguments are dimension, first index, count and step.
  t.SubRange(0, 1, 4, 1);
  s.SubRange(0, 0, 4, 1);
  t.SetValues(s);
  EXPECT_EQ(Elements<double>(base), (std::vector<double>{1, 1, 1, 1, 1}));
  // Adding an array to itself doubles it.
  Arry::ApplyArray(base, OpAdd, base);
  EXPECT_EQ(Elements<double>(base), (std::vector<double>{2, 2, 2, 2, 2}));
}

TEST(ApplyArray, ForEachPairWalksTheSamePairs) {
  Arry t = MakeArry<double>(ArrDouble, {1, 2, 3, 4}, {2, 2});
  Arry s = MakeArry<ArrCplx>(ArrComplex, {{10, 1}, {20, 2}});
  // The two source elements serve both rows, so the imaginary parts 1 and 2 are added to 1, 2 and
  // again to 3, 4.
  Arry::ForEachPair(
      t,
      [](void *a, const void *b) {
        *static_cast<double *>(a) += static_cast<const ArrCplx *>(b)->im;
      },
      s); // a complex source is allowed here
  EXPECT_EQ(Elements<double>(t), (std::vector<double>{2, 4, 4, 6}));
  Arry three = MakeArry<double>(ArrDouble, {1, 2, 3});
  ExpectArryError(
      10, 2,
      [](Arry &a, const Arry &b) {
        Arry::ForEachPair(
            a, [](void *, const void *) {}, b);
      },
      t, three);
}
