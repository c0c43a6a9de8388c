#pragma once
// The size of a sum that covers every aligned frame: the record the total-size run grows, and
// the check that a sum of that size can be held at all.

#include <cstdint>

class StackJob;
namespace platform {
class Window;
}

struct TotalSizeRecord {
  // 64 bits: frames shifted or scaled far out must not wrap the extents.
  int64_t firstX = 0, firstY = 0;   // extents beyond the reference's right and top
  int64_t width = 0, height = 0;    // the reference (source image) size
  int64_t secondX = 0, secondY = 0; // extents beyond its left and bottom
  // {W, H, W, H, 0, 0}; with the master only as template the second extents start at -W, -H
  // so that the master itself does not count.
  static TotalSizeRecord Initial(int32_t w, int32_t h, bool masterIsTemplate) {
    TotalSizeRecord r{w, h, w, h, 0, 0};
    if (masterIsTemplate)
      r.secondX = -w, r.secondY = -h;
    return r;
  }
};

// Runs the total-size dialog modally over the job's images; its end code (1 when completed).
// Defined with the total-size dialog (stack/convert/).
int MeasureTotalSize(platform::Window *parent, TotalSizeRecord &record, StackJob &job);

// Whether a working image of w x h at the scale can be allocated without its size wrapping and
// within the memory the process can obtain; where its size is no wrap, need and room get its
// bytes and what there is.
bool FitsWorkImage(int64_t w, int64_t h, double scale, uint64_t *need = nullptr,
                   uint64_t *room = nullptr);

// What a stack holds beside its sums.
struct StackHolds {
  bool greySums = false;     // a grey stack that clips: sums of one channel
  bool clipping = false;     // the second accumulator, of the clipping sums
  bool rejectionMap = false; // a picture of the pixels clipped
  uint64_t frameBytes = 0;   // a frame as its load holds it
};
// The bytes a stack of a sum of w x h at the scale holds together: the sums, the clipping sums,
// the map, and the frames, the one in hand and one read ahead at least (more only within the
// room left, StackReadAheadBytes). UINT64_MAX for a size that cannot be.
uint64_t StackBytes(int64_t w, int64_t h, double scale, const StackHolds &holds);
// What the frames read ahead may take beyond the two StackBytes counts: `budget` at most, and
// no more than `room` leaves beside `stackBytes`.
uint64_t StackReadAheadBytes(uint64_t budget, uint64_t room, uint64_t stackBytes,
                             uint64_t frameBytes);
