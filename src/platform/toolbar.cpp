/*
 * Builds a frame's toolbars from lists of ids, whose descriptors come from one shared registry.
 * Buttons become Qt actions that post WM_COMMAND to the frame, while combo boxes and other
 * controls become child windows placed among them afterwards. Build throws the old contents away
 * and makes them anew, then ApplySwitches and UpdateButtons bring in the frame's style and the
 * commands' states. Pointer movement over a button goes through NoteHover to the frame. Callbacks
 * hold window handles and look them up on use, because a window may be gone by then.
 */
#include "platform/toolbar.h"

#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/controls/combo_box.h"
#include "platform/mdi_frame.h"
#include "platform/qt/dialog_peer.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"

#include <QAction>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <map>

namespace platform {

using detail::Runtime;

GadgetRegistry &GadgetRegistry::Get() {
  static GadgetRegistry registry;
  return registry;
}

// An id already held has its descriptor replaced in place, so ids stay unique and the first match
// in Find is the only one.
void GadgetRegistry::Add(const GadgetDesc &desc) {
  for (GadgetDesc &d : descs_)
    if (d.id == desc.id) {
      d = desc;
      return;
    }
  descs_.push_back(desc);
}

const GadgetDesc *GadgetRegistry::Find(int id) const {
  for (const GadgetDesc &d : descs_)
    if (d.id == id)
      return &d;
  return nullptr;
}

// Changes text buttons only; another kind of gadget gives false. Just the descriptor changes here:
// Build reads the label and hint, so a bar already built keeps its old ones until it is built
// again.
bool GadgetRegistry::SetText(int id, std::string_view label, std::string_view hint) {
  for (GadgetDesc &d : descs_)
    if (d.id == id && d.kind == GadgetKind::TextButton) {
      d.text = std::string(label);
      d.hint = std::string(hint);
      return true;
    }
  return false;
}

namespace {

Qt::ToolBarArea AreaOf(Toolbar::Dock dock) {
  switch (dock) {
  case Toolbar::DockBottom:
    return Qt::BottomToolBarArea;
  case Toolbar::DockLeft:
    return Qt::LeftToolBarArea;
  case Toolbar::DockRight:
    return Qt::RightToolBarArea;
  default:
    return Qt::TopToolBarArea;
  }
}

} // namespace

class ToolbarPeer : public WindowPeer {
public:
  ToolbarPeer(Toolbar &owner, QToolBar *bar) : WindowPeer(owner, bar), bar_(bar) {
    // A right click on a bar reaches the frame as WM_RBUTTONDOWN at the frame's client point.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    Toolbar *self = &owner;
    // With bar as the context object the connection ends when the bar is destroyed.
    QObject::connect(bar, &QToolBar::customContextMenuRequested, bar, [self, bar](QPoint pos) {
      const QPoint global = bar->mapToGlobal(pos);
      Runtime::Get().Guarded([&] {
        auto *frame = dynamic_cast<MdiFrame *>(self->GetParent());
        if (!frame)
          return;
        const Point p = frame->ScreenToClient(Point{global.x(), global.y()});
        frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(p.x, p.y));
      });
    });
  }
  QToolBar *Bar() const { return bar_; }

  // One item of the bar. Id 0 marks a separator; a null action marks a gadget control, which
  // ActionOf passes over.
  struct Entry {
    int id;
    QAction *action;
  };
  std::vector<Entry> entries;
  // A QPointer, because Build may remove the button while the pointer is on it; it then turns null
  // when the button is deleted.
  QPointer<QWidget> hovered; // the button HoverButton put the pointer on

  QAction *ActionOf(int id) const {
    for (const Entry &e : entries)
      if (e.id == id && e.action)
        return e.action;
    return nullptr;
  }

  // Hover and tooltips of the bar's buttons.
  class ButtonFilter : public QObject {
  public:
    // The button is the filter's parent, so the filter goes when the button does.
    ButtonFilter(QObject *button, Handle bar, int id) : QObject(button), bar_(bar), id_(id) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::ToolTip) {
        auto *t = dynamic_cast<Toolbar *>(Window::FromHandle(bar_));
        MdiFrame *f = t ? FindFrame(t) : nullptr;
        return f && !f->GetTooltips(); // eaten while tooltips are off
      }
      if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
        // Leaving is reported as id 0, which stands for no button.
        const int id = e->type() == QEvent::Enter ? id_ : 0;
        const Handle h = bar_;
        Runtime::Get().Guarded([&] {
          if (auto *t = dynamic_cast<Toolbar *>(Window::FromHandle(h)))
            t->NoteHover(id);
        });
      }
      // Enter and leave are only noted, not eaten, so the button still draws its own hover look.
      return false;
    }

  private:
    Handle bar_;
    int id_;
  };

private:
  QToolBar *bar_;
};

namespace {

ToolbarPeer *PeerOf(const Toolbar &t) { return static_cast<ToolbarPeer *>(t.GetPeer()); }

// A text button's own hint comes first; without one, and for other kinds, the tip is what the
// frame has for the id.
QString TipText(const GadgetDesc &d) {
  if (d.kind == GadgetKind::TextButton && !d.hint.empty())
    return QString::fromStdString(d.hint);
  return QString::fromStdString(MdiFrame::TipOf(d.id));
}

} // namespace

Toolbar::Toolbar(MdiFrame *frame, int id, std::string_view name, Dock dock)
    : Window(frame, id), dock_(dock) {
  SetCaption(name);
}

MdiFrame *Toolbar::Frame() const { return dynamic_cast<MdiFrame *>(GetParent()); }

std::unique_ptr<WindowPeer> Toolbar::MakePeer() {
  QWidget *parent =
      GetParent() && GetParent()->GetPeer() ? GetParent()->GetPeer()->Widget() : nullptr;
  auto *main = qobject_cast<QMainWindow *>(parent);
  // A toolbar can only dock in a main window, so under another parent no peer is made.
  if (!main)
    return nullptr;
  auto *bar = new QToolBar(main);
  // QMainWindow's saveState and restoreState tell bars apart by object name, so it must be unique
  // and stable: id 5 gives "Toolbar5".
  bar->setObjectName(QStringLiteral("Toolbar%1").arg(GetId()));
  main->addToolBar(AreaOf(dock_), bar);
  return std::make_unique<ToolbarPeer>(*this, bar);
}

void Toolbar::SetupWindow() {
  Window::SetupWindow();
  Build();
}

// Before the bar has a peer the ids are only stored, and SetupWindow builds from them.
void Toolbar::SetLayout(const std::vector<int> &ids) {
  layout_ = ids;
  if (GetPeer())
    Build();
}

void Toolbar::Build() {
  ToolbarPeer *peer = PeerOf(*this);
  if (!peer)
    return;
  // The button under the pointer goes without a leave event: its hint goes with it.
  if (hoverId_ != 0)
    NoteHover(0);
  // Gadget controls of the old layout go with it.
  const std::vector<Handle> old = std::move(gadgetWindows_);
  // Emptied before the old controls are destroyed, so GetGadgetWindow cannot return one that is on
  // its way out.
  gadgetWindows_.clear();
  for (Handle h : old)
    if (Window *w = FromHandle(h)) {
      w->Destroy(0);
      if (Application *app = Application::Current())
        app->DeleteAfterMessage(w);
    }
  const Handle self = GetHandle();
  MdiFrame *frame = Frame();
  const Handle frameHandle = frame ? frame->GetHandle() : 0;
  std::vector<Window *> controls;
  Runtime::Get().Sync([&] {
    peer->Bar()->clear();
    peer->entries.clear();
    // Grows to the largest picture in each direction, from at least 16 x 16: pictures of 24 x 20
    // and 16 x 28 give 24 x 28.
    QSize iconSize(16, 16);
    for (int id : layout_) {
      if (id == 0) {
        peer->entries.push_back({0, peer->Bar()->addSeparator()});
        continue;
      }
      // An id without a descriptor is left out and takes up no place on the bar.
      const GadgetDesc *d = GadgetRegistry::Get().Find(id);
      if (!d)
        continue;
      if (d->kind == GadgetKind::Combo || d->kind == GadgetKind::Control) {
        Window *w = nullptr;
        if (d->kind == GadgetKind::Combo)
          w = new ComboBox(this, id, {0, 0, d->width, 22}, CBS_DROPDOWNLIST);
        else if (d->make)
          w = d->make(*this, id, d->width);
        // Only collected here and created after the loop. A control that make gave another parent,
        // or none, is not put on the bar.
        if (w && w->GetParent() == this)
          controls.push_back(w);
        continue;
      }
      QAction *a = nullptr;
      const QString tip = TipText(*d);
      if (d->kind == GadgetKind::BitmapButton) {
        const ImageSpec *bmp = ApplicationModule().FindBitmap(d->bitmapId);
        if (bmp) {
          // The tip names the button in the bar's overflow menu.
          a = peer->Bar()->addAction(QIcon(QPixmap::fromImage(detail::QImageOf(*bmp))), tip);
          iconSize = iconSize.expandedTo(QSize(bmp->size.cx, bmp->size.cy));
        } else {
          // Without its picture the button shows its id as a number, so it can still be seen and
          // pressed.
          a = peer->Bar()->addAction(QString::number(id));
        }
      } else {
        a = peer->Bar()->addAction(QString::fromStdString(d->text));
      }
      a->setToolTip(tip);
      // The command is posted, not sent, so it is handled after the click is done. The frame is
      // looked up by handle at each click; once it is gone a click does nothing.
      QObject::connect(a, &QAction::triggered, peer->Bar(), [frameHandle, id] {
        if (Window *f = Window::FromHandle(frameHandle))
          f->PostMessage(WM_COMMAND, CommandWParam(id, 0), 0);
      });
      // Hover and tooltip events go to the button widget, not to the action, so the filter is
      // installed there.
      if (QWidget *button = peer->Bar()->widgetForAction(a))
        button->installEventFilter(new ToolbarPeer::ButtonFilter(button, self, id));
      peer->entries.push_back({id, a});
    }
    // Pictures at their own size, never scaled by the style.
    peer->Bar()->setIconSize(iconSize);
  });
  // The controls join the bar where their ids stand in the layout.
  for (Window *w : controls) {
    if (!w->Create())
      continue;
    gadgetWindows_.push_back(w->GetHandle());
    Runtime::Get().Sync([&] {
      // A control keeps the width its descriptor gives (a bar would stretch an edit).
      if (const GadgetDesc *d = GadgetRegistry::Get().Find(w->GetId()); d && d->width > 0)
        w->GetPeer()->Widget()->setFixedWidth(d->width);
      QAction *a = peer->Bar()->addWidget(w->GetPeer()->Widget());
      w->GetPeer()->Widget()->show();
      // Keep the layout's order: move the widget's action to its place.
      std::size_t place = 0;
      // Counts what stands before the control and is already on the bar. For the layout 5, 0, 9, 7
      // with 9 a control, the bar holds 5, separator, 7; the count for 9 is 2, so it goes before
      // 7. Ids that were left out do not count.
      for (int id : layout_) {
        if (id == w->GetId())
          break;
        if (id == 0 || peer->ActionOf(id) || GetGadgetWindow(id))
          ++place;
      }
      std::vector<QAction *> shown;
      for (QAction *x : peer->Bar()->actions())
        if (x != a)
          shown.push_back(x);
      // When nothing on the bar comes after the control, it stays at the end, where addWidget put
      // it.
      if (place < shown.size()) {
        peer->Bar()->removeAction(a);
        peer->Bar()->insertAction(shown[place], a);
      }
      peer->entries.push_back({w->GetId(), nullptr});
    });
  }
  // The buttons are new, so the flat style and the enabled and checked states have to be set on
  // them again.
  ApplySwitches();
  UpdateButtons();
}

// Walks the actions Qt holds, not layout_, so the result is what really stands on the bar.
// Controls have no action in entries and are recognised by their widget instead.
std::vector<int> Toolbar::GetShownIds() const {
  std::vector<int> ids;
  ToolbarPeer *peer = PeerOf(*this);
  if (!peer)
    return ids;
  for (QAction *a : peer->Bar()->actions()) {
    if (a->isSeparator()) {
      ids.push_back(0);
      continue;
    }
    // Starts at -1 because 0 already means a separator; an action that matches nothing is left
    // out.
    int id = -1;
    for (const auto &e : peer->entries)
      if (e.action == a)
        id = e.id;
    if (id < 0)
      for (Handle h : gadgetWindows_)
        if (Window *w = FromHandle(h);
            w && w->GetPeer() && peer->Bar()->widgetForAction(a) == w->GetPeer()->Widget())
          id = w->GetId();
    if (id >= 0)
      ids.push_back(id);
  }
  return ids;
}

Window *Toolbar::GetGadgetWindow(int id) const {
  for (Handle h : gadgetWindows_)
    if (Window *w = FromHandle(h); w && w->GetId() == id)
      return w;
  return nullptr;
}

// The user may have dragged the bar elsewhere, so the main window is asked; dock_ is only the
// starting place and the answer while there is no peer.
Toolbar::Dock Toolbar::GetDock() const {
  ToolbarPeer *peer = PeerOf(*this);
  auto *main = peer ? qobject_cast<QMainWindow *>(peer->Bar()->parentWidget()) : nullptr;
  if (!main)
    return dock_;
  switch (main->toolBarArea(peer->Bar())) {
  case Qt::BottomToolBarArea:
    return DockBottom;
  case Qt::LeftToolBarArea:
    return DockLeft;
  case Qt::RightToolBarArea:
    return DockRight;
  default:
    return DockTop;
  }
}

bool Toolbar::IsFloating() const { return PeerOf(*this) && PeerOf(*this)->Bar()->isFloating(); }

// False also for a gadget control, which has no action of its own here.
bool Toolbar::IsButtonEnabled(int id) const {
  QAction *a = PeerOf(*this) ? PeerOf(*this)->ActionOf(id) : nullptr;
  return a && a->isEnabled();
}

bool Toolbar::IsButtonChecked(int id) const {
  QAction *a = PeerOf(*this) ? PeerOf(*this)->ActionOf(id) : nullptr;
  return a && a->isChecked();
}

bool Toolbar::ShowsPicture(int id) const {
  QAction *a = PeerOf(*this) ? PeerOf(*this)->ActionOf(id) : nullptr;
  return a && !a->icon().isNull();
}

std::string Toolbar::GetTip(int id) const {
  QAction *a = PeerOf(*this) ? PeerOf(*this)->ActionOf(id) : nullptr;
  MdiFrame *f = Frame();
  // Empty while tooltips are off, in step with ButtonFilter, which eats the tooltip event then.
  if (!a || (f && !f->GetTooltips()))
    return {};
  return a->toolTip().toStdString();
}

// True means the button was triggered, not that the command has run, as that is only posted. On a
// checkable button trigger also flips the check, until UpdateButtons next sets it.
bool Toolbar::PressButton(int id) {
  QAction *a = PeerOf(*this) ? PeerOf(*this)->ActionOf(id) : nullptr;
  if (!a || !a->isEnabled())
    return false;
  Runtime::Get().Sync([&] { a->trigger(); });
  return true;
}

void Toolbar::HoverButton(int id) {
  ToolbarPeer *peer = PeerOf(*this);
  if (!peer)
    return;
  // The events a pointer makes on the real buttons: leaving the one it was on, entering the new.
  Runtime::Get().Sync([&] {
    QWidget *target = nullptr;
    if (QAction *a = peer->ActionOf(id))
      target = peer->Bar()->widgetForAction(a);
    // Moving to the same button again sends no leave, only another enter. An id without a button
    // just leaves the old one.
    if (peer->hovered && peer->hovered != target) {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(peer->hovered, &leave);
    }
    peer->hovered = target;
    if (target) {
      // The middle of the button: a 24 x 22 button gets the point 12, 11.
      const QPointF local(target->width() / 2.0, target->height() / 2.0);
      QEnterEvent enter(local, local, target->mapToGlobal(local));
      // sendEvent delivers at once, so ButtonFilter has run before this returns.
      QCoreApplication::sendEvent(target, &enter);
    }
  });
}

void Toolbar::NoteHover(int id) {
  // Remembered so that Build can tell the frame when the button under the pointer is removed.
  hoverId_ = id;
  if (MdiFrame *f = Frame())
    f->NoteHover(id, id != 0);
}

void Toolbar::ApplySwitches() {
  ToolbarPeer *peer = PeerOf(*this);
  MdiFrame *f = Frame();
  if (!peer || !f)
    return;
  Runtime::Get().Sync([&] {
    peer->Bar()->setMovable(f->GetGrippers());
    // The cast passes over separators and controls that are not tool buttons.
    for (QAction *a : peer->Bar()->actions())
      if (auto *b = qobject_cast<QToolButton *>(peer->Bar()->widgetForAction(a)))
        b->setAutoRaise(f->GetFlatStyle());
  });
}

// Asks the command routing about each button and shows the answer. Handlers reached that way may
// rebuild or destroy the bar, so the loop runs over a copy of the buttons and checks that the bar
// is still there before and after each routing.
void Toolbar::UpdateButtons() {
  ToolbarPeer *peer = PeerOf(*this);
  MdiFrame *f = Frame();
  if (!peer || !f)
    return;
  const Handle self = GetHandle();
  const Handle frame = f->GetHandle();
  std::vector<std::pair<int, QPointer<QAction>>> buttons;
  for (const auto &e : peer->entries)
    if (e.id != 0 && e.action)
      buttons.emplace_back(e.id, e.action);
  for (const auto &button : buttons) {
    const int id = button.first;
    const QPointer<QAction> &action = button.second;
    Window *fw = FromHandle(frame);
    if (!fw || FromHandle(self) != this)
      return;
    CommandEnabler e(id);
    RouteCommandEnable(*fw, e);
    // The handle is tested first: if the bar is gone, PeerOf must not be called on it.
    if (FromHandle(self) != this || !PeerOf(*this))
      return;
    // The action was deleted during the routing, so there is nothing left to set.
    if (!action)
      continue;
    Runtime::Get().Sync([&] {
      action->setEnabled(e.IsEnabled());
      // A command that gives no check state gets a plain button. Otherwise every state but
      // BST_UNCHECKED shows as checked, and the button must be checkable before setChecked has an
      // effect.
      action->setCheckable(e.GetCheck().has_value());
      if (e.GetCheck())
        action->setChecked(*e.GetCheck() != BST_UNCHECKED);
    });
  }
}

void Toolbar::Destroy(int code) {
  // Emptied before the base class destroys the bar, so GetGadgetWindow finds no control from here
  // on.
  gadgetWindows_.clear();
  Window::Destroy(code);
}

} // namespace platform
