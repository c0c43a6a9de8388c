#pragma once
// FitWindow: the client window of a FitFrame. Slot 0 shows the data, slot 1 the model curve
// (its free texts carry the parameter text), slot 2 the differences; the frame computes the
// curves, the window decides which slots may be removed, paints the model curves over the
// cached data, opens the context menus and turns a dragged rectangle into axis limits or, with
// Ctrl, into the data range.

#include "plot/fitview/diag_fit_win.h"

class FitFrame;
class xdfile;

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

  // The diagram as a fit group stores it; a reserved word of its block carries the place of the
  // model curve's first free text while it is written.
  const char *WriteFitDiagram(xdfile &file);
  // The stored diagram into the window: the slots' curves leave the diagram while it is read,
  // the data curve comes back, the model curve's first free text takes a stored place. Null or
  // the error; after an error the window shows a default diagram.
  const char *ReadFitDiagram(xdfile &file);
  // The reserved word: bit 31 set, x * 4096 in the low 16 bits (signed), y * 2048 in bits 16-30.
  static uint32_t PackFreeTextPlace(double x, double y);
  // False when bit 31 is clear.
  static bool UnpackFreeTextPlace(uint32_t word, double &x, double &y);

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
