#pragma once
// The Qt side of a dialog: a QDialog whose keys, close box and size limits go through the
// Dialog.

#include "platform/dialog.h"
#include "platform/qt/menu_bar_qt.h"
#include "platform/qt/window_peer.h"

#include <QDialog>

#include <deque>
#include <memory>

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
  void Show(int command) override;
  // The window system's minimise or maximise as the caption's buttons give it.
  void PressCaptionButton(unsigned code);
  // The dialog menu bar of dialog_menu.h: bar shown at the dialog's top.
  void SetMenuBar(std::unique_ptr<Menu> bar);
  Menu *BarMenu() const { return menu_.get(); }
  void RebuildMenuBar();
  Point ClientOrigin() const override;
  QtMenuBar *MenuBar() override { return bar_.get(); }

protected:
  bool TranslateEvent(QEvent *e) override;

private:
  // A minimise or maximise of the window system (a spontaneous change; the program's own are
  // not) becomes WM_SYSCOMMAND: the dialog decides what
  // happens (the state goes back first); true when the event was taken.
  bool OfferStateChange(bool fromWindowSystem);
  // The program changed the state: the window system's confirmation will follow.
  void ExpectEcho();

  // Keeps the bar across the top of the widget.
  void PlaceMenuBar();

  // A popup of the bar opens: WM_INITMENUPOPUP and the enablers; the popup or nullptr.
  Menu *OpenPopup(int position);

  std::unique_ptr<Menu> menu_;
  std::unique_ptr<QtMenuBar> bar_;
  bool sizable_;
  bool ownChange_ = false;              // the program itself changes the window's state
  Qt::WindowStates seenState_;          // minimised and maximised bits as last seen
  std::deque<Qt::WindowStates> echoes_; // states the program set, not yet confirmed
};

QImage QImageOf(const ImageSpec &spec);

} // namespace platform::detail

namespace platform::detail {
// Hands a key a control leaves to the dialog it lies in (Enter, Alt+letter); true when the
// dialog did something with it.
bool OfferKeyToDialog(Window &control, QKeyEvent &e);
} // namespace platform::detail
