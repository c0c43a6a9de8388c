/*
 * Walks the visible rectangle of a raw source and converts it into a grey dRGB16 image. Attach
 * resets the rectangle to the whole source, so SetMargins has to follow it; Start and Next then
 * visit the sites from the bottom of the picture upwards. SeekRow keeps the row pointer and the
 * word offsets in step, and RawToRGB16 uses it directly to gather eight rows at a time. The
 * checked accessors at the end work on any two-dimensional array and share no state with the walk.
 */
#include "image/pixels/image_iters.h"

#include "base/text/any_error.h"

#include <algorithm>

char *HiResIter::Attach(const HiResBuffer &buffer) {
  if (!buffer.pixels || buffer.width <= 0 || buffer.height <= 0) {
    *static_cast<Arr2DIter *>(this) = Arr2DIter();
    return nullptr;
  }
  return InitRaw(reinterpret_cast<char *>(buffer.pixels), static_cast<uint32_t>(buffer.width),
                 static_cast<uint32_t>(buffer.height), sizeof(HiResPixel),
                 static_cast<int64_t>(buffer.width) * sizeof(HiResPixel));
}

void BayerIter::SetCode(int32_t code) {
  const BayerPhase p = BayerPhase::FromCode(code);
  xParity = p.x;
  yParity = p.y;
}

// --- croppedI -------------------------------------------------------------

void croppedI::SetFull(int32_t width, int32_t height, bool isTopDown) {
  fullWidth = std::max(width, 0);
  fullHeight = std::max(height, 0);
  firstColumn = firstRow = 0;
  endColumn = fullWidth;
  endRow = fullHeight;
  topDown = isTopDown ? 1 : 0;
}

void croppedI::SetMargins(int32_t left, int32_t right, int32_t bottom, int32_t top,
                          int32_t minimum) {
  firstColumn = left;
  endColumn = fullWidth - right;
  // Margins name picture edges while rows count in stored order. With height 100, top 5 and bottom
  // 10, a top-down source keeps rows 5 to 89, a bottom-up one rows 10 to 94.
  if (topDown) {
    firstRow = top;
    endRow = fullHeight - bottom;
  } else {
    firstRow = bottom;
    endRow = fullHeight - top;
  }
  if (minimum > 0) {
    if (endColumn - firstColumn < minimum) {
      // The rectangle grows to the right if it can, else it is pushed against the right edge:
      // width 100 and minimum 20 turn columns 60 to 64 into 60 to 79, and 90 to 94 into 80 to 99.
      if (firstColumn + minimum <= fullWidth) {
        endColumn = firstColumn + minimum;
      } else {
        endColumn = fullWidth;
        firstColumn = std::max(0, fullWidth - minimum);
      }
    }
    const int32_t deficit = minimum - (endRow - firstRow);
    if (deficit > 0) {
      // Rows grow towards row 0 first: rows 30 to 34 with minimum 20 become 15 to 34.
      if (firstRow >= deficit) {
        firstRow -= deficit;
      } else {
        const int32_t oldFirst = firstRow;
        firstRow = 0;
        endRow = std::min(oldFirst + minimum, fullHeight);
      }
    }
  }
  // Margins come from files: never let the rectangle leave the source.
  firstColumn = std::clamp(firstColumn, 0, fullWidth);
  // Clamping the end against the already clamped start turns crossed margins into an empty
  // rectangle instead of a negative size.
  endColumn = std::clamp(endColumn, firstColumn, fullWidth);
  firstRow = std::clamp(firstRow, 0, fullHeight);
  endRow = std::clamp(endRow, firstRow, fullHeight);
}

// --- RawIter --------------------------------------------------------------

void RawIter::Attach(uint16_t *samples, int32_t width, int32_t height, int32_t code,
                     bool isTopDown) {
  SetFull(width, height, isTopDown);
  firstSample = rowPtr = samples;
  bayerCode = code;
  rowStride = 4 * static_cast<int64_t>(fullWidth);
  row = column = 0;
  // SetRow reads bayerCode, so the code must be stored before this call.
  SetRow(0);
}

void CompactRawIter::Attach(uint16_t *samples, int32_t width, int32_t height, int64_t rowPitch,
                            int32_t code, bool isTopDown) {
  SetFull(width, height, isTopDown);
  firstSample = rowPtr = samples;
  bayerCode = code;
  rowStride = rowPitch;
  row = column = 0;
  SetRow(0);
}

void RawIter::SetRow(int32_t r) {
  if (!IsBayerCode(bayerCode)) {
    // No mosaic: every site is grey in word 0.
    wordOffset[0] = wordOffset[1] = 0;
    colour[0] = colour[1] = 0;
    return;
  }
  const int32_t code = bayerCode;
  // c is 0 in rows that hold red and 1 in rows that hold blue; the low bit then picks green or
  // not. For code 0, row 0 gives words 3 and 2 (second green, blue) and row 1 gives words 0 and 1
  // (red, green).
  const int32_t c = ((code >> 1) & 1) ^ (r & 1) ^ 1;
  const int32_t even = ((code ^ c) & 1) | (2 * c);
  const int32_t odd = ((c ^ (code - 1)) & 1) | (2 * c);
  colour[0] = even == 3 ? 1 : even;
  colour[1] = odd == 3 ? 1 : odd;
  if (sampleStep == 4) {
    wordOffset[0] = even;
    wordOffset[1] = odd;
  } else {
    wordOffset[0] = wordOffset[1] = 0;
  }
}

bool RawIter::Start() {
  column = firstColumn;
  if (Width() == 0 || Height() == 0)
    return false;
  SeekRow(topDown ? endRow - 1 : firstRow);
  return true;
}

bool RawIter::NextRow() {
  column = firstColumn;
  // At the end row keeps the last walked row; only column has been set back.
  const int32_t r = topDown ? row - 1 : row + 1;
  if (r < firstRow || r >= endRow)
    return false;
  SeekRow(r);
  return true;
}

// --- Conversion -----------------------------------------------------------

namespace {

// Rows converted together: the image may keep its rows apart by more than a
// cache line (a (width, height) array has y innermost), so a band of rows is
// written column by column, each column's band in one run.
constexpr int32_t kBand = 8;

template <int Step, int Rows>
void ConvertBand(const uint16_t *const *rows, const int32_t (*off)[2], int32_t rowCount,
                 int32_t width, char *out, int64_t xStep, int64_t yStep) {
  // A full band has its row count fixed at compile time; Rows = 0 takes the count at run time for
  // the shorter last band.
  const int32_t n = Rows > 0 ? Rows : rowCount;
  for (int32_t x = 0; x < width; ++x) {
    char *p = out + x * xStep;
    for (int32_t k = 0; k < n; ++k) {
      const uint64_t s = rows[k][Step * x + (Step == 4 ? off[k][x & 1] : 0)];
      // The fill has zero colour words, so OR places the sample in all three: 0x1234 gives
      // 0xBF8D123412341234.
      const uint64_t bits = dRGB16FillBits | s | s << 16 | s << 32;
      std::memcpy(p + k * yStep, &bits, 8);
    }
  }
}

template <int Step>
void Convert(const uint16_t *const *rows, const int32_t (*off)[2], int32_t rowCount, int32_t width,
             char *out, int64_t xStep, int64_t yStep) {
  if (rowCount == kBand)
    ConvertBand<Step, kBand>(rows, off, rowCount, width, out, xStep, yStep);
  else
    ConvertBand<Step, 0>(rows, off, rowCount, width, out, xStep, yStep);
}

} // namespace

bool RawToRGB16(RawIter &source, Arry &image) {
  const int32_t w = source.Width(), h = source.Height();
  // Checked before the image is created, so a failure leaves the target as it was.
  if (w == 0 || h == 0 || !source.firstSample)
    return false;
  CreateRGB16Image(image, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  dRGB16Iter out;
  out.Init(&image);
  const int64_t xStep = out.cursor[0].step, yStep = out.cursor[1].step;
  const int32_t step = source.SampleStep();
  const uint16_t *rows[kBand];
  int32_t off[kBand][2];
  for (int32_t y0 = 0; y0 < h; y0 += kBand) {
    const int32_t n = std::min(kBand, h - y0);
    for (int32_t k = 0; k < n; ++k) {
      // Walked row y0 + k; word offsets belong to absolute columns.
      const int32_t r = source.topDown ? source.endRow - 1 - (y0 + k) : source.firstRow + y0 + k;
      // This moves the caller's iterator, which is left on the last converted row.
      source.SeekRow(r);
      rows[k] = source.rowPtr + step * source.firstColumn;
      // Convert counts columns from 0 at the rectangle's edge. If firstColumn is 3, its column 0
      // is an odd source column and needs wordOffset[1].
      off[k][0] = source.wordOffset[source.firstColumn & 1];
      off[k][1] = source.wordOffset[(source.firstColumn + 1) & 1];
    }
    char *base = out.address + y0 * yStep;
    if (step == 1)
      Convert<1>(rows, off, n, w, base, xStep, yStep);
    else
      Convert<4>(rows, off, n, w, base, xStep, yStep);
  }
  return true;
}

// --- Checked element access -----------------------------------------------

char *CheckedElem2D(const Arry &array, int32_t column, int32_t row) {
  // The index below has two entries, so the rank must be settled before ElementPtr reads it.
  if (array.Rank() != 2)
    throw ArryError(7, &array, array.Rank());
  const int32_t index[2] = {column, row};
  return array.ElementPtr(index, 1);
}

double CheckedValue2D(const Arry &array, int32_t column, int32_t row) {
  const char *p = CheckedElem2D(array, column, row);
  switch (array.Type()) {
  case ArrChar:
    // Bytes are signed here: 0xFF reads as -1.
    return static_cast<int8_t>(*p);
  case ArrInt:
  case ArrLong: {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  case ArrFloat: {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  default: {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  }
}
