/*
 * Walks a window over a bitmap and keeps one current pixel, blended from up to four neighbours by
 * the fractional shift. SetWindow chooses between two walks: a window wholly inside the bitmap
 * becomes a restriction of the iterator, any other is stepped by the two axis counters while
 * position tells whether the iterator stands on a real pixel. Attach, SetWindow, SetFraction and
 * each successful Next finish in Sample, so Pixel is current after them. The fraction survives a
 * change of window.
 */
#include "image/pixels/shifted_dib.h"

#include <cstring>

bool ShiftedDibIter::Attach(Dib *bitmap) {
  fullyInside = 0;
  position = 255;
  axis[0] = axis[1] = Axis();
  const bool ok = iter.Attach(bitmap) && (bitmap->bitCount == 24 || bitmap->bitCount == 32);
  if (!ok)
    position = 0;
  Sample();
  return ok;
}

void ShiftedDibIter::SetWindow(const ArryRange &xRange, const ArryRange &yRange) {
  // A new window starts from the whole bitmap again.
  if (!iter.Attach(iter.dib) || !iter.dib ||
      (iter.dib->bitCount != 24 && iter.dib->bitCount != 32)) {
    fullyInside = position = 0;
    axis[0] = {xRange.start, 0, xRange.count};
    axis[1] = {yRange.start, 0, yRange.count};
    Sample();
    return;
  }
  fullyInside = 0;
  position = 255;
  const int32_t size[2] = {iter.dib->width, iter.dib->height};
  const ArryRange *ranges[2] = {&xRange, &yRange};
  for (int a = 0; a < 2; ++a) {
    Axis &ax = axis[a];
    ax.start = ranges[a]->start;
    ax.count = ranges[a]->count;
    ax.index = 0;
    const int64_t end = int64_t{ax.start} + ax.count;
    // The masks combine: a negative x start leaves 2, a negative y start 1, both 0. Next
    // re-evaluates the value at each new row, so 1 and 0 last only until a row inside the bitmap
    // begins.
    if (ax.start < 0 && end > 0)
      position &= a == 0 ? 2 : 1;
    if (end <= 0 || ax.start >= size[a] || ax.count <= 0) {
      fullyInside = position = 0;
      // Both axes still need their ranges for counting the steps.
      if (a == 0)
        axis[1] = {yRange.start, 0, yRange.count};
      break;
    }
    if (ax.start >= 0 && end > size[a])
      iter.SeekDim(a, ax.start);
    if (ax.start >= 0 && end <= size[a]) {
      fullyInside |= static_cast<uint8_t>(1 << a);
      if (fullyInside == 3) {
        // The x pass has already moved the iterator with SeekDim, so it is rewound before the
        // restriction is set.
        iter.Rewind();
        const ArryRange window[2] = {{axis[0].start, axis[0].count, 1},
                                     {axis[1].start, axis[1].count, 1}};
        iter.Restrict(window);
        fullyInside = 255;
      } else {
        iter.SeekDim(a, ax.start);
      }
    }
  }
  Sample();
}

void ShiftedDibIter::SetFraction(int32_t xShift, int32_t yShift) {
  // A shift of 256 becomes 0 and -1 becomes 255; whole pixels belong in the window's start.
  fx = static_cast<uint8_t>(xShift & 0xFF);
  fy = static_cast<uint8_t>(yShift & 0xFF);
  blend = static_cast<uint8_t>((fx != 0 ? 1 : 0) | (fy != 0 ? 2 : 0));
  Sample();
}

bool ShiftedDibIter::Next() {
  if (fullyInside == 255) {
    if (!iter.Next())
      return false;
    Sample();
    return true;
  }
  Axis &ax = axis[0], &ay = axis[1];
  if (++ax.index >= ax.count) {
    if (++ay.index >= ay.count) {
      // Stepping back keeps the counters on the last position, so further calls return false
      // again.
      --ax.index;
      --ay.index;
      return false;
    }
    ax.index = 0;
    const int32_t row = ay.start + ay.index;
    if (!iter.dib || row < 0 || row >= iter.dib->height) {
      position = 0;
    } else if (ax.start < 0) {
      position = 2;
    } else {
      position = 255;
      iter.Seek(ax.start, row);
    }
  } else if (position == 255) {
    if (ax.start + ax.index < iter.dib->width)
      iter.Next();
    else
      position = 0;
  } else if (position == 2 && ax.start + ax.index == 0) {
    position = 255;
    iter.Seek(0, ay.start + ay.index);
  }
  Sample();
  return true;
}

void ShiftedDibIter::Read(const char *at, uint8_t *out) const {
  out[0] = static_cast<uint8_t>(at[0]);
  out[1] = static_cast<uint8_t>(at[1]);
  out[2] = static_cast<uint8_t>(at[2]);
  out[3] = 0;
}

void ShiftedDibIter::Sample() {
  if (position != 255 || !iter.dib || iter.end) {
    std::memset(pixel, 0, 4);
    return;
  }
  uint8_t c00[4];
  Read(iter.address, c00);
  const bool restricted = fullyInside == 255;
  const int32_t x = axis[0].start + (restricted ? iter.cursor[0].index : axis[0].index);
  const int32_t y = axis[1].start + (restricted ? iter.cursor[1].index : axis[1].index);
  // A restricted window may blend with a pixel beyond its own edge, as long as the bitmap has one;
  // otherwise the window's last column gets no right neighbour. A missing neighbour drops that
  // axis from the blend.
  const bool right =
      (blend & 1) && (restricted || axis[0].index + 1 < axis[0].count) && x + 1 < iter.dib->width;
  const bool up =
      (blend & 2) && (restricted || axis[1].index + 1 < axis[1].count) && y + 1 < iter.dib->height;
  if (!right && !up) {
    std::memcpy(pixel, c00, 4);
    return;
  }
  const int64_t xs = iter.cursor[0].step, ys = iter.cursor[1].step;
  uint8_t c10[4] = {}, c01[4] = {}, c11[4] = {};
  if (right)
    Read(iter.address + xs, c10);
  if (up)
    Read(iter.address + ys, c01);
  if (right && up)
    Read(iter.address + xs + ys, c11);
  const uint32_t ffx = fx, ffy = fy;
  for (int k = 0; k < 3; ++k) {
    uint32_t v;
    if (right && up)
      v = (((c00[k] * (256 - ffy) + c01[k] * ffy) * (256 - ffx)) >> 16) +
          (((c10[k] * (256 - ffy) + c11[k] * ffy) * ffx) >> 16);
    else if (right)
      v = (c10[k] * ffx + c00[k] * (256 - ffx)) >> 8;
    else
      v = (c01[k] * ffy + c00[k] * (256 - ffy)) >> 8;
    pixel[k] = static_cast<uint8_t>(v);
  }
  pixel[3] = 0;
}
