/*
 * Checks the operations that build a new array from whole arrays: mapping a function, looking up
 * or interpolating by index, listing sorted or matching positions, joining two arrays and pairing
 * values into complex numbers. Sources are filled from literal values or by Filled, sometimes
 * narrowed to a view, and the result's type, counts and elements are compared with worked values.
 * Failing calls go through ExpectArryError, which also requires the result to be left empty.
 */
#include "base/array/arry.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<uint32_t> Counts(const Arry &a) {
  std::vector<uint32_t> c(a.Rank());
  a.GetCounts(c.data());
  return c;
}

// Runs f, expects an ArryError with code and value, and checks that result was emptied.
template <class F> void ExpectArryError(F f, Arry &result, int code, int value) {
  try {
    f();
    // This records the failure without throwing, so control goes on to the checks for emptiness
    // after the handler.
    ADD_FAILURE() << "no error, expected " << code;
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.Value(), value);
  }
  // These stand outside the handler so that they run whether or not the expected error came.
  EXPECT_EQ(result.Rank(), 0);
  EXPECT_EQ(result.Data(), nullptr);
}

Arry Filled(ArryType type, std::vector<uint32_t> counts, double start) {
  Arry a(type, static_cast<int>(counts.size()), counts.data());
  // The end value makes the step exactly one: six elements from 1 end at 1 + 6 - 1 = 6.
  a.FillLinear(start, start + a.Count() - 1);
  return a;
}

} // namespace

// The function takes and returns double, and the result is ArrDouble whatever the source type.
// Halving the char 27 therefore gives 13.5 and not 13.
TEST(CreateMapped, AppliesTheFunctionToEveryElementOfTheView) {
  Arry r;
  Arry::CreateMapped(r, ArrDouble, MakeArry<double>(ArrDouble, {-1.5, 1.5}), std::floor);
  EXPECT_EQ(r.Type(), ArrDouble);
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{-2, 1}));

  // Integer and float sources are read in their own type; a stepped view row-major.
  ViewArry x(MakeArry<int32_t>(ArrInt, {1, 4, 9, 16, 25, 36}, {2, 3}));
  // The arguments are dimension, start, count and step. Columns 0 and 2 remain, so the function
  // sees 1, 9, 16 and 36.
  x.SubRange(1, 0, 2, 2);
  Arry::CreateMapped(r, ArrInt, x, std::sqrt);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{2, 2}));
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{1, 3, 4, 6}));
  Arry::CreateMapped(r, ArrChar, MakeArry<int8_t>(ArrChar, {-8, 27}),
                     [](double v) { return v / 2; });
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{-4, 13.5}));
  Arry::CreateMapped(r, ArrFloat, MakeArry<float>(ArrFloat, {0.25f}), std::sqrt);
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{0.5}));
}

TEST(CreateMapped, RefusesATypeOfAnotherElementSize) {
  // Reading the char elements as doubles would run past them.
  Arry r = MakeArry<double>(ArrDouble, {1});
  const Arry x = MakeArry<int8_t>(ArrChar, {1, 2});
  ExpectArryError([&] { Arry::CreateMapped(r, ArrDouble, x, std::exp); }, r, 9, ArrDouble);
}

TEST(CreateIndexed, GathersOrInterpolates) {
  const Arry table = MakeArry<double>(ArrDouble, {10, 20, 30, 40});
  Arry r;
  Arry::CreateIndexed(r, 0, table, MakeArry<int32_t>(ArrInt, {3, 0}));
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{40, 10}));
  Arry::CreateIndexed(r, 2, table, MakeArry<double>(ArrDouble, {0.5, 2.25}));
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{15, 32.5}));
  // Mode 4: fractional positions of the query values in the table, as doubles.
  Arry::CreateIndexed(r, 4, MakeArry<int32_t>(ArrInt, {10, 20, 30, 40}),
                      MakeArry<int32_t>(ArrInt, {25, 10}));
  EXPECT_EQ(r.Type(), ArrDouble);
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{1.5, 0}));
  // Errors of the called operation pass through and leave the result empty.
  ExpectArryError([&] { Arry::CreateIndexed(r, 0, table, Filled(ArrInt, {2, 2}, 0)); }, r, 5, 2);
}

// Modes 0 and 1 return the source positions in ascending and descending order of value: for 30,
// 10, 20 the smallest is at 1, then 2, then 0. Modes from 1000 on list the positions where a
// predicate holds, so their result can be shorter than the source.
TEST(CreateIndexList, SortingPermutationsAndPredicatePositions) {
  struct Case {
    Arry source;
    int mode;
    std::vector<int32_t> want;
  } cases[] = {
      {MakeArry<double>(ArrDouble, {30, 10, 20}), 0, {1, 2, 0}},
      {MakeArry<double>(ArrDouble, {30, 10, 20}), 1, {0, 2, 1}},
      {MakeArry<double>(ArrDouble, {0, 5, 0, 7}), 1007, {1, 3}},
      {MakeArry<int32_t>(ArrInt, {-1, 5, -3}), 1009, {0, 2}},
  };
  for (const Case &c : cases) {
    Arry r;
    Arry::CreateIndexList(r, c.source, c.mode);
    EXPECT_EQ(r.Type(), ArrInt);
    EXPECT_EQ(Elements<int32_t>(r), c.want) << c.mode;
  }
  Arry r;
  ExpectArryError([&] { Arry::CreateIndexList(r, Filled(ArrDouble, {2, 2}, 0), 0); }, r, 7, 2);
}

// Mode 0 joins along the last dimension, so each result row is a row of a followed by the matching
// row of b. The leading counts must agree: 2 rows against 3 are refused, and so is a vector
// against a matrix.
TEST(CreateJoined, Concatenation) {
  const Arry a = MakeArry<double>(ArrDouble, {1, 2, 3, 4, 5, 6}, {2, 3});
  const Arry b = MakeArry<double>(ArrDouble, {7, 8, 9, 10}, {2, 2});
  Arry r;
  Arry::CreateJoined(r, a, 0, b);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{2, 5}));
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{1, 2, 3, 7, 8, 4, 5, 6, 9, 10}));
  // The result's view is the whole array again.
  EXPECT_EQ(r.Count(), 10u);
  ExpectArryError([&] { Arry::CreateJoined(r, a, 0, Filled(ArrDouble, {3, 3}, 0)); }, r, 5, 1);
  ExpectArryError([&] { Arry::CreateJoined(r, a, 0, Filled(ArrDouble, {6}, 0)); }, r, 5, 2);
}

// Mode 1 stacks along a leading dimension. Two arrays of equal rank gain a new dimension of 2,
// while an array one rank lower becomes one more slice of the other.
TEST(CreateJoined, Lamination) {
  const Arry a = Filled(ArrDouble, {2, 3}, 1);        // 1..6
  const Arry b = Filled(ArrDouble, {2, 3}, 11);       // 11..16
  const Arry big = Filled(ArrDouble, {4, 2, 3}, 101); // 101..124
  Arry r;
  Arry::CreateJoined(r, a, 1, b);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{2, 2, 3}));
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}));

  Arry::CreateJoined(r, big, 1, a);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{5, 2, 3}));
  std::vector<double> e = Elements<double>(r);
  EXPECT_EQ(e[0], 101);
  // The four slices of big take 4 * 6 = 24 elements, so a starts at index 24.
  EXPECT_EQ(e[23], 124);
  EXPECT_EQ(std::vector<double>(e.begin() + 24, e.end()), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  Arry::CreateJoined(r, a, 1, big);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{5, 2, 3}));
  e = Elements<double>(r);
  EXPECT_EQ(std::vector<double>(e.begin(), e.begin() + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // The order of the operands is kept, so the slice from a now comes first and shifts big by six
  // elements.
  EXPECT_EQ(e[6], 101);
  EXPECT_EQ(e[29], 124);
}

// Different last counts give code 10, and the other mismatches give code 5. In the last case the
// ranks are already 10, and stacking would need an eleventh dimension.
TEST(CreateJoined, LaminationErrors) {
  Arry r;
  struct Case {
    Arry first, second;
    int code, value;
  } cases[] = {
      {Filled(ArrDouble, {2, 3}, 0), Filled(ArrDouble, {2, 4}, 0), 10, 3}, // last counts
      {Filled(ArrDouble, {2, 3}, 0), Filled(ArrDouble, {3, 3}, 0), 5, 2},
      {Filled(ArrDouble, {4, 2, 3}, 0), Filled(ArrDouble, {3, 3}, 0), 5, 2},
      {Filled(ArrDouble, {3, 3}, 0), Filled(ArrDouble, {4, 2, 3}, 0), 5, 3},
      {Filled(ArrDouble, {3}, 0), Filled(ArrDouble, {1, 1, 3}, 0), 5, 1}, // ranks 1 apart at most
      {Filled(ArrDouble, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 0),
       Filled(ArrDouble, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 0), 5, 10},
  };
  for (Case &c : cases) {
    // Each failure empties r, so it is filled again before the next case.
    r = MakeArry<double>(ArrDouble, {1});
    ExpectArryError([&] { Arry::CreateJoined(r, c.first, 1, c.second); }, r, c.code, c.value);
  }
}

TEST(CreateJoined, ResultTakesTheHigherTypeAndReadsViews) {
  const Arry i = MakeArry<int32_t>(ArrInt, {1, 2});
  const Arry z = MakeArry<ArrCplx>(ArrComplex, {{3, 4}});
  Arry r;
  Arry::CreateJoined(r, i, 0, z);
  EXPECT_EQ(r.Type(), ArrComplex);
  // The ints are widened to the complex type with an imaginary part of 0 before they are joined.
  EXPECT_EQ(Elements<ArrCplx>(r), (std::vector<ArrCplx>{{1, 0}, {2, 0}, {3, 4}}));
  // A column slice laminated with a stepped view.
  ViewArry col(Filled(ArrDouble, {3, 2}, 1)); // rows {1,2},{3,4},{5,6}
  col.Collapse(1, 0);                         // 1, 3, 5
  ViewArry step(Filled(ArrChar, {6}, 10));
  step.SubRange(0, 0, 3, 2); // 10, 12, 14
  // The collapsed column counts as rank 1, like the stepped vector, so the two are stacked into
  // two rows of three. The char elements are converted to double.
  Arry::CreateJoined(r, col, 1, step);
  EXPECT_EQ(r.Type(), ArrDouble);
  EXPECT_EQ(Elements<double>(r), (std::vector<double>{1, 3, 5, 10, 12, 14}));
}

// An array or a single double is passed by address in the same place, so the last argument must
// say which it is: 0 for two arrays, 1 when the first is a scalar, 2 when the second is, 3 for two
// scalars. The argument before it selects real and imaginary parts (0) or magnitude and phase (1).
TEST(CreateComplex, PairKindsAndForms) {
  const Arry re = MakeArry<double>(ArrDouble, {1, 2});
  const Arry im = MakeArry<double>(ArrDouble, {-1, 5});
  const double three = 3, two = 2, quarter = M_PI / 2;
  Arry r;
  Arry::CreateComplex(r, &re, &three, 0, 2);
  EXPECT_EQ(r.Type(), ArrComplex);
  EXPECT_EQ(Elements<ArrCplx>(r), (std::vector<ArrCplx>{{1, 3}, {2, 3}}));
  Arry::CreateComplex(r, &three, &re, 0, 1);
  EXPECT_EQ(Elements<ArrCplx>(r), (std::vector<ArrCplx>{{3, 1}, {3, 2}}));
  Arry::CreateComplex(r, &re, &im, 0, 0);
  EXPECT_EQ(Elements<ArrCplx>(r), (std::vector<ArrCplx>{{1, -1}, {2, 5}}));

  Arry::CreateComplex(r, &two, &quarter, 1, 3);
  // Two scalars still produce an array, with one dimension of one element.
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{1}));
  const ArrCplx z = Elements<ArrCplx>(r)[0];
  EXPECT_NEAR(z.re, 0, 1e-15);
  EXPECT_DOUBLE_EQ(z.im, 2);
  // Magnitude and phase arrays, the phase read through a stepped view.
  ViewArry phase(MakeArry<double>(ArrDouble, {0, 9, M_PI, 9}));
  // Keeps the phases 0 and pi and skips the 9s. With magnitudes 1 and 2 this gives 1 and -2, the
  // latter with a tiny imaginary residue because M_PI is rounded.
  phase.SubRange(0, 0, 2, 2);
  Arry::CreateComplex(r, &re, &phase, 1, 0);
  const std::vector<ArrCplx> p = Elements<ArrCplx>(r);
  EXPECT_EQ(p[0], (ArrCplx{1, 0}));
  EXPECT_DOUBLE_EQ(p[1].re, -2);
  EXPECT_NEAR(p[1].im, 0, 1e-15);
}

// An equal number of elements is not enough: 2 x 3 against a vector of 6 is refused for its rank.
// Both errors carry a value from the second array, its rank 1 or its count 4.
TEST(CreateComplex, ShapeErrorsOfTwoArrays) {
  const Arry a = Filled(ArrDouble, {2, 3}, 0);
  const Arry rank1 = Filled(ArrDouble, {6}, 0);
  const Arry other = Filled(ArrDouble, {2, 4}, 0);
  Arry r;
  ExpectArryError([&] { Arry::CreateComplex(r, &a, &rank1, 0, 0); }, r, 10, 1);
  ExpectArryError([&] { Arry::CreateComplex(r, &a, &other, 0, 0); }, r, 5, 4);
}
