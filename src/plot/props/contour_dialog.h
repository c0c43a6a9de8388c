#pragma once
// "Konturlinien und -flächen": the contour settings of one surface curve (placement of the
// contours in space and in two projections, interpolation, level choice with its level grid,
// colouring, labels) and two limits of the whole diagram. Run modally by the curve dialog on the
// curve's contour record.

#include "diagram/curve_layout_records.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>

class BitCheck;
class ColorPickControl;
class DblEdit;
class Diagram;
class RadioGroup;
class S16Edit;
class U16Edit;
class V16Check;
class VComboBox;

inline constexpr int kContourHelp = 4520;
inline constexpr int kLabelFormatHelp = 4550;

// Level choices of ContourSettings::levelMode.
enum : int {
  ContourLevelsLabelled = 0,
  ContourLevelsAll = 1,
  ContourLevelsDiscrete = 2,
  ContourLevelsIncremental = 3,
};

class ContourDialog : public HDialog {
public:
  // record: the curve's contour settings, written only by a store; diagram: the curve's diagram
  // (its two contour limits are edited here, and a store takes its undo snapshot).
  ContourDialog(platform::Window *parent, ContourSettings *record, Diagram *diagram);
  ~ContourDialog() override;

  // Validates and writes; false (nothing written) when an input was rejected.
  bool CanClose() override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

  // The level values the grid edits, in the encoding of the level choice shown.
  const double *WorkingLevels() const { return levels_; }
  int ShownLevelChoice() const { return levelChoice_; }

protected:
  void SetupWindow() override;
  void Restore() override { Load(); }

private:
  void Load();
  // Shows choice m; with convert the second level turns between absolute and step.
  void ApplyLevelChoice(int m, bool convert);
  void CountChanged();
  void EnableOrder();
  void EnableOwnColour();
  bool CheckInputs();

  ContourSettings *record_;
  Diagram *diagram_;
  double levels_[ContourSettings::kLevels] = {};
  // What the controls show of values they may not list; written back only when changed.
  int16_t interpolation_ = 0, order_ = 3, levelChoice_ = 0, count_ = 1, place_ = 0;
  int16_t shownInterpolation_ = 0, shownOrder_ = 3, shownCount_ = 1, shownPlace_ = 0;
  int16_t colouring_ = 0, angle_ = 0, angleFromContour_ = 0;
  platform::Colour ownColour_ = 0, boundaryColour_ = 0;
  BitCheck *places_;
  RadioGroup *interpolationGroup_, *colouringGroup_, *levelGroup_, *placeGroup_;
  S16Edit *orderEdit_, *countEdit_, *angleEdit_, *sizeEdit_;
  DblEdit *z1Edit_, *z2Edit_;
  U16Edit *densityEdit_, *maxLinesEdit_;
  platform::Window *grid_; // the number grid (a DblGrid), or null
  ColorPickControl *ownColourButton_, *boundaryButton_;
  V16Check *labelLikeContour_, *angleFromContourCheck_;
  VComboBox *format_;
};
