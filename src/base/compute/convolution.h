#pragma once
// Linear convolution of data with a response (apparatus) function and its
// inverse, both through the spectrum on a zero-padded power-of-two length. The
// response's zero lag sits at its middle index b/2.

#include <cstdint>

class Arry;

// result (its own element type) becomes the full convolution of the 1-D data
// (a values) with the 1-D response (b values): a + b - 1 values,
// result[k] = sum_i response[i] * data[k - i].
void Convolve(const Arry &data, const Arry &response, Arry &result);

// The signal whose full convolution with the response (b < a values) is the
// data: a - b + 1 values. MathError "Entfaltung: Antwortfunktion zu lang" for a
// response not shorter than the data; MathError "Deconvolving at response zero
// in convlv" where the response's spectrum vanishes (result left unchanged).
void Deconvolve(const Arry &data, const Arry &response, Arry &result);

// The kernel: data and response hold n doubles (n a power of two, the response
// wrapped so that its zero lag is at index 0); answer provides 2n doubles and
// receives the circular convolution (sign 1) or deconvolution (any other sign)
// in answer[0 .. n-1].
void ConvolveBySpectrum(const double *data, uint32_t n, const double *response, int sign,
                        double *answer);
