#pragma once
// FitWindow: the client window of a FitFrame. Slot 0 shows the data, slot 1 the model curve
// (its free texts carry the parameter text), slot 2 the differences; the frame computes the
// curves, the window decides which slots may be removed, paints the model curves over the
// cached data, opens the context menus and turns a dragged rectangle into axis limits or, with
// Ctrl, into the data range.

#include "plot/fitview/diag_fit_win.h"

class FitFrame;

inline constexpr int kFitSlotData = 0;
inline constexpr int kFitSlotModel = 1;
inline constexpr int kFitSlotDifference = 2;
inline constexpr int kFitTitleRoom = 80;

class FitWindow : public DiagFitWin {
public:
  FitWindow(FitFrame &frame, const char *title);

  FitFrame &Frame() { return frame_; }
  // Spreads text over the slot's chained free texts; false when the slot has no curve.
  bool SetCurveText(int slot, const char *text);
  // Hides the model and difference curves, shows the data, auto-scales unless fixed.
  void ResetCurves();
  // Auto-scales all axes (exact unless bit 6) and redraws.
  void AutoScaleAndRedraw();
  // The colour, symbol, line style and data labels of a style holder onto the slot's curve,
  // and back.
  void ApplySlotStyle(int slot, const Curve &style);
  void TakeSlotStyle(int slot, Curve &style);
  // The popup id for the context menu: 9305 with a model, else 9304.
  int ContextMenuId() const;

  bool MayRemoveCurve(int kind, int slot) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void OnButtonUp(unsigned flags, platform::Point p) override;

private:
  platform::LResult EvPaint(const platform::Message &m);
  platform::LResult EvContextMenu(const platform::Message &m);
  void CmPrint();
  void CmAutoLayout() { ToggleAutoLayout(); }
  void CmFixedLimits() { ToggleFixedLimits(); }
  void CmExactLimits() { ToggleExactLimits(); }
  void CmLogAxis(int id);
  void CeAutoLayoutCmd(platform::CommandEnabler &ce) { CeAutoLayout(ce); }
  void CeFixedLimitsCmd(platform::CommandEnabler &ce) { CeFixedLimits(ce); }
  void CeExactLimitsCmd(platform::CommandEnabler &ce) { CeExactLimits(ce); }
  void CeLogAxis(platform::CommandEnabler &ce);
  void CeRange(platform::CommandEnabler &ce);

  FitFrame &frame_;
};
