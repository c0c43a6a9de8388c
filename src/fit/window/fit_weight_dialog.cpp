/*
 * Edits a private copy of the fit weights, working_, whose memory is handed to the grid. Filling,
 * fetching and computing write into that copy, and the frame's weights change only when CanClose
 * hands over the result. With a method other than individual, just the method number is handed
 * over. reference_ remembers the individual weights the dialog found, so that CanClose can ask
 * before overwriting something that changed meanwhile. The formula text lives in FitFrame and
 * outlasts the dialog.
 */
#include "fit/window/fit_weight_dialog.h"

#include "base/array/dset_views.h"
#include "base/datafile/curve_data.h"
#include "base/text/any_error.h"
#include "datasets/grid/dbl_grid.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_values.h"
#include "fit/window/res/fit_window_resources.h"
#include "platform/controls/button.h"
#include "platform/paint.h"
#include "script/script_context.h"
#include "script/script_run.h"
#include "ui/dialog/client_request.h"
#include "ui/edit/txt_edit.h"
#include "ui/progress/msg_box.h"

#include <cmath>
#include <exception>

using namespace platform;

namespace {

constexpr const char *kShapeMismatch = "Die Form der Daten passt nicht zu den Fit-Daten!";
constexpr const char *kShapeChanged =
    "Die Form der Fitdaten wurde geändert und passt nicht mehr zu den Gewichten!\n"
    "                    Trotzdem beenden? (Die Gewichte gehen dabei verloren!)";
constexpr const char *kReplaced = "Die Fitdaten oder -einstellungen wurden geändert: Die (neuen) "
                                  "Gewichte trotzdem übernehmen?)";
constexpr const char *kRangeChanged =
    "Der Ausschnitt der Fitdaten wurde geändert!\nSollen die Gewichte auf den neuen Ausschnitt "
    "übertragen werden?)";
constexpr const char *kTakeOverCaption = "Fitgewichte übernehmen:";
constexpr int kFormulaRoom = 1024;
const HelpIdPair kHelp[] = {{0, 0}};
const char *const kFormulaNames[3] = {"FX", "FY", "FW"};
constexpr int kMethodIds[4] = {kFitWeightEqualId, kFitWeightInverseId, kFitWeightExpId,
                               kFitWeightIndividualId};

} // namespace

FitWeightDialog::FitWeightDialog(FitFrame &frame)
    : HDialog(&frame, DialogInfo{kFitWeightDialogHelp, kFitWeightDialogId, nullptr, kHelp}),
      frame_(frame) {
  RegisterFitWindowResources();
  Arry &weights = frame.Weights();
  const int16_t mode = frame.Block().weightMode;
  if (SameViewShape(weights, frame.DataY())) {
    working_ = Arry(weights, ArrDouble, 0);
    // The sign only tells whether UpdateWeights has prepared the weights, so both count as
    // individual. Sharing the block lets CanClose see through SameData whether the frame still
    // uses it.
    if (mode == FitWeightIndividual || mode == -FitWeightIndividual)
      reference_ = Arry(weights, ArrDouble, Arry::CopyShare);
  } else {
    // Without weights that match, the copy takes Y's shape and starts at 1 throughout.
    working_ = Arry(frame.DataY(), ArrDouble, 0);
    for (uint32_t i = 0; i < working_.Count(); ++i)
      ViewValue(working_, i) = 1;
  }
  // The grid works on working_'s own memory, so a change of that block has to reach it through
  // RedrawGrid.
  grid_ = new DblGrid(this, kFitWeightGridId, reinterpret_cast<double *>(working_.Data()), 1,
                      static_cast<int>(working_.Count()), false, " Gw. %1d ", " %1d ");
  grid_->SetPrecision(6);
  formula_ = new TxtEdit(this, kFitWeightFormulaId, kFormulaRoom);
}

FitWeightDialog::~FitWeightDialog() = default;

void FitWeightDialog::SetupWindow() {
  grid_->MoveWindow(MapDialogRect(DluRect(kFitWeightGridRect[0], kFitWeightGridRect[1],
                                          kFitWeightGridRect[2], kFitWeightGridRect[3])),
                    false);
  HDialog::SetupWindow();
  SetCaption(GetCaption());
  formula_->SetText(FitFrame::WeightFormula());
  // A prepared mode is negative: -2 checks button 2.
  const int method = std::min<int>(std::abs(frame_.Block().weightMode), 3);
  for (int i = 0; i < 4; ++i)
    CheckDlgButton(*this, kMethodIds[i], i == method ? BST_CHECKED : BST_UNCHECKED);
  EnableControls();
}

int FitWeightDialog::Method() {
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(*this, kMethodIds[i]) == BST_CHECKED)
      return i;
  return 0;
}

// Fetching, computing and typing need the individual method; filling needs one of the others.
// Filled values stay in working_, so they can serve as a start for editing after switching to
// individual.
void FitWeightDialog::EnableControls() {
  const bool individual = Method() == FitWeightIndividual;
  for (int id :
       {kFitWeightFromSetId, kFitWeightFromClipId, kFitWeightComputeId, kFitWeightFormulaId})
    EnableDlgItem(*this, id, individual);
  grid_->Enable(individual);
  EnableDlgItem(*this, kFitWeightFillId, !individual);
}

void FitWeightDialog::OnRadio() { EnableControls(); }

void FitWeightDialog::RedrawGrid() {
  // The working weights keep their block (values are assigned into it); a new one is shown anew.
  if (grid_->Data() != reinterpret_cast<const double *>(working_.Data()))
    grid_->SetArray(reinterpret_cast<double *>(working_.Data()), 1,
                    static_cast<int>(working_.Count()), false, " Gw. %1d ", " %1d ");
  else
    InvalidateRect(*grid_);
}

// Uses the formulas of UpdateWeights: for the inverse method Y = -4 gives 0.25, and Y = 0 gives
// 100 in place of a division by zero.
void FitWeightDialog::OnFill() {
  const int method = Method();
  const uint32_t n = working_.Count();
  const Arry &y = frame_.DataY();
  for (uint32_t i = 0; i < n && i < y.Count(); ++i) {
    const double a = std::fabs(ViewValue(y, i));
    ViewValue(working_, i) = method == FitWeightInverse ? (a == 0 ? 100.0 : 1.0 / a)
                             : method == FitWeightExp   ? std::exp(-a)
                                                        : 1.0;
  }
  RedrawGrid();
}

void FitWeightDialog::OnFetch(int mode) {
  CurveData fetched;
  NewStr name;
  const char *error = FetchTransferData(this, fetched, name, mode);
  if (error) {
    // A zero-length text ends the fetch without a box.
    if (*error)
      ErrorBox(this, error);
    return;
  }
  // Bit i is set when fetched array i exists and has the shape of the working weights.
  int mask = 0;
  for (int i = 0; i < 3; ++i)
    if (fetched.arrays[i] && SameViewShape(*fetched.arrays[i], working_))
      mask |= 1 << i;
  if (!mask) {
    ErrorBox(this, kShapeMismatch);
    return;
  }
  // A single match is taken without asking: mask 4 gives field 2, while mask 5 leaves -1 and asks
  // the user.
  int field = -1;
  for (int i = 0; i < 3; ++i)
    if (mask == (1 << i))
      field = i;
  if (field < 0)
    field = AskDataField(this, mask, 1);
  if (field < 0 || !(mask & (1 << field)))
    return;
  TakeValues(*fetched.arrays[field]);
}

void FitWeightDialog::TakeValues(const Arry &values) {
  try {
    working_.SetValues(values);
  } catch (const AnyError &e) {
    ErrorBox(this, e.GetText());
    return;
  } catch (const std::exception &e) {
    ErrorBox(this, e.what());
    return;
  }
  RedrawGrid();
}

void FitWeightDialog::OnCompute() {
  std::string text = formula_->GetText();
  // Stored before the evaluation, so a formula with an error is kept as well.
  FitFrame::WeightFormula() = text;
  d2DSet set;
  // The formula reads X, Y and the current working weights. Its result goes to a separate array,
  // and working_ is assigned only after the evaluation succeeded.
  set.SetArrays(&frame_.DataX(), &frame_.DataY(), &working_, Arry::CopyShare);
  ScriptEnv env;
  env.BindSets(1, &set, 3, kFormulaNames);
  Arry result;
  if (const char *error = EvalTextExpression(text.c_str(), &env, &result, 1)) {
    ErrorBox(this, error);
    return;
  }
  TakeValues(result);
}

bool FitWeightDialog::AskTakeOver(const char *text) {
  return MsgBoxCentered(this, text, kTakeOverCaption, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

bool FitWeightDialog::CanClose() {
  FitFrame::WeightFormula() = formula_->GetText();
  const int method = Method();
  if (method == FitWeightIndividual) {
    // Pending cell edits must be committed before working_ is compared and handed over; a refusal
    // keeps the dialog open.
    if (!grid_->CommitEdits())
      return false;
    const Arry &y = frame_.DataY();
    const Arry &weights = frame_.Weights();
    bool rangeChanged = false;
    // Without a reference, because the dialog found no matching individual weights, there is no
    // old range to compare.
    if (reference_.Data())
      for (int d = 0; d < y.Rank() && d < reference_.Rank(); ++d) {
        ArryDimInfo a, b;
        y.GetDimInfo(d, a);
        reference_.GetDimInfo(d, b);
        rangeChanged |= a.start != b.start || a.count != b.count;
      }
    // At most one question is asked. If Y's range moved from elements 0-9 to 5-14 and the frame
    // still has the same weights, the shapes match and only the range question applies.
    if (!SameViewShape(working_, y)) {
      if (!AskTakeOver(kShapeChanged))
        return false;
    } else if (reference_.Data() && !reference_.SameData(weights)) {
      if (!AskTakeOver(kReplaced))
        return false;
    } else if (rangeChanged && !AskTakeOver(kRangeChanged)) {
      return false;
    }
    // Agreeing to the shape question leads to mode 0, which discards the weights.
    if (SameViewShape(working_, y))
      frame_.SetIndividualWeights(working_);
    else
      frame_.SetWeightMode(0);
  } else {
    // A method above 0 is stored as a positive mode, so UpdateWeights computes the weights on its
    // next call.
    frame_.SetWeightMode(method);
  }
  frame_.MarkModelChanged();
  return HDialog::CanClose();
}

std::optional<LResult> FitWeightDialog::Respond(const Message &m) {
  static const ResponseTable<FitWeightDialog> table{
      OnCommand(kFitWeightEqualId, &FitWeightDialog::OnRadio),
      OnCommand(kFitWeightInverseId, &FitWeightDialog::OnRadio),
      OnCommand(kFitWeightExpId, &FitWeightDialog::OnRadio),
      OnCommand(kFitWeightIndividualId, &FitWeightDialog::OnRadio),
      OnCommand(kFitWeightFillId, &FitWeightDialog::OnFill),
      OnCommand(kFitWeightFromClipId, &FitWeightDialog::OnFetchClipboard),
      OnCommand(kFitWeightFromSetId, &FitWeightDialog::OnFetchDataSet),
      OnCommand(kFitWeightComputeId, &FitWeightDialog::OnCompute),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
