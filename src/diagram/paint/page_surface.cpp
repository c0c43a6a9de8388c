// The drawing surface: the page mapping of a pass, pen, brush, palette and base font, and the
// line, polygon and rectangle primitives (symbols and bars in page_surface_shapes.cpp, text in
// page_surface_text.cpp).

#include "diagram/paint/page_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

namespace {

// Screen contexts of our layer measure at 96 dots per inch.
constexpr int kScreenDpi = 96;

} // namespace

// Width, orientation, precisions, quality and pitch are not passed on. strnlen stops at the end of
// the array, so a face name that fills all 32 bytes without a terminator is still read correctly.
platform::FontDescription DescribeLogFont(const LogFont &font) {
  FontDescription d;
  d.face.assign(font.faceName, strnlen(font.faceName, sizeof font.faceName));
  d.height = font.height;
  d.weight = font.weight;
  d.italic = font.italic != 0;
  d.underline = font.underline != 0;
  d.strikeOut = font.strikeOut != 0;
  d.escapement = font.escapement;
  d.charset = font.charSet;
  return d;
}

Rect MakeRect(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The brush is built here but pen_ stays empty, so the first pen setter or MapPage has to build
// the pen whatever its colour and width.
PageSurface::PageSurface() {
  ResetDrawingDefaults();
  penColour_ = static_cast<int32_t>(palette_.GetColor(0));
  brushColour_ = backgroundColour_ = 0xFFFFFF;
  penWidth_ = 1;
  lineOutput_ = 1;
  brush_ = Brush{BS_SOLID, static_cast<Colour>(brushColour_)};
  ++brushBuilds_;
}

// The base font's height is in tenths of a point, so 120 means 12 points. Pen, brush, text angle,
// current point and page mapping are left alone. Clearing font_ makes the next BuildFont start
// afresh.
void PageSurface::ResetDrawingDefaults() {
  baseFont_ = LogFont{};
  baseFont_.height = 120;
  baseFont_.weight = 400;
  baseFont_.quality = 2;
  baseFont_.pitchAndFamily = 0x22;
  std::strcpy(baseFont_.faceName, "Arial");
  pageWidth_ = 297.0;
  pageHeight_ = 210.0;
  fileNamePosition_ = 1;
  decimalComma_ = multiplyDot_ = 0;
  paperColour_ = kNoColour;
  fontHeight_ = 5;
  fontSize_ = 0.01;
  style_ = 0;
  charset_ = 0;
  palette_.SetDefault();
  font_.reset();
}

// --- The pass ---

void PageSurface::SetOutputDC(DeviceContext *dc, DeviceContext *measuring) {
  // Must come before output_ changes: the pending pieces belong to the old context. Without an old
  // context they are dropped.
  FlushLine();
  output_ = dc;
  measuring_ = dc ? measuring : nullptr;
}

// sx_ and sy_ are device units per page unit, and (x0_, y0_) is the device point of page (0, 0),
// the bottom left. A rect of 0, 0, 800, 600 puts page (0, 0) at (0, 600) and page (1, 1) at (800,
// 0).
bool PageSurface::MapPage(const Rect &r, const Rect *sub) {
  FlushLine();
  sx_ = r.right - r.left;
  sy_ = r.bottom - r.top;
  x0_ = r.left;
  y0_ = r.bottom;
  deviceWidth_ = r.right - r.left;
  deviceHeight_ = r.bottom - r.top;
  referenceHeight_ = pageHeight_;
  if (output_) {
    output_->SetBkMode(TRANSPARENT);
    // With TA_UPDATECP text starts at the context's current position and moves it on; DrawText and
    // ShiftBaseline depend on this.
    output_->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    if (measuring_ && measuring_ != output_) {
      measuring_->SetBkMode(TRANSPARENT);
      measuring_->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    }
    const int tech = output_->GetDeviceCaps(TECHNOLOGY);
    if (tech == 0 || tech == DT_RASPRINTER) {
      const double physW = output_->GetDeviceCaps(PHYSICALWIDTH);
      const double physH = output_->GetDeviceCaps(PHYSICALHEIGHT);
      const double fx = physW > 0 ? output_->GetDeviceCaps(PHYSICALOFFSETX) / physW : 0;
      const double fy = physH > 0 ? output_->GetDeviceCaps(PHYSICALOFFSETY) / physH : 0;
      referenceHeight_ = output_->GetDeviceCaps(VERTSIZE) * (1 + 2 * fy);
      // The margin share is taken to be the same on both sides, so dividing by the printable share
      // gives the whole sheet. A physical width of 6400 with offset 200 has fx 0.03125; a rect
      // 6000 wide then gives sx_ 6400, and x0_ moves 200 to the left. The origin lines need the
      // enlarged scales, as fx and fy are shares of the whole sheet.
      sx_ /= 1 - 2 * fx;
      sy_ /= 1 - 2 * fy;
      y0_ += static_cast<int>(fy * sy_);
      x0_ -= static_cast<int>(fx * sx_);
      // The scales shrink by sub's share of r, and the origin moves by sub's distance from r,
      // enlarged like the sheet. An empty r is left out because it would divide by zero.
      if (sub && r.Width() != 0 && r.Height() != 0) {
        sx_ *= static_cast<double>(sub->Width()) / r.Width();
        sy_ *= static_cast<double>(sub->Height()) / r.Height();
        x0_ += static_cast<int>((sub->left - r.left) / (1 - 2 * fx));
        y0_ -= static_cast<int>((sub->top - r.top) / (1 - 2 * fy));
        referenceHeight_ *= static_cast<double>(sub->Height()) / r.Height();
      }
    }
  }
  mapped_ = true;
  // Aspect mode 1 takes the ratio of the device scales, mode 2 that of the page size, 297 / 210 by
  // default.
  aspect_ = aspectMode_ < 2 && sy_ != 0 ? sx_ / sy_ : pageWidth_ / pageHeight_;
  // An empty brush_ makes the next SetBrushColor select its brush into this context even when the
  // colour is unchanged.
  brush_.reset();
  // Each pass starts with pen colour 0 and the width it had before. A pen that already has colour
  // 0 is only selected again, not rebuilt.
  if (penColour_ != 0) {
    penColour_ = 0;
    RebuildPen();
  } else if (pen_) {
    SelectPenObject(*pen_);
  } else {
    RebuildPen();
  }
  // BuildFont returns early while its settings are unchanged, so a font kept from an earlier pass
  // has to be selected into the new contexts here.
  if (font_) {
    if (output_)
      output_->SelectFont(*font_);
    if (measuring_ && measuring_ != output_)
      measuring_->SelectFont(*font_);
  }
  return deviceWidth_ >= 3 && deviceHeight_ >= 3;
}

// Only the contexts let go of the objects. pen_ and font_ keep their values, which MapPage can
// select again in the next pass.
void PageSurface::ReleaseObjects() {
  FlushLine();
  if (!output_)
    return;
  output_->SelectPen(Pen{});
  output_->SelectBrush(Brush{});
  output_->SelectFont(FontDescription{});
  if (measuring_ && measuring_ != output_)
    measuring_->SelectFont(FontDescription{});
}

// --- Page and device ---

void PageSurface::DeviceToPage(int X, int Y, double &x, double &y) const {
  // The inverse of PageToDevice without its rounding; both scales must be nonzero.
  x = (X - x0_) / sx_;
  y = (y0_ - Y) / sy_;
}

void PageSurface::FitPageToAspect() {
  // c compares the page's height with the one its width calls for. With sx_ and sy_ 800 and aspect
  // 1.6, c is 1.6 and sy_ drops to 500; with sy_ 250, c is 0.5 and sx_ drops to 400. So the page
  // only ever shrinks, and a c close to 1 changes no scale.
  const double c = sy_ * aspect_ / sx_;
  if (c > 1.0001) {
    sy_ /= c;
    deviceHeight_ = static_cast<int>(std::floor(deviceHeight_ / c + 0.5));
  }
  x0_ = 0;
  y0_ = deviceHeight_;
  if (c < 0.999)
    sx_ *= c;
}

// Factors multiply the present scales, so repeated calls add up. The bottom left corner goes back
// to the device's, which discards an origin set before.
void PageSurface::ScalePage(double fx, double fy) {
  x0_ = 0;
  y0_ = deviceHeight_;
  sx_ *= fx;
  sy_ *= fy;
}

// Puts page point (x, y) at the bottom left of the device area: with sx_ 800, x = 0.25 gives x0_ =
// -200. It uses the current scales, so it belongs after ScalePage.
void PageSurface::SetPageOrigin(double x, double y) {
  x0_ = ClampOrigin(-std::floor(x * sx_ + 0.5));
  y0_ = ClampOrigin(std::floor(y * sy_ + 0.5) + deviceHeight_);
}

// --- Drawing state ---

void PageSurface::SelectPenObject(const Pen &pen) {
  if (!output_)
    return;
  // Pending pieces were added under the old pen and must be drawn with it.
  FlushLine();
  output_->SelectPen(pen);
}

// The pen is stored even without an output context, so that MapPage can select it later.
void PageSurface::RebuildPen() {
  Pen p;
  if (penColour_ == kNoColour)
    p = Pen{PS_NULL, 1, 0};
  else
    p = Pen{PS_SOLID, penWidth_, static_cast<Colour>(penColour_)};
  pen_ = p;
  ++penBuilds_;
  SelectPenObject(p);
}

void PageSurface::SetPenColor(int32_t colour) {
  if (colour == penColour_ && pen_)
    return;
  penColour_ = colour;
  RebuildPen();
}

void PageSurface::SetPenWidth(double w) {
  // w is scaled by the height and the root of the aspect, so the width follows both page
  // directions. With aspect 1.44, sy_ 600 and w 0.005 it is 3.6, rounded to 4. The negated test
  // also turns NaN into 1, and the cap keeps the conversion to int in range.
  double d = std::abs(std::floor(std::sqrt(aspect_) * w * sy_ + 0.5));
  if (!(d >= 1))
    d = 1;
  const int width = static_cast<int>(std::min(d, 10000.0));
  if (width == penWidth_ && pen_)
    return;
  penWidth_ = width;
  RebuildPen();
}

// kNoColour does not mean an empty brush here: it stands for the paper colour or, when that is
// unset too, the background colour.
void PageSurface::SetBrushColor(int32_t colour) {
  if (colour == kNoColour)
    colour = paperColour_ != kNoColour ? paperColour_ : backgroundColour_;
  if (colour == brushColour_ && brush_)
    return;
  brushColour_ = colour;
  brush_ = Brush{BS_SOLID, static_cast<Colour>(colour)};
  ++brushBuilds_;
  if (output_) {
    FlushLine();
    output_->SelectBrush(*brush_);
  }
}

void PageSurface::SetBrushColorScaled(int32_t colour, const double factors[3]) {
  if (colour == kNoColour)
    colour = paperColour_ != kNoColour ? paperColour_ : backgroundColour_;
  if (factors) {
    // Each channel is cut to a whole number within 0 to 255: 200 * 1.5 gives 255, 101 * 0.5 gives
    // 50, and a negative or NaN product gives 0.
    auto scale = [](int c, double f) {
      const double v = c * f;
      return !(v > 0) ? 0 : v > 255 ? 255 : static_cast<int>(v);
    };
    const auto c = static_cast<Colour>(colour);
    colour = static_cast<int32_t>(MakeColour(
        scale(RedOf(c), factors[0]), scale(GreenOf(c), factors[1]), scale(BlueOf(c), factors[2])));
  }
  SetBrushColor(colour);
}

// Counts from 1 and wraps round, so kSize + 1 is the first colour again, whereas SetPaletteEntry
// counts from 0.
int32_t PageSurface::PaletteColor(int n) const {
  if (n <= 0)
    return kNoColour;
  return static_cast<int32_t>(palette_.colors[(n - 1) % ColorPalette::kSize]);
}

bool PageSurface::SetPaletteEntry(int index, int32_t colour) {
  if (index < 0 || index >= ColorPalette::kSize)
    return false;
  if (palette_.colors[index] == static_cast<uint32_t>(colour))
    return false;
  palette_.colors[index] = static_cast<uint32_t>(colour);
  return true;
}

bool PageSurface::SetPalette(const ColorPalette &p) {
  if (p == palette_)
    return false;
  palette_ = p;
  return true;
}

// Unit 0 gives pixels at 96 dots per inch as a negative character height (120 becomes -16), unit 1
// whole points (12), and other units the stored tenths of a point.
void PageSurface::GetBaseFont(LogFont &out, int unit) const {
  out = baseFont_;
  if (unit == 0)
    out.height = static_cast<int32_t>(std::floor(baseFont_.height / -720.0 * kScreenDpi + 0.5));
  else if (unit == 1)
    out.height = static_cast<int32_t>(std::floor(baseFont_.height / 10.0 + 0.5));
}

void PageSurface::SetBaseFont(const LogFont &in, int unit) {
  const LogFont before = baseFont_;
  baseFont_ = in;
  baseFont_.faceName[sizeof baseFont_.faceName - 1] = 0;
  // A negative height is a character height: -16 pixels become 120 tenths. A positive one is a
  // cell height and counts for three quarters of that: 16 become 90.
  if (unit == 0)
    baseFont_.height = MulDiv(in.height, in.height < 0 ? -720 : 540, kScreenDpi);
  else if (unit == 1)
    baseFont_.height = in.height * 10;
  font_.reset();
  // The automatic layout sets the font on every paint: telling the window then would paint
  // again without end.
  if (!(baseFont_ == before))
    NotifyChanged();
}

// --- Primitives ---

void PageSurface::FlushLine() {
  if (line_.size() >= 2 && output_) {
    output_->Polyline(line_);
    output_->MoveTo(line_.back());
  }
  line_.clear();
}

// Needs an output context. An empty list begins at the context's own position, not at curX_ and
// curY_.
void PageSurface::AddLinePoint(Point p) {
  if (line_.empty())
    line_.push_back(output_->GetCurrentPosition());
  // A point on the pixel of the one before draws nothing more (dense curves put hundreds on
  // one pixel); the first piece stays even when it has no length, so that it is drawn.
  if (line_.size() >= 2 && p == line_.back())
    return;
  line_.push_back(p);
  if (line_.size() >= kLineChunk) {
    // The last point also opens the next chunk, so the curve continues without a gap.
    FlushLine();
    line_.push_back(p);
  }
}

void PageSurface::MoveTo(double x, double y, bool relative) {
  if (relative) {
    x += curX_;
    y += curY_;
  }
  // Stored even without a context or for NaN: relative calls build on it, and LineTo sees from a
  // NaN that the line is broken.
  curX_ = x;
  curY_ = y;
  if (!output_)
    return;
  FlushLine();
  Point p;
  if (PageToDevice(x, y, p))
    output_->MoveTo(p);
}

void PageSurface::LineTo(double x, double y, bool relative) {
  // With line output off the current point stays where it was.
  if (lineOutput_ <= 0)
    return;
  if (relative) {
    x += curX_;
    y += curY_;
  }
  // Must be read before the current point is overwritten. For A, NaN, B, C the piece to B is left
  // out, the position moves to B, and drawing resumes with B to C.
  const bool fromValid = !std::isnan(curX_) && !std::isnan(curY_);
  curX_ = x;
  curY_ = y;
  if (!output_)
    return;
  Point p;
  if (!PageToDevice(x, y, p)) {
    FlushLine(); // a NaN point draws nothing and breaks the line
    return;
  }
  if (!fromValid) {
    FlushLine();
    output_->MoveTo(p);
    return;
  }
  AddLinePoint(p);
}

std::size_t PageSurface::LinesTo(const double *u, const double *v, std::size_t n,
                                const PageAffine &m) {
  // One test is enough for the whole run, because the loop stores only finite points. Otherwise
  // LineTo handles each point, including the restart after a NaN.
  const bool direct = lineOutput_ > 0 && output_ && !std::isnan(curX_) && !std::isnan(curY_);
  std::size_t i = 0;
  for (; i < n; ++i) {
    // The arithmetic of the pens' point-by-point mapping, so both give the same pixels.
    const double x = u[i] * m.ax + m.ox;
    const double y = v[i] * m.ay + m.oy + u[i] * m.bx;
    if (!std::isfinite(x) || !std::isfinite(y))
      break;
    if (!direct) {
      LineTo(x, y);
      continue;
    }
    Point p;
    PageToDevice(x, y, p);
    AddLinePoint(p);
    curX_ = x;
    curY_ = y;
  }
  return i;
}

// Moves the context's position only; curX_ and curY_ keep the point that relative moves start
// from.
void PageSurface::SetTextStart(double x, double y) {
  if (!output_)
    return;
  FlushLine();
  Point p;
  if (PageToDevice(x, y, p))
    output_->MoveTo(p);
}

void PageSurface::DrawPolyPoints(const Point *pts, int n, bool filled, int fillMode) {
  FlushLine();
  output_->SetPolyFillMode(fillMode);
  if (filled)
    output_->Polygon({pts, static_cast<std::size_t>(n)});
  else
    output_->Polyline({pts, static_cast<std::size_t>(n)});
}

void PageSurface::DrawPolygon(const double *points, int n, bool filled) {
  if (!output_ || !points || n < 2)
    return;
  std::vector<Point> pts(static_cast<std::size_t>(n) + 1);
  // All points are mapped before anything is drawn, so one NaN drops the whole shape.
  for (int i = 0; i < n; ++i)
    if (!PageToDevice(points[2 * i], points[2 * i + 1], pts[i]))
      return;
  pts[n] = pts[0];
  // Polygon closes itself but Polyline does not: a triangle passes 3 points when filled and 4 as
  // an outline.
  DrawPolyPoints(pts.data(), filled ? n : n + 1, filled, ALTERNATE);
}

void PageSurface::FillPageRect(double x0, double y0, double x1, double y1) {
  if (!output_)
    return;
  Point a, b;
  if (!PageToDevice(x0, y0, a) || !PageToDevice(x1, y1, b))
    return;
  // MakeRect sorts the corners, so they may come in any order. brush_ can be empty after MapPage,
  // and then brushColour_ supplies the fill.
  FlushLine();
  output_->FillRect(MakeRect(a, b),
                    brush_ ? *brush_ : Brush{BS_SOLID, static_cast<Colour>(brushColour_)});
}
