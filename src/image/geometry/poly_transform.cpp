/*
 * Evaluates, builds, inverts and stores a polynomial mapping of points. Coefficients 0 to 2 of cx
 * and cy are the linear part; 3 to 7 are either the quadratic and cubic terms or the distortion
 * terms, depending on order. That double use is why the functions check the kind before they clear
 * the upper terms. Apply follows the kind it is passed and not the stored order, so a caller can
 * evaluate the linear part alone.
 */
#include "image/geometry/poly_transform.h"

#include "base/array/arry.h"
#include "base/array/checked_access.h"
#include "base/text/any_error.h"
#include "image/geometry/record_bytes.h"

#include <cmath>

using namespace align_record;

void PolyTransform::Store(unsigned char *out) const {
  PutI32(out + 0, N);
  PutI32(out + 4, order);
  // cx fills bytes 8 to 71 and cy 72 to 135; Load has to keep the same offsets.
  for (int i = 0; i < 8; ++i) {
    PutF64(out + 8 + 8 * i, cx[i]);
    PutF64(out + 72 + 8 * i, cy[i]);
  }
  PutI32(out + 136, N_match);
  PutI32(out + 140, N_ok);
  PutF64(out + 144, sig);
  PutF64(out + 152, N_Master);
  PutF64(out + 160, sy);
}

void PolyTransform::Load(const unsigned char *in) {
  N = GetI32(in + 0);
  order = GetI32(in + 4);
  for (int i = 0; i < 8; ++i) {
    cx[i] = GetF64(in + 8 + 8 * i);
    cy[i] = GetF64(in + 72 + 8 * i);
  }
  N_match = GetI32(in + 136);
  N_ok = GetI32(in + 140);
  sig = GetF64(in + 144);
  N_Master = GetF64(in + 152);
  sy = GetF64(in + 160);
}

namespace {
// The distortion terms 3..7 of one coordinate; terms are summed in this order.
inline double Distortion(const double *c, double x, double y, double r2) {
  return c[3] * (x * x) + c[4] * (x * y) + c[5] * (y * y) + c[6] * (x * r2) + c[7] * (y * r2);
}
} // namespace

void PolyTransform::Apply(double &x, double &y, int32_t kind) const {
  const double *c = cx;
  const double *d = cy;
  // The inputs are copied because x and y are overwritten while both are still needed.
  const double px = x, py = y;
  switch (kind) {
  case KindLinear:
    x = c[0] + c[1] * px + c[2] * py;
    y = d[0] + d[1] * px + d[2] * py;
    break;
  case KindQuadratic:
  case KindCubic: {
    const double xx = px * px, xy = px * py, yy = py * py;
    double u = c[0] + c[1] * px + c[2] * py + c[3] * xx + c[4] * xy + c[5] * yy;
    double v = d[0] + d[1] * px + d[2] * py + d[3] * xx + d[4] * xy + d[5] * yy;
    if (kind == KindCubic) {
      const double r2 = xx + yy;
      u = u + c[6] * (px * r2) + c[7] * (py * r2);
      v = v + d[6] * (px * r2) + d[7] * (py * r2);
    }
    x = u;
    y = v;
    break;
  }
  case KindDistortion:
  case KindLinearOfDistortion: {
    const double r2 = px * px + py * py;
    const double ex = Distortion(c, px, py, r2);
    const double ey = Distortion(d, px, py, r2);
    // Kind 4 adds the terms to the point and ignores coefficients 0 to 2; kind 5 passes the two
    // sums themselves through the linear part.
    if (kind == KindDistortion) {
      x = px + ex;
      y = py + ey;
    } else {
      x = c[0] + c[1] * ex + c[2] * ey;
      y = d[0] + d[1] * ex + d[2] * ey;
    }
    break;
  }
  default: // no transform
    break;
  }
}

void PolyTransform::SetLinear(double x0, double y0, double s, double a) {
  const double co = std::cos(a), si = std::sin(a);
  cx[0] = x0;
  cy[0] = y0;
  // Dividing by s makes the coefficients shrink as the scale grows: s = 2 and a = 0 give 0.5 on
  // the diagonal. s must not be 0.
  cx[1] = co / s;
  cx[2] = -si / s;
  cy[1] = si / s;
  cy[2] = co / s;
  N_match = 2;
  if (order < KindDistortion) {
    for (int i = 3; i < 8; ++i)
      cx[i] = cy[i] = 0;
    order = KindLinear;
  }
}

void PolyTransform::InvertLinear() {
  // All six values are saved first, since every new coefficient depends on old ones.
  const double a = cx[1], b = cx[2], c = cy[1], e = cy[2], f = cx[0], g = cy[0];
  const double det = a * e - b * c;
  const double k = det == 0 ? 1.0 : 1.0 / det;
  cx[1] = e * k;
  cx[2] = -b * k;
  cy[1] = -c * k;
  cy[2] = a * k;
  // The new shift is the old one sent through the inverse matrix and negated: x' = 2 + 0.5·x turns
  // into x = −4 + 2·x'.
  cx[0] = (g * b - f * e) * k;
  cy[0] = (f * c - g * a) * k;
  // The inverse covers the linear part alone, so the kind must not let Apply add the old higher
  // terms.
  order = KindLinear;
}

bool PolyTransform::IsSimilarity() const {
  const double hx = std::sqrt(cx[1] * cx[1] + cx[2] * cx[2]);
  const double hy = std::sqrt(cy[1] * cy[1] + cy[2] * cy[2]);
  // The lengths of both rows must agree to a relative 1e-6, which rejects a different scale per
  // axis.
  if (std::fabs((hx - hy) / (hy + hx)) > 1e-6)
    return false;
  // Both rows must also give the same angle within 1e-4 radians; a shear or a mirrored axis makes
  // them differ.
  return std::fabs(-std::atan2(cx[2], cx[1]) - std::atan2(cy[1], cy[2])) <= 1e-4;
}

void PolyTransform::ToArray(Arry &array) const {
  if (!array.Data()) {
    Arry fresh(ArrDouble, static_cast<uint32_t>(kExchangeCount));
    array.Swap(fresh);
  }
  // Checks rank and length before the first write so a short array stays as it was.
  CheckedValue1D(array, kExchangeCount - 1);
  SetCheckedValue1D(array, 0, order);
  for (int i = 0; i < 8; ++i) {
    SetCheckedValue1D(array, 1 + i, cx[i]);
    SetCheckedValue1D(array, 9 + i, cy[i]);
  }
  SetCheckedValue1D(array, 17, N_match);
  SetCheckedValue1D(array, 18, N_ok);
  SetCheckedValue1D(array, 19, N);
  SetCheckedValue1D(array, 20, sig);
  SetCheckedValue1D(array, 21, N_Master);
  SetCheckedValue1D(array, 22, sy);
}

void PolyTransform::DistortionToArray(Arry &array) const {
  // A fresh double block: the marker and the terms do not fit other element types.
  DimSpec spec;
  spec.Set2D(2, 6);
  Arry block(ArrDouble, spec);
  double *p = reinterpret_cast<double *>(block.Data());
  // Each row has six doubles, x in p[0..5] and y in p[6..11]; slot 0 of a row is no term, and
  // DistortionFromArray passes over it.
  p[0] = kDistortionMarker;
  p[6] = 0;
  for (int i = 0; i < 5; ++i) {
    p[1 + i] = cx[3 + i];
    p[7 + i] = cy[3 + i];
  }
  array.Swap(block);
}

namespace {
double CheckedValue2D(const Arry &array, int32_t i, int32_t j) {
  if (array.Rank() != 2 || !array.Data())
    throw ArryError(7, &array, array.Rank());
  const int32_t index[2] = {i, j};
  // The element is converted from the array's own type, so a block read back need not hold
  // doubles.
  return LoadElementValue(array.ElementPtr(index, 1), array.Type());
}
} // namespace

void PolyTransform::DistortionFromArray(const Arry *array) {
  if (!array || array->Rank() != 2) {
    ClearDistortion();
    return;
  }
  for (int i = 0; i < 5; ++i)
    cx[3 + i] = CheckedValue2D(*array, 0, 1 + i);
  for (int i = 0; i < 5; ++i)
    cy[3 + i] = CheckedValue2D(*array, 1, 1 + i);
  // The kind is set last, so it does not change if a read above throws.
  order = KindDistortion;
}

void PolyTransform::ClearDistortion() {
  // For kinds 2 and 3 the same slots hold polynomial terms, which must survive.
  if (order != KindDistortion)
    return;
  for (int i = 3; i < 8; ++i)
    cx[i] = cy[i] = 0;
  order = KindLinear;
}

void PolyTransform::CopyDistortion(const PolyTransform &source, bool onlyFromKind4) {
  // The linear coefficients are never copied. With onlyFromKind4 set and a source of another kind,
  // an own distortion is dropped instead of kept.
  if (!onlyFromKind4 || source.order == KindDistortion) {
    for (int i = 3; i < 8; ++i) {
      cx[i] = source.cx[i];
      cy[i] = source.cy[i];
    }
    order = KindDistortion;
  } else if (order == KindDistortion) {
    ClearDistortion();
  }
}
