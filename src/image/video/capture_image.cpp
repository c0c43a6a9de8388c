/*
 * Derives the pixel size of a raw frame from its byte count, converts the pixels into a temporary
 * image and swaps that into the caller's only on success.
 */
#include "image/video/capture_image.h"

#include "base/array/arr_iter.h"
#include "image/pixels/drgb16.h"

bool CaptureFrameToImage(const uint8_t *data, size_t used, uint32_t width, uint32_t height,
                         bool topDown, Arry &image) {
  const uint64_t pixels = uint64_t(width) * height;
  if (!data || pixels == 0)
    return false;
  // Rounds down, so pixels * bpp never exceeds used: 100 bytes for 32 pixels give 3.
  const uint64_t bpp = used / pixels;
  if (bpp < 2 || bpp > 4)
    return false;
  Arry made;
  SizeRGB16Image(made, width, height);
  Arr2DIter it;
  if (!it.Init(&made))
    return false;
  // Frames hold rows; the image holds columns: each column gathers its pixels from the rows.
  for (uint32_t x = 0; x < width; ++x)
    for (uint32_t y = 0; y < height; ++y) {
      // Image y counts from the bottom: with height 480 and topDown, y 0 reads row 479.
      const uint64_t row = topDown ? height - 1 - y : y;
      const uint8_t *p = data + (row * width + x) * bpp;
      dRGB16 q;
      if (bpp == 2) {
        const unsigned v = p[0] | unsigned(p[1]) << 8;
        q = dRGB16::Make(Widen8(uint8_t(((v >> 10) & 31) << 3)),
                         Widen8(uint8_t(((v >> 5) & 31) << 3)), Widen8(uint8_t((v & 31) << 3)));
      } else {
        q = dRGB16::Make(Widen8(p[2]), Widen8(p[1]), Widen8(p[0]));
      }
      q.Store(it.Seek(int32_t(x), int32_t(y)));
    }
  image.Swap(made);
  return true;
}
