#pragma once
// The device context on a QPainter: what owner-drawn controls and memory bitmaps draw through.

#include "platform/dc.h"

#include <QFont>
#include <QPainter>

namespace platform::detail {

QColor QColorOf(Colour c);
Colour ColourOf(const QColor &c);
QRect QRectOf(const Rect &r);
QFont QFontOfDescription(const FontDescription &font, const QFont &base);

class PainterDC : public DeviceContext {
public:
  // painter must outlive the context; its current font is the context's first font.
  explicit PainterDC(QPainter &painter);

  Pen SelectPen(const Pen &pen) override;
  Brush SelectBrush(const Brush &brush) override;
  FontDescription SelectFont(const FontDescription &font) override;
  Colour SetTextColor(Colour colour) override;
  Colour SetBkColor(Colour colour) override;
  int SetBkMode(int mode) override;
  void MoveTo(Point p) override;
  void LineTo(Point p) override;
  void Polyline(std::span<const Point> points) override;
  void Polygon(std::span<const Point> points) override;
  void Rectangle(const Rect &rect) override;
  void Ellipse(const Rect &rect) override;
  void FillRect(const Rect &rect, const Brush &brush) override;
  void FrameRect(const Rect &rect, const Brush &brush) override;
  void InvertRect(const Rect &rect) override;
  void DrawFocusRect(const Rect &rect) override;
  void TextOut(Point p, std::string_view text) override;
  int DrawText(std::string_view text, Rect &rect, unsigned format) override;
  Size GetTextExtent(std::string_view text) override;
  TextMetrics GetTextMetrics() override;
  void IntersectClipRect(const Rect &rect) override;

private:
  QPen MakePen() const;
  QBrush MakeBrush(const Brush &b) const;

  QPainter &p_;
  QFont baseFont_;
  Pen pen_;
  Brush brush_;
  FontDescription font_;
  Colour text_ = 0;
  Colour bk_ = 0xFFFFFF;
  int bkMode_ = OPAQUE;
  Point pos_;
};

} // namespace platform::detail
