/*
 * Builds one dialog template for each possible number of rows and adds them all to the
 * application's module on the first call. MakeRows lays out the rows and the buttons below them;
 * RegisterAutoResources numbers the results, keeps them alive and hands the requested id back
 * unchecked.
 */
#include "ui/dialog/res/auto_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

#include <memory>
#include <vector>

using namespace platform;

namespace {

constexpr int kRowHeight = 22;
constexpr int kWidth = 260;

// One row: a two-line label on the left, the edit on the right; a check row shows its box over
// the whole width instead.
std::unique_ptr<DialogTemplate> MakeRows(int rows) {
  // Three rows give 7 + 66 + 4 = 77; the buttons are 14 high, so a height of 98 leaves 7 units
  // below them.
  const int buttonsTop = 7 + rows * kRowHeight + 4;
  auto t = std::make_unique<DialogTemplate>("", Size{kWidth, buttonsTop + 21},
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                            FontSpec{"MS Sans Serif", 8});
  for (int i = 0; i < rows; ++i) {
    const int y = 7 + i * kRowHeight;
    t->Add(ControlKind::Static, kAutoLabelId + i, "", DluRect(7, y, 170, 18), SS_LEFT);
    t->Add(ControlKind::Edit, kAutoEditId + i, "", DluRect(183, y + 2, 70, 12),
           ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    // Lies over both the label and the edit, ending like the edit at 253. A row used as a check
    // box needs this shown and the other two hidden.
    t->Add(ControlKind::Button, kAutoCheckId + i, "", DluRect(7, y, 246, 18),
           BS_AUTOCHECKBOX | WS_TABSTOP | kHidden);
  }
  t->Add(ControlKind::Button, IDOK, "&OK", DluRect(kWidth / 2 - 86, buttonsTop, 50, 14),
         BS_DEFPUSHBUTTON | WS_TABSTOP);
  t->Add(ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(kWidth / 2 - 25, buttonsTop, 50, 14),
         BS_PUSHBUTTON | WS_TABSTOP);
  t->Add(ControlKind::Button, 1113, "&Hilfe", DluRect(kWidth / 2 + 36, buttonsTop, 50, 14),
         BS_PUSHBUTTON | WS_TABSTOP | kHidden);
  return t;
}

} // namespace

int RegisterAutoResources(int id) {
  static const bool done = [] {
    // The templates live as long as the program.
    static std::vector<std::unique_ptr<DialogTemplate>> kept;
    // Each kind of control has just ten ids: an eleventh label would get 1221, the id of the first
    // edit.
    for (int rows = 1; rows <= kAutoMaxRows; ++rows) {
      kept.push_back(MakeRows(rows));
      DialogSpec spec = kept.back()->Spec();
      spec.id = kAutoRowsBase + rows;
      ApplicationModule().Add(spec);
    }
    return true;
  }();
  (void)done;
  return id;
}
