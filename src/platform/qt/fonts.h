#pragma once
// Fonts the resources name, on the fonts this system has: the Windows faces map to their metric
// twins, sizes in points become pixel sizes at 96 dots per inch so layouts do not depend on the
// screen.

#include "platform/resources.h"

#include <QFont>

namespace platform::detail {

QFont QFontOf(const FontSpec &font);
// A face of the resources to the face to ask fontconfig for.
QString MapFace(const QString &face);
// Points to pixels at 96 dpi, rounded as the window system does.
int PointsToPixels(int points);

} // namespace platform::detail
