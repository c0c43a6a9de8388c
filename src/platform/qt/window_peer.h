#pragma once
// The Qt side of a Window: one widget, its events translated into the window's messages, and
// the operations the Window forwards to it. Kinds of window with a widget of their own (frames,
// dialogs, controls) derive from WindowPeer.

#include "platform/font_description.h"
#include "platform/geometry.h"
#include "platform/messages.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

class Window;
namespace detail {
class QtMenuBar;
}

class WindowPeer {
public:
  // Takes the widget over; it is hidden with the peer and deleted once Qt is back in its loop.
  WindowPeer(Window &owner, QWidget *widget);
  virtual ~WindowPeer();
  WindowPeer(const WindowPeer &) = delete;
  WindowPeer &operator=(const WindowPeer &) = delete;

  QWidget *Widget() const { return widget_; }
  Window &Owner() const { return owner_; }

  virtual void SetText(const QString &text);
  virtual QString Text() const;
  virtual void Show(int command);
  virtual void SetEnabled(bool enable);
  virtual void SetFocus();
  // Outer rectangle in the parent's client coordinates (screen for a top-level widget).
  virtual Rect OuterRect() const;
  virtual void SetOuterRect(const Rect &rect);
  // The client area: the widget without the menu bar a window may carry at its top.
  Size ClientSize() const;
  Point MapToGlobal(Point p) const;
  Point MapFromGlobal(Point p) const;
  // Where the client area starts in the widget.
  virtual Point ClientOrigin() const { return {0, 0}; }
  // The window's menu bar, or nullptr.
  virtual detail::QtMenuBar *MenuBar() { return nullptr; }
  // Moves the widget into another parent widget; shown when it is to be visible.
  void Reparent(QWidget *parent, bool shown);
  virtual void Raise();
  virtual void Lower();
  // The top-level widget raised and activated; whether it is the active window.
  void SetForeground();
  bool IsForeground() const;
  virtual bool IsMinimized() const;
  virtual bool IsMaximized() const;
  // The window's font (nullptr: the default one, as the parent shows it); with redraw the
  // widget is invalidated now (Qt repaints a widget whose font changed anyway).
  void SetFont(const FontDescription *font, bool redraw);
  // Makes the font the widget shows now its own, so that a parent's font does not reach it.
  void KeepFont();
  FontDescription ShownFont() const;

  static WindowPeer *ForWidget(const QWidget *widget);
  // The window of the widget or of its nearest ancestor that belongs to a window.
  static Window *WindowOf(const QWidget *widget);

protected:
  // Turns the widget's events into messages to the owner; true eats the event. Overrides
  // handle their own events and pass the rest to the base. Nothing of the peer may be used
  // after a message has been delivered: its handler may have destroyed the window.
  virtual bool TranslateEvent(QEvent *e);
  // Sends m to the owner as a message that came from Qt (exceptions stay out of Qt).
  void Deliver(const Message &m);

private:
  // The client origin of the parent's widget (a child window's rectangle is in client
  // coordinates).
  Point ParentOrigin() const;
  class Filter;
  Window &owner_;
  QPointer<QWidget> widget_;
  Filter *filter_;
};

} // namespace platform
