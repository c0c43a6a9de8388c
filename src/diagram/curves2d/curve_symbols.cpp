// Symbol shapes and the symbol drawing of a curve.

#include "diagram/curves2d/curve_symbols.h"

#include "diagram/diagram.h"

const int32_t SymbolShapeTable[15][3] = {
    {0, 0, 0},                                             // unused
    {0, 0, 0},    {0, 0, 0},    {0, 0, 0},    {0, 0, 0},   // circles
    {3, 30, 120}, {3, 90, 120},                            // triangles down, up
    {4, 45, 90},  {4, 90, 90},                             // square, diamond
    {5, 90, 144}, {6, 30, 60},                             // star, hexagon
    {-2, 0, 90},  {-2, 45, 90}, {-3, 30, 60}, {-4, 0, 45}, // plus, cross, stars of rays
};

void Diagram::DrawCurveSymbol(double px, double py) {
  const CurveSymbolState &s = symbolState;
  if (s.kind == 0)
    return;
  if (s.fill == SymbolCharacter) {
    MoveTo(px - s.rx, py - s.ry);
    // Character codes are Windows-1252; the text layer takes UTF-8 (0xA0-0xFF agree with
    // Latin-1, so two bytes suffice for them).
    char text[3] = {static_cast<char>(s.kind), 0, 0};
    if (s.kind >= 0x80) {
      text[0] = static_cast<char>(0xC0 | (s.kind >> 6));
      text[1] = static_cast<char>(0x80 | (s.kind & 0x3F));
    }
    DrawText(text);
    return;
  }
  if (s.kind > 14)
    return;
  DrawSymbol(SymbolShapeTable[s.kind], s.rx, s.ry, px, py, s.fill == SymbolFilled);
}
