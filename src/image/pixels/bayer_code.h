#pragma once
// The code of the 2 x 2 colour cell that starts at row 0, column 0 of the data
// being walked (row 0 is the bottom row of a picture):
//   0 GBRG, 1 BGGR, 2 RGGB, 3 GRBG.
// Bit 0 is the column parity of the red site, bit 1 is set when red lies on
// the even rows. 255 or any negative value means no mosaic.

#include <cstdint>

inline constexpr int32_t BayerNone = 255;

inline constexpr bool IsBayerCode(int32_t code) { return code >= 0 && code <= 3; }

// The pattern names that files carry, in code order; null for no mosaic.
const char *BayerPatternName(int32_t code);
// Code of a pattern name (any case); -1 for an unknown name.
int32_t BayerCodeFromName(const char *name);

// Re-bases a code onto a crop whose first column and first row are given.
// Codes that name no mosaic are returned unchanged.
inline constexpr int32_t ShiftBayerPattern(int32_t code, int32_t left, int32_t top) {
  if (!IsBayerCode(code))
    return code;
  return code ^ (left & 1) ^ ((top & 1) << 1);
}

// The code of the picture as seen (top row first): for an even number of rows
// the top row has the other parity, so the rows of the cell swap.
inline constexpr int32_t PictureBayerCode(int32_t code, int32_t height) {
  if (!IsBayerCode(code))
    return code;
  return (height & 1) ? code : code ^ 2;
}

// The two-byte form the demosaicing kernels take: x = code & 1,
// y = code >> 1; 255 in both for no mosaic.
struct BayerPhase {
  uint8_t x = 255;
  uint8_t y = 255;

  static constexpr BayerPhase FromCode(int32_t code) {
    if (!IsBayerCode(code))
      return {};
    return {static_cast<uint8_t>(code & 1), static_cast<uint8_t>(code >> 1)};
  }
  constexpr bool IsNone() const { return x == 255; }
};

// Colour of the site (x, y) of data walked from the cell of `code`: 0 red,
// 1 green, 2 blue; -1 for no mosaic.
inline constexpr int32_t BayerSiteColour(int32_t code, int32_t x, int32_t y) {
  if (!IsBayerCode(code))
    return -1;
  const int32_t redX = code & 1;
  const int32_t redY = (code & 2) ? 0 : 1;
  const bool xRed = (x & 1) == redX;
  const bool yRed = (y & 1) == redY;
  if (xRed && yRed)
    return 0;
  if (!xRed && !yRed)
    return 2;
  return 1;
}
