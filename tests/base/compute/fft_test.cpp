/*
 * Checks the one- and two-dimensional Fourier transforms against independent references. Noise
 * supplies reproducible input, DirectBin evaluates the definition in long double, and PlainFft
 * gives a result that must agree in every bit. The raw kernel is tested first, then the Arry
 * functions with their padding, packing, scaling and type conversion. Raw buffers hold interleaved
 * doubles, so complex element j sits at 2j and 2j+1. The tests share no state and can run in any
 * order.
 */
#include "base/compute/fft.h"
#include "base/compute/fft_kernels.h"

#include "base/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Cx = std::complex<long double>;
constexpr long double kTwoPi = 6.283185307179586476925286766559L;

// Pseudo-random values in [-1, 1), the same on every run.
std::vector<double> Noise(size_t n, uint32_t seed) {
  std::vector<double> v(n);
  for (auto &x : v) {
    // Unsigned arithmetic wraps modulo 2^32, which is well defined, so the sequence depends on the
    // seed alone.
    seed = seed * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a double holds exactly: 0 maps to -1.0, 8388608 to
    // 0.0, and the largest value 16777215 to just below 1.0.
    x = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
  }
  return v;
}

// Bin k of the direct sum over n interleaved complex values, exponent sign s.
Cx DirectBin(const std::vector<double> &z, size_t n, size_t k, int s) {
  Cx acc = 0;
  for (size_t j = 0; j < n; ++j) {
    // Reducing j * k modulo n in integers keeps the angle within one turn without changing the
    // root of unity. A large unreduced angle would lose digits and spoil the reference for long
    // transforms.
    const long double angle = s * kTwoPi * static_cast<long double>((j * k) % n) / n;
    acc += Cx(z[2 * j], z[2 * j + 1]) * std::polar(1.0L, angle);
  }
  return acc;
}

// Narrows the long double reference to double before comparing, with tol as an absolute bound on
// each part separately.
void ExpectNear(ArrCplx got, Cx want, double tol) {
  EXPECT_NEAR(got.re, static_cast<double>(want.real()), tol);
  EXPECT_NEAR(got.im, static_cast<double>(want.imag()), tol);
}

// Takes a plain function pointer, so only lambdas without captures fit. Exceptions other than
// MathError pass through and fail the calling test.
std::string MathErrorText(void (*fn)()) {
  try {
    fn();
  } catch (const MathError &e) {
    return e.Message();
  }
  return "";
}

} // namespace

TEST(FftLength, PowersOfTwoFromTwoUpAndTooMuchData) {
  // Lengths round up to a power of two, but never below 2, so 0 and 1 both give 2. The last row is
  // the largest power of two a uint32_t can hold; one element more would need 2^32, hence the
  // error expected below.
  const std::pair<uint64_t, uint32_t> cases[] = {
      {0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {1025, 2048}, {uint64_t{1} << 31, 1u << 31}};
  for (auto [n, want] : cases)
    EXPECT_EQ(FftLength(n), want) << n;
  EXPECT_EQ(MathErrorText([] { FftLength((uint64_t{1} << 31) + 1); }), "FFT: Zu viele Daten");
}

// The kernel against the direct sum, for both signs, over short lengths
// (every bin) and long ones (sampled bins; these run through the cache-blocked
// stages and the tiled bit reversal).
TEST(ComplexFftInPlace, MatchesDirectSum) {
  for (uint32_t n : {1u, 2u, 4u, 8u, 32u, 1024u, 1u << 16}) {
    for (int s : {1, -1}) {
      const std::vector<double> input = Noise(2 * size_t{n}, n + 7);
      // The kernel overwrites its buffer, so it works on a copy and the direct sum still sees the
      // untouched input.
      std::vector<double> z = input;
      ComplexFftInPlace(z.data(), n, s);
      // One bin of the direct sum costs n terms, so checking all bins of 65536 would take 2^32 of
      // them. The step 4099 visits 16 bins, 0 to 61485, and being odd it does not stay on
      // multiples of a power of two.
      const size_t step = n > 1024 ? 4099 : 1;
      // The bound grows with the length, as the size of the sums and their rounding errors do:
      // 1e-13 for n = 1, about 6.6e-9 for n = 65536.
      const double tol = 1e-13 * n;
      for (size_t k = 0; k < n; k += step) {
        const Cx want = DirectBin(input, n, k, s);
        ASSERT_NEAR(z[2 * k], static_cast<double>(want.real()), tol) << n << " " << s << " " << k;
        ASSERT_NEAR(z[2 * k + 1], static_cast<double>(want.imag()), tol)
            << n << " " << s << " " << k;
      }
    }
  }
}

namespace {

// The plain textbook loop: bit reversal by swaps, then stage by stage with
// the offset outside and the blocks inside, twiddles by the recurrence.
void PlainFft(std::vector<double> &d, uint32_t n, int s) {
  // j is i with its bits reversed. Swapping only when j > i handles each pair once; swapping at
  // both ends would undo the exchange.
  for (uint32_t i = 0, j = 0; i < n; ++i) {
    if (j > i) {
      std::swap(d[2 * i], d[2 * j]);
      std::swap(d[2 * i + 1], d[2 * j + 1]);
    }
    // Adds one to j from the top bit downwards: set bits are cleared until a clear one is found
    // and set. For n = 8, j runs 0, 4, 2, 6, 1, 5, 3, 7. After the last index bit reaches 0 and j
    // returns to 0.
    uint32_t bit = n >> 1;
    for (; bit && (j & bit); bit >>= 1)
      j ^= bit;
    j |= bit;
  }
  for (uint32_t m = 1; m < n; m *= 2) {
    // The pi used here has 15 digits, and its error shows in the twiddles. The bitwise comparison
    // with the kernel depends on this constant, so a more precise one here alone would break it.
    const double half = s * 3.14159265358979 / (2.0 * m);
    // With theta = pi / m, wpr is cos(theta) - 1, written as -2 sin^2(theta / 2) to avoid
    // cancellation for small angles, and wpi is sin(theta) with the sign of s.
    const double wpr = -2.0 * std::sin(half) * std::sin(half), wpi = std::sin(2.0 * half);
    double wr = 1.0, wi = 0.0;
    for (uint32_t k = 0; k < m; ++k) {
      // One twiddle serves offset k of every block, so the recurrence advances m times per stage.
      // With n = 8 and m = 2, offset 0 touches the pairs (0, 2) and (4, 6).
      for (uint32_t b = 0; b < n; b += 2 * m) {
        double *p = &d[2 * (b + k)], *q = &d[2 * (b + k + m)];
        // The rotated lower element is saved in tr and ti first, and q is written before p,
        // because q needs the old p.
        const double tr = wr * q[0] - wi * q[1], ti = wr * q[1] + wi * q[0];
        q[0] = p[0] - tr;
        q[1] = p[1] - ti;
        p[0] += tr;
        p[1] += ti;
      }
      // Both new parts need the old wr, so it is kept in t. The order of the additions matters
      // too: regrouping them changes the rounding and with it the last bits.
      const double t = wr;
      wr = t * wpr - wi * wpi + t;
      wi = wi * wpr + t * wpi + wi;
    }
  }
}

} // namespace

// The cache blocking reorders loops, never arithmetic: results are bit for bit
// those of the plain loop.
TEST(ComplexFftInPlace, BlockingKeepsEveryBit) {
  // Odd and even powers of two are both covered, from a single stage at n = 2 up to 17 stages.
  for (uint32_t n : {2u, 16u, 256u, 2048u, 1u << 15, 1u << 16, 1u << 17}) {
    for (int s : {1, -1}) {
      std::vector<double> a = Noise(2 * size_t{n}, n), b = a;
      ComplexFftInPlace(a.data(), n, s);
      PlainFft(b, n, s);
      // Comparing bytes is stricter than comparing doubles: 0.0 and -0.0 are equal as numbers but
      // differ here.
      ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << n << " " << s;
    }
  }
}

TEST(ComplexFftInPlace, ImpulseAtKGivesPhaseRamp) {
  // An impulse at index 12345 transforms to e^(2 pi i * 12345 k / n), so every bin has magnitude 1
  // and the reference needs one sine and cosine instead of a full sum.
  const uint32_t n = 1u << 17, at = 12345;
  std::vector<double> z(2 * size_t{n}, 0.0);
  z[2 * at] = 1.0;
  ComplexFftInPlace(z.data(), n, 1);
  double worst = 0;
  for (size_t k = 0; k < n; ++k) {
    const long double angle = kTwoPi * static_cast<long double>((at * k) % n) / n;
    // Only the largest deviation is kept, so the 131072 bins end in one assertion instead of a
    // flood of messages.
    worst = std::max(worst, std::abs(z[2 * k] - static_cast<double>(std::cos(angle))));
    worst = std::max(worst, std::abs(z[2 * k + 1] - static_cast<double>(std::sin(angle))));
  }
  EXPECT_LT(worst, 1e-11);
}

TEST(FftForward, ImpulsesUsePositiveExponent) {
  Arry dst(ArrComplex, uint32_t{1});
  // With the impulse at index 0 the twiddles multiply nothing but zeros, so the result is exact
  // and can be compared with EXPECT_EQ.
  FftForward(MakeArry<double>(ArrDouble, {1, 0, 0, 0}), dst);
  EXPECT_EQ(Elements<ArrCplx>(dst), (std::vector<ArrCplx>(4, ArrCplx{1, 0})));

  FftForward(MakeArry<int32_t>(ArrInt, {0, 1, 0, 0}), dst);
  const std::vector<ArrCplx> got = Elements<ArrCplx>(dst);
  // An impulse at index 1 gives e^(+2 pi i k / 4), that is 1, i, -1, -i. The opposite exponent
  // sign would exchange bins 1 and 3.
  const Cx want[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  ASSERT_EQ(got.size(), 4u);
  for (int k = 0; k < 4; ++k) // pi is taken to 15 digits: i comes out as 2e-15 + 1i
    ExpectNear(got[k], want[k], 1e-14);
}

TEST(FftForward, PadsShortSourcesWithZeros) {
  Arry dst(ArrComplex, uint32_t{1});
  // A single element is padded to the minimum length 2, and (5, 0) transforms to 5 + 0 and 5 - 0.
  FftForward(MakeArry<double>(ArrDouble, {5}), dst);
  EXPECT_EQ(Elements<ArrCplx>(dst), (std::vector<ArrCplx>{{5, 0}, {5, 0}}));

  FftForward(MakeArry<double>(ArrDouble, {1, 2, 3}), dst); // as (1, 2, 3, 0)
  const std::vector<ArrCplx> got = Elements<ArrCplx>(dst);
  ASSERT_EQ(got.size(), 4u);
  ExpectNear(got[0], {6, 0}, 1e-14);
  ExpectNear(got[1], {-2, 2}, 1e-14); // 1 + 2i - 3
  ExpectNear(got[2], {2, 0}, 1e-14);
  ExpectNear(got[3], {-2, -2}, 1e-14);
}

TEST(FftForward, SinusoidLandsInItsBin) {
  const uint32_t n = 256, bin = 37;
  Arry src(ArrComplex, n);
  auto *p = reinterpret_cast<ArrCplx *>(src.Data());
  for (uint32_t j = 0; j < n; ++j) {
    // The source rotates against the forward exponent, so at bin 37 the two cancel and 256 ones
    // add up to 256. In any other bin the terms go through whole turns and sum to 0.
    const double angle = -6.283185307179586 * bin * j / n; // e^{-i...}: peak at +bin
    p[j] = {std::cos(angle), std::sin(angle)};
  }
  Arry dst(ArrComplex, uint32_t{1});
  FftForward(src, dst);
  const std::vector<ArrCplx> got = Elements<ArrCplx>(dst);
  for (uint32_t k = 0; k < n; ++k)
    ExpectNear(got[k], k == bin ? Cx(n, 0) : Cx(0, 0), 1e-11);
}

TEST(FftInverse, RoundTripReturnsPaddedSource) {
  // Length 8 is kept, 5 is padded to 8 and 1000 to 1024. The padding comes back as zeros, and
  // matching the source without rescaling requires the inverse to divide by the padded length.
  for (uint32_t len : {8u, 5u, 1000u}) {
    const std::vector<double> v = Noise(len, len);
    Arry src(ArrDouble, len);
    std::memcpy(src.Data(), v.data(), len * sizeof(double));
    Arry spectrum(ArrComplex, uint32_t{1}), back(ArrComplex, uint32_t{1});
    FftForward(src, spectrum);
    FftInverse(spectrum, back);
    const std::vector<ArrCplx> got = Elements<ArrCplx>(back);
    ASSERT_EQ(got.size(), FftLength(len));
    for (size_t j = 0; j < got.size(); ++j)
      ExpectNear(got[j], Cx(j < len ? v[j] : 0.0, 0), 1e-13);
  }
}

TEST(FftForward, WrongRankOrResultTypeLeavesResultAlone) {
  // The values 7 + 7i here and 9 below are markers: they must survive the error, so the checks
  // have to come before the result is written.
  Arry dst = MakeArry<ArrCplx>(ArrComplex, {{7, 7}});
  Arry grid = MakeArry<double>(ArrDouble, {1, 2, 3, 4}, {2, 2});
  try {
    FftForward(grid, dst);
    ADD_FAILURE() << "no error";
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), 2);
  }
  EXPECT_EQ(Elements<ArrCplx>(dst), (std::vector<ArrCplx>{{7, 7}}));

  Arry real = MakeArry<double>(ArrDouble, {9});
  try {
    // The source is acceptable here; the refusal is for the real result array, since this inverse
    // delivers complex values.
    FftInverse(MakeArry<double>(ArrDouble, {1, 2}), real);
    ADD_FAILURE() << "no error";
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), 8);
  }
  EXPECT_EQ(Elements<double>(real), (std::vector<double>{9}));
}

TEST(RealFftForward, PackedHalfOfTheComplexSpectrum) {
  for (uint32_t len : {2u, 4u, 16u, 13u, 1u << 16}) {
    const std::vector<double> v = Noise(len, 3 * len);
    Arry src(ArrDouble, len);
    std::memcpy(src.Data(), v.data(), len * sizeof(double));
    Arry packed(ArrComplex, uint32_t{1}), full(ArrComplex, uint32_t{1});
    RealFftForward(src, packed);
    FftForward(src, full);
    const uint32_t n = FftLength(len);
    const std::vector<ArrCplx> p = Elements<ArrCplx>(packed), f = Elements<ArrCplx>(full);
    ASSERT_EQ(p.size(), n / 2);
    const double tol = 1e-14 * n;
    // Bins 0 and n/2 of a real sequence are both real, so they share packed element 0 as its real
    // and imaginary part. Bins above n/2 are conjugates of those below and are not stored, which
    // is why n/2 elements suffice.
    EXPECT_NEAR(p[0].re, f[0].re, tol);
    EXPECT_NEAR(p[0].im, f[n / 2].re, tol);
    for (uint32_t k = 1; k < n / 2; ++k) {
      ASSERT_NEAR(p[k].re, f[k].re, tol) << len << " " << k;
      ASSERT_NEAR(p[k].im, f[k].im, tol) << len << " " << k;
    }
  }
  Arry two(ArrComplex, uint32_t{1});
  // For (3, 1) the two real bins are 3 + 1 = 4 and 3 - 1 = 2, packed into the one element (4, 2).
  RealFftForward(MakeArry<float>(ArrFloat, {3, 1}), two);
  EXPECT_EQ(Elements<ArrCplx>(two), (std::vector<ArrCplx>{{4, 2}}));
}

TEST(RealFftInverse, InvertsTheForwardTransform) {
  // Lengths start at 4 because two values pack into one element, which the inverse pads to two and
  // so returns as four values; the next test covers that.
  for (uint32_t len : {4u, 6u, 64u, 1u << 15}) {
    const std::vector<double> v = Noise(len, len + 1);
    Arry src(ArrDouble, len);
    std::memcpy(src.Data(), v.data(), len * sizeof(double));
    Arry packed(ArrComplex, uint32_t{1}), back;
    RealFftForward(src, packed);
    RealFftInverse(packed, back);
    const std::vector<double> got = Elements<double>(back);
    ASSERT_EQ(got.size(), FftLength(len));
    for (size_t j = 0; j < got.size(); ++j)
      ASSERT_NEAR(got[j], j < len ? v[j] : 0.0, 1e-13) << len << " " << j;
  }
}

TEST(RealFftInverse, SingleElementIsPaddedAndResultConverted) {
  // (3, 1) packs into (4, 2); padded to two elements this inverts to the
  // sequence (3, 1) repeated, at half height.
  Arry back;
  // The padded spectrum has 4 in bin 0, 2 in bin 2 and 0 elsewhere. Over four points that gives (4
  // + 2) / 4 = 1.5 and (4 - 2) / 4 = 0.5 in turn.
  RealFftInverse(MakeArry<ArrCplx>(ArrComplex, {{4, 2}}), back);
  EXPECT_EQ(Elements<double>(back), (std::vector<double>{1.5, 0.5, 1.5, 0.5}));

  // A real source counts as a spectrum with imaginary parts 0; the result takes
  // the target's type (integers truncated).
  Arry ints(ArrInt, uint32_t{1});
  // Four packed elements stand for eight real values, so 8 in bin 0 spreads to 8 / 8 = 1 each.
  // Anything slightly below 1 would truncate to 0 and fail.
  RealFftInverse(MakeArry<double>(ArrDouble, {8, 0, 0, 0}), ints);
  EXPECT_EQ(ints.Type(), ArrInt);
  EXPECT_EQ(Elements<int32_t>(ints), (std::vector<int32_t>(8, 1)));
}

TEST(TwoRealFft, EqualsTwoSeparateTransforms) {
  for (uint32_t n : {1u, 2u, 8u, 512u}) {
    const std::vector<double> a = Noise(n, n), b = Noise(n, n + 100);
    std::vector<double> f1(2 * size_t{n}), f2(2 * size_t{n});
    // Each output holds a full spectrum of n interleaved complex values, not the packed half, so
    // both buffers need 2n doubles.
    TwoRealFft(a.data(), b.data(), f1.data(), f2.data(), n);
    std::vector<double> ra(2 * size_t{n}, 0.0), rb(2 * size_t{n}, 0.0);
    for (size_t j = 0; j < n; ++j) {
      ra[2 * j] = a[j];
      rb[2 * j] = b[j];
    }
    ComplexFftInPlace(ra.data(), n, 1);
    ComplexFftInPlace(rb.data(), n, 1);
    for (size_t i = 0; i < 2 * size_t{n}; ++i) {
      ASSERT_NEAR(f1[i], ra[i], 1e-12) << n << " " << i;
      ASSERT_NEAR(f2[i], rb[i], 1e-12) << n << " " << i;
    }
  }
}

TEST(PadToFftShape, SourceInTheLowCornerOfEachDimension) {
  Arry dst; // double
  // Only the first dimension grows, from 3 to 4, so the zeros form a last row. Padding the second
  // one would put zeros between the source values instead.
  PadToFftShape(dst, MakeArry<int32_t>(ArrInt, {1, 2, 3, 4, 5, 6}, {3, 2}));
  ASSERT_EQ(dst.Rank(), 2);
  EXPECT_EQ(dst.DimSize(0), 4u);
  EXPECT_EQ(dst.DimSize(1), 2u);
  EXPECT_EQ(Elements<double>(dst), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0}));

  Arry same(ArrFloat, uint32_t{1});
  PadToFftShape(same, MakeArry<double>(ArrDouble, {1.5, 2.5}));
  EXPECT_EQ(Elements<float>(same), (std::vector<float>{1.5f, 2.5f}));
}

TEST(Fft2D, MatchesDirectSumAndKeepsDimensionOrder) {
  const uint32_t rows = 3, cols = 5, n0 = 4, n1 = 8; // padded to 4 x 8
  const std::vector<double> re = Noise(rows * cols, 1), im = Noise(rows * cols, 2);
  const uint32_t counts[] = {rows, cols};
  Arry inRe(ArrDouble, 2, counts), inIm(ArrDouble, 2, counts);
  std::memcpy(inRe.Data(), re.data(), re.size() * sizeof(double));
  std::memcpy(inIm.Data(), im.data(), im.size() * sizeof(double));
  Arry outRe, outIm;
  Fft2D(inRe, inIm, outRe, outIm, false);
  ASSERT_EQ(outRe.Rank(), 2);
  EXPECT_EQ(outRe.DimSize(0), n0);
  EXPECT_EQ(outRe.DimSize(1), n1);
  const std::vector<double> fr = Elements<double>(outRe), fi = Elements<double>(outIm);
  for (uint32_t k0 = 0; k0 < n0; ++k0)
    for (uint32_t k1 = 0; k1 < n1; ++k1) {
      Cx acc = 0;
      for (uint32_t i0 = 0; i0 < rows; ++i0)
        for (uint32_t i1 = 0; i1 < cols; ++i1) {
          // The two dimensions contribute independent angles. The sum runs over the 3 x 5 source
          // only, as the padding zeros would add nothing.
          const long double angle =
              kTwoPi * ((long double)(i0 * k0) / n0 + (long double)(i1 * k1) / n1);
          acc += Cx(re[i0 * cols + i1], im[i0 * cols + i1]) * std::polar(1.0L, angle);
        }
      EXPECT_NEAR(fr[k0 * n1 + k1], static_cast<double>(acc.real()), 1e-13);
      EXPECT_NEAR(fi[k0 * n1 + k1], static_cast<double>(acc.imag()), 1e-13);
    }

  // 2 x 4 stays 2 x 4.
  Arry small = MakeArry<double>(ArrDouble, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 4});
  // The outputs still have the 4 x 8 shape of the previous call and must be reshaped. Element 0 is
  // the plain sum 1 + ... + 8 = 36.
  Fft2D(small, small, outRe, outIm, false);
  EXPECT_EQ(outRe.DimSize(0), 2u);
  EXPECT_EQ(outRe.DimSize(1), 4u);
  EXPECT_EQ(Elements<double>(outRe)[0], 36.0);
}

TEST(Fft2D, InverseRoundTripDividesByBothCounts) {
  // Tall and wide shapes, and rows shorter than a column group.
  const std::pair<uint32_t, uint32_t> shapes[] = {{16, 64}, {64, 4}, {8, 32}, {2, 2}};
  for (auto [rows, cols] : shapes) {
    const std::vector<double> re = Noise(rows * cols, rows), im = Noise(rows * cols, cols);
    const uint32_t counts[] = {rows, cols};
    Arry inRe(ArrDouble, 2, counts), inIm(ArrDouble, 2, counts);
    std::memcpy(inRe.Data(), re.data(), re.size() * sizeof(double));
    std::memcpy(inIm.Data(), im.data(), im.size() * sizeof(double));
    Arry fRe, fIm, bRe, bIm;
    Fft2D(inRe, inIm, fRe, fIm, false);
    // The forward result becomes the input of the inverse. All counts are already powers of two,
    // so nothing is padded and elements match by the same index.
    Fft2D(fRe, fIm, bRe, bIm, true);
    const std::vector<double> gr = Elements<double>(bRe), gi = Elements<double>(bIm);
    for (size_t i = 0; i < re.size(); ++i) {
      ASSERT_NEAR(gr[i], re[i], 1e-13) << rows << "x" << cols << " " << i;
      ASSERT_NEAR(gi[i], im[i], 1e-13) << rows << "x" << cols << " " << i;
    }
  }
  // The constant 1 everywhere transforms to rows*cols at the origin; back to 1.
  Arry ones = MakeArry<double>(ArrDouble, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 4});
  Arry zeros = MakeArry<double>(ArrDouble, {0, 0, 0, 0, 0, 0, 0, 0}, {2, 4});
  // The inverse targets start as one-element float arrays: their shape is replaced, but their
  // element type has to stay.
  Arry fRe, fIm, bRe(ArrFloat, uint32_t{1}), bIm(ArrFloat, uint32_t{1});
  Fft2D(ones, zeros, fRe, fIm, false);
  EXPECT_EQ(Elements<double>(fRe), (std::vector<double>{8, 0, 0, 0, 0, 0, 0, 0}));
  Fft2D(fRe, fIm, bRe, bIm, true);
  EXPECT_EQ(bRe.Type(), ArrFloat);
  EXPECT_EQ(Elements<float>(bRe), (std::vector<float>(8, 1.0f)));
}

TEST(Fft2D, RefusesMismatchedParts) {
  Arry a = MakeArry<double>(ArrDouble, {1, 2, 3, 4}, {2, 2});
  Arry b = MakeArry<double>(ArrDouble, {1, 2, 3, 4}, {1, 4});
  Arry line = MakeArry<double>(ArrDouble, {1, 2});
  Arry outRe = MakeArry<double>(ArrDouble, {9}), outIm;
  // a and b both have four elements, so comparing totals would miss the difference in shape. Two
  // equal lines fail for not being two-dimensional.
  const std::pair<const Arry *, const Arry *> bad[] = {{&a, &b}, {&line, &line}, {&a, &line}};
  for (auto [re, im] : bad)
    EXPECT_THROW(Fft2D(*re, *im, outRe, outIm, false), ArryError);
  EXPECT_EQ(Elements<double>(outRe), (std::vector<double>{9}));
}
