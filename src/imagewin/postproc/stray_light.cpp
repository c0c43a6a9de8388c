// Reflex and halo kernels, their accumulation over bright pixels, and the Gaussian peak fits of
// the peak correction and the peak analysis.

#include "imagewin/postproc/stray_light.h"

#include "base/compute/levenmarq2d_fit.h"
#include "base/compute/progress_info.h"
#include "base/text/any_error.h"
#include "image/pixels/bayer_code.h"
#include "stack/accum/frame_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Two chains of work meet here. For stray light a kernel holds weights by squared distance,
// AccumulateStrayLight sizes the accumulator and spreads a weighted kernel around each bright
// pixel, and AddStrayLight then adds the sums to an image; keeping the sums apart means that added
// light is not itself spread again. For peaks, Extract copies one colour plane with its axes into
// a PlaneColorPeak, FitPlanePeak fits that plane, and PeakReportLine converts the result back to
// raw pixels. The fits work in tenths of the plane's pitch, so their limits, start values and
// report must use the same unit.
constexpr const char *kOutsideText = "Peakzentrum liegt außerhalb des Suchbereichs!";

inline const uint16_t *Words(const PixelGrid &g, int32_t x, int32_t y) {
  return reinterpret_cast<const uint16_t *>(g.At(x, y));
}

// Axis values 0, 0.1, 0.2 and so on, one per plane pixel. The array gets at least one element even
// for n below 1; the loop then writes nothing.
Arry Tenths(int32_t n) {
  Arry a(ArrDouble, uint32_t(std::max(n, 1)));
  auto *p = reinterpret_cast<double *>(a.Data());
  for (int32_t i = 0; i < n; ++i)
    p[i] = 0.1 * i;
  return a;
}

// What the limit callbacks know of a plane.
struct FitBounds {
  // Upper limits in the units of the fit: xMax, yMax and bMax are tenths of the plane's pitch,
  // planeMax is a raw word value.
  double planeMax = 0, xMax = 0, yMax = 0, bMax = 0;
};

// A null mask frees every parameter. A fixed parameter is skipped by the limits, so a width given
// by the caller is never clamped.
inline bool Free(const int16_t *mask, int i) { return !mask || mask[i]; }

// Pulls the free parameters back into their range in place. The user pointer must lead to a
// FitBounds that outlives the fit.
void GaussFitLimits(double *p, const int16_t *mask, int32_t, void *user) {
  const auto &b = *static_cast<const FitBounds *>(user);
  if (Free(mask, 0))
    p[0] = std::clamp(p[0], 0.0, b.planeMax);
  if (Free(mask, 1))
    p[1] = std::max(p[1], 0.1);
  if (Free(mask, 2))
    p[2] = std::clamp(p[2], 0.0, b.xMax);
  if (Free(mask, 3))
    p[3] = std::clamp(p[3], 0.0, b.yMax);
  // The lower limit keeps b away from 0, because GaussModel divides by b² and b³.
  if (Free(mask, 4))
    p[4] = std::clamp(p[4], 0.0015, b.bMax);
}

// The first five parameters obey the plain limits; only the clip level p[5] is added, between 0
// and the plane's maximum.
void ClipFitLimits(double *p, const int16_t *mask, int32_t n, void *user) {
  GaussFitLimits(p, mask, n, user);
  if (Free(mask, 5))
    p[5] = std::clamp(p[5], 0.0, static_cast<const FitBounds *>(user)->planeMax);
}

// Turns the measured value in *z into the residual, measured minus model, and fills d with the
// derivatives of the model by p[0] to p[4].
void GaussModel(double x, double y, const double *p, double *z, double *d, int32_t, void *) {
  const double dx = x - p[2], dy = y - p[3], b2 = p[4] * p[4];
  const double r2 = dx * dx + dy * dy, e = std::exp(-r2 / b2), ie = p[1] * e;
  d[0] = 1;
  d[1] = e;
  d[2] = 2 * ie * dx / b2;
  d[3] = 2 * ie * dy / b2;
  d[4] = 2 * ie * r2 / (b2 * p[4]);
  *z -= p[0] + ie;
}

void ClippedGaussModel(double x, double y, const double *p, double *z, double *d, int32_t n,
                       void *user) {
  // GaussModel subtracts from a copy, so that the model's own value can be recovered as *z - g
  // while *z is still untouched.
  double g = *z;
  GaussModel(x, y, p, &g, d, n, user);
  const double f = *z - g; // the Gaussian's value
  // Above the clip level the model is the constant p[5]: with f = 70000 and p[5] = 65000 a
  // measured 65000 gives residual 0. The 1e-6 slopes stand in for 0, since a derivative that is 0
  // at every point would make the fit's equations singular.
  if (f > p[5]) {
    d[0] = d[5] = 1;
    d[1] = d[2] = d[3] = d[4] = 1e-6;
    *z -= p[5];
  } else {
    d[5] = 1e-6;
    *z = g;
  }
}

// Runs rounds of at most `per` iterations while a round uses them all; the last answer.
int32_t Rounds(LevenMarq2DFit &fit, int rounds, int32_t per) {
  int32_t r = 0;
  for (int i = 0; i < rounds; ++i) {
    r = fit.Iterate(per, 1e-8, nullptr);
    // A round that stops early has ended for a reason of its own, or returned a negative code. The
    // result counts the last round only: rounds of 100, 100 and 37 return 37.
    if (r != per)
      break;
  }
  return r;
}

// Cuts at the first CR or LF; a null pointer gives an empty string.
std::string FirstLine(const char *text) {
  std::string s = text ? text : "";
  const size_t cut = s.find_first_of("\r\n");
  return cut == std::string::npos ? s : s.substr(0, cut);
}

} // namespace

// Callers get a reference, so their edits stay for the next use. The halo record starts with
// radius 100 instead of 20 and thresholdDivisor 10000 instead of 0; its other start values equal
// the reflex defaults.
ReflexParams &ReflexRecord(bool halo) {
  static ReflexParams records[2] = {{}, {100, 0.01, 0.005, 0, 1.0, 4.0, 1.0, 1.0, 1, 0, 10000, 0}};
  return records[halo ? 1 : 0];
}

int32_t &ReflexAskAgain() {
  static int32_t flag = 1;
  return flag;
}

// --- kernels ----------------------------------------------------------------------------------

namespace {

// The common frame of both kernels, with all weights 0. Extent[j] is the largest i with i² + j² <=
// R², for example 4 for R = 5 and j = 3, so Spread never indexes the weights beyond R². A radius
// below 1 becomes 1, and R² fits its 32 bits up to radius 65535.
RadialKernel Disc(int32_t radius) {
  RadialKernel k;
  k.radius = std::max(radius, 1);
  k.n = uint32_t(k.radius) * uint32_t(k.radius);
  k.weights.assign(k.n + 2, 0);
  k.extent.resize(size_t(k.radius) + 1);
  for (int32_t j = 0; j <= k.radius; ++j)
    k.extent[size_t(j)] = uint16_t(std::floor(std::sqrt(double(k.n) - double(j) * j)));
  return k;
}

} // namespace

RadialKernel ReflexKernel(int32_t radius) {
  RadialKernel k = Disc(radius);
  // The fill stops one short, so the spare last entry keeps its 0.
  std::fill(k.weights.begin(), k.weights.end() - 1, uint16_t(65535));
  // The soft edge: ring j from the rim inwards ((R - j)² < d² <= (R - j + 1)²) gets j quarters.
  const int32_t steps = int32_t(std::min<uint32_t>(3, k.n / 8));
  // Radius 20 gives 16383 for d² 362 to 400, 32767 for 325 to 361 and 49151 for 290 to 324. Small
  // discs get fewer rings: none for radius 2, one for radius 3, two for radius 4.
  const int64_t r = k.radius;
  for (int32_t j = 1; j <= steps; ++j)
    for (int64_t d2 = (r - j) * (r - j) + 1; d2 <= (r - j + 1) * (r - j + 1); ++d2)
      k.weights[size_t(d2)] = uint16_t((j * 65535) / 4);
  return k;
}

RadialKernel HaloKernel(int32_t radius, double exponent) {
  // Exponent 0 would make every weight full up to a hard rim; the reflex kernel gives the same
  // flat disc with a soft edge.
  if (exponent == 0)
    return ReflexKernel(radius);
  RadialKernel k = Disc(radius);
  // The loop starts at 1, so the weight of the centre stays 0. With R = 20 and exponent 4,
  // distance 10 gets 0.5⁴ x 65535, stored as 4095.
  for (uint32_t d2 = 1; d2 <= k.n; ++d2) {
    const double f = std::pow(1.0 - std::sqrt(double(d2)) / k.radius, exponent) * 65535.0;
    // At the rim the base is 0, and a negative exponent makes the power infinite; the clamp keeps
    // the conversion to 16 bits defined.
    k.weights[d2] = uint16_t(std::clamp(f, 0.0, 65535.0));
  }
  return k;
}

// Also clears the sums of an earlier run. It must precede Spread, which trusts width and height to
// match the vectors.
void StrayAccumulator::Size(int32_t w, int32_t h) {
  width = w;
  height = h;
  for (auto &c : channel)
    c.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0.0f);
}

void StrayAccumulator::Spread(const RadialKernel &k, int c, int32_t cx, int32_t cy, double value,
                              int step) {
  const int32_t r = k.radius;
  // With step 2 the offsets must be even to include 0 and stay on the centre's colour: r = 5 gives
  // -4, -2, 0, 2, 4.
  const int32_t first = step == 2 ? -(r & ~1) : -r;
  for (int32_t dx = first; dx <= r; dx += step) {
    const int32_t x = cx + dx;
    if (x < 0 || x >= width)
      continue;
    const int32_t e = k.extent[size_t(std::abs(dx))];
    const int32_t top = step == 2 ? -(e & ~1) : -e;
    float *column = &channel[c][size_t(x) * size_t(height)];
    for (int32_t dy = top; dy <= e; dy += step) {
      // Clipping is done per pixel, so a centre outside the area still contributes the part of its
      // disc that falls inside.
      const int32_t y = cy + dy;
      if (y < 0 || y >= height)
        continue;
      column[y] += float(k.weights[size_t(dx * dx + dy * dy)] * value);
    }
  }
}

bool AccumulateStrayLight(const Arry &image, const int32_t area[4], const RadialKernel &k,
                          double shift, const ReflexParams &p, unsigned shown, int32_t bayer,
                          StrayAccumulator &acc, ProgressInfo *progress) {
  PixelGrid g;
  // False is reserved for a cancelled run, so an image that cannot be opened returns true and
  // leaves acc as it was.
  if (!g.Init(&image))
    return true;
  const int32_t w = area[2], h = area[3];
  acc.Size(w, h);
  // The limit is given in units of 256 raw steps; the cap lets a pixel at 65535 always qualify.
  const double threshold = std::min(65535.0, p.lowerLimit * 256);
  // Integer division: the centre is a whole pixel of the area, for w = 5 it is 2.
  const double cx = w / 2, cy = h / 2;
  const double factor[3] = {p.redFactor, p.greenFactor, 1.0};
  // 2^24 takes out the 16 bits of the kernel weight and 8 bits more. A pixel of 65535 with
  // strength 0.01 and full weight adds about 2.56 raw units to each pixel.
  const double scale = p.strength / 16777216.0;
  const bool mosaic = IsBayerCode(bayer);
  // Columns between two progress updates: 10 for w = 1000, 5 for w = 50, never below 1. Cancelling
  // is noticed only at these points.
  const int32_t every = std::max(1, w / std::max(10, std::min(w / 10, 100)));
  if (progress) {
    progress->SetFormat("%%d von %d Bildzeilen berechnet", w);
    progress->SetRange(0, w);
    progress->Start();
  }
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      const uint16_t *s = Words(g, area[0] + x, area[1] + y);
      if (mosaic) {
        const int32_t colour = BayerSiteColour(bayer, x, y);
        if (colour < 0 || !(shown & (1u << colour)) || s[0] < threshold)
          continue;
        // The shifted centre keeps the site's colour cell.
        const int32_t sx = x + 2 * int32_t(std::lround((x - cx) * shift / 2));
        // Halving before rounding and doubling after gives an even shift: 300 pixels from the
        // centre with shift 0.005 make 0.75, rounded to 1, so 2 pixels.
        const int32_t sy = y + 2 * int32_t(std::lround((y - cy) * shift / 2));
        acc.Spread(k, 0, sx, sy, s[0] * scale * factor[colour], 2);
        continue;
      }
      // One channel at the threshold is enough; then all shown channels of the pixel are spread,
      // the dim ones too.
      if (s[0] < threshold && s[1] < threshold && s[2] < threshold)
        continue;
      const auto sx = int32_t(std::lround(x + (x - cx) * shift));
      const auto sy = int32_t(std::lround(y + (y - cy) * shift));
      for (int c = 0; c < 3; ++c)
        if (shown & (1u << c))
          acc.Spread(k, c, sx, sy, s[c] * scale * factor[c]);
    }
    if (progress && (x + 1) % every == 0) {
      progress->Update(every);
      // The accumulator holds only part of the light here, so the caller must not add it after
      // false.
      if (progress->Aborted())
        return false;
    }
  }
  return true;
}

void AddStrayLight(Arry &master, const int32_t area[4], const StrayAccumulator &acc, bool mosaic) {
  PixelGrid g;
  if (!g.Init(&master))
    return;
  // Only the right and upper ends are checked; the area's origin must not be negative.
  for (int32_t x = 0; x < acc.width && area[0] + x < g.width; ++x)
    for (int32_t y = 0; y < acc.height && area[1] + y < g.height; ++y) {
      auto *d = reinterpret_cast<uint16_t *>(g.At(area[0] + x, area[1] + y));
      const size_t k = size_t(x) * size_t(acc.height) + size_t(y);
      if (mosaic) {
        const double sum = double(acc.channel[0][k]) + acc.channel[1][k] + acc.channel[2][k];
        // The sum is limited before the conversion, and 0.5 makes the truncation round: 1000 +
        // 2.56 is stored as 1003.
        d[0] = uint16_t(std::min(65535.0, d[0] + sum + 0.5));
        continue;
      }
      for (int c = 0; c < 3; ++c)
        d[c] = uint16_t(std::min(65535.0, d[c] + double(acc.channel[c][k]) + 0.5));
    }
}

// --- peaks ------------------------------------------------------------------------------------

void GaussPeakSum(const Arry &x, const Arry &y, Arry &target, const double *p, int32_t count) {
  const int32_t w = int32_t(x.DimSize(0)), h = int32_t(y.DimSize(0));
  const uint32_t counts[2] = {uint32_t(w), uint32_t(h)};
  // A target of matching type and size is overwritten in place; any other is replaced.
  if (!(target.Rank() == 2 && target.Type() == ArrDouble && target.DimSize(0) == counts[0] &&
        target.DimSize(1) == counts[1]))
    target = Arry(ArrDouble, 2, counts);
  PixelGrid t;
  t.Init(&target);
  const auto *px = reinterpret_cast<const double *>(x.Data());
  const auto *py = reinterpret_cast<const double *>(y.Data());
  // One background and four values per Gaussian: count 5 gives one, 9 gives two. The 6 of a
  // clipped fit still gives one, its clip level being ignored.
  const int32_t gaussians = (count - 1) / 4;
  for (int32_t i = 0; i < w; ++i)
    for (int32_t j = 0; j < h; ++j) {
      double v = p[0];
      for (int32_t k = 0; k < gaussians; ++k) {
        const double *q = p + 4 * k;
        const double dx = px[i] - q[2], dy = py[j] - q[3];
        v += q[1] * std::exp(-(dx * dx + dy * dy) / (q[4] * q[4]));
      }
      *reinterpret_cast<double *>(t.At(i, j)) = v;
    }
}

bool PlaneColorPeak::Extract(const Arry &image, int32_t bayer, int plane, const int32_t area[4]) {
  PixelGrid g;
  if (!g.Init(&image) || area[2] < 1 || area[3] < 1)
    return false;
  const bool mosaic = IsBayerCode(bayer);
  if (plane < 0 || plane > (mosaic ? 3 : 2))
    return false;
  int32_t ox = 0, oy = 0, word = plane;
  pitch = 1;
  if (mosaic) {
    pitch = 2;
    word = 0;
    bool found = false;
    // Looks for the plane's first site in the 2 x 2 cell at the area's corner; from there every
    // second pixel belongs to the plane.
    for (int32_t dy = 0; dy < 2 && !found; ++dy)
      for (int32_t dx = 0; dx < 2 && !found; ++dx) {
        const int32_t x = area[0] + dx, y = area[1] + dy;
        const int32_t colour = BayerSiteColour(bayer, x, y);
        // The greens: 1 shares its row with red, 3 with blue.
        const int32_t wanted = plane == 3 ? 1 : plane;
        if (colour != wanted)
          continue;
        // Two sites of the cell are green. The pattern repeats every two pixels, so the right
        // neighbour alone tells whether red shares the row.
        if (colour == 1 && (BayerSiteColour(bayer, x + 1, y) == 0) != (plane == 1))
          continue;
        ox = dx;
        oy = dy;
        found = true;
      }
    if (!found)
      return false;
  }
  originX = area[0] + ox;
  originY = area[1] + oy;
  // Rounds up to count the last site: 7 pixels give 4 columns from offset 0 and 3 from offset 1. A
  // width of 1 with offset 1 gives 0 and is refused below.
  columns = (area[2] - ox + pitch - 1) / pitch;
  rows = (area[3] - oy + pitch - 1) / pitch;
  if (columns < 1 || rows < 1)
    return false;
  X = Tenths(columns);
  Y = Tenths(rows);
  const uint32_t counts[2] = {uint32_t(columns), uint32_t(rows)};
  Z = Arry(ArrDouble, 2, counts);
  PixelGrid z;
  z.Init(&Z);
  // Both start outside the 16-bit range, so the first pixel sets them.
  maximum = -1;
  minimum = 65536;
  for (int32_t i = 0; i < columns; ++i)
    for (int32_t j = 0; j < rows; ++j) {
      const double v = Words(g, originX + i * pitch, originY + j * pitch)[word];
      *reinterpret_cast<double *>(z.At(i, j)) = v;
      minimum = std::min(minimum, v);
      // Strictly greater: among equal maxima, as on a saturated star, the first one in column
      // order is kept.
      if (v > maximum) {
        maximum = v;
        maxX = i;
        maxY = j;
      }
    }
  return true;
}

PeakFit FitPlanePeak(const PlaneColorPeak &peak, double fwhm, bool analysis) {
  PeakFit r;
  FitBounds bounds{peak.maximum, 0.1 * (peak.columns - 1), 0.1 * (peak.rows - 1),
                   0.1 * std::max(peak.columns, peak.rows)};
  // Start values of background, height, centre and width. The width starts at 5 raw pixels or
  // less: 20 columns give 0.5 with pitch 1 and 0.25 with pitch 2.
  const double start[5] = {peak.minimum, peak.maximum, 0.1 * peak.maxX, 0.1 * peak.maxY,
                           std::min(5.0, peak.columns / 2.0) / 10 / peak.pitch};
  int16_t mask[6] = {1, 1, 1, 1, 1, 1};
  std::copy(start, start + 5, r.p);
  if (fwhm > 0) {
    // The width is converted from raw pixels to tenths of the pitch and then fixed: FWHM 4 with
    // pitch 1 gives b = 0.24.
    r.p[4] = fwhm * kFwhmToWidth / 10 / peak.pitch;
    mask[4] = 0;
  }
  bool firstOk = false;
  // Only an exception leads to the second attempt. A negative iteration result counts as failed
  // but leaves the loop at once.
  for (int attempt = 0; attempt < 2 && !firstOk; ++attempt) {
    try {
      LevenMarq2DFit fit(r.p, 5, mask, GaussModel, GaussFitLimits, &bounds);
      fit.SetData(&peak.X, &peak.Y, &peak.Z, nullptr);
      r.iterations = analysis ? Rounds(fit, 10, 100) : fit.Iterate(1000, 1e-8, nullptr);
      r.chiSquare = fit.ChiSquare(0);
      firstOk = r.iterations >= 0;
      r.failed = !firstOk;
      break;
    } catch (const AnyError &e) {
      r.error = FirstLine(e.GetText());
      r.failed = true;
      if (fwhm > 0)
        break;
      // Once more from the start values with the width free.
      std::copy(start, start + 5, r.p);
      mask[4] = 1;
    }
  }
  const double top = std::min(1.1 * peak.maximum, 65535.0);
  // A Gaussian that towers over the measured maximum suggests a cut-off top. With a free width it
  // must also be wider than 0.18, that is 1.8 plane pixels, so narrow peaks are not taken for
  // saturated.
  r.saturated = (r.iterations < 1 || r.p[0] + r.p[1] > top) && (r.p[4] > 0.18 || fwhm > 0);
  if (!r.saturated && !r.failed)
    return r;
  // The clipped fit works on a copy, so the plain result is still there to fall back on.
  PeakFit c = r;
  c.count = 6;
  if (r.failed)
    std::copy(start, start + 5, c.p);
  // A height raised by half starts the Gaussian above the clip level, where clipping has an
  // effect.
  c.p[1] *= 1.5;
  c.p[5] = peak.maximum;
  c.p[6] = 0.95 * peak.maximum;
  c.p[7] = 65536;
  try {
    LevenMarq2DFit fit(c.p, 6, mask, ClippedGaussModel, ClipFitLimits, &bounds);
    fit.SetData(&peak.X, &peak.Y, &peak.Z, nullptr);
    c.iterations = Rounds(fit, 5, 100);
    c.chiSquare = fit.ChiSquare(0);
    c.failed = c.iterations < 0 && !firstOk;
    c.error.clear();
    return c;
  } catch (const AnyError &e) {
    // If the clipped fit throws, a plain fit that succeeded is still returned, marked saturated.
    if (firstOk)
      return r;
    r.error = FirstLine(e.GetText()) + " ..";
    r.failed = true;
    return r;
  }
}

bool PeakReportLine(std::string &text, const PeakFit &fit, int32_t imageHeight,
                    const PlaneColorPeak &peak) {
  (void)imageHeight; // our rows count from the bottom already
  const double *p = fit.p;
  // The tolerance of 1e-9 accepts a centre that the limits have set exactly on the edge.
  if (p[2] < 0 || p[2] > 0.1 * (peak.columns - 1) + 1e-9 || p[3] < 0 ||
      p[3] > 0.1 * (peak.rows - 1) + 1e-9) {
    text += kOutsideText;
    return false;
  }
  const double s = peak.pitch;
  char b[160];
  // Positions go from tenths to plane pixels, then to raw pixels: 1.25 with pitch 2 and origin 101
  // prints 126.0. Intensities are divided by 256.
  std::snprintf(b, sizeof b, " %.1f  %.1f\t %.4g\t %.2f   %.1f\t %.f", p[2] * 10 * s + peak.originX,
                p[3] * 10 * s + peak.originY, p[1] / 256, p[4] * 10 * s / kFwhmToWidth, p[0] / 256,
                fit.chiSquare / 256 / (double(peak.columns) * peak.columns));
  text += b;
  // The clip level is printed only if it really cuts the peak; otherwise a dash keeps the column
  // in place.
  if (fit.count == 6 && p[5] < p[0] + p[1]) {
    std::snprintf(b, sizeof b, "\t %.4g", p[5] / 256);
    text += b;
  } else {
    text += "\t -";
  }
  return true;
}
