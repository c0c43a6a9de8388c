#pragma once
// "Polynom": the polynomial of the curve chosen in the list (order, fit and display ranges,
// coefficients, display mode and line style), its least-squares fit to the curve's data, and
// the point density of all polynomials of the diagram.

#include "diagram/poly/polynomial_settings.h"
#include "plot/props/prop_dialog.h"

#include <cstdint>
#include <string>

class ColChkEdit;
class CrvList;
class Curve;
class DblEdit;
class RadioGroup;
class S16ChkEdit;
class S16Edit;
class U16Edit;

inline constexpr int kPolynomHelp = 4430;
inline constexpr const char *kPolyDimensionMismatch =
    "Die Dimensionalität des Polynoms stimmt nicht mit der der Kurve überein!";

class PolynomDialog : public DiagPropDialog {
public:
  // curve: the curve shown first; caption: null keeps the template's.
  PolynomDialog(DiagWindow *owner, Diagram *target, int curve, const char *caption);
  ~PolynomDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;
  // Refills the curve list, selects index (-1 keeps the selection) and loads that curve.
  void SelectCurve(int index);
  Curve *ShownCurve() const { return shown_; }
  const PolynomialSettings &Working() const { return work_; }

protected:
  void SetupWindow() override;
  void BindControls() override;
  bool CheckInputs() override;
  void StoreControls() override;

private:
  void LoadCurve();
  void ShowTexts();
  void ShowGridRows();
  void EnableStyle();
  void OrderChanged();
  void Compute();
  void ProposeFit();
  void ProposeDisplay();
  void CurveChanged();
  // The store with the check of the polynomial's dimension; false when nothing or not all
  // could be written.
  bool StoreAll();

  std::string caption_;
  int curve_;
  Curve *shown_ = nullptr;
  PolynomialSettings work_;
  int16_t mode_ = 0;
  int shownMode_ = 0; // the choice shown for the curve's stored mode
  int16_t noColour_ = -1, noPattern_ = -1111, noDensity_ = -20;
  bool polyStored_ = true;
  CrvList *curves_;
  RadioGroup *modes_;
  S16Edit *order_;
  DblEdit *fitLow_, *fitHigh_, *displayLow_, *displayHigh_;
  platform::Window *grid_; // the number grid (a DblGrid), or null
  ColChkEdit *colour_;
  S16ChkEdit *pattern_, *density_;
  U16Edit *pointDensity_;
};
