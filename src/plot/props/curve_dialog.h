#pragma once
// "Kurvendarstellung": how one curve is drawn (colour and line, symbols and bars, data-point
// labels, colour coding with its reference bar, the lighting of 3-D surfaces, the position of
// cuts). CurveDialog edits one given curve (with or without its diagram); KurvenDialog adds the
// list of the diagram's curves (and its curve template), so the user moves from curve to curve
// with the dialog open.

#include "diagram/curve_layout_records.h"
#include "diagram/palette/color_palette.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <string>

class BitCheck;
class Check16;
class ColorEdit;
class ColorPickControl;
class CrvXList;
class Curve;
class DblEdit;
class Diagram;
class HTabControl;
class RadioGroup;
class S16ChkEdit;
class S16Edit;
class S32ChkEdit;
class U16Edit;
class V16Check;
class VComboBox;

inline constexpr int kCurveDialogHelp = 4408;

// Page codes at opening.
enum : int {
  CurvePageSymbols = 1,   // also 2
  CurvePageContours = 16, // page 0, then the contour dialog at once
  CurvePageColourCoding = 32,
};

class CurveDialog : public HDialog {
public:
  // curve may be null (KurvenDialog picks one); diagram null: the settings kept in a diagram are
  // hidden. templateId 0 means 3000, help 0 means 4408.
  CurveDialog(platform::Window *parent, Curve *curve, const char *caption, int templateId, int help,
              Diagram *diagram, int pageCode);
  ~CurveDialog() override;

  // Validates the current page, then writes everything; false (nothing written) when an input
  // was rejected. Without a curve: true, nothing written.
  bool Store();
  bool CanClose() override { return Store(); }
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

  Curve *EditedCurve() const { return curve_; }
  Diagram *EditedDiagram() const { return diagram_; }
  int CurrentPage() const;
  uint32_t Situation() const { return situation_; }
  const ColorPalette &PaletteCopy() const { return palette_; }
  // The extra data array chosen as colour source.
  int ExtraArray() const { return extraArray_; }

protected:
  void SetupWindow() override;
  void Restore() override { Load(); }
  // Binds every control to the edited curve and shows the page's enabling.
  void Load();
  void SetCurve(Curve *curve) { curve_ = curve; }

private:
  bool ValidatePage(int page);
  void StoreAll();
  void ShowPage();
  void UpdateEnabling();
  void EnableLineType();
  void EnableColourCoding();
  void EnableCuts();
  void SetCutRange();
  // The cut settings of the controls into the edited curve.
  void StoreCut();
  void CutsForAll();
  void OpenContours();
  // The curve's index in its diagram; -1 without diagram and for the curve template.
  int CurveIndexInDiagram() const;
  // "&Ext. Daten": an extra data array as colour source; "Date&n beschaffen": the arrays.
  void ChooseExtraSource();
  void FetchLabelData();
  bool SymbolCharacterValid();
  bool SelectPageChecked(int page);

  Curve *curve_;
  Diagram *diagram_;
  std::string caption_;
  int pageCode_;
  int initialPage_ = 0;
  uint32_t situation_ = 7;
  ColorPalette palette_;
  bool hasPalette_ = false;
  int extraArray_ = 0;
  int16_t shownInterpolation_ = 0, shownOrder_ = 2;
  int16_t slope_ = 0, patternShown_ = 1111, densityShown_ = 30;
  int16_t lineType_ = 0, shownLineType_ = 0;
  int16_t source_ = 0, cutChoice_ = 0;
  int16_t labelAngle_ = 0, hAlign_ = 0;
  int16_t lamps_[6] = {};
  int16_t refFlags_[3] = {}, noEdge_ = 0, ignoreOrient_ = 0, transparentFlag_ = 0;
  double cutPos_ = 0;
  ColorReferenceSettings ref_;
  DataLabelSettings labels_;
  bool hadLabels_ = false;
  // Stand-ins the controls bind while there is no curve.
  int16_t noShort_ = 0;
  uint16_t noWord_ = 0;
  double noDouble_ = 0;
  platform::Colour colours_[6] = {}; // upper side, lower side, lower lines, border, high, low
  platform::Colour lampColours_[3] = {};

  HTabControl *tabs_;
  ColorEdit *colour_;
  U16Edit *lineWidth_;
  RadioGroup *lineType_g_, *interp_g_, *symbol_g_, *hAlign_g_, *source_g_, *cut_g_;
  Check16 *patternOn_;
  S16Edit *pattern_, *density_, *slope_e_, *order_, *turns_, *emphasis_, *refFields_, *refWidth_,
      *refHeight_, *lighting_, *labelAngle_e_;
  S16Edit *lampEdits_[6];
  U16Edit *interpDensity_;
  S16Edit *symbolSize_, *barDepth_, *labelSize_;
  DblEdit *barWidth_, *barBase_, *refX_, *refY_, *refZ_, *cutPos_e_;
  V16Check *transparent_, *noEdgeInterp_, *symbolsDrawn_, *symbolFill_, *bars_, *labelColour_,
      *angleFromCurve_, *refShown_, *refFrame_, *refLabelled_, *ignoreOrientation_;
  BitCheck *targets_, *vAlign_;
  S32ChkEdit *interval_;
  VComboBox *format_;
  ColorPickControl *colourButtons_[6];
  ColorPickControl *lampButtons_[3];
};

class KurvenDialog : public CurveDialog {
public:
  KurvenDialog(platform::Window *parent, Diagram *diagram, int curve, int pageCode,
               const char *caption);

  // Refills the list, selects index (-1 keeps the selection), writes the key labels and loads
  // the selected curve.
  void SelectCurve(int index);
  // A new start of the caption (the owner's caption changed); the selected entry follows it.
  void SetCaptionStart(const std::string &caption);
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void Restore() override { SelectCurve(-1); }

private:
  void SelectionChanged();
  void ShowCaption();

  std::string captionStart_;
  int first_;
  CrvXList *list_;
};
