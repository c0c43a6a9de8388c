// Template 17070 "Parameter für Mittelwert-Filter:".

#include "datasets/ops/res/smoothing_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

// The three button rows share these bits, except that Ok takes BS_DEFPUSHBUTTON so that Enter
// triggers it.
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// Positions are dialog units inside the 218 by 139 area given at registration. WS_GROUP stands on
// the first radio and the other two follow it directly; a control with WS_GROUP put between them
// would split the set, and BS_AUTORADIOBUTTON would no longer clear the others. Labels and the
// frame around the polynomial fields use id -1 because nothing addresses them.
const ControlSpec kControls[] = {
    {ControlKind::Static, -1, "Filterbreite:    Filter über je\n  Werte links und rechts bilden",
     DluRect(10, 10, 150, 18), 0},
    {ControlKind::Edit, kMeanHalfWidthId, "", DluRect(166, 12, 40, 12), kNumber},
    {ControlKind::Button, -1, "Basislinien-Polynom (nur 1D mit Rechteck-Gew.)",
     DluRect(6, 34, 206, 44), BS_GROUPBOX},
    {ControlKind::Static, -1, "Polynomordnung (0 deaktiviert)", DluRect(14, 48, 146, 9), 0},
    {ControlKind::Edit, kMeanOrderId, "", DluRect(166, 46, 40, 12), kNumber},
    {ControlKind::Static, -1, "Überbreite (je Seite)", DluRect(14, 63, 146, 9), 0},
    {ControlKind::Edit, kMeanExtraId, "", DluRect(166, 61, 40, 12), kNumber},
    {ControlKind::Button, kMeanWeightGroupId, "Filtergewichtung:", DluRect(6, 84, 206, 26),
     BS_GROUPBOX},
    {ControlKind::Button, kMeanWeightGroupId + 1, "&Rechteck", DluRect(14, 95, 52, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kMeanWeightGroupId + 2, "&Dreieck (Kegel)", DluRect(72, 95, 72, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kMeanWeightGroupId + 3, "&Gauss", DluRect(150, 95, 52, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, IDOK, "&Ok", DluRect(6, 118, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(84, 118, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(162, 118, 50, 14), kButton},
};

} // namespace

int RegisterSmoothingResources() {
  // The initializer of a function-local static runs once, even with concurrent first calls, so the
  // template is added a single time. Later calls just return the id. If Add throws, the static
  // stays uninitialized and the next call tries again.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kMeanFilterDialog,
                                       "Parameter für Mittelwert-Filter:",
                                       {},
                                       {218, 139},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kMeanFilterDialog;
}
