/*
 * Turns Qt's pointer events into Windows-style messages for the program's windows. An event filter
 * on the application sees an event before its widget does, finds the window behind the widget, or
 * the holder of the capture, and dispatches the message through Deliver. The filter's return value
 * then decides whether Qt handles the event too: plain windows consume it, while controls, dialogs
 * and frames let it through. Capture, held buttons and cursors live in one shared PointerState.
 * Windows are found again by handle after program code has run, because a handler may have
 * destroyed them.
 */
#include "platform/qt/mouse_filter.h"

#include "platform/drop.h"
#include "platform/mouse.h"
#include "platform/qt/control_peer.h"
#include "platform/qt/dialog_peer.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

namespace platform::detail {

// A function-local static, so the state is built on first use and callers share the one instance.
PointerState &Pointer() {
  static PointerState state;
  return state;
}

// Flags are independent bits: left button with Shift gives MK_LBUTTON | MK_SHIFT, which is 1 | 4 =
// 5. Buttons and modifiers not tested here are dropped.
unsigned KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  unsigned k = 0;
  if (buttons & Qt::LeftButton)
    k |= MK_LBUTTON;
  if (buttons & Qt::RightButton)
    k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton)
    k |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier)
    k |= MK_SHIFT;
  if (mods & Qt::ControlModifier)
    k |= MK_CONTROL;
  return k;
}

Qt::CursorShape ShapeOf(Cursor cursor) {
  switch (cursor.id) {
  case IDC_IBEAM:
    return Qt::IBeamCursor;
  case IDC_WAIT:
    return Qt::WaitCursor;
  case IDC_CROSS:
    return Qt::CrossCursor;
  case IDC_UPARROW:
    return Qt::UpArrowCursor;
  case IDC_SIZENWSE:
    return Qt::SizeFDiagCursor;
  case IDC_SIZENESW:
    return Qt::SizeBDiagCursor;
  case IDC_SIZEWE:
    return Qt::SizeHorCursor;
  case IDC_SIZENS:
    return Qt::SizeVerCursor;
  case IDC_SIZEALL:
    return Qt::SizeAllCursor;
  case IDC_NO:
    return Qt::ForbiddenCursor;
  case IDC_HAND:
    return Qt::PointingHandCursor;
  case IDC_APPSTARTING:
    return Qt::BusyCursor;
  case IDC_HELP:
    return Qt::WhatsThisCursor;
  // Id 0 stands for no cursor and hides the pointer; an id not listed falls through to the arrow.
  case 0:
    return Qt::BlankCursor;
  default:
    return Qt::ArrowCursor;
  }
}

// The cursor is recorded as shown before the widget is looked at, so the record changes even when
// there is no widget to set it on. While a window with a peer holds the capture, its widget
// replaces the one passed in.
void ApplyCursor(QWidget *widget, Cursor cursor) {
  Pointer().shown = cursor;
  if (Window *holder = Window::FromHandle(Pointer().capture); holder && holder->GetPeer())
    widget = holder->GetPeer()->Widget();
  if (!widget)
    return;
  // Image cursors go first, because ShapeOf knows just the stock ids and would turn a resource id
  // into an arrow.
  if (const QCursor *own = ResourceCursor(cursor.id))
    widget->setCursor(*own);
  else
    widget->setCursor(QCursor(ShapeOf(cursor)));
}

namespace {

bool IsMouseEvent(QEvent::Type t) {
  return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
         t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
}

// Gives 0 for a button without a message, which Mouse takes as a sign to leave the event to Qt.
// Moves are answered first, since a move event carries no button of its own.
std::uint32_t MessageOf(QEvent::Type type, Qt::MouseButton button) {
  if (type == QEvent::MouseMove)
    return WM_MOUSEMOVE;
  std::uint32_t base = 0;
  switch (button) {
  case Qt::LeftButton:
    base = WM_LBUTTONDOWN;
    break;
  case Qt::RightButton:
    base = WM_RBUTTONDOWN;
    break;
  case Qt::MiddleButton:
    base = WM_MBUTTONDOWN;
    break;
  default:
    return 0;
  }
  // The Windows numbers run down, up, double click for each button: WM_LBUTTONDOWN is 0x0201, so a
  // release gives 0x0202 and a double click 0x0203.
  if (type == QEvent::MouseButtonRelease)
    return base + 1;
  if (type == QEvent::MouseButtonDblClick)
    return base + 2;
  return base;
}

LParam PackPoint(QPoint p) { return MakeLParam(p.x(), p.y()); }

// Takes a handle rather than a window so that the lookup happens at the moment of dispatch; a
// message for a window that has gone is dropped.
void Deliver(Handle h, const Message &m) {
  Runtime::Get().Guarded([&] {
    if (Window *w = Window::FromHandle(h))
      w->Dispatch(m);
  });
}

// WM_SETCURSOR to the window and then its parents until one answers nonzero; otherwise the
// window's class cursor (controls and frames keep Qt's cursor unless a class cursor was set).
void OfferSetCursor(Window &w, QWidget *widget, bool qtCursor) {
  const Handle h = w.GetHandle();
  bool handled = false;
  Runtime::Get().Guarded([&] {
    // Parents are asked in turn, but wParam keeps the handle of the window under the pointer.
    for (Window *t = Window::FromHandle(h); t && !handled; t = t->GetParent())
      handled = t->SendMessage(WM_SETCURSOR, h, MakeLParam(HTCLIENT, WM_MOUSEMOVE)) != 0;
  });
  if (handled)
    return;
  // The handlers may have destroyed the window, so it is looked up again before its class cursor
  // is read.
  if (Window *again = Window::FromHandle(h)) {
    const bool own = Pointer().classCursors.count(h) != 0;
    if (own || !qtCursor)
      ApplyCursor(widget, GetClassCursor(*again));
  }
}

// WM_MOUSEACTIVATE for a click into a window whose top-level window is not active (see
// mouse.h); MA_ACTIVATE when nobody answers.
LResult OfferMouseActivate(Window &w, std::uint32_t msg) {
  const Handle h = w.GetHandle();
  LResult answer = 0;
  Runtime::Get().Guarded([&] {
    Window *clicked = Window::FromHandle(h);
    if (!clicked)
      return;
    const QWidget *topWidget =
        clicked->GetPeer() ? clicked->GetPeer()->Widget()->window() : nullptr;
    Window *topWindow = topWidget ? WindowPeer::WindowOf(topWidget) : nullptr;
    // The message names the top-level window. Without a peer or a known top-level window the
    // clicked window takes that role, and the loop below stops at it.
    const Handle topHandle = topWindow ? topWindow->GetHandle() : h;
    for (Window *t = clicked; t && answer == 0; t = t->GetParent()) {
      // The handle is read before sending, because t may be destroyed by its own handler; the
      // check after the call then ends the walk instead of asking a dead window for its parent.
      const Handle th = t->GetHandle();
      answer =
          t->SendMessage(WM_MOUSEACTIVATE, topHandle, MakeLParam(HTCLIENT, static_cast<int>(msg)));
      if (th == topHandle || !Window::FromHandle(th))
        break;
    }
  });
  return answer ? answer : MA_ACTIVATE;
}

// Returning true from eventFilter ends the event there; returning false lets Qt pass it on to the
// widget.
class MouseFilter : public QObject {
public:
  explicit MouseFilter(QObject *parent) : QObject(parent) {}

  bool eventFilter(QObject *watched, QEvent *e) override {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
      return false;
    const QEvent::Type t = e->type();
    if (IsMouseEvent(t))
      return Mouse(widget, static_cast<QMouseEvent *>(e));
    if (t == QEvent::Wheel)
      return Wheel(widget, static_cast<QWheelEvent *>(e));
    if (t == QEvent::Leave) {
      // The pointer left the window: WM_MOUSELEAVE, so that what a window shows about the
      // pointer (coordinates in the status bar) can go.
      if (WindowPeer *peer = WindowPeer::ForWidget(widget))
        Deliver(peer->Owner().GetHandle(), {WM_MOUSELEAVE, 0, 0});
      return false;
    }
    // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast fits the three
    // types.
    if (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop)
      return Drag(widget, static_cast<QDropEvent *>(e));
    return false;
  }

private:
  struct Seen {
    QEvent::Type type = QEvent::None;
    quint64 timestamp = 0;
    QPointF global;
    // A QPointer turns null when the widget is deleted, so a new widget at the same address is not
    // mistaken for the old receiver.
    QPointer<QWidget> receiver;
  };
  Seen last_;

  // Qt offers an event a widget ignored to its parents as well (as a copy); it is delivered
  // once, at its first receiver.
  bool SeenBefore(QWidget *widget, const QSinglePointEvent *e) {
    // A repeat has the same type, time and position and arrives at an ancestor of the first
    // receiver. last_ is left alone on a repeat, so copies further up are still compared with that
    // first receiver.
    if (e->type() == last_.type && e->timestamp() == last_.timestamp &&
        e->globalPosition() == last_.global && last_.receiver && widget != last_.receiver &&
        widget->isAncestorOf(last_.receiver))
      return true;
    last_ = {e->type(), e->timestamp(), e->globalPosition(), widget};
    return false;
  }

  bool Mouse(QWidget *widget, QMouseEvent *e) {
    PointerState &ps = Pointer();
    Runtime &rt = Runtime::Get();
    // Buttons are tracked before any early return, so the record stays right even for events that
    // are not delivered.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
      ps.buttons |= e->button();
    else if (e->type() == QEvent::MouseButtonRelease)
      ps.buttons &= ~e->button();
    if (rt.ExceptionPending())
      return false;
    const std::uint32_t msg = MessageOf(e->type(), e->button());
    if (!msg)
      return false;
    const QPoint global = e->globalPosition().toPoint();
    const WParam keys = KeyFlags(e->buttons(), e->modifiers());
    // The capture takes every mouse message of the program.
    if (Window *holder = Window::FromHandle(ps.capture); holder && holder->GetPeer()) {
      if (SeenBefore(widget, e))
        return true;
      // Coordinates are relative to the holder, not to the widget hit, and can be negative or
      // beyond its size.
      const Point local = holder->GetPeer()->MapFromGlobal({global.x(), global.y()});
      Deliver(holder->GetHandle(), {msg, keys, MakeLParam(local.x, local.y)});
      return true;
    }
    if (ps.capture)
      ps.capture = 0; // its window went away
    WindowPeer *peer = WindowPeer::ForWidget(widget);
    if (!peer)
      return false;
    if (SeenBefore(widget, e))
      return !KeepsEventForQt(peer);
    Window &w = peer->Owner();
    const Handle h = w.GetHandle();
    // Decided before any message goes out, because the peer may no longer exist when the result is
    // returned after Deliver.
    const bool keep = KeepsEventForQt(peer);
    if (msg == WM_MOUSEMOVE) {
      ps.underMouse = widget;
      OfferSetCursor(w, widget, keep);
    }
    if (e->type() == QEvent::MouseButtonPress && !widget->window()->isActiveWindow()) {
      const LResult answer = OfferMouseActivate(w, msg);
      // The window asked for the click to be swallowed: neither it nor Qt sees the press.
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
        return true;
      if (!Window::FromHandle(h))
        return true;
    }
    const Point local = peer->MapFromGlobal({global.x(), global.y()});
    Deliver(h, {msg, keys, MakeLParam(local.x, local.y)});
    return !keep;
  }

  bool Wheel(QWidget *widget, QWheelEvent *e) {
    WindowPeer *peer = WindowPeer::ForWidget(widget);
    Window *holder = Window::FromHandle(Pointer().capture);
    if (holder && holder->GetPeer())
      peer = holder->GetPeer();
    if (!peer || Runtime::Get().ExceptionPending())
      return false;
    if (SeenBefore(widget, e))
      return !KeepsEventForQt(peer);
    const QPoint angle = e->angleDelta();
    // Vertical movement wins; the horizontal angle counts when there is no vertical one. An angle
    // of (0, 120) becomes WM_MOUSEWHEEL with 120, and (120, 0) becomes WM_MOUSEHWHEEL with 120.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const std::uint32_t msg = angle.y() == 0 && angle.x() != 0 ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
    const QPoint global = e->globalPosition().toPoint();
    // The high word holds the signed delta, so -120 travels as 0xFF88.
    const WParam wp = MakeWParam(KeyFlags(e->buttons(), e->modifiers()),
                                 static_cast<unsigned>(static_cast<std::int16_t>(delta)));
    const bool keep = KeepsEventForQt(peer);
    // Wheel messages carry screen coordinates, unlike the button and move messages above.
    Deliver(peer->Owner().GetHandle(), {msg, wp, PackPoint(global)});
    return !keep;
  }

  // The nearest window that accepts files, starting at the widget's own and climbing through its
  // parents; null when none does.
  static Window *Acceptor(QWidget *widget) {
    for (Window *w = WindowPeer::WindowOf(widget); w; w = w->GetParent())
      if (AcceptsFiles(*w))
        return w;
    return nullptr;
  }

  static std::vector<std::string> LocalPaths(const QMimeData *data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
      return paths;
    for (const QUrl &url : data->urls())
      if (url.isLocalFile())
        paths.push_back(url.toLocalFile().toStdString());
    return paths;
  }

  bool Drag(QWidget *widget, QDropEvent *e) {
    Window *target = Acceptor(widget);
    const std::vector<std::string> paths = LocalPaths(e->mimeData());
    if (!target || paths.empty() || !target->GetPeer())
      return false;
    // Qt sends the drop only if the enter and move events were accepted, so they are answered here
    // without telling the program.
    if (e->type() != QEvent::Drop) {
      e->setDropAction(Qt::CopyAction);
      e->accept();
      return true;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // The position is relative to the widget hit, while the receiver may be one of its parents, so
    // the point goes through screen coordinates.
    const QPoint global = widget->mapToGlobal(e->position().toPoint());
    const Handle h = target->GetHandle();
    Runtime::Get().Guarded([&] {
      if (Window *w = Window::FromHandle(h))
        DeliverDrop(*w, paths, w->ScreenToClient({global.x(), global.y()}));
    });
    return true;
  }
};

} // namespace

// inherits matches derived classes as well. A peer without a widget counts as keeping its events.
bool KeepsEventForQt(const WindowPeer *peer) {
  const QWidget *w = peer->Widget();
  return !w || dynamic_cast<const ControlPeer *>(peer) || dynamic_cast<const DialogPeer *>(peer) ||
         w->inherits("QMainWindow") || w->inherits("QToolBar") || w->inherits("QStatusBar") ||
         w->inherits("QAbstractScrollArea");
}

void DeliverKeyToPlainWindow(QWidget &widget, const Message &m) {
  WindowPeer *peer = WindowPeer::ForWidget(&widget);
  if (!peer || KeepsEventForQt(peer))
    return;
  Deliver(peer->Owner().GetHandle(), m);
}

// The application object must exist already. parent owns the filter, and deleting it ends the
// filtering.
void InstallMouseFilter(QObject *parent) {
  QCoreApplication::instance()->installEventFilter(new MouseFilter(parent));
}

} // namespace platform::detail
