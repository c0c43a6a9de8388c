/*
 * Lets the user choose the grid of the model curve, with one signed number as the mode: 0 at the
 * data points, negative for automatic, positive for a number of points. ShowValues loads this
 * state from the frame into the members and controls, and CanClose takes the user's choice back
 * into mode_. OK leaves building the grid to whoever reads ChosenMode, while Apply runs the same
 * check and then builds the grid itself.
 */
#include "fit/window/fit_range_dialog.h"

#include "fit/window/fit_frame.h"
#include "fit/window/res/fit_window_resources.h"
#include "platform/controls/button.h"
#include "ui/edit/typed_edit.h"

using namespace platform;

namespace {

const HelpIdPair kHelp[] = {{0, 0}};

} // namespace

FitRangeDialog::FitRangeDialog(FitFrame &frame)
    : HDialog(&frame, DialogInfo{kFitRangeDialogHelp, kFitRangeDialogId, nullptr, kHelp}),
      frame_(frame) {
  RegisterFitWindowResources();
  // The edits are tied to the members: Refresh shows the member's value and Commit checks the
  // input and stores it. The count must lie between 1 and kMostSimulationPoints.
  countEdit_ = new ASTEdit(this, kFitRangeCountId, &count_, 1, kMostSimulationPoints);
  lowerEdit_ = new DblEdit(this, kFitRangeLowerId, &lower_);
  upperEdit_ = new DblEdit(this, kFitRangeUpperId, &upper_);
  lowerEdit_->precision = 6;
  upperEdit_->precision = 6;
}

void FitRangeDialog::SetupWindow() {
  HDialog::SetupWindow();
  ShowValues();
}

void FitRangeDialog::ShowValues() {
  const FitFrameBlock &b = frame_.Block();
  mode_ = b.simulationMode;
  lower_ = b.simulationLower;
  upper_ = b.simulationUpper;
  // The count is taken from the grid in use, so it also shows how many points the automatic mode
  // or the data gave.
  count_ = frame_.ModelX().Count();
  countEdit_->Refresh();
  lowerEdit_->Refresh();
  upperEdit_->Refresh();
  const int button = mode_ < 0   ? kFitRangeAutoId
                     : mode_ > 0 ? kFitRangeDefineId
                                 : kFitRangeAtDataId;
  for (int id : {kFitRangeAtDataId, kFitRangeAutoId, kFitRangeDefineId})
    CheckDlgButton(*this, id, id == button ? BST_CHECKED : BST_UNCHECKED);
  EnableEdits();
}

int FitRangeDialog::SelectedButton() {
  for (int id : {kFitRangeAtDataId, kFitRangeAutoId, kFitRangeDefineId})
    if (IsDlgButtonChecked(*this, id) == BST_CHECKED)
      return id;
  return kFitRangeAtDataId;
}

void FitRangeDialog::EnableEdits() {
  const bool define = SelectedButton() == kFitRangeDefineId;
  for (int id : {kFitRangeCountId, kFitRangeLowerId, kFitRangeUpperId})
    EnableDlgItem(*this, id, define);
}

void FitRangeDialog::OnRadio() { EnableEdits(); }

bool FitRangeDialog::TakeDefined() {
  // Nothing reaches the frame until all three edits have accepted their input, so a bad upper
  // bound does not leave a new lower one behind.
  if (!countEdit_->Commit() || !lowerEdit_->Commit() || !upperEdit_->Commit())
    return false;
  // The count itself is the mode: 200 points give mode 200. As the edit allows no count below 1,
  // it cannot be mistaken for one of the other two modes.
  mode_ = static_cast<int32_t>(count_);
  FitFrameBlock &b = frame_.Block();
  b.simulationLower = lower_;
  b.simulationUpper = upper_;
  return true;
}

bool FitRangeDialog::CanClose() {
  switch (SelectedButton()) {
  case kFitRangeAutoId:
    mode_ = kSimAuto;
    break;
  case kFitRangeDefineId:
    if (!TakeDefined())
      return false;
    break;
  default:
    mode_ = kSimAtData;
    break;
  }
  return HDialog::CanClose();
}

void FitRangeDialog::OnApply() {
  if (!CanClose())
    return;
  // TakeDefined has already put the bounds in the frame's block, and the grid is built from them.
  // ShowValues then reads everything back, so the dialog shows what the frame really holds.
  frame_.BuildSimulationGrid(mode_);
  frame_.MarkModified();
  ShowValues();
}

std::optional<LResult> FitRangeDialog::Respond(const Message &m) {
  static const ResponseTable<FitRangeDialog> table{
      OnCommand(kFitRangeAtDataId, &FitRangeDialog::OnRadio),
      OnCommand(kFitRangeAutoId, &FitRangeDialog::OnRadio),
      OnCommand(kFitRangeDefineId, &FitRangeDialog::OnRadio),
      OnCommand(kCmdApply, &FitRangeDialog::OnApply),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
