/*
 * Carries out window painting on Qt widgets. Invalidating and scrolling schedule Qt paint events,
 * and PaintWindow answers each one by sending WM_ERASEBKGND and WM_PAINT with a PaintDC in wParam,
 * then replaying the overlay. Overlay drawing is recorded rather than painted directly: OverlayDC
 * hands each call to a PaintState attached to the widget, where it stays for later paints. That
 * same state carries the request to skip the next erase from the invalidating call to the paint.
 */
#include "platform/qt/paint.h"

#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <unordered_set>

namespace platform {

namespace {

// What the layer keeps per window for painting, living as long as the widget.
class PaintState : public QObject {
public:
  // Being a child of the widget, the state is deleted along with it. The class has no Q_OBJECT, so
  // the object name is what lets FindState tell it from other children; the two strings must stay
  // equal.
  explicit PaintState(QWidget *widget) : QObject(widget) {
    setObjectName(QStringLiteral("orv-paint-state"));
  }
  // Holds for one paint: PaintWindow reads it and resets it.
  bool noErase = false;
  std::vector<Metafile> toggles;   // inverting shapes: drawn again, they go
  std::vector<Metafile> transient; // other drawing, until the next invalidation
};

PaintState *FindState(QWidget *w) {
  return w ? w->findChild<PaintState *>(QStringLiteral("orv-paint-state"),
                                        Qt::FindDirectChildrenOnly)
           : nullptr;
}

// Creates the state when missing. Callers that just want to look use FindState, so widgets without
// special needs carry none.
PaintState *StateOf(QWidget *w) {
  if (PaintState *s = FindState(w))
    return s;
  return new PaintState(w);
}

// The PaintDCs now in existence, so that PaintDCOf can check a pointer taken from a message.
std::unordered_set<const PaintDC *> &LiveContexts() {
  static std::unordered_set<const PaintDC *> live;
  return live;
}

// The last record is taken as the drawing itself and those before it as the settings made for it.
// A shape counts as inverting by its own operation or by a ROP2 mode set anywhere in the call.
bool Inverting(const Metafile &call) {
  const auto &records = call.Records();
  if (records.empty())
    return false;
  const MetaRecord &last = records.back();
  switch (last.op) {
  case MetaOp::InvertRect:
  case MetaOp::DrawFocusRect:
    return true;
  case MetaOp::PatBlt:
    return static_cast<std::uint32_t>(last.v[4]) == PATINVERT ||
           static_cast<std::uint32_t>(last.v[4]) == DSTINVERT;
  default:
    break;
  }
  for (const MetaRecord &r : records)
    if (r.op == MetaOp::SetROP2 &&
        (r.v[0] == R2_NOT || r.v[0] == R2_XORPEN || r.v[0] == R2_NOTXORPEN))
      return true;
  return false;
}

} // namespace

PaintDC::PaintDC(const detail::PaintSetup &setup)
    : window_(setup.window), paintRect_(setup.paintRect), erase_(setup.erase) {
  const Size size = window_.GetClientRect().Width() > 0
                        ? Size{window_.GetClientRect().Width(), window_.GetClientRect().Height()}
                        : Size{};
  state_ = std::make_unique<detail::CanvasState>(setup.painter, detail::ScreenDeviceInfo(size));
  LiveContexts().insert(this);
}

// Must unregister, or a stale wParam would still be accepted as a live context.
PaintDC::~PaintDC() { LiveContexts().erase(this); }

PaintDC *PaintDCOf(const Message &m) {
  if (m.msg != WM_PAINT && m.msg != WM_ERASEBKGND)
    return nullptr;
  // wParam is only compared with the registered addresses, and handed out as a PaintDC once it is
  // found among them.
  auto *dc = reinterpret_cast<PaintDC *>(m.wParam);
  return LiveContexts().count(dc) ? dc : nullptr;
}

bool InvalidateRect(Window &window, const Rect *rect, bool erase) {
  WindowPeer *peer = window.GetPeer();
  if (!peer || !peer->Widget())
    return false;
  QWidget *w = peer->Widget();
  PaintState *s = FindState(w);
  // Transient drawing goes with an invalidation, while toggles stay until the program draws them a
  // second time or clears the overlay. With no state and erase wanted nothing is stored, since
  // erasing is the default.
  if (s) {
    s->transient.clear();
    s->noErase = !erase;
  } else if (!erase) {
    StateOf(w)->noErase = true;
  }
  // Client coordinates become widget coordinates: with the client origin at (0, 20), a rectangle
  // whose top is 5 updates from 25 down.
  if (rect)
    w->update(detail::QRectOf(*rect).translated(peer->ClientOrigin().x, peer->ClientOrigin().y));
  else
    w->update();
  return true;
}

bool ScrollWindowEx(Window &window, int dx, int dy, const Rect *scroll, const Rect *clip,
                    unsigned flags) {
  WindowPeer *peer = window.GetPeer();
  if (!peer || !peer->Widget())
    return false;
  QWidget *w = peer->Widget();
  Rect area = scroll ? *scroll : window.GetClientRect();
  if (clip)
    area = {std::max(area.left, clip->left), std::max(area.top, clip->top),
            std::min(area.right, clip->right), std::min(area.bottom, clip->bottom)};
  // Children first: with a rectangle Qt moves the pixels only.
  if (flags & SW_SCROLLCHILDREN) {
    const Rect within = scroll ? *scroll : window.GetClientRect();
    // Handles are collected first because moving a child can run program code that destroys or
    // reorders the others.
    std::vector<Handle> moved;
    for (Window *child : window.GetChildren())
      moved.push_back(child->GetHandle());
    for (Handle h : moved) {
      Window *child = Window::FromHandle(h);
      if (!child || !child->Exists())
        continue;
      const Rect r = child->GetWindowRect();
      const Point tl = window.ScreenToClient({r.left, r.top});
      const Rect local{tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
      // Edges are half-open, so a child that merely touches the scrolled rectangle stays where it
      // is.
      if (local.left < within.right && within.left < local.right && local.top < within.bottom &&
          within.top < local.bottom)
        child->SetWindowPos(HWND_TOP, local.left + dx, local.top + dy, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Clipping can leave nothing to scroll; the children have been moved by then, so this still
  // counts as success.
  if (area.right <= area.left || area.bottom <= area.top)
    return true;
  PaintState *s = FindState(w);
  if (s)
    s->transient.clear();
  if (!(flags & SW_ERASE)) {
    if (!s)
      s = StateOf(w);
    s->noErase = true;
  }
  // Qt always repaints what the move uncovers, which is what SW_INVALIDATE asks for.
  w->scroll(dx, dy, detail::QRectOf(area));
  return true;
}

// repaint paints before returning, whereas update would wait for the event loop.
void UpdateWindow(Window &window) {
  if (WindowPeer *peer = window.GetPeer(); peer && peer->Widget() && peer->Widget()->isVisible())
    peer->Widget()->repaint();
}

void ShowPaintedNow(Window &window) {
  WindowPeer *peer = window.GetPeer();
  QWidget *w = peer ? peer->Widget() : nullptr;
  if (!w || !w->isVisible() || w->isMinimized())
    return;
  QWindow *handle = w->window()->windowHandle();
  QElapsedTimer waited;
  // Waits at most about a second for the window to be exposed, since painting before that would
  // not reach the screen. The short sleep keeps the loop from spinning; without a native window
  // the wait is skipped.
  waited.start();
  // The pump delivers the window system's events (the first exposure among them).
  while (handle && !handle->isExposed() && waited.elapsed() < 1000) {
    detail::Runtime::Get().Pump();
    if (!handle->isExposed())
      QThread::msleep(2);
  }
  w->repaint();
}

OverlayDC::OverlayDC(Window &window)
    : MetafileDC({std::max(window.GetClientRect().Width(), 1),
                  std::max(window.GetClientRect().Height(), 1)},
                 true),
      window_(window) {}

// Recording paints nothing by itself, so the widget is asked for a paint that replays the overlay.
OverlayDC::~OverlayDC() {
  if (WindowPeer *peer = window_.GetPeer(); peer && peer->Widget())
    peer->Widget()->update();
}

void OverlayDC::Recorded(const Metafile &call) {
  WindowPeer *peer = window_.GetPeer();
  if (!peer || !peer->Widget())
    return;
  PaintState *s = StateOf(peer->Widget());
  if (!Inverting(call)) {
    s->transient.push_back(call);
    return;
  }
  // Drawing an equal inverting shape again removes it, as inverting twice would on screen. A
  // rubber band drawn, drawn again and then drawn at a new place takes the list from 1 to 0 to 1.
  auto it = std::find(s->toggles.begin(), s->toggles.end(), call);
  if (it != s->toggles.end())
    s->toggles.erase(it);
  else
    s->toggles.push_back(call);
}

void ClearOverlay(Window &window) {
  WindowPeer *peer = window.GetPeer();
  if (!peer || !peer->Widget())
    return;
  if (PaintState *s = FindState(peer->Widget())) {
    s->toggles.clear();
    s->transient.clear();
    peer->Widget()->update();
  }
}

// Counts recorded calls of both kinds; 0 when the window has no peer or no state.
std::size_t OverlaySize(Window &window) {
  WindowPeer *peer = window.GetPeer();
  PaintState *s = peer ? FindState(peer->Widget()) : nullptr;
  return s ? s->toggles.size() + s->transient.size() : 0;
}

namespace detail {

bool PaintWindow(WindowPeer &peer, QEvent *event) {
  QWidget *w = peer.Widget();
  Window &window = peer.Owner();
  const Handle handle = window.GetHandle();
  // Client coordinates below a menu bar the window may carry.
  const Point origin = peer.ClientOrigin();
  const QRect r = static_cast<QPaintEvent *>(event)->rect().translated(-origin.x, -origin.y);
  const auto toClient = [&](QPainter &p) {
    if (origin.x || origin.y) {
      p.translate(origin.x, origin.y);
      p.setClipRect(QRect(0, 0, w->width() - origin.x, w->height() - origin.y));
    }
  };
  PaintState *state = FindState(w);
  const bool erase = !(state && state->noErase);
  // Reset before any message goes out, so that an InvalidateRect made by a handler applies to the
  // next paint.
  if (state)
    state->noErase = false;
  // QRect's right() is the last pixel inside, so the exclusive edge is taken as left plus width:
  // 10 pixels from 0 give a right edge of 10.
  const Rect paintRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  // Comparing the address as well guards against the handle now naming another window.
  auto stillThere = [&] { return Window::FromHandle(handle) == &window; };

  // This block ends the first painter before the widget paints itself; Qt allows one active
  // painter per widget.
  if (erase) {
    QPainter painter(w);
    toClient(painter);
    PaintDC dc(PaintSetup{painter, window, paintRect, erase});
    std::optional<LResult> answer;
    Runtime::Get().Guarded([&] {
      answer = window.Respond({WM_ERASEBKGND, reinterpret_cast<WParam>(&dc), 0});
    });
    // Plain windows get the window system's erase in the background colour; controls and
    // frames erase as their kind does.
    if ((!answer || *answer == 0) && w->metaObject() == &QWidget::staticMetaObject)
      painter.fillRect(r, w->palette().color(w->backgroundRole()));
  }
  if (!stillThere())
    return true;
  // The widget's own painting first (a control's face), then the window's.
  static_cast<QObject *>(w)->event(event);
  if (!stillThere())
    return true;
  QPainter painter(w);
  toClient(painter);
  PaintDC dc(PaintSetup{painter, window, paintRect, erase});
  Runtime::Get().Guarded([&] { window.Respond({WM_PAINT, reinterpret_cast<WParam>(&dc), 0}); });
  if (!stillThere())
    return true;
  // Looked up afresh, because handlers may have created the state meanwhile. Toggles are played
  // last so that they invert the finished picture.
  if (PaintState *s = FindState(w)) {
    for (const Metafile &m : s->transient)
      m.Play(dc);
    for (const Metafile &m : s->toggles)
      m.Play(dc);
  }
  return true;
}

} // namespace detail
} // namespace platform
