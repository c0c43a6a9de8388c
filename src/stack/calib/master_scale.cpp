#include "stack/calib/master_scale.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

void ScaleMasterImage(const Arry &source, Arry &target, double factor) {
  const uint32_t sw = source.DimSize(0), sh = source.DimSize(1);
  const double tw = std::floor(sw * factor + 0.5), th = std::floor(sh * factor + 0.5);
  // Sizes beyond what an image dimension holds cannot be allocated either.
  if (!(factor > 0) || !(tw >= 1 && th >= 1) || tw > 1e6 || th > 1e6 || tw * th > 2e9)
    throw std::bad_alloc();
  const uint32_t w = static_cast<uint32_t>(tw), h = static_cast<uint32_t>(th);
  Arry out;
  CreateRGB16Image(out, w, h);
  Arr2DIter src, dst;
  src.Init(&source);
  dst.Init(&out);
  // Source positions of the target's rows, once for all columns.
  std::vector<uint32_t> y0(h), y1(h);
  std::vector<float> fy(h);
  for (uint32_t y = 0; y < h; ++y) {
    const double p = std::clamp((y + 0.5) / factor - 0.5, 0.0, sh - 1.0);
    y0[y] = static_cast<uint32_t>(p);
    y1[y] = std::min(y0[y] + 1, sh - 1);
    fy[y] = static_cast<float>(p - y0[y]);
  }
  // Columns are contiguous in x-first images: x outside, y inside.
  for (uint32_t x = 0; x < w; ++x) {
    const double p = std::clamp((x + 0.5) / factor - 0.5, 0.0, sw - 1.0);
    const uint32_t x0 = static_cast<uint32_t>(p), x1 = std::min(x0 + 1, sw - 1);
    const float fx = static_cast<float>(p - x0);
    for (uint32_t y = 0; y < h; ++y) {
      const dRGB16 a = dRGB16::Load(src.Seek(x0, y0[y])), b = dRGB16::Load(src.Seek(x1, y0[y]));
      const dRGB16 c = dRGB16::Load(src.Seek(x0, y1[y])), d = dRGB16::Load(src.Seek(x1, y1[y]));
      dRGB16 o;
      for (int k = 0; k < 3; ++k) {
        const float top = a.w[k] + (b.w[k] - a.w[k]) * fx;
        const float bottom = c.w[k] + (d.w[k] - c.w[k]) * fx;
        o.w[k] = static_cast<uint16_t>(
            std::lround(std::clamp(top + (bottom - top) * fy[y], 0.0f, 65535.0f)));
      }
      o.Store(dst.Seek(x, y));
    }
  }
  target.Swap(out);
}

std::string MasterSaveName(const std::string &name, int32_t weight) {
  const size_t sep = name.find_last_of("/\\");
  const size_t partStart = sep == std::string::npos ? 0 : sep + 1;
  const size_t dot = name.find_last_of('.');
  // The end of the stem: the extension's dot, or the whole name without one.
  size_t end = dot != std::string::npos && dot >= partStart ? dot : name.size();
  size_t cut = end;
  while (cut > partStart && name[cut - 1] >= '0' && name[cut - 1] <= '9')
    --cut;
  if (cut < end) {
    if (cut > partStart && (name[cut - 1] == '-' || name[cut - 1] == '_'))
      --cut;
    else if (cut >= partStart + 2 && name[cut - 1] == 'S' && name[cut - 2] == '_')
      cut -= 2;
  }
  return name.substr(0, cut) + "_S" + std::to_string(weight);
}
