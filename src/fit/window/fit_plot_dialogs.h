#pragma once
// Fit plots: the plot target that all fit windows share, "Fit plotten" (9700), which chooses the
// plot, the diagram and the curves, and "Anzeigeoptionen für Fit-Parameter" (9680), which sets
// whether the parameter text goes into plots, the model's display template and the curve styles
// that plots take.

#include "ui/dialog/sel_dialogs.h"

#include <cstdint>

class BitCheck;
class FitFrame;

inline constexpr int kFitPSelDialogId = 9700;
inline constexpr int kFitPSelModelId = 9701; // then data 9702, difference 9703
inline constexpr int kFitPSelDataId = 9702;
inline constexpr int kFitPSelDifferenceId = 9703;
inline constexpr int32_t kFitPSelHelp = 8235;

inline constexpr int kFitPOptDialogId = 9680;
inline constexpr int kFitPOptShowId = 9681;
inline constexpr int kFitPOptFunctionId = 9682;
inline constexpr int kFitPOptTemplateId = 9683;
inline constexpr int kFitPOptNameId = 9684;
inline constexpr int kFitPOptRowId = 9685;
inline constexpr int kFitPOptColumnId = 9686;
inline constexpr int kFitPOptOkId = 9687;
inline constexpr int kFitPOptDataStyleId = 9688; // then model 9689, difference 9690
inline constexpr int kFitPOptModelStyleId = 9689;
inline constexpr int kFitPOptDifferenceStyleId = 9690;
inline constexpr int32_t kFitPOptHelp = 8225;

// Curve choice bits of the plot target.
inline constexpr int16_t kFitPlotModel = 1;
inline constexpr int16_t kFitPlotData = 2;
inline constexpr int16_t kFitPlotDifference = 4;
inline constexpr int16_t kFitPlotAll = 7;

// Plot options of the frame.
inline constexpr int16_t kFitPlotShowParameters = 1;
inline constexpr int16_t kFitPlotParametersOnData = 2;

struct FitPlotTarget {
  int32_t plot = 0;    // window number; 0 or less: a new plot
  int32_t diagram = 0; // from 1; 0 or less: a new diagram
  int16_t choice = kFitPlotModel | kFitPlotData;
  int16_t mask = kFitPlotAll; // the boxes that may be checked
};

class FitPSelDialog : public PlotSelDialog {
public:
  FitPSelDialog(FitFrame &frame, FitPlotTarget &target);

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  FitPlotTarget &target_;
  int plotPair_[2];
  BitCheck *curves_;
};

class FitPOptDialog : public HDialog {
public:
  explicit FitPOptDialog(FitFrame &frame);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void CmDefaultNames(int id);
  void CmOk();
  void CmStyle(int id);

  FitFrame &frame_;
  BitCheck *show_;
};
