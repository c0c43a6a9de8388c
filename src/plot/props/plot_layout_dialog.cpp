/*
 * Edits the page of a plot window through private copies: the window's values are read into the
 * members, shown in the controls, and go back when CanClose passes. The paper size has two views,
 * a choice of three and two number fields, and the choice drives the fields: a fixed format fills
 * and locks them, the free one opens them. Only the fields reach the window, so the choice is
 * worked out anew from width and height at each load.
 */
#include "plot/props/plot_layout_dialog.h"

#include "plot/draw/diag_window.h"
#include "plot/props/prop_dialog.h"
#include "plot/props/res/layout_resources.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/radio_group.h"
#include "ui/edit/typed_edit.h"

#include <cmath>

using namespace platform;

namespace {

constexpr double kA4Short = 210, kA4Long = 297;

// The tolerance is relative to b: for 210 it is 0.021, so 210.02 still counts as A4 width and
// 210.03 does not.
bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-4 * std::fabs(b); }

} // namespace

int PaperSizeChoice(double w, double h) {
  if (NearlyEqual(w, kA4Short) && NearlyEqual(h, kA4Long))
    return 0;
  if (NearlyEqual(w, kA4Long) && NearlyEqual(h, kA4Short))
    return 1;
  return 2;
}

VorgabeDialog::VorgabeDialog(DiagWindow *window)
    : HDialog(window, DialogInfo{kVorgabeHelp, RegisterVorgabeResources()}), window_(window) {
  width_ = new DblEdit(this, kVorgabeWidthId, &paperWidth_, 1.0, 100000.0);
  height_ = new DblEdit(this, kVorgabeHeightId, &paperHeight_, 1.0, 100000.0);
  paper_ = new ColorPickControl(this, kVorgabePaperColourId, 0, 0, &paperColour_);
  size_ = new RadioGroup(this, kVorgabeSizeGroupId, 3, true, &sizeChoice_);
  decimal_ = new RadioGroup(this, kVorgabeDecimalGroupId, 2, false, &decimalChoice_);
  multiply_ = new RadioGroup(this, kVorgabeMultiplyGroupId, 2, false, &multiplyChoice_);
}

VorgabeDialog::~VorgabeDialog() = default;

std::optional<LResult> VorgabeDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND && static_cast<int>(m.wParam & 0xFFFF) == kVorgabeSizeGroupId) {
    SizeChoiceChanged();
    return 0;
  }
  return HDialog::Respond(m);
}

void VorgabeDialog::SetupWindow() {
  HDialog::SetupWindow();
  EnableDlgItem(*this, kVorgabeResolutionLabelId, false);
  EnableDlgItem(*this, kVorgabeResolutionId, false);
  ShowDlgItem(*this, kVorgabeAbsoluteId, false);
  Refresh();
}

void VorgabeDialog::Refresh() {
  paperWidth_ = window_->PageWidth();
  paperHeight_ = window_->PageHeight();
  paperColour_ = static_cast<uint32_t>(window_->PaperColor());
  decimalChoice_ = window_->DecimalChar() == ',' ? 1 : 0;
  // The cast matters where char is signed: 0xB7 would then read as -73 and never equal 183.
  multiplyChoice_ = static_cast<unsigned char>(window_->MultiplyChar()) == 0xB7 ? 1 : 0;
  sizeChoice_ = static_cast<int16_t>(PaperSizeChoice(paperWidth_, paperHeight_));
  width_->Refresh();
  height_->Refresh();
  paper_->Bind(&paperColour_);
  decimal_->Bind(&decimalChoice_);
  multiply_->Bind(&multiplyChoice_);
  size_->Select(sizeChoice_, false);
  // Called directly so that the fields are locked or opened to match the choice just selected.
  SizeChoiceChanged();
}

void VorgabeDialog::SizeChoiceChanged() {
  const int choice = size_->Selected();
  if (choice == 0 || choice == 1) {
    width_->ShowClean(choice == 0 ? kA4Short : kA4Long);
    height_->ShowClean(choice == 0 ? kA4Long : kA4Short);
  }
  EnableDlgItem(*this, kVorgabeWidthId, choice == 2);
  EnableDlgItem(*this, kVorgabeHeightId, choice == 2);
}

bool VorgabeDialog::CanClose() {
  // Both fields are checked before anything is stored, so a rejected width or height leaves the
  // window as it was.
  if (!width_->CheckInput(false) || !height_->CheckInput(false))
    return false;
  paper_->Store();
  width_->Store();
  height_->Store();
  decimal_->Store();
  multiply_->Store();
  window_->SetPaperColor(static_cast<int32_t>(paperColour_));
  window_->SetPageSize(paperWidth_, paperHeight_);
  window_->SetNumberChars(decimalChoice_ == 1, multiplyChoice_ == 1);
  window_->NotifyChanged(ChangePlotLayout);
  return true;
}
