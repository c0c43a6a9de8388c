/*
 * Holds the data-set management dialog as static tables: its controls in dialog units, two popup
 * menus and the keyboard shortcuts. The controls of all four tab pages stand in one template and
 * overlap in the right-hand pane; the page lists in the dialog's code say which of them belong
 * together. RegisterZuwsResources hands the tables to the application's resource module, and it
 * has to run before the dialog, its menus or its accelerators are loaded by number.
 */
#include "datasets/dialogs/manage/res/zuws_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "platform/system_commands.h"

using namespace platform;

namespace {

// BS_PUSHBUTTON is the zero button style, so WS_TABSTOP is the only bit this constant really sets;
// without it the Tab key would pass the buttons by.
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// An automatic check box flips its own state before the parent hears of the click, so a command
// handler reads the new state and must not toggle it again.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Has no WS_GROUP on purpose: the first button of each set adds it in the table, and the buttons
// after it belong to the same group. Setting it here would make each button a group of its own,
// and choosing one would no longer clear the others.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
// ES_AUTOHSCROLL lets the text run on past the visible width; without it typing would stop at the
// right border, which matters for the long comment line.
constexpr std::uint32_t kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// LBS_NOTIFY is needed for the dialog to work: without it the list boxes send neither
// LBN_SELCHANGE nor LBN_DBLCLK, and a click would not change the shown data set.
constexpr std::uint32_t kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// The thick frame allows resizing, which the dialog answers by moving its controls. The minimise
// and maximise boxes do not have their usual effect: the dialog catches both commands and
// collapses or expands itself.
constexpr std::uint32_t kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// The set list fills the left column, the tab pane the right; the top row above the list stays
// visible when the dialog collapses to its caption.
const ControlSpec kControls[] = {
    // Top row.
    {ControlKind::Button, kZuwsViewGlyph, "", DluRect(4, 3, 16, 14), kButton},
    {ControlKind::Button, kZuwsPlotGlyph, "", DluRect(21, 3, 16, 14), kButton},
    {ControlKind::Button, kZuwsGridGlyph, "", DluRect(38, 3, 16, 14), kButton},
    {ControlKind::Button, kZuwsCopy, "K&opieren", DluRect(57, 3, 36, 14), kButton},
    {ControlKind::Button, kZuwsPaste, "E&infügen", DluRect(94, 3, 36, 14), kButton},
    {ControlKind::Button, kZuwsPasteMenu, "", DluRect(131, 3, 10, 14), kButton},
    {ControlKind::Button, kZuwsCollapse, "&^", DluRect(143, 3, 12, 14), kButton},
    // The set list and the bottom row.
    {ControlKind::ListBox, kZuwsSetList, "", DluRect(4, 20, 151, 190), kList},
    {ControlKind::Button, kZuwsSetsMenu, "Date&nsätze...", DluRect(4, 212, 60, 14), kButton},
    {ControlKind::Button, kZuwsInsertOne, "+ ", DluRect(66, 212, 16, 14), kButton},
    {ControlKind::Button, kZuwsDeleteOne, "x ", DluRect(84, 212, 16, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(102, 212, 36, 14), kButton},
    {ControlKind::Button, kZuwsListHelp, "?", DluRect(141, 212, 14, 14), kButton},
    // The tab pane.
    {ControlKind::TabControl, kZuwsTabs, "", DluRect(160, 3, 296, 223), WS_TABSTOP},
    // Page "&Layout".
    {ControlKind::Button, kZuwsForm, "Form", DluRect(166, 32, 70, 62), BS_GROUPBOX},
    {ControlKind::Button, kZuwsForm + 1, "2D", DluRect(172, 43, 60, 10), kRadio | WS_GROUP},
    {ControlKind::Button, kZuwsForm + 2, "3D-Linie", DluRect(172, 55, 60, 10), kRadio},
    {ControlKind::Button, kZuwsForm + 3, "3D-Fl&äche", DluRect(172, 67, 60, 10), kRadio},
    {ControlKind::Button, kZuwsForm + 4, "&frei", DluRect(172, 79, 60, 10), kRadio},
    {ControlKind::Static, 11585, "Länge &X:", DluRect(244, 34, 40, 8), 0},
    {ControlKind::Edit, kZuwsXLength, "", DluRect(286, 32, 50, 12), kField},
    {ControlKind::Static, 11586, "Länge &Y:", DluRect(244, 48, 40, 8), 0},
    {ControlKind::Edit, kZuwsYLength, "", DluRect(286, 46, 50, 12), kField},
    {ControlKind::Static, 11587, "&Z:", DluRect(244, 62, 40, 8), 0},
    {ControlKind::Edit, kZuwsZFirst, "", DluRect(286, 60, 50, 12), kField},
    {ControlKind::Edit, kZuwsZSecond, "", DluRect(340, 60, 50, 12), kField},
    {ControlKind::Static, kZuwsElements, "Elemente", DluRect(244, 75, 206, 8), 0},
    {ControlKind::Button, kZuwsApply, "&Dimensionierung durchführen", DluRect(244, 86, 120, 14),
     kButton},
    {ControlKind::Button, kZuwsSwapXY, "X <--> Y", DluRect(166, 104, 60, 14), kButton},
    {ControlKind::Button, kZuwsTo2D, "3D --> 2D", DluRect(230, 104, 60, 14), kButton},
    {ControlKind::Button, kZuwsSort, "Sortieren", DluRect(294, 104, 60, 14), kButton},
    {ControlKind::Button, kZuwsSubrange, "&Ausschnitt bearbeiten", DluRect(166, 122, 90, 14),
     kButton},
    {ControlKind::Static, 11588, "&Kommentar:", DluRect(166, 144, 80, 8), 0},
    {ControlKind::Edit, kZuwsComment, "", DluRect(166, 154, 284, 12), kField},
    {ControlKind::Static, 11589, "Datei:", DluRect(166, 174, 30, 8), 0},
    {ControlKind::Static, kZuwsFileName, "", DluRect(198, 174, 252, 8), SS_NOPREFIX},
    {ControlKind::Static, kZuwsUnsaved, "(ungesichert)", DluRect(198, 185, 80, 8), 0},
    // Page " &Bearbeiten".
    {ControlKind::Static, 11594, "&Quelle:", DluRect(166, 20, 100, 8), 0},
    {ControlKind::ListBox, kZuwsSourceList, "", DluRect(166, 30, 132, 170), kList},
    {ControlKind::Button, kZuwsSourceCopy, "&Kopieren", DluRect(302, 30, 57, 14), kButton},
    {ControlKind::Button, kZuwsSourcePaste, "Einf&ügen", DluRect(363, 30, 57, 14), kButton},
    {ControlKind::Button, kZuwsSourceClear, "In&halt löschen", DluRect(302, 46, 118, 14), kButton},
    {ControlKind::Static, 11595, "Ziel: der markierte Datensatz", DluRect(302, 66, 118, 8), 0},
    {ControlKind::Button, kZuwsSwapSets, "<-->", DluRect(302, 76, 57, 14), kButton},
    {ControlKind::Button, kZuwsAssignAll, "<---", DluRect(363, 76, 57, 14), kButton},
    {ControlKind::Button, kZuwsXFromX, "X < X", DluRect(302, 94, 38, 14), kButton},
    {ControlKind::Button, kZuwsXFromY, "X < Y", DluRect(342, 94, 38, 14), kButton},
    {ControlKind::Button, kZuwsXFromZ, "X < Z", DluRect(382, 94, 38, 14), kButton},
    {ControlKind::Button, kZuwsYFromX, "Y < X", DluRect(302, 110, 38, 14), kButton},
    {ControlKind::Button, kZuwsYFromY, "Y < Y", DluRect(342, 110, 38, 14), kButton},
    {ControlKind::Button, kZuwsYFromZ, "Y < Z", DluRect(382, 110, 38, 14), kButton},
    {ControlKind::Button, kZuwsZFromX, "Z < X", DluRect(302, 126, 38, 14), kButton},
    {ControlKind::Button, kZuwsZFromY, "Z < Y", DluRect(342, 126, 38, 14), kButton},
    {ControlKind::Button, kZuwsZFromZ, "Z < Z", DluRect(382, 126, 38, 14), kButton},
    {ControlKind::Button, kZuwsCopyMode, "Kopie", DluRect(302, 146, 118, 26), BS_GROUPBOX},
    {ControlKind::Button, kZuwsCopyMode + 1, "All", DluRect(308, 157, 32, 10), kRadio | WS_GROUP},
    {ControlKind::Button, kZuwsCopyMode + 2, "Sub", DluRect(344, 157, 32, 10), kRadio},
    {ControlKind::Button, kZuwsCopyMode + 3, "Ref", DluRect(380, 157, 32, 10), kRadio},
    {ControlKind::Button, kZuwsFilterMenu, "&Filter", DluRect(166, 204, 50, 14), kButton},
    {ControlKind::Button, kZuwsMathMenu, "&Math", DluRect(220, 204, 50, 14), kButton},
    {ControlKind::Button, kZuwsPagesHelp, "?", DluRect(436, 204, 14, 14), kButton},
    // Page " &Grafik".
    {ControlKind::Static, kZuwsPreview, "", DluRect(166, 20, 284, 180), 0},
    {ControlKind::Button, kZuwsLine, "&Kurve", DluRect(166, 206, 36, 10), kCheck},
    {ControlKind::Button, kZuwsSymbol, "&Symbol", DluRect(204, 206, 40, 10), kCheck},
    {ControlKind::Button, kZuwsDataLabels, "&Datenlabels", DluRect(246, 206, 54, 10), kCheck},
    {ControlKind::Button, kZuwsFix, "Fi&x", DluRect(302, 206, 28, 10), kCheck},
    {ControlKind::Button, kZuwsColour, " &Farbe ", DluRect(392, 204, 58, 14), kButton},
    // Page " &Eingabe": the grid takes the place of the edit's page area.
    {ControlKind::Edit, kZuwsGridEdit, "", DluRect(166, 20, 60, 10),
     ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP},
};

// Each MF_POPUP entry needs its closing kEndPopup. The three ids lie next to each other (11511 to
// 11513) and reach one handler, which turns the id into a paste mode: 0 for everything, 1 for data
// only, 5 for the subrange.
const MenuItemSpec kPasteMenu[] = {
    {MF_POPUP, 0, "Einfügen"},
    {0, kZuwsPasteAll, "Daten und &Einstellungen"},
    {0, kZuwsPasteData, "Nur &Daten einfügen"},
    {0, kZuwsPasteSubrange, "Nur &Ausschnitt der Daten einfügen"},
    {kEndPopup},
};

// The order here is the order on screen and need not follow the numbers: 11624 stands before
// 11623. The dialog catches 11622 to 11626 as one range, so a new entry needs an id inside it or a
// table entry of its own.
const MenuItemSpec kSetsMenu[] = {
    {MF_POPUP, 0, "Datensätze"},
    {0, kZuwsNewSets, "&Neue erzeugen..."},
    {0, kZuwsDeleteSets, "&Entfernen..."},
    {0, kZuwsMoveSets, "&Verschieben..."},
    {0, kZuwsClearSet, "Markierten Datensatz &leeren"},
    {MF_SEPARATOR},
    {0, kZuwsChooseActive, "&Aktiven Datensatz wählen"},
    {kEndPopup},
};

// Esc is the dialog's own (a drag or a preview's mouse action first); Ctrl+A edits the subrange,
// Ctrl(+Shift)+W closes the dialog as the main menu's command does.
const AcceleratorSpec kKeys[] = {
    {FVIRTKEY, VK_ESCAPE, kZuwsEscape},
    {FVIRTKEY | FCONTROL, 'A', kZuwsSubrangeKey},
    {FVIRTKEY | FCONTROL, 'W', 7192},
    {FVIRTKEY | FCONTROL | FSHIFT, 'W', 7192},
};

} // namespace

void RegisterZuwsResources() {
  // The static is initialised on the first call only, so later dialogs find the resources
  // registered and nothing is added twice. The returned value has no meaning beyond giving the
  // static something to hold.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    // The size is in dialog units like the controls. The tab pane ends at 160 + 296 = 456 across
    // and 3 + 223 = 226 down, which leaves a margin of 4 in the area of 460 by 230.
    m.Add(DialogSpec{kZuwsDialogId,
                     "Datensätze verwalten",
                     {"MS Sans Serif", 8},
                     {460, 230},
                     kDialogStyle,
                     kControls});
    // The dialog loads both menus by these plain numbers when it attaches them to their buttons,
    // so a changed number has to be changed there too.
    m.Add(MenuSpec{11503, kPasteMenu});
    m.Add(MenuSpec{11620, kSetsMenu});
    // The dialog's constructor loads this table by its id and passes its messages through it
    // before normal dialog handling.
    m.Add(AcceleratorTableSpec{kZuwsAccelerators, kKeys});
    return true;
  }();
  (void)done;
}
