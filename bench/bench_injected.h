#pragma once
// The transform injected into a synthetic frame, and the registration's error against it.

#include "stack/imagelist/image_list_entry.h"

#include <cmath>

// Master -> frame in coordinates relative to the image centre (half the size, rounded down):
// rotation, then the shift.
struct Injected {
  double dx = 0, dy = 0, radians = 0;
  void Map(double &x, double &y) const {
    const double c = std::cos(radians), s = std::sin(radians);
    const double u = c * x - s * y + dx, v = s * x + c * y + dy;
    x = u;
    y = v;
  }
  void Unmap(double &x, double &y) const {
    const double c = std::cos(radians), s = std::sin(radians);
    const double u = x - dx, v = y - dy;
    x = c * u + s * v;
    y = -s * u + c * v;
  }
};

// The RMS distance (pixels) between the entry's transform and the injected one over a grid on a
// frame of w x h.
inline double RmsError(const ImageListEntry &e, const Injected &truth, int w, int h) {
  const PolyTransform &t = e.alignment.transform;
  double sum = 0;
  int n = 0;
  for (int gx = 0; gx <= 10; ++gx)
    for (int gy = 0; gy <= 10; ++gy) {
      const double x0 = gx * (w - 1) / 10.0 - w / 2, y0 = gy * (h - 1) / 10.0 - h / 2;
      double x = x0, y = y0, tx = x0, ty = y0;
      t.Apply(x, y, t.order);
      truth.Map(tx, ty);
      sum += (x - tx) * (x - tx) + (y - ty) * (y - ty);
      ++n;
    }
  return std::sqrt(sum / n);
}
