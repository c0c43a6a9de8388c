/*
 * Checks Arry::Apply with the operation codes that reduce an array to one value or position,
 * written through the caller's pointer. Sums and products continue from the value already there,
 * extremes overwrite it unless the view is empty, and position searches leave it alone when no
 * element can be compared. A second pointer carries the threshold for OpMinAbove and OpMaxBelow.
 */
#include "base/engine/arry_op.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

namespace {
const double kNan = std::nan("");
} // namespace

TEST(ApplyReductions, SumAndProductInTheElementType) {
  Arry i = MakeArry<int32_t>(ArrInt, {INT_MAX, 2, 3}, {3});
  int32_t sum = 0, prod = 1;
  i.Apply(OpSum, &sum);
  i.Apply(OpProduct, &prod);
  EXPECT_EQ(sum, INT_MIN + 4); // wraps
  // Unsigned multiplication wraps by definition, where signed overflow would be undefined.
  EXPECT_EQ(prod, static_cast<int32_t>(static_cast<uint32_t>(INT_MAX) * 6u));
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{1, 2}, {3, 4}});
  // The start value counts: 10 + 1 + 3 = 14. The product is (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i.
  ArrCplx zs{10, 0}, zp{1, 0};
  z.Apply(OpSum, &zs);
  z.Apply(OpProduct, &zp);
  EXPECT_EQ(zs, (ArrCplx{14, 6}));
  EXPECT_EQ(zp, (ArrCplx{-5, 10}));
}

TEST(ApplyReductions, MinMaxSkipNanAndUseTheStartValues) {
  Arry d = MakeArry<double>(ArrDouble, {kNan, 4, -2});
  double r = 0;
  d.Apply(OpMin, &r);
  EXPECT_EQ(r, -2);
  d.Apply(OpMax, &r);
  EXPECT_EQ(r, 4);

  struct Case {
    ArryType type;
    int32_t op;
    double want;
  } cases[] = {
      {ArrDouble, OpMin, 1.797693e308},    {ArrDouble, OpMax, -1.797693e308},
      {ArrLongDouble, OpMin, DBL_MAX},     {ArrLongDouble, OpMax, -DBL_MAX},
      {ArrDouble, OpMinAbs, 1.797693e308}, {ArrDouble, OpMaxAbs, 2.2250738585072014e-308},
  };
  for (const Case &c : cases) {
    // With nothing but NaN no element replaces the start value, so the result shows it in place of
    // the caller's 0.
    Arry a = MakeArry<double>(c.type, {kNan, kNan}, {2});
    double v = 0;
    a.Apply(c.op, &v);
    EXPECT_EQ(v, c.want) << int(c.type) << " " << c.op;
  }
  Arry f = MakeArry<float>(ArrFloat, {NAN});
  float fv = 0;
  f.Apply(OpMin, &fv);
  EXPECT_EQ(fv, 3.4028235e38f);
  f.Apply(OpMaxAbs, &fv);
  EXPECT_EQ(fv, 1.1754944e-38f);
}

TEST(ApplyReductions, AbsoluteExtremesAndComplexMagnitudes) {
  Arry d = MakeArry<double>(ArrDouble, {3, -7, 1, -1});
  double v = 0;
  d.Apply(OpMaxAbs, &v);
  EXPECT_EQ(v, 7);
  d.Apply(OpMinAbs, &v);
  EXPECT_EQ(v, 1);
  // The most negative integer keeps its sign.
  Arry c = MakeArry<int8_t>(ArrChar, {5, -128});
  int8_t cv = 0;
  c.Apply(OpMaxAbs, &cv);
  // -128 has no positive counterpart in a char, so it loses the maximum to 5 and wins the minimum
  // below.
  EXPECT_EQ(cv, 5);
  c.Apply(OpMinAbs, &cv);
  EXPECT_EQ(cv, -128);
  // Complex: whole elements by squared magnitude; the first of equal wins; a
  // NaN part never replaces.
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{0, 2}, {2, 0}, {kNan, 0}, {3, 4}, {0.5, 0}});
  ArrCplx zv{};
  z.Apply(OpMax, &zv);
  EXPECT_EQ(zv, (ArrCplx{3, 4}));
  z.Apply(OpMinAbs, &zv);
  EXPECT_EQ(zv, (ArrCplx{0.5, 0}));
  // A NaN in the first element is never displaced, because comparisons with its squared magnitude
  // are false.
  Arry zn = MakeArry<ArrCplx>(ArrComplex, {{1, kNan}, {3, 4}});
  zn.Apply(OpMax, &zv);
  EXPECT_EQ(zv.re, 1);
  // An empty view leaves the result.
  ViewArry e(MakeArry<double>(ArrDouble, {1, 2}));
  e.SubRange(0, 0, 0, 1);
  v = 42;
  e.Apply(OpMin, &v);
  EXPECT_EQ(v, 42);
}

TEST(ApplyReductions, ThresholdExtremes) {
  Arry d = MakeArry<double>(ArrDouble, {-1, 0, 3, 2, kNan});
  double v = 0, zero = 0;
  // Only 3 and 2 lie above 0, and the smaller is taken.
  d.Apply(OpMinAbove, &v, &zero);
  EXPECT_EQ(v, 2);
  double big = 1.797693e308;
  d.Apply(OpMaxBelow, &v, &big);
  EXPECT_EQ(v, 3);
  Arry n = MakeArry<double>(ArrDouble, {-1, 0, -3});
  n.Apply(OpMinAbove, &v, &zero);
  // No element is above 0, and the 3 left from the call before is replaced by 0.
  EXPECT_EQ(v, 0);
  Arry i = MakeArry<int32_t>(ArrInt, {5, 1, 9, 3});
  int32_t iv = 0, t = 4;
  i.Apply(OpMaxBelow, &iv, &t);
  EXPECT_EQ(iv, 3);
  i.Apply(OpMinAbove, &iv, &t);
  EXPECT_EQ(iv, 5);
}

TEST(ApplyReductions, PositionsPerLineTheLastLineWins) {
  Arry a = MakeArry<double>(ArrDouble, {1, 5, 5, 2});
  int32_t pos = -1;
  a.Apply(OpArgMax, &pos);
  // Of the equal values at positions 1 and 2 the first counts.
  EXPECT_EQ(pos, 1);
  Arry nan = MakeArry<double>(ArrDouble, {kNan, kNan});
  pos = -1;
  nan.Apply(OpArgMax, &pos);
  EXPECT_EQ(pos, -1);
  Arry lead = MakeArry<double>(ArrDouble, {kNan, 3, 1, kNan, 1});
  lead.Apply(OpArgMin, &pos);
  EXPECT_EQ(pos, 2);
  Arry m = MakeArry<int32_t>(ArrInt, {9, 1, 5, 3, 2, 0}, {2, 3});
  m.Apply(OpArgMin, &pos);
  EXPECT_EQ(pos, 2); // line 2's minimum; line 1's position 1 is overwritten
  // Position 0 holds the largest element of either line, 9 and 3.
  m.Apply(OpFindFirstWhere + int32_t{PredMax}, &pos);
  EXPECT_EQ(pos, 0);
}

TEST(ApplyReductions, TypeCodesOutsideTheTableThrowForExtremes) {
  // The type code is changed to 9 after the base was built as double. A derived destructor's body
  // runs before the base destructor, so ~Arry sees ArrDouble again.
  struct Bad : Arry {
    Bad() : Arry(ArrDouble, 2u) { type = 9; }
    ~Bad() { type = ArrDouble; }
  } bad;
  double v = 0;
  for (int32_t op : {OpMin, OpMax, OpMinAbove, OpMaxBelow, OpMinAbs, OpMaxAbs, OpRampFromDouble}) {
    try {
      bad.Apply(op, &v, &v);
      ADD_FAILURE() << op;
    } catch (const ArryError &e) {
      EXPECT_EQ(e.Code(), 8);
      EXPECT_EQ(e.Value(), 9);
    }
  }
  // A sum skips the unknown type without throwing; an escaping exception would fail the test.
  bad.Apply(OpSum, &v); // nothing
}
