#pragma once
// "Ausschnitt (%s)": the modeless data-range dialog of a fit window, the range dialog of the
// toolkit working on the fit's data X and Y; OK tells the frame that the range changed.

#include "ui/dialog/ausschnitt_dialog.h"

class FitFrame;

inline constexpr int32_t kFitRangeHelp = 8220;

class FitSubDialog : public AusschnittDialog {
public:
  explicit FitSubDialog(FitFrame &frame);

  FitFrame &Frame() { return frame_; }
  // Shows the frame's range bounds in the edits; the range itself changes only on OK.
  void ShowFrameBounds();

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  void OnApply();

  FitFrame &frame_;
};
