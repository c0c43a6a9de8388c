#pragma once
// Radix-2 Fourier transform kernels over caller memory. Complex values are
// interleaved doubles (re0, im0, re1, im1, ...). The forward transform uses the
// positive exponent, X[k] = sum_j x[j] e^{+2 pi i jk/n}; the kernels never scale.

#include <cstdint>

// n complex values (2n doubles), n a power of two. s = +1 forward (positive
// exponent), -1 inverse (negative exponent, unscaled).
void ComplexFftInPlace(double *data, uint32_t n, int s);

// n doubles, n a power of two >= 2. s = +1: real data in, packed half spectrum
// out (element 0 holds X[0] and X[n/2] as its real and imaginary parts, element
// k < n/2 holds X[k]). Any other s: packed half spectrum in, real data times n/2
// out.
void RealFftInPlace(double *data, uint32_t n, int s);

// Two real sequences of n values (n a power of two) in; fft1 and fft2 (2n
// doubles each) receive their complete spectra (positive exponent), computed
// with one complex transform.
void TwoRealFft(const double *data1, const double *data2, double *fft1, double *fft2, uint32_t n);

// 2-D complex transform in place over separate real and imaginary part arrays
// of rowCount rows of rowLength values (both powers of two). The inverse uses
// the negative exponent and divides by rowLength * rowCount.
void ComplexFft2D(double *re, double *im, uint32_t rowLength, uint32_t rowCount, bool inverse);
