/*
 * Runs a Dialog on a QDialog: closing, keys, menu popups and the minimise and maximise buttons
 * reach the Dialog as messages or calls instead of taking Qt's own course. Callbacks go from a
 * handle back to the window, since a message may have destroyed the dialog. For window states,
 * echoes_ remembers what the program set itself, so that OfferStateChange can tell a late
 * confirmation from a button press. The free functions at the end serve controls, passing a key up
 * to the enclosing dialog and finding the bounds of a group.
 */
#include "platform/qt/dialog_peer.h"

#include "platform/menu.h"
#include "platform/qt/input_filter.h"
#include "platform/qt/runtime.h"
#include "platform/system_commands.h"

#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace platform::detail {

QImage QImageOf(const ImageSpec &spec) {
  // At least one pixel each way, because a QImage of zero size is a null image; an empty spec thus
  // gives a transparent one.
  QImage image(std::max(spec.size.cx, 1), std::max(spec.size.cy, 1), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < spec.size.cy; ++y)
    for (int x = 0; x < spec.size.cx; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * spec.size.cx + x;
      // Where the pixel array is shorter than cx * cy, the rest stays transparent.
      if (i < spec.pixels.size())
        image.setPixel(x, y, spec.pixels[i]);
    }
  return image;
}

DialogWidget::DialogWidget(QWidget *parent, Handle owner) : QDialog(parent), owner_(owner) {}

// QDialog::reject is not called, so nothing closes here: the dialog gets IDCANCEL as from a
// clicked button and stays open unless its handler ends it.
void DialogWidget::reject() {
  const Handle h = owner_;
  Runtime::Get().Guarded([h] {
    if (auto *d = dynamic_cast<Dialog *>(Window::FromHandle(h)))
      d->SendMessage(WM_COMMAND, CommandWParam(IDCANCEL, BN_CLICKED), 0);
  });
}

void DialogWidget::accept() {
  const Handle h = owner_;
  Runtime::Get().Guarded([h] {
    if (auto *d = dynamic_cast<Dialog *>(Window::FromHandle(h)))
      d->SendMessage(WM_COMMAND, CommandWParam(IDOK, BN_CLICKED), 0);
  });
}

DialogPeer::DialogPeer(Dialog &owner, QWidget *parent, bool sizable)
    : WindowPeer(owner, new DialogWidget(parent, owner.GetHandle())), sizable_(sizable) {}

void DialogPeer::SetOuterRect(const Rect &rect) {
  QWidget *w = Widget();
  // The fixed size set by an earlier call would clamp the new one, so the limits are lifted before
  // the change and set again from the result.
  if (!sizable_) {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  WindowPeer::SetOuterRect(rect);
  if (!sizable_)
    w->setFixedSize(w->size());
}

void DialogPeer::SetTrackLimits(Size minOuter, Size maxOuter) {
  if (!sizable_)
    return;
  QWidget *w = Widget();
  // The given sizes include the frame, Qt's limits do not. With a frame 410 wide around a widget
  // of 400, extraW is 10 and a minimum of 300 becomes 290. A maximum of 0 means no limit.
  const int extraW = w->frameGeometry().width() - w->width();
  const int extraH = w->frameGeometry().height() - w->height();
  w->setMinimumSize(std::max(minOuter.cx - extraW, 0), std::max(minOuter.cy - extraH, 0));
  w->setMaximumSize(maxOuter.cx > 0 ? std::max(maxOuter.cx - extraW, 1) : QWIDGETSIZE_MAX,
                    maxOuter.cy > 0 ? std::max(maxOuter.cy - extraH, 1) : QWIDGETSIZE_MAX);
}

void DialogPeer::Done(int code) { Widget()->done(code); }

void DialogPeer::SetMenuBar(std::unique_ptr<Menu> bar) {
  menu_ = std::move(bar);
  if (!bar_) {
    const Handle h = Owner().GetHandle();
    // Made once and kept when the menu is replaced. The hooks hold the handle, not this peer, and
    // so find the current menu_ or nothing at all.
    bar_ = std::make_unique<QtMenuBar>(
        new QMenuBar(Widget()), h,
        QtMenuBar::Hooks{[h](int position) -> Menu * {
                           Window *w = Window::FromHandle(h);
                           auto *peer = w ? dynamic_cast<DialogPeer *>(w->GetPeer()) : nullptr;
                           return peer ? peer->OpenPopup(position) : nullptr;
                         },
                         [h] {
                           if (Window *w = Window::FromHandle(h))
                             w->SendMessage(WM_MENUSELECT, MakeWParam(0, 0xFFFF), 0);
                         }});
  }
  RebuildMenuBar();
}

void DialogPeer::RebuildMenuBar() {
  if (!bar_ || !menu_)
    return;
  bar_->Build(*menu_);
  bar_->Bar()->show();
  PlaceMenuBar();
}

Menu *DialogPeer::OpenPopup(int position) {
  Window &owner = Owner();
  const Handle h = owner.GetHandle();
  Menu *popup = menu_ ? menu_->GetSubMenu(position) : nullptr;
  if (!popup)
    return nullptr;
  owner.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WParam>(popup), position);
  // The handler may have destroyed the dialog or replaced its menu. The handle is tested first
  // because menu_ may be read only while the window still exists. The enablers run program code
  // too, hence the second test after them.
  if (Window::FromHandle(h) != &owner || !menu_ || menu_->GetSubMenu(position) != popup)
    return nullptr;
  RunMenuEnablers(*popup, owner);
  return Window::FromHandle(h) == &owner ? popup : nullptr;
}

Point DialogPeer::ClientOrigin() const {
  if (!bar_ || !bar_->Bar() || bar_->Bar()->isHidden())
    return {0, 0};
  return {0, bar_->Bar()->height()};
}

void DialogPeer::PlaceMenuBar() {
  if (!bar_ || !bar_->Bar())
    return;
  QMenuBar *bar = bar_->Bar();
  bar->ensurePolished();
  // A narrow bar may wrap into several rows, so the height follows from the width; the size hint
  // stands in when no such height is given.
  const int height = bar->heightForWidth(Widget()->width());
  bar->setGeometry(0, 0, Widget()->width(), height > 0 ? height : bar->sizeHint().height());
  bar->raise();
}

void DialogPeer::Show(int command) {
  const bool before = ownChange_;
  ownChange_ = true;
  WindowPeer::Show(command);
  // Restored rather than cleared, so that a Show within another change of the program leaves the
  // outer mark standing.
  ownChange_ = before;
  ExpectEcho();
}

void DialogPeer::ExpectEcho() {
  const Qt::WindowStates now =
      Widget()->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
  if (echoes_.empty() || echoes_.back() != now)
    echoes_.push_back(now);
}

void DialogPeer::PressCaptionButton(unsigned code) {
  // As the window system does it: through the native window, so that the widget hears of it
  // as a spontaneous change.
  QWidget *w = Widget();
  // Forces the native window into being; before that windowHandle() may be null.
  w->winId();
  if (QWindow *native = w->windowHandle())
    native->setWindowStates(code == SC_MINIMIZE ? Qt::WindowMinimized : Qt::WindowMaximized);
}

bool DialogPeer::OfferStateChange(bool fromWindowSystem) {
  constexpr Qt::WindowStates kBoxes = Qt::WindowMinimized | Qt::WindowMaximized;
  QWidget *w = Widget();
  const Qt::WindowStates before = seenState_;
  // Updated before any return, so the next call compares with this state even when the change was
  // the program's own.
  seenState_ = w->windowState() & kBoxes;
  const auto *d = dynamic_cast<const Dialog *>(&Owner());
  if (!fromWindowSystem || ownChange_ || !d || !d->HasTemplate())
    return false;
  // The window system confirms the program's own changes later: those are no button presses.
  while (!echoes_.empty() && echoes_.front() != seenState_)
    echoes_.pop_front();
  // Older entries were dropped as states never confirmed: with maximised and normal waiting, a
  // report of normal drops the first and uses up the second. If nothing matched, the queue is
  // empty and the change goes on to the button test.
  if (!echoes_.empty()) {
    echoes_.pop_front();
    return false;
  }
  const std::uint32_t style = d->GetTemplate().style;
  Qt::WindowState bit = Qt::WindowNoState;
  unsigned code = 0;
  // Only a bit that has just appeared counts, and only if the template has that box. A return to
  // normal sets neither bit and leaves code at 0.
  if ((seenState_ & Qt::WindowMinimized) && !(before & Qt::WindowMinimized) &&
      (style & WS_MINIMIZEBOX)) {
    bit = Qt::WindowMinimized;
    code = SC_MINIMIZE;
  } else if ((seenState_ & Qt::WindowMaximized) && !(before & Qt::WindowMaximized) &&
             (style & WS_MAXIMIZEBOX)) {
    bit = Qt::WindowMaximized;
    code = SC_MAXIMIZE;
  }
  if (!code)
    return false;
  // Back to the state before; what happens instead is the dialog's to say.
  ownChange_ = true;
  w->setWindowState(w->windowState() & ~bit);
  ownChange_ = false;
  seenState_ = w->windowState() & kBoxes;
  ExpectEcho();
  // Comes after all bookkeeping, because the handler may change the state again or destroy the
  // dialog.
  Deliver({WM_SYSCOMMAND, code, 0});
  return true;
}

bool DialogPeer::TranslateEvent(QEvent *e) {
  if (e->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(e);
    const int vk = VirtualKeyOf(*key);
    const QString text = key->text();
    // Enter and Esc carry control characters as text, so ch is 0 for them and only vk identifies
    // them.
    const char32_t ch = text.isEmpty() || !text[0].isPrint() ? 0 : text.toUcs4().value(0);
    const bool alt = key->modifiers() & Qt::AltModifier;
    bool handled = false;
    const Handle h = Owner().GetHandle();
    Runtime::Get().Guarded([&] {
      if (auto *d = dynamic_cast<Dialog *>(Window::FromHandle(h)))
        handled = d->HandleDialogKey(vk, ch, alt);
    });
    return handled;
  }
  if (e->type() == QEvent::WindowStateChange && OfferStateChange(e->spontaneous()))
    return true;
  if (e->type() == QEvent::Show && firstFocus_) {
    const Handle h = Owner().GetHandle(), first = firstFocus_;
    // Cleared before the call, so the focus is settled at the first show and not at later ones.
    firstFocus_ = 0;
    Runtime::Get().Guarded([h, first] {
      if (auto *d = dynamic_cast<Dialog *>(Window::FromHandle(h)))
        SettleFirstFocus(*d, first);
    });
  }
  // Done before WindowPeer handles the resize, so that ClientOrigin already gives the bar's new
  // height.
  if (e->type() == QEvent::Resize)
    PlaceMenuBar();
  const bool result = WindowPeer::TranslateEvent(e);
  if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
    const Handle h = Owner().GetHandle();
    Runtime::Get().Guarded([h] {
      if (auto *d = dynamic_cast<Dialog *>(Window::FromHandle(h)))
        d->UpdateTrackLimits();
    });
  }
  return result;
}

} // namespace platform::detail

namespace platform::detail {

// With WS_GROUP at positions 0 and 3 of five, index 1 gives [0, 3) and index 4 gives [3, 5).
// Without a group start before it, the range begins at 0. index must lie within order.
std::pair<std::size_t, std::size_t> GroupAround(const std::vector<Window *> &order,
                                                std::size_t index) {
  auto grouped = [&order](std::size_t i) {
    auto *c = dynamic_cast<Control *>(order[i]);
    return c && (c->GetStyle() & WS_GROUP);
  };
  std::size_t first = index;
  while (first > 0 && !grouped(first))
    --first;
  std::size_t last = index + 1;
  while (last < order.size() && !grouped(last))
    ++last;
  return {first, last};
}

bool OfferKeyToDialog(Window &control, QKeyEvent &e) {
  const Handle h = control.GetHandle();
  bool handled = false;
  Runtime::Get().Guarded([&] {
    Window *w = Window::FromHandle(h);
    // Starts at the control itself and stops at the nearest dialog; outer dialogs are not asked,
    // even if that one leaves the key.
    for (; w; w = w->GetParent())
      if (auto *d = dynamic_cast<Dialog *>(w)) {
        const QString text = e.text();
        const char32_t ch = text.isEmpty() || !text[0].isPrint() ? 0 : text.toUcs4().value(0);
        handled = d->HandleDialogKey(VirtualKeyOf(e), ch, e.modifiers() & Qt::AltModifier);
        return;
      }
  });
  return handled;
}

} // namespace platform::detail
