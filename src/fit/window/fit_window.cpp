/*
 * Connects window messages, menu commands and mouse drags to the Diagram this window shows and to
 * the FitFrame that owns the fit. Respond tries its own table first and hands whatever is left to
 * DiagFitWin. The curve methods reach a curve through SlotCurve and do nothing when the slot has
 * none. WriteFitDiagram and ReadFitDiagram share a reserved word of the diagram, which is filled
 * just around the file access and is zero again afterwards.
 */
#include "fit/window/fit_window.h"

#include "base/datafile/xdf_file.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/curve_layout_records.h"
#include "diagram/diagram.h"
#include "fit/window/fit_frame.h"
#include "platform/command_enabler.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/paint.h"
#include "platform/response_table.h"
#include "plot/draw/drag_tracker.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace platform;

namespace {

constexpr int kCmAutoLayout = 9372;
constexpr int kCmFixedLimits = 9371;
constexpr int kCmExactLimits = 9385;
// The log ids must stay consecutive, because the handlers subtract the first one to get the axis
// index.
constexpr int kCmLogFirst = 9366; // log X, Y, Z and the second Y
constexpr int kCmLogLast = 9369;
constexpr int kCmRangeAnchor = 9361;

} // namespace

FitWindow::FitWindow(FitFrame &frame, const char *title) : DiagFitWin(title), frame_(frame) {
  // A null title becomes an empty one, and longer titles are cut to 79 characters, one less than
  // kFitTitleRoom.
  SetTitle(std::string(title ? title : "").substr(0, kFitTitleRoom - 1).c_str());
}

bool FitWindow::SetCurveText(int slot, const char *text) {
  Curve *c = SlotCurve(slot);
  if (!c)
    return false;
  c->SetChainedText(text ? text : "");
  NotifyChanged(2);
  return true;
}

void FitWindow::ResetCurves() {
  ShowSlot(kFitSlotModel, false);
  ShowSlot(kFitSlotDifference, false);
  ShowSlot(kFitSlotData, true);
  // Fixed limits survive a reset. Otherwise the argument is 0 for exact limits and 1 without them.
  if (!(Flags() & DiagFixedLimits))
    GetDiagram().AutoScaleAll((Flags() & DiagExactLimits) ? 0 : 1);
  SetOutputStopped(false);
  InvalidateCache();
}

// Unlike ResetCurves this rescales even while DiagFixedLimits is set.
void FitWindow::AutoScaleAndRedraw() {
  GetDiagram().AutoScaleAll((Flags() & DiagExactLimits) ? 0 : 1);
  Redraw(true);
}

// ---- the stored diagram ----

uint32_t FitWindow::PackFreeTextPlace(double x, double y) {
  // Clamping comes before rounding so that the result fits its bit field, and a NaN or infinite
  // coordinate is stored as 0. For x = 0.5 and y = 0.25 the fields are 2048 and 512, which gives
  // the word 0x82000800.
  const auto scaled = [](double v, double factor, double lo, double hi) {
    return std::isfinite(v) ? std::lround(std::clamp(v * factor, lo, hi)) : 0L;
  };
  // The cast to 16 unsigned bits keeps the sign of a negative x out of the y field: -0.5 becomes
  // 0xF800.
  const auto px = static_cast<uint16_t>(static_cast<int16_t>(scaled(x, 4096, -32768, 32767)));
  const auto py = static_cast<uint32_t>(scaled(y, 2048, 0, 32767));
  return 0x80000000u | (py << 16) | px;
}

bool FitWindow::UnpackFreeTextPlace(uint32_t word, double &x, double &y) {
  if (!(word & 0x80000000u))
    return false;
  // The int16_t cast restores the sign, so 0xF800 is -2048 again and x comes back as -0.5.
  x = static_cast<int16_t>(word & 0xFFFFu) / 4096.0;
  y = static_cast<double>((word >> 16) & 0x7FFFu) / 2048.0;
  return true;
}

namespace {

// The reserved word of the diagram block that carries the free-text place.
void PutPlaceWord(Diagram &d, uint32_t word) {
  // Written low byte first, so the stored bytes do not depend on the machine's byte order.
  for (int i = 0; i < 4; ++i)
    d.reserved1038[i] = static_cast<uint8_t>(word >> (8 * i));
}

uint32_t GetPlaceWord(const Diagram &d) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i)
    word |= static_cast<uint32_t>(d.reserved1038[i]) << (8 * i);
  return word;
}

} // namespace

const char *FitWindow::WriteFitDiagram(xdfile &file) {
  Diagram &d = GetDiagram();
  if (const Curve *model = SlotCurve(kFitSlotModel))
    PutPlaceWord(d, PackFreeTextPlace(model->texts[0].x, model->texts[0].y));
  const char *error = file.WriteDiagram(d, DiagKindView, nullptr);
  // Cleared on success and on error alike, so the place does not linger in the live diagram.
  PutPlaceWord(d, 0);
  return error;
}

const char *FitWindow::ReadFitDiagram(xdfile &file) {
  Diagram &d = GetDiagram();
  UnmarkIf(&d, 0, -1);
  // The slots' curves have to be out of the diagram before the read, since the loop below deletes
  // whatever curves it then holds.
  for (int k = 0; k < kFitSlots; ++k)
    ShowSlot(k, false);
  const char *error = file.ReadDiagram(-1, d, 255, nullptr, false);
  if (error) {
    SetDiagramType(Diag2D);
  } else {
    // The fit's curves are the slots' alone.
    while (d.curveCount > 0)
      d.DeleteCurve(0);
    double x = 0, y = 0;
    Curve *model = SlotCurve(kFitSlotModel);
    if (model && UnpackFreeTextPlace(GetPlaceWord(d), x, y))
      model->SetTextPos(0, x, y);
  }
  PutPlaceWord(d, 0);
  d.EnableUndo(false);
  ShowSlot(kFitSlotData, true);
  InvalidateCache();
  return error;
}

int FitWindow::ContextMenuId() const {
  return frame_.MenuId() == kFitMenuWithModel ? kFitPopupWithModel : kFitPopupNoModel;
}

void FitWindow::ApplySlotStyle(int slot, const Curve &style) {
  Curve *c = SlotCurve(slot);
  if (!c)
    return;
  // Only the look is copied; the curve's data and texts stay as they are.
  c->SetColor(style.color);
  c->SetSymbol(style.symbol, style.symbolSize);
  LineStyleRecord line;
  style.GetLineStyle(line);
  c->SetLineStyle(line);
  if (const DataLabelSettings *labels = style.GetDataLabels())
    c->SetDataLabels(*labels);
  else
    c->DeleteDataLabels();
  InvalidateCache();
}

void FitWindow::TakeSlotStyle(int slot, Curve &style) {
  const Curve *c = SlotCurve(slot);
  if (!c)
    return;
  style.SetColor(c->color);
  style.SetSymbol(c->symbol, c->symbolSize);
  LineStyleRecord line;
  c->GetLineStyle(line);
  style.SetLineStyle(line);
  if (const DataLabelSettings *labels = c->GetDataLabels())
    style.SetDataLabels(*labels);
  else
    style.DeleteDataLabels();
}

// For the three slots the answer is false even when the curve disappears, because the frame hides
// it itself and the caller must not remove it as well.
bool FitWindow::MayRemoveCurve(int kind, int slot) {
  if (kind != 1)
    return true;
  switch (slot) {
  case kFitSlotData:
    return false;
  case kFitSlotModel:
    frame_.HideModelCurves();
    return false;
  case kFitSlotDifference:
    // The call is a toggle, so without this test a hidden difference curve would be switched on.
    if (frame_.DifferenceShown())
      frame_.ToggleDifferenceCurve();
    return false;
  default:
    return true;
  }
}

std::optional<LResult> FitWindow::Respond(const Message &m) {
  // Built on the first call and shared by all fit windows; the window itself is passed to Find.
  static const ResponseTable<FitWindow> table{
      OnMessage(WM_PAINT, &FitWindow::EvPaint),
      OnMessage(WM_CONTEXTMENU, &FitWindow::EvContextMenu),
      OnCommand(CM_FIT_PRINT, &FitWindow::CmPrint),
      OnCommand(kCmAutoLayout, &FitWindow::CmAutoLayout),
      OnCommand(kCmFixedLimits, &FitWindow::CmFixedLimits),
      OnCommand(kCmExactLimits, &FitWindow::CmExactLimits),
      OnCommandRange(kCmLogFirst, kCmLogLast, &FitWindow::CmLogAxis),
      OnCommandEnable(kCmAutoLayout, &FitWindow::CeAutoLayoutCmd),
      OnCommandEnable(kCmFixedLimits, &FitWindow::CeFixedLimitsCmd),
      OnCommandEnable(kCmExactLimits, &FitWindow::CeExactLimitsCmd),
      OnCommandEnableRange(kCmLogFirst, kCmLogLast, &FitWindow::CeLogAxis),
      OnCommandEnable(kCmRangeAnchor, &FitWindow::CeRange),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return DiagFitWin::Respond(m);
}

LResult FitWindow::EvPaint(const Message &m) {
  PaintDC *dc = PaintDCOf(m);
  if (!dc || OutputDC())
    return 0;
  // The fast way needs a shown model or difference curve and attached curves. When PaintFit
  // returns false the frame refreshes the view.
  const bool fast = (frame_.ModelShown() || frame_.DifferenceShown()) && frame_.CurvesAttached();
  if (!PaintFit(*dc, dc->GetPaintRect(), fast))
    frame_.RefreshView();
  return 0;
}

LResult FitWindow::EvContextMenu(const Message &m) {
  // The position is a pair of signed words, as screens left of or above the main one have negative
  // coordinates. The pair -1, -1 means the menu was opened by keyboard, and the client area's
  // corner is used.
  const int x = static_cast<int16_t>(m.lParam & 0xFFFF), y = static_cast<int16_t>(m.lParam >> 16);
  const Point at = x == -1 && y == -1 ? ClientToScreen({0, 0}) : Point{x, y};
  std::unique_ptr<Menu> bar = Menu::Load(ContextMenuId());
  if (!bar || bar->GetItemCount() == 0)
    return 0;
  Menu *popup = bar->GetSubMenu(0);
  if (!popup)
    return 0;
  InsertObjectMenu(*popup, 0, MF_BYPOSITION);
  TrackPopupMenu(*popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at, frame_);
  return 0;
}

void FitWindow::OnButtonUp(unsigned flags, Point p) {
  // The base class handles the button first; the drag result is read after that.
  DiagFitWin::OnButtonUp(flags, p);
  if (LastDragResult() != kDragRectangle)
    return;
  Diagram &d = GetDiagram();
  // The value axis is kind 2 in a 3D diagram and kind 1 otherwise.
  const int valueKind = d.type == Diag3D ? 2 : 1;
  if (flags & MK_CONTROL) {
    // The data range by the dragged range of an axis other than the value axis.
    for (int kind = d.Dims() - 1; kind >= 0; --kind) {
      double low = 0, high = 0;
      if (kind == valueKind || !TrackerRangeOnAxis(kind, low, high))
        continue;
      const double range[2] = {low, high};
      frame_.OpenRangeDialog(range, kind);
      return;
    }
    return;
  }
  bool any = false;
  for (int kind = 0; kind < d.Dims(); ++kind) {
    double low = 0, high = 0;
    Axis *a = d.GetAxisById(kind);
    if (!a || !TrackerRangeOnAxis(kind, low, high))
      continue;
    if (flags & MK_SHIFT)
      a->SetRange(low, high, 10);
    else
      a->SetLimits(low, high);
    NotifyChanged(kAxisChange);
    any = true;
  }
  // Marks the limits as fixed so that the next ResetCurves does not scale them away. A drag that
  // gave no axis a range leaves the flag alone.
  if (any)
    ModifyFlags(DiagFixedLimits, true);
}

void FitWindow::CmPrint() {
  switch (AskPrintMode()) {
  case 1:
    PrintDiagram();
    break;
  case 2:
    frame_.PlotFit(true);
    break;
  default:
    break;
  }
}

// Id 9366 gives index 0 and 9369 gives index 3.
void FitWindow::CmLogAxis(int id) { ToggleLogAxis(id - kCmLogFirst); }

void FitWindow::CeLogAxis(CommandEnabler &ce) { LogAxisChecked(ce.GetId() - kCmLogFirst, ce); }

void FitWindow::CeRange(CommandEnabler &ce) { MergeObjectMenu(ce, kCmRangeAnchor, 128); }
