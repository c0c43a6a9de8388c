#include "platform/qt/painter_dc.h"

#include "platform/messages.h"
#include "platform/qt/fonts.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPolygon>
#include <QScreen>
#include <QStyle>

#include <utility>
#include <vector>

namespace platform::detail {

QColor QColorOf(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
Colour ColourOf(const QColor &c) { return MakeColour(c.red(), c.green(), c.blue()); }
QRect QRectOf(const Rect &r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QFont QFontOfDescription(const FontDescription &font, const QFont &base) {
  if (font.face.empty() && font.height == 0)
    return base;
  QFont f = base;
  if (!font.face.empty()) {
    f.setFamily(MapFace(QString::fromStdString(font.face)));
  }
  if (font.height != 0)
    f.setPixelSize(std::abs(font.height));
  f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  return f;
}

PainterDC::PainterDC(QPainter &painter) : p_(painter), baseFont_(painter.font()) {
  p_.setPen(MakePen());
  p_.setBrush(MakeBrush(brush_));
}

QPen PainterDC::MakePen() const {
  if (pen_.style == PS_NULL)
    return QPen(Qt::NoPen);
  QPen pen(QColorOf(pen_.colour));
  pen.setWidth(std::max(pen_.width, 1));
  pen.setStyle(pen_.style == PS_DASH  ? Qt::DashLine
               : pen_.style == PS_DOT ? Qt::DotLine
                                      : Qt::SolidLine);
  return pen;
}

QBrush PainterDC::MakeBrush(const Brush &b) const {
  return b.style == BS_NULL ? QBrush(Qt::NoBrush) : QBrush(QColorOf(b.colour));
}

Pen PainterDC::SelectPen(const Pen &pen) {
  const Pen old = pen_;
  pen_ = pen;
  p_.setPen(MakePen());
  return old;
}

Brush PainterDC::SelectBrush(const Brush &brush) {
  const Brush old = brush_;
  brush_ = brush;
  p_.setBrush(MakeBrush(brush));
  return old;
}

FontDescription PainterDC::SelectFont(const FontDescription &font) {
  const FontDescription old = font_;
  font_ = font;
  p_.setFont(QFontOfDescription(font, baseFont_));
  return old;
}

Colour PainterDC::SetTextColor(Colour colour) { return std::exchange(text_, colour); }
Colour PainterDC::SetBkColor(Colour colour) { return std::exchange(bk_, colour); }
int PainterDC::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }

void PainterDC::MoveTo(Point p) { pos_ = p; }

void PainterDC::LineTo(Point p) {
  // The end point is not drawn, as the window system draws lines.
  p_.drawLine(QPoint(pos_.x, pos_.y), QPoint(p.x, p.y));
  pos_ = p;
}

void PainterDC::Polyline(std::span<const Point> points) {
  QPolygon poly;
  for (const Point &pt : points)
    poly << QPoint(pt.x, pt.y);
  p_.drawPolyline(poly);
}

void PainterDC::Polygon(std::span<const Point> points) {
  QPolygon poly;
  for (const Point &pt : points)
    poly << QPoint(pt.x, pt.y);
  p_.drawPolygon(poly);
}

void PainterDC::Rectangle(const Rect &r) {
  if (brush_.style != BS_NULL)
    p_.fillRect(QRectOf(r), MakeBrush(brush_));
  if (pen_.style != PS_NULL && r.Width() > 0 && r.Height() > 0) {
    p_.save();
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
    p_.restore();
  }
}

void PainterDC::Ellipse(const Rect &r) {
  p_.drawEllipse(r.left, r.top, r.Width() - 1, r.Height() - 1);
}

void PainterDC::FillRect(const Rect &r, const Brush &brush) {
  if (brush.style != BS_NULL)
    p_.fillRect(QRectOf(r), QColorOf(brush.colour));
}

void PainterDC::FrameRect(const Rect &r, const Brush &brush) {
  if (r.Width() <= 0 || r.Height() <= 0)
    return;
  const QColor c = QColorOf(brush.colour);
  p_.fillRect(r.left, r.top, r.Width(), 1, c);
  p_.fillRect(r.left, r.bottom - 1, r.Width(), 1, c);
  p_.fillRect(r.left, r.top, 1, r.Height(), c);
  p_.fillRect(r.right - 1, r.top, 1, r.Height(), c);
}

void PainterDC::InvertRect(const Rect &r) {
  p_.save();
  p_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p_.fillRect(QRectOf(r), Qt::white);
  p_.restore();
}

void PainterDC::DrawFocusRect(const Rect &r) {
  p_.save();
  QPen pen(Qt::white);
  pen.setStyle(Qt::DotLine);
  p_.setPen(pen);
  p_.setBrush(Qt::NoBrush);
  p_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p_.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
  p_.restore();
}

void PainterDC::TextOut(Point p, std::string_view text) {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QFontMetrics fm(p_.font());
  const QRect box(p.x, p.y, fm.horizontalAdvance(s), fm.height());
  if (bkMode_ == OPAQUE)
    p_.fillRect(box, QColorOf(bk_));
  p_.save();
  p_.setPen(QColorOf(text_));
  p_.drawText(QPoint(p.x, p.y + fm.ascent()), s);
  p_.restore();
}

int PainterDC::DrawText(std::string_view text, Rect &rect, unsigned format) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  int flags = 0;
  flags |= (format & DT_CENTER)  ? Qt::AlignHCenter
           : (format & DT_RIGHT) ? Qt::AlignRight
                                 : Qt::AlignLeft;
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
  if (!(format & DT_NOPREFIX))
    flags |= Qt::TextShowMnemonic;
  const QFontMetrics fm(p_.font());
  if (format & DT_CALCRECT) {
    const QRect r = fm.boundingRect(QRectOf(rect), flags, s);
    rect.right = rect.left + r.width();
    rect.bottom = rect.top + r.height();
    return r.height();
  }
  QRect bounds;
  p_.save();
  if (!(format & DT_NOCLIP))
    p_.setClipRect(QRectOf(rect), Qt::IntersectClip);
  if (bkMode_ == OPAQUE)
    p_.fillRect(fm.boundingRect(QRectOf(rect), flags, s), QColorOf(bk_));
  p_.setPen(QColorOf(text_));
  p_.drawText(QRectOf(rect), flags, s, &bounds);
  p_.restore();
  return bounds.height();
}

Size PainterDC::GetTextExtent(std::string_view text) {
  const QFontMetrics fm(p_.font());
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return {fm.horizontalAdvance(s), fm.height()};
}

TextMetrics PainterDC::GetTextMetrics() {
  const QFontMetrics fm(p_.font());
  TextMetrics tm;
  tm.height = fm.height();
  tm.ascent = fm.ascent();
  tm.descent = fm.descent();
  tm.externalLeading = fm.leading();
  tm.aveCharWidth = fm.averageCharWidth();
  tm.maxCharWidth = fm.maxWidth();
  return tm;
}

void PainterDC::IntersectClipRect(const Rect &r) { p_.setClipRect(QRectOf(r), Qt::IntersectClip); }

} // namespace platform::detail

namespace platform {

struct MemoryDC::Impl {
  explicit Impl(Size s)
      : image(std::max(s.cx, 1), std::max(s.cy, 1), QImage::Format_RGB32), painter(&image),
        dc((image.fill(Qt::white), painter)) {}
  QImage image;
  QPainter painter;
  detail::PainterDC dc;
};

MemoryDC::MemoryDC(Size size) {
  detail::Runtime::Get(); // fonts need the application
  impl_ = std::make_unique<Impl>(size);
}
MemoryDC::~MemoryDC() = default;

Size MemoryDC::GetSize() const { return {impl_->image.width(), impl_->image.height()}; }

Colour MemoryDC::GetPixel(Point p) const {
  if (p.x < 0 || p.y < 0 || p.x >= impl_->image.width() || p.y >= impl_->image.height())
    return 0xFFFFFFFF; // the window system's CLR_INVALID
  impl_->painter.end();
  const Colour c = detail::ColourOf(impl_->image.pixelColor(p.x, p.y));
  // Drawing goes on where it was; the painter's state starts afresh.
  impl_->painter.begin(&impl_->image);
  return c;
}

bool MemoryDC::SavePng(const std::string &path) const {
  impl_->painter.end();
  const bool ok = impl_->image.save(QString::fromStdString(path), "PNG");
  impl_->painter.begin(&impl_->image);
  return ok;
}

Pen MemoryDC::SelectPen(const Pen &pen) { return impl_->dc.SelectPen(pen); }
Brush MemoryDC::SelectBrush(const Brush &brush) { return impl_->dc.SelectBrush(brush); }
FontDescription MemoryDC::SelectFont(const FontDescription &font) {
  return impl_->dc.SelectFont(font);
}
Colour MemoryDC::SetTextColor(Colour colour) { return impl_->dc.SetTextColor(colour); }
Colour MemoryDC::SetBkColor(Colour colour) { return impl_->dc.SetBkColor(colour); }
int MemoryDC::SetBkMode(int mode) { return impl_->dc.SetBkMode(mode); }
void MemoryDC::MoveTo(Point p) { impl_->dc.MoveTo(p); }
void MemoryDC::LineTo(Point p) { impl_->dc.LineTo(p); }
void MemoryDC::Polyline(std::span<const Point> points) { impl_->dc.Polyline(points); }
void MemoryDC::Polygon(std::span<const Point> points) { impl_->dc.Polygon(points); }
void MemoryDC::Rectangle(const Rect &rect) { impl_->dc.Rectangle(rect); }
void MemoryDC::Ellipse(const Rect &rect) { impl_->dc.Ellipse(rect); }
void MemoryDC::FillRect(const Rect &rect, const Brush &brush) { impl_->dc.FillRect(rect, brush); }
void MemoryDC::FrameRect(const Rect &rect, const Brush &brush) { impl_->dc.FrameRect(rect, brush); }
void MemoryDC::InvertRect(const Rect &rect) { impl_->dc.InvertRect(rect); }
void MemoryDC::DrawFocusRect(const Rect &rect) { impl_->dc.DrawFocusRect(rect); }
void MemoryDC::TextOut(Point p, std::string_view text) { impl_->dc.TextOut(p, text); }
int MemoryDC::DrawText(std::string_view text, Rect &rect, unsigned format) {
  return impl_->dc.DrawText(text, rect, format);
}
Size MemoryDC::GetTextExtent(std::string_view text) { return impl_->dc.GetTextExtent(text); }
TextMetrics MemoryDC::GetTextMetrics() { return impl_->dc.GetTextMetrics(); }
void MemoryDC::IntersectClipRect(const Rect &rect) { impl_->dc.IntersectClipRect(rect); }

bool RenderWindow(Window &window, MemoryDC &dc) {
  if (!window.GetPeer())
    return false;
  QWidget *w = window.GetPeer()->Widget();
  w->ensurePolished();
  w->render(&dc.impl_->painter, QPoint(0, 0), QRegion(),
            QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return true;
}

Colour GetSysColor(int index) {
  detail::Runtime::Get();
  const QPalette pal = QApplication::palette();
  switch (index) {
  case COLOR_WINDOW:
    return detail::ColourOf(pal.color(QPalette::Base));
  case COLOR_WINDOWTEXT:
    return detail::ColourOf(pal.color(QPalette::Text));
  case COLOR_HIGHLIGHT:
    return detail::ColourOf(pal.color(QPalette::Highlight));
  case COLOR_HIGHLIGHTTEXT:
    return detail::ColourOf(pal.color(QPalette::HighlightedText));
  case COLOR_BTNFACE:
    return detail::ColourOf(pal.color(QPalette::Button));
  case COLOR_BTNSHADOW:
    return detail::ColourOf(pal.color(QPalette::Dark));
  case COLOR_GRAYTEXT:
    return detail::ColourOf(pal.color(QPalette::Disabled, QPalette::Text));
  case COLOR_BTNTEXT:
    return detail::ColourOf(pal.color(QPalette::ButtonText));
  case COLOR_BTNHIGHLIGHT:
    return detail::ColourOf(pal.color(QPalette::Light));
  case COLOR_WINDOWFRAME:
    return 0;
  default:
    return detail::ColourOf(pal.color(QPalette::Window));
  }
}

int GetSystemMetrics(int index) {
  detail::Runtime::Get();
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  switch (index) {
  case SM_CXSCREEN:
    return g.width();
  case SM_CYSCREEN:
    return g.height();
  case SM_CXBORDER:
  case SM_CYBORDER:
    return 1;
  case SM_CXICON:
  case SM_CYICON:
    return 32;
  case SM_CXSMICON:
  case SM_CYSMICON:
    return 16;
  default:
    return 0;
  }
}

} // namespace platform
