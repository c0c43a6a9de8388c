// Reading the codes of rich texts: comments, brackets, code numbers and arrow arguments, the
// text style and the page points.

#include "base/text/expression_hooks.h"
#include "diagram/diagram.h"
#include "diagram/label_code.h"
#include "diagram/richtext/rich_text.h"

#include <cmath>
#include <numbers>

void TextStyle::Init() { *this = TextStyle(); }

void TextStyle::InitFromDiagram(const Diagram &diagram) {
  Init();
  color = diagram.labelColour;
  lineSpacing = diagram.lineSpacing;
}

void TextStyle::SetRelative(double px, double py) { x = px, y = py, absolute = 0; }

void TextStyle::SetAbsolute(double px, double py) { x = px, y = py, absolute = 1; }

void TextStyle::SetAngleDegrees(double degrees) { angle = degrees * std::numbers::pi / 180; }

void TextStyle::SetPaletteColor(const Diagram &diagram, int32_t n) {
  color = diagram.PaletteColor(n);
}

// Only exact matches count: low bits of 3 give 0, and so does a vertical part with several bits
// set, such as 0x60. Code 0x42 has h = 2 and v = 0x40, which gives 0x62.
int32_t AlignmentFromLabelCode(int32_t code) {
  const int32_t h = (code & 3) == 1 ? 1 : (code & 3) == 2 ? 2 : 0;
  const int32_t v = code & 0xE0;
  return h | (v == 0x20 ? 0x30 : v == 0x40 ? 0x60 : v == 0x80 ? 0x40 : 0);
}

void PagePoint::Resolve(const Diagram &diagram) {
  if (absolute)
    return;
  x = x * diagram.width + diagram.x;
  y = y * diagram.height + diagram.y;
  // Marks the point as converted, so a second call returns early instead of scaling again. With
  // width 200 and x 50, a fraction of 0.5 becomes 150.
  absolute = 1;
}

const char *SkipComments(const char *text) {
  if (!text)
    return text;
  // Loops because several comments may follow one another. They do not nest: the first "\}" ends
  // one, and an unclosed comment swallows the rest, leaving the result at the terminating zero.
  while (text[0] == '\\' && text[1] == '{') {
    const char *p = text + 2;
    while (*p && !(p[0] == '\\' && p[1] == '}'))
      ++p;
    text = *p ? p + 2 : p;
  }
  return text;
}

bool IsCommentOnly(const char *text) { return !text || !*SkipComments(text); }

const char *FindClosing(const char *p, char open) {
  if (!p)
    return nullptr;
  if (open == ',') {
    while (*p && *p != ',')
      ++p;
    return *p ? p : nullptr;
  }
  const char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : '>';
  // Depth starts at 1 for the bracket before p. In "a(b)c)" the inner pair goes to 2 and back, so
  // the last bracket is returned.
  int depth = 1;
  for (; *p; ++p) {
    if (*p == open)
      ++depth;
    else if (*p == close && --depth == 0)
      return p;
  }
  return nullptr;
}

namespace {

// Evaluates the expression [begin, end); false when it fails or the text is empty.
bool EvalPart(const char *begin, const char *end, ScriptEnv *env, double &value) {
  while (begin < end && (*begin == ' ' || *begin == '\t'))
    ++begin;
  if (begin == end)
    return false;
  // A local takes the result, so value keeps its old content on failure.
  double d = 0;
  if (EvaluateExpressionText(begin, env, &d, -static_cast<int32_t>(end - begin)))
    return false;
  value = d;
  return true;
}

} // namespace

int32_t ReadCodeNumber(const char *&cursor, bool allowNegative, ScriptEnv *env, double *out) {
  const char *p = cursor;
  double v = 0;
  if (*p == '(') {
    const char *close = FindClosing(p + 1, '(');
    if (!close)
      return kNoCodeNumber;
    // Moved before evaluating, so a closed parenthesis is consumed even when its expression fails.
    cursor = close + 1;
    if (!EvalPart(p + 1, close, env, v) || !std::isfinite(v))
      return kNoCodeNumber;
  } else {
    const bool negative = allowNegative && *p == '-';
    if (negative)
      ++p;
    if (*p < '0' || *p > '9')
      return kNoCodeNumber;
    for (; *p >= '0' && *p <= '9'; ++p)
      v = v * 10 + (*p - '0');
    // The point is consumed even without digits after it, while ".5" was already refused above.
    // "3.25" adds 2 * 0.1 and 5 * 0.01 to 3.
    if (*p == '.') {
      double scale = 0.1;
      for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10)
        v += (*p - '0') * scale;
    }
    cursor = p;
    if (negative)
      v = -v;
  }
  if (out) {
    *out = v;
    return 1;
  }
  const double t = std::trunc(v);
  // Compared as doubles before the cast, because converting an out-of-range double to int32_t is
  // undefined.
  if (t >= static_cast<double>(kNoCodeNumber) || t < -static_cast<double>(kNoCodeNumber))
    return kNoCodeNumber;
  return static_cast<int32_t>(t);
}

bool ReadArrowArgs(double out[3], const char *&cursor, ScriptEnv *env) {
  out[0] = 3, out[1] = 0, out[2] = 0;
  if (*cursor != '(')
    return false;
  const char *close = FindClosing(cursor + 1, '(');
  if (!close)
    return false;
  const char *p = cursor + 1;
  cursor = close + 1;
  // Running up to p == close lets an empty last part count: "(5,,2)" gives 5, 0, 2 and "()" keeps
  // the defaults. Parts after the third are ignored.
  for (int i = 0; i < 3 && p <= close; ++i) {
    // The part ends at the next ',' outside parentheses.
    const char *end = p;
    for (int depth = 0; end < close && (depth > 0 || *end != ','); ++end)
      depth += *end == '(' ? 1 : *end == ')' ? -1 : 0;
    const char *q = p;
    while (q < end && (*q == ' ' || *q == '\t'))
      ++q;
    // Blank parts must be skipped here, since EvalPart reports them as failures. After a false
    // return, out may already hold some new values.
    if (q < end && (!EvalPart(q, end, env, out[i]) || !std::isfinite(out[i])))
      return false;
    p = end + 1;
  }
  return true;
}
