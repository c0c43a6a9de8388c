#include "image/files/fits_words.h"

#include <limits>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#define ORV_WORDS_X86 1
#include <immintrin.h>
#else
#define ORV_WORDS_X86 0
#endif

namespace {

template <bool kFlip> bool ScalarWords(uint16_t *w, size_t n) {
  bool clipped = false;
  for (size_t i = 0; i < n; ++i) {
    const auto v = static_cast<uint16_t>((w[i] >> 8) | (w[i] << 8));
    if (kFlip) {
      w[i] = static_cast<uint16_t>(v ^ 0x8000u);
    } else {
      clipped = clipped || (v & 0x8000u);
      w[i] = (v & 0x8000u) ? 0 : v;
    }
  }
  return clipped;
}

#if ORV_WORDS_X86
// Words up to the last full vector; the rest is left to the scalar loop.
template <bool kFlip> bool Sse2Words(uint16_t *w, size_t n, size_t &done) {
  const __m128i sign = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i zero = _mm_setzero_si128();
  __m128i any = zero;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    auto *p = reinterpret_cast<__m128i *>(w + i);
    __m128i v = _mm_loadu_si128(p);
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    if (kFlip) {
      v = _mm_xor_si128(v, sign);
    } else {
      any = _mm_or_si128(any, v);
      v = _mm_max_epi16(v, zero);
    }
    _mm_storeu_si128(p, v);
  }
  done = i;
  return (_mm_movemask_epi8(any) & 0xAAAA) != 0;
}

__attribute__((target("avx2"))) bool Avx2Flip(uint16_t *w, size_t n, size_t &done) {
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0,
                                        3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m256i sign = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    auto *p = reinterpret_cast<__m256i *>(w + i);
    const __m256i a = _mm256_xor_si256(_mm256_shuffle_epi8(_mm256_loadu_si256(p), swap), sign);
    const __m256i b = _mm256_xor_si256(_mm256_shuffle_epi8(_mm256_loadu_si256(p + 1), swap), sign);
    _mm256_storeu_si256(p, a);
    _mm256_storeu_si256(p + 1, b);
  }
  done = i;
  return false;
}

__attribute__((target("avx2"))) bool Avx2Clip(uint16_t *w, size_t n, size_t &done) {
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0,
                                        3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m256i zero = _mm256_setzero_si256();
  __m256i any = zero;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    auto *p = reinterpret_cast<__m256i *>(w + i);
    const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(p), swap);
    any = _mm256_or_si256(any, v);
    _mm256_storeu_si256(p, _mm256_max_epi16(v, zero));
  }
  done = i;
  return (static_cast<uint32_t>(_mm256_movemask_epi8(any)) & 0xAAAAAAAAu) != 0;
}
#endif

} // namespace

bool StoredWordsToUnsigned(uint16_t *words, size_t n, bool flipSign, bool widest) {
  size_t done = 0;
  bool clipped = false;
#if ORV_WORDS_X86
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (widest && avx2)
    clipped = flipSign ? Avx2Flip(words, n, done) : Avx2Clip(words, n, done);
  else
    clipped = flipSign ? Sse2Words<true>(words, n, done) : Sse2Words<false>(words, n, done);
#else
  (void)widest;
#endif
  const bool rest = flipSign ? ScalarWords<true>(words + done, n - done)
                             : ScalarWords<false>(words + done, n - done);
  return clipped || rest;
}

// Float values are taken as they stand: a value held as float is what the file holds.
template <class V, class T>
bool ValuesToSamples(const V *values, size_t n, double scale, double zero, T *out) {
  constexpr double low = std::numeric_limits<T>::min() - 0.49;
  constexpr double high = std::numeric_limits<T>::max() + 0.49;
  const bool scaled = !(scale == 1.0 && zero == 0.0);
  bool clipped = false;
  size_t i = 0;
#if ORV_WORDS_X86
  // Floats to unsigned words (0..1 frames), eight at a time, in doubles as below: a value is
  // clamped into [low, high] (not a number to low: maxpd takes its second operand then) and cut
  // toward zero, which gives the bounds' samples and 0 for not a number.
  if constexpr (std::is_same_v<V, float> && std::is_same_v<T, uint16_t>) {
    const __m128d s = _mm_set1_pd(scaled ? scale : 1.0), z = _mm_set1_pd(scaled ? zero : 0.0);
    const __m128d lo = _mm_set1_pd(low), hi = _mm_set1_pd(high);
    const __m128i half = _mm_set1_epi32(32768), flip = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128d outside = _mm_setzero_pd();
    const auto two = [&](__m128 f) {
      const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(f), s), z);
      outside = _mm_or_pd(outside, _mm_or_pd(_mm_cmplt_pd(v, lo), _mm_cmpgt_pd(v, hi)));
      return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, lo), hi));
    };
    const auto four = [&](const float *at) {
      const __m128 f = _mm_loadu_ps(at);
      return _mm_sub_epi32(_mm_unpacklo_epi64(two(f), two(_mm_movehl_ps(f, f))), half);
    };
    for (; i + 8 <= n; i += 8)
      _mm_storeu_si128(
          reinterpret_cast<__m128i *>(out + i),
          _mm_xor_si128(_mm_packs_epi32(four(values + i), four(values + i + 4)), flip));
    clipped = _mm_movemask_pd(outside) != 0;
  }
  // 32-bit integers of an unsigned 16-bit image (HCOMPRESS, Rice of 4 bytes) with its own zero,
  // eight at a time: raised to the least that gives a word, moved by 32768 less the zero into the
  // range of signed words and packed (with saturation, which clips them above), the sign bit then
  // flipped. The same samples as in doubles: an integer lies 0.49 outside the range only where it
  // lies outside it.
  if constexpr (std::is_same_v<V, int32_t> && std::is_same_v<T, uint16_t>) {
    if (scale == 1.0 && (zero == 0.0 || zero == 32768.0)) {
      const int32_t z = static_cast<int32_t>(zero);
      const __m128i lo = _mm_set1_epi32(-z), hi = _mm_set1_epi32(65535 - z);
      const __m128i shift = _mm_set1_epi32(z - 32768);
      const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
      __m128i outside = _mm_setzero_si128();
      const auto four = [&](const int32_t *at) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i below = _mm_cmplt_epi32(v, lo), above = _mm_cmpgt_epi32(v, hi);
        outside = _mm_or_si128(outside, _mm_or_si128(below, above));
        v = _mm_or_si128(_mm_andnot_si128(below, v), _mm_and_si128(below, lo));
        return _mm_add_epi32(v, shift);
      };
      for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(out + i),
            _mm_xor_si128(_mm_packs_epi32(four(values + i), four(values + i + 4)), flip));
      clipped = _mm_movemask_epi8(outside) != 0;
    }
  }
#endif
  for (; i < n; ++i) {
    const double v = scaled ? static_cast<double>(values[i]) * scale + zero : values[i];
    if (v < low) {
      out[i] = std::numeric_limits<T>::min();
      clipped = true;
    } else if (v > high) {
      out[i] = std::numeric_limits<T>::max();
      clipped = true;
    } else {
      out[i] = v == v ? static_cast<T>(static_cast<int32_t>(v)) : T{0};
    }
  }
  return clipped;
}
template bool ValuesToSamples(const double *, size_t, double, double, uint16_t *);
template bool ValuesToSamples(const double *, size_t, double, double, int16_t *);
template bool ValuesToSamples(const double *, size_t, double, double, uint8_t *);
template bool ValuesToSamples(const float *, size_t, double, double, uint16_t *);
template bool ValuesToSamples(const float *, size_t, double, double, int16_t *);
template bool ValuesToSamples(const float *, size_t, double, double, uint8_t *);
template bool ValuesToSamples(const int32_t *, size_t, double, double, uint16_t *);
template bool ValuesToSamples(const int32_t *, size_t, double, double, int16_t *);
template bool ValuesToSamples(const int32_t *, size_t, double, double, uint8_t *);
template bool ValuesToSamples(const int16_t *, size_t, double, double, uint16_t *);
template bool ValuesToSamples(const int16_t *, size_t, double, double, int16_t *);
template bool ValuesToSamples(const int16_t *, size_t, double, double, uint8_t *);
template bool ValuesToSamples(const uint8_t *, size_t, double, double, uint16_t *);
template bool ValuesToSamples(const uint8_t *, size_t, double, double, int16_t *);
template bool ValuesToSamples(const uint8_t *, size_t, double, double, uint8_t *);

void ClipSamplesAbove(uint16_t *samples, size_t n, uint16_t top) {
  size_t i = 0;
#if ORV_WORDS_X86
  // min(a, b) as a less the unsigned saturated a - b: SSE2 has no unsigned 16-bit minimum.
  const __m128i b = _mm_set1_epi16(static_cast<short>(top));
  for (; i + 8 <= n; i += 8) {
    __m128i *at = reinterpret_cast<__m128i *>(samples + i);
    const __m128i a = _mm_loadu_si128(at);
    _mm_storeu_si128(at, _mm_sub_epi16(a, _mm_subs_epu16(a, b)));
  }
#endif
  for (; i < n; ++i)
    samples[i] = samples[i] > top ? top : samples[i];
}
