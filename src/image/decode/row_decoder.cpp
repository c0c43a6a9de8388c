/*
 * Turns rows of raw or plain samples into three-channel pixels, working on a window of three
 * integer rows: previous, current and next. Level scaling and dark or flat correction happen while
 * a row is read, so the pixel step only combines neighbours and applies colour factors. Phase,
 * input kind, interpolation and factors are set first; Start or StartAt then fills the window, and
 * each row decoding is followed by NextRow until that returns false. Without interpolation a pixel
 * carries one colour only, and the coverage statistics gathered over shifted frames supply the
 * weights that make up for the missing ones. A separate iterator walks one site of every 2x2 cell
 * in a high-resolution buffer.
 */
#include "image/decode/row_decoder.h"

#include "image/calib/corr_iter.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- set-up -------------------------------------------------------------------------

void RowDecoder::ResetLevels() {
  factor0 = 0;
  gridSize = 1;
  width = 0;
  ClearStatistics();
  cellXor = 0;
  // Level is fixed point with 256 as unity. Clearing mode below also drops the input kind and
  // streaming flags, so SetInputKind has to come after this.
  level = 256;
  mode = 0;
  interpolation = 1;
}

// Bit 0 of the code is the column phase and bit 1 the row phase, so code 2 gives 0 and 1. phaseX =
// 255 marks data without a mosaic.
void RowDecoder::SetPhase(int32_t code) {
  if (code < 0 || code > 3) {
    phaseX = 255;
    phaseY = 0;
  } else {
    phaseX = static_cast<uint8_t>(code & 1);
    phaseY = static_cast<uint8_t>((code >> 1) & 1);
  }
}

void RowDecoder::SetBayerInput(bool bayer) {
  mode = bayer ? (mode & ~RdPlainRGB) : (mode | RdPlainRGB);
}
void RowDecoder::SetRawInputDisabled(bool on) {
  mode = on ? (mode | RdRawDisabled) : (mode & ~RdRawDisabled);
}
void RowDecoder::SetOption20(bool on) { mode = on ? (mode | RdOption20) : (mode & ~RdOption20); }

bool RowDecoder::SetColorFactors(double a, double b) {
  const int32_t f0 = static_cast<int32_t>(a * 65536.0);
  const int32_t f1 = static_cast<int32_t>(b * 65536.0);
  if (f0 == 65536 && f1 == 65536) {
    gridSize = 1;
    cellXor = 0;
    ClearStatistics();
    factor0 = 0;
    return false;
  }
  factor0 = f0;
  factor1 = f1;
  return true;
}

bool RowDecoder::SetColorScale(const DecodeSettings *settings) {
  // The debayer colour balance applies only while its option is on.
  if (!settings || !(settings->options & DsOptModeFlag40))
    return SetColorFactors(1.0, 1.0);
  return SetColorFactors(settings->debayerBalance[0], settings->debayerBalance[1]);
}

// Packs the crop's parity in the bit layout of the phase, so that CellColorVectors can XOR the
// two. ResetLevels and unit colour factors zero it, so it is set after them.
void RowDecoder::SetCellXor(const croppedI &crop) {
  cellXor = static_cast<uint8_t>((crop.firstColumn & 1) | ((crop.firstRow & 1) << 1));
}

// A streaming frame is kept by pointer and read again in each ReadRow, so it must outlive the
// decoding.
void RowDecoder::SetInputKind(ImageFileIter &frame) {
  mode = static_cast<uint8_t>(mode & ~(RdInputMask | RdStreaming));
  mode |= frame.sixteenBit ? RdInput16 : RdInputByte2;
  if (!frame.IsRandomAccess()) {
    mode |= RdStreaming;
    stream = &frame;
  } else {
    stream = nullptr;
  }
}

// Bits 0-7 hold mode, 8 and 9 the phase, 12 the sign flag and 16-23 interpolation. The byte cast
// keeps a negative interpolation from spilling into the bits above: -1 is stored as 0xFF and comes
// back as -1.
int32_t RowDecoder::ModeWord() const {
  return mode | ((phaseX & 1) << 8) | ((phaseY & 1) << 9) | (signedOutput ? 0x1000 : 0) |
         (static_cast<uint8_t>(interpolation) << 16);
}

// The sign flag is not taken back from the word, because ReadRow sets it anew for each row.
void RowDecoder::SetModeWord(int32_t word) {
  mode = static_cast<uint8_t>(word & 0xFF);
  phaseX = static_cast<uint8_t>((word >> 8) & 1);
  phaseY = static_cast<uint8_t>((word >> 9) & 1);
  interpolation = static_cast<int8_t>((word >> 16) & 0xFF);
}

// Each row has one pad element on either side, making indices -1 and n valid. For n = 4 the block
// has 18 elements and the rows start at 1, 7 and 13. A smaller n reuses the block and its wider
// spacing.
void RowDecoder::ReserveRows(uint32_t n) {
  if (!block || n > capacity) {
    const size_t rowLen = size_t{n} + 2;
    block.reset(new int32_t[3 * rowLen]());
    capacity = n;
    prev = block.get() + 1;
    cur = prev + rowLen;
    next = cur + rowLen;
  }
  width = n;
}

// ---- row reading --------------------------------------------------------------------

namespace {

// Brings 8-bit kinds to the 16-bit scale by a shift of 8. Doubles are truncated and limited to
// 0..255 first, so 200.7 becomes 51200 and NaN becomes 0. The copies avoid unaligned reads.
inline uint32_t ReadValue(const char *p, uint8_t kind) {
  switch (kind & RdInputMask) {
  case RdInput8Double: {
    double d;
    std::memcpy(&d, p, 8);
    const int32_t v = d > 0 && d < 256 ? static_cast<int32_t>(d) : d >= 256 ? 255 : 0;
    return static_cast<uint32_t>(v) << 8;
  }
  case RdInput16: {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  case RdInputByte2:
    return static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 8;
  default: {
    int32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<uint32_t>(v);
  }
  }
}

} // namespace

// Buffers are indexed by absolute frame column. One extra column is read on each side where the
// frame has it, as interpolation needs neighbours: a window of 10..19 in a frame 30 wide reads
// 9..20.
void RowDecoder::ReadRow(int32_t *dst, Arr2DIter &frame, CorrIter *corr, int32_t frameRow) {
  const int32_t end = static_cast<int32_t>(endColumn);
  const int32_t first = startColumn > 0 ? startColumn - 1 : startColumn;
  const int32_t last = std::min(frameWidth, frameWidth > end ? end + 1 : end);
  const bool correcting = corr && corr->mode != 0;
  signedOutput = correcting && corr->keepSign;
  if (first < last) {
    const char *p = (mode & RdStreaming) && stream ? stream->SeekPixel(first, frameRow)
                                                   : frame.Seek(first, frameRow);
    const int64_t step =
        (mode & RdStreaming) && stream ? stream->cursor[0].step : frame.cursor[0].step;
    if (!p) {
      std::fill(dst + first, dst + last, 0);
    } else {
      // The correction cursor has to start at the same column as the samples and advance once per
      // sample, or dark and flat values would land on the wrong sites.
      if (correcting)
        corr->SeekTo(first, frameRow);
      const uint8_t kind = mode;
      const uint32_t lv = level;
      for (int32_t x = first; x < last; ++x, p += step) {
        uint32_t v = ReadValue(p, kind);
        // Scaling comes before the correction, so dark and pedestal apply to scaled values.
        if (lv != 256)
          v = (lv * v) >> 8;
        if (correcting) {
          const int m = corr->mode;
          const int32_t d = (m & CorrDark) ? corr->Dark(0) : 0;
          const float t = (m & CorrFlat) ? corr->GreyFactor() : 1.0f;
          const int32_t ped = corr->meanPedestal;
          const int32_t r = signedOutput
                                ? CorrectGreySigned(m, static_cast<int32_t>(v), d, t, ped)
                                : CorrectValue16(m, static_cast<int32_t>(v & 0xFFFF), d, t, ped);
          corr->Advance();
          dst[x] = r;
        } else {
          dst[x] = static_cast<int32_t>(v);
        }
      }
    }
  }
  // Columns the frame does not reach read as zero.
  if (last < end)
    std::fill(dst + std::max(last, first), dst + end, 0);
  // The right pad repeats the site two to its left, unless it was read from the frame already
  // (a frame one column wider than the window): then the row holds no element after it.
  if (last <= end && last >= 2)
    dst[last] = dst[last - 2];
  // Mirroring by two columns keeps the pad on the colour its neighbours expect; copying column 0
  // would give the wrong one.
  if (startColumn == 0)
    dst[-1] = dst[1];
}

// Builds the row beyond the frame's top or bottom edge from the row on the other side of cur, two
// rows away and so of the same Bayer parity. cur, that row and rowFlag must be up to date.
// Negative interpolation looks only right and down, so it never needs prev.
void RowDecoder::FillBorderRow(int32_t *target) {
  if (interpolation == 0 || (interpolation < 0 && target != next))
    return;
  const int32_t *other = target == prev ? next : prev;
  const int32_t end = static_cast<int32_t>(endColumn);
  std::memcpy(target - 1, other - 1, (size_t{endColumn} + 2) * sizeof(int32_t));
  const uint32_t flag = rowFlag ^ 1u; // the synthesised row has the other parity
  if (phaseX == 255)
    return;
  // The sites picked here are the green ones of the new row. Their left and right neighbours in
  // cur are green too and lie closer than the copied row.
  for (int32_t x = startColumn; x <= end; ++x) {
    if (((static_cast<uint32_t>(x) + phaseX) & 1u) != flag)
      continue;
    if (x + 1 <= end)
      target[x] = (cur[x - 1] + cur[x + 1]) >> 1;
    else
      target[x] = cur[x - 2];
  }
}

// ---- walking ------------------------------------------------------------------------

void RowDecoder::Start(Arr2DIter &frame, CorrIter *corr) {
  frameWidth = static_cast<int32_t>(frame.cursor[0].count);
  frameHeight = static_cast<int32_t>(frame.cursor[1].count);
  ReserveRows(static_cast<uint32_t>(frameWidth));
  startColumn = 0;
  endColumn = static_cast<uint32_t>(frameWidth);
  column = 0;
  row = 0;
  rowFlag = phaseY & 1u;
  if (frameHeight <= 0 || frameWidth <= 0)
    return;
  // Rows 0 and 1 are read in ascending order, then prev is made from next, so the order cannot
  // change.
  ReadRow(cur, frame, corr, 0);
  if (interpolation != 0) {
    if (frameHeight > 1)
      ReadRow(next, frame, corr, 1);
    else
      std::fill(next - 1, next + endColumn + 1, 0);
    FillBorderRow(prev);
  }
}

// Begins in the middle of a frame. Rows are sized by endColumn rather than count because of the
// absolute indexing: column 100 and count 50 need 150 elements plus pads. A firstRow outside the
// frame reads nothing.
void RowDecoder::StartAt(Arr2DIter &frame, CorrIter *corr, int32_t firstRow, int32_t firstColumn,
                         int32_t count) {
  frameWidth = static_cast<int32_t>(frame.cursor[0].count);
  frameHeight = static_cast<int32_t>(frame.cursor[1].count);
  firstColumn = std::max(firstColumn, 0);
  count = std::max(count, 0);
  endColumn = static_cast<uint32_t>(firstColumn + count);
  ReserveRows(endColumn);
  // ReserveRows has just set width to endColumn; the window is only count wide.
  width = static_cast<uint32_t>(count);
  startColumn = firstColumn;
  row = static_cast<uint32_t>(firstRow);
  column = static_cast<uint32_t>(firstColumn);
  rowFlag = (row + phaseY) & 1u;
  if (firstRow < 0 || firstRow >= frameHeight)
    return;
  ReadRow(cur, frame, corr, firstRow);
  if (interpolation == 0)
    return;
  const bool hasPrev = firstRow >= 1, hasNext = firstRow + 1 < frameHeight;
  if (hasPrev)
    ReadRow(prev, frame, corr, firstRow - 1);
  if (hasNext)
    ReadRow(next, frame, corr, firstRow + 1);
  if (!hasPrev) {
    if (hasNext)
      FillBorderRow(prev);
    else
      std::fill(prev - 1, prev + endColumn + 1, 0);
  }
  if (!hasNext) {
    if (hasPrev)
      FillBorderRow(next);
    else
      std::fill(next - 1, next + endColumn + 1, 0);
  }
}

// Rotates the three buffers so that only the row below has to be read. With interpolation and
// height 4, the step to row 3 finds no row 4 and synthesises next from row 2; the step after it
// returns false. Resetting column is what lets the next row decoding run, since each one stops at
// endColumn.
bool RowDecoder::NextRow(Arr2DIter &frame, CorrIter *corr) {
  if (interpolation != 0) {
    int32_t *t = prev;
    prev = cur;
    cur = next;
    next = t;
  }
  column = static_cast<uint32_t>(startColumn);
  ++row;
  rowFlag = (row + phaseY) & 1u;
  const int32_t wanted = static_cast<int32_t>(row) + (interpolation != 0 ? 1 : 0);
  if (wanted < frameHeight) {
    ReadRow(interpolation != 0 ? next : cur, frame, corr, wanted);
    return true;
  }
  if (interpolation != 0 && static_cast<int32_t>(row) < frameHeight) {
    FillBorderRow(next);
    return true;
  }
  return false;
}

// ---- pixels -------------------------------------------------------------------------

void RowDecoder::DecodePixel() {
  const int32_t x = static_cast<int32_t>(column);
  const int32_t c = cur[x];
  if (!HasBayer()) {
    out0 = out1 = out2 = c;
    return;
  }
  const int ch = SiteChannel(column);
  // Channel 1 is green. In rows with rowFlag set, green has channel 0 beside it and channel 2
  // above and below; in the other rows the two swap.
  if (interpolation > 0) {
    const int32_t l = cur[x - 1], r = cur[x + 1], u = prev[x], d = next[x];
    if (ch == 1) {
      out1 = c;
      if (rowFlag) {
        out0 = (l + r) >> 1;
        out2 = (u + d) >> 1;
      } else {
        out2 = (l + r) >> 1;
        out0 = (u + d) >> 1;
      }
    } else {
      // Each pair is halved before the two are averaged, so rounding is downward twice: 1, 2 and
      // 1, 2 give 1.
      const int32_t g = (((r + l) >> 1) + ((u + d) >> 1)) >> 1;
      const int32_t diag = (prev[x - 1] + prev[x + 1] + next[x - 1] + next[x + 1]) >> 2;
      out1 = g;
      if (ch == 0) {
        out0 = c;
        out2 = diag;
      } else {
        out2 = c;
        out0 = diag;
      }
    }
  } else if (interpolation < 0) {
    // Takes the 2x2 group to the right and below, which is why prev is not used in this mode.
    const int32_t r = cur[x + 1], d = next[x];
    if (ch == 1) {
      out1 = c;
      if (rowFlag) {
        out0 = r;
        out2 = d;
      } else {
        out2 = r;
        out0 = d;
      }
    } else {
      out1 = (r + d) >> 1;
      if (ch == 0) {
        out0 = c;
        out2 = next[x + 1];
      } else {
        out2 = c;
        out0 = next[x + 1];
      }
    }
  } else {
    out0 = out1 = out2 = 0;
    (ch == 0 ? out0 : ch == 1 ? out1 : out2) = c;
    // Leaves before the colour factors are applied; for this mode ColorVectors puts them into its
    // weights instead.
    return;
  }
  if (factor0 != 0) {
    // The product needs 64 bits: 65535 * 65536 already exceeds a signed 32-bit integer.
    out0 = static_cast<int32_t>((int64_t{out0} * factor0) >> 16);
    out1 = static_cast<int32_t>((int64_t{out1} * factor1) >> 16);
  }
}

// Limits the upper end only. Negative values from signed correction are left to the row methods,
// which clip them or flag them.
void RowDecoder::ClampOutputs() {
  // Colour factors above one overflow 16 bits just as a level gain does.
  if (level > 256 || factor0 != 0) {
    out0 = std::min(out0, 65535);
    out1 = std::min(out1, 65535);
    out2 = std::min(out2, 65535);
  }
}

namespace {
inline void Put16(char *p, int32_t a, int32_t b, int32_t c, uint16_t tag) {
  const uint16_t w[4] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                         static_cast<uint16_t>(c), tag};
  std::memcpy(p, w, 8);
}
} // namespace

void RowDecoder::DecodeRow16(Arr2DIter &target) {
  for (; column < endColumn; ++column) {
    DecodePixel();
    ClampOutputs();
    Put16(target.address, out0, out1, out2, dRGB16PlainTag);
    target.Next();
  }
}

void RowDecoder::DecodeRowRGB16(Arr2DIter &target) {
  for (; column < endColumn; ++column) {
    DecodePixel();
    ClampOutputs();
    if (signedOutput) {
      out0 = std::max(out0, 0);
      out1 = std::max(out1, 0);
      out2 = std::max(out2, 0);
    }
    Put16(target.address, out0, out1, out2, dRGB16PlainTag);
    target.Next();
  }
}

// Put16 keeps the low 16 bits, so -5 is stored as 65531. The sign bit in the tag is what tells it
// from a real 65531.
void RowDecoder::DecodeRowSigned16(Arr2DIter &target) {
  for (; column < endColumn; ++column) {
    DecodePixel();
    ClampOutputs();
    uint16_t tag = dRGB16PlainTag;
    if (signedOutput) {
      if (out0 < 0)
        tag |= dRGB16SignBit(0);
      if (out1 < 0)
        tag |= dRGB16SignBit(1);
      if (out2 < 0)
        tag |= dRGB16SignBit(2);
    }
    Put16(target.address, out0, out1, out2, tag);
    target.Next();
  }
}

// ClampOutputs is skipped here, so values below 0 or above 65535 are passed on to the pixel.
void RowDecoder::DecodeRowHiRes(Arr2DIter &target) {
  for (; column < endColumn; ++column) {
    DecodePixel();
    HiResPixel *p = reinterpret_cast<HiResPixel *>(target.address);
    p->r = out0;
    p->g = out1;
    p->b = out2;
    target.Next();
  }
}

// ---- colour and statistics ----------------------------------------------------------

bool RowDecoder::ChannelFactors(double x, double out[3]) const {
  if (factor0 != 0) {
    out[0] = factor0 / 65536.0 * x;
    out[1] = factor1 / 65536.0 * x;
    out[2] = x;
    return true;
  }
  out[0] = out[1] = out[2] = x;
  return x != 1.0;
}

// fx and fy are the distances of the shift from the nearest even number: 0 for shift 0 or 2, 1 for
// 1 or -1, 0.5 for 0.5. The large constant keeps fmod's argument positive. Each frame spreads a
// total of 1 over four cases; a shift of (0.5, 0) adds 0.5 to coverX and leaves 0.5 unshifted.
void RowDecoder::AddCoverage(double dx, double dy) {
  const double fx = std::fabs(std::fmod(dx + 9999999.0, 2.0) - 1.0);
  const double fy = std::fabs(std::fmod(dy + 9999999.0, 2.0) - 1.0);
  coverX += fx * (1.0 - fy);
  coverY += (1.0 - fx) * fy;
  coverXY += fx * fy;
  ++coveredFrames;
}

namespace {
struct Shares {
  double s, x, y, d;
  int Zeros() const { return (s == 0) + (x == 0) + (y == 0) + (d == 0); }
};
// The unshifted share is not accumulated; it is what remains of the frame count.
Shares SharesOf(const RowDecoder &r) {
  const double n = r.coveredFrames;
  return {n - (r.coverX + r.coverY + r.coverXY), r.coverX, r.coverY, r.coverXY};
}
} // namespace

// Returns 0 where coverage does not apply, -1 when the frames hit only one of the four cell
// positions, otherwise 1. percent is written only with 1: shares 1, 1, 0.5 and 1.5 give 33.
int RowDecoder::CoverageEvenness(int *percent) const {
  if ((mode & RdPlainRGB) || interpolation != 0 || coveredFrames <= 1)
    return 0;
  const Shares sh = SharesOf(*this);
  if (sh.Zeros() > 2)
    return -1;
  if (percent) {
    const double lo = std::min({sh.s, sh.x, sh.y, sh.d});
    const double hi = std::max({sh.s, sh.x, sh.y, sh.d});
    *percent = lo == 0 || hi <= 0 ? 0 : static_cast<int>(lo * 100.0 / hi);
  }
  return 1;
}

// Weights each colour at each cell site by the inverse of the share of frames that delivered it
// there. Eight evenly spread frames have shares of 2, giving 4 for red and blue and 8 / 4 = 2 for
// green. An empty share yields 1 instead of a division by zero. On false, out is untouched.
bool RowDecoder::CellColorVectors(double out[4][3], double x) const {
  if ((mode & RdPlainRGB) || interpolation != 0 || coveredFrames < 2)
    return false;
  const Shares sh = SharesOf(*this);
  if (sh.Zeros() > 2)
    return false;
  const double n = coveredFrames;
  auto ratio = [n](double den) { return den <= 0 ? 1.0 : n / den; };
  const double h = ratio(sh.s), l = ratio(sh.x), m = ratio(sh.y), o = ratio(sh.d);
  const double gd = ratio(sh.s + sh.d), gc = ratio(sh.x + sh.y);
  const double f0 = factor0 ? factor0 / 65536.0 * x : x;
  const double f1 = factor0 ? factor1 / 65536.0 * x : x;
  // Site numbers use bit 0 for the column and bit 1 for the row, so v ^ 1 is the horizontal
  // neighbour, v ^ 2 the vertical and v ^ 3 the diagonal one.
  const int v = ((phaseX & 1) + 2 * (phaseY & 1)) ^ cellXor;
  out[v ^ 2][0] = h * f0;
  out[v ^ 3][0] = l * f0;
  out[v][0] = m * f0;
  out[v ^ 1][0] = o * f0;
  out[v ^ 1][2] = h * x;
  out[v][2] = l * x;
  out[v ^ 3][2] = m * x;
  out[v ^ 2][2] = o * x;
  out[v][1] = out[v ^ 3][1] = gd * f1;
  out[v ^ 1][1] = out[v ^ 2][1] = gc * f1;
  return true;
}

// Only a result of 1 fills all four vectors. With -1 or 0 just out[0] is set, and 0 means no
// scaling is needed.
int RowDecoder::ColorVectors(double out[4][3], double x) const {
  if ((mode & RdPlainRGB) || interpolation != 0) {
    out[0][0] = out[0][1] = out[0][2] = x;
    return x == 1.0 ? 0 : -1;
  }
  if (CellColorVectors(out, x))
    return 1;
  const double f0 = factor0 ? factor0 / 65536.0 * x : x;
  const double f1 = factor0 ? factor1 / 65536.0 * x : x;
  // Without usable coverage an even spread is assumed: red and blue occupy one site in four, green
  // two.
  out[0][0] = 4 * f0;
  out[0][1] = 2 * f1;
  out[0][2] = 4 * x;
  return -1;
}

// ---- HiResBayerIter -----------------------------------------------------------------

HiResBayerIter::HiResBayerIter(const HiResBuffer &image, int32_t pattern) {
  pixels = image.pixels;
  imageWidth = image.width;
  imageHeight = image.height;
  stride0 = sizeof(HiResPixel);
  stride1 = int64_t{image.width} * static_cast<int64_t>(sizeof(HiResPixel));
  if (pattern < 0) {
    phaseX = 255;
  } else {
    phaseX = static_cast<uint8_t>(pattern & 1);
    phaseY = static_cast<uint8_t>((pattern >> 1) & 1);
  }
  SelectCell(0);
}

// Cells 0 and 2 are red and blue; 1 and 3 are the greens in the red and the blue rows. With
// pattern 0, cell 0 starts at column 0, row 1.
void HiResBayerIter::SelectCell(int n) {
  static constexpr int tx[4] = {0, 1, 1, 0}, ty[4] = {1, 1, 0, 0};
  xParity = (tx[n & 3] + phaseX) & 1;
  yParity = (ty[n & 3] + phaseY) & 1;
  channel = n & 3;
  // An odd size has one more even position than odd ones: width 5 gives 3 sites at parity 0 and 2
  // at parity 1.
  const uint32_t w = static_cast<uint32_t>(xParity ? imageWidth / 2 : (imageWidth + 1) / 2);
  const uint32_t h = static_cast<uint32_t>(yParity ? imageHeight / 2 : (imageHeight + 1) / 2);
  char *first = reinterpret_cast<char *>(pixels) + xParity * stride0 + yParity * stride1;
  Init(first, w, h, 2 * stride0, 2 * stride1);
}

// Converts the site index back to an image coordinate: parity 1 and index 3 give 7.
int32_t HiResBayerIter::SitePosition(int axis) const {
  return axis == 0 ? xParity + 2 * cursor[0].index : yParity + 2 * cursor[1].index;
}

void HiResBayerIter::Init(char *first, uint32_t w, uint32_t h, int64_t step0, int64_t step1) {
  InitRaw(first, w, h, step0, step1);
}
