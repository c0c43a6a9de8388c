// Indexing and frame reading of MLV files. Sizes and offsets from the file are checked against
// the file size before anything is read or allocated.

#include "image/video/mlv_index.h"

#include "base/datafile/le_bytes.h"
#include "image/video/lossless_jpeg.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/types.h>

namespace {

// Type (4 bytes), block size (4) and time stamp (8), as Scan reads them.
constexpr uint32_t kBlockHeader = 16;
constexpr uint32_t kVidfHeader = 32;
// Smallest search window of Resync, in bytes; a larger frame block seen earlier widens it.
constexpr uint32_t kResyncWindow = 100000;

// keep is the number of leading block bytes that KeepHeader stores, block header included.
struct HeaderKindInfo {
  char type[5];
  uint32_t keep;
};

// Scan casts the row index to MlvHeaderKind, so the rows must stand in the order of that enum.
constexpr HeaderKindInfo kKinds[MlvHeaderKinds] = {
    {"MLVI", 52}, {"RAWI", 180}, {"RAWC", 32}, {"IDNT", 84}, {"LENS", 96},
    {"RTCI", 44}, {"WAVI", 32},  {"DARK", 84}, {"MARK", 20}, {"WBAL", 44},
    {"ELVL", 24}, {"STYL", 52},  {"INFO", 16}, {"DISO", 24}, {"VERS", 20},
};

bool IsType(const unsigned char *p, const char *type) { return std::memcmp(p, type, 4) == 0; }

// Gives -1 for types without a kept header, such as VIDF or EXPO, which Scan tests by itself.
int KindOf(const unsigned char *p) {
  for (int k = 0; k < MlvHeaderKinds; ++k)
    if (IsType(p, kKinds[k].type))
      return k;
  return -1;
}

uint64_t GetU64(const unsigned char *p) {
  return uint64_t{GetU32(p)} | uint64_t{GetU32(p + 4)} << 32;
}

// Null when no block of this kind was counted or the field reaches past the kept bytes. Offsets
// count from the start of the block, its 16-byte header included.
const unsigned char *Field(const MlvHeaderBlock &b, size_t at, size_t n) {
  return b.count && b.bytes.size() >= at + n ? b.bytes.data() + at : nullptr;
}

} // namespace

// Forgets the file without closing it.
void MlvIndex::Clear() {
  file = nullptr;
  fileSize = 0;
  frames.clear();
  exposures.clear();
  largestVidf = nullCount = audioCount = exposureCount = 0;
  for (MlvHeaderBlock &h : headers)
    h = MlvHeaderBlock();
}

// If the size can't be found it stays 0, and ReadAt then refuses every read of one byte or more.
// Earlier scan results are kept; Clear drops them.
void MlvIndex::Attach(std::FILE *f) {
  file = f;
  fileSize = 0;
  if (f && fseeko(f, 0, SEEK_END) == 0) {
    const off_t end = ftello(f);
    fileSize = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
}

// Compares n with the bytes left instead of adding it to offset, so the sum can't wrap: in a
// 100-byte file, 20 bytes at offset 90 fail because 20 > 10. Moves the file position, though
// const.
bool MlvIndex::ReadAt(uint64_t offset, void *to, size_t n) const {
  if (!file || offset > fileSize || n > fileSize - offset)
    return false;
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
    return false;
  return std::fread(to, 1, n, file) == n;
}

void MlvIndex::KeepHeader(MlvHeaderKind kind, uint64_t offset, uint32_t blockSize) {
  // The first block of a kind is kept; later ones are only counted.
  MlvHeaderBlock &h = headers[kind];
  if (h.count++ > 0)
    return;
  h.offset = offset;
  h.bytes.assign(kKinds[kind].keep, 0);
  // A longer block is cut to keep bytes, a shorter one leaves zeros behind it, so its missing
  // fields read as 0.
  const uint32_t n = std::min(blockSize, kKinds[kind].keep);
  if (!ReadAt(offset, h.bytes.data(), n))
    std::fill(h.bytes.begin(), h.bytes.end(), 0);
}

// offset names the start of the block header, not the pixel data; ReadFrame checks the type and
// size there again.
void MlvIndex::AddFrame(uint32_t timeMs, uint64_t offset, uint32_t blockSize) {
  frames.push_back({timeMs, blockSize, offset});
}

// Looks behind a damaged block for the next VIDF, AUDF, NULL or RTCI tag. On success offset moves
// forward by at least one byte, so Scan can't loop on the same spot; on failure it is unchanged.
bool MlvIndex::Resync(uint64_t &offset) const {
  const size_t window = std::max<size_t>(kResyncWindow, largestVidf);
  std::vector<unsigned char> buf;
  try {
    buf.resize(window);
  } catch (const std::bad_alloc &) {
    return false;
  }
  // The damaged block itself is never a hit: the search starts one byte behind it.
  uint64_t start = offset + 1;
  while (start < fileSize && fileSize - start >= 4) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(window, fileSize - start));
    if (!ReadAt(start, buf.data(), n))
      return false;
    for (size_t p = 0; p + 4 <= n; ++p) {
      const unsigned char *q = buf.data() + p;
      if (IsType(q, "VIDF") || IsType(q, "AUDF") || IsType(q, "NULL") || IsType(q, "RTCI")) {
        offset = start + p;
        return true;
      }
    }
    // A short window already reached the end of the file.
    if (n < window)
      return false;
    // Windows overlap by three bytes so that a tag across the border is found: with a window of
    // 100000, a tag at byte 99998 is at byte 1 of the next window.
    start += window - 3;
  }
  return false;
}

// Walks the file block by block. With indexFrames it records up to limit frames; otherwise it
// gathers headers and stops after limit VIDF blocks, or earlier once the essential headers are
// known.
void MlvIndex::Scan(bool indexFrames, uint32_t limit) {
  uint64_t offset = 0;
  uint32_t vidfSeen = 0;
  // The first test keeps the unsigned subtraction from wrapping on tiny files.
  while (fileSize > kBlockHeader && offset < fileSize - kBlockHeader) {
    if (indexFrames ? frames.size() >= limit : vidfSeen >= limit)
      break;
    unsigned char h[kBlockHeader];
    if (!ReadAt(offset, h, sizeof h))
      break;
    const uint32_t blockSize = GetU32(h + 4);
    // The lower bound makes each step advance, and the upper one keeps offset within the file.
    const bool fits = blockSize >= kBlockHeader && blockSize <= fileSize - offset;
    const int kind = KindOf(h);
    const bool vidf = IsType(h, "VIDF");
    const bool known = vidf || kind >= 0 || IsType(h, "EXPO") || IsType(h, "AUDF") ||
                       IsType(h, "NULL") || IsType(h, "BKUP");
    if (!known || !fits || (vidf && blockSize < kVidfHeader)) {
      if (!Resync(offset))
        break;
      continue;
    }
    if (vidf) {
      ++vidfSeen;
      if (indexFrames) {
        if (frames.size() == frames.capacity()) {
          // Room for the frames still to come, judged by the spacing so far.
          uint64_t want = 10;
          if (largestVidf && !frames.empty()) {
            const uint64_t count = frames.size();
            const uint64_t spacing = std::max<uint64_t>(1, offset / count);
            // Frames so far plus those expected in the rest: 100 frames in 10,000,000 of
            // 50,000,000 bytes give a spacing of 100,000 and 100 + 400 + 1 = 501.
            want = count + (fileSize - offset) / spacing + 1;
            // An average below the largest frame means uneven blocks, so a sixteenth is added: 501
            // becomes 532.
            if (spacing < largestVidf)
              want += want / 16;
          }
          // At least one more entry, never more than limit; the test at the loop's top ensures
          // that frames.size() is still below it.
          want = std::min<uint64_t>(std::max<uint64_t>(want, frames.size() + 1), limit);
          frames.reserve(static_cast<size_t>(want));
        }
        // Dividing by 1000 turns the block's time stamp into milliseconds: 1,234,567 becomes 1234.
        AddFrame(static_cast<uint32_t>(GetU64(h + 8) / 1000), offset, blockSize);
      } else if (Has(MlvMLVI) && Has(MlvRAWI) && Has(MlvRAWC) && Has(MlvRTCI) &&
                 Has(MlvIDNT) && exposureCount > 0) {
        break;
      }
      largestVidf = std::max(largestVidf, blockSize);
    } else if (IsType(h, "EXPO")) {
      ++exposureCount;
      // Zeroed because a short EXPO block fills only part of it; fields beyond its end then read
      // as 0.
      unsigned char e[40] = {};
      if (ReadAt(offset, e, std::min<uint32_t>(blockSize, sizeof e)))
        exposures.push_back({static_cast<uint32_t>(GetU64(h + 8) / 1000), GetU32(e + 20),
                             GetU32(e + 32)});
    } else if (IsType(h, "AUDF")) {
      ++audioCount;
    } else if (IsType(h, "NULL")) {
      ++nullCount;
    } else if (kind >= 0) {
      KeepHeader(static_cast<MlvHeaderKind>(kind), offset, blockSize);
    }
    offset += blockSize;
  }
  // Frame numbers follow time, not file position; equal times keep their file order.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const MlvFrameEntry &a, const MlvFrameEntry &b) {
                     return a.timeMs < b.timeMs;
                   });
  // ExposureOfFrame's binary search needs this order.
  std::stable_sort(exposures.begin(), exposures.end(),
                   [](const MlvExposureEntry &a, const MlvExposureEntry &b) {
                     return a.timeMs < b.timeMs;
                   });
}

// Picks the last exposure at or before the frame's time: with entries at 0, 500 and 1000 ms, a
// frame at 700 gets the one at 500. A frame earlier than all entries, or a number out of range,
// gets the first; null means there are none.
const MlvExposureEntry *MlvIndex::ExposureOfFrame(int32_t n) const {
  if (exposures.empty() || n < 0 || n >= FrameCount())
    return exposures.empty() ? nullptr : &exposures.front();
  const uint32_t t = frames[static_cast<size_t>(n)].timeMs;
  auto after = std::upper_bound(exposures.begin(), exposures.end(), t,
                                [](uint32_t v, const MlvExposureEntry &e) { return v < e.timeMs; });
  return after == exposures.begin() ? &exposures.front() : &*(after - 1);
}

// Expands packed samples, highest bits first, from little-endian 16-bit words. out must hold count
// samples; those not covered by a whole group become 0. False only for an unsupported bit depth,
// with out untouched.
bool MlvIndex::Unpack(const uint8_t *data, size_t bytes, int32_t bits, uint16_t *out,
                      size_t count) {
  if (bits != 10 && bits != 12 && bits != 14)
    return false;
  // The smallest groups that end on a word border: 8 samples of 14 bits fill 7 words, 4 of 12 fill
  // 3, 8 of 10 fill 5.
  const size_t groupWords = bits == 14 ? 7 : bits == 12 ? 3 : 5;
  const size_t groupSamples = bits == 12 ? 4 : 8;
  const size_t groups = std::min(bytes / (2 * groupWords), count / groupSamples);
  uint16_t *o = out;
  const uint8_t *p = data;
  uint32_t w[7];
  for (size_t g = 0; g < groups; ++g, p += 2 * groupWords, o += groupSamples) {
    for (size_t k = 0; k < groupWords; ++k)
      w[k] = static_cast<uint32_t>(p[2 * k] | p[2 * k + 1] << 8);
    switch (bits) {
    case 14:
      o[0] = static_cast<uint16_t>(w[0] >> 2);
      // The 2 low bits left over from w[0] become the top of this sample and 12 bits of w[1]
      // complete it; each later word leaves two more bits over.
      o[1] = static_cast<uint16_t>((w[0] & 3) << 12 | w[1] >> 4);
      o[2] = static_cast<uint16_t>((w[1] & 15) << 10 | w[2] >> 6);
      o[3] = static_cast<uint16_t>((w[2] & 63) << 8 | w[3] >> 8);
      o[4] = static_cast<uint16_t>((w[3] & 255) << 6 | w[4] >> 10);
      o[5] = static_cast<uint16_t>((w[4] & 1023) << 4 | w[5] >> 12);
      o[6] = static_cast<uint16_t>((w[5] & 4095) << 2 | w[6] >> 14);
      o[7] = static_cast<uint16_t>(w[6] & 16383);
      break;
    case 12:
      // Words 0x1234, 0x5678 and 0x9ABC give 0x123, 0x456, 0x789 and 0xABC.
      o[0] = static_cast<uint16_t>(w[0] >> 4);
      o[1] = static_cast<uint16_t>((w[0] & 15) << 8 | w[1] >> 8);
      o[2] = static_cast<uint16_t>((w[1] & 255) << 4 | w[2] >> 12);
      o[3] = static_cast<uint16_t>(w[2] & 4095);
      break;
    default:
      o[0] = static_cast<uint16_t>(w[0] >> 6);
      o[1] = static_cast<uint16_t>((w[0] & 63) << 4 | w[1] >> 12);
      // Lies wholly inside w[1], between the 4 bits that end o[1] and the 2 that begin o[3].
      o[2] = static_cast<uint16_t>((w[1] >> 2) & 1023);
      o[3] = static_cast<uint16_t>((w[1] & 3) << 8 | w[2] >> 8);
      o[4] = static_cast<uint16_t>((w[2] & 255) << 2 | w[3] >> 14);
      o[5] = static_cast<uint16_t>((w[3] >> 4) & 1023);
      o[6] = static_cast<uint16_t>((w[3] & 15) << 6 | w[4] >> 10);
      o[7] = static_cast<uint16_t>(w[4] & 1023);
      break;
    }
  }
  // With 10 samples wanted at 14 bits, one group fills 8 and the last two are cleared here.
  std::fill(o, out + count, uint16_t{0});
  return true;
}

// Returns null on success, otherwise a message text. n counts in the time order made by Scan, and
// buffer must hold width * height samples.
const char *MlvIndex::ReadFrame(int32_t n, uint16_t *buffer, int32_t width,
                                int32_t height) const {
  static const char *const kNotFound = "Frame nicht gefunden!";
  if (n < 0 || n >= FrameCount() || !buffer || width <= 0 || height <= 0)
    return kNotFound;
  const MlvFrameEntry &e = frames[static_cast<size_t>(n)];
  if (e.blockSize < kVidfHeader || e.offset > fileSize || e.blockSize > fileSize - e.offset)
    return kNotFound;
  std::vector<uint8_t> block;
  try {
    block.resize(e.blockSize);
  } catch (const std::bad_alloc &) {
    return kNotFound;
  }
  // A cached position that no longer names a frame block is not read as one.
  if (!ReadAt(e.offset, block.data(), block.size()) || !IsType(block.data(), "VIDF") ||
      GetU32(block.data() + 4) != e.blockSize)
    return kNotFound;
  // Bytes 28 to 31 give the gap between the frame header and the pixels: 224 puts them at byte
  // 256. The sum is 64-bit so it can't wrap, and the next line limits it to the block, leaving
  // zero bytes of data at worst.
  const uint64_t start = uint64_t{kVidfHeader} + GetU32(block.data() + 28);
  const uint8_t *data = block.data() + std::min<uint64_t>(start, block.size());
  const size_t bytes = block.size() - static_cast<size_t>(data - block.data());
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (Compressed()) {
    // The JPEG decoder needs to begin at the start-of-image marker FF D8, so bytes before the
    // first 0xFF are skipped.
    const uint8_t *ff = static_cast<const uint8_t *>(std::memchr(data, 0xFF, bytes));
    if (ff && ff + 1 < data + bytes && ff[1] == 0xD8)
      DecodeLosslessJpeg(ff, static_cast<size_t>(data + bytes - ff), buffer, count);
    return nullptr;
  }
  // Without a RAWI block BitsPerPixel gives 0, which Unpack refuses.
  if (!Unpack(data, bytes, BitsPerPixel(), buffer, count))
    return "Frame-Format nicht bekannt";
  return nullptr;
}

// Like the getters below, reads the first block of its kind and gives 0 when there was none, so 0
// can also mean unknown.
uint16_t MlvIndex::VideoClass() const {
  const unsigned char *p = Field(headers[MlvMLVI], 32, 2);
  return p ? GetU16(p) : 0;
}
uint32_t MlvIndex::FpsNom() const {
  const unsigned char *p = Field(headers[MlvMLVI], 44, 4);
  return p ? GetU32(p) : 0;
}
// May be 0, so test it before dividing by it.
uint32_t MlvIndex::FpsDenom() const {
  const unsigned char *p = Field(headers[MlvMLVI], 48, 4);
  return p ? GetU32(p) : 0;
}
int32_t MlvIndex::Width() const {
  const unsigned char *p = Field(headers[MlvRAWI], 16, 2);
  return p ? GetU16(p) : 0;
}
int32_t MlvIndex::Height() const {
  const unsigned char *p = Field(headers[MlvRAWI], 18, 2);
  return p ? GetU16(p) : 0;
}
// Selects the unpacking in ReadFrame, where 10, 12 and 14 are accepted.
int32_t MlvIndex::BitsPerPixel() const {
  const unsigned char *p = Field(headers[MlvRAWI], 44, 4);
  return p ? static_cast<int32_t>(GetU32(p)) : 0;
}
int32_t MlvIndex::BlackLevel() const {
  const unsigned char *p = Field(headers[MlvRAWI], 48, 4);
  return p ? static_cast<int32_t>(GetU32(p)) : 0;
}
int32_t MlvIndex::WhiteLevel() const {
  const unsigned char *p = Field(headers[MlvRAWI], 52, 4);
  return p ? static_cast<int32_t>(GetU32(p)) : 0;
}
// Ends at byte 100, well within the 180 bytes kept of a RAWI block.
int32_t MlvIndex::CfaPattern() const {
  const unsigned char *p = Field(headers[MlvRAWI], 96, 4);
  return p ? static_cast<int32_t>(GetU32(p)) : 0;
}
