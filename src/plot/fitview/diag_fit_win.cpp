/*
 * Shows up to six curves of a fit in one diagram and repaints the changing ones without redrawing
 * the rest. A slot's curve is either held by the window or inserted in the diagram, where its
 * index is the number of shown slots before it, so slot states and diagram must change together.
 * PaintFit draws the axes and static curves into a memory bitmap, copies it to the window and
 * draws the dynamic curves on top. Changes to the static picture invalidate the bitmap, and the
 * next paint builds it again.
 */
#include "plot/fitview/diag_fit_win.h"

#include "base/datafile/clip_formats.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "platform/command_enabler.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "plot/draw/drag_tracker.h"
#include "ui/progress/msg_box.h"

#include <vector>

using namespace platform;

namespace {

constexpr int32_t kStoppedGrey = 0xC0C0C0; // RGB 192, 192, 192
constexpr const char *kNoPasteHere =
    "Diagramme und Kurven können nicht in Modellansichten eingefügt werden!";

bool NotPastable(int format) {
  return format == CLIP_CURVE || format == CLIP_DIAGRAM || format == CLIP_PLOT ||
         format == CLIP_POLYNOMIAL;
}

} // namespace

DiagFitWin::DiagFitWin(const char *title) : DiagPrnWin(nullptr, title) {}

DiagFitWin::~DiagFitWin() {
  DeleteCache();
  // Only held curves are the window's to delete. A shown slot still has its old pointer in
  // curves_, but that curve belongs to the diagram.
  for (int k = 0; k < kFitSlots; ++k)
    if (states_[k] == SlotHeld)
      delete curves_[k];
}

std::optional<LResult> DiagFitWin::Respond(const Message &m) {
  // While the output is stopped the view takes no clicks.
  if ((m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONDBLCLK) && OutputStopped())
    return 0;
  static const ResponseTable<DiagFitWin> table{
      OnMessage(WM_PAINT, &DiagFitWin::EvPaint),
      OnCommand(CM_ELEMENT_CUT, &DiagFitWin::CmCut),
      OnCommand(CM_ELEMENT_DELETE, &DiagFitWin::CmDelete),
      OnCommand(CM_ELEMENT_PASTE, &DiagFitWin::CmPaste),
      OnCommandEnable(CM_ELEMENT_PASTE, &DiagFitWin::CePaste),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return DiagPrnWin::Respond(m);
}

void DiagFitWin::SetupWindow() {
  DiagPrnWin::SetupWindow();
  // A fresh 2-D diagram with the default X and Y axes of the first group.
  SetDiagramType(Diag2D);
}

void DiagFitWin::NotifyChanged(int change) {
  RouteChange(change); // the open property dialogs follow the change
  // The low byte is compared as a number and 0x200 tested as a bit, so one value can fix both:
  // 0x20E has low byte 14 and the bit set.
  if ((change & 0xFF) == 14)
    ModifyFlags(DiagFixedLayout, true);
  if (change & 0x200)
    ModifyFlags(DiagFixedLimits, true);
  // The frame is not told: the fit window marks the fit modified itself, and the property
  // dialogs through the diagram.
  SetFullRedraw(true);
  Redraw(true);
}

// ---- slots ----

int32_t DiagFitWin::DiagramIndex(int k) const {
  if (k < 0 || k >= kFitSlots || states_[k] != SlotShown)
    return -1;
  // With slots 0, 2 and 3 shown, slot 3 has index 2. Showing or hiding a lower slot shifts the
  // result, so it is counted afresh and not stored.
  int32_t n = 0;
  for (int j = 0; j < k; ++j)
    n += states_[j] == SlotShown;
  return n;
}

bool DiagFitWin::HasDynamicShown() const {
  for (int k = 0; k < kFitSlots; ++k)
    if (states_[k] == SlotShown && !(staticMask_ & (1u << k)))
      return true;
  return false;
}

Curve *DiagFitWin::SlotCurve(int k) const {
  if (k < 0 || k >= kFitSlots)
    return nullptr;
  if (states_[k] < SlotShown)
    return states_[k] == SlotHeld ? curves_[k] : nullptr;
  return const_cast<DiagFitWin *>(this)->GetDiagram().GetCurve(DiagramIndex(k));
}

Curve *DiagFitWin::SetSlotCurve(int k, Arry *x, Arry *y, int16_t colour, bool own) {
  if (k < 0 || k >= kFitSlots)
    return nullptr;
  const bool stopped = OutputStopped();
  // A paint arriving during the exchange must not draw a half-changed slot. The former flag is put
  // back at the end, so an output that was already stopped stays stopped.
  SetOutputStopped(true);
  // Hiding first turns a shown curve into a held one, so the delete below covers both cases.
  ShowSlot(k, false);
  if (states_[k] == SlotHeld)
    delete curves_[k];
  curves_[k] = nullptr;
  states_[k] = SlotEmpty;
  auto *c = new Curve(Diag2D, x, y, nullptr, own);
  c->SetColor(colour);
  c->SetExtraColor(3, -5);
  curves_[k] = c;
  // The new curve starts out held even if the former one was shown; ShowSlot has to be called to
  // make it visible.
  states_[k] = SlotHeld;
  SetOutputStopped(stopped);
  if (staticMask_ & (1u << k))
    InvalidateCache();
  return c;
}

Curve *DiagFitWin::ShowSlot(int k, bool show) {
  if (k < 0 || k >= kFitSlots)
    return nullptr;
  Diagram &d = GetDiagram();
  if (show && states_[k] == SlotHeld) {
    // Keeps the diagram's order equal to the slot order: with slots 0 and 3 shown, slot 2 goes in
    // at index 1 and slot 3 moves to 2.
    int32_t at = 0;
    for (int j = 0; j < k; ++j)
      at += states_[j] == SlotShown;
    d.InsertCurveAt(curves_[k], at);
    states_[k] = SlotShown;
  } else if (!show && states_[k] == SlotShown) {
    // A mark on the curve goes with it.
    UnmarkIf(&d, ElemCurve | ElemPolynomial, -1);
    // The state may change only after the removal, because DiagramIndex gives -1 for a slot that
    // is not shown.
    curves_[k] = d.RemoveCurve(DiagramIndex(k));
    states_[k] = SlotHeld;
  } else {
    return SlotCurve(k);
  }
  // The bitmap contains only static curves, so showing or hiding a dynamic one leaves it valid.
  if (staticMask_ & (1u << k))
    InvalidateCache();
  return SlotCurve(k);
}

int DiagFitWin::SetSlotStyle(int style, int k) {
  Curve *c = SlotCurve(k);
  if (!c)
    return -1;
  // The former style is read back from the symbol number. A style outside 0 to 2 changes nothing,
  // so it can be used to ask for the current one.
  const int old = c->symbol == 14 ? 1 : c->symbol == 21 ? 2 : 0;
  switch (style) {
  case 0:
    c->SetSymbol(0, 0);
    c->SetLineStyle(LineStyleRecord{});
    break;
  case 1:
    c->SetSymbol(14, 30);
    break;
  case 2:
    c->SetSymbol(21, 50);
    break;
  default:
    return old;
  }
  c->ShowLine(style == 0);
  InvalidateCache();
  Redraw(false);
  return old;
}

// ---- cache and painting ----

void DiagFitWin::DeleteCache() {
  cache_.reset();
  cacheValid_ = false;
}

void DiagFitWin::Redraw(bool invalidateCache) {
  if (invalidateCache)
    InvalidateCache();
  // The background is erased only without a valid bitmap; with one, the copy covers the area and
  // erasing would just flicker.
  if (Exists())
    InvalidateRect(*this, nullptr, !CacheValid());
  partialRepaint_ = false;
}

void DiagFitWin::LayoutForPaint() {
  if (Flags() & DiagFixedLayout)
    return;
  // The margins of the visible axes X1, Y1, X2, Y2 stay.
  static const int kIds[4] = {0, 1, 3, 4};
  // Bit i stands for kIds[i], not for the axis id: visible X1, Y1 and X2 (ids 0, 1, 3) give 1 + 2
  // + 4 = 7.
  unsigned flags = 0;
  for (int i = 0; i < 4; ++i)
    if (const Axis *a = GetDiagram().GetAxisById(kIds[i]); a && a->type != 0)
      flags |= 1u << i;
  DefaultLayout(GetDiagram(), 0, flags);
  // An open layout dialog shows the layout just made.
  ShowLayoutDialog(false);
}

bool DiagFitWin::PaintFit(DeviceContext &dc, const Rect &rect, bool cached) {
  const Rect client = GetClientRect();
  Diagram &d = GetDiagram();
  // Only a context that takes bitmaps can show the cache (not a printer or metafile).
  auto *canvas = dynamic_cast<CanvasDC *>(&dc);
  if (!canvas)
    cached = false;
  if (OutputStopped()) {
    if (cached)
      dc.FillRect(rect, Brush{BS_SOLID, static_cast<Colour>(kStoppedGrey)});
    return true;
  }
  // From here every way out must set the output context back to null, since EvPaint does nothing
  // while one is set.
  SetOutputDC(&dc);
  if (!MapPage(client)) {
    SetOutputDC(nullptr);
    return true;
  }
  bool usable = CacheValid() && (cached || !HasDynamicShown());
  if (usable &&
      (cache_->GetSize().cx != client.Width() || cache_->GetSize().cy != client.Height())) {
    // After a change of window size the bitmap must go, not just become invalid: a new one is
    // created only when there is none.
    DeleteCache();
    usable = false;
  }
  bool ok = true;
  if (!usable) {
    LayoutForPaint();
    DrawError collected;
    if (!cached) {
      collected = d.Paint(this, 0, 0);
    } else {
      if (!cache_)
        cache_ = std::make_unique<MemoryDC>(Size{client.Width(), client.Height()});
      // Each switch of context releases the drawing objects first and maps the page anew, here for
      // the bitmap and below for dc again.
      ReleaseObjects();
      SetOutputDC(cache_.get());
      MapPage(client);
      const int32_t paper = PaperColor() != kNoColour ? PaperColor() : 0xFFFFFF;
      cache_->FillRect(client, Brush{BS_SOLID, static_cast<Colour>(paper)});
      collected = d.Paint(this, -1, 0);
      for (int k = 0; k < kFitSlots && collected.severity < DrawErrFailure; ++k)
        if ((staticMask_ & (1u << k)) && states_[k] == SlotShown) {
          d.PaintCurve(DiagramIndex(k), false);
          collected.Merge(d.error);
        }
      // After a severity of DrawErrProblem or more the bitmap stays invalid, so the next paint
      // draws it again.
      cacheValid_ = collected.severity < DrawErrProblem;
      ReleaseObjects();
      SetOutputDC(&dc);
      MapPage(client);
    }
    if (collected.severity >= DrawErrFailure) {
      // Stopped before the box opens, because the box handles messages itself and later paints
      // must not fail again. It also skips the dynamic curves below.
      SetOutputStopped(true);
      ok = false;
      GetPrompter().MessageBox(this, collected.Text(), "Fehler: Datenanzeige gestoppt!",
                               MB_OK | MB_ICONERROR);
    }
  }
  if (cached && CacheValid())
    canvas->BitBlt(rect, *cache_, {rect.left, rect.top});
  if (!OutputStopped() && cached) {
    DrawError collected;
    // A failure ends the loop and makes the result false but, unlike above, does not stop the
    // output, so the next paint tries again.
    for (int k = 0; k < kFitSlots && collected.severity < DrawErrFailure; ++k)
      if (!(staticMask_ & (1u << k)) && states_[k] == SlotShown) {
        d.error.Clear();
        d.PaintCurve(DiagramIndex(k), false);
        collected.Merge(d.error);
      }
    if (collected.severity > DrawErrNone)
      GetPrompter().MessageBox(this, collected.Text(), "Fehler bei der Modellierung!",
                               MB_OK | MB_ICONERROR);
    ok = ok && collected.severity < DrawErrFailure;
  }
  ReleaseObjects();
  SetOutputDC(nullptr);
  if (!OutputStopped())
    DrawMarkOutline(false);
  return ok;
}

LResult DiagFitWin::EvPaint(const Message &m) {
  PaintDC *dc = PaintDCOf(m);
  // A message box opened by PaintFit can let in another WM_PAINT while the output context is set;
  // painting then would replace that context.
  if (!dc || OutputDC())
    return 0;
  PaintFit(*dc, dc->GetPaintRect(), true);
  return 0;
}

// ---- deleting, cutting, pasting ----

void DiagFitWin::DeleteMarkedCurves() {
  ElementRef r;
  if (!MarkedElement(r))
    return;
  Diagram &d = GetDiagram();
  std::vector<int32_t> indexes;
  if (r.kind == ElemDataArea) {
    // Highest index first, so hiding one curve does not shift the indexes still to come.
    for (int32_t i = d.curveCount - 1; i >= 0; --i)
      indexes.push_back(i);
  } else if (r.kind == ElemCurve || r.kind == ElemPolynomial) {
    indexes.push_back(static_cast<int32_t>(r.index));
  } else if (r.kind == ElemDiagram) {
    return;
  } else {
    if (DeleteMarked())
      Redraw(true);
    return;
  }
  bool hidden = false;
  for (int32_t index : indexes)
    for (int k = 0; k < kFitSlots; ++k)
      if (DiagramIndex(k) == index && MayRemoveCurve(1, k)) {
        // The curve is only held back, not deleted, so ShowSlot can bring it back. One that
        // MayRemoveCurve refuses stays in the diagram.
        ShowSlot(k, false);
        hidden = true;
        break;
      }
  if (!hidden)
    return;
  d.AutoScaleAll((Flags() & DiagExactLimits) ? 0 : 1);
  Redraw(true);
  RefreshToolDialogs();
}

bool DiagFitWin::OnKey(int key) {
  if (key == VK_DELETE) {
    DeleteMarkedCurves();
    return true;
  }
  return DiagPrnWin::OnKey(key);
}

void DiagFitWin::CmDelete() { DeleteMarkedCurves(); }

void DiagFitWin::CmCut() {
  ElementRef r;
  if (!MarkedElement(r))
    return;
  // Copying comes first, so a failed copy removes nothing.
  if (const char *error = CopyToClipboard()) {
    ErrorBox(this, error);
    return;
  }
  DeleteMarkedCurves();
}

bool DiagFitWin::CanPasteHere(bool message) {
  if (!NotPastable(FindClipFormat()))
    return true;
  if (message)
    ErrorBox(this, kNoPasteHere);
  return false;
}

void DiagFitWin::CmPaste() {
  if (CanPasteHere(true))
    Paste(true);
}

void DiagFitWin::CePaste(CommandEnabler &ce) {
  // Curves, diagrams and plots do not disable the command here, so that CmPaste can answer with
  // its message.
  ce.Enable(FindClipFormat() != CLIP_POLYNOMIAL && CanPaste());
}
