#pragma once
// "Achsenlayout": the axes of one diagram. For the axis chosen in the list: scaling (limits,
// type, ticks, display factor and offset, scaling like another axis), labels and position and
// style; for all axes: mark size, line widths, arrows and colours. Proposals (automatic limits
// and ticks, a scaling source) only show their values: the axis keeps its applied scaling in a
// backup that "Abbrechen" and "&Wiederherstellen" put back.

#include "plot/props/prop_dialog.h"

#include <cstdint>
#include <string>

class Axis;
class AxisLinkBox;
class AxisList;
class BitCheck;
class ColorPickControl;
class DblChkEdit;
class DblEdit;
class HTabControl;
class RadioGroup;
class S16Edit;
class StrComboBox;
class U16Edit;
class V16Check;
class VComboBox;

inline constexpr int kAxisDialogHelp = 4490;
// The pop-up topics of the dialog's controls.
extern const HelpIdPair kAxisHelpTable[];
inline constexpr const char *kAxisLimitOrderMessage =
    "(Die Obergrenze muß größer als die Untergrenze sein!)";

// The log minor tick patterns of the combo box: the code stored by entry, and the entry a
// stored code shows.
int LogDivisionCode(int entry);
int LogDivisionEntry(int code);

class AchsenDialog : public DiagPropDialog {
public:
  // axis: the axis id shown first (-1: the first axis); page 0 scaling, 1 labels, 2 position.
  AchsenDialog(DiagWindow *owner, Diagram *target, int axis, int page, const char *caption);
  ~AchsenDialog() override;

  // Selects the axis id in the list and loads it (-2: keeps the selection).
  void SelectAxis(int id);
  Axis *CurrentAxis() const { return axis_; }
  int CurrentAxisId() const { return axisId_; }
  int CurrentPage() const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void BindControls() override;
  bool CheckInputs() override;
  void StoreControls() override;

private:
  struct Backup {
    double min = 0, max = 1, endGap = 0, tickStart = 0, step = 1, factor = 1, offset = 0;
    int16_t type = 2, minorCount = 0, link = 0, logDivision = -1, labelMinor = 0, reversed = 0,
            logData = 1;
  };
  void TakeBackup();
  void PutBackup(bool withType);
  void LoadAllAxes();
  void LoadAxis();
  void BindAxisControls();
  void ShowPage();
  void UpdateEnabling();
  bool ValidatePage(int page);
  bool LimitsInOrder();
  void StoreAxis();
  void AxisChanged();
  void TypeChanged();
  void PreviewLink();
  void AutoLimits(bool rounded);
  void AutoTicks();
  void DeleteCurrentAxis();
  // "Neue Achsen" (false) or "Kurven zuordnen" (true) after storing the axis; then everything
  // is shown again.
  void RunAxisGroupDialog(bool assign);
  bool LinkedToOther() const;

  std::string caption_;
  int first_;
  int page_;
  int axisId_ = -1;
  Axis *axis_ = nullptr;
  Backup backup_;
  bool hasBackup_ = false;
  Axis *spare_; // what the controls bind while there is no axis
  int16_t markSize_ = 100, leadingZeros_ = 0, centreTitles_ = 0, arrowFilled_ = 0;
  int16_t minorSize_ = 70, gridWidth_ = 50, arrowSize_ = 0;
  int16_t type_ = 1;
  uint16_t lineFlags_ = 0;
  platform::Colour colours_[4] = {}; // axis, grid, label, title

  HTabControl *tabs_;
  AxisList *list_;
  AxisLinkBox *link_;
  RadioGroup *type_g_;
  V16Check *scaleData_, *labelMinor_, *reversed_, *withErrors_, *freeFormatOn_, *leadingZeros_c_,
      *centreTitles_c_, *arrowFilled_c_;
  BitCheck *lineFlags_c_, *marks_;
  DblEdit *lower_, *upper_, *factor_, *offset_, *step_, *startGap_, *endGap_, *tickOutside_,
      *labelGap_, *titleGap_, *pos0_, *pos1_;
  DblChkEdit *grid0_, *grid1_;
  S16Edit *unlabelled_, *minor_, *digits_, *rounding_, *markSize_e_, *minorSize_e_, *gridWidth_e_,
      *arrowSize_e_;
  U16Edit *lineWidth_;
  StrComboBox *logDivision_;
  VComboBox *format_;
  ColorPickControl *colourButtons_[4];
};
