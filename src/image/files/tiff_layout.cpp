/*
 * Turns depth, sample count and number format into a mask of TiffLayout bits, 9 to 15 bits by
 * sample count alone and the rest by total bits per pixel, with 0 sending the reader to libtiff's
 * RGBA interface.
 */
#include "image/files/tiff_layout.h"

int32_t TiffLayout(int32_t b, int32_t s, int32_t format) {
  if (b >= 9 && b <= 15) {
    switch (s) {
    case 1:
      return 257;
    case 2:
      return 273;
    case 3:
      return 265;
    case 4:
      return 281;
    default:
      return 0;
    }
  }
  const int64_t t = static_cast<int64_t>(s) * b;
  if (format == 1 || format == 2) {
    int32_t code = 0;
    if (t == 16 && s == 1)
      code = 1;
    else if (t == 24 && s == 1)
      code = 2;
    else if (t == 32 && s == 1)
      code = 3;
    else if (t == 48)
      code = s == 3 ? 9 : s == 2 ? 18 : 0;
    else if (t == 64)
      code = s == 4 ? 25 : s == 2 ? 19 : 0;
    else if (t == 72 && s == 3)
      code = 10;
    else if (t == 96)
      code = s == 4 ? 26 : s == 3 ? 11 : 0;
    else if (t == 128 && s == 4)
      code = 27;
    // TiffSigned is added to a known layout only, so 0 stays 0; three signed 16-bit samples give 9
    // + 32 = 41.
    return (code && format == 2) ? code + 32 : code;
  }
  if (format == 3) {
    switch (t) {
    case 32:
      return 67;
    case 64:
      return s == 1 ? 71 : 67;
    case 96:
      return 75;
    case 192:
      return 79;
    default:
      return 0;
    }
  }
  if (format == 6)
    return t == 64 ? 195 : t == 128 ? 199 : 0;
  return 0;
}
