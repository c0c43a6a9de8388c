/*
 * Holds the layouts of the progress windows as constant control tables in dialog units and
 * registers them together at the first request. The tables share the ids of bar, status text and
 * buttons, so the same dialog code can work with each of them. IDOK differs in meaning: it is a
 * plain Ok in kSimpleOk, but the pause button in the job and log tables. The dialogs pass their
 * template id through RegisterProgressResources while they are constructed, which puts the
 * registration ahead of the lookup.
 */
#include "ui/progress/res/progress_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// Has no WS_VISIBLE, as SimpleProgressDialog::Start asks for SW_SHOW itself before it creates the
// window.
constexpr std::uint32_t kFixed = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The job dialogs show as soon as they are made: their owners only create them.
constexpr std::uint32_t kSizable = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
// Without ES_AUTOHSCROLL long lines wrap at the edge of the box. ES_READONLY stops typing, not the
// text the program sets.
constexpr std::uint32_t kLogStyle =
    ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

const ControlSpec kSimple[] = {
    {ControlKind::ProgressBar, kProgressBarId, "", DluRect(7, 7, 269, 10), WS_BORDER},
    {ControlKind::Static, kProgressTextId, "", DluRect(7, 21, 269, 9), SS_CENTER},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(116, 34, 50, 14), kButton},
};
const ControlSpec kSimpleOk[] = {
    {ControlKind::ProgressBar, kProgressBarId, "", DluRect(7, 7, 269, 10), WS_BORDER},
    {ControlKind::Static, kProgressTextId, "", DluRect(7, 21, 269, 9), SS_CENTER},
    {ControlKind::Button, IDOK, "&Ok", DluRect(84, 34, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(149, 34, 50, 14), kButton},
};
// The button row is centred: 52 units are free on the left, and 283 - (176 + 55) = 52 on the
// right.
const ControlSpec kJob[] = {
    {ControlKind::ProgressBar, kProgressBarId, "", DluRect(7, 7, 269, 10), WS_BORDER},
    {ControlKind::Static, kProgressTextId, "", DluRect(7, 21, 269, 9), SS_CENTER},
    {ControlKind::Button, kProgressFinishId, "&Beenden", DluRect(52, 34, 55, 14), kButton},
    {ControlKind::Button, IDOK, "&Pause", DluRect(114, 34, 55, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(176, 34, 55, 14), kButton},
};
// The last two statics step down to the lower right corner: 277 + 3 = 280 and 280 + 3 = 283, the
// dialog's width; 149 + 3 = 152 and 152 + 3 = 155, its height.
const ControlSpec kLog[] = {
    {ControlKind::ProgressBar, kProgressBarId, "", DluRect(7, 7, 269, 10), WS_BORDER},
    {ControlKind::Static, kProgressTextId, "", DluRect(7, 21, 269, 9), SS_CENTER},
    {ControlKind::Edit, kProgressLogId, "", DluRect(7, 33, 269, 96), kLogStyle},
    {ControlKind::Button, kProgressFinishId, "&Beenden", DluRect(52, 135, 55, 14), kButton},
    {ControlKind::Button, IDOK, "&Pause", DluRect(114, 135, 55, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(176, 135, 55, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(277, 149, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(280, 152, 3, 3), 0},
};
// Edit 101 has the same rectangle as the log box and carries kHidden, so the two do not cover each
// other at the start.
const ControlSpec kAlignLog[] = {
    {ControlKind::ProgressBar, kProgressBarId, "", DluRect(7, 7, 497, 10), WS_BORDER},
    {ControlKind::Static, kProgressTextId, "", DluRect(7, 21, 497, 9), SS_CENTER},
    {ControlKind::Edit, kProgressLogId, "", DluRect(7, 33, 497, 168), kLogStyle},
    {ControlKind::Edit, 101, "", DluRect(7, 33, 497, 168), kLogStyle | kHidden},
    {ControlKind::Button, kProgressFinishId, "&Beenden", DluRect(166, 207, 55, 14), kButton},
    {ControlKind::Button, IDOK, "&Pause", DluRect(228, 207, 55, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(290, 207, 55, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(505, 221, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(508, 224, 3, 3), 0},
};

} // namespace

// The id is not checked, so a caller's own template id comes back unchanged.
int RegisterProgressResources(int id) {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{kProgressSimple, "", {}, {283, 54}, kFixed, kSimple});
    m.Add(DialogSpec{kProgressSimpleOk, "", {}, {283, 54}, kFixed, kSimpleOk});
    m.Add(DialogSpec{kProgressJob, "", {}, {283, 54}, kSizable, kJob});
    m.Add(DialogSpec{kProgressLog, "", {}, {283, 155}, kSizable, kLog});
    m.Add(DialogSpec{kProgressAlignLog, "", {}, {511, 227}, kSizable, kAlignLog});
    return true;
  }();
  (void)done;
  return id;
}
