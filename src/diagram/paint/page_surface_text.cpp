// Text on the drawing layer: the font object built on demand from the base font, the height,
// the angle (0.1 degree steps), the style bits and the charset; drawing, measuring, raised and
// lowered text.

#include "diagram/paint/page_surface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform;

namespace {

// One point is 25.4 / 72 mm, and this is a tenth of it.
constexpr double kMmPerTenthPoint = 0.03527778;

// Characters of a UTF-8 text.
std::size_t CharCount(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts once.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

int TenthsOfDegree(double a) {
  return static_cast<int>(std::floor(a * 1800 / std::numbers::pi + 0.5));
}

} // namespace

// Rebuilds only when height, angle, style or charset differ from those last applied. A change of
// the base font is not compared here; SetBaseFont clears font_ for that.
void PageSurface::BuildFont() {
  if (font_ && appliedFontHeight_ == fontHeight_ && appliedTextAngle_ == textAngle_ &&
      appliedStyle_ == style_ && appliedCharset_ == charset_)
    return;
  LogFont lf = baseFont_;
  lf.escapement = lf.orientation = TenthsOfDegree(textAngle_);
  // A negative height asks for character height without internal leading. Height, weight, italic,
  // underline and strike-out of the base font are all replaced, so style_ alone decides the
  // styles.
  lf.height = -fontHeight_;
  lf.weight = (style_ & 1) ? 700 : 400;
  lf.italic = (style_ & 2) != 0;
  lf.underline = (style_ & 8) != 0;
  lf.strikeOut = (style_ & 4) != 0;
  lf.charSet = static_cast<uint8_t>(charset_);
  font_ = DescribeLogFont(lf);
  appliedFontHeight_ = fontHeight_;
  appliedTextAngle_ = textAngle_;
  appliedStyle_ = style_;
  appliedCharset_ = charset_;
  ++fontBuilds_;
  if (output_) {
    FlushLine();
    output_->SelectFont(*font_);
  }
  // The measuring context needs the same font, or widths would not match the drawn text.
  if (measuring_ && measuring_ != output_)
    measuring_->SelectFont(*font_);
}

// Text takes the pen's colour. The point {0, 0} has no effect, as MapPage made text start at the
// current position.
void PageSurface::DrawText(std::string_view text) {
  if (lineOutput_ <= 0 || !output_ || penColour_ == kNoColour)
    return;
  FlushLine();
  BuildFont();
  output_->SetTextColor(static_cast<Colour>(penColour_));
  output_->TextOut({0, 0}, text);
}

double PageSurface::TextWidth(std::string_view text) {
  if (penColour_ == kNoColour)
    return 0;
  if (output_) {
    BuildFont();
    const Size s = Measuring()->GetTextExtent(text);
    if (s.cx > 0 || text.empty())
      return s.cx / sx_;
  }
  // Without a context or a usable extent each character counts as 0.45 of the font height: 10
  // characters at height 20 with sx_ 900 give 0.1.
  return CharCount(text) * fontHeight_ * 0.45 / sx_;
}

bool PageSurface::SetFontSize(double scale, double points, PageFontMetrics *out) {
  // The base font's height is the lower limit, so 10 points with a base of 120 tenths still give
  // 12. On a reference height of 210 mm that is about 0.0202 of the page, or 12 pixels at sy_ 600.
  const double tenths = std::max(points * 10, static_cast<double>(baseFont_.height));
  fontSize_ = tenths * scale * kMmPerTenthPoint / referenceHeight_;
  const double h = std::floor(std::abs(fontSize_ * sy_) + 0.5);
  fontHeight_ = h >= 1 ? static_cast<int>(std::min(h, 100000.0)) : 1;
  // No context, no measuring: the caller gets estimates in proportion to the size, and false.
  if (!output_) {
    if (out) {
      const double s = fontSize_;
      *out = {s, 1.25 * s, 0.6 * s / aspect_, 0.15 * s, 0.1 * s};
    }
    return false;
  }
  BuildFont();
  const TextMetrics tm = Measuring()->GetTextMetrics();
  // The size the device really delivered replaces the requested one, and ScaleFontHeight and
  // ShiftBaseline work from it.
  fontSize_ = (tm.height - tm.internalLeading) / sy_;
  if (out) {
    out->charHeight = fontSize_;
    out->lineSpacing = (tm.height + tm.externalLeading) / sy_;
    if (penColour_ == kNoColour) {
      out->digitWidth = 0;
    } else {
      const Size s = Measuring()->GetTextExtent("0");
      out->digitWidth = s.cx > 0 ? s.cx / sx_ : fontHeight_ * 0.45 / sx_;
    }
    out->descent = tm.descent / sy_;
    out->internalLeading = tm.internalLeading / sy_;
  }
  return true;
}

// fontSize_ stays as it is, so factors do not add up and 1 brings back the full height. The result
// is the factor reached after rounding: 12 pixels times 0.7 become 8, which returns 0.667.
double PageSurface::ScaleFontHeight(double f) {
  const double a = std::abs(fontSize_ * sy_);
  if (a == 0)
    return f;
  const double h = std::floor(a * f + 0.5);
  fontHeight_ = h >= 1 ? static_cast<int>(std::min(h, 100000.0)) : 1;
  return fontHeight_ / a;
}

// Takes radians and snaps them to tenths of a degree. NaN and infinity leave the angle unchanged.
double PageSurface::SetTextAngle(double a) {
  if (std::isfinite(a) && a != textAngle_)
    textAngle_ = TenthsOfDegree(a) * std::numbers::pi / 1800;
  return textAngle_;
}

void PageSurface::ShiftBaseline(double f) {
  // Our metafile context reports its current position too, so every device takes this path.
  if (!output_)
    return;
  // Flushing moves the context's position, so it has to happen before the position is read.
  FlushLine();
  BuildFont();
  const double d = f * fontSize_;
  const Point p = output_->GetCurrentPosition();
  // The shift is at right angles to the baseline. At angle 0 with a 12 pixel font, f = 0.5 moves 6
  // pixels up, since device y grows downwards.
  const double dx = std::floor(std::sin(textAngle_) * d / aspect_ * sx_ + 0.5);
  const double dy = std::floor(std::cos(textAngle_) * d * sy_ + 0.5);
  if (!std::isfinite(dx) || !std::isfinite(dy))
    return;
  output_->MoveTo({p.x - static_cast<int>(std::clamp(dx, -1e6, 1e6)),
                   p.y - static_cast<int>(std::clamp(dy, -1e6, 1e6))});
}

// Op 0 clears the bits, 1 sets them, 2 flips them, and other values only ask. The result is what
// was set among these bits before.
uint32_t PageSurface::SetFontStyle(uint32_t bits, int op) {
  const uint32_t before = style_ & bits;
  if (op == 0)
    style_ &= ~bits;
  else if (op == 1)
    style_ |= bits;
  else if (op == 2)
    style_ ^= bits;
  return before;
}

// The returned code can be passed back to restore the charset; a kind outside 1 to 3 only asks.
int PageSurface::SetCharset(int kind) {
  const int previous = charset_ == 0                ? 1
                       : charset_ == GREEK_CHARSET  ? 2
                       : charset_ == SYMBOL_CHARSET ? 3
                                                    : 0;
  if (kind == 1)
    charset_ = 0;
  else if (kind == 2)
    charset_ = GREEK_CHARSET;
  else if (kind == 3)
    charset_ = SYMBOL_CHARSET;
  return previous;
}
