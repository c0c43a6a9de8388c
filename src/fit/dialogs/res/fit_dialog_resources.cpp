/*
 * Describes three dialogs as constant tables of controls, menu items and keys, and adds them to
 * the application's resource module. A registering function per dialog does this on its first call
 * and returns the dialog id, so a dialog can call it while its constructor arguments are being
 * formed, as FitModlDialog does. The numeric ids are the link to the dialog classes, whose
 * response tables match on them, so an id changed here must change there too. The order of the
 * entries matters as well: it sets the tab order and decides which control a label's shortcut
 * letter reaches.
 */
#include "fit/dialogs/res/fit_dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

// WS_TABSTOP is what lets the Tab key stop at a button; the default buttons below spell out their
// own style instead.
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// Text in this style is never wrapped, only clipped at the rectangle, so a longer label needs a
// wider one.
constexpr std::uint32_t kLabel = SS_LEFTNOWORDWRAP;

// A static text cannot take the focus, so its shortcut letter goes to the next control: "&X =" has
// to stand directly before the X edit, and "&Einfügen:" before the combo box. The OK button ends
// at 7 + 44 = 51, where the arrow button starts, so the two look like one split button. The
// diagram has the editor's exact rectangle and starts hidden; the two are meant to be shown in
// turn, so move or resize them together.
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

// The popup's own title has id 0 and sends no command; only the two entries inside it do.
const MenuItemSpec kUserFuncMenu[] = {
    {MF_POPUP, 0, "Ok"},
    {0, kUserFuncFreshId, "Parameter neu initialisieren"},
    {0, kUserFuncKeepId, "&Parameter beibehalten"},
    {kEndPopup},
};

// LBS_NOTIFY is needed for the LBN_SELCHANGE and LBN_DBLCLK messages that FitModlDialog answers.
// LBS_SORT must stay out, because the dialog computes catalogue indexes from the order in which it
// inserted the rows.
const ControlSpec kFitModl[] = {
    {ControlKind::ListBox, kFitModlListId, "", DluRect(7, 7, 176, 126),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, kFitModlFormulaId, "", DluRect(7, 139, 176, 22), SS_SUNKEN},
    {ControlKind::Button, IDOK, "&Ok", DluRect(190, 7, 62, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(190, 25, 62, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe / Details", DluRect(190, 43, 62, 14), kButton},
};

// The fit-parameter dialog (its menu bar 9600 lies above the client area): the model box, seven
// parameter rows with a scroll bar, the model's settings and the run buttons; the catcher edits
// lie outside the visible area.
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// The automatic style toggles the mark on a click without any code in the dialog.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Row i, counted from 0, has its check box at 9660 + i, its value at 9640 + i and its top at 30 +
// 14 * i. Row 6 is thus 9666 and 9646 at 114 and ends at 126, level with the scroll bar (30 + 96).
// The ids just outside both ranges, 9639, 9647, 9659 and 9667, belong to catchers. Catchers stand
// directly before and after the rows in the table, so tabbing out of the rows lands on one. They
// lie at x 400 in a dialog 162 wide instead of being hidden, since a hidden control cannot take
// the focus.
const ControlSpec kFitDlg[] = {
    {ControlKind::ComboBox, 9625, "", DluRect(4, 3, 154, 90),
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Static, -1, "Parameter        autofit", DluRect(4, 19, 100, 9), kLabel},
    {ControlKind::Edit, 9659, "", DluRect(400, 0, 4, 4), WS_TABSTOP},
    {ControlKind::Edit, 9639, "", DluRect(400, 6, 4, 4), WS_TABSTOP},
    // Seven rows: "free" check box with the parameter name, and the value.
    {ControlKind::Button, 9660, "", DluRect(4, 30, 74, 12), kCheck},
    {ControlKind::Edit, 9640, "", DluRect(80, 30, 66, 12), kEdit},
    {ControlKind::Button, 9661, "", DluRect(4, 44, 74, 12), kCheck},
    {ControlKind::Edit, 9641, "", DluRect(80, 44, 66, 12), kEdit},
    {ControlKind::Button, 9662, "", DluRect(4, 58, 74, 12), kCheck},
    {ControlKind::Edit, 9642, "", DluRect(80, 58, 66, 12), kEdit},
    {ControlKind::Button, 9663, "", DluRect(4, 72, 74, 12), kCheck},
    {ControlKind::Edit, 9643, "", DluRect(80, 72, 66, 12), kEdit},
    {ControlKind::Button, 9664, "", DluRect(4, 86, 74, 12), kCheck},
    {ControlKind::Edit, 9644, "", DluRect(80, 86, 66, 12), kEdit},
    {ControlKind::Button, 9665, "", DluRect(4, 100, 74, 12), kCheck},
    {ControlKind::Edit, 9645, "", DluRect(80, 100, 66, 12), kEdit},
    {ControlKind::Button, 9666, "", DluRect(4, 114, 74, 12), kCheck},
    {ControlKind::Edit, 9646, "", DluRect(80, 114, 66, 12), kEdit},
    {ControlKind::Edit, 9647, "", DluRect(400, 12, 4, 4), WS_TABSTOP},
    {ControlKind::Edit, 9667, "", DluRect(400, 18, 4, 4), WS_TABSTOP},
    {ControlKind::Edit, 9648, "", DluRect(400, 24, 4, 4), WS_TABSTOP},
    {ControlKind::Edit, 9658, "", DluRect(400, 30, 4, 4), WS_TABSTOP},
    {ControlKind::ScrollBar, 9624, "", DluRect(150, 30, 8, 96), SBS_VERT},
    {ControlKind::Static, -1, "&Variation:", DluRect(4, 131, 36, 9), kLabel},
    {ControlKind::Edit, 9623, "", DluRect(42, 129, 46, 12), kEdit},
    {ControlKind::ScrollBar, 9622, "", DluRect(88, 129, 8, 12), SBS_VERT},
    {ControlKind::Static, -1, "&Stellen", DluRect(104, 131, 28, 9), kLabel},
    {ControlKind::Edit, 9633, "", DluRect(134, 129, 24, 12), kEdit},
    {ControlKind::Static, 9628, "", DluRect(4, 146, 154, 10), SS_SUNKEN},
    {ControlKind::Button, 9626, "x  &Iterieren", DluRect(4, 161, 58, 14), kButton},
    {ControlKind::Edit, 9627, "", DluRect(64, 162, 26, 12), kEdit},
    {ControlKind::Button, 9632, "&Wiederherstellen", DluRect(94, 161, 64, 14), kButton},
    {ControlKind::Button, 9621, "Fitkurve &berechnen", DluRect(4, 179, 76, 14),
     BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, 9629, "--------", DluRect(84, 179, 24, 14), kButton},
    {ControlKind::Button, 9630, "· · · ·", DluRect(109, 179, 24, 14), kButton},
    {ControlKind::Button, 9631, "+ + + ", DluRect(134, 179, 24, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(114, 197, 44, 14), kButton},
};

// An MF_POPUP entry opens a submenu that runs to its kEndPopup, and the two must stay paired. The
// help entry 11707 follows the last kEndPopup and so sits on the bar itself. Text after a tab
// character is only a label; it does not make the key work.
const MenuItemSpec kFitDlgMenu[] = {
    {MF_POPUP, 0, "&Modell"},
    {0, 9610, "&Fitmodell wählen\tStrg+M"},
    {0, 9611, "&Gewichtung definieren"},
    {0, 9612, "&Ausschnitt ändern\tStrg+A"},
    {0, 9615, "P&unktdichte\tStrg+U"},
    {MF_SEPARATOR},
    {0, 9616, "&Plot der Modellierung\tStrg+P"},
    {kEndPopup},
    {MF_POPUP, 0, "&Anzeige"},
    {0, 9613, "&Differenzkurve anzeigen\tStrg+D"},
    {0, 9614, "D&iagrammgrenzen anpassen"},
    {MF_SEPARATOR},
    {0, 9617, "Automatisch &verstecken"},
    {0, 9618, "&Position fixieren"},
    {0, 9619, "&Andocken an Fitfenster"},
    {kEndPopup},
    {0, 11707, "&?"},
};

// The command ids repeat those of the menu, so key and menu item reach the same handler. With
// FVIRTKEY the letter is a virtual key code, which equals the capital letter; a lower-case one
// would mean another key. As FSHIFT is absent, the combination with Shift held does not match.
const AcceleratorSpec kFitDlgKeys[] = {
    {FVIRTKEY | FCONTROL, 'A', 9612},
    {FVIRTKEY | FCONTROL, 'D', 9613},
    {FVIRTKEY | FCONTROL, 'P', 9616},
    {FVIRTKEY | FCONTROL, 'U', 9615},
};

} // namespace

// The static's initialiser runs once, on the first call, so repeated opening of the dialog adds
// nothing twice. Menu bar and accelerators share one id, being different kinds of resource. The id
// 9620 stands here as a plain number and has to equal kFitDialogId.
int RegisterFitDialogResources() {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{9620, "", {}, {162, 215}, WS_POPUP | WS_CAPTION | WS_SYSMENU, kFitDlg});
    m.Add(MenuSpec{kFitDialogMenuBarId, kFitDlgMenu});
    m.Add(AcceleratorTableSpec{kFitDialogMenuBarId, kFitDlgKeys});
    return true;
  }();
  (void)done;
  return 9620;
}

// Registers the popup menu together with the dialog, so the menu is available as soon as the
// dialog can be created.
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

// FitModlDialog calls this while building the argument for its base class, so the template is
// registered before the HDialog part is constructed.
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
