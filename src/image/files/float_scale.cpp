#include "image/files/float_scale.h"

#include <cstdint>

UnitRangeCount::UnitRangeCount(int64_t total, double scale, double zero)
    : total_(total), scale_(scale), zero_(zero) {
  judged_ = std::isfinite(scale) && scale != 0 && std::isfinite(zero);
  if (judged_) {
    // value x scale + zero >= kUnitBelow as a bound on the stored value, taken once.
    threshold_ = (kUnitBelow - zero) / scale;
    above_ = scale > 0;
  }
}

template <class V> void UnitRangeCount::Take(const V *values, size_t n) {
  taken_ += static_cast<int64_t>(n);
  if (!judged_)
    return;
  // The bound in the values' own type: a float compared with it as with its double.
  const double t = threshold_;
  int64_t high = 0;
  if (above_) {
    for (size_t k = 0; k < n; ++k)
      high += static_cast<double>(values[k]) >= t ? 1 : 0;
  } else {
    for (size_t k = 0; k < n; ++k)
      high += static_cast<double>(values[k]) <= t ? 1 : 0;
  }
  high_ += high;
}

template void UnitRangeCount::Take(const float *, size_t);
template void UnitRangeCount::Take(const double *, size_t);
template void UnitRangeCount::Take(const int16_t *, size_t);
template void UnitRangeCount::Take(const int32_t *, size_t);
template void UnitRangeCount::Take(const uint8_t *, size_t);
