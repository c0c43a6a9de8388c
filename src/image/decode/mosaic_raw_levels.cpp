// Raw samples before their decoding: raw dark, level gains, bad photosites, the pattern's phase.

#include "image/decode/mosaic_decode.h"

#include "base/array/arry.h"
#include "image/calib/bad_pixel_fix.h"
#include "image/calib/temperature_scaling.h"
#include "image/decode/load_context.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/image_iters.h"
#include "image/pixels/raw_frame.h"

#include <algorithm>

// The settings' pattern belongs to stored site (left, row0), the corner of the decoded image. A
// Bayer pattern repeats every two sites, so only the parity of the offsets matters, and shifting
// by them again leads back to stored site (0, 0). Uncropped with rowOrder, height 100 gives row0 =
// 99 and swaps the row phase; height 101 gives 100 and keeps it.
int32_t PatternForHeight(const ImageFileIter &it, int32_t height, bool rowOrder) {
  if (it.bayerCode < 0)
    return -1;
  int32_t left = 0, first = 0, end = height;
  const croppedI &c = it.crop;
  // A crop counts only when it was made for a frame of this size and is not empty; its offsets
  // mean nothing in another geometry.
  if (c.fullWidth == it.width && c.fullHeight == height && c.Width() > 0 && c.Height() > 0) {
    left = c.firstColumn;
    first = c.firstRow;
    end = c.endRow;
  }
  // The stored row that becomes the decoded image's row 0.
  const int32_t row0 = rowOrder ? end - 1 : first;
  return ShiftBayerPattern(it.bayerCode & 3, left, row0);
}

bool InterpolateMosaicBadPixels(ImageFileIter &it, CompactRawIter &cursor, bool mono) {
  if (!it.badPixelData || !cursor.firstSample)
    return false;
  try {
    BadPixelList view;
    BadPixelList::Parse(view, it.badPixelData);
    if (view.count < 1)
      return false;
    RawSampleRows rows;
    rows.data = cursor.firstSample;
    rows.width = cursor.fullWidth;
    rows.height = cursor.fullHeight;
    rows.rowStride = cursor.rowStride;
    rows.topDown = cursor.topDown != 0; // stored row 0 is the top of the picture
    const bool bayer = IsBayerCode(cursor.bayerCode);
    // The list counts rows from the top: the code of the top row.
    rows.bayerCode = !bayer         ? 0
                     : rows.topDown ? cursor.bayerCode
                                    : PictureBayerCode(cursor.bayerCode, rows.height);
    // Without a Bayer code the 0 set above is only a filler, so mono is forced and colour plays no
    // part.
    return view.InterpolateRows(rows, mono || !bayer);
  } catch (...) {
    return false; // unusable list data: the frame is read without it
  }
}

int32_t PhaseAfterCrop(const CompactRawIter &cursor) {
  return ShiftBayerPattern(cursor.bayerCode, cursor.firstColumn, cursor.firstRow);
}

// info.offset must be set first, since the range is white minus offset. White 16383, offset 1023
// and multipliers 2, 1, 1.5, 0 give range 15360 and b = 2: channel 0 gets 4.267 and reaches 65535
// at white, channel 1 gets 2.133.
float SetLevelGains(ImageFileInfo &info, int32_t whiteLevel, const float *multipliers) {
  float m[4] = {1, 1, 1, 1};
  float b = 1;
  if (multipliers && !(info.decoding.rawOptions & (DsRawMonochrome | DsRawEqualGains))) {
    for (int i = 0; i < 4; ++i)
      m[i] = multipliers[i];
    if (m[3] == 0)
      m[3] = m[1];
    b = std::max(1.0f, *std::max_element(m, m + 4));
  }
  for (int i = 0; i < 4; ++i) {
    // A white level at or below the offset would divide by zero or flip signs.
    const float range = std::max(1.0f, static_cast<float>(whiteLevel) - info.offset[i]);
    info.gain[i] = (65535.0f / b) / range * m[i];
  }
  return b;
}

// An exact size match is required because the caller indexes the dark with the frame's own rows
// and columns.
bool FindRawDark(ImageFileIter &it, int32_t width, int32_t height, CompactRawIter &darkCursor,
                 int32_t blackLevel, double temperature) {
  if (!(it.decoding.rawOptions & DsRawSubtractDark) || !it.rawDarks)
    return false;
  const Arry *dark = it.rawDarks->RawDark(blackLevel, temperature);
  int32_t w = 0, h = 0;
  uint16_t *samples = nullptr;
  if (!dark || !RawFrameArray::Parse(*dark, w, h, samples) || w != width || h != height)
    return false;
  darkCursor.Attach(samples, w, h, w, BayerNone, false);
  return true;
}

// Changes the samples in place over the full frame, not just the crop, so a second call would
// subtract again. With zero = 20 and dark 1010, sample 1200 becomes 170 and sample 1000 stops at
// 0.
bool SubtractRawDarkLevels(ImageFileIter &it, CompactRawIter &cursor, bool reverseDark,
                           int32_t whiteLevel, int32_t blackLevel, double temperature) {
  const int32_t zero = static_cast<int32_t>(it.decoding.zeroOffset);
  int32_t s = blackLevel + zero;
  CompactRawIter dark;
  const bool found =
      FindRawDark(it, cursor.fullWidth, cursor.fullHeight, dark, blackLevel, temperature);
  if (found) {
    it.format |= ImgFmtRawDarkSubtracted;
    for (int32_t r = 0; r < cursor.fullHeight; ++r) {
      uint16_t *row = cursor.firstSample + r * cursor.rowStride;
      const int32_t dr = reverseDark ? cursor.fullHeight - 1 - r : r;
      const uint16_t *drow = dark.firstSample + dr * dark.rowStride;
      for (int32_t x = 0; x < cursor.fullWidth; ++x)
        row[x] = static_cast<uint16_t>(std::max(0, row[x] - drow[x] - zero));
    }
    // The dark already contained the black level, so leaving it in the offset would remove it
    // twice.
    s = 0;
  }
  const float g =
      static_cast<float>(it.decoding.levelGain * (whiteLevel > 0 ? 65535.0 / whiteLevel : 1.0));
  for (int i = 0; i < 4; ++i) {
    it.gain[i] = g;
    it.offset[i] = static_cast<float>(std::clamp(s, -65534, 65534));
  }
  return found;
}
