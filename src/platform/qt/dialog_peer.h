#pragma once
// The Qt side of a dialog: a QDialog whose keys, close box and size limits go through the
// Dialog.

#include "platform/dialog.h"
#include "platform/qt/window_peer.h"

#include <QDialog>

namespace platform::detail {

class DialogWidget : public QDialog {
public:
  DialogWidget(QWidget *parent, Handle owner);
  void reject() override; // Esc and the window system's close go through the dialog
  void accept() override;

private:
  Handle owner_;
};

class DialogPeer : public WindowPeer {
public:
  DialogPeer(Dialog &owner, QWidget *parent, bool sizable);
  DialogWidget *Widget() const { return static_cast<DialogWidget *>(WindowPeer::Widget()); }
  void SetOuterRect(const Rect &rect) override;
  void SetTrackLimits(Size minOuter, Size maxOuter);
  // Ends QDialog::exec with code.
  void Done(int code);

protected:
  bool TranslateEvent(QEvent *e) override;

private:
  bool sizable_;
};

QImage QImageOf(const ImageSpec &spec);

} // namespace platform::detail

namespace platform::detail {
// Hands a key a control leaves to the dialog it lies in (Enter, Alt+letter); true when the
// dialog did something with it.
bool OfferKeyToDialog(Window &control, QKeyEvent &e);
} // namespace platform::detail
