#pragma once
// The symbol a curve draws at its points, as set up from the curve's settings, the table of
// the 14 symbol shapes, and the thinning of point arrays to a diagram's point limit.

#include <cstdint>

class Arry;

// Shape kind, fill mode and radii of the current curve symbol.
struct CurveSymbolState {
  uint8_t kind = 0;       // 0 none, 1-14 a row of SymbolShapeTable, 32-255 a character
  uint8_t terminator = 0; // so that a character kind reads as a one-character string
  int32_t fill = 0;       // -1 character, 0 outline, 1 filled
  double rx = 0, ry = 0;  // page units
};

// Symbol fill modes.
enum : int32_t {
  SymbolCharacter = -1,
  SymbolOutline = 0,
  SymbolFilled = 1,
};

// Rows 1-14 (row 0 unused): vertex count (negative: that many diameters, 0: a circle), start
// angle and step angle in degrees, anticlockwise with y upward.
extern const int32_t SymbolShapeTable[15][3];

// Keeps every step-th element of the first `count` arrays (a grid, count 3 with a 2-D Z, is
// thinned along both dimensions) so that at most about `maximum` points remain; the step, 1
// when nothing changed (maximum 0: no limit).
int32_t ThinOutPoints(Arry *const *arrays, int32_t count, int32_t maximum);
