#pragma once
// The window under every window that shows diagrams: the drawing surface of its page
// (diagram/paint/page_surface.h) on a window, with the settings, the notifications of the
// parent and the mouse handling (drag tracker, marked elements).

#include "diagram/paint/page_surface.h"
#include "diagram/pick/element_ref.h"
#include "platform/window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Diagram;
class DragTracker;
namespace platform {
class Menu;
}
class SettingsKey;
struct ElementHit;

// Marks "no space axis" where a depth slope is expected.
inline constexpr double kNoDepthSlope = 1.2345678987e266;
// To the parent: the contents changed (wParam 0, lParam 1).
inline constexpr std::uint32_t kMsgContentsChanged = platform::WM_USER + 192; // 1216

class DiagWindow : public platform::Window, public PageSurface {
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
  void NotifyChanged(int change = 0) override;
  // A DC on the client area for measuring and rubber bands; null when the window does not
  // exist.
  virtual std::unique_ptr<platform::DeviceContext> CreateOutputDC();

  // The size-change step of aspect mode 0: the parent frame follows the page's proportions.
  void KeepPageAspect(int width, int height);
  int GetMetric(int kind) override;
  // Millimetres of the printable area (sub-code 0), the paper (1), the margin (2) or the margin
  // fraction (3); codes from 8 on the height. 0 without a DC.
  double GetDeviceMetric(platform::DeviceContext *dc, int code);
  // Page width and height in mm; with usePrinter and an application printer also its left and
  // top margins in mm of this page (else 0).
  void GetPaperSize(double out[4], bool usePrinter);
  SettingsKey *OpenDiagProfile(bool is3D);

  // --- Notifications ---
  void NotifyChangedQuiet();
  void SetChanged(bool flag) override;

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
  // While the left button drags: the hint of the action (bandText for a rubber band, the
  // resize or alignment keys for a marked element).
  void ShowDragHint(unsigned keyFlags, const char *bandText);
  // With the status-hint flag set, starts the tracker on the window again; false when the flag
  // is clear or no tracker could start.
  bool RefreshTrackerHint();
  // A change of the model made by these commands is complete: the plot window makes it an
  // undo step; other windows drop the snapshot.
  virtual void CommitSnapshot(Diagram *d);

  bool Changed() const { return changed_; }
  void SetNoInvalidate(bool f) { noInvalidate_ = f; }
  bool RedrawOff() const { return noInvalidate_; }
  // True once after a quiet change found redrawing switched off.
  bool TakeMissedRedraw() { return std::exchange(missedRedraw_, false); }
  const char *Title() const { return title_; }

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
  // Without the left button, at its release and on Escape: the status hint is cleared.
  void SettleHint();

  platform::LResult EvSize(const platform::Message &m);
  platform::LResult EvLButtonDown(const platform::Message &m);
  platform::LResult EvMouseMove(const platform::Message &m);
  // The pointer left the window: its coordinates leave the status bar.
  platform::LResult EvMouseLeave(const platform::Message &m);
  platform::LResult EvLButtonUp(const platform::Message &m);

private:
  char title_[81] = {};
  bool changed_ = false, noInvalidate_ = false, missedRedraw_ = false;
  std::unique_ptr<DragTracker> tracker_;
  Diagram *diagram_ = nullptr;
  bool hintShown_ = false;
  bool focusClick_ = false;
  int lastResult_ = -1;
  std::vector<double> lastMouseState_;
};
