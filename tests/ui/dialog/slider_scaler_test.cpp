/*
 * Checks the conversion between a double value and a slider position, which is an integer held
 * within the 16-bit range. A table covers scale, offset, root modes, clamping and truncation in
 * both directions; a second test covers NaN, the infinities and a zero scale.
 */
#include "ui/dialog/slider_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SliderScaler, MapsValuesToPositionsAndBack) {
  struct Case {
    const char *what;
    int32_t scale, offset;
    uint16_t mode;
    double value;
    int32_t position;
    // This differs from value where the position lost something: 10.0 at scale -4 gives 10 / 4,
    // cut to 2, and 2 * 4 gives back 8.0.
    double back; // ToValue(position)
  } cases[] = {
      {"linear", 10, 0, 0, 1.5, 15, 1.5},
      {"square root", 10, 0, kSliderSqrt, 4.0, 20, 4.0},
      {"square root, negative", 10, 0, kSliderSqrt, -4.0, -20, -4.0},
      {"fourth root", 10, 0, kSliderRoot4, 16.0, 20, 16.0},
      {"bit 1 alone is linear", 10, 0, 0x0002, 4.0, 40, 4.0},
      {"units per position, truncated", -4, 0, 0, 10.0, 2, 8.0},
      {"offset", 10, 5, 0, 1.0, 5, 1.0},
      {"clamped high", 1000, 0, 0, 1e6, 32767, 32.767},
      {"clamped low", 1000, 0, 0, -1e6, -32768, -32.768},
      {"truncated toward zero", 1, 0, 0, -2.7, -2, -2.0},
  };
  for (const Case &c : cases) {
    // A positive scale multiplies and the offset is subtracted afterwards: 1.0 * 10 - 5 = 5.
    const SliderScaler s{c.scale, c.offset, c.mode};
    EXPECT_EQ(s.ToPosition(c.value), c.position) << c.what;
    EXPECT_DOUBLE_EQ(s.ToValue(c.position), c.back) << c.what;
  }
}

TEST(SliderScaler, SpecialValuesHaveDefinedPositions) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (uint16_t mode : {uint16_t(0), kSliderSqrt, kSliderRoot4})
    for (int32_t scale : {10, -4, 0}) {
      const SliderScaler s{scale, 3, mode};
      EXPECT_EQ(s.ToPosition(nan), 0) << mode << " " << scale;
      EXPECT_EQ(s.ToPosition(-nan), 0) << mode << " " << scale;
      if (scale != 0) {
        // Infinity lands exactly on the limits, whatever the offset of 3 or a dividing scale would
        // do to a finite value.
        EXPECT_EQ(s.ToPosition(inf), 32767) << mode << " " << scale;
        EXPECT_EQ(s.ToPosition(-inf), -32768) << mode << " " << scale;
      } else {
        // No scale: every finite value sits at minus the offset, infinity has no position.
        EXPECT_EQ(s.ToPosition(123.0), -3);
        EXPECT_EQ(s.ToPosition(inf), 0);
      }
    }
}

} // namespace
