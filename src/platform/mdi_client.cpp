/*
 * Keeps one handle, active_, as the record of which MDI child is active, and makes Qt's QMdiArea
 * follow it. Requests from the program, a click reported by Qt and the loss of the active child
 * end in ActivateChild, which updates active_, syncs Qt and then notifies both children. While the
 * client itself changes Qt's active sub-window, quiet_ stops the resulting report from coming back
 * as a new activation. The arranging methods work on the children and stacking order as they stand
 * at the call, and Respond maps the MDI messages onto these same methods.
 */
#include "platform/mdi_client.h"

#include "platform/mdi_child.h"
#include "platform/qt/mdi_peers.h"
#include "platform/qt/runtime.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace platform {

using detail::Runtime;

MdiClient::MdiClient(int id) : Window(nullptr, id) {}

std::unique_ptr<WindowPeer> MdiClient::MakePeer() {
  // The area is made inside the parent's widget, so the parent needs its peer first. In a
  // QMainWindow the area also becomes the central widget, which leaves the edges to toolbars and
  // the status bar.
  QWidget *parent =
      GetParent() && GetParent()->GetPeer() ? GetParent()->GetPeer()->Widget() : nullptr;
  auto *area = new QMdiArea(parent);
  auto peer = std::make_unique<MdiAreaPeer>(*this, area);
  if (auto *main = qobject_cast<QMainWindow *>(parent))
    main->setCentralWidget(area);
  return peer;
}

MdiChild *MdiClient::GetActiveChild() const {
  // Looked up by handle at each call, so a child that is gone gives nullptr instead of a stale
  // pointer.
  return dynamic_cast<MdiChild *>(Window::FromHandle(active_));
}

std::vector<MdiChild *> MdiClient::GetMdiChildren() const {
  std::vector<MdiChild *> list;
  for (Window *w : GetChildren())
    if (auto *c = dynamic_cast<MdiChild *>(w); c && c->Exists())
      list.push_back(c);
  return list;
}

std::vector<MdiChild *> MdiClient::GetChildrenInZOrder() const {
  std::vector<MdiChild *> list;
  auto *peer = static_cast<MdiAreaPeer *>(GetPeer());
  if (!peer)
    return list;
  const auto subs = peer->Area()->subWindowList(QMdiArea::StackingOrder); // bottom first
  // Walked backwards to put the topmost first; sub-windows that belong to no child of this client
  // are dropped.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    if (MdiChild *c = MdiAreaPeer::ChildOf(*it); c && c->GetParent() == this)
      list.push_back(c);
  return list;
}

void MdiClient::SyncQtActive(bool raise) {
  auto *peer = static_cast<MdiAreaPeer *>(GetPeer());
  if (!peer)
    return;
  MdiChild *active = GetActiveChild();
  auto *childPeer = active ? static_cast<MdiChildPeer *>(active->GetPeer()) : nullptr;
  // A counter rather than a flag, so nested syncs keep QtActivated silent until the outermost one
  // is done.
  ++quiet_;
  Runtime::Get().Sync([&] {
    // A hidden active child is not made Qt's active sub-window; Qt is given none instead, while
    // active_ keeps the hidden child.
    if (childPeer && childPeer->Sub()->isVisible()) {
      if (raise)
        childPeer->Sub()->raise();
      if (peer->Area()->activeSubWindow() != childPeer->Sub())
        peer->Area()->setActiveSubWindow(childPeer->Sub());
    } else if (peer->Area()->activeSubWindow()) {
      peer->Area()->setActiveSubWindow(nullptr);
    }
  });
  --quiet_;
}

// active_ changes before either notice goes out, so a handler that asks for the active child
// already sees the new one. Handlers may destroy windows or activate another child, which is why
// the code carries handles and looks the windows up again after a message. Activating the child
// that is active already sends no notice and only brings it to the top.
void MdiClient::ActivateChild(MdiChild *child) {
  if (child && child->GetParent() != this)
    return;
  const Handle old = active_;
  const Handle now = child ? child->GetHandle() : 0;
  if (old == now) {
    SyncQtActive(true);
    return;
  }
  active_ = now;
  SyncQtActive(true);
  if (Window *o = Window::FromHandle(old))
    o->SendMessage(WM_MDIACTIVATE, old, static_cast<LParam>(now));
  if (Window *n = Window::FromHandle(now)) {
    n->SendMessage(WM_MDIACTIVATE, old, static_cast<LParam>(now));
    // The active child takes the keyboard focus, as a click on it would give it.
    if ((n = Window::FromHandle(now)) && active_ == now && n->IsVisible() && n->IsEnabled()) {
      // Focus that is already inside the child stays where it is, so activating the child does not
      // pull the focus off one of its controls.
      Window *focus = Window::GetFocus();
      if (!focus || !focus->IsWithin(n))
        n->SetFocus();
    }
  }
}

void MdiClient::QtActivated(MdiChild *child) {
  // Reports caused by SyncQtActive are dropped through quiet_. A null child is dropped too: Qt
  // having no active sub-window does not end the activation here.
  if (quiet_ || !child || child->GetHandle() == active_)
    return;
  ActivateChild(child);
}

// The topmost other visible child takes over; with none left, ActivateChild(nullptr) clears
// active_. When the child going is not the active one, the activation stays as it is.
void MdiClient::ChildGoing(MdiChild &child) {
  if (child.GetHandle() != active_)
    return;
  MdiChild *next = nullptr;
  for (MdiChild *c : GetChildrenInZOrder())
    if (c != &child && c->IsVisible()) {
      next = c;
      break;
    }
  ActivateChild(next);
}

std::vector<MdiChild *> MdiClient::Arrangeable(bool skipDisabled) const {
  std::vector<MdiChild *> list;
  const auto z = GetChildrenInZOrder();
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    MdiChild *c = *it;
    auto *peer = static_cast<MdiChildPeer *>(c->GetPeer());
    if (!peer || !peer->Sub()->isVisible() || c->IsMinimized())
      continue;
    if (skipDisabled && !c->IsEnabled())
      continue;
    list.push_back(c);
  }
  return list;
}

namespace {

// The diagonal step of Cascade: the style's title bar height plus 4 pixels, so a window's caption
// shows above the next one placed in front of it.
int TitleHeight(const QWidget *w) {
  return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w) + 4;
}

void Place(MdiChild &c, int x, int y, int w, int h) {
  if (c.IsMaximized())
    c.Show(SW_RESTORE);
  // SWP_NOZORDER makes HWND_TOP irrelevant: this call changes position and size, not the stacking
  // order.
  c.SetWindowPos(HWND_TOP, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void MdiClient::Cascade() {
  const auto list = Arrangeable(false);
  if (list.empty() || !GetPeer())
    return;
  const Rect area = GetClientRect();
  const int d = TitleHeight(GetPeer()->Widget());
  // Windows take three quarters of the area, but at least 120 by 80. In an area of 800 by 600 with
  // d = 28 they are 600 by 450: six fit, at offsets 0 to 140, and the seventh at 168 would end at
  // 618, below the area, so it starts again at 0, 0.
  const int w = std::max(area.Width() * 3 / 4, 120);
  const int h = std::max(area.Height() * 3 / 4, 80);
  int x = 0;
  int y = 0;
  for (MdiChild *c : list) { // the topmost comes last, in front and furthest down
    if (x + w > area.Width() || y + h > area.Height())
      x = y = 0;
    Place(*c, x, y, w, h);
    x += d;
    y += d;
  }
}

void MdiClient::Tile(unsigned how) {
  const auto list = Arrangeable(how & MDITILE_SKIPDISABLED);
  const int n = static_cast<int>(list.size());
  if (n == 0)
    return;
  const Rect area = GetClientRect();
  const bool horizontal = how & MDITILE_HORIZONTAL;
  // Lines across the tiling direction; the last lines take one window more when n is no
  // multiple of their number.
  const int lines = std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(n)))));
  // groups is at least lines and extra is less than lines, so the last groups can take the
  // remainder one each. Five windows give lines = 2, groups = 2, extra = 1: the first group holds
  // two, the second three. Three windows give lines = 1 and so three groups of one.
  const int groups = n / lines;
  const int extra = n % lines;
  const int across = horizontal ? area.Width() : area.Height();
  const int along = horizontal ? area.Height() : area.Width();
  int index = 0;
  for (int g = 0; g < groups; ++g) {
    const int inGroup = lines + (g >= groups - extra ? 1 : 0);
    // Each edge is computed from the full length, so neighbours share it and rounding leaves no
    // gap: 100 pixels in 3 groups split at 0, 33, 66 and 100.
    const int a0 = along * g / groups;
    const int a1 = along * (g + 1) / groups;
    for (int k = 0; k < inGroup && index < n; ++k, ++index) {
      const int b0 = across * k / inGroup;
      const int b1 = across * (k + 1) / inGroup;
      MdiChild &c = *list[static_cast<std::size_t>(index)];
      if (horizontal)
        Place(c, b0, a0, b1 - b0, a1 - a0); // groups are rows
      else
        Place(c, a0, b0, a1 - a0, b1 - b0); // groups are columns
    }
  }
}

void MdiClient::ArrangeIcons() {
  if (!GetPeer())
    return;
  const Rect area = GetClientRect();
  int x = 0;
  int y = area.bottom;
  for (MdiChild *c : GetMdiChildren()) {
    if (!c->IsMinimized() || !c->IsVisible())
      continue;
    const Rect r = c->GetWindowRect();
    const int w = std::max(r.Width(), 1);
    const int h = std::max(r.Height(), 1);
    // y is the bottom edge of the current row, and rows fill from the left and grow upwards. The x
    // > 0 test lets a child wider than the area still take the start of a row instead of skipping
    // it.
    if (x > 0 && x + w > area.Width()) {
      x = 0;
      y -= h;
    }
    c->SetWindowPos(HWND_TOP, x, y - h, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    x += w;
  }
}

void MdiClient::EnableScrollBars(bool on) {
  auto *peer = static_cast<MdiAreaPeer *>(GetPeer());
  if (!peer)
    return;
  const auto policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  Runtime::Get().Sync([&] {
    peer->Area()->setHorizontalScrollBarPolicy(policy);
    peer->Area()->setVerticalScrollBarPolicy(policy);
  });
}

namespace {

QScrollBar *BarOf(const MdiClient &client, int bar) {
  auto *peer = static_cast<MdiAreaPeer *>(client.GetPeer());
  if (!peer)
    return nullptr;
  QScrollBar *b = bar == SB_HORZ   ? peer->Area()->horizontalScrollBar()
                  : bar == SB_VERT ? peer->Area()->verticalScrollBar()
                                   : nullptr;
  // A code other than SB_HORZ reads the vertical policy, which does not matter for an unknown code
  // because b is null then and the test below returns nullptr.
  const auto policy = bar == SB_HORZ ? peer->Area()->horizontalScrollBarPolicy()
                                     : peer->Area()->verticalScrollBarPolicy();
  // Shown: not turned off, and a range to scroll (visibility lags while the area is hidden).
  if (!b || policy == Qt::ScrollBarAlwaysOff || b->maximum() <= b->minimum())
    return nullptr;
  return b;
}

} // namespace

bool MdiClient::GetScrollInfo(int bar, ScrollInfo &info) const {
  QScrollBar *b = BarOf(*this, bar);
  if (!b)
    return false;
  info.min = b->minimum();
  // Qt's maximum is the last position, while the reported max is the last unit of the content, so
  // a page less one is added. A Qt range of 0 to 300 with a page of 200 reports 499, and the last
  // position is again 499 - 200 + 1 = 300.
  info.max = b->maximum() + b->pageStep() - 1;
  info.page = b->pageStep();
  info.pos = b->value();
  info.trackPos = b->sliderPosition();
  return true;
}

void MdiClient::ScrollBy(int dx, int dy) {
  auto *peer = static_cast<MdiAreaPeer *>(GetPeer());
  if (!peer || (dx == 0 && dy == 0))
    return;
  Runtime::Get().Sync([&] {
    QMdiArea *area = peer->Area();
    for (QMdiSubWindow *sub : area->subWindowList())
      sub->move(sub->pos() + QPoint(dx, dy));
    area->viewport()->repaint();
  });
}

std::optional<LResult> MdiClient::Respond(const Message &m) {
  // A stale handle or a child of another client gives nullptr, and the message then has no effect.
  auto childOf = [this](WParam w) {
    auto *c = dynamic_cast<MdiChild *>(Window::FromHandle(static_cast<Handle>(w)));
    return c && c->GetParent() == this ? c : nullptr;
  };
  switch (m.msg) {
  case WM_MDIACTIVATE:
    if (MdiChild *c = childOf(m.wParam))
      ActivateChild(c);
    return 0;
  case WM_MDIGETACTIVE:
    return static_cast<LResult>(GetActiveChild() ? active_ : 0);
  case WM_MDIDESTROY:
    if (MdiChild *c = childOf(m.wParam)) {
      c->SetDeleteOnDestroy(true);
      c->Destroy(0);
    }
    return 0;
  case WM_MDIRESTORE:
    if (MdiChild *c = childOf(m.wParam))
      c->Show(SW_RESTORE);
    return 0;
  case WM_MDIMAXIMIZE:
    if (MdiChild *c = childOf(m.wParam))
      c->Show(SW_SHOWMAXIMIZED);
    return 0;
  case WM_MDINEXT: {
    auto z = GetChildrenInZOrder();
    z.erase(std::remove_if(z.begin(), z.end(), [](MdiChild *c) { return !c->IsVisible(); }),
            z.end());
    // With A, B and C visible from the top down, lParam 0 picks B and a nonzero one picks C.
    if (z.size() < 2)
      return 0;
    // The next one behind the current one, or (lParam nonzero) the bottom one.
    ActivateChild(m.lParam ? z.back() : z[1]);
    return 0;
  }
  case WM_MDICASCADE:
    Cascade();
    return 1;
  case WM_MDITILE:
    Tile(static_cast<unsigned>(m.wParam));
    return 1;
  case WM_MDIICONARRANGE:
    ArrangeIcons();
    return 0;
  case WM_HSCROLL:
  case WM_VSCROLL: {
    // A nonzero lParam names a scroll bar control, not the area's own bar, so the base class
    // handles it.
    if (m.lParam != 0)
      return Window::Respond(m);
    QScrollBar *b = BarOf(*this, m.msg == WM_HSCROLL ? SB_HORZ : SB_VERT);
    if (!b)
      return 0;
    const int code = LowWord(m.wParam);
    // Read as signed, so 0xFFFF means -1; setValue then limits the position to the bar's range.
    const int pos = static_cast<std::int16_t>(HighWord(m.wParam));
    Runtime::Get().Sync([&] {
      switch (code) {
      case SB_LINEUP:
        b->setValue(b->value() - b->singleStep());
        break;
      case SB_LINEDOWN:
        b->setValue(b->value() + b->singleStep());
        break;
      case SB_PAGEUP:
        b->setValue(b->value() - b->pageStep());
        break;
      case SB_PAGEDOWN:
        b->setValue(b->value() + b->pageStep());
        break;
      case SB_THUMBPOSITION:
        b->setValue(pos);
        break;
      case SB_TOP:
        b->setValue(b->minimum());
        break;
      case SB_BOTTOM:
        b->setValue(b->maximum());
        break;
      default:
        break;
      }
    });
    return 0;
  }
  default:
    return Window::Respond(m);
  }
}

} // namespace platform
