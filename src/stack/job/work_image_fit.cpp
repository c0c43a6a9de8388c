#include "base/array/memory_room.h"
#include "image/pixels/hires_pixel.h"
#include "stack/job/total_size.h"

#include <cmath>
#include <limits>

bool FitsWorkImage(int64_t w, int64_t h, double scale) {
  if (w <= 0 || h <= 0 || !(scale > 0) || !std::isfinite(scale))
    return false;
  const double sw = std::ceil(static_cast<double>(w) * scale);
  const double sh = std::ceil(static_cast<double>(h) * scale);
  if (sw > std::numeric_limits<int32_t>::max() || sh > std::numeric_limits<int32_t>::max())
    return false;
  // The sums and, for clipping, a second accumulator of the same order.
  const double bytes = sw * sh * static_cast<double>(sizeof(HiResPixel));
  if (bytes > static_cast<double>(ObtainableMemoryBytes()))
    return false;
  return bytes < static_cast<double>(std::numeric_limits<size_t>::max() / 2);
}
