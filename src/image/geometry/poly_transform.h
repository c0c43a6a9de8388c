#pragma once
// A frame's polynomial transform of order 1 to 3 (or identity plus distortion
// terms) together with the statistics of the star match it came from.

#include <cstdint>

class Arry;

struct PolyTransform {
  // Bytes of the stored record (little-endian, field by field).
  static constexpr int kRecordSize = 168;
  // Elements of the exchange array and first element of the distortion block.
  static constexpr int kExchangeCount = 23;
  static constexpr double kDistortionMarker = -3777.44;

  // Transform kinds held in `order`.
  enum Kind : int32_t {
    KindNone = 0,
    KindLinear = 1,
    KindQuadratic = 2,
    KindCubic = 3,
    KindDistortion = 4, // identity plus the distortion terms
    KindLinearOfDistortion = 5,
  };

  int32_t N = 0;     // stars the match considered
  int32_t order = 0; // a Kind
  // Coefficients of x' and y' for the terms 1, x, y, x², x·y, y², x·r², y·r².
  double cx[8] = {};
  double cy[8] = {};
  int32_t N_match = 0; // pairs used by the fit; 2 = built from shift, rotation, scale
  int32_t N_ok = 0;    // pairs found by the radius pairing
  double sig = 0;      // squared residual (pixel²) at the 68.3 % rank
  double N_Master = 0; // master stars considered (or the x RMS left by the match)
  double sy = 0;       // RMS of the y differences of the paired stars

  // Record form; Load accepts any bytes (values are taken as they are).
  void Store(unsigned char *out) const;
  void Load(const unsigned char *in);

  // Maps (x, y) by the transform of the given kind (1 to 5); any other kind
  // leaves the point unchanged.
  void Apply(double &x, double &y, int32_t kind) const;

  // First-order transform x' = x0 + (cos a·x − sin a·y)/s, y' = y0 + (sin a·x + cos a·y)/s.
  // A distortion kind (4 or more) keeps its kind and terms; otherwise the
  // higher terms are cleared and the kind becomes 1.
  void SetLinear(double x0, double y0, double s, double a);
  // Replaces the linear part by its inverse (a singular part inverts with
  // factor 1); the kind becomes 1, the distortion terms stay in the record.
  void InvertLinear();
  // Whether the linear part is a rotation with one common scale.
  bool IsSimilarity() const;

  // Exchange form: 23 doubles {order, cx[8], cy[8], N_match, N_ok, N, sig, N_Master, sy}.
  // An empty array becomes a 1-D array of 23 doubles; any other array must be
  // 1-D with at least 23 elements (ArryError otherwise, nothing written).
  void ToArray(Arry &array) const;
  // Distortion block: 2 × 6 doubles, rows x and y, {marker or 0, terms 3..7}.
  void DistortionToArray(Arry &array) const;
  // Takes the terms from a 2-D block and sets kind 4; null or another rank
  // clears the distortion.
  void DistortionFromArray(const Arry *array);
  void ClearDistortion();
  void CopyDistortion(const PolyTransform &source, bool onlyFromKind4);
};
