/*
 * Edits one curve's polynomial on a working copy, work_, while colour, pattern, density and mode
 * go to the curve itself at the store. LoadCurve fills the copy and binds the fields to it;
 * Compute, the order field and the coefficient grid then change the copy, and StoreControls hands
 * it back with SetPolynomial. Choosing another curve stores the shown one first and loads the next
 * only if that succeeds. The point density belongs to the diagram, so it is bound outside
 * LoadCurve and stored even when no curve is shown.
 */
#include "plot/props/polynom_dialog.h"

#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"
#include "plot/props/element_pickers.h"
#include "plot/props/res/polynom_resources.h"
#include "plot/window/plot_hooks.h"
#include "ui/controls/radio_group.h"
#include "ui/edit/color_edit.h"
#include "ui/edit/edit_companions.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr int kNoPicker = kPolyTemplateId + 9; // the template has no diagram picker
constexpr const char *kRowTitles = "a%0d";
constexpr int kGridDigits = 13;

} // namespace

// No plot is passed to the base, so the target stays the diagram given here. A negative curve
// index becomes 0.
PolynomDialog::PolynomDialog(DiagWindow *owner, Diagram *target, int curve, const char *caption)
    : DiagPropDialog(owner, target, nullptr, kNoPicker, ChangePolynomial,
                     DialogInfo{kPolynomHelp, RegisterPolynomResources()}),
      caption_(caption ? caption : ""), curve_(std::max(curve, 0)) {
  curves_ = new CrvList(this, kPolyCurveListId);
  modes_ = new RadioGroup(this, kPolyModeGroupId, 8, true, &mode_);
  order_ = new S16Edit(this, kPolyOrderId);
  fitLow_ = new DblEdit(this, kPolyFitLowId);
  fitHigh_ = new DblEdit(this, kPolyFitHighId);
  displayLow_ = new DblEdit(this, kPolyDisplayLowId);
  displayHigh_ = new DblEdit(this, kPolyDisplayHighId);
  grid_ = MakeNumberGrid(this, kPolyGridId, work_.coefficients, 1, 3, kRowTitles, kGridDigits);
  ColorPalette *palette = owner ? const_cast<ColorPalette *>(&owner->Palette()) : nullptr;
  colour_ = new ColChkEdit(this, kPolyColourId, palette, 0);
  pattern_ = new S16ChkEdit(this, kPolyPatternId);
  density_ = new S16ChkEdit(this, kPolyDensityId);
  density_->SetInverted();
  pointDensity_ = new U16Edit(this, kPolyPointDensityId);
}

PolynomDialog::~PolynomDialog() = default;

// The base's SetupWindow ends in Refresh and so, with a target, in BindControls, which loads the
// first curve; the grid is therefore placed before it. The key list is attached after, once the
// curve list has been filled.
void PolynomDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  if (grid_)
    grid_->MoveWindow(MapDialogRect(DluRect(kPolyGridRect[0], kPolyGridRect[1], kPolyGridRect[2],
                                            kPolyGridRect[3])),
                      false);
  DiagPropDialog::SetupWindow();
  AttachKeyList(curves_, true);
}

void PolynomDialog::BindControls() {
  Diagram &d = *Target();
  pointDensity_->Bind(&d.polyDensity, 2, 10000);
  const int keep = curves_->Exists() && curves_->GetSelIndex() >= 0 ? curves_->GetValue() : curve_;
  curves_->Refill(&d, false, keep);
  curves_->RememberSel();
  LoadCurve();
}

void PolynomDialog::SelectCurve(int index) {
  Diagram *d = Target();
  if (!d || !Exists())
    return;
  curves_->Refill(d, false, index < 0 ? curves_->GetValue() : index);
  curves_->RememberSel();
  LoadCurve();
}

// Everything bound to the previous curve must be rebound here, because the style fields point
// straight into the curve. The fields of work_ keep their address, but its values and the highest
// order may change with the curve.
void PolynomDialog::LoadCurve() {
  Diagram &d = *Target();
  shown_ = curves_->SelectedCurve();
  work_ = PolynomialSettings{};
  if (shown_) {
    shown_->GetPolynomial(work_, d.Dims());
    // A negative order is treated as no polynomial yet: it starts as order 2 with cleared
    // coefficients and both ranges proposed, 3 being fit (1) plus display (2).
    if (work_.order < 0) {
      work_.order = 2;
      work_.ClearCoefficients();
      shown_->DefaultPolynomialRange(work_, 3);
    }
  }
  ShowTexts();
  order_->Bind(&work_.order, 0, static_cast<int16_t>(work_.MaxOrder()));
  fitLow_->BindVar(&work_.fit[0]);
  fitHigh_->BindVar(&work_.fit[1]);
  displayLow_->BindVar(&work_.display[0]);
  displayHigh_->BindVar(&work_.display[1]);
  for (DblEdit *e : {fitLow_, fitHigh_, displayLow_, displayHigh_})
    e->SetRange(DblEdit::kMin, DblEdit::kMax);
  // With no curve the three style fields bind to members of the dialog, so they still have a place
  // to write.
  colour_->Bind(shown_ ? &shown_->polyColor : &noColour_, 0, 16);
  colour_->ApplyEnablingRule();
  pattern_->Bind(shown_ ? &shown_->polyPattern : &noPattern_, 1, 32767);
  density_->Bind(shown_ ? &shown_->polyDensity : &noDensity_, 1, 32767);
  // A record value outside the list shows the nearest choice and stays unless another is made.
  mode_ = static_cast<int16_t>(std::clamp<int>(shown_ ? shown_->polyMode : 0, 0, 7));
  // A stored mode of 12 shows as 7, and 7 is kept as the mark by which StoreControls tells whether
  // another choice was made.
  shownMode_ = mode_;
  modes_->Select(mode_, true);
  EnableStyle();
  ShowGridRows();
}

void PolynomDialog::ShowTexts() {
  const Diagram &d = *Target();
  const bool p2 = work_.dimension == 2;
  const bool swapped = shown_ && shown_->swap != 0;
  // Flat covers a 2D diagram, a polynomial of dimension 2 and a curve that is no grid. Only the
  // remaining case, a grid curve with another dimension outside Diag2D, relabels the two boxes and
  // hides pattern and density.
  const bool flat = d.type == Diag2D || p2 || !(shown_ && shown_->IsGrid());
  SetDlgItemText(*this, kPolyRangeGroupId,
                 p2 ? "Anzeige- und Fitbereich des Polynoms" : "Fitbereich des 3D-Polynoms");
  ShowDlgItem(*this, kPolyYHeadId, p2 && swapped);
  SetDlgItemText(*this, kPolyFitRowId, p2 ? "A&npassung:" : swapped ? "&Y:" : "&X:");
  SetDlgItemText(*this, kPolyDisplayRowId, p2 ? "An&zeige:" : swapped ? "&X:" : "&Y:");
  SetDlgItemText(*this, kPolyStyleLikeCurveId, flat ? "S&til wie Kurve" : "&transparent");
  SetDlgItemText(*this, kPolyPatternedId, flat ? "&Linien gemustert" : "üb&er der Kurve");
  EnableDlgItem(*this, kPolyPointDensityId, flat);
  for (int id : {kPolyPatternId, kPolyPatternLabelId, kPolyDensityId, kPolyDensityLabelId})
    ShowDlgItem(*this, id, flat);
}

void PolynomDialog::ShowGridRows() {
  ShowNumbers(grid_, work_.coefficients, 1, work_.CoefficientCount(), kRowTitles);
}

void PolynomDialog::EnableStyle() {
  const int mode = modes_->Selected();
  const bool own = mode == PolyOff || mode == PolyOverlay;
  for (int id : {kPolyPatternId, kPolyDensityId})
    EnableDlgItem(*this, id, own);
  EnableDlgItem(*this, kPolyColourLikeCurveId, own);
  if (own)
    colour_->ApplyEnablingRule();
  else
    EnableDlgItem(*this, kPolyColourId, false);
  // The density field follows its box (checked: the curve's style); enabling the field enables
  // the box with it, so the box's own rule comes last.
  EnableDlgItem(*this, kPolyDensityId, own && !density_->IsBoxChecked());
  const Diagram &d = *Target();
  const bool lineDrawn = !(shown_ && d.type == Diag2D && shown_->density <= 0);
  EnableDlgItem(*this, kPolyStyleLikeCurveId, own && lineDrawn);
}

// The coefficients that come into use start at zero: going from 3 to 5 of them clears entries 3
// and 4. Lowering the order clears nothing, but the hidden values are zeroed when the order rises
// again. A new order also turns a switched-off polynomial into an overlay.
void PolynomDialog::OrderChanged() {
  if (!order_->CheckInput(true) || order_->value == work_.order)
    return;
  const int before = work_.CoefficientCount();
  work_.order = order_->value;
  const int after = work_.CoefficientCount();
  for (int i = before; i < after; ++i)
    work_.coefficients[i] = 0;
  if (modes_->Selected() == PolyOff)
    modes_->Select(PolyOverlay, true);
  ShowGridRows();
}

// The typed ranges and order are committed first, since the fit takes them from work_. It runs on
// a copy, so an error leaves the coefficients in work_ and in the grid as they were.
void PolynomDialog::Compute() {
  if (!shown_)
    return;
  for (ValueEdit *e : {static_cast<ValueEdit *>(fitLow_), static_cast<ValueEdit *>(fitHigh_),
                       static_cast<ValueEdit *>(displayLow_),
                       static_cast<ValueEdit *>(displayHigh_), static_cast<ValueEdit *>(order_)})
    if (!e->Commit())
      return;
  PolynomialSettings trial = work_;
  if (const char *error = shown_->FitOverlayPolynomial(trial)) {
    ErrorBox(this, error);
    return;
  }
  work_ = trial;
  order_->Refresh();
  ShowGridRows();
  if (modes_->Selected() == PolyOff)
    modes_->Select(PolyOverlay, true);
}

// The range is proposed on a copy and just its fit part is taken over, so the display fields stay
// as they are.
void PolynomDialog::ProposeFit() {
  if (!shown_)
    return;
  PolynomialSettings p = work_;
  shown_->DefaultPolynomialRange(p, 1);
  fitLow_->ShowValue(p.fit[0]);
  fitHigh_->ShowValue(p.fit[1]);
}

void PolynomDialog::ProposeDisplay() {
  if (!shown_)
    return;
  PolynomialSettings p = work_;
  shown_->DefaultPolynomialRange(p, 2);
  displayLow_->ShowValue(p.display[0]);
  displayHigh_->ShowValue(p.display[1]);
}

bool PolynomDialog::CheckInputs() {
  // Unlike the edits, the grid is committed already at this point; StoreControls has no grid step
  // and relies on it.
  if (!CommitNumbers(grid_))
    return false;
  for (ValueEdit *e : {static_cast<ValueEdit *>(fitLow_), static_cast<ValueEdit *>(fitHigh_),
                       static_cast<ValueEdit *>(displayLow_),
                       static_cast<ValueEdit *>(displayHigh_), static_cast<ValueEdit *>(order_),
                       static_cast<ValueEdit *>(pattern_), static_cast<ValueEdit *>(density_),
                       static_cast<ValueEdit *>(colour_), static_cast<ValueEdit *>(pointDensity_)})
    if (!e->CheckInput(false))
      return false;
  return true;
}

void PolynomDialog::StoreControls() {
  pointDensity_->Store();
  // Carries the result out to StoreAll, as this method returns nothing. It stays true without a
  // curve, since then no polynomial can be refused.
  polyStored_ = true;
  if (!shown_)
    return;
  if (const int mode = modes_->Selected(); mode >= 0 && mode != shownMode_)
    shown_->polyMode = static_cast<int16_t>(mode);
  colour_->Store();
  pattern_->Store();
  density_->Store();
  for (ValueEdit *e : {static_cast<ValueEdit *>(fitLow_), static_cast<ValueEdit *>(fitHigh_),
                       static_cast<ValueEdit *>(displayLow_),
                       static_cast<ValueEdit *>(displayHigh_), static_cast<ValueEdit *>(order_)})
    e->Store();
  polyStored_ = shown_->SetPolynomial(work_, Target()->Dims());
}

bool PolynomDialog::StoreAll() {
  if (!StoreToTarget())
    return false;
  if (!polyStored_) {
    ErrorBox(this, kPolyDimensionMismatch);
    return false;
  }
  return true;
}

// Replaces the base version rather than calling it, since that would accept the store without
// looking at polyStored_.
bool PolynomDialog::CanClose() {
  if (!StoreAll())
    return false;
  if (Owner())
    Owner()->NotifyChanged(ChangeCode());
  return true;
}

void PolynomDialog::CurveChanged() {
  if (curves_->GetSelIndex() == curves_->position)
    return;
  // shown_ still points to the curve being left, so the store writes there although the list
  // already selects the next one. If it fails, the list goes back to that curve.
  if (!StoreAll()) {
    curves_->Reselect();
    return;
  }
  curves_->RememberSel();
  LoadCurve();
}

std::optional<LResult> PolynomDialog::Respond(const Message &m) {
  if (m.msg == WM_CTLCOLOREDIT && m.wParam) {
    // The colour edit's number shows in the palette colour it names.
    if (colour_->ColorText(*reinterpret_cast<DeviceContext *>(m.wParam),
                           static_cast<Handle>(m.lParam)))
      return 0;
  }
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam), code = HighWord(m.wParam);
    switch (id) {
    case kPolyCurveListId:
      if (code == LBN_SELCHANGE)
        CurveChanged();
      return 0;
    case kPolyComputeId:
      Compute();
      return 0;
    case kPolyProposeFitId:
      ProposeFit();
      return 0;
    case kPolyProposeDisplayId:
      ProposeDisplay();
      return 0;
    case kPolyModeGroupId:
      EnableStyle();
      return 0;
    case kPolyStyleLikeCurveId:
      if (code == BN_CLICKED)
        EnableStyle();
      break;
    case kPolyOrderId:
      if (code == EN_CHANGE || code == HEN_CHANGED)
        OrderChanged();
      return 0;
    default:
      break;
    }
  }
  return DiagPropDialog::Respond(m);
}
