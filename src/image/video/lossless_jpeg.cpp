// Lossless JPEG decoding. Streams come from files and are untrusted: every segment is checked
// against the data length, the bit reader pads with zero bits past the end and reports when
// those were consumed, and no sample is written beyond the output capacity.

#include "image/video/lossless_jpeg.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

uint32_t BigEndian16(const uint8_t *p) { return uint32_t{p[0]} << 8 | p[1]; }

// Builds the direct lookup table from a DHT segment at s.pos (its length field).
int ReadHuffmanTable(LosslessJpegState &s) {
  if (s.pos + 2 > s.length)
    return kLjCorrupt;
  const size_t segment = BigEndian16(s.data + s.pos);
  if (segment < 2 + 1 + 16 || s.pos + segment > s.length)
    return kLjCorrupt;
  const uint8_t *counts = s.data + s.pos + 3;
  const uint8_t *symbols = counts + 16;
  size_t total = 0;
  int bits = 0;
  for (int n = 1; n <= 16; ++n) {
    total += counts[n - 1];
    if (counts[n - 1])
      bits = n;
  }
  if (bits == 0 || 3 + 16 + total > segment)
    return kLjCorrupt;
  try {
    s.table.assign(size_t{1} << bits, 0u);
  } catch (const std::bad_alloc &) {
    return kLjNoMemory;
  }
  s.tableBits = bits;
  size_t fill = 0;
  const size_t size = s.table.size();
  for (int n = 1; n <= bits && fill < size; ++n) {
    for (int k = 0; k < counts[n - 1] && fill < size; ++k) {
      const uint32_t entry = uint32_t{*symbols++} << 8 | static_cast<uint32_t>(n);
      const size_t span = size_t{1} << (bits - n);
      const size_t stop = std::min(size, fill + span);
      std::fill(s.table.begin() + static_cast<std::ptrdiff_t>(fill),
                s.table.begin() + static_cast<std::ptrdiff_t>(stop), entry);
      fill = stop;
    }
  }
  return kLjOk;
}

constexpr uint32_t kSlowCode = ~0u; // no entry yet
constexpr int kFastBits = 11;
// Kinds of short-code entries (bits 16-23): the whole difference, bits 32-63, with the code and
// extra bits to drop in bits 0-7 and the size in bits 8-15; only the code (low 16 bits as in the
// direct table); or a code longer than the short table reaches.
constexpr uint64_t kFastWhole = 0, kFastCode = 1, kFastLonger = 2;

// The short-code table from the direct one, by the first fastBits bits.
void BuildFastTable(LosslessJpegState &s) {
  const int fb = std::min(s.tableBits, kFastBits);
  const int rest = s.tableBits - fb;
  s.fastBits = fb;
  s.fast.resize(size_t{1} << fb);
  for (size_t q = 0; q < s.fast.size(); ++q) {
    const uint32_t *e = s.table.data() + (q << rest);
    if (!std::all_of(e, e + (size_t{1} << rest), [&](uint32_t x) { return x == *e; })) {
      s.fast[q] = kFastLonger << 16;
      continue;
    }
    const int len = static_cast<int>(*e & 0xFF), size = static_cast<int>(*e >> 8);
    if (size > 16 || len + size > fb) {
      s.fast[q] = kFastCode << 16 | *e;
      continue;
    }
    // The extra bits follow the code within the fastBits bits.
    int32_t v = 0;
    if (size > 0) {
      v = static_cast<int32_t>((q >> (fb - len - size)) & ((1u << size) - 1));
      if (v < (1 << (size - 1)))
        v += 1 - (1 << size);
    }
    s.fast[q] = uint64_t{static_cast<uint32_t>(v)} << 32 | kFastWhole << 16 |
                static_cast<uint64_t>(size) << 8 | static_cast<uint64_t>(len + size);
  }
}

// The bit reader's working copy of the state, kept in locals over a row so that the compiler
// can hold it in registers; written back before the state is looked at again.
struct BitReader {
  const uint8_t *data;
  size_t length, pos;
  uint64_t buffer;
  int32_t count, padBits;
  const uint64_t *fast;
  const uint32_t *table;
  int32_t fastBits, tableBits;
  uint32_t *sizeCount;
  bool badSymbol;

  explicit BitReader(LosslessJpegState &s)
      : data(s.data), length(s.length), pos(s.pos), buffer(s.bitBuffer), count(s.bitCount),
        padBits(s.padBits), fast(s.fast.data()), table(s.table.data()), fastBits(s.fastBits),
        tableBits(s.tableBits), sizeCount(s.sizeCount), badSymbol(s.badSymbol) {}
  void Store(LosslessJpegState &s) const {
    s.pos = pos;
    s.bitBuffer = buffer;
    s.bitCount = count;
    s.padBits = padBits;
    s.badSymbol = badSymbol;
  }

  // Fills the buffer to at least 57 bits, a byte at a time. A 0xFF byte is followed by a stuffed
  // byte that is dropped; past the end of the data zero bytes are appended and counted.
  [[gnu::noinline]] void FillSlow() {
    while (count <= 56) {
      uint32_t c = 0;
      if (pos < length) {
        c = data[pos];
        if (c == 0xFF)
          ++pos;
      } else if (padBits < (1 << 24)) { // past the end for good: no need to count further
        padBits += 8;
      }
      ++pos;
      buffer = buffer << 8 | c;
      count += 8;
    }
  }

  // Refills when fewer than 32 bits are left, enough for a code and its extra bits. Eight bytes
  // without 0xFF among them go in at once.
  [[gnu::always_inline]] void Fill() {
    if (count >= 32)
      return;
    if (pos + 8 <= length) {
      uint64_t w;
      std::memcpy(&w, data + pos, 8);
      // Any 0xFF byte: the zero-byte test on the complement.
      const uint64_t inv = ~w;
      if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) == 0) {
        w = __builtin_bswap64(w);
        const int take = (64 - count) >> 3; // 5 to 8 bytes
        buffer = take == 8 ? w : buffer << (8 * take) | w >> (64 - 8 * take);
        count += 8 * take;
        pos += static_cast<size_t>(take);
        return;
      }
    }
    FillSlow();
  }

  // The next difference: one table look-up for the code, then its extra bits.
  template <bool Fast> [[gnu::always_inline]] int Next() {
    Fill();
    uint32_t entry = kSlowCode;
    if (Fast) {
      const uint64_t f = fast[(buffer >> (count - fastBits)) & ((1u << fastBits) - 1)];
      const uint64_t kind = (f >> 16) & 0xFF;
      if (kind == kFastWhole) {
        count -= static_cast<int32_t>(f & 0xFF);
        ++sizeCount[(f >> 8) & 0xFF];
        return static_cast<int32_t>(f >> 32);
      }
      if (kind == kFastCode)
        entry = static_cast<uint32_t>(f & 0xFFFF);
    }
    if (entry == kSlowCode)
      entry = table[(buffer >> (count - tableBits)) & ((1u << tableBits) - 1)];
    const int32_t size = static_cast<int32_t>(entry >> 8);
    count -= static_cast<int32_t>(entry & 0xFF);
    if (size == 0) {
      ++sizeCount[0];
      return 0;
    }
    if (size > 16) {
      // Not a difference size: read as 0; the row ends the scan as corrupt.
      badSymbol = true;
      return 0;
    }
    ++sizeCount[size];
    int32_t v = static_cast<int32_t>((buffer >> (count - size)) & ((1u << size) - 1));
    count -= size;
    if (v < (1 << (size - 1)))
      v += 1 - (1 << size);
    return v;
  }
};

// True when bits appended past the end of the data were consumed.
inline bool RanPastEnd(const LosslessJpegState &s) { return s.badSymbol || s.padBits > s.bitCount; }

// Skips the SOS segment and empties the bit buffer; false when the segment is out of range.
bool EnterScan(LosslessJpegState &s) {
  if (s.scanStart == 0 || s.scanStart + 2 > s.length)
    return false;
  const size_t end = s.scanStart + BigEndian16(s.data + s.scanStart);
  if (end > s.length)
    return false;
  s.pos = end;
  s.bitBuffer = 0;
  s.bitCount = 0;
  s.padBits = 0;
  s.badSymbol = false;
  std::memset(s.sizeCount, 0, sizeof s.sizeCount);
  try {
    BuildFastTable(s);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool FrameUsable(const LosslessJpegState &s) {
  return s.width > 0 && s.height > 0 && s.components > 0 && s.precision >= 1 && s.precision <= 16 &&
         s.tableBits > 0 && s.out;
}

inline bool PutSample(LosslessJpegState &s, size_t at, uint16_t v) {
  if (s.linear) {
    if (v > s.linearMax)
      return false;
    v = s.linear[v];
  }
  s.out[at] = v;
  return true;
}

// One row of the general scan: prediction from the same component's neighbours.
template <int Predictor>
inline bool DecodeRow(LosslessJpegState &s, uint16_t *cur, const uint16_t *prev, int32_t rowLen,
                      int32_t nc, bool first, size_t outBase, size_t limit) {
  const int32_t start = 1 << (s.precision - 1);
  BitReader bits(s);
  uint16_t *const out = s.out;
  const uint16_t *const linear = s.linear;
  const int32_t linearMax = s.linearMax;
  bool ok = true;
  for (int32_t i = 0; i < rowLen; ++i) {
    int32_t p;
    if (i < nc) {
      p = first ? start : prev[i];
    } else if (first) {
      p = cur[i - nc];
    } else {
      const int32_t ra = cur[i - nc], rb = prev[i], rc = prev[i - nc];
      switch (Predictor) {
      case 1:
        p = ra;
        break;
      case 2:
        p = rb;
        break;
      case 3:
        p = rc;
        break;
      case 4:
        p = rb + ra - rc;
        break;
      case 5:
        p = ra + ((rb - rc) >> 1);
        break;
      case 6:
        p = rb + ((ra - rc) >> 1);
        break;
      case 7:
        p = (ra + rb) >> 1;
        break;
      default:
        p = 0;
        break;
      }
    }
    uint16_t v = static_cast<uint16_t>(p + bits.Next<true>());
    cur[i] = v;
    const size_t at = outBase + static_cast<size_t>(i);
    if (at >= limit)
      break; // output full: the rest is cut off
    if (linear) {
      if (v > linearMax) {
        ok = false;
        break;
      }
      v = linear[v];
    }
    out[at] = v;
  }
  bits.Store(s);
  return ok;
}

template <int Predictor> int DecodeRows(LosslessJpegState &s) {
  const int32_t nc = s.components;
  const int32_t rowLen = s.width * nc;
  uint16_t *cur = s.rows.data();
  uint16_t *prev = cur + rowLen;
  size_t outBase = 0;
  for (int32_t y = 0; y < s.height; ++y) {
    if (outBase >= s.outCapacity)
      break;
    if (!DecodeRow<Predictor>(s, cur, prev, rowLen, nc, y == 0, outBase, s.outCapacity))
      return kLjCorrupt;
    if (RanPastEnd(s))
      return kLjCorrupt;
    std::swap(cur, prev);
    outBase += static_cast<size_t>(rowLen) + static_cast<size_t>(std::max(0, s.gap));
  }
  return kLjOk;
}

} // namespace

int ParseLosslessJpegHeader(LosslessJpegState &s) {
  // Only the last table counts: it is built once the scan is found.
  size_t lastTable = 0;
  for (;;) {
    while (s.pos < s.length && s.data[s.pos] != 0xFF)
      ++s.pos;
    if (s.pos + 1 >= s.length)
      return kLjCorrupt;
    const uint8_t marker = s.data[s.pos + 1];
    // Markers without a segment: start of image, restarts, fill bytes.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0x00) {
      s.pos += 2;
      continue;
    }
    if (marker == 0xFF) {
      ++s.pos;
      continue;
    }
    s.pos += 2;
    if (marker == 0xD9)
      return kLjOk;
    if (s.pos >= s.length)
      return kLjCorrupt;
    switch (marker) {
    case 0xC3: {
      if (s.pos + 8 > s.length)
        return kLjCorrupt;
      const uint8_t *p = s.data + s.pos;
      s.precision = p[2];
      s.height = static_cast<int32_t>(BigEndian16(p + 3));
      s.width = static_cast<int32_t>(BigEndian16(p + 5));
      s.components = p[7];
      break;
    }
    case 0xC4:
      if (s.pos + 2 > s.length || s.pos + BigEndian16(s.data + s.pos) > s.length)
        return kLjCorrupt;
      lastTable = s.pos;
      break;
    case 0xDA:
      s.scanStart = s.pos;
      if (lastTable) {
        s.pos = lastTable;
        const int r = ReadHuffmanTable(s);
        s.pos = s.scanStart;
        if (r != kLjOk)
          return r;
      }
      return kLjOk;
    default:
      break;
    }
    if (s.pos + 2 > s.length)
      return kLjCorrupt;
    const size_t segment = BigEndian16(s.data + s.pos);
    if (segment < 2 || s.pos + segment >= s.length)
      return kLjCorrupt;
    s.pos += segment;
  }
}

int NextJpegDifference(LosslessJpegState &s) {
  BitReader bits(s);
  const int v = bits.Next<false>();
  bits.Store(s);
  return v;
}

int DecodeLosslessJpegScan(LosslessJpegState &s) {
  if (s.scanStart == 0 || s.scanStart + 3 > s.length)
    return kLjCorrupt;
  const size_t selectors = s.data[s.scanStart + 2];
  const size_t predictorAt = s.scanStart + 3 + 2 * selectors;
  if (predictorAt >= s.length)
    return kLjCorrupt;
  const int predictor = s.data[predictorAt];
  if (predictor > 7 || !FrameUsable(s))
    return kLjCorrupt;
  if (predictor == 6 && s.components == 1)
    return DecodeLosslessJpegPredictor6(s);
  if (!EnterScan(s))
    return kLjCorrupt;
  const size_t rowLen = static_cast<size_t>(s.width) * static_cast<size_t>(s.components);
  if (s.rows.size() < 2 * rowLen) {
    try {
      s.rows.assign(2 * rowLen, 0);
    } catch (const std::bad_alloc &) {
      return kLjNoMemory;
    }
  }
  switch (predictor) {
  case 1:
    return DecodeRows<1>(s);
  case 2:
    return DecodeRows<2>(s);
  case 3:
    return DecodeRows<3>(s);
  case 4:
    return DecodeRows<4>(s);
  case 5:
    return DecodeRows<5>(s);
  case 6:
    return DecodeRows<6>(s);
  case 7:
    return DecodeRows<7>(s);
  default:
    return DecodeRows<0>(s);
  }
}

int DecodeLosslessJpegPredictor6(LosslessJpegState &s) {
  if (!FrameUsable(s) || !EnterScan(s))
    return kLjCorrupt;
  const size_t w = static_cast<size_t>(s.width);
  if (s.rows.size() < 2 * w) {
    try {
      s.rows.assign(2 * w, 0);
    } catch (const std::bad_alloc &) {
      return kLjNoMemory;
    }
  }
  uint16_t *cur = s.rows.data();
  uint16_t *prev = cur + w;
  const int32_t run = std::max(1, s.run);
  const size_t gap = static_cast<size_t>(std::max(0, s.gap));
  size_t at = 0;
  int32_t inRun = 0;
  for (int32_t y = 0; y < s.height; ++y) {
    BitReader bits(s);
    for (size_t x = 0; x < w; ++x) {
      int32_t p;
      if (y == 0)
        p = x == 0 ? 1 << (s.precision - 1) : cur[x - 1];
      else if (x == 0)
        p = prev[0];
      else
        p = prev[x] + ((cur[x - 1] - prev[x - 1]) >> 1);
      const uint16_t v = static_cast<uint16_t>(p + bits.Next<true>());
      cur[x] = v;
      if (at >= s.outCapacity) {
        bits.Store(s);
        return kLjOk; // output full: cut off
      }
      if (!PutSample(s, at, v)) {
        bits.Store(s);
        return kLjCorrupt;
      }
      ++at;
      if (++inRun == run) {
        inRun = 0;
        at += gap;
      }
    }
    bits.Store(s);
    if (RanPastEnd(s))
      return kLjCorrupt;
    std::swap(cur, prev);
  }
  return kLjOk;
}

int DecodeLosslessJpeg(const uint8_t *data, size_t length, uint16_t *out, size_t capacity) {
  LosslessJpegState s;
  s.data = data;
  s.length = length;
  s.out = out;
  s.outCapacity = capacity;
  const int r = ParseLosslessJpegHeader(s);
  if (r != kLjOk)
    return r;
  if (s.scanStart == 0)
    return kLjCorrupt;
  // Rows longer than the whole output cannot belong to it.
  const size_t rowLen = static_cast<size_t>(s.width) * static_cast<size_t>(s.components);
  if (rowLen == 0 || rowLen > capacity)
    return kLjCorrupt;
  try {
    s.rows.assign(2 * rowLen, 0);
  } catch (const std::bad_alloc &) {
    return kLjNoMemory;
  }
  return DecodeLosslessJpegScan(s);
}
