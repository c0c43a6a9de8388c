#include "fit/dialogs/res/fit_dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kLabel = SS_LEFTNOWORDWRAP;

const ControlSpec kUserFunc[] = {
    {ControlKind::Static, -1, "&Funktion:", DluRect(7, 6, 60, 9), kLabel},
    {ControlKind::Edit, kUserFuncEditId, "", DluRect(7, 16, 306, 124),
     ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
         WS_TABSTOP},
    {ControlKind::Button, kUserFuncCheckId, "&Syntaxcheck", DluRect(7, 146, 56, 14), kButton},
    {ControlKind::Button, kUserFuncTestId, "&Testen mit:", DluRect(68, 146, 52, 14), kButton},
    {ControlKind::Static, -1, "&X =", DluRect(125, 149, 15, 9), kLabel},
    {ControlKind::Edit, kUserFuncXId, "", DluRect(141, 147, 58, 12), WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, -1, "&Einfügen:", DluRect(207, 149, 36, 9), kLabel},
    {ControlKind::ComboBox, kUserFuncInsertId, "", DluRect(244, 147, 69, 120),
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Button, kUserFuncOkId, "&Ok", DluRect(7, 168, 44, 14), kButton},
    {ControlKind::Button, kUserFuncArrowId, "", DluRect(51, 168, 11, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(68, 168, 52, 14), kButton},
    {ControlKind::Button, 1115, "&Wiederherstellen", DluRect(125, 168, 64, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(269, 168, 44, 14), kButton},
    {ControlKind::Static, kUserFuncDiagramId, "", DluRect(7, 16, 306, 124), kHidden},
    // Outside the visible area: Enter in the editor starts a new line instead of closing.
    {ControlKind::Button, IDOK, "Enter in Edit einfügen", DluRect(330, 200, 2, 2),
     BS_DEFPUSHBUTTON},
};

const MenuItemSpec kUserFuncMenu[] = {
    {MF_POPUP, 0, "Ok"},
    {0, kUserFuncFreshId, "Parameter neu initialisieren"},
    {0, kUserFuncKeepId, "&Parameter beibehalten"},
    {kEndPopup},
};

const ControlSpec kFitModl[] = {
    {ControlKind::ListBox, kFitModlListId, "", DluRect(7, 7, 176, 126),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, kFitModlFormulaId, "", DluRect(7, 139, 176, 22), SS_SUNKEN},
    {ControlKind::Button, IDOK, "&Ok", DluRect(190, 7, 62, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(190, 25, 62, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe / Details", DluRect(190, 43, 62, 14), kButton},
};

} // namespace

int RegisterUserFuncResources() {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{kUserFuncDialogId,
                     "Fitfunktion bearbeiten",
                     {},
                     {320, 189},
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                     kUserFunc});
    m.Add(MenuSpec{kUserFuncMenuId, kUserFuncMenu});
    return true;
  }();
  (void)done;
  return kUserFuncDialogId;
}

int RegisterFitModlResources() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kFitModlDialogId,
                                       "Fitmodell auswählen",
                                       {},
                                       {259, 168},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kFitModl});
    return true;
  }();
  (void)done;
  return kFitModlDialogId;
}
