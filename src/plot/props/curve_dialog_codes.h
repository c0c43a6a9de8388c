#pragma once
// The encodings the curve display dialog puts between a curve's stored fields and its controls:
// the situation bits of a curve in its diagram, the symbol code with its shape buttons and its
// character, and the spread of 2-D curves over the depth of a 3-D diagram.

#include <cstdint>

class Curve;
class Diagram;

// Situation bits of a curve (all three without a curve).
enum : uint32_t {
  CurveHasCuts = 1,   // the page of cuts applies
  Curve3D = 2,        // a 3-D curve
  CurveSurface3D = 4, // drawn as a 3-D surface
};
uint32_t CurveSituation(const Curve *curve, const Diagram *diagram);

// Buttons of the symbol group: eleven shapes, then the character.
inline constexpr int kSymbolShapeButtons = 11;
inline constexpr int kSymbolCharButton = 11;
// The shape code of each shape button.
inline constexpr int16_t kSymbolShapeCodes[kSymbolShapeButtons] = {4,  5,  6,  7,  8, 9,
                                                                   10, 21, 22, 23, 24};

struct SymbolChoice {
  bool drawn = false;
  int button = 0; // 0-10 a shape, kSymbolCharButton the character
  bool filled = false;
  int character = 0; // with kSymbolCharButton
};
// What the symbol controls show for a stored symbol code.
SymbolChoice SymbolChoiceOf(int16_t code);
// The stored symbol code of a choice (the character taken from choice.character).
int16_t SymbolCodeOf(const SymbolChoice &choice);

// The code of the text of the character edit: a quoted single character, a number, a single
// character; -1 for anything else and for codes below 32.
int SymbolCharacterCode(const char *text);
// The text the character edit shows for a code: the character in double quotes.
void SymbolCharacterText(int code, char *out, int room);

// The relative cut position of the k-th of count 2-D curves spread over the depth.
double SpreadCutPosition(int k, int count);

inline constexpr const char *kSymbolCharMessage =
    "Ein Zeichen-Symbol kann als ASCII-Code (ab 32) oder als Textzeichen angegeben werden!)";
