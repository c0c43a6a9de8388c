// Stand-ins for the operations of the fit-parameter dialog, the model choice and the fit-model
// files, which are defined with those dialogs; until then the frame answers that they are not
// available, and a fit window holds no parameter dialog.

#include "fit/window/fit_frame.h"

#include "fit/models/fit_model.h"
#include "ui/progress/msg_box.h"

namespace {

constexpr const char *kNotAvailable = "Diese Funktion ist noch nicht verfügbar!";

void NotAvailable(platform::Window *owner) {
  MsgBoxCentered(owner, kNotAvailable, "Hinweis:", platform::MB_OK | platform::MB_ICONINFORMATION);
}

} // namespace

bool FitFrame::PlotFit(bool) {
  NotAvailable(this);
  return false;
}
