#pragma once
// A message with up to three buttons and a check box; the caller reads which button was pressed.
//
//   ButtonInfo info{"Speichern", "Die Datei wurde geändert.", {"&Speichern", "&Verwerfen"}};
//   ButtonDialog(window, info).RunModal();
//   if (info.result == 1) ...

#include "ui/dialog/hdialog.h"

#include <cstdint>

// Disable flags of ButtonInfo.
inline constexpr uint8_t kButtonDisableCheck = 0x80; // bits 0-2 disable buttons 1-3

struct ButtonInfo {
  const char *caption = nullptr;
  const char *message = nullptr;   // centred, several lines
  const char *buttons[3] = {};     // texts of buttons 1286-1288; null hides a button
  const char *checkText = nullptr; // null hides check box 1279
  int16_t result = 0;              // 1-3 the button pressed, 0 closed otherwise
  uint8_t checkState = 0;          // in and out
  uint8_t disable = 0;             // bit 0/1/2 buttons 1-3, bit 7 the check box
};

class ButtonDialog : public HDialog {
public:
  ButtonDialog(platform::Window *parent, ButtonInfo &info);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  // Button 1286 + n - 1 gives result n; the dialog closes with IDCANCEL.
  void OnButton(int id);

  ButtonInfo &info_;
};
