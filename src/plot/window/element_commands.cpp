// The plot window's commands on the marked element (edit, delete, cut, copy, paste, mark from
// a list), the whole-plot copy, and its mouse actions: double click, the status texts while
// dragging, and the release that makes a diagram current, zooms an axis group or commits a move.

#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/command_enabler.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/mouse.h"
#include "platform/prompter.h"
#include "plot/draw/drag_tracker.h"
#include "plot/props/curve_dialog.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/plot_commands.h"
#include "plot/window/plot_window.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr char kNotAsWhole[] = "Das ausgewählte Element kann nicht als Ganzes bearbeitet werden!";
constexpr char kCannotCopyPlot[] = "Kann Plot nicht kopieren!";
constexpr char kClipboardError[] = "Fehler beim Zugriff auf die Zwischenablage!";
constexpr char kPasteCaption[] = "Fehler beim Einfügen";
constexpr char kBandStatus[] = "Bereich wählen (Shift: verschieben | Strg: 3D-Bereich)";
constexpr int32_t kZoomGroupHelp = 4490;
// In bytes. The limit is applied where the title of a pasted plot is rebuilt, since a longer
// number can lengthen the text.
constexpr size_t kTitleRoom = 80;

// The length of "Plot " and the digits after it at the start of t; 0 when t has no such start.
size_t AutomaticPrefix(const std::string &t) {
  // compare copes with a t shorter than five characters: it then compares what is there and finds
  // it unequal.
  if (t.compare(0, 5, "Plot ") != 0)
    return 0;
  size_t n = 5;
  // isdigit is undefined for negative values, which a plain char holds for bytes of a UTF-8
  // umlaut, hence the cast.
  while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n])))
    ++n;
  // "Plot 12: Test" gives 7, the five of "Plot " and two digits; "Plot A" stops at 5 and so counts
  // as having no automatic start.
  return n > 5 ? n : 0;
}

} // namespace

// ---- editing
// --------------------------------------------------------------------------------------

bool PlotWindow::EditElement(const ElementRef &e) {
  const int index = static_cast<int>(e.index);
  switch (e.kind) {
  case ElemLegend:
    CmLegend(index);
    return true;
  case ElemTitle:
    CmLabels(0);
    return true;
  case ElemCaption:
    CmLabels(1);
    return true;
  case ElemAxisTitle:
    CmAxes(index, 1);
    return true;
  case ElemAxis:
    CmAxes(index, 0);
    return true;
  case ElemCurveText:
    CmTexts(index, static_cast<int>(e.sub));
    return true;
  case ElemColorRef:
    CmCurveDisplay(index, CurvePageColourCoding);
    return true;
  case ElemCurve:
    CmCurveDisplay(index, static_cast<int>(e.sub));
    return true;
  case ElemPolynomial:
    CmPolynomials(index);
    return true;
  case ElemDiagram:
  case ElemDataArea:
    CmSizeLayout();
    return true;
  default:
    return false;
  }
}

// With no mark the command does nothing; the message is kept for a marked element whose kind
// EditElement turns down.
void PlotWindow::CmEdit() {
  ElementRef r;
  if (MarkedElement(r) && !EditElement(r))
    ErrorBox(this, kNotAsWhole);
}

// Opens the text side of an element where EditElement opens its main dialog. A curve or polynomial
// goes to CmLegend as -index - 10, so index 0 becomes -10 and index 3 becomes -13, while
// EditElement passes the index of a legend unchanged.
void PlotWindow::CmElementText() {
  ElementRef r;
  const Diagram *d = CurrentDiagram();
  if (!MarkedElement(r) || !d)
    return;
  // A diagram without a title opens at the caption, page 1, the same numbers that EditElement uses
  // for the two.
  if (r.kind & (ElemDiagram | ElemDataArea))
    CmLabels(d->title[0] ? 0 : 1);
  else if (r.kind & (ElemAxis | ElemAxisTitle))
    CmAxes(static_cast<int>(r.index), 0);
  else if (r.kind & (ElemCurve | ElemPolynomial))
    CmLegend(-static_cast<int>(r.index) - 10);
}

// ---- delete, cut, copy --------------------------------------------------------------------------

bool PlotWindow::DeleteMarked(bool ask) {
  ElementRef r;
  if (!MarkedElement(r))
    return false;
  const int32_t current = list_.CurrentIndex();
  // The data area counts as its diagram, so deleting it removes the whole diagram.
  if (r.kind & (ElemDiagram | ElemDataArea)) {
    // The question comes before the editors are closed, so a refusal leaves them open. The -1
    // stands where the curve branch below passes a single curve index.
    if ((ask && !AskDeleteMarked()) || !CloseCurveEditors(current, -1, true))
      return false;
    // The editors must be closed by now, as the diagram they work on goes away here. After this
    // line r is used for its kind alone.
    RemoveDiagram(current, true);
    UpdateCaption(nullptr);
    NotifyChanged(Diagram::ElementChangeCode(static_cast<uint32_t>(r.kind)));
    Tracker().Stop();
    return true;
  }
  if (r.kind == ElemCurve && ((ask && !AskDeleteMarked()) ||
                              !CloseCurveEditors(current, static_cast<int32_t>(r.index), true)))
    return false;
  // The element's delete takes the undo snapshot and commits it to the undo list.
  return DiagWindow::DeleteMarked();
}

void PlotWindow::CmDelete() { DeleteMarked(false); }

void PlotWindow::CmCopy() {
  if (const char *error = CopyToClipboard())
    ErrorBox(this, error);
}

// The element is deleted only after the copy succeeded; a clipboard error leaves it in the plot.
void PlotWindow::CmCut() {
  ElementRef r;
  if (!MarkedElement(r))
    return;
  if (const char *error = CopyToClipboard()) {
    ErrorBox(this, error);
    return;
  }
  DeleteMarked(false);
}

// Both calls report success by a null or zero result, hence the negations. When writing the plot
// fails, the clipboard is not touched by the second call.
bool PlotWindow::CopyPlotToClipboard() {
  XtdClipbdFile clip;
  return !WritePlot(clip) && !clip.PutOnClipboard(this, nullptr, CLIP_PLOT);
}

void PlotWindow::CmCopyPlot() {
  if (!CopyPlotToClipboard())
    ErrorBox(this, kCannotCopyPlot);
}

// ---- paste --------------------------------------------------------------------------------------

std::string PlotWindow::PastedPlotTitle(const std::string &former, const std::string &pasted) {
  const size_t automatic = AutomaticPrefix(pasted);
  if (!automatic)
    return pasted;
  std::string rest = pasted.substr(automatic);
  std::string title;
  // The window had a title of its own, so no number is put in front, and the colon and blanks that
  // followed the old one go too. A bare "Plot 7" leaves an empty title.
  if (former.compare(0, 5, "Plot ") != 0) {
    const size_t start = rest.find_first_not_of(": ");
    title = start == std::string::npos ? std::string() : rest.substr(start);
  } else if (const size_t keep = AutomaticPrefix(former)) {
    title = former.substr(0, keep) + rest;
  } else {
    title = pasted; // "Plot " without digits: nothing to rebuild from
  }
  // Putting "Plot 12" in place of "Plot 7" adds a byte, so the result can pass the limit though
  // the pasted title kept to it.
  if (title.size() > kTitleRoom)
    title.resize(Utf8FitLength(title, kTitleRoom));
  return title;
}

// A whole plot replaces or joins the content, a diagram becomes a new entry of the list, and other
// formats go to the base class, which needs a current diagram. The first two work in an empty
// window as well.
bool PlotWindow::Paste(bool showErrors) {
  const int format = FindClipFormat();
  const char *error = kClipboardError;
  if (format == CLIP_PLOT) {
    // A copy is needed: after the paste Title() gives the title that came with the pasted plot,
    // and both are compared below.
    const std::string former = Title();
    XtdClipbdFile clip(this, CLIP_PLOT);
    // The result has three meanings: null is success, an empty text is a cancelled question and
    // ends without a message, other text is the error to show.
    const char *e = clip.Holds() ? PasteOrInsertPlot(clip, 0, true) : kClipboardError;
    if (e && !*e)
      return false; // the save question was cancelled
    if (!e) {
      Tracker().Stop();
      SetTitle(PastedPlotTitle(former, Title()).c_str());
      UpdateCaption(nullptr);
      return true;
    }
    error = e;
  } else if (format == CLIP_DIAGRAM) {
    XtdClipbdFile clip(this, CLIP_DIAGRAM);
    // Until the read has succeeded the diagram belongs to this pointer, which deletes it when the
    // clipboard data cannot be used; the code then falls through to the general clipboard error.
    auto d = std::make_unique<Diagram>();
    char comment[kDiagramTitleRoom + 1] = {};
    if (clip.Holds() && !clip.ReadDiagram(0, *d, 255, comment, false)) {
      clip.Release();
      // Ownership passes on to the window's list with AddDiagram. The plain pointer is kept
      // because the mark is still to be made from it.
      Diagram *diagram = d.release();
      const int32_t index = AddDiagram(diagram, 1, comment, -1);
      SetCurrentDiagram(index, 1);
      ElementRef mark;
      diagram->MakeRef(&mark, ElemDiagram, 0, 0);
      MarkElement(mark, false);
      NotifyChanged();
      return true;
    }
  } else if (Diagram *d = CurrentDiagram(); d && (format >= 0 || CanPaste())) {
    PrepareDialogChange(d);
    // The element paste shows its own messages and commits the snapshot to the undo list.
    return DiagWindow::Paste(showErrors);
  }
  // Without showErrors the failure is visible in the return value alone.
  if (showErrors)
    GetPrompter().MessageBox(this, error, kPasteCaption, MB_OK | MB_ICONERROR);
  return false;
}

void PlotWindow::CmPaste() { Paste(true); }

// ---- marking from a list ------------------------------------------------------------------------

bool PlotWindow::MarkFromList(int kind) {
  ElementRef mark;
  if (kind == ElemDiagram) {
    const std::string caption = CaptionText("Diagrammauswahl : ", false);
    const int32_t index =
        AskDiagram("Diagramm, das markiert werden soll, aus&wählen:", caption.c_str());
    if (index < 0 || !SetCurrentDiagram(index, -1))
      return false;
    mark.Init(ElemDiagram, 0, 0);
  } else if (kind == ElemCurve) {
    int32_t index = -1;
    if (!AskCurve(index, "Kurve, die markiert werden soll, aus&wählen:", nullptr))
      return false;
    mark.Init(ElemCurve, static_cast<uint32_t>(index), 0);
  } else if (kind == ElemAxis) {
    int32_t id = -1;
    if (!AskTargetAxis(id, "Achse, die markiert werden soll, aus&wählen:", nullptr))
      return false;
    mark.Init(ElemAxis, static_cast<uint32_t>(id), 0);
  } else {
    return false;
  }
  // Fetched after the choice, because choosing a diagram has just made another one current.
  Diagram *d = CurrentDiagram();
  if (!d)
    return false;
  d->MakeRef(&mark, mark.kind, mark.index, mark.sub);
  return MarkElement(mark, true);
}

void PlotWindow::CmMarkFromList(int id) {
  MarkFromList(id == CM_MARK_DIAGRAM ? ElemDiagram : id == CM_MARK_CURVE ? ElemCurve : ElemAxis);
}

// ---- mouse --------------------------------------------------------------------------------------

int32_t PlotWindow::DiagramAt(Point point, int mode) {
  double x = 0, y = 0;
  // The boxes are in page coordinates, so the device point is converted before the tests.
  DeviceToPage(point.x, point.y, x, y);
  const int32_t current = list_.CurrentIndex();
  if (mode == -1) {
    const Diagram *d = list_.GetAt(current);
    return d && d->BoxContains(x, y) ? current : -1;
  }
  for (int32_t i = 0; i < list_.Count(); ++i)
    if ((mode == 0 || i != current) && list_.GetAt(i)->BoxContains(x, y))
      return i;
  return -1;
}

// Takes the element under the pointer, not the marked one. Unlike CmEdit it stays silent when the
// element has no dialog.
LResult PlotWindow::EvDoubleClick(const Message &m) {
  ElementRef hit;
  if (HitTest(PointOfLParam(m.lParam), &hit, 0) && hit.kind)
    EditElement(hit);
  return 0;
}

void PlotWindow::OnMouseMove(unsigned flags, Point p) {
  DiagWindow::OnMouseMove(flags, p);
  ShowCoordinates(flags, 0);
  ShowDragHint(flags, kBandStatus);
}

// The base class has to end the drag first, since LastDragResult is read right after it and
// decides what the release meant.
void PlotWindow::OnButtonUp(unsigned flags, Point p) {
  DiagWindow::OnButtonUp(flags, p);
  const int result = LastDragResult();
  if (result == kDragClick) {
    if (!CurrentDiagram())
      return;
    // Mode 1 skips the current diagram, so repeated clicks where two diagrams overlap switch
    // between them.
    const int32_t other = DiagramAt(p, 1);
    if (other >= 0 && SetCurrentDiagram(other, 0) && RefreshTrackerHint()) {
      ElementRef mark;
      CurrentDiagram()->MakeRef(&mark, ElemDiagram, 0, 0);
      MarkElement(mark, false);
      DrawMarkOutline(true);
    }
  } else if (result == kDragRectangle) {
    ZoomToRubberBand(flags);
  } else if (result == kDragMoved || result == kDragResized) {
    // The tracker's move or resize commits the diagram's snapshot to the undo list.
    const unsigned options = (flags & MK_CONTROL) ? 8u : 0u;
    if (result == kDragMoved)
      MoveMarked(options);
    else
      ResizeMarked(options);
    DrawMarkOutline(true);
  }
}

// The current diagram has precedence if the band hits it; otherwise the first one hit in list
// order becomes current. Then one axis group is chosen and its axes are fitted to the band.
void PlotWindow::ZoomToRubberBand(unsigned keyFlags) {
  Diagram *d = CurrentDiagram();
  if (!d || !RubberBandHitsDiagram(*d)) {
    d = nullptr;
    for (int32_t i = 0; i < list_.Count() && !d; ++i)
      if (Diagram *candidate = list_.GetAt(i); RubberBandHitsDiagram(*candidate)) {
        SetCurrentDiagram(i, 0);
        d = candidate;
      }
    if (!d)
      return;
  }
  const int32_t groups = d->GroupCount();
  // No key gives group 1, Ctrl 2, Shift 3 and both 4, limited to the groups there are: with two
  // groups, Shift gives 2.
  int32_t g = 1 + ((keyFlags & MK_SHIFT) ? 2 : 0) + ((keyFlags & MK_CONTROL) ? 1 : 0);
  if (g > groups)
    g = groups;
  if (groups > 1) {
    // Each curve adds the bits of its groups, bit 0 for group 1. Masks 1 and 4 give 5, so two
    // groups are in use.
    uint32_t used = 0;
    for (const Curve *c = d->curves; c; c = c->next)
      used |= static_cast<uint16_t>(c->groupMask);
    const int inUse = __builtin_popcount(used);
    // With several groups in use the keys merely preset the number in the dialog; the user has the
    // last word.
    if (inUse >= 2) {
      char prompt[100];
      if (list_.Count() > 1)
        std::snprintf(
            prompt, sizeof prompt,
            "Achsengruppe, die in Diagramm %d neu skaliert werden soll:", list_.CurrentIndex() + 1);
      else
        std::snprintf(prompt, sizeof prompt, "Achsengruppe, die neu skaliert werden soll:");
      if (IntInputDialog(this, CaptionText(nullptr, true), prompt, g, 1, groups, kZoomGroupHelp)
              .RunModal() != IDOK)
        return;
    } else if (inUse == 1 && !(keyFlags & (MK_SHIFT | MK_CONTROL))) {
      // A single group in use is taken without a question, unless a key named one: used = 4 has
      // two zero bits below the set one, so g is 3. __builtin_ctz is undefined for 0, which inUse
      // == 1 rules out.
      g = __builtin_ctz(used) + 1;
    }
  }
  // Reached with 0 when the diagram has no groups, as the limit above then pulled g down.
  if (g <= 0)
    return;
  // Must come before the first axis is altered, and after the dialog, so that cancelling starts no
  // change.
  BeginChangeCurrent();
  for (int kind = d->Dims() == 3 ? 2 : 1; kind >= 0; --kind) {
    // Three ids are reserved per group, even in 2D: group 2 has 3, 4 and 5, of which a 2D diagram
    // uses 4 and 3. An axis that is missing or gets no range from the band is skipped and the
    // others still change.
    const int32_t id = (g - 1) * 3 + kind;
    Axis *axis = d->GetAxisById(id);
    double low = 0, high = 0;
    if (!axis || !TrackerRangeOnAxis(id, low, high))
      continue;
    axis->FitRange(low, high, true);
    axis->rangeOpen = false;
  }
  // Runs once the whole group has its new ranges, so that linked axes follow the final values.
  d->ApplyAxisLinks();
  d->layoutDirty = true;
  NotifyChanged();
}
