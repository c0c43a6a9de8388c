/*
 * Runs the range dialog on the fit's own X and Y: setup fills the edits from the frame's bounds,
 * and both OK and the apply command report through RangeApplied once the input has passed its
 * check.
 */
#include "fit/window/fit_sub_dialog.h"

#include "base/array/arry.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_window.h"
#include "platform/response_table.h"

#include <string>

FitSubDialog::FitSubDialog(FitFrame &frame)
    : AusschnittDialog(&frame, kFitRangeHelp, frame.DataX(), &frame.DataY()), frame_(frame) {}

void FitSubDialog::SetupWindow() {
  AusschnittDialog::SetupWindow();
  SetCaption("Ausschnitt (" + std::string(frame_.Window().Title()) + ")");
  ShowFrameBounds();
}

void FitSubDialog::ShowFrameBounds() {
  // Equal bounds or missing data leave the edits as the base class set them up.
  if (frame_.RangeLower() == frame_.RangeUpper() || !data_.Data())
    return;
  // SetBounds applies the range to the data array to show it; the data keep their range until
  // OK, so that X and Y never differ.
  ArryDimInfo kept;
  data_.GetDimInfo(0, kept);
  SetBounds(frame_.RangeLower(), frame_.RangeUpper());
  data_.SetRangeDim(static_cast<int32_t>(kept.start), static_cast<int32_t>(kept.count),
                    static_cast<int32_t>(kept.step), 0);
}

bool FitSubDialog::CanClose() {
  // The base class goes first, so the frame hears of a range only after it was accepted.
  if (!AusschnittDialog::CanClose())
    return false;
  frame_.RangeApplied();
  return true;
}

// Does the work of OK while the dialog stays open.
void FitSubDialog::OnApply() {
  if (!CheckInput())
    return;
  ShowRange();
  frame_.RangeApplied();
}

std::optional<platform::LResult> FitSubDialog::Respond(const platform::Message &m) {
  static const platform::ResponseTable<FitSubDialog> table{
      platform::OnCommand(kCmdApply, &FitSubDialog::OnApply),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return AusschnittDialog::Respond(m);
}
