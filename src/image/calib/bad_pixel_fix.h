#pragma once
// Replacing listed bad pixels by the mean of their nearest good neighbours. Neighbours are
// visited in rings of growing radius (of the same colour on a Bayer mosaic); after each ring
// whatever it found is written, and the search stops after the first ring beyond radius 50.

#include "image/calib/bad_pixel_list.h"

#include <cstdint>
#include <vector>

// Neighbour offsets of all rings of one search, ring after ring.
struct BadPixelRings {
  std::vector<int16_t> dx, dy;
  std::vector<uint32_t> ringEnd; // end offset of each ring in dx/dy

  // step 1 or 2; sameParity keeps dx + dy even (green sites of a mosaic); farStart begins with
  // the ring of radius 2 * step.
  static BadPixelRings Make(int step, bool sameParity, bool farStart);
};

// Correction of the list's rows against data one row taller or shorter than recorded.
int32_t BadPixelRowShift(int32_t listHeight, int32_t dataHeight);

// Undecoded samples of a raw frame, one u16 per photosite: the row reader the interpolation of
// raw rows works on. Any reader with these members will do.
struct RawSampleRows {
  uint16_t *data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int64_t rowStride = 0; // samples from one stored row to the next
  bool topDown = true;   // stored row 0 is the top of the picture
  int32_t bayerCode = 0;
  uint16_t *row = nullptr;

  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  bool TopDown() const { return topDown; }
  int32_t BayerCode() const { return bayerCode; }
  void SeekRow(int32_t r) { row = data + r * rowStride; }
  uint16_t *Sample(int32_t x) const { return row + x; }
};

namespace badpixel_detail {

// Mean of the good same-colour neighbours of (x, dataRow) by rings; the caller writes it.
// value(x, row) reads a sample, good(listRow, x) asks the list. Returns false when no ring up to
// the last found anything.
template <class Value, class Good>
bool RingMean(const BadPixelRings &rings, int32_t x, int32_t row, int32_t listRow, int32_t rowSign,
              int32_t width, int32_t height, Value value, Good good, uint32_t &mean) {
  uint64_t sum = 0;
  uint32_t n = 0;
  uint32_t k = 0;
  for (const uint32_t end : rings.ringEnd) {
    for (; k < end; ++k) {
      const int32_t nx = x + rings.dx[k];
      const int32_t nr = row - rings.dy[k];
      if (static_cast<uint32_t>(nx) >= static_cast<uint32_t>(width) ||
          static_cast<uint32_t>(nr) >= static_cast<uint32_t>(height))
        continue;
      if (!good(listRow + rowSign * rings.dy[k], nx))
        continue;
      sum += value(nx, nr);
      ++n;
    }
    if (n > 0) {
      mean = static_cast<uint32_t>(sum / n);
      return true;
    }
  }
  return false;
}

} // namespace badpixel_detail

template <class RowReader> bool BadPixelList::InterpolateRows(RowReader &reader, bool mono) {
  if (count == 0)
    return false;
  const int32_t width = reader.Width();
  const int32_t height = reader.Height();
  const bool topDown = reader.TopDown();
  const int32_t code = reader.BayerCode();
  const int32_t delta = BadPixelRowShift(this->height, height);
  const BadPixelRings plain = BadPixelRings::Make(1, mono ? false : true, false);
  const BadPixelRings redBlue = BadPixelRings::Make(2, false, false);
  const int32_t parity = (code & 1) + (code >> 1 & 1);
  // Data row r - dy is list row y - dy top-down, y + dy bottom-up.
  const int32_t rowSign = topDown ? -1 : 1;
  auto value = [&reader](int32_t x, int32_t r) -> uint32_t {
    reader.SeekRow(r);
    return *reader.Sample(x);
  };
  auto good = [this](int32_t y, int32_t x) { return ChannelsAt(y, x) == 0; };
  auto fix = [&](int32_t x, int32_t y) {
    const int32_t top = y + delta;
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(width) ||
        static_cast<uint32_t>(top) >= static_cast<uint32_t>(height))
      return;
    const int32_t r = topDown ? top : height - 1 - top;
    const bool rb = !mono && ((top + x + parity) & 1) != 0;
    const BadPixelRings &rings = rb ? redBlue : plain;
    uint32_t mean = 0;
    if (badpixel_detail::RingMean(rings, x, r, y, rowSign, width, height, value, good, mean)) {
      reader.SeekRow(r);
      *reader.Sample(x) = static_cast<uint16_t>(mean);
    }
  };
  for (uint32_t i = cursor; i < count; ++i) {
    const int32_t ex = EntryX(i);
    const int32_t ey = EntryY(i);
    if (EntryMask(i) == 0 || (ex == -1 && ey == -1))
      continue;
    if (ex == -1) {
      for (int32_t x = 0; x < width; ++x)
        fix(x, ey);
    } else if (ey == -1) {
      for (int32_t top = 0; top < height; ++top)
        fix(ex, top - delta);
    } else {
      fix(ex, ey);
    }
  }
  return true;
}
