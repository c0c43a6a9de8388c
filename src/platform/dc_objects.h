#pragma once
// The objects a device context draws with: pens, brushes, text metrics and device-independent
// bitmaps.

#include "platform/geometry.h"
#include "platform/messages.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct Pen {
  int style = PS_SOLID; // PS_...; styles other than solid and null draw solid when wider than 1
  int width = 1;        // logical units; 0 is one device pixel
  Colour colour = 0;
  friend bool operator==(const Pen &, const Pen &) = default;
};

struct Brush {
  int style = BS_SOLID; // BS_...
  Colour colour = 0xFFFFFF;
  int hatch = HS_HORIZONTAL; // with BS_HATCHED: lines in colour, the gaps in the background
                             // colour when the background mode is OPAQUE
  // With BS_PATTERN: 8 rows of 8 pixels, the high bit leftmost; set bits in colour, clear bits
  // in patternBackground. The pattern lies on the device's pixel grid.
  std::array<std::uint8_t, 8> pattern{};
  Colour patternBackground = 0xFFFFFF;
  friend bool operator==(const Brush &, const Brush &) = default;
};

// A two-colour pattern brush.
inline Brush PatternBrush(const std::array<std::uint8_t, 8> &rows, Colour set, Colour clear) {
  Brush b;
  b.style = BS_PATTERN;
  b.colour = set;
  b.pattern = rows;
  b.patternBackground = clear;
  return b;
}
inline Brush HatchBrush(int hatch, Colour colour) {
  Brush b;
  b.style = BS_HATCHED;
  b.colour = colour;
  b.hatch = hatch;
  return b;
}

struct TextMetrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 400;
  bool italic = false;
  int charset = 0;
};

// A device-independent bitmap as the window system lays it out: rows padded to 4 bytes, stored
// bottom-up when height is positive and top-down when it is negative. 1, 8 (with a palette),
// 24 (blue, green, red) or 32 (blue, green, red, unused) bits a pixel.
struct Dib {
  int width = 0;
  int height = 0;
  int bitCount = 32;
  std::span<const std::uint32_t> palette; // 0x00RRGGBB entries, for 1 and 8 bits
  std::span<const std::uint8_t> bits;
  // Bytes a row, padded to 4.
  int Stride() const { return ((width * bitCount + 31) / 32) * 4; }
  // Enough bits for the rows and a sane size.
  bool Valid() const;
};

// A 32-bit bitmap whose pixels the program reads and writes directly (0xXXRRGGBB a pixel, the
// top byte unused; rows top-down, no padding); a MemoryDC can draw into it.
class DibSection {
public:
  DibSection() = default;
  DibSection(int width, int height, std::uint32_t fill = 0xFFFFFF);
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t *Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t *Row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  std::uint32_t *Bits() { return pixels_.data(); }
  // The pixel as a colour (0x00BBGGRR).
  Colour GetPixel(int x, int y) const;
  // The bitmap as a top-down Dib for StretchDIBits.
  Dib AsDib() const;

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// A copy of a bitmap as a DibSection (the picture's top row first); empty for a bad bitmap.
DibSection CopyDib(const Dib &dib);

} // namespace platform
