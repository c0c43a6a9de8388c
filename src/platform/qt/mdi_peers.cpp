#include "platform/qt/mdi_peers.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/runtime.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>

namespace platform {

using detail::Runtime;

// ---- frame -------------------------------------------------------------------------------

MdiFramePeer::MdiFramePeer(MdiFrame &owner, QMainWindow *window)
    : WindowPeer(owner, window), frame_(owner.GetHandle()) {
  window->setContextMenuPolicy(Qt::NoContextMenu); // the program offers its own toolbar menu
  window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  window->menuBar()->setNativeMenuBar(false);
}

namespace {

void Post(Handle frame, int id) {
  if (Window *f = Window::FromHandle(frame))
    f->PostMessage(WM_COMMAND, CommandWParam(id, 0), 0);
}

void Select(Handle frame, int id, unsigned flags, const Menu *menu) {
  Runtime::Get().Guarded([&] {
    if (Window *f = Window::FromHandle(frame))
      f->SendMessage(WM_MENUSELECT, MakeWParam(static_cast<unsigned>(id), flags),
                     reinterpret_cast<LParam>(menu));
  });
}

QString ItemText(const std::string &text) { return detail::QTextOf(text); }

} // namespace

void MdiFramePeer::FillPopup(QMenu &q, Menu &menu) {
  q.clear();
  const Handle frame = frame_;
  for (int p = 0; p < menu.GetItemCount(); ++p) {
    const Menu::Item &item = menu.Items()[static_cast<std::size_t>(p)];
    if (item.flags & MF_SEPARATOR) {
      q.addSeparator();
      continue;
    }
    if (item.popup) {
      QMenu *sub = q.addMenu(ItemText(item.text));
      sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      Menu *popup = item.popup.get();
      QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, popup, p, frame] {
        Runtime::Get().Guarded([&] {
          Window *f = Window::FromHandle(frame);
          if (!f)
            return;
          f->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WParam>(popup), p);
          if ((f = Window::FromHandle(frame)))
            RunMenuEnablers(*popup, *f);
        });
        FillPopup(*sub, *popup);
      });
      continue;
    }
    QAction *a = q.addAction(ItemText(item.text));
    a->setData(item.id);
    // An item without text only marks a place where the program puts items (the recent
    // projects): no empty line in the menu.
    a->setVisible(!item.text.empty());
    a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    a->setCheckable(item.flags & MF_CHECKED);
    a->setChecked(item.flags & MF_CHECKED);
    const int id = item.id;
    const unsigned flags = item.flags;
    const Menu *owner = &menu;
    QObject::connect(a, &QAction::hovered, &q, [frame, id, flags, owner] {
      Select(frame, id, flags | MF_MOUSESELECT, owner);
    });
    QObject::connect(a, &QAction::triggered, &q, [frame, id] { Post(frame, id); });
  }
}

void MdiFramePeer::BuildMenuBar(const Menu &bar) {
  QMenuBar *qbar = Main()->menuBar();
  qbar->clear();
  barPopups_.assign(static_cast<std::size_t>(bar.GetItemCount()), nullptr);
  const Handle frame = frame_;
  for (int p = 0; p < bar.GetItemCount(); ++p) {
    const Menu::Item &item = bar.Items()[static_cast<std::size_t>(p)];
    if (item.flags & MF_SEPARATOR)
      continue;
    if (item.popup) {
      QMenu *q = qbar->addMenu(ItemText(item.text));
      barPopups_[static_cast<std::size_t>(p)] = q;
      q->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      QObject::connect(q, &QMenu::aboutToShow, q, [this, q, p, frame] {
        Menu *popup = nullptr;
        Runtime::Get().Guarded([&] {
          if (auto *f = dynamic_cast<MdiFrame *>(Window::FromHandle(frame)))
            popup = f->OpenMenuPopup(p);
        });
        if (popup)
          FillPopup(*q, *popup);
      });
      QObject::connect(q, &QMenu::aboutToHide, q, [frame] {
        Runtime::Get().Guarded([&] {
          if (auto *f = dynamic_cast<MdiFrame *>(Window::FromHandle(frame)))
            f->CloseMenuPopup();
        });
      });
      continue;
    }
    // A command item on the bar itself.
    QAction *a = qbar->addAction(ItemText(item.text));
    a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    const int id = item.id;
    QObject::connect(a, &QAction::triggered, qbar, [frame, id] { Post(frame, id); });
  }
}

QMenu *MdiFramePeer::BarPopup(int position) const {
  if (position < 0 || position >= static_cast<int>(barPopups_.size()))
    return nullptr;
  return barPopups_[static_cast<std::size_t>(position)];
}

std::vector<ShownMenuItem> MdiFramePeer::ShowBarPopup(int position,
                                                      const std::vector<int> &subPath) {
  CloseBarPopups();
  QMenu *q = BarPopup(position);
  if (!q)
    return {};
  // Where the bar would drop it; the offscreen platform shows it all the same.
  QPoint at = Main()->mapToGlobal(Main()->menuBar()->geometry().bottomLeft());
  q->popup(at);
  shown_.push_back(q);
  for (int p : subPath) {
    const auto actions = q->actions();
    if (p < 0 || p >= actions.size() || !actions[p]->menu())
      return {};
    QMenu *sub = actions[p]->menu();
    sub->popup(q->mapToGlobal(q->actionGeometry(actions[p]).topRight()));
    shown_.push_back(sub);
    q = sub;
  }
  std::vector<ShownMenuItem> items;
  for (QAction *a : q->actions()) {
    if (!a->isVisible())
      continue;
    ShownMenuItem item;
    if (!a->isSeparator()) {
      item.id = a->menu() ? -1 : a->data().toInt();
      item.text = a->text().toStdString();
      item.enabled = a->isEnabled();
      item.checked = a->isChecked();
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool MdiFramePeer::ClickShownItem(int id) {
  if (shown_.empty() || !shown_.back())
    return false;
  QMenu *q = shown_.back();
  for (QAction *a : q->actions()) {
    if (a->isSeparator() || a->menu() || a->data().toInt() != id)
      continue;
    const QPoint c = q->actionGeometry(a).center();
    const QPoint g = q->mapToGlobal(c);
    QMouseEvent move(QEvent::MouseMove, c, g, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(q, &move);
    QMouseEvent press(QEvent::MouseButtonPress, c, g, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(q, &press);
    if (shown_.back() == q) {
      QMouseEvent release(QEvent::MouseButtonRelease, c, g, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(q, &release);
    }
    return true;
  }
  return false;
}

void MdiFramePeer::CloseBarPopups() {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
    if (*it && (*it)->isVisible())
      (*it)->hide();
  shown_.clear();
}

// ---- client ------------------------------------------------------------------------------

MdiAreaPeer::MdiAreaPeer(MdiClient &owner, QMdiArea *area) : WindowPeer(owner, area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setActivationOrder(QMdiArea::StackingOrder);
  const Handle h = owner.GetHandle();
  QObject::connect(area, &QMdiArea::subWindowActivated, area, [h](QMdiSubWindow *sub) {
    if (!sub)
      return; // the area lost the focus; the active child stays
    Runtime::Get().Guarded([&] {
      if (auto *c = dynamic_cast<MdiClient *>(Window::FromHandle(h)))
        c->QtActivated(ChildOf(sub));
    });
  });
}

MdiChild *MdiAreaPeer::ChildOf(QMdiSubWindow *sub) {
  if (!sub || !sub->widget())
    return nullptr;
  WindowPeer *p = ForWidget(sub->widget());
  return p ? dynamic_cast<MdiChild *>(&p->Owner()) : nullptr;
}

// ---- child -------------------------------------------------------------------------------

class MdiChildPeer::SubFilter : public QObject {
public:
  explicit SubFilter(MdiChildPeer *peer) : peer_(peer) {}
  MdiChildPeer *peer_;

  bool eventFilter(QObject *watched, QEvent *e) override {
    if (!peer_ || watched != peer_->sub_)
      return false;
    switch (e->type()) {
    case QEvent::Close: {
      e->ignore();
      const Handle h = peer_->Owner().GetHandle();
      Runtime::Get().Guarded([h] {
        if (Window *w = Window::FromHandle(h))
          w->Dispatch({WM_CLOSE, 0, 0});
      });
      return true;
    }
    case QEvent::Move:
      if (!peer_->settingGeometry_)
        peer_->NotifyGeometry(SWP_NOSIZE);
      return false;
    case QEvent::Resize:
      if (!peer_->settingGeometry_)
        peer_->NotifyGeometry(SWP_NOMOVE);
      return false;
    default:
      return false;
    }
  }
};

MdiChildPeer::MdiChildPeer(MdiChild &owner, QMdiArea *area)
    : WindowPeer(owner, new QWidget), filter_(nullptr) {
  auto *sub = new QMdiSubWindow;
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  // No icon until the program sets one (Qt would show its own logo).
  QPixmap blank(16, 16);
  blank.fill(Qt::transparent);
  sub->setWindowIcon(QIcon(blank));
  sub->setWidget(Widget());
  sub_ = sub;
  Quietly([&] {
    area->addSubWindow(sub);
    sub->hide();
  });
  filter_ = new SubFilter(this);
  sub->installEventFilter(filter_);
}

MdiChildPeer::~MdiChildPeer() {
  filter_->peer_ = nullptr;
  filter_->deleteLater();
  if (sub_) {
    sub_->removeEventFilter(filter_);
    QMdiSubWindow *sub = sub_;
    Quietly([sub] { sub->hide(); });
    sub->deleteLater();
  }
}

template <class F> void MdiChildPeer::Quietly(F &&fn) {
  auto *client = dynamic_cast<MdiClient *>(Owner().GetParent());
  if (client)
    ++client->quiet_;
  try {
    fn();
  } catch (...) {
    if (client)
      --client->quiet_;
    throw;
  }
  if (client)
    --client->quiet_;
}

void MdiChildPeer::NotifyGeometry(unsigned flags) {
  const Handle h = Owner().GetHandle();
  const Rect r = OuterRect();
  Runtime::Get().Guarded([&] {
    WindowPos pos{h, HWND_TOP, r.left, r.top, r.Width(), r.Height(), flags | SWP_NOZORDER};
    if (Window *w = Window::FromHandle(h))
      w->SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
  });
}

void MdiChildPeer::SetText(const QString &text) { sub_->setWindowTitle(text); }

QString MdiChildPeer::Text() const { return sub_->windowTitle(); }

void MdiChildPeer::Show(int command) {
  Widget()->show();
  Quietly([&] {
    switch (command) {
    case SW_HIDE:
      sub_->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      sub_->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      sub_->showMaximized();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      sub_->showNormal();
      break;
    default:
      sub_->show();
      break;
    }
  });
  auto *client = dynamic_cast<MdiClient *>(Owner().GetParent());
  if (!client)
    return;
  if (command != SW_HIDE && !shownOnce_) {
    // A child is activated when it first appears, unless shown without activation.
    shownOnce_ = true;
    if (command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE) {
      const Handle h = Owner().GetHandle();
      Runtime::Get().Guarded([&] {
        auto *c = dynamic_cast<MdiClient *>(Window::FromHandle(client->GetHandle()));
        if (c)
          c->ActivateChild(dynamic_cast<MdiChild *>(Window::FromHandle(h)));
      });
      return;
    }
  }
  client->SyncQtActive();
}

void MdiChildPeer::SetEnabled(bool enable) { sub_->setEnabled(enable); }

Rect MdiChildPeer::OuterRect() const {
  const QRect r = sub_->geometry();
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

void MdiChildPeer::SetOuterRect(const Rect &rect) {
  ++settingGeometry_;
  sub_->setGeometry(rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
  --settingGeometry_;
}

void MdiChildPeer::Raise() { sub_->raise(); }
void MdiChildPeer::Lower() { sub_->lower(); }
bool MdiChildPeer::IsMinimized() const { return sub_->isMinimized(); }
bool MdiChildPeer::IsMaximized() const { return sub_->isMaximized(); }

} // namespace platform
