/*
 * Wraps a QTabBar and keeps two kinds of selection change apart. Presses and keys on the bar first
 * ask the parent through MayChange; if allowed, Qt changes the tab, and its currentChanged signal
 * updates sel_ and sends TCN_SELCHANGE. Changes by program block the bar's signals, so they notify
 * nobody and must set sel_ themselves. Until a peer exists the captions wait in pending_, which
 * MakePeer moves into the bar; afterwards the bar holds them and pending_ stays empty.
 */
#include "platform/controls/tab_control.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/runtime.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

namespace platform {

using detail::QTextOf;
using detail::Runtime;
using detail::Utf8Of;

namespace {

// Asks TCN_SELCHANGING; true when the parent lets the selection change.
bool MayChange(Handle h) {
  bool may = true;
  Runtime::Get().Guarded([&] {
    if (auto *c = dynamic_cast<Control *>(Window::FromHandle(h))) {
      NotifyHeader n;
      n.code = TCN_SELCHANGING;
      may = c->NotifyParent(n) == 0;
    }
  });
  // The parent's handler may have destroyed the control, so the handle is looked up again. A
  // control that is gone counts as a refusal, which keeps callers from going on with it.
  return may && Window::FromHandle(h);
}

// Asks before the base class sees the event, because currentChanged comes only after the tab has
// changed. A refusal drops the event, so the bar keeps its tab.
class TabBar : public QTabBar {
public:
  TabBar(QWidget *parent, Handle owner) : QTabBar(parent), owner_(owner) {}

protected:
  void mousePressEvent(QMouseEvent *e) override {
    const int i = tabAt(e->position().toPoint());
    // Pressing the tab that is already current, or the empty part of the bar, asks nothing.
    if (e->button() == Qt::LeftButton && i >= 0 && i != currentIndex() && !MayChange(owner_))
      return;
    QTabBar::mousePressEvent(e);
  }
  void keyPressEvent(QKeyEvent *e) override {
    const bool moves = e->key() == Qt::Key_Left || e->key() == Qt::Key_Right ||
                       e->key() == Qt::Key_Home || e->key() == Qt::Key_End;
    if (moves && count() > 1 && !MayChange(owner_))
      return;
    QTabBar::keyPressEvent(e);
  }
  void wheelEvent(QWheelEvent *e) override { e->ignore(); } // no switching by the wheel

private:
  // A handle rather than a pointer, so that MayChange can find out whether the control still
  // exists.
  Handle owner_;
};

} // namespace

class TabControlPeer : public detail::ControlPeer {
public:
  TabControlPeer(TabControl &owner, QWidget *parent)
      : ControlPeer(owner, new TabBar(parent, owner.GetHandle())),
        bar_(static_cast<QTabBar *>(Widget())) {
    bar_->setExpanding(false);
    bar_->setDrawBase(true);
    bar_->setFocusPolicy((owner.GetStyle() & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // sel_ is set before the parent is told, so a handler that calls GetSel already gets the new
    // tab.
    QObject::connect(bar_, &QTabBar::currentChanged, bar_, [this](int index) {
      WithControl([index](Control &c) {
        static_cast<TabControl &>(c).sel_ = index;
        NotifyHeader n;
        n.code = TCN_SELCHANGE;
        c.NotifyParent(n);
      });
    });
  }
  QTabBar *Bar() const { return bar_; }
  void SetText(const QString &) override {}
  QString Text() const override { return {}; }

private:
  QTabBar *bar_;
};

namespace {
TabControlPeer *PeerOf(const TabControl &t) { return static_cast<TabControlPeer *>(t.GetPeer()); }
} // namespace

TabControl::TabControl(Window *parent, int id) : Control(parent, id, ControlKind::TabControl) {}
TabControl::TabControl(Window *parent, int id, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::TabControl, "", rect, style) {}

std::unique_ptr<WindowPeer> TabControl::MakePeer() {
  auto peer = std::make_unique<TabControlPeer>(*this, detail::ParentWidgetOf(*this));
  // Adding the first tab makes it current. With signals on, that would overwrite sel_ with 0
  // before it is applied below and send a notification for a change nobody made.
  const QSignalBlocker block(peer->Bar());
  for (const std::string &t : pending_)
    peer->Bar()->addTab(QTextOf(t));
  if (sel_ >= 0)
    peer->Bar()->setCurrentIndex(sel_);
  pending_.clear();
  return peer;
}

int TabControl::InsertItem(int index, std::string_view caption) {
  const int count = GetCount();
  // An index outside 0 to count appends instead of failing.
  if (index < 0 || index > count)
    index = count;
  if (TabControlPeer *p = PeerOf(*this)) {
    const QSignalBlocker block(p->Bar());
    p->Bar()->insertTab(index, QTextOf(caption));
    // The bar moves its current index itself when a tab goes in before it, and selects the first
    // tab it receives, so the result is read back.
    sel_ = p->Bar()->currentIndex();
  } else {
    pending_.insert(pending_.begin() + index, std::string(caption));
    // Follows the bar's behaviour without a peer. The first tab becomes selected, and a tab
    // inserted at or before the selection pushes it along: with sel_ 1, inserting at 1 makes it 2,
    // still the same caption.
    if (sel_ < 0)
      sel_ = 0;
    else if (index <= sel_)
      ++sel_;
  }
  return index;
}

bool TabControl::DeleteItem(int index) {
  if (index < 0 || index >= GetCount())
    return false;
  if (TabControlPeer *p = PeerOf(*this)) {
    const QSignalBlocker block(p->Bar());
    p->Bar()->removeTab(index);
    sel_ = p->Bar()->currentIndex();
  } else {
    pending_.erase(pending_.begin() + index);
    // Keeps the selection inside the list: with three tabs and sel_ 2, deleting the last gives
    // min(2, 1) = 1. Deleting the only tab gives -1.
    sel_ = pending_.empty() ? -1 : std::min(sel_, static_cast<int>(pending_.size()) - 1);
  }
  return true;
}

void TabControl::DeleteAllItems() {
  while (GetCount() > 0)
    DeleteItem(GetCount() - 1);
}

int TabControl::GetCount() const {
  if (TabControlPeer *p = PeerOf(*this))
    return p->Bar()->count();
  return static_cast<int>(pending_.size());
}

std::string TabControl::GetItemText(int index) const {
  if (index < 0 || index >= GetCount())
    return {};
  if (TabControlPeer *p = PeerOf(*this))
    return Utf8Of(p->Bar()->tabText(index));
  return pending_[static_cast<std::size_t>(index)];
}

int TabControl::GetSel() const { return sel_; }

// Returns the selection before the call. A bad index changes nothing and returns -1, the same
// answer as when nothing was selected.
int TabControl::SetSel(int index) {
  const int old = sel_;
  if (index < 0 || index >= GetCount())
    return -1;
  sel_ = index;
  if (TabControlPeer *p = PeerOf(*this)) {
    const QSignalBlocker block(p->Bar());
    p->Bar()->setCurrentIndex(index);
  }
  return old;
}

Rect TabControl::GetItemRect(int index) const {
  TabControlPeer *p = PeerOf(*this);
  if (!p || index < 0 || index >= GetCount())
    return {};
  const QRect r = p->Bar()->tabRect(index);
  // QRect's right() is left + width - 1, so the far edges are computed from the size: left 10 and
  // width 50 give 60, not 59.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool TabControl::UserSelect(int index) {
  if (index < 0 || index >= GetCount() || index == sel_)
    return false;
  const Handle h = GetHandle();
  NotifyHeader n;
  n.code = TCN_SELCHANGING;
  // The handler may have destroyed this object. The handle was copied to a local beforehand so
  // that this check reads no member, and nothing of the object may be used if it fails.
  if (NotifyParent(n) != 0 || FromHandle(h) != this)
    return false;
  if (TabControlPeer *p = PeerOf(*this)) {
    // Signals stay on here, unlike in SetSel: the peer's currentChanged handler sets sel_.
    Runtime::Get().Sync([&] { p->Bar()->setCurrentIndex(index); }); // sends TCN_SELCHANGE
    return true;
  }
  sel_ = index;
  NotifyHeader changed;
  changed.code = TCN_SELCHANGE;
  NotifyParent(changed);
  return true;
}

std::optional<LResult> TabControl::Respond(const Message &m) {
  switch (m.msg) {
  case TCM_GETITEMCOUNT:
    return GetCount();
  case TCM_GETCURSEL:
    return GetSel();
  case TCM_SETCURSEL:
    return SetSel(static_cast<int>(m.wParam));
  case TCM_DELETEITEM:
    return DeleteItem(static_cast<int>(m.wParam)) ? 1 : 0;
  case TCM_DELETEALLITEMS:
    DeleteAllItems();
    return 1;
  default:
    return Control::Respond(m);
  }
}

} // namespace platform
