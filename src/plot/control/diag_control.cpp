/*
 * Keeps a list of diagrams in a dialog's window and paints, selects, zooms and copies them.
 * Messages enter through the table in Respond, and what it doesn't handle goes on to DiagWindow.
 * The list decides which diagram is current, and SyncCurrent passes that choice to the base class,
 * whose pointer must follow it. PaintDiagrams does the drawing for screen and other devices,
 * refuses to be re-entered and uses up the request for a partial repaint that SetCurrentDiagram
 * leaves in currentOnly_.
 */
#include "plot/control/diag_control.h"

#include "base/array/dset_views.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/xdf_file.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "plot/control/default_layout.h"
#include "plot/draw/drag_tracker.h"
#include "plot/props/new_diagram.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace platform;

namespace {

constexpr int32_t kOutsidePage = 0xE0E0E0; // RGB 224, 224, 224
constexpr uint32_t kWholeDiagramCaps = 0x9B;

} // namespace

// The call of LoadDefaults binds to this class's version even when a derived control is being
// built, since virtual calls don't reach further down during construction.
DiagControl::DiagControl(Window *dialog, int controlId)
    : DiagWindow(dialog, nullptr, controlId), controlId_(controlId) {
  LoadDefaults();
  background_ = static_cast<int32_t>(GetSysColor(COLOR_BTNFACE));
  SetBackgroundColor(background_);
  SetChanged(false);
}

// Runs from the last diagram to the first so that the indexes still to visit stay valid. The
// tracker is reset before the current diagram is deleted, and the base class pointer is cleared at
// the end, before the base destructor runs.
DiagControl::~DiagControl() {
  for (int i = diagrams_.Count() - 1; i >= 0; --i) {
    if (i == diagrams_.CurrentIndex())
      Tracker().Reset();
    diagrams_.Delete(i);
  }
  DiagWindow::SetCurrentDiagram(nullptr);
}

void DiagControl::LoadDefaults() {
  DiagWindow::LoadDefaults();
  LogFont font;
  GetBaseFont(font, 2);
  // Heights count tenths of a point, so 180 is 18 pt.
  font.height = 180;
  SetBaseFont(font, 2);
}

std::optional<LResult> DiagControl::Respond(const Message &m) {
  static const ResponseTable<DiagControl> table{
      OnMessage(WM_PAINT, &DiagControl::EvPaint),
      OnMessage(WM_LBUTTONDBLCLK, &DiagControl::EvLButtonDblClk),
      OnMessage(WM_CONTEXTMENU, &DiagControl::EvContextMenu),
      OnMessage(WM_KEYDOWN, &DiagControl::EvKeyDown),
      OnCommand(kCmCopyElement, &DiagControl::CmCopyElement),
      OnCommand(kCmDirectHelp, &DiagControl::DirectHelp),
  };
  // A handler's result of 0 still ends the dispatch; only an empty optional goes on to the base
  // class.
  if (auto r = table.Find(*this, m))
    return r;
  return DiagWindow::Respond(m);
}

void DiagControl::SetupWindow() {
  DiagWindow::SetupWindow();
  // The control takes the place of its template control, which stays hidden beneath.
  bool shown = true;
  if (auto *dialog = dynamic_cast<Dialog *>(GetParent())) {
    for (const ControlSpec &spec : dialog->GetTemplate().controls)
      if (spec.id == controlId_) {
        // The template gives the place in dialog units, which depend on the dialog's font, so it
        // has to be mapped to pixels first.
        MoveWindow(dialog->MapDialogRect(spec.dlu), false);
        shown = !(spec.style & kHidden);
        break;
      }
    // The test against this keeps the control from hiding itself, as it is looked up by the same
    // id as the template control.
    for (Window *c : dialog->GetChildren())
      if (c != this && c->GetId() == controlId_ && dynamic_cast<Control *>(c))
        c->Show(SW_HIDE);
  }
  Show(shown ? SW_SHOW : SW_HIDE);
}

// ---- the list ----

void DiagControl::SyncCurrent() {
  // The base class holds a pointer of its own. This has to follow a change of the list or of its
  // current index, or that pointer would stay on the former diagram, perhaps a deleted one.
  DiagWindow::SetCurrentDiagram(diagrams_.GetAt(diagrams_.CurrentIndex()));
}

void DiagControl::Repaint(bool erase) {
  // Diagrams may be added before the window is created; there is nothing to invalidate then.
  if (Exists())
    InvalidateRect(*this, nullptr, erase);
}

// Takes ownership of d. A null d returns -1 and leaves the list alone, and every negative position
// becomes -1, the end of the list.
int DiagControl::AddDiagram(Diagram *d, int kind, const char *title, int position) {
  if (!d)
    return -1;
  d->EnableUndo(false);
  d->maxPoints = maxPoints_;
  const int at = diagrams_.Insert(d, title, position < 0 ? -1 : position);
  if (DiagramEntry *entry = diagrams_.EntryAt(at))
    entry->undoable = static_cast<uint8_t>(kind);
  // The first diagram in the list has to become the current one, because painting, hit testing and
  // copying start from the current index.
  if (diagrams_.Count() == 1) {
    const bool changed = diagrams_.CurrentIndex() != 0;
    diagrams_.SetCurrent(0);
    if (changed)
      Repaint(true);
  }
  SyncCurrent();
  diagrams_.SetMarked(-1);
  return at;
}

// Chooses the smallest repaint that is enough. With label mode 0 and no zoom, only the new current
// diagram is drawn, without erasing. With a positive label mode, the old and new current diagrams
// swap between drawing and placeholder, and with zoom the page scale changes, so both need
// everything redrawn. A negative mode shows placeholders for all, so nothing is repainted unless
// fullRepaint asks for it.
bool DiagControl::SetCurrentDiagram(int index, bool fullRepaint) {
  currentOnly_ = false;
  if (diagrams_.SetCurrent(index) < 0)
    return false;
  SyncCurrent();
  if (fullRepaint || labelMode_ > 0 || zoomToCurrent_) {
    Repaint(true);
  } else if (labelMode_ == 0) {
    currentOnly_ = true;
    Repaint(false);
  }
  return true;
}

// Goes through the list from index 0 up, the reverse of the paint order, so among overlapping
// diagrams the one drawn on top is found first. With current diagram 2, skip -1 tries 2, 0, 1, 3;
// skip 0 tries 0, 1, 2, 3; skip 1 tries 0, 1, 3.
int DiagControl::DiagramAt(Point device, int skip) {
  double x = 0, y = 0;
  DeviceToPage(device.x, device.y, x, y);
  const int current = diagrams_.CurrentIndex();
  if (skip == -1 && current >= 0 && diagrams_.GetAt(current)->BoxContains(x, y))
    return current;
  for (int i = 0; i < diagrams_.Count(); ++i)
    if ((skip == 0 || i != current) && diagrams_.GetAt(i)->BoxContains(x, y))
      return i;
  return -1;
}

void DiagControl::Clear() {
  // Index 0 is deleted until the list is empty, with a sync after each step so that the base class
  // doesn't keep a deleted diagram.
  while (diagrams_.Count() > 0) {
    if (diagrams_.CurrentIndex() == 0)
      Tracker().Reset();
    diagrams_.Delete(0);
    SyncCurrent();
    Repaint(true);
  }
}

const char *DiagControl::LoadDiagrams(xdfile &file, int first, int count) {
  // An empty or invalid range returns null, just as a successful load does.
  if (first < 0 || count <= 0)
    return nullptr;
  for (int i = 0; i < count; ++i) {
    // The unique_ptr frees a diagram whose read fails; release hands a complete one to the list.
    // The title buffer is zeroed for each entry, so no text is left over from the one before.
    auto d = std::make_unique<Diagram>();
    char title[kDiagramTitleRoom + 1] = {};
    if (const char *error = file.ReadDiagram(first + i, *d, 255, title, false))
      return error;
    AddDiagram(d.release(), 1, title, -1);
  }
  return nullptr;
}

Diagram *DiagControl::PreviewDataSet(d2DSet &set, const CurveLayoutX *layout, const char *title) {
  const Arry *arrays[3] = {&set.X, &set.Y, set.HasZ() ? &set.Z : nullptr};
  const int k = XYZKind(ClassifyXYZ(arrays[0], arrays[1], arrays[2]));
  int rank = 0;
  uint32_t rows = 0, cols = 0;
  // Only matrices set rows and cols. A 50 by 1 matrix gives cols = 1, a 1 by 50 matrix gives rows
  // = 1, and plain vectors leave both at 0, so neither special shape below applies to them.
  for (const Arry *a : arrays) {
    if (!a || !a->Dims())
      continue;
    rank = std::max(rank, std::min(a->Rank(), 2));
    if (a->Rank() == 2) {
      rows = std::max(rows, a->DimSize(0));
      cols = std::max(cols, a->DimSize(1));
    }
  }
  if (k <= 1 && rank == 0)
    return nullptr;
  // Three coordinates or a single matrix call for a 3-D diagram; vectors with fewer coordinates
  // are drawn in 2-D.
  const int type = k == 3 || rank == 2 ? Diag3D : Diag2D;
  Diagram *d = NewDiagramFromProfile(type, NewDiagramStandard, this);
  if (!d)
    return nullptr;
  d->window = this;
  for (int i = 0; i < k; ++i)
    if (Axis *a = d->GetAxis(i, k == 3 ? 1 : 0))
      a->tickOutside = -0.03;
  // Flags 255 set all four layout bits: no label room and no size reductions. The margins are
  // replaced in the next line, but the size computed here remains the basis for the ScaleSize
  // calls. The call also changes the window's base text height, since 0 derives it from the scale.
  DefaultDiagramLayout(*this, *d, 0, 255);
  d->SetPosition(0.1, 0.07);
  if (type == Diag2D)
    d->SetSize(0.88, 0.86, 0);
  else if (cols == 1)
    d->ScaleSize(1.4, 1.3, 0.25);
  else if (rows == 1) {
    d->SetSize(0.1, 0.7, 0.8);
    d->SetAngle(10);
  } else
    d->ScaleSize(1.1, 1.1, 1);
  // From here on the list owns the diagram, so the returned pointer is only good until the diagram
  // is deleted. Curves have to be added before AutoScaleAll, which needs their data for the
  // ranges.
  AddDiagram(d, 1, "", 1);
  AddDataSetCurves(*d, set, layout, title);
  d->AutoScaleAll();
  if (type == Diag3D) {
    // A single row or column: one tick in the middle of the degenerate axis.
    Axis *flat = cols == 1 ? d->GetAxis(1, 0) : rows == 1 ? d->GetAxis(0, 0) : nullptr;
    if (flat)
      flat->SetTickLayout(1, 0, 0, 0.5, 0, true);
  }
  d->SetLegendPosition(0.995, 0.995, LegendLeftwards | LegendInPage);
  d->SetLegendStyle(3, 0, 0, 1, -5);
  d->ShowLegend(1);
  return d;
}

// Mode 0 takes the present client size as the page aspect. That happens even if mode 0 was already
// set, but then no repaint follows.
void DiagControl::SetPageMode(int mode) {
  if (mode == 0) {
    const Rect r = GetClientRect();
    KeepPageAspect(r.Width(), r.Height());
  }
  const bool changed = AspectMode() != mode;
  SetAspectMode(mode);
  if (changed)
    Repaint(true);
}

void DiagControl::SetMaxPoints(int32_t n) {
  // A higher limit (or none) shows points that were left out.
  const bool more = maxPoints_ > 0 && (n <= 0 || n > maxPoints_);
  maxPoints_ = std::max(n, 0);
  for (int i = 0; i < diagrams_.Count(); ++i)
    diagrams_.GetAt(i)->maxPoints = maxPoints_;
  if (more)
    Repaint(true);
}

// ---- painting ----

int DiagControl::PaintDiagrams(DeviceContext &dc, const Rect &rect, bool screen,
                               std::string *errorCaption, std::string *errorText) {
  // A pass started while another runs, or while an output context is set, would disturb its page
  // mapping. It returns at once and leaves both error strings as they were.
  if (painting_ || OutputDC())
    return DrawErrNone;
  painting_ = true;
  // Has to outlive the drawing, since the base class holds only a raw pointer to it until
  // SetOutputDC(nullptr) below.
  std::unique_ptr<DeviceContext> measuring;
  if (dc.GetDeviceCaps(TECHNOLOGY) == DT_METAFILE)
    measuring = CreateOutputDC();
  SetOutputDC(&dc, measuring.get());
  const int saved = dc.SaveDC();
  // A pass for the current diagram alone must keep the background, or the other diagrams would be
  // wiped out without being redrawn.
  if (!(screen && currentOnly_)) {
    const int32_t paper = PaperColor() != kNoColour ? PaperColor() : background_;
    dc.FillRect(rect, Brush{BS_SOLID, static_cast<Colour>(paper)});
  }
  if (screen) {
    ++screenPasses_;
    placeholders_.clear();
  }
  const int current = diagrams_.CurrentIndex();
  DrawError collected;
  char caption[96] = {};
  if (diagrams_.Count() > 0 && MapPage(rect)) {
    if (screen)
      FitPageToAspect();
    if (Diagram *d = diagrams_.GetAt(current); zoomToCurrent_ && d) {
      PageRect e;
      double factor = 0.95;
      if (d->layoutDirty || !d->DrawnExtent(e)) {
        // Measure first: the extent comes from a pass that draws nothing.
        d->SetOutput(false);
        d->Paint(this, 0, 0);
        d->SetOutput(true);
        d->DrawnExtent(e);
        factor = 0.9;
      }
      // The larger side of the extent sets one factor for both directions, so proportions stay.
      // For x from 0.2 to 0.6 and y from 0.1 to 0.4 the span is 0.4 and g = 0.95 / 0.4 = 2.375.
      // The x origin becomes 0.4 - 0.5 / 2.375 = 0.189, which puts the middle of the diagram at
      // the middle of the page. A span of 0 is left out, as it would divide by zero.
      const double span = std::max(e.Width(), e.Height());
      if (span > 0) {
        const double g = factor / span;
        ScalePage(g, g);
        SetPageOrigin((e.x0 + e.x1) / 2 - 0.5 / g, (e.y0 + e.y1) / 2 - 0.5 / g);
      }
    }
    // Device y grows downwards, so low is the bottom left corner of the page and high the top
    // right one. The strip below the page ends at high.x, where the strip to the right begins.
    Point low, high;
    if (PageToDevice(0, 0, low) && PageToDevice(1, 1, high)) {
      const Brush grey{BS_SOLID, static_cast<Colour>(kOutsidePage)};
      if (high.x < rect.right)
        dc.FillRect({high.x, std::max(high.y, rect.top), rect.right, rect.bottom}, grey);
      if (low.y < rect.bottom)
        dc.FillRect({rect.left, low.y, std::min(high.x, rect.right), rect.bottom}, grey);
      if (AspectMode() == 3)
        dc.IntersectClipRect({low.x, high.y, high.x, low.y});
    }
    // Drawn from last to first, so index 0 ends up on top; DiagramAt relies on this order.
    for (int i = diagrams_.Count() - 1; i >= 0; --i) {
      if (screen && currentOnly_ && i != current)
        continue;
      Diagram *d = diagrams_.GetAt(i);
      const bool placeholder = screen && (labelMode_ < 0 || (labelMode_ > 0 && i != current));
      if (placeholder)
        placeholders_.push_back(i + 1);
      const DrawError &e = d->Paint(this, placeholder ? i + 1 : 0, screen && curveFlag_ ? 1 : 0);
      // Only a more severe error replaces the one kept, so among equals the first one met counts,
      // which belongs to the highest index. A failure ends the pass, and the diagrams with lower
      // indexes stay undrawn.
      if (e.severity > collected.severity) {
        collected = e;
        std::snprintf(caption, sizeof caption, "Fehler beim Zeichnen von Diagramm %d:", i + 1);
      }
      if (collected.severity >= DrawErrFailure) {
        std::snprintf(caption, sizeof caption, "Abbruch nach Fehler beim Zeichnen von Diagramm %d!",
                      i + 1);
        break;
      }
    }
  }
  // The partial repaint holds for one pass only. RestoreDC also removes the clipping set for
  // aspect mode 3, and the output context is withdrawn before painting_ lets another pass in.
  currentOnly_ = false;
  ReleaseObjects();
  dc.RestoreDC(saved);
  SetOutputDC(nullptr);
  painting_ = false;
  if (screen)
    DrawMarkOutline(false);
  if (errorText)
    *errorText = collected.severity > DrawErrNone ? collected.Text() : std::string();
  if (errorCaption)
    *errorCaption = collected.severity >= DrawErrFailure ? caption
                    : collected.severity > DrawErrNone   ? "Fehler bei der Datenanzeige:"
                                                         : "";
  return collected.severity;
}

LResult DiagControl::EvPaint(const Message &m) {
  PaintDC *dc = PaintDCOf(m);
  if (!dc)
    return 0;
  std::string caption, text;
  const int severity = PaintDiagrams(*dc, GetClientRect(), true, &caption, &text);
  SetFullRedraw(false);
  // A lasting error is reported once, not at every repaint.
  if (!text.empty() && !errorReported_)
    GetPrompter().MessageBox(this, text, caption,
                             MB_OK | (severity >= DrawErrFailure ? MB_ICONERROR : MB_ICONWARNING));
  // A pass without errors clears the flag, so an error that comes back later is reported again.
  errorReported_ = !text.empty();
  return 0;
}

// ---- mouse and keys ----

bool DiagControl::HitElement(Point logical, ElementHit &hit) {
  // A press on the diagram itself starts a rubber band (the zoom), unless the diagram is
  // marked already: then it moves it.
  ElementRef found, marked;
  HitTest(logical, &found, 0);
  if (found.kind == 0)
    return false;
  // Other elements, such as those with their own marks, can be grabbed without being marked first.
  if ((found.kind == ElemDiagram || found.kind == ElemDataArea) &&
      !(MarkedElement(marked) && marked.SameAs(found)))
    return false;
  return HitDiagramElement(logical, hit);
}

void DiagControl::OnMouseMove(unsigned flags, Point p) {
  DiagWindow::OnMouseMove(flags, p);
  ShowCoordinates(flags, -1);
}

void DiagControl::OnButtonUp(unsigned flags, Point p) {
  // The base class has to finish the tracking first; its result is read afterwards.
  DiagWindow::OnButtonUp(flags, p);
  switch (Tracker().GetResult(3, 3)) {
  case kDragClick: {
    ElementRef selected;
    HitTest(p, &selected, 1);
    if (selected.kind != 0)
      return; // the click marked an element of the current diagram
    // HitTest has already tried the current diagram, so it is passed over here and a click in an
    // overlap can reach another one.
    const int i = DiagramAt(p, 1);
    if (i < 0)
      return;
    // The diagram is made current before tracking begins, so that the mark and its outline belong
    // to the new diagram and not to the former one.
    SetCurrentDiagram(i, false);
    Tracker().Reset();
    if (Tracker().Begin(*this)) {
      Tracker().Mark({ElemDiagram, 0, 0, kWholeDiagramCaps});
      ElementRef whole;
      whole.Init(ElemDiagram, 0, 0);
      FillMarkOutline(whole);
      Tracker().SetState(kMarked);
    }
    break;
  }
  case kDragRectangle:
    ZoomToRectangle(flags);
    break;
  case kDragMoved:
    MoveMarked((flags & MK_CONTROL) ? 8u : 0u);
    DrawMarkOutline(true);
    break;
  case kDragResized:
    ResizeMarked((flags & MK_CONTROL) ? 8u : 0u);
    DrawMarkOutline(true);
    break;
  default:
    break;
  }
}

void DiagControl::ZoomToRectangle(unsigned keyFlags) {
  Diagram *d = CurrentDiagram();
  // The current diagram has precedence; otherwise the first one in the list that the rubber band
  // hits becomes current and is zoomed.
  if (!d || !RubberBandHitsDiagram(*d)) {
    int hit = -1;
    for (int i = 0; i < diagrams_.Count() && hit < 0; ++i)
      if (RubberBandHitsDiagram(*diagrams_.GetAt(i)))
        hit = i;
    if (hit < 0)
      return;
    SetCurrentDiagram(hit, false);
    d = CurrentDiagram();
  }
  // The keys choose the axis group: 1 without keys, 2 with Ctrl, 3 with Shift, 4 with both,
  // limited to the groups present. Shift in a diagram with two groups therefore zooms group 2.
  int g = 1 + ((keyFlags & MK_SHIFT) ? 2 : 0) + ((keyFlags & MK_CONTROL) ? 1 : 0);
  g = std::min(g, d->GroupCount());
  if (g < 1)
    return;
  for (int kind = 0; kind < d->Dims(); ++kind) {
    // Each group takes three ids, so group 2 has 3, 4 and 5. An axis that is missing or not
    // covered by the rubber band keeps its range.
    const int id = 3 * (g - 1) + kind;
    double low = 0, high = 0;
    if (Axis *a = d->GetAxisById(id); a && TrackerRangeOnAxis(id, low, high))
      a->FitRange(low, high, true);
  }
  d->ApplyAxisLinks();
  NotifyChanged();
}

LResult DiagControl::EvLButtonDblClk(const Message &m) {
  const Point p = PointOfLParam(m.lParam);
  ElementRef hit;
  HitTest(p, &hit, 0);
  // In the data area the tracking begun by the presses is dropped first, since a mark left over
  // from it would stop the rescaling below.
  if (hit.kind == ElemDataArea) {
    Tracker().Stop();
    Tracker().Reset();
    ShowTrackerDrawing();
  }
  ElementRef marked;
  if (MarkedElement(marked))
    return 0;
  const int i = DiagramAt(p, -1);
  if (i < 0)
    return 0;
  // The index comes from the list, so a current diagram exists afterwards. The full repaint is
  // asked for only when another diagram becomes current.
  SetCurrentDiagram(i, i != diagrams_.CurrentIndex());
  if (!CurrentDiagram()->AutoScaleAll())
    Repaint(true);
  return 0;
}

bool DiagControl::AppendCopyItem(Menu &menu, bool separator) {
  std::string name;
  const int number = diagrams_.Count() >= 2 ? diagrams_.CurrentIndex() + 1 : 0;
  if (!MarkedElementName(name, 60, number))
    return false;
  if (separator)
    menu.AppendSeparator();
  menu.AppendItem(0, kCmCopyElement, name + " &kopieren");
  return true;
}

LResult DiagControl::EvContextMenu(const Message &m) {
  Menu menu;
  AppendCopyItem(menu, false);
  if (menu.GetItemCount() > 0)
    menu.AppendSeparator();
  menu.AppendItem(0, kCmDirectHelp, "Direkt&hilfe");
  Point at = PointOfLParam(m.lParam);
  // Windows sends -1, -1 when the menu was called from the keyboard; it then opens at the top left
  // corner of the control.
  if (at.x == -1 && at.y == -1)
    at = ClientToScreen({0, 0});
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at, *this);
  return 0;
}

LResult DiagControl::EvKeyDown(const Message &m) {
  const int key = static_cast<int>(m.wParam);
  if (key == 'C' && IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_SHIFT)) {
    CmCopyElement();
    return 0;
  }
  OnKey(key);
  return 0;
}

void DiagControl::CmCopyElement() {
  if (const char *error = CopyMarked())
    ErrorBox(this, error);
}

const char *DiagControl::CopyMarked() {
  ElementRef r;
  if (MarkedElement(r))
    return CopyToClipboard();
  Diagram *d = CurrentDiagram();
  // Nothing to copy counts as success, so no message appears.
  if (!d)
    return nullptr;
  XtdClipbdFile clip;
  // A failed write returns before the clipboard is touched.
  if (const char *error = clip.WriteDiagram(*d, DiagKindClipboard, ""))
    return error;
  return clip.PutOnClipboard(this, nullptr, CLIP_DIAGRAM);
}

void DiagControl::DirectHelp() {
  Window *dialog = GetParent();
  if (!dialog)
    return;
  HelpInfo info;
  info.contextType = HELPINFO_WINDOW;
  info.ctrlId = controlId_;
  info.item = GetHandle();
  info.contextId = 0;
  // SendMessage returns only after the dialog has handled the message, so the pointer to the local
  // info stays valid that long.
  dialog->SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
}

// A drag is handled first and ends the call. With what = 3, the first call stops the drag and a
// further one removes a mark that is still there.
bool DiagControl::CancelMouseAction(int what) {
  if ((what & 1) && Tracker().IsDragging()) {
    Tracker().Stop();
    if (GetCapture() == this)
      ReleaseCapture();
    ShowTrackerDrawing();
    return true;
  }
  ElementRef r;
  if ((what & 2) && MarkedElement(r)) {
    Tracker().Stop();
    Tracker().Reset();
    ShowTrackerDrawing();
    return true;
  }
  return false;
}
