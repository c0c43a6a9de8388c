#pragma once
// Rich texts of diagrams: plain characters with backslash codes for size, raising and lowering,
// font style, colour, direction, alignment, line spacing, Greek and symbol characters, lines and
// arrows, and comments. Diagram::DrawRichText draws them; the helpers here read the codes.
// Numbers in parentheses are expressions evaluated without side effects, so texts read from
// files cannot run commands.

#include <cstdint>

class Diagram;
class ScriptEnv;

// Bits of TextStyle::align.
enum : int32_t {
  TextAlignStart = 0,
  TextAlignCentre = 1,
  TextAlignEnd = 2,
  TextAlignHorizontalMask = 3,
  TextSteepBreaksAcross = 4, // steep text: line breaks advance horizontally only
  TextFlatBreaksDown = 8,    // flat text: line breaks advance vertically only
  TextAlignVerticalMask = 0x70,
};

// Where and how a text is drawn.
struct TextStyle {
  double x = 0, y = 0;  // page coordinates when absolute, else fractions of the data area
  int32_t absolute = 0; // 1: page coordinates
  int32_t color = 0;    // -1 keeps the current colour; -5: the text is not drawn
  int32_t align = 0;
  double angle = 0; // radians
  double size = 1.0;
  double lineSpacing = 1.0; // line advance in text heights; 0 stops at the first break

  void Init();
  // Init with the diagram's label colour and line spacing.
  void InitFromDiagram(const Diagram &diagram);
  void SetRelative(double px, double py);
  void SetAbsolute(double px, double py);
  void SetAngleDegrees(double degrees);
  // Colour n (from 1) of the diagram's palette.
  void SetPaletteColor(const Diagram &diagram, int32_t n);
};

// The alignment bits of a data-label position code.
int32_t AlignmentFromLabelCode(int32_t code);

// A point that is either in page coordinates or relative to a diagram's data area.
struct PagePoint {
  double x = 0, y = 0;
  uint8_t absolute = 0;

  // Page coordinates of the point, resolved once.
  void Resolve(const Diagram &diagram);
  void Move(double dx, double dy) { x += dx, y += dy; }
};

// Position after the leading comments ("\{ ... \}") of text.
const char *SkipComments(const char *text);
// True for null, empty and comment-only texts.
bool IsCommentOnly(const char *text);
// The bracket that closes the one of kind open just before p ('(', '[', '{', '<'; only brackets
// of that kind nest); for ',' the next ','. Null when the text ends first.
const char *FindClosing(const char *p, char open);

// The largest value ReadCodeNumber returns; also its answer when there is no number.
inline constexpr int32_t kNoCodeNumber = 2147483647;

// Reads a code's number (digits with an optional decimal part, a leading '-' when allowed) or a
// parenthesised expression at cursor and moves the cursor past it. Without out the value is
// truncated to an integer (kNoCodeNumber when there is none, it fails or it is too large); with
// out the value is stored there and 1 returned. A parenthesis that is never closed is left
// unread.
int32_t ReadCodeNumber(const char *&cursor, bool allowNegative, ScriptEnv *env, double *out);

// Reads "(f, dx, dy)" at cursor; empty parts keep f = 3, dx = 0, dy = 0. False when the
// parenthesis or an expression is missing or fails (the cursor then stays unless the
// parenthesis was closed).
bool ReadArrowArgs(double out[3], const char *&cursor, ScriptEnv *env);
