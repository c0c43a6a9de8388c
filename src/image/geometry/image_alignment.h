#pragma once
// Alignment of one frame against the master of its list: shift in 1/256
// pixel, rotation, scale, aspect, the frame's gain and format word, and the
// polynomial transform. Held in every image-list entry header.

#include "image/geometry/poly_transform.h"

#include <cstdint>

class Arry;
struct SubField;

// 0, 1 or −1 when the value lies within 1e-7 of it; else the value.
double SnapToUnit(double value);
// Whether a snapped sine and cosine leave a frame unturned. The cosine alone does not tell: it
// snaps to 1 below about 0.026°, where the sine still moves the corners of a large frame by a
// pixel.
bool IsNoRotation(double snappedSin, double snappedCos);

struct ImageAlignment {
  // Bytes of the stored record (little-endian, field by field; 4 reserved
  // bytes at the end are written as 0).
  static constexpr int kRecordSize = 200;

  float dx = 0;       // horizontal shift, 1/256 pixel
  float dy = 0;       // vertical shift, 1/256 pixel
  float angle = 0;    // radians
  float scale = 1.0f; // 1.0 = none
  float aspect = 1.0f;
  float preamp = 1.0f;
  int32_t format = 0; // image format word of the entry
  PolyTransform transform;

  void Store(unsigned char *out) const;
  void Load(const unsigned char *in);

  double Cos() const; // snapped
  double Sin() const; // snapped
  void SetAngle(double a);
  void SetScale(double s);

  // Shift, angle, scale and aspect to the identity; the rest stays.
  void Reset();
  bool IsIdentity() const;
  bool IsWholePixelShift() const;
  void ScaleShift(double f);

  // First-order transform from dx, dy, angle and scale (see PolyTransform::SetLinear).
  void BuildTransform();
  // Shift, scale and angle from a transform's linear part; the own transform stays.
  void FromTransform(const PolyTransform &t);
  // FromTransform, then takes over the transform (a linear one keeps an own
  // distortion kind and its terms).
  void SetTransform(const PolyTransform &t);
  // Reads a 1-D array: 4 elements {shift x, shift y in pixels, inverse scale,
  // angle}, or the 23-element exchange form; invert gives the inverse
  // alignment. ArryError for another rank or a too short array.
  void FromArray(const Arry &array, bool invert);

  // Enlarges size {w, h} to what the aligned frame covers, with the shift
  // counted factor times.
  void CoveredSize(int32_t size[2], double factor) const;
  // Maps an integer point in 1/256 pixel.
  void MapPoint(int32_t point[2]) const;
  // Moves a sub-field's start by the whole-pixel part of the shift (not below 0).
  void ShiftSubField(SubField &subField) const;
};
