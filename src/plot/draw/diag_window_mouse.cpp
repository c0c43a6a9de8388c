// The drag tracker's side of the mouse handling of diagram windows, and the program-wide
// capture range and hit tolerance.

#include "plot/draw/diag_window.h"

#include "diagram/diagram.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "platform/settings_store.h"
#include "plot/draw/drag_tracker.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/settings/settings_key.h"

#include <memory>

using namespace platform;

namespace {

constexpr int kDefaultThreshold = 10;
constexpr int kCaptureHelp = 6678;
constexpr int kHitToleranceHelp = 6679;

// Shared by all diagram windows; -1 means not read yet.
int captureRange = -1;
int hitTolerance = -1;

// Reads both values once; values the dialogs would not accept count as the default.
void ReadThresholds(DiagWindow *window) {
  if (captureRange >= 0 && hitTolerance >= 0)
    return;
  // The defaults are stored before the settings are opened, so a failed open leaves usable values
  // and is not tried again by the next call.
  captureRange = hitTolerance = kDefaultThreshold;
  std::unique_ptr<SettingsKey> key(window
                                       ? window->OpenSettings("PlotWin")
                                       : new SettingsKey(platform::kSettingsRoot, "PlotWin", true));
  if (!key || !key->IsOpen())
    return;
  const int c = key->ReadInt("CaptureRange", kDefaultThreshold);
  const int h = key->ReadInt("HitTolerance", kDefaultThreshold);
  // Zero is a valid capture range but not a valid tolerance: a stored 0 stays 0 here and becomes
  // 10 below, and 150 becomes 10 in both.
  captureRange = c >= 0 && c <= 100 ? c : kDefaultThreshold;
  hitTolerance = h >= 1 && h <= 100 ? h : kDefaultThreshold;
}

} // namespace

void DiagWindow::ReadMouseThresholds() { ReadThresholds(this); }

int DiagWindow::CaptureRange() {
  // A static call has no window to ask, so values still unread come from the section below the
  // settings root. Normally a window's constructor has read them already.
  ReadThresholds(nullptr);
  return captureRange;
}

int DiagWindow::HitTolerance() {
  ReadThresholds(nullptr);
  return hitTolerance;
}

void DiagWindow::ResetMouseThresholds() { captureRange = hitTolerance = -1; }

bool DiagWindow::AskCaptureRange() {
  int32_t value = CaptureRange();
  if (IntInputDialog(this, "Fangbereich einstellen", "Breite des Fangbereichs in Pixeln:", value, 0,
                     100, kCaptureHelp)
          .RunModal() != IDOK)
    return false;
  // The new value applies for this run even if the settings cannot be opened. CaptureRange() above
  // has already read both values, so HitTolerance() below does not read again and overwrite this
  // one.
  captureRange = value;
  std::unique_ptr<SettingsKey> key(OpenSettings("PlotWin"));
  if (key && key->IsOpen()) {
    key->WriteInt("CaptureRange", captureRange);
    key->WriteInt("HitTolerance", HitTolerance());
  }
  return true;
}

bool DiagWindow::AskHitTolerance() {
  int32_t value = HitTolerance();
  if (IntInputDialog(this, "Selektionstoleranz einstellen",
                     "Abstandstoleranz für das Markieren mit der Maus in Pixeln:", value, 1, 100,
                     kHitToleranceHelp)
          .RunModal() != IDOK)
    return false;
  hitTolerance = value;
  std::unique_ptr<SettingsKey> key(OpenSettings("PlotWin"));
  if (key && key->IsOpen()) {
    key->WriteInt("CaptureRange", CaptureRange());
    key->WriteInt("HitTolerance", hitTolerance);
  }
  return true;
}

// --- Mouse ---

// Vertical device units per unit of space-axis displacement (in device x units).
double DiagWindow::DepthSlope() const {
  if (!diagram_ || diagram_->type != Diag3D)
    return kNoDepthSlope;
  if (diagram_->layoutDirty || sx_ == 0)
    return 0;
  // Turns the page's tangent into device units. Example: pageTan 0.5 with sx_ 4 and sy_ 8 gives
  // 0.5 / 4 * 8 = 1.
  return diagram_->pageTan / sx_ * sy_;
}

bool DiagWindow::HitElement(Point, ElementHit &) { return false; }

void DiagWindow::ShowTrackerDrawing() {
  // The overlay shows with the next pass; ask for one without erasing.
  if (Exists())
    InvalidateRect(*this, nullptr, false);
}

void DiagWindow::OnButtonDown(unsigned, Point p) {
  if (focusClick_) {
    focusClick_ = false;
    return;
  }
  hintShown_ = false;
  DragTracker &t = *tracker_;
  if (t.HasDC()) {
    // In these two phases the outline is on the screen; drawing it a second time removes it before
    // the press decides what comes next.
    if (t.Phase() == kPhaseIdle || t.Phase() == kPhaseRefused)
      t.DrawOutline();
    if (t.State() & kMarked)
      t.SetState(kMarked);
  } else if (mapped_) {
    t.Begin(*this);
  }
  if (!t.HasDC())
    return;
  t.Press(p, DepthSlope());
  const bool marked = t.State() & kMarked;
  // The edge was found by the last hover move. It takes precedence over a new hit test, so a
  // marked element can be resized where another one lies under its border.
  if (marked && t.EdgeHit()) {
    t.SetResizeEdges(t.EdgeHit());
    t.SetState(kMarked | kButtonDown | kPhaseResizing);
    // Draws the thin frame at zero displacement, because the first Move starts by erasing exactly
    // this frame.
    t.DrawAction();
  } else {
    ElementHit hit;
    if (HitElement(p, hit)) {
      // Must be compared before Mark replaces the element. A press on the element already marked
      // gets kPhaseRefused: released without a movement it loses its marking, while a movement
      // turns it into an ordinary drag.
      const bool again = marked && hit == t.Element();
      t.Mark(hit);
      t.DrawOutline();
      t.SetState(kButtonDown | (again ? kPhaseRefused : kPhaseIdle));
    } else {
      t.SetState(kButtonDown); // nothing to mark: a rubber band
    }
  }
  t.UpdateCursor();
  // With the capture, moves and the release arrive even when the pointer leaves the window.
  SetCapture(*this);
  ShowTrackerDrawing();
}

void DiagWindow::OnMouseMove(unsigned flags, Point p) {
  focusClick_ = false;
  const bool drew = tracker_->HasDC();
  tracker_->Move(flags, p);
  if (!(flags & MK_LBUTTON))
    SettleHint();
  if (drew)
    ShowTrackerDrawing();
}

void DiagWindow::OnButtonUp(unsigned, Point) {
  SettleHint();
  if (GetCapture() == this)
    ReleaseCapture();
  // Asked before Release, which may drop the DC although its last erasing still has to be shown.
  const bool drew = tracker_->HasDC();
  tracker_->Release();
  // Reads the state Release left behind. A band under 2 pixels in either direction counts as a
  // click.
  lastResult_ = tracker_->GetResult(2, 2);
  if (drew)
    ShowTrackerDrawing();
}

bool DiagWindow::OnKey(int key) {
  // Escape is consumed even when no action runs; other keys go on to the default processing.
  if (key != VK_ESCAPE)
    return false;
  // Has to come before Stop, after which no drag is reported any more.
  if (tracker_->IsDragging())
    SettleHint();
  if (tracker_->Stop()) {
    if (GetCapture() == this)
      ReleaseCapture();
    ShowTrackerDrawing();
  }
  return true;
}

LResult DiagWindow::EvLButtonDown(const Message &m) {
  OnButtonDown(KeyFlagsOf(m.wParam), PointOfLParam(m.lParam));
  return 0;
}

LResult DiagWindow::EvMouseMove(const Message &m) {
  OnMouseMove(KeyFlagsOf(m.wParam), PointOfLParam(m.lParam));
  return 0;
}

LResult DiagWindow::EvLButtonUp(const Message &m) {
  OnButtonUp(KeyFlagsOf(m.wParam), PointOfLParam(m.lParam));
  return 0;
}

// Begin keeps a DC that already exists, so a running action is not disturbed.
bool DiagWindow::RefreshTrackerHint() { return hintShown_ && tracker_->Begin(*this); }
