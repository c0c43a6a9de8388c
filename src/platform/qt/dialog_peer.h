#pragma once
// The Qt side of a dialog: a QDialog whose keys, close box and size limits go through the
// Dialog.

#include "platform/dialog.h"
#include "platform/qt/menu_bar_qt.h"
#include "platform/qt/window_peer.h"

#include <QDialog>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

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
  // The control the dialog's set-up gave the first focus; when the dialog is first shown, a focus
  // still there follows the tab stops as the whole set-up left them (SettleFirstFocus).
  void NoteFirstFocus(Handle control) { firstFocus_ = control; }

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
  Handle firstFocus_ = 0;
};

QImage QImageOf(const ImageSpec &spec);

} // namespace platform::detail

namespace platform::detail {
// Hands a key a control leaves to the dialog it lies in (Enter, Alt+letter); true when the
// dialog did something with it.
bool OfferKeyToDialog(Window &control, QKeyEvent &e);
// The group of order[index] in a control order, as positions [first, last): a control with
// WS_GROUP begins a group, which runs up to the next one.
std::pair<std::size_t, std::size_t> GroupAround(const std::vector<Window *> &order,
                                                std::size_t index);
// As the window system gives a dialog its first focus after the whole set-up: a focus still on
// first (the first tab stop when the platform's set-up ran) moves to the first tab stop now
// (the checked button of a radio group, a control still enabled).
void SettleFirstFocus(Dialog &dialog, Handle first);
} // namespace platform::detail
