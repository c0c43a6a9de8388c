// The frame's side of the fit-parameter dialog and the fit run.

#include "fit/dialogs/fit_dialog.h"
#include "fit/dialogs/fit_run_data.h"
#include "fit/models/fit_model.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_window.h"

#include "base/text/any_error.h"
#include "ui/progress/msg_box.h"

using namespace platform;

namespace {
const char kNoDialog[] = "Kann Fit-Dialog nicht erzeugen!";
const char kFitError[] = "Fehler bei der Kurvenanpassung!";
const char kUnclear[] = "Ursache unklar";
} // namespace

bool FitFrame::ParameterDialogOpen() const {
  return parameterDialog_ && parameterDialog_->GetHandle() && parameterDialog_->Exists();
}

void FitFrame::OpenParameterDialog(bool showModelCurve, bool restoring) {
  if (ParameterDialogOpen()) {
    CloseParameterDialog();
    return;
  }
  if (!model_ && (!ChooseModel(false) || !model_))
    return;
  if (!parameterDialog_)
    parameterDialog_ = new FitDialog(*this);
  if (restoring && IsMinimized())
    return;
  if (showModelCurve) {
    ShowModelCurve();
    window_->SetCurveText(kFitSlotModel, ""); // the dialog shows the parameters now
  }
  // The window's first move is the program's: the offset kept for placing it stays.
  const int32_t moving = parameterDialog_->Flags() & kFitDlgMoving;
  parameterDialog_->SetFlags(parameterDialog_->Flags() | kFitDlgMoving);
  const bool created = parameterDialog_->CreateWithIcon(ApplicationModule(), kFitIconId);
  parameterDialog_->SetFlags((parameterDialog_->Flags() & ~kFitDlgMoving) | moving);
  if (!created) {
    ErrorBox(kNoDialog);
    return;
  }
  FitDialog &d = *parameterDialog_;
  // Placed before it is shown: a window that the window manager has not framed yet would be
  // moved by its client area, and its frame would lie a title bar higher than the offset says.
  if (restoring) {
    d.Place(true);
  } else if (d.Flags() & kFitDlgReopen) {
    d.Place(true);
    d.SetFlags(d.Flags() & ~kFitDlgReopen);
  } else if (!(d.Flags() & kFitDlgMoving)) {
    d.Dock();
  }
  d.Show(IsActive() ? SW_SHOWNA : SW_HIDE);
}

void FitFrame::CloseParameterDialog() {
  if (ParameterDialogOpen() && parameterDialog_->ApplyEdits() >= 0)
    parameterDialog_->Destroy(IDOK);
  if (model_ && !ParameterDialogOpen())
    ShowParameterText(false);
}

void FitFrame::RefreshParameterDialog(int mode) {
  if (ParameterDialogOpen())
    parameterDialog_->Refresh(mode);
}

// The dialog belongs to its fit window: it is seen only while that window is the active one,
// so that it covers no other window of the program.
void FitFrame::ShowParameterDialog(bool show) {
  if (ParameterDialogOpen())
    parameterDialog_->Show(show && IsActive() ? SW_SHOWNA : SW_HIDE);
}

int32_t FitFrame::RunFit(int32_t iterations, bool reportErrors, double resolution) {
  if (!model_)
    return 0;
  const bool weighted = block_.weightMode > 0;
  std::string error;
  if (const char *e = UpdateWeights())
    error = e;
  const bool useWeights = block_.weightMode != 0 && weights_.Dims();
  FitRunArrays run;
  if (!PrepareFitArrays(this, dataX_, dataY_, useWeights ? &weights_ : nullptr,
                        weighted && error.empty(), invalidFlags_, run))
    return 0;
  int32_t result = 0;
  if (error.empty()) {
    try {
      result =
          model_->Fit(iterations, run.x, run.y, useWeights ? run.weights : nullptr, resolution);
      MarkModified();
    } catch (const AnyError &e) {
      error = e.GetText();
    } catch (const std::exception &) {
      error = kUnclear;
    }
  }
  if (!error.empty()) {
    if (reportErrors)
      MsgBoxCentered(this, error.c_str(), kFitError, MB_OK | MB_ICONERROR);
    result = 0;
  }
  pending_ |= kFitModelStale;
  if (ParameterDialogOpen())
    parameterDialog_->Refresh(-2);
  else
    ShowParameterText(false);
  RequestRecompute(false);
  return result;
}
