/*
 * Resolves a value to a colour along one of two paths, which ColorAt chooses by whether a colour
 * array is attached. Without one, RampColor interpolates the hue and the smallest and largest
 * channel separately, then rebuilds red, green and blue; ColorScale::Init must have filled the
 * scale from the two end colours beforehand. With an array, the value merely selects an element,
 * and ArrayColor reads that as a direct colour or a palette entry. Input that selects no colour
 * yields the default.
 */
#include "diagram/coding/color_coding.h"

#include "diagram/palette/color_palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kDefault = -5;
constexpr int32_t kHueCircle = 768;
constexpr int32_t kSector = 128;

// Channel shifts (red 0, green 8, blue 16) of the largest, middle and smallest channel per
// hue sector.
constexpr int kShifts[6][3] = {
    {0, 8, 16}, {8, 0, 16}, {8, 16, 0}, {16, 8, 0}, {16, 0, 8}, {0, 16, 8},
};

int Channel(int32_t colour, int shift) { return (static_cast<uint32_t>(colour) >> shift) & 0xFF; }

int MinChannel(int32_t c) { return std::min({Channel(c, 0), Channel(c, 8), Channel(c, 16)}); }
int MaxChannel(int32_t c) { return std::max({Channel(c, 0), Channel(c, 8), Channel(c, 16)}); }
bool IsGrey(int32_t c) { return MinChannel(c) == MaxChannel(c); }

// A channel value scaled by a lighting factor; kept in its byte so it cannot spill over.
int32_t Lit(int32_t v, const double *lighting, int shift) {
  if (lighting) {
    // The shifts 0, 8 and 16 select factors 0, 1 and 2. Clamping precedes the conversion, so 200 *
    // 1.5 gives 255.
    const double f = v * lighting[shift / 8];
    v = std::isfinite(f) ? static_cast<int32_t>(std::clamp(f, 0.0, 255.0)) : 0;
  }
  return std::clamp(v, 0, 255);
}

// Index from a truncated value, clamped into 0..last (NaN is handled by the caller).
int32_t ClampedIndex(double x, int32_t last) {
  // Compared as a double, since a huge value would not fit the integer; 2.9 gives 2 and -3 gives
  // 0.
  const double t = std::trunc(x);
  if (!(t > 0))
    return 0;
  return t >= last ? last : static_cast<int32_t>(t);
}

} // namespace

// The largest and smallest channels fix the sector, the middle one the position in it. For red
// 255, green 128, blue 0 that is sector 0 and 128 / 255 of 128 units, so 64.
int32_t ColorHue(int32_t colour) {
  const int r = Channel(colour, 0), g = Channel(colour, 8), b = Channel(colour, 16);
  const int v = std::max({r, g, b}), m = std::min({r, g, b});
  if (v == m)
    return 0;
  int sector, middle;
  if (r == v && g >= b) {
    sector = 0, middle = g;
  } else if (g == v) {
    sector = r >= b ? 1 : 2, middle = r >= b ? r : b;
  } else if (b == v) {
    sector = g >= r ? 3 : 4, middle = g >= r ? g : r;
  } else {
    // Blue exceeds green here, so the fraction stays below 1 and the hue below 768.
    sector = 5, middle = b;
  }
  // The middle channel rises through even sectors and falls through odd ones.
  const double fraction =
      (sector % 2 == 0) ? double(middle - m) / (v - m) : double(v - middle) / (v - m);
  return static_cast<int32_t>(std::floor((sector + fraction) * kSector));
}

void ColorScale::Init(int32_t startColour, int32_t endColour, int32_t turns,
                      double emphasisPercent) {
  emphasis = emphasisPercent * 0.01;
  minStart = MinChannel(startColour);
  maxStart = MaxChannel(startColour);
  minChange = MinChannel(endColour) - minStart;
  maxChange = MaxChannel(endColour) - maxStart;
  hueStart = ColorHue(startColour);
  // Stored turns are 16-bit; the bound keeps the span arithmetic in range.
  const int32_t extra = std::clamp(turns, -1000000, 1000000) * kHueCircle;
  // Grey has no hue of its own: a grey end keeps the start hue, and a grey start below borrows the
  // end hue, so the ramp does not pass through red by accident.
  if (IsGrey(endColour)) {
    hueSpan = extra;
    return;
  }
  const int32_t endHue = ColorHue(endColour);
  if (IsGrey(startColour)) {
    hueStart = endHue;
    hueSpan = 0;
  } else {
    hueSpan = endHue - hueStart;
  }
  // Turns extend the ramp in the direction it already runs. Red to blue spans 512, and one turn
  // makes it 1280; turn -1 gives -256, the way round through magenta.
  hueSpan += hueSpan >= 0 ? extra : -extra;
}

int32_t ColorCoding::ColorAt(double value, const double *lighting) const {
  if (std::isnan(value))
    return kDefault;
  if (!values.Data())
    return RampColor(value, lighting);
  if (values.Type() != ArrDouble && values.Type() != ArrLongDouble)
    return kDefault;
  if (values.Rank() == 1) {
    const uint32_t n = values.Count();
    if (n == 0)
      return kDefault;
    const int32_t i[1] = {ClampedIndex(value, static_cast<int32_t>(n - 1))};
    double v;
    std::memcpy(&v, values.ElementPtr(i, 0), sizeof v);
    return ArrayColor(v);
  }
  double v;
  // Only the lower bound is settled here; GridValue knows the number of columns and limits the
  // upper one.
  if (!GridValue(ClampedIndex(value, INT32_MAX), row, v))
    return kDefault;
  return ArrayColor(v);
}

// On false, out keeps its previous value.
bool ColorCoding::GridValue(int32_t column, int32_t rowIndex, double &out) const {
  if (!values.Data() || values.Rank() != 2 ||
      (values.Type() != ArrDouble && values.Type() != ArrLongDouble))
    return false;
  const int32_t columns = static_cast<int32_t>(values.DimSize(0));
  const int32_t rows = static_cast<int32_t>(values.DimSize(1));
  if (columns <= 0 || rows <= 0)
    return false;
  const int32_t i[2] = {std::clamp(column, 0, columns - 1), std::clamp(rowIndex, 0, rows - 1)};
  std::memcpy(&out, values.ElementPtr(i, 1), sizeof out);
  return true;
}

int32_t ColorCoding::ArrayColor(double v) const {
  if (!(std::fabs(v) >= 1)) // 0, fractions and NaN
    return kDefault;
  if (v > 0) {
    if (!palette)
      return kDefault;
    // Palette values count from 1: 2.7 truncates to 2 and fetches entry 1. The bound keeps the
    // conversion within 32 bits.
    return static_cast<int32_t>(
        palette->GetColor(static_cast<int32_t>(std::min(v, 2147483647.0)) - 1));
  }
  return -v >= 0xFFFFFF ? 0xFFFFFF : static_cast<int32_t>(-v);
}

int32_t ColorCoding::RampColor(double x, const double *lighting) const {
  const double d = std::clamp(x, 0.0, 1.0);
  int32_t h = static_cast<int32_t>(std::floor(scale.hueSpan * d)) + scale.hueStart;
  h %= kHueCircle;
  // The remainder of a negative hue is negative, as on ramps running backwards past red.
  if (h < 0)
    h += kHueCircle;
  const int sector = h / kSector, p = h % kSector;
  const int32_t lo = scale.minStart + static_cast<int32_t>(std::floor(scale.minChange * d));
  const int32_t hi = scale.maxStart + static_cast<int32_t>(std::floor(scale.maxChange * d));
  double v = (sector % 2 == 0 ? p : kSector - p) / double(kSector);
  const double t = scale.emphasis;
  // Draws the middle channel towards the level t, raising values below it and lowering those
  // above. With t = 0.5, v = 0.125 gives w = 0.25 and a blended 0.21875. At t = 1 the division by
  // 1 - t is not reached, because v does not exceed 1.
  if (t > 0) {
    double w;
    if (v <= t)
      w = t * std::sqrt(v / t);
    else
      w = t + (1 - t) * ((v - t) / (1 - t)) * ((v - t) / (1 - t));
    v = v * (1 - 1.5 * t) + 1.5 * t * w;
  }
  const int32_t middle = lo + static_cast<int32_t>(std::floor((hi - lo) * v));
  const int *shift = kShifts[sector];
  // Lit keeps each channel within its byte, so the three parts can be joined without overlapping.
  return (Lit(hi, lighting, shift[0]) << shift[0]) | (Lit(middle, lighting, shift[1]) << shift[1]) |
         (Lit(lo, lighting, shift[2]) << shift[2]);
}
