#pragma once
// "Fit-Bereich" (9710): the grid on which the model curve is computed: at the data points,
// automatic, or a number of points between two bounds.

#include "ui/dialog/hdialog.h"

#include <cstdint>

class ASTEdit;
class DblEdit;
class FitFrame;

inline constexpr int kFitRangeDialogId = 9710;
inline constexpr int kFitRangeCountId = 9711;
inline constexpr int kFitRangeLowerId = 9712;
inline constexpr int kFitRangeUpperId = 9713;
inline constexpr int kFitRangeGroupId = 9720;
inline constexpr int kFitRangeAtDataId = 9721;
inline constexpr int kFitRangeAutoId = 9722;
inline constexpr int kFitRangeDefineId = 9723;
inline constexpr int32_t kFitRangeDialogHelp = 8230;

class FitRangeDialog : public HDialog {
public:
  explicit FitRangeDialog(FitFrame &frame);

  // The mode chosen on OK (0, -1 or the count).
  int32_t ChosenMode() const { return mode_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;
  void Restore() override { ShowValues(); }

private:
  void ShowValues();
  void EnableEdits();
  void OnRadio();
  void OnApply();
  // Checks and stores count and bounds of "&Definieren:"; false keeps the dialog open.
  bool TakeDefined();
  int SelectedButton();

  FitFrame &frame_;
  int32_t mode_ = 0;
  uint32_t count_ = 0;
  double lower_ = 0, upper_ = 0;
  ASTEdit *countEdit_ = nullptr;
  DblEdit *lowerEdit_ = nullptr;
  DblEdit *upperEdit_ = nullptr;
};
