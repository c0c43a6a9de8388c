// Template 2500 "Plotelemente aus einer Datei laden:".

#include "plot/window/plot_load_dialog.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

// Unlike a style that leaves the tab stop to the first button of a group, this one gives it to
// every radio button in the table.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kPush = BS_PUSHBUTTON | WS_TABSTOP;
// LBS_NOTIFY is what makes a list box report selection changes and double clicks to the dialog;
// without it the dialog would not hear of them.
constexpr std::uint32_t kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// The order of the rows matters. WS_GROUP on 2502 starts the radio group and WS_GROUP on 2507 ends
// it, so 2502 to 2505 exclude one another while the check boxes are independent. The check boxes
// are indented from 14 to 26 units to show that they belong to 2505. SS_NOPREFIX makes an
// ampersand in the source text appear as written instead of underlining the next letter.
const ControlSpec kPlotLoad[] = {
    {ControlKind::Static, -1, "Quelle:", DluRect(7, 9, 28, 8), 0},
    {ControlKind::Static, kPlotLoadSourceId, "", DluRect(36, 9, 186, 8), SS_NOPREFIX},
    {ControlKind::Button, kPlotLoadInfoId, "&Info", DluRect(226, 6, 50, 14), kPush},
    {ControlKind::Button, kPlotLoadKindGroupId, "Inhalte laden:", DluRect(7, 26, 128, 128),
     BS_GROUPBOX},
    {ControlKind::Button, 2502, "&Plot vollständig", DluRect(14, 38, 110, 10), kRadio | WS_GROUP},
    {ControlKind::Button, 2503, "&Einstellungen", DluRect(14, 50, 110, 10), kRadio},
    {ControlKind::Button, 2504, "&Diagramme", DluRect(14, 62, 110, 10), kRadio},
    {ControlKind::Button, 2505, "Diagramm&teile:", DluRect(14, 74, 110, 10), kRadio},
    {ControlKind::Button, 2507, "&Achsen", DluRect(26, 86, 100, 10), kCheck | WS_GROUP},
    {ControlKind::Button, 2508, "&Layout", DluRect(26, 97, 100, 10), kCheck},
    {ControlKind::Button, 2509, "Kurven&vorlage", DluRect(26, 108, 100, 10), kCheck},
    {ControlKind::Button, 2510, "&Kurven", DluRect(26, 119, 100, 10), kCheck},
    {ControlKind::Button, 2511, "&nur Daten", DluRect(26, 130, 100, 10), kCheck},
    {ControlKind::Button, 2512, "Achsen ersetzen", DluRect(26, 141, 100, 10), kCheck},
    {ControlKind::Static, -1, "Diagram&m:", DluRect(142, 28, 134, 8), 0},
    {ControlKind::ListBox, kPlotLoadDiagramListId, "", DluRect(142, 38, 134, 50), kList},
    {ControlKind::Static, -1, "..., K&urve:", DluRect(142, 92, 134, 8), 0},
    {ControlKind::ListBox, kPlotLoadCurveListId, "", DluRect(142, 102, 134, 52), kList},
    {ControlKind::Button, kPlotLoadRememberId, "Vorgehen für die &folgenden Dateien übernehmen",
     DluRect(7, 160, 269, 10), kCheck},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 177, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, kPlotLoadSkipId, "&Übergehen", DluRect(62, 177, 50, 14), kPush},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(117, 177, 50, 14), kPush},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(226, 177, 50, 14), kPush},
};

} // namespace

int RegisterPlotLoadResources() {
  // The initializer of a local static runs only on the first call, so the template is added once
  // while later calls just answer the id. The size follows from the table: 276 by 191 units plus a
  // margin of 7 gives 283 by 198.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kPlotLoadDialogId,
                                       "Plotelemente aus einer Datei laden:",
                                       {"MS Sans Serif", 8},
                                       {283, 198},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kPlotLoad});
    return true;
  }();
  (void)done;
  return kPlotLoadDialogId;
}
