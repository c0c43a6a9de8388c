// The curve list of the current diagram: deleting, new curves, their drawing order, the curve
// template with its variation rules, and styles changed on every curve at once.

#include "plot/window/curve_sort.h"
#include "plot/window/plot_load_dialog.h"
#include "plot/window/plot_window.h"

#include "base/datafile/curve_data.h"
#include "diagram/diagram.h"
#include "platform/prompter.h"
#include "plot/props/element_pickers.h"
#include "plot/props/new_diagram.h"
#include "plot/window/res/new_curve_resources.h"
#include "ui/colour/color_picker.h"
#include "ui/colour/res/colour_resources.h"
#include "ui/controls/drag_list.h"
#include "ui/dialog/drag_list_dialog.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/files/fname.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

using namespace platform;

namespace {

constexpr char kDeletePrompt[] = "Kurven, die gelöscht werden sollen, aus&wählen:";
constexpr char kOrderPrompt[] = "Reihenfolge, in der die Kurven  übereinander liegen, ordnen:";
constexpr int32_t kOrderHelp = 4580;
constexpr char kTemplateCaption[] = "Kurvenvorlage";
constexpr char kTemplatePrompt[] =
    "Kurve, die als Vorlage für neue Kurven dienen soll, aus&wählen:";
constexpr char kApplyCaption[] = "Kurvenvorlage anwenden";
constexpr char kApplyPrompt[] =
    "Kurven, auf die die Vorlage für neue Kurven angewendet werden soll, auswählen:";
constexpr char kLoadTemplateTitle[] = "Kurvenvorlage laden (*.qgm)";
constexpr char kNoTemplateInFile[] = "Das Diagramm enthält keine Kurvenvorlage und keine Kurve!";
constexpr char kSourcePrompt[] = "Quelle für die Kurvenvorlage auswählen:";
constexpr char kNoCurveMade[] = "Es konnte keine Kurve erzeugt werden!";
constexpr char kStyleCaption[] = "Stile aller Kurven ändern:";
constexpr char kScalePrompt[] = "Symbolgröße skalieren in %";
constexpr double kFillScale = 0.625;

// The choices of "&Neue Kurve...", the X start of the next new curve and the style-for-all
// settings, kept for the program run.
struct NewCurveChoices {
  int16_t kind = 0; // 0 2-D, 1 3-D, 2 a copy
  uint16_t reference = 1;
  double xStart = 0;
  int32_t sizePercent = 100;
  Colour edgeColour = 0;
};
// The static object is shared by all plot windows. It is returned by reference because callers
// write their choices back and the colour picker keeps a pointer to edgeColour.
NewCurveChoices &Choices() {
  static NewCurveChoices choices;
  return choices;
}

} // namespace

// ---- CurveSort ----------------------------------------------------------------------------------

CurveSort::CurveSort(Diagram *diagram, PlotWindow *owner) : diagram_(diagram), owner_(owner) {
  flags |= kDragReorder;
}

// Each entry carries its curve index as item data, so the list order at the start equals the
// drawing order.
void CurveSort::Fill(HDragList &list) {
  for (int32_t i = 0; diagram_ && i < diagram_->curveCount; ++i) {
    std::string label;
    CurveLabel(label, *diagram_, i, CurveLabelOrdinal | CurveLabelNumberOnly);
    list.AddItem(label, static_cast<uint32_t>(i));
  }
}

// Replays the recorded moves one after another, so each from and to refers to the order left by
// the moves before it. With curves A, B, C the move 0 to 2 takes out A, leaving B, C, and puts it
// back last: B, C, A.
bool CurveSort::Apply(HDragList *list) {
  if (!list || !diagram_ || results.count == 0)
    return false;
  for (uint64_t k = 0; k < results.count; ++k) {
    const dragresult &move = results[k];
    if (Curve *c = diagram_->RemoveCurve(move.from))
      diagram_->InsertCurveAt(c, move.to);
  }
  if (owner_) {
    owner_->StopMarking();
    owner_->NotifyChanged();
  }
  // Clearing the record keeps a second Apply from repeating the moves; with nothing new it then
  // returns false.
  results.count = 0;
  return true;
}

LResult CurveSort::Command(HDragList &, uint32_t, LResult) { return 0; }

// ---- the curve list -----------------------------------------------------------------------------

void PlotWindow::CmDeleteCurves() {
  Diagram *d = CurrentDiagram();
  IndexList chosen;
  int32_t diagram = -1;
  if (!d || !AskCurves(chosen, diagram, 0, kDeletePrompt) || !CloseChosenEditors(chosen))
    return;
  // Begins only after both dialogs have been passed, so a cancelled command leaves no started
  // change behind.
  BeginChangeCurrent();
  // Deleting shifts the later curves down, so the highest index has to go first. Removing 1 and
  // then 3 of five curves would hit the former curve 4 instead of 3.
  chosen.Sort(true);
  for (uint64_t k = 0; k < chosen.count; ++k)
    DeleteCurve(*d, chosen.At(static_cast<int64_t>(k)));
  NotifyChanged();
}

// kind follows NewCurveChoices: 0 is 2-D, 1 is 3-D, 2 duplicates the curve at source, which is
// ignored otherwise. The result belongs to the diagram; null means there is no diagram or no curve
// was made.
Curve *PlotWindow::NewCurve(int kind, bool reference, int32_t source) {
  Diagram *d = CurrentDiagram();
  if (!d)
    return nullptr;
  Curve *made = nullptr;
  if (kind == 2) {
    made = d->DuplicateCurve(source, reference);
  } else {
    NewCurveChoices &choices = Choices();
    auto x = std::make_unique<Arry>(ArrDouble, 2u), y = std::make_unique<Arry>(ArrDouble, 2u);
    auto *xs = reinterpret_cast<double *>(x->FirstElementPtr());
    auto *ys = reinterpret_cast<double *>(y->FirstElementPtr());
    // Gives the curve two points to start with, (xStart, 0) and (xStart + 1, 1). A 3-D curve also
    // gets a 2 by 2 Z to match the two X and two Y values.
    xs[0] = choices.xStart;
    xs[1] = choices.xStart + 1;
    ys[0] = 0;
    ys[1] = 1;
    std::unique_ptr<Arry> z;
    if (kind == 1) {
      const uint32_t counts[2] = {2, 2};
      z = std::make_unique<Arry>(ArrDouble, 2, counts);
      z->FillLinear(0, 1);
    }
    // The group mask is taken from the template, else from the first curve, and is 1 in a diagram
    // that has neither.
    const Curve *style = d->curveTemplate ? d->curveTemplate : d->GetCurve(0);
    const int32_t mask = style ? style->groupMask : 1;
    made = d->AddCurveFromArrays(x.release(), y.release(), z.release(), mask, true, true);
    if (made) {
      // Shifts the next new curve so that it does not cover this one: the first runs from 0 to 1,
      // the second from 0.02 to 1.02. A failed attempt does not advance the start.
      choices.xStart += 0.02;
      if (kind == 1 && d->type == DiagTopView)
        made->SetContourDefaults(0);
    }
  }
  if (!made)
    return nullptr;
  NotifyChanged();
  // Comes after the curve is made, so this curve uses the template as it stood and the next one
  // gets the varied style. A duplicate advances it too.
  AdvanceTemplate(*d);
  return made;
}

void PlotWindow::CmNewCurve() {
  Diagram *d = CurrentDiagram();
  if (!d)
    return;
  NewCurveChoices &choices = Choices();
  const bool spatial = d->type != Diag2D;
  ListSelRadioOptions options;
  options.radioCount = 3;
  // The list and the reference check serve only the copy.
  options.flags = static_cast<int16_t>(kListSelCheckOnBitClear);
  // Mask 3 has the bits of choices 0 and 1 set and that of choice 2 clear; with the flag above,
  // the dependent controls are active only for the copy.
  options.dependencyMask = 3;
  options.checked = choices.reference;
  // One bit per radio button: 7 allows all three, 3 drops the copy when there is no curve to copy.
  options.enabledMask = d->curveCount > 0 ? 7 : 3;
  // Only a remembered copy is offered again. In the other cases the preselection follows the
  // diagram's type, not the last choice.
  if (d->curveCount == 0 || choices.kind != 2)
    options.radioValue = spatial ? 1 : 0;
  else
    options.radioValue = 2;
  IndexList chosen;
  CurveListGenerator generator(*d, 0, 0);
  DialogInfo info{kNewCurveHelp, RegisterNewCurveResources(), nullptr, nullptr};
  ListSelDialog dialog(this, info, chosen, generator, options);
  if (dialog.RunModal() != IDOK)
    return;
  choices.kind = options.radioValue;
  choices.reference = options.checked;
  if (choices.kind == 2 && chosen.count == 0)
    return;
  const Curve *made = NewCurve(choices.kind, choices.reference != 0, chosen.At(0));
  if (!made) {
    GetPrompter().MessageBox(this, kNoCurveMade, CaptionText(nullptr, false),
                             MB_OK | MB_ICONERROR);
    return;
  }
  // The starting data is only a placeholder, so the editor opens at once. This expects the new
  // curve at the end of the list; a copy already has its data and opens nothing.
  if (choices.kind != 2)
    EditCurveData(list_.CurrentIndex(), d->curveCount - 1);
}

void PlotWindow::CmCurveOrder() {
  Diagram *d = CurrentDiagram();
  if (!d || d->curveCount < 2)
    return;
  // The sorter lives on the stack for the length of the modal dialog and changes the diagram only
  // through Apply.
  CurveSort sort(d, this);
  DragListDialog(this, &sort, kOrderPrompt, kOrderHelp).RunModal();
}

void PlotWindow::CmToggleIndexing() {
  indexing_ = !indexing_;
  Invalidate(true);
}

// ---- the curve template -------------------------------------------------------------------------

void PlotWindow::AdvanceTemplate(Diagram &d) {
  // Each set bit of templateRules_ moves one property a step on: 1 colour, 2 symbol, 4 pattern, 8
  // pattern density, 16 line width. Without a template nothing happens. It reports no change
  // itself.
  Curve *t = d.curveTemplate;
  if (!t)
    return;
  if (templateRules_ & 1) {
    t->NextColor(1);
    // Derived from the colour just chosen, so it must follow NextColor; otherwise it would match
    // the previous colour.
    t->SetExtraColor(2, static_cast<int32_t>(ScaleColor(
                            static_cast<uint32_t>(PaletteColor(t->color)), kFillScale)));
  }
  if (templateRules_ & 2)
    t->NextSymbol(false);
  if (templateRules_ & 4)
    t->NextPattern();
  if (templateRules_ & 8)
    t->NextPatternDensity();
  if (templateRules_ & 16)
    t->NextLineWidth();
}

void PlotWindow::CmTemplateFromCurve() {
  Diagram *d = CurrentDiagram();
  int32_t index = -1;
  if (!d || !AskCurve(index, kTemplatePrompt, kTemplateCaption))
    return;
  d->SetTemplateFromCurve(index);
  SetChanged(true);
}

void PlotWindow::CmTemplateFromFile() {
  Diagram *d = CurrentDiagram();
  if (!d)
    return;
  FName file;
  file.SetDefaultExt("qgm");
  std::unique_ptr<Diagram> from = LoadDiagramTemplate(file, kLoadTemplateTitle, 255, -1);
  if (!from)
    return;
  if (!from->curveTemplate && from->curveCount == 0) {
    GetPrompter().MessageBox(this, kNoTemplateInFile, CaptionText(nullptr, false),
                             MB_OK | MB_ICONERROR);
    return;
  }
  IndexList chosen;
  // With mode 1 the file's template is offered in addition to its curves, under an index past the
  // last curve. A file with three curves then has choices 0 to 2 for the curves and 3 for the
  // template.
  CurveListGenerator generator(*from, from->curveTemplate ? 1 : 0, 0);
  const char *name = file.NamePart();
  ListSelDialog dialog(this, chosen, generator, name ? name : "", kSourcePrompt, 0,
                       kListSelSingle);
  if (dialog.RunModal() != IDOK || chosen.count == 0)
    return;
  const int32_t i = chosen.At(0);
  if (i >= from->curveCount) {
    Curve *t = from->curveTemplate;
    // The pointer is cleared before the handover because the loaded diagram is destroyed at the
    // end of this method while the template lives on in d. RemoveCurve detaches an ordinary curve
    // for the same reason.
    from->curveTemplate = nullptr;
    d->SetCurveTemplate(t);
  } else {
    d->SetCurveTemplate(from->RemoveCurve(i));
  }
  SetChanged(true);
}

// The rules run after each curve that took the template, so with the colour rule on, three chosen
// curves get three successive styles and the template ends one step further. Returns how many
// curves took it and notifies once for all.
int32_t PlotWindow::ApplyTemplateTo(const IndexList &chosen) {
  Diagram *d = CurrentDiagram();
  int32_t applied = 0;
  for (uint64_t k = 0; d && k < chosen.count; ++k)
    if (d->ApplyTemplate(chosen.At(static_cast<int64_t>(k)))) {
      AdvanceTemplate(*d);
      ++applied;
    }
  if (applied)
    NotifyChanged();
  return applied;
}

void PlotWindow::CmApplyTemplate() {
  Diagram *d = CurrentDiagram();
  if (!d || !d->curveTemplate || d->curveCount == 0)
    return;
  IndexList chosen;
  CurveListGenerator generator(*d, 0, 0);
  ListSelDialog dialog(this, chosen, generator, kApplyCaption, kApplyPrompt, 0, 0);
  if (dialog.RunModal() == IDOK)
    ApplyTemplateTo(chosen);
}

void PlotWindow::CmDeleteTemplate() {
  if (Diagram *d = CurrentDiagram()) {
    d->SetCurveTemplate(nullptr);
    SetChanged(true);
  }
}

void PlotWindow::CmToggleTemplateRule(int id) {
  // The distance from CM_RULE_COLOURS is the bit number, so the ids must stay consecutive and in
  // the order AdvanceTemplate tests them: the third id flips bit 4, the pattern rule. Ids outside
  // the range are ignored.
  if (id >= CM_RULE_COLOURS && id <= CM_RULE_WIDTH)
    templateRules_ ^= static_cast<uint16_t>(1u << (id - CM_RULE_COLOURS));
}

void PlotWindow::CmRunTemplateRules() {
  Diagram *d = CurrentDiagram();
  if (!d || !d->curveTemplate)
    return;
  AdvanceTemplate(*d);
  NotifyChanged();
}

// ---- styles for all curves ----------------------------------------------------------------------

void PlotWindow::SetStyleForAll(int id, int32_t value) {
  Diagram *d = CurrentDiagram();
  if (!d)
    return;
  // Must come before the loop, while the curves still have their old styles.
  BeginChangeCurrent();
  for (Curve *c = d->curves; c; c = c->next) {
    // A negative code is a symbol switched off that remembers its shape, and 0 means none was ever
    // set. Switching on therefore restores -5 to 5, but needs a default, 14, for 0.
    const int16_t code = c->symbol;
    switch (id) {
    case CM_ALL_LINES_ON:
    case CM_ALL_LINES_OFF:
      c->ShowLine(id == CM_ALL_LINES_ON);
      break;
    case CM_ALL_SYMBOLS_ON:
      if (code == 0)
        c->SetSymbol(14, 0);
      else
        c->symbol = static_cast<int16_t>(std::abs(code));
      break;
    case CM_ALL_SYMBOLS_OFF:
      // Negating the absolute value keeps repeated calls harmless: 5 becomes -5 and stays -5.
      c->symbol = static_cast<int16_t>(-std::abs(code));
      break;
    case CM_ALL_SYMBOL_SIZE: {
      // Size 10 at 150 percent becomes 15, and 3 at 10 percent would be 0.3 and is raised to 1.
      // The upper limit is the largest value the 16-bit field can hold.
      const double size = std::clamp(c->symbolSize * static_cast<double>(value) / 100.0, 1.0,
                                     32767.0);
      c->symbolSize = static_cast<int16_t>(size);
      break;
    }
    case CM_ALL_SYMBOLS_FILLED:
      // Codes 1 to 10 are the open shapes and 11 to 20 their filled partners, so 4 becomes 14 and
      // the reverse command subtracts 10. Hidden (negative) symbols and codes outside these ranges
      // stay as they are.
      if (code >= 1 && code <= 10)
        c->symbol = static_cast<int16_t>(code + 10);
      break;
    case CM_ALL_SYMBOLS_OPEN:
      if (code >= 11 && code <= 20)
        c->symbol = static_cast<int16_t>(code - 10);
      break;
    case CM_ALL_EDGE_COLOUR:
      c->SetExtraColor(3, value);
      break;
    default:
      break;
    }
  }
  NotifyChanged();
}

void PlotWindow::CmStyleForAll(int id) {
  if (!CurrentDiagram())
    return;
  int32_t value = 0;
  if (id == CM_ALL_SYMBOL_SIZE) {
    // The last percentage is offered again and is stored only when the dialog is confirmed.
    value = Choices().sizePercent;
    if (IntInputDialog(this, kStyleCaption, kScalePrompt, value, 1, 10000).RunModal() != IDOK)
      return;
    Choices().sizePercent = value;
  } else if (id == CM_ALL_EDGE_COLOUR) {
    // The choice comes back through EdgeColourPicked.
    if (!edgePicker_)
      edgePicker_ = new ColorPicker(this, &Choices().edgeColour, kColorPickerHelp,
                                    kEdgeColourPickerId, kStrDefaultColour, kStrOtherColour);
    // The picker is created once and kept; its window is made again only if it no longer exists.
    if (!edgePicker_->Exists() && !edgePicker_->Create())
      return;
    const Rect r = GetClientRect();
    edgePicker_->Popup(ClientToScreen(Point{r.Width() / 2, r.Height() / 4}));
    return;
  }
  SetStyleForAll(id, value);
}

// The picker writes an ordinary choice straight into edgeColour through the pointer it was given,
// so only two cases need handling here: no cell leaves the curves unchanged, and the default cell
// stores kNoColour.
void PlotWindow::EdgeColourPicked() {
  if (!edgePicker_)
    return;
  Colour &colour = Choices().edgeColour;
  switch (edgePicker_->Selected()) {
  case kNoCell:
    return;
  case kDefaultCell:
    colour = static_cast<Colour>(kNoColour);
    break;
  default:
    break;
  }
  SetStyleForAll(CM_ALL_EDGE_COLOUR, static_cast<int32_t>(colour));
}
