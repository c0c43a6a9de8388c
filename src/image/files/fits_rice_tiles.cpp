#include "image/files/fits_rice_tiles.h"

#include "image/files/fits_file_bytes.h"
#include "image/files/fits_tile_check.h"
#include "image/files/fits_words.h"
#include "image/files/format_libraries.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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
bool Walk(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize, Store store) {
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

template <class Word, class Signed>
bool WalkInto(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize, int32_t *out) {
  if (!out)
    return Walk<Word>(bytes, count, pixels, blockSize, [](int64_t, Word) {});
  return Walk<Word>(bytes, count, pixels, blockSize, [out](int64_t i, Word v) {
    out[i] = static_cast<int32_t>(static_cast<Signed>(v));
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
bool ShortsToUnsigned(const int32_t *x, int64_t n, bool flip, uint16_t *o) {
  int64_t k = 0;
  bool clipped = false;
#if defined(__SSE2__)
  const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000)), zero = _mm_setzero_si128();
  __m128i negative = zero;
  for (; k + 8 <= n; k += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + k + 4));
    __m128i v = _mm_packs_epi32(a, b); // exact: the values are 16-bit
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
  const uint64_t blocks = (n + static_cast<uint64_t>(blockSize) - 1) / static_cast<uint64_t>(blockSize);
  if (n > (UINT64_MAX / 64) / (8 * raw + 1))
    return UINT64_MAX;
  return raw + (n * (8 * raw + 1) + blocks * (fsBits + 1) + 7) / 8;
}

bool FitsRiceTiles::Take(fitsfile *file, FitsFileBytes &bytes) {
  Drop();
  int st = 0;
  if (!file || !Fits().isCompressedImage(file, &st))
    return false;
  const FITSfile &hdu = *file->Fptr;
  // Tiles of whole rows of one layer; a column of descriptors to byte arrays, as writers make.
  if (hdu.compress_type != RICE_1 || hdu.zndim < 2 || hdu.zndim > MAX_COMPRESS_DIM ||
      hdu.rice_blocksize < 1 || hdu.quantize_level == kNoQuantize || hdu.cn_zblank > 0 ||
      hdu.cn_compressed < 1 || hdu.cn_compressed > hdu.tfield || !hdu.tableptr ||
      hdu.tableptr[hdu.cn_compressed - 1].tdatatype != -TBYTE)
    return false;
  if (hdu.znaxis[0] < 1 || hdu.znaxis[1] < 1 || hdu.tilesize[0] < hdu.znaxis[0] ||
      hdu.tilesize[1] < 1)
    return false;
  int64_t layers = 1;
  for (int d = 2; d < hdu.zndim; ++d) {
    if (hdu.tilesize[d] != 1 || hdu.znaxis[d] < 1 ||
        __builtin_mul_overflow(layers, static_cast<int64_t>(hdu.znaxis[d]), &layers))
      return false;
  }
  width_ = hdu.znaxis[0];
  height_ = hdu.znaxis[1];
  tileRows_ = std::min<int64_t>(hdu.tilesize[1], height_);
  tilesPerLayer_ = (height_ + tileRows_ - 1) / tileRows_;
  if (__builtin_mul_overflow(tilesPerLayer_, layers, &tiles_))
    return false;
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
  dither_ =
      hdu.quantize_method == SUBTRACTIVE_DITHER_1 || hdu.quantize_method == SUBTRACTIVE_DITHER_2;
  zeroValues_ =
      hdu.quantize_method == SUBTRACTIVE_DITHER_2 && hdu.rice_bytepix != 1 && hdu.rice_bytepix != 2;
  // The sequence of tile 1 starts at entry ZDITHER0 - 1.
  ditherStart_ = static_cast<int64_t>(hdu.dither_seed) - 1;
  if (dither_ && (ditherStart_ < 0 || ditherStart_ >= kRandoms))
    return false;
  checkNull_ = hdu.cn_zblank == -1;
  const int bp = hdu.rice_bytepix;
  null_ = bp == 1   ? static_cast<unsigned char>(hdu.zblank)
          : bp == 2 ? static_cast<short>(hdu.zblank)
                    : static_cast<int32_t>(hdu.zblank);
  floating_ = hdu.zbitpix < 0;
  // Every cell is bounded by its tile before any is read.
  if (!TileCellsAreBounded(file, bytes))
    return false;
  column_ = hdu.cn_compressed;
  blockSize_ = hdu.rice_blocksize;
  bytePix_ = bp;
  file_ = file;
  bytes_ = &bytes;
  return true;
}

void FitsRiceTiles::Drop() {
  file_ = nullptr;
  bytes_ = nullptr;
  scaleColumn_ = zeroColumn_ = 0;
  keyScale_ = 1;
  keyZero_ = 0;
  loaded_ = -1;
}

int64_t FitsRiceTiles::TileOf(int64_t e, int64_t &start, int64_t &pixels) const {
  const int64_t size = width_ * height_;
  const int64_t layer = e / size, row = e % size / width_;
  const int64_t inLayer = row / tileRows_;
  const int64_t firstRow = inLayer * tileRows_;
  start = layer * size + firstRow * width_;
  pixels = std::min(tileRows_, height_ - firstRow) * width_;
  return layer * tilesPerLayer_ + inLayer;
}

RiceRead FitsRiceTiles::Load(int64_t tile) {
  if (tile == loaded_)
    return RiceRead::Done;
  loaded_ = -1;
  if (tile < 0 || tile >= tiles_)
    return RiceRead::Damaged;
  const FITSfile &hdu = *file_->Fptr;
  int st = 0;
  LONGLONG length = 0, offset = 0, at = 0;
  if (Fits().readDescriptLL(file_, column_, tile + 1, &length, &offset, &st) || length < 0 ||
      offset < 0)
    return RiceRead::Damaged;
  if (length == 0) // kept in another column
    return RiceRead::NotHandled;
  const int64_t firstRow = tile % tilesPerLayer_ * tileRows_;
  const int64_t pixels = std::min(tileRows_, height_ - firstRow) * width_;
  if (__builtin_add_overflow(hdu.datastart, hdu.heapstart, &at) ||
      __builtin_add_overflow(at, offset, &at) || at < 0 ||
      static_cast<uint64_t>(length) > MaxRiceStreamBytes(pixels, blockSize_, bytePix_))
    return RiceRead::Damaged;
  const size_t n = static_cast<size_t>(length);
  try {
    stream_.resize(n + kRicePadding);
    tile_.resize(static_cast<size_t>(pixels));
  } catch (const std::bad_alloc &) {
    return RiceRead::Damaged;
  }
  std::memset(stream_.data() + n, 0, kRicePadding);
  if (bytes_->Read(static_cast<uint64_t>(at), stream_.data(), n) != n ||
      !DecodeRiceTile(stream_.data(), n, pixels, blockSize_, bytePix_, tile_.data()))
    return RiceRead::Damaged;
  loaded_ = tile;
  return RiceRead::Done;
}

bool FitsRiceTiles::ScaleOf(int64_t tile, TileScale &s) {
  // As the library takes them: the tile's own scale, combined with the image's for floating
  // point data; without one of its own, the image's. A scale that cannot be read fails the tile,
  // as it fails the library's read.
  const FITSfile &hdu = *file_->Fptr;
  s = {keyScale_, keyZero_};
  if (scaleColumn_ > 0) {
    int st = 0, anyNull = 0;
    if (Fits().readColDbl(file_, scaleColumn_, tile + 1, 1, 1, 0.0, &s.scale, &anyNull, &st) ||
        Fits().readColDbl(file_, zeroColumn_, tile + 1, 1, 1, 0.0, &s.zero, &anyNull, &st))
      return false;
    if (floating_ && (hdu.cn_bscale != 1.0 || hdu.cn_bzero != 0.0))
      s = {s.scale * hdu.cn_bscale, s.zero * hdu.cn_bscale + hdu.cn_bzero};
  }
  if (s.scale == 1.0 && s.zero == 0.0)
    s = {hdu.cn_bscale, hdu.cn_bzero};
  return true;
}

template <class F> RiceRead FitsRiceTiles::ForEachTile(LONGLONG first, LONGLONG n, F f) {
  if (!file_ || first < 1 || n < 0)
    return RiceRead::Damaged;
  int64_t e = first - 1;
  const int64_t end = e + n;
  while (e < end) {
    int64_t start = 0, pixels = 0;
    const int64_t tile = TileOf(e, start, pixels);
    const RiceRead r = Load(tile);
    if (r != RiceRead::Done)
      return r;
    TileScale s;
    if (!ScaleOf(tile, s))
      return RiceRead::Damaged;
    const int64_t from = e - start, count = std::min(end, start + pixels) - e;
    f(tile, s, from, count, e - (first - 1));
    e += count;
  }
  return RiceRead::Done;
}

template <class V> RiceRead FitsRiceTiles::ReadValues(LONGLONG first, LONGLONG n, V *out) {
  return ForEachTile(first, n, [&](int64_t tile, const TileScale s, int64_t from, int64_t count,
                                   int64_t to) {
    const int32_t *x = tile_.data() + from;
    V *o = out + to;
    constexpr V undefined = std::numeric_limits<V>::quiet_NaN();
    if (dither_) {
      const auto &r = DitherRandoms();
      int entry = 0, next = 0;
      DitherPosition(ditherStart_ + tile, from, entry, next);
      for (int64_t k = 0; k < count; ++k) {
        if (checkNull_ && x[k] == null_)
          o[k] = undefined;
        else if (zeroValues_ && x[k] == kZeroValue)
          o[k] = 0;
        else
          o[k] = static_cast<V>(
              (static_cast<double>(x[k]) - r[static_cast<size_t>(next)] + 0.5) * s.scale + s.zero);
        if (++next == kRandoms) {
          entry = entry + 1 == kRandoms ? 0 : entry + 1;
          next = static_cast<int>(r[static_cast<size_t>(entry)] * 500);
        }
      }
    } else {
      for (int64_t k = 0; k < count; ++k)
        o[k] = checkNull_ && x[k] == null_
                   ? undefined
                   : static_cast<V>(static_cast<double>(x[k]) * s.scale + s.zero);
    }
  });
}

template <class T>
RiceRead FitsRiceTiles::ReadSamples(LONGLONG first, LONGLONG n, T *out, bool &clipped) {
  clipped = false;
  return ForEachTile(first, n, [&](int64_t, const TileScale s, int64_t from, int64_t count,
                                   int64_t to) {
    const int32_t *x = tile_.data() + from;
    T *o = out + to;
    bool over = false;
    if (std::is_same_v<T, uint16_t> && !checkNull_ && bytePix_ == 2 && s.scale == 1.0 &&
        (s.zero == 32768.0 || s.zero == 0.0)) {
      over = ShortsToUnsigned(x, count, s.zero != 0.0, reinterpret_cast<uint16_t *>(o));
    } else if (!checkNull_) {
      over = ValuesToSamples(x, static_cast<size_t>(count), s.scale, s.zero, o);
    } else {
      for (int64_t k = 0; k < count; ++k)
        if (x[k] == null_)
          o[k] = 0;
        else
          over = ValuesToSamples(x + k, 1, s.scale, s.zero, o + k) || over;
    }
    clipped = clipped || over;
  });
}

template RiceRead FitsRiceTiles::ReadValues(LONGLONG, LONGLONG, float *);
template RiceRead FitsRiceTiles::ReadValues(LONGLONG, LONGLONG, double *);
template RiceRead FitsRiceTiles::ReadSamples(LONGLONG, LONGLONG, uint16_t *, bool &);
template RiceRead FitsRiceTiles::ReadSamples(LONGLONG, LONGLONG, int16_t *, bool &);
template RiceRead FitsRiceTiles::ReadSamples(LONGLONG, LONGLONG, uint8_t *, bool &);
