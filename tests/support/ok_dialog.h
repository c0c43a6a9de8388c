#pragma once
// A small dialog as a command's parameter dialog is: caption "Mittelwert", an edit (id 101) and
// the default OK button.

#include "platform/resources.h"

namespace platform::test {

inline const DialogSpec &OkDialogSpec() {
  static const DialogTemplate form = [] {
    DialogTemplate t("Mittelwert", {120, 50}, WS_CAPTION);
    t.Add(ControlKind::Edit, 101, "3", DluRect(5, 5, 60, 12), WS_TABSTOP | WS_BORDER);
    t.Add(ControlKind::Button, IDOK, "OK", DluRect(5, 25, 40, 14), WS_TABSTOP | BS_DEFPUSHBUTTON);
    return t;
  }();
  static const DialogSpec spec = form.Spec();
  return spec;
}

} // namespace platform::test
