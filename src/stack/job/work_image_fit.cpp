/*
 * Works out in bytes what a stack's buffers take, so that a size too large can be turned down
 * before it is allocated. FitsWorkImage measures one working image against the obtainable memory,
 * StackBytes adds the clipping sums, map and two frames, and StackReadAheadBytes turns the room
 * beside that total into a limit. Sizes are held in double, which does not wrap as integers do.
 */
#include "base/array/memory_room.h"
#include "image/pixels/hires_pixel.h"
#include "stack/accum/hires_channel_sum.h"
#include "stack/job/total_size.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool FitsWorkImage(int64_t w, int64_t h, double scale, uint64_t *need, uint64_t *room) {
  // !(scale > 0) refuses NaN as well; need and room stay untouched on the early returns.
  if (w <= 0 || h <= 0 || !(scale > 0) || !std::isfinite(scale))
    return false;
  const double sw = std::ceil(static_cast<double>(w) * scale);
  const double sh = std::ceil(static_cast<double>(h) * scale);
  if (sw > std::numeric_limits<int32_t>::max() || sh > std::numeric_limits<int32_t>::max())
    return false;
  // The sums and, for clipping, a second accumulator of the same order.
  const double bytes = sw * sh * static_cast<double>(sizeof(HiResPixel));
  if (!(bytes < static_cast<double>(std::numeric_limits<size_t>::max() / 2)))
    return false;
  uint64_t obtainable = 0;
  const bool fits = MemoryRoomFor(static_cast<uint64_t>(bytes), obtainable);
  if (need)
    *need = static_cast<uint64_t>(bytes);
  if (room)
    *room = obtainable;
  return fits;
}

uint64_t StackBytes(int64_t w, int64_t h, double scale, const StackHolds &holds) {
  if (w <= 0 || h <= 0 || !(scale > 0) || !std::isfinite(scale))
    return UINT64_MAX;
  const double pixels = std::ceil(static_cast<double>(w) * scale) *
                        std::ceil(static_cast<double>(h) * scale);
  double perPixel = holds.greySums ? sizeof(HiResGreyPixel) : sizeof(HiResPixel);
  if (holds.clipping)
    perPixel += holds.greySums ? sizeof(HiResGreySum) : sizeof(HiResChannelSum);
  if (holds.rejectionMap)
    perPixel += 8;
  const double bytes = pixels * perPixel + 2.0 * static_cast<double>(holds.frameBytes);
  // Converting a double beyond the 64-bit range is undefined, so the answer saturates from 2^63
  // on.
  return bytes >= 0x1p63 ? UINT64_MAX : static_cast<uint64_t>(bytes);
}

uint64_t StackReadAheadBytes(uint64_t budget, uint64_t room, uint64_t stackBytes,
                             uint64_t frameBytes) {
  // The budget counts the frame in hand and those ahead; StackBytes holds two of them.
  const uint64_t left = room > stackBytes ? room - stackBytes : 0;
  // With room 10, stackBytes 8 and frameBytes 1 the cap is 2 + 2 = 4: a budget of 3 stays 3, one
  // of 6 becomes 4.
  return std::min(budget, left > UINT64_MAX - 2 * frameBytes ? UINT64_MAX : left + 2 * frameBytes);
}
