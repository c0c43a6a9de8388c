/*
 * Ties one Qt widget to one Window and translates in both directions. Calls from the Window become
 * widget operations, with rectangles and points converted between Qt's widget coordinates and
 * client coordinates, which start below a menu bar. Qt's events reach the peer through an event
 * filter, TranslateEvent picks those that matter, and Deliver sends them to the owner under the
 * Runtime's guard. A registry shared by all peers leads from a widget back to its peer. Since a
 * message handler may destroy the window, the filter outlives the peer, and the code after a
 * delivery leaves the peer alone.
 */
#include "platform/qt/window_peer.h"

#include "platform/qt/fonts.h"
#include "platform/qt/mouse_filter.h"
#include "platform/qt/paint.h"
#include "platform/qt/runtime.h"
#include "platform/window.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHash>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace platform {

namespace {

// Keys are used only as addresses and never dereferenced, so an entry can still be removed while
// its widget is being destroyed. A widget has at most one peer here, as a second insert would
// replace the first.
QHash<const QWidget *, WindowPeer *> &Registry() {
  static QHash<const QWidget *, WindowPeer *> registry;
  return registry;
}

// Minimized is tested first because a window minimized from the maximized state can carry both
// flags, and must then count as minimized.
int SizeType(const QWidget *w) {
  if (w->isMinimized())
    return SIZE_MINIMIZED;
  if (w->isMaximized())
    return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

} // namespace

class WindowPeer::Filter : public QObject {
public:
  explicit Filter(WindowPeer *peer) : peer_(peer) {}
  WindowPeer *peer_; // cleared when the peer goes

  bool eventFilter(QObject *watched, QEvent *e) override {
    if (!peer_)
      return false;
    if (watched == peer_->widget_)
      return peer_->TranslateEvent(e);
    // A scroll area's viewport has no window of its own: a right click or a help click there
    // asks for the menu or help of the whole window, as the window system asks the control.
    const QEvent::Type t = e->type();
    if ((t == QEvent::ContextMenu || t == QEvent::QueryWhatsThis || t == QEvent::WhatsThis) &&
        IsViewportOf(watched, peer_->widget_))
      return peer_->TranslateEvent(e);
    return false;
  }

  // The cast gives null for a null widget or one that is not a scroll area, so both simply answer
  // false.
  static bool IsViewportOf(const QObject *part, const QWidget *widget) {
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
    return area && area->viewport() == part;
  }
};

// The filter is also the context object of the destroyed connection, so the connection ends with
// the filter. The lambda captures the bare pointer because it serves only as a key by then.
WindowPeer::WindowPeer(Window &owner, QWidget *widget)
    : owner_(owner), widget_(widget), filter_(new Filter(this)) {
  Registry().insert(widget, this);
  widget->installEventFilter(filter_);
  if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
    area->viewport()->installEventFilter(filter_);
  // A widget that Qt deletes by itself must not leave its address behind.
  QObject::connect(widget, &QObject::destroyed, filter_, [widget] { Registry().remove(widget); });
}

// The filter is cut off first, so that the events caused by hide() and those arriving before the
// deferred deletion no longer reach a dying peer. Filter and widget go through deleteLater because
// this destructor may run in a handler called from that very filter, with Qt still using both
// further up the stack. A viewport keeps the filter installed, which does nothing once peer_ is
// null.
WindowPeer::~WindowPeer() {
  filter_->peer_ = nullptr;
  filter_->deleteLater();
  if (widget_) {
    Registry().remove(widget_.data());
    widget_->removeEventFilter(filter_);
    widget_->hide();
    widget_->deleteLater();
  }
}

void WindowPeer::SetText(const QString &text) { widget_->setWindowTitle(text); }

QString WindowPeer::Text() const { return widget_->windowTitle(); }

void WindowPeer::SetFont(const FontDescription *font, bool redraw) {
  if (!widget_)
    return;
  widget_->setFont(font ? detail::QFontOf(*font) : QFont());
  if (redraw)
    widget_->update();
}

// A widget that already has a font of its own is left alone. Otherwise every property is marked as
// set explicitly; without the mask, setFont would go on filling the unset ones from the parent.
void WindowPeer::KeepFont() {
  if (!widget_ || widget_->testAttribute(Qt::WA_SetFont))
    return;
  QFont f = widget_->font();
  f.setResolveMask(QFont::AllPropertiesResolved);
  widget_->setFont(f);
}

FontDescription WindowPeer::ShownFont() const {
  return widget_ ? detail::DescriptionOfShown(widget_->font()) : FontDescription{};
}

void WindowPeer::Show(int command) {
  const bool top = widget_->isWindow();
  switch (command) {
  case SW_HIDE:
    widget_->hide();
    break;
  case SW_SHOWMINIMIZED:
  case SW_MINIMIZE:
  case SW_SHOWMINNOACTIVE:
    if (top) {
      // The attribute is cleared again right after showing, or later shows of this widget would
      // not activate it either. Only SW_SHOWMINIMIZED lets the window activate; the other two
      // commands do not. A child widget cannot be minimized and is just shown.
      widget_->setAttribute(Qt::WA_ShowWithoutActivating, command != SW_SHOWMINIMIZED);
      widget_->showMinimized();
      widget_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    } else {
      widget_->show();
    }
    break;
  case SW_SHOWMAXIMIZED:
    top ? widget_->showMaximized() : widget_->show();
    break;
  case SW_SHOWNORMAL:
  case SW_RESTORE:
    top ? widget_->showNormal() : widget_->show();
    break;
  case SW_SHOWNOACTIVATE:
  case SW_SHOWNA:
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    widget_->show();
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    break;
  default:
    widget_->show();
    break;
  }
}

void WindowPeer::SetEnabled(bool enable) { widget_->setEnabled(enable); }

// In an inactive window setFocus only notes which widget is to have the focus, so the window is
// activated too. A hidden one is left alone.
void WindowPeer::SetFocus() {
  widget_->setFocus(Qt::OtherFocusReason);
  if (QWidget *top = widget_->window(); top->isVisible() && !top->isActiveWindow())
    top->activateWindow();
}

// Right and bottom are exclusive: x 10 and width 100 give 110, where QRect::right() would give
// 109. For a child the parent's client origin is taken off, so a widget at y 30 under a 25 pixel
// menu bar reports 5.
Rect WindowPeer::OuterRect() const {
  if (widget_->isWindow()) {
    const QRect r = widget_->frameGeometry();
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
  }
  const QRect r = widget_->geometry();
  const Point o = ParentOrigin();
  return {r.x() - o.x, r.y() - o.y, r.x() - o.x + r.width(), r.y() - o.y + r.height()};
}

Point WindowPeer::ParentOrigin() const {
  const WindowPeer *parent = widget_->isWindow() ? nullptr : ForWidget(widget_->parentWidget());
  return parent ? parent->ClientOrigin() : Point{0, 0};
}

void WindowPeer::SetOuterRect(const Rect &rect) {
  const int w = std::max(rect.Width(), 0);
  const int h = std::max(rect.Height(), 0);
  if (!widget_->isWindow()) {
    const Point o = ParentOrigin();
    widget_->setGeometry(rect.left + o.x, rect.top + o.y, w, h);
    return;
  }
  // Qt sizes a window's client area and places its frame.
  const QRect frame = widget_->frameGeometry();
  const QRect client = widget_->geometry();
  // With a frame 8 pixels wider than the client area, an outer width of 400 makes the client 392.
  // Position needs no such correction, because move() already places the frame.
  const int extraW = frame.width() - client.width();
  const int extraH = frame.height() - client.height();
  widget_->resize(std::max(w - extraW, 0), std::max(h - extraH, 0));
  widget_->move(rect.left, rect.top);
}

Size WindowPeer::ClientSize() const {
  const Point o = ClientOrigin();
  return {std::max(widget_->width() - o.x, 0), std::max(widget_->height() - o.y, 0)};
}

Point WindowPeer::MapToGlobal(Point p) const {
  const Point o = ClientOrigin();
  const QPoint g = widget_->mapToGlobal(QPoint(p.x + o.x, p.y + o.y));
  return {g.x(), g.y()};
}

Point WindowPeer::MapFromGlobal(Point p) const {
  const Point o = ClientOrigin();
  const QPoint l = widget_->mapFromGlobal(QPoint(p.x, p.y));
  return {l.x() - o.x, l.y() - o.y};
}

// setParent hides the widget and moves it to the new parent's origin, so geometry and visibility
// are set again afterwards. The old numbers are reused as they are, not mapped between the two
// parents.
void WindowPeer::Reparent(QWidget *parent, bool shown) {
  const QRect g = widget_->geometry();
  widget_->setParent(parent);
  widget_->setGeometry(g);
  widget_->setVisible(shown);
}

void WindowPeer::Raise() { widget_->raise(); }
void WindowPeer::Lower() { widget_->lower(); }
bool WindowPeer::IsMinimized() const { return widget_->isMinimized(); }
bool WindowPeer::IsMaximized() const { return widget_->isMaximized(); }

void WindowPeer::SetForeground() {
  QWidget *top = widget_->window();
  top->raise();
  top->activateWindow();
}

bool WindowPeer::IsForeground() const { return widget_->window()->isActiveWindow(); }

// Gives null for a widget without a peer and for a null widget, so callers may pass parentWidget()
// unchecked.
WindowPeer *WindowPeer::ForWidget(const QWidget *widget) { return Registry().value(widget); }

// The walk also crosses from a top-level widget to its parent, so a popup without a peer resolves
// to the window it belongs to.
Window *WindowPeer::WindowOf(const QWidget *widget) {
  for (const QWidget *w = widget; w; w = w->parentWidget())
    if (WindowPeer *p = ForWidget(w))
      return &p->owner_;
  return nullptr;
}

// The window is found again by its handle instead of through this. Guarded may delete condemned
// windows before it returns, so the peer can be gone when Deliver comes back.
void WindowPeer::Deliver(const Message &m) {
  const Handle h = owner_.GetHandle();
  detail::Runtime::Get().Guarded([h, m] {
    if (Window *w = Window::FromHandle(h))
      w->Dispatch(m);
  });
}

bool WindowPeer::TranslateEvent(QEvent *e) {
  switch (e->type()) {
  case QEvent::Resize:
  case QEvent::Move:
    // Changes made through the layer are reported by the layer itself; these come from the
    // window system (the user, maximising).
    if (e->spontaneous()) {
      const Handle h = owner_.GetHandle();
      // The flag names what did not change: a resize reports no move, and a move reports no new
      // size.
      const unsigned flags = e->type() == QEvent::Resize ? SWP_NOMOVE : SWP_NOSIZE;
      detail::Runtime::Get().Guarded([h, flags] {
        if (Window *w = Window::FromHandle(h))
          w->NotifyPosChanged(flags);
      });
    }
    return false;
  case QEvent::WindowStateChange: {
    const auto *change = static_cast<QWindowStateChangeEvent *>(e);
    const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
    // Only entering or leaving the minimized state is reported here. Restoring straight to
    // maximized sends SIZE_MAXIMIZED, as SizeType reads the state already reached.
    if (widget_->isMinimized() || wasMinimized)
      Deliver({WM_SIZE, static_cast<WParam>(SizeType(widget_)),
               widget_->isMinimized() ? 0 : MakeLParam(widget_->width(), widget_->height())});
    return false;
  }
  case QEvent::Paint:
    return detail::PaintWindow(*this, e);
  case QEvent::ContextMenu:
    if (detail::KeepsEventForQt(this))
      return false;
    // A plain window asks for its menu when the right button comes up (the button's message
    // goes there, see Window::DefaultProcessing); the menu key asks here, at no point.
    if (static_cast<QContextMenuEvent *>(e)->reason() == QContextMenuEvent::Keyboard)
      Deliver({WM_CONTEXTMENU, static_cast<WParam>(owner_.GetHandle()), MakeLParam(-1, -1)});
    // Qt passes a context menu event on to the parent widget unless it is both eaten and accepted,
    // and the parent might then ask for a menu as well. Mouse requests end here too, without a
    // message.
    e->accept();
    return true;
  case QEvent::Close:
    // The close box: the window decides through WM_CLOSE whether and how it closes.
    e->ignore();
    // The event stays ignored although it is eaten, so Qt does not hide the widget by itself. The
    // peer may be gone after this call.
    Deliver({WM_CLOSE, 0, 0});
    return true;
  default:
    return false;
  }
}

} // namespace platform
