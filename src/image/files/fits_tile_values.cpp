// Decoded tile values as the library's reads give them: scale, dither, undefined values, clipping.
#include "image/files/fits_tiles.h"

#include "image/files/fits_words.h"
#include "image/files/format_libraries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The random values of the tiled image convention's subtractive dither (a Park-Miller sequence
// from seed 1), as every writer and reader of such files computes them.
const std::array<float, kDitherRandoms> &DitherRandoms() {
  static const std::array<float, kDitherRandoms> table = [] {
    std::array<float, kDitherRandoms> t{};
    const double a = 16807.0, m = 2147483647.0;
    double seed = 1;
    for (int i = 0; i < kDitherRandoms; ++i) {
      const double temp = a * seed;
      seed = temp - m * static_cast<int>(temp / m);
      t[static_cast<size_t>(i)] = static_cast<float>(seed / m);
    }
    return t;
  }();
  return table;
}

// Where in the random values the pixel `offset` of a tile whose sequence starts at table entry
// `seed` takes its value: each run starts at 500 times the entry's value and ends at the table's
// end, the next run at the next entry.
void DitherPosition(int64_t seed, int64_t offset, int &entry, int &next) {
  const auto &r = DitherRandoms();
  entry = static_cast<int>(seed % kDitherRandoms);
  next = static_cast<int>(r[static_cast<size_t>(entry)] * 500);
  while (offset >= kDitherRandoms - next) {
    offset -= kDitherRandoms - next;
    entry = entry + 1 == kDitherRandoms ? 0 : entry + 1;
    next = static_cast<int>(r[static_cast<size_t>(entry)] * 500);
  }
  next += static_cast<int>(offset);
}

// 16-bit values as unsigned samples with zero 32768 (`flip`: no value can clip) or 0 (negatives
// clip to 0); true when any did. The common case of unsigned camera data, in vectors.
bool ShortsToUnsigned(const int16_t *x, int64_t n, bool flip, uint16_t *o) {
  int64_t k = 0;
  bool clipped = false;
#if defined(__SSE2__)
  const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000)), zero = _mm_setzero_si128();
  __m128i negative = zero;
  for (; k + 8 <= n; k += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + k));
    if (flip) {
      v = _mm_xor_si128(v, sign);
    } else {
      negative = _mm_or_si128(negative, _mm_cmplt_epi16(v, zero));
      v = _mm_max_epi16(v, zero);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + k), v);
  }
  clipped = _mm_movemask_epi8(negative) != 0;
#endif
  for (; k < n; ++k) {
    const int32_t v = flip ? x[k] + 32768 : x[k];
    clipped = clipped || v < 0;
    o[k] = static_cast<uint16_t>(v < 0 ? 0 : v);
  }
  return clipped;
}

// The exponent of a float or double as the library's null check of unquantised values tests it:
// 1 all ones (not a number or infinite: undefined), 2 all zeros (zero or denormal: taken as 0).
template <class F> int ExponentClass(F v) {
  if constexpr (sizeof(F) == 4) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    const uint32_t e = b & 0x7F800000u;
    return e == 0x7F800000u ? 1 : e == 0 ? 2 : 0;
  } else {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    const uint64_t e = b & 0x7FF0000000000000ull;
    return e == 0x7FF0000000000000ull ? 1 : e == 0 ? 2 : 0;
  }
}

// Unscaled lossless values as the library's null check gives them (ExponentClass): undefined
// ones NaN, those of the smallest exponent 0, the rest as stored. In vectors for floats, the
// common lossless frame.
template <class F> void CopyNullChecked(const F *in, int64_t n, F *out) {
  int64_t k = 0;
#if defined(__SSE2__)
  if constexpr (sizeof(F) == 4) {
    const __m128i exponent = _mm_set1_epi32(0x7F800000), zero = _mm_setzero_si128();
    const __m128i undefined =
        _mm_castps_si128(_mm_set1_ps(std::numeric_limits<float>::quiet_NaN()));
    for (; k + 4 <= n; k += 4) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + k));
      const __m128i e = _mm_and_si128(b, exponent);
      const __m128i none = _mm_cmpeq_epi32(e, exponent);
      const __m128i kept = _mm_andnot_si128(_mm_cmpeq_epi32(e, zero), b);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k),
                       _mm_or_si128(_mm_andnot_si128(none, kept), _mm_and_si128(none, undefined)));
    }
  }
#endif
  for (; k < n; ++k) {
    const int c = ExponentClass(in[k]);
    out[k] = c == 1 ? std::numeric_limits<F>::quiet_NaN() : c == 2 ? F{0} : in[k];
  }
}

constexpr int32_t kZeroValue = -2147483646; // the second dither method's exact zeros

// o[k] = (x[k] - r[k] + 0.5) x scale + zero as V, the subtractive dither undone as the library
// undoes it (in doubles, then rounded to V).
template <class E, class V>
void Dequantise(const E *x, const float *r, int64_t n, double scale, double zero, V *o) {
  int64_t k = 0;
#if defined(__SSE2__)
  if constexpr (std::is_same_v<E, int32_t>) {
    const __m128d s = _mm_set1_pd(scale), z = _mm_set1_pd(zero), half = _mm_set1_pd(0.5);
    const auto two = [&](__m128i xi, __m128 rf) {
      return _mm_add_pd(
          _mm_mul_pd(_mm_add_pd(_mm_sub_pd(_mm_cvtepi32_pd(xi), _mm_cvtps_pd(rf)), half), s), z);
    };
    for (; k + 4 <= n; k += 4) {
      const __m128i xi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + k));
      const __m128 rf = _mm_loadu_ps(r + k);
      const __m128d lo = two(xi, rf), hi = two(_mm_shuffle_epi32(xi, 0xEE), _mm_movehl_ps(rf, rf));
      if constexpr (std::is_same_v<V, float>) {
        _mm_storeu_ps(o + k, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
      } else {
        _mm_storeu_pd(o + k, lo);
        _mm_storeu_pd(o + k + 2, hi);
      }
    }
  }
#endif
  for (; k < n; ++k)
    o[k] = static_cast<V>((static_cast<double>(x[k]) - r[k] + 0.5) * scale + zero);
}

// Calls f(x, k) with each value x of the span (as E) and its index k in the output, walking the
// span row by row; `rowStart(offset)` is told the tile's pixel each row starts at.
template <class E, class Start, class F>
void WalkSpan(const uint8_t *values, int64_t stride, int64_t rows, int64_t columns, int64_t width,
              int64_t to, int64_t offset, Start rowStart, F f) {
  const E *x = reinterpret_cast<const E *>(values);
  if (columns == stride && columns == width) { // rows follow one another in both
    columns *= rows;
    rows = 1;
  }
  for (int64_t r = 0; r < rows; ++r) {
    rowStart(offset + r * stride);
    const E *row = x + r * stride;
    const int64_t at = to + r * width;
    for (int64_t c = 0; c < columns; ++c)
      f(row[c], at + c);
  }
}

} // namespace

bool FitsTiles::ScaleOf(TileRow::Stored &kept, int64_t tile, TileScale &s) {
  // As the library takes them: the tile's own scale, combined with the image's for floating
  // point data; without one of its own, the image's. A scale that cannot be read fails the tile,
  // as it fails the library's read. What the tile's table row holds is read once; the scale set
  // may change from read to read.
  const FITSfile &hdu = *file_->Fptr;
  s = {keyScale_, keyZero_, null_};
  int st = 0, anyNull = 0;
  if (!kept.known && (scaleColumn_ > 0 || nullColumn_ > 0)) {
    if ((scaleColumn_ > 0 &&
         (Fits().readColDbl(file_, scaleColumn_, tile + 1, 1, 1, 0.0, &kept.scale, &anyNull, &st) ||
          Fits().readColDbl(file_, zeroColumn_, tile + 1, 1, 1, 0.0, &kept.zero, &anyNull, &st))) ||
        (nullColumn_ > 0 &&
         Fits().readColDbl(file_, nullColumn_, tile + 1, 1, 1, 0.0, &kept.null, &anyNull, &st)))
      return false;
    kept.known = true;
  }
  if (scaleColumn_ > 0) {
    s.scale = kept.scale;
    s.zero = kept.zero;
    if (floating_ && (hdu.cn_bscale != 1.0 || hdu.cn_bzero != 0.0))
      s = {s.scale * hdu.cn_bscale, s.zero * hdu.cn_bscale + hdu.cn_bzero, null_};
  }
  if (s.scale == 1.0 && s.zero == 0.0) {
    s.scale = hdu.cn_bscale;
    s.zero = hdu.cn_bzero;
  }
  if (nullColumn_ > 0) {
    const double v = kept.null;
    if (!(v >= INT32_MIN && v <= INT32_MAX))
      return false;
    const int32_t n = static_cast<int32_t>(v);
    s.null = kind_ == Kind::Byte    ? static_cast<unsigned char>(n)
             : kind_ == Kind::Short ? static_cast<short>(n)
                                    : n;
  }
  return true;
}

template <class V>
void FitsTiles::PutValues(const Span &p, const TileScale &s, V *dest, int64_t pitch) {
  constexpr V undefined = std::numeric_limits<V>::quiet_NaN();
  const auto &randoms = DitherRandoms();
  {
    const auto walk = [&](auto type, auto start, auto value) {
      WalkSpan<decltype(type)>(p.values, p.stride, p.rows, p.columns, pitch, p.to, p.offset, start,
                               value);
    };
    const auto noStart = [](int64_t) {};
    if (p.raw) {
      // Kept unquantised: as stored, whatever scale is set; undefined values and those beyond
      // the range undefined, the smallest 0, as the library's null check takes them.
      walk(float{}, noStart, [&](float x, int64_t k) {
        const int c = ExponentClass(x);
        dest[k] = c == 1 ? undefined : c == 2 ? V{0} : static_cast<V>(x);
      });
      return;
    }
    const auto lossless = [&](auto type) {
      using E = decltype(type);
      const bool scaled = !(s.scale == 1.0 && s.zero == 0.0);
      if constexpr (std::is_same_v<E, V>) {
        const E *x = reinterpret_cast<const E *>(p.values);
        if (!scaled && p.columns >= 8) {
          for (int64_t r = 0; r < p.rows; ++r) {
            V *o = dest + p.to + r * pitch;
            if (checkNull_)
              CopyNullChecked(x + r * p.stride, p.columns, o);
            else
              std::memcpy(o, x + r * p.stride, static_cast<size_t>(p.columns) * sizeof(V));
          }
          return;
        }
        if (!scaled && !checkNull_ && p.columns == p.stride && p.columns == pitch) {
          std::memcpy(dest + p.to, x, static_cast<size_t>(p.rows * p.columns) * sizeof(V));
          return;
        }
        if (!scaled && !checkNull_) { // narrow tiles: down each column
          for (int64_t c = 0; c < p.columns; ++c) {
            const E *in = x + c;
            V *o = dest + p.to + c;
            for (int64_t r = 0; r < p.rows; ++r)
              o[r * pitch] = in[r * p.stride];
          }
          return;
        }
      }
      walk(type, noStart, [&](E x, int64_t k) {
        if (checkNull_) {
          const int c = ExponentClass(x);
          if (c != 0) {
            dest[k] = c == 1 ? undefined : static_cast<V>(scaled ? s.zero : 0.0);
            return;
          }
        }
        dest[k] =
            scaled ? static_cast<V>(static_cast<double>(x) * s.scale + s.zero) : static_cast<V>(x);
      });
    };
    const auto quantised = [&](auto type) {
      using E = decltype(type);
      const E null = static_cast<E>(s.null);
      if (!dither_) {
        walk(type, noStart, [&](E x, int64_t k) {
          dest[k] = checkNull_ && x == null
                        ? undefined
                        : static_cast<V>(static_cast<double>(x) * s.scale + s.zero);
        });
        return;
      }
      // Row by row, in runs of consecutive random values; undefined values and the second
      // method's zeros put in afterwards.
      const E *x = reinterpret_cast<const E *>(p.values);
      const bool whole = p.columns == p.stride && p.columns == pitch;
      const int64_t rows = whole ? 1 : p.rows, columns = whole ? p.rows * p.columns : p.columns;
      int entry = 0, next = 0;
      for (int64_t r = 0; r < rows; ++r) {
        if (r == 0 || p.columns != p.stride) // a row of the whole tile goes on where one ended
          DitherPosition(ditherStart_ + p.tile, p.offset + r * p.stride, entry, next);
        const E *in = x + r * p.stride;
        V *o = dest + p.to + r * pitch;
        for (int64_t c = 0; c < columns;) {
          const int64_t n = std::min<int64_t>(columns - c, kDitherRandoms - next);
          Dequantise(in + c, randoms.data() + next, n, s.scale, s.zero, o + c);
          if (checkNull_ || zeroValues_)
            for (int64_t k = c; k < c + n; ++k) {
              if (checkNull_ && in[k] == null)
                o[k] = undefined;
              else if (zeroValues_ && static_cast<int32_t>(in[k]) == kZeroValue)
                o[k] = 0;
            }
          c += n;
          next += static_cast<int>(n);
          if (next == kDitherRandoms) {
            entry = entry + 1 == kDitherRandoms ? 0 : entry + 1;
            next = static_cast<int>(randoms[static_cast<size_t>(entry)] * 500);
          }
        }
      }
    };
    switch (kind_) {
    case Kind::Byte:
      return quantised(uint8_t{});
    case Kind::Short:
      return quantised(int16_t{});
    case Kind::Int:
      return quantised(int32_t{});
    case Kind::Float:
      return lossless(float{});
    case Kind::Double:
      return lossless(double{});
    }
  }
}

template <class T>
void FitsTiles::PutSamples(const Span &p, const TileScale &s, T *dest, int64_t pitch,
                           bool &clipped) {
  {
    const auto convert = [&](auto type) {
      using E = decltype(type);
      const E *x = reinterpret_cast<const E *>(p.values);
      bool over = false;
      if constexpr (std::is_same_v<T, uint16_t> && std::is_same_v<E, int16_t>) {
        // Unsigned camera data, the common case: in vectors along rows, or where tiles are a few
        // columns wide, down them.
        if (s.scale == 1.0 && (s.zero == 32768.0 || s.zero == 0.0)) {
          const bool flip = s.zero != 0.0;
          if (p.columns == p.stride && p.columns == pitch) { // rows follow one another in both
            over = ShortsToUnsigned(x, p.rows * p.columns, flip, dest + p.to);
          } else if (p.columns >= 16) {
            for (int64_t r = 0; r < p.rows; ++r)
              over = ShortsToUnsigned(x + r * p.stride, p.columns, flip, dest + p.to + r * pitch) ||
                     over;
          } else {
            const int32_t add = flip ? 32768 : 0;
            int32_t negative = 0;
            for (int64_t c = 0; c < p.columns; ++c) {
              const E *in = x + c;
              T *o = dest + p.to + c;
              for (int64_t r = 0; r < p.rows; ++r) {
                const int32_t v = in[r * p.stride] + add;
                negative |= v;
                o[r * pitch] = static_cast<uint16_t>(v < 0 ? 0 : v);
              }
            }
            over = over || negative < 0;
          }
          clipped = clipped || over;
          return;
        }
      }
      // Undefined values as stored: the library's read of samples checks none.
      for (int64_t r = 0; r < p.rows; ++r)
        over = ValuesToSamples(x + r * p.stride, static_cast<size_t>(p.columns), s.scale, s.zero,
                               dest + p.to + r * pitch) ||
               over;
      clipped = clipped || over;
    };
    switch (kind_) {
    case Kind::Byte:
      return convert(uint8_t{});
    case Kind::Short:
      return convert(int16_t{});
    default:
      return convert(int32_t{});
    }
  }
}

template void FitsTiles::PutValues(const Span &, const TileScale &, float *, int64_t);
template void FitsTiles::PutValues(const Span &, const TileScale &, double *, int64_t);
template void FitsTiles::PutSamples(const Span &, const TileScale &, uint16_t *, int64_t, bool &);
template void FitsTiles::PutSamples(const Span &, const TileScale &, int16_t *, int64_t, bool &);
template void FitsTiles::PutSamples(const Span &, const TileScale &, uint8_t *, int64_t, bool &);
