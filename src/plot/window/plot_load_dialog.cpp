/*
 * Lets the user decide which parts of a source go into which diagram and curve of a plot, and
 * supplies the axis and curve lists for element pickers. The choices travel through the caller's
 * PlotLoadOptions: SetupWindow shows them and CanClose writes them back. In between, a change of
 * kind refills the diagram list, and the diagram selected there determines the curve list. In both
 * lists an existing element has its index plus one as value, leaving 0 for a new one.
 */
#include "plot/window/plot_load_dialog.h"

#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/controls/button.h"
#include "platform/messages.h"
#include "platform/response_table.h"
#include "plot/props/element_pickers.h"
#include "plot/window/plot_hooks.h"
#include "plot/window/plot_window.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The kind buttons have consecutive ids in the order of the kind values, so kind 2 is button 2504;
// Kind() relies on it.
constexpr int kFirstKindId = 2502;
constexpr int kKinds = 4;
constexpr int kParts = 6;
constexpr char kNewDiagram[] = "<Neues Diagramm erzeugen>";
constexpr char kNewCurve[] = "<Neue Kurve>";

// Empties an index list for a refill by AddItem.
void Restart(IdxListBox &list) {
  list.ClearList();
  list.MakeSlots(0);
}

} // namespace

// ---- lists of axes and curves ------------------------------------------------------------------

AxisIList::AxisIList(Window *parent, int controlId, const Diagram &diagram, int preset)
    : IdxListBox(parent, controlId, preset, 0), diagram_(diagram) {}

// Returns 1 for an inserted axis, 0 for a gap and -1 when there is no such group or the insertion
// fails. Three indices make a group: a missing axis 4 gives 0 as long as group 1 exists.
int AxisIList::GenerateItem(int index) {
  const Axis *axis = diagram_.GetAxisById(index);
  if (!axis)
    return diagram_.HasGroup(index / 3) ? 0 : -1;
  std::string text = axis->name;
  if (axis->title[0])
    text += std::string(":  ") + axis->title;
  return InsertString(text, -1) >= 0 ? 1 : -1;
}

CurveList::CurveList(Window *parent, int controlId, const Diagram &diagram, int mode, int preset)
    : IdxListBox(parent, controlId, preset, 0), diagram_(diagram), mode_(mode) {}

int CurveList::GenerateItem(int index) {
  // Mode 1 adds one entry behind the last curve: with three curves, index 3 is the template.
  // Tested before the lookup, which would otherwise have to supply a curve for it.
  if (index == diagram_.curveCount && mode_ == 1)
    return InsertString("Kurvenvorlage", -1) >= 0 ? 1 : -1;
  const Curve *c = diagram_.GetCurve(index);
  if (!c)
    return -1;
  // Curves without a data set are passed over with 0 rather than -1, which stands for an index
  // without a curve.
  if (mode_ == 2 && c->DataSetIndex() < 0)
    return 0;
  std::string text;
  CurveLabel(text, diagram_, index, CurveLabelOrdinal);
  return InsertString(text, -1) >= 0 ? 1 : -1;
}

IdxListBox *AxisListGenerator::CreateList(HDialog &dialog) {
  return new AxisIList(&dialog, kListSelListId, diagram_, preset_);
}

IdxListBox *CurveListGenerator::CreateList(HDialog &dialog) {
  return new CurveList(&dialog, kListSelListId, diagram_, mode_, preset_);
}

// ---- the dialog --------------------------------------------------------------------------------

PlotLoadDialog::PlotLoadDialog(PlotWindow &plot, PlotLoadOptions &options, const char *source)
    : HDialog(&plot, DialogInfo{kPlotLoadHelp, RegisterPlotLoadResources(), nullptr, nullptr}), plot_(plot),
      options_(options), source_(source ? source : "") {
  diagrams_ = new IdxListBox(this, kPlotLoadDiagramListId);
  curves_ = new IdxListBox(this, kPlotLoadCurveListId);
}

std::optional<LResult> PlotLoadDialog::Respond(const Message &m) {
  using D = PlotLoadDialog;
  // Built once and shared by all instances, as it holds member pointers and no dialog. What it
  // doesn't match goes to HDialog.
  static const ResponseTable<D> table{
      OnCommand(2502, &D::KindChosen),
      OnCommand(2503, &D::KindChosen),
      OnCommand(2504, &D::KindChosen),
      OnCommand(2505, &D::KindChosen),
      OnCommand(2507, &D::PartsClicked),
      OnCommand(2510, &D::FillCurves),
      OnCommand(2511, &D::FillCurves),
      OnNotify(kPlotLoadDiagramListId, LBN_SELCHANGE, &D::FillCurves),
      OnCommand(kPlotLoadSkipId, &D::CmSkip),
      OnCommand(kPlotLoadInfoId, &D::CmInfo),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

void PlotLoadDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (plot_.Title()[0]) {
    char caption[160];
    std::snprintf(caption, sizeof caption, "Plotelemente laden in %s", plot_.Title());
    SetCaption(caption);
  }
  SetDlgItemText(*this, kPlotLoadSourceId, source_.c_str());
  const uint16_t offered = options_.PartsAvailable();
  // Parts the source does not offer are dropped: 5 wanted and 4 offered shows 4. If nothing
  // remains, the data-only part is ticked.
  uint16_t shown = options_.parts & offered;
  if (!shown)
    shown = PlotPartDataOnly;
  for (int i = 0; i < kParts; ++i)
    CheckDlgButton(*this, kPlotLoadFirstPartId + i, (shown >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
  for (int k = 0; k < kKinds; ++k)
    EnableDlgItem(*this, kFirstKindId + k, options_.KindAllowed(k));
  int kind = options_.kind;
  if (!options_.KindAllowed(kind))
    kind = PlotLoadParts;
  CheckRadioButton(*this, kFirstKindId, kFirstKindId + kKinds - 1, kFirstKindId + kind);
  CheckDlgButton(*this, kPlotLoadRememberId, options_.remembered ? BST_CHECKED : BST_UNCHECKED);
  EnableDlgItem(*this, kPlotLoadSkipId, options_.series > PlotSeriesNone);
  // Stays set until CmSkip or a successful CanClose clears it.
  options_.dialogOpen = 1;
  // Called directly to fill both lists and set the dependent controls for the first time; it reads
  // the buttons, so they must be set before.
  KindChosen();
}

int PlotLoadDialog::Kind() const {
  for (int k = 0; k < kKinds; ++k)
    if (IsDlgButtonChecked(const_cast<PlotLoadDialog &>(*this), kFirstKindId + k) == BST_CHECKED)
      return k;
  return PlotLoadParts;
}

// Box i stands for bit i, so boxes 0 and 2 ticked give 1 + 4 = 5. SetupWindow uses the same
// mapping.
uint16_t PlotLoadDialog::Parts() const {
  uint16_t parts = 0;
  for (int i = 0; i < kParts; ++i)
    if (IsDlgButtonChecked(const_cast<PlotLoadDialog &>(*this), kPlotLoadFirstPartId + i) ==
        BST_CHECKED)
      parts |= static_cast<uint16_t>(1u << i);
  return parts;
}

void PlotLoadDialog::KindChosen() {
  const int kind = Kind();
  const bool intoDiagram = kind == PlotLoadDiagrams || kind == PlotLoadParts;
  EnableDlgItem(*this, kPlotLoadDiagramListId, intoDiagram);
  const uint16_t offered = options_.PartsAvailable();
  for (int i = 0; i < kParts - 1; ++i)
    EnableDlgItem(*this, kPlotLoadFirstPartId + i, kind == PlotLoadParts && ((offered >> i) & 1));
  // Must precede FillCurves, which reads the diagram selected here.
  FillDiagrams();
  PartsClicked();
  EnableDlgItem(*this, kPlotLoadRememberId,
                intoDiagram &&
                    (options_.series == PlotSeriesFirst || options_.series == PlotSeriesConfirmed));
  FillCurves();
}

void PlotLoadDialog::FillDiagrams() {
  const int kind = Kind();
  // Read before the list is emptied, so that a change of kind keeps the user's diagram.
  const int previous = diagrams_->GetValue();
  Restart(*diagrams_);
  std::vector<std::string> names;
  plot_.ListDiagrams(names);
  for (size_t i = 0; i < names.size(); ++i)
    diagrams_->AddItem(names[i], static_cast<int>(i + 1));
  if (kind == PlotLoadDiagrams || kind == PlotLoadParts) {
    diagrams_->AddItem(kNewDiagram, 0);
    // A previous value of 0, the new diagram, counts as a choice too; only a negative one falls
    // back to the options. If the wanted diagram is not in the list, the first entry is selected.
    const int want = previous >= 0 ? previous : options_.targetDiagram;
    if (diagrams_->SelectValue(want) < 0)
      diagrams_->SetSelIndex(0);
  }
}

void PlotLoadDialog::FillCurves() {
  Restart(*curves_);
  const int diagram = diagrams_->GetValue();
  // For a new diagram or no selection d is null, and no existing curves are listed.
  if (const Diagram *d = diagram > 0 ? plot_.Diagrams().GetAt(diagram - 1) : nullptr) {
    for (int32_t i = 0; i < d->curveCount; ++i) {
      std::string text;
      CurveLabel(text, *d, i, CurveLabelOrdinal);
      curves_->AddItem(text, i + 1);
    }
  }
  // Curves are listed for the other kinds and parts as well, but then the list is disabled and has
  // no entry for a new curve.
  const bool pick = Kind() == PlotLoadParts && (Parts() & (PlotPartCurves | PlotPartDataOnly)) != 0;
  if (pick)
    curves_->AddItem(kNewCurve, 0);
  EnableDlgItem(*this, kPlotLoadCurveListId, pick);
  // The preset curve belongs to the preset diagram only; under another diagram the same number
  // would mean a different curve, so the first entry is taken.
  const int want = diagram == options_.targetDiagram ? options_.targetCurve : -1;
  if (want < 0 || curves_->SelectValue(want) < 0)
    curves_->SetSelIndex(0);
}

void PlotLoadDialog::PartsClicked() {
  const bool axes = Kind() == PlotLoadParts && (Parts() & PlotPartAxes) &&
                    (options_.PartsAvailable() & PlotPartAxes);
  EnableDlgItem(*this, kPlotLoadReplaceAxesId, axes);
}

// Leaves kind, parts and targets in the options alone; the skip id as dialog result tells the
// caller what happened.
void PlotLoadDialog::CmSkip() {
  options_.dialogOpen = 0;
  options_.remembered = 0;
  EndDialog(kPlotLoadSkipId);
}

void PlotLoadDialog::CmInfo() { ShowPlotFileInfo(this, source_.c_str(), "PlotWin", 3, nullptr); }

// The options are written only after the base class has agreed, so a refused close leaves them as
// they were.
bool PlotLoadDialog::CanClose() {
  if (!HDialog::CanClose())
    return false;
  options_.kind = static_cast<int16_t>(Kind());
  const int diagram = diagrams_->GetValue();
  // No selection (negative) and the entry for a new diagram both end up as 0.
  options_.targetDiagram = diagram > 0 ? diagram : 0;
  const int curve = curves_->GetValue();
  options_.targetCurve = curve > 0 ? curve : 0;
  options_.parts = Parts();
  options_.remembered = IsDlgButtonChecked(*this, kPlotLoadRememberId) == BST_CHECKED;
  // From the first confirmation on, the series counts as confirmed; KindChosen offers the remember
  // box in both states.
  if (options_.series == PlotSeriesFirst)
    options_.series = PlotSeriesConfirmed;
  options_.dialogOpen = 0;
  return true;
}

// The return value tells only how the dialog ended; the choices are in options, which the dialog
// changes in place.
int RunPlotLoadDialog(PlotWindow &plot, PlotLoadOptions &options, const char *source) {
  PlotLoadDialog dialog(plot, options, source);
  return dialog.RunModal();
}
