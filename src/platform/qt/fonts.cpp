/*
 * Takes a FontSpec by way of a FontDescription to a QFont, reads a description back from a shown
 * font, and measures the base units of a dialog's font. Heights in descriptions are negative pixel
 * counts on both ways.
 */
#include "platform/qt/fonts.h"

#include "platform/font.h"

#include <QFontInfo>
#include <QFontMetrics>

namespace platform::detail {

QString MapFace(const QString &face) {
  const QString f = face.toLower();
  // The comparison is in lower case. An empty face counts as sans, which QFontOf relies on for its
  // base; an unlisted face comes back unchanged.
  if (f == "ms sans serif" || f == "ms shell dlg" || f == "ms shell dlg 2" ||
      f == "microsoft sans serif" || f == "arial" || f == "helv" || f == "tahoma" ||
      f == "segoe ui" || f.isEmpty())
    return QStringLiteral("Liberation Sans");
  if (f == "courier new" || f == "courier" || f == "fixedsys" || f == "lucida console")
    return QStringLiteral("Liberation Mono");
  if (f == "times new roman" || f == "ms serif" || f == "tms rmn")
    return QStringLiteral("Liberation Serif");
  return face;
}

// Adding 36, half of 72, rounds to the nearest pixel: 8 points give 804 / 72 = 11.
int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

QFont QFontOf(const FontDescription &font) {
  QFont base(MapFace(QString()));
  base.setStyleHint(QFont::SansSerif);
  base.setPixelSize(PointsToPixels(8));
  return QFontOfDescription(font, base);
}

QFont QFontOf(const FontSpec &font) { return QFontOf(DescriptionOf(font)); }

FontDescription DescriptionOfShown(const QFont &font) {
  const QFontInfo info(font);
  FontDescription d;
  d.face = info.family().toStdString();
  d.height = -info.pixelSize();
  d.weight = info.bold() ? 700 : 400;
  d.italic = info.italic();
  d.underline = font.underline();
  d.strikeOut = font.strikeOut();
  return d;
}

} // namespace platform::detail

namespace platform {

FontDescription DescriptionOf(const FontSpec &font) {
  FontDescription d;
  d.face = font.face ? font.face : "";
  // Zero or negative points count as 8, giving a height of -11.
  d.height = -std::max(detail::PointsToPixels(font.points > 0 ? font.points : 8), 1);
  d.weight = font.bold ? 700 : 400;
  return d;
}

DialogBaseUnits MeasureDialogFont(const FontSpec &font) {
  const QFontMetrics fm(detail::QFontOf(font));
  // The window system's average width: the 52 letters, halved with rounding.
  const int width =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits base;
  // Dividing by 26 gives twice the average letter width: an advance of 338 makes 13, then (13 + 1)
  // / 2 = 7.
  base.cx = std::max((width / 26 + 1) / 2, 1);
  base.cy = std::max(fm.height(), 1);
  return base;
}

} // namespace platform
