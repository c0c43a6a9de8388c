/*
 * Does the parts of keeping calibration masters that need no window: message words, pixel
 * conversion, crop and scale geometry, and description texts. Pixels are 8-byte elements of three
 * 16-bit channels and a fixed top word, which both the black fill and the value conversion write.
 * For scaling, MasterScaleFactor picks the factor, MasterScaleCut centres the scaled flat on the
 * image, and PrependScaleText reports the resulting fit. The geometry functions only compute
 * ranges and leave applying them to the caller.
 */
#include "image/calib/calib_master.h"

#include "base/array/arr_iter.h"
#include "base/array/large_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char *MasterWord(int kind, bool beforeB) {
  switch (kind) {
  case MasterDark:
    return beforeB ? "Dunkel" : "Dark";
  case MasterFlat:
    return beforeB ? "Hell" : "Flat";
  case MasterBias:
    return "Bias";
  case MasterBadpixel:
    return "Badpixel";
  case MasterHotpixel:
    return "Hotpixel";
  default:
    return "";
  }
}

// An element of any numeric type as a double (complex: its real part).
double ElementValue(const char *p, uint8_t type) {
  switch (type) {
  case ArrChar:
    return static_cast<signed char>(*p);
  case ArrInt:
  case ArrLong: {
    // Copied by memcpy, so the element address needs no particular alignment.
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  case ArrFloat: {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
  default: {
    double v;
    std::memcpy(&v, p, 8);
    return v;
  }
  }
}

void Prepend(NewStr &text, const std::string &front) {
  // The joined text is built in a separate string first, so Assign does not read from the buffer
  // it is replacing.
  std::string all = front;
  if (text.text)
    all += text.text;
  text.Assign(all.c_str());
}

} // namespace

NewStr MasterText(int kind, const char *format) {
  if (format == nullptr)
    return NewStr(MasterWord(kind, false));
  std::string out(format);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] != '%')
      continue;
    // The test of the character before skips "%%s", an escaped percent sign followed by an s. For
    // the dark kind "%sbild" becomes "Dunkelbild" and "%s frame" becomes "Dark frame"; other
    // placeholders stay for the caller to format.
    if (out[i + 1] == 's' && (i == 0 || out[i - 1] != '%')) {
      const bool beforeB = i + 2 < out.size() && out[i + 2] == 'b';
      out.replace(i, 2, MasterWord(kind, beforeB));
      break;
    }
  }
  return NewStr(out.c_str());
}

void FillWithBlackPixels(Arry &array) {
  if (array.Rank() == 0 || array.Data() == nullptr || array.ElementSize() != 8)
    return;
  if (array.CountSubranged() == 0 && array.Count() == array.AllocatedCount()) {
    // The whole block, as a master just made to an image's layout: in one run.
    FillWordsInBlocks(reinterpret_cast<uint64_t *>(array.Data()), array.Count(),
                      kBlackPixelPattern);
    return;
  }
  // A restricted view is filled element by element, so pixels of the block outside the view keep
  // their values.
  ArrNDIter it;
  if (!it.Init(&array))
    return;
  const uint64_t pattern = kBlackPixelPattern;
  do
    std::memcpy(it.address, &pattern, 8);
  while (it.Next());
}

bool ConvertMasterValues(Arry &array, int valueScale) {
  if ((valueScale != 0 && valueScale != 2) || array.Rank() == 0 || array.Data() == nullptr)
    return false;
  // The counts are those of the current view, so a restricted master becomes a full array of just
  // the visible part.
  uint32_t counts[Arry::MaxRank];
  const int rank = array.GetCounts(counts);
  Arry pixels(ArrDouble, rank, counts);
  ArrNDIter src;
  ArrNDIter dst;
  if (!src.Init(&array) || !dst.Init(&pixels))
    return false;
  const uint8_t type = array.Type();
  do {
    const double v = ElementValue(src.address, type);
    uint16_t w[4];
    if (valueScale == 0) {
      // NaN is caught first because std::clamp would pass it on and its cast to an integer is
      // undefined. Example: 197121 is 0x030201, giving red 0x0100, green 0x0200 and blue 0x0300.
      const double c = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 16777215.0);
      const uint32_t packed = static_cast<uint32_t>(c);
      w[0] = static_cast<uint16_t>((packed & 0xFF) << 8);
      w[1] = static_cast<uint16_t>(packed & 0xFF00);
      w[2] = static_cast<uint16_t>((packed >> 16 & 0xFF) << 8);
    } else {
      // Fractions survive the scaling: 1.5 becomes 384. 255 gives 65280, and 256 or more stops at
      // 65535.
      const double g = std::isnan(v) ? 0.0 : std::clamp(v * 256.0, 0.0, 65535.0);
      w[0] = w[1] = w[2] = static_cast<uint16_t>(g);
    }
    w[3] = 0xBF8D;
    std::memcpy(dst.address, w, 8);
    // Both iterators cover the same shape, so they end together and only the source's result is
    // tested.
    dst.Next();
  } while (src.Next());
  array.Swap(pixels);
  return true;
}

void AppendNxN(NewStr &text, int n) { text.AppendFormat(24, "%dx%d", n, n); }

bool MasterCropRanges(uint32_t width, uint32_t height, const CropRecord &crop, int extraRows,
                      ArryRange ranges[2]) {
  // Computed in signed 64 bits, as margins larger than the image would wrap in unsigned arithmetic
  // instead of failing the test below. For 100 x 50 with left 2, right 3, top 1, bottom 4 and one
  // extra row, x starts at 2 with 95 columns and y at 4 with 44 rows.
  const int64_t x0 = crop.left;
  const int64_t x1 = static_cast<int64_t>(width) - crop.right;
  const int64_t y0 = crop.bottom;
  const int64_t y1 = static_cast<int64_t>(height) - crop.top - extraRows;
  if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0)
    return false;
  ranges[0] = {static_cast<int32_t>(x0), static_cast<int32_t>(x1 - x0), 1};
  ranges[1] = {static_cast<int32_t>(y0), static_cast<int32_t>(y1 - y0), 1};
  return true;
}

bool MasterViewFitsCrop(const Arry &master, const CropRecord &crop) {
  if (master.Rank() < 2)
    return true;
  const int32_t margins[2] = {crop.left + crop.right, crop.top + crop.bottom};
  const int32_t starts[2] = {crop.left, crop.bottom};
  for (int d = 0; d < 2; ++d) {
    const ArryDim &dim = master.Dim(d);
    if (dim.step != 1)
      return true;
    if (margins[d] != 0 && static_cast<int64_t>(dim.start) != starts[d])
      return false;
  }
  return true;
}

double MasterScaleFactor(uint32_t mw, uint32_t mh, uint32_t iw, uint32_t ih) {
  if (mw == 0 || mh == 0)
    return 0.0;
  // The larger ratio makes the scaled master cover the image on both axes: 1000 x 800 for 2000 x
  // 1200 takes 2, not 1.5, and overhangs in y.
  return std::max(static_cast<double>(iw) / mw, static_cast<double>(ih) / mh);
}

MasterScaleFit MasterScaleCut(double scale, uint32_t sw, uint32_t sh, uint32_t iw, uint32_t ih) {
  MasterScaleFit fit;
  fit.scale = scale;
  const uint32_t size[2] = {sw, sh};
  const uint32_t target[2] = {iw, ih};
  for (int d = 0; d < 2; ++d) {
    if (size[d] < target[d]) {
      fit.failed = true;
      continue;
    }
    const uint32_t excess = size[d] - target[d];
    // An odd excess loses its extra pixel at the far end: 3 too many cuts 1 before and 2 after. A
    // failed axis keeps its empty default range.
    fit.range[d] = {static_cast<int32_t>(excess / 2), static_cast<int32_t>(target[d]), 1};
    fit.cut[d] = excess > 0;
    fit.bigCut = fit.bigCut || excess > 1;
  }
  return fit;
}

void PrependBadPixelCount(NewStr &description, int entries) {
  char head[32];
  std::snprintf(head, sizeof head, "BadPix(%d)", entries);
  Prepend(description, head);
}

void AppendCropText(NewStr &description, const CropRecord &crop, int extraRows) {
  description.AppendFormat(80, ", Crop(%d, %d, %d, %d)", crop.left, crop.right,
                           crop.top + extraRows, crop.bottom);
}

void PrependScaleText(NewStr &description, const MasterScaleFit &fit) {
  char head[64];
  std::snprintf(head, sizeof head, "Scl %.3g, ", fit.scale);
  std::string front = head;
  // Only one axis is named, x before y, even when both were cut.
  if (fit.cut[0])
    front += "X-Sub, ";
  else if (fit.cut[1])
    front += "Y-Sub, ";
  Prepend(description, front);
}
