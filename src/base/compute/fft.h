#pragma once
// Fourier transforms of arrays: 1-D complex transforms, the packed half
// spectrum of real data, and the 2-D transform of a pair of part arrays. Data
// is zero-padded to a power-of-two length first. The forward transforms use the
// positive exponent and are unscaled; the inverses divide by the length.

#include <cstdint>

class Arry;

// The smallest power of two >= n, at least 2. Above 2^31: MathError
// "FFT: Zu viele Daten".
uint32_t FftLength(uint64_t n);

// dst (its own element type) becomes src (1-D) converted and zero-padded at the
// end to FftLength(length of src) elements; returns that length.
uint32_t PadToFftLength(Arry &dst, const Arry &src);

// The same for any rank: every visible count padded to its FftLength, src in
// the low corner, zeros at the high end of every dimension.
void PadToFftShape(Arry &dst, const Arry &src);

// dst (complex) becomes the transform of the padded src: L complex values.
void FftForward(const Arry &src, Arry &dst);
// Inverse transform, divided by L.
void FftInverse(const Arry &src, Arry &dst);

// dst (complex) becomes the packed half spectrum of the real data src padded to
// N values: N/2 elements, element 0 = (X[0], X[N/2]), element k = X[k].
void RealFftForward(const Arry &src, Arry &dst);
// src is a packed half spectrum (a real src counts as imaginary parts 0),
// padded to M elements; dst becomes the 2M real values, in dst's own type.
void RealFftInverse(const Arry &src, Arry &dst);

// 2-D transform of the 2-D part arrays inRe, inIm (same shape) padded to
// powers of two in each dimension; the output part arrays keep the padded
// counts in their dimension order and their own element type. The inverse
// uses the negative exponent and divides by the product of both counts.
void Fft2D(const Arry &inRe, const Arry &inIm, Arry &outRe, Arry &outIm, bool inverse);
