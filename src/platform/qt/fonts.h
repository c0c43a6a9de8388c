#pragma once
// Fonts the resources name, on the fonts this system has: the Windows faces map to their metric
// twins, sizes in points become pixel sizes at 96 dots per inch so layouts do not depend on the
// screen.

#include "platform/font_description.h"
#include "platform/resources.h"

#include <QFont>

namespace platform::detail {

QFont QFontOf(const FontSpec &font);
// A window's font: the description over the dialogs' default font (8 points, the sans face).
QFont QFontOf(const FontDescription &font);
// The description over base: an all-default description is base itself; a face, a height and
// the styles replace base's.
QFont QFontOfDescription(const FontDescription &font, const QFont &base);
// What a widget shows: the face it got, the character height in pixels (negative), the styles.
FontDescription DescriptionOfShown(const QFont &font);
// A face of the resources to the face to ask fontconfig for.
QString MapFace(const QString &face);
// Points to pixels at 96 dpi, rounded as the window system does.
int PointsToPixels(int points);

} // namespace platform::detail
