// The simulation range and the weights of a fit: the two dialogs as the frame runs them, the
// computed weights and individual weights.

#include "fit/window/fit_frame.h"

#include "base/text/any_error.h"
#include "fit/window/fit_range_dialog.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_weight_dialog.h"

#include <cmath>
#include <exception>

namespace {

constexpr const char *kWeightsDropped =
    "Die Fit-Gewichte passen nicht zu den Daten! Die Gewichtung wurde abgeschaltet!";

} // namespace

// One text for the whole program, shared by the fit windows and kept between dialogs; the
// reference lets the dialog write it.
std::string &FitFrame::WeightFormula() {
  static std::string formula;
  return formula;
}

void FitFrame::SimulationRangeDialog() {
  FitRangeDialog dialog(*this);
  if (dialog.RunModal() != platform::IDOK)
    return;
  BuildSimulationGrid(dialog.ChosenMode());
  MarkModified();
}

void FitFrame::WeightsDialog() {
  if (!model_)
    return;
  // Brings the weights up to date for the dialog, whose constructor copies them. An error is shown
  // and the dialog opens anyway.
  if (const char *error = UpdateWeights())
    ErrorBox(error);
  FitWeightDialog(*this).RunModal();
  invalidFlags_ = kFitCheckDue;
}

// A positive mode means weights still due, a negative one weights prepared, 0 none. Returns null
// or an error text; after a caught exception the mode stays positive, so the next call tries
// again.
const char *FitFrame::UpdateWeights() {
  const int16_t mode = block_.weightMode;
  if (mode <= 0)
    return nullptr;
  // Static, because the returned pointer must outlive the call; the next exception overwrites the
  // text.
  static std::string thrown;
  try {
    switch (mode) {
    case FitWeightInverse:
    case FitWeightExp: {
      Arry w(dataY_, ArrDouble, 0);
      const uint32_t n = w.Count();
      for (uint32_t i = 0; i < n; ++i) {
        double &v = ViewValue(w, i);
        const double a = std::fabs(v);
        v = mode == FitWeightExp ? std::exp(-a) : (a == 0 ? 100.0 : 1.0 / a);
      }
      weights_.Swap(w);
      break;
    }
    case FitWeightIndividual:
      // Individual weights cannot be computed here, only checked against Y's shape.
      if (!SameViewShape(weights_, dataY_)) {
        block_.weightMode = FitWeightNone;
        weights_ = Arry();
        return kWeightsDropped;
      }
      break;
    default:
      block_.weightMode = FitWeightNone;
      return nullptr;
    }
  } catch (const AnyError &e) {
    thrown = e.GetText();
    return thrown.c_str();
  } catch (const std::exception &e) {
    thrown = e.what();
    return thrown.c_str();
  }
  block_.weightMode = static_cast<int16_t>(-mode);
  return nullptr;
}

int FitFrame::SetIndividualWeights(const Arry &w) {
  const bool individual =
      block_.weightMode == FitWeightIndividual || block_.weightMode == -FitWeightIndividual;
  if (individual && SameViewShape(weights_, w)) {
    weights_.SetValues(w);
  } else if (dataY_.Data() && dataY_.CountSubranged() > 0 && SameViewShape(dataY_, w)) {
    // Weights over the whole data, 1 outside the range, the given ones inside.
    Arry full(dataY_, ArrDouble, Arry::CopyAllRecords | Arry::CopyShare);
    Arry all(full, ArrDouble, 0);
    const uint32_t n = all.Count();
    for (uint32_t i = 0; i < n; ++i)
      ViewValue(all, i) = 1;
    // Narrowing to Y's range first makes SetValues write only there. With ten Y values and a range
    // of three from index 2 at step 1, the result is 1, 1, w0, w1, w2, then five 1s.
    for (int d = 0; d < dataY_.Rank(); ++d) {
      ArryDimInfo info;
      dataY_.GetDimInfo(d, info);
      all.SetRangeDim(info.start, info.count, info.step, d);
    }
    all.SetValues(w);
    weights_.Swap(all);
  } else {
    Arry copy(w, ArrDouble, 0);
    weights_.Swap(copy);
  }
  // Positive, so UpdateWeights checks the shape again.
  block_.weightMode = FitWeightIndividual;
  MarkModelChanged();
  invalidFlags_ = kFitCheckDue;
  return 1;
}

// Modes above 2 are refused with 0, since individual weights come through SetIndividualWeights;
// negative modes count as 0.
int FitFrame::SetWeightMode(int mode) {
  if (mode > 2)
    return 0;
  block_.weightMode = static_cast<int16_t>(mode < 0 ? 0 : mode);
  // For modes 1 and 2 the old array stays until UpdateWeights swaps in the new one.
  if (block_.weightMode == FitWeightNone)
    weights_ = Arry();
  MarkModelChanged();
  invalidFlags_ = kFitCheckDue;
  return 1;
}
