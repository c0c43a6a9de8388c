#pragma once
// A dialog of the caller's template whose check boxes, radio group and closing buttons are bound
// to one options record, so that a command asking a few options needs no class of its own.
//
//   AutoOptions options;
//   options.firstButton = 1328;   // 1328 ... 1337 close the dialog
//   options.firstCheck = 1323; options.checkCount = 1; options.checkBits = flags;
//   AutoDialog(window, DialogInfo{7600, 1320}, options).RunModal();
//   if (options.result == 1) flags = options.checkBits;

#include "ui/dialog/hdialog.h"

#include <cstdint>

class BitCheck;
class RadioGroup;

struct AutoOptions {
  // The closing buttons run from here up to, not including, the smallest of this id + 10 and the
  // first check-box and radio ids that lie above it; 0: only IDOK closes.
  int32_t firstButton = 0;
  int32_t firstCheck = 0;
  int32_t firstRadio = 0; // the group's id; its buttons follow it
  // After a closing button its number from 1 (IDOK is 1 when firstButton is 0); 0 when the
  // dialog was left otherwise. Negative at set-up: a mask of buttons to disable (bit n = button
  // n + 1), then reset to 0.
  int16_t result = 0;
  int32_t checkCount = 0; // 0: no check boxes
  uint32_t checkBits = 0;
  uint32_t checkEnable = 0xFFFFFFFFu;
  int16_t radioCount = 0; // 0: no radio group
  int16_t radioIndex = 0;
  uint32_t radioEnable = 0xFFFFFFFFu;
};

// A text for a control of the dialog; control id 0 is the caption. A list ends with a null text.
struct AutoLabel {
  const char *text;
  int32_t controlId;
};

class AutoDialog : public HDialog {
public:
  AutoDialog(platform::Window *parent, const DialogInfo &info, AutoOptions &options,
             const AutoLabel *texts = nullptr);

  AutoOptions &GetOptions() const { return options_; }
  // The number (from 1) of a closing button, 0 for any other id.
  int ButtonNumber(int id) const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  // A click on a closing button: the close check, then the result and the options are stored
  // and the dialog closes (as by its close box).
  void OnClosingButton(int id);

  const AutoLabel *texts_;

private:
  AutoOptions &options_;
  BitCheck *checks_ = nullptr;
  RadioGroup *radios_ = nullptr;
};
