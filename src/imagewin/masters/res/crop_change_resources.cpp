/*
 * Builds a dialog template in code and adds it to the application's module under a fixed id, so a
 * dialog can be opened by that number. The first registration call builds the template and keeps
 * it for the rest of the run; later calls just return the id.
 */
#include "imagewin/masters/res/crop_change_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/res/auto_resources.h"

#include <memory>

using namespace platform;

namespace {

constexpr int kRows = 3;
constexpr int kRowHeight = 22;
constexpr int kWidth = 400;

std::unique_ptr<DialogTemplate> MakeTemplate() {
  // The height follows from the row count: three rows start at 7, 29 and 51, the buttons at 7 + 66
  // + 4 = 77, and the dialog is 98 units high.
  const int buttonsTop = 7 + kRows * kRowHeight + 4;
  auto t = std::make_unique<DialogTemplate>("", Size{kWidth, buttonsTop + 21},
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                            FontSpec{"MS Sans Serif", 8});
  for (int i = 0; i < kRows; ++i) {
    const int y = 7 + i * kRowHeight;
    t->Add(ControlKind::Static, kAutoLabelId + i, "", DluRect(7, y, 300, 18), SS_LEFT);
    t->Add(ControlKind::Edit, kAutoEditId + i, "", DluRect(313, y + 2, 70, 12),
           ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    // The check box lies over the label and edit of its row and starts hidden, so a row can serve
    // as either kind.
    t->Add(ControlKind::Button, kAutoCheckId + i, "", DluRect(7, y, kWidth - 14, 18),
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

int RegisterCropChangeResources() {
  static const bool done = [] {
    // The static owner keeps the template alive after the lambda ends, so whatever the spec refers
    // to in it stays valid.
    static std::unique_ptr<DialogTemplate> kept = MakeTemplate();
    DialogSpec spec = kept->Spec();
    spec.id = kCropChangeDialogId;
    ApplicationModule().Add(spec);
    return true;
  }();
  (void)done;
  return kCropChangeDialogId;
}
