// The data of a plot's curves: choosing curves, their data editors (grid dialogs that answer
// through message 1164), exchanging X and Y, and moving data between curves and the client's
// data sets (transfer requests 0 and 1 to the main client), and data sets dropped from the
// data-set lists (request 2).

#include "plot/window/plot_window.h"

#include "app/client/brelix.h"
#include "base/datafile/curve_data.h"
#include "base/text/text_encoding.h"
#include "datasets/model/brelix_data.h"
#include "diagram/diagram.h"
#include "diagram/palette/color_palette.h"
#include "platform/prompter.h"
#include "plot/draw/drag_tracker.h"
#include "plot/props/element_pickers.h"
#include "plot/props/new_diagram.h"
#include "plot/window/plot_hooks.h"
#include "plot/window/plot_load_dialog.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr char kNoCurves[] = "Es sind keine (geeigneten) Kurven vorhanden!";
constexpr char kCurveChoice[] = "Kurvenauswahl";
constexpr char kDiscardQuestion[] = "Geänderte Daten verwerfen ?";
constexpr char kOriginalQuestion[] = "Achtung: Die Daten werden so referenziert, dass Änderungen "
                                     "auch in das Original eingehen!\n\nTrotzdem bearbeiten?";
constexpr char kSharedQuestion[] = "Achtung: Die Kurve wird referenziert, so dass Änderungen "
                                   "z.B. auch in Wiederherstellungs-Kopien eingehen!\n\n"
                                   "Trotzdem bearbeiten?";
constexpr char kNoTransfer[] = "Datentransfer nicht möglich!";
constexpr char kSetUnavailable[] = "Datensatz nicht verfügbar!";
constexpr char kBadShape[] = "Die Daten haben eine ungegeignete Form!";
constexpr char kCurveMissing[] = "Kurve nicht gefunden!";
constexpr char kNoCurveData[] = "Zugriff auf Kurvendaten nicht möglich!";
constexpr char kEditPrompt[] = "Kurve, die bearbeitet werden soll, aus&wählen:";
constexpr char kSwapPrompt[] = "Kurven, in denen X und Y vertauscht werden soll, aus&wählen:";
constexpr char kReplacePrompt[] = "Kurven, deren Daten ersetzt werden sollen, aus&wählen:";
constexpr char kDereferencePrompt[] =
    "Kurven, deren Daten de-referenziert werden sollen, aus&wählen:";
constexpr char kExportPrompt[] = "Kurven, deren Daten exportiert werden sollen, aus&wählen:";
constexpr char kTargetPrompt[] = "Kurve, deren Daten ersetzt werden sollen, aus&wählen:";
constexpr char kSourcePrompt[] = "Kurve, deren Daten kopiert werden sollen, aus&wählen:";
constexpr char kTakeFailed[] = "Übernahme von Datensatz %d in Kurve %d: ";
constexpr char kCopyFailed[] = "Übernahme der Daten von Kurve %d in Kurve %d: ";
constexpr char kStoreFailed[] = "Übertragung von Kurve %d in Datensatz %d: ";
constexpr char kNoDiagramMade[] = "Es konnte kein Diagramm erzeugt werden!";
constexpr char kOneNotDrawable[] = "Der übergebene Datensatz ist nicht in Diagrammen darstellbar!";
constexpr char kNoneDrawable[] =
    "Die übergebenen Datensätze sind nicht in Diagrammen darstellbar!";
constexpr char kSomeNotDrawable[] =
    "Nicht alle übergebenen Datensätze sind in Diagrammen darstellbar!";
// Answers of the drop query (message 1215): the cursors of a copy and of a reference.
constexpr LResult kDropCopies = 3, kDropReferences = 2, kDropDone = 1;
constexpr double kFillScale = 0.625;

// Requests of the main client used here.
constexpr int kRequestShowSet = 16;
constexpr int kRequestFetchDropped = 2; // a data set's arrays and its curve layout
constexpr int kRequestNotice = 22; // with message 1146: a data set changed
constexpr uint32_t kMsgDataSetsChanged = WM_USER + 122; // 1146

// Editor requests (message 1164).
enum : int { kEditorNewData = 0, kEditorArrays = 1, kEditorClosing = 2, kEditorRefresh = 4 };
// Shape bits of a fetched data set.
enum : int32_t { kShape2D = 0x100, kShape3D = 0x200 | 0x400, kShapes = 0x700 };

// The curve's data editor, or null.
Window *EditorOf(const Curve *c) {
  // The pointer kept in the curve counts only while the isEditor hook confirms it; with the hook
  // unset, or with no curve, the answer is null as if no editor were open.
  auto *editor = c ? static_cast<Window *>(c->editor) : nullptr;
  const PlotGridHooks &hooks = ThePlotGridHooks();
  return editor && PlotHookSet(hooks.isEditor) && hooks.isEditor(editor) ? editor : nullptr;
}

// Bit i of owned belongs to arrays[i]. An array that is present while its bit is clear belongs to
// someone else: three arrays with owned 3 (bits 0 and 1) make the third one borrowed and the
// answer true.
bool HasBorrowedArray(const CurveData *data) {
  if (!data)
    return false;
  for (int i = 0; i < 3; ++i)
    if (data->arrays[i] && !(data->owned & (1u << i)))
      return true;
  return false;
}

// True when writing into the arrays in place would show outside this curve, either in another
// holder of the same CurveData or in the owner of a borrowed array. A curve without data is
// neither.
bool SharedOrBorrowed(const Curve &c) {
  return c.data && (c.data->refCount > 1 || HasBorrowedArray(c.data));
}

// The format must take exactly two ints, in the order a, b. Callers pass index + 1, so an unknown
// index of -1 appears as 0. Text beyond 159 characters is cut off by snprintf.
std::string Formatted(const char *format, int a, int b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// True for an empty text and one made of comment groups ("\{" to "}") alone.
bool OnlyCommentGroups(const std::string &text) {
  // Walks from group to group. "\{a}\{b}" ends exactly at the size and gives true; "\{a}x" stops
  // at the x and gives false, as would a blank between groups. A group without its closing brace
  // counts as a comment up to the end, which TakeTransferData relies on.
  size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, 2, "\\{") != 0)
      return false;
    const size_t end = text.find('}', at + 2);
    if (end == std::string::npos)
      return true;
    at = end + 1;
  }
  return true;
}

} // namespace

// ---- choosing curves ----------------------------------------------------------------------------

int32_t PlotWindow::MarkedCurveIndex() const {
  // Gives -1 both when nothing is marked and when the marked element is not a curve, so callers
  // can use the result directly as "no preset".
  ElementRef r;
  if (!MarkedElement(r) || r.kind != ElemCurve)
    return -1;
  return static_cast<int32_t>(r.index);
}

// Confirming the dialog with nothing selected counts as cancelling, so true guarantees at least
// one index in chosen.
bool PlotWindow::ChooseCurves(IndexList &chosen, const Diagram &d, int mode, const char *caption,
                              const char *prompt, bool single, int32_t preset) {
  CurveListGenerator generator(d, mode, preset);
  ListSelDialog dialog(this, chosen, generator, caption, prompt, 0, single ? kListSelSingle : 0);
  return dialog.RunModal() == IDOK && chosen.count > 0;
}

// On entry an index of 0 or more is the preselection, and a negative one means the marked curve.
// It is overwritten only on success, so after a null result the caller still has its own value.
// The returned curve stays the diagram's property.
Curve *PlotWindow::AskCurve(int32_t &index, const char *prompt, const char *caption) {
  Diagram *d = CurrentDiagram();
  if (!d || d->curveCount < 1)
    return nullptr;
  int32_t preset = index >= 0 ? index : MarkedCurveIndex();
  // An index that does not fit the diagram falls back to the first curve, which exists because an
  // empty diagram has already been turned away.
  if (preset < 0 || preset >= d->curveCount)
    preset = 0;
  std::string title = caption ? caption : kCurveChoice;
  if (list_.Count() > 1)
    title += " aus Diagramm " + std::to_string(list_.CurrentIndex() + 1);
  IndexList chosen;
  if (!ChooseCurves(chosen, *d, 0, title.c_str(), prompt, true, preset))
    return nullptr;
  index = chosen.At(0);
  return d->GetCurve(index);
}

// A negative diagram is replaced by the current index, and the caller gets that back. False means
// either that nothing suitable exists, which has been reported in a box, or that the user
// cancelled, which has not.
bool PlotWindow::AskCurves(IndexList &chosen, int32_t &diagram, int mode, const char *prompt) {
  if (diagram < 0)
    diagram = list_.CurrentIndex();
  const Diagram *d = list_.GetAt(diagram);
  const std::string caption = CaptionText(nullptr, false);
  bool any = false;
  // Mode 2 needs at least one curve tied to a data set (index 0 or more); the other modes accept
  // any curve. Without a diagram the loop never runs, any stays false, and the dereference of d
  // further down is not reached.
  for (int32_t i = 0; d && i < d->curveCount && !any; ++i)
    any = mode != 2 || d->GetCurve(i)->DataSetIndex() >= 0;
  if (!any) {
    GetPrompter().MessageBox(this, kNoCurves, ("Fehler in " + caption).c_str(),
                             MB_OK | MB_ICONERROR);
    return false;
  }
  int32_t preset = MarkedCurveIndex();
  if (preset < 0)
    preset = 0;
  return ChooseCurves(chosen, *d, mode, caption.c_str(), prompt, false, preset);
}

// ---- data editors -------------------------------------------------------------------------------

namespace {

// Every editor is asked before any closes: one refusal keeps them all.
bool CloseEditors(const std::vector<Window *> &editors, bool ask) {
  // Without ask the editors close unconditionally and the result is true. An empty list also gives
  // true.
  if (ask)
    for (Window *e : editors)
      if (!ThePlotGridHooks().confirmDiscard(e))
        return false;
  for (Window *e : editors) {
    // The editor tells its curve while it goes (request 2).
    e->Destroy();
    // The object has to outlive Destroy, because the closing request looks up the curve by this
    // window's address. Only after that may the memory go.
    delete e;
  }
  return true;
}

} // namespace

// A negative diagram or curve stands for all of them: (2, -1, true) asks and closes every editor
// of the third diagram. The editors of all matching diagrams are collected first, so a refusal in
// the last diagram also keeps those of the first. False comes only from such a refusal.
bool PlotWindow::CloseCurveEditors(int32_t diagram, int32_t curve, bool ask) {
  std::vector<Window *> editors;
  for (int32_t k = 0; k < list_.Count(); ++k) {
    if (diagram >= 0 && k != diagram)
      continue;
    const Diagram *d = list_.GetAt(k);
    for (int32_t i = 0; d && i < d->curveCount; ++i)
      if (Window *e = EditorOf(d->GetCurve(i)); e && (curve < 0 || i == curve))
        editors.push_back(e);
  }
  return CloseEditors(editors, ask);
}

// The marking names a curve by its index, so deleting or reordering curves would leave it pointing
// at a different one.
void PlotWindow::StopMarking() {
  Tracker().Stop();
  Tracker().Reset();
}

// Neither closes the curve's editor nor reports the change. CmDeleteCurves closes the editors
// before its loop and notifies once after it.
void PlotWindow::DeleteCurve(Diagram &d, int32_t index) {
  // The marking may name this curve or a later one.
  if (&d == CurrentDiagram())
    StopMarking();
  d.DeleteCurve(index);
}

// Tries the ways to edit in a fixed order: an editor already open gets the focus, a curve tied to
// a data set is handed to the main client, and only then does the plot open its own editor, after
// a question if the data is shared or borrowed.
void PlotWindow::EditCurveData(int32_t diagram, int32_t index) {
  Diagram *d = list_.GetAt(diagram);
  if (!d)
    return;
  Curve *c = d->CheckedCurve(index);
  if (!c) {
    GetPrompter().MessageBox(this, d->error.Text().c_str(), CaptionText(nullptr, false),
                             MB_OK | MB_ICONERROR);
    return;
  }
  if (Window *open = EditorOf(c)) {
    open->SetFocus();
    return;
  }
  // The request with -1 is a probe. Only if the client answers it is the real index sent;
  // otherwise control falls through to the plot's own editor. A curve that has a set index but
  // sole ownership of its arrays skips this, since its data is a separate copy.
  if (c->DataSetIndex() >= 0 && SharedOrBorrowed(*c) &&
      SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestShowSet, -1, kToClient) ==
          kRequestHandled) {
    SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestShowSet, c->DataSetIndex(), kToClient);
    return;
  }
  // Borrowed arrays take precedence over a shared CurveData, so a curve that is both gets the
  // question about the original. A curve with sole ownership opens without a question.
  const char *question = HasBorrowedArray(c->data)                  ? kOriginalQuestion
                         : c->data && c->data->refCount > 1 ? kSharedQuestion
                                                                     : nullptr;
  const std::string caption = CaptionText(nullptr, false);
  if (question && GetPrompter().MessageBox(this, question, caption.c_str(),
                                           MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  std::string title;
  CurveLabel(title, *d, index, CurveLabelNoLegend | CurveLabelComma);
  title = caption + title;
  const PlotGridHooks &hooks = ThePlotGridHooks();
  if (!PlotHookSet(hooks.openEditor)) {
    PlotFunctionMissing(this);
    return;
  }
  // The editor receives the curve's own array pointers. Storing the window in the curve is what
  // lets EditorOf find it again and FindCurveByEditor route its requests; if opening fails, the
  // field stays as it was.
  Arry *const *a = c->Arrays();
  if (Window *editor = hooks.openEditor(this, title.c_str(), a[0], a[1], a[2]))
    c->editor = editor;
}

// Searches all diagrams, not just the current one, because an editor stays open while the user
// moves to another diagram. The owner is written only on a hit.
Curve *PlotWindow::FindCurveByEditor(const void *editor, Diagram **owner) const {
  for (int32_t k = 0; k < list_.Count(); ++k)
    if (Diagram *d = list_.GetAt(k))
      if (Curve *c = d->FindCurveByEditor(editor)) {
        if (owner)
          *owner = d;
        return c;
      }
  return nullptr;
}

// Result codes: -2 no editor or no curve for the dialog, -1 unknown request, -3 change of
// dimension refused, 0 done, 2 done and a data set changed with it, 100 arrays delivered.
int32_t PlotWindow::CurveEditorRequest(int code, GridTransfer &r) {
  Diagram *d = nullptr;
  const PlotGridHooks &hooks = ThePlotGridHooks();
  if (!r.dialog || !PlotHookSet(hooks.editorWindow))
    return -2;
  Window *editor = hooks.editorWindow(r.dialog);
  Curve *c = FindCurveByEditor(editor, &d);
  if (!c)
    return -2;
  switch (code) {
  case kEditorRefresh:
    hooks.reload(editor);
    return 0;
  case kEditorArrays: {
    Arry *const *a = c->Arrays();
    r.a = a[0];
    r.b = a[1];
    r.c = a[2];
    return 100;
  }
  case kEditorClosing:
    // Must happen before the window is freed, since EditorOf would otherwise be handed an address
    // that is no longer valid.
    c->editor = nullptr;
    return 0;
  case kEditorNewData: {
    auto *z = static_cast<Arry *>(r.c);
    // The dimension is read from the incoming Z alone: a Z that holds data makes the curve 3-D,
    // while a missing or empty one makes it 2-D.
    const int kind = z && z->Data() ? 3 : 2;
    const bool tied = SharedOrBorrowed(*c);
    // Tied data can only be overwritten in place, which needs the same dimension. A 2-D curve that
    // refers to a data set and now receives a Z is therefore refused with -3 before anything is
    // touched.
    if (c->Kind() != kind && tied)
      return -3;
    // Same dimension: the values are copied into the existing arrays, so every other holder of
    // them sees the edit. Attaching new arrays here would silently cut the curve off from its data
    // set.
    if (c->Kind() == kind && c->data) {
      Arry *const *a = c->Arrays();
      // The expression (&r.a)[i] steps through a, b and c, so these members must stay adjacent and
      // in this order. For a 2-D curve the loop ends before c.
      for (int i = 0; i < kind; ++i)
        if (a[i] && static_cast<Arry *>((&r.a)[i]))
          a[i]->Assign(*static_cast<Arry *>((&r.a)[i]), 0);
    } else {
      c->AttachArrays(static_cast<Arry *>(r.a), static_cast<Arry *>(r.b), kind == 3 ? z : nullptr,
                      false, true);
    }
    NotifyChanged();
    // A tied curve gets here only through the in-place copy, because it has data and a change of
    // dimension was refused above. The data set's own values are thus already new when the client
    // is told.
    if (tied && c->DataSetIndex() >= 0) {
      SendToMainWindow(this, kMsgDataSetsChanged, kRequestNotice, c->DataSetIndex(), kToClient);
      return 2;
    }
    return 0;
  }
  default:
    return -1;
  }
}

// The result travels back in r->param; the message itself is answered with kOwnerHandled in every
// case, even without a record.
LResult PlotWindow::EvEditorRequest(const Message &m) {
  auto *r = reinterpret_cast<GridTransfer *>(m.lParam);
  if (r)
    r->param = CurveEditorRequest(static_cast<int>(m.wParam), *r);
  return kOwnerHandled;
}

// ---- data from and to data sets -----------------------------------------------------------------

const char *PlotWindow::TakeTransferData(Curve &c, const TransferRequest &r, bool reference) {
  // By now the client has replaced source with shape bits, and a negative value means failure.
  // This test must precede the mask test, since a negative number such as -1 has all the shape
  // bits set and would pass as a valid shape. The texts returned are constants; null means
  // success.
  if (r.source < 0)
    return kSetUnavailable;
  if (!(r.source & kShapes))
    return kBadShape;
  // Either of the two 3-D bits, 0x200 or 0x400, brings Z along; a set with 0x100 alone is attached
  // as X and Y only.
  const Arry *z = (r.source & kShape3D) ? r.Z : nullptr;
  c.AttachArrays(r.X, r.Y, z, reference, true);
  // Only a reference records the set number here; field must therefore still hold that number
  // after the request.
  if (reference && c.data)
    c.data->dataSetIndex = r.field;
  // A null name leaves both legend and text alone, which CmDereferenceCurves uses to keep the
  // curve's wording.
  if (r.name) {
    c.SetLegendText(r.name, 3);
    std::string first;
    c.GetText(0, first);
    // Text 0 is replaced only if it is empty or pure comment, so wording typed by the user
    // survives. The new text has no closing brace: "\{Run 1" still passes as a comment group, and
    // the next transfer can replace it again.
    if (OnlyCommentGroups(first))
      c.SetTextString(0, (std::string("\\{") + r.name).c_str());
  }
  NotifyChanged();
  return nullptr;
}

void PlotWindow::ShowCurveError(const std::string &prefix, const char *text) {
  const std::string message = prefix + text;
  GetPrompter().MessageBox(this, message.c_str(), CaptionText(nullptr, false),
                           MB_OK | MB_ICONERROR);
}

// A single curve is opened without asking; the list appears only from two curves on.
void PlotWindow::CmEditCurve() {
  Diagram *d = CurrentDiagram();
  if (!d || d->curveCount < 1)
    return;
  int32_t index = 0;
  if (d->curveCount >= 2 && !AskCurve(index, kEditPrompt, nullptr))
    return;
  EditCurveData(list_.CurrentIndex(), index);
}

void PlotWindow::CmEditMarkedCurve() {
  const int32_t index = MarkedCurveIndex();
  if (index >= 0)
    EditCurveData(list_.CurrentIndex(), index);
}

void PlotWindow::CmSwapCurveXY() {
  Diagram *d = CurrentDiagram();
  IndexList chosen;
  int32_t diagram = -1;
  if (!d || !AskCurves(chosen, diagram, 0, kSwapPrompt))
    return;
  // The counter is signed so that the descending loop can end: an unsigned one would wrap at 0 and
  // never fall below it.
  for (int64_t k = static_cast<int64_t>(chosen.count) - 1; k >= 0; --k)
    if (Curve *c = d->GetCurve(chosen.At(k)))
      c->SetSwap(-1);
  NotifyChanged();
}

// Works on the current diagram, so the indices must come from an AskCurves call that was given a
// negative diagram. False means the user wants to keep an edit, and callers then stop before
// changing anything.
bool PlotWindow::CloseChosenEditors(const IndexList &chosen) {
  const Diagram *d = CurrentDiagram();
  std::vector<Window *> editors;
  for (uint64_t k = 0; d && k < chosen.count; ++k)
    if (Window *e = EditorOf(d->GetCurve(chosen.At(static_cast<int64_t>(k)))))
      editors.push_back(e);
  return CloseEditors(editors, true);
}

// The first curve's set is settled with the client, and the following curves take sets counted on
// from there. An error or a cancelled request ends the loop; curves already handled keep their new
// data.
void PlotWindow::CmReplaceFromDataSet(bool reference) {
  Diagram *d = CurrentDiagram();
  IndexList chosen;
  int32_t diagram = -1;
  if (!d || !AskCurves(chosen, diagram, 0, kReplacePrompt) || !CloseChosenEditors(chosen))
    return;
  chosen.Sort(false);
  // The curves' former sets decide whether the gaps between them are kept.
  bool allSets = true, consecutive = true;
  for (uint64_t k = 0; k < chosen.count; ++k) {
    const Curve *c = d->GetCurve(chosen.At(static_cast<int64_t>(k)));
    allSets &= c && c->DataSetIndex() >= 0;
    if (k > 0 && c && d->GetCurve(chosen.At(static_cast<int64_t>(k) - 1)))
      consecutive &= c->DataSetIndex() ==
                     d->GetCurve(chosen.At(static_cast<int64_t>(k) - 1))->DataSetIndex() + 1;
  }
  // Gaps are kept only if every chosen curve had a set and the numbers did not simply run on.
  // Former sets 2, 3, 5 with set 10 taken first lead to 10, 11, 13; former sets 2, 3, 4 or a curve
  // without a set lead to 10, 11, 12. A single curve counts as consecutive.
  const bool keepGaps = allSets && !consecutive;
  int32_t next = -1, previousSet = -1;
  for (uint64_t k = 0; k < chosen.count; ++k) {
    const int32_t i = chosen.At(static_cast<int64_t>(k));
    Curve *c = d->GetCurve(i);
    if (!c) {
      ShowCurveError(Formatted(kTakeFailed, next + 1, i + 1), kCurveMissing);
      return;
    }
    TransferRequest t;
    TransferRequest::Clear(t);
    if (k == 0) {
      // A negative source names no set, so the client settles the first one; field passes along
      // the curve's former set, or -1 if it had none.
      t.source = keepGaps ? -4 : -2;
      t.field = c->DataSetIndex() >= 0 ? c->DataSetIndex() : -1;
    } else {
      // The sum is formed in 64 bits and clamped, because former sets in falling order give a
      // negative gap: next 1 with a gap of -3 would be -2 and becomes 0.
      const int64_t gap = keepGaps ? static_cast<int64_t>(c->DataSetIndex()) - previousSet : 1;
      t.source = static_cast<int32_t>(std::clamp<int64_t>(next + gap, 0, INT32_MAX));
    }
    // Has to be read before TakeTransferData, which overwrites the curve's set index when it
    // attaches a reference. The next gap is measured from the former number.
    previousSet = c->DataSetIndex();
    t.field = t.source >= 0 ? t.source : t.field;
    if (SendClientRequest(kRequestTransfer, &t) != kRequestHandled) {
      ShowCurveError(Formatted(kTakeFailed, t.field + 1, i + 1), kNoTransfer);
      return;
    }
    // A source of -1 after a handled request ends the command without a message.
    if (t.source == -1)
      return;
    if (const char *error = TakeTransferData(*c, t, reference)) {
      ShowCurveError(Formatted(kTakeFailed, t.field + 1, i + 1), error);
      return;
    }
    // A 3-D set drawn in a 2-D diagram may serve the next curve too.
    const bool again = !keepGaps && d->type == Diag2D && (t.source & kShape3D);
    // Stepping back by one cancels the gap of 1 added in the next pass: after 3-D set 7, next is 6
    // and the following curve asks for 7 again.
    next = again ? t.field - 1 : t.field;
    if (keepGaps)
      next = t.field;
  }
}

// Fetches each curve's own set again and attaches it as a copy, so later edits of the curve no
// longer reach the data set.
void PlotWindow::CmDereferenceCurves() {
  Diagram *d = CurrentDiagram();
  IndexList chosen;
  int32_t diagram = -1;
  if (!d || !AskCurves(chosen, diagram, 2, kDereferencePrompt))
    return;
  chosen.Sort(false);
  for (uint64_t k = 0; k < chosen.count; ++k) {
    const int32_t i = chosen.At(static_cast<int64_t>(k));
    Curve *c = d->GetCurve(i);
    if (!c) {
      ShowCurveError(Formatted(kTakeFailed, 0, i + 1), kCurveMissing);
      return;
    }
    TransferRequest t;
    TransferRequest::Clear(t);
    t.source = c->DataSetIndex();
    // The request turns source from a set number into shape bits, so the number needed for the
    // error text is kept in field.
    t.field = t.source;
    if (SendClientRequest(kRequestTransfer, &t) != kRequestHandled) {
      ShowCurveError(Formatted(kTakeFailed, c->DataSetIndex() + 1, i + 1), kNoTransfer);
      return;
    }
    t.name = nullptr; // the curve keeps its texts
    if (const char *error = TakeTransferData(*c, t, false)) {
      ShowCurveError(Formatted(kTakeFailed, t.field + 1, i + 1), error);
      return;
    }
  }
}

// The first curve goes out with source -2 and field -1, leaving the destination to the client; the
// rest follow in consecutive sets. If the first lands in set 4, the second is offered to 5.
// Stopping midway does not take back what has been stored.
void PlotWindow::CmStoreInDataSets(bool moveOut) {
  Diagram *d = CurrentDiagram();
  IndexList chosen;
  int32_t diagram = -1;
  if (!d || !AskCurves(chosen, diagram, 0, kExportPrompt))
    return;
  chosen.Sort(false);
  int32_t target = -1;
  for (uint64_t k = 0; k < chosen.count; ++k) {
    const int32_t i = chosen.At(static_cast<int64_t>(k));
    Curve *c = d->GetCurve(i);
    if (!c || !c->data) {
      ShowCurveError(Formatted(kStoreFailed, i + 1, target + 1), kNoCurveData);
      return;
    }
    Arry *const *a = c->Arrays();
    TransferRequest t;
    TransferRequest::Clear(t);
    t.source = k == 0 ? -2 : target;
    t.field = k == 0 ? -1 : target;
    t.X = a[0];
    t.Y = a[1];
    t.Z = c->Kind() == 3 ? a[2] : nullptr;
    t.name = c->legend;
    if (SendClientRequest(kRequestStore, &t) != kRequestHandled) {
      ShowCurveError(Formatted(kStoreFailed, i + 1, target + 1), kNoTransfer);
      return;
    }
    // Unlike in a fetch, source comes back here as the number of the set written. -1 ends the
    // command silently, and any other negative value is reported as a failure.
    if (t.source == -1)
      return;
    if (t.source < 0) {
      ShowCurveError(Formatted(kStoreFailed, i + 1, target + 1), kNoTransfer);
      return;
    }
    if (moveOut) {
      // The curve gives up its own data and refers to the arrays found in t after the request,
      // together with the set's number, so that later edits are recognised as edits of that data
      // set.
      c->AttachArrays(t.X, t.Y, t.Z, true, true);
      if (c->data)
        c->data->dataSetIndex = t.source;
      NotifyChanged();
    }
    // Without the check the increment would overflow at the largest index.
    target = t.source < INT32_MAX ? t.source + 1 : t.source;
  }
}

void PlotWindow::CmCopyFromCurve(bool withExtras) {
  Diagram *d = CurrentDiagram();
  if (!d || d->curveCount < 1)
    return;
  int32_t to = -1;
  Curve *target = AskCurve(to, kTargetPrompt, nullptr);
  // An editor works on the target's array pointers, and the copy replaces those arrays, so it must
  // be closed first. If the user refuses to discard an edit, the command ends here.
  if (!target || !CloseCurveEditors(list_.CurrentIndex(), to, true))
    return;
  int32_t from = -1;
  const Curve *source = AskCurve(from, kSourcePrompt, nullptr);
  if (!source) {
    ShowCurveError(Formatted(kCopyFailed, 0, to + 1), kNoTransfer);
    return;
  }
  CopyData(*target, *source, withExtras);
  NotifyChanged();
}

void PlotWindow::CopyData(Curve &target, const Curve &source, bool withExtras) {
  // Copying a curve onto itself would replace the very arrays being read.
  if (&target == &source)
    return;
  Arry *const *a = source.Arrays();
  target.AttachArrays(a[0], a[1], source.Kind() == 3 ? a[2] : nullptr, false, true);
  if (withExtras)
    target.CopyChannels(source, false);
}

// ---- data sets dropped from the data-set lists ---------------------------------------------------

LResult PlotWindow::DropDataSets(WParam phase, LParam lParam) {
  // Phase 0 only asks which cursor to show and changes nothing; phase 1 performs the drop. Any
  // other phase, or a drop without a record, is refused.
  const auto *record = reinterpret_cast<const DragDropRecord *>(lParam);
  // Ctrl copies the data; without it the curves refer to the data sets.
  const bool copy = record && (record->keys & MK_CONTROL);
  if (phase == 0)
    return copy ? kDropCopies : kDropReferences;
  if (phase != 1 || !record)
    return kDropRefused;
  const Point at = ScreenToClient(record->point);
  // The target is sought by two hit tests and then falls back to the current diagram. If there is
  // none either, d stays null and the first drawable set creates one.
  int32_t index = DiagramAt(at, -1);
  if (index < 0)
    index = DiagramAt(at, 0);
  if (index < 0)
    index = list_.CurrentIndex();
  Diagram *d = list_.GetAt(index);
  Diagram *made = nullptr;
  uint64_t failed = 0;
  LResult answer = kDropDone;
  for (uint64_t k = 0; k < record->dragged.count; ++k) {
    TransferRequest t;
    TransferRequest::Clear(t);
    t.source = record->dragged.At(static_cast<int64_t>(k));
    t.field = t.source;
    CurveLayout layout;
    // X has two roles: it goes out as the address of the layout to be filled and is read
    // afterwards as the X array. The layout must therefore live until the request returns.
    t.X = reinterpret_cast<Arry *>(&layout);
    // A failed request or a source of -1 ends the whole drop as refused, though sets already
    // inserted remain. A set with an unusable shape is only counted, and the loop goes on.
    if (t.source < 0 || SendClientRequest(kRequestFetchDropped, &t) != kRequestHandled ||
        t.source == -1) {
      answer = kDropRefused;
      break;
    }
    if (t.source < 0 || !(t.source & kShapes)) {
      ++failed;
      continue;
    }
    if (!d) {
      // The first drawable set decides the type of the new diagram; later sets of the same drop
      // join it whatever their shape.
      d = NewDiagramFromProfile((t.source & kShape3D) ? Diag3D : Diag2D, NewDiagramStandard, this);
      if (!d) {
        ErrorBox(this, kNoDiagramMade);
        break;
      }
      SetCurrentDiagram(AddDiagram(d, 1, nullptr, -1), -1);
      made = d;
    }
    auto curve = std::make_unique<Curve>(d->type);
    // On failure the unique_ptr frees the curve at the end of this pass; only a filled curve is
    // released into the diagram.
    if (TakeTransferData(*curve, t, !copy)) {
      ++failed;
      continue;
    }
    Curve *c = d->InsertCurve(curve.release(), 1, true);
    if (!c) {
      ++failed;
      continue;
    }
    c->ApplyLayout(layout);
    c->SetExtraColor(2, static_cast<int32_t>(ScaleColor(
                            static_cast<uint32_t>(PaletteColor(layout.colors.colorIndex)),
                            kFillScale)));
    // The data labels are not part of the transfer, so they are looked up in the client's own set
    // through field. Without a client instance the curve simply gets none.
    const Brelix *client = Brelix::Instance();
    if (const BrelixData *set = client ? client->DataSet(t.field) : nullptr;
        set && set->HasDataLabels())
      c->SetDataLabels(*set->DataLabels());
    if (d->type == DiagTopView)
      c->SetContourDefaults(0);
    // TakeTransferData has already reported a change, but before the curve was in the diagram and
    // had its layout.
    NotifyChanged();
  }
  // Only a diagram made by this drop is scaled, once all its curves are in; an existing one keeps
  // its axis ranges.
  if (made)
    made->AutoScaleAll();
  if (made || failed)
    Invalidate(true);
  if (failed) {
    const uint64_t dropped = record->dragged.count;
    // With one set dropped the singular text applies. Otherwise 3 failures out of 3 give "none",
    // and 1 out of 3 gives "not all".
    ErrorBox(this, dropped == 1         ? kOneNotDrawable
                   : failed == dropped ? kNoneDrawable
                                       : kSomeNotDrawable);
  }
  return answer;
}
