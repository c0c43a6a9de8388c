/*
 * Describes the information dialog as a table of controls and adds it to the application's module
 * on the first call of the registration function. The two scrolling panes are not in the table;
 * their rectangles in the header must fit the gaps left here below the two headings.
 */
#include "app/about/res/about_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/shell/program_icons.h"

using namespace platform;

namespace {

// Without SS_NOTIFY a static control sends no STN_CLICKED, and the dialog's link handlers would
// not run.
constexpr std::uint32_t kLink = SS_NOTIFY | WS_TABSTOP;

// Places are left, top, width and height, unlike the pane rectangles: 40 + 259 = 299 is the panes'
// right edge. The cancel button ends at 306, 241, the dialog's lower right corner.
const ControlSpec kAbout[] = {
    {ControlKind::Static, -1, "7", DluRect(10, 10, 21, 20), SS_ICON},
    {ControlKind::Static, kAboutWebLinkId, "Orvalis", DluRect(40, 7, 120, 12), kLink},
    {ControlKind::Static, -1, "Version 0.9.7 (64-Bit)", DluRect(40, 20, 200, 9), 0},
    {ControlKind::Static, -1, "Stacking von Astro-Bildern", DluRect(40, 30, 200, 9), 0},
    {ControlKind::Static, -1, "Qantrel Software, Sternwartenweg 7, 12345 Musterstadt",
     DluRect(40, 40, 259, 9), 0},
    {ControlKind::Static, kAboutMailLinkId, "support@qantrel.example", DluRect(40, 51, 200, 9),
     kLink},
    {ControlKind::Static, kAboutHiddenId, "", DluRect(7, 62, 100, 8), 0},
    {ControlKind::Static, -1, "Aktuelle Infos:", DluRect(7, 72, 100, 9), 0},
    {ControlKind::Static, -1, "Credits:", DluRect(7, 156, 100, 9), 0},
    {ControlKind::Button, IDOK, "Schließen", DluRect(128, 222, 50, 14),
     BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(304, 239, 2, 2), BS_PUSHBUTTON | kHidden},
};

} // namespace

int RegisterAboutResources() {
  // The initialiser of a local static runs once, so later calls only return the id.
  static const bool done = [] {
    RegisterProgramIcons();
    ApplicationModule().Add(DialogSpec{kAboutDialogId,
                                       "Orvalis - Info",
                                       {"MS Sans Serif", 8},
                                       {306, 241},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kAbout});
    return true;
  }();
  (void)done;
  return kAboutDialogId;
}
