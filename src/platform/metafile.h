#pragma once
// Metafiles: a MetafileDC records the drawing calls made on it (and measures text as the
// screen would); the Metafile it yields plays them back onto any device context, exports them
// as SVG and goes to the clipboard as CF_ENHMETAFILE (carried as SVG).

#include "platform/dc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class MetaOp : std::uint8_t {
  SelectPen,
  SelectBrush,
  SelectFont,
  SetTextColor,
  SetBkColor,
  SetBkMode,
  SetROP2,
  SetPolyFillMode,
  SetTextAlign,
  SetMapMode,
  SetWindowOrg,
  SetWindowExt,
  SetViewportOrg,
  SetViewportExt,
  IntersectClipRect,
  ExcludeClipRect,
  SelectClipRect,
  SaveDC,
  RestoreDC,
  MoveTo,
  LineTo,
  Polyline,
  Polygon,
  Rectangle,
  RoundRect,
  Ellipse,
  Arc,
  Pie,
  SetPixel,
  FillRect,
  FrameRect,
  InvertRect,
  DrawFocusRect,
  DrawEdge,
  PatBlt,
  TextOut,
  DrawText,
  TabbedTextOut,
  StretchDIBits,
};

// One recorded call: its numbers, its text (or font face) and its bitmap.
struct MetaRecord {
  MetaOp op = MetaOp::MoveTo;
  std::vector<int> v;
  std::string text;
  std::shared_ptr<const DibSection> bitmap;
  friend bool operator==(const MetaRecord &a, const MetaRecord &b) {
    return a.op == b.op && a.v == b.v && a.text == b.text && a.bitmap == b.bitmap;
  }
};

class Metafile {
public:
  Metafile() = default;
  Metafile(Size frame, std::vector<MetaRecord> records)
      : frame_(frame), records_(std::move(records)) {}

  // The picture's size in device pixels (at 96 dots per inch).
  Size GetFrame() const { return frame_; }
  const std::vector<MetaRecord> &Records() const { return records_; }
  bool Empty() const { return records_.empty(); }

  // The picture's physical size in millimetres (the SVG's width and height; 0: none, the SVG
  // then measures in pixels), and its title and description.
  void SetPhysicalFrame(double widthMm, double heightMm) {
    widthMm_ = widthMm;
    heightMm_ = heightMm;
  }
  void SetDescription(std::string title, std::string description) {
    title_ = std::move(title);
    description_ = std::move(description);
  }

  // Replays the calls on dc; dc's state is the same afterwards.
  void Play(DeviceContext &dc) const;
  // The picture as an SVG document (UTF-8) of the frame's size.
  std::string ToSvg() const;
  bool SaveSvg(const std::string &path) const;
  // Puts the picture on the opened clipboard as CF_ENHMETAFILE; false when it is not open.
  bool SetToClipboard() const;

  friend bool operator==(const Metafile &, const Metafile &) = default;

private:
  Size frame_;
  std::vector<MetaRecord> records_;
  double widthMm_ = 0, heightMm_ = 0;
  std::string title_, description_;
};

class MetafileDC : public DeviceContext {
public:
  // frame: the picture's size in device pixels; the context measures at 96 dots per inch.
  explicit MetafileDC(Size frame);
  ~MetafileDC() override;

  // What was recorded so far; the context goes on recording.
  Metafile GetMetafile() const;
  // Ends the recording and hands the metafile over.
  Metafile Close();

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
  // TECHNOLOGY is DT_METAFILE; the sizes are the frame's.
  int GetDeviceCaps(int index) override;

protected:
  // For contexts that look at every drawing call on its own (overlays): Recorded then receives,
  // after each drawing call (not a state change), the call together with the calls that set up
  // the state it saw (objects, colours, modes, mapping, clipping, current position).
  MetafileDC(Size frame, bool standAloneCalls);
  virtual void Recorded(const Metafile &call);

private:
  void Add(MetaRecord r, bool drawing);
  void Track(const MetaRecord &r);
  struct Mirror;
  bool standAlone_ = false;

  Size frame_;
  std::vector<MetaRecord> records_;
  // The current state as the records that make it.
  std::unique_ptr<Mirror> mirror_;
  std::unique_ptr<MemoryDC> measure_;
};

} // namespace platform
