/*
 * Describes the modal dialog that asks for the target format of an imported image and adds its
 * template to the application's module. The template is a static control table, and the
 * registration function hands back the id with which the dialog is opened, so calling it first
 * guarantees that the template exists.
 */
#include "imagewin/transfer/res/import_format_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

// WS_GROUP starts the group in which the automatic buttons clear one another and the arrow keys
// move.
constexpr std::uint32_t kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;

// The radio buttons stand in the order of ImportFormat: group id + 1 is ImportPacked8, group id +
// 5 is ImportNewWindow. Their number must equal kImportFormatChoices.
const ControlSpec kControls[] = {
    {ControlKind::Button, kImportFormatGroupId,
     "Format, in das die Pixelwerte umgerechnet werden sollen", DluRect(7, 7, 236, 84),
     BS_GROUPBOX},
    {ControlKind::Button, kImportFormatGroupId + 1, "&24-Bit RGB (8 Bit pro Farbkanal)",
     DluRect(16, 21, 220, 10), kFirstRadio},
    {ControlKind::Button, kImportFormatGroupId + 2, "&48-Bit RGB (16 Bit pro Farbkanal)",
     DluRect(16, 34, 220, 10), kRadio},
    {ControlKind::Button, kImportFormatGroupId + 3,
     "Graustufen aus ge&wichtetem Mittel (8 Bit + Nachkommastellen)", DluRect(16, 47, 220, 10),
     kRadio},
    {ControlKind::Button, kImportFormatGroupId + 4,
     "&Graustufen aus Mittelwert (8 Bit + Nachkommastellen)", DluRect(16, 60, 220, 10), kRadio},
    {ControlKind::Button, kImportFormatGroupId + 5, "&In einem Bildbearbeitungsfenster öffnen",
     DluRect(16, 73, 220, 10), kRadio},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 98, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(63, 98, 50, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
};

} // namespace

int RegisterImportFormatResources() {
  // The initialiser of a local static runs once, so later calls only return the id.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kImportFormatDialogId,
                                       "Zielformat für Bild-Import:",
                                       {"MS Sans Serif", 8},
                                       {250, 119},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kImportFormatDialogId;
}
