/*
 * Packs 16-bit samples into a one-dimensional array of doubles used as plain storage: a header of
 * 32-bit words (its own length, width, height, zeros), then the samples row by row. Create lays
 * out the block, FromImage fills it from a numeric image, and ToRGB16 turns it back into a grey
 * picture after Parse has checked it. Both conversions keep row order, so row 0 stays first.
 */
#include "image/pixels/raw_frame.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"

#include <cmath>
#include <cstring>

void RawFrameArray::Create(Arry &frame, int32_t width, int32_t height) {
  // Rounds up to whole doubles, sometimes with one spare: 3 x 3 gives 31 / 4 = 7, or 56 bytes, for
  // 32 header and 18 sample bytes.
  const uint64_t n = (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) + 22) / 4;
  Arry fresh(ArrDouble, static_cast<uint32_t>(n));
  int32_t header[HeaderWords] = {HeaderWords, width, height, 0, 0, 0, 0, 0};
  std::memcpy(fresh.Data(), header, sizeof header);
  frame = std::move(fresh);
}

bool RawFrameArray::Parse(const Arry &frame, int32_t &width, int32_t &height, uint16_t *&samples) {
  width = height = 0;
  samples = nullptr;
  // The samples are reached by plain pointer arithmetic, so the elements must be contiguous and
  // ascending.
  if (frame.Rank() != 1 || !frame.Data() || frame.ElementSize() != 8 ||
      frame.Dim(0).ByteStep() != 8)
    return false;
  const uint64_t bytes = static_cast<uint64_t>(frame.Length()) * 8;
  if (bytes < HeaderWords * 4)
    return false;
  int32_t header[3];
  char *base = frame.FirstElementPtr();
  std::memcpy(header, base, sizeof header);
  if (header[0] != HeaderWords || header[1] <= 0 || header[2] <= 0)
    return false;
  // The 64-bit product cannot wrap, even for the largest header dimensions.
  const uint64_t need = HeaderWords * 4 + 2 * static_cast<uint64_t>(header[1]) * header[2];
  if (need > bytes)
    return false;
  width = header[1];
  height = header[2];
  // Points into the frame's own storage, so it is valid only as long as that storage.
  samples = reinterpret_cast<uint16_t *>(base + HeaderWords * 4);
  return true;
}

namespace {
// A numeric element as a 16-bit sample: truncated and clamped to 0..65535.
uint16_t ToSample(double v) {
  // Written negated so that NaN also gives 0.
  if (!(v > 0))
    return 0;
  return v >= 65535 ? 65535 : static_cast<uint16_t>(v);
}
} // namespace

bool RawFrameArray::FromImage(Arry &frame, const Arry &image) {
  if (image.Rank() != 2 || !image.Data())
    return false;
  const int32_t w = static_cast<int32_t>(image.DimSize(0));
  const int32_t h = static_cast<int32_t>(image.DimSize(1));
  if (w <= 0 || h <= 0)
    return false;
  // Replaces frame before any pixel is read, so frame and image must be different arrays.
  Create(frame, w, h);
  uint16_t *out = reinterpret_cast<uint16_t *>(frame.Data() + HeaderWords * 4);
  Arr2DIter it;
  it.Init(&image);
  const uint8_t type = image.Type();
  const int64_t xStep = it.cursor[0].step, yStep = it.cursor[1].step;
  for (int32_t y = 0; y < h; ++y) {
    const char *p = it.address + y * yStep;
    for (int32_t x = 0; x < w; ++x, p += xStep) {
      double v;
      switch (type) {
      case ArrChar:
        v = static_cast<int8_t>(*p);
        break;
      case ArrInt:
      case ArrLong: {
        int32_t i;
        std::memcpy(&i, p, 4);
        v = i;
        break;
      }
      case ArrFloat: {
        float f;
        std::memcpy(&f, p, 4);
        v = f;
        break;
      }
      default:
        std::memcpy(&v, p, 8);
      }
      *out++ = ToSample(v);
    }
  }
  return true;
}

bool RawFrameArray::ToRGB16(const Arry &frame, Arry &image) {
  int32_t w, h;
  uint16_t *s;
  if (!Parse(frame, w, h, s))
    return false;
  CreateRGB16Image(image, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  Arr2DIter it;
  it.Init(&image);
  const int64_t xStep = it.cursor[0].step, yStep = it.cursor[1].step;
  for (int32_t y = 0; y < h; ++y) {
    char *p = it.address + y * yStep;
    const uint16_t *row = s + static_cast<int64_t>(y) * w;
    for (int32_t x = 0; x < w; ++x, p += xStep)
      dRGB16::Grey(row[x]).Store(p);
  }
  return true;
}
