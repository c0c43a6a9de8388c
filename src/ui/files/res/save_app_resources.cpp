/*
 * Describes both forms of the existing-file question as static control tables and adds them to the
 * application module on the first registration call. Either table gives its first button the same
 * id, so one handler serves both dialogs and has to know which template was chosen.
 */
#include "ui/files/res/save_app_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kFixed = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

const ControlSpec kNumber[] = {
    {ControlKind::Static, -1, "Die ausgewählte Datei existiert bereits!", DluRect(10, 8, 236, 9),
     SS_LEFT},
    {ControlKind::Static, -1,
     "Soll der Dateiname mit einer Nummer versehen oder soll die Datei überschrieben werden?\n"
     "(Wenn mehrere Dateien gespeichert werden, wird ggf. auch nach Überschreiben nummeriert.)",
     DluRect(10, 22, 236, 36), SS_LEFT},
    {ControlKind::Button, kSaveAppFirstId, "&Durchnummerieren", DluRect(22, 64, 66, 14), kDefault},
    {ControlKind::Button, kSaveAppOverwriteId, "&Überschreiben", DluRect(95, 64, 66, 14), kButton},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(168, 64, 66, 14), kButton},
};
// The second text is 18 units high against 36 above, so the buttons move up from 64 to 46 and the
// dialog shrinks from 86 to 68. Cancel uses b as its access key because A belongs to the first
// button.
const ControlSpec kAppend[] = {
    {ControlKind::Static, -1, "Die ausgewählte Datei existiert bereits!", DluRect(10, 8, 236, 9),
     SS_LEFT},
    {ControlKind::Static, -1,
     "Soll an das Dateiende angehängt oder soll die Datei überschrieben werden?",
     DluRect(10, 22, 236, 18), SS_LEFT},
    {ControlKind::Button, kSaveAppFirstId, "&Anhängen", DluRect(22, 46, 66, 14), kDefault},
    {ControlKind::Button, kSaveAppOverwriteId, "&Überschreiben", DluRect(95, 46, 66, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(168, 46, 66, 14), kButton},
};

} // namespace

int RegisterSaveAppResources(int id) {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{kSaveAppNumberDialog, "Speichern", {}, {256, 86}, kFixed, kNumber});
    m.Add(DialogSpec{kSaveAppAppendDialog, "Speichern", {}, {256, 68}, kFixed, kAppend});
    return true;
  }();
  (void)done;
  // Handing id back lets a constructor register the templates inside its initialiser, before the
  // base dialog uses the id.
  return id;
}
