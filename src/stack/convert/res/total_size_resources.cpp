/*
 * Describes the total-size dialog's controls and adds them as a template to the application's
 * module; the id comes back so that the call can stand in a constructor's argument list.
 */
#include "stack/convert/res/total_size_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/progress/res/progress_resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kFixed = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

const ControlSpec kTotalSize[] = {
    {ControlKind::ProgressBar, kProgressBarId, "", DluRect(7, 7, 269, 10), WS_BORDER},
    {ControlKind::Static, kProgressTextId, "", DluRect(7, 21, 269, 9), SS_CENTER},
    {ControlKind::Button, IDOK, "&Für alle Bilder dieselbe Größe annehmen",
     DluRect(34, 34, 150, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(194, 34, 55, 14), kButton},
};

} // namespace

int RegisterTotalSizeResources(int id) {
  // The static's initialiser runs on the first call only, so later calls add nothing and just
  // return id.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{
        kTotalSizeDialog, "Gesamtbildgröße wird berechnet:", {}, {283, 54}, kFixed, kTotalSize});
    return true;
  }();
  (void)done;
  return id;
}
