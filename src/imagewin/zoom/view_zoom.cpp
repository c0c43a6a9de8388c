/*
 * Computes zooms and sizes from the numbers passed in and keeps no state. SteppedZoom is the core:
 * ZoomStep applies it to a stored zoom, and FitZoom repeats it until the zoom meets a target.
 * FitFactor gives image pixels per client pixel, the same kind of ratio that FitZoom takes as its
 * scale. Intermediate products are 64-bit, and SteppedZoom clamps its result before it is
 * narrowed.
 */
#include "imagewin/zoom/view_zoom.h"

#include <algorithm>
#include <cmath>

namespace viewzoom {

int32_t CaptureZoom(Extent client, Extent image) {
  if (image.width <= 0 || image.height <= 0)
    return kOneToOne;
  // Each axis contributes half of the 8.8 zoom, so the result is the mean of both ratios: a client
  // as large as the image gives 128 + 128 = 256.
  const int64_t c = (std::max<int64_t>(client.height, 0) << 7) / image.height +
                    (std::max<int64_t>(client.width, 0) << 7) / image.width;
  return static_cast<int32_t>(std::clamp<int64_t>(c, 8, 8192));
}

int32_t SteppedZoom(int32_t zoom, int step) {
  const int64_t c = std::clamp(zoom, 1, kMaxZoom);
  if (step == 0)
    return kOneToOne;
  int64_t z;
  if (step == 1 || step == -1) {
    // Doubling or halving brings the zoom into 256..511 and n counts the halvings. For 300, n is 0
    // and the first entry not below it is 320, so a step up gives 384 and a step down 256.
    int64_t m = c;
    int n = 0;
    while (m < 256) {
      m <<= 1;
      --n;
    }
    while (m > 511) {
      m >>= 1;
      ++n;
    }
    int i = 1;
    if (m > 256) {
      i = 2;
      while (ZoomSteps[i] < m)
        ++i; // ends at 512 at the latest
    }
    if (step > 0 && n < 7)
      ++i;
    else if (step < 0 && n > -7)
      --i;
    z = n >= 0 ? int64_t{ZoomSteps[i]} << n : int64_t{ZoomSteps[i]} >> -n;
    // At the smallest zooms a table step rounds to the same whole number (1 and 2 would stay):
    // a step up always raises the zoom, to the next whole number, which is the next step there.
    if (step > 0 && n < 7 && z <= c)
      z = c + 1;
  } else {
    z = std::max<int64_t>(std::min<int64_t>(4096, (c * step) >> 8), 16);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(z, 1, kMaxZoom));
}

bool ZoomStep(uint16_t &zoom, int step, const Extent *captureClient, const Extent *captureImage) {
  int32_t c = zoom;
  if (captureClient && captureImage && zoom == kOneToOne)
    c = CaptureZoom(*captureClient, *captureImage);
  const int32_t z = SteppedZoom(c, step);
  // Compared with the stored zoom, not with c, which in capture mode may be a different starting
  // value.
  if (z == zoom)
    return false;
  zoom = static_cast<uint16_t>(z);
  return true;
}

double FitFactor(Extent image, Extent client) {
  if (client.width <= 0 || client.height <= 0 || image.width <= 0 || image.height <= 0)
    return 0;
  return std::max(static_cast<double>(image.height) / static_cast<double>(client.height),
                  static_cast<double>(image.width) / static_cast<double>(client.width));
}

uint16_t FitZoom(uint16_t zoom, double scale) {
  if (!(scale > 0))
    return zoom;
  // 256 / scale can exceed any integer for a tiny scale: clamp before converting.
  const double t = 256.0 / scale;
  const int32_t target = t >= kMaxZoom ? kMaxZoom : static_cast<int32_t>(t);
  int32_t z = zoom;
  // Climbs to the target or just past it, then the second loop comes down. From 256 with scale 2
  // the target is 128, reached through 192 and 160.
  while (z < target && z < kOneToOne) {
    const int32_t next = SteppedZoom(z, 1);
    if (next == z)
      break;
    z = next;
  }
  while (target < z) {
    const int32_t next = SteppedZoom(z, -1);
    if (next == z)
      break;
    z = next;
  }
  return static_cast<uint16_t>(z);
}

bool NeedsRefit(uint16_t zoom, double fitFactor) { return zoom * fitFactor > kOneToOne; }

uint16_t ViewFlagsAfterZoom(uint16_t flags, uint16_t zoom, bool capture) {
  if (capture) {
    if (zoom != kOneToOne)
      flags = static_cast<uint16_t>((flags | kZoomToWindow) & ~(kFitWindowToImage | kZoomFlag4));
    return flags;
  }
  return static_cast<uint16_t>(flags & ~(kZoomToWindow | kZoomFlag4));
}

int64_t ZoomedExtent(uint16_t zoom, int64_t extent) {
  return extent > 0 ? (int64_t{zoom} * extent) >> 8 : 0;
}

Extent CaptureDisplaySize(uint16_t zoom, Extent image) {
  const auto side = [zoom](int64_t n) {
    const int64_t p = n > 0 ? int64_t{zoom} * n : 0;
    // Products of 256..511 would shift to 1 anyway; the test matters below 256, where the side
    // would vanish.
    return p < 512 ? int64_t{1} : p >> 8;
  };
  return {side(image.width), side(image.height)};
}

int32_t ScrollLineSize(uint16_t zoom, bool fitWindow) {
  const int32_t f = zoom >> 8;
  if (fitWindow)
    return std::max((f + 1) & ~1, 2);
  return std::max(f, 1);
}

} // namespace viewzoom
