/*
 * Measures the brightness ratio of two equally sized sum images and merges two exposures into the
 * first one. The merge scales the brighter image down to the darker one's level, then chooses for
 * each pixel the scaled bright value, the dark value or a blend of both. Pixels of weight 0 count
 * as empty. Channels are stored as int32_t but read as unsigned through U, so the full 32-bit
 * range is usable.
 */
#include "stack/combine/combine_exposures.h"

#include "stack/accum/work_image.h"

#include <algorithm>
#include <cmath>

namespace {

inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

inline uint64_t Sum3(const HiResPixel &p) { return uint64_t{U(p.r)} + U(p.g) + U(p.b); }

// A blended or scaled channel as the 32-bit sum stores it.
inline int32_t Store(uint64_t v) {
  // Saturates at the 32-bit maximum instead of wrapping round to a small value.
  return static_cast<int32_t>(static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu)));
}

// Truncation of a non-negative product towards zero, kept in 64 bits.
inline uint64_t Trunc(double v) { return v > 0 ? static_cast<uint64_t>(v) : 0; }

bool SameSize(const WorkImage &a, const WorkImage &b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.HasSums() && b.HasSums();
}

} // namespace

double ExposureRatio(const WorkImage &a, const WorkImage &b, uint16_t low, uint16_t high) {
  if (!SameSize(a, b))
    return 1.0;
  // The limits are per channel, while the comparison uses the sum of three channels.
  const uint64_t lo = 3 * uint64_t{low}, hi = 3 * uint64_t{high};
  uint64_t inRange = 0, other = 0;
  double sumIn = 0, sumOther = 0;
  const size_t n = a.PixelCount();
  const HiResPixel *const sa = a.Pixels(), *const sb = b.Pixels();
  for (size_t i = 0; i < n; ++i) {
    const HiResPixel &pa = sa[i], &pb = sb[i];
    if (pa.w == 0 || pb.w == 0)
      continue;
    const uint64_t sA = Sum3(pa), sB = Sum3(pb);
    if (sB == 0) // no ratio to take (possible with a low limit of 0)
      continue;
    const double q = static_cast<double>(sA) / static_cast<double>(sB);
    if (sA >= lo && sA <= hi && sB >= lo && sB <= hi) {
      ++inRange;
      sumIn += q;
    } else if (sA != 0) {
      ++other;
      sumOther += q;
    }
  }
  // The pixels within the limits decide alone only if there are more of them than one image row
  // holds; otherwise the remaining ratios are averaged in as well.
  if (inRange > static_cast<uint64_t>(std::max(a.Width(), 0)))
    return sumIn / static_cast<double>(inRange);
  if (inRange + other > 0)
    return (sumIn + sumOther) / static_cast<double>(inRange + other);
  return 1.0;
}

bool CombineExposures(WorkImage &a, const WorkImage &b, const ExposureMix &mix, bool test) {
  if (!SameSize(a, b))
    return false;
  // The ratio is taken as b's level over a's. At 0.25, b is the darker image and a is multiplied
  // by 0.25; at 4, a is the darker one and b is multiplied by 1/4.
  const bool bDarker = mix.ratio <= 1.0;
  const double f = bDarker ? mix.ratio : 1.0 / mix.ratio;
  const HiResPixel *dark = bDarker ? b.Pixels() : a.Pixels();
  const HiResPixel *light = bDarker ? a.Pixels() : b.Pixels();
  const bool aIsDark = !bDarker;
  const int64_t lowSum = 3 * int64_t{mix.low};
  // The width of the blending zone in the darker image's sum, at least 20.
  const int64_t width =
      std::max<int64_t>(static_cast<int64_t>((3 * int64_t{mix.high} - lowSum) * f), 20);
  const uint32_t high = mix.high;

  const size_t n = a.PixelCount();
  // Working in place is possible because each result depends only on the two pixels at the same
  // index.
  HiResPixel *out = a.Pixels();
  for (size_t i = 0; i < n; ++i) {
    const HiResPixel &d = dark[i];
    const HiResPixel &l = light[i];
    HiResPixel &o = out[i];
    enum { kLight, kDark, kBlend } take;
    uint64_t t = 0;
    if (d.w == 0)
      take = kLight;
    else if (l.w != 0 && std::min({U(l.r), U(l.g), U(l.b)}) <= high) {
      const int64_t s = static_cast<int64_t>(Sum3(d));
      if (s < lowSum)
        take = kLight;
      else {
        // t is the dark image's share in 1/8192. With low 1000, high 9000 and f 0.25 the width is
        // 6000; a dark sum of 4500 lies 1500 into the zone, so t = 2048, a quarter dark and three
        // quarters light.
        t = (static_cast<uint64_t>(s - lowSum) << 13) / static_cast<uint64_t>(width);
        take = t < 8192 ? kBlend : kDark;
      }
    } else
      take = kDark;

    switch (take) {
    case kLight:
      if (l.w != 0) {
        o.r = Store(Trunc(U(l.r) * f));
        o.g = Store(Trunc(U(l.g) * f));
        o.b = Store(Trunc(U(l.b) * f));
        o.w = l.w;
      }
      break;
    case kDark:
      // When a is the darker image, the output already holds this pixel.
      if (!aIsDark)
        o = d;
      break;
    case kBlend: {
      const uint64_t v = 8192 - t;
      const auto mixed = [&](int32_t dc, int32_t lc) {
        return Store((U(dc) * t + Trunc(static_cast<double>(U(lc)) * static_cast<double>(v) * f)) >>
                     13);
      };
      const int32_t r = mixed(d.r, l.r), g = mixed(d.g, l.g), bl = mixed(d.b, l.b);
      const int32_t w = Store((U(l.w) * v + U(d.w) * t) >> 13);
      // In test mode blended pixels keep only green, which makes the blending zone visible.
      o.r = test ? 0 : r;
      o.g = g;
      o.b = test ? 0 : bl;
      o.w = w;
      break;
    }
    }
  }
  return true;
}
