/*
 * Keeps a diagram in step with the data sets chosen for it. The selection holds one entry per data
 * set with its flags and colour; Rebuild turns the selected, plottable entries into curves, and
 * ApplyEntries gives those curves their look. Curves and entries are matched by counting: curve n
 * belongs to the n-th selected entry with at least two dimensions, so the walks that pair them use
 * the same test. Client notices, dialogs and requests change entries or sets and then rebuild or
 * just restyle, depending on whether output is stopped. Painting runs no rebuild and shows no
 * message itself but posts both.
 */
#include "datasets/view/data_window.h"

#include "app/client/brelix.h"
#include "app/mdi/child_query.h"
#include "app/mdi/dmdi_child.h"
#include "base/text/text_encoding.h"
#include "datasets/view/res/data_view_resources.h"
#include "diagram/axis/axis.h"
#include "platform/drop.h"
#include "platform/paint.h"
#include "platform/prompter.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

constexpr char kStoppedCaption[] = "Fehler: Datenanzeige gestoppt!";
constexpr char kWarningCaption[] = "Fehler bei der Datenanzeige:";
constexpr double kAutoLegendPlace = 0.995;
constexpr uint16_t kAutoLegendBits = LegendLeftwards | LegendInPage; // 0x50

// "D%d" (1-based) for a set without a comment.
std::string LegendTextOf(const BrelixData &set, uint32_t index) {
  if (set.comment[0])
    return set.comment;
  return "D" + std::to_string(index + 1);
}

} // namespace

DataWindow::DataWindow(Window *parent, const char *title, Brelix &client, int32_t mask)
    : DiagPrnWin(parent, title), client_(client), selection_(&client.dataSets) {
  RegisterDataViewResources();
  SetPalette(client.palette);
  // Done before sets are selected, so that the entries chosen below belong to the present list of
  // data sets.
  selection_.SyncWithLayouts(false);
  // The values 0 and -1 are not used as bit masks and select nothing. One-dimensional sets may be
  // selected here; Rebuild drops them again.
  if (mask != 0 && mask != -1)
    for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next())
      if ((set->flags & static_cast<uint32_t>(mask)) && GetPlotDim(*set) != 0)
        selection_.CurrentEntry()->flags |= PsSelected;
  // Kept for SetupWindow, which then opens the selection command for a view made without sets.
  createdStopped_ = mask == 0;
  SetOutputStopped(createdStopped_);
  GetDiagram().SetLegendStyle(3, 0, 0, 1, -5);
  ModifyFlags(DiagDateAxis, true);
}

DataWindow::~DataWindow() = default;

void DataWindow::TellFrame() {
  if (Window *frame = GetParent())
    frame->SendMessage(kMsgContentsChanged, 0, 1);
}

bool DataWindow::Plottable(uint32_t i) {
  const BrelixData *set = client_.DataSet(static_cast<int>(i));
  return set && GetPlotDim(*set) >= 2;
}

// Negative and too large indexes count as not shown, so callers can pass an index unchecked.
bool DataWindow::Shows(int32_t i) {
  return i >= 0 && static_cast<uint32_t>(i) < selection_.size &&
         (selection_.Entry(static_cast<uint32_t>(i)).flags & PsSelected);
}

// Only an entry that was hidden is refreshed from its data set. One already shown keeps its look,
// which with own settings exists nowhere else. The cursor stays on the entry.
void DataWindow::ShowEntry(uint32_t i) {
  if (!selection_.MoveTo(i))
    return;
  PlotEntry *e = selection_.CurrentEntry();
  if (!(e->flags & PsSelected))
    selection_.RefreshEntry();
  e->flags |= PsSelected;
}

// ---- rebuilding ---------------------------------------------------------------------------------

void DataWindow::Rebuild() {
  // Output stays off while curves are missing or half built, and comes back at the end only if
  // there is at least one curve.
  SetOutputStopped(true);
  Diagram &d = GetDiagram();
  d.DeleteCurve(-1);
  curveArrays_.clear();
  warnedSinceRebuild_ = false;
  // The type may change by itself only with the automatic command and free limits; a change would
  // throw away fixed axes.
  const bool allowed = typeCommand_ == ViewTypeAuto && !(Flags() & DiagFixedLimits);
  bool repaint = false;
  // Pending means the diagram type does not fit yet; a set with the diagram's own dimension clears
  // it. Example: an automatic 2D diagram with a 2D and a 3D set clears it at the first, sets it
  // again at the second and leaves the walk. The type becomes 3D and the second pass adds both. A
  // 3D diagram with only 2D sets never clears it in the first pass and is switched to 2D.
  bool pending = allowed;
  const uint32_t saved = selection_.index;
  int curves = 0;
  for (bool again = true; again;) {
    again = false;
    curves = 0;
    for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next()) {
      PlotEntry *e = selection_.CurrentEntry();
      if (!(e->flags & PsSelected))
        continue;
      const int dim = GetPlotDim(*set);
      if (dim < 2) {
        // A set that cannot be drawn loses its selection, which keeps the count of selected
        // entries equal to that of the curves. The same happens below when no curve can be made.
        e->flags &= ~PsSelected;
        continue;
      }
      ++curves;
      const int f = d.type == Diag2D ? 2 : 3;
      if (dim > f && allowed) {
        pending = true;
        break;
      }
      if (dim == f)
        pending = false;
      Curve *c =
          d.AddCurveFromArrays(&set->X, &set->Y, dim == 3 ? &set->Z : nullptr, 1, false, false);
      if (!c) {
        e->flags &= ~PsSelected;
        --curves;
        continue;
      }
      const uint32_t index = selection_.index;
      if (c->data)
        c->data->dataSetIndex = static_cast<int32_t>(index);
      // Addresses of the X arrays in curve order; CurvesStale compares them before each drawing to
      // notice sets that were removed or exchanged.
      curveArrays_.push_back(&set->X);
      c->ApplyLayout(*set);
      c->SetLegendText(LegendTextOf(*set, index).c_str(), 2);
      // In the top view a 3D set is drawn by its contours, so its ordinary draw mode is switched
      // off; ApplyEntries keeps to the same rule.
      if (d.type == DiagTopView && dim == 3) {
        c->SetContourDefaults(0);
        c->SetDrawMode(0, false);
      }
      if (set->flags & DsChanged)
        repaint = true;
    }
    if (curves > 0 && pending) {
      SetDiagramType(true);
      ModifyFlags(ViewDefaultLayout, false);
      repaint = true;
      pending = allowed;
      // The second pass fills the list from the start; entries left from the first would make it
      // longer than the row of curves.
      curveArrays_.clear();
      again = true;
    }
  }
  selection_.MoveTo(saved);
  if (d.curveCount > 0) {
    if (!(Flags() & DiagFixedLimits))
      AutoScale(false);
    // With the automatic legend a single curve gets none, since the window title already names its
    // set.
    if (Flags() & DiagAutoLegend)
      d.ShowLegend(d.curveCount > 1 ? 1 : 0);
  }
  ApplyEntries();
  UpdateTitle(false);
  SetOutputStopped(d.curveCount <= 0);
  if (repaint)
    Invalidate(true);
}

// Compares addresses, not contents: true when the number of curves differs, a curve's set is gone,
// or its index now leads to another set's arrays.
bool DataWindow::CurvesStale() {
  Diagram &d = GetDiagram();
  if (static_cast<size_t>(d.curveCount) != curveArrays_.size())
    return true;
  size_t i = 0;
  for (Curve *c = d.curves; c; c = c->next, ++i) {
    const BrelixData *set = client_.DataSet(c->DataSetIndex());
    if (!set || &set->X != curveArrays_[i])
      return true;
  }
  return false;
}

// Restyles the existing curves without making new ones, so it needs curves that match the
// selection; after a change of the shown sets Rebuild has to run instead.
void DataWindow::ApplyEntries() {
  Diagram &d = GetDiagram();
  const uint32_t saved = selection_.index;
  const bool own = Flags() & ViewOwnSettings;
  int i = 0;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next()) {
    const PlotEntry e = *selection_.CurrentEntry();
    if (!(e.flags & PsSelected) || GetPlotDim(*set) < 2)
      continue;
    // The number advances for each entry that passes the test, even if no curve is found, so later
    // entries still meet their own curve.
    Curve *c = d.GetCurve(i++);
    if (!c)
      continue;
    // Labels are taken from the set unless the view has own settings; in that case the curve's
    // labels are just switched on or off.
    if ((e.flags & PsDataLabels) && set->DataLabels() && !own)
      c->SetDataLabels(*set->DataLabels());
    else if ((e.flags & PsDataLabels) || c->GetDataLabels())
      c->EnableDataLabels(e.flags & PsDataLabels);
    const bool line = e.flags & PsLine;
    c->ShowLine(line);
    c->SetDrawMode(line && d.type != DiagTopView ? 3 : 0, true);
    // The sign carries the visibility and the amount the shape. A stored -2 with symbols on
    // becomes 2; a stored 0 falls back to 4, and with symbols off becomes -4, so the shape is kept
    // for later.
    int16_t symbol = static_cast<int16_t>(std::abs(set->symbol));
    if (symbol == 0)
      symbol = 4;
    c->SetSymbol(static_cast<int16_t>((e.flags & PsSymbols) ? symbol : -symbol), 0);
    c->SetColorRecord(set->colors);
    // Must follow SetColorRecord, which brings the set's own colour index; the entry's colour can
    // differ with own settings.
    c->SetColor(static_cast<int16_t>(e.color));
  }
  selection_.MoveTo(saved);
}

// ---- titles -------------------------------------------------------------------------------------

bool DataWindow::ComposeTitle(bool force, std::string &out) {
  // Builds the title from the user template or the standard text and a list of the shown sets.
  // Runs are shortened: indexes 0, 1, 2, 4, 6 and 7 give "D1 - D3, D5, D7, D8". False means that
  // the caption should be left as it is.
  std::string head, tail;
  if (Flags() & ViewUserTitle) {
    // The template is copied up to its end only, "%%" becoming "%".
    const std::string_view t(titleTemplate_, strnlen(titleTemplate_, sizeof titleTemplate_));
    // The first "%s" splits the template; text after it goes to the tail. "A %s 5%%" gives the
    // head "A " and the tail " 5%". A second "%s" is copied as plain text.
    bool placeholder = false;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '%' && i + 1 < t.size() && t[i + 1] == '%') {
        (placeholder ? tail : head) += '%';
        ++i;
      } else if (!placeholder && t[i] == '%' && i + 1 < t.size() && t[i + 1] == 's') {
        placeholder = true;
        ++i;
      } else {
        (placeholder ? tail : head) += t[i];
      }
    }
    // Nothing in such a title depends on the sets, so it is handed out only when forced, that is
    // when the template itself is new.
    if (!placeholder) {
      if (!force)
        return false;
      out = head;
      return true;
    }
  } else {
    head = "Datenansicht ";
  }
  std::string text = head;
  int listed = 0;
  int single = -1;
  int runStart = -1, runEnd = -1;
  auto flush = [&text, &runStart, &runEnd]() {
    // Closes the current run. A run of one was written when it began; two neighbours are joined by
    // a comma and longer runs by a dash.
    if (runStart < 0 || runEnd == runStart)
      return;
    // Stops the list from growing with hundreds of sets; the tail is still added after it.
    if (text.size() >= kCaptionRoom)
      return;
    text += (runEnd == runStart + 1 ? ", D" : " - D") + std::to_string(runEnd + 1);
  };
  const uint32_t saved = selection_.index;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next()) {
    if (!(selection_.CurrentEntry()->flags & PsSelected) || GetPlotDim(*set) < 2)
      continue;
    const int i = static_cast<int>(selection_.index);
    ++listed;
    single = i;
    if (runStart >= 0 && i == runEnd + 1) {
      runEnd = i;
      continue;
    }
    flush();
    if (text.size() < kCaptionRoom)
      text += (runStart < 0 ? "D" : ", D") + std::to_string(i + 1);
    runStart = runEnd = i;
  }
  flush();
  selection_.MoveTo(saved);
  // A single set is also named by its comment. Line breaks are removed because a caption has one
  // line.
  if (listed == 1) {
    const BrelixData *set = client_.DataSet(single);
    if (set && set->comment[0]) {
      text += ": ";
      text += set->comment;
      std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    }
  }
  out = text + tail;
  return true;
}

bool DataWindow::UpdateTitle(bool force) {
  std::string text;
  if (!ComposeTitle(force, text))
    return false;
  if (Window *frame = GetParent())
    frame->SetCaption(text);
  return true;
}

void DataWindow::SetUserTitle(const char *text) {
  // An empty or null text switches back to the automatic title and leaves the stored template in
  // place.
  if (text && *text) {
    ModifyFlags(ViewUserTitle, true);
    std::string t = text;
    // One byte is kept back for the terminator that the copy below includes.
    CutUtf8(t, kTitleTemplateRoom - 1);
    std::memcpy(titleTemplate_, t.c_str(), t.size() + 1);
    // Forced, because a template without "%s" would otherwise not reach the caption.
    UpdateTitle(true);
  } else {
    if (Flags() & ViewUserTitle)
      ModifyFlags(ViewUserTitle, false);
    UpdateTitle(false);
  }
  TellFrame();
}

// Fills the template only. Whether it is used depends on ViewUserTitle, which returns with the
// stored flags.
void DataWindow::RestoreTitleTemplate(const char *text) {
  std::string t = text ? text : "";
  CutUtf8(t, kTitleTemplateRoom - 1);
  std::memcpy(titleTemplate_, t.c_str(), t.size() + 1);
}

// ---- diagram type -------------------------------------------------------------------------------

int DataWindow::TargetType(int command) {
  // The three explicit commands map directly. The automatic one gives 3D as soon as one selected
  // set has three dimensions, else 2D, also for an empty selection.
  switch (command) {
  case ViewType2D:
    return Diag2D;
  case ViewType3D:
    return Diag3D;
  case ViewTypeContour:
    return DiagTopView;
  default:
    break;
  }
  const uint32_t saved = selection_.index;
  int type = Diag2D;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next())
    if ((selection_.CurrentEntry()->flags & PsSelected) && GetPlotDim(*set) == 3) {
      type = Diag3D;
      break;
    }
  selection_.MoveTo(saved);
  return type;
}

// If the diagram has another type than the command asks for, the command is changed to name the
// type in place. An automatic view with 2D sets whose diagram is 3D thus becomes an explicit 3D
// view. The result is the target worked out before that change.
int DataWindow::SyncTypeCommand() {
  const int target = TargetType(typeCommand_);
  const int type = GetDiagram().type;
  if (type != target)
    typeCommand_ = type == Diag3D ? ViewType3D : type == DiagTopView ? ViewTypeContour : ViewType2D;
  return target;
}

// Makes no curves: Rebuild and SetupWindow, which call it, add them afterwards. Without force an
// unchanged type ends it early, and the axes stay.
bool DataWindow::SetDiagramType(bool force) {
  const int target = TargetType(typeCommand_);
  const int old = GetDiagram().type;
  if (!force && target == old)
    return false;
  int codes[3];
  // Read before the base class changes the type, since the axes asked here belong to the old
  // diagram.
  for (int k = 0; k < 3; ++k)
    codes[k] = GetAxisTypeCode(k, 0);
  DiagPrnWin::SetDiagramType(target);
  curveArrays_.clear();
  // The values lie on axis 1 in 2D but on axis 2 otherwise, so the codes trade places when 2D is
  // entered or left. Codes 0, 1, 0 of a 2D diagram become 0, 0, 1, and axis 2 receives the type.
  if (target != old && (target == Diag2D || old == Diag2D))
    std::swap(codes[1], codes[2]);
  const int axes = target == Diag2D ? 2 : 3;
  for (int k = 0; k < axes; ++k)
    if (codes[k] > 0)
      DiagPrnWin::SetAxisType(k, 0, 1);
  if (target == Diag2D)
    for (int k = 0; k < 2; ++k)
      if (Axis *a = GetDiagram().GetAxis(k, 0))
        a->grid0 = -0.01;
  TellFrame();
  return true;
}

// ---- entries ------------------------------------------------------------------------------------

int DataWindow::ShownIndex(int n) {
  // Translates a curve number into a data-set index, the reverse of the counting in ApplyEntries.
  // With sets 0, 3 and 5 shown, 1 gives 3. The decrement stands last in the condition so that only
  // matching sets are counted; too large or negative numbers give -1.
  const uint32_t saved = selection_.index;
  int found = -1;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next())
    if ((selection_.CurrentEntry()->flags & PsSelected) && GetPlotDim(*set) >= 2 && n-- == 0) {
      found = static_cast<int>(selection_.index);
      break;
    }
  selection_.MoveTo(saved);
  return found;
}

// On success the cursor is deliberately left on the marked curve's set, and ToggleEntryFlag goes
// on from there.
bool DataWindow::LocateMarkedCurve() {
  ElementRef r;
  if (!MarkedElement(r) || r.kind != ElemCurve)
    return false;
  const int index = ShownIndex(static_cast<int>(r.index));
  return index >= 0 && selection_.MoveTo(static_cast<uint32_t>(index));
}

int DataWindow::SelectDataSets(const int32_t *indexes, int count, int code) {
  // 1012 replaces the selection, so it is emptied first; with an empty or null list nothing stays
  // shown. 1010 adds and 1011 removes.
  if (code == 1012)
    selection_.SetFlagOnAll(PsSelected, false);
  int counted = 0;
  for (int k = 0; indexes && k < count; ++k) {
    const int32_t i = indexes[k];
    const BrelixData *set = client_.DataSet(i);
    if (!set || GetPlotDim(*set) == 0)
      continue;
    // Counts the valid indexes given, not the entries changed: a repeated index, or one already
    // shown, counts again.
    ++counted;
    if (code == 1011) {
      if (selection_.MoveTo(static_cast<uint32_t>(i)))
        selection_.CurrentEntry()->flags &= ~PsSelected;
    } else {
      ShowEntry(static_cast<uint32_t>(i));
    }
  }
  TellFrame();
  Rebuild();
  Invalidate(true);
  return counted;
}

// Takes over a selection made elsewhere. With own settings the look is stored in this view's
// entries; without them it is written to the data sets, and so reaches the other views.
void DataWindow::ApplySelection(PlotSelection &chosen, const ColorPalette &palette, bool own) {
  ModifyFlags(ViewOwnSettings, own);
  if (own) {
    if (SetPalette(palette))
      Invalidate(true);
  } else {
    client_.SetClientPalette(palette);
  }
  // Has to come before the entries change, because the automatic target depends on which sets are
  // selected.
  SyncTypeCommand();
  // A copy, so that moving its cursor leaves the caller's selection where it was.
  PlotSelection source(chosen);
  bool shownChanged = false, layoutChanged = false;
  const uint32_t saved = selection_.index;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next()) {
    const uint32_t i = selection_.index;
    if (!source.MoveTo(i))
      break;
    PlotEntry &mine = *selection_.CurrentEntry();
    const PlotEntry theirs = *source.CurrentEntry();
    if ((mine.flags ^ theirs.flags) & PsSelected)
      shownChanged = true;
    // Only the selection bit is taken over here; the look is compared further down and would
    // otherwise seem unchanged.
    mine.flags = static_cast<uint16_t>((mine.flags & ~PsSelected) | (theirs.flags & PsSelected));
    constexpr uint16_t kLook = PsLine | PsSymbols | PsDataLabels;
    if (own) {
      mine.flags = static_cast<uint16_t>((mine.flags & ~kLook) | (theirs.flags & kLook));
      mine.color = theirs.color;
      continue;
    }
    // Refreshed before the comparison, so that the choice is measured against the set's present
    // layout and not against an older copy in the entry.
    selection_.RefreshEntry();
    if (((mine.flags ^ theirs.flags) & kLook) || mine.color != theirs.color) {
      layoutChanged = true;
      set->ShowLine(theirs.flags & PsLine);
      set->ShowSymbols(theirs.flags & PsSymbols);
      set->EnableDataLabels(theirs.flags & PsDataLabels);
      set->colors.colorIndex = static_cast<int16_t>(theirs.color);
      selection_.RefreshEntry();
    }
  }
  selection_.MoveTo(saved);
  TellFrame();
  // Stopping the output makes the branches below rebuild; a restyle alone cannot add or remove
  // curves.
  if (shownChanged)
    SetOutputStopped(true);
  if (own) {
    if (OutputStopped())
      Rebuild();
    else
      ApplyEntries();
  } else if (layoutChanged) {
    // The notice restyles every view, this one included.
    client_.SelectDataSetInViews(-1);
    if (OutputStopped())
      Rebuild();
  } else {
    const bool differed = selection_.SyncWithLayouts(!OutputStopped());
    if (OutputStopped())
      Rebuild();
    else if (differed)
      ApplyEntries();
  }
  Invalidate(true);
}

void DataWindow::ToggleOwnSettings() {
  if (!(Flags() & ViewOwnSettings)) {
    // Switching on needs no restyling: the entries already hold the look on display and from now
    // on simply stop following the sets.
    ModifyFlags(ViewOwnSettings, true);
    TellFrame();
    return;
  }
  const std::string caption = CaptionSource();
  if (GetPrompter().MessageBox(this,
                               "Alle lokalen Einstellungen zur Kurvendarstellung "
                               "überschreiben?",
                               caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Cleared before the sync, so that entries and flag agree when the curves are rebuilt or
  // restyled from the sets' layouts.
  ModifyFlags(ViewOwnSettings, false);
  const bool differed = selection_.SyncWithLayouts(true);
  if (OutputStopped())
    Rebuild();
  else if (differed)
    ApplyEntries();
  Invalidate(true);
  TellFrame();
}

// Returns 0 if no text changed, else the number of shown sets. DataSetNotice tests for 1, the one
// case in which the title contains a comment.
int DataWindow::UpdateLegendTexts() {
  Diagram &d = GetDiagram();
  const uint32_t saved = selection_.index;
  bool any = false;
  int shown = 0;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next()) {
    if (!(selection_.CurrentEntry()->flags & PsSelected) || GetPlotDim(*set) < 2)
      continue;
    Curve *c = d.GetCurve(shown++);
    if (c && (set->flags & DsCommentChanged)) {
      c->SetLegendText(LegendTextOf(*set, selection_.index).c_str(), 2);
      any = true;
    }
  }
  selection_.MoveTo(saved);
  if (!any)
    return 0;
  if (d.legendShown)
    Invalidate(true);
  return shown;
}

void DataWindow::OnLayoutChanged(int n) {
  bool real = false;
  // A set's index concerns that set alone and is ignored unless it is shown here; a negative n
  // stands for all sets. With own settings the entry is not refreshed, since that would overwrite
  // the local look.
  if (n >= 0) {
    if (!selection_.MoveTo(static_cast<uint32_t>(n)) ||
        !(selection_.CurrentEntry()->flags & PsSelected) || !Plottable(static_cast<uint32_t>(n)))
      return;
    if (!(Flags() & ViewOwnSettings))
      selection_.RefreshEntry();
    real = true;
  } else if (Flags() & ViewOwnSettings) {
    real = true;
  } else {
    real = selection_.SyncWithLayouts(!OutputStopped());
  }
  if (OutputStopped())
    Rebuild();
  else if (real)
    ApplyEntries();
  Invalidate(true);
}

void DataWindow::ToggleEntryFlag(uint16_t bit) {
  if (!LocateMarkedCurve())
    return;
  const int index = static_cast<int>(selection_.index);
  PlotEntry &e = *selection_.CurrentEntry();
  if (Flags() & ViewOwnSettings) {
    // With own settings the change stays in this view. Otherwise it goes to the data set, and the
    // client's notice brings it back to this view and the others.
    e.flags ^= bit;
    OnLayoutChanged(index);
  } else {
    BrelixData *set = client_.DataSet(index);
    const bool on = !(e.flags & bit);
    if (bit == PsLine)
      set->ShowLine(on);
    else if (bit == PsSymbols)
      set->ShowSymbols(on);
    else
      set->EnableDataLabels(on);
    client_.SelectDataSetInViews(index);
  }
  TellFrame();
}

// Yes if each set with a mask bit is shown and, with option bit 2, no other set is. Without any
// flagged set and without that bit the answer is yes.
bool DataWindow::ShowsFlagged(uint32_t mask, int32_t options) {
  const uint32_t saved = selection_.index;
  bool yes = true;
  for (BrelixData *set = selection_.MoveTo(0); set && yes; set = selection_.Next()) {
    const bool shown = (selection_.CurrentEntry()->flags & PsSelected) && GetPlotDim(*set) >= 2;
    if (set->flags & mask)
      yes = shown;
    else if ((options & 2) && shown)
      yes = false;
  }
  selection_.MoveTo(saved);
  return yes;
}

void DataWindow::PlaceAutoLegend() {
  GetDiagram().SetLegendPosition(kAutoLegendPlace, kAutoLegendPlace, kAutoLegendBits);
}

void DataWindow::LegendToFreePosition() {
  if (!(Flags() & DiagAutoLegend))
    return;
  // Cleared first, and even if no place can be worked out, so that EvPaint no longer moves the
  // legend.
  ModifyFlags(DiagAutoLegend, false);
  Diagram &d = GetDiagram();
  PageRect r;
  if (!d.legendShown || (d.legendFlags & kAutoLegendBits) != kAutoLegendBits || !d.LegendRect(r) ||
      d.width <= 0 || d.height <= 0)
    return;
  // The place becomes a fraction of the diagram: x0 = 160 in a diagram at 10 with width 200 gives
  // 0.75. The test above excludes a division by zero.
  d.SetLegendPosition((r.x0 - d.x) / d.width, (r.y1 - d.y) / d.height, 0);
}

void DataWindow::NotifyChanged(int change) {
  // The low byte is the kind of change: 6 carries curve layouts back to the data sets, 12 carries
  // legend texts back as their comments, and 14 ends the automatic layout.
  const int kind = change & 0xFF;
  if (kind == 6 || kind == 12 || kind == 14) {
    Diagram &d = GetDiagram();
    const bool own = Flags() & ViewOwnSettings;
    bool layouts = false;
    if (kind == 12)
      LegendToFreePosition();
    if (kind == 14)
      ModifyFlags(DiagFixedLayout, true);
    const uint32_t saved = selection_.index;
    int i = 0;
    for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next()) {
      if (!(selection_.CurrentEntry()->flags & PsSelected) || GetPlotDim(*set) < 2)
        continue;
      const Curve *c = d.GetCurve(i++);
      if (!c)
        continue;
      // With own settings the sets keep their layout, so edited curves affect this view alone.
      if (kind == 6 && !own) {
        set->TakeFromCurve(*c);
        set->SetDataLabels(c->GetDataLabels());
        layouts = true;
      } else if (kind == 12) {
        const int index = static_cast<int>(selection_.index);
        if (client_.SetDataSetComment(index, c->legend))
          client_.SetDataSetModified(index, true);
      }
    }
    selection_.MoveTo(saved);
    if (layouts)
      client_.SelectDataSetInViews(-1);
    TellFrame();
  }
  if (!(Flags() & ViewOwnSettings))
    client_.SetClientPalette(Palette());
  DiagPrnWin::NotifyChanged(change);
}

// ---- notices of the client ----------------------------------------------------------------------

void DataWindow::DataSetNotice(ChildQuery &q) {
  // Lets the notices below skip work when none of the shown sets carries the flag; the walk ends
  // at the first hit.
  auto anyShownWith = [this](uint32_t flag) {
    const uint32_t saved = selection_.index;
    bool found = false;
    for (BrelixData *set = selection_.MoveTo(0); set && !found; set = selection_.Next())
      found = (selection_.CurrentEntry()->flags & PsSelected) && (set->flags & flag);
    selection_.MoveTo(saved);
    return found;
  };
  switch (q.code) {
  case kNoticeRepaint:
    Invalidate(true);
    break;
  case kNoticeSelection: // data changed
    if (!(Flags() & DiagFixedLimits) && anyShownWith(DsMarked))
      AutoScale(true);
    break;
  case kNoticeSelectionChanged: // data replaced
    SyncTypeCommand();
    if (anyShownWith(DsChanged)) {
      Rebuild();
      Invalidate(true);
    }
    break;
  case kNoticeLayout: // comments changed
    if (UpdateLegendTexts() == 1)
      UpdateTitle(false);
    break;
  case kNoticeArgument:
    // Set arg (-1: any) is about to change (1: its arrays may go) or has changed (0). A view
    // that does not show it draws on: nothing would rebuild it after the change.
    if (q.arg < 0 ? selection_.CountFlagged(PsSelected) > 0 : Shows(q.arg))
      SetOutputStopped(q.value != 0 || GetDiagram().curveCount <= 0);
    break;
  case kNoticeFindView:
    // The first matching view is kept, unless bit 1 of the argument lets later ones replace it.
    // Bit 2 of the same argument is read by ShowsFlagged.
    if (ShowsFlagged(static_cast<uint32_t>(q.value), q.arg) && (!q.result || (q.arg & 1)))
      q.result = dynamic_cast<DMDIChild *>(GetParent()); // the client reads a DMDIChild
    break;
  case kNoticePalette:
    if (!(Flags() & ViewOwnSettings) && q.ptr &&
        SetPalette(*static_cast<const ColorPalette *>(q.ptr)))
      Invalidate(true);
    break;
  case kNoticeSelectDataSet: // a set's curve layout changed
    if (!(Flags() & ViewOwnSettings))
      OnLayoutChanged(q.value);
    break;
  case kNoticeIndexShift:
    if (const auto *move = static_cast<const IndexMove *>(q.ptr)) {
      const bool moved =
          selection_.Rearranged(static_cast<uint32_t>(move->from), static_cast<uint32_t>(move->to),
                                static_cast<uint32_t>(move->count));
      // Running output is rebuilt even if no entry moved, because the curves store data-set
      // indexes that CurvesStale looks up.
      if (moved || !OutputStopped()) {
        selection_.SetFlagOnAll(PsRenumbered, false);
        Rebuild();
        Invalidate(true);
      }
    }
    break;
  default:
    break;
  }
}

// ---- painting -----------------------------------------------------------------------------------

void DataWindow::SetupWindow() {
  const bool wasStopped = createdStopped_;
  DiagPrnWin::SetupWindow();
  // A restored view has ViewDefaultLayout set and skips this, which keeps the diagram read from
  // the project.
  if (!(Flags() & ViewDefaultLayout))
    SetDiagramType(true);
  DragAcceptFiles(*this, true);
  Rebuild();
  // Rebuild stops the output when there are no curves; it is released here, so a new view paints
  // its empty diagram too.
  SetOutputStopped(false);
  // Posted rather than called, so the selection command runs after the window's creation has
  // finished.
  if (wasStopped)
    PostMessage(WM_COMMAND, CommandWParam(kCmViewSelect), 0);
}

LResult DataWindow::EvPaint(const Message &m) {
  PaintDC *dc = PaintDCOf(m);
  // An output DC already in place means that drawing is under way; a nested paint would replace it
  // and then clear it.
  if (!dc || OutputDC())
    return 0;
  // A set that went since the last rebuild must not be drawn from its freed arrays; the
  // rebuild (which may report a scaling error) follows the paint.
  if (!OutputStopped() && CurvesStale()) {
    SetOutputStopped(true);
    PostMessage(kMsgRebuildView, 0, 0);
  }
  SetOutputDC(dc);
  const int saved = dc->SaveDC();
  if (MapPage(GetClientRect()) && !OutputStopped()) {
    Diagram &d = GetDiagram();
    // Without a layout dialog of the view's own the automatic layout is applied on every paint.
    if (!(Flags() & DiagFixedLayout)) {
      // Set after each automatic layout, so the flag tells whether the present layout is the
      // default one.
      DefaultLayout(d, 0, 0);
      ModifyFlags(ViewDefaultLayout, true);
      if (Flags() & DiagAutoLegend)
        PlaceAutoLegend();
    }
    const DrawError &e = d.Paint(this, 0, 0);
    ReleaseObjects();
    // No box from inside the paint: it would paint again under it. Severe errors stop the
    // display; lighter ones are shown once per rebuild.
    if (e.severity >= DrawErrFailure) {
      SetOutputStopped(true);
      pendingError_ = e.Text();
      pendingSeverity_ = e.severity;
    } else if (e.severity > DrawErrNone && !warnedSinceRebuild_) {
      warnedSinceRebuild_ = true;
      pendingError_ = e.Text();
      pendingSeverity_ = e.severity;
    }
    // At most one message is on its way. If posting fails, errorPosted_ stays false and the next
    // paint tries again with the text still stored.
    if (!pendingError_.empty() && !errorPosted_)
      errorPosted_ = PostMessage(kMsgShowDrawError, 0, 0);
  }
  ReleaseObjects();
  dc->RestoreDC(saved);
  // Needed on the way out: with a DC left here, the test at the start would turn away the
  // following paints.
  SetOutputDC(nullptr);
  DrawMarkOutline(false);
  return 0;
}

LResult DataWindow::EvRebuild(WParam, LParam) {
  Rebuild();
  Invalidate(true);
  return 0;
}

LResult DataWindow::EvShowDrawError(WParam, LParam) {
  // Flag and text are reset before the box opens, because the window can be painted while it is
  // up; an error found then is stored and posted anew instead of being lost.
  errorPosted_ = false;
  const std::string text = std::move(pendingError_);
  pendingError_.clear();
  if (text.empty())
    return 0;
  ++shownErrors_;
  if (pendingSeverity_ >= DrawErrFailure)
    ReportError(this, text.c_str(), kStoppedCaption);
  else
    GetPrompter().MessageBox(this, text, kWarningCaption, MB_OK | MB_ICONWARNING);
  return 0;
}
