#pragma once
// The fit-parameter dialog 9620: the model's parameters in seven rows (value, free for fitting),
// the run of iterations with chi-square, the restore of the values before the last fit, the
// settings of the model's variation factor, iteration count and digits, and its own menu bar.
// It is modeless, belongs to a fit frame and docks at the frame's right edge.

#include "ui/dialog/hdialog.h"

#include <cstdint>

class Check16;
class DblEditSFac;
class DblEditSPwr;
class FitFrame;
class IntEdit;

inline constexpr int kFitDialogId = 9620;
inline constexpr int kFitDialogRows = 7;

// Dialog flags.
inline constexpr int32_t kFitDlgDocked = 1;
inline constexpr int32_t kFitDlgReopen = 2;
inline constexpr int32_t kFitDlgMoving = 4;
inline constexpr int32_t kFitDlgAutoHide = 8;

class FitDialog : public HDialog {
public:
  explicit FitDialog(FitFrame &frame);

  FitFrame &Frame() { return frame_; }
  int32_t Flags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }
  platform::Point Offset() const { return offset_; }
  int FirstRow() const { return firstRow_; }

  // -1 full refresh, >= 0 apply the edits and show the rows from there, -2 also chi-square,
  // -3 chi-square cleared.
  void Refresh(int mode);
  // -1 invalid input, 1 values changed, 0 none.
  int ApplyEdits();
  // Places the dialog at its offset from the frame (see ParameterDialogPlace).
  void Place(bool force);
  // The offset from the dialog's place, after a move that the program did not make.
  void StoreOffset();
  // Offset 0 (the previous one kept unless moving), docked, placed.
  void Dock();
  // The 8 bytes of .fmo files: state (flags, curve style in bits 16-17, bit 31 open) and the
  // offset (x high, y low 16 bits).
  void SaveState(int32_t &state, int32_t &offset) const;
  void RestoreState(int32_t state, int32_t offset);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  // The keys of the dialog's accelerators 9600.
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  void ShowRows(int first);
  void CmIterate();
  void CmRestore();
  void CmCompute();
  void CmStyle(int id);
  void CmFrameCommand(int id);
  void CmAutoHide();
  void CmFixPosition();
  void CmDock() { Dock(); }
  void CmHelpMenu() { DialogHelp(false); }
  void CmCancel();
  void EvValueChanged(int id);
  void EvDigitsChanged();
  void EvScroll(platform::WParam wParam, platform::LParam lParam);
  void EvCatcherFocus(int id);
  void CeAutoHide(platform::CommandEnabler &ce);
  void CeFixPosition(platform::CommandEnabler &ce);
  void CeDifference(platform::CommandEnabler &ce);
  platform::LResult EvMove(platform::WParam, platform::LParam);
  platform::LResult EvMouseActivate(platform::WParam, platform::LParam);
  void CloseApplying();

  FitFrame &frame_;
  platform::Point offset_{};
  platform::Point previous_{};
  int firstRow_ = 0;
  int32_t flags_ = 0;
  int32_t style_ = 0; // model curve: 0 line, 1 dots, 2 crosses
  DblEditSPwr *variation_;
  IntEdit *iterations_;
  IntEdit *digits_;
  DblEditSFac *values_[kFitDialogRows];
  Check16 *free_[kFitDialogRows];
  double shown_[kFitDialogRows] = {};
};
