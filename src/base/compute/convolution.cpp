// Convolution and deconvolution through the spectra of data and response,
// both transformed together by one complex transform.

#include "base/compute/convolution.h"

#include "base/array/arry.h"
#include "base/array/vector_storage.h"
#include "base/compute/fft.h"
#include "base/compute/fft_kernels.h"
#include "base/compute/math_error.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The 1-D source as compact doubles.
std::vector<double> ToDoubles(const Arry &source, uint32_t count) {
  Arry converted; // double
  converted.Assign(source, 0);
  std::vector<double> out(count);
  std::memcpy(out.data(), converted.FirstElementPtr(), count * sizeof(double));
  return out;
}

// The response wrapped around n slots: r[c .. b-1] at 0 .., r[0 .. c-1] at the
// top, zeros between.
std::vector<double> WrapResponse(const std::vector<double> &r, uint32_t n) {
  const size_t b = r.size(), c = b / 2;
  std::vector<double> wrapped(n, 0.0);
  std::memcpy(wrapped.data(), r.data() + c, (b - c) * sizeof(double));
  std::memcpy(wrapped.data() + (n - c), r.data(), c * sizeof(double));
  return wrapped;
}

// result becomes answer[first .. first+count-1], converted to its type.
void TakeRange(Arry &result, const std::vector<double> &answer, size_t first, uint32_t count) {
  Arry out(ArrDouble, count);
  std::memcpy(out.Data(), answer.data() + first, count * sizeof(double));
  if (result.Type() == ArrDouble)
    result = std::move(out);
  else
    result.Assign(out, 0);
}

} // namespace

void ConvolveBySpectrum(const double *data, uint32_t n, const double *response, int sign,
                        double *answer) {
  // The storage counts in int; a length beyond that could never be allocated.
  if (uint64_t{n} * 2 > static_cast<uint64_t>(INT32_MAX))
    throw std::bad_alloc();
  double *vector = nullptr;
  NewVector(&vector, static_cast<int>(2 * n));
  const std::unique_ptr<double[]> hold(vector);
  double *spectrum = vector + 1; // the storage counts from 1

  TwoRealFft(data, response, spectrum, answer, n);
  const double half = n >> 1;
  for (size_t k = 0; k <= n / 2; ++k) {
    const double dr = spectrum[2 * k], di = spectrum[2 * k + 1];
    const double hr = answer[2 * k], hi = answer[2 * k + 1];
    if (sign == 1) {
      answer[2 * k] = (dr * hr - di * hi) / half;
      answer[2 * k + 1] = (di * hr + dr * hi) / half;
    } else {
      const double mag2 = hr * hr + hi * hi;
      if (mag2 == 0.0)
        ThrowMathError("Deconvolving at response zero in convlv");
      answer[2 * k] = (dr * hr + di * hi) / mag2 / half;
      answer[2 * k + 1] = (di * hr - dr * hi) / mag2 / half;
    }
  }
  answer[1] = answer[n]; // the real value at n/2 into the packed slot
  RealFftInPlace(answer, n, -1);
}

void Convolve(const Arry &data, const Arry &response, Arry &result) {
  const uint32_t a = data.Length(), b = response.Length();
  const uint32_t n = FftLength(uint64_t{a} + b);
  const uint32_t c = b / 2;
  // The data sits c places in, so that answer[k] is the full-convolution value k.
  std::vector<double> s(n, 0.0);
  const std::vector<double> d = ToDoubles(data, a);
  std::memcpy(s.data() + c, d.data(), a * sizeof(double));
  const std::vector<double> r = WrapResponse(ToDoubles(response, b), n);
  std::vector<double> answer(2 * size_t{n});
  ConvolveBySpectrum(s.data(), n, r.data(), 1, answer.data());
  TakeRange(result, answer, 0, a + b - 1);
}

void Deconvolve(const Arry &data, const Arry &response, Arry &result) {
  const uint32_t a = data.Length(), b = response.Length();
  if (b >= a)
    ThrowMathError("Entfaltung: Antwortfunktion zu lang");
  const uint32_t n = FftLength(a);
  const uint32_t c = b / 2;
  std::vector<double> s = ToDoubles(data, a);
  s.resize(n, 0.0);
  const std::vector<double> r = WrapResponse(ToDoubles(response, b), n);
  std::vector<double> answer(2 * size_t{n});
  ConvolveBySpectrum(s.data(), n, r.data(), -1, answer.data());
  TakeRange(result, answer, c, a - b + 1);
}
