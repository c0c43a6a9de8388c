// Template 17149: the number dialog with a check box of the list's limits.

#include "stack/imagelist/res/list_limit_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/res/input_resources.h"

using namespace platform;

namespace {

// Text longer than the box scrolls sideways. The style does not restrict input to digits.
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// As the toolkit's number dialog (ids and order), 260 dialog units wide.
const ControlSpec kControls[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 246, 26), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 38, 246, 12), kEdit},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 55, 246, 10), BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, IDOK, "OK", DluRect(77, 71, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(133, 71, 50, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
};

} // namespace

// The static's initializer adds the template on the first call; later calls just return the id.
int RegisterListLimitResources() {
  static const bool done = [] {
    // The width of 260 leaves margins of 7 beside the 246 wide controls. The buttons span 77 to
    // 183 and so stand centred, with 77 units free on either side. The caption is empty in the
    // template.
    ApplicationModule().Add(DialogSpec{kListLimitDialog,
                                       "",
                                       {"MS Sans Serif", 8},
                                       {260, 90},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kListLimitDialog;
}
