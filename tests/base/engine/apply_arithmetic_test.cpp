/*
 * These tests check Apply, which runs one operation, chosen by a code, over the elements of an
 * array in place. MakeArry builds the array from a list, the operands go in by address, and
 * Elements copies the result out for comparison. An operand has the element type of the array,
 * except for OpRampFromDouble and OpTimesI, which take doubles. Several tests apply operations in
 * a row to the same array, so each expected list depends on the steps before it.
 */
#include "base/engine/arry_op.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

namespace {
const double kNan = std::nan("");
const double kInf = INFINITY;
} // namespace

TEST(ApplyArithmetic, RampRunsOnAcrossLines) {
  Arry a = MakeArry<int32_t>(ArrInt, {0, 0, 0, 0, 0, 0}, {2, 3});
  int32_t start = 5, step = 2;
  // The second row continues where the first ended, at 11; the ramp does not restart with each
  // line.
  a.Apply(OpRamp, &start, &step);
  EXPECT_EQ(Elements<int32_t>(a), (std::vector<int32_t>{5, 7, 9, 11, 13, 15}));

  // 8-bit ramps wrap; complex ramps run per part.
  Arry c = MakeArry<int8_t>(ArrChar, {0, 0, 0});
  int8_t cs = 120, cd = 5;
  c.Apply(OpRamp, &cs, &cd);
  // The third value would be 130, which wraps to 130 - 256 = -126.
  EXPECT_EQ(Elements<int8_t>(c), (std::vector<int8_t>{120, 125, -126}));
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{0, 0}, {0, 0}});
  ArrCplx zs{1, 2}, zd{0.5, -1};
  z.Apply(OpRamp, &zs, &zd);
  EXPECT_EQ(Elements<ArrCplx>(z), (std::vector<ArrCplx>{{1, 2}, {1.5, 1}}));
}

TEST(ApplyArithmetic, FillLinearAndRampFromDouble) {
  Arry a = MakeArry<double>(ArrDouble, {0, 0, 0, 0, 0});
  a.FillLinear(1, 2);
  // Both ends are included: five elements have four steps of (2 - 1) / 4 = 0.25.
  EXPECT_EQ(Elements<double>(a), (std::vector<double>{1, 1.25, 1.5, 1.75, 2}));
  Arry one = MakeArry<double>(ArrDouble, {9});
  // With a single element there is no step to compute, and it takes the start value.
  one.FillLinear(3, 7);
  EXPECT_EQ(Elements<double>(one), (std::vector<double>{3}));

  // Conversions: char keeps the low byte of the truncated value, ints truncate
  // toward zero, complex gets (value, 0).
  double start = -1.5, step = 150.25;
  Arry c = MakeArry<int8_t>(ArrChar, {0, 0, 0});
  c.Apply(OpRampFromDouble, &start, &step);
  // The exact values are -1.5, 148.75 and 299. After truncation the low byte gives 148 - 256 =
  // -108 and 299 - 256 = 43.
  EXPECT_EQ(Elements<int8_t>(c), (std::vector<int8_t>{-1, -108, 43})); // -1, 148, 299
  Arry i = MakeArry<int32_t>(ArrInt, {0, 0});
  i.Apply(OpRampFromDouble, &start, &step);
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{-1, 148}));
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{7, 7}});
  z.Apply(OpRampFromDouble, &start, &step);
  EXPECT_EQ(Elements<ArrCplx>(z), (std::vector<ArrCplx>{{-1.5, 0}}));
}

TEST(ApplyArithmetic, IntegerArithmeticWraps) {
  Arry i = MakeArry<int32_t>(ArrInt, {INT_MAX, INT_MIN, 7, -7});
  int32_t one = 1;
  i.Apply(OpAdd, &one);
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{INT_MIN, INT_MIN + 1, 8, -6}));
  int32_t big = 65536;
  i.Apply(OpMultiply, &big);
  // Only the low 32 bits remain: INT_MIN * 65536 gives 0, and (INT_MIN + 1) * 65536 gives 65536.
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{0, 65536, 524288, -393216}));

  Arry c = MakeArry<int8_t>(ArrChar, {127, -128, 100});
  int8_t two = 2;
  c.Apply(OpMultiply, &two);
  // 254, -256 and 200 wrap to -2, 0 and -56.
  EXPECT_EQ(Elements<int8_t>(c), (std::vector<int8_t>{-2, 0, -56}));
  int8_t m = 100;
  c.Apply(OpSubtract, &m);
  // The last one is -56 - 100 = -156, which wraps to 100.
  EXPECT_EQ(Elements<int8_t>(c), (std::vector<int8_t>{-102, -100, 100}));
}

TEST(ApplyArithmetic, IntegerDivisionTruncatesAndNeverTraps) {
  Arry i = MakeArry<int32_t>(ArrInt, {7, -7, INT_MIN, 0});
  int32_t three = 3;
  i.Apply(OpDivide, &three);
  // -7 / 3 is -2, not -3, as the quotient is cut toward zero.
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{2, -2, INT_MIN / 3, 0}));

  // Division and remainder by zero leave the elements; INT_MIN / -1 wraps.
  Arry j = MakeArry<int32_t>(ArrInt, {7, INT_MIN});
  int32_t zero = 0, minus = -1;
  j.Apply(OpDivide, &zero);
  j.Apply(OpRemainder, &zero);
  EXPECT_EQ(Elements<int32_t>(j), (std::vector<int32_t>{7, INT_MIN}));
  // The quotient of INT_MIN and -1 does not fit into 32 bits and can trap on common processors, so
  // it needs a path of its own; the same holds for the remainder below.
  j.Apply(OpDivide, &minus);
  EXPECT_EQ(Elements<int32_t>(j), (std::vector<int32_t>{-7, INT_MIN}));
  j.Apply(OpRemainder, &minus);
  EXPECT_EQ(Elements<int32_t>(j), (std::vector<int32_t>{0, 0}));

  Arry k = MakeArry<int32_t>(ArrInt, {7, -7, 0});
  int32_t twenty = 20;
  k.Apply(OpDivideInto, &twenty); // 20 / x; a zero element stays
  EXPECT_EQ(Elements<int32_t>(k), (std::vector<int32_t>{2, -2, 0}));
  Arry r = MakeArry<int32_t>(ArrInt, {7, -7});
  r.Apply(OpRemainder, &three);
  // The remainder takes the sign of the element, not that of the divisor.
  EXPECT_EQ(Elements<int32_t>(r), (std::vector<int32_t>{1, -1}));
}

TEST(ApplyArithmetic, FloatOperations) {
  Arry f = MakeArry<float>(ArrFloat, {1, 2, -4});
  float s = 2;
  f.Apply(OpDivideInto, &s);
  EXPECT_EQ(Elements<float>(f), (std::vector<float>{2, 1, -0.5f}));
  f.Apply(OpSubtractFrom, &s);
  // Operand minus element, on the results of the step before: 2 - 2, 2 - 1 and 2 + 0.5.
  EXPECT_EQ(Elements<float>(f), (std::vector<float>{0, 1, 2.5f}));
  float zero = 0;
  // Floating-point elements are divided by zero as IEEE defines it, 0 / 0 being NaN and 1 / 0
  // infinity, whereas integers stay as they are.
  f.Apply(OpDivide, &zero);
  EXPECT_TRUE(std::isnan(Elements<float>(f)[0]));
  EXPECT_EQ(Elements<float>(f)[1], INFINITY);

  Arry d = MakeArry<double>(ArrDouble, {7.5, -7.5});
  double two = 2;
  d.Apply(OpRemainder, &two);
  EXPECT_EQ(Elements<double>(d), (std::vector<double>{1.5, -1.5}));
}

TEST(ApplyArithmetic, ClampsKeepNan) {
  Arry d = MakeArry<double>(ArrDouble, {1, 5, kNan});
  double three = 3;
  d.Apply(OpAtLeast, &three);
  auto e = Elements<double>(d);
  EXPECT_EQ(e[0], 3);
  EXPECT_EQ(e[1], 5);
  // NaN is unequal to itself, so it cannot be part of a compared vector and is checked separately.
  EXPECT_TRUE(std::isnan(e[2]));
  d.Apply(OpAtMost, &three);
  e = Elements<double>(d);
  EXPECT_EQ(e[1], 3);
  EXPECT_TRUE(std::isnan(e[2]));

  Arry m = MakeArry<double>(ArrDouble, {-1, 0, 2, -5, kNan});
  m.Apply(OpMagnitudeAtLeast, &three);
  e = Elements<double>(m);
  // The limit applies to the absolute value and the sign is kept: -1 becomes -3. Zero counts as
  // positive and becomes 3, and -5 is already large enough.
  EXPECT_EQ(std::vector<double>(e.begin(), e.begin() + 4), (std::vector<double>{-3, 3, 3, -5}));
  EXPECT_TRUE(std::isnan(e[4]));
  Arry n = MakeArry<int32_t>(ArrInt, {-5, 2, 7});
  int32_t i3 = 3;
  n.Apply(OpMagnitudeAtMost, &i3);
  EXPECT_EQ(Elements<int32_t>(n), (std::vector<int32_t>{-3, 2, 3}));
}

TEST(ApplyArithmetic, LogarithmsAndReciprocalWithReplacement) {
  Arry d = MakeArry<double>(ArrDouble, {100, 0, -1, kNan});
  double minf = -kInf;
  // Zero and negative elements get the replacement, but a NaN element stays NaN.
  d.Apply(OpLog10Or, &minf);
  auto e = Elements<double>(d);
  EXPECT_EQ(e[0], 2);
  EXPECT_EQ(e[1], -kInf);
  EXPECT_EQ(e[2], -kInf);
  EXPECT_TRUE(std::isnan(e[3]));

  Arry i = MakeArry<int32_t>(ArrInt, {1000, 99, 0});
  int32_t rep = -9;
  i.Apply(OpLog10Or, &rep);
  // The logarithm of 99 is about 1.996 and is cut to 1.
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{3, 1, -9}));

  Arry r = MakeArry<int32_t>(ArrInt, {1, -1, 4, 0});
  i.Apply(OpReciprocalOr, &rep);
  r.Apply(OpReciprocalOr, &rep);
  // 1 / 4 is cut to 0; only the division by zero gives the replacement.
  EXPECT_EQ(Elements<int32_t>(r), (std::vector<int32_t>{1, -1, 0, -9}));

  Arry z = MakeArry<ArrCplx>(ArrComplex, {{0, 2}, {0, 0}});
  ArrCplx zr{7, 8};
  z.Apply(OpReciprocalOr, &zr);
  // 1 / (2i) = -0.5i. The replacement is used only when both parts are zero.
  EXPECT_EQ(Elements<ArrCplx>(z), (std::vector<ArrCplx>{{0, -0.5}, {7, 8}}));

  Arry l = MakeArry<ArrCplx>(ArrComplex, {{-1, 0}});
  // Complex logarithms accept a negative real number: ln(-1) is i times pi, so the replacement is
  // not used.
  l.Apply(OpLnOr, &zr);
  EXPECT_DOUBLE_EQ(Elements<ArrCplx>(l)[0].re, 0);
  EXPECT_DOUBLE_EQ(Elements<ArrCplx>(l)[0].im, M_PI);
}

TEST(ApplyArithmetic, ComplexRulesLookAtTheOperandsImaginaryPart) {
  // Each case applies op to the single element x with the operand s. The at-least and at-most
  // cases fit a comparison by absolute value: 1+i has about 1.41, is below the 2 of 2i and is
  // replaced as a whole, while 3 is not. The remainder is taken part by part, and
  // OpMagnitudeAtLeast leaves complex elements alone.
  struct Case {
    int32_t op;
    ArrCplx x, s, want;
  } cases[] = {
      {OpAdd, {1, -0.0}, {2, 0}, {3, -0.0}}, // imaginary 0 is not added
      {OpAdd, {1, 2}, {2, 3}, {3, 5}},
      {OpSubtract, {1, 2}, {2, 3}, {-1, -1}},
      {OpMultiply, {1, 2}, {3, 0}, {3, 6}},
      {OpMultiply, {1, 2}, {3, 4}, {-5, 10}},
      {OpDivide, {-5, 10}, {3, 4}, {1, 2}},
      {OpDivide, {4, 2}, {2, 0}, {2, 1}},
      {OpDivideInto, {3, 4}, {-5, 10}, {1, 2}},
      {OpSubtractFrom, {1, 2}, {5, 5}, {4, 3}},
      {OpAtLeast, {1, 1}, {0, 2}, {0, 2}},
      {OpAtLeast, {3, 0}, {0, 2}, {3, 0}},
      {OpAtMost, {3, 0}, {0, 2}, {0, 2}},
      {OpRemainder, {7.5, -7.5}, {2, 2}, {1.5, -1.5}},
      {OpMagnitudeAtLeast, {1, 1}, {5, 5}, {1, 1}},
  };
  for (const Case &c : cases) {
    Arry z = MakeArry<ArrCplx>(ArrComplex, {c.x});
    ArrCplx s = c.s;
    z.Apply(c.op, &s);
    const ArrCplx got = Elements<ArrCplx>(z)[0];
    EXPECT_EQ(got.re, c.want.re) << c.op;
    EXPECT_EQ(got.im, c.want.im) << c.op;
    // 0.0 and -0.0 compare equal, so only the sign bit shows whether an imaginary zero was added
    // to the element.
    EXPECT_EQ(std::signbit(got.im), std::signbit(c.want.im)) << c.op;
  }
  // A divisor with a NaN part gives NaN in both parts.
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{1, 1}});
  ArrCplx bad{kNan, 1};
  z.Apply(OpDivide, &bad);
  EXPECT_TRUE(std::isnan(Elements<ArrCplx>(z)[0].re) && std::isnan(Elements<ArrCplx>(z)[0].im));
}

TEST(ApplyArithmetic, TimesIOnComplexOnly) {
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{1, 2}});
  double one = 1, two = 2;
  // Multiplies by i times the operand: (1 + 2i) * i = -2 + i, and the second call gives (-2 + i) *
  // 2i = -2 - 4i.
  z.Apply(OpTimesI, &one);
  EXPECT_EQ(Elements<ArrCplx>(z), (std::vector<ArrCplx>{{-2, 1}}));
  z.Apply(OpTimesI, &two);
  EXPECT_EQ(Elements<ArrCplx>(z), (std::vector<ArrCplx>{{-2, -4}}));
  Arry d = MakeArry<double>(ArrDouble, {1, 2});
  // A real element cannot hold the result, so the array stays as it is.
  d.Apply(OpTimesI, &two);
  EXPECT_EQ(Elements<double>(d), (std::vector<double>{1, 2}));
}

TEST(ApplyArithmetic, ViewsOnlyChangeTheirElements) {
  // Column 1 of a 3x3 block (a collapsed inner record: strided lines), and a
  // sub-range of every other row.
  ViewArry a(MakeArry<double>(ArrDouble, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 3}));
  a.Collapse(1, 1);
  double s = 4;
  a.Apply(OpAssign, &s);
  // Elements returns the whole 3x3 block, so writes outside the view would show up.
  EXPECT_EQ(Elements<double>(a), (std::vector<double>{0, 4, 0, 0, 4, 0, 0, 4, 0}));
  ViewArry b(MakeArry<double>(ArrDouble, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 3}));
  b.SubRange(0, 0, 2, 2);
  // Together the two ranges pick columns 1 and 2 of rows 0 and 2.
  b.SubRange(1, 1, 2, 1);
  double one = 1;
  b.Apply(OpAdd, &one);
  EXPECT_EQ(Elements<double>(b), (std::vector<double>{0, 1, 1, 0, 0, 0, 0, 1, 1}));
  // Clears through the view. The other elements were zero before, so the whole block is zero
  // again.
  b.SetZero();
  EXPECT_EQ(Elements<double>(b), (std::vector<double>(9, 0.0)));
}

TEST(ApplyArithmetic, ForEachVisitsInOrder) {
  Arry a = MakeArry<int32_t>(ArrInt, {1, 2, 3, 4}, {2, 2});
  // Only a lambda without captures converts to the plain function pointer needed here, so the list
  // has to be static. It is cleared because it outlives a single run of the test.
  static std::vector<int32_t> seen;
  seen.clear();
  auto visit = +[](void *p) { seen.push_back(*static_cast<int32_t *>(p)); };
  a.Apply(OpForEach, reinterpret_cast<void *>(visit));
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4}));
  int32_t add = 10;
  auto with = +[](void *p, void *d) { *static_cast<int32_t *>(p) += *static_cast<int32_t *>(d); };
  // The callback gets the address of the element and, as its second argument, the operand pointer
  // unchanged.
  a.Apply(OpForEachWith, reinterpret_cast<void *>(with), &add);
  EXPECT_EQ(Elements<int32_t>(a), (std::vector<int32_t>{11, 12, 13, 14}));
}

TEST(ApplyArithmetic, UnknownCodesAndTypesDoNothing) {
  Arry a = MakeArry<double>(ArrDouble, {1, 2});
  double s = 5;
  // Two valid operands are passed, so a code that was carried out by mistake would change the
  // elements instead of failing on a null pointer.
  for (int32_t op : {24, 25, 29, 37, 999, 1014, 1019, 1034, 1039, 1060, -1})
    a.Apply(op, &s, &s);
  EXPECT_EQ(Elements<double>(a), (std::vector<double>{1, 2}));
}
