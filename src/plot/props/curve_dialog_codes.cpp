#include "plot/props/curve_dialog_codes.h"

#include "diagram/curve.h"
#include "diagram/diagram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint32_t CurveSituation(const Curve *curve, const Diagram *diagram) {
  if (!curve)
    return CurveHasCuts | Curve3D | CurveSurface3D;
  const bool diagram3D = diagram && diagram->type != Diag2D;
  switch (curve->kind) {
  case 0:
    return diagram3D ? static_cast<uint32_t>(Curve3D | CurveSurface3D) : 0u;
  case 2:
    return diagram3D ? static_cast<uint32_t>(CurveHasCuts) : 0u;
  case 3:
    if (!curve->IsGrid())
      return Curve3D;
    return diagram3D ? Curve3D | CurveSurface3D : CurveHasCuts | Curve3D;
  default:
    return 0;
  }
}

SymbolChoice SymbolChoiceOf(int16_t code) {
  SymbolChoice c;
  c.drawn = code > 0;
  const int m = std::abs(static_cast<int>(code));
  if (m >= 32) {
    c.button = kSymbolCharButton;
    c.character = m;
    return c;
  }
  int shape = m;
  if (m >= 11 && m <= 20) {
    shape = m - 10;
    c.filled = true;
  }
  c.button = 0; // any code without a button shows the circle
  for (int i = 0; i < kSymbolShapeButtons; ++i)
    if (kSymbolShapeCodes[i] == shape)
      c.button = i;
  return c;
}

int16_t SymbolCodeOf(const SymbolChoice &choice) {
  int code = 0;
  if (choice.button == kSymbolCharButton) {
    code = choice.character;
  } else if (choice.button >= 0 && choice.button < kSymbolShapeButtons) {
    code = kSymbolShapeCodes[choice.button];
    if (choice.filled && code <= 10)
      code += 10;
  }
  if (!choice.drawn)
    return static_cast<int16_t>(-code);
  return static_cast<int16_t>(code == 0 ? 4 : code);
}

namespace {

// The length of the UTF-8 character at p (1 for a byte that starts none).
int CharLength(const unsigned char *p) {
  if (*p >= 0xF0)
    return 4;
  if (*p >= 0xE0)
    return 3;
  if (*p >= 0xC0)
    return 2;
  return 1;
}

// The code of the single character that text is, -1 when it is not one.
int SingleCharacter(const unsigned char *p, size_t n) {
  if (n == 0)
    return -1;
  const int len = CharLength(p);
  if (static_cast<size_t>(len) != n)
    return -1;
  if (len == 1)
    return *p;
  // The symbol font of the diagram draws one byte; a character beyond Latin-1 has no code.
  const int code = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
  return len == 2 && code < 256 ? code : -1;
}

} // namespace

int SymbolCharacterCode(const char *text) {
  // At most eight characters are read, as the field holds no more.
  char buffer[9] = {};
  std::strncpy(buffer, text ? text : "", 8);
  const auto *p = reinterpret_cast<const unsigned char *>(buffer);
  const size_t n = std::strlen(buffer);
  int code = -1;
  if (n >= 3 && p[0] == '"' && p[n - 1] == '"') {
    code = SingleCharacter(p + 1, n - 2);
  } else {
    char *end = nullptr;
    const long number = std::strtol(buffer, &end, 10);
    if (n > 0 && end && *end == 0 && end != buffer)
      code = number > 32767 ? -1 : static_cast<int>(number);
    else
      code = SingleCharacter(p, n);
  }
  return code < 32 ? -1 : code;
}

void SymbolCharacterText(int code, char *out, int room) {
  if (code < 128)
    std::snprintf(out, room, "\"%c\"", static_cast<char>(code));
  else if (code < 256)
    std::snprintf(out, room, "\"%c%c\"", static_cast<char>(0xC0 | (code >> 6)),
                  static_cast<char>(0x80 | (code & 0x3F)));
  else
    std::snprintf(out, room, "%d", code);
}

double SpreadCutPosition(int k, int count) {
  return count > 1 ? k * (0.99999999999 / (count - 1)) : 0;
}
