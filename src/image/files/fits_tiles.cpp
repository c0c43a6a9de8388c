#include "image/files/fits_tiles.h"

#include "image/files/fits_file_bytes.h"
#include "image/files/fits_tile_check.h"
#include "image/files/fits_words.h"
#include "image/files/format_libraries.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cpuid.h>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

// How far ahead the lines of narrow tiles are asked for: tiles, and bytes of each at most (the
// processor's own prefetching follows longer runs).
constexpr int64_t kPrefetchTiles = 8;
constexpr int64_t kPrefetchBytes = 4096;

// Big-endian 64 bits from p.
inline uint64_t Load64(const uint8_t *p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little)
    v = __builtin_bswap64(v);
  return v;
}

// The walk for values of Word: the first value stored raw, then blocks of a code number of
// fsBits bits (all zero differences, raw differences of bBits bits, or Rice codes with fs low
// bits), differences mapped to unsigned and added to the previous value as Word adds them.
// The next `held` bits of the stream stand at the top of `w`, zeros below them; bytes before
// `next` are in w or taken. The position taken (`Taken()`) is compared with the stream's bits
// before every code, so that no load reaches past the padding.
template <class Word, class Store>
[[gnu::always_inline]] inline bool WalkCodes(const uint8_t *bytes, size_t count, int64_t pixels,
                                             int blockSize, Store store) {
  constexpr unsigned fsBits = sizeof(Word) == 1 ? 3 : sizeof(Word) == 2 ? 4 : 5;
  constexpr int fsMax = sizeof(Word) == 1 ? 6 : sizeof(Word) == 2 ? 14 : 25;
  constexpr unsigned bBits = 8 * sizeof(Word);
  constexpr size_t raw = sizeof(Word);
  if (blockSize < 1 || pixels < 0 || count <= raw)
    return false;
  uint32_t last = 0;
  for (size_t i = 0; i < raw; ++i)
    last = last << 8 | bytes[i];
  const uint8_t *codes = bytes + raw;
  const uint64_t bits = uint64_t{count - raw} * 8;
  uint64_t w = 0;
  unsigned held = 0;
  size_t next = 0;
  const auto taken = [&] { return uint64_t{next} * 8 - held; };
  const auto refill = [&] { // held < 57: 56 or more after
    w |= Load64(codes + next) >> held;
    next += (63 - held) / 8;
    held |= 56;
    w &= ~(~uint64_t{0} >> held); // not the bits of the byte only partly in w
  };
  const auto take = [&](unsigned k) { // k <= held, k < 64
    w <<= k;
    held -= k;
  };
  const auto add = [&](uint32_t diff) {
    last = static_cast<Word>(((diff & 1) ? ~(diff >> 1) : diff >> 1) + last);
    return static_cast<Word>(last);
  };
  for (int64_t i = 0; i < pixels;) {
    if (taken() > bits)
      return false;
    if (held < fsBits)
      refill();
    const int fs = static_cast<int>(w >> (64 - fsBits)) - 1;
    take(fsBits);
    const int64_t end = pixels - i > blockSize ? i + blockSize : pixels;
    if (fs < 0) { // no differences
      for (; i < end; ++i)
        store(i, static_cast<Word>(last));
    } else if (fs == fsMax) { // each difference stored raw
      for (; i < end; ++i) {
        if (taken() > bits)
          return false;
        if (held < bBits)
          refill();
        const uint32_t diff = static_cast<uint32_t>(w >> (64 - bBits));
        take(bBits);
        store(i, add(diff));
      }
    } else {
      const unsigned f = static_cast<unsigned>(fs);
      for (; i < end; ++i) {
        if (taken() > bits)
          return false;
        if (held < 32)
          refill();
        uint64_t zeros = 0;
        while (w == 0) { // every bit held is zero
          zeros += held;
          held = 0;
          if (taken() > bits)
            return false;
          refill();
        }
        const unsigned lead = static_cast<unsigned>(std::countl_zero(w));
        zeros += lead;
        take(lead + 1);
        uint64_t low = 0;
        if (f > 0) {
          if (held < f)
            refill();
          low = w >> (64 - f);
          if constexpr (sizeof(Word) == 4) {
            // A code number above the largest a writer uses gives more low bits than the
            // library's 32-bit bit buffer holds beside the byte it reads them from: it loses
            // the top ones.
            if (f > 24) {
              const unsigned left = held & 7; // of the current byte
              const unsigned inBuffer = left + (f - left + 7) / 8 * 8;
              if (inBuffer > 32)
                low &= (uint64_t{1} << (32 - (inBuffer - f))) - 1;
            }
          }
          take(f);
        }
        store(i, add(static_cast<uint32_t>(zeros << f | low)));
      }
    }
  }
  return taken() <= bits;
}

// The walk with the count of leading zeros and shifts by a register of one instruction each:
// each code's bits are counted and taken in a chain, value after value.
template <class Word, class Store>
__attribute__((target("bmi2,lzcnt"))) bool WalkBmi2(const uint8_t *bytes, size_t count,
                                                    int64_t pixels, int blockSize, Store store) {
  return WalkCodes<Word>(bytes, count, pixels, blockSize, store);
}

// Asked of the processor itself: not every compiler knows the feature's name.
bool HasLzcnt() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & bit_LZCNT) != 0;
}

template <class Word, class Store>
bool Walk(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize, Store store) {
  static const bool bmi2 = __builtin_cpu_supports("bmi2") && HasLzcnt();
  if (bmi2)
    return WalkBmi2<Word>(bytes, count, pixels, blockSize, store);
  return WalkCodes<Word>(bytes, count, pixels, blockSize, store);
}

// Values of Word kept as Signed (bytes unsigned, wider values signed) in `out`, of that type or
// wider.
template <class Word, class Signed, class Out>
bool WalkInto(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize, Out *out) {
  if (!out)
    return Walk<Word>(bytes, count, pixels, blockSize, [](int64_t, Word) {});
  return Walk<Word>(bytes, count, pixels, blockSize, [out](int64_t i, Word v) {
    out[i] = static_cast<Out>(static_cast<Signed>(v));
  });
}

constexpr int kRandoms = 10000;

// The random values of the tiled image convention's subtractive dither (a Park-Miller sequence
// from seed 1), as every writer and reader of such files computes them.
const std::array<float, kRandoms> &DitherRandoms() {
  static const std::array<float, kRandoms> table = [] {
    std::array<float, kRandoms> t{};
    const double a = 16807.0, m = 2147483647.0;
    double seed = 1;
    for (int i = 0; i < kRandoms; ++i) {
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
  entry = static_cast<int>(seed % kRandoms);
  next = static_cast<int>(r[static_cast<size_t>(entry)] * 500);
  while (offset >= kRandoms - next) {
    offset -= kRandoms - next;
    entry = entry + 1 == kRandoms ? 0 : entry + 1;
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

// Big-endian values of U made native in place.
template <class U> void SwapInPlace(uint8_t *p, int64_t n) {
  if constexpr (std::endian::native == std::endian::big || sizeof(U) == 1)
    return;
  int64_t i = 0;
#if defined(__SSE2__)
  // The bytes of each 16-bit word swapped, then for 4-byte values the words of each.
  if constexpr (sizeof(U) <= 4) {
    for (; i + 16 / static_cast<int64_t>(sizeof(U)) <= n; i += 16 / sizeof(U)) {
      __m128i *at = reinterpret_cast<__m128i *>(p + static_cast<size_t>(i) * sizeof(U));
      __m128i v = _mm_loadu_si128(at);
      v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      if constexpr (sizeof(U) == 4)
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
      _mm_storeu_si128(at, v);
    }
  }
#endif
  for (; i < n; ++i) {
    U v;
    std::memcpy(&v, p + static_cast<size_t>(i) * sizeof(U), sizeof(U));
    if constexpr (sizeof(U) == 2)
      v = __builtin_bswap16(v);
    else if constexpr (sizeof(U) == 4)
      v = __builtin_bswap32(v);
    else
      v = __builtin_bswap64(v);
    std::memcpy(p + static_cast<size_t>(i) * sizeof(U), &v, sizeof(U));
  }
}

// GZIP_2's byte order undone: byte b of every value stands in the b-th quarter (for 4 bytes) of
// `in`, most significant first; the values come out native.
template <class U> void UnshuffleInto(const uint8_t *in, int64_t n, uint8_t *out) {
  constexpr size_t size = sizeof(U);
  int64_t i = 0;
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little && (size == 2 || size == 4)) {
    const auto load = [&](size_t b) {
      return _mm_loadu_si128(
          reinterpret_cast<const __m128i *>(in + static_cast<int64_t>(b) * n + i));
    };
    const auto store = [&](size_t k, __m128i v) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + static_cast<size_t>(i) * size + 16 * k),
                       v);
    };
    for (; i + 16 <= n; i += 16) {
      if constexpr (size == 2) {
        const __m128i high = load(0), low = load(1);
        store(0, _mm_unpacklo_epi8(low, high));
        store(1, _mm_unpackhi_epi8(low, high));
      } else {
        const __m128i b3 = load(3), b2 = load(2), b1 = load(1), b0 = load(0);
        const __m128i lowLo = _mm_unpacklo_epi8(b3, b2), lowHi = _mm_unpackhi_epi8(b3, b2);
        const __m128i highLo = _mm_unpacklo_epi8(b1, b0), highHi = _mm_unpackhi_epi8(b1, b0);
        store(0, _mm_unpacklo_epi16(lowLo, highLo));
        store(1, _mm_unpackhi_epi16(lowLo, highLo));
        store(2, _mm_unpacklo_epi16(lowHi, highHi));
        store(3, _mm_unpackhi_epi16(lowHi, highHi));
      }
    }
  }
#endif
  for (; i < n; ++i) {
    U v = 0;
    for (size_t b = 0; b < size; ++b)
      v = static_cast<U>(v << 8 | in[static_cast<int64_t>(b) * n + i]);
    std::memcpy(out + static_cast<size_t>(i) * size, &v, size);
  }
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

// The block of `tiles` one-column tiles of `rows` values each, one tile after the other, into
// rows of `out` `width` apart: value r of tile g to out[r * width + g]. In squares of 8 x 8
// (2-byte values) or 4 x 4 (4-byte ones) in registers, the rest one by one.
template <class T>
void Transpose(const T *block, int64_t tiles, int64_t rows, T *out, int64_t width) {
  int64_t g = 0, r = 0;
#if defined(__SSE2__)
  constexpr int64_t side = sizeof(T) == 2 ? 8 : sizeof(T) == 4 ? 4 : 0;
  if constexpr (side > 0) {
    const auto load = [&](int64_t tile, int64_t row) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + tile * rows + row));
    };
    const auto store = [&](int64_t row, int64_t tile, __m128i v) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + row * width + tile), v);
    };
    for (; g + side <= tiles; g += side)
      for (r = 0; r + side <= rows; r += side) {
        if constexpr (side == 8) {
          const __m128i t0 = _mm_unpacklo_epi16(load(g, r), load(g + 1, r));
          const __m128i t1 = _mm_unpackhi_epi16(load(g, r), load(g + 1, r));
          const __m128i t2 = _mm_unpacklo_epi16(load(g + 2, r), load(g + 3, r));
          const __m128i t3 = _mm_unpackhi_epi16(load(g + 2, r), load(g + 3, r));
          const __m128i t4 = _mm_unpacklo_epi16(load(g + 4, r), load(g + 5, r));
          const __m128i t5 = _mm_unpackhi_epi16(load(g + 4, r), load(g + 5, r));
          const __m128i t6 = _mm_unpacklo_epi16(load(g + 6, r), load(g + 7, r));
          const __m128i t7 = _mm_unpackhi_epi16(load(g + 6, r), load(g + 7, r));
          const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
          const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
          const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
          const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
          store(r, g, _mm_unpacklo_epi64(u0, u4));
          store(r + 1, g, _mm_unpackhi_epi64(u0, u4));
          store(r + 2, g, _mm_unpacklo_epi64(u1, u5));
          store(r + 3, g, _mm_unpackhi_epi64(u1, u5));
          store(r + 4, g, _mm_unpacklo_epi64(u2, u6));
          store(r + 5, g, _mm_unpackhi_epi64(u2, u6));
          store(r + 6, g, _mm_unpacklo_epi64(u3, u7));
          store(r + 7, g, _mm_unpackhi_epi64(u3, u7));
        } else {
          __m128 a = _mm_castsi128_ps(load(g, r)), b = _mm_castsi128_ps(load(g + 1, r));
          __m128 c = _mm_castsi128_ps(load(g + 2, r)), d = _mm_castsi128_ps(load(g + 3, r));
          _MM_TRANSPOSE4_PS(a, b, c, d);
          store(r, g, _mm_castps_si128(a));
          store(r + 1, g, _mm_castps_si128(b));
          store(r + 2, g, _mm_castps_si128(c));
          store(r + 3, g, _mm_castps_si128(d));
        }
      }
    // The rows below the last square, for the tiles of the squares.
    for (int64_t k = 0; k < g; ++k)
      for (int64_t i = r; i < rows; ++i)
        out[i * width + k] = block[k * rows + i];
  }
#endif
  for (; g < tiles; ++g)
    for (int64_t i = 0; i < rows; ++i)
      out[i * width + g] = block[g * rows + i];
}

constexpr int32_t kZeroValue = -2147483646; // the second dither method's exact zeros
constexpr float kNoQuantize = 9999;         // tiles kept whole (gzip only)

} // namespace

bool DecodeRiceTile(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize, int bytePix,
                    int32_t *out) {
  if (bytePix == 1)
    return WalkInto<uint8_t, uint8_t>(bytes, count, pixels, blockSize, out);
  if (bytePix == 2)
    return WalkInto<uint16_t, int16_t>(bytes, count, pixels, blockSize, out);
  return WalkInto<uint32_t, int32_t>(bytes, count, pixels, blockSize, out);
}

uint64_t MaxRiceStreamBytes(int64_t pixels, int blockSize, int bytePix) {
  if (pixels < 0 || blockSize < 1)
    return 0;
  const uint64_t raw = bytePix == 1 ? 1 : bytePix == 2 ? 2 : 4;
  const uint64_t fsBits = raw == 1 ? 3 : raw == 2 ? 4 : 5;
  const uint64_t n = static_cast<uint64_t>(pixels);
  const uint64_t blocks =
      (n + static_cast<uint64_t>(blockSize) - 1) / static_cast<uint64_t>(blockSize);
  if (n > (UINT64_MAX / 64) / (8 * raw + 1))
    return UINT64_MAX;
  return raw + (n * (8 * raw + 1) + blocks * (fsBits + 1) + 7) / 8;
}

int GzipTileValueBytes(const FITSfile &hdu) {
  const bool quantised = hdu.quantize_level != kNoQuantize;
  switch (hdu.zbitpix) {
  case BYTE_IMG:
    return 1;
  case SHORT_IMG:
    return 2;
  case LONG_IMG:
  case FLOAT_IMG:
    return 4;
  case DOUBLE_IMG:
    return quantised ? 4 : 8;
  default:
    return 0;
  }
}

GzipTileInflater::~GzipTileInflater() {
  if (d_)
    libdeflate_free_decompressor(d_);
}

namespace {

// Whether a gzip header's own checksum (FHCRC, which no writer sets) is right, as zlib checks it
// and the whole-buffer inflating does not.
bool GzipHeaderSound(const uint8_t *p, size_t n) {
  if (n < 10 || !(p[3] & 0x02))
    return true;
  size_t at = 10;
  if (p[3] & 0x04) { // extra field
    if (n < at + 2)
      return false;
    at += 2 + (p[at] | size_t{p[at + 1]} << 8);
  }
  for (const uint8_t flag : {uint8_t{0x08}, uint8_t{0x10}}) // name, comment
    if (p[3] & flag) {
      while (at < n && p[at] != 0)
        ++at;
      ++at;
    }
  if (n < at + 2)
    return false;
  const uLong crc = crc32(0, p, static_cast<uInt>(at));
  return (crc & 0xFFFF) == (p[at] | unsigned{p[at + 1]} << 8);
}

} // namespace

bool GzipTileInflater::Inflate(const uint8_t *bytes, size_t count, uint8_t *out, size_t size) {
  if (!d_ && !(d_ = libdeflate_alloc_decompressor()))
    return false;
  size_t in = 0, got = 0;
  return GzipHeaderSound(bytes, count) &&
         libdeflate_gzip_decompress_ex(d_, bytes, count, out, size, &in, &got) ==
             LIBDEFLATE_SUCCESS &&
         in == count && got == size;
}

bool FitsTiles::TakeGeometry(const FITSfile &hdu) {
  if (hdu.zndim < 2 || hdu.zndim > MAX_COMPRESS_DIM || hdu.znaxis[0] < 1 || hdu.znaxis[1] < 1 ||
      hdu.tilesize[0] < 1 || hdu.tilesize[1] < 1)
    return false;
  int64_t layers = 1;
  for (int d = 2; d < hdu.zndim; ++d) {
    if (hdu.tilesize[d] != 1 || hdu.znaxis[d] < 1 ||
        __builtin_mul_overflow(layers, static_cast<int64_t>(hdu.znaxis[d]), &layers))
      return false;
  }
  width_ = hdu.znaxis[0];
  height_ = hdu.znaxis[1];
  tileColumns_ = std::min<int64_t>(hdu.tilesize[0], width_);
  tileRows_ = std::min<int64_t>(hdu.tilesize[1], height_);
  tilesAcross_ = (width_ + tileColumns_ - 1) / tileColumns_;
  tilesDown_ = (height_ + tileRows_ - 1) / tileRows_;
  layers_ = layers;
  return !__builtin_mul_overflow(tilesAcross_, tilesDown_, &tilesPerLayer_) &&
         !__builtin_mul_overflow(tilesPerLayer_, layers, &tiles_);
}

bool FitsTiles::Take(fitsfile *file, FitsFileBytes &bytes) {
  Drop();
  int st = 0;
  if (!file || !Fits().isCompressedImage(file, &st))
    return false;
  const FITSfile &hdu = *file->Fptr;
  const int type = hdu.compress_type;
  const bool rice = type == RICE_1, gzip = type == GZIP_1 || type == GZIP_2,
             hcompress = type == HCOMPRESS_1;
  // A column of descriptors to byte arrays, as writers make.
  if (!(rice || gzip || hcompress) || hdu.cn_compressed < 1 || hdu.cn_compressed > hdu.tfield ||
      !hdu.tableptr || hdu.tableptr[hdu.cn_compressed - 1].tdatatype != -TBYTE ||
      !TakeGeometry(hdu))
    return false;
  // Rice tiles of whole rows only: the library reads narrower ones in strips of little memory.
  if (rice && (hdu.rice_blocksize < 1 || tileColumns_ < width_))
    return false;
  // The types of FITS images only: the library takes others (a ZBITPIX of -28, say) for floating
  // point in some of its steps and not in others.
  if (hdu.zbitpix != BYTE_IMG && hdu.zbitpix != SHORT_IMG && hdu.zbitpix != LONG_IMG &&
      hdu.zbitpix != FLOAT_IMG && hdu.zbitpix != DOUBLE_IMG)
    return false;
  quantised_ = hdu.quantize_level != kNoQuantize;
  floating_ = hdu.zbitpix < 0;
  // Lossless tiles hold floats; integers are always kept as they are.
  if (!quantised_ && !(gzip && floating_))
    return false;
  if (rice) {
    const int bp = hdu.rice_bytepix;
    kind_ = bp == 1 ? Kind::Byte : bp == 2 ? Kind::Short : Kind::Int;
  } else if (hcompress) {
    kind_ = Kind::Int;
  } else {
    const int bytes = GzipTileValueBytes(hdu);
    if (bytes == 0)
      return false;
    kind_ = bytes == 1    ? Kind::Byte
            : bytes == 2  ? Kind::Short
            : !quantised_ ? (bytes == 4 ? Kind::Float : Kind::Double)
                          : Kind::Int;
  }
  valueBytes_ = kind_ == Kind::Byte ? 1 : kind_ == Kind::Short ? 2 : kind_ == Kind::Double ? 8 : 4;
  if (hdu.cn_zscale > 0) {
    if (hdu.cn_zzero < 1)
      return false;
    scaleColumn_ = hdu.cn_zscale;
    zeroColumn_ = hdu.cn_zzero;
  } else if (hdu.cn_zscale == -1) {
    keyScale_ = hdu.zscale;
    keyZero_ = hdu.zzero;
  } else if (hdu.cn_zscale != 0) {
    return false;
  }
  dither_ = quantised_ && (hdu.quantize_method == SUBTRACTIVE_DITHER_1 ||
                           hdu.quantize_method == SUBTRACTIVE_DITHER_2);
  zeroValues_ = hdu.quantize_method == SUBTRACTIVE_DITHER_2 && kind_ == Kind::Int;
  // The sequence of tile 1 starts at entry ZDITHER0 - 1.
  ditherStart_ = static_cast<int64_t>(hdu.dither_seed) - 1;
  if (dither_ && (ditherStart_ < 0 || ditherStart_ >= kRandoms))
    return false;
  checkNull_ = hdu.cn_zblank != 0;
  nullColumn_ = hdu.cn_zblank > 0 ? hdu.cn_zblank : 0;
  null_ = kind_ == Kind::Byte    ? static_cast<unsigned char>(hdu.zblank)
          : kind_ == Kind::Short ? static_cast<short>(hdu.zblank)
                                 : static_cast<int32_t>(hdu.zblank);
  // Every cell is bounded by its tile before any is read.
  if (!TileCellsAreBounded(file, bytes))
    return false;
  compression_ = type;
  column_ = hdu.cn_compressed;
  gzipColumn_ = hdu.cn_gzip_data > 0 && hdu.cn_gzip_data <= hdu.tfield &&
                        hdu.tableptr[hdu.cn_gzip_data - 1].tdatatype == -TBYTE
                    ? hdu.cn_gzip_data
                    : 0;
  blockSize_ = hdu.rice_blocksize;
  bytePix_ = hdu.rice_bytepix;
  smooth_ = hdu.hcomp_smooth != 0;
  // The library decodes wider images' tiles in 64-bit arithmetic.
  wide_ = hdu.zbitpix != BYTE_IMG && hdu.zbitpix != SHORT_IMG;
  file_ = file;
  bytes_ = &bytes;
  return true;
}

void FitsTiles::Drop() {
  file_ = nullptr;
  bytes_ = nullptr;
  scaleColumn_ = zeroColumn_ = nullColumn_ = gzipColumn_ = 0;
  keyScale_ = 1;
  keyZero_ = 0;
  Forget();
}

void FitsTiles::Forget() {
  std::vector<TileRow>().swap(rows_);
  std::vector<uint8_t>().swap(stream_);
  std::vector<uint8_t>().swap(shuffled_);
  std::vector<uint8_t>().swap(block_);
  std::vector<uint8_t>().swap(tile_);
  LargeVector<int64_t>().swap(wideTile_);
  hcompress_ = HcompressDecoder();
}

void FitsTiles::TilePlace(int64_t down, int64_t across, int64_t &start, int64_t &columns,
                          int64_t &rows) const {
  rows = std::min(tileRows_, height_ - down * tileRows_);
  columns = std::min(tileColumns_, width_ - across * tileColumns_);
  // Each tile of a row of tiles a block of its rows after the other.
  start = across * tileColumns_ * rows;
}

int64_t FitsTiles::RowPixels(int64_t down) const {
  return std::min(tileRows_, height_ - down * tileRows_) * width_;
}

TileRead FitsTiles::RowOf(int64_t layer, int64_t down, TileRow *&out) {
  ++uses_;
  for (TileRow &r : rows_)
    if (r.layer == layer && r.down == down) {
      r.used = uses_;
      out = &r;
      return TileRead::Done;
    }
  // A row read whole gives way first, then the one used longest ago: a band that ends inside a
  // row of tiles leaves it for the next band, whichever way the bands go. Rows a band or two
  // high take the place of one another, a few of them at most.
  constexpr size_t kRowsKept = 4;
  TileRow *slot = nullptr;
  for (TileRow &r : rows_)
    if (r.read >= RowPixels(r.down) && (!slot || r.used < slot->used))
      slot = &r;
  if (!slot && rows_.size() < kRowsKept) {
    rows_.reserve(kRowsKept); // the rows handed out stay where they are
    slot = &rows_.emplace_back();
  }
  if (!slot)
    slot = &*std::min_element(rows_.begin(), rows_.end(),
                              [](const TileRow &a, const TileRow &b) { return a.used < b.used; });
  try {
    // Left as it comes: each tile's place is written by its decoding before it is read. A row
    // of one HCOMPRESS tile in 64-bit arithmetic is where its decoding works, 8 bytes a pixel.
    const size_t room = WideHcompressInRow() ? sizeof(int64_t) : valueBytes_;
    slot->values.resize(static_cast<size_t>(RowPixels(down)) * room);
    slot->state.assign(static_cast<size_t>(tilesAcross_), 0);
    slot->stored.assign(static_cast<size_t>(tilesAcross_), {});
  } catch (const std::bad_alloc &) {
    *slot = TileRow{};
    return TileRead::Damaged;
  }
  slot->layer = layer;
  slot->down = down;
  slot->read = 0;
  slot->used = uses_;
  out = slot;
  return TileRead::Done;
}

bool FitsTiles::ReadPaddedStream(LONGLONG at, size_t n) {
  try {
    stream_.resize(n + kRicePadding);
  } catch (const std::bad_alloc &) {
    return false;
  }
  std::memset(stream_.data() + n, 0, kRicePadding);
  return bytes_->Read(static_cast<uint64_t>(at), stream_.data(), n) == n;
}

TileRead FitsTiles::LoadRice(uint8_t *to, int64_t pixels, LONGLONG at, LONGLONG length) {
  if (static_cast<uint64_t>(length) > MaxRiceStreamBytes(pixels, blockSize_, bytePix_))
    return TileRead::Damaged;
  const size_t n = static_cast<size_t>(length);
  if (!ReadPaddedStream(at, n))
    return TileRead::Damaged;
  bool ok = false;
  if (kind_ == Kind::Byte)
    ok = WalkInto<uint8_t, uint8_t>(stream_.data(), n, pixels, blockSize_, to);
  else if (kind_ == Kind::Short)
    ok = WalkInto<uint16_t, int16_t>(stream_.data(), n, pixels, blockSize_,
                                     reinterpret_cast<int16_t *>(to));
  else
    ok = WalkInto<uint32_t, int32_t>(stream_.data(), n, pixels, blockSize_,
                                     reinterpret_cast<int32_t *>(to));
  return ok ? TileRead::Done : TileRead::Damaged;
}

bool FitsTiles::WideHcompressInRow() const {
  return compression_ == HCOMPRESS_1 && wide_ && tilesAcross_ == 1;
}

TileRead FitsTiles::LoadHcompress(uint8_t *to, int64_t pixels, LONGLONG at, LONGLONG length) {
  const size_t n = static_cast<size_t>(length);
  if (!ReadPaddedStream(at, n))
    return TileRead::Damaged;
  // The decoding works in its output, in 64-bit arithmetic 8 bytes a pixel: beside its row's
  // neighbours, in a buffer of its own.
  int32_t *work = reinterpret_cast<int32_t *>(to);
  if (to && wide_ && !WideHcompressInRow()) {
    try {
      wideTile_.resize(static_cast<size_t>(pixels));
    } catch (const std::bad_alloc &) {
      return TileRead::Damaged;
    }
    work = reinterpret_cast<int32_t *>(wideTile_.data());
  }
  if (!hcompress_.Decode(stream_.data(), n, pixels, smooth_, wide_, work))
    return TileRead::Damaged;
  if (to && work != reinterpret_cast<int32_t *>(to))
    std::memcpy(to, work, static_cast<size_t>(pixels) * sizeof(int32_t));
  if (to && tilesPerLayer_ == 1) {
    // A layer of one tile, decoded before its picture is made (LayerIsOneTile): what the
    // decoding no longer needs is given back first.
    std::vector<uint8_t>().swap(stream_);
    hcompress_ = HcompressDecoder();
    if (work == reinterpret_cast<int32_t *>(to) && wide_)
      ReturnPages(to + static_cast<size_t>(pixels) * sizeof(int32_t),
                  static_cast<size_t>(pixels) * sizeof(int32_t));
  }
  return TileRead::Done;
}

TileRead FitsTiles::LoadGzip(uint8_t *to, int64_t pixels, LONGLONG at, LONGLONG length, bool raw) {
  const size_t n = static_cast<size_t>(length);
  const size_t size = static_cast<size_t>(pixels) * valueBytes_;
  // A tile of another size than its pixels in the image's values: the library takes the tile's
  // values by the size it inflates to, and reads values of one type from a buffer of another.
  const bool shuffled = compression_ == GZIP_2 && !raw && valueBytes_ > 1;
  try {
    stream_.resize(n);
    if (shuffled)
      shuffled_.resize(size);
  } catch (const std::bad_alloc &) {
    return TileRead::Damaged;
  }
  if (bytes_->Read(static_cast<uint64_t>(at), stream_.data(), n) != n ||
      !inflater_.Inflate(stream_.data(), n, shuffled ? shuffled_.data() : to, size))
    return TileRead::Damaged;
  const auto native = [&](auto type) {
    using U = decltype(type);
    if (shuffled)
      UnshuffleInto<U>(shuffled_.data(), pixels, to);
    else
      SwapInPlace<U>(to, pixels);
  };
  if (valueBytes_ == 2)
    native(uint16_t{});
  else if (valueBytes_ == 4)
    native(uint32_t{});
  else if (valueBytes_ == 8)
    native(uint64_t{});
  return TileRead::Done;
}

TileRead FitsTiles::DecodeTile(int64_t down, int64_t tile, uint8_t *to, bool &raw) {
  raw = false;
  if (tile < 0 || tile >= tiles_)
    return TileRead::Damaged;
  const FITSfile &hdu = *file_->Fptr;
  int st = 0;
  LONGLONG length = 0, offset = 0, heap = 0, at = 0;
  if (Fits().readDescriptLL(file_, column_, tile + 1, &length, &offset, &st) || length < 0 ||
      offset < 0)
    return TileRead::Damaged;
  if (length == 0) {
    // Kept whole, unquantised, in the gzip column; the old column of such tiles the library reads.
    if (hdu.cn_uncompressed > 0 || gzipColumn_ == 0 || !floating_ || !quantised_ ||
        valueBytes_ != 4 || hdu.zbitpix != FLOAT_IMG)
      return TileRead::NotHandled;
    if (Fits().readDescriptLL(file_, gzipColumn_, tile + 1, &length, &offset, &st) || length <= 0 ||
        offset < 0)
      return TileRead::Damaged;
    raw = true;
  }
  int64_t start = 0, columns = 0, rows = 0;
  TilePlace(down, tile % tilesPerLayer_ % tilesAcross_, start, columns, rows);
  const int64_t pixels = columns * rows;
  if (__builtin_add_overflow(hdu.datastart, hdu.heapstart, &heap) ||
      __builtin_add_overflow(heap, offset, &at) || at < 0)
    return TileRead::Damaged;
  if (!to) // a check: only HCOMPRESS streams are walked
    return compression_ == HCOMPRESS_1 && !raw ? LoadHcompress(nullptr, pixels, at, length)
                                               : TileRead::Done;
  if (raw)
    return LoadGzip(to, pixels, at, length, true);
  return compression_ == RICE_1        ? LoadRice(to, pixels, at, length)
         : compression_ == HCOMPRESS_1 ? LoadHcompress(to, pixels, at, length)
                                       : LoadGzip(to, pixels, at, length, false);
}

TileRead FitsTiles::Load(TileRow &row, int64_t tile) {
  const int64_t across = tile % tilesPerLayer_ % tilesAcross_;
  if (row.state[static_cast<size_t>(across)] != 0)
    return TileRead::Done;
  int64_t start = 0, columns = 0, rows = 0;
  TilePlace(row.down, across, start, columns, rows);
  bool raw = false;
  const TileRead r =
      DecodeTile(row.down, tile, row.values.data() + static_cast<size_t>(start) * valueBytes_, raw);
  if (r == TileRead::Done)
    row.state[static_cast<size_t>(across)] = raw ? 2 : 1;
  return r;
}

TileRead FitsTiles::DecodeLayers(int64_t layer, int64_t count) {
  if (!file_ || layer < 0 || count < 0 || layer + count > layers_)
    return TileRead::Damaged;
  if (WholeColumns()) {
    // Such tiles are read by columns (grey frames), which keep no row of tiles: none is kept
    // for the check either, or it would stand beside the picture.
    for (int64_t tile = layer * tilesPerLayer_; tile < (layer + count) * tilesPerLayer_; ++tile) {
      int64_t start = 0, columns = 0, rows = 0;
      TilePlace(0, tile % tilesPerLayer_, start, columns, rows);
      bool raw = false;
      try {
        tile_.resize(static_cast<size_t>(columns * rows) * valueBytes_);
      } catch (const std::bad_alloc &) {
        return TileRead::Damaged;
      }
      if (const TileRead r = DecodeTile(0, tile, tile_.data(), raw); r != TileRead::Done)
        return r;
    }
    return TileRead::Done;
  }
  for (int64_t l = layer; l < layer + count; ++l)
    for (int64_t down = 0; down < tilesDown_; ++down) {
      TileRow *row = nullptr;
      TileRead r = RowOf(l, down, row);
      for (int64_t a = 0; r == TileRead::Done && a < tilesAcross_; ++a)
        r = Load(*row, l * tilesPerLayer_ + down * tilesAcross_ + a);
      if (r != TileRead::Done)
        return r;
      row->read = RowPixels(down); // not read by anyone: the first to give way
    }
  return TileRead::Done;
}

TileRead FitsTiles::CheckStreams(int64_t layer, int64_t count) {
  if (!file_ || layer < 0 || count < 0 || layer + count > layers_)
    return TileRead::Damaged;
  if (compression_ != HCOMPRESS_1)
    return TileRead::Done;
  for (int64_t tile = layer * tilesPerLayer_; tile < (layer + count) * tilesPerLayer_; ++tile) {
    bool raw = false;
    if (const TileRead r = DecodeTile(tile % tilesPerLayer_ / tilesAcross_, tile, nullptr, raw);
        r != TileRead::Done)
      return r;
  }
  return TileRead::Done;
}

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

template <class T, class F>
TileRead FitsTiles::ForEachSpan(LONGLONG first, LONGLONG n, T *out, F f) {
  if (!file_ || first < 1 || n < 0)
    return TileRead::Damaged;
  const int64_t size = width_ * height_;
  if (first - 1 + n > size * layers_)
    return TileRead::Damaged;
  int64_t e = first - 1;
  const int64_t end = e + n;
  while (e < end) {
    const int64_t layer = e / size, inLayer = e % size;
    const int64_t row = inLayer / width_, column = inLayer % width_;
    const int64_t down = row / tileRows_;
    const int64_t tileRowEnd = std::min(height_, (down + 1) * tileRows_);
    // Whole rows up to the end of the row of tiles, or the part of one row.
    int64_t rows = 1, c0 = column, c1 = std::min(width_, column + (end - e));
    if (column == 0 && end - e >= width_) {
      rows = std::min((end - e) / width_, tileRowEnd - row);
      c1 = width_;
    }
    TileRow *copy = nullptr;
    TileRead r = RowOf(layer, down, copy);
    if (r != TileRead::Done)
      return r;
    // Tiles narrower than a cache line (tiles of a column, say): each span is a few lines of
    // the row of tiles far from the last span's, which the processor cannot foresee, and walked one
    // after another every span waits for its lines from memory in turn. The lines of the spans
    // a few tiles ahead are asked for while this one is walked. (Written out here: a function
    // that does nothing but prefetch is taken for one without effect and its calls dropped.)
    // Their spans are also written a group of tiles at a time into a block of whole cache lines
    // of output a row, which then goes out row by row: written straight out, each value of a
    // span would land on a line of its own, rows far apart, every line written again by each
    // tile of the group.
    const bool narrow = rows > 1 && tileColumns_ * static_cast<int64_t>(valueBytes_) < 64;
    const int64_t group =
        narrow ? std::max<int64_t>(1, 64 / (tileColumns_ * static_cast<int64_t>(sizeof(T)))) : 1;
    // Tiles of one column each go into the block one after the other, then across.
    T *block = nullptr;
    const bool byTile = tileColumns_ == 1;
    if (group > 1) {
      try {
        block_.resize(static_cast<size_t>(rows * std::min(group * tileColumns_, width_)) *
                      sizeof(T));
      } catch (const std::bad_alloc &) {
        return TileRead::Damaged;
      }
      block = reinterpret_cast<T *>(block_.data());
    }
    const int64_t firstAcross = c0 / tileColumns_;
    for (int64_t across = firstAcross; across * tileColumns_ < c1;) {
      // The group's columns of the output, from g0 to g1.
      const int64_t groupEnd = std::min(across + group, (c1 + tileColumns_ - 1) / tileColumns_);
      const int64_t g0 = std::max(c0, across * tileColumns_);
      const int64_t g1 = std::min(c1, groupEnd * tileColumns_);
      for (; across < groupEnd; ++across) {
        for (int64_t a = across == firstAcross ? across : across + kPrefetchTiles;
             narrow && a <= across + kPrefetchTiles && a * tileColumns_ < c1; ++a) {
          if (copy->state[static_cast<size_t>(a)] == 0)
            continue; // its decoding writes it
          int64_t start = 0, columns = 0, tileRows = 0;
          TilePlace(down, a, start, columns, tileRows);
          const uint8_t *p =
              copy->values.data() +
              static_cast<size_t>(start + (row - down * tileRows_) * columns) * valueBytes_;
          const int64_t bytes =
              std::min(rows * columns * static_cast<int64_t>(valueBytes_), kPrefetchBytes);
          for (int64_t k = 0; k < bytes + 63; k += 64)
            __builtin_prefetch(p + std::min(k, bytes - 1));
        }
        const int64_t t = down * tilesAcross_ + across, tile = layer * tilesPerLayer_ + t;
        if ((r = Load(*copy, tile)) != TileRead::Done)
          return r;
        int64_t start = 0, columns = 0, tileRows = 0;
        TilePlace(down, across, start, columns, tileRows);
        const int64_t left = across * tileColumns_;
        const int64_t s0 = std::max(c0, left), s1 = std::min(c1, left + columns);
        Span span;
        span.tile = tile;
        span.offset = (row - down * tileRows_) * columns + (s0 - left);
        span.values = copy->values.data() + static_cast<size_t>(start + span.offset) * valueBytes_;
        span.stride = columns;
        span.rows = rows;
        span.columns = s1 - s0;
        span.to = !block ? e - (first - 1) + (s0 - c0) : byTile ? (s0 - g0) * rows : s0 - g0;
        span.raw = copy->state[static_cast<size_t>(across)] == 2;
        TileScale s;
        if (!ScaleOf(copy->stored[static_cast<size_t>(across)], tile, s))
          return TileRead::Damaged;
        if (block)
          f(span, s, block, byTile ? int64_t{1} : g1 - g0);
        else
          f(span, s, out, width_);
      }
      T *to = out + (e - (first - 1)) + (g0 - c0);
      if (block && byTile)
        Transpose(block, g1 - g0, rows, to, width_);
      else if (block)
        for (int64_t k = 0; k < rows; ++k)
          std::memcpy(to + k * width_, block + k * (g1 - g0),
                      static_cast<size_t>(g1 - g0) * sizeof(T));
    }
    copy->read += rows * (c1 - c0);
    e += rows == 1 ? c1 - c0 : rows * width_;
  }
  return TileRead::Done;
}

namespace {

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
          const int64_t n = std::min<int64_t>(columns - c, kRandoms - next);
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
          if (next == kRandoms) {
            entry = entry + 1 == kRandoms ? 0 : entry + 1;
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

template <class V> TileRead FitsTiles::ReadValues(LONGLONG first, LONGLONG n, V *out) {
  return ForEachSpan(first, n, out, [&](const Span &p, const TileScale &s, V *dest, int64_t pitch) {
    PutValues(p, s, dest, pitch);
  });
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

template <class T>
TileRead FitsTiles::ReadSamples(LONGLONG first, LONGLONG n, T *out, bool &clipped) {
  clipped = false;
  if (floating_)
    return TileRead::NotHandled;
  return ForEachSpan(first, n, out, [&](const Span &p, const TileScale &s, T *dest, int64_t pitch) {
    PutSamples(p, s, dest, pitch, clipped);
  });
}

bool FitsTiles::LayerIsOneTile() const { return file_ && tilesPerLayer_ == 1; }

bool FitsTiles::WholeColumns() const { return file_ && tilesDown_ == 1 && tilesAcross_ > 1; }

template <class T, class F>
TileRead FitsTiles::ForEachColumnTile(int64_t layer, int64_t c0, int64_t c1, T *out, F f) {
  if (!WholeColumns() || layer < 0 || layer >= layers_ || c0 < 0 || c1 > width_ || c0 >= c1)
    return TileRead::Damaged;
  const int64_t h = height_;
  for (int64_t across = c0 / tileColumns_; across * tileColumns_ < c1; ++across) {
    int64_t start = 0, columns = 0, rows = 0;
    TilePlace(0, across, start, columns, rows);
    const size_t bytes = static_cast<size_t>(columns * rows) * valueBytes_;
    try {
      tile_.resize(bytes);
      if (columns > 1)
        block_.resize(static_cast<size_t>(columns * rows) * sizeof(T));
    } catch (const std::bad_alloc &) {
      return TileRead::Damaged;
    }
    const int64_t tile = layer * tilesPerLayer_ + across;
    bool raw = false;
    TileRead r = DecodeTile(0, tile, tile_.data(), raw);
    if (r != TileRead::Done)
      return r;
    TileRow::Stored kept;
    TileScale s;
    if (!ScaleOf(kept, tile, s))
      return TileRead::Damaged;
    Span span;
    span.tile = tile;
    span.values = tile_.data();
    span.stride = columns;
    span.rows = rows;
    span.columns = columns;
    span.raw = raw;
    const int64_t left = across * tileColumns_;
    if (columns == 1) { // a column of the output as it stands
      f(span, s, out + (left - c0) * h, int64_t{1});
      continue;
    }
    // The tile's rows, then its columns wanted, each down the output.
    T *block = reinterpret_cast<T *>(block_.data());
    f(span, s, block, columns);
    for (int64_t c = std::max(c0, left); c < std::min(c1, left + columns); ++c) {
      T *o = out + (c - c0) * h;
      const T *in = block + (c - left);
      for (int64_t k = 0; k < rows; ++k)
        o[k] = in[k * columns];
    }
  }
  return TileRead::Done;
}

template <class V>
TileRead FitsTiles::ReadColumnValues(int64_t layer, int64_t c0, int64_t c1, V *out) {
  return ForEachColumnTile(layer, c0, c1, out,
                           [&](const Span &p, const TileScale &s, V *dest, int64_t pitch) {
                             PutValues(p, s, dest, pitch);
                           });
}

template <class T>
TileRead FitsTiles::ReadColumnSamples(int64_t layer, int64_t c0, int64_t c1, T *out,
                                      bool &clipped) {
  clipped = false;
  if (floating_)
    return TileRead::NotHandled;
  return ForEachColumnTile(layer, c0, c1, out,
                           [&](const Span &p, const TileScale &s, T *dest, int64_t pitch) {
                             PutSamples(p, s, dest, pitch, clipped);
  });
}

template TileRead FitsTiles::ReadValues(LONGLONG, LONGLONG, float *);
template TileRead FitsTiles::ReadValues(LONGLONG, LONGLONG, double *);
template TileRead FitsTiles::ReadSamples(LONGLONG, LONGLONG, uint16_t *, bool &);
template TileRead FitsTiles::ReadSamples(LONGLONG, LONGLONG, int16_t *, bool &);
template TileRead FitsTiles::ReadSamples(LONGLONG, LONGLONG, uint8_t *, bool &);
template TileRead FitsTiles::ReadColumnValues(int64_t, int64_t, int64_t, float *);
template TileRead FitsTiles::ReadColumnValues(int64_t, int64_t, int64_t, double *);
template TileRead FitsTiles::ReadColumnSamples(int64_t, int64_t, int64_t, uint16_t *, bool &);
template TileRead FitsTiles::ReadColumnSamples(int64_t, int64_t, int64_t, int16_t *, bool &);
