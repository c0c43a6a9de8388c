#include "platform/qt/mdi_peers.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/runtime.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace platform {

using detail::Runtime;

// ---- frame -------------------------------------------------------------------------------

MdiFramePeer::MdiFramePeer(MdiFrame &owner, QMainWindow *window)
    : WindowPeer(owner, window),
      bar_(window->menuBar(), owner.GetHandle(),
           {[h = owner.GetHandle()](int position) -> Menu * {
              auto *f = dynamic_cast<MdiFrame *>(Window::FromHandle(h));
              return f ? f->OpenMenuPopup(position) : nullptr;
            },
            [h = owner.GetHandle()] {
              if (auto *f = dynamic_cast<MdiFrame *>(Window::FromHandle(h)))
                f->CloseMenuPopup();
            }}) {
  window->setContextMenuPolicy(Qt::NoContextMenu); // the program offers its own toolbar menu
  window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
}

void MdiFramePeer::Show(int command) {
  // The bars come before the frame first appears, so that its first layout holds them.
  if (command != SW_HIDE)
    static_cast<MdiFrame &>(Owner()).EnsureBars();
  WindowPeer::Show(command);
}

bool MdiFramePeer::InNormalState() const {
  return !(Widget()->windowState() &
           (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

QMargins MdiFramePeer::FrameMargins() const {
  // The window's own margins, read again once the window manager changed them: the widget's
  // are updated only when it next moves or resizes, so that right after a change of state they
  // can still be those of the maximised frame (without borders).
  const QWidget *w = Widget();
  if (const QWindow *window = w->windowHandle(); window && w->isVisible())
    return window->frameMargins();
  const QRect f = w->frameGeometry(), g = w->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

bool MdiFramePeer::Framed() const { return !FrameMargins().isNull(); }

Rect MdiFramePeer::OuterRect() const {
  const QRect g = Widget()->geometry();
  const QMargins m = FrameMargins();
  return {g.left() - m.left(), g.top() - m.top(), g.left() + g.width() + m.right(),
          g.top() + g.height() + m.bottom()};
}

void MdiFramePeer::SetOuterRect(const Rect &rect) {
  const QMargins m = FrameMargins();
  placedWith_ = m;
  QWidget *w = Widget();
  const int width = std::max(rect.Width() - m.left() - m.right(), 0);
  const int height = std::max(rect.Height() - m.top() - m.bottom(), 0);
  if (m.isNull()) {
    // Not framed yet: Qt places the frame once it is there.
    w->resize(width, height);
    w->move(rect.left, rect.top);
  } else {
    // The client area placed with the margins just read: a move of the frame goes by the
    // widget's copy of them.
    w->setGeometry(rect.left + m.left(), rect.top + m.top(), width, height);
  }
  if (InNormalState()) {
    normal_ = rect;
    normalKnown_ = true;
    // Before a window manager has framed the window its frame is not known: the client area
    // took the whole size, and the place is made again once the frame is there. A place made
    // is due until the window is seen there.
    placeDue_ = placeDue_ || !Framed();
  }
}

Rect MdiFramePeer::NormalRect() const {
  if ((InNormalState() && Widget()->isVisible()) || !normalKnown_)
    return OuterRect();
  return normal_;
}

void MdiFramePeer::NoteNormalRect() {
  notePending_ = false;
  if (!InNormalState() || !Widget()->isVisible())
    return;
  if (placeDue_ && Framed()) {
    // The window manager may report the new frame before or after the window's new size, and
    // its margins late: a place made with margins that have changed since is made again, a few
    // times at most. One that the window manager changed with the same margins stays its own.
    constexpr int kPlaceTries = 3;
    if (OuterRect() != normal_ && placeTries_ < kPlaceTries &&
        (placeTries_ == 0 || FrameMargins() != placedWith_)) {
      ++placeTries_;
      // Through the window, which hears of its new size as of any other placing.
      const Handle h = Owner().GetHandle();
      const Rect place = normal_;
      Runtime::Get().Guarded([h, place] {
        if (Window *w = Window::FromHandle(h))
          w->MoveWindow(place);
      });
      return;
    }
    placeDue_ = false;
    placeTries_ = 0;
  }
  normal_ = OuterRect();
  normalKnown_ = true;
}

bool MdiFramePeer::TranslateEvent(QEvent *e) {
  const QEvent::Type type = e->type();
  if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) &&
      !notePending_ && InNormalState() && Widget()->isVisible()) {
    // A window manager that maximises the frame may report the new size before the new state,
    // and one that restores it the new place before the new state: the place is taken once the
    // events of that change are through, and only when the frame is in its normal state then.
    notePending_ = true;
    QWidget *w = Widget();
    QTimer::singleShot(0, w, [w] {
      if (auto *peer = dynamic_cast<MdiFramePeer *>(ForWidget(w)))
        peer->NoteNormalRect();
    });
  }
  return WindowPeer::TranslateEvent(e);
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

bool MdiAreaPeer::TranslateEvent(QEvent *e) {
  if (e->type() != QEvent::ContextMenu)
    return WindowPeer::TranslateEvent(e);
  // The background between the children has no window of its own: a right click there (or the
  // menu key while the area has the focus) asks the client for its menu. What a child left
  // comes this way as well and stays unanswered, as the child's own window asked already.
  const auto *ce = static_cast<QContextMenuEvent *>(e);
  QWidget *viewport = Area()->viewport();
  const bool byKey = ce->reason() == QContextMenuEvent::Keyboard;
  const bool own = byKey ? QApplication::focusWidget() == Area()
                         : !viewport->childAt(viewport->mapFromGlobal(ce->globalPos()));
  if (own)
    Deliver({WM_CONTEXTMENU, static_cast<WParam>(Owner().GetHandle()),
             byKey ? MakeLParam(-1, -1) : MakeLParam(ce->globalPos().x(), ce->globalPos().y())});
  e->accept();
  return true;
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
    case QEvent::MouseButtonPress:
      // Qt raises a child only when the activation changes: an active child that a newer one
      // covers (shown while it kept the activation) comes to the front by a click on its frame.
      peer_->sub_->raise();
      return false;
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
  // Qt's "Close" of the child's system menu answers Ctrl+W besides Ctrl+F4, ahead of every
  // accelerator: Ctrl+W is the program's (the data-set management).
  if (QMenu *menu = sub->systemMenu())
    for (QAction *action : menu->actions()) {
      QList<QKeySequence> keys = action->shortcuts();
      if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0)
        action->setShortcuts(keys);
    }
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
  auto *client = dynamic_cast<MdiClient *>(Owner().GetParent());
  // Qt makes a sub-window it shows the first time its active one.
  const bool keepActive = client && client->KeepsActiveChild() && !shownOnce_;
  if (keepActive)
    Quietly([&] { Widget()->show(); });
  else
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
  if (!client)
    return;
  if (command != SW_HIDE && !shownOnce_) {
    // A child is activated when it first appears, unless shown without activation.
    shownOnce_ = true;
    if (command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE &&
        !keepActive) {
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
  if (keepActive && command != SW_HIDE)
    Quietly([&] { sub_->raise(); }); // the new child on top, the active one below it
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
