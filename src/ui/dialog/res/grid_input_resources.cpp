/*
 * Registers two templates for entering a table, one with a help button and one without. Neither
 * contains the grid itself: only its rectangle is given in the header, and it ends at 24 + 120 =
 * 144, just above the buttons at 150.
 */
#include "ui/dialog/res/grid_input_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/input_resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr std::uint32_t kCellEdit = ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP;

// The cell editor starts on the grid's upper left corner (7, 24). The two buttons are centred: 58
// units stay free on the left and 230 - 172 = 58 on the right.
const ControlSpec kPlain[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 6, 216, 16), 0},
    {ControlKind::Edit, kGridInputEditId, "", DluRect(7, 24, 60, 10), kCellEdit},
    {ControlKind::Button, IDOK, "&Ok", DluRect(58, 150, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(122, 150, 50, 14), kButton},
};
// Three buttons with gaps of 13 leave 27 units on either side.
const ControlSpec kWithHelp[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 6, 216, 16), 0},
    {ControlKind::Edit, kGridInputEditId, "", DluRect(7, 24, 60, 10), kCellEdit},
    {ControlKind::Button, IDOK, "&Ok", DluRect(27, 150, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(90, 150, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(153, 150, 50, 14), kButton},
};

} // namespace

void RegisterGridInputResources() {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{kGridInput, "", {}, {230, 170}, kStyle, kPlain});
    m.Add(DialogSpec{kGridInputHelp, "", {}, {230, 170}, kStyle, kWithHelp});
    return true;
  }();
  (void)done;
}
