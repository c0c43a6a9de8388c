// The fit windows' answers to command files: the client's fit branch of request 13 (new windows,
// the lookup of the addressed window) and the frame's handler of each request code.

#include "fit/window/fit_requests.h"

#include "app/client/brelix.h"
#include "app/mdi/window_kinds.h"
#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "datasets/model/brelix_data.h"
#include "fit/dialogs/fit_dialog.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_window.h"
#include "platform/window.h"
#include "plot/window/plot_requests.h"
#include "ui/dialog/client_request.h"

#include <algorithm>
#include <exception>
#include <string>

using namespace platform;

namespace {

// Modes of request 17 (argument B).
constexpr int32_t kOpenFile = 0, kFindNumber = 1, kOpenEmpty = 2;
// Iterations per run as the parameter dialog's edit allows them.
constexpr int32_t kMinIterations = 1, kMaxIterations = 9999;

void NewFitRequest(Brelix &client, ClientRequest &r) {
  const int32_t mode = r.c.Int();
  if (mode == kFindNumber) {
    // Only works out the id; whether such a window exists is not looked up. The sum is done in 64
    // bits because a large number from the command file could overflow 32, and a result out of
    // range answers 0.
    const int64_t n = kFitWindowIdBase + static_cast<int64_t>(r.b.Int());
    r.code = n <= INT32_MAX ? static_cast<int32_t>(n) : 0;
    return;
  }
  r.code = 0;
  const WindowKindEntry *kind = FindWindowKind(WindowKind::Fit);
  if (!kind || (mode != kOpenFile && mode != kOpenEmpty))
    return;
  const char *name = mode == kOpenFile ? r.b.Ptr<const char>() : nullptr;
  // An open request without a file name creates an empty window, just as kOpenEmpty does. Either
  // function of the window kind may be null, which answers 0.
  DMDIChild *w = name && *name
                     ? (kind->openFile ? kind->openFile(client, name, std::nullopt) : nullptr)
                     : (kind->create ? kind->create(client) : nullptr);
  r.code = w ? w->GetWindowId() : 0;
}

bool Usable1D(const Arry *a) {
  // Complex, empty and multidimensional arrays are refused here, so callers can rely on at least
  // one real value along one dimension.
  return a && a->Data() && a->Rank() == 1 && a->Count() > 0 && a->Type() != ArrComplex;
}

// X and Y a fit can take as its data.
bool UsableXY(const Arry *x, const Arry *y) {
  return Usable1D(x) && Usable1D(y) && x->Count() == y->Count();
}

// Copy of a's view into out (an array of the script's).
void CopyOut(Arry *out, const Arry &a) {
  // The copy is complete before out is touched, so an exception leaves the script's array as it
  // was. After the swap, the old contents go away with the local.
  Arry copy(a, ArrDouble, 0);
  out->Swap(copy);
}

} // namespace

// r.code carries the request in and the answer out. It is cleared at once, so an early return
// reports failure, and set again just before a handler needs to read it. New windows come first
// because that request does not address an existing one.
void HandleFitRequest(Brelix &client, ClientRequest &r) {
  const int32_t code = r.code;
  r.code = 0;
  try {
    if (code == kFitReqNew) {
      r.code = code;
      NewFitRequest(client, r);
      return;
    }
    const int32_t id = r.a.Int();
    DMDIChild *w = id ? client.FindChildById(id) : nullptr;
    if (!w)
      return;
    // The kind is checked by the id and then by the cast, so the number of a plot or other window
    // cannot reach the fit code.
    auto *frame = WindowKindOfId(id) == WindowKind::Fit ? dynamic_cast<FitFrame *>(w) : nullptr;
    if (!frame) {
      r.a.word = 0;
      return;
    }
    r.code = code;
    frame->AnswerRequest(r);
  } catch (const AnyError &) {
    r.code = 0; // the command file reads the failure in the answer
  } catch (const std::exception &) {
    r.code = 0;
  }
}

// ---- the frame's side ------------------------------------------------------------------------

void FitFrame::ApplyParameterEdits() {
  // Invalid input is reported by the edit; the request goes on with the values as they were.
  if (ParameterDialogOpen())
    parameterDialog_->ApplyEdits();
}

int32_t FitFrame::RequestedParameter(int32_t argument) const {
  // The argument holds a number from 1 together with flag bits, which the mask removes. With five
  // parameters, 3 gives index 2, while 0 and 6 give -1, as does a frame without a model.
  const int32_t n = argument & kFitParamNumberMask;
  return model_ && n >= 1 && n <= model_->ParameterCount() ? n - 1 : -1;
}

void FitFrame::AnswerRequest(ClientRequest &r) {
  const int32_t code = r.code;
  // The answer starts as 1 with a model and 0 without. Branches that return without setting r.code
  // rely on this; requests that work without a model set their own answer.
  r.code = model_ ? 1 : 0;
  r.a.word = 0;
  switch (code) {
  case kFitReqSetModified:
    ApplyParameterEdits();
    // The old state is answered before the new one is set. Edits still open in the parameter
    // dialog are applied first, so they count as modifications.
    r.code = (GetState() & Modified) ? 1 : 0;
    // A non-zero argument sets both Modified and Changed. Zero clears Modified alone and leaves
    // Changed as it was.
    SetStateBits(Modified | (r.b.Int() ? Changed : 0), r.b.Int() != 0);
    return;
  case kFitReqGetComment:
    if (auto *text = r.b.Ptr<NewStr>())
      text->Assign(comment_);
    return;
  case kFitReqSetComment: {
    const char *text = r.b.Ptr<const char>();
    SetComment(text ? text : "");
    return;
  }
  case kFitReqLoad: {
    const int32_t number = r.c.Int();
    // Numbers start at 1 and indices at 0, so 3 loads index 2. INT32_MIN gives -1 without the
    // subtraction, which would overflow.
    const int32_t index = number == INT32_MIN ? -1 : number - 1;
    const char *error = LoadFitModel(r.b.Ptr<const char>(), index, 0);
    ErrorBox(error);
    r.code = error ? 0 : LastReadFlags();
    return;
  }
  case kFitReqLoadText:
    r.code = ReadTextData(r.b.Ptr<const char>(), r.c.Ptr<const TextImportOptions>()) ? 1 : 0;
    return;
  case kFitReqSave:
  case kFitReqSaveAs: {
    // SAVE sends its options as argument A, SAVEAS after the file name as argument B.
    const int32_t options = code == kFitReqSave ? r.b.Int() : r.c.Int();
    block_.displayFlags |= kFitSaveData;
    if (code == kFitReqSaveAs) {
      const char *name = r.b.Ptr<const char>();
      const std::string chosen = name && *name ? name : modelFile_.Text();
      // A full name of its own: saved there without asking for a name.
      modelFile_.Set(chosen.c_str(), 0x34);
    }
    // The low byte holds the save options and bit 0x100 is a separate switch, so 0x103 passes 3
    // and true.
    r.code = SaveFit(code == kFitReqSaveAs, options & 0xFF, (options & 0x100) != 0) ? 1 : 0;
    return;
  }
  case kFitReqIsModified:
    ApplyParameterEdits();
    r.code = (GetState() & Modified) ? 1 : 0;
    return;
  case kFitReqCopy:
    ApplyParameterEdits();
    // CopyFit returns null on success, so the test is the reverse of that for PasteFit.
    r.code = CopyFit() == nullptr ? 1 : 0;
    return;
  case kFitReqPaste:
    ApplyParameterEdits();
    r.code = PasteFit(false) ? 1 : 0;
    return;
  case kFitReqView:
    ViewRequest(r.b.Ptr<const int32_t>());
    return;
  case kFitReqGetFileName:
    r.code = boundToFile_ ? 1 : 0;
    r.a.SetPtr(modelFile_.Text());
    return;
  case kFitReqSetFileName: {
    const char *name = r.b.Ptr<const char>();
    modelFile_.Set(name ? name : "", 0x01);
    r.code = 1; // stored, with or without a model
    return;
  }
  case kFitReqSetDataSet: {
    const auto *set = r.b.Ptr<BrelixData>();
    const int32_t b = r.c.Int();
    // The sign chooses between copy and reference, and the complement lets index 0 have both
    // forms: 2 copies data set 2, -1 refers to data set 0 and -3 to data set 2.
    r.code = set && TakeRequestData(set->X, set->Y, b >= 0 ? FitDataCopy : FitDataReference,
                                    b >= 0 ? b : ~b)
                 ? 1
                 : 0;
    return;
  }
  case kFitReqSetData: {
    const Arry *x = r.b.Ptr<const Arry>(), *y = r.c.Ptr<const Arry>();
    r.code = x && y && TakeRequestData(*x, *y, FitDataOwn, block_.dataSetIndex) ? 1 : 0;
    return;
  }
  case kFitReqGetData:
  case kFitReqGetSim: {
    Arry *out = r.b.Ptr<Arry>();
    const int32_t which = r.c.Int();
    // The answer tells whether the curve is shown and up to date. The arrays are copied in either
    // case, so a script can get values together with the answer 0.
    if (code == kFitReqGetSim)
      r.code = ModelShown() && pending_ == 0 ? 1 : 0;
    if (!out || (which != 0 && which != 1)) {
      r.code = 0;
      return;
    }
    if (code == kFitReqGetData)
      CopyOut(out, which == 0 ? dataX_ : dataY_);
    else
      CopyOut(out, which == 0 ? modelX_ : modelY_);
    return;
  }
  case kFitReqPlot:
    ApplyParameterEdits();
    r.code = FitPlotRequest(r.b.Int(), r.c.Int());
    return;
  case kFitReqAxis: {
    const auto *request = r.b.Ptr<const AxisRequest>();
    const auto *values = r.c.Ptr<const AxisRequestValues>();
    r.code = request && values ? window_->ExecAxisRequest(*request, *values) : 0;
    return;
  }
  case kFitReqAxisTitle: {
    const auto *axis = r.b.Ptr<const int32_t>();
    r.code = axis && window_->SetAxisTitle(*axis, r.c.Ptr<const char>()) ? 1 : 0;
    return;
  }
  default:
    break;
  }
  // The range test relies on the model request codes lying together between these two. A code
  // outside it must be handled in the switch above, or it answers 0.
  if (code >= kFitReqWeights && code <= kFitReqSubState)
    AnswerModelRequest(code, r);
  else
    r.code = 0;
}

// v points to three numbers, for the model curve, the differences and the parameter dialog. A
// negative number leaves that part alone, 0 hides it and another value shows it. As the curve
// functions toggle, they are called only where the state differs: {1, 0, -1} shows the model
// curve, hides the differences and keeps the dialog.
void FitFrame::ViewRequest(const int32_t *v) {
  if (!model_ || !v)
    return;
  if (v[0] >= 0 && (v[0] != 0) != ModelShown())
    ToggleModelCurve(false);
  if (v[1] >= 0 && (v[1] != 0) != DifferenceShown())
    ToggleDifferenceCurve();
  if (v[2] >= 0 && (v[2] != 0) != ParameterDialogOpen()) {
    OpenParameterDialog(false, false);
    if (v[2] != 0)
      ShowWindow(SW_SHOW);
    else if (!IsVisibleInLayer())
      ShowWindow(SW_HIDE);
  }
}

bool FitFrame::TakeRequestData(const Arry &x, const Arry &y, int16_t kind, int32_t index) {
  if (!UsableXY(&x, &y))
    return false;
  // Views of the caller's arrays: SetFitData copies them and hands the old data back in them.
  Arry vx(x, x.Type(), Arry::CopyShare), vy(y, y.Type(), Arry::CopyShare);
  if (SetFitData(vx, vy, kind))
    return false;
  // The index is stored only after the data were accepted, so a refused request keeps the old data
  // and the old index together.
  block_.dataSetIndex = index;
  UpdateCaption();
  return true;
}

bool FitFrame::SetRequestRange(const FitSubRange *range, int32_t dim) {
  // Data have one dimension here, so only dimension 0 is accepted, and a step below 1 is refused
  // before the arrays see it.
  if (!range || dim != 0 || !dataX_.Data() || !dataY_.Data() || range->step < 1)
    return false;
  // Tried on views first: X and Y change together or not at all.
  Arry x(dataX_, dataX_.Type(), Arry::CopyShare), y(dataY_, dataY_.Type(), Arry::CopyShare);
  try {
    for (Arry *a : {&x, &y}) {
      if (range->relative)
        a->SubRangeDim(range->start, range->count, range->step, 0);
      else
        a->SetRangeDim(range->start, range->count, range->step, 0);
    }
  } catch (const AnyError &) {
    return false;
  }
  // A range that leaves no points, or different numbers of X and Y, is refused while the fit's
  // arrays are still untouched.
  if (x.Count() == 0 || x.Count() != y.Count())
    return false;
  dataX_.Swap(x);
  dataY_.Swap(y);
  SetRangeBounds(nullptr);
  RangeApplied();
  return true;
}

// r.code arrives as 1 with a model and 0 without, and r.a is cleared. Branches that simply return
// pass this on. Those using the model test it themselves or go through RequestedParameter, which
// gives -1 when there is none.
void FitFrame::AnswerModelRequest(int32_t code, ClientRequest &r) {
  FitModel *model = model_.get();
  switch (code) {
  case kFitReqWeights: {
    const Arry *w = r.b.Ptr<const Arry>();
    // Weights the fit could not use are refused here rather than dropped at the next run.
    if (!w || !w->Data() || w->Type() == ArrComplex || !dataY_.Data() || !SameViewShape(*w, dataY_))
      r.code = 0;
    else
      r.code = SetIndividualWeights(*w);
    return;
  }
  case kFitReqWeightMode:
    r.code = SetWeightMode(r.b.Int());
    MarkModelChanged();
    MarkModified();
    return;
  case kFitReqSimGrid: {
    const Arry *x = r.b.Ptr<const Arry>();
    // Only a grid the model and difference curves can use replaces the current one.
    if (!Usable1D(x)) {
      r.code = 0;
      return;
    }
    Arry grid(*x, ArrDouble, 0);
    // The Y array starts as a copy of the grid just to have the right length. The real values come
    // from the recompute.
    Arry values(grid, ArrDouble, 0);
    modelX_.Swap(grid);
    modelY_.Swap(values);
    // A positive mode is a number of points, so a grid given by the script is recorded like a
    // defined one of the same size.
    block_.simulationMode = static_cast<int32_t>(modelX_.Count());
    pending_ = kFitModelStale | kFitRescale;
    RequestRecompute(true);
    MarkModified();
    SimulationRequestDone();
    r.code = 1;
    return;
  }
  case kFitReqSimAtData:
  case kFitReqSimAuto:
    r.code = BuildSimulationGrid(code == kFitReqSimAtData ? kSimAtData : kSimAuto) ? 1 : 0;
    MarkModified();
    if (r.code)
      SimulationRequestDone();
    return;
  case kFitReqSimPoints:
  case kFitReqSimRange: {
    // A positive n is a number of points, while values below 1 choose a grid that depends on the
    // data and so need data. The two requests differ in the bounds: one takes them from the data,
    // the other from the script. With data from 2 to 8 and n = 100, the points request sets the
    // bounds 2 and 8 for 100 points.
    const int32_t n = r.b.Int();
    const auto *bounds = r.c.Ptr<const double>();
    const bool withData = dataX_.Data() && dataX_.Count() > 0;
    // Refused before anything changes: the grid could not be built.
    if (n > kMostSimulationPoints || (n < 1 && !withData) ||
        (code == kFitReqSimPoints ? !withData : !bounds)) {
      r.code = 0;
      return;
    }
    if (code == kFitReqSimPoints) {
      ViewMinMax(dataX_, block_.simulationLower, block_.simulationUpper);
    } else {
      block_.simulationLower = bounds[0];
      block_.simulationUpper = bounds[1];
    }
    r.code = BuildSimulationGrid(n) ? 1 : 0;
    MarkModified();
    if (r.code)
      SimulationRequestDone();
    return;
  }
  case kFitReqCalcSim:
    if (model)
      r.code = CalcSimRequest(r.b.Ptr<const Arry>(), r.c.Ptr<Arry>()) ? 1 : 0;
    return;
  case kFitReqParamCount:
    r.code = model ? model->ParameterCount() : 0;
    return;
  case kFitReqGetParam: {
    const int32_t i = RequestedParameter(r.b.Int());
    auto *out = r.c.Ptr<double>();
    if (i < 0 || !out) {
      r.code = 0;
      return;
    }
    // Values typed in the dialog but not yet applied are taken over first, so the script reads
    // what the user sees.
    ApplyParameterEdits();
    *out = model->Values()[i];
    return;
  }
  case kFitReqSetParam:
    r.code = SetParamRequest(r.b.Int(), r.c.Ptr<const double>()) ? 1 : 0;
    return;
  case kFitReqParamName: {
    const int32_t i = RequestedParameter(r.b.Int());
    if (i < 0)
      r.code = 0;
    else
      r.a.SetPtr(model->ParameterName(i));
    return;
  }
  case kFitReqParamText: {
    ApplyParameterEdits();
    // 0 asks for the text of the whole model and a larger number for one parameter. A parameter
    // without an entry in the template gives an empty text with the answer 1. An invalid number
    // also gives an empty text, but with 0.
    const int32_t n = r.b.Int();
    const int32_t i = RequestedParameter(n);
    std::string text;
    r.code = 1;
    if (n == 0 && model) {
      model->ParameterValueText(text, nullptr);
    } else if (i >= 0) {
      // The parameter's piece of the template, filled as the label fills it.
      std::string piece;
      if (model->TemplateEntry(i, piece) > 0)
        model->ParameterValueText(text, piece.c_str());
    } else {
      r.code = 0;
    }
    if (auto *out = r.c.Ptr<NewStr>())
      out->Assign(text.c_str());
    return;
  }
  case kFitReqSetTemplate:
    if (const char *text = r.b.Ptr<const char>(); model && text)
      model->SetTemplate(text);
    return;
  case kFitReqIterate: {
    const auto *run = r.b.Ptr<const FitIterateRecord>();
    const auto *resolution = r.c.Ptr<const double>();
    if (!model || !run || !resolution) {
      r.code = 0;
      return;
    }
    // The run starts from the parameter values in the dialog, including those just typed.
    ApplyParameterEdits();
    r.code = RunFit(run->iterations, run->report != 0, *resolution);
    // The fitted curve is seen as after a run from the parameter dialog, which shows it.
    if (r.code != 0 && !ModelShown())
      ShowModelCurve();
    return;
  }
  case kFitReqChiSquare:
    if (auto *out = r.b.Ptr<double>())
      *out = model ? model->ChiSquare() : -1.0;
    return;
  case kFitReqUndo:
    if (!model)
      return;
    ApplyParameterEdits();
    r.code = model->Restore();
    // The dialog and the curve are refreshed only if Restore brought something back.
    if (r.code != 0) {
      ParametersChanged(0);
      RequestRecompute(false);
    }
    return;
  case kFitReqIterCount: {
    ApplyParameterEdits();
    // Counts outside the dialog's limits are moved to the nearest one: 0 becomes 1 and 20000
    // becomes 9999.
    const int32_t n = std::clamp(r.b.Int(), kMinIterations, kMaxIterations);
    r.code = parameterDialog_ ? parameterDialog_->SetIterationCount(n) : 0;
    // A run without the dialog uses the model's own count.
    if (model)
      model->iterationsPerRun = n;
    return;
  }
  case kFitReqSetModel:
    // Cleared first so that an old message cannot be returned for this request. The text is kept
    // in the frame and not in a local because the answer points to it after the return.
    modelError_.clear();
    r.code = SetModelRequest(r.b.Int(), r.c) ? 1 : 0;
    if (!modelError_.empty())
      r.a.SetPtr(modelError_.c_str());
    return;
  case kFitReqModelId:
    if (auto *out = r.b.Ptr<double>(); model && out)
      *out = model->ModelId();
    return;
  case kFitReqModelName:
    if (model && model->Entry())
      r.a.SetPtr(model->Entry()->name);
    return;
  case kFitReqEquation:
    if (model)
      r.a.SetPtr(model->Function().formula.text ? model->Function().formula.text : "");
    return;
  case kFitReqSubRange:
    r.code = SetRequestRange(r.b.Ptr<const FitSubRange>(), r.c.Int()) ? 1 : 0;
    MarkModified();
    return;
  case kFitReqSubState:
    r.code = SubStateRequest(r.b.Int() != 0, r.c.Int()) ? 1 : 0;
    MarkModified();
    return;
  default:
    r.code = 0;
    return;
  }
}

// With x given, the model is evaluated there into out and the frame's own curve stays untouched.
// Without x, the frame's curve is brought up to date, whether it is shown or not.
bool FitFrame::CalcSimRequest(const Arry *x, Arry *out) {
  if (x) {
    if (!out)
      return false;
    try {
      Arry y;
      model_->Evaluate(*x, y);
      out->Swap(y);
      return true;
    } catch (...) {
      // On an error the script gets an empty array instead of its old contents, which could pass
      // for a result.
      Arry none;
      out->Swap(none);
      return false;
    }
  }
  if (ModelShown() || DifferenceShown()) {
    Recompute();
    // Recompute returns nothing to test here, so success is read from there being no work left
    // pending.
    return pending_ == 0;
  }
  return ComputeModelCurve(DifferenceShown());
}

void FitFrame::SimulationRequestDone() {
  // A command file reads the curve right after setting its grid (GETSIM), before the posted
  // recompute could run: the values are computed now.
  if (!model_)
    return;
  if (ModelShown() || DifferenceShown()) {
    Recompute();
    return;
  }
  try {
    model_->Evaluate(modelX_, modelY_);
  } catch (...) {
    // Shown later, the curve reports the model's error.
  }
}

bool FitFrame::SetParamRequest(int32_t argument, const double *value) {
  const int32_t i = RequestedParameter(argument);
  // With this flag the request changes only whether the parameter is free, and value may be null.
  const bool setValue = !(argument & kFitParamNoValue);
  if (i < 0 || (setValue && !value))
    return false;
  // Typed input is applied before the request's value is written. In the reverse order an open
  // edit could overwrite the new value.
  ApplyParameterEdits();
  // The keep flag comes first in the test, so SetFree is not called when the state should stay.
  // Otherwise the fixed flag decides, and the fit is marked only if SetFree reports a change.
  if (!(argument & kFitParamKeepFree) && model_->SetFree(i, !(argument & kFitParamFixed)))
    MarkModified();
  if (setValue) {
    model_->Values()[i] = *value;
    MarkModelChanged();
  }
  ParametersChanged(0);
  return true;
}

bool FitFrame::SetModelRequest(int32_t id, const RequestSlot &b) {
  // 0 lets ChooseModel make the choice, -1 takes a formula from the text in b, and a positive id
  // is looked up in the catalogue. Other negative ids fail.
  if (id == 0)
    return ChooseModel(false);
  std::unique_ptr<FitModel> model;
  if (id == -1) {
    const char *text = b.Ptr<const char>();
    if (!text)
      return false;
    // The new model is built aside and replaces the current one only in SetModel at the end, so a
    // faulty formula, an unknown id or a bad order leaves the fit as it was.
    model = std::make_unique<FitModel>(text);
    if (*model->Function().Error()) {
      modelError_ = model->Function().Error();
      return false;
    }
  } else {
    const FitModelDef *entry = id > 0 ? FitModelCatalogue::Find(id) : nullptr;
    if (!entry)
      return false;
    model = std::make_unique<FitModel>(entry);
    // When LoadDefaults returns true, the model still needs an order, which must lie within the
    // entry's limits. The defaults are then loaded a second time to match that order.
    if (model->LoadDefaults()) {
      const int32_t order = b.Int();
      if (order < entry->countMin || order > entry->countMax)
        return false;
      model->SetOrder(order);
      model->LoadDefaults();
    }
  }
  SetModel(std::move(model), true);
  return true;
}

bool FitFrame::SubStateRequest(bool reset, int32_t dim) {
  // The data have one dimension: "all dimensions" (-1) is dimension 0.
  if ((dim != 0 && dim != -1) || !dataX_.Data() || !dataY_.Data())
    return false;
  if (!reset)
    return dataX_.DimSize(0) != dataX_.DimFullSize(0);
  // Both arrays are opened to their full length before the bounds and curves are updated, since X
  // and Y must keep the same number of points.
  dataX_.ResetDimRange(0);
  dataY_.ResetDimRange(0);
  SetRangeBounds(nullptr);
  RangeApplied();
  return true;
}
