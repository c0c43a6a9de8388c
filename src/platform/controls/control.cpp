/*
 * Carries what controls share: setting them up, passing notifications to the control's own table
 * and then the parent, and default answers to focus and text messages. Focus messages become
 * notifications through the codes a derived class supplies. The second half turns mouse messages
 * into Qt events sent straight to a widget.
 */
#include "platform/controls/control.h"

namespace platform {

Control::Control(Window *parent, int id, ControlKind kind) : Window(parent, id), kind_(kind) {}

Control::Control(Window *parent, int id, ControlKind kind, std::string_view text, const Rect &rect,
                 std::uint32_t style)
    : Window(parent, id), kind_(kind) {
  Configure(text, rect, style);
}

// The hidden and disabled bits are only acted on when set; configuring again without them neither
// shows nor enables the control.
void Control::Configure(std::string_view text, const Rect &rect, std::uint32_t style) {
  style_ = style;
  configured_ = true;
  SetCaption(text);
  MoveWindow(rect, false);
  if (style & kHidden)
    Show(SW_HIDE);
  if (style & WS_DISABLED)
    Enable(false);
}

void Control::Notify(int code) {
  // Taken before Respond, whose handler may destroy this control; afterwards only the handle is
  // used to find it again.
  const Handle self = GetHandle();
  const Message m{WM_COMMAND, CommandWParam(GetId(), code), static_cast<LParam>(self)};
  if (Respond(m))
    return;
  Window *w = FromHandle(self);
  if (w && w->GetParent())
    w->GetParent()->SendMessage(m.msg, m.wParam, m.lParam);
}

// Unlike Notify, this skips the control's own table. The parent gets the address of the caller's
// header and may write into it; without a parent the answer is 0.
LResult Control::NotifyParent(NotifyHeader &header) {
  header.hwndFrom = GetHandle();
  header.idFrom = static_cast<std::uintptr_t>(GetId());
  Window *parent = GetParent();
  return parent ? parent->SendMessage(WM_NOTIFY, static_cast<WParam>(GetId()),
                                      reinterpret_cast<LParam>(&header))
                : 0;
}

std::optional<LResult> Control::Respond(const Message &m) { return Window::Respond(m); }

LResult Control::DefaultProcessing(const Message &m) {
  // A negative code means this kind reports no focus change, and the message falls through to
  // Window.
  if (m.msg == WM_SETFOCUS && SetFocusCode() >= 0) {
    Notify(SetFocusCode());
    return 0;
  }
  if (m.msg == WM_KILLFOCUS && KillFocusCode() >= 0) {
    Notify(KillFocusCode());
    return 0;
  }
  if (m.msg == WM_RBUTTONUP)
    return 0; // the toolkit asks for a control's menu itself (on the press)
  if (m.msg == WM_GETTEXTLENGTH)
    return static_cast<LResult>(GetCaption().size());
  if (m.msg == WM_SETTEXT) {
    SetCaption(m.lParam ? reinterpret_cast<const char *>(m.lParam) : "");
    return 1;
  }
  if (m.msg == WM_GETTEXT) {
    // wParam: room in bytes with the terminator; the text is cut at a character boundary.
    auto *buffer = reinterpret_cast<char *>(m.lParam);
    if (!buffer || m.wParam == 0)
      return 0;
    std::string text = GetCaption();
    std::size_t n = std::min<std::size_t>(text.size(), m.wParam - 1);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. For "aéb" (4 bytes) with wParam 3, n
    // starts at 2, inside the "é", and steps back to 1, so only "a" is copied.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
    text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<LResult>(n);
  }
  return Window::DefaultProcessing(m);
}

} // namespace platform

#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace platform {

bool SendMouseInput(Window &target, std::uint32_t msg, Point client, unsigned keys) {
  if (!target.GetPeer())
    return false;
  QWidget *top = target.GetPeer()->Widget();
  const Point origin = target.GetPeer()->ClientOrigin();
  // Client coordinates become the peer widget's own, which childAt and mapFrom expect.
  QPoint at(client.x + origin.x, client.y + origin.y);
  QWidget *w = top->childAt(at);
  if (!w)
    w = top;
  const QPoint local = w->mapFrom(top, at);
  const QPoint global = w->mapToGlobal(local);
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  switch (msg) {
  case WM_LBUTTONDOWN:
    type = QEvent::MouseButtonPress;
    button = Qt::LeftButton;
    break;
  case WM_LBUTTONUP:
    type = QEvent::MouseButtonRelease;
    button = Qt::LeftButton;
    break;
  case WM_LBUTTONDBLCLK:
    type = QEvent::MouseButtonDblClick;
    button = Qt::LeftButton;
    break;
  case WM_RBUTTONDOWN:
    type = QEvent::MouseButtonPress;
    button = Qt::RightButton;
    break;
  case WM_RBUTTONUP:
    type = QEvent::MouseButtonRelease;
    button = Qt::RightButton;
    break;
  case WM_MOUSEMOVE:
    break;
  default:
    return false;
  }
  Qt::MouseButtons held = (keys & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton;
  // Qt's held buttons describe the state after the event: a press includes its own button and a
  // release leaves it out, even if keys still has MK_LBUTTON.
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
    held |= button;
  if (type == QEvent::MouseButtonRelease)
    held &= ~button;
  Qt::KeyboardModifiers mods;
  if (keys & MK_SHIFT)
    mods |= Qt::ShiftModifier;
  if (keys & MK_CONTROL)
    mods |= Qt::ControlModifier;
  QMouseEvent e(type, QPointF(local), QPointF(global), button, held, mods);
  // sendEvent returns only after delivery, so the event can live on the stack.
  detail::Runtime::Get().Sync([&] { QCoreApplication::sendEvent(w, &e); });
  return true;
}

} // namespace platform
