/*
 * Checks CreateMask, which turns each element of a source into either a 0 or 1 for a predicate
 * code or a converted number for one of the Mask codes. Small helpers build rank 1 sources and
 * read results back, checking the result type on the way, and tables pair sources and codes with
 * expected values. Further tests contrast masks with the replacement done by Apply, read through a
 * view, and check which error each refused combination raises.
 */
#include "base/array/arry.h"
#include "base/engine/arry_mask_code.h"
#include "base/engine/arry_op.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Copies raw bytes, so T must be the storage type of the array type; ArrLongDouble is filled from
// double.
template <class T> Arry Make(ArryType type, const std::vector<T> &vals) {
  Arry a(type, static_cast<uint32_t>(vals.size()));
  std::memcpy(a.Data(), vals.data(), vals.size() * sizeof(T));
  return a;
}
Arry Doubles(const std::vector<double> &v) { return Make(ArrDouble, v); }

std::vector<int32_t> Ints(const Arry &a) {
  // The check does not stop the read below, but a wrong type still shows up as a failure of the
  // calling test.
  EXPECT_EQ(a.Type(), ArrInt);
  const int32_t *p = reinterpret_cast<const int32_t *>(a.Data());
  return std::vector<int32_t>(p, p + a.Count());
}
std::vector<double> Reals(const Arry &a) {
  EXPECT_EQ(a.Type(), ArrDouble);
  const double *p = reinterpret_cast<const double *>(a.Data());
  return std::vector<double>(p, p + a.Count());
}

std::vector<int32_t> Mask(const Arry &source, int code) {
  Arry r;
  Arry::CreateMask(r, ArrInt, source, code);
  return Ints(r);
}

} // namespace

// NaN is left out when the minimum or maximum is sought, and it gets 0 from the tests against an
// extreme. Codes 1010 and 1011 are thus not complements: for 2, 5, 2, NaN both give 0 at the NaN.
// Code 1003, by contrast, counts NaN as not infinite.
TEST(CreateMask, PredicatesOnRealElements) {
  struct Case {
    std::vector<double> x;
    int code;
    std::vector<int32_t> want;
  } cases[] = {
      {{0, -0.0, kNan, 1}, 1006, {1, 1, 0, 0}},
      {{0, -0.0, kNan, 1}, 1007, {0, 0, 0, 1}}, // NaN is not non-zero in a mask
      {{2, 5, 2, kNan}, 1011, {0, 1, 0, 0}},    // strictly above the minimum
      {{2, 5, 2, kNan}, 1010, {1, 0, 1, 0}},
      {{2, 5, 5, kNan}, 1012, {0, 1, 1, 0}},
      {{2, 5, 5, kNan}, 1013, {1, 0, 0, 0}}, // strictly below the maximum
      {{kNan, kInf, -kInf, 1}, 1000, {1, 0, 0, 0}},
      {{kNan, kInf, -kInf, 1}, 1001, {0, 1, 1, 1}},
      {{kNan, kInf, -kInf, 1}, 1002, {0, 1, 1, 0}},
      {{kNan, kInf, -kInf, 1}, 1003, {1, 0, 0, 1}},
      {{kNan, kInf, -kInf, 1}, 1004, {1, 1, 1, 0}},
      {{kNan, kInf, -kInf, 1}, 1005, {0, 0, 0, 1}},
      {{kNan, 0, -1, 1}, 1008, {0, 1, 0, 1}},
      {{kNan, 0, -1, 1}, 1009, {0, 0, 1, 0}},
      {{kNan, kNan}, 1011, {0, 0}}, // no extreme to be above
  };
  for (const Case &c : cases)
    EXPECT_EQ(Mask(Doubles(c.x), c.code), c.want) << c.code;
  // Float and long double elements follow the same rules.
  EXPECT_EQ(Mask(Make(ArrFloat, std::vector<float>{NAN, 0, 3}), 1007),
            (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(Mask(Make(ArrLongDouble, std::vector<double>{3, 1, kNan}), 1013),
            (std::vector<int32_t>{0, 1, 0}));
}

// Integers have no NaN or infinity, so those codes give the same answer for each element. Ties are
// all marked: the minimum -2 occurs twice, and 1010 gives 1 at both places.
TEST(CreateMask, PredicatesOnIntegerElements) {
  const Arry x = Make(ArrInt, std::vector<int32_t>{3, -2, 0, 7, -2});
  struct Case {
    int code;
    std::vector<int32_t> want;
  } cases[] = {
      {1000, {0, 0, 0, 0, 0}}, {1001, {1, 1, 1, 1, 1}}, {1004, {0, 0, 0, 0, 0}},
      {1005, {1, 1, 1, 1, 1}}, {1006, {0, 0, 1, 0, 0}}, {1007, {1, 1, 0, 1, 1}},
      {1008, {1, 0, 1, 1, 0}}, {1009, {0, 1, 0, 0, 1}}, {1010, {0, 1, 0, 0, 1}},
      {1011, {1, 0, 1, 1, 0}}, {1012, {0, 0, 0, 1, 0}}, {1013, {1, 1, 1, 0, 1}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Mask(x, c.code), c.want) << c.code;
  const Arry chars = Make(ArrChar, std::vector<int8_t>{-5, 0, 100});
  EXPECT_EQ(Mask(chars, 1009), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(Mask(chars, 1012), (std::vector<int32_t>{0, 0, 1}));
}

// Extremes compare magnitudes, so 3 + 4i and 5i tie at 5. One NaN or infinite part is enough to
// make the element count as NaN or infinite. Unlike a real NaN, a complex one gets 1 from code
// 1011.
TEST(CreateMask, PredicatesOnComplexElements) {
  struct Case {
    std::vector<ArrCplx> x;
    int code;
    std::vector<int32_t> want;
  } cases[] = {
      {{{0, 0}, {1, 0}, {-1, 0}}, 1008, {1, 0, 0}},
      {{{0, 0}, {1, 0}, {-1, 0}}, 1009, {0, 0, 0}}, // never negative in a mask
      {{{3, 4}, {0, 5}, {6, 8}}, 1010, {1, 1, 0}},  // equal magnitudes
      {{{3, 4}, {0, 5}, {6, 8}}, 1011, {0, 0, 1}},
      {{{3, 4}, {0, 5}, {6, 8}}, 1012, {0, 0, 1}},
      {{{3, 4}, {0, 5}, {6, 8}}, 1013, {1, 1, 0}},
      {{{3, 4}, {kNan, 0}, {6, 8}}, 1011, {0, 1, 1}}, // NaN counts as not the minimum
      {{{0, 0}, {0, kNan}, {0, 2}}, 1007, {0, 0, 1}}, // NaN is not non-zero
      {{{0, 0}, {0, kNan}, {0, 2}}, 1006, {1, 0, 0}},
      {{{0, 0}, {0, kNan}, {kInf, 2}}, 1000, {0, 1, 0}},
      {{{0, 0}, {0, kNan}, {kInf, 2}}, 1002, {0, 0, 1}},
      {{{0, 0}, {0, kNan}, {kInf, 2}}, 1005, {1, 0, 0}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Mask(Make(ArrComplex, c.x), c.code), c.want) << c.code;
}

TEST(CreateMask, DiffersFromReplacementPredicates) {
  // The engine's replacement counts NaN as non-zero; the mask does not.
  Arry x = Doubles({kNan, 0});
  double s = 9;
  // The same predicate number is added to OpReplaceWhere here and to 1000 for the mask, so both
  // calls ask the same question and differ only in how NaN is answered.
  x.Apply(int(OpReplaceWhere) + PredNonZero, &s);
  EXPECT_EQ(x.Count(), 2u);
  EXPECT_EQ(reinterpret_cast<const double *>(x.Data())[0], 9);
  EXPECT_EQ(Mask(Doubles({kNan, 0}), 1000 + PredNonZero), (std::vector<int32_t>{0, 0}));
  // "Not the minimum" replaces NaN there; the mask is 0 for it.
  Arry y = Doubles({1, kNan, 2});
  y.Apply(int(OpReplaceWhere) + PredNotMin, &s);
  EXPECT_EQ(reinterpret_cast<const double *>(y.Data())[1], 9);
  EXPECT_EQ(Mask(Doubles({1, kNan, 2}), 1000 + PredNotMin), (std::vector<int32_t>{0, 0, 1}));
}

// Halves round upward: 0.5 gives 1, -0.5 gives 0 and -2.5 gives -2. MaskRoundToInt turns NaN into
// 0 and stops values beyond the int32 range at its ends.
TEST(CreateMask, Conversions) {
  Arry r;
  Arry::CreateMask(r, ArrInt, Make(ArrFloat, std::vector<float>{0.49f, 0.5f, -0.5f, -0.51f}),
                   MaskRound);
  EXPECT_EQ(Ints(r), (std::vector<int32_t>{0, 1, 0, -1}));
  Arry::CreateMask(r, ArrInt, Doubles({2.5, -2.5, kNan, 1e10, -1e10}), MaskRoundToInt);
  EXPECT_EQ(Ints(r), (std::vector<int32_t>{3, -2, 0, INT32_MAX, INT32_MIN}));
  // The last element separates the two magnitude codes: squaring 1e300 overflows to infinity,
  // while the magnitude itself, about 1.41e300, still fits in a double.
  const Arry z = Make(ArrComplex, std::vector<ArrCplx>{{0, -1}, {3, 4}, {1e300, 1e300}});
  struct Case {
    int code;
    std::vector<double> want;
  } cases[] = {
      {MaskReal, {0, 3, 1e300}},
      {MaskImag, {-1, 4, 1e300}},
      {MaskSquaredMagnitude, {1, 25, kInf}},
      {MaskPhase, {-M_PI / 2, std::atan2(4.0, 3.0), M_PI / 4}},
      {MaskMagnitude, {1, 5, std::sqrt(2.0) * 1e300}}, // no overflow on the way
  };
  for (const Case &c : cases) {
    Arry::CreateMask(r, ArrDouble, z, c.code);
    const std::vector<double> got = Reals(r);
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_DOUBLE_EQ(got[i], c.want[i]) << c.code << " [" << i << "]";
  }
}

TEST(CreateMask, KeepsTheSourceShapeAndReadsViews) {
  // 2 x 3 view with a step over a 2 x 6 block: columns 0, 2, 4.
  const uint32_t counts[] = {2, 6};
  Arry a(ArrDouble, 2, counts);
  double *p = reinterpret_cast<double *>(a.Data());
  for (int i = 0; i < 12; ++i)
    p[i] = i % 2 ? kNan : i;
  a.Dims()[1] = {0, 3, 2, 6, 8, 0};
  Arry r;
  Arry::CreateMask(r, ArrInt, a, 1000 + PredNotMax);
  uint32_t got[2];
  // GetCounts returns the rank. The test stops if it is not 2, since the entries checked next
  // would then be meaningless.
  ASSERT_EQ(r.GetCounts(got), 2);
  EXPECT_EQ(got[0], 2u);
  EXPECT_EQ(got[1], 3u);
  EXPECT_EQ(Ints(r), (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
}

// Predicate codes run from 1000 to 1013, so 999 and 1014 are refused with the code itself as
// value. Asking MaskReal of a double source for an ArrInt result breaks two rules and reports 9,
// so the result type is checked before the source type.
TEST(CreateMask, RejectsWhatIsNotComputed) {
  struct Case {
    Arry source;
    ArryType type;
    int code;
    std::pair<int, int> error;
  } cases[] = {
      {Doubles({1}), ArrInt, 7, {8, 7}},
      {Doubles({1}), ArrInt, 1014, {8, 1014}},
      {Doubles({1}), ArrInt, 999, {8, 999}},
      {Doubles({1}), ArrDouble, 1006, {9, ArrDouble}},
      {Doubles({1}), ArrInt, MaskReal, {9, ArrInt}},
      {Doubles({1}), ArrDouble, MaskReal, {8, ArrDouble}},
      {Make(ArrInt, std::vector<int32_t>{1}), ArrInt, MaskRound, {8, ArrInt}},
      {Make(ArrComplex, std::vector<ArrCplx>{{1, 0}}), ArrInt, MaskRound, {8, ArrComplex}},
      {Arry(), ArrInt, 1000, {3, 0}},
  };
  for (Case &c : cases) {
    Arry r = Doubles({5, 6}); // dropped on failure as well
    try {
      Arry::CreateMask(r, c.type, c.source, c.code);
      ADD_FAILURE() << c.code;
    } catch (const ArryError &e) {
      // Both parts are cast to int so that the pair has the same type as the expected one.
      EXPECT_EQ(std::make_pair(int(e.Code()), int(e.Value())), c.error) << c.code;
      EXPECT_EQ(r.Rank(), 0);
      EXPECT_EQ(r.Data(), nullptr);
    }
  }
}
