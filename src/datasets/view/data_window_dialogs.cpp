// The dialogs a data view opens: its selection dialog (command 7203) and, after a Ctrl-drag,
// the client's subrange dialog.

#include "datasets/view/data_window.h"

#include "app/client/brelix.h"
#include "base/text/text_encoding.h"
#include "datasets/dialogs/diagr_dialog.h"

void DataWindow::OpenSelectionDialog() {
  auto *dialog = new DiagrDialog(*this, client_);
  dialog->SetDeleteOnClose(true);
  dialog->RunModal();
}

void DataWindow::OpenSubrangeDialog(int mode, const double *first, const double *second) {
  std::string caption = "Ausschnitt in " + CaptionSource();
  CutUtf8(caption, kCaptionRoom - 1);
  client_.SubrangeFromView(selection_, mode, caption.c_str(), first, second);
}
