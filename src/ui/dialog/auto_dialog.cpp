/*
 * Connects the controls of a caller's template to one AutoOptions record. The record is held by
 * reference and must outlive the dialog. SetupWindow applies the enable masks and the disable mask
 * passed in through result, then clears result. A click on a closing button goes from Respond to
 * OnClosingButton, which asks CanClose, records the button number and stores the options before
 * ending the dialog.
 */
#include "ui/dialog/auto_dialog.h"

#include "ui/controls/bit_check.h"
#include "ui/controls/radio_group.h"

#include <algorithm>

using namespace platform;

namespace {
constexpr int kMaxButtons = 10;
}

AutoDialog::AutoDialog(Window *parent, const DialogInfo &info, AutoOptions &options,
                       const AutoLabel *texts)
    : HDialog(parent, info), texts_(texts), options_(options) {
  if (options.checkCount > 0) {
    // Shifting a 32-bit value by 32 is undefined, so 32 boxes or more take the full mask; a count
    // of 3 gives 7.
    const uint32_t mask = options.checkCount >= 32 ? 0xFFFFFFFFu : (1u << options.checkCount) - 1;
    checks_ = new BitCheck(this, options.firstCheck, mask, &options.checkBits);
    checks_->SetOptions(checks_->GetOptions() | kBitCheckEnableShows);
  }
  if (options.radioCount > 0)
    radios_ = new RadioGroup(this, options.firstRadio, static_cast<unsigned>(options.radioCount),
                             false, &options.radioIndex);
}

int AutoDialog::ButtonNumber(int id) const {
  const int first = options_.firstButton;
  if (first == 0)
    return id == IDOK ? 1 : 0;
  // With firstButton 1328 and firstCheck 1331 the range ends at 1331: id 1330 is number 3 and 1331
  // gives 0. A first id below 1328 cuts nothing.
  int end = first + kMaxButtons;
  if (options_.firstCheck > first)
    end = std::min(end, options_.firstCheck);
  if (options_.firstRadio > first)
    end = std::min(end, options_.firstRadio);
  return id >= first && id < end ? id - first + 1 : 0;
}

void AutoDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (checks_)
    checks_->EnableBits(options_.checkEnable);
  if (radios_)
    radios_->EnableButtons(options_.radioEnable);
  // The sign bit only marks the value as a mask: -32766 is 0x8002 and disables button 2.
  if (options_.result < 0) {
    const int first = options_.firstButton;
    for (int n = 0; n < kMaxButtons; ++n) {
      const int id = first != 0 ? first + n : (n == 0 ? IDOK : -1);
      if (id > 0 && (options_.result & (1 << n)))
        EnableDlgItem(*this, id, false);
    }
  }
  options_.result = 0;
  for (const AutoLabel *t = texts_; t && t->text; ++t) {
    if (t->controlId == 0)
      SetCaption(t->text);
    else
      SetDlgItemText(*this, t->controlId, t->text);
  }
}

void AutoDialog::OnClosingButton(int id) {
  if (!CanClose())
    return;
  options_.result = static_cast<int16_t>(ButtonNumber(id));
  if (checks_)
    checks_->Store();
  if (radios_)
    radios_->Store();
  // As the close box: the end code is IDCANCEL, the caller reads the result. (A WM_CLOSE would
  // come back here as IDCANCEL when IDCANCEL is itself a closing button.)
  EndDialog(IDCANCEL);
}

std::optional<LResult> AutoDialog::Respond(const Message &m) {
  // Only clicks: a command that comes from a control.
  if (m.msg == WM_COMMAND && HighWord(m.wParam) == BN_CLICKED && m.lParam != 0 &&
      ButtonNumber(LowWord(m.wParam)) > 0) {
    OnClosingButton(LowWord(m.wParam));
    return 0;
  }
  return HDialog::Respond(m);
}
