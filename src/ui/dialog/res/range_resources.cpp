/*
 * Describes the dialog for cutting a range out of data: bounds of the values in the upper group,
 * first and last element and step in the lower one. RegisterRangeResources adds the template on
 * its first call and returns the given id, so it can be called in the place where the id is used.
 */
#include "ui/dialog/res/range_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// A group box only draws a frame and a title. It takes no tab stop, and its id of -1, like that of
// the labels, marks a control that is not looked up.
constexpr std::uint32_t kGroup = BS_GROUPBOX;

// Bounds of the values on top, element indexes below; each label precedes its edit so that its
// shortcut reaches the edit.
const ControlSpec kRange[] = {
    {ControlKind::Button, -1, "Wertebereich", DluRect(7, 4, 266, 30), kGroup},
    {ControlKind::Static, -1, "&Untergrenze", DluRect(14, 17, 50, 8), 0},
    {ControlKind::Edit, kRangeLowerId, "", DluRect(66, 15, 65, 12), kEdit},
    {ControlKind::Static, -1, "&Obergrenze", DluRect(142, 17, 50, 8), 0},
    {ControlKind::Edit, kRangeUpperId, "", DluRect(201, 15, 65, 12), kEdit},
    {ControlKind::Button, -1, "Elemente", DluRect(7, 38, 266, 48), kGroup},
    {ControlKind::Static, -1, "&Erstes Element", DluRect(14, 51, 50, 8), 0},
    {ControlKind::Edit, kRangeFirstId, "", DluRect(66, 49, 65, 12), kEdit},
    {ControlKind::Static, -1, "&Letztes Element", DluRect(142, 51, 57, 8), 0},
    {ControlKind::Edit, kRangeLastId, "", DluRect(201, 49, 65, 12), kEdit},
    {ControlKind::Static, -1, "&Schrittweite", DluRect(14, 69, 50, 8), 0},
    {ControlKind::Edit, kRangeStepId, "", DluRect(66, 67, 65, 12), kEdit},
    {ControlKind::Button, kRangeAllId, "&Alle Elemente", DluRect(201, 66, 65, 14), kButton},
    {ControlKind::Button, IDOK, "OK", DluRect(7, 93, 60, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(76, 93, 60, 14), kButton},
    {ControlKind::Button, 1111, "&Übernehmen", DluRect(145, 93, 60, 14), kButton},
    {ControlKind::Button, 1113, "Hilfe", DluRect(214, 93, 59, 14), kButton},
};

} // namespace

int RegisterRangeResources(int id) {
  static const bool done = [] {
    // Both groups span 7 to 273, which leaves 7 units on each side of the 280. The buttons have
    // gaps of 9, and the last is 59 wide instead of 60 so that it ends at 273 too.
    ApplicationModule().Add(DialogSpec{kRangeDialogId,
                                       "Datenausschnitt",
                                       {"MS Sans Serif", 8},
                                       {280, 114},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kRange});
    return true;
  }();
  (void)done;
  return id;
}
