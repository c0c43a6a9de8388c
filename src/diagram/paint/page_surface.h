#pragma once
// The drawing surface diagrams paint on. It maps the normalised page of a diagram (x 0..1 left
// to right, y 0..1 bottom to top) onto the device context of one drawing pass (window, memory
// bitmap, printer page or metafile) and keeps the drawing state the diagram model changes while
// it paints: pen, brush, font, text angle and the current point. Nothing above this layer sees
// device units.
//
// A drawing pass: SetOutputDC, MapPage, drawing calls, ReleaseObjects, SetOutputDC(nullptr).
// The drawing calls are plain member calls (a curve sends millions of points through them);
// only what the window showing the surface must answer is virtual.

#include "diagram/paint/log_font.h"
#include "diagram/palette/color_palette.h"
#include "platform/dc.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The font measures SetFontSize hands back, in page units.
struct PageFontMetrics {
  double charHeight = 0;
  double lineSpacing = 0;
  double digitWidth = 0;
  double descent = 0;
  double internalLeading = 0;
};

// A symbol shape: corner count (negative: a star of lines, 0: a circle), start angle and angle
// step in degrees.
struct SymbolShape {
  int32_t corners = 0;
  int32_t start = 0;
  int32_t step = 0;
};

// A three-dimensional bar: centre x, bottom y, half width, depth dy, depth dx, top y.
struct BarBox {
  double x = 0;
  double bottom = 0;
  double halfWidth = 0;
  double depthY = 0;
  double depthX = 0;
  double top = 0;
};

// The map of a curve's coordinates onto the page: the point (u, v) lies at
// (u * ax + ox, v * ay + oy + u * bx).
struct PageAffine {
  double ax = 1, bx = 0, ay = 1, ox = 0, oy = 0;
};

inline constexpr int32_t kNoColour = -5;

// The rectangle spanned by two points, smaller coordinates first.
platform::Rect MakeRect(platform::Point a, platform::Point b);

class PageSurface {
public:
  PageSurface();
  PageSurface(const PageSurface &) = delete;
  PageSurface &operator=(const PageSurface &) = delete;

  // --- The window showing the surface ---
  // Tells the window's parent, sets the changed and full-redraw flags and invalidates with
  // erasing. change: the change code of the property dialogs (0 none).
  virtual void NotifyChanged(int change = 0) = 0;
  virtual void SetChanged(bool flag) = 0;
  // 0: the output is a metafile; 1: the hit tolerance in pixels; 2/3 (8/9 small): device units
  // per page unit in x/y; 4/5: the capture range and 6/7 the hit tolerance in thousandths of
  // the page in x/y.
  virtual int GetMetric(int kind) = 0;

  // --- The pass ---
  // The DC of the pass (null ends it); measuring: where texts are measured instead (a screen
  // DC while the output goes into a metafile), null for the output DC itself.
  void SetOutputDC(platform::DeviceContext *dc, platform::DeviceContext *measuring = nullptr);
  platform::DeviceContext *OutputDC() const { return output_; }
  // Maps the page onto rect of the output DC (on a printer the page spans the whole sheet);
  // sub: the part of rect the page is to fill. False below 3 device units either way.
  bool MapPage(const platform::Rect &rect, const platform::Rect *sub = nullptr);
  // Draws what is pending and deselects font, pen and brush from the output DC.
  void ReleaseObjects();
  // Draws the pending line pieces now (they reach the device as one polyline).
  void Flush() { FlushLine(); }

  // --- Page and device ---
  // Page coordinates of a device point.
  void DeviceToPage(int X, int Y, double &x, double &y) const;
  // The device point of a page point; false (and nothing written) for NaN. Far-off values are
  // clamped to a safe device range instead of overflowing a 32-bit device coordinate.
  bool PageToDevice(double x, double y, platform::Point &p) const {
    const double u = x * sx_ + kPointRound, v = y * sy_ + kPointRound;
    if (u != u || v != v)
      return false;
    p = {x0_ + DeviceOffset(u), y0_ - DeviceOffset(v)};
    return true;
  }
  void UseDeviceAspect(bool flag) { aspectMode_ = flag ? 1 : 2; }
  void FitPageToAspect();
  void ScalePage(double fx, double fy);
  void SetPageOrigin(double x, double y);

  // --- Drawing state ---
  void SetPenColor(int32_t colour);
  void SetPenWidth(double w);
  void SetBrushColor(int32_t colour);
  void SetBrushColorScaled(int32_t colour, const double factors[3]);
  int32_t PaletteColor(int n) const;
  bool SetPaletteEntry(int index, int32_t colour);
  bool SetPalette(const ColorPalette &p);
  const ColorPalette &Palette() const { return palette_; }
  // The plot settings' number characters and where printouts put the file name.
  void SetNumberChars(bool decimalComma, bool multiplyDot) {
    decimalComma_ = decimalComma, multiplyDot_ = multiplyDot;
  }
  int FileNamePosition() const { return fileNamePosition_; }
  void SetFileNamePosition(int position) { fileNamePosition_ = static_cast<int16_t>(position); }
  char DecimalChar() const { return decimalComma_ ? ',' : '.'; }
  signed char MultiplyChar() const { return static_cast<signed char>(multiplyDot_ ? 0xB7 : 0xD7); }
  void GetBaseFont(LogFont &out, int unit) const;
  // Takes the font and tells the window (NotifyChanged) when it differs.
  void SetBaseFont(const LogFont &in, int unit);

  // --- Primitives (page coordinates) ---
  void MoveTo(double x, double y, bool relative = false);
  void LineTo(double x, double y, bool relative = false);
  // LineTo through the curve points (u[i], v[i]) mapped by m, in one call: the same pieces as
  // LineTo point by point. Stops before the first point whose page position is not finite and
  // returns how many points it took.
  std::size_t LinesTo(const double *u, const double *v, std::size_t n, const PageAffine &m);
  void SetTextStart(double x, double y);
  // points: n (x, y) pairs.
  void DrawPolygon(const double *points, int n, bool filled);
  void FillPageRect(double x0, double y0, double x1, double y1);
  void DrawSymbol(const SymbolShape &shape, double rx, double ry, double x, double y, bool filled);
  void DrawBar3D(const BarBox &box, int32_t colour, bool filled);

  // --- Text ---
  void DrawText(std::string_view text);
  double TextWidth(std::string_view text);
  bool SetFontSize(double scale, double points, PageFontMetrics *out);
  double ScaleFontHeight(double f);
  double SetTextAngle(double a);
  void ShiftBaseline(double f);
  uint32_t SetFontStyle(uint32_t bits, int op);
  int SetCharset(int kind);

  // The page mapping, kept across a printer pass so the screen's comes back.
  struct PageMapping {
    double sx, sy, aspect;
    int x0, y0, width, height;
    bool mapped;
  };
  PageMapping GetPageMapping() const {
    return {sx_, sy_, aspect_, x0_, y0_, deviceWidth_, deviceHeight_, mapped_};
  }
  void SetPageMapping(const PageMapping &m) {
    sx_ = m.sx, sy_ = m.sy, aspect_ = m.aspect, x0_ = m.x0, y0_ = m.y0;
    deviceWidth_ = m.width, deviceHeight_ = m.height, mapped_ = m.mapped;
  }
  int DeviceHeight() const { return deviceHeight_; }

  // Read access for painters and tests.
  double ScaleX() const { return sx_; }
  double ScaleY() const { return sy_; }
  int OriginX() const { return x0_; }
  int OriginY() const { return y0_; }
  double Aspect() const { return aspect_; }
  bool Mapped() const { return mapped_; }
  double ReferenceHeight() const { return referenceHeight_; }
  int32_t PenColor() const { return penColour_; }
  int32_t BrushColor() const { return brushColour_; }
  int PenWidth() const { return penWidth_; }
  int FontHeight() const { return fontHeight_; }
  double FontSize() const { return fontSize_; }
  double TextAngle() const { return textAngle_; }
  uint32_t FontStyle() const { return style_; }
  double CurrentX() const { return curX_; }
  double CurrentY() const { return curY_; }
  void SetLineOutput(int v) { lineOutput_ = v; }
  int LineOutput() const { return lineOutput_; }
  bool FullRedraw() const { return fullRedraw_; }
  void SetFullRedraw(bool f) { fullRedraw_ = f; }
  int AspectMode() const { return aspectMode_; }
  void SetAspectMode(int m) { aspectMode_ = m; }
  int32_t PaperColor() const { return paperColour_; }
  void SetPaperColor(int32_t c) { paperColour_ = c; }
  void SetBackgroundColor(int32_t c) { backgroundColour_ = c; }
  void SetPageSize(double w, double h) { pageWidth_ = w, pageHeight_ = h; }
  double PageWidth() const { return pageWidth_; }
  double PageHeight() const { return pageHeight_; }
  // How often a pen, brush and font object was built (the rebuild rule is tested by it).
  int PenBuilds() const { return penBuilds_; }
  int BrushBuilds() const { return brushBuilds_; }
  int FontBuilds() const { return fontBuilds_; }

protected:
  // Only the window showing the surface is destroyed, never the surface on its own.
  ~PageSurface() = default;

  // The defaults of every drawing setting.
  void ResetDrawingDefaults();

  // The rounding offset of every point mapping, and the device range points are clamped to.
  static constexpr double kPointRound = 0.49999971;
  static constexpr double kDeviceLimit = 4194304.0;
  // floor(c) within the device range, without a library call (NaN gives the lower end).
  static int DeviceOffset(double c) {
    c = !(c >= -kDeviceLimit) ? -kDeviceLimit : c > kDeviceLimit ? kDeviceLimit : c;
    const int t = static_cast<int>(c);
    return t > c ? t - 1 : t;
  }

  // The page mapping; the window's mouse and marking code works in device units too.
  bool mapped_ = false;
  double sx_ = 1, sy_ = 1;
  int x0_ = 0, y0_ = 0;

private:
  // Keeps a page origin inside the device range, so origin plus offset fits 32 bits.
  static int ClampOrigin(double v) {
    return static_cast<int>(!(v >= -kDeviceLimit) ? -kDeviceLimit
                            : v > kDeviceLimit    ? kDeviceLimit
                                                  : v);
  }
  void RebuildPen();
  void SelectPenObject(const platform::Pen &pen);
  void BuildFont();
  void FlushLine();
  void AddLinePoint(platform::Point p);
  platform::DeviceContext *Measuring() const { return measuring_ ? measuring_ : output_; }
  void DrawPolyPoints(const platform::Point *pts, int n, bool filled, int fillMode);

  ColorPalette palette_;
  LogFont baseFont_;
  double pageWidth_ = 297.0, pageHeight_ = 210.0;
  int16_t fileNamePosition_ = 1;
  int16_t decimalComma_ = 0;
  int16_t multiplyDot_ = 0;
  int16_t aspectMode_ = 2;
  int32_t paperColour_ = kNoColour;
  bool fullRedraw_ = false;
  platform::DeviceContext *output_ = nullptr;
  platform::DeviceContext *measuring_ = nullptr;
  std::optional<platform::FontDescription> font_;
  std::optional<platform::Pen> pen_;
  std::optional<platform::Brush> brush_;
  int deviceWidth_ = 0, deviceHeight_ = 0;
  double aspect_ = 1;
  double curX_ = 0, curY_ = 0;
  int32_t penColour_ = 0;
  int32_t brushColour_ = 0xFFFFFF;
  int32_t backgroundColour_ = 0xFFFFFF;
  int penWidth_ = 1;
  int fontHeight_ = 5, appliedFontHeight_ = 0;
  double fontSize_ = 0.01;
  double referenceHeight_ = 210.0;
  double textAngle_ = 0, appliedTextAngle_ = 0;
  uint32_t appliedStyle_ = 0, style_ = 0;
  uint32_t appliedCharset_ = 0, charset_ = 0;
  int lineOutput_ = 1;

  // Consecutive line pieces of one pen, drawn as one polyline of at most kLineChunk points.
  static constexpr std::size_t kLineChunk = 4096;
  std::vector<platform::Point> line_;
  int penBuilds_ = 0, brushBuilds_ = 0, fontBuilds_ = 0;
};
