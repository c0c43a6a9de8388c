// Templates 1300-1304 of the list selection dialog ("Auswahl").

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/list_sel_dialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// WS_THICKFRAME lets the user resize the dialog, so the rectangles below are only the starting
// layout.
constexpr std::uint32_t kSizable = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr std::uint32_t kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// Extended selection works with Shift and Ctrl. Such a list is read with the multiple-selection
// messages; LB_GETSELCOUNT, for one, fails on a list that has the plain style.
constexpr std::uint32_t kMulti = kList | LBS_EXTENDEDSEL;
// Enabled by the dialog when the caller offers it.
constexpr std::uint32_t kOffered = BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED;
// The shortcut of a static goes to the next control that can take the focus, so each prompt has to
// stay directly before its list in the arrays.
constexpr const char *kMultiPrompt = "Ein oder mehrere Objekte aus&wählen:";
constexpr const char *kSinglePrompt = "Objekt aus&wählen:";

// The list ends at 163 and the marking column takes 170 to 220. The bottom row has gaps of 4 and
// also ends at 184 + 36 = 220. The two tiny statics fill the corner diagonally: 223 + 3 = 226 and
// 147 + 3 = 150, exactly the dialog's size, so they must move whenever that size changes.
const ControlSpec kMultiControls[] = {
    {ControlKind::Static, kListSelPromptId, kMultiPrompt, DluRect(7, 7, 156, 9), 0},
    {ControlKind::ListBox, kListSelListId, "", DluRect(7, 18, 156, 96), kMulti},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 116, 156, 9), 0},
    {ControlKind::Static, kListSelMarkLabelId, "Markieren:", DluRect(170, 18, 50, 9), 0},
    {ControlKind::Button, kListSelAllId, "&Alle", DluRect(170, 29, 50, 14), kButton},
    {ControlKind::Button, kListSelNoneId, "&Keine", DluRect(170, 46, 50, 14), kButton},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 130, 40, 14), kDefault},
    {ControlKind::Button, kListSelApplyAllId, "&Für alle übernehmen", DluRect(51, 130, 80, 14),
     kOffered},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(135, 130, 45, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(184, 130, 36, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(220, 144, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(223, 147, 3, 3), 0},
};

// To make room for the check box the list is 14 units shorter than in the template above (82
// instead of 96) and the key label moves up with it. The check box covers 114 to 124, and the
// button row stays at 130. Its caption is empty, so the dialog has to supply it.
const ControlSpec kCheckControls[] = {
    {ControlKind::Static, kListSelPromptId, kMultiPrompt, DluRect(7, 7, 156, 9), 0},
    {ControlKind::ListBox, kListSelListId, "", DluRect(7, 18, 156, 82), kMulti},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 102, 156, 9), 0},
    {ControlKind::Button, kListSelCheckId, "", DluRect(7, 114, 213, 10),
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Static, kListSelMarkLabelId, "Markieren:", DluRect(170, 18, 50, 9), 0},
    {ControlKind::Button, kListSelAllId, "&Alle", DluRect(170, 29, 50, 14), kButton},
    {ControlKind::Button, kListSelNoneId, "&Keine", DluRect(170, 46, 50, 14), kButton},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 130, 40, 14), kDefault},
    {ControlKind::Button, kListSelApplyAllId, "&Für alle übernehmen", DluRect(51, 130, 80, 14),
     kOffered},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(135, 130, 45, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(184, 130, 36, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(220, 144, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(223, 147, 3, 3), 0},
};

// One choice needs no marking column, so the list widens to 212 units. The controls for marking
// all or none do not exist here, and code shared with the other templates has to allow for that.
const ControlSpec kSingleControls[] = {
    {ControlKind::Static, kListSelPromptId, kSinglePrompt, DluRect(7, 7, 212, 9), 0},
    {ControlKind::ListBox, kListSelListId, "", DluRect(7, 18, 212, 96), kList},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 116, 212, 9), 0},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 130, 40, 14), kDefault},
    {ControlKind::Button, kListSelApplyAllId, "&Für alle übernehmen", DluRect(51, 130, 80, 14),
     kOffered},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(135, 130, 45, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(184, 130, 36, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(220, 144, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(223, 147, 3, 3), 0},
};

// The hidden prompt lies at the list's own origin (7, 7); showing it would need the list moved
// down first. The list ends at 193, the key label at 204 and the buttons at 222. The help button
// is hidden but present, so it can be shown without another template.
const ControlSpec kLargeSingleControls[] = {
    {ControlKind::Static, kListSelPromptId, kSinglePrompt, DluRect(7, 7, 286, 9), kHidden},
    {ControlKind::ListBox, kListSelListId, "", DluRect(7, 7, 286, 186), kList},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 195, 286, 9), 0},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 208, 40, 14), kDefault},
    {ControlKind::Button, kListSelApplyAllId, "&Für alle übernehmen", DluRect(51, 208, 80, 14),
     kOffered},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(135, 208, 45, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(184, 208, 36, 14), kButton | kHidden},
    {ControlKind::Static, 65534, "", DluRect(294, 222, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(297, 225, 3, 3), 0},
};

// Same layout as the large single choice, with extended selection and the matching prompt. There
// are no buttons for marking all or none, so several entries are picked with the mouse and
// keyboard alone.
const ControlSpec kLargeMultiControls[] = {
    {ControlKind::Static, kListSelPromptId, kMultiPrompt, DluRect(7, 7, 286, 9), kHidden},
    {ControlKind::ListBox, kListSelListId, "", DluRect(7, 7, 286, 186), kMulti},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 195, 286, 9), 0},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 208, 40, 14), kDefault},
    {ControlKind::Button, kListSelApplyAllId, "&Für alle übernehmen", DluRect(51, 208, 80, 14),
     kOffered},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(135, 208, 45, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(184, 208, 36, 14), kButton | kHidden},
    {ControlKind::Static, 65534, "", DluRect(294, 222, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(297, 225, 3, 3), 0},
};

} // namespace

// Registers all five templates on the first call and hands the id back unchanged and unchecked, so
// the call can be written where the template id is needed.
int RegisterListSelResources(int id) {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    // The empty braces leave the font at its default instead of naming one.
    m.Add(DialogSpec{kListSelMultiDialog, "Auswahl", {}, {226, 150}, kSizable, kMultiControls});
    m.Add(DialogSpec{kListSelCheckDialog, "Auswahl", {}, {226, 150}, kSizable, kCheckControls});
    m.Add(DialogSpec{kListSelSingleDialog, "Auswahl", {}, {226, 150}, kSizable, kSingleControls});
    m.Add(DialogSpec{
        kListSelLargeSingleDialog, "Auswahl", {}, {300, 228}, kSizable, kLargeSingleControls});
    m.Add(DialogSpec{
        kListSelLargeMultiDialog, "Auswahl", {}, {300, 228}, kSizable, kLargeMultiControls});
    return true;
  }();
  (void)done;
  return id;
}
