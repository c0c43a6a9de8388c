/*
 * Describes the alignment dialog as tables of controls, two menus and the keys, and registers them
 * with the application's resource module. The tables meet in the command numbers: a button, a menu
 * entry and a key with the same number stand for the same command. A number changed in one table
 * therefore has to follow in the others and in the code that handles it.
 */
#include "imagewin/manualalign/res/align_dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// With the automatic styles, Windows changes the mark itself before it sends the command, so a
// handler finds the new state and must not flip it again.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// Without ES_AUTOHSCROLL an edit field would accept no more text than fits its width, which is
// only 26 units for most of the numbers.
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kSizable = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// The lines are drawn by the program, but LBS_HASSTRINGS still makes the list box store their
// texts. LBS_NOTIFY is needed for the parent to hear of selections and double-clicks, and
// LBS_NOINTEGRALHEIGHT keeps the given height instead of cutting it to whole lines.
constexpr std::uint32_t kListStyle = LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                     LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
                                     WS_TABSTOP;

// The order of the entries matters, not only their places. The Alt letter of a label moves the
// focus to the next control that can take it, so a label must stand directly before its field:
// Alt+D on "Suchradius" reaches 19438, and Alt+T reaches 19473. Labels with the id -1 cannot be
// addressed one by one; those whose text or state the program may change have a number of their
// own. The preview windows are not listed here. The area left of x = 252 between y = 16 and y =
// 172 holds no control, so a new entry should not be put there without checking the preview
// layout.
const ControlSpec kAlign[] = {
    // Display of the comparison: backgrounds and levels of R, G, B.
    {ControlKind::Static, -1, "Untergrund", DluRect(4, 6, 40, 9), SS_RIGHT},
    {ControlKind::Edit, 19430, "", DluRect(46, 4, 26, 12), kEdit},
    {ControlKind::Edit, 19431, "", DluRect(74, 4, 26, 12), kEdit},
    {ControlKind::Edit, 19432, "", DluRect(102, 4, 26, 12), kEdit},
    {ControlKind::Static, -1, "Pegel", DluRect(132, 6, 24, 9), SS_RIGHT},
    {ControlKind::Edit, 19433, "", DluRect(158, 4, 26, 12), kEdit},
    {ControlKind::Edit, 19434, "", DluRect(186, 4, 26, 12), kEdit},
    {ControlKind::Edit, 19435, "", DluRect(214, 4, 26, 12), kEdit},

    // First pad (sub-field 1).
    {ControlKind::Static, 19475, "Ausschnitt 1", DluRect(252, 4, 60, 9), 0},
    {ControlKind::Button, 19416, "^", DluRect(270, 16, 16, 14), kButton},
    {ControlKind::Button, 19414, "<", DluRect(252, 32, 16, 14), kButton},
    {ControlKind::Button, 19403, "&o", DluRect(270, 32, 16, 14), kButton},
    {ControlKind::Button, 19415, ">", DluRect(288, 32, 16, 14), kButton},
    {ControlKind::Button, 19417, "v", DluRect(270, 48, 16, 14), kButton},
    {ControlKind::Button, 19408, "&c", DluRect(252, 48, 16, 14), kButton},
    {ControlKind::Button, 19409, "&u", DluRect(288, 48, 16, 14), kButton},
    {ControlKind::Button, 19407, "&?  ", DluRect(288, 16, 16, 14), kButton},
    {ControlKind::Static, 19404, "", DluRect(252, 65, 84, 9), 0},
    {ControlKind::Button, 19457, "&Entzerren", DluRect(252, 76, 60, 10), kCheck},
    // Second pad (sub-field 2).
    {ControlKind::Button, 19466, "^", DluRect(270, 90, 16, 14), kButton},
    {ControlKind::Button, 19464, "<", DluRect(252, 106, 16, 14), kButton},
    {ControlKind::Button, 19463, "o", DluRect(270, 106, 16, 14), kButton},
    {ControlKind::Button, 19465, ">", DluRect(288, 106, 16, 14), kButton},
    {ControlKind::Button, 19467, "v", DluRect(270, 122, 16, 14), kButton},
    {ControlKind::Button, 19451, "&§", DluRect(308, 90, 28, 10), kCheck},
    {ControlKind::Button, 19452, "Rotation", DluRect(308, 106, 40, 10), kCheck},
    {ControlKind::Button, 19453, "oo", DluRect(308, 122, 28, 10), kCheck},
    {ControlKind::Static, 19468, "...", DluRect(252, 138, 84, 27), 0},

    // Comparison and search.
    {ControlKind::Button, 19441, "Vergleichsmethode", DluRect(352, 2, 80, 68), BS_GROUPBOX},
    {ControlKind::Button, 19442, "&Kreuzkorrelation", DluRect(356, 12, 72, 10), kRadio},
    {ControlKind::Button, 19443, "Differenz linear", DluRect(356, 23, 72, 10), kRadio},
    {ControlKind::Button, 19444, " ... quadratisch", DluRect(356, 34, 72, 10), kRadio},
    {ControlKind::Button, 19445, "multipl.", DluRect(356, 45, 72, 10), kRadio},
    {ControlKind::Button, 19446, "Gradient", DluRect(356, 56, 72, 10), kRadio},
    {ControlKind::Static, -1, "Suchra&dius", DluRect(352, 75, 52, 9), 0},
    {ControlKind::Edit, 19438, "", DluRect(406, 73, 26, 12), kEdit},
    {ControlKind::Static, -1, "Anzahl Suchen", DluRect(352, 89, 52, 9), 0},
    {ControlKind::Edit, 19439, "", DluRect(406, 87, 26, 12), kEdit},
    {ControlKind::Button, 19479, "Auflös.", DluRect(352, 102, 80, 36), BS_GROUPBOX},
    {ControlKind::Button, 19480, "Pi&xel", DluRect(356, 112, 36, 10), kRadio},
    {ControlKind::Button, 19481, "1/&2", DluRect(394, 112, 34, 10), kRadio},
    {ControlKind::Button, 19482, "1/&4", DluRect(356, 124, 36, 10), kRadio},
    {ControlKind::Button, 19483, "1/&8", DluRect(394, 124, 34, 10), kRadio},
    {ControlKind::Static, -1, "Interpol-Radius für Sub-Pixel ", DluRect(340, 143, 64, 18), 0},
    {ControlKind::Edit, 19440, "", DluRect(406, 143, 26, 12), kEdit},

    // The list of images.
    {ControlKind::ListBox, 19447, "", DluRect(438, 4, 150, 246), kListStyle},

    // Lower part: accepting, runs, options, ending.
    {ControlKind::Button, 19491, "&Übernehmen", DluRect(4, 172, 58, 14),
     BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, 19402, "&Verwerfen", DluRect(66, 172, 46, 14), kButton},
    {ControlKind::Button, 19436, "", DluRect(112, 172, 12, 14), kButton},
    {ControlKind::Button, 19405, "&Auto-Limit", DluRect(130, 172, 70, 14), kButton},
    {ControlKind::Button, 19406, "     ... bis &Limit:", DluRect(204, 172, 70, 14), kButton},
    {ControlKind::Edit, 19437, "", DluRect(278, 173, 44, 12), kEdit},
    {ControlKind::Static, 19474, "..., S&top wenn über:", DluRect(204, 190, 72, 9), SS_RIGHT},
    {ControlKind::Edit, 19473, "", DluRect(278, 189, 44, 12), kEdit},
    {ControlKind::Static, 19472, "Gain", DluRect(130, 190, 24, 9), SS_RIGHT},
    {ControlKind::Edit, 19471, "", DluRect(156, 189, 44, 12), kEdit},
    {ControlKind::Button, 19476, "Stern&feld-Match", DluRect(4, 190, 68, 14), kButton},
    {ControlKind::Button, 19477, "", DluRect(72, 190, 12, 14), kButton},
    {ControlKind::Button, 19448, ".. immer Sch&werpunktsuche", DluRect(4, 208, 110, 10), kCheck},
    {ControlKind::Button, 19450, "Auto-&Justage", DluRect(4, 220, 110, 10), kCheck},
    {ControlKind::Button, 19454, ".. ab aktueller &Position", DluRect(4, 232, 110, 10), kCheck},
    {ControlKind::Button, 19449, "&Markierte Bilder sperren", DluRect(118, 208, 110, 10), kCheck},
    {ControlKind::Button, 19455, "&Nur markierte Bilder auswählen", DluRect(118, 220, 118, 10),
     kCheck},
    {ControlKind::Button, 19456, "&Skalierung einrasten", DluRect(118, 232, 110, 10), kCheck},
    {ControlKind::Button, 19469, "Vo&rschau", DluRect(240, 208, 80, 10), kCheck},
    {ControlKind::Button, 19470, "... gan&zes Bild", DluRect(240, 220, 80, 10), kCheck},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(330, 206, 50, 14), kButton},
    {ControlKind::Button, 19489, "Bilder add&ieren", DluRect(326, 222, 54, 14), kButton},
    {ControlKind::Button, 19490, "Schließen", DluRect(384, 222, 50, 14), kButton},
};

// A popup entry opens a sub-menu that runs to kEndPopup; its own text is a title without a
// command. The first choice repeats the button 19402. The second has the number of the narrow
// button without text, which starts at x = 112, exactly where 19402 ends (66 + 46), so that the
// two look like one.
const MenuItemSpec kKeepMenu[] = {
    {MF_POPUP, 0, "Verwerfen"},
    {0, 19402, ".., Ausrichtungsdaten übernehmen"},
    {0, 19436, ".., Ausrichtungsdaten unverändert lassen"},
    {kEndPopup},
};

// The first choice repeats the button 19476. 19478 has neither a button nor a key in these tables,
// so this menu is its one entry here.
const MenuItemSpec kStarMatchMenu[] = {
    {MF_POPUP, 0, "Stern-Match"},
    {0, 19476, "Ausrichten wie eingestellt"},
    {0, 19478, "Ausrichten mit neuen Einstellungen"},
    {kEndPopup},
};

// The plain arrow keys carry the numbers of the first pad's arrow buttons, 19414 to 19417, and so
// act like them. With Ctrl the number is 10 higher, for example 19414 becomes 19424; keep this
// distance when adding keys. Plus and minus appear twice because the number pad and the main
// keyboard have different key codes. A key translated through this table does not reach the
// control with the focus, so an edit field gets its arrows, Home and End only when translation is
// skipped for it.
const AcceleratorSpec kKeys[] = {
    {FVIRTKEY, VK_HOME, 19410},
    {FVIRTKEY, VK_END, 19411},
    {FVIRTKEY, VK_PRIOR, 19412},
    {FVIRTKEY, VK_NEXT, 19413},
    {FVIRTKEY, VK_LEFT, 19414},
    {FVIRTKEY, VK_RIGHT, 19415},
    {FVIRTKEY, VK_UP, 19416},
    {FVIRTKEY, VK_DOWN, 19417},
    {FVIRTKEY | FCONTROL, VK_HOME, 19420},
    {FVIRTKEY | FCONTROL, VK_END, 19421},
    {FVIRTKEY | FCONTROL, VK_PRIOR, 19422},
    {FVIRTKEY | FCONTROL, VK_NEXT, 19423},
    {FVIRTKEY | FCONTROL, VK_LEFT, 19424},
    {FVIRTKEY | FCONTROL, VK_RIGHT, 19425},
    {FVIRTKEY | FCONTROL, VK_UP, 19426},
    {FVIRTKEY | FCONTROL, VK_DOWN, 19427},
    {FVIRTKEY | FALT, VK_ADD, 19492},
    {FVIRTKEY | FALT, VK_OEM_PLUS, 19492},
    {FVIRTKEY | FALT, VK_SUBTRACT, 19493},
    {FVIRTKEY | FALT, VK_OEM_MINUS, 19493},
};

} // namespace

int RegisterAlignDialogResources() {
  // The static's initializer runs on the first call only, so further calls add nothing twice. If
  // one of the additions throws, the static counts as not initialized and the next call starts
  // again with the dialog.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    // The size has to hold the outermost control: the list ends at 438 + 150 = 588 and 4 + 246 =
    // 250, which leaves a margin of 4 units on the right and at the bottom.
    m.Add(DialogSpec{
        kAlignDialogId, "Ausrichten", {"MS Sans Serif", 8}, {592, 254}, kSizable, kAlign});
    m.Add(MenuSpec{kAlKeepMenu, kKeepMenu});
    m.Add(MenuSpec{kAlStarMatchMenu, kStarMatchMenu});
    m.Add(AcceleratorTableSpec{kAlignAcceleratorsId, kKeys});
    return true;
  }();
  (void)done;
  // Returning the id lets a caller register the resources and name the dialog in one expression.
  return kAlignDialogId;
}
