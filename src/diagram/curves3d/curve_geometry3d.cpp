// The window-free steps of 3-D curve painting: lamps and the lighting of a cell, the cut of a
// cell at the floor and ceiling of the data box, and the split of a folded cell.

#include "diagram/curves3d/curve_paint3d.h"

#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void LampLight::Init(const Lamp &record, double share) {
  const auto c = static_cast<uint32_t>(record.colour);
  factor[0] = (c & 0xFF) / 255.0 * share;
  factor[1] = ((c >> 8) & 0xFF) / 255.0 * share;
  factor[2] = ((c >> 16) & 0xFF) / 255.0 * share;
  const double az = record.angleXY * std::numbers::pi / 180,
               el = record.angleXZ * std::numbers::pi / 180;
  direction[0] = std::cos(az) * std::cos(el);
  direction[1] = std::sin(az) * std::cos(el);
  direction[2] = std::sin(el);
  on = record.colour >= 1;
}

void LightFactors(const LampLight *lamps, int count, double share, bool ignoreOrientation,
                  double sx, double sy, double out[3]) {
  const double ambient = 1 - share;
  out[0] = out[1] = out[2] = ambient;
  const double norm = std::sqrt(sx * sx + sy * sy + 1);
  for (int k = 0; k < count; ++k) {
    const LampLight &l = lamps[k];
    if (!l.on)
      continue;
    double c = (sy * l.direction[1] + sx * l.direction[0] + l.direction[2]) / norm;
    if (c < 0)
      c = ignoreOrientation ? -c : 0;
    if (!std::isfinite(c))
      continue;
    for (int ch = 0; ch < 3; ++ch)
      out[ch] += c * l.factor[ch];
  }
  for (int ch = 0; ch < 3; ++ch)
    out[ch] = std::min(out[ch], 1.0);
}

namespace {

// One Sutherland-Hodgman pass: keeps the side where keep(z) holds.
template <class Keep>
int ClipPass(const Corner3D *in, int n, Corner3D *out, double limit, Keep keep) {
  int m = 0;
  for (int k = 0; k < n; ++k) {
    const Corner3D &a = in[k], &b = in[(k + 1) % n];
    const bool ina = keep(a.z), inb = keep(b.z);
    if (ina)
      out[m++] = a;
    if (ina != inb && m < kMaxCellCorners) {
      const double t = (limit - a.z) / (b.z - a.z);
      out[m++] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), limit};
    }
    if (m >= kMaxCellCorners)
      break;
  }
  return m;
}

} // namespace

int ClipToFloorAndCeiling(const Corner3D *in, int count, Corner3D *out) {
  Corner3D middle[kMaxCellCorners];
  const int n =
      ClipPass(in, std::min(count, kMaxCellCorners), middle, 0.0, [](double z) { return z >= 0; });
  return ClipPass(middle, n, out, 1.0, [](double z) { return z <= 1; });
}

double SignedArea(const double *xy, int count) {
  double a = 0;
  for (int k = 0; k < count; ++k) {
    const int j = (k + 1) % count;
    a += xy[2 * k] * xy[2 * j + 1] - xy[2 * j] * xy[2 * k + 1];
  }
  return a;
}

namespace {

// Crossing of the segments p0-p1 and p2-p3 strictly inside both.
bool Crossing(const double *p0, const double *p1, const double *p2, const double *p3, double *at) {
  const double rx = p1[0] - p0[0], ry = p1[1] - p0[1];
  const double sx = p3[0] - p2[0], sy = p3[1] - p2[1];
  const double den = rx * sy - ry * sx;
  if (!(std::fabs(den) > 0))
    return false;
  const double t = ((p2[0] - p0[0]) * sy - (p2[1] - p0[1]) * sx) / den;
  const double u = ((p2[0] - p0[0]) * ry - (p2[1] - p0[1]) * rx) / den;
  if (!(t > 0 && t < 1 && u > 0 && u < 1))
    return false;
  at[0] = p0[0] + t * rx;
  at[1] = p0[1] + t * ry;
  return true;
}

} // namespace

bool SplitFoldedCell(const double *q, double *first, double *second) {
  double p[2];
  for (int e = 0; e < 2; ++e) {
    // Edges e -> e+1 and e+2 -> e+3; the triangles lie at the two other edges.
    const int a = e, b = e + 1, c = (e + 2) % 4, d = (e + 3) % 4;
    if (!Crossing(q + 2 * a, q + 2 * b, q + 2 * c, q + 2 * d, p))
      continue;
    const double t1[6] = {q[2 * b], q[2 * b + 1], q[2 * c], q[2 * c + 1], p[0], p[1]};
    const double t2[6] = {q[2 * d], q[2 * d + 1], q[2 * a], q[2 * a + 1], p[0], p[1]};
    std::copy(t1, t1 + 6, first);
    std::copy(t2, t2 + 6, second);
    return true;
  }
  return false;
}
