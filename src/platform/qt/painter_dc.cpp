/*
 * Implements a GDI-like drawing context on top of a QPainter. CanvasDC's methods keep their
 * settings in CanvasState and do little else until something is drawn; each drawing call then maps
 * logical coordinates to device pixels and hands pen, brush and mix mode to the painter.
 * Coordinates are mapped here and not by a painter transform, so rounding and pixel edges stay
 * under this code's control. Clip and font are derived from the settings and must be reapplied
 * when those change, as RestoreDC does.
 */
#include "platform/qt/painter_dc.h"

#include "platform/qt/fonts.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace platform::detail {

QColor QColorOf(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
Colour ColourOf(const QColor &c) { return MakeColour(c.red(), c.green(), c.blue()); }
QRect QRectOf(const Rect &r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

DeviceInfo ScreenDeviceInfo(Size size) {
  DeviceInfo d;
  d.resolution = size;
  return d;
}

namespace {

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
long RoundHalfAway(double v) { return std::lround(v); }

// Rows of the hatches, high bit leftmost.
std::array<std::uint8_t, 8> HatchRows(int hatch) {
  switch (hatch) {
  case HS_VERTICAL:
    return {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};
  case HS_FDIAGONAL:
    return {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  case HS_BDIAGONAL:
    return {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
  case HS_CROSS:
    return {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08};
  case HS_DIAGCROSS:
    return {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  default:
    return {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00};
  }
}

QImage PatternImage(const std::array<std::uint8_t, 8> &rows, QColor set, QColor clear) {
  // The format has an alpha channel because MakeBrush may pass a fully transparent clear colour.
  QImage img(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      img.setPixelColor(x, y, (rows[y] & (0x80 >> x)) ? set : clear);
  return img;
}

// Long curves come through here: the mapping's terms are taken once, and the identity scale of
// the text mode maps without rounding (the same points Map gives).
QPolygon DevicePolygon(const CanvasState &st, std::span<const Point> points) {
  QPolygon poly(static_cast<qsizetype>(points.size()));
  // data() detaches the polygon once, and the loops then write through the plain pointer.
  QPoint *out = poly.data();
  const double sx = st.ScaleX(), sy = st.ScaleY();
  const Point win = st.s.winOrg, vp = st.s.vpOrg;
  if (sx == 1 && sy == 1) {
    for (const Point &pt : points)
      *out++ = QPoint(pt.x - win.x + vp.x, pt.y - win.y + vp.y);
    return poly;
  }
  for (const Point &pt : points)
    *out++ = QPoint(static_cast<int>(RoundHalfAway((pt.x - win.x) * sx + vp.x)),
                    static_cast<int>(RoundHalfAway((pt.y - win.y) * sy + vp.y)));
  return poly;
}

// Counter-clockwise angle (degrees) of the ray from the centre of box towards pt, in the
// ellipse's own parameter so that Qt's arcs end on that ray.
double ArcAngle(const QRectF &box, QPointF pt) {
  const QPointF c = box.center();
  // The lower bound keeps a box without width or height from causing a division by zero.
  const double rx = std::max(box.width() / 2, 1e-9);
  const double ry = std::max(box.height() / 2, 1e-9);
  // Device y grows downward, hence the minus sign. For a box centred at (5, 5) with radii of 5,
  // the point (5, 0) gives atan2(1, 0), that is 90 degrees.
  return std::atan2(-(pt.y() - c.y()) / ry, (pt.x() - c.x()) / rx) * 180 / std::numbers::pi;
}

} // namespace

CanvasState::CanvasState(QPainter &painter, const DeviceInfo &device)
    : p(painter), baseFont(painter.font()), dev(device) {
  // Smoothing would blend edge pixels, and inverting shapes could then not be removed exactly by
  // drawing them twice.
  p.setRenderHint(QPainter::Antialiasing, false);
  font = baseFont;
}

// Device units per logical unit along one axis. The metric and English modes have y growing
// upward; the isotropic mode takes the smaller magnitude of the two axes, keeping each sign.
double CanvasState::Scale(bool vertical) const {
  const double dpi = vertical ? dev.dpiY : dev.dpiX;
  const double sign = vertical ? -1 : 1;
  // The fixed modes divide the resolution by the logical units in an inch: at 96 dpi MM_LOMETRIC
  // gives 96 / 254, about 0.378 pixels for each tenth of a millimetre. The default case covers
  // text mode, where both axes keep 1 and y grows downward.
  switch (s.mapMode) {
  case MM_LOMETRIC:
    return sign * dpi / 254.0;
  case MM_HIMETRIC:
    return sign * dpi / 2540.0;
  case MM_LOENGLISH:
    return sign * dpi / 100.0;
  case MM_HIENGLISH:
    return sign * dpi / 1000.0;
  case MM_TWIPS:
    return sign * dpi / 1440.0;
  case MM_ISOTROPIC:
  case MM_ANISOTROPIC:
    break;
  default:
    return 1;
  }
  // A zero window extent counts as scale 1 rather than dividing by zero.
  const double sx = s.winExt.cx ? static_cast<double>(s.vpExt.cx) / s.winExt.cx : 1;
  const double sy = s.winExt.cy ? static_cast<double>(s.vpExt.cy) / s.winExt.cy : 1;
  double own = vertical ? sy : sx;
  const double other = vertical ? sx : sy;
  // With a window extent of 100 by 100 and a viewport extent of 200 by -100 the scales are 2 and
  // -1. The x axis shrinks to 1 and the y axis stays at -1, so shapes keep their proportions and y
  // keeps its direction.
  if (s.mapMode == MM_ISOTROPIC && std::abs(other) < std::abs(own))
    own = std::copysign(std::abs(other), own);
  return own;
}

// Subtracts the window origin, scales, then adds the viewport origin, which is in device units.
// The result is unrounded.
QPointF CanvasState::MapF(Point pt) const {
  return {(pt.x - s.winOrg.x) * ScaleX() + s.vpOrg.x, (pt.y - s.winOrg.y) * ScaleY() + s.vpOrg.y};
}

QPoint CanvasState::Map(Point pt) const {
  const QPointF d = MapF(pt);
  return {static_cast<int>(RoundHalfAway(d.x())), static_cast<int>(RoundHalfAway(d.y()))};
}

// Maps a half-open logical rectangle to the pixels it covers. Corners are sorted because an axis
// may be flipped, and 1 comes off since QRect built from two points includes both. In text mode
// {0, 0, 10, 5} covers x 0 to 9 and y 0 to 4; a rectangle without width or height comes out empty.
QRect CanvasState::MapRect(const Rect &r) const {
  const QPoint a = Map({r.left, r.top});
  const QPoint b = Map({r.right, r.bottom});
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

// The inverse of MapF, rounded to whole logical units. It divides by both scales, so neither may
// be zero.
Point CanvasState::Unmap(QPointF d) const {
  const double sx = ScaleX();
  const double sy = ScaleY();
  return {static_cast<int>(RoundHalfAway((d.x() - s.vpOrg.x) / sx + s.winOrg.x)),
          static_cast<int>(RoundHalfAway((d.y() - s.vpOrg.y) / sy + s.winOrg.y))};
}

// Lengths ignore origins and signs, so a flipped axis still gives a positive length.
int CanvasState::DeviceLength(int logical, bool vertical) const {
  const double scale = std::abs(vertical ? ScaleY() : ScaleX());
  return static_cast<int>(RoundHalfAway(std::abs(logical) * scale));
}

// The clip is held in device pixels, so changing the mapping afterwards does not move it.
void CanvasState::ApplyClip() {
  if (s.clipped)
    p.setClipRegion(s.clip);
  else
    p.setClipping(false);
}

// Some paint engines cannot combine source and destination bits. Inverting calls ask here first
// and either fall back or draw nothing.
bool CanvasState::RasterOps() const {
  return p.paintEngine() && p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

void CanvasState::ApplyMix() {
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  switch (s.rop2) {
  case R2_XORPEN:
    mode = QPainter::RasterOp_SourceXorDestination;
    break;
  case R2_NOTXORPEN:
    mode = QPainter::RasterOp_NotSourceXorDestination;
    break;
  case R2_NOT:
    mode = QPainter::RasterOp_NotDestination;
    break;
  default:
    break;
  }
  // Without raster operations the shape is painted plainly in its own colours instead of being
  // combined with what is below.
  if (mode != QPainter::CompositionMode_SourceOver && !RasterOps())
    mode = QPainter::CompositionMode_SourceOver;
  p.setCompositionMode(mode);
}

// R2_BLACK and R2_WHITE are handled through the colour, as ApplyMix has no mode for them.
QPen CanvasState::MakePen() const {
  if (s.pen.style == PS_NULL)
    return QPen(Qt::NoPen);
  QColor colour = QColorOf(s.pen.colour);
  if (s.rop2 == R2_BLACK)
    colour = Qt::black;
  else if (s.rop2 == R2_WHITE)
    colour = Qt::white;
  // Width 0 means one pixel, and a scaled width never drops below that: 2 units at a scale of 0.1
  // round to 0 and become 1.
  const int width = std::max(s.pen.width == 0 ? 1 : DeviceLength(s.pen.width, false), 1);
  QPen pen(colour);
  pen.setWidth(width);
  // The width is in device pixels already, so a transform on the painter must not scale it again.
  pen.setCosmetic(true);
  pen.setJoinStyle(width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
  pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
  // Dash styles apply to one-pixel pens; wider ones are drawn solid. Qt counts dashes in pen
  // widths, so here the numbers are pixels: PS_DASH draws 18 and skips 6.
  if (width == 1) {
    switch (s.pen.style) {
    case PS_DASH:
      pen.setDashPattern({18, 6});
      break;
    case PS_DOT:
      pen.setDashPattern({3, 3});
      break;
    case PS_DASHDOT:
      pen.setDashPattern({9, 6, 3, 6});
      break;
    case PS_DASHDOTDOT:
      pen.setDashPattern({9, 3, 3, 3, 3, 3});
      break;
    default:
      break;
    }
  }
  return pen;
}

QBrush CanvasState::MakeBrush(const Brush &b) const {
  switch (b.style) {
  case BS_NULL:
    return QBrush(Qt::NoBrush);
  case BS_HATCHED:
    // Between the hatch lines the background colour shows in OPAQUE mode; otherwise those pixels
    // are transparent and leave the surface as it was.
    return QBrush(PatternImage(HatchRows(b.hatch), QColorOf(b.colour),
                               s.bkMode == OPAQUE ? QColorOf(s.bk) : QColor(0, 0, 0, 0)));
  case BS_PATTERN:
    return QBrush(PatternImage(b.pattern, QColorOf(b.colour), QColorOf(b.patternBackground)));
  default:
    if (s.rop2 == R2_BLACK)
      return QBrush(Qt::black);
    if (s.rop2 == R2_WHITE)
      return QBrush(Qt::white);
    return QBrush(QColorOf(b.colour));
  }
}

// Runs before each line or shape, so selecting a pen or brush has to store just the value, and a
// composition mode left behind by a fill is replaced.
void CanvasState::ApplyPenAndBrush() {
  p.setPen(MakePen());
  p.setBrush(MakeBrush(s.brush));
  // Patterns are anchored at the painter's origin rather than at the shape, so neighbouring fills
  // join without a seam.
  p.setBrushOrigin(0, 0);
  ApplyMix();
}

void CanvasState::FillDevice(const QRect &r, const Brush &b) {
  if (b.style == BS_NULL || r.isEmpty())
    return;
  // Fills overwrite whatever the ROP2 mode, apart from the solid black or white that MakeBrush
  // picks for R2_BLACK and R2_WHITE.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setBrushOrigin(0, 0);
  p.fillRect(r, MakeBrush(b));
}

} // namespace platform::detail

namespace platform {

using detail::CanvasState;
using detail::QColorOf;

// PainterDC and PaintDC fill state_ in their constructors; the drawing methods use it without a
// check.
CanvasDC::CanvasDC() = default;
CanvasDC::~CanvasDC() = default;

detail::PainterDC::PainterDC(QPainter &painter, const DeviceInfo &device) {
  state_ = std::make_unique<CanvasState>(painter, device);
}

// Computes a * b / c in 64 bits, so the product cannot overflow, and rounds halves away from zero.
// MulDiv(5, 1, 2) gives (5 + 1) / 2 = 3 and MulDiv(-5, 1, 2) gives -3; a zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0)
    return -1;
  const long long n = static_cast<long long>(a) * b;
  const long long q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
  return static_cast<int>(((n < 0) != (c < 0)) ? -q : q);
}

// The selecting and setting methods return the previous value, so a caller can put it back when
// finished.
Pen CanvasDC::SelectPen(const Pen &pen) { return std::exchange(state_->s.pen, pen); }
Brush CanvasDC::SelectBrush(const Brush &brush) { return std::exchange(state_->s.brush, brush); }
FontDescription CanvasDC::SelectFont(const FontDescription &font) {
  FontDescription old = std::exchange(state_->s.font, font);
  // The painter's font is derived from the description and the scale, so it is rebuilt here and
  // wherever the mapping changes.
  state_->RebuildFont();
  return old;
}
Colour CanvasDC::SetTextColor(Colour colour) { return std::exchange(state_->s.text, colour); }
Colour CanvasDC::SetBkColor(Colour colour) { return std::exchange(state_->s.bk, colour); }
int CanvasDC::SetBkMode(int mode) { return std::exchange(state_->s.bkMode, mode); }
int CanvasDC::SetROP2(int mode) { return std::exchange(state_->s.rop2, mode); }
int CanvasDC::SetStretchBltMode(int mode) { return std::exchange(state_->s.stretchMode, mode); }
int CanvasDC::SetPolyFillMode(int mode) { return std::exchange(state_->s.fillMode, mode); }
unsigned CanvasDC::SetTextAlign(unsigned align) { return std::exchange(state_->s.align, align); }

// Returns the previous mode, or 0 for a mode out of range, which changes nothing.
int CanvasDC::SetMapMode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
    return 0;
  auto &s = state_->s;
  const int old = s.mapMode;
  if (mode == MM_TEXT) {
    s.winExt = s.vpExt = {1, 1};
  } else if ((mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) && old != MM_ISOTROPIC &&
             old != MM_ANISOTROPIC) {
    // The extents start as the mode left them: the same scale as before.
    const double sx = state_->ScaleX();
    const double sy = state_->ScaleY();
    s.winExt = {10000, 10000};
    s.vpExt = {static_cast<int>(std::lround(sx * 10000)),
               static_cast<int>(std::lround(sy * 10000))};
  }
  s.mapMode = mode;
  state_->RebuildFont();
  return old;
}

Point CanvasDC::SetWindowOrg(Point origin) { return std::exchange(state_->s.winOrg, origin); }
Point CanvasDC::SetViewportOrg(Point origin) { return std::exchange(state_->s.vpOrg, origin); }

Size CanvasDC::SetWindowExt(Size extent) {
  auto &s = state_->s;
  const Size old = s.winExt;
  // Extents count only in the two free modes. A zero is refused: in the viewport extent it would
  // make a scale of 0, by which Unmap divides. The old extent is returned either way.
  if ((s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) && extent.cx && extent.cy) {
    s.winExt = extent;
    state_->RebuildFont();
  }
  return old;
}

Size CanvasDC::SetViewportExt(Size extent) {
  auto &s = state_->s;
  const Size old = s.vpExt;
  if ((s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) && extent.cx && extent.cy) {
    s.vpExt = extent;
    state_->RebuildFont();
  }
  return old;
}

Point CanvasDC::LPtoDP(Point p) {
  const QPoint d = state_->Map(p);
  return {d.x(), d.y()};
}
Point CanvasDC::DPtoLP(Point p) { return state_->Unmap(QPointF(p.x, p.y)); }

void CanvasDC::IntersectClipRect(const Rect &rect) {
  auto &s = state_->s;
  const QRegion r(state_->MapRect(rect));
  // Without a clip so far the region is empty, and intersecting with it would hide everything; the
  // rectangle itself becomes the clip instead.
  s.clip = s.clipped ? s.clip.intersected(r) : r;
  s.clipped = true;
  state_->ApplyClip();
}

void CanvasDC::ExcludeClipRect(const Rect &rect) {
  auto &s = state_->s;
  // There is no clip to subtract from yet, so one is made from the device area, widened by 100000
  // pixels on each side to keep drawing outside it visible.
  if (!s.clipped) {
    QRect all = state_->p.window();
    if (state_->dev.resolution.cx > 0)
      all = QRect(0, 0, state_->dev.resolution.cx, state_->dev.resolution.cy);
    s.clip = QRegion(all.adjusted(-100000, -100000, 100000, 100000));
  }
  s.clip = s.clip.subtracted(QRegion(state_->MapRect(rect)));
  s.clipped = true;
  state_->ApplyClip();
}

// Replaces the clip instead of narrowing it; a null rectangle removes it.
void CanvasDC::SelectClipRect(const Rect *rect) {
  auto &s = state_->s;
  s.clipped = rect != nullptr;
  s.clip = rect ? QRegion(state_->MapRect(*rect)) : QRegion();
  state_->ApplyClip();
}

// Returns the level that RestoreDC takes, counting from 1.
int CanvasDC::SaveDC() {
  state_->saved.push_back(state_->s);
  return static_cast<int>(state_->saved.size());
}

bool CanvasDC::RestoreDC(int level) {
  auto &saved = state_->saved;
  // Negative levels count from the newest: with 3 saved, -1 becomes 3 + 1 - 1 = 3 and -3 becomes
  // 1.
  if (level < 0)
    level = static_cast<int>(saved.size()) + 1 + level;
  if (level < 1 || level > static_cast<int>(saved.size()))
    return false;
  state_->s = saved[static_cast<std::size_t>(level - 1)];
  // Drops the restored level and those saved after it, so a level can be restored once.
  saved.resize(static_cast<std::size_t>(level - 1));
  // The painter's clip and the font still match the abandoned settings. Pen, brush and mix need
  // nothing here, as they are applied with each shape.
  state_->ApplyClip();
  state_->RebuildFont();
  return true;
}

void CanvasDC::MoveTo(Point p) { state_->s.pos = p; }
Point CanvasDC::GetCurrentPosition() { return state_->s.pos; }

void CanvasDC::LineTo(Point p) {
  auto &st = *state_;
  st.ApplyPenAndBrush();
  // The position is kept in logical units and mapped at drawing time, so a change of mapping
  // between MoveTo and LineTo affects both ends.
  st.p.drawLine(st.Map(st.s.pos), st.Map(p));
  st.s.pos = p;
}

// Neither uses nor moves the current position, unlike LineTo; fewer than two points draw nothing.
void CanvasDC::Polyline(std::span<const Point> points) {
  if (points.size() < 2)
    return;
  auto &st = *state_;
  st.ApplyPenAndBrush();
  st.p.drawPolyline(detail::DevicePolygon(st, points));
}

void CanvasDC::Polygon(std::span<const Point> points) {
  if (points.size() < 2)
    return;
  auto &st = *state_;
  st.ApplyPenAndBrush();
  st.p.drawPolygon(detail::DevicePolygon(st, points),
                   st.s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

void CanvasDC::Rectangle(const Rect &rect) {
  auto &st = *state_;
  const QRect r = st.MapRect(rect);
  if (r.isEmpty())
    return;
  st.ApplyPenAndBrush();
  // Qt's aliased rectangle covers one pixel more than its size in each direction.
  st.p.drawRect(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1));
}

void CanvasDC::RoundRect(const Rect &rect, Size corner) {
  auto &st = *state_;
  const QRect r = st.MapRect(rect);
  if (r.isEmpty())
    return;
  st.ApplyPenAndBrush();
  st.p.drawRoundedRect(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1),
                       st.DeviceLength(corner.cx, false) / 2.0,
                       st.DeviceLength(corner.cy, true) / 2.0, Qt::AbsoluteSize);
}

void CanvasDC::Ellipse(const Rect &rect) {
  auto &st = *state_;
  const QRect r = st.MapRect(rect);
  if (r.isEmpty())
    return;
  st.ApplyPenAndBrush();
  st.p.drawEllipse(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1));
}

void CanvasDC::Arc(const Rect &rect, Point start, Point end) {
  auto &st = *state_;
  const QRect r = st.MapRect(rect);
  if (r.isEmpty())
    return;
  // One pixel smaller than the mapped rectangle, so that the outline ends on its last row and
  // column.
  const QRectF box(r.x(), r.y(), r.width() - 1, r.height() - 1);
  // The arc runs counter-clockwise from start to end, and both points merely give directions from
  // the centre.
  const double a0 = detail::ArcAngle(box, st.Map(start));
  double span = detail::ArcAngle(box, st.Map(end)) - a0;
  // Brings the span above 0 and up to 360. From 90 to 0 degrees the difference of -90 becomes 270;
  // equal directions give 360, the whole ellipse.
  while (span <= 0)
    span += 360;
  st.ApplyPenAndBrush();
  // Qt takes sixteenths of a degree, so 90 is passed as 1440.
  st.p.drawArc(box, static_cast<int>(std::lround(a0 * 16)),
               static_cast<int>(std::lround(span * 16)));
}

// Takes its angles as Arc does, but joins the ends to the centre and fills the slice with the
// brush.
void CanvasDC::Pie(const Rect &rect, Point start, Point end) {
  auto &st = *state_;
  const QRect r = st.MapRect(rect);
  if (r.isEmpty())
    return;
  const QRectF box(r.x(), r.y(), r.width() - 1, r.height() - 1);
  const double a0 = detail::ArcAngle(box, st.Map(start));
  double span = detail::ArcAngle(box, st.Map(end)) - a0;
  while (span <= 0)
    span += 360;
  st.ApplyPenAndBrush();
  st.p.drawPie(box, static_cast<int>(std::lround(a0 * 16)),
               static_cast<int>(std::lround(span * 16)));
}

void CanvasDC::SetPixel(Point p, Colour colour) {
  auto &st = *state_;
  st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Covers one device pixel whatever the scale.
  st.p.fillRect(QRect(st.Map(p), QSize(1, 1)), QColorOf(colour));
}

void CanvasDC::FillRect(const Rect &rect, const Brush &brush) {
  state_->FillDevice(state_->MapRect(rect), brush);
}

void CanvasDC::FrameRect(const Rect &rect, const Brush &brush) {
  auto &st = *state_;
  const QRect r = st.MapRect(rect);
  if (r.isEmpty())
    return;
  // The frame is one device pixel thick at any scale and lies inside the rectangle; bottom() and
  // right() are the last pixels covered.
  st.FillDevice(QRect(r.left(), r.top(), r.width(), 1), brush);
  st.FillDevice(QRect(r.left(), r.bottom(), r.width(), 1), brush);
  st.FillDevice(QRect(r.left(), r.top(), 1, r.height()), brush);
  st.FillDevice(QRect(r.right(), r.top(), 1, r.height()), brush);
}

void CanvasDC::InvertRect(const Rect &rect) {
  auto &st = *state_;
  // Without raster operations nothing is drawn, since a plain fill would leave a black block.
  if (!st.RasterOps())
    return;
  st.p.setCompositionMode(QPainter::RasterOp_NotDestination);
  st.p.fillRect(st.MapRect(rect), Qt::black);
  // Put back, so that later drawing that sets no mode of its own does not invert.
  st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CanvasDC::DrawFocusRect(const Rect &rect) {
  auto &st = *state_;
  const QRect r = st.MapRect(rect);
  if (r.isEmpty() || !st.RasterOps())
    return;
  // Every other pixel of the frame, inverted; the pattern lies on the pixel grid so a second
  // call restores the same pixels.
  st.p.setCompositionMode(QPainter::RasterOp_NotDestination);
  auto dot = [&](int x, int y) {
    // The remainder of a negative odd sum is -1, so the test also holds left of or above the
    // origin.
    if ((x + y) % 2 == 0)
      st.p.fillRect(QRect(x, y, 1, 1), Qt::black);
  };
  for (int x = r.left(); x <= r.right(); ++x) {
    dot(x, r.top());
    // A frame one pixel high has a single row; inverting it twice would make it vanish.
    if (r.bottom() != r.top())
      dot(x, r.bottom());
  }
  // The corners belong to the rows above, so this loop leaves them out and no pixel is inverted
  // twice.
  for (int y = r.top() + 1; y < r.bottom(); ++y) {
    dot(r.left(), y);
    if (r.right() != r.left())
      dot(r.right(), y);
  }
  st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool CanvasDC::DrawEdge(Rect &rect, unsigned edge, unsigned flags) {
  auto &st = *state_;
  QRect r = st.MapRect(rect);
  // An empty rectangle can still be asked for its adjusted interior, so BF_ADJUST carries on
  // without drawing.
  if (r.isEmpty() && !(flags & BF_ADJUST))
    return false;
  struct Border {
    unsigned raised, sunken;
    int raisedTL, raisedBR, sunkenTL, sunkenBR;
  };
  // The outer border comes first and the inner one is drawn inside it. Each is one pixel wide,
  // with one colour for left and top and another for right and bottom.
  const Border borders[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW,
                              COLOR_3DSHADOW, COLOR_3DHIGHLIGHT},
                             {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW,
                              COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  int inset = 0;
  for (const Border &b : borders) {
    const bool raised = edge & b.raised;
    const bool sunken = edge & b.sunken;
    if (!raised && !sunken)
      continue;
    // Raised wins if the bits of both kinds are set, and BF_MONO wins over BF_FLAT.
    QColor tl = QColorOf(GetSysColor(raised ? b.raisedTL : b.sunkenTL));
    QColor br = QColorOf(GetSysColor(raised ? b.raisedBR : b.sunkenBR));
    if (flags & BF_MONO)
      tl = br = QColorOf(GetSysColor(COLOR_WINDOWFRAME));
    else if (flags & BF_FLAT)
      tl = br = QColorOf(GetSysColor(COLOR_3DSHADOW));
    if (r.width() > 0 && r.height() > 0) {
      if (flags & BF_LEFT)
        st.p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
      if (flags & BF_TOP)
        st.p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
      // Right and bottom are painted after left and top, so they own the corners they share with
      // them.
      if (flags & BF_RIGHT)
        st.p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
      if (flags & BF_BOTTOM)
        st.p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
    }
    // Shrinks just the sides that were asked for, so the next border and the middle still reach
    // the open sides.
    r.adjust((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? -1 : 0,
             (flags & BF_BOTTOM) ? -1 : 0);
    ++inset;
  }
  if ((flags & BF_MIDDLE) && !r.isEmpty())
    st.p.fillRect(r, QColorOf(GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE)));
  if (flags & BF_ADJUST) {
    // Back to logical units, with 1 added to turn the last pixel into an exclusive edge. In text
    // mode a 20 by 20 rectangle at the origin with both borders on all sides becomes {2, 2, 18,
    // 18}.
    const Point a = st.Unmap(QPointF(r.left(), r.top()));
    const Point b = st.Unmap(QPointF(r.right() + 1, r.bottom() + 1));
    rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  return inset > 0 || (flags & BF_MIDDLE);
}

void CanvasDC::PatBlt(const Rect &rect, std::uint32_t rop) {
  auto &st = *state_;
  const QRect r = st.MapRect(rect);
  if (r.isEmpty())
    return;
  switch (rop) {
  case BLACKNESS:
    st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    st.p.fillRect(r, Qt::black);
    break;
  case WHITENESS:
    st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    st.p.fillRect(r, Qt::white);
    break;
  case DSTINVERT:
    // InvertRect maps the rectangle itself, so it gets the logical one; passing r would apply the
    // mapping twice.
    InvertRect(rect);
    break;
  case PATINVERT:
    if (st.RasterOps()) {
      st.p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      st.p.setBrushOrigin(0, 0);
      // Combining the same brush twice by exclusive or restores the surface, which is why
      // Inverting counts this operation as a toggle.
      st.p.fillRect(r, st.MakeBrush(st.s.brush));
      st.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    break;
  // Any other code paints the selected brush over the rectangle.
  default:
    st.FillDevice(r, st.s.brush);
    break;
  }
}

int CanvasDC::GetDeviceCaps(int index) {
  const auto &d = state_->dev;
  const bool printer = d.technology == DT_RASPRINTER || d.technology == DT_PLOTTER;
  switch (index) {
  case TECHNOLOGY:
    return d.technology;
  case HORZRES:
    return d.resolution.cx;
  case VERTRES:
    return d.resolution.cy;
  case HORZSIZE:
    // Size in millimetres, with the 25.4 of an inch scaled by ten on both sides to stay in
    // integers: 960 pixels at 96 dpi give 960 * 254 / 960 = 254.
    return MulDiv(d.resolution.cx, 254, d.dpiX * 10);
  case VERTSIZE:
    return MulDiv(d.resolution.cy, 254, d.dpiY * 10);
  case LOGPIXELSX:
    return d.dpiX;
  case LOGPIXELSY:
    return d.dpiY;
  case BITSPIXEL:
    return d.bitsPixel;
  case PLANES:
    return 1;
  case NUMCOLORS:
    return -1;
  case RASTERCAPS:
    return 0x0001 | 0x0008 | 0x0800; // bit blits, bitmaps over 64K, stretched DIBs
  case PHYSICALWIDTH:
    // The sheet size and the offset of the printable area are reported for printers and plotters;
    // other devices answer 0.
    return printer ? d.physical.cx : 0;
  case PHYSICALHEIGHT:
    return printer ? d.physical.cy : 0;
  case PHYSICALOFFSETX:
    return printer ? d.physicalOffset.x : 0;
  case PHYSICALOFFSETY:
    return printer ? d.physicalOffset.y : 0;
  default:
    return 0;
  }
}

} // namespace platform
