#pragma once
// The colour coding of a curve's elements, built from the curve's settings: a ramp between its
// low and high scale colours, or one of its extra data channels as an array of colour values.

#include <cstdint>

class ColorCoding;
class Curve;
class Diagram;
struct ColorPalette;

// Sources of a coding above this one name no extra data channel (a curve has six).
constexpr int16_t kLastColorSource = 12;

// Fills coding from the curve: sources 0-6 a ramp (the ends exchanged, except for source 0,
// when the colour reference axis runs reversed); sources 7-12 the channel array with the
// window's palette for palette entries. A missing or empty channel, or a source beyond the
// channels, switches the coding off (mode 0).
void BuildColorCoding(const Diagram &diagram, ColorCoding &coding, Curve &curve,
                      const ColorPalette *palette);

// Mode bits for one kind of element (CodeSymbols or CodeBars) and then the coding; mode 0 when
// the curve does not code that element.
void PrepareColorCoding(const Diagram &diagram, ColorCoding &coding, Curve &curve, int32_t element,
                        const ColorPalette *palette);
