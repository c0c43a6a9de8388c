// One tile's stream decoded by its codec (Rice, gzip, HCOMPRESS), and the choice among them.
#include "image/files/fits_tiles.h"

#include "image/files/fits_file_bytes.h"
#include "image/files/format_libraries.h"
#include "image/files/reader_support.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cpuid.h>
#include <cstring>
#include <new>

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

uint64_t MostRicePixels(uint64_t count, int blockSize, int bytePix) {
  const uint64_t raw = bytePix == 1 ? 1 : bytePix == 2 ? 2 : 4;
  const uint64_t fsBits = raw == 1 ? 3 : raw == 2 ? 4 : 5;
  if (blockSize < 1 || count <= raw || count > UINT64_MAX / 8)
    return 0;
  const uint64_t blocks = (count - raw) * 8 / fsBits, size = static_cast<uint64_t>(blockSize);
  return blocks > UINT64_MAX / size ? UINT64_MAX : blocks * size;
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

const uint8_t *FitsTiles::CellBytes(LONGLONG at, size_t n) {
  // A read of the file costs as much as inflating a small tile: 16 kB of the heap at once, never
  // past its end (more would add to the peak of a load and save little).
  constexpr size_t kAheadBytes = size_t{16} << 10;
  const uint64_t from = static_cast<uint64_t>(at);
  if (from >= aheadAt_ && from - aheadAt_ <= ahead_.size() &&
      n <= ahead_.size() - (from - aheadAt_))
    return ahead_.data() + (from - aheadAt_);
  try {
    if (n > kAheadBytes / 4 || from >= heapEnd_) {
      stream_.resize(n + kRicePadding);
      std::memset(stream_.data() + n, 0, kRicePadding);
      return bytes_->Read(from, stream_.data(), n) == n ? stream_.data() : nullptr;
    }
    ahead_.resize(static_cast<size_t>(std::clamp<uint64_t>(heapEnd_ - from, n, kAheadBytes)));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  const size_t got = bytes_->Read(from, ahead_.data(), ahead_.size());
  ahead_.resize(got);
  aheadAt_ = from;
  return got >= n ? ahead_.data() : nullptr;
}

bool FitsTiles::ReadPaddedStream(LONGLONG at, size_t n) {
  const uint8_t *cell = CellBytes(at, n);
  if (!cell)
    return false;
  if (cell != stream_.data()) {
    try {
      stream_.resize(n + kRicePadding);
    } catch (const std::bad_alloc &) {
      return false;
    }
    std::memcpy(stream_.data(), cell, n);
    std::memset(stream_.data() + n, 0, kRicePadding);
  }
  return true;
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
  if (!to)
    return hcompress_.Check(stream_.data(), n, pixels) ? TileRead::Done : TileRead::Damaged;
  // The decoding works in its output, in 64-bit arithmetic 8 bytes a pixel: beside its row's
  // neighbours, in a buffer of its own.
  int32_t *work = reinterpret_cast<int32_t *>(to);
  if (wide_ && !WideHcompressInRow()) {
    try {
      wideTile_.resize(static_cast<size_t>(pixels));
    } catch (const std::bad_alloc &) {
      return TileRead::Damaged;
    }
    work = reinterpret_cast<int32_t *>(wideTile_.data());
  }
  if (!hcompress_.Decode(stream_.data(), n, pixels, smooth_, wide_, work))
    return TileRead::Damaged;
  if (work != reinterpret_cast<int32_t *>(to))
    std::memcpy(to, work, static_cast<size_t>(pixels) * sizeof(int32_t));
  if (tilesPerLayer_ == 1) {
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
  // Only checked (no `to`), the stream is inflated into a tile's room and left as it comes.
  const bool shuffled = compression_ == GZIP_2 && !raw && valueBytes_ > 1;
  try {
    if (shuffled || !to)
      shuffled_.resize(size);
  } catch (const std::bad_alloc &) {
    return TileRead::Damaged;
  }
  const uint8_t *cell = CellBytes(at, n);
  if (!cell || !inflater_.Inflate(cell, n, shuffled || !to ? shuffled_.data() : to, size))
    return TileRead::Damaged;
  if (!to)
    return TileRead::Done;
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

TileRead FitsTiles::CellOf(int64_t down, int64_t tile, TileCell &cell) {
  cell = {};
  if (tile < 0 || tile >= tiles_)
    return TileRead::Damaged;
  const FITSfile &hdu = *file_->Fptr;
  int st = 0;
  LONGLONG offset = 0, heap = 0;
  if (Fits().readDescriptLL(file_, column_, tile + 1, &cell.length, &offset, &st) ||
      cell.length < 0 || offset < 0)
    return TileRead::Damaged;
  if (cell.length == 0) {
    // Kept whole, unquantised, in the gzip column; the old column of such tiles the library reads.
    if (hdu.cn_uncompressed > 0 || gzipColumn_ == 0 || !floating_ || !quantised_ ||
        valueBytes_ != 4 || hdu.zbitpix != FLOAT_IMG)
      return TileRead::NotHandled;
    if (Fits().readDescriptLL(file_, gzipColumn_, tile + 1, &cell.length, &offset, &st) ||
        cell.length <= 0 || offset < 0)
      return TileRead::Damaged;
    cell.raw = true;
  }
  int64_t start = 0, columns = 0, rows = 0;
  TilePlace(down, tile % tilesPerLayer_ % tilesAcross_, start, columns, rows);
  cell.pixels = columns * rows;
  if (__builtin_add_overflow(hdu.datastart, hdu.heapstart, &heap) ||
      __builtin_add_overflow(heap, offset, &cell.at) || cell.at < 0)
    return TileRead::Damaged;
  return TileRead::Done;
}

TileRead FitsTiles::DecodeTile(int64_t down, int64_t tile, uint8_t *to, bool &raw) {
  TileCell cell;
  const TileRead r = CellOf(down, tile, cell);
  raw = cell.raw;
  if (r != TileRead::Done)
    return r;
  const TileRead decoded =
      cell.raw                      ? LoadGzip(to, cell.pixels, cell.at, cell.length, true)
      : compression_ == RICE_1      ? LoadRice(to, cell.pixels, cell.at, cell.length)
      : compression_ == HCOMPRESS_1 ? LoadHcompress(to, cell.pixels, cell.at, cell.length)
                                    : LoadGzip(to, cell.pixels, cell.at, cell.length, false);
  if (to && decoded == TileRead::Done)
    ++tilesDecoded;
  return decoded;
}

TileRead FitsTiles::CheckTile(int64_t down, int64_t tile) {
  TileCell cell;
  if (const TileRead r = CellOf(down, tile, cell); r != TileRead::Done)
    return r;
  if (compression_ != HCOMPRESS_1 || cell.raw)
    return TileRead::Done;
  return LoadHcompress(nullptr, cell.pixels, cell.at, cell.length);
}

TileRead FitsTiles::CheckTileRoom(int64_t down, int64_t tile) {
  TileCell cell;
  if (const TileRead r = CellOf(down, tile, cell); r != TileRead::Done)
    return r;
  const uint64_t pixels = static_cast<uint64_t>(cell.pixels);
  bool fills = true;
  if (cell.raw || compression_ == GZIP_1 || compression_ == GZIP_2)
    fills = DeflateCanProduce(pixels * valueBytes_, static_cast<uint64_t>(cell.length));
  else if (compression_ == RICE_1)
    fills = pixels <= MostRicePixels(static_cast<uint64_t>(cell.length), blockSize_, bytePix_);
  else
    return CheckTile(down, tile);
  return fills ? TileRead::Done : TileRead::Damaged;
}
