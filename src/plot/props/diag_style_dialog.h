#pragma once
// "Diagramm erzeugen": the user chooses the type and form of a new diagram (made from the
// defaults) or loads a template diagram from a plot file.

#include "ui/dialog/hdialog.h"

#include <cstdint>

class Diagram;
class RadioGroup;
class V16Check;

inline constexpr int kDiagStyleHelp = 4525;

class DiagStyleDialog : public HDialog {
public:
  // result receives the new diagram (null until OK); type: in the initial, out the chosen type;
  // contour (may be null): the flag of check box "mit &Konturlinien".
  DiagStyleDialog(platform::Window *parent, Diagram **result, int *type, int16_t *contour);
  ~DiagStyleDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

protected:
  void SetupWindow() override;

private:
  void CmLoadTemplate();

  Diagram **result_;
  int *type_;
  int16_t *contour_;
  RadioGroup *typeGroup_ = nullptr;
  RadioGroup *formGroup_ = nullptr;
  V16Check *contourCheck_ = nullptr;
};
