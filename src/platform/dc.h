#pragma once
// Drawing: a device context with pens, brushes, a font, text colours and the drawing operations
// that owner-drawn controls use. The same interface serves a control being painted and a memory
// bitmap (MemoryDC), so what a control draws can be checked pixel by pixel.

#include "platform/font_description.h"
#include "platform/geometry.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr int BS_SOLID = 0;
inline constexpr int BS_NULL = 1;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// DrawText formats.
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_EXPANDTABS = 0x0040;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  Colour colour = 0;
  friend bool operator==(const Pen &, const Pen &) = default;
};

struct Brush {
  int style = BS_SOLID;
  Colour colour = 0xFFFFFF;
  friend bool operator==(const Brush &, const Brush &) = default;
};

struct TextMetrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};

class DeviceContext {
public:
  virtual ~DeviceContext() = default;

  // Each returns the object it replaces.
  virtual Pen SelectPen(const Pen &pen) = 0;
  virtual Brush SelectBrush(const Brush &brush) = 0;
  virtual FontDescription SelectFont(const FontDescription &font) = 0;
  virtual Colour SetTextColor(Colour colour) = 0;
  virtual Colour SetBkColor(Colour colour) = 0;
  virtual int SetBkMode(int mode) = 0; // TRANSPARENT or OPAQUE

  virtual void MoveTo(Point p) = 0;
  virtual void LineTo(Point p) = 0;
  virtual void Polyline(std::span<const Point> points) = 0;
  virtual void Polygon(std::span<const Point> points) = 0;
  // Outlined with the pen, filled with the brush; right and bottom edges excluded.
  virtual void Rectangle(const Rect &rect) = 0;
  virtual void Ellipse(const Rect &rect) = 0;
  virtual void FillRect(const Rect &rect, const Brush &brush) = 0;
  // A one-pixel frame inside rect in the brush's colour.
  virtual void FrameRect(const Rect &rect, const Brush &brush) = 0;
  virtual void InvertRect(const Rect &rect) = 0;
  virtual void DrawFocusRect(const Rect &rect) = 0;

  // Text (UTF-8) with its top-left corner at p.
  virtual void TextOut(Point p, std::string_view text) = 0;
  // DT_... format; with DT_CALCRECT only measures and sets rect. Returns the text's height.
  virtual int DrawText(std::string_view text, Rect &rect, unsigned format) = 0;
  virtual Size GetTextExtent(std::string_view text) = 0;
  virtual TextMetrics GetTextMetrics() = 0;
  virtual void IntersectClipRect(const Rect &rect) = 0;
};

class Window;
bool RenderWindow(Window &window, class MemoryDC &dc);

// A device context over a bitmap in memory, white at first.
class MemoryDC : public DeviceContext {
public:
  explicit MemoryDC(Size size);
  ~MemoryDC() override;

  Size GetSize() const;
  Colour GetPixel(Point p) const;
  // Writes the bitmap as PNG; false when that failed.
  bool SavePng(const std::string &path) const;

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

  struct Impl;

private:
  friend bool RenderWindow(Window &window, MemoryDC &dc);
  std::unique_ptr<Impl> impl_;
};

class Window;
// Paints window (and its children) into dc at dc's origin, as it shows on the screen; false when
// the window does not exist. dc must be a MemoryDC.
bool RenderWindow(Window &window, MemoryDC &dc);

// A colour of the desktop's scheme (COLOR_...).
Colour GetSysColor(int index);
// SM_... values: screen size, border width, icon sizes.
int GetSystemMetrics(int index);

} // namespace platform
