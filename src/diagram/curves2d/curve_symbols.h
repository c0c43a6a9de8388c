#pragma once
// The symbol a curve draws at its points, as set up from the curve's settings, and the table of
// the 14 symbol shapes.

#include <cstdint>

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

// A character symbol (Windows-1252 code) as UTF-8 text; out holds at least 4 bytes.
void SymbolCharacterText(uint8_t code, char *out);
