/*
 * Finds bright pixel runs in one colour plane and adds a fading correction to the pixels below
 * them, column by column. AntiBloomAreaOf turns a rectangle into row and column limits, which
 * AntiBloomPlane clips again to the real image. That function makes two passes: the first takes
 * the plane maximum, which sets the brightness level, and the second walks each column downwards
 * and writes. The maximum must be complete before the first write, since the correction changes
 * the same pixels.
 */
#include "align/antibloom/anti_bloom.h"

#include "base/array/arr_iter.h"
#include "image/geometry/sub_field.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/plane_walk.h"

#include <algorithm>

namespace {

// The clipped half-open range of one axis.
void AxisRange(const SubFieldAxis &a, int32_t size, int32_t &from, int32_t &to) {
  from = std::clamp(a.start, 0, size);
  // The sum is made in 64 bits so that a large start and count cannot overflow. Start -5 with
  // count 20 on a size of 100 gives 0 to 15; an end before the start gives an empty range.
  const int64_t end =
      a.IsDefined() && a.count != SubFieldAxis::kToEnd ? int64_t(a.start) + a.count : size;
  to = static_cast<int32_t>(std::clamp<int64_t>(end, from, size));
}

} // namespace

bool AntiBloomAreaOf(const SubField *rect, int32_t width, int32_t height, bool walkFromTop,
                     AntiBloomArea &area) {
  int32_t y0 = 0, y1 = height;
  area.x0 = 0;
  area.x1 = width;
  if (rect) {
    AxisRange(rect->axis[0], width, area.x0, area.x1);
    AxisRange(rect->axis[1], height, y0, y1);
  }
  if (area.x1 <= area.x0 || y1 <= y0)
    return false;
  area.bottom = y0;
  area.statsTop = y1 - 1;
  area.top = walkFromTop ? height - 1 : y1 - 1;
  return true;
}

int AntiBloomPlane(Arry &image, const AntiBloomSettings &s, int plane, bool mosaic,
                   const AntiBloomArea &area, const Arry *flat) {
  Arr2DIter it;
  if (!it.Init(&image))
    return 0;
  const PlaneGeometry g = PlaneGeometry::Of(it);
  PlaneGeometry f;
  if (flat) {
    Arr2DIter fi;
    if (!fi.Init(flat))
      return 0;
    f = PlaneGeometry::Of(fi);
    // A flat of another size is ignored and the values go unweighted, while one that cannot be
    // iterated ends the call with 0.
    if (f.width != g.width || f.height != g.height)
      flat = nullptr;
  }
  const int32_t x0 = std::max(area.x0, 0), x1 = std::min(area.x1, g.width);
  const int32_t top = std::min(area.top, g.height - 1), bottom = std::max(area.bottom, 0);
  const int32_t statsTop = std::min(area.statsTop, top);
  if (x1 <= x0 || top < bottom)
    return 0;
  // A mosaic plane takes every other column and row, starting at the cell's parity.
  const int word = mosaic ? 0 : plane;
  const int32_t step = mosaic ? 2 : 1;
  // Both helpers move at most one step into the range to meet the parity: first(4, 1) is 5 and
  // last(7, 0) is 6.
  const auto first = [&](int32_t from, int parity) {
    return mosaic ? from + ((from & 1) != parity) : from;
  };
  const auto last = [&](int32_t from, int parity) {
    return mosaic ? from - ((from & 1) != parity) : from;
  };
  const int px = plane & 1, py = (plane >> 1) & 1;
  const auto weighted = [&](int32_t x, int32_t y, uint16_t v) {
    return flat ? double(v) * dRGB16Word(f.At(x, y), word) / 65536.0 : double(v);
  };

  double maximum = 0;
  bool any = false;
  for (int32_t x = first(x0, px); x < x1; x += step)
    for (int32_t y = last(statsTop, py); y >= bottom; y -= step) {
      maximum = std::max(maximum, weighted(x, y, dRGB16Word(g.At(x, y), word)));
      any = true;
    }
  if (!any)
    return 0;
  // A maximum of 60000 with tolerance 15 gives a level of about 59100. The test below is strict,
  // so with tolerance 0 and no flat not even the maximum is bright.
  const float level = (1.0f - float(s.tolerance) / 1000.0f) * float(maximum);
  const double bright = double(static_cast<int64_t>(level));

  int runs = 0;
  for (int32_t x = first(x0, px); x < x1; x += step) {
    int32_t c = 0, k = 0;
    bool inRun = false;
    for (int32_t y = last(top, py); y >= bottom; y -= step) {
      char *p = g.At(x, y);
      const uint16_t v = dRGB16Word(p, word);
      if (weighted(x, y, v) > bright) {
        c = s.strength;
        k = 0;
        runs += !inRun;
        inRun = true;
        continue;
      }
      inRun = false;
      if (c == 0)
        continue;
      int32_t add = c;
      if (s.decay >= 1) {
        ++k;
        // k counts the samples since the run. With strength 5 and decay 1500 the first one gets 4
        // (4.997 cut off), and the correction reaches 0 soon after 1200 samples, which ends it
        // until the next run.
        add = static_cast<int32_t>(float(s.decay - k) / float(s.decay) * float(c));
        if (add == 0) {
          c = 0;
          continue;
        }
      }
      const auto out = static_cast<uint16_t>(std::clamp<int32_t>(int32_t(v) + add, 0, 65535));
      if (!mosaic) {
        SetdRGB16Word(p, word, out);
        continue;
      }
      // v was read before any write, so the comparison still holds after word 0 has changed.
      for (int w = 0; w < 3; ++w)
        if (dRGB16Word(p, w) == v)
          SetdRGB16Word(p, w, out);
    }
  }
  return runs;
}
