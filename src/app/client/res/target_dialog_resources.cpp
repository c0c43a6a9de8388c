// Template of "Datensatzauswahl".

#include "app/client/target_dialog.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Prompt and check box text stay empty here because TargetDialog::SetupWindow fills them in, or
// hides the check box when the caller gives no text. Cancel ends at 203 + 50 = 253, flush with the
// list's right edge at 7 + 246.
const ControlSpec kControls[] = {
    {ControlKind::Static, kTargetPromptId, "", DluRect(7, 7, 246, 9), 0},
    {ControlKind::ListBox, kTargetListId, "", DluRect(7, 18, 246, 100),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, kTargetCheckId, "", DluRect(7, 122, 246, 20),
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 148, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(203, 148, 50, 14), kButton},
};

} // namespace

int RegisterTargetDialogResources() {
  // The initializer of a local static runs once, so the template is added a single time although
  // the TargetDialog constructor calls this for every dialog.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kTargetDialogId,
                                       kTargetDialogCaption,
                                       {"MS Sans Serif", 8},
                                       {260, 169},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kTargetDialogId;
}
