#pragma once
// "Plot-Layout": the page of a plot window (paper size and colour) and its number characters.

#include "ui/dialog/hdialog.h"

#include <cstdint>

class ColorPickControl;
class DblEdit;
class DiagWindow;
class RadioGroup;

inline constexpr int kVorgabeHelp = 4505;

// The size choice for a paper size: 0 A4 portrait, 1 A4 landscape, 2 free.
int PaperSizeChoice(double width, double height);

class VorgabeDialog : public HDialog {
public:
  explicit VorgabeDialog(DiagWindow *window);
  ~VorgabeDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

protected:
  void SetupWindow() override;
  void Restore() override { Refresh(); }

private:
  void Refresh();
  void SizeChoiceChanged();

  DiagWindow *window_;
  DblEdit *width_, *height_;
  ColorPickControl *paper_;
  RadioGroup *size_, *decimal_, *multiply_;
  double paperWidth_ = 0, paperHeight_ = 0;
  uint32_t paperColour_ = 0;
  int16_t sizeChoice_ = 2, decimalChoice_ = 0, multiplyChoice_ = 0;
};
