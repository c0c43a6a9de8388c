// Fit plots: the fit's data, model and difference curves copied into an ordinary plot, in the
// styles the fit keeps for plots, with the parameter text; the dialogs that choose the target and
// set the plot options.

#include "fit/window/fit_plot_dialogs.h"

#include "app/client/brelix.h"
#include "base/text/text_encoding.h"
#include "diagram/axis/axis_group.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "fit/models/fit_model.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_window.h"
#include "fit/window/res/fit_window_resources.h"
#include "platform/response_table.h"
#include "plot/props/curve_dialog.h"
#include "plot/window/framed_plot_window.h"
#include "ui/controls/bit_check.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

using namespace platform;

namespace {

constexpr const char *kNotInitialised = "Die Simulationsparameter sind nicht initialisiert!";
constexpr const char *kNoMemory = "Nicht genug Speicher für neuen Plot!";
constexpr const char *kNoPlotWindow = "Kann Plotfenster nicht erzeugen!";
constexpr const char *kStyleCaptions[3] = {"Muster für Datenkurven in Plots",
                                           "Muster für Modellkurven in Plots",
                                           "Muster für Differenzkurven in Plots"};
// Where the parameter texts of the curves start, and their steps across and down.
constexpr double kTextStart[4] = {0.05, 0.45, 0.15, -0.25};
constexpr size_t kParameterRoom = 766;
constexpr size_t kModelLegendRoom = 99;

// The template as the edit shows it ("\n" as line breaks) and back.
std::string TemplateToEdit(const char *text) {
  // A null text counts as empty. Looking at p[1] stays inside the string, because p[0] is a
  // backslash there and at worst the terminator follows. A backslash before another character is
  // copied as it is.
  std::string out;
  for (const char *p = text ? text : ""; *p; ++p) {
    if (p[0] == '\\' && p[1] == 'n') {
      out += "\r\n";
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Dropping "\r" and turning "\n" into the two-character mark makes one mark of each "\r\n". Mark
// and line break are both two bytes long, so a template keeps its length on the way to the edit
// and back.
std::string EditToTemplate(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r')
      continue;
    if (text[i] == '\n')
      out += "\\n";
    else
      out += text[i];
  }
  return out;
}

// The request's curve byte (bit 0 data, bit 1 model) as the target stores it.
int16_t ChoiceOfRequest(int32_t bits) {
  // Requests and targets have the data and model bits the other way round, so these two change
  // places while the difference bit stays. 1 (data) becomes 2, 2 (model) becomes 1, and 5 (data
  // and difference) becomes 6. Higher bits are dropped.
  return static_cast<int16_t>((bits & kFitPlotDifference) | ((bits & 1) << 1) | ((bits & 2) >> 1));
}

} // namespace

// ---- the dialogs ----

FitPSelDialog::FitPSelDialog(FitFrame &frame, FitPlotTarget &target)
    : PlotSelDialog(&frame, DialogInfo{kFitPSelHelp, kFitPSelDialogId}, plotPair_),
      target_(target), plotPair_{target.plot, target.diagram},
      curves_(new BitCheck(this, kFitPSelModelId, kFitPlotAll, &target.choice)) {
  RegisterFitWindowResources();
}

void FitPSelDialog::SetupWindow() {
  PlotSelDialog::SetupWindow();
  // The mask comes from the caller, which limits it to the data curve when the fit has no model.
  curves_->EnableBits(static_cast<uint32_t>(target_.mask));
}

bool FitPSelDialog::CanClose() {
  PlotSelDialog::CanClose();
  curves_->Store();
  // The base class was built on plotPair_, so the plot and diagram numbers have to be carried back
  // to the target. The curve choice needs no such step, as the check boxes were given
  // target.choice itself.
  target_.plot = plotPair_[0];
  target_.diagram = plotPair_[1];
  return true;
}

FitPOptDialog::FitPOptDialog(FitFrame &frame)
    : HDialog(&frame, DialogInfo{kFitPOptHelp, kFitPOptDialogId}), frame_(frame),
      show_(new BitCheck(this, kFitPOptShowId, kFitPlotShowParameters, &frame.Block().plotOptions)) {
  RegisterFitWindowResources();
}

void FitPOptDialog::SetupWindow() {
  HDialog::SetupWindow();
  // The dialog also opens without a model. Name, formula and template are then empty and the
  // template controls disabled, but the curve styles can still be set.
  const FitModel *model = frame_.Model();
  const FitModelDef *entry = model ? model->Entry() : nullptr;
  SetDlgItemText(*this, kFitPOptNameId, entry && entry->name ? entry->name : "");
  const char *formula = model ? model->Function().formula.text : nullptr;
  SetDlgItemText(*this, kFitPOptFunctionId, TemplateToEdit(formula).c_str());
  SendDlgItemMessage(*this, kFitPOptTemplateId, EM_LIMITTEXT, FitModel::kTemplateRoom - 1, 0);
  SetDlgItemText(*this, kFitPOptTemplateId, TemplateToEdit(model ? model->Template() : "").c_str());
  const bool withModel = model != nullptr;
  for (int id : {kFitPOptRowId, kFitPOptColumnId, kFitPOptTemplateId})
    EnableDlgItem(*this, id, withModel);
}

void FitPOptDialog::CmDefaultNames(int id) {
  const FitModel *model = frame_.Model();
  if (!model)
    return;
  std::string names;
  // The separator for the column form is the template's own two-character mark, not a line break.
  // TemplateToEdit turns it into one for the edit. The model gets the new template in CmOk.
  model->ParameterNames(names, id == kFitPOptRowId ? ",  " : "\\n");
  SetDlgItemText(*this, kFitPOptTemplateId, TemplateToEdit(names.c_str()).c_str());
}

void FitPOptDialog::CmOk() {
  show_->Store();
  if (FitModel *model = frame_.Model()) {
    std::string text = EditToTemplate(GetDlgItemText(*this, kFitPOptTemplateId));
    // The edit's limit may count characters, while the template's room is in bytes. Text with
    // umlauts can pass the first and still be too long, so it is cut again here, with one byte
    // left for the terminator.
    CutUtf8(text, FitModel::kTemplateRoom - 1);
    model->SetTemplate(text.c_str());
  }
  EndDialog(IDOK);
}

void FitPOptDialog::CmStyle(int id) {
  // The ids of the three style buttons must stay consecutive and in slot order: 9688 gives slot 0
  // (data), 9690 gives slot 2 (differences). The command range in Respond keeps the index within
  // kStyleCaptions.
  const int slot = id - kFitPOptDataStyleId;
  Curve *style = frame_.SlotStyle(slot);
  if (!style)
    return;
  CurveDialog(this, style, kStyleCaptions[slot], 0, 0, nullptr, 0).RunModal();
}

std::optional<LResult> FitPOptDialog::Respond(const Message &m) {
  static const ResponseTable<FitPOptDialog> table{
      OnCommandRange(kFitPOptRowId, kFitPOptColumnId, &FitPOptDialog::CmDefaultNames),
      OnCommand(kFitPOptOkId, &FitPOptDialog::CmOk),
      OnCommandRange(kFitPOptDataStyleId, kFitPOptDifferenceStyleId, &FitPOptDialog::CmStyle),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

// ---- the frame's fit plots ----

FitPlotTarget &FitFrame::PlotTarget() {
  // One static object serves all frames, so a plot number, diagram or curve choice set in one fit
  // window is what the next one starts from.
  static FitPlotTarget target;
  return target;
}

bool FitFrame::FitPlotDialog() {
  FitPlotTarget &t = PlotTarget();
  t.mask = model_ ? kFitPlotAll : kFitPlotData;
  if (!model_)
    t.choice = kFitPlotData;
  if (FitPSelDialog(*this, t).RunModal() != IDOK)
    return false;
  return FitPlot(t) > 0;
}

// Repeats the last plot without asking. The window resolves the remembered numbers first, and the
// result is stored so that FitPlot and later calls work with it.
bool FitFrame::FitPlotAgain() {
  FitPlotTarget &t = PlotTarget();
  ::PlotTarget resolved{t.plot, t.diagram};
  window_->ResolveTargetPlot(resolved);
  t.plot = resolved.plot;
  t.diagram = resolved.diagram;
  return FitPlot(t) > 0;
}

// The low byte of codeWord chooses the curves and the next 16 bits the diagram: 0x0203 means
// curves 3 (data and model) in diagram 2. 0xFF and 0xFFFF keep the last choice. A zero in plot
// number, curves or diagram opens the dialog, with the other values already filled in. The result
// is the plot's number, 0 on failure, or the dialog's answer if it was not OK.
int32_t FitFrame::FitPlotRequest(int32_t plotNumber, int32_t codeWord) {
  FitPlotTarget &t = PlotTarget();
  if (plotNumber != 0)
    t.plot = plotNumber;
  const int32_t curves = codeWord & 0xFF;
  if (curves != 0 && curves != 0xFF)
    t.choice = ChoiceOfRequest(curves);
  const int32_t diagram = (codeWord >> 8) & 0xFFFF;
  if (diagram != 0 && diagram != 0xFFFF)
    t.diagram = diagram;
  t.mask = model_ ? kFitPlotAll : kFitPlotData;
  if (!model_)
    t.choice = kFitPlotData;
  if (plotNumber == 0 || curves == 0 || diagram == 0) {
    const int answer = FitPSelDialog(*this, t).RunModal();
    if (answer != IDOK)
      return answer;
  }
  return FitPlot(t) >= 1 ? t.plot : 0;
}

// Takes over the diagram on every path, so callers must release it and not touch it after a
// failure. The diagram may be null, which PlotFit uses to open a window that is filled afterwards.
PlotWindow *FitFrame::NewFitPlotWindow(Diagram *diagram, int32_t &number) {
  number = 0;
  Brelix *client = Client();
  if (!client) {
    delete diagram;
    return nullptr;
  }
  // Counted before the window is opened, so a failed attempt uses up a number in the titles.
  ++plotCounter_;
  char head[32];
  std::snprintf(head, sizeof head, "Fit-Plot (%u): ", static_cast<unsigned>(plotCounter_));
  const std::string title = head + GetCaption();
  // OpenPlotFrame owns the diagram from here, also when it fails.
  FramedPlotWindow *plot = OpenPlotFrame(*client, diagram, title.c_str(), &number);
  if (!plot)
    return nullptr;
  if (modelFile_.Text() && *modelFile_.Text())
    plot->SetFileDirectory(modelFile_.Text(), 7);
  return plot;
}

// Finds the target, brings the model curve up to date, appends copies of the chosen curves, and
// then hands over a new diagram or notifies the plot. Returns 1 on success and 0 otherwise; t then
// holds the numbers of the plot and diagram used.
int32_t FitFrame::FitPlot(FitPlotTarget &t) {
  const int16_t choice = t.choice & kFitPlotAll;
  if (!choice)
    return 0;
  ::PlotTarget found{t.plot, t.diagram};
  PlotWindow *plot = window_->FindTargetPlot(found);
  t.plot = found.plot;
  t.diagram = found.diagram;
  Diagram *diagram = nullptr;
  // Diagram numbers start at 1 and the list at 0. A number outside the list leaves diagram null,
  // and a new diagram is made below.
  if (plot && t.diagram >= 1 && t.diagram <= plot->Diagrams().Count())
    diagram = plot->Diagrams().GetAt(t.diagram - 1);

  const bool modelCurve = choice & kFitPlotModel;
  const bool difference = choice & kFitPlotDifference;
  if (modelCurve || difference) {
    if (!model_) {
      ErrorBox(kNotInitialised);
      return 0;
    }
    // The curves on hand are reused only if the model curve is shown, attached and not stale, and
    // the differences are shown when they are wanted. Otherwise they are computed now, before the
    // target is changed, so a failing model leaves no half-filled plot.
    const bool current = ModelShown() && curvesAttached_ && !(pending_ & kFitModelStale) &&
                         (!difference || DifferenceShown());
    if (!current && !ComputeModelCurve(difference))
      return 0;
  }

  // Owns a new diagram until it is handed to a plot, and is empty when curves go into an existing
  // one. Later code uses it to tell the two cases apart.
  std::unique_ptr<Diagram> made;
  if (!diagram) {
    made.reset(new (std::nothrow) Diagram(Diag2D));
    if (!made) {
      ErrorBox(kNoMemory);
      return 0;
    }
    diagram = made.get();
  }

  std::string parameters;
  if (model_) {
    char text[kParameterRoom + 2] = {};
    model_->ParameterText(text, kParameterRoom + 1, model_->Template());
    parameters = text;
    CutUtf8(parameters, kParameterRoom);
  }
  // The curve must already be in the diagram, because its index there is needed to place the text.
  const auto attachParameters = [&](Curve &c) {
    c.SetChainedText(parameters.c_str());
    diagram->PlaceCurveText(diagram->CurveIndex(&c), kTextStart);
  };
  // The plot gets its own curve with the slot's style and copies of the arrays as doubles, so
  // later changes to the fit do not reach it. The unique_ptr lets go only after AppendCurve has
  // returned, so an exception before that does not leak the curve.
  const auto append = [&](int slot, const Arry &x, const Arry &y) -> Curve & {
    auto c = std::make_unique<Curve>(*styles_[slot], false);
    c->SetData(new Arry(x, ArrDouble, 0), new Arry(y, ArrDouble, 0), nullptr, true, true);
    diagram->AppendCurve(c.get());
    return *c.release();
  };

  int added = 0;
  if (choice & kFitPlotData) {
    Curve &c = append(0, dataX_, dataY_);
    std::string description;
    UpdateCaption(description);
    const FitModelDef *entry = model_ ? model_->Entry() : nullptr;
    // A comment that merely repeats the model's name says nothing about the data, so it is treated
    // like an empty one and the description from UpdateCaption is used.
    const bool commentIsName = entry && entry->name && std::strcmp(comment_, entry->name) == 0;
    c.SetLegendText(!comment_[0] || commentIsName ? description.c_str() : comment_, 0);
    // The text goes on the data curve only when no model curve is plotted, so it appears once.
    // With option 2 and both curves chosen, the model curve carries it; with option 1 and data
    // alone, there is no text.
    if ((block_.plotOptions & kFitPlotParametersOnData) && !modelCurve && model_)
      attachParameters(c);
    ++added;
  }
  if (modelCurve) {
    Curve &c = append(1, modelX_, modelY_);
    std::string legend = std::string("Simulation ") + comment_;
    CutUtf8(legend, kModelLegendRoom);
    c.SetLegendText(legend.c_str(), 0);
    if (block_.plotOptions & (kFitPlotShowParameters | kFitPlotParametersOnData))
      attachParameters(c);
    ++added;
  }
  if (difference) {
    // The differences are taken at the data points, so they are plotted over dataX_ and not over
    // the model's grid, which may have another length.
    Curve &c = append(2, dataX_, differenceY_);
    c.SetLegendText("Differenz", 0);
    ++added;
  }
  // curveCount includes curves that were in the diagram before, so a single curve added to an
  // occupied diagram still brings up the legend.
  diagram->ShowLegend(added && diagram->curveCount > 1 ? 1 : 0);

  const char *error = nullptr;
  if (made) {
    // Two groups with two kinds each give a new diagram four axes. An existing diagram keeps its
    // axes, title and scaling.
    for (int group = 0; group < 2; ++group)
      for (int kind = 0; kind < 2; ++kind) {
        AxisSpec spec;
        spec.InitDefault(kind, group);
        made->AddAxisFromSpec(spec);
      }
    // The legend in the upper right corner, clear of the parameter texts on the left.
    made->SetLegendPosition(0.98, 0.97, LegendLeftwards);
    const Diagram &own = window_->GetDiagram();
    std::memcpy(made->title, own.title, sizeof made->title);
    made->title[sizeof made->title - 1] = 0;
    // A scaling error is held back until the diagram is in its window. The plot still appears, but
    // the message follows and the result is 0.
    error = made->AutoScaleGroup(0, 1);
  }

  if (plot) {
    // AddDiagram's result counts from 0, while the target counts from 1.
    if (made)
      t.diagram = plot->AddDiagram(made.release(), 1, nullptr, -1) + 1;
    plot->NotifyChanged();
  } else {
    int32_t number = 0;
    // Without a plot no diagram can have been found above, so made holds one here.
    if (NewFitPlotWindow(made.release(), number)) {
      t.plot = number;
      t.diagram = 1;
    } else if (!error) {
      // A scaling error found earlier is kept, as it came first.
      error = kNoPlotWindow;
    }
  }
  if (error) {
    ErrorBox(error);
    return 0;
  }
  return 1;
}

void FitFrame::PlotOptionsDialog() { FitPOptDialog(*this).RunModal(); }

// With copyDiagram false the user chooses target and curves in the dialog. With true the fit
// window's whole diagram is copied into a new plot window.
bool FitFrame::PlotFit(bool copyDiagram) {
  if (!copyDiagram)
    return FitPlotDialog();
  int32_t number = 0;
  PlotWindow *plot = NewFitPlotWindow(nullptr, number);
  if (!plot) {
    ErrorBox(kNoPlotWindow);
    return false;
  }
  Diagram *copy = window_->CopyDiagramToWindow(*plot, true);
  if (!copy)
    return false;
  LegendSettings legend;
  // The current settings are read first so that only the title changes when they are set again.
  copy->GetLegend(legend);
  std::snprintf(legend.title, sizeof legend.title, "%s", comment_);
  copy->SetLegend(legend);
  plot->NotifyChanged();
  return true;
}
