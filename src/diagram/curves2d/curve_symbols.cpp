// Symbol shapes and the symbol drawing of a curve.

#include "diagram/curves2d/curve_symbols.h"

#include "base/text/text_encoding.h"
#include "diagram/diagram.h"

#include <algorithm>
#include <cstring>
#include <string>

// Draws one curve symbol centred on a page point, as described by symbolState. Characters are
// written as text; other kinds select a row of this table for DrawSymbol, so the row order must
// match the kind numbers.
const int32_t SymbolShapeTable[15][3] = {
    {0, 0, 0},                                             // unused
    {0, 0, 0},    {0, 0, 0},    {0, 0, 0},    {0, 0, 0},   // circles
    {3, 30, 120}, {3, 90, 120},                            // triangles down, up
    {4, 45, 90},  {4, 90, 90},                             // square, diamond
    {5, 90, 144}, {6, 30, 60},                             // star, hexagon
    {-2, 0, 90},  {-2, 45, 90}, {-3, 30, 60}, {-4, 0, 45}, // plus, cross, stars of rays
};

void SymbolCharacterText(uint8_t code, char *out) {
  const char c = static_cast<char>(code);
  const std::string text = Windows1252ToUtf8(std::string_view(&c, 1));
  // At most three bytes plus the zero, so out needs room for four; the euro sign, code 128, fills
  // it.
  const size_t n = std::min<size_t>(text.size(), 3);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

void Diagram::DrawCurveSymbol(double px, double py) {
  const CurveSymbolState &s = symbolState;
  if (s.kind == 0)
    return;
  if (s.fill == SymbolCharacter) {
    // rx is half the text width, which centres the character horizontally.
    MoveTo(px - s.rx, py - s.ry);
    char text[4];
    SymbolCharacterText(s.kind, text);
    DrawText(text);
    return;
  }
  // Row 14 is the table's last.
  if (s.kind > 14)
    return;
  DrawSymbol(SymbolShapeTable[s.kind], s.rx, s.ry, px, py, s.fill == SymbolFilled);
}
