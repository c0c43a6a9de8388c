#pragma once
// Drawing: a device context with pens, brushes, fonts, text colours, mapping modes, clipping and
// the drawing operations of the window system. One interface serves every kind of output: a
// window being painted (PaintDC, paint.h), a bitmap in memory (MemoryDC), a printer page
// (PrinterDC, printer.h) and a recording (MetafileDC, metafile.h). Coordinates are logical
// units, mapped to the device by the mapping mode; colours are 0x00BBGGRR.

#include "platform/dc_objects.h"
#include "platform/font_description.h"
#include "platform/geometry.h"
#include "platform/messages.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class DeviceContext {
public:
  virtual ~DeviceContext() = default;

  // Each returns the object it replaces.
  virtual Pen SelectPen(const Pen &pen) = 0;
  virtual Brush SelectBrush(const Brush &brush) = 0;
  virtual FontDescription SelectFont(const FontDescription &font) = 0;
  virtual Colour SetTextColor(Colour colour) = 0;
  virtual Colour SetBkColor(Colour colour) = 0;
  virtual int SetBkMode(int mode) = 0;               // TRANSPARENT or OPAQUE
  virtual int SetROP2(int mode) = 0;                 // R2_...
  virtual int SetPolyFillMode(int mode) = 0;         // ALTERNATE or WINDING
  virtual unsigned SetTextAlign(unsigned align) = 0; // TA_...

  // Mapping: device = (logical - window origin) * viewport extent / window extent + viewport
  // origin. The extents count in MM_ISOTROPIC and MM_ANISOTROPIC only; MM_ISOTROPIC keeps both
  // scales equal (the smaller wins); the metric and English modes have y growing upwards.
  virtual int SetMapMode(int mode) = 0;
  virtual Point SetWindowOrg(Point origin) = 0;
  virtual Size SetWindowExt(Size extent) = 0;
  virtual Point SetViewportOrg(Point origin) = 0;
  virtual Size SetViewportExt(Size extent) = 0;
  virtual Point LPtoDP(Point p) = 0;
  virtual Point DPtoLP(Point p) = 0;

  // Clipping, in logical units. SelectClipRect(nullptr) removes the clipping.
  virtual void IntersectClipRect(const Rect &rect) = 0;
  virtual void ExcludeClipRect(const Rect &rect) = 0;
  virtual void SelectClipRect(const Rect *rect) = 0;
  // Saves the whole state (objects, colours, modes, mapping, clipping, position); RestoreDC(-1)
  // goes back to the last saved state. SaveDC returns the level, RestoreDC false without one.
  virtual int SaveDC() = 0;
  virtual bool RestoreDC(int level) = 0;

  // Lines with the pen; the end point of a line is not drawn.
  virtual void MoveTo(Point p) = 0;
  virtual void LineTo(Point p) = 0;
  virtual Point GetCurrentPosition() = 0;
  virtual void Polyline(std::span<const Point> points) = 0;
  // Shapes: outlined with the pen, filled with the brush; right and bottom edges excluded.
  virtual void Polygon(std::span<const Point> points) = 0;
  virtual void Rectangle(const Rect &rect) = 0;
  virtual void RoundRect(const Rect &rect, Size corner) = 0;
  virtual void Ellipse(const Rect &rect) = 0;
  // The part of the ellipse in rect from the ray towards start counter-clockwise to the ray
  // towards end (the whole ellipse when both are one ray), with the pen.
  virtual void Arc(const Rect &rect, Point start, Point end) = 0;
  virtual void Pie(const Rect &rect, Point start, Point end) = 0;
  virtual void SetPixel(Point p, Colour colour) = 0;
  virtual void FillRect(const Rect &rect, const Brush &brush) = 0;
  // A one-pixel frame inside rect in the brush's colour.
  virtual void FrameRect(const Rect &rect, const Brush &brush) = 0;
  // Inverts the colours in rect; twice restores them.
  virtual void InvertRect(const Rect &rect) = 0;
  // A dotted frame drawn by inverting; twice removes it.
  virtual void DrawFocusRect(const Rect &rect) = 0;
  // Three-dimensional borders (BDR_..., EDGE_...) on the sides in flags (BF_...); with
  // BF_ADJUST rect shrinks to what is left inside. False for nothing to draw.
  virtual bool DrawEdge(Rect &rect, unsigned edge, unsigned flags) = 0;
  // Fills rect with the brush by a raster operation (PATCOPY, PATINVERT, DSTINVERT,
  // BLACKNESS, WHITENESS).
  virtual void PatBlt(const Rect &rect, std::uint32_t rop) = 0;

  // Text (UTF-8) at p, placed by the text alignment; with TA_UPDATECP at the current position,
  // which advances.
  virtual void TextOut(Point p, std::string_view text) = 0;
  // DT_... format; with DT_CALCRECT only measures and sets rect. Returns the text's height.
  virtual int DrawText(std::string_view text, Rect &rect, unsigned format) = 0;
  // Text with tabs: tabStops in logical units from tabOrigin (none: every 8 average
  // characters; one: that distance repeated). Returns the extent.
  virtual Size TabbedTextOut(Point p, std::string_view text, std::span<const int> tabStops,
                             int tabOrigin) = 0;
  virtual Size GetTabbedTextExtent(std::string_view text, std::span<const int> tabStops) = 0;
  virtual Size GetTextExtent(std::string_view text) = 0;
  virtual TextMetrics GetTextMetrics() = 0;

  // Bitmaps: the source rectangle of the bitmap into the destination rectangle (scaled) by a
  // raster operation (SRCCOPY, SRCINVERT, SRCAND, SRCPAINT).
  virtual void StretchDIBits(const Rect &dst, const Rect &src, const Dib &bitmap,
                             std::uint32_t rop = SRCCOPY) = 0;

  // HORZRES, LOGPIXELSX, TECHNOLOGY, PHYSICALWIDTH, ...; 0 for what the device lacks.
  virtual int GetDeviceCaps(int index) = 0;
};

namespace detail {
struct CanvasState;
}

// A device context that draws at once onto a surface: the base of the memory, window and
// printer contexts.
class CanvasDC : public DeviceContext {
public:
  ~CanvasDC() override;

  Pen SelectPen(const Pen &pen) override;
  Brush SelectBrush(const Brush &brush) override;
  FontDescription SelectFont(const FontDescription &font) override;
  Colour SetTextColor(Colour colour) override;
  Colour SetBkColor(Colour colour) override;
  int SetBkMode(int mode) override;
  int SetROP2(int mode) override;
  int SetPolyFillMode(int mode) override;
  unsigned SetTextAlign(unsigned align) override;
  int SetMapMode(int mode) override;
  Point SetWindowOrg(Point origin) override;
  Size SetWindowExt(Size extent) override;
  Point SetViewportOrg(Point origin) override;
  Size SetViewportExt(Size extent) override;
  Point LPtoDP(Point p) override;
  Point DPtoLP(Point p) override;
  void IntersectClipRect(const Rect &rect) override;
  void ExcludeClipRect(const Rect &rect) override;
  void SelectClipRect(const Rect *rect) override;
  int SaveDC() override;
  bool RestoreDC(int level) override;
  void MoveTo(Point p) override;
  void LineTo(Point p) override;
  Point GetCurrentPosition() override;
  void Polyline(std::span<const Point> points) override;
  void Polygon(std::span<const Point> points) override;
  void Rectangle(const Rect &rect) override;
  void RoundRect(const Rect &rect, Size corner) override;
  void Ellipse(const Rect &rect) override;
  void Arc(const Rect &rect, Point start, Point end) override;
  void Pie(const Rect &rect, Point start, Point end) override;
  void SetPixel(Point p, Colour colour) override;
  void FillRect(const Rect &rect, const Brush &brush) override;
  void FrameRect(const Rect &rect, const Brush &brush) override;
  void InvertRect(const Rect &rect) override;
  void DrawFocusRect(const Rect &rect) override;
  bool DrawEdge(Rect &rect, unsigned edge, unsigned flags) override;
  void PatBlt(const Rect &rect, std::uint32_t rop) override;
  void TextOut(Point p, std::string_view text) override;
  int DrawText(std::string_view text, Rect &rect, unsigned format) override;
  Size TabbedTextOut(Point p, std::string_view text, std::span<const int> tabStops,
                     int tabOrigin) override;
  Size GetTabbedTextExtent(std::string_view text, std::span<const int> tabStops) override;
  Size GetTextExtent(std::string_view text) override;
  TextMetrics GetTextMetrics() override;
  void StretchDIBits(const Rect &dst, const Rect &src, const Dib &bitmap,
                     std::uint32_t rop = SRCCOPY) override;
  int GetDeviceCaps(int index) override;
  // COLORONCOLOR (the default) or HALFTONE; returns the previous mode.
  int SetStretchBltMode(int mode);

  // Copies a rectangle of a memory bitmap: dst is the destination rectangle in logical units,
  // srcOrigin the device point of the bitmap it starts at; StretchBlt scales src into dst.
  void BitBlt(const Rect &dst, const class MemoryDC &source, Point srcOrigin,
              std::uint32_t rop = SRCCOPY);
  void StretchBlt(const Rect &dst, const class MemoryDC &source, const Rect &src,
                  std::uint32_t rop = SRCCOPY);

  detail::CanvasState &State() { return *state_; }

protected:
  CanvasDC();
  std::unique_ptr<detail::CanvasState> state_;
};

class Window;

// A device context over a bitmap in memory, white at first: 32 bits a pixel, at the screen's
// 96 dots per inch.
class MemoryDC : public CanvasDC {
public:
  explicit MemoryDC(Size size);
  // Draws into the pixels of a DIB section, which must outlive the context.
  explicit MemoryDC(DibSection &section);
  ~MemoryDC() override;

  Size GetSize() const;
  // The colour of a device pixel; 0xFFFFFFFF (CLR_INVALID) outside.
  Colour GetPixel(Point p) const;
  // The bitmap as a 32-bit top-down DIB.
  DibSection GetBitmap() const;
  // Writes the bitmap as PNG; false when that failed.
  bool SavePng(const std::string &path) const;
  // The bitmap encoded as PNG (the clipboard's form of a bitmap); empty when that failed.
  std::vector<std::uint8_t> EncodePng() const;

  struct Impl;
  Impl &GetImpl() const { return *impl_; }

private:
  std::unique_ptr<Impl> impl_;
};

// Paints window (and its children) into dc at dc's origin, as it shows on the screen; false when
// the window does not exist.
bool RenderWindow(Window &window, MemoryDC &dc);

// A colour of the desktop's scheme (COLOR_...).
Colour GetSysColor(int index);
// SM_... values: screen size, border width, icon sizes.
int GetSystemMetrics(int index);

// MulDiv of the window system: a * b / c rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

} // namespace platform
