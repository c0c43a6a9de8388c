/*
 * Packs each pixel of a bitmap into one number and hands the result over as a two-dimensional
 * array. Both overloads end in the DibSection one, which picks the element type by mode.
 */
#include "image/pixels/dib_to_array.h"

#include "base/array/arry.h"
#include "platform/dc_objects.h"

#include <cstdint>

namespace {

constexpr const char *kNoBitmap = "Keine Bitmap gefunden!";

// The array holds columns contiguously: walk x outside, y inside, so the writes stream.
template <class T> void FillColumns(const platform::DibSection &picture, T *out) {
  const int w = picture.Width(), h = picture.Height();
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const uint32_t p = picture.Row(y)[x]; // 0x00RRGGBB
      // For 0x00102030 the parts are 16, 32 and 48, giving 16 + 8192 + 3145728 = 3153936. The
      // largest value, 16777215, fits a 32-bit integer.
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      *out++ = static_cast<T>(r + 256 * g + 65536 * b);
    }
}

} // namespace

const char *DibToArray(const platform::DibSection &picture, Arry &array, int mode) {
  if (picture.Width() <= 0 || picture.Height() <= 0)
    return kNoBitmap;
  const uint32_t counts[2] = {static_cast<uint32_t>(picture.Width()),
                              static_cast<uint32_t>(picture.Height())};
  Arry result(mode == 2 ? ArrDouble : ArrInt, 2, counts);
  if (mode == 2)
    FillColumns(picture, reinterpret_cast<double *>(result.Data()));
  else
    FillColumns(picture, reinterpret_cast<int32_t *>(result.Data()));
  // Swapped in only once filled, so an empty bitmap leaves the caller's array untouched.
  array.Swap(result);
  return nullptr;
}

const char *DibToArray(const platform::Dib &dib, Arry &array, int mode) {
  return DibToArray(platform::CopyDib(dib), array, mode);
}
