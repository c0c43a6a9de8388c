/*
 * Provides mouse capture, pointer queries and simulated mouse input on top of Qt. Capture is held
 * as a window handle in the state behind Pointer() and is looked up anew when needed, since the
 * window may have gone in the meantime. The three input senders require a window with a peer,
 * translate a client point to the widget under it, and deliver a Qt event with sendEvent inside
 * the runtime's Sync. The widget thus handles simulated input through its normal event path.
 */
#include "platform/mouse.h"

#include "platform/keyboard.h"
#include "platform/qt/mouse_filter.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

namespace platform {

using detail::Pointer;
using detail::Runtime;

// The new handle is stored before WM_CAPTURECHANGED goes out, so a handler that asks for the
// capture finds the new owner. Capturing the same window again sends no message.
Window *SetCapture(Window &window) {
  detail::PointerState &ps = Pointer();
  const Handle old = ps.capture;
  const Handle now = window.GetHandle();
  if (old == now)
    return &window;
  ps.capture = now;
  // Qt lets only visible widgets grab the mouse; for a hidden window just the handle is stored.
  if (window.GetPeer() && window.GetPeer()->Widget()->isVisible())
    window.GetPeer()->Widget()->grabMouse();
  Window *previous = Window::FromHandle(old);
  if (previous) {
    if (previous->GetPeer() && previous->GetPeer()->Widget() != QWidget::mouseGrabber())
      previous->GetPeer()->Widget()->releaseMouse();
    previous->SendMessage(WM_CAPTURECHANGED, 0, static_cast<LParam>(now));
  }
  // Looked up again because the message handler may have destroyed the window that previous points
  // to.
  return Window::FromHandle(old);
}

// The handle is cleared first, so the window being notified already sees no capture. The zero in
// the message means that no window takes over.
void ReleaseCapture() {
  detail::PointerState &ps = Pointer();
  const Handle old = ps.capture;
  ps.capture = 0;
  if (QWidget *grabber = QWidget::mouseGrabber())
    grabber->releaseMouse();
  if (Window *previous = Window::FromHandle(old))
    previous->SendMessage(WM_CAPTURECHANGED, 0, 0);
}

// A handle whose window no longer exists is forgotten here, so later calls start from no capture.
Window *GetCapture() {
  Window *w = Window::FromHandle(Pointer().capture);
  if (!w || !w->Exists()) {
    Pointer().capture = 0;
    return nullptr;
  }
  return w;
}

Window *WindowFromPoint(Point screen) {
  Runtime::Get();
  // Qt knows only this program's widgets: other programs' windows answer none.
  QWidget *widget = QApplication::widgetAt(QPoint(screen.x, screen.y));
  return widget ? WindowPeer::WindowOf(widget) : nullptr;
}

Point GetCursorPos() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

// A pressed key gives 0x8000, which is negative as a short, so callers can test for below zero.
// The low toggle bit is never set.
short GetKeyState(int vk) {
  Runtime::Get();
  bool down = false;
  switch (vk) {
  case VK_LBUTTON:
    down = Pointer().buttons & Qt::LeftButton;
    break;
  case VK_RBUTTON:
    down = Pointer().buttons & Qt::RightButton;
    break;
  case VK_MBUTTON:
    down = Pointer().buttons & Qt::MiddleButton;
    break;
  default:
    down = IsKeyDown(vk);
    break;
  }
  return down ? static_cast<short>(0x8000) : 0;
}

namespace {

// With a client origin of (2, 20), client point (10, 5) is (12, 25) in the top widget; a child
// placed at (10, 20) there gets local (2, 5). Where no child lies, the top widget receives the
// event. The target must have a peer.
QWidget *WidgetAt(Window &target, Point client, QPoint &local) {
  QWidget *top = target.GetPeer()->Widget();
  const Point origin = target.GetPeer()->ClientOrigin();
  const QPoint at(client.x + origin.x, client.y + origin.y);
  QWidget *w = top->childAt(at);
  if (!w)
    w = top;
  local = w->mapFrom(top, at);
  return w;
}

Qt::KeyboardModifiers ModifiersOf(unsigned keys) {
  Qt::KeyboardModifiers mods;
  if (keys & MK_SHIFT)
    mods |= Qt::ShiftModifier;
  if (keys & MK_CONTROL)
    mods |= Qt::ControlModifier;
  // The MK_ flags have no bit for Alt, so it comes from the keyboard state.
  if (IsKeyDown(VK_MENU))
    mods |= Qt::AltModifier;
  return mods;
}

Qt::MouseButtons ButtonsOf(unsigned keys) {
  Qt::MouseButtons b;
  if (keys & MK_LBUTTON)
    b |= Qt::LeftButton;
  if (keys & MK_RBUTTON)
    b |= Qt::RightButton;
  if (keys & MK_MBUTTON)
    b |= Qt::MiddleButton;
  return b;
}

} // namespace

bool SendWheelInput(Window &target, Point client, int delta, unsigned keys) {
  if (!target.GetPeer())
    return false;
  QPoint local;
  QWidget *w = WidgetAt(target, client, local);
  const QPoint global = w->mapToGlobal(local);
  // Both systems count 120 for one wheel notch, so delta passes through unscaled.
  QWheelEvent e(QPointF(local), QPointF(global), QPoint(), QPoint(0, delta), ButtonsOf(keys),
                ModifiersOf(keys), Qt::NoScrollPhase, false);
  Runtime::Get().Sync([&] { QCoreApplication::sendEvent(w, &e); });
  return true;
}

bool SendMouseMessageInput(Window &target, std::uint32_t msg, Point client, unsigned keys) {
  if (!target.GetPeer())
    return false;
  if (msg == WM_MOUSELEAVE) {
    // The pointer left the control at point (back in target's client coordinates).
    QPoint local;
    QWidget *w = WidgetAt(target, client, local);
    QEvent e(QEvent::Leave);
    Runtime::Get().Sync([&] { QCoreApplication::sendEvent(w, &e); });
    return true;
  }
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  switch (msg) {
  case WM_MOUSEMOVE:
    break;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
    button = Qt::LeftButton;
    break;
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
    button = Qt::RightButton;
    break;
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
  case WM_MBUTTONDBLCLK:
    button = Qt::MiddleButton;
    break;
  default:
    return false;
  }
  if (msg != WM_MOUSEMOVE) {
    // The messages run down, up, double click for left, right and middle in turn. WM_RBUTTONUP is
    // 4 above WM_LBUTTONDOWN, and 4 % 3 = 1 means release.
    const unsigned step = (msg - WM_LBUTTONDOWN) % 3;
    type = step == 0   ? QEvent::MouseButtonPress
           : step == 1 ? QEvent::MouseButtonRelease
                       : QEvent::MouseButtonDblClick;
  }
  QPoint local;
  QWidget *w = WidgetAt(target, client, local);
  // Qt expects the button to be among those held during a press and absent on release, so it is
  // corrected here whatever keys says.
  Qt::MouseButtons held = ButtonsOf(keys);
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
    held |= button;
  if (type == QEvent::MouseButtonRelease)
    held &= ~button;
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, held,
                ModifiersOf(keys));
  Runtime::Get().Sync([&] { QCoreApplication::sendEvent(w, &e); });
  return true;
}

bool SendContextMenuInput(Window &target, Point client, bool byKeyboard) {
  if (!target.GetPeer())
    return false;
  QPoint local;
  QWidget *w = WidgetAt(target, client, local);
  // A menu key goes to the focused widget if that lies in this window, otherwise to the window
  // itself, and the menu point is the widget's centre.
  if (byKeyboard) {
    QWidget *top = target.GetPeer()->Widget();
    QWidget *focus = QApplication::focusWidget();
    w = focus && (focus == top || top->isAncestorOf(focus)) ? focus : top;
    local = w->rect().center();
  }
  // A popup that was already open is remembered, so only one opened by this event is closed.
  QWidget *before = QApplication::activePopupWidget();
  bool foreign = false;
  auto closeForeign = [&] {
    QWidget *popup = QApplication::activePopupWidget();
    if (popup && popup != before) {
      foreign = true;
      popup->close();
    }
  };
  QContextMenuEvent e(byKeyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, local,
                      w->mapToGlobal(local), ModifiersOf(0));
  Runtime::Get().Sync([&] {
    // A menu run in a loop of its own is closed from inside that loop; the timer goes with
    // guard, so it never fires later.
    QObject guard;
    QTimer::singleShot(0, &guard, closeForeign);
    QCoreApplication::sendEvent(w, &e);
    // Catches a popup that was shown without a loop of its own and is still open once the event
    // returns.
    closeForeign();
  });
  // False means the event opened a Qt popup, which has been told to close.
  return !foreign;
}

} // namespace platform
