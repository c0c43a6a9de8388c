/*
 * Describes a resizable list dialog and the popup menu for image list entries, and adds both to
 * the application's module in one guarded step. The list's style is also given out by a function,
 * so that lists on other templates can match it.
 */
#include "ui/dialog/res/drag_list_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kSizable = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// LBS_HASSTRINGS makes the list box keep the texts although the owner draws the rows.
// LBS_NOINTEGRALHEIGHT stops it from rounding its height down to whole rows.
constexpr std::uint32_t kListStyle = LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                     LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
                                     WS_TABSTOP;

// Buttons follow each other with 3 units between them, and the last ends at 152 + 41 = 193, the
// list's right edge. The two small statics step down to the corner: 197 + 3 = 200 and 181 + 3 =
// 184, the dialog's size.
const ControlSpec kDragList[] = {
    {ControlKind::ListBox, kDragListId, "", DluRect(7, 7, 186, 150), kListStyle},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 163, 44, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, 1111, "&Übernehmen", DluRect(54, 163, 48, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(105, 163, 44, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(152, 163, 41, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(194, 178, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(197, 181, 3, 3), 0},
};

// Text after a tab is only shown beside the entry; it binds no key.
const MenuItemSpec kEntryMenu[] = {
    {MF_POPUP, 0, "Eintrag"},
    {0, 1362, "Eintrag &markieren/demarkieren\tLeerzeichen"},
    {0, 1361, "Bild als Master &wählen\tDoppelklick"},
    {0, 1377, "Eintrag &bearbeiten"},
    {MF_SEPARATOR},
    {0, 1363, "Alle Einträge markieren"},
    {0, 1364, "Auswahl &umkehren"},
    {0, 1365, "Alle Einträge abschalten"},
    {MF_SEPARATOR},
    {0, 1366, "Eintrag l&öschen\tDel"},
    {0, 1370, "Eintrag löschen, Bilddatei in den Papierkorb (oder löschen)\tStrg+Del"},
    {0, 1371, "Eintrag und Bilddatei löschen\tStrg+Shift+Del"},
    {0, 1367, "&Nicht markierte Einträge entfernen"},
    {0, 1369, "Alle Einträge entfernen"},
    {MF_SEPARATOR},
    {0, 18130, "&Pfad der Bilddatei(en) ändern..."},
    {MF_SEPARATOR},
    {0, 1373, "&Dateipfade anzeigen"},
    {0, 1374, "&Index anzeigen"},
    {0, 1375, "M&aster mit Doppelklick ohne Bestätigung"},
    {0, 1372, "&Vorschau"},
    {MF_SEPARATOR},
    {0, 11702, "Direkt&hilfe"},
    {kEndPopup},
};

} // namespace

unsigned DragListStyle() { return kListStyle; }

void RegisterDragListResources() {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{
        kDragListDialogId, "Einträge neu anordnen:", {}, {200, 184}, kSizable, kDragList});
    m.Add(MenuSpec{kDragListMenuId, kEntryMenu});
    return true;
  }();
  (void)done;
}
