#pragma once
// Decompression of AVI video frames into packed 24-bit bitmaps (a 40-byte bitmap info header,
// then bottom-up rows of B, G, R padded to 4 bytes). Uncompressed bitmaps of 8 (with colour
// table), 16, 24 and 32 bits, grey (Y800, Y8, GREY) and YUV 4:2:2 (YUY2, YUYV, UYVY) frames are
// built in; further codecs are installed by their four-character code.

#include "platform/avi_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The fields of a bitmap info header (40 bytes, little-endian).
struct AviBitmapHeader {
  int32_t width = 0;
  int32_t height = 0; // positive: rows bottom-up
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;

  static bool Parse(const uint8_t *p, size_t n, AviBitmapHeader &out);
  void Store(uint8_t *p) const;
};

// An installed decompressor: decodes one frame into width x height 24-bit bottom-up rows of
// rowBytes each. False when the frame cannot be decoded. Must not throw.
using AviDecompressFn = bool (*)(const uint8_t *data, size_t size, const AviBitmapHeader &in,
                                 uint8_t *out, int32_t width, int32_t height, size_t rowBytes);

// Installs fn for frames whose compression code is fourcc (compared without case); null
// removes it. Decompressors for the built-in formats cannot be replaced.
void InstallAviDecompressor(uint32_t fourcc, AviDecompressFn fn);

// Output rows of 24-bit frames hold width x 3 bytes padded to a multiple of 4.
inline size_t AviRowBytes24(int32_t width) {
  return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
}

class AviFrameDecoder {
public:
  // A decoder of the stream's frames to 24-bit bitmaps. Null when the format is not one this
  // layer can decode; error then holds the German reason.
  static std::unique_ptr<AviFrameDecoder> Open(const AviStream &stream, std::string *error);

  // Frame n as a packed bitmap, valid until the next call; null when it cannot be read. An
  // empty (dropped) frame repeats the frame before it.
  const uint8_t *GetFrame(int32_t n);
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }

private:
  AviFrameDecoder() = default;
  bool Decode(const std::vector<uint8_t> &data);

  const AviStream *stream = nullptr;
  AviBitmapHeader in;
  std::vector<uint8_t> palette; // B, G, R, 0 entries
  AviDecompressFn codec = nullptr;
  bool rgb565 = false;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> frame; // header and pixels
  std::vector<uint8_t> sample;
};

// The four letters of a code, with unprintable bytes shown as '?'.
std::string FourCCText(uint32_t fourcc);

} // namespace platform
