#pragma once
// The mapping between a slider's positions and its variable's values: linear, square-root or
// fourth-root, with a scale (positive: positions per value unit, negative: value units per
// position) and an offset in positions.

#include <cstdint>

inline constexpr uint16_t kSliderSqrt = 0x0001;  // mode bit 0: square-root scale
inline constexpr uint16_t kSliderRoot4 = 0x0003; // bits 0 and 1 together: fourth-root scale

struct SliderScaler {
  int32_t scale = 1;
  int32_t offset = 0;
  uint16_t mode = 0;

  // The position of value v, clamped to -32768 .. 32767 and truncated; NaN gives 0.
  int32_t ToPosition(double v) const;
  // The value of position p.
  double ToValue(double p) const;
};
