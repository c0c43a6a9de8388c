// The plot window's operations on whole diagrams: choosing, creating, deleting and ordering
// them, their comments, saving chosen diagrams or templates to a plot file, reading chosen
// diagram objects, and the commands that change all axes of the current diagram at once.

#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "plot/props/diag_style_dialog.h"
#include "plot/props/element_pickers.h"
#include "plot/props/new_diagram.h"
#include "plot/window/plot_commands.h"
#include "plot/window/plot_load_dialog.h"
#include "plot/window/plot_window.h"
#include "ui/controls/drag_list.h"
#include "ui/dialog/drag_list_dialog.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/edit/txt_edit.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/recent_lists.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr int32_t kSortDiagramsHelp = 4581;
constexpr char kSelectPrompt[] =
    "Bearbeite Diagramm:\n(Schnellauswahl mit Alt-1,2,.. Alt +, Alt -)";
constexpr char kTemplateCheck[] = "Als &Vorlage speichern (ohne Daten, nur mit Kurvenvorlage)";
constexpr uint16_t kWriteComplete = 12612;
constexpr uint16_t kWriteTemplate = 22084;

// One choice shared by all plot windows. It presets the check box of the next save and is taken
// over only when the selection was confirmed.
bool saveAsTemplate = false;

// A single or multiple choice of the plot's diagrams ("Diagramm %d"), current one preselected.
bool ChooseDiagrams(PlotWindow &w, IndexList &chosen, const char *caption, const char *prompt,
                    bool single, int16_t *check = nullptr) {
  EnumListGenerator diagrams(w.Diagrams().Count(), w.CurrentIndex(), "Diagramm %d");
  ListSelOptions options;
  options.caption = caption;
  options.prompt = prompt;
  options.flags = single ? static_cast<int32_t>(kListSelSingle) : 0;
  if (check) {
    options.checkText = kTemplateCheck;
    options.checked = *check;
  }
  ListSelDialog dialog(&w, chosen, diagrams, options);
  // Confirming with nothing selected counts as a cancel, so after true the caller can rely on
  // chosen holding at least one index.
  if (dialog.RunModal() != IDOK || chosen.count == 0)
    return false;
  // Written back only on success; a cancelled dialog leaves the caller's value alone.
  if (check)
    *check = options.checked;
  return true;
}

// The list entry of a diagram in the order dialog.
std::string SortEntry(const Diagram &d, int number, bool current) {
  // The first text that is not empty wins: title, caption, then the legend title, which counts
  // only while the legend is shown. Diagram 3 titled "Messung" gives "3: Messung", without any
  // text "3. Diagramm".
  const char *title = d.title[0]                          ? d.title
                      : d.caption[0]                      ? d.caption
                      : d.legendShown && d.legendTitle[0] ? d.legendTitle
                                                          : nullptr;
  char text[400];
  if (title)
    std::snprintf(text, sizeof text, "%d: %s", number, title);
  else
    std::snprintf(text, sizeof text, "%d. Diagramm", number);
  std::string entry = text;
  // Appended after the text was cut to its buffer, so the mark of the current diagram survives a
  // very long title.
  if (current)
    entry += " *";
  return entry;
}

// The diagrams of one plot window in a reorderable list; applying carries out the moves.
class DiagSort : public DragListData {
public:
  explicit DiagSort(PlotWindow &window) : window_(window) { flags |= kDragReorder; }
  void Fill(HDragList &list) override {
    const DiagramList &diagrams = window_.Diagrams();
    for (int32_t i = 0; i < diagrams.Count(); ++i)
      list.AddString(SortEntry(*diagrams.GetAt(i), i + 1, i == diagrams.CurrentIndex()));
  }
  bool Apply(HDragList *list) override {
    if (!list || results.count == 0)
      return false;
    // The moves are replayed in the order of the results. Each one shifts the places of other
    // diagrams, so another order could give another arrangement.
    for (uint64_t k = 0; k < results.count; ++k)
      window_.Diagrams().Move(results[k].from, results[k].to);
    // Emptied so that a second Apply does not carry out the same moves again.
    results.count = 0;
    window_.SetCurrentDiagram(-1, 1);
    window_.SetModified(true);
    return true;
  }
  LResult Command(HDragList &, uint32_t, LResult) override { return 0; }

private:
  PlotWindow &window_;
};

// The comment dialog of a diagram whose skip button reads "&Alle ok": it keeps the comment
// typed so far, then lets the rest go without dialogs.
class CommentDialog : public CmntDialog {
public:
  // The dialog keeps the bare pointer, so text must outlive it and have room for length bytes
  // including the final zero.
  CommentDialog(Window *parent, char *text, int length, const char *caption)
      : CmntDialog(parent, text, length, nullptr, caption), text_(text), length_(length) {}
  std::optional<LResult> Respond(const Message &m) override {
    // The text is fetched before the base class sees the command, because handling the skip may
    // end the dialog and its field.
    if (m.msg == WM_COMMAND && LowWord(m.wParam) == kCmntSkipId && Field(0)) {
      const std::string typed = Field(0)->GetText();
      // Clearing the whole buffer first provides the final zero, as at most length_ - 1 bytes are
      // copied after it.
      std::memset(text_, 0, static_cast<size_t>(length_));
      std::memcpy(text_, typed.data(), Utf8FitLength(typed, static_cast<size_t>(length_ - 1)));
    }
    return CmntDialog::Respond(m);
  }

private:
  char *text_;
  int length_;
};

// The partner of an axis for ticks on all axes: its source when linked, else the same
// direction in the second group (first group) or in the group before.
Axis *TickPartner(const Diagram &d, const Axis &a) {
  // A link holds the axis id plus 1, so that 0 can mean not linked: link 5 leads to axis 4.
  if (a.link > 0)
    return d.GetAxisById(a.link - 1);
  // Ids count three axes per group. Axis 4 is direction 1 of group 1 and gets direction 1 of group
  // 0, axis 1; axis 1 gets axis 4 in return. The result may be null when that axis does not exist.
  const int kind = static_cast<int>(a.id % 3), group = static_cast<int>(a.id / 3);
  return d.GetAxis(kind, group == 0 ? 1 : group - 1);
}

} // namespace

bool PlotWindow::SaveAsTemplateChoice() { return saveAsTemplate; }
void PlotWindow::SetSaveAsTemplateChoice(bool on) { saveAsTemplate = on; }

// ---- choosing -----------------------------------------------------------------------------------

int32_t PlotWindow::AskDiagram(const char *prompt, const char *caption) {
  if (list_.Count() == 0)
    return -1;
  IndexList chosen;
  if (!ChooseDiagrams(*this, chosen, caption, prompt, true))
    return -1;
  return chosen.At(0);
}

void PlotWindow::CmSelectDiagram() {
  const std::string caption = CaptionText("Diagrammauswahl : ", true);
  const int32_t index = AskDiagram(kSelectPrompt, caption.c_str());
  if (index >= 0)
    SetCurrentDiagram(index, 0);
}

// axisId is both preset and result. A negative value presets the marked axis, or axis 0 when no
// axis is marked; it is overwritten only after a confirmed choice.
Axis *PlotWindow::AskTargetAxis(int32_t &axisId, const char *prompt, const char *caption) {
  Diagram *d = CurrentDiagram();
  if (!d || d->GroupCount() < 1)
    return nullptr;
  int32_t preset = axisId;
  ElementRef marked;
  if (preset < 0)
    preset =
        MarkedElement(marked) && marked.kind == ElemAxis ? static_cast<int32_t>(marked.index) : 0;
  std::string title = caption ? caption : "Achsenauswahl";
  // The diagram number is added only to the default title, and only when there is more than one
  // diagram to tell apart.
  if (!caption && list_.Count() > 1) {
    char number[32];
    std::snprintf(number, sizeof number, " aus Diagramm %d", list_.CurrentIndex() + 1);
    title += number;
  }
  AxisListGenerator axes(*d, preset);
  IndexList chosen;
  ListSelOptions options;
  options.caption = title.c_str();
  options.prompt = prompt;
  options.flags = static_cast<int32_t>(kListSelSingle);
  if (ListSelDialog(this, chosen, axes, options).RunModal() != IDOK || chosen.count == 0)
    return nullptr;
  axisId = chosen.At(0);
  return d->GetAxisById(axisId);
}

// ---- new and deleted diagrams -------------------------------------------------------------------

Diagram *PlotWindow::AddNewDiagram(Diagram *diagram) {
  if (!diagram)
    return nullptr;
  if (const char *error = diagram->AutoScaleAll()) {
    ErrorBox(this, error);
    delete diagram;
    return nullptr;
  }
  AddDiagram(diagram, 1, nullptr, -1);
  NotifyChanged();
  return diagram;
}

// The leading :: reaches the free function; without it this method would call itself without end.
// The diagram is only made here, not added to the plot as in the overload with two parameters.
Diagram *PlotWindow::NewDiagramFromProfile(int type, int form, Window *window) {
  return ::NewDiagramFromProfile(type, form, window);
}

// Kind 2 gives a 2-D diagram, every other value a 3-D one.
Diagram *PlotWindow::NewDiagramFromProfile(int kind, int form) {
  return AddNewDiagram(::NewDiagramFromProfile(kind == 2 ? Diag2D : Diag3D, form, this));
}

void PlotWindow::CmNewDiagram() {
  Diagram *made = nullptr;
  int type = Diag2D;
  int16_t contour = 0;
  if (DiagStyleDialog(this, &made, &type, &contour).RunModal() != IDOK || !made)
    return;
  // The new diagram was appended, so its index is the last one. When adding failed, the current
  // diagram stays as it was.
  if (AddNewDiagram(made))
    SetCurrentDiagram(list_.Count() - 1, 1);
}

void PlotWindow::CmDeleteDiagrams() {
  IndexList chosen;
  if (list_.Count() == 1) {
    if (GetPrompter().MessageBox(this, "Diagramm löschen ?", CaptionText(nullptr, false),
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    chosen.Add(0);
  } else if (list_.Count() == 0 ||
             !ChooseDiagrams(*this, chosen, "Diagramm(e) löschen:",
                             "Diagramme, die gelöscht werden sollen, aus&wählen:", false)) {
    return;
  }
  // Each removal moves the later diagrams down by one, so the highest index has to go first. With
  // 1 and 3 chosen, removing 1 first would make index 3 mean the diagram that was at 4.
  chosen.Sort(true);
  for (uint64_t k = 0; k < chosen.count; ++k) {
    const int32_t index = chosen.At(static_cast<int64_t>(k));
    if (!list_.GetAt(index) || !CloseCurveEditors(index, -1, true))
      continue; // a refusing editor keeps its diagram
    RemoveDiagram(index, true);
    NotifyChanged();
  }
  SetCurrentDiagram(-1, 1);
}

void PlotWindow::CmSortDiagrams() {
  if (list_.Count() < 2)
    return;
  // The dialog works on this local object: Fill supplies the entries and Apply moves the diagrams.
  // It must live until RunModal returns.
  DiagSort sort(*this);
  DragListDialog(this, &sort, "Reihenfolge, in der die Diagramme übereinander liegen, ordnen:",
                 kSortDiagramsHelp)
      .RunModal();
}

// ---- comments -----------------------------------------------------------------------------------

int PlotWindow::EditComment(int32_t index, bool moreFollow) {
  DiagramEntry *e = list_.EntryAt(index);
  if (!e)
    return -2;
  char text[kDiagramTitleRoom] = {};
  // Copies the full buffer size, so the title of an entry must have at least kDiagramTitleRoom
  // bytes.
  std::memcpy(text, e->title, sizeof text);
  char caption[48];
  std::snprintf(caption, sizeof caption, "Kommentar zu Diagramm %d", index + 1);
  CommentDialog dialog(this, text, static_cast<int>(sizeof text), caption);
  dialog.EnableSkip(moreFollow, "&Alle ok");
  const int code = dialog.RunModal();
  if (code != IDOK && code != kCmntSkipped)
    return -1;
  // An unchanged comment neither takes an undo step nor marks the plot as modified.
  if (std::strncmp(text, e->title, sizeof text) != 0) {
    // A comment that replaces another can be undone.
    if (e->title[0] && DiagramList::UndoEnabled())
      undo_.PushCopy(e);
    // Has to follow the undo copy, which is meant to hold the old title.
    e->SetTitle(text);
    SetModified(true);
  }
  return code == IDOK ? 1 : 0;
}

void PlotWindow::CmComment() { EditComment(list_.CurrentIndex(), false); }

// ---- saving and reading diagrams ----------------------------------------------------------------

void PlotWindow::CmSaveDiagrams() {
  if (list_.Count() == 0)
    return;
  IndexList chosen;
  int16_t check = saveAsTemplate ? 1 : 0;
  if (!ChooseDiagrams(*this, chosen, "Diagrammauswahl",
                      "Diagramme, die in einer Datei gespeichert werden sollen, aus&wählen:", false,
                      &check))
    return;
  saveAsTemplate = check != 0;
  std::vector<int32_t> indexes;
  for (uint64_t k = 0; k < chosen.count; ++k)
    indexes.push_back(chosen.At(static_cast<int64_t>(k)));
  SaveDiagrams(indexes, saveAsTemplate);
}

bool PlotWindow::SaveDiagrams(const std::vector<int32_t> &indexes, bool asTemplate) {
  if (indexes.empty())
    return false;
  FName &name = plotName_;
  SetPlotFilter(true);
  name.SetFormat(FNameXdf);
  name.SetOwner(this);
  bool saved = false;
  // Every exit after this point must call restore, otherwise the plot filter and the external
  // setting would stay on the window's shared file name.
  const auto restore = [&] {
    SetPlotFilter(false);
    name.SetExternal(nullptr);
  };
  if (!name.AskSaveName(SaveCreate, "Diagramm speichern (*.qgm)")) {
    restore();
    return false;
  }
  // The first comment is asked before the file is created, so a cancel here ends the save without
  // touching a file.
  int answer = EditComment(indexes[0], indexes.size() > 1);
  if (answer < 0) {
    restore();
    return false;
  }
  name.SetSaveFlags(name.SaveFlags() | SaveOpenAtOnce);
  std::unique_ptr<DataFile> created;
  // The cast gives null for a data file of another kind, which ends the save just like a failed
  // creation.
  auto *xdf = name.CreateDataFile(created) ? dynamic_cast<xdfile *>(created.get()) : nullptr;
  if (!xdf) {
    restore();
    return false;
  }
  const char *error = nullptr;
  for (size_t k = 0; k < indexes.size() && !error; ++k) {
    const DiagramEntry *e = list_.EntryAt(indexes[k]);
    if (!e)
      continue;
    error = xdf->WriteDiagram(*e->diagram, asTemplate ? kWriteTemplate : kWriteComplete, e->title);
    if (error || k + 1 == indexes.size())
      break;
    // After "&Alle ok" the answer is 0 and the rest is written without dialogs. With three
    // diagrams and OK each time, the second comment is asked once the first diagram is written,
    // the third after the second.
    if (answer == 1) {
      answer = EditComment(indexes[k + 1], k + 2 < indexes.size());
      if (answer < 0)
        break; // cancel keeps what was written
    }
  }
  // A failed write leaves the old file: the container is discarded, not closed.
  error = error ? error : xdf->Close(true);
  // Covers a failed write as well as a failed close; only a file closed without error enters the
  // recent list.
  if (error) {
    name.Error(error);
  } else {
    RecentLists::Instance().Add(kPlotRecentGroup, name.Text());
    saved = true;
  }
  restore();
  return saved;
}

// Stops at the first error and returns its text; diagrams read before it are not taken back here.
// Negative indexes are skipped.
const char *PlotWindow::LoadSelectedDiagrams(xdfile &file, const std::vector<int32_t> &indexes,
                                             int options) {
  for (int32_t index : indexes)
    if (index >= 0)
      if (const char *error = LoadDiagrams(file, index, 1, options))
        return error;
  return nullptr;
}

// ---- all axes of the current diagram ------------------------------------------------------------

void PlotWindow::CmAutoScaleAll() {
  Diagram *d = BeginChangeCurrent();
  if (!d)
    return;
  // An error is shown but does not end the command, because some axes may already have been
  // rescaled and the display has to follow.
  if (const char *error = d->AutoScaleAll())
    ErrorBox(this, error);
  d->layoutDirty = true;
  NotifyChanged();
}

void PlotWindow::CmSwapXY() {
  Diagram *d = BeginChangeCurrent();
  if (!d)
    return;
  // Curves exchange the roles of their arrays without restructuring referenced data sets, so
  // the swap never has to ask.
  d->SwapXY();
  d->layoutDirty = true;
  NotifyChanged();
}

void PlotWindow::CmAxisStyle(int command) {
  Diagram *d = BeginChangeCurrent();
  if (!d)
    return;
  // Runs through the ids in threes until a group is missing, so groups must follow one another
  // without a gap. A missing axis inside a group is just skipped.
  for (int32_t id = 0; d->HasGroup(id / 3); ++id) {
    Axis *a = d->GetAxisById(id);
    if (!a)
      continue;
    // True for ids 0 to 2. Switching the grid on or off touches only these axes, whereas the line
    // styles and minor marks go to the axes of every group.
    const bool firstGroup = id < 3;
    switch (command) {
    case CM_TICKS_INSIDE:
      // The share of the tick that lies outside the axis: 0 is wholly inside, 0.5 centred, 1
      // wholly outside.
      a->tickOutside = 0.0;
      break;
    case CM_TICKS_CENTRED:
      a->tickOutside = 0.5;
      break;
    case CM_TICKS_OUTSIDE:
      a->tickOutside = 1.0;
      break;
    case CM_TICKS_ALL_AXES:
      // Only axes with a type below AXIS_LINEAR copy their partner; the others keep type and
      // labels. An existing link is kept. Axis 3 without a link takes the type of axis 0, loses
      // its labels and gets link 1, the partner's id plus 1.
      if (a->type < AXIS_LINEAR)
        if (const Axis *partner = TickPartner(*d, *a); partner && partner != a) {
          a->type = partner->type;
          a->marks &= static_cast<uint16_t>(~AxisMarkLabels);
          if (a->link == 0)
            a->link = static_cast<int16_t>(partner->id + 1);
        }
      break;
    case CM_GRID_OFF:
      if (firstGroup)
        a->grid0 = a->grid1 = 0.0;
      break;
    case CM_GRID_ON:
      if (firstGroup)
        a->grid0 = a->grid1 = -0.01;
      break;
    case CM_GRID_DOTTED:
      a->SetGridLines(0x1000 | 2, 0x1000 | 2);
      break;
    case CM_GRID_DASHED:
      a->SetGridLines(0x1000 | 3, 0x1000 | 3);
      break;
    case CM_GRID_SOLID:
      a->SetGridLines(0x1000 | 1, 0x1000 | 1);
      break;
    case CM_GRID_NOT_MINOR:
      a->SetMarksAtMinor(0, 0);
      break;
    case CM_GRID_MINOR:
      a->SetMarksAtMinor(1, 1);
      break;
    default:
      break;
    }
  }
  // A second pass, because the links are to be applied only when all axes have their type, link
  // and marks. It sets the ticks on every axis, including those the first pass left alone.
  if (command == CM_TICKS_ALL_AXES) {
    for (int32_t id = 0; d->HasGroup(id / 3); ++id)
      if (Axis *a = d->GetAxisById(id))
        a->marks = static_cast<uint16_t>((a->marks | AxisMarkTicks) & ~AxisMarksUnset);
    d->ApplyAxisLinks();
  }
  d->layoutDirty = true;
  NotifyChanged();
}
