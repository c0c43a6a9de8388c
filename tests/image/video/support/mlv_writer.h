/*
 * Builds an MLV recording in memory and can save it to disk. Each block method has Block append a
 * zero-filled block with the common header, then pokes its fields at offsets from blockStart, so
 * fields that are not set stay zero. The methods return the writer and can be chained; blocks land
 * in the file in the order of the calls. PackMlvSamples produces uncompressed frame data that a
 * caller can hand to Vidf, and VideoTempDir offers a place to save the result.
 */
#pragma once
// Writes MLV files for tests, block by block in the published layout (little-endian, every
// block {type, size, timestamp}, then its fields at their offsets).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Packs samples most significant bit first into little-endian 16-bit words (10, 12, 14 bits).
std::vector<uint8_t> PackMlvSamples(const std::vector<uint16_t> &samples, int bits);

class MlvWriter {
public:
  MlvWriter &Mlvi(uint16_t videoClass, uint32_t fpsNom = 25000, uint32_t fpsDenom = 1000);
  MlvWriter &Rawi(int width, int height, int bits, int black, int white, uint32_t cfa);
  MlvWriter &Rawc(int binX, int skipX, int binY, int skipY);
  MlvWriter &Idnt(const std::string &camera);
  MlvWriter &Lens(const std::string &lens, int focal);
  MlvWriter &Rtci(int year, int month0, int day, int hour, int minute, int second);
  MlvWriter &Expo(uint64_t timeUs, uint32_t iso, uint64_t shutterUs);
  MlvWriter &Null(uint32_t size = 24);
  // A frame block; frameSpace padding bytes precede the data.
  MlvWriter &Vidf(uint64_t timeUs, const std::vector<uint8_t> &data, uint32_t frameSpace = 0);
  MlvWriter &Raw(const std::vector<uint8_t> &bytes);
  // All headers of a 14-bit uncompressed (or compressed) recording of w x h.
  MlvWriter &StandardHeaders(int width, int height, int bits, bool compressed);

  const std::vector<uint8_t> &Bytes() const { return bytes; }
  // Writable access lets a test alter bytes that are already written, for instance to damage a
  // block.
  std::vector<uint8_t> &Bytes() { return bytes; }
  bool Save(const std::string &path) const;

private:
  std::vector<uint8_t> &Block(const char *type, uint32_t size, uint64_t timeUs);
  std::vector<uint8_t> bytes;
  // Offset of the block begun last; it is an index because bytes may move in memory whenever it
  // grows.
  size_t blockStart = 0;
};

// A scratch directory removed with the object.
class VideoTempDir {
public:
  VideoTempDir();
  ~VideoTempDir();
  std::string Path(const std::string &name) const { return dir + "/" + name; }

private:
  std::string dir;
};

namespace mlv_test_detail {

// Stores the low n bytes of v, lowest first: 0x1234 with n = 2 becomes 34 12. The buffer must
// already reach at + n, as nothing is grown here.
inline void Put(std::vector<uint8_t> &b, size_t at, uint64_t v, int n) {
  for (int k = 0; k < n; ++k)
    b[at + size_t(k)] = static_cast<uint8_t>(v >> (8 * k));
}

} // namespace mlv_test_detail
using namespace mlv_test_detail;

inline std::vector<uint8_t> PackMlvSamples(const std::vector<uint16_t> &samples, int bits) {
  std::vector<uint16_t> words;
  uint32_t acc = 0;
  int n = 0;
  for (uint16_t s : samples) {
    for (int k = bits - 1; k >= 0; --k) {
      // Bits of a sample above the given depth are dropped, and a sample may straddle two words.
      // With 14 bits, 0x3FFF followed by 0 gives a first word of 0xFFFC, stored as FC FF.
      acc = acc << 1 | ((s >> k) & 1);
      if (++n == 16) {
        words.push_back(static_cast<uint16_t>(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  // The last word is filled with zero bits at its low end, so the samples stay aligned to the top.
  if (n)
    words.push_back(static_cast<uint16_t>(acc << (16 - n)));
  std::vector<uint8_t> out;
  for (uint16_t w : words) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out;
}

// Size covers the whole block including the 16 header bytes written here, so it must be at least
// 16. The returned reference is the entire buffer, not the block, which is why callers add
// blockStart to their offsets.
inline std::vector<uint8_t> &MlvWriter::Block(const char *type, uint32_t size, uint64_t timeUs) {
  blockStart = bytes.size();
  bytes.resize(bytes.size() + size, 0);
  std::memcpy(bytes.data() + blockStart, type, 4);
  Put(bytes, blockStart + 4, size, 4);
  Put(bytes, blockStart + 8, timeUs, 8);
  return bytes;
}

inline MlvWriter &MlvWriter::Mlvi(uint16_t videoClass, uint32_t fpsNom, uint32_t fpsDenom) {
  auto &b = Block("MLVI", 52, 0);
  // The file header carries its version text where other blocks have the timestamp, so this
  // overwrites the zero that Block put there.
  std::memcpy(b.data() + blockStart + 8, "v2.0", 4);
  Put(b, blockStart + 32, videoClass, 2);
  Put(b, blockStart + 44, fpsNom, 4);
  // The frame rate is the quotient of the two fields; the defaults 25000 and 1000 give 25 frames
  // per second.
  Put(b, blockStart + 48, fpsDenom, 4);
  return *this;
}

inline MlvWriter &MlvWriter::Rawi(int width, int height, int bits, int black, int white,
                                  uint32_t cfa) {
  // The header blocks from here to RTCI carry the fixed timestamps 10 to 14, which rise in the
  // order StandardHeaders writes them.
  auto &b = Block("RAWI", 180, 10);
  Put(b, blockStart + 16, uint16_t(width), 2);
  Put(b, blockStart + 18, uint16_t(height), 2);
  Put(b, blockStart + 44, uint32_t(bits), 4);
  Put(b, blockStart + 48, uint32_t(black), 4);
  Put(b, blockStart + 52, uint32_t(white), 4);
  Put(b, blockStart + 96, cfa, 4);
  return *this;
}

inline MlvWriter &MlvWriter::Rawc(int binX, int skipX, int binY, int skipY) {
  auto &b = Block("RAWC", 32, 11);
  b[blockStart + 24] = uint8_t(binX);
  b[blockStart + 25] = uint8_t(skipX);
  b[blockStart + 26] = uint8_t(binY);
  b[blockStart + 27] = uint8_t(skipY);
  return *this;
}

inline MlvWriter &MlvWriter::Idnt(const std::string &camera) {
  auto &b = Block("IDNT", 84, 12);
  // Longer names are cut at 32 bytes; shorter ones are ended by the zeros already in the block.
  std::memcpy(b.data() + blockStart + 16, camera.data(), std::min<size_t>(camera.size(), 32));
  return *this;
}

inline MlvWriter &MlvWriter::Lens(const std::string &lens, int focal) {
  auto &b = Block("LENS", 96, 13);
  Put(b, blockStart + 16, uint16_t(focal), 2);
  // The name follows the same 32-byte limit as the camera name in Idnt.
  std::memcpy(b.data() + blockStart + 32, lens.data(), std::min<size_t>(lens.size(), 32));
  return *this;
}

// The month counts from 0 and the year is stored less 1900, as in the C struct tm: July 2021 is
// passed as 2021 and 6 and stored as 121 and 6.
inline MlvWriter &MlvWriter::Rtci(int year, int month0, int day, int hour, int minute, int second) {
  auto &b = Block("RTCI", 44, 14);
  Put(b, blockStart + 16, uint16_t(second), 2);
  Put(b, blockStart + 18, uint16_t(minute), 2);
  Put(b, blockStart + 20, uint16_t(hour), 2);
  Put(b, blockStart + 22, uint16_t(day), 2);
  Put(b, blockStart + 24, uint16_t(month0), 2);
  Put(b, blockStart + 26, uint16_t(year - 1900), 2);
  return *this;
}

inline MlvWriter &MlvWriter::Expo(uint64_t timeUs, uint32_t iso, uint64_t shutterUs) {
  auto &b = Block("EXPO", 40, timeUs);
  Put(b, blockStart + 20, iso, 4);
  Put(b, blockStart + 32, shutterUs, 8);
  return *this;
}

// The contents stay zero; size is the total block size and falls under the minimum of Block.
inline MlvWriter &MlvWriter::Null(uint32_t size) {
  Block("NULL", size, 0);
  return *this;
}

inline MlvWriter &MlvWriter::Vidf(uint64_t timeUs, const std::vector<uint8_t> &data,
                                  uint32_t frameSpace) {
  // The padding counts towards the block size: 100 data bytes with a frameSpace of 8 make a block
  // of 140 bytes whose data starts at offset 40.
  auto &b = Block("VIDF", uint32_t(32 + frameSpace + data.size()), timeUs);
  Put(b, blockStart + 28, frameSpace, 4);
  std::memcpy(b.data() + blockStart + 32 + frameSpace, data.data(), data.size());
  return *this;
}

// Appends the bytes with no block header and leaves blockStart alone, so a test can add a
// truncated or foreign tail.
inline MlvWriter &MlvWriter::Raw(const std::vector<uint8_t> &more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

inline MlvWriter &MlvWriter::StandardHeaders(int width, int height, int bits, bool compressed) {
  // Compression only adds the 0x20 bit to the video class; the frames passed to Vidf later must
  // already be in the matching form.
  return Mlvi(compressed ? 0x21 : 0x01)
      .Rawi(width, height, bits, 2048, 15000, 0x02010100)
      .Rawc(1, 3, 1, 1)
      .Idnt("Canon EOS Test")
      .Lens("EF 50mm", 50)
      .Rtci(2021, 6, 14, 22, 30, 5)
      .Expo(0, 800, 20000);
}

inline bool MlvWriter::Save(const std::string &path) const {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failing close counts as failure because
  // buffered data may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

inline VideoTempDir::VideoTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orv_video_XXXXXX").string();
  // mkdtemp replaces the X characters in pattern itself and returns a pointer into it, so the name
  // is copied to dir before pattern goes away.
  const char *made = mkdtemp(pattern.data());
  dir = made ? made : "/tmp";
}

inline VideoTempDir::~VideoTempDir() {
  std::error_code ec;
  // The fallback directory is shared with other programs and must never be deleted. The error code
  // keeps remove_all from throwing file system errors out of the destructor.
  if (dir != "/tmp")
    std::filesystem::remove_all(dir, ec);
}
