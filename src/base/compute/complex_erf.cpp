// Complex error function. Region choice and series as below; every sum uses a
// number of terms fixed before it starts.

#include "base/compute/complex_erf.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Cplx = std::complex<double>;

constexpr double kP = ErfPrecision; // region choice
// Term counts and the asymptotic tolerance carry guard bits over P: with P
// alone the truncated series leave errors near 1e-12 relative, and callers
// need 1e-13.
constexpr int kGuardBits = 12;
constexpr double kTermP = ErfPrecision + kGuardBits;
// Rounding errors of a series grow with the ratio of its largest terms to its
// sum, e^(2x^2) for the Maclaurin series and e^(2y^2) for the one in
// e^(-w^2); beyond this bound on 2x^2 or 2y^2 (a loss of about three digits)
// the Taylor shift takes over.
constexpr double kCancellation = 6.9;
constexpr double kTwoOverSqrtPi = 1.1283791670955126;
constexpr double kOneOverSqrtPi = 0.5641895835477563;
// Upper bound of every term count: keeps huge or NaN arguments from running
// (or allocating) without end.
constexpr int kMaxTerms = 4000;

// Products written out: the library's complex product spends most of its time
// on NaN and infinity recovery the series never need.
inline Cplx Mul(Cplx a, Cplx b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline Cplx Scale(Cplx a, double f) { return {a.real() * f, a.imag() * f}; }
// w^2 with the real part as (x - y)(x + y), exact in sign near the diagonal.
inline Cplx Square(Cplx w) {
  const double x = w.real(), y = w.imag();
  return {(x - y) * (x + y), 2 * x * y};
}

// Number of series terms: Newton's iteration on the term-count estimate,
// started at floor(P/8) + 5.6 |w|^2, until two values differ by less than 0.001.
int SeriesTerms(double a2, double L, int extra) {
  double n = std::floor(kTermP / 8) + 5.6 * a2;
  for (int i = 0; i < 100 && n > 0; ++i) {
    const double next =
        n * (1 - (std::log(2.9524924 * a2 / (n * (2 * n + 1))) + 2 * n + L) * (2 * n + 1)) /
        (std::log(a2 / n) * 2 * n * (2 * n + 1) - 4 * n - 1);
    const bool done = std::fabs(next - n) < 0.001;
    n = next;
    if (done)
      break;
  }
  // Tiny arguments drive the estimate below 0: the extra terms are plenty.
  if (!(n > 0))
    n = 0;
  return static_cast<int>(std::min<double>(std::floor(n), kMaxTerms)) + extra;
}

// sum_{k<K} (-1)^k w^(2k+1) / (k! (2k+1)); erf(w) is 2/sqrt(pi) times it.
Cplx MaclaurinSum(Cplx w) {
  const double x = w.real(), y = w.imag();
  const double a2 = x * x + y * y;
  const int K = SeriesTerms(a2, 1.3862944 * (kTermP - 1.4 * (y * y - x * x)), 4);
  const Cplx w2 = Square(w);
  Cplx p = w; // (-1)^k w^(2k+1) / k!
  Cplx sum = w;
  for (int k = 1; k < K; ++k) {
    p = Scale(Mul(p, w2), -1.0 / k);
    sum += Scale(p, 1.0 / (2 * k + 1));
  }
  return sum;
}

// erf(w) of the first quadrant by the Maclaurin series, without the
// cancellation of 1 - erfc for small arguments.
Cplx SeriesErf(Cplx w) { return Scale(MaclaurinSum(w), kTwoOverSqrtPi); }

// sum_{k<K} w (2w^2)^k / (1*3*...*(2k+1)); erf(w) is 2/sqrt(pi) e^(-w^2) times it.
Cplx ExpSeriesSum(Cplx w, Cplx w2) {
  const int K = SeriesTerms(std::norm(w), 1.3862944 * kTermP, 14);
  const Cplx twoW2 = Scale(w2, 2);
  Cplx t = w, sum = w;
  for (int k = 1; k < K; ++k) {
    t = Scale(Mul(t, twoW2), 1.0 / (2 * k + 1));
    sum += t;
  }
  return sum;
}

// erf(w) by the series in e^(-w^2). Near the real axis its rounding error
// (about e^(2y^2) ulps) stays well below the Maclaurin series' (about
// e^(x^2+y^2), its terms alternate), which keeps erfc on the real axis near 2
// within 1e-13 relative.
Cplx ExpSeriesErf(Cplx w) {
  const Cplx w2 = Square(w);
  return Scale(Mul(std::exp(-w2), ExpSeriesSum(w, w2)), kTwoOverSqrtPi);
}

// erf(w) for the first quadrant, by the region choice; series region and the
// tiny region return erf directly, the others 1 - erfc.
struct Regions {
  Cplx value;
  bool isErf; // value is erf(w), else erfc(w)
};

Regions FirstQuadrant(Cplx w) {
  const double x = w.real(), y = w.imag();
  // hypot: x^2 + y^2 would overflow for huge parts that still have an answer.
  const double r = std::hypot(x, y);
  if (std::isinf(x) && std::isfinite(y))
    return {Cplx(0, 0), false}; // erfc at +infinity along a horizontal line
  if (r < 1e-13)
    return {Scale(w, kTwoOverSqrtPi), true}; // erf(w) = 2w/sqrt(pi) + O(w^3)
  if (r < 3)
    return {x > y && y <= 1 ? ExpSeriesErf(w) : SeriesErf(w), true};
  Cplx E;
  if (r - 0.5 * std::log(25 * r) >= std::sqrt(0.7 * (kP + 1)) && ErfcAsymptotic(E, w))
    return {E, false};
  // The shift starts where the expansion reaches the working precision.
  const double e = std::sqrt(0.5 * std::log(8 * r) + 0.5 * (x * x - y * y) + 0.7 * (kTermP + 1));
  const double d = (e - x) / 2;
  const bool cheap = kP + r * r > 1.25 * (d * (2 * (d + x) + d) + kP);
  const bool seriesLoses = 2 * (x > y ? y * y : x * x) > kCancellation;
  // The shift's own sum loses about e^(d^2) to cancellation: a long segment
  // is left to a series that keeps its digits.
  const bool shiftLoses = d * d > 0.5 * kCancellation;
  if ((cheap && !shiftLoses) || seriesLoses) {
    const Cplx z0(e, y);
    Cplx far, shift;
    if (ErfcAsymptotic(far, z0)) {
      ErfcTaylorShift(shift, w, z0);
      return {far + shift, false};
    }
  }
  if (x > y)
    ErfcExpSeries(E, w);
  else
    ErfcSeries(E, w);
  return {E, false};
}

} // namespace

void ErfcSeries(Cplx &result, Cplx w) {
  result = Cplx(1, 0) - Scale(MaclaurinSum(w), kTwoOverSqrtPi);
}

void ErfcExpSeries(Cplx &result, Cplx w) { result = Cplx(1, 0) - ExpSeriesErf(w); }

bool ErfcAsymptotic(Cplx &result, Cplx w) {
  const double a = std::abs(w);
  double b = 1.8 * a;
  const double q = 2 * a * a;
  const double tol = std::ldexp(1.0, -(ErfPrecision + kGuardBits + 2));
  int K = 1;
  for (double m = 1; b > tol; m += 2) {
    if (m > q || K >= kMaxTerms)
      return false;
    b = b * m / q;
    ++K;
  }
  const Cplx w2 = Square(w);
  const Cplx f = -1.0 / (2.0 * w2); // -1/(2w^2)
  Cplx t(1, 0), sum(1, 0);
  for (int k = 1; k < K; ++k) {
    t = Scale(Mul(t, f), 2 * k - 1);
    sum += t;
  }
  result = Mul(std::exp(-w2), sum) / w * kOneOverSqrtPi;
  return true;
}

// (2/sqrt(pi)) e^(-m^2) sum_k ((-1)^k / k!) J_2k with J_n the integral of
// s^n e^(-2ms) over [-d, d], m the midpoint and d the half-length of the
// segment. J_n = d^(n+1) I_n(c) with c = 2md and I_n(c) the integral of
// u^n e^(-cu) over [-1, 1], which obeys
//   c I_n = n I_(n-1) + (-1)^n e^c - e^(-c).
// Upward this recurrence is stable while n < |c|, downward above it; the
// downward run starts far enough above the last index needed that the error
// of its start value has died out.
void ErfcTaylorShift(Cplx &result, Cplx w, Cplx z0) {
  const Cplx m = (w + z0) * 0.5;
  const double d = (z0.real() - w.real()) / 2;
  const Cplx c = 2.0 * d * m;
  const Cplx ep = std::exp(c), em = std::exp(-c); // computed once
  const double ac = std::abs(c);

  // I_0 = 2 sinh(c) / c, the limit 2 at c = 0.
  const Cplx i0 = ac < 1e-8 ? Cplx(2, 0) + c * c / 3.0 : (ep - em) / c;
  // Terms needed: |J_2k| / k! is at most d^(2k+1) 2 cosh(Re c) / k!; stop
  // where that falls below 1e-17 of |J_0|.
  const double bound = 2 * std::cosh(c.real()), target = 1e-17 * std::abs(i0);
  int K = 1;
  for (double t = bound; t > target && K < kMaxTerms / 4; ++K)
    t *= d * d / K;
  const int top = 2 * (K - 1); // highest moment index used

  std::vector<Cplx> I(static_cast<size_t>(top) + 1);
  const int split = std::min(top, static_cast<int>(std::floor(ac)));
  I[0] = i0;
  for (int n = 1; n <= split; ++n) // upward, stable for n <= |c|
    I[n] = (static_cast<double>(n) * I[n - 1] + ((n & 1) ? -ep : ep) - em) / c;
  if (top > split) {
    // Downward from far above: each step damps the start error by |c| / n.
    const int start = top + 60 + 2 * static_cast<int>(std::ceil(ac));
    Cplx v = (em + ((start & 1) ? -ep : ep)) / static_cast<double>(start + 1);
    for (int n = start; n > split + 1; --n) {
      v = (c * v - ((n & 1) ? -ep : ep) + em) / static_cast<double>(n);
      if (n - 1 <= top)
        I[n - 1] = v;
    }
  }

  // sum_k (-1)^k / k! d^(2k+1) I_2k
  Cplx sum(0, 0);
  double f = d; // (-1)^k d^(2k+1) / k!
  for (int k = 0; k < K; ++k) {
    sum += f * I[2 * k];
    f *= -d * d / (k + 1);
  }
  result = Mul(std::exp(-Square(m)), sum) * kTwoOverSqrtPi;
}

void ComplexErf(Cplx &result, Cplx z, int kind) {
  // First quadrant; the signs come back by erf(-z) = -erf(z),
  // erfc(-z) = 2 - erfc(z) and conjugate symmetry, applied as sign flips (sign
  // bits, so that signed zeros map exactly too).
  const bool negRe = std::signbit(z.real()), negIm = std::signbit(z.imag());
  const Cplx w(std::fabs(z.real()), std::fabs(z.imag()));
  const Regions q = FirstQuadrant(w);
  double re, im;
  if (kind == 0) {
    // erf(w); from erfc as 1 - E, with -Im E for the imaginary part.
    re = q.isErf ? q.value.real() : 1 - q.value.real();
    im = q.isErf ? q.value.imag() : -q.value.imag();
    if (negRe)
      re = -re; // erf(-conj w) = -conj erf(w): the imaginary part stays
  } else {
    re = q.isErf ? 1 - q.value.real() : q.value.real();
    im = q.isErf ? -q.value.imag() : q.value.imag();
    if (negRe)
      re = 2 - re; // erfc(-conj w) = 2 - conj erfc(w): the imaginary part stays
  }
  if (negIm)
    im = -im;
  result = Cplx(re, im);
}
