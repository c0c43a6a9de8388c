// The dialogs a data view opens: its selection dialog (command 7203) and, after a Ctrl-drag,
// the client's subrange dialog.

#include "datasets/view/data_window.h"

#include "ui/progress/msg_box.h"

using namespace platform;

namespace {
constexpr char kNotAvailable[] = "Diese Funktion ist noch nicht verfügbar!";
} // namespace

void DataWindow::OpenSelectionDialog() {
  MsgBoxCentered(this, kNotAvailable, "Hinweis:", MB_OK | MB_ICONINFORMATION);
}

void DataWindow::OpenSubrangeDialog(int, const double *, const double *) {
  MsgBoxCentered(this, kNotAvailable, "Hinweis:", MB_OK | MB_ICONINFORMATION);
}
