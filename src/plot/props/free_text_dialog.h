#pragma once
// "Freie Texte": the three free texts of the curve chosen in the list (position, text, placed
// relative to the curve or fixed, chained to the text before) and the colour of all curves'
// texts.

#include "plot/props/prop_dialog.h"

#include <string>

class ColorPickControl;
class CrvList;
class Curve;
class DblEdit;
class TxtEdit;
class V16Check;
namespace platform {
class CheckBox;
}

inline constexpr int kTexteHelp = 4420;

class TexteDialog : public DiagPropDialog {
public:
  // curve: the curve shown first; text: the text edit (0-2) that gets the focus first.
  TexteDialog(DiagWindow *owner, Diagram *target, int curve, int text, const char *caption);
  ~TexteDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;
  Curve *ShownCurve() const { return shown_; }

protected:
  void SetupWindow() override;
  void BindControls() override;
  bool CheckInputs() override;
  void StoreControls() override;

private:
  void LoadCurve();
  void WriteCurveTexts();
  // Validates and writes the shown curve's texts; false (nothing written) on a bad position.
  bool StoreCurveTexts();
  void CurveChanged();

  std::string caption_;
  int curve_;
  int textFocus_;
  Curve *shown_ = nullptr;
  double x_[3] = {}, y_[3] = {};
  char none_[1] = {};
  CrvList *curves_;
  DblEdit *xEdit_[3], *yEdit_[3];
  TxtEdit *text_[3];
  platform::CheckBox *relative_[3], *chained_[2];
  ColorPickControl *colour_;
  V16Check *inCurveColour_;
};
