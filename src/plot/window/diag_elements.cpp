// What every diagram window does with the marked element of its current diagram: marking by
// hit test, its outline, moves and size changes by mouse and arrow keys, copying it to the
// clipboard in the program's own formats, pasting objects and texts, and deleting it. The
// marking itself lives in the window's drag tracker; the model finds, names, moves, resizes
// and deletes elements.

#include "plot/draw/diag_window.h"

#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "diagram/array_values.h"
#include "diagram/axis/axis.h"
#include "diagram/curve_layout_bytes.h"
#include "diagram/diagram.h"
#include "diagram/diagram_records.h"
#include "diagram/paint/visible_range.h"
#include "platform/clipboard.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "plot/draw/drag_tracker.h"
#include "plot/window/legend_record.h"
#include "ui/dialog/client_request.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace platform;

namespace {

// Operations on the marked element start with MarkedElement, which turns the tracker's stored hit
// into an ElementRef for the model. Mouse positions are converted from device to page units with
// the scales sx_ and sy_, and outlines go the opposite way, with y turned over because device y
// grows downwards. After a successful change the window is notified with the change code of the
// element, and the mark is kept, moved to the new element or dropped. Copying writes a private
// clipboard block or object for each kind; pasting first decides between text and object, then
// changes the model and finally marks the result.
constexpr char kAccessFailed[] = "Fehler beim Zugriff auf die Zwischenablage!";
constexpr char kCannotCopyKind[] =
    "Das gewünschte Format kann nicht in die Zwischenablage kopiert werden!";
constexpr char kPolynomialName[] = "Polynomfit an Kurve";
constexpr double kKeyStep = 0.025;
constexpr double kPointRound = 0.49999971;
// Kinds that take a pasted text.
constexpr int32_t kTextTargets = ElemDiagram | ElemDataArea | ElemLegend | ElemAxis |
                                 ElemAxisTitle | ElemCurve | ElemCurveText | ElemTitle |
                                 ElemCaption;
// Two 8-byte doubles, the x and y position of a curve text. CopyToClipboard writes them in this
// order and PasteTextInto reads them back at offsets 0 and 8.
constexpr uint32_t kCurveTextBytes = 16;

// The inverse of HitOf: the tracker's caps and the model's handle are the same value, so a mark
// passes through both forms without loss.
ElementRef RefOf(const ElementHit &h) {
  ElementRef r;
  r.kind = static_cast<int32_t>(h.kind);
  r.index = static_cast<uint32_t>(h.index);
  r.sub = static_cast<uint32_t>(h.subIndex);
  r.handle = h.caps;
  return r;
}

ElementHit HitOf(const ElementRef &r) {
  return {static_cast<uint32_t>(r.kind), static_cast<int32_t>(r.index), static_cast<int32_t>(r.sub),
          r.handle};
}

// Cuts text at a character boundary to at most room - 1 bytes into dest.
void CopyCut(char *dest, size_t room, const std::string &text) {
  // Steps back while the first byte left out is a UTF-8 continuation byte. With room 6 and "abcdü"
  // (6 bytes) n starts at 5, inside the ü, and drops to 4, so "abcd" is stored. room must be at
  // least 1, or room - 1 wraps.
  size_t n = std::min(text.size(), room - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
    --n;
  std::memcpy(dest, text.data(), n);
  dest[n] = 0;
}

// A block of a record kind with exactly size bytes of payload; its text when asked. A block of
// another size is refused with the access message, so nothing is taken from it.
const char *GetRecordBlock(Window *w, int kind, unsigned char *buffer, uint32_t size,
                           std::string *text) {
  Clipboard &clip = Clipboard::Get();
  if (!clip.Open(w))
    return kClipBusy;
  // The block is held locally, so the clipboard is closed before anything is checked and no error
  // return leaves it open.
  const std::optional<Bytes> block = clip.GetData(GetClipFormat(kind));
  clip.Close();
  ClipBlockHeader header;
  if (!block || !ReadClipBlockHeader(*block, header) || header.payloadSize != size)
    return kAccessFailed;
  std::memcpy(buffer, block->data() + kClipBlockHeaderSize, size);
  if (text) {
    text->clear();
    if (header.textSize > 0) {
      const char *t = reinterpret_cast<const char *>(block->data()) + kClipBlockHeaderSize + size;
      // The text ends at its first zero or after textSize bytes, so a text without a terminator is
      // not read beyond its stated size.
      text->assign(t, strnlen(t, header.textSize));
    }
  }
  return nullptr;
}

// The text to paste: plain text first, else the text part of a private text block.
bool PastedText(Window *w, int format, std::string &out) {
  Clipboard &clip = Clipboard::Get();
  // Offered plain text decides alone: when it cannot be read the paste fails and the private block
  // is not tried.
  if (clip.IsFormatAvailable(CF_TEXT)) {
    if (!clip.Open(w))
      return false;
    const std::optional<std::string> text = clip.GetText();
    clip.Close();
    if (!text)
      return false;
    out = *text;
  } else if (IsTextClipFormat(format)) {
    if (!clip.Open(w))
      return false;
    const std::optional<Bytes> block = clip.GetData(GetClipFormat(format));
    clip.Close();
    ClipBlockHeader header;
    if (!block || !ReadClipBlockHeader(*block, header) || header.textSize == 0)
      return false;
    const char *t =
        reinterpret_cast<const char *>(block->data()) + kClipBlockHeaderSize + header.payloadSize;
    out.assign(t, strnlen(t, header.textSize));
  } else {
    return false;
  }
  // Line breaks become the rich text's line code.
  for (size_t at = 0; (at = out.find("\r\n", at)) != std::string::npos; at += 2)
    out.replace(at, 2, "\\n");
  return true;
}

// Tests the same two sources as PastedText but does not open the clipboard, so CanPaste can ask
// cheaply. A yes does not promise that the text can be read.
bool HasPasteText(int format) {
  return Clipboard::Get().IsFormatAvailable(CF_TEXT) || IsTextClipFormat(format);
}

// Page points of a curve or of its polynomial, in axis fractions mapped onto the page; false
// when the curve shows nothing.
bool CurvePagePoints(Diagram &d, Curve &c, bool polynomial, std::vector<double> &xy) {
  Arry arrays[3];
  uint32_t n = 0;
  // An exception from the model counts as a curve that shows nothing, so the element gets no
  // outline and the exception does not leave this function.
  try {
    if (polynomial) {
      n = static_cast<uint32_t>(
          std::max(0, d.PolynomialPoints(c, arrays[0], arrays[1], arrays[2], 0)));
    } else {
      CurveDataRange range;
      n = d.VisibleCurveData(c, range, arrays);
    }
  } catch (...) {
    return false;
  }
  if (n == 0)
    return false;
  const bool flat = d.type == Diag2D;
  const DoubleValues X(arrays[0]), Y(arrays[1]);
  const std::unique_ptr<DoubleValues> Z(
      flat || arrays[2].Count() == 0 ? nullptr : new DoubleValues(arrays[2]));
  // Arrays of unequal length are used up to the shorter of X and Y. A Z of another length is
  // ignored and 0 is used for it.
  const uint32_t count = std::min(X.Count(), Y.Count());
  for (uint32_t i = 0; i < count; ++i) {
    const double fx = X[i], fy = Y[i];
    const double fz = Z && Z->Count() == count ? (*Z)[i] : 0;
    if (std::isnan(fx) || std::isnan(fy) || std::isnan(fz))
      continue;
    // Fractions run from 0 to 1 along each axis, so a point at 1.02 lies outside the diagram and
    // is left out. The outline then joins its neighbours directly.
    const bool inside = flat ? fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1
                             : fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1 && fz >= 0 && fz <= 1;
    if (!inside)
      continue;
    double px = 0, py = 0;
    d.ToPage(fx, flat ? fy : fy, fz, px, py);
    xy.push_back(px);
    xy.push_back(py);
  }
  // True promises at least one x, y pair; FillMarkOutline reads xy[0] and xy[1] on the strength of
  // this.
  return !xy.empty();
}

} // namespace

// ---- marking -------------------------------------------------------------------------------

bool DiagWindow::MarkedElement(ElementRef &out) const {
  // Success implies a diagram, so callers use diagram_ without testing it again. On failure out
  // stays as it was.
  if (!diagram_ || !tracker_->HasDC() || !(tracker_->State() & kMarked))
    return false;
  out = RefOf(tracker_->Element());
  return true;
}

uint32_t DiagWindow::HitTest(Point device, ElementRef *out, uint32_t flags) {
  if (!diagram_)
    return 0;
  double x = 0, y = 0;
  DeviceToPage(device.x, device.y, x, y);
  ElementRef previous, found;
  const bool marked = MarkedElement(previous);
  // The present mark goes along to the model. found is handed out even when its kind is 0, which
  // callers must read as nothing hit.
  const uint32_t code = diagram_->HitTest(x, y, &found, marked ? &previous : nullptr, 0);
  if (out)
    *out = found;
  // Bit 0 of flags asks for marking. A hit on empty space leaves the old mark standing, and a hit
  // on the element already marked does not restart the tracker.
  if ((flags & 1) && found.kind != 0 && !(marked && found.SameAs(previous)))
    MarkElement(found, true);
  return code;
}

bool DiagWindow::HitDiagramElement(Point logical, ElementHit &hit) {
  ElementRef found;
  // With flags 0 the hit marks nothing; only the tracker's outline is filled. hit is set even when
  // the outline then fails and false is returned.
  HitTest(logical, &found, 0);
  if (found.kind == 0)
    return false;
  hit = HitOf(found);
  return FillMarkOutline(found);
}

bool DiagWindow::MarkElement(const ElementRef &element, bool drawOutline) {
  if (!diagram_)
    return false;
  ElementRef old;
  if (MarkedElement(old) && old.SameAs(element))
    return true;
  // The order matters: the old mark is cleared first, Begin must succeed before an element can be
  // stored, and the state comes last because outline and state refer to the stored element.
  tracker_->Reset();
  if (!tracker_->Begin(*this))
    return true; // no window to draw on: the marking waits for one
  tracker_->Mark(HitOf(element));
  if (drawOutline)
    DrawMarkOutline(true);
  else
    tracker_->SetState(kMarked);
  return true;
}

bool DiagWindow::UnmarkIf(const Diagram *d, int32_t kinds, int32_t index) {
  ElementRef r;
  if (!MarkedElement(r) || d != diagram_)
    return false;
  // kinds 0 fits every kind and index -1 every index. With ElemCurve and index 2, a mark on curve
  // 1 stays as it is.
  if (kinds != 0 && (!(r.kind & kinds) || (index != -1 && r.index != static_cast<uint32_t>(index))))
    return false;
  tracker_->Stop();
  tracker_->Reset();
  ShowTrackerDrawing();
  return true;
}

bool DiagWindow::MarkedElementName(std::string &out, int32_t maxLength,
                                   int32_t diagramNumber) const {
  ElementRef r;
  // Cleared before the test, so a caller that ignores the result sees an empty name and not an old
  // one.
  out.clear();
  return MarkedElement(r) && diagram_->ElementName(r, out, maxLength, diagramNumber);
}

std::string DiagWindow::MarkedElementLabel() const {
  ElementRef r;
  if (!MarkedElement(r))
    return {};
  switch (r.kind) {
  case ElemDiagram:
  case ElemDataArea:
    return diagram_->title[0] ? diagram_->title : diagram_->caption;
  case ElemAxis:
  case ElemAxisTitle:
    if (const Axis *a = diagram_->GetAxisById(static_cast<int32_t>(r.index)))
      return a->title;
    return {};
  case ElemCurve:
    if (const Curve *c = diagram_->GetCurve(static_cast<int32_t>(r.index)))
      return c->legend;
    return {};
  case ElemPolynomial:
    if (const Curve *c = diagram_->GetCurve(static_cast<int32_t>(r.index)))
      return c->text2;
    return {};
  default:
    return {};
  }
}

bool DiagWindow::FillMarkOutline(const ElementRef &r) {
  OutlinePoints &o = tracker_->Outline();
  // Emptied before the first test, so a failure leaves no outline of an earlier element in the
  // tracker.
  o.Clear();
  if (!diagram_)
    return false;
  PageRect box;
  if (!diagram_->ElementBox(r, box))
    return false;
  if (r.kind == ElemCurve || r.kind == ElemPolynomial) {
    Curve *c = diagram_->GetCurve(static_cast<int32_t>(r.index));
    std::vector<double> xy;
    if (!c || !CurvePagePoints(*diagram_, *c, r.kind == ElemPolynomial, xy))
      return false;
    // Half a percent of the horizontal scale, held between 1 and 5 device units: a scale of 100
    // gives 1, 600 gives 3 and 2000 gives 5.
    const int a = static_cast<int>(std::max(1.0, std::min(5.0, sx_ * 0.005)));
    Point first{x0_ + DeviceOffset(xy[0] * sx_ + kPointRound),
                y0_ - DeviceOffset(xy[1] * sy_ + kPointRound)};
    o.BeginAt(first, a, static_cast<int64_t>(xy.size() / 2));
    // Starts at the second pair, as the first is the outline's start. Each point is stored
    // relative to that first point, not to its predecessor.
    for (size_t i = 2; i + 1 < xy.size(); i += 2) {
      const Point p{x0_ + DeviceOffset(xy[i] * sx_ + kPointRound),
                    y0_ - DeviceOffset(xy[i + 1] * sy_ + kPointRound)};
      o.Add({p.x - first.x, p.y - first.y});
    }
    return true;
  }
  Point a, b;
  if (!PageToDevice(box.x0, box.y0, a) || !PageToDevice(box.x1, box.y1, b))
    return false;
  o.BeginRect(MakeRect(a, b));
  return true;
}

bool DiagWindow::DrawMarkOutline(bool redraw) {
  ElementRef r;
  if (!diagram_ || !tracker_->HasDC())
    return false;
  // Read straight from the tracker, without asking for kMarked as MarkedElement does, because
  // MarkElement relies on this method to set the state.
  r = RefOf(tracker_->Element());
  if (!FillMarkOutline(r))
    return false;
  tracker_->SetState(kPhaseIdle);
  // Without redraw only the outline points and the state are renewed and nothing appears on the
  // screen.
  if (redraw) {
    tracker_->DrawOutline();
    ShowTrackerDrawing();
  }
  return true;
}

// ---- moving and resizing ------------------------------------------------------------------------

void DiagWindow::CommitSnapshot(Diagram *d) {
  if (d)
    d->DiscardUndoSnapshot();
}

bool DiagWindow::MoveMarkedByKey(int key, bool ctrl, bool shift) {
  double dx = 0, dy = 0;
  switch (key) {
  case VK_LEFT:
    dx = -kKeyStep;
    break;
  case VK_RIGHT:
    dx = kKeyStep;
    break;
  case VK_UP:
    dy = kKeyStep;
    break;
  case VK_DOWN:
    dy = -kKeyStep;
    break;
  default:
    // False means the key is not an arrow and the caller may use it otherwise. An arrow key counts
    // as handled even when nothing is marked.
    return false;
  }
  ElementRef r;
  if (!MarkedElement(r))
    return true;
  // The fine step is a tenth, 0.0025 instead of 0.025 page units.
  if (ctrl)
    dx /= 10, dy /= 10;
  // For this handle of a 3-D diagram the directions trade places: the left key then gives dy =
  // -0.025 and dx = 0.
  if (diagram_->type == Diag3D && (r.handle & 7) == 6)
    std::swap(dx, dy);
  // With keys the grid applies only while Shift is held, the reverse of dragging, where it applies
  // unless option 8 is set. The metrics are scaled by 0.001, so 5 gives a spacing of 0.005; 0
  // means no grid.
  const double gx = shift ? GetMetric(4) * 0.001 : 0;
  const double gy = shift ? GetMetric(5) * 0.001 : 0;
  if (diagram_->MoveElement(r, dx, dy, gx, gy)) {
    NotifyChanged(Diagram::ElementChangeCode(static_cast<uint32_t>(r.kind)));
    // The outline is computed again from the model, because the element now stands at its new
    // place, which the grid may have shifted from the plain step.
    DrawMarkOutline(true);
  }
  ShowHint("Verschieben: Fein mit Strg-, ausrichten mit Shift-Taste");
  return true;
}

void DiagWindow::MoveMarked(unsigned options) {
  ElementRef r;
  // Page positions are not reliable while the layout is out of date, and a scale of 0 would be
  // divided by below. The drag then ends without a change and the mark stays.
  if (!MarkedElement(r) || diagram_->layoutDirty || sx_ == 0 || sy_ == 0) {
    tracker_->SetState(kPhaseIdle);
    return;
  }
  const double gx = (options & 8) ? 0 : GetMetric(4) * 0.001;
  const double gy = (options & 8) ? 0 : GetMetric(5) * 0.001;
  const Point s = tracker_->Start(), c = tracker_->Current();
  // Pixels become page units. From (100, 200) to (150, 170) at scales of 1000 gives dx = 0.05 and
  // dy = 0.03, upwards positive.
  double dx = (c.x - s.x) / sx_, dy = (s.y - c.y) / sy_;
  // A depth drag adds its own distance to dx, also in units of the horizontal scale. kNoDepthSlope
  // means the tracker has no depth direction, so its depth values are not used.
  if (diagram_->type == Diag3D && (r.handle & HandleMoveDepth) &&
      tracker_->Slope() != kNoDepthSlope)
    dx += (tracker_->DepthCurrent() - tracker_->DepthStart()) / sx_;
  const bool took = diagram_->TakeUndoSnapshot();
  if (diagram_->MoveElement(r, dx, dy, gx, gy)) {
    CommitSnapshot(diagram_);
    NotifyChanged(Diagram::ElementChangeCode(static_cast<uint32_t>(r.kind)));
    tracker_->SetState(kPhaseIdle);
    return;
  }
  if (took)
    diagram_->DiscardUndoSnapshot();
  // A refused move also resets the tracker, whereas a successful one leaves it idle on the same
  // element.
  tracker_->SetState(kPhaseIdle);
  tracker_->Reset();
}

void DiagWindow::ResizeMarked(unsigned options) {
  ElementRef r;
  if (!MarkedElement(r) || diagram_->layoutDirty || sx_ == 0 || sy_ == 0) {
    tracker_->SetState(kPhaseIdle);
    return;
  }
  const Point s = tracker_->Start(), c = tracker_->Current();
  const double dx = (c.x - s.x) / sx_, dy = (s.y - c.y) / sy_;
  uint32_t edges = static_cast<uint32_t>(tracker_->ResizeEdges());
  // Option 8, which switches the grid off in MoveMarked, has another role here: it is passed to
  // the model as bit 0x100 beside the edges. No grid is used for resizing.
  if (options & 8)
    edges |= 0x100;
  const bool took = diagram_->TakeUndoSnapshot();
  const bool done = diagram_->ResizeElement(r, edges, dx, dy);
  if (done) {
    CommitSnapshot(diagram_);
    NotifyChanged(Diagram::ElementChangeCode(static_cast<uint32_t>(r.kind)));
  } else if (took) {
    diagram_->DiscardUndoSnapshot();
  }
  tracker_->SetState(kPhaseIdle);
  if (!done)
    tracker_->Reset();
}

// ---- delete -------------------------------------------------------------------------------------

bool DiagWindow::AskDeleteMarked() {
  // Only asks; DeleteMarked does not ask again, so a command that wants the question must call
  // this first. With nothing marked the answer is no and no box appears.
  ElementRef r;
  if (!MarkedElement(r))
    return false;
  const char *what = (r.kind & (ElemDiagram | ElemDataArea)) ? "Markiertes Diagramm"
                     : r.kind == ElemCurve                   ? "Markierten Datensatz"
                     : r.kind == ElemPolynomial              ? "Markiertes Polynom"
                                                             : "Markiertes Objekt";
  const std::string text = std::string(what) + " löschen?";
  return GetPrompter().MessageBox(this, text, title_, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool DiagWindow::DeleteMarked() {
  ElementRef r;
  if (!MarkedElement(r))
    return false;
  // Taken before the deletion, since the element no longer exists afterwards. took records whether
  // this call made the snapshot, so a refused deletion gives back only its own.
  const bool took = diagram_->TakeUndoSnapshot();
  if (!diagram_->DeleteElement(r)) {
    if (took)
      diagram_->DiscardUndoSnapshot();
    return false;
  }
  diagram_->layoutDirty = true;
  CommitSnapshot(diagram_);
  // The mark would point at an element that is gone, so the tracker is stopped and reset. Only for
  // the data area does the mark stay.
  if (r.kind != ElemDataArea) {
    tracker_->Stop();
    tracker_->Reset();
  }
  // r is a copy made at the start, so its kind is still known after the tracker was reset.
  NotifyChanged(Diagram::ElementChangeCode(static_cast<uint32_t>(r.kind)));
  return true;
}

// ---- coordinate read-out -----------------------------------------------------------------------

namespace {

// The values of the last read-out, tab-separated (one buffer for the program).
std::string readout;

// Element k of an array in memory order; NaN outside.
double ValueAt(const Arry *a, int64_t k) {
  // Callers pass missing arrays and computed positions without testing them; the result is then
  // NaN and the read-out goes on.
  if (!a || k < 0)
    return std::nan("");
  const DoubleValues v(*a);
  return k < static_cast<int64_t>(v.Count()) ? v[static_cast<uint32_t>(k)] : std::nan("");
}

} // namespace

// Adds two menu items for the curve point under the mouse, its values and a copy command, and
// returns how many were added. 0 means there is no marked curve, no point hit or no room in the
// menu.
int DiagWindow::AddReadoutItem(Menu &menu, Point device) {
  ElementRef r;
  if (!MarkedElement(r) || r.kind != ElemCurve)
    return 0;
  const int32_t index = static_cast<int32_t>(r.index);
  Curve *c = diagram_->GetCurve(index);
  if (!c)
    return 0;
  double px = 0, py = 0;
  DeviceToPage(device.x, device.y, px, py);
  int32_t found[2] = {-1, -1};
  if (!diagram_->HitTestCurve(index, 9, px, py, found) || found[0] < 0)
    return 0;
  const int32_t i = found[0];
  // A grid cut in a two-dimensional diagram: the model's second index is the slice.
  const bool slice = diagram_->Dims() == 2 && c->kind == 3 && c->IsGrid();
  // For a slice the second index is not a column, so j becomes -1 and the code below treats the
  // point as one of a list; found[1] serves as the slice number instead.
  const int32_t j = slice ? -1 : found[1];
  const Arry *X = c->GetDataArray(0), *Y = c->GetDataArray(1), *Z = c->GetDataArray(2);
  // A grid's value of (i, j), else the list's value of i.
  const auto at = [&](const Arry *a, bool grid) {
    // Grids lie row by row: in one of 4 by 5, i = 2 and j = 3 give element 2 * 5 + 3 = 13.
    if (grid && a && a->Rank() == 2)
      return ValueAt(a, static_cast<int64_t>(i) * a->DimSize(1) + j);
    return ValueAt(a, i);
  };
  double x = 0, y = 0, z = 0;
  bool withZ = Z && diagram_->Dims() == 3;
  int32_t sliceNo = 0;
  if (slice) {
    const int32_t n = static_cast<int32_t>(c->SectionCount());
    // A fixed section is limited to the existing ones: with 5 sections, mode 9 gives 4, and with
    // none it gives 0. A negative mode leaves the choice to the slice that was hit.
    sliceNo = c->sectionMode >= 0 ? std::min(c->sectionMode, std::max(n - 1, 0)) : found[1];
    // Set in the curve before its position and coordinates are asked for, and not put back
    // afterwards.
    c->currentSection = sliceNo;
    Arry along, values;
    x = c->GetCoordinates(along, 0, 2) ? ValueAt(&along, i) : std::nan("");
    y = c->SectionPosition();
    z = c->GetCoordinates(values, 1, 2) ? ValueAt(&values, i) : std::nan("");
    withZ = true;
  } else {
    x = X && X->Rank() == 1 ? ValueAt(X, i) : std::nan("");
    // A grid with a one-dimensional Y takes it by column j. A two-dimensional Y is read at (i, j),
    // and a plain list at i.
    y = j >= 0 && Y && Y->Rank() == 1 ? ValueAt(Y, j) : at(Y, j >= 0);
    if (withZ)
      z = at(Z, j >= 0);
  }
  char text[200];
  // n adds up the lengths and stays well inside the buffer, since indices and %.6g values are
  // short. Only the colour, the last part, could be long, and snprintf cuts it.
  int n = std::snprintf(text, sizeof text, "[%d", i);
  if (j >= 0)
    n += std::snprintf(text + n, sizeof text - n, ", %d", j);
  if (slice)
    n += std::snprintf(text + n, sizeof text - n, ", %d", sliceNo);
  n += std::snprintf(text + n, sizeof text - n, "]: x=%.6g, y=%.6g", x, y);
  // The copied values carry 13 digits against 6 in the menu, so the clipboard gets more than the
  // user sees.
  char values[128];
  int m = std::snprintf(values, sizeof values, "%.13g\t%.13g", x, y);
  if (withZ) {
    n += std::snprintf(text + n, sizeof text - n, ", z=%.6g", z);
    std::snprintf(values + m, sizeof values - m, "\t%.13g", z);
  }
  // A colour channel: a palette value, or an RGB colour stored negated.
  Arry colours;
  const bool grid3 = diagram_->Dims() == 3 && j >= 0;
  // Sources from 7 on name a channel: 7 is channel 0 and 8 is channel 1. Lower sources have no
  // colour to show.
  const int slot = c->colorSource >= 7 ? c->ChannelIndex(c->colorSource - 7, diagram_->Dims()) : -1;
  const Arry *held = slot >= 0 ? c->channels[slot].array.get() : nullptr;
  // The colours must be shaped as the data: a grid for grid data, a list otherwise.
  if (held && held->Rank() == (c->IsGrid() ? 2 : 1) &&
      c->GetChannelArray(colours, c->colorSource - 7, diagram_->Dims()) &&
      colours.Rank() == (grid3 ? 2 : 1)) {
    const double v = grid3 ? ValueAt(&colours, static_cast<int64_t>(i) * colours.DimSize(1) + j)
                           : ValueAt(&colours, i);
    // A palette entry 12 shows as 12, while -255 shows as 0000FF. Zero and NaN both fail the two
    // comparisons and end as "(keine)".
    if (v > 0)
      std::snprintf(text + n, sizeof text - n, ", Farbe=%.0lf", v);
    else if (v < 0)
      std::snprintf(text + n, sizeof text - n, ", Farbe=%06X",
                    static_cast<unsigned>(static_cast<int64_t>(-v) & 0xFFFFFF));
    else
      std::snprintf(text + n, sizeof text - n, ", Farbe=(keine)");
  }
  // Stored before the menu opens, because CopyReadout runs only when the copy item is chosen
  // later. The next read-out of another diagram window replaces it too.
  readout = values;
  if (!menu.AppendItem(0, 6680, text))
    return 0;
  menu.AppendItem(0, 6681, "... Koordinaten kopieren");
  return 2;
}

const char *DiagWindow::CopyReadout() { return PutClipboardText(this, readout.c_str(), true); }

// ---- copy ---------------------------------------------------------------------------------------

const char *DiagWindow::CopyToClipboard() {
  ElementRef r;
  // Nothing marked returns null like a successful copy, so the caller shows no error.
  if (!MarkedElement(r))
    return nullptr;
  Diagram &d = *diagram_;
  // Both lookups use the same index, whatever kind is marked, so either pointer may be null or
  // belong to an unrelated object. Only the case that fits the kind uses it, after a null test.
  Curve *c = d.GetCurve(static_cast<int32_t>(r.index));
  Axis *a = d.GetAxisById(static_cast<int32_t>(r.index));
  int32_t kind = r.kind;
  // A curve with polyMode 2 or more is copied as its polynomial's points, although the curve
  // itself is marked.
  if (kind == ElemCurve && c && c->polyMode >= 2)
    kind = ElemPolynomial;
  switch (kind) {
  case ElemDiagram:
  case ElemDataArea: {
    XtdClipbdFile clip;
    if (const char *e = clip.WriteDiagram(d, DiagKindClipboard, ""))
      return e;
    return clip.PutOnClipboard(this, nullptr, CLIP_DIAGRAM);
  }
  case ElemLegend: {
    // Record and text go into one block, so that a paste can take the legend as settings or, into
    // a marked text element, as plain text.
    LegendSettings legend;
    d.GetLegend(legend);
    unsigned char record[kLegendRecordSize];
    WriteLegendRecord(legend, record);
    std::string text;
    d.LegendText(-1, text);
    return PutClipboardBlock(this, record, sizeof record, text.c_str(), CLIP_LEGEND);
  }
  case ElemAxis: {
    if (!a)
      return kAccessFailed;
    // Zeroed first, so bytes that WriteRecord may leave alone do not carry stack contents to the
    // clipboard.
    unsigned char record[Axis::kRecordSize] = {};
    a->WriteRecord(record);
    return PutClipboardBlock(this, record, sizeof record, nullptr, CLIP_AXIS);
  }
  case ElemAxisTitle:
    if (!a)
      return kAccessFailed;
    return PutClipboardBlock(this, nullptr, 0, a->title, CLIP_AXIS_TEXT);
  case ElemCurve: {
    if (!c)
      return kAccessFailed;
    XtdClipbdFile clip;
    if (const char *e = clip.WriteCurve(*c, 0, nullptr, false))
      return e;
    return clip.PutOnClipboard(this, nullptr, CLIP_CURVE);
  }
  case ElemPolynomial: {
    if (!c || c->polyMode < 1)
      return kCannotCopyKind;
    Arry xyz[3];
    if (d.PolynomialPoints(*c, xyz[0], xyz[1], xyz[2], 0) <= 0)
      return kCannotCopyKind;
    const int dims = d.Dims();
    const uint32_t logBits = d.LogAxisBits(c);
    // PolynomialPoints delivers axis fractions from 0 to 1; they are turned back into data values,
    // with the logarithmic axes passed as bits, so the data set can be used outside this diagram.
    for (int k = 0; k < dims; ++k)
      d.FractionsToData(k, c, xyz[k], static_cast<int32_t>(logBits));
    const Arry *arrays[3] = {&xyz[0], &xyz[1], &xyz[2]};
    XtdClipbdFile clip;
    if (const char *e = clip.WriteDataSet(arrays, dims, false, kPolynomialName, 0))
      return e;
    return clip.PutOnClipboard(this, nullptr, CLIP_DATASET);
  }
  case ElemCurveText: {
    if (!c || r.sub >= static_cast<uint32_t>(Curve::kTexts))
      return kAccessFailed;
    std::string text;
    c->GetText(static_cast<int>(r.sub), text);
    double x = 0, y = 0;
    c->GetTextPos(static_cast<int>(r.sub), x, y);
    unsigned char pos[kCurveTextBytes];
    curve_layout_bytes::PutF64(pos, x);
    curve_layout_bytes::PutF64(pos + 8, y);
    return PutClipboardBlock(this, pos, sizeof pos, text.c_str(), CLIP_CURVE_TEXT);
  }
  case ElemTitle:
    return PutClipboardBlock(this, nullptr, 0, d.title, CLIP_TITLE);
  case ElemCaption:
    return PutClipboardBlock(this, nullptr, 0, d.caption, CLIP_SUBTITLE);
  default:
    return kCannotCopyKind;
  }
}

// ---- paste --------------------------------------------------------------------------------------

bool DiagWindow::CanPaste() {
  if (!diagram_)
    return false;
  // The objects a diagram takes without a marked element; the diagram itself is the plot
  // window's to paste.
  const int format = FindClipFormat();
  switch (format) {
  case CLIP_AXIS:
  case CLIP_CURVE:
  case CLIP_LEGEND:
  case CLIP_DATASET:
  case CLIP_DATASET_OBJECT:
  case CLIP_ARRAY:
    return true;
  default:
    break;
  }
  // Other formats need a place to go: a marked element that takes text, and some text to put
  // there.
  ElementRef r;
  return MarkedElement(r) && (r.kind & kTextTargets) && HasPasteText(format);
}

namespace {

// Puts a pasted text into the marked element r; the change code, 0 when nothing changed, -1
// for a missing axis.
int PasteTextInto(DiagWindow &w, Diagram &d, ElementRef &r, const std::string &text, int format,
                  const unsigned char *curveTextPos) {
  // r is both input and output: it comes in as the marked element and leaves as the one that now
  // holds the text, so Paste can mark a title after the whole diagram was marked.
  switch (r.kind) {
  case ElemDiagram:
  case ElemDataArea:
  case ElemTitle:
    // Only a title that would be overwritten calls for a snapshot; filling an empty one loses
    // nothing.
    if (d.title[0])
      d.TakeUndoSnapshot();
    CopyCut(d.title, sizeof d.title, text);
    d.MakeRef(&r, ElemTitle, 0, 0);
    return 13;
  case ElemLegend:
    CopyCut(d.legendTitle, sizeof d.legendTitle, text);
    return 12;
  case ElemAxis:
  case ElemAxisTitle: {
    Axis *a = d.GetAxisById(static_cast<int32_t>(r.index));
    if (!a)
      return -1;
    if (a->title[0])
      d.TakeUndoSnapshot();
    a->SetTitle(text.c_str());
    d.MakeRef(&r, ElemAxisTitle, r.index, 0);
    return 9;
  }
  case ElemCurve: {
    Curve *c = d.GetCurve(static_cast<int32_t>(r.index));
    if (!c)
      return 0;
    // The first free one of texts 0 and 2 (text 1 may carry the continuation of text 0).
    std::string t;
    int slot = 0;
    // With text 0 empty the slot is 0; with it taken the slot is 2. When both are in use text 2 is
    // overwritten, and for that a snapshot is taken first.
    if (c->GetText(0, t), !t.empty()) {
      slot = 2;
      if (c->GetText(2, t), !t.empty())
        d.TakeUndoSnapshot();
    }
    // Only a block copied from a curve text brings a position; other text keeps the place the slot
    // already has.
    if (format == CLIP_CURVE_TEXT && curveTextPos)
      c->SetText(slot, curve_layout_bytes::GetF64(curveTextPos),
                 curve_layout_bytes::GetF64(curveTextPos + 8), text.c_str());
    else
      c->SetTextString(slot, text.c_str());
    d.MakeRef(&r, ElemCurveText, r.index, static_cast<uint32_t>(slot));
    return 2;
  }
  case ElemCurveText: {
    Curve *c = d.GetCurve(static_cast<int32_t>(r.index));
    if (!c || r.sub >= static_cast<uint32_t>(Curve::kTexts))
      return 0;
    c->SetTextString(static_cast<int>(r.sub), text.c_str());
    return 2;
  }
  case ElemCaption:
    CopyCut(d.caption, sizeof d.caption, text);
    return 13;
  default:
    (void)w;
    return 0;
  }
}

} // namespace

bool DiagWindow::Paste(bool showErrors) {
  if (!diagram_)
    return false;
  Diagram &d = *diagram_;
  const int format = FindClipFormat();
  ElementRef marked;
  const bool isMarked = MarkedElement(marked);
  const bool textTarget = isMarked && (marked.kind & kTextTargets) && HasPasteText(format);
  const char *error = nullptr;
  int code = 0;
  ElementRef mark;

  // Works on a copy of the mark and reports through error, code and mark. A code of 0 without an
  // error leaves it to the end of Paste to say that the format does not fit.
  const auto pasteText = [&](const unsigned char *curveTextPos) {
    std::string text;
    if (!PastedText(this, format, text)) {
      error = kAccessFailed;
      return;
    }
    mark = marked;
    const int c = PasteTextInto(*this, d, mark, text, format, curveTextPos);
    if (c < 0)
      error = kAccessFailed;
    else
      code = c;
  };

  // A legend on the clipboard becomes text when, for example, an axis title is marked. With the
  // diagram, its data area, a legend or nothing suitable marked it is pasted as legend settings.
  if (format == CLIP_LEGEND && textTarget &&
      !(marked.kind & (ElemDiagram | ElemDataArea | ElemLegend))) {
    pasteText(nullptr);
  } else if (format == CLIP_LEGEND) {
    unsigned char record[kLegendRecordSize];
    if (!(error = GetRecordBlock(this, CLIP_LEGEND, record, sizeof record, nullptr))) {
      LegendSettings legend;
      ReadLegendRecord(record, legend);
      d.TakeUndoSnapshot();
      d.SetLegend(legend);
      d.layoutDirty = true;
      d.MakeRef(&mark, ElemLegend, 0, 0);
      code = 12;
    }
  } else if (format == CLIP_AXIS && textTarget && !(marked.kind & (ElemDiagram | ElemDataArea))) {
    pasteText(nullptr);
  } else if (format == CLIP_AXIS) {
    unsigned char record[Axis::kRecordSize];
    if (!(error = GetRecordBlock(this, CLIP_AXIS, record, sizeof record, nullptr))) {
      Axis *target = isMarked && marked.kind == ElemAxis
                         ? d.GetAxisById(static_cast<int32_t>(marked.index))
                         : nullptr;
      d.TakeUndoSnapshot();
      if (target) {
        // The record replaces the settings of the axis, but its id and its diagram are put back,
        // so it keeps its place in this diagram even when copied from another.
        const uint32_t id = target->id;
        Diagram *owner = target->diagram;
        target->ReadRecord(record);
        target->id = id;
        target->diagram = owner;
        d.layoutDirty = true;
        mark = marked;
        code = 9;
      } else {
        auto axis = std::make_unique<Axis>();
        axis->ReadRecord(record);
        // The first letter of the name chooses the direction: R or Y gives 1, Z gives 2, and
        // anything else, an empty name included, gives 0.
        const char first =
            static_cast<char>(std::toupper(static_cast<unsigned char>(axis->name[0])));
        const int kind = first == 'R' || first == 'Y' ? 1 : first == 'Z' ? 2 : 0;
        int group = 0;
        // Searches from the highest group down and takes the one after the last axis of this kind.
        // With two groups and a Y axis only in group 0 the new one goes to group 1; with none at
        // all it goes to group 0.
        for (int g = d.GroupCount() - 1; g >= 0; --g)
          if (d.GetAxis(kind, g)) {
            group = g + 1;
            break;
          }
        d.PutAxis(kind, group, axis.release());
        // Axis ids count three to a group, so kind 1 in group 1 is axis 1 * 3 + 1 = 4.
        d.MakeRef(&mark, ElemAxis, static_cast<uint32_t>(group * 3 + kind), 0);
        code = 11;
      }
    }
  } else if (format == CLIP_CURVE_TEXT && textTarget) {
    unsigned char pos[kCurveTextBytes];
    // The clipboard is read twice, here for the position and in pasteText for the text, which may
    // come from the plain text format. Without a valid position nothing is pasted.
    if (!(error = GetRecordBlock(this, CLIP_CURVE_TEXT, pos, sizeof pos, nullptr)))
      pasteText(pos);
  } else if ((format < 0 || IsTextClipFormat(format)) && textTarget) {
    pasteText(nullptr);
  } else if (format == CLIP_CURVE) {
    XtdClipbdFile clip(this, CLIP_CURVE);
    // Owned here until AppendCurve takes it, so a failed read frees it and leaves the diagram
    // unchanged.
    auto curve = std::make_unique<Curve>(d.type);
    if (!clip.Holds() || clip.ReadCurve(0, *curve, nullptr, false, false)) {
      error = kAccessFailed;
    } else {
      clip.Release();
      d.TakeUndoSnapshot();
      d.AppendCurve(curve.release());
      d.MakeRef(&mark, ElemCurve, static_cast<uint32_t>(d.curveCount - 1), 0);
      code = 7;
    }
  } else if (format == CLIP_DATASET || format == CLIP_DATASET_OBJECT || format == CLIP_ARRAY) {
    XtdClipbdFile clip(this, format);
    CurveArrays arrays;
    char name[81] = {};
    // A data set object is read with the entry type of an ordinary data set, while the clipboard
    // itself was opened under the format found.
    const uint16_t type = ClipKindEntryType(format == CLIP_DATASET_OBJECT ? CLIP_DATASET : format);
    if (!clip.Holds() || clip.ReadArrayAsCurveData(0, type, arrays, name) ||
        MakeCurveArrays(arrays)) {
      error = kAccessFailed;
    } else {
      clip.Release();
      d.TakeUndoSnapshot();
      Curve *target = isMarked && marked.kind == ElemCurve
                          ? d.GetCurve(static_cast<int32_t>(marked.index))
                          : nullptr;
      // With a curve marked its data are replaced and the mark stays; otherwise a new curve is
      // added behind the others and marked. In both cases release hands over the arrays.
      if (target) {
        target->SetData(arrays.x.release(), arrays.y.release(), arrays.z.release(), true, true);
        mark = marked;
      } else {
        target = d.AddCurveFromArrays(arrays.x.release(), arrays.y.release(), arrays.z.release(), 1,
                                      true, true);
        if (target && d.type == DiagTopView)
          target->SetContourDefaults(0); // the contour map, as for dropped data sets
        d.MakeRef(&mark, ElemCurve, static_cast<uint32_t>(d.curveCount - 1), 0);
      }
      if (target) {
        target->SetLegendText(name, 0);
        code = 7;
      } else {
        error = kAccessFailed;
      }
    }
  }

  // The branches only set code, mark and error; layout, marking and notification follow here in
  // one place. The new mark is set before the notification, so listeners already find it.
  if (code > 0) {
    d.layoutDirty = true;
    CommitSnapshot(&d);
    if (mark.kind)
      MarkElement(mark, false);
    NotifyChanged(code);
    return true;
  }
  if (showErrors) {
    std::string text;
    // A specific error comes first, then the absence of any known format, then the name of a
    // format that finds no target here. Without showErrors the same failures only return false.
    if (error)
      text = error;
    else if (format < 0)
      text = "Kein geeignetes Datenformat!";
    else
      text = std::string(ClipFormatName(format)) + " können hier nicht eingefügt werden!";
    GetPrompter().MessageBox(this, text, "Fehler beim Einfügen", MB_OK | MB_ICONERROR);
  }
  return false;
}

void DiagWindow::ShowHint(const char *text) {
  SendToMainWindow(this, WM_STATUS_TEXT, 4, reinterpret_cast<LParam>(text), 0);
  // The flag tells SettleHint that a text stands in the status line and has to go.
  hintShown_ = true;
}

void DiagWindow::SettleHint() {
  // A shown hint goes and its flag clears; with none shown a running tracker sets the flag, so
  // the click ending now may start it again (RefreshTrackerHint).
  if (hintShown_)
    hintShown_ = false;
  else if (tracker_->HasDC())
    hintShown_ = true;
  else
    return;
  // Reached in both cases above, so the status text is cleared even when the flag has just been
  // set.
  SendToMainWindow(this, WM_STATUS_TEXT, 4, reinterpret_cast<LParam>(""), 0);
}

void DiagWindow::ShowDragHint(unsigned keyFlags, const char *bandText) {
  if (!(keyFlags & MK_LBUTTON) || !tracker_->HasDC())
    return;
  // Without a mark the drag is a selection band, so the caller's text applies. With one, Ctrl
  // means the depth axis when resizing in three dimensions; otherwise the grid hint is shown.
  if (!(tracker_->State() & kMarked))
    ShowHint(bandText);
  else if (tracker_->Phase() == kPhaseResizing && CurrentDiagram() &&
           CurrentDiagram()->Dims() == 3)
    ShowHint("Größe ändern (Strg: Raumachse)");
  else
    ShowHint("Ausrichten unterdrücken mit Strg-Taste");
}

void DiagWindow::SetTitle(const char *title) {
  // Null becomes an empty title, and a long one is cut at a character boundary to fit title_.
  std::string t(title ? title : "");
  CopyCut(title_, sizeof title_, t);
}
