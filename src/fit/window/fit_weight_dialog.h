#pragma once
// "Gewichtung der Fitdaten" (9760): the weighting method of a fit, and individual weights typed
// into a grid, fetched from the clipboard or a data set, or computed by a formula over FX, FY
// and FW.

#include "base/array/arry.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>

class DblGrid;
class FitFrame;
class TxtEdit;

inline constexpr int kFitWeightDialogId = 9760;
inline constexpr int kFitWeightFromSetId = 9761;
inline constexpr int kFitWeightFromClipId = 9762;
inline constexpr int kFitWeightComputeId = 9763;
inline constexpr int kFitWeightFormulaId = 9764;
inline constexpr int kFitWeightFillId = 9765;
inline constexpr int kFitWeightGridId = 9770;
inline constexpr int kFitWeightGroupId = 9772;
inline constexpr int kFitWeightEqualId = 9773;
inline constexpr int kFitWeightInverseId = 9774;
inline constexpr int kFitWeightExpId = 9775;
inline constexpr int kFitWeightIndividualId = 9776;
inline constexpr int32_t kFitWeightDialogHelp = 8240;

class FitWeightDialog : public HDialog {
public:
  explicit FitWeightDialog(FitFrame &frame);
  ~FitWeightDialog() override;

  Arry &Working() { return working_; }
  DblGrid *Grid() const { return grid_; }
  // The selected method 0-3.
  int Method();

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  void EnableControls();
  void OnRadio();
  void OnFill();
  void OnFetch(int mode);
  void OnFetchClipboard() { OnFetch(1); }
  void OnFetchDataSet() { OnFetch(2); }
  void OnCompute();
  // The values (broadcast and converted) into the working weights; errors in a box.
  void TakeValues(const Arry &values);
  void RedrawGrid();
  bool AskTakeOver(const char *text);

  FitFrame &frame_;
  Arry working_;
  Arry reference_;
  DblGrid *grid_ = nullptr;
  TxtEdit *formula_ = nullptr;
};
