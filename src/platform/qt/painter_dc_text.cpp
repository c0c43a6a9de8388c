// Text on the painter device context: fonts at device size, character sets, alignment,
// rotation, tabs and measuring.

#include "platform/qt/fonts.h"
#include "platform/qt/painter_dc.h"

#include <QFontMetricsF>

#include <cmath>
#include <numbers>

namespace platform::detail {

namespace {

// Turns one symbol-set code into its Unicode character: letters through the two alphabet tables,
// then the single codes of the switch, then the table for 0xA1 to 0xE5. A code found in none of
// them comes back unchanged, so digits stay digits.
char16_t SymbolChar(unsigned c) {
  static const char16_t upper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                     0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                     0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
  static const char16_t lower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                     0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                     0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
  // Indexed by code minus 0xA1, so the 0x45 entries must match the range check below: 0xE5 - 0xA1
  // = 0x44 is the last index.
  static const char16_t high[0x45] = {
      // 0xA1 .. 0xE5
      0x3D2,  0x2032, 0x2264, 0x2044, 0x221E, 0x192,  0x2663, 0x2666, 0x2665, 0x2660,
      0x2194, 0x2190, 0x2191, 0x2192, 0x2193, 0xB0,   0xB1,   0x2033, 0x2265, 0xD7,
      0x221D, 0x2202, 0x2022, 0xF7,   0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF,
      0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A,
      0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0xAE,
      0xA9,   0x2122, 0x220F, 0x221A, 0x22C5, 0xAC,   0x2227, 0x2228, 0x21D4, 0x21D0,
      0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0xAE,   0xA9,   0x2122, 0x2211};
  if (c >= 'A' && c <= 'Z')
    return upper[c - 'A'];
  if (c >= 'a' && c <= 'z')
    return lower[c - 'a'];
  switch (c) {
  case 0x22:
    return 0x2200;
  case 0x24:
    return 0x2203;
  case 0x27:
    return 0x220B;
  case 0x2A:
    return 0x2217;
  case 0x2D:
    return 0x2212;
  case 0x40:
    return 0x2245;
  case 0x5C:
    return 0x2234;
  case 0x5E:
    return 0x22A5;
  case 0x7E:
    return 0x223C;
  case 0xF1:
    return 0x232A;
  case 0xF2:
    return 0x222B;
  default:
    break;
  }
  if (c >= 0xA1 && c <= 0xE5)
    return high[c - 0xA1];
  return static_cast<char16_t>(c);
}

// The letters lie in the same order in both sets, so one offset serves: 0xE1 gives 0x391 + 0x20 =
// 0x3B1. 0xD2 is left out because it would land on 0x3A2, which Unicode leaves unassigned; it
// stays as it is.
char16_t GreekChar(unsigned c) {
  if (c >= 0xC1 && c <= 0xFE && c != 0xD2)
    return static_cast<char16_t>(0x391 + (c - 0xC1));
  switch (c) {
  case 0xA1:
    return 0x385;
  case 0xA2:
    return 0x386;
  case 0xAF:
    return 0x2015;
  case 0xB4:
    return 0x384;
  case 0xB8:
    return 0x388;
  case 0xB9:
    return 0x389;
  case 0xBA:
    return 0x38A;
  case 0xBC:
    return 0x38C;
  case 0xBE:
    return 0x38E;
  case 0xBF:
    return 0x38F;
  case 0xC0:
    return 0x390;
  default:
    return static_cast<char16_t>(c);
  }
}

// A string_view need not end in a zero byte, so the length is passed along. The bytes are read as
// UTF-8.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString MapCharset(const QString &text, int charset) {
  if (charset != SYMBOL_CHARSET && charset != GREEK_CHARSET)
    return text;
  QString out = text;
  for (QChar &ch : out) {
    const unsigned c = ch.unicode();
    // Codes from 0x100 up are Unicode already and stay. Each replacement is a single UTF-16 unit,
    // so the length of the text never changes.
    if (c < 0x100)
      ch = QChar(charset == SYMBOL_CHARSET ? SymbolChar(c) : GreekChar(c));
  }
  return out;
}

// A description with all these fields at their defaults gives the base font untouched. As soon as
// one differs, weight, italic, underline and strike-out all come from the description, while an
// empty face or a zero height still keeps the base's family or size.
QFont QFontOfDescription(const FontDescription &font, const QFont &base) {
  if (font.face.empty() && font.height == 0 && font.weight == 400 && !font.italic &&
      !font.underline && !font.strikeOut)
    return base;
  QFont f = base;
  if (!font.face.empty())
    f.setFamily(MapFace(QString::fromStdString(font.face)));
  // The sign chooses the meaning: -12 asks for characters 12 pixels high, +12 for a whole cell of
  // 12 pixels.
  if (font.height < 0) {
    f.setPixelSize(std::max(-font.height, 1));
  } else if (font.height > 0) {
    // A cell height: the character height is what is left without the internal leading.
    QFont probe = f;
    // Measuring at 1000 pixels keeps rounding out of the ratio. If the cell comes to 1200 there, a
    // height of 24 gives 24 * 1000 / 1200 = 20 pixels.
    probe.setPixelSize(1000);
    const QFontMetricsF fm(probe);
    const double cell = fm.ascent() + fm.descent();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.height * 1000 / cell))));
  }
  f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  return f;
}

// Text is drawn and measured with the result, so this has to run again after a change to s.font or
// to the vertical scale.
void CanvasState::RebuildFont() {
  FontDescription d = s.font;
  // Zero means the base font's size and must stay zero. Any other height keeps at least 1, so a
  // small scale can't turn it into that zero, and keeps its sign: -12 at scale 2 becomes -24.
  if (d.height != 0) {
    const long h = std::lround(std::abs(d.height) * std::abs(ScaleY()));
    d.height = static_cast<int>(std::max(1L, h)) * (d.height < 0 ? -1 : 1);
  }
  font = QFontOfDescription(d, baseFont);
}

} // namespace platform::detail

namespace platform {

using detail::CanvasState;
using detail::QColorOf;

namespace {

struct TextRun {
  QString text;
  QFontMetricsF fm;
};

// The metrics come from the device-size font on the painter's own device, so all widths and
// heights of a run are device pixels.
TextRun Prepare(CanvasState &st, std::string_view text) {
  return {detail::MapCharset(detail::ToQString(text), st.s.font.charset),
          QFontMetricsF(st.font, st.p.device())};
}

// Escapement counts tenths of a degree, counter-clockwise: 900 is text running straight up.
double Angle(const CanvasState &st) { return st.s.font.escapement / 10.0; }

// Draws one run with its reference point at device point ref, placed by the alignment; returns
// the advance in device pixels.
double DrawRun(CanvasState &st, QPointF ref, const QString &s, const QFontMetricsF &fm,
               unsigned align) {
  const double w = fm.horizontalAdvance(s);
  double dx = 0;
  // TA_CENTER includes the bit of TA_RIGHT, so it is compared as a whole and tested first;
  // otherwise centred text would be taken for right-aligned. TA_BASELINE and TA_BOTTOM below work
  // the same way.
  if ((align & TA_CENTER) == TA_CENTER)
    dx = -w / 2;
  else if (align & TA_RIGHT)
    dx = -w;
  // drawText places the baseline, so dy is the baseline's distance below the reference point. With
  // ascent 10 and descent 3 it is 10 for top, 0 for baseline and -3 for bottom alignment.
  double dy = fm.ascent();
  if ((align & TA_BASELINE) == TA_BASELINE)
    dy = 0;
  else if (align & TA_BOTTOM)
    dy = -fm.descent();
  st.p.save();
  // Text is painted plainly, whatever mix mode the painter was left in; the restore below brings
  // that mode back.
  st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  st.p.translate(ref);
  // Rotating after the translation turns the text about its reference point. QPainter turns
  // clockwise for positive angles, hence the minus sign.
  if (Angle(st) != 0)
    st.p.rotate(-Angle(st));
  // Filled in the rotated system, so the background turns with the text.
  if (st.s.bkMode == OPAQUE)
    st.p.fillRect(QRectF(dx, dy - fm.ascent(), w, fm.ascent() + fm.descent()), QColorOf(st.s.bk));
  st.p.setFont(st.font);
  st.p.setPen(QColorOf(st.s.text));
  st.p.drawText(QPointF(dx, dy), s);
  st.p.restore();
  return w;
}

// Steps along the text direction. Device y grows downwards, so the sine is subtracted: 50 pixels
// at 90 degrees end 50 pixels higher.
QPointF Advance(const CanvasState &st, QPointF from, double distance) {
  const double a = Angle(st) * std::numbers::pi / 180;
  return {from.x() + distance * std::cos(a), from.y() - distance * std::sin(a)};
}

// Device x of the tab stop after x (device, relative to the origin).
double NextTab(const CanvasState &st, double x, std::span<const int> stops, double defaultTab) {
  // No stop or a single one means evenly spaced tabs. With a step of 40, x = 40 moves on to 80,
  // not to itself. The lower limit of 1 prevents a division by zero.
  if (stops.size() <= 1) {
    const double step = stops.empty() ? defaultTab : std::max(1, st.DeviceLength(stops[0], false));
    return (std::floor(x / step) + 1) * step;
  }
  // Takes the first stop beyond x, so the stops have to be in ascending order.
  for (int stop : stops) {
    const double d = st.DeviceLength(stop, false);
    if (d > x)
      return d;
  }
  return x; // past the last stop: no move
}

} // namespace

void CanvasDC::TextOut(Point p, std::string_view text) {
  auto &st = *state_;
  // With TA_UPDATECP the text starts at the current position and p is ignored.
  const bool update = st.s.align & TA_UPDATECP;
  const QPointF ref = st.MapF(update ? st.s.pos : p);
  TextRun run = Prepare(st, text);
  const double w = DrawRun(st, ref, run.text, run.fm, st.s.align);
  if (update) {
    // Left-aligned text moves the position to its end, right-aligned text back to its start, and
    // centred text leaves it where it was.
    double move = w;
    if ((st.s.align & TA_CENTER) == TA_CENTER)
      move = 0;
    else if (st.s.align & TA_RIGHT)
      move = -w;
    st.s.pos = st.Unmap(Advance(st, ref, move));
  }
}

Size CanvasDC::TabbedTextOut(Point p, std::string_view text, std::span<const int> tabStops,
                             int tabOrigin) {
  auto &st = *state_;
  TextRun run = Prepare(st, text);
  const QStringList parts = run.text.split(QLatin1Char('\t'));
  // Tab stops count from this device x, which may differ from where the text starts.
  const double origin = st.MapF({tabOrigin, p.y}).x();
  const QPointF start = st.MapF(p);
  const double defaultTab = 8 * run.fm.averageCharWidth();
  double x = start.x();
  // Pieces are laid out left to right, so horizontal alignment is dropped; clearing TA_CENTER
  // clears the TA_RIGHT bit too. Only the vertical alignment reaches DrawRun.
  const unsigned align = (st.s.align & ~(TA_CENTER | TA_UPDATECP));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      const double next = origin + NextTab(st, x - origin, tabStops, defaultTab);
      // DrawRun fills the background behind the pieces only, so the gap a tab leaves is filled
      // here, at the same height as the text beside it.
      if (st.s.bkMode == OPAQUE && next > x) {
        double top = start.y();
        if ((align & TA_BASELINE) == TA_BASELINE)
          top -= run.fm.ascent();
        else if (align & TA_BOTTOM)
          top -= run.fm.height();
        st.p.fillRect(QRectF(x, top, next - x, run.fm.height()), QColorOf(st.s.bk));
      }
      x = next;
    }
    x += DrawRun(st, QPointF(x, start.y()), parts[i], run.fm, align);
  }
  // A flipped mapping has a negative scale, but a size must stay positive. The width is summed in
  // device pixels and rounded once, here.
  const double sx = std::abs(st.ScaleX());
  const double sy = std::abs(st.ScaleY());
  return {static_cast<int>(std::lround((x - start.x()) / sx)),
          static_cast<int>(std::lround(run.fm.height() / sy))};
}

// Follows the same steps as TabbedTextOut without drawing, with the tab origin at the start of the
// text; the widths agree when that call's tabOrigin equals p.x.
Size CanvasDC::GetTabbedTextExtent(std::string_view text, std::span<const int> tabStops) {
  auto &st = *state_;
  TextRun run = Prepare(st, text);
  const QStringList parts = run.text.split(QLatin1Char('\t'));
  const double defaultTab = 8 * run.fm.averageCharWidth();
  double x = 0;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0)
      x = NextTab(st, x, tabStops, defaultTab);
    x += run.fm.horizontalAdvance(parts[i]);
  }
  return {static_cast<int>(std::lround(x / std::abs(st.ScaleX()))),
          static_cast<int>(std::lround(run.fm.height() / std::abs(st.ScaleY())))};
}

int CanvasDC::DrawText(std::string_view text, Rect &rect, unsigned format) {
  auto &st = *state_;
  QString s = detail::MapCharset(detail::ToQString(text), st.s.font.charset);
  int flags = 0;
  flags |= (format & DT_CENTER)  ? Qt::AlignHCenter
           : (format & DT_RIGHT) ? Qt::AlignRight
                                 : Qt::AlignLeft;
  // Vertical centring and bottom alignment count for single-line text only; other text starts at
  // the top.
  if (format & DT_SINGLELINE)
    flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
             : (format & DT_BOTTOM) ? Qt::AlignBottom
                                    : Qt::AlignTop;
  else
    flags |= Qt::AlignTop;
  if (format & DT_WORDBREAK)
    flags |= Qt::TextWordWrap;
  if (format & DT_EXPANDTABS)
    flags |= Qt::TextExpandTabs;
  if (format & DT_SINGLELINE)
    flags |= Qt::TextSingleLine;
  // Without DT_NOPREFIX an ampersand is not shown but underlines the character after it.
  if (!(format & DT_NOPREFIX))
    flags |= Qt::TextShowMnemonic;
  const QFontMetricsF fm(st.font, st.p.device());
  const QRect box = st.MapRect(rect);
  const double sy = std::abs(st.ScaleY());
  // Shortened before measuring and drawing, so DT_CALCRECT reports the size of the text with its
  // ellipsis.
  if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE))
    s = fm.elidedText(s, Qt::ElideRight, box.width());
  // Only measures: the left and top of rect stay and nothing is drawn. Sizes are rounded up so
  // that the last pixel fits; a width of 42.3 from device x 10 ends at 53.
  if (format & DT_CALCRECT) {
    const QRectF r = fm.boundingRect(QRectF(box), flags, s);
    const Point end =
        st.Unmap(QPointF(box.left() + std::ceil(r.width()), box.top() + std::ceil(r.height())));
    rect.right = end.x;
    rect.bottom = end.y;
    return static_cast<int>(std::lround(std::ceil(r.height()) / sy));
  }
  QRectF bounds;
  st.p.save();
  st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The box narrows a selected clip region, or stands alone if none is selected. The restore below
  // undoes it.
  if (!(format & DT_NOCLIP))
    st.p.setClipRect(box, st.s.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
  if (st.s.bkMode == OPAQUE)
    st.p.fillRect(fm.boundingRect(QRectF(box), flags, s), QColorOf(st.s.bk));
  st.p.setFont(st.font);
  st.p.setPen(QColorOf(st.s.text));
  st.p.drawText(QRectF(box), flags, s, &bounds);
  st.p.restore();
  return static_cast<int>(std::lround(bounds.height() / sy));
}

// Measures at device size and divides by the scale: 100 pixels at scale 2 are 50 logical units.
// Tabs are not expanded here.
Size CanvasDC::GetTextExtent(std::string_view text) {
  auto &st = *state_;
  TextRun run = Prepare(st, text);
  return {static_cast<int>(std::lround(run.fm.horizontalAdvance(run.text) / std::abs(st.ScaleX()))),
          static_cast<int>(std::lround(run.fm.height() / std::abs(st.ScaleY())))};
}

TextMetrics CanvasDC::GetTextMetrics() {
  auto &st = *state_;
  const QFontMetricsF fm(st.font, st.p.device());
  const double sx = std::abs(st.ScaleX());
  const double sy = std::abs(st.ScaleY());
  auto v = [&](double d) { return static_cast<int>(std::lround(d / sy)); };
  TextMetrics tm;
  tm.ascent = v(fm.ascent());
  tm.descent = v(fm.descent());
  // Added from the rounded parts so that the three values always agree: 10.4 and 3.4 give 10 + 3 =
  // 13, where rounding the sum would give 14.
  tm.height = tm.ascent + tm.descent;
  // pixelSize is -1 for a font set in points, as the base font may be; the points are then
  // converted at 96 per inch, so 9 points make 12 pixels.
  const double em = st.font.pixelSize() > 0 ? st.font.pixelSize() : st.font.pointSizeF() * 96 / 72;
  // What the cell has beyond the character height, or 0 for a font whose cell is the smaller of
  // the two.
  tm.internalLeading = std::max(0, v(fm.ascent() + fm.descent() - em));
  tm.externalLeading = std::max(0, v(fm.leading()));
  tm.aveCharWidth = static_cast<int>(std::lround(fm.averageCharWidth() / sx));
  tm.maxCharWidth = static_cast<int>(std::lround(fm.maxWidth() / sx));
  tm.weight = st.font.bold() ? 700 : 400;
  tm.italic = st.font.italic();
  tm.charset = st.s.font.charset;
  return tm;
}

} // namespace platform
