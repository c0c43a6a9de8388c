#pragma once
// Colour coding of curve elements: a value becomes a colour, either from a hue ramp between two
// colours (hues 0..767, 128 units per 60° sector, optional extra turns and emphasis of the
// intermediate colours) or from an array of colour values (0 the default colour, n > 0 palette
// entry n - 1, n < 0 the colour value -n). Colours are 0x00BBGGRR; -5 is the default colour.

#include "base/array/arry.h"

#include <cstdint>

struct ColorPalette;

// Mode bits of a colour coding.
enum : uint8_t {
  CodingBrush = 1,
  CodingPen = 2,
};

// Hue of a colour on the 0..767 circle (red 0, yellow 128, green 256, cyan 384, blue 512,
// magenta 640); grey has hue 0.
int32_t ColorHue(int32_t colour);

// The ramp from a start to an end colour.
struct ColorScale {
  double emphasis = 0;   // percent / 100
  int32_t minStart = 0;  // smallest channel of the start colour
  int32_t maxStart = 0;  // largest channel of the start colour
  int32_t minChange = 0; // end minus start
  int32_t maxChange = 0;
  int32_t hueStart = 0; // 0..767
  int32_t hueSpan = 0;  // end hue minus start hue, +-768 per extra turn

  void Init(int32_t startColour, int32_t endColour, int32_t turns, double emphasisPercent);
};

class ColorCoding {
public:
  explicit ColorCoding(uint8_t modeBits = 0) : mode(modeBits) {}

  // Colour of a value: on the ramp the value is a fraction (clamped to 0..1); with a colour
  // array its truncation indexes the array (clamped to the array). NaN gives -5. lighting:
  // red, green and blue factors applied to the ramp's channels, or null.
  int32_t ColorAt(double value, const double *lighting = nullptr) const;
  // Element of a 2-D colour array, indices clamped to 0 and to the last column and row; false
  // when the array is not 2-D.
  bool GridValue(int32_t column, int32_t rowIndex, double &out) const;

  uint8_t mode = 0;
  int32_t row = 0; // row of a 2-D colour array
  const ColorPalette *palette = nullptr;
  Arry values; // double colour values; empty for a ramp
  ColorScale scale;

private:
  int32_t ArrayColor(double v) const;
  int32_t RampColor(double x, const double *lighting) const;
};
