#pragma once
// The packed 16-bit colour pixel of every image array: one 8-byte double
// element holding four little-endian words R, G, B and a tag or alpha word.
// The tag makes every untouched element a small negative finite double, so
// array code (copies, statistics, storage) never meets a NaN in an image.

#include "base/array/arry.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "pixel words are read in place from the element bytes");

// Word 3 of a pixel without alpha.
inline constexpr uint16_t dRGB16PlainTag = 0xBF8D;
// The element with zero colour words and the tag: the fill of a new image.
inline constexpr uint64_t dRGB16FillBits = 0xBF8D000000000000ull;
inline constexpr double dRGB16Fill = -0.01416015625; // -29/2048
static_assert(std::bit_cast<uint64_t>(dRGB16Fill) == dRGB16FillBits);

// Bit (4 + channel) of word 3 marks a negative red, green or blue value.
inline constexpr uint16_t dRGB16SignBit(int channel) {
  return static_cast<uint16_t>(0x10u << channel);
}
inline constexpr uint16_t dRGB16SignBits = 0x70;

struct dRGB16 {
  uint16_t w[4] = {0, 0, 0, dRGB16PlainTag}; // R, G, B, tag or alpha

  static dRGB16 Load(const void *element) {
    dRGB16 p;
    std::memcpy(p.w, element, 8);
    return p;
  }
  void Store(void *element) const { std::memcpy(element, w, 8); }
  uint64_t Bits() const { return std::bit_cast<uint64_t>(w); }
  double AsDouble() const { return std::bit_cast<double>(w); }

  static dRGB16 Make(uint16_t r, uint16_t g, uint16_t b, uint16_t word3 = dRGB16PlainTag) {
    dRGB16 p;
    p.w[0] = r;
    p.w[1] = g;
    p.w[2] = b;
    p.w[3] = word3;
    return p;
  }
  static dRGB16 Grey(uint16_t v) { return Make(v, v, v); }

  // Signed values: the low 16 bits in the word and the channel's sign bit on
  // top of the tag.
  static dRGB16 MakeSigned(int32_t r, int32_t g, int32_t b) {
    dRGB16 p;
    const int32_t v[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
      p.w[c] = static_cast<uint16_t>(v[c]);
      if (v[c] < 0)
        p.w[3] |= dRGB16SignBit(c);
    }
    return p;
  }
  // The channel as a signed value: word - 65536 when its sign bit is set.
  // Meaningful only for images without alpha.
  int32_t Signed(int channel) const {
    const int32_t v = w[channel];
    return (w[3] & dRGB16SignBit(channel)) ? v - 65536 : v;
  }
};
static_assert(sizeof(dRGB16) == 8);

// Word `word` (0..3) of the pixel element at p.
inline uint16_t dRGB16Word(const void *p, int word) {
  uint16_t v;
  std::memcpy(&v, static_cast<const char *>(p) + 2 * word, 2);
  return v;
}
inline void SetdRGB16Word(void *p, int word, uint16_t v) {
  std::memcpy(static_cast<char *>(p) + 2 * word, &v, 2);
}

// 8-bit sources keep the value in the high byte; export and channel reading
// take the high byte back.
inline constexpr uint16_t Widen8(uint8_t v) { return static_cast<uint16_t>(v << 8); }
inline constexpr uint8_t High8(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
// Display bitmaps round instead: values from 65409 up give 255.
inline constexpr uint8_t DisplayByte(uint16_t v) {
  return v >= 65409 ? 255 : static_cast<uint8_t>((v + 127u) >> 8);
}

// A consumer decides from the first element alone whether an image carries
// alpha or weights in word 3. An empty array has none.
bool ImageHasAlpha(const Arry &image);

// Sizes the array to a width x height dRGB16 image (dimension 0 the column,
// dimension 1 the row, row 0 the bottom of the picture) filled with the
// plain black pixel.
void CreateRGB16Image(Arry &image, uint32_t width, uint32_t height);
