#pragma once
// The pixel of the working image's accumulator: four signed 32-bit values,
// the colour sums and the weight (number of frames added).

#include <cstdint>

struct HiResPixel {
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
  int32_t w = 0;

  // Channel c: 0 r, 1 g, 2 b, 3 w.
  int32_t &operator[](int c) { return this->*Member[c]; }
  int32_t operator[](int c) const { return this->*Member[c]; }

private:
  static constexpr int32_t HiResPixel::*Member[4] = {&HiResPixel::r, &HiResPixel::g, &HiResPixel::b,
                                                     &HiResPixel::w};
};
static_assert(sizeof(HiResPixel) == 16);

// The sums of a pixel whose three colour sums are equal by construction (a grey stack): the one
// value and the weight.
struct HiResGreyPixel {
  int32_t v = 0;
  int32_t w = 0;
};
static_assert(sizeof(HiResGreyPixel) == 8);

// Narrowing compares as unsigned 32 bits, so every negative value saturates
// as well: no scaling, only clamping.
inline constexpr uint16_t HiResTo16(int32_t v) {
  return static_cast<uint32_t>(v) >= 65536u ? 65535 : static_cast<uint16_t>(v);
}
inline constexpr uint8_t HiResTo8(int32_t v) {
  return static_cast<uint32_t>(v) >= 256u ? 255 : static_cast<uint8_t>(v);
}

// The pixel buffer of a working image as the image code sees it: contiguous
// rows of width pixels (row stride width x 16 bytes), row 0 at the bottom.
// highestChannel is 0 for one channel, 2 for colour.
struct HiResBuffer {
  HiResPixel *pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t highestChannel = 2;
};
