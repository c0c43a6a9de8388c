// The model and difference curves of a fit: the simulation grid, their computation (deferred
// through command 9309 with a guard against re-entry) and which of them are shown.

#include "fit/window/fit_frame.h"

#include "base/text/any_error.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "fit/dialogs/fit_modl_dialog.h"
#include "fit/models/fit_model.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_window.h"
#include "platform/messages.h"
#include "ui/progress/msg_box.h"

#include <cmath>
#include <exception>
#include <new>

using namespace platform;

namespace {

constexpr const char *kModelError = "Fehler bei der Modellierung!";

} // namespace

// Posts the command instead of computing here. The posted pass does only what pending_ holds, so a
// caller whose curves are out of date sets those bits itself.
void FitFrame::RequestRecompute(bool markDirty) {
  if (markDirty) {
    window_->InvalidateCache();
    PostMessage(WM_COMMAND, CM_FIT_RECOMPUTE, 0);
  } else if (ModelShown() || DifferenceShown()) {
    PostMessage(WM_COMMAND, CM_FIT_RECOMPUTE, 0);
  }
}

bool FitFrame::BuildSimulationGrid(int32_t mode) {
  // A positive mode is a point count over the stored bounds and can do without X data; the other
  // modes read the data.
  if (!dataX_.Data() && mode < 1)
    return false;
  if (mode < kSimAutoAtData || mode > kMostSimulationPoints)
    return false;
  // UpdateWeights negates the mode once the weights are prepared; turning -2 back into 2 makes it
  // prepare them again.
  if (block_.weightMode < 0)
    block_.weightMode = static_cast<int16_t>(-block_.weightMode);
  // Individual weights take over Y's range in each dimension, so that weight i keeps belonging to
  // visible value i.
  if (block_.weightMode == FitWeightIndividual && dataY_.Data() &&
      weights_.Rank() == dataY_.Rank() && weights_.Length() == dataY_.Length())
    for (int dim = 0; dim < dataY_.Rank(); ++dim) {
      ArryDimInfo info;
      dataY_.GetDimInfo(dim, info);
      weights_.SetRangeDim(info.start, info.count, info.step, dim);
    }
  int32_t chosen = mode;
  double lower = block_.simulationLower, upper = block_.simulationUpper;
  uint32_t n = 0;
  if (mode <= 0) {
    ViewMinMax(dataX_, lower, upper);
    // A negative mode picks the grid from the visible count: 120 points draw the model at the
    // data, 30 points give a grid of 50.
    if (mode < 0) {
      chosen = kSimAuto;
      const int32_t points = AutomaticGridPoints(dataX_.Count());
      if (points == 0)
        chosen = kSimAutoAtData;
      n = static_cast<uint32_t>(points);
    }
  } else {
    n = static_cast<uint32_t>(mode);
  }
  // Built aside: a grid that does not fit into memory leaves the current one.
  Arry x, y;
  try {
    if (chosen == kSimAtData || chosen == kSimAutoAtData) {
      x = Arry(dataX_, ArrDouble, Arry::CopyShare);
    } else {
      const Axis *axis = window_->GetDiagram().GetAxisById(0);
      FillGrid(x, n, lower, upper, axis && axis->IsLog());
    }
    y = Arry(x, ArrDouble, 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  block_.simulationMode = chosen;
  block_.simulationLower = lower;
  block_.simulationUpper = upper;
  modelX_.Swap(x);
  modelY_.Swap(y);
  pending_ = kFitModelStale | kFitRescale;
  window_->InvalidateCache();
  PostMessage(WM_COMMAND, CM_FIT_RECOMPUTE, 0);
  return true;
}

// Evaluates the model and, on request, data minus model. Exceptions end here in a message box; the
// false result tells Recompute to take the curves down.
bool FitFrame::ComputeModelCurve(bool withDifference) {
  try {
    if (!model_)
      throw AnyError("Kein Fitmodell gewählt!");
    model_->Evaluate(modelX_, modelY_);
    if (withDifference) {
      differenceY_ = Arry(dataY_, ArrDouble, 0);
      // On a grid of its own the model is first read off at the data's X positions; at the data
      // points the elements already pair up.
      if (block_.simulationMode != kSimAtData && block_.simulationMode != kSimAutoAtData) {
        Arry at, values;
        Arry::IndexInterpolate(at, modelX_, dataX_);
        Arry::Gather(values, modelY_, at, 2);
        SubtractValues(differenceY_, values);
      } else {
        SubtractValues(differenceY_, modelY_);
      }
    }
    return true;
  } catch (const AnyError &e) {
    MsgBoxCentered(this, e.GetText(), kModelError, MB_OK | MB_ICONERROR);
  } catch (...) {
    MsgBoxCentered(this, "Ursache unklar", kModelError, MB_OK | MB_ICONERROR);
  }
  return false;
}

void FitFrame::Recompute() {
  // pending_ stays set here, so the work is still due when a curve is shown later.
  if (!ModelShown() && !DifferenceShown()) {
    window_->Invalidate(false);
    return;
  }
  // A call during a running pass only leaves a 2 behind; the outer loop sees it and goes round
  // again.
  if (guard_ != 0) {
    guard_ = 2;
    return;
  }
  try {
    do {
      // Cleared before the work, so bits set during the pass survive for the next one.
      const uint32_t work = pending_;
      pending_ = 0;
      window_->SetOutputStopped(true);
      guard_ = 1;
      if ((work & kFitModelStale) && !ComputeModelCurve(DifferenceShown())) {
        // The failed work stays due but is not retried by itself: the loop repeats only if another
        // call arrived meanwhile.
        pending_ |= work;
        window_->SetOutputStopped(false);
        window_->ResetCurves();
        curvesAttached_ = false;
        window_->InvalidateCache();
      } else {
        window_->SetOutputStopped(false);
        if (!curvesAttached_) {
          window_->ShowSlot(kFitSlotModel, ModelShown());
          window_->ShowSlot(kFitSlotDifference, DifferenceShown());
          curvesAttached_ = true;
        }
        // Fixed axis limits win over a requested rescale.
        if ((work & kFitRescale) && !(window_->Flags() & DiagFixedLimits))
          window_->AutoScaleAndRedraw();
      }
      if (guard_ != 2)
        break;
    } while (true);
  } catch (const AnyError &e) {
    ErrorBox(e.GetText());
    RefreshView();
  } catch (const std::exception &e) {
    ErrorBox(e.what());
    RefreshView();
  }
  // Reached after a caught exception too; a guard left at 1 would turn later calls away.
  guard_ = 0;
  window_->Redraw(false);
}

// The display flag is set before the command is posted, because Recompute returns early while no
// curve is shown.
void FitFrame::ShowModelCurve() {
  if (!model_)
    return;
  block_.displayFlags |= kFitShowModel;
  if (!ParameterDialogOpen())
    ShowParameterText(false);
  pending_ = kFitModelStale | kFitRescale;
  curvesAttached_ = false;
  window_->InvalidateCache();
  PostMessage(WM_COMMAND, CM_FIT_RECOMPUTE, 0);
}

void FitFrame::ToggleModelCurve(bool hideAll) {
  if (!ModelShown()) {
    ShowModelCurve();
    return;
  }
  if (hideAll) {
    HideModelCurves();
    return;
  }
  // The difference curve may stay, so just the model slot is switched off and no new computation
  // is needed.
  block_.displayFlags &= ~kFitShowModel;
  window_->ShowSlot(kFitSlotModel, false);
  RescaleNow();
  window_->Redraw(true);
}

void FitFrame::HideModelCurves() {
  if (!ModelShown() && !DifferenceShown())
    return;
  block_.displayFlags &= ~(kFitShowModel | kFitShowDifference);
  window_->DeleteCache();
  window_->ResetCurves();
  curvesAttached_ = false;
  window_->Redraw(true);
}

void FitFrame::ToggleDifferenceCurve() {
  if (!DifferenceShown()) {
    // ComputeModelCurve fills the difference only while it is shown, so switching it on needs a
    // new pass over the model.
    block_.displayFlags |= kFitShowDifference;
    curvesAttached_ = false;
    pending_ = kFitModelStale | kFitRescale;
    window_->InvalidateCache();
    PostMessage(WM_COMMAND, CM_FIT_RECOMPUTE, 0);
    return;
  }
  block_.displayFlags &= ~kFitShowDifference;
  window_->ShowSlot(kFitSlotDifference, false);
  RescaleNow();
  window_->Redraw(true);
}

void FitFrame::RescaleNow(bool evenFixed) {
  if (evenFixed || !(window_->Flags() & DiagFixedLimits))
    window_->AutoScaleAndRedraw();
}

void FitFrame::RefreshView() {
  window_->ResetCurves();
  curvesAttached_ = false;
  window_->InvalidateCache();
}

void FitFrame::ShowParameterText(bool showFrame) {
  if (showFrame && !IsVisibleInLayer())
    ShowWindow(SW_SHOW);
  if (!model_)
    return;
  char text[768] = {};
  model_->ParameterText(text, 767, model_->Template());
  window_->SetCurveText(kFitSlotModel, text);
}

// With the parameter dialog open, shown curves are computed anew. Otherwise they are hidden first,
// so RequestRecompute finds none and posts nothing; the stale bit waits until a curve is shown
// again.
void FitFrame::ModelChanged() {
  pending_ |= kFitModelStale;
  const bool dialog = ParameterDialogOpen();
  if (dialog)
    RefreshParameterDialog(-1);
  else if (ModelShown() || DifferenceShown())
    HideModelCurves();
  RequestRecompute(false);
}

// Marks the curves stale without posting the computation itself.
void FitFrame::ParametersChanged(int code) {
  pending_ |= kFitModelStale;
  if (ParameterDialogOpen())
    RefreshParameterDialog(code == 0 ? -3 : 0);
  else
    ShowParameterText(false);
}

void FitFrame::SetModel(std::unique_ptr<FitModel> model, bool updateFrame) {
  // A comment that only named the old model names the new one.
  const bool keepName = updateFrame && CommentFollowsModel(comment_, model_.get());
  // The name comparison above has to come first, since the old model is destroyed here.
  model_ = std::move(model);
  if (!updateFrame)
    return;
  ResetForModel(true);
  if (keepName)
    comment_[0] = '\0';
  SetComment(nullptr);
}

void FitFrame::ResetForModel(bool refresh) {
  SetMenu(model_ ? kFitMenuWithModel : kFitMenuNoModel);
  boundToFile_ = false;
  UpdateCaption();
  // A new model starts unweighted: mode 0 drops the weights array.
  SetWeightMode(0);
  if (refresh)
    ModelChanged();
}

void FitFrame::MarkModelChanged() {
  if (!model_)
    return;
  model_->MarkChanged();
  MarkModified();
}
