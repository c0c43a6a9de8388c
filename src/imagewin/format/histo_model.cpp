/*
 * Computes the numbers behind an image-format and preview dialog without touching a window. A
 * bitmap is counted into histograms in parallel blocks of rows, a band over the X axis becomes
 * stretch limits, and curve points are read from the settings into GradationPoints, edited there
 * and written back by StoreInto. Enabling rules and temperature words are plain conversions of
 * their inputs. No state is kept between calls. Insert, MovePoint and NewCurvePoints rely on
 * ascending X and on x and y having equal length.
 */
#include "imagewin/format/histo_model.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/dib.h"
#include "imagewin/render/gradation_lut.h"
#include "stack/accum/parallel_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The two tables are inverses and must be changed together: kind 3 sits at index 4, and index 4
// gives kind 3 again.
constexpr int kKindToIndex[6] = {1, 0, 2, 4, 5, 3};
constexpr int kIndexToKind[6] = {1, 0, 2, 5, 3, 4};
// A neighbour at 0.11 as the user reads it stays, whatever the rounding of its distance.
constexpr double kFallOffReach = 0.11;
// With this rate a neighbour 0.05 away follows about 56 % of the move (exp(-0.575)), and one close
// to the 0.11 limit still about 6 %.
constexpr double kFallOffRate = 230.0;

// The elements are read as raw doubles, so the array must hold that type. An array without
// dimensions, or one the iterator refuses, gives an empty vector.
std::vector<double> ValuesOf(const Arry &a) {
  std::vector<double> out;
  Arr1DIter it;
  if (!a.Dims() || !it.Init(&a))
    return out;
  for (; it.IsValid(); it.Advance()) {
    double v;
    std::memcpy(&v, it.address, sizeof v);
    out.push_back(v);
  }
  return out;
}

// The new array is built aside and swapped in once it is full. Empty input clears the target
// instead of creating an array of length 0.
void Fill(Arry &a, const std::vector<double> &values) {
  if (values.empty()) {
    a.Clear();
    return;
  }
  const uint32_t n = static_cast<uint32_t>(values.size());
  Arry made;
  made.Create(ArrDouble, 1, &n);
  std::memcpy(made.Data(), values.data(), n * sizeof(double));
  a.Swap(made);
}

// Integer counts of a block of rows; the blocks are added up after the parallel pass.
struct Counts {
  uint32_t red[256], green[256], blue[256], mean[256];
};

// Counts rows y0..y1 of the bitmap into c. meanOf maps the sum of the counted channels to the
// mean bin; masks select the counted channels.
void CountRows(const Dib &dib, int32_t y0, int32_t y1, const uint8_t *meanOf,
               const unsigned mask[3], Counts &c) {
  const int bpp = dib.bitCount;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t *row = dib.Row(y);
    if (bpp == 24 || bpp == 32) {
      const int step = bpp / 8;
      for (int32_t x = 0; x < dib.width; ++x, row += step) {
        // 24- and 32-bit pixels lie in memory as blue, green, red; a fourth byte is skipped by the
        // step.
        const unsigned b = row[0], g = row[1], r = row[2];
        ++c.red[r];
        ++c.green[g];
        ++c.blue[b];
        ++c.mean[meanOf[(r & mask[0]) + (g & mask[1]) + (b & mask[2])]];
      }
      continue;
    }
    for (int32_t x = 0; x < dib.width; ++x) {
      const int64_t bit = int64_t{x} * bpp;
      // Packed pixels start at the high bits of a byte. With 4 bits and x = 1, bit is 4 and the
      // shift 0, which picks the low nibble; x = 0 shifts by 4 and picks the high one.
      const unsigned index = (row[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1);
      // An index beyond the palette counts as black, so a short palette is never read past its
      // end.
      const uint32_t colour = index < dib.colours.size() ? dib.colours[index] : 0;
      const unsigned r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
      ++c.red[r];
      ++c.green[g];
      ++c.blue[b];
      ++c.mean[meanOf[(r & mask[0]) + (g & mask[1]) + (b & mask[2])]];
    }
  }
}

} // namespace

// The shift moves option bits 2, 3 and 4 onto kCountRed, kCountGreen and kCountBlue: options 0x14
// gives 5, red and blue.
unsigned CountedChannels(const DecodeSettings &settings) {
  if (settings.DisplayStrength(nullptr) >= 1)
    return kCountRed | kCountGreen | kCountBlue;
  return (settings.options >> 2) & 7u;
}

void CountDisplayHistograms(const Dib &dib, unsigned channels, DisplayHistograms &h) {
  h = DisplayHistograms();
  channels &= 7u;
  const unsigned n = static_cast<unsigned>(std::popcount(channels));
  const int bpp = dib.bitCount;
  // Without a counted channel the mean bin would divide by zero: nothing is counted.
  if (n == 0 || dib.width <= 0 || dib.height <= 0 ||
      static_cast<int64_t>(dib.bits.size()) < dib.RowBytes() * dib.height ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return;
  // The largest sum is 3 * 255 = 765, hence 766 entries. Adding n / 2 rounds to nearest: two
  // channels with sum 5 give (1 + 5) / 2 = 3. The cap at 255 matters for sums that fewer than
  // three channels cannot reach but the table still lists.
  uint8_t meanOf[766];
  for (unsigned sum = 0; sum < 766; ++sum)
    meanOf[sum] = static_cast<uint8_t>(std::min(255u, (n / 2 + sum) / n));
  // A mask removes a channel from the mean only; red, green and blue are counted for every pixel
  // whatever the choice.
  const unsigned mask[3] = {(channels & kCountRed) ? 255u : 0u, (channels & kCountGreen) ? 255u : 0u,
                            (channels & kCountBlue) ? 255u : 0u};
  // Block b covers rows height * b / blocks up to the start of block b + 1, so the blocks meet
  // without gap or overlap. Each has its own Counts, which lets the parallel loop run without
  // locks.
  const int32_t blocks = std::min<int32_t>(64, dib.height);
  std::vector<Counts> counts(static_cast<size_t>(blocks), Counts{});
  ORV_PARALLEL_ROWS
  for (int32_t b = 0; b < blocks; ++b)
    CountRows(dib, static_cast<int32_t>(int64_t{dib.height} * b / blocks),
              static_cast<int32_t>(int64_t{dib.height} * (b + 1) / blocks), meanOf, mask,
              counts[static_cast<size_t>(b)]);
  for (const Counts &c : counts)
    for (int i = 0; i < 256; ++i) {
      h.red[i] += c.red[i];
      h.green[i] += c.green[i];
      h.blue[i] += c.blue[i];
      h.mean[i] += c.mean[i];
    }
}

void StretchFromBand(DecodeSettings &settings, double x0, double x1, bool absolute) {
  double d = 257.0 * x0, c = 257.0 * x1;
  if (!absolute) {
    // 257 maps 255 to 65535. A relative band is then scaled into the current range: with limits
    // 1000 and 33767, f is 0.5, and the full band 0..255 gives 1000 and 33767.5, which truncates
    // to the same range.
    const double f = (double(settings.rangeHigh) - settings.rangeLow + 1) / 65536.0;
    d = d * f + settings.rangeLow;
    c = c * f + settings.rangeLow;
  }
  SetStretchLimits(settings, d, c);
}

void SetStretchLimits(DecodeSettings &settings, double lower, double upper) {
  // A NaN is unequal to itself; it leaves both limits as they were and never reaches the integer
  // casts.
  if (!(lower == lower) || !(upper == upper))
    return;
  if (lower > upper)
    std::swap(lower, upper);
  settings.rangeLow = static_cast<int32_t>(std::max(0.0, std::trunc(lower)));
  settings.rangeHigh = static_cast<int32_t>(std::min(65535.0, std::trunc(upper)));
  // A band wholly beyond the ends still leaves an ordered range.
  settings.rangeLow = std::min(settings.rangeLow, 65535);
  // For limits -500 and -100 the low end becomes 0 and the high end is raised from -100 to 0.
  settings.rangeHigh = std::max(settings.rangeHigh, settings.rangeLow);
}

GradationPoints GradationPoints::Of(const DecodeSettings &settings) {
  GradationPoints p;
  p.x = ValuesOf(settings.curve.X);
  p.y = ValuesOf(settings.curve.Y);
  // Arrays of different length are cut to the shorter one, so every index has both an X and a Y.
  const size_t n = std::min(p.x.size(), p.y.size());
  p.x.resize(n);
  p.y.resize(n);
  return p;
}

void GradationPoints::StoreInto(DecodeSettings &settings) const {
  Fill(settings.curve.X, x);
  Fill(settings.curve.Y, y);
  settings.curve.Z.Clear();
  settings.curve.noZ = 1;
}

// A point with an X already present goes behind the existing ones: 0.5 inserted into 0, 0.5, 1
// gets index 2. The offset is taken before x grows, because the insertion invalidates the
// iterator.
int GradationPoints::Insert(double px, double py) {
  const auto at = std::upper_bound(x.begin(), x.end(), px);
  const auto i = at - x.begin();
  x.insert(at, px);
  y.insert(y.begin() + i, py);
  return static_cast<int>(i);
}

bool GradationPoints::Delete(int index) {
  if (x.empty() || index < 0 || index >= Count())
    return false;
  x.erase(x.begin() + index);
  y.erase(y.begin() + index);
  return true;
}

int MovePoint(GradationPoints &points, int index, double px, double py, bool shift, bool ctrl) {
  if (!(px == px) || !(py == py))
    return -1;
  py = std::clamp(py, 0.0, 1.0);
  px = std::clamp(px, 0.0, 1.0);
  if (index < 0 || index >= points.Count())
    return points.Insert(px, py);
  auto &X = points.x;
  auto &Y = points.y;
  if (shift) {
    // The height change must be taken before Y[index] is overwritten below. Neighbour distances
    // are measured from the new px, not from where the point was.
    const double dy = py - Y[index];
    for (int n = 0; n < points.Count(); ++n) {
      const double d = std::fabs(X[n] - px);
      if (n == index || !(d > 0) || d >= kFallOffReach - 1e-12)
        continue;
      Y[n] = std::min(1.0, std::max(0.0, Y[n] + std::exp(-kFallOffRate * d * d) * dy));
    }
    // The curve stays monotone around the dragged point.
    for (int n = 0; n < points.Count(); ++n) {
      if (n == index || !(std::fabs(X[n] - px) > 0))
        continue;
      // Points to the left are lowered to py where they exceed it, points to the right raised to
      // py where they do not.
      if ((X[n] < px && Y[n] > py) || (X[n] > px && Y[n] <= py))
        Y[n] = py;
    }
  }
  Y[index] = py;
  X[index] = px;
  // The point keeps the X order: it passes its neighbours one by one.
  const auto pass = [&](int from, int to) {
    // Deleting the neighbour on the left shifts the dragged point down by one index; deleting the
    // one on the right leaves its index alone.
    if (!shift && ctrl) {
      points.Delete(to);
      return from > to ? from - 1 : from;
    }
    if (!shift) {
      X[from] = X[to];
      Y[from] = Y[to];
    } else {
      X[from] = X[to];
      Y[from] = py;
    }
    X[to] = px;
    Y[to] = py;
    return to;
  };
  // The comparisons are strict, so a point stops beside a neighbour of equal X. Count is read
  // again on each turn to the right because pass may delete points.
  while (index > 0 && px < X[index - 1])
    index = pass(index, index - 1);
  while (index + 1 < points.Count() && px > X[index + 1])
    index = pass(index, index + 1);
  return index;
}

void NeutralPoints(GradationPoints &points) {
  const int n = points.Count();
  for (int i = 0; i < n; ++i)
    points.x[i] = points.y[i] = n == 1 ? 0.5 : double(i) / (n - 1);
}

GradationPoints NewCurvePoints(const DecodeSettings &settings, int n, bool fromCurrent) {
  GradationPoints p;
  if (n <= 0)
    return p;
  p.x.resize(n);
  p.y.resize(n);
  for (int i = 0; i < n; ++i)
    p.x[i] = n == 1 ? 0.5 : 0.001 + 0.999 * i / (n - 1);
  if (!fromCurrent) {
    p.y = p.x;
    return p;
  }
  if (settings.UsesFreeCurve()) {
    const GradationPoints old = GradationPoints::Of(settings);
    for (int i = 0; i < n; ++i) {
      const double x = p.x[i];
      // lower_bound finds the first old point not left of x; outside the old points the end values
      // continue. Between (0.2, 0.1) and (0.6, 0.5), x = 0.4 gives t = 0.5 and Y = 0.3.
      const auto at = std::lower_bound(old.x.begin(), old.x.end(), x);
      const size_t k = at - old.x.begin();
      if (k == 0)
        p.y[i] = old.y.front();
      else if (k >= old.x.size())
        p.y[i] = old.y.back();
      else {
        const double x0 = old.x[k - 1], x1 = old.x[k];
        const double t = x1 > x0 ? (x - x0) / (x1 - x0) : 0.0;
        p.y[i] = old.y[k - 1] + t * (old.y[k] - old.y[k - 1]);
      }
    }
    return p;
  }
  // At least two entries keep the step 1 / (entries - 1) finite; a single point then takes the
  // mean of both.
  const int entries = std::max(n, 2);
  std::vector<uint16_t> table(entries);
  FillGradationTable(table.data(), entries, 1.0 / (entries - 1), settings);
  if (n == 1)
    p.y[0] = (table[0] + table[1]) / 2.0 / 65535.0;
  else
    for (int i = 0; i < n; ++i)
      p.y[i] = table[i] / 65535.0;
  return p;
}

// 20 degrees give 294 * 64 = 18816, or -18816 when off. The lower clamp keeps the magnitude at 64
// or more, so the sign always tells on from off.
int16_t StoredTemperature(double t, bool on) {
  t = std::clamp(t, kLowestTemperature, kHighestTemperature);
  const int32_t v = static_cast<int32_t>(std::trunc((t + 274.0) * 64.0));
  return static_cast<int16_t>(on ? v : -v);
}

double ShownTemperature(int16_t v) {
  const double t = v / 64.0 - 274.0;
  // Undoes the negation: -18816 gives t = -568, and -548 + 568 = 20.
  return v > 0 ? t : -548.0 - t;
}

// Values out of range fall back to index 0 and kind 1, which belong together.
int GradationKindToIndex(int kind) { return kind >= 0 && kind < 6 ? kKindToIndex[kind] : 0; }
int GradationIndexToKind(int index) { return index >= 0 && index < 6 ? kIndexToKind[index] : 1; }

FormatEnabling ComputeEnabling(const DecodeSettings &s, const FormatState &st) {
  FormatEnabling e;
  const bool mono = (s.rawOptions & DsRawMonochrome) != 0;
  const bool preDecode = (s.decodingChoice & 0x7F) != 0;
  const bool bayer = (s.decodeMode & DsModeBayer) != 0;
  // The mask box and the debayer box exclude each other: maskShown needs maskCase, debayerShown
  // its opposite.
  const bool maskCase = st.rawOwn && !mono && (st.fileFlags & 0x200) && preDecode;
  e.debayerShown = !maskCase;
  e.maskShown = maskCase && (st.fileFlags & 0x100);
  e.bayerRadios = bayer || maskCase;
  e.debayerEnabled = bayer;
  e.negativeSums = st.hasDark && !((s.rawOptions & DsRawSubtractDark) && st.rawDark);
  e.darkControls = st.hasDark;
  e.flatCutoff = st.hasFlat;
  e.rawOffsetGain = st.rawOwn;
  e.rawBias = st.rawOwn && st.fileKind != 17 && st.fileKind != 21;
  e.rawFlatOffset = st.rawOwn && st.hasFlat;
  e.darkIsRaw = st.rawOwn && st.rawDark;
  e.autoSaturation = e.blackLevel = st.fileKind == 17 || st.fileKind == 21;
  e.whiteBalance = st.fileKind == 17 && !mono;
  // A dark alone enables the bias only if it is applied and either has a positive temperature word
  // or is scaled by something other than 1.
  e.bias = st.hasBias || (st.hasDark && (s.options & DsOptApplyDark) &&
                          (s.darkTempCode > 0 || s.darkScale != 1.0));
  // Joint control needs at least two of the three bits in 0x1C; keepHue in turn needs joint.
  e.joint = std::popcount(static_cast<unsigned>(s.displayFlags & 0x1C)) >= 2;
  e.keepHue = e.joint && (s.displayFlags & 0x400);
  e.badPixels = st.hasBadPixels || !st.hasImage || st.rawImage;
  e.formatFirstThreeOnly = st.rawOwn && preDecode;
  return e;
}
