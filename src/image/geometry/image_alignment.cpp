/*
 * Converts a frame's alignment between shift, angle and scale fields, a polynomial transform, byte
 * records and arrays. BuildTransform goes from the fields to the linear coefficients and
 * FromTransform goes back. Shifts are 1/256 pixel in the fields but pixels in the transform, and
 * the coefficients are divided by the scale. SetAngle, SetScale, ScaleShift and Reset do not touch
 * the transform, so BuildTransform has to follow them before CoveredSize, which reads the
 * transform, whereas MapPoint and ShiftSubField read the fields.
 */
#include "image/geometry/image_alignment.h"

#include "base/array/arry.h"
#include "base/array/checked_access.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"
#include "image/geometry/record_bytes.h"
#include "image/geometry/sub_field.h"

#include <algorithm>
#include <cmath>

using namespace align_record;

double SnapToUnit(double value) {
  if (std::fabs(value) < 1e-7)
    return 0;
  // Distances are taken on both sides so that only values near ±1 snap.
  if (std::fabs(1 - value) < 1e-7)
    return 1;
  if (std::fabs(value + 1) < 1e-7)
    return -1;
  // NaN fails the three tests above and is returned as it is.
  return value;
}

bool IsNoRotation(double snappedSin, double snappedCos) {
  return snappedCos == 1.0 && snappedSin == 0.0;
}

void ImageAlignment::Store(unsigned char *out) const {
  PutF32(out + 0, dx);
  PutF32(out + 4, dy);
  PutF32(out + 8, angle);
  PutF32(out + 12, scale);
  PutF32(out + 16, aspect);
  PutF32(out + 20, preamp);
  PutI32(out + 24, format);
  transform.Store(out + 28);
  // The transform record takes 168 bytes from offset 28, so the reserved word begins at 196 and
  // ends the 200 bytes.
  PutU32(out + 196, 0);
}

// Values are assigned directly, not through the setters, so no rounding to 0 or 1 is applied to a
// stored record.
void ImageAlignment::Load(const unsigned char *in) {
  dx = GetF32(in + 0);
  dy = GetF32(in + 4);
  angle = GetF32(in + 8);
  scale = GetF32(in + 12);
  aspect = GetF32(in + 16);
  preamp = GetF32(in + 20);
  format = GetI32(in + 24);
  transform.Load(in + 28);
}

double ImageAlignment::Cos() const { return SnapToUnit(std::cos(static_cast<double>(angle))); }
double ImageAlignment::Sin() const { return SnapToUnit(std::sin(static_cast<double>(angle))); }

void ImageAlignment::SetAngle(double a) {
  // Tiny angles become exactly 0 because IsIdentity and IsWholePixelShift compare with ==.
  angle = std::fabs(a) < 1e-12 ? 0.0f : static_cast<float>(a);
}

void ImageAlignment::SetScale(double s) {
  scale = std::fabs(s - 1) < 1e-7 ? 1.0f : static_cast<float>(s);
}

void ImageAlignment::Reset() {
  dx = dy = 0;
  angle = 0;
  scale = 1.0f;
  aspect = 1.0f;
}

bool ImageAlignment::IsIdentity() const {
  return dx == 0 && dy == 0 && angle == 0 && scale == 1.0f;
}

bool ImageAlignment::IsWholePixelShift() const {
  // The low eight bits are the fraction of a pixel: 512 (two pixels) and −256 pass, 300 does not.
  // Kinds from quadratic up are refused because their higher terms move pixels unevenly.
  return (TruncToInt32(dx) & 0xFF) == 0 && (TruncToInt32(dy) & 0xFF) == 0 && angle == 0 &&
         scale == 1.0f && transform.order < PolyTransform::KindQuadratic;
}

void ImageAlignment::ScaleShift(double f) {
  dx = static_cast<float>(static_cast<double>(dx) * f);
  dy = static_cast<float>(static_cast<double>(dy) * f);
}

void ImageAlignment::BuildTransform() {
  transform.SetLinear(static_cast<double>(dx) / 256, static_cast<double>(dy) / 256, scale, angle);
}

void ImageAlignment::FromTransform(const PolyTransform &t) {
  const double *c = t.cx;
  const double *d = t.cy;
  dx = static_cast<float>(c[0] * 256);
  dy = static_cast<float>(d[0] * 256);
  // Each row of the linear part has length 1/scale, and the geometric mean evens out unequal axes:
  // two rows of length 0.5 give scale 2.
  const double hx = std::sqrt(c[1] * c[1] + c[2] * c[2]);
  const double hy = std::sqrt(d[1] * d[1] + d[2] * d[2]);
  SetScale(1 / std::sqrt(hx * hy));
  // For coefficients made by SetLinear the first atan2 gives the angle and the second its
  // negative, so half the difference is the angle; otherwise it is the mean of both axes.
  SetAngle((std::atan2(d[1], d[2]) - std::atan2(c[2], c[1])) * 0.5);
}

void ImageAlignment::SetTransform(const PolyTransform &t) {
  FromTransform(t);
  if (t.order >= PolyTransform::KindQuadratic) {
    transform = t;
    return;
  }
  PolyTransform &own = transform;
  // Higher terms left from a quadratic or cubic kind stay in the record, but Apply does not use
  // them for kind 1.
  if (own.order < PolyTransform::KindDistortion)
    own.order = PolyTransform::KindLinear;
  for (int i = 0; i < 3; ++i) {
    own.cx[i] = t.cx[i];
    own.cy[i] = t.cy[i];
  }
  own.N = t.N;
  own.N_match = t.N_match;
  own.N_ok = t.N_ok;
  own.sig = t.sig;
  own.N_Master = t.N_Master;
  own.sy = t.sy;
}

void ImageAlignment::FromArray(const Arry &array, bool invert) {
  if (array.Rank() != 1)
    throw ArryError(2, &array, array.Rank());
  if (array.Length() == 4) {
    const double k = CheckedValue1D(array, 2);
    // The element is the inverse scale, so 0.5 gives scale 2; 0 would divide by zero and counts as
    // unscaled.
    SetScale(k == 0 ? 1.0 : 1 / k);
    SetAngle(CheckedValue1D(array, 3));
    dy = static_cast<float>(CheckedValue1D(array, 1) * 256);
    dx = static_cast<float>(CheckedValue1D(array, 0) * 256);
    if (invert) {
      const double s = scale;
      const double q = s == 0 ? 1.0 : 1 / s;
      SetScale(q);
      SetAngle(-static_cast<double>(angle));
      // The inverse of x' = c + R·x/s is x = −s·R⁻¹·c + R⁻¹·x'·s: its shift
      // carries the old scale (1/q), not the new one.
      const double u = -(static_cast<double>(dy) / 256) / q;
      const double v = -(static_cast<double>(dx) / 256) / q;
      // SetAngle has already negated the angle, so these belong to the inverse rotation; v is the
      // x part and u the y part. With a shift of 2 pixels, scale 2 and no rotation, q is 0.5, v is
      // −4 and dx becomes −1024.
      const double co = Cos(), si = Sin();
      dx = static_cast<float>((co * v - si * u) * 256);
      dy = static_cast<float>((co * u + si * v) * 256);
    }
    BuildTransform();
    return;
  }
  PolyTransform &t = transform;
  // The elements follow the order that PolyTransform::ToArray writes.
  t.order = TruncToInt32(CheckedValue1D(array, 0));
  for (int i = 0; i < 8; ++i)
    t.cx[i] = CheckedValue1D(array, 1 + i);
  for (int i = 0; i < 8; ++i)
    t.cy[i] = CheckedValue1D(array, 9 + i);
  t.N_match = TruncToInt32(CheckedValue1D(array, 17));
  t.N_ok = TruncToInt32(CheckedValue1D(array, 18));
  t.N = TruncToInt32(CheckedValue1D(array, 19));
  t.sig = CheckedValue1D(array, 20);
  t.N_Master = CheckedValue1D(array, 21);
  t.sy = CheckedValue1D(array, 22);
  if (invert)
    t.InvertLinear();
  FromTransform(t);
}

void ImageAlignment::CoveredSize(int32_t size[2], double factor) const {
  // Sends the corners of a frame centred on the origin through the inverse and takes, per axis,
  // the larger extent of the two diagonals. A 400 × 300 frame with scale 2 and no shift or
  // rotation becomes 800 × 600.
  PolyTransform inv = transform;
  inv.InvertLinear();
  const double hw = size[0] * 0.5, hh = size[1] * 0.5;
  double px = -hw, py = -hh, qx = hw, qy = hh, rx = -hw, ry = hh, sx = hw, sy = -hh;
  inv.Apply(px, py, PolyTransform::KindLinear);
  inv.Apply(qx, qy, PolyTransform::KindLinear);
  inv.Apply(rx, ry, PolyTransform::KindLinear);
  inv.Apply(sx, sy, PolyTransform::KindLinear);
  // The shift moves all corners alike and cancels out in their differences, so it has to be added
  // separately.
  const double ex = std::fabs(inv.cx[0]) * factor;
  const double ey = std::fabs(inv.cy[0]) * factor;
  const auto span = [](double a, double b, double extra) {
    return TruncToInt32(std::ceil(std::fabs(a - b) + extra));
  };
  size[0] = std::max(span(sx, rx, ex), span(qx, px, ex));
  size[1] = std::max(span(sy, ry, ey), span(qy, py, ey));
}

void ImageAlignment::MapPoint(int32_t point[2]) const {
  // Both coordinates are copied first because each result needs both. Point and shift share the
  // 1/256 unit, so no conversion is needed.
  const double x = point[0], y = point[1];
  const double co = Cos(), si = Sin(), s = scale;
  point[0] = TruncToInt32((x * co - y * si) / s + dx);
  point[1] = TruncToInt32((y * co + x * si) / s + dy);
}

void ImageAlignment::ShiftSubField(SubField &subField) const {
  // The shift to the right rounds down: 300 gives 1 pixel, −300 gives −2.
  const int32_t shift[2] = {TruncToInt32(dx) >> 8, TruncToInt32(dy) >> 8};
  for (int a = 0; a < 2; ++a) {
    // The sum is formed in 64 bits so that it cannot overflow before the clamp.
    const int64_t start = static_cast<int64_t>(subField.axis[a].start) + shift[a];
    subField.axis[a].start = static_cast<int32_t>(std::clamp<int64_t>(start, 0, INT32_MAX));
  }
}
