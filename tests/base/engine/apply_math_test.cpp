/*
 * Checks Arry::ApplyMath, which replaces the elements of an array or view in place by a function
 * chosen by its code. Tables for integer, real, float and complex elements list the code and the
 * wanted result. Integer and float results must match exactly, while the double and complex tables
 * are compared through Same, which allows for the last bits. The final test checks which elements
 * a strided or collapsed view reaches.
 */
#include "base/array/arry.h"
#include "base/compute/complex_erf.h"
#include "base/engine/arry_math_fn.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPi = 3.141592653589793;

// Builds an array of the given type, applies fn in place and returns the elements. T must be the
// C++ type stored for that ArryType, for example int32_t for both ArrInt and ArrLong.
template <class T> std::vector<T> Math(ArryType type, std::initializer_list<T> values, int fn) {
  Arry a = MakeArry<T>(type, values);
  a.ApplyMath(fn);
  return Elements<T>(a);
}

// Equality of doubles to the last bit or two (expected values may be folded
// by the compiler with another rounding than the library's): NaN equals NaN,
// and zeros and infinities must match exactly, sign included.
bool Same(double a, double b) {
  // NaN compares unequal to everything, so it is handled first. Its sign is ignored, which lets
  // kNan and -kNan match.
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  // 0 == -0.0 is true, so the sign bit has to be compared as well; the signed-zero rows in the
  // tables depend on it.
  if (a == 0 || b == 0 || std::isinf(a) || std::isinf(b))
    return a == b && std::signbit(a) == std::signbit(b);
  // The bound is relative to b, which is finite and not zero here. 4e-16 is just under two steps
  // of 2.2e-16, the spacing of doubles at 1.
  return std::fabs(a - b) <= 4e-16 * std::fabs(b);
}
bool Same(ArrCplx a, ArrCplx b) { return Same(a.re, b.re) && Same(a.im, b.im); }

} // namespace

TEST(ApplyMath, IntegerElements) {
  // Fractional results are cut toward zero: sqrt(17) = 4.12 gives 4 and exp(2) = 7.39 gives 7.
  // Results too large for an int wrap: 65536 squared is 2^32, which leaves 0, and INT32_MIN stays
  // itself under abs and negate. Codes 24 and -1 change nothing.
  struct Case {
    int fn;
    std::vector<int32_t> x, want;
  } cases[] = {
      {MathAbs, {-3, 0, 4, INT32_MIN}, {3, 0, 4, INT32_MIN}},
      {MathNegate, {-3, 0, INT32_MIN}, {3, 0, INT32_MIN}},
      {MathRound, {7, -7}, {7, -7}},
      {MathReciprocal, {1, -1, 2, -5}, {1, -1, 0, 0}},
      {MathSquare, {-3, 65536}, {9, 0}},
      {MathLog10, {1000, 5}, {3, 0}},
      {MathSqrt, {17, 0}, {4, 0}},
      {MathExp, {2, 0}, {7, 1}},
      {MathAcos, {-1, 1}, {3, 0}},
      {MathErfc, {-3, 3}, {1, 0}}, // 1.99997... truncates toward zero
      {MathConj, {5}, {5}},
      {MathToPolar, {-5}, {-5}},
      {24, {5}, {5}},
      {-1, {5}, {5}},
  };
  for (const Case &c : cases) {
    Arry a(ArrInt, static_cast<uint32_t>(c.x.size()));
    std::memcpy(a.Data(), c.x.data(), c.x.size() * sizeof(int32_t));
    a.ApplyMath(c.fn);
    EXPECT_EQ(Elements<int32_t>(a), c.want) << c.fn;
  }
  // Char elements keep the low byte of the int result; long elements are ints.
  EXPECT_EQ(Math<int8_t>(ArrChar, {-128, 12}, MathAbs), (std::vector<int8_t>{-128, 12}));
  // 16 * 16 = 256 has a low byte of 0.
  EXPECT_EQ(Math<int8_t>(ArrChar, {16, 3}, MathSquare), (std::vector<int8_t>{0, 9}));
  // exp(6) = 403.4 is cut to 403, whose low byte 147 reads as 147 - 256 = -109.
  EXPECT_EQ(Math<int8_t>(ArrChar, {6, 2}, MathExp), (std::vector<int8_t>{-109, 7}));
  EXPECT_EQ(Math<int32_t>(ArrLong, {-4, 100}, MathAbs), (std::vector<int32_t>{4, 100}));
}

TEST(ApplyMath, RealElements) {
  // Rounding sends halves up, so -2.5 gives -2. Arguments outside a function's domain, such as
  // sqrt(-4) and asin(2), give NaN, and a division by zero gives infinity with the sign of the
  // zero.
  struct Case {
    int fn;
    std::vector<double> x, want;
  } cases[] = {
      {MathAbs, {-2, -0.0, kNan, 3}, {2, -0.0, kNan, 3}}, // -0 and NaN unchanged
      {MathNegate, {0, kNan, -1}, {-0.0, -kNan, 1}},
      {MathRound, {2.5, -2.5, 1.49}, {3, -2, 1}},
      {MathFloor, {-1.5, 1.5}, {-2, 1}},
      {MathCeil, {-1.5, 1.5}, {-1, 2}},
      {MathReciprocal, {4, 0, -0.0}, {0.25, kInf, -kInf}},
      {MathSquare, {-3}, {9}},
      {MathSqrt, {-4, 9}, {kNan, 3}},
      {MathLn, {0, 1}, {-kInf, 0}},
      {MathLog10, {100}, {2}},
      {MathExp, {0}, {1}},
      {MathSin, {0.5}, {std::sin(0.5)}},
      {MathCos, {0.5}, {std::cos(0.5)}},
      {MathTan, {0.5}, {std::tan(0.5)}},
      {MathAsin, {0.5, 2}, {std::asin(0.5), kNan}},
      {MathAcos, {0.5}, {std::acos(0.5)}},
      {MathAtan, {0.5}, {std::atan(0.5)}},
      {MathErf, {0.5}, {std::erf(0.5)}},
      {MathErfc, {0.5}, {std::erfc(0.5)}},
  };
  for (const Case &c : cases) {
    // ArrLongDouble elements are filled and read as plain doubles, so one table serves both types.
    for (ArryType t : {ArrDouble, ArrLongDouble}) {
      Arry a(t, static_cast<uint32_t>(c.x.size()));
      std::memcpy(a.Data(), c.x.data(), c.x.size() * sizeof(double));
      a.ApplyMath(c.fn);
      const std::vector<double> got = Elements<double>(a);
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(Same(got[i], c.want[i])) << c.fn << " at " << i << ": " << got[i];
    }
  }
  // Codes for complex elements leave real ones unchanged.
  for (int fn : {MathConj, MathToPolar, MathFromPolar, MathNorm, MathTimesI}) {
    const std::vector<double> got = Math<double>(ArrDouble, {-1.5, 2}, fn);
    EXPECT_EQ(got, (std::vector<double>{-1.5, 2})) << fn;
  }
}

TEST(ApplyMath, FloatElementsUseSinglePrecision) {
  volatile float input = 0.7f; // the expected values come from the library at run time
  const float x = input;
  struct Case {
    int fn;
    float want;
  } cases[] = {
      {MathSqrt, sqrtf(x)}, {MathLn, logf(x)},    {MathLog10, log10f(x)}, {MathExp, expf(x)},
      {MathSin, sinf(x)},   {MathCos, cosf(x)},   {MathTan, tanf(x)},     {MathAsin, asinf(x)},
      {MathAcos, acosf(x)}, {MathAtan, atanf(x)}, {MathErf, erff(x)},     {MathErfc, erfcf(x)},
  };
  // The comparison is exact because a result computed in double and then rounded could differ from
  // the float function's in the last bit.
  for (const Case &c : cases)
    EXPECT_EQ(Math<float>(ArrFloat, {x}, c.fn)[0], c.want) << c.fn;
  // Rounding goes through double: 0.49999997f + 0.5 is below 1 in double, not in float.
  EXPECT_EQ(Math<float>(ArrFloat, {0.49999997f, 2.5f}, MathRound), (std::vector<float>{0, 3}));
  EXPECT_EQ(Math<float>(ArrFloat, {-1.5f}, MathFloor), (std::vector<float>{-2}));
}

TEST(ApplyMath, ComplexElements) {
  const double s5 = std::sqrt(5.0);
  // Signs of zero matter here: 1 / (2 + 0i) has the imaginary part -0, and i * (1 + 0i) has the
  // real part -0. Functions with a real result, such as the magnitude 5 of (3, 4), store 0 as the
  // imaginary part. The row for exp(i * kPi / 2) wants cos(kPi / 2) and not 0, because kPi is only
  // the double nearest to pi.
  struct Case {
    int fn;
    ArrCplx x, want;
  } cases[] = {
      {MathAbs, {3, 4}, {5, 0}},
      {MathNegate, {0, 0}, {-0.0, -0.0}},
      {MathRound, {2.5, 0.4}, {2.5, 0.4}},
      {MathFloor, {2.5, 0.4}, {2.5, 0.4}},
      {MathReciprocal, {0, 2}, {0, -0.5}},
      {MathReciprocal, {2, 0}, {0.5, -0.0}},
      {MathSquare, {1, 2}, {-3, 4}},
      {MathSqrt, {-4, 0}, {0, 2}},
      {MathSqrt, {-4, -0.0}, {0, -2}}, // the branch cut keeps the sign of zero
      {MathLn, {-1, 0}, {0, kPi}},
      {MathLn, {-1, -0.0}, {0, -kPi}},
      {MathLn, {0, 0}, {-kInf, 0}},
      {MathLn, {3e300, 4e300}, {std::log(5e300), std::atan2(4.0, 3.0)}}, // no overflow
      {MathLog10, {100, 0}, {2, 0}},
      {MathExp, {0, kPi / 2}, {std::cos(kPi / 2), 1}},
      {MathSin, {1, 2}, {std::sin(1.0) * std::cosh(2.0), std::cos(1.0) * std::sinh(2.0)}},
      {MathCos, {1, 2}, {std::cos(1.0) * std::cosh(2.0), -std::sin(1.0) * std::sinh(2.0)}},
      {MathSin, {1, -0.0}, {std::sin(1.0), -0.0}},
      {MathConj, {1, 0}, {1, -0.0}},
      {MathToPolar, {0, 0}, {0, 0}},
      {MathToPolar, {-0.0, -0.0}, {0, 0}}, // not atan2(-0, -0) = -pi
      {MathToPolar, {-1, 0}, {1, kPi}},
      {MathToPolar, {1, 2}, {s5, std::atan2(2.0, 1.0)}},
      {MathFromPolar, {2, 0}, {2, 0}},
      {MathNorm, {1, 2}, {5, 0}},
      {MathTimesI, {1, 2}, {-2, 1}},
      {MathTimesI, {1, 0}, {-0.0, 1}},
  };
  for (const Case &c : cases) {
    Arry a = MakeArry<ArrCplx>(ArrComplex, {c.x});
    a.ApplyMath(c.fn);
    const ArrCplx got = Elements<ArrCplx>(a)[0];
    EXPECT_TRUE(Same(got, c.want)) << c.fn << ": (" << c.x.re << ", " << c.x.im << ") gave ("
                                   << got.re << ", " << got.im << ")";
  }
  // The standard complex functions, and the error functions of ComplexErf.
  const std::complex<double> z(0.3, -0.7);
  struct Std {
    int fn;
    std::complex<double> want;
  } std_cases[] = {
      {MathTan, std::tan(z)},   {MathAsin, std::asin(z)}, {MathAcos, std::acos(z)},
      {MathAtan, std::atan(z)}, {MathExp, std::exp(z)},
  };
  for (const Std &c : std_cases) {
    // ApplyMath overwrites its input, so each function gets a fresh array holding z.
    Arry a = MakeArry<ArrCplx>(ArrComplex, {{z.real(), z.imag()}});
    a.ApplyMath(c.fn);
    EXPECT_TRUE(Same(Elements<ArrCplx>(a)[0], ArrCplx{c.want.real(), c.want.imag()})) << c.fn;
  }
  Arry e = MakeArry<ArrCplx>(ArrComplex, {{1, 1}, {1, 1}});
  ViewArry second(std::move(e));
  // The view covers element 1 only. Both elements start equal, so just the view's range decides
  // which one changes, and Elements still reads the whole block.
  second.SubRange(0, 1, 1, 1);
  second.ApplyMath(MathErf);
  const std::vector<ArrCplx> got = Elements<ArrCplx>(second);
  EXPECT_EQ(got[0], (ArrCplx{1, 1})); // outside the view
  EXPECT_NEAR(got[1].re, 1.3161512816979476, 1e-15);
  EXPECT_NEAR(got[1].im, 0.19045346923783471, 1e-15);
  Arry f = MakeArry<ArrCplx>(ArrComplex, {{1, 1}});
  f.ApplyMath(MathErfc);
  // erfc(z) = 1 - erf(z), so the real part is negative here, about -0.316.
  EXPECT_NEAR(Elements<ArrCplx>(f)[0].re, 1 - 1.3161512816979476, 1e-15);
}

TEST(ApplyMath, WalksStridedViewsAndSlices) {
  // 3x4 doubles; every second column of every row, then one column of a slice.
  ViewArry x(MakeArry<double>(ArrDouble, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 4}));
  // Dimension 1, first column 1, two columns, step 2: this selects columns 1 and 3 of each row.
  x.SubRange(1, 1, 2, 2);
  x.ApplyMath(MathNegate);
  EXPECT_EQ(Elements<double>(x),
            (std::vector<double>{1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, -12}));
  ViewArry col(MakeArry<int32_t>(ArrInt, {1, -2, 3, -4, 5, -6}, {3, 2}));
  // Fixing dimension 1 at column 1 leaves -2, -4 and -6, which lie two places apart in the block.
  col.Collapse(1, 1);
  col.ApplyMath(MathAbs);
  EXPECT_EQ(Elements<int32_t>(col), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  // A long contiguous run takes the blocked loop; every element changes.
  Arry big(ArrFloat, 37u);
  // 37 is prime, so blocks of any smaller size above one leave a tail to be handled too. The
  // largest square, 1369, is exact in float, so the results can be compared exactly.
  big.FillLinear(1, 37);
  big.ApplyMath(MathSquare);
  const std::vector<float> sq = Elements<float>(big);
  for (int i = 0; i < 37; ++i)
    EXPECT_EQ(sq[i], static_cast<float>((i + 1) * (i + 1)));
}
