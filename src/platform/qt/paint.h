#pragma once
// The Qt side of window painting: a window's paint event becomes WM_ERASEBKGND and WM_PAINT
// with a PaintDC on the widget, followed by the window's overlay.

#include "platform/paint.h"
#include "platform/qt/painter_dc.h"

#include <QEvent>

namespace platform {

class WindowPeer;

namespace detail {

struct PaintSetup {
  QPainter &painter;
  Window &window;
  Rect paintRect;
  bool erase = true;
};

// Paints the peer's window for a paint event (the widget's own painting included); true when
// the event has been handled.
bool PaintWindow(WindowPeer &peer, QEvent *event);

} // namespace detail
} // namespace platform
