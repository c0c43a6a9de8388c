#include "platform/qt/fonts.h"

#include <QFontMetrics>

namespace platform::detail {

QString MapFace(const QString &face) {
  const QString f = face.toLower();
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

int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

QFont QFontOf(const FontSpec &font) {
  QFont f(MapFace(QString::fromUtf8(font.face ? font.face : "")));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(std::max(PointsToPixels(font.points > 0 ? font.points : 8), 1));
  f.setBold(font.bold);
  return f;
}

} // namespace platform::detail

namespace platform {

DialogBaseUnits MeasureDialogFont(const FontSpec &font) {
  const QFontMetrics fm(detail::QFontOf(font));
  // The window system's average width: the 52 letters, halved with rounding.
  const int width =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits base;
  base.cx = std::max((width / 26 + 1) / 2, 1);
  base.cy = std::max(fm.height(), 1);
  return base;
}

} // namespace platform
