#pragma once
// The Qt side of a memory bitmap: the image and the painter that draws on it.

#include "platform/dc.h"
#include "platform/qt/painter_dc.h"

#include <QImage>
#include <QPainter>

namespace platform {

struct MemoryDC::Impl {
  explicit Impl(Size s);
  explicit Impl(DibSection &section);
  QImage image;
  QPainter painter;
};

namespace detail {
// Draws the src part of img into the logical rectangle dst by a raster operation.
void DrawImage(CanvasState &st, const Rect &dst, const QImage &img, const QRect &src,
               std::uint32_t rop);
} // namespace detail

} // namespace platform
