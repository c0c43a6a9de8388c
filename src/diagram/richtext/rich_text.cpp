// Measuring and drawing rich texts through the diagram's drawing services. Positions are kept
// in page units here and every run is placed explicitly, so baseline shifts are summed exactly
// and '.' returns to the baseline without rounding drift.

#include "diagram/richtext/rich_text.h"

#include "base/text/number_routines.h"
#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int kRunChars = 127;
// Repeated size codes from files must not ask for giant or vanishing fonts.
constexpr double kMinRelativeSize = 1.0 / 64, kMaxRelativeSize = 64;
constexpr uint32_t kAllStyles = 1 | 2 | 4 | 8;
// The charset kinds of the drawing services.
constexpr int32_t kNormalSet = 1, kGreekSet = 2;

// Windows-1253 codes of the upper-case Greek letters for A..Z.
constexpr unsigned char kGreek[26] = {0xC1, 0xC2, 0xD7, 0xC4, 0xC5, 0xD6, 0xC3, 0xC7, 0xC9,
                                      0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xD9, 0xD0, 0xC8, 0xD1,
                                      0xD3, 0xD4, 0xD5, 0xCD, 0xD9, 0xCE, 0xD8, 0xC6};

// The symbols after "\m" as UTF-8 (their Windows-1252 codes are the same characters).
const char *SymbolOf(char c) {
  switch (c) {
  case '+':
    return "\xC2\xB1";
  case 'x':
    return "\xC3\x97";
  case '%':
    return "\xE2\x80\xB0";
  case '*':
    return "\xE2\x80\xA2";
  case '-':
    return "\xE2\x80\x93";
  case '<':
    return "\xC2\xAB";
  case '>':
    return "\xC2\xBB";
  case '.':
    return "\xC2\xB7";
  case '/':
    return "\xC3\xB7";
  case '[':
    return "\xE2\x80\xB9";
  case ']':
    return "\xE2\x80\xBA";
  case '2':
    return "\xC2\xBD";
  case '4':
    return "\xC2\xBC";
  case 'o':
    return "\xC3\xB8";
  case 'O':
    return "\xC3\x98";
  default:
    // Null makes NextToken drop the "\m" alone, so the character after it is read again as
    // ordinary input.
    return nullptr;
  }
}

// Bytes of the UTF-8 character at p (1 for a stray byte).
int CharBytes(const char *p) {
  // The lead byte proposes a length and the continuation bytes must confirm it. The terminator is
  // no continuation byte, so a sequence cut off by the end of the text counts as one byte.
  const auto c = static_cast<unsigned char>(*p);
  const int n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
  for (int i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
      return 1;
  return n;
}

enum class Tok {
  End,
  Char,      // bytes [text, text + bytes)
  Greek,     // a Windows-1253 code
  Break,     // new line
  Style,     // code: b i k u
  Size,      // code: + - . ^ v _ ~ s ,
  Align,     // a N
  VAlign,    // A N
  Palette,   // c N
  Colour,    // C N
  Spacing,   // l N
  Direction, // / [N]
  Arrow,     // > (f, dx, dy)
};

// Which fields count depends on kind. text points into the source string or to a symbol literal
// and is not owned.
struct Token {
  Tok kind = Tok::End;
  const char *text = nullptr;
  int bytes = 0;
  char code = 0;
  unsigned char greek = 0;
  bool hasNumber = false;
  double number = 0;
  double arrow[3] = {3, 0, 0};
};

Token Plain(const char *text, int bytes) {
  Token t;
  t.kind = Tok::Char;
  t.text = text;
  t.bytes = bytes;
  return t;
}

Token Code(Tok kind, char code) {
  Token t;
  t.kind = kind;
  t.code = code;
  return t;
}

// The next drawable piece or code of a rich text; comments, separators and unknown codes are
// stepped over.
Token NextToken(const char *&p, ScriptEnv *env) {
  for (;;) {
    const char c = *p;
    if (!c)
      return {};
    if (c == '\r' || c == '\n') {
      ++p;
      if ((*p == '\r' || *p == '\n') && *p != c)
        ++p;
      return Code(Tok::Break, 'n');
    }
    // A backspace introduces a second, smaller code set, translated here so that later steps see
    // the backslash forms.
    if (c == '\b') {
      const char n = p[1];
      if (!n) {
        ++p;
        continue;
      }
      p += 2;
      switch (n) {
      case '1':
        return Code(Tok::Size, '.');
      case '2':
        return Code(Tok::Size, '-');
      case '3':
        return Code(Tok::Size, '+');
      case '6':
        return Code(Tok::Size, 's');
      case '7':
        return Code(Tok::Size, ',');
      case 'n':
        return Code(Tok::Break, 'n');
      default:
        // p already stands behind the first byte of the unknown character; skipping the rest keeps
        // stray continuation bytes from being drawn.
        p += CharBytes(p - 1) - 1;
        continue;
      }
    }
    if (c != '\\') {
      const int n = CharBytes(p);
      const Token t = Plain(p, n);
      p += n;
      return t;
    }
    const char n = p[1];
    if (!n) {
      ++p;
      continue;
    }
    if (n == '\\') {
      const Token t = Plain(p, 1);
      p += 2;
      return t;
    }
    if (n == '{') {
      p = SkipComments(p);
      continue;
    }
    p += 2;
    switch (n) {
    case 'b':
    case 'i':
    case 'k':
    case 'u':
      return Code(Tok::Style, n);
    case '+':
    case '-':
    case '.':
    case '^':
    case 'v':
    case '_':
    case '~':
    case 's':
    case ',':
      return Code(Tok::Size, n);
    case 'n':
      return Code(Tok::Break, n);
    case 'g':
      // Lower case lies 0x20 above the upper-case code: A gives 0xC1, a gives 0xE1. Without a
      // letter the "\g" is dropped.
      if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        Token t = Code(Tok::Greek, n);
        t.greek =
            static_cast<unsigned char>(*p <= 'Z' ? kGreek[*p - 'A'] : kGreek[*p - 'a'] + 0x20);
        ++p;
        return t;
      }
      continue;
    case 'm':
      if (const char *s = *p ? SymbolOf(*p) : nullptr) {
        ++p;
        return Plain(s, static_cast<int>(std::strlen(s)));
      }
      continue;
    case 'a':
    case 'A':
    case 'c':
    case 'C':
    case 'l':
    case '/': {
      Token t = Code(n == 'a'   ? Tok::Align
                     : n == 'A' ? Tok::VAlign
                     : n == 'c' ? Tok::Palette
                     : n == 'C' ? Tok::Colour
                     : n == 'l' ? Tok::Spacing
                                : Tok::Direction,
                     n);
      t.hasNumber = ReadCodeNumber(p, n == '/', env, &t.number) == 1;
      // A direction code counts even without a number, meaning back to the style's angle; the
      // others are dropped without one.
      if (t.hasNumber || n == '/')
        return t;
      continue;
    }
    case '>': {
      Token t = Code(Tok::Arrow, n);
      if (ReadArrowArgs(t.arrow, p, env))
        return t;
      continue;
    }
    default:
      p += CharBytes(p - 1) - 1; // an unknown code goes with its backslash
      continue;
    }
  }
}

double ClampRelative(double r) { return std::clamp(r, kMinRelativeSize, kMaxRelativeSize); }

// The step factor of the size codes: below 1 (a stored value outside (0, 1] acts as 0.8).
double StepFactor(const Diagram &d) { return d.supSize > 0 && d.supSize <= 1 ? d.supSize : 0.8; }

// A negative factor is allowed and turns raising into lowering; a non-finite one falls back to
// 0.45.
double ShiftFactor(const Diagram &d) {
  return std::isfinite(d.supShift) ? std::clamp(d.supShift, -4.0, 4.0) : 0.45;
}

// Relative size and baseline shift (in text heights) after a size code.
void ApplySizeCode(const Diagram &d, char code, double &rel, double &shift) {
  // The shift is taken at the size before the change, and the opposite code divides by the step to
  // take back the same amount. With step 0.8 and factor 0.45, '^' gives shift 0.45 and size 0.8;
  // 'v' then subtracts 0.8 * 0.45 / 0.8 = 0.45 and returns to size 1.
  const double step = StepFactor(d), sf = ShiftFactor(d);
  switch (code) {
  case '+':
    rel = ClampRelative(rel / step);
    break;
  case '-':
    rel = ClampRelative(rel * step);
    break;
  case '.':
    rel = 1, shift = 0;
    break;
  case '^':
    shift += rel * sf, rel = ClampRelative(rel * step);
    break;
  case 'v':
    shift -= rel * sf / step, rel = ClampRelative(rel / step);
    break;
  case '_':
    shift -= rel * sf, rel = ClampRelative(rel * step);
    break;
  case '~':
    shift += rel * sf / step, rel = ClampRelative(rel / step);
    break;
  case 's':
    shift += rel * sf;
    break;
  case ',':
    shift -= rel * sf;
    break;
  default:
    break;
  }
}

uint32_t StyleBit(char code) { return code == 'b' ? 1 : code == 'i' ? 2 : code == 'k' ? 4 : 8; }

// The range test precedes the cast, which would be undefined for huge values. NaN fails it too and
// gives 3, a line with a head at its start.
int32_t ArrowFlags(double f) { return f >= 0 && f < 65536 ? static_cast<int32_t>(f) : 3; }

// The number of an alignment code as an integer, clamped first: the code may hold any number.
int32_t AlignNumber(double v) {
  int32_t n = 0;
  DoubleToInt(v, n);
  return n;
}

// Measures lines: widths of runs at the given size and styles, arrows, direction changes.
struct LineMeasure {
  double width = 0;    // of the first line, or the widest
  int32_t align = -1;  // the last alignment code of the first line (-1 none)
  int32_t valign = -1; // the last vertical alignment code of the first line
};

LineMeasure MeasureLines(Diagram &d, const char *p, bool allLines, double baseSize, double rel,
                         uint32_t styles) {
  // This must stay in step with the painter: a code that changes widths there has to be handled
  // here too, or centred and end-aligned lines are misplaced. rel and styles are copies, so the
  // caller's values survive, but the diagram's font settings are changed.
  LineMeasure m;
  ScriptEnv *env = static_cast<ScriptEnv *>(d.environment);
  char run[kRunChars * 4 + 1];
  int bytes = 0, chars = 0;
  double shift = 0, line = 0;
  bool firstLine = true;
  auto measure = [&](const char *text, int32_t charset) {
    d.ScaleFontHeight(baseSize * rel);
    // Styles are cleared before the wanted ones are switched on, or those of the previous run
    // would stay active.
    d.SetFontStyle(kAllStyles, 0);
    d.SetFontStyle(styles, 1);
    d.SetCharset(charset);
    line += d.TextWidth(text);
  };
  auto flush = [&] {
    if (!bytes)
      return;
    run[bytes] = 0;
    measure(run, kNormalSet);
    bytes = chars = 0;
  };
  auto endLine = [&] {
    flush();
    m.width = std::max(m.width, line);
    line = 0;
    firstLine = false;
  };
  for (Token t = NextToken(p, env); t.kind != Tok::End; t = NextToken(p, env)) {
    switch (t.kind) {
    case Tok::Char:
      if (chars == kRunChars)
        flush();
      std::memcpy(run + bytes, t.text, static_cast<size_t>(t.bytes));
      bytes += t.bytes, ++chars;
      break;
    case Tok::Greek: {
      flush();
      // The Greek code travels as the two-byte UTF-8 form of the same number, and the charset
      // tells how to read it: 0xC1 becomes 0xC3 0x81.
      const char g[3] = {static_cast<char>(0xC0 | (t.greek >> 6)),
                         static_cast<char>(0x80 | (t.greek & 0x3F)), 0};
      measure(g, kGreekSet);
      break;
    }
    case Tok::Break:
      endLine();
      if (!allLines)
        return m;
      break;
    case Tok::Style:
      flush();
      styles ^= StyleBit(t.code);
      break;
    case Tok::Size:
      flush();
      ApplySizeCode(d, t.code, rel, shift);
      break;
    case Tok::Align:
      if (firstLine)
        m.align = AlignNumber(t.number) & 15;
      break;
    case Tok::VAlign:
      if (firstLine)
        m.valign = (AlignNumber(t.number) & 7) << 4;
      break;
    case Tok::Direction:
      // A line measured for placement ends where the text turns, because alignment shifts along
      // one direction. With allLines the turn is ignored and widths keep adding up.
      if (!allLines) {
        flush();
        m.width = std::max(m.width, line);
        return m;
      }
      break;
    case Tok::Arrow: {
      const int32_t f = ArrowFlags(t.arrow[0]);
      if (f & 8)
        break;
      flush();
      const double aspect = d.WindowAspect();
      // Text heights are page y units and are divided by the aspect to join a sum in page x units;
      // with flag 16 the argument is added as it stands.
      line += (f & 16) ? t.arrow[1] : t.arrow[1] * d.lineHeight * baseSize * rel / aspect;
      break;
    }
    default:
      break;
    }
  }
  endLine();
  return m;
}

// Draws one rich text; keeps the pen point in page units.
class RichTextPainter {
public:
  // Unusable style numbers are replaced first: size and spacing by 1, the angle by 0. The style is
  // held by reference and must outlive the painter.
  RichTextPainter(Diagram &d, const TextStyle &style)
      : d_(d), style_(style), env_(static_cast<ScriptEnv *>(d.environment)) {
    aspect_ = d.WindowAspect();
    if (!(aspect_ > 0) || !std::isfinite(aspect_))
      aspect_ = 1;
    h_ = d.lineHeight;
    base_ = std::isfinite(style.size) && style.size > 0 ? style.size : 1;
    spacing_ = std::isfinite(style.lineSpacing) ? style.lineSpacing : 1;
    align_ = style.align;
    SetAngle(std::isfinite(style.angle) ? style.angle : 0);
  }

  bool Draw(const char *text, PageRect &box) {
    PagePoint anchor{style_.x, style_.y, static_cast<uint8_t>(style_.absolute ? 1 : 0)};
    anchor.Resolve(d_);
    if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y))
      return false;
    lineX_ = anchor.x, lineY_ = anchor.y;

    // The first line is measured before drawing, because an alignment code counts for its whole
    // line wherever it stands before a change of direction.
    const LineMeasure first = MeasureLines(d_, text, false, base_, rel_, styles_);
    if (first.valign >= 0)
      align_ = (align_ & ~TextAlignVerticalMask) | first.valign;
    const double blockLines = d_.TextBlockHeight(text) * spacing_;
    double v = 0;
    // v is the drop of the first baseline below the anchor, in text heights. For 0x60, three lines
    // at spacing 1 have blockLines 2 and v = -0.625: the top lies 0.625 + 0.75 = 1.375 above the
    // anchor, the last baseline 2 - 0.625 = 1.375 below.
    switch (align_ & TextAlignVerticalMask) {
    case 0x10:
      v = -0.13;
      break;
    case 0x20:
      v = 0.3;
      break;
    case 0x30:
    case 0x70:
      v = 0.75;
      break;
    case 0x40:
      v = -blockLines;
      break;
    case 0x50:
      v = -0.13 - blockLines;
      break;
    case 0x60:
      v = (0.75 - blockLines) / 2;
      break;
    default:
      break;
    }
    Across(lineX_, lineY_, -v * h_ * base_);
    StartLine(first);

    // Codes that change font, colour or position flush first, so the collected characters are
    // drawn with the state they were read under.
    for (const char *p = text;;) {
      const Token t = NextToken(p, env_);
      if (t.kind == Tok::End)
        break;
      switch (t.kind) {
      case Tok::Char:
        if (chars_ == kRunChars)
          Flush();
        std::memcpy(run_ + bytes_, t.text, static_cast<size_t>(t.bytes));
        bytes_ += t.bytes, ++chars_;
        break;
      case Tok::Greek: {
        Flush();
        const char g[3] = {static_cast<char>(0xC0 | (t.greek >> 6)),
                           static_cast<char>(0x80 | (t.greek & 0x3F)), 0};
        DrawRun(g, kGreekSet);
        break;
      }
      case Tok::Break:
        Flush();
        if (spacing_ == 0)
          return drawn_;
        NewLine(p);
        break;
      case Tok::Style:
        Flush();
        styles_ ^= StyleBit(t.code);
        break;
      case Tok::Size:
        Flush();
        ApplySizeCode(d_, t.code, rel_, shift_);
        break;
      case Tok::Align:
        // StartLine has already placed this line; the value stored here carries over to following
        // lines without an alignment code of their own.
        align_ = (align_ & ~15) | (AlignNumber(t.number) & 15);
        break;
      case Tok::VAlign:
        align_ = (align_ & ~TextAlignVerticalMask) | ((AlignNumber(t.number) & 7) << 4);
        break;
      case Tok::Palette:
        Flush();
        if (t.number >= 1 && t.number < 65536)
          d_.SetPenColor(d_.PaletteColor(static_cast<int32_t>(t.number)));
        break;
      case Tok::Colour:
        Flush();
        // Values up to 4294967295 do not fit int32_t, hence the step through uint32_t. The mask
        // keeps the low 24 bits: 4278190335 (0xFF0000FF) gives 255.
        if (t.number >= 0 && t.number < 4294967296.0)
          d_.SetPenColor(static_cast<int32_t>(static_cast<uint32_t>(t.number) & 0xFFFFFF));
        break;
      case Tok::Spacing:
        // Relative to the style's spacing, not to the previous code: "\l2" followed by "\l3" gives
        // three times the style's value, not six.
        spacing_ = t.number * (std::isfinite(style_.lineSpacing) ? style_.lineSpacing : 1);
        break;
      case Tok::Direction:
        Flush();
        SetAngle(t.hasNumber ? t.number * std::numbers::pi / 180
                             : (std::isfinite(style_.angle) ? style_.angle : 0));
        break;
      case Tok::Arrow:
        Flush();
        Arrow(t.arrow);
        break;
      default:
        break;
      }
    }
    Flush();
    box = box_;
    return drawn_;
  }

private:
  void SetAngle(double a) {
    angle_ = std::fmod(a, 2 * std::numbers::pi);
    cos_ = std::cos(angle_), sin_ = std::sin(angle_);
    d_.SetTextAngle(angle_);
  }
  // Moves (x, y) by l (page y units) along the text direction, or across it (up).
  void Along(double &x, double &y, double l) const { x += cos_ * l / aspect_, y += sin_ * l; }
  void Across(double &x, double &y, double l) const { x -= sin_ * l / aspect_, y += cos_ * l; }

  double Size() const { return base_ * rel_; }

  // Places the pen at the line start, moved back for centred and right-aligned lines.
  void StartLine(const LineMeasure &m) {
    if (m.align >= 0)
      align_ = (align_ & ~15) | m.align;
    penX_ = lineX_, penY_ = lineY_;
    const int32_t h = align_ & TextAlignHorizontalMask;
    // The width is in page x units while Along expects y units, hence the factor aspect_. Centred
    // lines go back by half the width, end-aligned ones by the full width.
    if (h == TextAlignCentre || h == TextAlignEnd)
      Along(penX_, penY_, -m.width * aspect_ / (h == TextAlignCentre ? 2 : 1));
  }

  void NewLine(const char *rest) {
    double dx = 0, dy = 0;
    // The step uses the size and spacing in force at the break. It starts from zero so that a flag
    // can drop one component: steeper than about 25 degrees the vertical one, flatter than about
    // 65 degrees the horizontal one.
    Across(dx, dy, -h_ * Size() * spacing_);
    if ((align_ & TextSteepBreaksAcross) && std::abs(sin_) > 0.4226)
      dy = 0;
    if ((align_ & TextFlatBreaksDown) && std::abs(cos_) > 0.4226)
      dx = 0;
    lineX_ += dx, lineY_ += dy;
    StartLine(MeasureLines(d_, rest, false, base_, rel_, styles_));
  }

  void Flush() {
    if (!bytes_)
      return;
    run_[bytes_] = 0;
    DrawRun(run_, kNormalSet);
    bytes_ = chars_ = 0;
  }

  void DrawRun(const char *text, int32_t charset) {
    d_.ScaleFontHeight(Size());
    d_.SetFontStyle(kAllStyles, 0);
    d_.SetFontStyle(styles_, 1);
    d_.SetCharset(charset);
    double x = penX_, y = penY_;
    // shift_ already contains the relative sizes, so it is scaled by base_ and not by Size(). It
    // goes into a copy, leaving the pen on the baseline.
    Across(x, y, shift_ * h_ * base_);
    d_.SetTextStart(x, y);
    d_.DrawText(text);
    const double w = d_.TextWidth(text);
    double ex = x, ey = y;
    Along(ex, ey, w * aspect_);
    // Both ends are taken on the baseline and again 0.75 text heights above it, so the box also
    // encloses rotated runs.
    Include(x, y);
    Include(ex, ey);
    const double top = 0.75 * h_ * Size();
    Across(x, y, top);
    Across(ex, ey, top);
    Include(x, y);
    Include(ex, ey);
    Along(penX_, penY_, w * aspect_);
    drawn_ = true;
    d_.SetCharset(kNormalSet);
  }

  void Include(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y))
      return;
    if (boxEmpty_)
      box_ = PageRect::FromPoint(x, y), boxEmpty_ = false;
    else
      box_.Include(x, y);
  }

  void Arrow(const double args[3]) {
    const int32_t f = ArrowFlags(args[0]);
    double sx = penX_, sy = penY_;
    Across(sx, sy, shift_ * h_ * base_);
    const double cx = sx, cy = sy; // where the command stood
    if (f & 64)
      Across(sx, sy, h_);
    double vx = 0, vy = 0; // the line, page units
    // With flag 16 the vector is in page units and ignores the text angle; otherwise it is in text
    // heights and turns with the text.
    if (f & 16) {
      vx = args[1], vy = args[2];
    } else {
      Along(vx, vy, args[1] * h_ * Size());
      Across(vx, vy, args[2] * h_ * Size());
    }
    // Length and direction in page y units, the same measure in both directions.
    const double lx = vx * aspect_, len = std::hypot(lx, vy);
    // Bits 7 to 15 hold the gap before the line in half character widths: flags 515 give (515 >>
    // 7) & 511 = 4, so two widths, and 515 & 7 = 3 for line and start head.
    const double gap = ((f >> 7) & 511) * 0.5 * d_.charWidth * Size() * aspect_;
    double ex = sx + vx, ey = sy + vy;
    // A vector of zero length or shorter than the gap draws nothing, but it can still move the pen
    // below.
    if (std::isfinite(len) && len > 0 && len >= gap) {
      const double ux = lx / len, uy = vy / len;
      sx += ux * gap / aspect_, sy += uy * gap;
      if (f & 7) {
        double w = d_.framePenWidth;
        // Arrows sized with the text get a pen that follows the relative size and is 1.3 times
        // wider in bold.
        if (!(f & 16))
          w *= rel_ * ((styles_ & 1) ? 1.3 : 1);
        d_.SetLineWidth(w);
      }
      if (f & 1) {
        d_.MoveTo(sx, sy);
        d_.LineTo(ex, ey);
      }
      const bool filled = !(f & 32);
      if (filled && (f & 6))
        d_.BrushFromPen(); // heads in the text colour
      if (f & 2)
        d_.DrawArrowHead(sx, sy, ex - sx, ey - sy, 120 * Size(), filled ? 1 : 0);
      if (f & 4)
        d_.DrawArrowHead(ex, ey, sx - ex, sy - ey, 120 * Size(), filled ? 1 : 0);
      if (f & 7) {
        Include(sx, sy);
        Include(ex, ey);
        drawn_ = true;
      }
    }
    // The difference to cx, cy holds the vector and the lift of flag 64, but not the baseline
    // shift, which DrawRun adds itself.
    if (!(f & 8) && std::isfinite(ex) && std::isfinite(ey)) {
      penX_ += ex - cx, penY_ += ey - cy;
    }
  }

  Diagram &d_;
  const TextStyle &style_;
  ScriptEnv *env_;
  double aspect_ = 1, h_ = 0, base_ = 1, rel_ = 1, shift_ = 0, spacing_ = 1;
  double angle_ = 0, cos_ = 1, sin_ = 0;
  int32_t align_ = 0;
  uint32_t styles_ = 0;
  // lineX_, lineY_ is the start of the current line before horizontal alignment, from which the
  // next break is reckoned; penX_, penY_ advances along the baseline.
  double lineX_ = 0, lineY_ = 0, penX_ = 0, penY_ = 0;
  char run_[kRunChars * 4 + 1];
  int bytes_ = 0, chars_ = 0;
  PageRect box_;
  bool boxEmpty_ = true;
  bool drawn_ = false;
};

} // namespace

// Colour -5 draws nothing and -1 keeps the current pen colour. box is cleared first, so it comes
// back empty when nothing is drawn.
bool Diagram::DrawRichText(const char *text, const TextStyle &style, bool collect, PageRect *box) {
  if (box)
    box->Clear();
  if (style.color == -5 || !text)
    return false;
  if (style.color != -1)
    SetPenColor(style.color);
  PageRect drawnBox;
  const bool drawn = RichTextPainter(*this, style).Draw(text, drawnBox);
  // The painter leaves the settings of its last run behind; they go back to fixed defaults, not to
  // what the caller had. Colour changes stay.
  ScaleFontHeight(1);
  SetTextAngle(0);
  SetFontStyle(kAllStyles, 0);
  SetCharset(kNormalSet);
  if (drawn) {
    if (box)
      *box = drawnBox;
    if (collect)
      extent.Union(drawnBox);
  }
  return drawn;
}

double Diagram::TextBlockHeight(const char *text) {
  if (!text)
    return 0;
  ScriptEnv *env = static_cast<ScriptEnv *>(environment);
  // Adds up how far the baseline descends, in text heights, and keeps the deepest point; a single
  // line gives 0. For "a\nb\l2\nc" the breaks add 1 and then 2, giving 3. The style's own spacing
  // is left to the caller.
  double sum = 0, largest = 0, factor = 1, rel = 1, shift = 0;
  for (const char *p = text;;) {
    const Token t = NextToken(p, env);
    if (t.kind == Tok::End)
      break;
    if (t.kind == Tok::Break) {
      sum += factor;
    } else if (t.kind == Tok::Spacing) {
      factor = t.number;
    } else if (t.kind == Tok::Size) {
      ApplySizeCode(*this, t.code, rel, shift);
    } else if (t.kind == Tok::Arrow) {
      const int32_t f = ArrowFlags(t.arrow[0]);
      // A positive offset lifts the text after the arrow and is therefore subtracted. Page units
      // are turned into line heights first; a zero line height counts as no move.
      if (!(f & 8) && t.arrow[2] != 0)
        sum -= (f & 16) ? (lineHeight > 0 ? t.arrow[2] / lineHeight : 0) : t.arrow[2] * rel;
    }
    largest = std::max(largest, sum);
  }
  return largest;
}

double Diagram::TextLineWidth(const char *text, bool allLines, double size) {
  if (!text)
    return 0;
  // The -1 reads the styles in force. Measuring starts from them and they are put back afterwards,
  // while the font stays at size base with the normal charset.
  const uint32_t styles = SetFontStyle(kAllStyles, -1);
  const double base = std::isfinite(size) && size > 0 ? size : 1;
  const double w = MeasureLines(*this, text, allLines, base, 1, styles).width;
  ScaleFontHeight(base);
  SetFontStyle(kAllStyles, 0);
  SetFontStyle(styles, 1);
  SetCharset(kNormalSet);
  return w;
}
