/*
 * Holds the control tables of two dialogs and adds each as a template to the application module
 * when its register function is first called. Both functions return the template's id, so a caller
 * that takes the id from them has the template registered beforehand. Positions and sizes are in
 * dialog units and fit the dialog size given at registration, so a change to one needs the other
 * checked.
 */
#include "stack/imagelist/res/list_dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/res/drag_list_resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// The thick frame lets the user resize the list dialog; the entry dialog has a fixed modal frame
// instead.
constexpr std::uint32_t kSizable = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// Read-only text can still be selected and copied. Without WS_TABSTOP the Tab key passes over it.
constexpr std::uint32_t kReadOnlyText =
    ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_BORDER | WS_VSCROLL;
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// The list fills the width between margins of 7: 7 + 306 + 7 = 320. The two small statics step
// down to the lower right corner, the second ending at 317 + 3 = 320 and 211 + 3 = 214, the
// dialog's size.
const ControlSpec kListDialog[] = {
    {ControlKind::ListBox, kDragListId, "", DluRect(7, 7, 306, 180), DragListStyle()},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 193, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, 1111, "&Übernehmen", DluRect(64, 193, 50, 14), kButton},
    {ControlKind::Button, 1112, "", DluRect(114, 193, 10, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(206, 193, 50, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(263, 193, 50, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(314, 208, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(317, 211, 3, 3), 0},
};

// The radio buttons take the ids after their group box, 19374 to 19378, so their order must not
// change on its own. The edit with id kEdGridId + 1 is the grid's editor and starts inside
// kEdGridRect; the grid itself has no row. The combo box height of 120 includes its dropped-down
// list. Each mnemonic letter occurs once, so a new control needs an unused one.
const ControlSpec kEntry[] = {
    {ControlKind::Static, -1, "Bild&datei:", DluRect(7, 9, 40, 9), 0},
    {ControlKind::ComboBox, kEdFileId, "", DluRect(48, 7, 240, 120),
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Button, kEdBrowseId, "&. . . .", DluRect(292, 6, 28, 14), kButton},
    {ControlKind::Edit, kEdEntryTextId, "", DluRect(7, 25, 313, 30), kReadOnlyText},
    {ControlKind::Button, kEdOrderGroupId, "Ausrichtung", DluRect(7, 60, 112, 100), BS_GROUPBOX},
    {ControlKind::Button, kEdOrderGroupId + 1, "&Nicht ausgerichtet", DluRect(14, 73, 100, 10),
     kRadio},
    {ControlKind::Button, kEdOrderGroupId + 2, "&1. Ordnung", DluRect(14, 87, 100, 10), kRadio},
    {ControlKind::Button, kEdOrderGroupId + 3, "&2. Ordnung", DluRect(14, 101, 100, 10), kRadio},
    {ControlKind::Button, kEdOrderGroupId + 4, "&3. Ordnung", DluRect(14, 115, 100, 10), kRadio},
    {ControlKind::Button, kEdOrderGroupId + 5, "&Verzeichnungskorrektur\nmit linearer Ausrichtung",
     DluRect(14, 129, 100, 20), kRadio},
    {ControlKind::Edit, kEdGridId + 1, "", DluRect(126, 66, 60, 10),
     ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP},
    {ControlKind::Edit, kEdMatchId, "", DluRect(7, 166, 313, 62), kReadOnlyText},
    {ControlKind::Button, kEdPreviousId, "<< --&-", DluRect(7, 235, 50, 14), kButton},
    {ControlKind::Button, kEdNextId, "&++ >>", DluRect(61, 235, 50, 14), kButton},
    {ControlKind::Button, IDOK, "&Ok", DluRect(156, 235, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(213, 235, 50, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(270, 235, 50, 14), kButton},
};

} // namespace

int RegisterImageListDialogResources() {
  // The initializer of a local static runs once, even with several threads calling, so the
  // template is not added twice.
  static const bool done = [] {
    ApplicationModule().Add(
        DialogSpec{kImageListDialog, "Bilderliste", {}, {320, 214}, kSizable, kListDialog});
    return true;
  }();
  (void)done;
  return kImageListDialog;
}

int RegisterEntryDialogResources() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kEntryDialog,
                                       "Bildausrichtung bearbeiten",
                                       {},
                                       {327, 256},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kEntry});
    // The value only gives the static something to hold; the work is the Add before it.
    return true;
  }();
  (void)done;
  return kEntryDialog;
}
