#pragma once
// The drawing layer under every window that shows diagrams. It maps the normalised page of a
// diagram (x 0..1 left to right, y 0..1 bottom to top) onto the device context of one drawing
// pass (window, memory bitmap, printer page or metafile) and keeps the drawing state the
// diagram model changes while it paints: pen, brush, font, text angle and the current point.
// Nothing above this layer sees device units.
//
// A drawing pass: SetOutputDC, MapPage, drawing calls, ReleaseObjects, SetOutputDC(nullptr).

#include "diagram/palette/color_palette.h"
#include "diagram/pick/element_ref.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "plot/draw/log_font.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

class Diagram;
class DragTracker;
namespace platform {
class Menu;
}
class SettingsKey;
struct ElementHit;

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
// Marks "no space axis" where a depth slope is expected.
inline constexpr double kNoDepthSlope = 1.2345678987e266;
// To the parent: the contents changed (wParam 0, lParam 1).
inline constexpr std::uint32_t kMsgContentsChanged = platform::WM_USER + 192; // 1216

class DiagWindow : public platform::Window {
public:
  DiagWindow(platform::Window *parent, const char *title, int id = 0);
  ~DiagWindow() override;

  // Stops any mouse action, then the framework's destroy.
  void Destroy(int code = 0) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

  // Invalidates the whole client area; erases only when the paper colour is -5 and erase is
  // asked for.
  virtual void Invalidate(bool erase);
  // The defaults of every drawing setting (the title stays); reads the capture range and hit
  // tolerance when they are still unread.
  virtual void LoadDefaults();
  // A settings section by name; null when it cannot be opened. The caller deletes it.
  virtual SettingsKey *OpenSettings(const char *section);
  // Tells the parent (message 1216), sets the changed and full-redraw flags and invalidates
  // with erasing. change: the change code of the property dialogs (0 none).
  virtual void NotifyChanged(int change = 0);
  // A DC on the client area for measuring and rubber bands; null when the window does not
  // exist.
  virtual std::unique_ptr<platform::DeviceContext> CreateOutputDC();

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
  // The size-change step of aspect mode 0: the parent frame follows the page's proportions.
  void KeepPageAspect(int width, int height);
  int GetMetric(int kind);
  // Millimetres of the printable area (sub-code 0), the paper (1), the margin (2) or the margin
  // fraction (3); codes from 8 on the height. 0 without a DC.
  double GetDeviceMetric(platform::DeviceContext *dc, int code);
  // Page width and height in mm; with usePrinter and an application printer also its left and
  // top margins in mm of this page (else 0).
  void GetPaperSize(double out[4], bool usePrinter);
  SettingsKey *OpenDiagProfile(bool is3D);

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

  // --- Notifications ---
  void NotifyChangedQuiet();
  void SetChanged(bool flag);

  // --- Mouse ---
  DragTracker &Tracker() { return *tracker_; }
  Diagram *CurrentDiagram() const { return diagram_; }
  void SetCurrentDiagram(Diagram *d) { diagram_ = d; }
  // The depth slope of the current diagram for the tracker.
  double DepthSlope() const;
  // Program-wide mouse thresholds in pixels (read once from "PlotWin").
  static int CaptureRange();
  static int HitTolerance();
  // Forgets the values read, so the next window reads them again (tests).
  static void ResetMouseThresholds();
  // Reads them through this window's settings when they are still unread.
  void ReadMouseThresholds();
  bool AskCaptureRange();
  bool AskHitTolerance();
  // Status line "%.*lg : %.*lg" and the mouse-state record (client request 18).
  void ShowCoordinates(unsigned keyFlags, int mode);
  // The tracker's range on an axis in axis values, ascending; false when there is none.
  bool TrackerRangeOnAxis(int axisId, double &low, double &high);
  bool RubberBandHitsDiagram(Diagram &diagram);
  // The mouse-state record published last (17 doubles; empty before any).
  const std::vector<double> &LastMouseState() const { return lastMouseState_; }
  // The result of the last button-up (DragTracker::GetResult), -1 before any.
  int LastDragResult() const { return lastResult_; }

  // --- Marked element commands (bodies in src/plot/window/diag_elements.cpp) ---
  // The element under a device point of the current diagram (the model's hit code; 0 none).
  // Flag bit 0: mark what was hit.
  uint32_t HitTest(platform::Point device, ElementRef *out, uint32_t flags);
  // Marks an element of the current diagram; false without one.
  bool MarkElement(const ElementRef &element, bool drawOutline);
  // The marked element; false when nothing is marked.
  bool MarkedElement(ElementRef &out) const;
  // Drops the marking when it lies in diagram d and is of one of kinds (0: any) with index
  // (-1: any); true when it did.
  bool UnmarkIf(const Diagram *d, int32_t kinds, int32_t index);
  bool MarkedElementName(std::string &out, int32_t maxLength, int32_t diagramNumber) const;
  std::string MarkedElementLabel() const;
  // Fills the tracker's outline from the marked element's extent; false without one.
  bool DrawMarkOutline(bool redraw);
  // Puts the marked element on the clipboard; null or the German message.
  const char *CopyToClipboard();
  bool CanPaste();
  bool Paste(bool showErrors);
  bool AskDeleteMarked();
  bool DeleteMarked();
  // The coordinates of the marked curve's point nearest to a device point as item 6680 of
  // menu, and "... Koordinaten kopieren" (6681) after it; the number of items added.
  int AddReadoutItem(platform::Menu &menu, platform::Point device);
  // Puts the values of the last read-out on the clipboard as text; null or the message.
  const char *CopyReadout();
  // Arrow keys: moves the marked element by a step of the page (Ctrl a tenth, Shift aligned).
  bool MoveMarkedByKey(int key, bool ctrl, bool shift);
  // Applies a finished drag of the tracker (move or resize); options bit 3: no alignment
  // (move) or keep the aspect (resize).
  void MoveMarked(unsigned options);
  void ResizeMarked(unsigned options);
  void SetTitle(const char *title);
  // Marks nothing when no element of the current diagram lies at the point; else the hit
  // with its outline (for HitElement of the windows that mark elements).
  bool HitDiagramElement(platform::Point logical, ElementHit &hit);
  bool FillMarkOutline(const ElementRef &element);
  void ShowHint(const char *text);
  // With the status-hint flag set, starts the tracker on the window again; false when the flag
  // is clear or no tracker could start.
  bool RefreshTrackerHint();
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
  // A change of the model made by these commands is complete: the plot window makes it an
  // undo step; other windows drop the snapshot.
  virtual void CommitSnapshot(Diagram *d);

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
  bool Changed() const { return changed_; }
  bool FullRedraw() const { return fullRedraw_; }
  void SetFullRedraw(bool f) { fullRedraw_ = f; }
  void SetNoInvalidate(bool f) { noInvalidate_ = f; }
  bool RedrawOff() const { return noInvalidate_; }
  // True once after a quiet change found redrawing switched off.
  bool TakeMissedRedraw() { return std::exchange(missedRedraw_, false); }
  int AspectMode() const { return aspectMode_; }
  void SetAspectMode(int m) { aspectMode_ = m; }
  int32_t PaperColor() const { return paperColour_; }
  void SetPaperColor(int32_t c) { paperColour_ = c; }
  void SetBackgroundColor(int32_t c) { backgroundColour_ = c; }
  void SetPageSize(double w, double h) { pageWidth_ = w, pageHeight_ = h; }
  double PageWidth() const { return pageWidth_; }
  double PageHeight() const { return pageHeight_; }
  const char *Title() const { return title_; }
  // How often a pen, brush and font object was built (the rebuild rule is tested by it).
  int PenBuilds() const { return penBuilds_; }
  int BrushBuilds() const { return brushBuilds_; }
  int FontBuilds() const { return fontBuilds_; }

protected:
  // Mouse bodies: the tracker's side of button down, move, up and Escape. HitElement decides
  // what a press marks; the base marks nothing (rubber bands only).
  virtual bool HitElement(platform::Point logical, ElementHit &hit);
  virtual void OnButtonDown(unsigned flags, platform::Point p);
  virtual void OnMouseMove(unsigned flags, platform::Point p);
  virtual void OnButtonUp(unsigned flags, platform::Point p);
  virtual bool OnKey(int key);
  // Shows the tracker's drawing changes on the screen.
  void ShowTrackerDrawing();

  platform::LResult EvSize(const platform::Message &m);
  platform::LResult EvLButtonDown(const platform::Message &m);
  platform::LResult EvMouseMove(const platform::Message &m);
  platform::LResult EvLButtonUp(const platform::Message &m);

private:
  // The rounding offset of every point mapping, and the device range points are clamped to.
  static constexpr double kPointRound = 0.49999971;
  static constexpr double kDeviceLimit = 4194304.0;
  // floor(c) within the device range, without a library call (NaN gives the lower end).
  static int DeviceOffset(double c) {
    c = !(c >= -kDeviceLimit) ? -kDeviceLimit : c > kDeviceLimit ? kDeviceLimit : c;
    const int t = static_cast<int>(c);
    return t > c ? t - 1 : t;
  }
  // Keeps a page origin inside the device range, so origin plus offset fits 32 bits.
  static int ClampOrigin(double v) {
    return static_cast<int>(!(v >= -kDeviceLimit) ? -kDeviceLimit
                            : v > kDeviceLimit    ? kDeviceLimit
                                                  : v);
  }
  void ResetDrawingDefaults();
  void RebuildPen();
  void SelectPenObject(const platform::Pen &pen);
  void BuildFont();
  void FlushLine();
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
  char title_[81] = {};
  bool changed_ = false, fullRedraw_ = false, noInvalidate_ = false, missedRedraw_ = false;
  platform::DeviceContext *output_ = nullptr;
  platform::DeviceContext *measuring_ = nullptr;
  std::optional<platform::FontDescription> font_;
  std::optional<platform::Pen> pen_;
  std::optional<platform::Brush> brush_;
  bool mapped_ = false;
  double sx_ = 1, sy_ = 1;
  int x0_ = 0, y0_ = 0;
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
  std::unique_ptr<DragTracker> tracker_;
  Diagram *diagram_ = nullptr;
  bool hintShown_ = false;
  bool focusClick_ = false;

  // Consecutive line pieces of one pen, drawn as one polyline of at most kLineChunk points.
  static constexpr std::size_t kLineChunk = 4096;
  std::vector<platform::Point> line_;
  int penBuilds_ = 0, brushBuilds_ = 0, fontBuilds_ = 0;
  int lastResult_ = -1;
  std::vector<double> lastMouseState_;
};
