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
// within the memory the process can obtain.
bool FitsWorkImage(int64_t w, int64_t h, double scale);
