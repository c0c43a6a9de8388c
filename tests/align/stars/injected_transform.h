#pragma once
// The transform injected into a synthetic frame, and the registration's error against it: shared
// by the alignment and stacking tests and the benchmarks that write such frames.

#include "stack/imagelist/image_list_entry.h"

#include <cmath>

// Rotation (degrees) about the centre, then the shift; in the star lists' coordinates (relative
// to the image centre, half the size rounded down) it maps a master point to the frame.
struct Injected {
  double dx = 0, dy = 0, degrees = 0;
  void Map(double &x, double &y) const {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double u = c * x - s * y + dx, v = s * x + c * y + dy;
    x = u;
    y = v;
  }
  // Frame -> master.
  void Unmap(double &x, double &y) const {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double u = x - dx, v = y - dy;
    x = c * u + s * v;
    y = -s * u + c * v;
  }
};

// RMS distance (pixels) over a grid covering a frame of w x h between the entry's transform and
// the injected one.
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
