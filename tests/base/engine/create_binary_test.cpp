/*
 * Checks the elementwise operations that combine an array with one scalar (CreateScalarOp) or with
 * a second array (CreateBinaryOp) against results worked out by hand. Helpers copy plain vectors
 * into typed arrays, Cell carries the raw bytes of a scalar, and Values or CplxValues read a
 * result back so that the tables can state it as doubles or complex pairs. Calls that must fail go
 * through ErrorOf, which hands back the thrown code and value and checks that the result was
 * emptied. The tests share no state beyond these helpers.
 */
#include "base/array/arry.h"
#include "base/engine/arry_bin_op.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

// A 16-byte scalar cell holding v at its start.
struct Cell {
  // Sixteen bytes hold the widest element used here, a complex of two doubles, and the alignment
  // of 8 lets the callee read the start as a double.
  alignas(8) unsigned char bytes[16] = {};
  // Copies exactly sizeof(T) bytes, so the type of the argument decides what the operation will
  // read: Cell(1) holds an int32, Cell(1.0) a double. T must be trivially copyable and no larger
  // than the buffer.
  template <class T> explicit Cell(T v) { std::memcpy(bytes, &v, sizeof v); }
};

// An array of the given counts whose elements (row-major) are vals, stored as T.
template <class T>
Arry Make(ArryType type, std::vector<uint32_t> counts, const std::vector<T> &vals) {
  // The rank is the number of counts, so {3, 4} gives a 3 x 4 array.
  Arry a(type, static_cast<int>(counts.size()), counts.data());
  // A mismatch is recorded but does not stop the copy below, so vals must have exactly the product
  // of the counts as its length.
  EXPECT_EQ(a.Count(), vals.size());
  // The bytes are copied without conversion. T therefore has to be the storage type of the array
  // type: int8_t for ArrChar, int32_t for ArrInt, and double for ArrLongDouble as well as for
  // ArrDouble.
  std::memcpy(a.Data(), vals.data(), vals.size() * sizeof(T));
  return a;
}
Arry Doubles(std::vector<double> v, std::vector<uint32_t> counts = {}) {
  // Without counts the array becomes a vector of rank 1 with the length of v.
  if (counts.empty())
    counts = {static_cast<uint32_t>(v.size())};
  return Make(ArrDouble, counts, v);
}
Arry Ints(std::vector<int32_t> v, std::vector<uint32_t> counts = {}) {
  if (counts.empty())
    counts = {static_cast<uint32_t>(v.size())};
  return Make(ArrInt, counts, v);
}
Arry Cplx(std::vector<ArrCplx> v) { return Make(ArrComplex, {static_cast<uint32_t>(v.size())}, v); }

// Elements of a contiguous result, as doubles (complex: real parts).
std::vector<double> Values(const Arry &a) {
  std::vector<double> out;
  const char *p = a.Data();
  // Steps by the element size and ignores the dimension records, so a stepped or collapsed view
  // would yield the wrong elements here.
  for (uint32_t i = 0; i < a.Count(); ++i, p += a.ElementSize()) {
    switch (a.Type()) {
    case ArrChar:
      out.push_back(*reinterpret_cast<const int8_t *>(p));
      break;
    case ArrInt:
    case ArrLong:
      out.push_back(*reinterpret_cast<const int32_t *>(p));
      break;
    case ArrFloat:
      out.push_back(*reinterpret_cast<const float *>(p));
      break;
    // ArrDouble, ArrLongDouble and ArrComplex end up here. Reading the first eight bytes of a
    // complex gives its real part, while the pointer still moves on by the full element size.
    default:
      out.push_back(*reinterpret_cast<const double *>(p));
    }
  }
  return out;
}
// Reinterprets the data without checking the type, so it may be used only on an ArrComplex result.
std::vector<ArrCplx> CplxValues(const Arry &a) {
  const ArrCplx *p = reinterpret_cast<const ArrCplx *>(a.Data());
  return std::vector<ArrCplx>(p, p + a.Count());
}
std::vector<uint32_t> Counts(const Arry &a) {
  std::vector<uint32_t> c(a.Rank());
  a.GetCounts(c.data());
  return c;
}

// Same values, NaN equal to NaN.
void ExpectSame(const std::vector<double> &got, const std::vector<double> &want, const char *what) {
  // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test goes
  // on with its next case.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    // NaN is unequal to itself, so EXPECT_DOUBLE_EQ would reject a correct NaN. The other elements
    // may differ by a few units in the last place, and 0 equals -0 here.
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << what << " [" << i << "]";
    else
      EXPECT_DOUBLE_EQ(got[i], want[i]) << what << " [" << i << "]";
  }
}

// The error code and value a call throws; the result must be left empty.
template <class F> std::pair<int, int> ErrorOf(Arry &result, F f) {
  // Only ArryError is caught; another exception type leaves the helper and fails the test. The
  // call f must write to the same result that is passed in, or the checks for emptiness look at
  // the wrong array.
  try {
    f();
  } catch (const ArryError &e) {
    EXPECT_EQ(result.Rank(), 0);
    EXPECT_EQ(result.Data(), nullptr);
    EXPECT_EQ(result.Dims(), nullptr);
    return {e.Code(), e.Value()};
  }
  ADD_FAILURE() << "no ArryError";
  // No table expects this pair, so a call that returns normally fails the caller's comparison too.
  return {-1, -1};
}

// Gives the tests access to the dimension records and the rank, so that they can fix one dimension
// of a view at a single index.
struct TestArry : Arry {
  using Arry::Arry;
  void Collapse(int record, uint32_t i) {
    ArryDim &d = records[record];
    // Stores the byte offset of view index i plus one, which keeps offset 0 distinct from the 0
    // written for an open dimension. With start 0, step 1 and stride 32, index 1 gives (0 + 1 * 1)
    // * 32 + 1 = 33.
    d.collapse = (d.start + i * d.step) * d.stride + 1;
    // The record stays in place and only the rank drops, so record numbers do not shift after a
    // collapse.
    --rank;
  }
};

} // namespace

// The Rev codes swap the operands: BinSubtract computes 3 - x and BinSubtractRev x - 3.
// Comparisons put the element on the left, so BinGreater asks x > 3 and gives 1 for the 4 alone.
// Arithmetic keeps the source type, while comparisons produce ArrInt.
TEST(CreateScalarOp, DoubleSourceEveryElementwiseCode) {
  // Scalar 3 with [1, 2, 3, 4]: arithmetic takes the scalar first, comparisons second.
  const Arry x = Doubles({1, 2, 3, 4});
  const Cell s(3.0);
  struct Case {
    ArryBinOp op;
    ArryType type;
    std::vector<double> want;
  } cases[] = {
      {BinAdd, ArrDouble, {4, 5, 6, 7}},
      {BinSubtract, ArrDouble, {2, 1, 0, -1}},
      {BinSubtractRev, ArrDouble, {-2, -1, 0, 1}},
      {BinMultiply, ArrDouble, {3, 6, 9, 12}},
      {BinDivide, ArrDouble, {3, 1.5, 1, 0.75}},
      {BinDivideRev, ArrDouble, {1 / 3.0, 2 / 3.0, 1, 4 / 3.0}},
      {BinPower, ArrDouble, {3, 9, 27, 81}},
      {BinPowerRev, ArrDouble, {1, 8, 27, 64}},
      {BinMax, ArrDouble, {3, 3, 3, 4}},
      {BinMin, ArrDouble, {1, 2, 3, 3}},
      {BinEqual, ArrInt, {0, 0, 1, 0}},
      {BinNotEqual, ArrInt, {1, 1, 0, 1}},
      {BinGreater, ArrInt, {0, 0, 0, 1}},
      {BinLess, ArrInt, {1, 1, 0, 0}},
      {BinGreaterEqual, ArrInt, {0, 0, 1, 1}},
      {BinLessEqual, ArrInt, {1, 1, 1, 0}},
      {BinAtan2, ArrDouble, {atan2(3, 1), atan2(3, 2), atan2(3, 3), atan2(3, 4)}},
      {BinAtan2Rev, ArrDouble, {atan2(1, 3), atan2(2, 3), atan2(3, 3), atan2(4, 3)}},
  };
  for (const Case &c : cases) {
    Arry r;
    Arry::CreateScalarOp(r, c.type, s.bytes, x, c.op);
    EXPECT_EQ(r.Type(), c.type);
    EXPECT_EQ(Counts(r), std::vector<uint32_t>{4});
    ExpectSame(Values(r), c.want, ("code " + std::to_string(c.op)).c_str());
  }
}

// A comparison with NaN is false except for BinNotEqual. BinGreater and BinLessEqual both give 0
// for the NaN element, so neither may be computed as the negation of the other.
TEST(CreateScalarOp, NanInComparisonsAndExtremes) {
  const Arry x = Doubles({kNan, 1});
  const Cell s(1.0), nan(kNan);
  struct Case {
    ArryBinOp op;
    // Refers to s or nan above, which have to outlive the table.
    const Cell &s;
    std::vector<double> want;
  } cases[] = {
      {BinEqual, s, {0, 1}},      {BinNotEqual, s, {1, 0}},
      {BinGreater, s, {0, 0}},    {BinLessEqual, s, {0, 1}},
      {BinNotEqual, nan, {1, 1}}, {BinMax, s, {kNan, 1}}, // a NaN on either side keeps the element
      {BinMin, nan, {kNan, 1}},
  };
  for (const Case &c : cases) {
    Arry r;
    // Depends on the numeric order of the codes: the comparisons used here lie at or above
    // BinEqual, and BinMax and BinMin below it.
    Arry::CreateScalarOp(r, c.op >= BinEqual ? ArrInt : ArrDouble, c.s.bytes, x, c.op);
    ExpectSame(Values(r), c.want, ("code " + std::to_string(c.op)).c_str());
  }
}

// Sums and products keep the low bits of the element type: 100 + 100 = 200 becomes 200 - 256 = -56
// as a char. Quotients truncate toward zero, so -7 / 2 is -3. A power is limited to the int range
// first, so 2^31 gives INT_MAX, whereas 2^7 = 128 still wraps to -128 when stored as a char. A
// fractional result loses its fraction: atan2(10, -1) is about 1.67 and gives 1.
TEST(CreateScalarOp, IntegerTypesWrapAndTruncate) {
  struct Case {
    ArryType type;
    int32_t scalar;
    std::vector<int32_t> x;
    ArryBinOp op;
    std::vector<double> want;
  } cases[] = {
      {ArrChar, 100, {100, 27, -100}, BinAdd, {-56, 127, 0}},
      {ArrChar, -128, {-1, 1}, BinDivide, {-128, -128}}, // -128 / -1 wraps
      {ArrChar, 16, {16, 2}, BinMultiply, {0, 32}},
      {ArrInt, INT_MAX, {1, -1}, BinAdd, {INT_MIN, INT_MAX - 1}},
      {ArrInt, INT_MIN, {1, -1}, BinSubtractRev, {INT_MIN + 1, INT_MAX}},
      {ArrLong, 65536, {65536}, BinMultiply, {0}},
      {ArrInt, -7, {2, -2, 7}, BinDivide, {-3, 3, -1}},
      {ArrInt, -7, {2, -2, 3}, BinRemainder, {-1, -1, -1}},
      {ArrInt, 7, {-2, 3}, BinRemainderRev, {-2, 3}},
      {ArrInt, 2, {-1, 10, 31}, BinPower, {0, 1024, INT_MAX}}, // 2^31 clamps
      {ArrInt, 2, {3}, BinPowerRev, {9}},
      {ArrChar, 2, {7, 8}, BinPower, {-128, 0}},
      {ArrInt, 10, {-1, 10}, BinAtan2, {1, 0}},
      {ArrInt, 5, {-3, 9}, BinMax, {5, 9}},
      {ArrInt, 5, {-3, 9}, BinMin, {-3, 5}},
      // Division by zero and INT_MIN / -1 do not trap.
      {ArrInt, 5, {0}, BinDivide, {5}},
      {ArrInt, 5, {0}, BinRemainder, {5}},
      {ArrInt, INT_MIN, {-1}, BinDivide, {INT_MIN}},
      {ArrInt, INT_MIN, {-1}, BinRemainder, {0}},
      {ArrInt, 3, {2, 3, 4}, BinGreater, {0, 0, 1}}, // element first: x > s
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> n{static_cast<uint32_t>(c.x.size())};
    // The table lists elements as int32, so a char case needs its own int8_t vector before the raw
    // copy in Make.
    Arry x = c.type == ArrChar ? Make(ArrChar, n, std::vector<int8_t>(c.x.begin(), c.x.end()))
                               : Make(c.type, n, c.x);
    // The scalar has to arrive in the element type of the source, so a cell of each width is built
    // and the matching one chosen below.
    const Cell s8(static_cast<int8_t>(c.scalar)), s32(c.scalar);
    const bool cmp = c.op >= BinEqual;
    const Cell &s = c.type == ArrChar ? s8 : s32;
    Arry r;
    Arry::CreateScalarOp(r, cmp ? ArrInt : c.type, s.bytes, x, c.op);
    ExpectSame(Values(r), c.want,
               ("type " + std::to_string(c.type) + " code " + std::to_string(c.op)).c_str());
  }
}

// The expected quotient is a float division widened to double. The double 1 / 3 differs from it by
// about 1e-8, far more than the comparison tolerates. Arctangents are instead expected as the
// double result rounded to float.
TEST(CreateScalarOp, FloatComputesInSinglePrecision) {
  const Arry x = Make(ArrFloat, {2}, std::vector<float>{3, 0});
  const Cell one(1.0f);
  Arry r;
  Arry::CreateScalarOp(r, ArrFloat, one.bytes, x, BinDivide);
  ExpectSame(Values(r), {1.0f / 3.0f, INFINITY}, "1/x");
  Arry::CreateScalarOp(r, ArrFloat, one.bytes, x, BinAtan2);
  ExpectSame(Values(r), {static_cast<float>(atan2(1.0, 3.0)), static_cast<float>(M_PI / 2)},
             "atan2");
  const Cell ten(10.0f);
  Arry::CreateScalarOp(r, ArrFloat, ten.bytes, x, BinPower);
  ExpectSame(Values(r), {1000, 1}, "pow");
  // No remainder for floating types.
  EXPECT_EQ(ErrorOf(r, [&] { Arry::CreateScalarOp(r, ArrFloat, one.bytes, x, BinRemainder); }),
            std::make_pair(8, 3));
}

TEST(CreateScalarOp, ComplexElements) {
  const Arry x = Cplx({{-5, 0}, {1, 1}, {0, 1}});
  Arry r;
  const Cell s(ArrCplx{3, 4});
  // Equal magnitudes keep the element.
  Arry::CreateScalarOp(r, ArrComplex, s.bytes, x, BinMax);
  // Extremes compare magnitudes. |3 + 4i| = 5 ties with |-5|, so element 0 stays, while 1 + i and
  // i are smaller and give way to the scalar.
  auto v = CplxValues(r);
  EXPECT_EQ(v[0].re, -5);
  EXPECT_EQ(v[1].re, 3);
  EXPECT_EQ(v[2].re, 3);
  Arry::CreateScalarOp(r, ArrComplex, s.bytes, x, BinMin);
  v = CplxValues(r);
  EXPECT_EQ(v[0].re, -5);
  EXPECT_EQ(v[1].im, 1);
  // (3 + 4i)(1 + i) = -1 + 7i; (3 + 4i) / i = 4 - 3i.
  Arry::CreateScalarOp(r, ArrComplex, s.bytes, x, BinMultiply);
  v = CplxValues(r);
  EXPECT_EQ(v[1].re, -1);
  EXPECT_EQ(v[1].im, 7);
  Arry::CreateScalarOp(r, ArrComplex, s.bytes, x, BinDivide);
  v = CplxValues(r);
  EXPECT_DOUBLE_EQ(v[2].re, 4);
  EXPECT_DOUBLE_EQ(v[2].im, -3);
  EXPECT_DOUBLE_EQ(v[0].re, -0.6); // real divisor divides both parts
  EXPECT_DOUBLE_EQ(v[0].im, -0.8);
  // Reversed, this is x - s: (1 + i) - (3 + 4i) = -2 - 3i.
  Arry::CreateScalarOp(r, ArrComplex, s.bytes, x, BinSubtractRev);
  v = CplxValues(r);
  EXPECT_EQ(v[1].re, -2);
  EXPECT_EQ(v[1].im, -3);
  // Comparisons: equality of both parts only.
  const Cell i(ArrCplx{0, 1});
  Arry::CreateScalarOp(r, ArrInt, i.bytes, x, BinEqual);
  ExpectSame(Values(r), {0, 0, 1}, "equal");
  Arry::CreateScalarOp(r, ArrInt, i.bytes, x, BinNotEqual);
  ExpectSame(Values(r), {1, 1, 0}, "not equal");
  for (ArryBinOp op : {BinGreater, BinLessEqual, BinClampIndex, BinRemainder, BinAtan2}) {
    // Each code is given the result type that fits its kind, so that the error is 8 for an
    // operation not available on complex elements and not 9 for the result type.
    const ArryType type = op == BinRemainder || op == BinAtan2 ? ArrComplex : ArrInt;
    EXPECT_EQ(ErrorOf(r, [&] { Arry::CreateScalarOp(r, type, i.bytes, x, op); }),
              std::make_pair(8, int(ArrComplex)))
        << op;
  }
}

TEST(CreateScalarOp, ComplexPower) {
  struct Case {
    ArrCplx base, exponent, want;
  } cases[] = {
      {{0, 1}, {2, 0}, {-1, 0}},                                            // i^2
      {{4, 0}, {0.5, 0}, {2, 0}},                                           // real stays real
      {{-1, 0}, {0.5, 0}, {0, 1}},                                          // principal root
      {{2, 0}, {0, 1}, {std::cos(std::log(2.0)), std::sin(std::log(2.0))}}, // 2^i
  };
  for (const Case &c : cases) {
    Arry r;
    const Cell s(c.base);
    Arry::CreateScalarOp(r, ArrComplex, s.bytes, Cplx({c.exponent}), BinPower);
    const ArrCplx v = CplxValues(r)[0];
    // The tolerance is absolute because a part that is exactly zero in theory may come out as a
    // tiny rounding residue, for which a relative comparison would fail.
    EXPECT_NEAR(v.re, c.want.re, 1e-15) << c.base.re << "," << c.base.im;
    EXPECT_NEAR(v.im, c.want.im, 1e-15) << c.base.re << "," << c.base.im;
  }
  // The zero imaginary part of a real power carries the exponent's sign,
  // conjugated for a base with imaginary part -0.
  struct Sign {
    double baseIm, exponent;
    bool negative;
  } signs[] = {{0.0, 0.5, false}, {0.0, -0.5, true}, {-0.0, 0.5, true}, {-0.0, -0.5, false}};
  for (const Sign &c : signs) {
    Arry r;
    const Cell s(ArrCplx{4, c.baseIm});
    Arry::CreateScalarOp(r, ArrComplex, s.bytes, Cplx({{c.exponent, 0}}), BinPower);
    const ArrCplx v = CplxValues(r)[0];
    EXPECT_EQ(v.im, 0);
    // The comparison with 0 above accepts -0 too, so the sign needs its own check. The sign is
    // negative when exactly one of the base's imaginary part and the exponent is negative: 4 - 0i
    // to the power 0.5 gives 2 - 0i.
    EXPECT_EQ(std::signbit(v.im), c.negative) << c.baseIm << " " << c.exponent;
  }
}

// A positive s moves elements toward higher indices, so element i lands at (i + s) mod n, and a
// negative s moves them the other way. With n = 5, s = 7 acts like 2. INT_MIN needs care because
// its negation does not fit in an int32.
TEST(CreateScalarOp, RotateRuns) {
  struct Case {
    int32_t s;
    std::vector<double> want;
  } cases[] = {
      {2, {4, 5, 1, 2, 3}},       {-1, {2, 3, 4, 5, 1}}, {5, {1, 2, 3, 4, 5}},
      {0, {1, 2, 3, 4, 5}},       {-5, {1, 2, 3, 4, 5}}, {7, {4, 5, 1, 2, 3}},
      {INT_MIN, {4, 5, 1, 2, 3}}, // 2^31 mod 5 = 3 places to the left
  };
  const Arry x = Doubles({1, 2, 3, 4, 5});
  for (const Case &c : cases) {
    Arry r;
    // The distance is an int32 whatever the element type of the source, unlike the scalar of the
    // arithmetic codes.
    const Cell s(c.s);
    Arry::CreateScalarOp(r, ArrDouble, s.bytes, x, BinRotate);
    ExpectSame(Values(r), c.want, std::to_string(c.s).c_str());
  }
  // Every row of a matrix rotates by the same s; other element sizes copy whole.
  Arry r;
  const Cell one(1);
  Arry::CreateScalarOp(r, ArrInt, one.bytes, Ints({1, 2, 3, 4, 5, 6}, {2, 3}), BinRotate);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{2, 3}));
  ExpectSame(Values(r), {3, 1, 2, 6, 4, 5}, "matrix");
  Arry::CreateScalarOp(r, ArrComplex, one.bytes, Cplx({{1, 2}, {3, 4}}), BinRotate);
  // Looking at the imaginary parts shows that the second half of each 16-byte element moved along
  // with the first.
  EXPECT_EQ(CplxValues(r)[0].im, 4);
  EXPECT_EQ(CplxValues(r)[1].im, 2);
  const Arry c = Make(ArrChar, {3}, std::vector<int8_t>{7, 8, 9});
  Arry::CreateScalarOp(r, ArrChar, one.bytes, c, BinRotate);
  ExpectSame(Values(r), {9, 7, 8}, "char");
}

// Values are rounded to the nearest index and then limited to 0..s: with s = 9, 2.5 gives 3 and
// 9.6 rounds to 10 and is cut to 9. NaN becomes 0. With s = -1 the unsigned limit is 4294967295,
// which lets 3e9 pass, but the int result still stops at INT_MAX.
TEST(CreateScalarOp, ClampToIndexRange) {
  struct Case {
    Arry x;
    int32_t s;
    std::vector<double> want;
  } cases[] = {
      {Doubles({-0.6, -0.4, 2.5, 9.4, 9.6, kNan}), 9, {0, 0, 3, 9, 9, 0}},
      {Make(ArrFloat, {3}, std::vector<float>{1.5f, 1e20f, -1e20f}), 9, {2, 9, 0}},
      // s compared unsigned for floating sources: -1 is the top of the range.
      {Doubles({5, 3e9}), -1, {5, INT_MAX}},
      {Ints({-3, 0, 5, 12}), 9, {0, 0, 5, 9}},
      {Make(ArrChar, {3}, std::vector<int8_t>{-1, 4, 100}), 5, {0, 4, 5}},
  };
  for (Case &c : cases) {
    Arry r;
    const Cell s(c.s);
    Arry::CreateScalarOp(r, ArrInt, s.bytes, c.x, BinClampIndex);
    EXPECT_EQ(r.Type(), ArrInt);
    ExpectSame(Values(r), c.want, std::to_string(c.x.Type()).c_str());
  }
}

TEST(CreateScalarOp, ReadsSourceViews) {
  // A 3 x 4 array viewed at rows 0 and 2 and columns 1 and 3, then with row 1 fixed.
  std::vector<double> v(12);
  for (int i = 0; i < 12; ++i)
    v[i] = i;
  TestArry a(ArrDouble, 2, std::vector<uint32_t>{3, 4}.data());
  std::memcpy(a.Data(), v.data(), sizeof(double) * 12);
  // The fields used are start, count, step, full count, stride in bytes and collapse. One row is 4
  // doubles, hence the stride of 32. Rows 0 and 2 with columns 1 and 3 select the values 1, 3, 9
  // and 11.
  a.Dims()[0] = {0, 2, 2, 3, 32, 0};
  a.Dims()[1] = {1, 2, 2, 4, 8, 0};
  Arry r;
  const Cell s(100.0);
  Arry::CreateScalarOp(r, ArrDouble, s.bytes, a, BinAdd);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{2, 2}));
  ExpectSame(Values(r), {101, 103, 109, 111}, "stepped view");
  // The row dimension is reset before the collapse because Collapse counts in view steps: with the
  // step of 2 still set, index 1 would mean row 2.
  a.Dims()[0] = {0, 3, 1, 3, 32, 0};
  a.Collapse(0, 1);
  Arry::CreateScalarOp(r, ArrDouble, s.bytes, a, BinAdd);
  EXPECT_EQ(Counts(r), std::vector<uint32_t>{2});
  ExpectSame(Values(r), {105, 107}, "fixed row");
  const Cell two(2);
  Arry::CreateScalarOp(r, ArrDouble, two.bytes, a, BinRotate);
  // Rotating two elements by two places restores their order, so this isolates the gathering of
  // elements 5 and 7 from the view.
  ExpectSame(Values(r), {5, 7}, "rotated view");
}

TEST(CreateScalarOp, RejectsWhatIsNotComputed) {
  const Arry x = Doubles({1, 2});
  const Cell s(1.0);
  Arry r = Doubles({9, 9, 9}); // earlier content is dropped on failure as well
  EXPECT_EQ(ErrorOf(r, [&] { Arry::CreateScalarOp(r, ArrDouble, s.bytes, x, BinEqual); }),
            std::make_pair(9, int(ArrDouble)));
  // The previous failure emptied r, so it is filled again to show that this failure also drops
  // existing content.
  r = Doubles({9});
  EXPECT_EQ(ErrorOf(r, [&] { Arry::CreateScalarOp(r, ArrFloat, s.bytes, x, BinAdd); }),
            std::make_pair(9, int(ArrFloat)));
  // The value reported with code 8 is the unknown operation code itself. With code 9 it is the
  // refused result type.
  EXPECT_EQ(ErrorOf(r, [&] { Arry::CreateScalarOp(r, ArrDouble, s.bytes, x, ArryBinOp(22)); }),
            std::make_pair(8, 22));
  Arry empty;
  EXPECT_EQ(ErrorOf(r, [&] { Arry::CreateScalarOp(r, ArrDouble, s.bytes, empty, BinAdd); }),
            std::make_pair(3, 0));
  // int and long, double and long double share one representation.
  Arry::CreateScalarOp(r, ArrLongDouble, s.bytes, x, BinAdd);
  // The result keeps the type that was asked for, even though its elements are computed like those
  // of the related type.
  EXPECT_EQ(r.Type(), ArrLongDouble);
  Arry::CreateScalarOp(r, ArrLong, s.bytes, x, BinLess);
  EXPECT_EQ(r.Type(), ArrLong);
}

// The smaller operand is lined up with the last dimensions of the larger one and repeated over the
// rest. Elements of m are 10 * row + column, so a misplaced row or column shows in the value.
TEST(CreateBinaryOp, BroadcastsOverLeadingDimensions) {
  std::vector<double> m(12);
  for (int i = 0; i < 12; ++i)
    m[i] = 10 * (i / 4) + i % 4;
  const Arry big = Doubles(m, {3, 4});
  const Arry row = Doubles({100, 200, 300, 400});
  std::vector<double> sum(12);
  for (int i = 0; i < 12; ++i)
    sum[i] = m[i] + 100 * (i % 4 + 1);
  Arry r;
  Arry::CreateBinaryOp(r, ArrDouble, big, row, BinAdd);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{3, 4}));
  ExpectSame(Values(r), sum, "matrix + row");
  // The first operand stays first when it is the smaller one.
  Arry::CreateBinaryOp(r, ArrDouble, row, big, BinSubtract);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{3, 4}));
  // At i = 5 the row supplies 200 and the matrix 11, so the expected difference is 189; swapped
  // operands would give -189.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(Values(r)[i], 100 * (i % 4 + 1) - m[i]);
  // Three dimensions against two: repeated for every position of the first.
  std::vector<double> cube(24, 1);
  // The cube holds ones, so the product shows directly which element of the 3 x 4 operand was
  // used.
  Arry::CreateBinaryOp(r, ArrDouble, Doubles(cube, {2, 3, 4}), big, BinMultiply);
  EXPECT_EQ(Counts(r), (std::vector<uint32_t>{2, 3, 4}));
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(Values(r)[i], m[i % 12]);
}

// In the last case both lined-up counts differ, 4 against 3 and 3 against 4. The expected 4 shows
// that the earlier dimension of the smaller operand is the one reported.
TEST(CreateBinaryOp, ShapeMismatchThrowsTheSmallerCount) {
  std::vector<double> m(12, 1);
  const Arry big = Doubles(m, {3, 4});
  Arry r = Doubles({1});
  struct Case {
    Arry first, second;
    int value;
  } cases[] = {
      {Doubles(m, {3, 4}), Doubles({1, 2, 3}), 3},
      {Doubles({1, 2, 3}), Doubles(m, {3, 4}), 3},
      {Doubles({1, 2, 3, 4}, {1, 4}), Doubles(m, {3, 4}), 1}, // a count of 1 is not stretched
      {Doubles(m, {3, 4}), Doubles({1, 2, 3, 4}, {1, 4}), 3}, // equal ranks: the second is larger
      {Doubles(std::vector<double>(24), {2, 3, 4}), Doubles(m, {4, 3}), 4},
  };
  for (Case &c : cases)
    EXPECT_EQ(ErrorOf(r, [&] { Arry::CreateBinaryOp(r, ArrDouble, c.first, c.second, BinAdd); }),
              std::make_pair(10, c.value));
}

// The conversion happens before the operation, and the Rev codes then put the converted second
// operand first. BinPowerRev on 0.5f and the int 3 thus computes 3^0.5 in float.
TEST(CreateBinaryOp, SecondOperandConvertsToTheFirstType) {
  Arry r;
  Arry::CreateBinaryOp(r, ArrDouble, Doubles({1.5, 2.5}), Ints({1, -2}), BinSubtract);
  ExpectSame(Values(r), {0.5, 4.5}, "double - int");
  Arry::CreateBinaryOp(r, ArrDouble, Doubles({1.5, 2.5}), Ints({1, -2}), BinSubtractRev);
  ExpectSame(Values(r), {-0.5, -4.5}, "int - double");
  Arry::CreateBinaryOp(r, ArrInt, Ints({7, -7}), Make(ArrChar, {2}, std::vector<int8_t>{2, 2}),
                       BinDivide);
  ExpectSame(Values(r), {3, -3}, "int / char");
  Arry::CreateBinaryOp(r, ArrFloat, Make(ArrFloat, {1}, std::vector<float>{0.5f}), Ints({3}),
                       BinPowerRev);
  ExpectSame(Values(r), {std::sqrt(3.0f)}, "int ^ float");
  Arry::CreateBinaryOp(r, ArrLongDouble, Make(ArrLongDouble, {1}, std::vector<double>{1}),
                       Doubles({2}), BinAtan2Rev);
  ExpectSame(Values(r), {atan2(2, 1)}, "long double");
  Arry::CreateBinaryOp(r, ArrComplex, Cplx({{1, 2}}), Doubles({3}), BinMultiply);
  EXPECT_EQ(CplxValues(r)[0].re, 3);
  EXPECT_EQ(CplxValues(r)[0].im, 6);
  Arry::CreateBinaryOp(r, ArrComplex, Cplx({{4, 2}}), Ints({2}), BinDivideRev);
  // 2 / (4 + 2i) = 2(4 - 2i) / 20 = 0.4 - 0.2i, with the int 2 taken as a complex without
  // imaginary part.
  EXPECT_DOUBLE_EQ(CplxValues(r)[0].re, 0.4);
  EXPECT_DOUBLE_EQ(CplxValues(r)[0].im, -0.2);
  Arry::CreateBinaryOp(r, ArrInt, Cplx({{1, 2}, {1, 0}}), Cplx({{1, 2}, {1, -0.0}}), BinEqual);
  // The second pair differs only in the sign of a zero, so the parts must be compared as numbers
  // and not as bytes.
  ExpectSame(Values(r), {1, 1}, "complex equal");
}

TEST(CreateBinaryOp, ElementRulesPerType) {
  Arry r;
  // NaN in the extremes: b unless a wins strictly.
  Arry::CreateBinaryOp(r, ArrDouble, Doubles({kNan, 1}), Doubles({1, kNan}), BinMax);
  ExpectSame(Values(r), {1, kNan}, "max");
  Arry::CreateBinaryOp(r, ArrDouble, Doubles({kNan, 1}), Doubles({1, kNan}), BinMin);
  ExpectSame(Values(r), {1, kNan}, "min");
  Arry::CreateBinaryOp(r, ArrInt, Doubles({kNan, 1, 2}), Doubles({1, kNan, 2}), BinNotEqual);
  ExpectSame(Values(r), {1, 1, 0}, "not equal");
  Arry::CreateBinaryOp(r, ArrInt, Doubles({kNan, 3, 2}), Ints({1, 2, 2}), BinGreaterEqual);
  ExpectSame(Values(r), {0, 1, 1}, "greater or equal");
  Arry::CreateBinaryOp(r, ArrChar, Make(ArrChar, {2}, std::vector<int8_t>{100, -100}),
                       Make(ArrChar, {2}, std::vector<int8_t>{100, -100}), BinAdd);
  ExpectSame(Values(r), {-56, 56}, "char wrap");
  // INT_MIN % -1 gives 0 and 5 % 0 gives back the 5; a plain machine division could trap on both.
  Arry::CreateBinaryOp(r, ArrInt, Ints({INT_MIN, 5, -7}), Ints({-1, 0, 2}), BinRemainder);
  ExpectSame(Values(r), {0, 5, -1}, "remainder");
  Arry::CreateBinaryOp(r, ArrInt, Ints({2, 2}), Ints({-1, 40}), BinPower);
  ExpectSame(Values(r), {0, INT_MAX}, "integer power");
}

// Code 9 reports a type that does not fit and code 8 an operation that is not available. The value
// with code 8 is the operation for scalar-only codes and the element type otherwise. Both
// scalar-only cases also ask for a result type unlike the first operand's, yet they report 8, so
// the operation is checked before the type.
TEST(CreateBinaryOp, RejectsUnsupportedCombinations) {
  Arry r;
  struct Case {
    Arry first, second;
    ArryType type;
    ArryBinOp op;
    std::pair<int, int> error;
  } cases[] = {
      {Ints({1}), Doubles({1}), ArrInt, BinAdd, {9, ArrDouble}},   // second of higher type
      {Ints({1}), Ints({1}), ArrInt, BinSubtractRev, {9, ArrInt}}, // reversed on equal types
      {Doubles({1}), Ints({1}), ArrInt, BinAdd, {9, ArrInt}},      // result not the first's type
      {Doubles({1}), Doubles({1}), ArrInt, BinRotate, {8, BinRotate}}, // scalar-only codes
      {Doubles({1}), Doubles({1}), ArrInt, BinClampIndex, {8, BinClampIndex}},
      {Doubles({1}), Doubles({1}), ArrDouble, BinRemainder, {8, ArrDouble}},
      {Cplx({{1, 0}}), Cplx({{1, 0}}), ArrComplex, BinMax, {8, ArrComplex}},
      {Cplx({{1, 0}}), Doubles({1}), ArrInt, BinEqual, {8, ArrComplex}},
      {Cplx({{1, 0}}), Cplx({{1, 0}}), ArrInt, BinLess, {8, ArrComplex}},
      {Cplx({{1, 0}}), Cplx({{1, 0}}), ArrComplex, BinAtan2, {8, ArrComplex}},
  };
  for (Case &c : cases)
    EXPECT_EQ(ErrorOf(r, [&] { Arry::CreateBinaryOp(r, c.type, c.first, c.second, c.op); }),
              c.error)
        << c.op;
}
