// The gradation model of the display settings: gamma, asinh, midtone and free curves, and the
// description text of the active gradation.

#include "image/decode/decode_settings.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kMidtoneLow = 0.000001;
constexpr double kMidtoneHigh = 0.99999;

double MidtoneOfGamma(double gamma) {
  const double m = 0.5 * std::log10(gamma) + 0.5;
  // A gamma of 0 or below (or NaN) has no logarithm: take the lower end.
  if (!(m >= kMidtoneLow))
    return kMidtoneLow;
  return m > kMidtoneHigh ? kMidtoneHigh : m;
}

double GammaOfMidtone(double m) { return std::pow(10.0, 2.0 * (m - 0.5)); }

// True when every element of the 1-D array lies in 0..1 (NaN does not).
bool AllInUnitRange(const Arry &a) {
  Arr1DIter it;
  if (!it.Init(&a))
    return false;
  for (; it.IsValid(); it.Advance())
    if (!(*reinterpret_cast<const double *>(it.address) >= 0.0 &&
          *reinterpret_cast<const double *>(it.address) <= 1.0))
      return false;
  return true;
}

} // namespace

bool DecodeSettings::HasCurve() const { return curve.X.Dims() != nullptr; }

bool DecodeSettings::IsFreeCurveType(int type) {
  return type == GradFreeLinear || type == GradFreeSpline;
}

bool DecodeSettings::IsParametricType() const {
  return gradationType == GradGamma || gradationType == GradAsinh || gradationType == GradMidtone;
}

double DecodeSettings::NeutralGamma() const { return gradationType == GradMidtone ? 0.5 : 1.0; }

bool DecodeSettings::GammaActive() const { return std::fabs(gamma - NeutralGamma()) >= 0.001; }

bool DecodeSettings::UsesFreeCurve() const { return IsFreeCurveType(gradationType) && HasCurve(); }

bool DecodeSettings::RangeIsPartial() const {
  return !UsesFreeCurve() && int64_t{rangeHigh} - rangeLow < 65535;
}

bool DecodeSettings::IsIdentity() const {
  if (UsesFreeCurve() || int64_t{rangeHigh} - rangeLow < 65535)
    return false;
  return !GammaActive() || gradationType == GradLinear || IsFreeCurveType(gradationType);
}

bool DecodeSettings::GradationText(NewStr &text) const {
  if (GammaActive() && IsParametricType()) {
    const char *format = gradationType == GradGamma   ? "Gamma = %.3g"
                         : gradationType == GradAsinh ? "asinh() Gradation, %.3g"
                                                      : "Midtone Gradation, %.3g";
    text.AppendFormat(format, gamma);
    return true;
  }
  if (UsesFreeCurve()) {
    text.AppendN("Freie Gradation", 15);
    if (gradationType == GradFreeSpline)
      text.AppendN(", Spline-interpoliert", 21);
    return true;
  }
  return false;
}

void DecodeSettings::ResetRange() {
  rangeLow = 0;
  rangeHigh = 65535;
}

bool DecodeSettings::SetGradationType(int type) {
  const bool wasMidtone = gradationType == GradMidtone;
  const bool toMidtone = type == GradMidtone;
  if (wasMidtone != toMidtone) {
    gamma = toMidtone ? MidtoneOfGamma(gamma) : GammaOfMidtone(gamma);
  }
  gradationType = static_cast<int16_t>(type);
  return wasMidtone != toMidtone;
}

void DecodeSettings::SetFreeCurveMode(int mode) {
  if (gradationType == GradMidtone)
    gamma = GammaOfMidtone(gamma);
  gradationType = mode == 0 ? GradLinear : mode == 1 ? GradFreeLinear : GradFreeSpline;
}

const char *DecodeSettings::SetCurve(const Arry &x, const Arry &y, bool spline) {
  if (!(ClassifyXYZ(&x, &y, nullptr) & XyzCurve) || x.Length() == 0)
    return "Die Daten haben keine geeignete Form für eine Gradationskurve";
  // Checked on double copies, so that the settings stay as they are when the data are refused.
  Arry cx(x, ArrDouble, 0), cy(y, ArrDouble, 0);
  if (!AllInUnitRange(cx) || !AllInUnitRange(cy))
    return "Die Daten enthalten Werte außerhalb des für Gradationskurven zulässigen Bereichs "
           "(0...1)!";
  curve.X.Swap(cx);
  curve.Y.Swap(cy);
  curve.Z.Clear();
  curve.noZ = 1;
  SetFreeCurveMode(spline ? 2 : 1);
  return nullptr;
}

bool DecodeSettings::ClearFreeCurve() {
  if (!IsFreeCurveType(gradationType))
    return false;
  gradationType = GradLinear;
  return true;
}

void DecodeSettings::ResetDisplay() {
  // The dark scale moved from offset 40 to the calibration block; offset 40 now holds the
  // fringe filter's limit, which a neutral reset leaves alone.
  gamma = baseGain = channelGain[0] = channelGain[1] = darkScale = 1.0;
  debayerBalance[0] = 0.8;
  debayerBalance[1] = 0.7;
  ResetRange();
  baseOffset = offsetDelta[0] = offsetDelta[1] = 0;
  noiseThreshold = 0;
  displayFlags |= 0x1C;
  options |= 0x1C;
  // Leaving the midtone type turns the parameter 1.0 into the gamma 10.
  SetGradationType(GradLinear);
  displayPercent = 0;
}

int32_t DecodeSettings::DisplayStrength(int32_t *second) const {
  // The shown channels and the non-linear bit live in the option flags, not the display flags.
  const int n = std::popcount(static_cast<unsigned>(options & 0x1C));
  if (second)
    *second = -1;
  if (n == 0)
    return 0;
  // -256/99 per percent; limited so that a damaged percentage cannot overflow.
  double scaled = std::trunc(displayPercent * -2.585858585858586);
  scaled = std::fmax(-2147483648.0, std::fmin(2147483647.0, scaled));
  const int64_t c = static_cast<int64_t>(scaled);
  if (c <= 0)
    return n == 3 ? static_cast<int32_t>(c) : 0;
  if ((options & 0x1000) && n >= 2 && second)
    *second = static_cast<int32_t>((256 - c) >> 1);
  const int64_t r = (c * c + 15) >> 4;
  return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}
