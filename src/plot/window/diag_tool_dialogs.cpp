// The modeless property dialogs of a single-diagram window: up to one per kind, opened or
// brought forward with a selection, reloaded when the diagram changes, shown and hidden with the
// window's frame, forgotten when they go.

#include "diagram/pick/element_ref.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platform/mouse.h"
#include "plot/draw/drag_tracker.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/curve_dialog.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/polynom_dialog.h"
#include "plot/window/diag_prn_win.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/packed_window_pos.h"

#include <algorithm>
#include <cstdio>
#include <exception>

using namespace platform;

namespace {

// Each of the five caption formats holds one %s, which ToolCaption fills with the caption source;
// a further placeholder would read an argument that is not passed.
constexpr char kLayoutCaption[] = "Diagrammlayout (%s)";
constexpr char kLegendCaption[] = "Legende (%s)";
constexpr char kPolynomCaption[] = "Polynom (%s)";
constexpr char kAxisCaption[] = "Achsenteilung (%s)";
constexpr char kCurveCaption[] = "Symbole und Kurven-Stile (%s)";
// Has to agree with kToolDialogPlaces in the header: PackToolDialogs sizes its array with that
// constant, while GetToolDialogPositions limits its writes with this one.
constexpr int kToolDialogCount = 5;
// Places in the saved order.
enum { kPlaceCurves, kPlaceLayout, kPlaceLegend, kPlaceAxes, kPlacePolynom };

Window *MainWindow() {
  Application *app = Application::Current();
  return app ? app->GetMainWindow() : nullptr;
}

} // namespace

// The text is cut at 159 bytes, so a very long caption source loses its end and the closing
// bracket.
std::string DiagPrnWin::ToolCaption(const char *format) const {
  char text[160] = {};
  std::snprintf(text, sizeof text, format, CaptionSource().c_str());
  return text;
}

// A refused Create and an exception both end as false. The dialog object stays with its owner
// either way, so a later ShowToolDialog can try to make the window again.
bool DiagPrnWin::CreateModeless(HDialog &dialog) {
  if (!dialog.Exists()) {
    try {
      if (!dialog.Create())
        return false;
    } catch (const std::exception &) {
      return false;
    }
  }
  dialog.Show(SW_SHOWNORMAL);
  return true;
}

void DiagPrnWin::ShowToolDialog(HDialog &dialog) {
  if (dialog.Exists())
    dialog.SetFocus();
  else
    CreateModeless(dialog);
}

// The result says whether a window exists afterwards. With open false a dialog without a window is
// left as it is, so a refresh never makes one appear.
bool DiagPrnWin::ReviveDialog(HDialog &dialog, bool open, const std::string &caption) {
  if (open)
    ShowToolDialog(dialog);
  if (!dialog.Exists())
    return false;
  dialog.SetCaption(caption);
  return true;
}

// Each Show...Dialog calls this first. A dialog parked by EvDialogGone therefore stays alive until
// the next such call, instead of being deleted while its own message may still be running.
void DiagPrnWin::DropRetired() { retired_.clear(); }

// The five Show...Dialog methods share this pattern: revive an existing dialog, return null when a
// missing one is not to be opened, otherwise build it and make its window. The pointer comes back
// even if the window could not be made, so callers that need the window must test Exists.
LageDialog *DiagPrnWin::ShowLayoutDialog(bool open) {
  DropRetired();
  const std::string caption = ToolCaption(kLayoutCaption);
  if (LageDialog *d = layoutDialog_.get()) {
    // ReviveDialog stands first because its work is needed in both cases; the test of open only
    // decides about the reload. This dialog has no selection, so bringing it forward changes just
    // its caption.
    if (ReviveDialog(*d, open, caption) && !open)
      d->RefreshFromOwner();
    return d;
  }
  if (!open)
    return nullptr;
  layoutDialog_ = std::make_unique<LageDialog>(this, &diagram_, nullptr, caption.c_str());
  CreateModeless(*layoutDialog_);
  return layoutDialog_.get();
}

LegendeDialog *DiagPrnWin::ShowLegendDialog(bool open, int entry) {
  DropRetired();
  const std::string caption = ToolCaption(kLegendCaption);
  if (LegendeDialog *d = legendDialog_.get()) {
    // Opening with -2 keeps the line already selected, while a refresh hands the entry on even
    // when it is negative.
    if (ReviveDialog(*d, open, caption) && (!open || entry >= 0))
      d->SelectLine(entry);
    return d;
  }
  if (!open)
    return nullptr;
  legendDialog_ = std::make_unique<LegendeDialog>(this, &diagram_, nullptr, entry, caption.c_str());
  CreateModeless(*legendDialog_);
  return legendDialog_.get();
}

PolynomDialog *DiagPrnWin::ShowPolynomDialog(bool open, int index) {
  DropRetired();
  const std::string caption = ToolCaption(kPolynomCaption);
  if (PolynomDialog *d = polynomDialog_.get()) {
    // Both refresh callers pass index 0, so a refresh ends in SelectCurve(0).
    if (ReviveDialog(*d, open, caption) && (!open || index >= 0))
      d->SelectCurve(index);
    return d;
  }
  if (!open)
    return nullptr;
  polynomDialog_ = std::make_unique<PolynomDialog>(this, &diagram_, index, caption.c_str());
  CreateModeless(*polynomDialog_);
  return polynomDialog_.get();
}

AchsenDialog *DiagPrnWin::ShowAxisDialog(bool open, int32_t axisId, bool labelHit) {
  DropRetired();
  const std::string caption = ToolCaption(kAxisCaption);
  if (AchsenDialog *d = axisDialog_.get()) {
    // A refresh passes -2 whatever axisId was given. labelHit counts only when the dialog is
    // built; an existing one is not switched to its labels page.
    if (ReviveDialog(*d, open, caption) && (!open || axisId >= 0))
      d->SelectAxis(open ? axisId : -2);
    return d;
  }
  if (!open)
    return nullptr;
  axisDialog_ = std::make_unique<AchsenDialog>(this, &diagram_, axisId, labelHit ? 1 : 0,
                                               caption.c_str());
  CreateModeless(*axisDialog_);
  return axisDialog_.get();
}

KurvenDialog *DiagPrnWin::ShowCurveDialog(bool open, int curve, int sub) {
  DropRetired();
  const std::string caption = ToolCaption(kCurveCaption);
  if (KurvenDialog *d = curveDialog_.get()) {
    if (ReviveDialog(*d, open, caption)) {
      // Its caption carries the selected curve: the new start keeps it.
      d->SetCaptionStart(caption);
      if (!open || curve >= 0)
        d->SelectCurve(open ? curve : -1);
    }
    return d;
  }
  if (!open)
    return nullptr;
  // Only kColourRefSub is handed on; other sub-elements become 0. As sub is read only here, a
  // dialog that already exists ignores it.
  curveDialog_ = std::make_unique<KurvenDialog>(
      this, &diagram_, curve, sub == kColourRefSub ? kColourRefSub : 0, caption.c_str());
  CreateModeless(*curveDialog_);
  return curveDialog_.get();
}

// The kinds are tested as bits and the first match wins, so the order of the tests decides for a
// kind with several bits. True means that a dialog belongs to the element, not that its window
// could be made.
bool DiagPrnWin::OpenElementDialog(const ElementRef &e) {
  const int32_t k = e.kind;
  const int index = static_cast<int>(e.index);
  if (k & ElemLegend)
    ShowLegendDialog(true, index);
  else if (k & ElemAxisTitle)
    ShowAxisDialog(true, index, true);
  else if (k & ElemAxis)
    ShowAxisDialog(true, index, false);
  else if (k & ElemCurve)
    ShowCurveDialog(true, index, static_cast<int>(e.sub));
  else if (k & ElemPolynomial)
    ShowPolynomDialog(true, index);
  else if (k & ElemColorRef)
    ShowCurveDialog(true, index, kColourRefSub);
  else if (k & (ElemDiagram | ElemDataArea))
    ShowLayoutDialog(true);
  else
    return false;
  return true;
}

void DiagPrnWin::RefreshToolDialogs() {
  ShowLayoutDialog(false);
  ShowLegendDialog(false, -2);
  ShowAxisDialog(false, -2, false);
  ShowCurveDialog(false, -1, 0);
  ShowPolynomDialog(false, 0);
}

// The two high bits work independently: 0x200 alone only fixes the limits, 0x109 (kAxisChange)
// only reloads the axis dialog, and 0x306 fixes the limits and reloads the curve dialog.
void DiagPrnWin::RouteChange(int change) {
  if (change == 0)
    return;
  if (change & 0x200)
    flags_ |= DiagFixedLimits;
  if (!(change & 0x100))
    return;
  // Remembered because a reload may move the focus. It is given back only if a dialog was there to
  // reload and the focused window still exists.
  Window *focus = Window::GetFocus();
  bool refreshed = false;
  switch (change & 0xFF) {
  case 6:
    refreshed = ShowCurveDialog(false, -1, 0) != nullptr;
    break;
  case 8:
    refreshed = ShowPolynomDialog(false, 0) != nullptr;
    break;
  case 9:
    refreshed = ShowAxisDialog(false, -2, false) != nullptr;
    break;
  case 12:
    refreshed = ShowLegendDialog(false, -2) != nullptr;
    break;
  case 14:
    refreshed = ShowLayoutDialog(false) != nullptr;
    break;
  default:
    break;
  }
  if (refreshed && focus && focus->Exists())
    focus->SetFocus();
}

void DiagPrnWin::NotifyChanged(int change) {
  RouteChange(change);
  DiagWindow::NotifyChanged(change);
}

LResult DiagPrnWin::EvDialogGone(const Message &m) {
  // The pointer is only compared with the owned dialogs, never dereferenced. Moving the owner into
  // retired_ empties the member, so the next opening builds a new dialog.
  auto *gone = reinterpret_cast<HDialog *>(m.lParam);
  if (m.wParam & 2) {
    // The legend dialog stays: its window is made again when it is opened next.
    if (axisDialog_ && gone == axisDialog_.get())
      retired_.push_back(std::move(axisDialog_));
    else if (layoutDialog_ && gone == layoutDialog_.get())
      retired_.push_back(std::move(layoutDialog_));
    else if (curveDialog_ && gone == curveDialog_.get())
      retired_.push_back(std::move(curveDialog_));
    else if (polynomDialog_ && gone == polynomDialog_.get())
      retired_.push_back(std::move(polynomDialog_));
  }
  return 0;
}

LResult DiagPrnWin::EvFrameShow(const Message &m) {
  const int command = static_cast<int>(m.wParam);
  const bool hide = command == SW_HIDE || command == SW_SHOWMINIMIZED || command == SW_MINIMIZE ||
                    command == SW_SHOWMINNOACTIVE;
  // Only dialogs that have a window take part. SW_SHOWNA brings them back without activating them,
  // so the frame's activation is not disturbed.
  for (HDialog *d :
       {static_cast<HDialog *>(layoutDialog_.get()), static_cast<HDialog *>(legendDialog_.get()),
        static_cast<HDialog *>(axisDialog_.get()), static_cast<HDialog *>(curveDialog_.get()),
        static_cast<HDialog *>(polynomDialog_.get())})
    if (d && d->Exists())
      d->Show(hide ? SW_HIDE : SW_SHOWNA);
  return 0;
}

LResult DiagPrnWin::EvDoubleClick(const Message &m) {
  ElementRef hit;
  HitTest(PointOfLParam(m.lParam), &hit, 1);
  // A hit on exactly the data area rescales, although OpenElementDialog would answer it with the
  // layout dialog. A hit for which no dialog exists rescales too.
  if (hit.kind == ElemDataArea) {
    Tracker().Stop();
  } else if (OpenElementDialog(hit)) {
    return 0;
  }
  AutoScale(true);
  // Cleared after the scaling, so the flag ends up off even if a change notice with 0x200 has set
  // it on the way.
  flags_ &= ~DiagFixedLimits;
  return 0;
}

int DiagPrnWin::GetToolDialogPositions(uint32_t *out, int n) const {
  // This order must match the kPlace... constants, by which ReopenToolDialogs picks the dialog for
  // a saved position.
  const HDialog *dialogs[kToolDialogCount] = {curveDialog_.get(), layoutDialog_.get(),
                                              legendDialog_.get(), axisDialog_.get(),
                                              polynomDialog_.get()};
  const int count = std::min(n, kToolDialogCount);
  for (int i = 0; i < count; ++i)
    PackWindowPos(out[i], dialogs[i], MainWindow());
  return std::max(count, 0);
}

void DiagPrnWin::ReopenToolDialogs(const uint32_t *positions, int n) {
  const int count = std::min(n, kToolDialogCount);
  for (int i = 0; i < count; ++i) {
    if (positions[i] == kNoWindowPos)
      continue;
    HDialog *d = nullptr;
    switch (i) {
    case kPlaceCurves:
      d = ShowCurveDialog(true, 0, 0);
      break;
    case kPlaceLayout:
      d = ShowLayoutDialog(true);
      break;
    case kPlaceLegend:
      d = ShowLegendDialog(true, -2);
      break;
    case kPlaceAxes:
      d = ShowAxisDialog(true, 0, false);
      break;
    case kPlacePolynom:
      d = ShowPolynomDialog(true, 0);
      break;
    default:
      break;
    }
    // The pointer alone is not enough, since a dialog whose window could not be made is returned
    // as well.
    if (d && d->Exists())
      PlaceWindowAtPackedPos(*d, positions[i], MainWindow());
  }
}

void DiagPrnWin::PackToolDialogs(int32_t *words, int capacity) const {
  uint32_t places[kToolDialogPlaces];
  // All places or none: a capacity of 7 words holds the five, with 6 the count becomes 0 and only
  // words[1] is written.
  const int n =
      capacity >= 2 + kToolDialogPlaces ? GetToolDialogPositions(places, kToolDialogPlaces) : 0;
  for (int i = 0; i < n; ++i)
    words[2 + i] = static_cast<int32_t>(places[i]);
  // With flags 0x0A and five places the word is 0x0500000A. Flags above the low 24 bits are
  // dropped to make room for the count.
  words[1] = static_cast<int32_t>((Flags() & 0x00FFFFFFu) | (static_cast<uint32_t>(n) << 24));
}

void DiagPrnWin::ReopenToolDialogs(const int32_t *words) {
  uint32_t places[kToolDialogPlaces];
  // The cast to unsigned keeps a count of 128 or more from turning negative in the shift, and the
  // limit keeps a larger count from overrunning places. The flags in the low 24 bits are not
  // restored here.
  const int n =
      std::min(static_cast<int>(static_cast<uint32_t>(words[1]) >> 24), kToolDialogPlaces);
  for (int i = 0; i < n; ++i)
    places[i] = static_cast<uint32_t>(words[2 + i]);
  ReopenToolDialogs(places, n);
}
