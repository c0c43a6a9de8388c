#pragma once
// The error function and the complementary error function of a complex
// argument. ComplexErf reduces the argument to the first quadrant and chooses
// among a Maclaurin series, a series in e^(-w^2), an asymptotic expansion and
// a Taylor shift from a point where the expansion holds; the building blocks
// take w in the first quadrant (both parts >= 0).

#include <complex>
#include <cstdint>

// Accuracy target of the term counts: a tolerance of 2^-(P+2) relative to the
// leading term of the asymptotic expansion.
constexpr int32_t ErfPrecision = 32;

// kind 0: result = erf(z); kind 1: result = erfc(z) = 1 - erf(z). Never fails;
// NaN and infinite parts propagate. Exact symmetries: erf(-z) = -erf(z) and
// erf(conj z) = conj erf(z), signed zeros included.
void ComplexErf(std::complex<double> &result, std::complex<double> z, int kind);

// erfc(w) = 1 - (2/sqrt(pi)) * sum (-1)^k w^(2k+1) / (k! (2k+1)).
void ErfcSeries(std::complex<double> &result, std::complex<double> w);
// erfc(w) = 1 - (2/sqrt(pi)) e^(-w^2) * sum w (2w^2)^k / (1*3*...*(2k+1)).
void ErfcExpSeries(std::complex<double> &result, std::complex<double> w);
// erfc(w) = e^(-w^2)/(sqrt(pi) w) * sum (2k-1)!! (-1/(2w^2))^k; false (result
// untouched) where the terms stop shrinking before the tolerance.
bool ErfcAsymptotic(std::complex<double> &result, std::complex<double> w);
// erfc(w) - erfc(z0) for z0 = e + i*Im(w), e >= Re(w): the integral of
// (2/sqrt(pi)) e^(-t^2) over the segment, as a series around its midpoint.
void ErfcTaylorShift(std::complex<double> &result, std::complex<double> w, std::complex<double> z0);
