#include "platform/bitmap_decode.h"

#include "platform/qt/painter_dc.h"

#include <QImage>

namespace platform {

DibSection DecodeBitmap(std::span<const std::uint8_t> bytes) {
  QImage img;
  if (bytes.empty() || !img.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
    return {};
  return detail::DibSectionOfImage(img);
}

} // namespace platform
