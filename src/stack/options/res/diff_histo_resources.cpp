/*
 * Describes the dialog with the histogram of alignment deviations as a table of controls and adds
 * it to the application module on request. RegisterDiffHistoResources must run before the dialog
 * is opened by its id, and may be called repeatedly.
 */
#include "stack/options/res/diff_histo_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

// The automatic button styles let Windows change the check marks itself, without a handler for the
// click.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;

// The message field lies inside the diagram's rectangle and starts hidden, so the two can take
// turns. The outermost controls end at 307 and 232, which leaves a margin of 7 in the 314 x 239
// dialog.
const ControlSpec kDiffHisto[] = {
    {ControlKind::Static, kDhDiagramId, "", DluRect(7, 7, 300, 170), WS_BORDER},
    {ControlKind::Static, kDhMessageId, "", DluRect(17, 80, 280, 24), SS_CENTER | kHidden},
    {ControlKind::Button, kDhBlockId, "Nur gewählten &Block", DluRect(7, 184, 110, 10), kCheck},
    {ControlKind::Button, kDhUnmarkedId, "Auch nicht-&markierte Bilder", DluRect(7, 197, 110, 10),
     kCheck},
    {ControlKind::Button, kDhIntegralId, ".. mit &Integral", DluRect(7, 210, 110, 10), kCheck},
    {ControlKind::Button, kDhShowGroupId, "Anzeige", DluRect(127, 181, 80, 42), BS_GROUPBOX},
    {ControlKind::Button, kDhCourseId, "&Verlauf", DluRect(135, 193, 66, 10), kRadio},
    {ControlKind::Button, kDhHistogramId, "&Histogramm", DluRect(135, 207, 66, 10), kRadio},
    {ControlKind::Button, IDOK, "&Ok", DluRect(247, 184, 60, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(247, 201, 60, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(247, 218, 60, 14), kButton},
};

} // namespace

int RegisterDiffHistoResources() {
  // The initialiser of a function static runs once, so later calls add no second template and just
  // answer the id.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kDiffHistoDialog,
                                       "Histogramm der Ausrichtungsabweichungen",
                                       {},
                                       {314, 239},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kDiffHisto});
    return true;
  }();
  (void)done;
  return kDiffHistoDialog;
}
