/*
 * Decodes an encoded picture held in memory through QImage and copies it row by row into a
 * DibSection, clearing each pixel's top byte; empty or undecodable input gives a
 * default-constructed section.
 */
#include "platform/bitmap_decode.h"

#include <QImage>

namespace platform {

DibSection DecodeBitmap(std::span<const std::uint8_t> bytes) {
  QImage img;
  if (bytes.empty() || !img.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
    return {};
  img = img.convertToFormat(QImage::Format_RGB32);
  DibSection out(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const auto *src = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    std::uint32_t *dst = out.Row(y);
    for (int x = 0; x < img.width(); ++x)
      dst[x] = src[x] & 0x00FFFFFFu;
  }
  return out;
}

} // namespace platform
