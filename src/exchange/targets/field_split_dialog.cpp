/*
 * Runs the dialog that asks how to split a field and answers the button's number, 1 to 4, or 0
 * when cancelled. The option word is one static shared by reference, so a confirmed dialog presets
 * the next.
 */
#include "exchange/targets/field_split_dialog.h"

#include "ui/dialog/auto_dialog.h"

using namespace platform;

namespace {

constexpr int kHelpContext = 5210;
constexpr int kChoices = 4;
} // namespace

uint32_t &FieldSplitOptions() {
  static uint32_t options = kFieldFirstAsX | kFieldSheetComment | kFieldFileComment;
  return options;
}

int AskFieldSplit(Window *parent, bool firstAsX, bool threeLines) {
  AutoOptions options;
  options.firstButton = kFieldSplitFirstButtonId;
  options.firstCheck = kFieldSplitFirstCheckId;
  options.checkCount = 4;
  options.checkBits = FieldSplitOptions();
  options.checkEnable = firstAsX ? 0xFFFFFFFFu : ~kFieldFirstAsX;
  // A negative result at set-up names the buttons to disable: the 3-D line is the fourth.
  if (!threeLines)
    options.result = static_cast<int16_t>(0x8000 | (1 << (kChoices - 1)));
  // Without three lines, result goes in as 0x8000 | 8, negative in 16 bits, with bit 3 naming the
  // fourth button.
  AutoDialog(parent, DialogInfo{kHelpContext, RegisterFieldSplitResources()}, options).RunModal();
  if (options.result > 0)
    FieldSplitOptions() = options.checkBits;
  return options.result > 0 ? static_cast<int>(options.result) : int{FieldSplitCancelled};
}
