/*
 * Describes the dialog for fine tuning the Bayer artefact correction and registers it with the
 * application's module. A constant table holds the controls: a check box, slider and value display
 * per colour, two options and the buttons. The register function passes the table on at its first
 * call and returns the dialog id every time, so a caller can use the result directly to open the
 * dialog.
 */
#include "imagewin/postproc/res/artefakt_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kSlider = TBS_HORZ | TBS_NOTICKS | WS_TABSTOP;

// The colour rows are 18 units apart. A slider is 14 high and its box 10, so it starts 2 units
// higher to share the same middle line: 22 + 7 = 24 + 5.
const ControlSpec kArtefakt[] = {
    {ControlKind::Static, -1, "Feinabgleich der Korrektur von Bayer-Artefakten",
     DluRect(7, 7, 246, 9), 0},
    {ControlKind::Button, 18866, "&Rot", DluRect(7, 24, 42, 10), kCheck},
    {ControlKind::TrackBar, 18815, "", DluRect(52, 22, 160, 14), kSlider},
    {ControlKind::Static, 18816, "1", DluRect(216, 24, 37, 9), 0},
    {ControlKind::Button, 18867, "&Grün", DluRect(7, 42, 42, 10), kCheck},
    {ControlKind::TrackBar, 18817, "", DluRect(52, 40, 160, 14), kSlider},
    {ControlKind::Static, 18818, "1", DluRect(216, 42, 37, 9), 0},
    {ControlKind::Button, 18868, "&Blau", DluRect(7, 60, 42, 10), kCheck},
    {ControlKind::TrackBar, 18819, "", DluRect(52, 58, 160, 14), kSlider},
    {ControlKind::Static, 18820, "1", DluRect(216, 60, 37, 9), 0},
    {ControlKind::Button, 18869, "&Ergebnis in einem neuen Fenster anzeigen",
     DluRect(7, 80, 246, 10), kCheck},
    {ControlKind::Button, 18870, "Nur den aktuellen &Ausschnitt weiterverwenden",
     DluRect(7, 93, 246, 10), kCheck},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 112, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(62, 112, 50, 14), kButton},
    {ControlKind::Button, 18858, "&Neutral", DluRect(117, 112, 50, 14), kButton},
    {ControlKind::Button, 1113, "Hilfe", DluRect(203, 112, 50, 14), kButton},
};

} // namespace

int RegisterArtefaktResources() {
  // The initialiser of a static local runs once, even with concurrent first calls, so the id is
  // not added twice.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kArtefaktDialogId,
                                       "Bilddarstellung bearbeiten",
                                       {"MS Sans Serif", 8},
                                       {260, 133},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kArtefakt});
    return true;
  }();
  (void)done;
  return kArtefaktDialogId;
}
