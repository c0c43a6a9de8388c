/*
 * Defines the two dialog templates for dropped files and registers them with the application
 * module on the first request. Both tables use the same control ids for the same choices, so one
 * handler can serve either dialog; the table for a single file adds four buttons for masters and
 * the bad-pixel map.
 */
#include "imagewin/sources/res/drop_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// The default style goes to the Light-Frame button in both tables, so Enter chooses it.
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kFixed = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The sizes belong together: a margin of 7 on both sides of the 256 wide buttons gives the dialog
// width of 270, and the last button ends at 112 + 14, which with 7 below gives the height of 133.
// A new row must move the rows under it and raise the height in RegisterDropResources.
const ControlSpec kMany[] = {
    {ControlKind::Button, kDropLightId, "Als &Light-Frames aufnehmen", DluRect(7, 7, 256, 14),
     kDefault},
    {ControlKind::Button, kDropAppendId, "Zu Light-Frames &hinzufügen", DluRect(7, 25, 256, 14),
     kButton},
    {ControlKind::Button, kDropDarksId,
     "Als &Darks laden und Master-Dark (bzw. -Bias) berechnen / ergänzen", DluRect(7, 43, 256, 14),
     kButton},
    {ControlKind::Button, kDropFlatsId, "Als &Flats laden und Master-Flat berechnen / ergänzen",
     DluRect(7, 61, 256, 14), kButton},
    {ControlKind::Button, kDropSettingsCheckId, "Einstellungen bearbeiten wenn erstes Bild",
     DluRect(9, 82, 252, 10), kCheck},
    {ControlKind::Button, kDropOverwriteCheckId,
     "Aktuelle Bilderliste &überschreiben ohne zu sichern", DluRect(9, 95, 252, 10), kCheck},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(110, 112, 50, 14), kButton},
};

// Paired buttons end at 138 + 125 = 263, the same right edge as the wide ones at 7 + 256. The
// height follows as 152 + 14 + 7 = 173.
const ControlSpec kOne[] = {
    {ControlKind::Button, kDropLightId, "Als &Light-Frame aufnehmen", DluRect(7, 7, 256, 14),
     kDefault},
    {ControlKind::Button, kDropAppendId, "Zu Light-Frames &hinzufügen", DluRect(7, 25, 256, 14),
     kButton},
    {ControlKind::Button, kDropDarksId,
     "Als &Darks laden und Master-Dark (bzw. -Bias) berechnen / ergänzen", DluRect(7, 43, 256, 14),
     kButton},
    {ControlKind::Button, kDropFlatsId, "Als &Flats laden und Master-Flat berechnen / ergänzen",
     DluRect(7, 61, 256, 14), kButton},
    {ControlKind::Button, kDropMasterDarkId, "Als &Master-Dark laden", DluRect(7, 83, 125, 14),
     kButton},
    {ControlKind::Button, kDropMasterBiasId, "Als Master-&Bias laden", DluRect(138, 83, 125, 14),
     kButton},
    {ControlKind::Button, kDropMasterFlatId, "Als M&aster-Flat laden", DluRect(7, 101, 125, 14),
     kButton},
    {ControlKind::Button, kDropBadPixelsId, "Als &Badpixel-Map laden", DluRect(138, 101, 125, 14),
     kButton},
    {ControlKind::Button, kDropSettingsCheckId, "Einstellungen bearbeiten wenn erstes Bild",
     DluRect(9, 122, 252, 10), kCheck},
    {ControlKind::Button, kDropOverwriteCheckId,
     "Aktuelle Bilderliste &überschreiben ohne zu sichern", DluRect(9, 135, 252, 10), kCheck},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(110, 152, 50, 14), kButton},
};

} // namespace

int RegisterDropResources(int id) {
  // The static initializer runs once, so repeated calls do not add the templates again. The id is
  // handed back unchanged, which lets the call stand where a template id is expected.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{
        kDropManyDialogId, "Bilder laden:", {"MS Sans Serif", 8}, {270, 133}, kFixed, kMany});
    ApplicationModule().Add(DialogSpec{
        kDropOneDialogId, "Bild laden:", {"MS Sans Serif", 8}, {270, 173}, kFixed, kOne});
    return true;
  }();
  (void)done;
  return id;
}
