/*
 * Runs a plot window: keeps its diagrams and their undo history, follows changes in the client's
 * data sets, composes the caption and routes commands and messages to their handlers. The current
 * index in list_ decides which diagram is shown; RefreshCurrent passes it on to the base class and
 * has to follow a step that changes it. undo_ holds snapshots of changed diagrams as well as
 * deleted ones, and Undo brings either back. Objects are released in a fixed order: curve editors
 * first, then the marking and the base class's pointer, then the diagram. Closing the window and
 * starting a new plot both pass through AskSaveFirst before anything is dropped.
 */
#include "plot/window/plot_window.h"

#include "app/print/app_printer.h"
#include "base/datafile/curve_data.h"
#include "base/text/text_encoding.h"
#include "datasets/model/brelix_data.h"
#include "diagram/diagram.h"
#include "platform/command_enabler.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "plot/draw/drag_tracker.h"
#include "plot/settings/plot_profile.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/plot_commands.h"
#include "plot/window/plot_hooks.h"
#include "plot/window/res/object_menu_resources.h"
#include "ui/colour/color_picker.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/files/recent_lists.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Counted in bytes with the terminator, so a caption has at most 79 bytes of text.
constexpr int kCaptionRoom = 80;
constexpr int kRecentNameLength = 1024;
constexpr char kLoadFilter[] =
    "Diagrammdateien (*.qgm)|*.qgm|Datensätze (*.xdf)|*.xdf|Textdateien (*.txt, *.asc, "
    "*.csv)|*.txt;*.asc;*.csv|Excel Arbeitsmappe (*.xls)|*.xls|Alle Dateien (*.*)|*.*|";
constexpr char kMetafileFilter[] =
    "Scalable Vector Graphics (*.svg)|*.svg|PNG-Bild (*.png)|*.png|Alle Dateien   (*.*)|*.*|";
constexpr char kAbortPrintQuestion[] = "Laufenden Ausdruck abbrechen?";

// The first n bytes of s, cut back to a character boundary.
std::string Head(const std::string &s, size_t n) {
  // The result may be shorter than n: of "aä", three bytes in UTF-8, a limit of 2 leaves just "a",
  // since the second character would be split.
  if (n >= s.size())
    return s;
  return s.substr(0, Utf8FitLength(s, n));
}

// A curve's extra data (error bars, vectors, colours) over one of the set's data blocks.
bool SharesBlockWith(const Curve &c, const BrelixData &set) {
  // Compares the memory blocks, not the array objects, so a channel with an array object of its
  // own over the set's memory is found too. A null block is skipped, or an empty channel would
  // match an empty array of the set.
  for (const CurveChannel &ch : c.channels) {
    const char *block = ch.array ? ch.array->Data() : nullptr;
    if (block && (block == set.X.Data() || block == set.Y.Data() || block == set.Z.Data()))
      return true;
  }
  return false;
}

// The set of an editor's curve changed: a synchronised editor reloads, an idle one is told.
void RefreshEditor(Curve &c) {
  // Does nothing for a curve without an editor, when no editor hook is installed, or when the
  // window is not one of the grid editors.
  const PlotGridHooks &hooks = ThePlotGridHooks();
  auto *e = static_cast<Window *>(c.editor);
  if (!e || !PlotHookSet(hooks.isEditor) || !hooks.isEditor(e))
    return;
  if (hooks.syncState(e) == 2) {
    hooks.reload(e);
  } else if (hooks.syncState(e) == 0) {
    // Set before posting: the posted message is handled later, and further changes until then find
    // a state other than 0 and post no second notice.
    hooks.setSyncState(e, -1);
    e->PostMessage(kMsgGridNotice, 0, 0);
  }
}

} // namespace

PlotWindow::PlotWindow(Window *parent, const char *title, int count, Diagram **diagrams)
    : DiagWindow(parent, title) {
  // The sign of count is a flag: -3 adds three diagrams with the undoable mark set, 3 adds three
  // without it. A null array adds none.
  const int n = count < 0 ? -count : count;
  for (int i = 0; diagrams && i < n; ++i)
    AddDiagram(diagrams[i], count < 0 ? 1 : 0, nullptr, -1);
  plotName_.SetDefaultExt("qgm");
  plotName_.SetFilter(kLoadFilter);
  elementName_.SetDefaultExt("qgm");
  elementName_.SetFilter(kLoadFilter);
  metafileName_.SetDefaultExt("svg");
  metafileName_.SetFilter(kMetafileFilter);
  RegisterPlotMenuResources(); // the frame's menu 6800 and the accelerators
}

PlotWindow::~PlotWindow() {
  // The marking and the base class's pointer refer to a diagram; both are dropped before Clear
  // frees the objects.
  Tracker().Reset();
  DiagWindow::SetCurrentDiagram(nullptr);
  Clear();
  // Clear leaves deleted diagrams in the undo list, since they may be restored while the window
  // lives; here they go too.
  undo_.Clear();
}

// ---- diagrams ---------------------------------------------------------------------------------

void PlotWindow::RefreshCurrent() {
  // Compares objects, not indexes: a diagram that merely moved to another place in the list keeps
  // its marking.
  Diagram *d = list_.GetAt(list_.CurrentIndex());
  if (d != CurrentDiagram()) {
    Tracker().Stop();
    Tracker().Reset(); // another diagram: the marking goes
    DiagWindow::SetCurrentDiagram(d);
  }
}

// Returns the new diagram's index, or -1 for a null diagram. flag goes into the entry's undoable
// mark; a null comment is stored as an empty text.
int32_t PlotWindow::AddDiagram(Diagram *diagram, int flag, const char *comment, int32_t position) {
  if (!diagram)
    return -1;
  // Happens when an undo restores a diagram into a list that has shrunk: deleted from place 4, it
  // no longer fits when only two are left.
  if (position > list_.Count())
    position = -1;
  const int32_t index = list_.Insert(diagram, comment ? comment : "", position);
  if (DiagramEntry *e = list_.EntryAt(index))
    e->undoable = static_cast<uint8_t>(flag);
  diagram->EnableUndo(DiagramList::UndoEnabled());
  // The first diagram in an empty window becomes the current one without being asked for; later
  // ones leave the choice alone.
  if (list_.Count() == 1) {
    partialRepaint_ = false;
    list_.SetCurrent(0);
    RefreshCurrent();
    UpdateCaption(nullptr);
    list_.SetMarked(-1);
  } else {
    // The current diagram stays the same object when one is inserted before it.
    const int32_t cur = list_.CurrentIndex();
    // Example: index 1 is current and a diagram goes in at 0. The shown object is now found at 2,
    // so the index follows. The pointer test lets the index move only if the object really did.
    if (cur >= 0 && index <= cur && list_.GetAt(cur + 1) == CurrentDiagram())
      list_.SetCurrent(cur + 1);
    // The caption names the diagram's number only when there is more than one, so it has to be
    // rebuilt when the second arrives.
    if (list_.Count() == 2 && Exists())
      UpdateCaption(nullptr);
  }
  return index;
}

// index -1 is accepted and means no current diagram; other values outside the list change no
// selection and return false. redraw above 0 repaints everything, 0 picks the cheapest repaint for
// the view, below 0 repaints nothing.
bool PlotWindow::SetCurrentDiagram(int32_t index, int redraw) {
  partialRepaint_ = false;
  if (index != -1 && (index < 0 || index >= list_.Count()))
    return false;
  list_.SetCurrent(index);
  if (redraw > 0) {
    Invalidate(true);
  } else if (redraw == 0) {
    // Outline mode 1 and zoom need the full repaint. Modes 0 and 2 get by with partialRepaint_ and
    // an invalidation that keeps the background; mode -1 asks for no repaint here.
    if (outlineMode_ == 1 || zoom_) {
      Invalidate(true);
    } else if (outlineMode_ == 0 || outlineMode_ == 2) {
      partialRepaint_ = true;
      if (Exists())
        InvalidateRect(*this, nullptr, false);
    }
  }
  RefreshCurrent();
  UpdateCaption(nullptr);
  return true;
}

void PlotWindow::DropUndoOf(const Diagram *d) {
  // Entries of a diagram that is gone would name a freed object (which a new diagram may
  // reuse); deleted diagrams (no target) stay restorable.
  for (int32_t i = undo_.Count() - 1; i >= 0; --i) {
    // Runs from the end because taking an entry out shifts those behind it. A null d matches each
    // entry that has a target.
    const UndoEntry *u = undo_.UndoAt(i);
    if (u->target && (!d || u->target == d))
      delete undo_.TakeUndoEntry(i);
  }
}

void PlotWindow::Clear() {
  // An editor works on its curve's arrays: it goes before they do.
  CloseCurveEditors(-1, -1, false);
  while (list_.Count() > 0) {
    // Deleting the front entry changes what the current index refers to, so RefreshCurrent follows
    // each time and the base class does not stay on a freed object.
    list_.Delete(0);
    RefreshCurrent();
  }
  DropUndoOf(nullptr);
}

// Takes a diagram out of the list, either into the undo list or for good. An index without an
// entry is ignored.
void PlotWindow::RemoveDiagram(int32_t index, bool keepForUndo) {
  DiagramEntry *e = list_.EntryAt(index);
  if (!e)
    return;
  CloseCurveEditors(index, -1, false);
  char comment[kDiagramTitleRoom];
  // Copied now because the entry, and its title with it, is gone after Take.
  std::memcpy(comment, e->title, sizeof comment);
  // The marking and the base class let go while the object still exists; RefreshCurrent at the end
  // then picks the diagram the list now calls current.
  if (e->diagram == CurrentDiagram()) {
    Tracker().Stop();
    Tracker().Reset();
    DiagWindow::SetCurrentDiagram(nullptr);
  }
  Diagram *d = list_.Take(index);
  if (keepForUndo) {
    // The undo list takes the object over with its title and place. Its earlier undo entries stay,
    // since the pointer remains valid.
    undo_.PushDeleted(d, comment, index); // it may come back with its changes
  } else {
    // The entries are found by comparing pointers, so they go before the object they name is
    // freed.
    DropUndoOf(d);
    delete d;
  }
  RefreshCurrent();
}

// To be called before a change, not after: the copy pushed here is the state an undo returns to.
// The caller then edits the returned diagram; null means there is no current one.
Diagram *PlotWindow::BeginChangeCurrent() {
  DiagramEntry *e = list_.EntryAt(list_.CurrentIndex());
  if (!e)
    return nullptr;
  if (DiagramList::UndoEnabled())
    undo_.PushCopy(e);
  return e->diagram;
}

void PlotWindow::PrepareDialogChange(Diagram *diagram) {
  if (!diagram)
    return;
  // A snapshot left from earlier would belong to an older state than the one the dialog starts
  // from, so it goes before undo is set up again.
  diagram->DiscardUndoSnapshot();
  diagram->EnableUndo(DiagramList::UndoEnabled());
}

void PlotWindow::MarkAllChanged() {
  for (int32_t i = 0; i < list_.Count(); ++i)
    if (Diagram *d = list_.GetAt(i))
      d->layoutDirty = true;
}

// ---- undo ---------------------------------------------------------------------------------------

void PlotWindow::CommitSnapshot(Diagram *d) { list_.PushChange(d, undo_); }

int32_t PlotWindow::CountingUndo() const {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  // The second argument of FindUndo selects the kind of entry: 1 a step back and 0 a step forward,
  // both for the given diagram, 2 a deleted diagram.
  return d ? undo_.FindUndo(d, 1) : -1;
}

// The current diagram's own steps come first. Only when it has none left is a deleted diagram
// brought back, so deleting a diagram need not be the next thing undone after it.
bool PlotWindow::Undo() {
  if (CountingUndo() >= 0) {
    if (!list_.UndoRedo(-1, false, undo_))
      return false;
    RefreshCurrent();
    NotifyChanged();
    return true;
  }
  const int32_t i = undo_.FindUndo(nullptr, 2);
  if (i < 0)
    return false;
  const UndoEntry *u = undo_.UndoAt(i);
  char comment[kDiagramTitleRoom];
  // Title and position are copied out first, because u is no longer valid once TakeUndoEntry has
  // removed the entry.
  std::memcpy(comment, u->title, sizeof comment);
  const int32_t position = u->position;
  Diagram *d = undo_.TakeUndoEntry(i);
  // The position is the one the diagram had when deleted; AddDiagram falls back to -1 when the
  // list has become shorter than that.
  const int32_t index = AddDiagram(d, 1, comment, position);
  SetCurrentDiagram(index, 1);
  NotifyChanged();
  return true;
}

bool PlotWindow::Redo() {
  if (!list_.UndoRedo(-1, true, undo_))
    return false;
  RefreshCurrent();
  NotifyChanged();
  return true;
}

// Asks in the same order as Undo acts, so the menu names the step that would really be taken. An
// empty text means there is nothing to undo, and CeUndo disables the command.
std::string PlotWindow::UndoText() const {
  char text[64];
  if (CountingUndo() >= 0) {
    if (list_.Count() < 2)
      return "Rückgängig";
    // Indexes start at 0, the numbers shown to the user at 1.
    std::snprintf(text, sizeof text, "Rückgängig Diagramm %d", list_.CurrentIndex() + 1);
    return text;
  }
  if (undo_.FindUndo(nullptr, 2) >= 0)
    return "Rückgängig Diagramm löschen";
  return {};
}

std::string PlotWindow::RedoText() const {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  // Looks at the current diagram only: a deleted diagram that was restored has no step forward
  // that would delete it again.
  if (!d || undo_.FindUndo(d, 0) < 0)
    return {};
  if (list_.Count() < 2)
    return "Wiederherstellen";
  char text[64];
  std::snprintf(text, sizeof text, "Wiederherstellen Diagramm %d", list_.CurrentIndex() + 1);
  return text;
}

void PlotWindow::CeUndo(CommandEnabler &ce) {
  const std::string text = UndoText();
  ce.Enable(!text.empty());
  if (!text.empty())
    ce.SetText(text);
}

void PlotWindow::CeRedo(CommandEnabler &ce) {
  const std::string text = RedoText();
  ce.Enable(!text.empty());
  if (!text.empty())
    ce.SetText(text);
}

bool PlotWindow::AskUndoLevels() {
  // A negative limit is shown as 0, the lowest value the dialog accepts.
  int32_t levels = DiagramList::MaxUndoLevels() < 0 ? 0 : DiagramList::MaxUndoLevels();
  if (IntInputDialog(this, "Anzahl 'Rückgängig' einstellen",
                     "Maximale Anzahl von Wiederherstellungsebenen:", levels, 0, 100)
          .RunModal() != IDOK)
    return false;
  // The new limit is stored before trimming, since TrimUndo and ResetUndo are given no number of
  // their own.
  DiagramList::SetMaxUndoLevels(levels);
  undo_.TrimUndo();
  list_.ResetUndo();
  return true;
}

// ---- the client's data sets ---------------------------------------------------------------------

int PlotWindow::DataSetChanged(int code, LParam record) {
  if (!record)
    return 0;
  // Undo snapshots share their curves' data: they follow the sets too.
  std::vector<Diagram *> diagrams;
  // The live diagrams go in first, so for k below live the position in this vector is also the
  // index in list_, which CloseCurveEditors needs. The snapshots behind them have no editors and
  // cause no repaint.
  for (int32_t i = 0; i < list_.Count(); ++i)
    diagrams.push_back(list_.GetAt(i));
  const size_t live = diagrams.size();
  for (int32_t i = 0; i < undo_.Count(); ++i)
    if (const UndoEntry *u = undo_.UndoAt(i); u && u->snapshot)
      diagrams.push_back(u->snapshot);
  // Code 17: sets were reordered, and curves remember theirs by number. Curves without a set, with
  // a negative index, are left alone.
  if (code == 17) {
    const auto &move = *reinterpret_cast<const IndexMove *>(record);
    std::vector<const CurveData *> mapped; // shared data objects move once
    bool changed = false;
    for (Diagram *d : diagrams)
      for (Curve *c = d ? d->curves : nullptr; c; c = c->next) {
        CurveData *data = c->data;
        if (!data || data->dataSetIndex < 0 ||
            std::find(mapped.begin(), mapped.end(), data) != mapped.end())
          continue;
        // Several curves and snapshots can share one data object. If a move turns 2 into 3,
        // mapping the object twice would take the 3 for an old index and move it again.
        mapped.push_back(data);
        const int n = MapMovedIndex(data->dataSetIndex, move);
        changed |= n != data->dataSetIndex;
        data->dataSetIndex = n;
      }
    if (changed)
      SetChanged(true);
    return 0;
  }
  // The remaining codes carry the set itself: 8 reports changed data, 14 makes the curves drawn
  // from the set disappear, 15 only asks whether a live curve uses it.
  if (code != 8 && code != 14 && code != 15)
    return 0;
  const auto &set = *reinterpret_cast<const BrelixData *>(record);
  // A curve belongs to the set when its first array is this very object; equal contents do not
  // count.
  const Arry *x = &set.X;
  // The kind the set can still be drawn as (0: none).
  const uint32_t shape = ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z);
  // 3 needs usable X, Y and Z, 2 just X and Y. With 0 the set cannot be drawn any more, and code 8
  // then deletes its curves just as code 14 does.
  const int setKind = (shape & 0x600) ? 3 : (shape & 0x100) ? 2 : 0;
  for (size_t k = 0; k < diagrams.size(); ++k) {
    Diagram *d = diagrams[k];
    // Counts down because DeleteCurve below shifts the curves behind the deleted one.
    for (int32_t i = d ? d->curveCount - 1 : -1; i >= 0; --i) {
      Curve *c = d->GetCurve(i);
      if (!c || c->Arrays()[0] != x) {
        // The curve itself comes from elsewhere, but its error bars or colours read the changed
        // memory, so a repaint is enough.
        if (code == 8 && k < live && c && SharesBlockWith(*c, set))
          NotifyChanged();
        continue;
      }
      // The first live curve found settles the question with 1. A use in an undo snapshot does not
      // count.
      if (code == 15) {
        if (k < live)
          return 1;
        continue;
      }
      // Read before AttachArrays, which may give the curve other data; the number is written back
      // afterwards so that the curve still knows its set.
      const int32_t index = c->DataSetIndex();
      if (code == 8 && setKind != 0) {
        // Example: a set of X and Y gained Z, so the kind goes from 2 to 3 and the arrays have to
        // be attached anew. The editor works on the old arrays and closes first. With an unchanged
        // kind the arrays stay, and the editor is merely refreshed.
        if (setKind != c->Kind()) {
          if (k < live)
            CloseCurveEditors(static_cast<int32_t>(k), i, false);
          c->AttachArrays(&set.X, &set.Y, setKind == 3 ? &set.Z : nullptr, true, true);
          if (c->data)
            c->data->dataSetIndex = index;
        } else if (k < live) {
          RefreshEditor(*c);
        }
      } else {
        // The editor goes before the curve, since it works on the curve's arrays.
        if (k < live)
          CloseCurveEditors(static_cast<int32_t>(k), i, false);
        DeleteCurve(*d, i);
      }
      if (k < live)
        NotifyChanged();
    }
  }
  return 0;
}

LResult PlotWindow::EvDataSetNotice(const Message &m) {
  return DataSetChanged(static_cast<int>(m.wParam), m.lParam);
}

// ---- caption and closing ------------------------------------------------------------------------

const char *PlotWindow::CaptionText(const char *prefix, bool withNumber) const {
  // Shared by all plot windows and overwritten by the next call: a caller that keeps the text has
  // to copy it.
  static char buffer[kCaptionRoom];
  std::string text;
  if (prefix || !hasFile_) {
    text = Head(prefix ? prefix : "", 78);
  } else {
    const char *name = const_cast<FName &>(plotName_).NamePart();
    // 76 bytes and the ": " make 78, the same limit a given prefix has.
    text = Head(name ? name : "", 76) + ": ";
  }
  const std::string desc = Title();
  std::string number;
  const int32_t cur = list_.CurrentIndex();
  char num[32] = {};
  if (withNumber && list_.Count() > 1 && cur >= 0) {
    std::snprintf(num, sizeof num, ", Diagramm %d", cur + 1);
    number = num;
    // Too long with the full word: the number switches to its short form before any text is cut.
    // The 1 is the terminator.
    if (text.size() + desc.size() + number.size() + 1 > kCaptionRoom) {
      std::snprintf(num, sizeof num, ", Dgm %d", cur + 1);
      number = num;
    }
  }
  // The bytes too many. Example: a name of 20, a description of 70 and ", Dgm 2" with 7 need 98
  // with the terminator, so over is 18. The description is cut to 48 and gets "...", which gives
  // 20 + 51 + 7 = 78 bytes.
  const long over = static_cast<long>(text.size() + desc.size() + number.size() + 1) - kCaptionRoom;
  const long dlen = static_cast<long>(desc.size());
  if (over <= 0) {
    text += desc;
  } else if (over < dlen - 6) {
    text += Head(desc, static_cast<size_t>(dlen - over - 4)) + "...";
  } else {
    // Hardly anything of the description would be left, so it is dropped and the name gives up the
    // rest. Example: 78 + 10 + 7 + 1 = 96, over 16, over2 6: the name is cut to 69 plus "...", and
    // with the number that makes 79 bytes.
    const long over2 = over - dlen;
    const long tlen = static_cast<long>(text.size());
    if (over2 > 0) {
      if (over2 < tlen - 6)
        text = Head(text, static_cast<size_t>(tlen - over2 - 3)) + "...";
      else
        text.clear();
    }
  }
  text += number;
  // Guarantees that the copy below, terminator included, fits the buffer whatever the branches
  // above produced.
  text = Head(text, kCaptionRoom - 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

void PlotWindow::UpdateCaption(const char *text) {
  // The caption belongs to the frame around this window; without an existing frame there is
  // nothing to set.
  Window *frame = GetParent();
  if (frame && frame->Exists())
    frame->SetCaption(CaptionText(text, true));
}

// True means the caller may go on and drop the plot. The questions come in order: open data
// editors, unsaved changes, a running printout. A refusal at any of them ends it with false.
bool PlotWindow::AskSaveFirst(const char *question) {
  // A curve whose data are open in a data editor: that window (a platform window kept as the
  // curve's editor) may refuse first.
  for (int32_t d = 0; d < list_.Count(); ++d)
    if (const Diagram *diagram = list_.GetAt(d))
      for (const Curve *c = diagram->curves; c; c = c->next)
        if (c->editor && !static_cast<platform::Window *>(c->editor)->CanClose())
          return false;
  // An empty plot is not asked about, even when it counts as changed.
  if (Changed() && list_.Count() > 0) {
    const int answer =
        GetPrompter().MessageBox(this, question, Title(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return false;
    // A save that failed or was cancelled also stops the caller, or the data would be lost after
    // the user chose to keep them.
    if (answer == IDYES && !SavePlot())
      return false;
  }
  if (printing_) {
    if (GetPrompter().MessageBox(this, kAbortPrintQuestion, Title(), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
      return false;
    if (AppPrinter *printer = GetAppPrinter(this))
      printer->StopPrinting();
    return true;
  }
  return true;
}

bool PlotWindow::CanClose() {
  if (!AskSaveFirst("Plotfenster schließen: sollen die Plotdaten zuvor gesichert werden?"))
    return false;
  // Stored only once the user has agreed; the base class can still refuse afterwards.
  SaveWinSettings();
  return DiagWindow::CanClose();
}

bool PlotWindow::SaveWinSettings() {
  // Returns false without writing when the section cannot be opened. The view options and the last
  // plot file name are stored, not the plot.
  std::unique_ptr<SettingsKey> key(OpenSettings(kPlotWinSection));
  if (!key || !key->IsOpen())
    return false;
  PlotWinSettings s;
  s.aspectMode = AspectMode();
  s.indexing = indexing_;
  s.showPrintable = showPrintable_;
  s.templateRules = templateRules_;
  WritePlotWinSettings(*key, s);
  WriteRecentPlotName(*key, plotName_.Text());
  return true;
}

void PlotWindow::NewPlot() {
  if (!AskSaveFirst("Neuer Plot: sollen die Plotdaten zuvor gesichert werden?"))
    return;
  Clear();
  // Clear alone would keep deleted diagrams restorable, and they belong to the old plot.
  undo_.Clear();
  hasFile_ = false;
  ReadSettings();
  SetTitle("");
  NotifyChanged();
  // Follows the steps that alter the plot, so that a new, empty plot does not count as changed.
  SetChanged(false);
  UpdateCaption(nullptr);
}

void PlotWindow::ReadSettings() {
  std::unique_ptr<SettingsKey> plot(OpenSettings(kPlotSection));
  LoadPlotSettings(plot.get(), *this);
}

void PlotWindow::SetupWindow() {
  DiagWindow::SetupWindow();
  // The plot windows' recent lists live in their section, attached once per run.
  RecentLists &recent = RecentLists::Instance();
  // The lists belong to a single object shared by the plot windows, so only the first window sets
  // them up; later ones find them attached.
  if (!recent.DirMenu(kPlotRecentGroup).HasList())
    recent.DirMenu(kPlotRecentGroup)
        .Setup(OpenSettings(kPlotWinSection), "MRU%dDir", 20, kRecentNameLength);
  if (!recent.FileMenu(kPlotRecentGroup).HasList())
    recent.FileMenu(kPlotRecentGroup)
        .Setup(OpenSettings(kPlotWinSection), "MRU%dFile", 10, kRecentNameLength);
  std::unique_ptr<SettingsKey> key(OpenSettings(kPlotWinSection));
  if (key && key->IsOpen()) {
    PlotWinSettings s;
    ReadPlotWinSettings(*key, s);
    SetAspectMode(s.aspectMode);
    indexing_ = s.indexing != 0;
    showPrintable_ = s.showPrintable != 0;
    templateRules_ = static_cast<uint16_t>(s.templateRules);
    // A name already given to the window wins over the remembered one.
    if (!*plotName_.Text())
      ReadRecentPlotName(*key, plotName_);
  }
  LoadUndoDepthOnce(key.get());
  ReadSettings();
  // The element and metafile names start beside the plot file.
  const int empty = (*elementName_.Text() ? 0 : 2) | (*metafileName_.Text() ? 0 : 4);
  if (empty && *plotName_.Text())
    SetFileDirectory(plotName_.Text(), empty);
  UpdateCaption(nullptr);
}

// ---- view ---------------------------------------------------------------------------------------

uint32_t PlotWindow::GetStateWord() const {
  // Packs the view into one word: bits 0-1 outline mode (3 stands for -1), bit 2 indexing, bit 3
  // printable area, bit 4 zoom, bits 5-6 aspect mode. Outline -1 with zoom and aspect 2 gives 3 +
  // 16 + 64 = 83.
  uint32_t w = outlineMode_ == -1 ? 3u : static_cast<uint32_t>(outlineMode_ & 3);
  w |= indexing_ ? 4u : 0u;
  w |= showPrintable_ ? 8u : 0u;
  w |= zoom_ ? 16u : 0u;
  w |= static_cast<uint32_t>(AspectMode() & 3) << 5;
  return w;
}

// Unpacks what GetStateWord packed, so both must agree on the bits. It does not repaint; that is
// left to the caller.
void PlotWindow::SetStateWord(uint32_t w) {
  const int outline = static_cast<int>(w & 3);
  outlineMode_ = outline == 3 ? -1 : outline;
  indexing_ = w & 4;
  showPrintable_ = w & 8;
  zoom_ = w & 16;
  SetAspectMode(static_cast<int>((w >> 5) & 3));
}

void PlotWindow::SetFileDirectory(const char *path, int which) {
  if (!path)
    return;
  std::string dir(path);
  const size_t slash = dir.find_last_of("/\\");
  const size_t dot = dir.find_last_of('.');
  // A dot counts as the start of an extension only behind the last separator: "plots/a.qgm"
  // becomes "plots/a", while "v1.2/a" stays whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    dir.resize(dot);
  if (which & 1)
    plotName_.Set(dir.c_str(), 0);
  if (which & 2)
    elementName_.Set(dir.c_str(), 0);
  if (which & 4)
    metafileName_.Set(dir.c_str(), 0);
}

void PlotWindow::SetPlotFilter(bool saving) {
  plotName_.SetFilter(saving ? kSaveFilter : kLoadFilter);
}

LResult PlotWindow::SendClientRequest(int code, void *record) {
  return SendToMainWindow(this, WM_CLIENT_REQUEST, static_cast<WParam>(code),
                          reinterpret_cast<LParam>(record), kToClient);
}

int32_t PlotWindow::ListDiagrams(std::vector<std::string> &out) const {
  // Appends to out without emptying it first. The name in brackets is the first non-empty one of
  // title, caption and legend title; an entry is cut to 99 bytes.
  for (int32_t i = 0; i < list_.Count(); ++i) {
    const Diagram *d = list_.GetAt(i);
    char text[32];
    std::snprintf(text, sizeof text, "Diagramm %d", i + 1);
    std::string item = text;
    const char *title = d->title[0]         ? d->title
                        : d->caption[0]     ? d->caption
                        : d->legendTitle[0] ? d->legendTitle
                                            : nullptr;
    if (title)
      item += std::string(" (") + title + ")";
    out.push_back(Head(item, 99));
  }
  return list_.Count();
}

// ---- messages -----------------------------------------------------------------------------------

std::optional<LResult> PlotWindow::Respond(const Message &m) {
  // Built once, at the first message, and shared by the plot windows: it holds member function
  // pointers and no window's state, so Find is given the window.
  static const ResponseTable<PlotWindow> table{
      OnMessage(WM_PAINT, &PlotWindow::EvPaint),
      OnMessage(WM_SAVE_SETTINGS, &PlotWindow::EvSaveSettings),
      OnMessage(kMsgDataSetNotice, &PlotWindow::EvDataSetNotice),
      OnMessage(WM_DROPFILES, &PlotWindow::EvDropFiles),
      OnMessage(kMsgDropTargetQuery, &PlotWindow::EvDropDataSets),
      OnMessage(kMsgOpenXdfObject, &PlotWindow::EvLoadXdfObject),
      OnMessage(kMsgOpenRecent, &PlotWindow::EvRecentCommand),
      OnCommand(CM_PLOT_LOAD, &PlotWindow::CmLoadPlot),
      OnCommand(CM_PLOT_SAVE, &PlotWindow::CmSavePlot),
      OnCommand(CM_PLOT_LOAD_ELEMENTS, &PlotWindow::CmLoadElements),
      OnMessage(kMsgGridOwner, &PlotWindow::EvEditorRequest),
      OnCommand(CM_PLOT_UNDO, &PlotWindow::CmUndo),
      OnCommand(CM_PLOT_REDO, &PlotWindow::CmRedo),
      OnCommand(CM_PLOT_UNDO_LEVELS, &PlotWindow::CmUndoLevels),
      OnCommand(CM_PLOT_NEW, &PlotWindow::NewPlot),
      OnCommand(CM_PLOT_PRINT, &PlotWindow::CmPrint),
      OnCommandRange(CM_METAFILE_FILE, CM_METAFILE_CLIPBOARD_FINE, &PlotWindow::CmMetafile),
      OnCommandRange(CM_SIZE_LAYOUT, CM_LEGEND, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_FONT, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_PLOT_LAYOUT, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_FREE_TEXTS, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_POLYNOMIALS, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_CURVE_DISPLAY, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_AXES, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_COLOUR_SCALES, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_ERROR_BARS, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_EXTRA_DATA, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_AXIS_GROUPS, &PlotWindow::CmPropertyCommand),
      OnCommand(CM_ASSIGN_CURVES, &PlotWindow::CmPropertyCommand),
      OnCommandEnable(CM_SIZE_LAYOUT, &PlotWindow::CeAnyDiagram),
      OnCommandEnable(CM_ARRANGE, &PlotWindow::CeAnyDiagram),
      OnCommandEnable(CM_LABELS, &PlotWindow::CeAnyDiagram),
      OnCommandEnable(CM_LEGEND, &PlotWindow::CeAnyDiagram),
      OnCommandEnable(CM_FREE_TEXTS, &PlotWindow::CeCurves),
      OnCommandEnable(CM_POLYNOMIALS, &PlotWindow::CeCurves),
      OnCommandEnable(CM_CURVE_DISPLAY, &PlotWindow::CeCurvesOrTemplate),
      OnCommandEnable(CM_AXES, &PlotWindow::CeAnyDiagram),
      OnCommandEnable(CM_COLOUR_SCALES, &PlotWindow::CeAnyDiagram),
      OnCommandEnable(CM_ERROR_BARS, &PlotWindow::CeCurves),
      OnCommandEnable(CM_EXTRA_DATA, &PlotWindow::CeCurves),
      OnCommandEnable(CM_AXIS_GROUPS, &PlotWindow::CeAnyDiagram),
      OnCommandEnable(CM_ASSIGN_CURVES, &PlotWindow::CeCurves),
      OnCommandEnable(CM_PLOT_UNDO, &PlotWindow::CeUndo),
      OnCommandEnable(CM_PLOT_REDO, &PlotWindow::CeRedo),
      // "&Datei"
      OnCommand(CM_SAVE_DIAGRAMS, &PlotWindow::CmSaveDiagrams),
      OnCommandEnable(CM_SAVE_DIAGRAMS, &PlotWindow::CeAnyDiagram),
      OnCommand(CM_PLOT_OBJECT, &PlotWindow::CmPlotObject),
      OnCommandEnableRange(CM_METAFILE_FILE, CM_METAFILE_CLIPBOARD_FINE, &PlotWindow::CeAnyDiagram),
      OnCommand(CM_FILE_INFO, &PlotWindow::CmFileInfo),
      OnCommandEnable(CM_PLOT_PRINT, &PlotWindow::CeAnyDiagram),
      // "&Bearbeiten"
      OnCommand(CM_ELEMENT_EDIT, &PlotWindow::CmEdit),
      OnCommand(CM_ELEMENT_COPY, &PlotWindow::CmCopy),
      OnCommand(CM_ELEMENT_CUT, &PlotWindow::CmCut),
      OnCommand(CM_ELEMENT_DELETE, &PlotWindow::CmDelete),
      OnCommand(CM_ELEMENT_PASTE, &PlotWindow::CmPaste),
      OnCommand(CM_ELEMENT_TEXT, &PlotWindow::CmElementText),
      OnCommand(CM_COPY_PLOT, &PlotWindow::CmCopyPlot),
      OnCommandEnable(CM_ELEMENT_EDIT, &PlotWindow::CeMarked),
      OnCommandEnable(CM_ELEMENT_COPY, &PlotWindow::CeMarked),
      OnCommandEnable(CM_ELEMENT_CUT, &PlotWindow::CeMarked),
      OnCommandEnable(CM_ELEMENT_DELETE, &PlotWindow::CeMarked),
      OnCommandEnable(CM_ELEMENT_PASTE, &PlotWindow::CePasteable),
      OnCommandRange(CM_MARK_DIAGRAM, CM_MARK_AXIS, &PlotWindow::CmMarkFromList),
      OnCommandEnable(CM_MARK_DIAGRAM, &PlotWindow::CeAnyDiagram),
      OnCommand(CM_DESCRIPTION, &PlotWindow::CmDescription),
      OnCommand(CM_CAPTURE_RANGE, &PlotWindow::CmCaptureRange),
      OnCommand(CM_HIT_TOLERANCE, &PlotWindow::CmHitTolerance),
      OnCommand(CM_COPY_READOUT, &PlotWindow::CmCopyReadout),
      // "&Ploteinstellungen"
      OnCommand(CM_PORTRAIT, &PlotWindow::CmPageOrientation),
      OnCommand(CM_LANDSCAPE, &PlotWindow::CmPageOrientation),
      OnCommandEnable(CM_PORTRAIT, &PlotWindow::CePortrait),
      OnCommandEnable(CM_LANDSCAPE, &PlotWindow::CeLandscape),
      OnCommandRange(CM_NAME_BOTTOM_LEFT, CM_NAME_TOP_RIGHT, &PlotWindow::CmFileNamePosition),
      OnCommandEnableRange(CM_NAME_BOTTOM_LEFT, CM_NAME_TOP_RIGHT, &PlotWindow::CeFileNamePosition),
      OnCommand(CM_DEFAULT_PALETTE, &PlotWindow::CmDefaultPalette),
      OnCommand(kCmStoreDefaults, &PlotWindow::CmStoreDefaults),
      // "D&iagramm"
      OnCommand(CM_SELECT_DIAGRAM, &PlotWindow::CmSelectDiagram),
      OnCommandEnable(CM_SELECT_DIAGRAM, &PlotWindow::CeTwoDiagrams),
      OnCommand(CM_NEW_DIAGRAM, &PlotWindow::CmNewDiagram),
      OnCommand(CM_DELETE_DIAGRAMS, &PlotWindow::CmDeleteDiagrams),
      OnCommandEnable(CM_DELETE_DIAGRAMS, &PlotWindow::CeAnyDiagram),
      OnCommand(CM_SORT_DIAGRAMS, &PlotWindow::CmSortDiagrams),
      OnCommandEnable(CM_SORT_DIAGRAMS, &PlotWindow::CeTwoDiagrams),
      OnCommand(CM_DIAGRAM_COMMENT, &PlotWindow::CmComment),
      OnCommandEnable(CM_DIAGRAM_COMMENT, &PlotWindow::CeAnyDiagram),
      OnCommand(CM_TARGET_DIAGRAM, &PlotWindow::CmTargetDiagram),
      OnCommandEnable(CM_TARGET_DIAGRAM, &PlotWindow::CeAnyDiagram),
      // "&Achsen"
      OnCommand(CM_AUTOSCALE_ALL, &PlotWindow::CmAutoScaleAll),
      OnCommandEnable(CM_AUTOSCALE_ALL, &PlotWindow::CeCurves),
      OnCommand(CM_SWAP_AXES, &PlotWindow::CmSwapXY),
      OnCommandEnable(CM_SWAP_AXES, &PlotWindow::CeAnyDiagram),
      OnCommandRange(CM_TICKS_INSIDE, CM_GRID_MINOR, &PlotWindow::CmAxisStyle),
      OnCommandEnableRange(CM_TICKS_INSIDE, CM_GRID_MINOR, &PlotWindow::CeAnyDiagram),
      // "A&nsicht"
      OnCommand(CM_OUTLINE, &PlotWindow::CmOutline),
      OnCommand(CM_OUTLINE_ALL, &PlotWindow::CmOutlineAll),
      OnCommandEnable(CM_OUTLINE, &PlotWindow::CeOutline),
      OnCommandEnable(CM_OUTLINE_ALL, &PlotWindow::CeOutline),
      OnCommandRange(CM_ASPECT_FIT_WINDOW, CM_ASPECT_IGNORE, &PlotWindow::CmAspect),
      OnCommandEnableRange(CM_ASPECT_FIT_WINDOW, CM_ASPECT_IGNORE, &PlotWindow::CeAspect),
      OnCommand(CM_ZOOM, &PlotWindow::CmZoom),
      OnCommandEnable(CM_ZOOM, &PlotWindow::CeZoom),
      OnCommand(CM_SHOW_PRINTABLE, &PlotWindow::CmShowPrintable),
      OnCommandEnable(CM_SHOW_PRINTABLE, &PlotWindow::CeShowPrintable),
      OnCommand(CM_HELP_ACTIVE_WINDOW, &PlotWindow::CmHelpWindow),
      // "&Kurven": the curves' data
      OnCommand(CM_EDIT_CURVE_DATA, &PlotWindow::CmEditCurve),
      OnCommand(CM_READOUT, &PlotWindow::CmEditMarkedCurve),
      OnCommand(CM_SWAP_CURVE_XY, &PlotWindow::CmSwapCurveXY),
      OnCommandRange(CM_CURVE_FROM_SET, CM_CURVE_FROM_CURVE_ALL, &PlotWindow::CmCurveDataCommand),
      OnCommand(CM_CURVE_FROM_FILE, &PlotWindow::CmCurveFromFile),
      OnCommand(CM_DELETE_CURVES, &PlotWindow::CmDeleteCurves),
      OnCommandEnable(CM_DELETE_CURVES, &PlotWindow::CeCurves),
      OnCommand(CM_NEW_CURVE, &PlotWindow::CmNewCurve),
      OnCommandEnable(CM_NEW_CURVE, &PlotWindow::CeAnyDiagram),
      OnCommand(CM_SORT_CURVES, &PlotWindow::CmCurveOrder),
      OnCommandEnable(CM_SORT_CURVES, &PlotWindow::CeTwoCurves),
      OnCommand(CM_TEMPLATE_FROM_CURVE, &PlotWindow::CmTemplateFromCurve),
      OnCommandEnable(CM_TEMPLATE_FROM_CURVE, &PlotWindow::CeCurves),
      OnCommand(CM_TEMPLATE_FROM_FILE, &PlotWindow::CmTemplateFromFile),
      OnCommandEnable(CM_TEMPLATE_FROM_FILE, &PlotWindow::CeAnyDiagram),
      OnCommand(CM_TEMPLATE_APPLY, &PlotWindow::CmApplyTemplate),
      OnCommandEnable(CM_TEMPLATE_APPLY, &PlotWindow::CeCurvesAndTemplate),
      OnCommand(CM_TEMPLATE_DELETE, &PlotWindow::CmDeleteTemplate),
      OnCommandEnable(CM_TEMPLATE_DELETE, &PlotWindow::CeTemplate),
      OnCommandRange(CM_RULE_COLOURS, CM_RULE_WIDTH, &PlotWindow::CmToggleTemplateRule),
      OnCommandEnableRange(CM_RULE_COLOURS, CM_RULE_WIDTH, &PlotWindow::CeTemplateRule),
      OnCommand(CM_TEMPLATE_RUN_RULES, &PlotWindow::CmRunTemplateRules),
      OnCommandEnable(CM_TEMPLATE_RUN_RULES, &PlotWindow::CeTemplate),
      OnCommandRange(CM_ALL_LINES_ON, CM_ALL_EDGE_COLOUR, &PlotWindow::CmStyleForAll),
      OnNotify(kEdgeColourPickerId, CPN_PICKED, &PlotWindow::EdgeColourPicked),
      OnCommandEnableRange(CM_ALL_LINES_ON, CM_ALL_EDGE_COLOUR, &PlotWindow::CeCurves),
      OnCommand(CM_INDEXING, &PlotWindow::CmToggleIndexing),
      OnCommandEnable(CM_INDEXING, &PlotWindow::CeIndexing),
      OnCommandEnable(CM_REFERENCED_TO_COPY, &PlotWindow::CeReferencingCurve),
      OnCommandEnableRange(CM_EDIT_CURVE_DATA, CM_CURVE_FROM_FILE, &PlotWindow::CeCurves),
      // Messages
      OnMessage(WM_LBUTTONDBLCLK, &PlotWindow::EvDoubleClick),
      OnMessage(WM_RBUTTONDOWN, &PlotWindow::EvRButtonDown),
      OnMessage(WM_CONTEXTMENU, &PlotWindow::EvContextMenu),
      OnMessage(kMsgForwardToChildren, &PlotWindow::EvRepaint),
      OnMessage(kMsgQuickSelect, &PlotWindow::EvQuickSelect),
  };
  // An empty result means that no entry took the message; only then does the base class get it.
  if (auto r = table.Find(*this, m))
    return r;
  return DiagWindow::Respond(m);
}

void PlotWindow::CmUndo() { Undo(); }
void PlotWindow::CmRedo() { Redo(); }
void PlotWindow::CmUndoLevels() { AskUndoLevels(); }
void PlotWindow::CmPrint() { Print(); }

void PlotWindow::CmMetafile(int id) {
  // 6826 clipboard, 6824 file, 6827 fine to the clipboard, 6825 fine to a file.
  const int mode = id == CM_METAFILE_FILE             ? 1
                   : id == CM_METAFILE_CLIPBOARD_FINE ? 2
                   : id == CM_METAFILE_FILE_FINE      ? 3
                                                      : 0;
  // The mode is made of two bits: 1 writes to a file instead of the clipboard, 2 asks for the fine
  // version, so 3 is a fine file.
  ExportMetafile(mode);
}

LResult PlotWindow::EvPaint(const Message &m) {
  PaintDC *dc = PaintDCOf(m);
  if (!dc)
    return 0;
  // DrawAll may change the device context's settings; saving and restoring hands it back as it
  // came.
  const int saved = dc->SaveDC();
  const Rect client = GetClientRect();
  DrawAll(*dc, dc->Erase(), dc->GetPaintRect(), client, nullptr);
  dc->RestoreDC(saved);
  return 0;
}

LResult PlotWindow::EvDropDataSets(const Message &m) { return DropDataSets(m.wParam, m.lParam); }

LResult PlotWindow::EvSaveSettings(const Message &) {
  SaveWinSettings();
  return 0;
}

bool PlotWindow::HitElement(Point logical, ElementHit &hit) {
  ElementRef old;
  // Noted before the hit test, because a press in the data area means different things with and
  // without a marked diagram.
  const bool diagramMarked = MarkedElement(old) && old.kind == ElemDiagram;
  if (!HitDiagramElement(logical, hit))
    return false;
  if (hit.kind != ElemDataArea)
    return true;
  // A press inside the data area keeps a marked diagram (to move it) and else starts a rubber
  // band, which zooms.
  if (!diagramMarked)
    return false;
  // Reports the marked diagram in place of the data area, so that the press moves the diagram.
  hit = Tracker().Element();
  return true;
}

bool PlotWindow::OnKey(int key) {
  ElementRef r;
  // Return is used up only when an element is marked and its editing succeeds; otherwise it goes
  // on like other keys.
  if (key == VK_RETURN && MarkedElement(r) && EditElement(r))
    return true;
  // Delete asks first; then the key goes on to the default handling.
  if (key == VK_DELETE)
    DeleteMarked(true);
  // Control and Shift are passed along as they are at this moment. Only a key that moved nothing
  // reaches the base class.
  if (MoveMarkedByKey(key, IsKeyDown(VK_CONTROL), IsKeyDown(VK_SHIFT)))
    return true;
  return DiagWindow::OnKey(key);
}
