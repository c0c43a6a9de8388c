/*
 * Mirrors the program's Menu in a Qt menu bar and turns what happens there into messages to the
 * owner window. Build makes the bar with its popups still empty; each is filled when it is about
 * to show, from the Menu that the open hook returns, and the popups below it fill in the same way
 * one level at a time. Signals go back to a window looked up by handle at that moment. popups_
 * maps bar positions to Qt menus, while shown_ lists the chain opened by calls, on which
 * ClickShownItem and ClosePopups work. The free functions at the end reach these methods from a
 * Window.
 */
#include "platform/qt/menu_bar_qt.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace platform::detail {

namespace {

// Keeps a handle rather than a pointer: the owner may be gone by the time an item is chosen, and
// then nothing is posted. Posting lets the Qt signal return before the command is handled.
void Post(Handle owner, int id) {
  if (Window *w = Window::FromHandle(owner))
    w->PostMessage(WM_COMMAND, CommandWParam(id, 0), 0);
}

void Select(Handle owner, int id, unsigned flags, const Menu *menu) {
  Runtime::Get().Guarded([&] {
    if (Window *w = Window::FromHandle(owner))
      w->SendMessage(WM_MENUSELECT, MakeWParam(static_cast<unsigned>(id), flags),
                     reinterpret_cast<LParam>(menu));
  });
}

} // namespace

// The bar's items as the application's style draws them, and the item of the menu mode
// highlighted as when its popup is open: the style shows a highlight only then, so the mode had
// no sign on the screen.
class MenuModeStyle : public QProxyStyle {
public:
  explicit MenuModeStyle(const QString &base) : QProxyStyle(base) {}
  void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                   const QWidget *widget) const override {
    // The option is const, so the highlight goes into a copy. If the cast gives null, the item
    // falls through to the normal drawing below.
    if (element == CE_MenuBarItem && (option->state & State_Selected) && InMenuMode(widget)) {
      if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
        QStyleOptionMenuItem shown = *item;
        shown.state |= State_Sunken;
        QProxyStyle::drawControl(element, &shown, painter, widget);
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// A null widget or one that is no menu bar gives false, since qobject_cast returns null for both.
// Any open popup of the application ends the mode too, not just one of this bar, because the keys
// then go to the popup.
bool InMenuMode(const QWidget *widget) {
  const auto *bar = qobject_cast<const QMenuBar *>(widget);
  return bar && bar->hasFocus() && bar->activeAction() && !QApplication::activePopupWidget();
}

QtMenuBar::QtMenuBar(QMenuBar *bar, Handle owner, Hooks hooks)
    : bar_(bar), owner_(owner), hooks_(std::move(hooks)) {
  // Keeps the bar a widget inside the window; a native one would be drawn by the desktop, without
  // the style set below.
  bar->setNativeMenuBar(false);
  // The proxy gets the style's name and makes a base of its own: given the application's style
  // object, it would take ownership of it. setStyle takes no ownership, so the bar becomes the
  // parent that deletes the proxy.
  auto *style = new MenuModeStyle(QApplication::style()->name());
  style->setParent(bar);
  bar->setStyle(style);
}

namespace {

// clear() takes a menu's actions away but leaves the menus made for its popup items, its
// children, until it goes itself: every filling would leave the last one's behind.
void DropMenusOf(QWidget &menu) {
  // Must run before clear(), as the popups are found through the actions. The parent check spares
  // menus owned elsewhere, and deleteLater lets a menu whose signal is still running finish first.
  for (QAction *a : menu.actions())
    if (QMenu *popup = a->menu(); popup && popup->parent() == &menu)
      popup->deleteLater();
}

} // namespace

// Replaces the whole content of q and adds exactly one action per item, so action positions equal
// Menu positions. The connections keep raw pointers into menu, which must therefore live until q
// is filled again.
void QtMenuBar::FillPopup(QMenu &q, Menu &menu) {
  DropMenusOf(q);
  q.clear();
  const Handle owner = owner_;
  for (int p = 0; p < menu.GetItemCount(); ++p) {
    const Menu::Item &item = menu.Items()[static_cast<std::size_t>(p)];
    if (item.flags & MF_SEPARATOR) {
      q.addSeparator();
      continue;
    }
    if (item.popup) {
      QMenu *sub = q.addMenu(QTextOf(item.text));
      sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      Menu *popup = item.popup.get();
      // The popup stays empty until it is about to show. The order matters: the message lets the
      // owner change the items, the enablers then set their flags, and only then does FillPopup
      // copy both.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, popup, p, owner] {
        Runtime::Get().Guarded([&] {
          Window *w = Window::FromHandle(owner);
          if (!w)
            return;
          // The handler may destroy the window, so it is looked up again before the enablers run.
          w->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WParam>(popup), p);
          if ((w = Window::FromHandle(owner)))
            RunMenuEnablers(*popup, *w);
        });
        FillPopup(*sub, *popup);
      });
      continue;
    }
    QAction *a = q.addAction(QTextOf(item.text));
    a->setData(item.id);
    // An item without text only marks a place where the program puts items (the recent
    // projects): no empty line in the menu.
    a->setVisible(!item.text.empty());
    a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    // Must come before setChecked, as only a checkable action can be checked. A click flips Qt's
    // own mark, but the next filling takes it from MF_CHECKED again.
    a->setCheckable(item.flags & MF_CHECKED);
    a->setChecked(item.flags & MF_CHECKED);
    const int id = item.id;
    const unsigned flags = item.flags;
    const Menu *from = &menu;
    QObject::connect(a, &QAction::hovered, &q,
                     [owner, id, flags, from] { Select(owner, id, flags | MF_MOUSESELECT, from); });
    QObject::connect(a, &QAction::triggered, &q, [owner, id] { Post(owner, id); });
  }
}

void QtMenuBar::Build(const Menu &bar) {
  QMenuBar *qbar = bar_;
  if (!qbar)
    return;
  DropMenusOf(*qbar);
  qbar->clear();
  // One entry per Menu item, so the index is the Menu position even where no popup exists. Popup,
  // separator, command, popup gives {q, null, null, q}, while the Qt bar itself has just three
  // actions.
  popups_.assign(static_cast<std::size_t>(bar.GetItemCount()), nullptr);
  const Handle owner = owner_;
  for (int p = 0; p < bar.GetItemCount(); ++p) {
    const Menu::Item &item = bar.Items()[static_cast<std::size_t>(p)];
    if (item.flags & MF_SEPARATOR)
      continue;
    if (item.popup) {
      QMenu *q = qbar->addMenu(QTextOf(item.text));
      popups_[static_cast<std::size_t>(p)] = q;
      q->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      QObject::connect(q, &QMenu::aboutToShow, q, [this, q, p] {
        Menu *popup = nullptr;
        Runtime::Get().Guarded([&] {
          if (hooks_.open)
            popup = hooks_.open(p);
        });
        // Without a hook, or when it returns null, the popup keeps what it held before.
        if (popup)
          FillPopup(*q, *popup);
      });
      QObject::connect(q, &QMenu::aboutToHide, q, [this] {
        Runtime::Get().Guarded([&] {
          if (hooks_.close)
            hooks_.close();
        });
      });
      continue;
    }
    // A command item on the bar itself.
    QAction *a = qbar->addAction(QTextOf(item.text));
    a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    const int id = item.id;
    QObject::connect(a, &QAction::triggered, qbar, [owner, id] { Post(owner, id); });
  }
}

QMenu *QtMenuBar::Popup(int position) const {
  if (position < 0 || position >= static_cast<int>(popups_.size()))
    return nullptr;
  return popups_[static_cast<std::size_t>(position)];
}

// Opens the popup at position and follows subPath down: position 0 with {2, 1} opens popup 0, then
// the popup of its item 2, then that of item 1 there, and returns the items of this last one. A
// step that is out of range or has no popup returns an empty list, but the popups opened so far
// stay in shown_ until ClosePopups.
std::vector<ShownMenuItem> QtMenuBar::ShowPopup(int position, const std::vector<int> &subPath) {
  ClosePopups();
  QMenu *q = Popup(position);
  if (!q || !bar_)
    return {};
  // Where the bar would drop it; the offscreen platform shows it all the same.
  QPoint at = bar_->mapToGlobal(bar_->actionGeometry(q->menuAction()).bottomLeft());
  // popup() emits aboutToShow before it returns, so the actions read below are freshly filled.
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
      // An item with a popup has no command id and reports -1.
      item.id = a->menu() ? -1 : a->data().toInt();
      item.text = a->text().toStdString();
      item.enabled = a->isEnabled();
      item.checked = a->isChecked();
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Looks only in the innermost popup of shown_. Real mouse events are sent so that the item takes
// the same path as under a mouse: the move highlights it, the release triggers it. True means the
// item was found and clicked; a disabled one also returns true, though Qt does not trigger it.
bool QtMenuBar::ClickShownItem(int id) {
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
    // The entry is a QPointer: if handling the press deleted the popup, it is null and the release
    // is not sent to a dead menu.
    if (shown_.back() == q) {
      QMouseEvent release(QEvent::MouseButtonRelease, c, g, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(q, &release);
    }
    return true;
  }
  return false;
}

bool QtMenuBar::OpenByMnemonic(char32_t letter) {
  QMenuBar *bar = bar_;
  if (!bar || !bar->isVisible())
    return false;
  for (QAction *a : bar->actions()) {
    QMenu *popup = a->menu();
    if (!popup || !a->isVisible() || !a->isEnabled() || MnemonicOf(Utf8Of(a->text())) != letter)
      continue;
    // Comes before push_back because it empties shown_. The popup is recorded there so that
    // ClickShownItem and ClosePopups find it.
    ClosePopups();
    bar->setActiveAction(a);
    shown_.push_back(popup);
    // Opened by a key, the popup has its first item highlighted (a popup item's own popup stays
    // shut), as the key Down gives it: Return chooses it.
    if (popup->isVisible()) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QCoreApplication::sendEvent(popup, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
      QCoreApplication::sendEvent(popup, &release);
    }
    return true;
  }
  return false;
}

// Asks the popups themselves, not shown_, so one opened with the mouse counts as well.
int QtMenuBar::OpenPosition() const {
  for (std::size_t p = 0; p < popups_.size(); ++p)
    if (popups_[p] && popups_[p]->isVisible())
      return static_cast<int>(p);
  return -1;
}

// Goes from the innermost popup outwards and skips those already hidden or deleted. Hiding a popup
// of the bar emits aboutToHide and so calls the close hook.
void QtMenuBar::ClosePopups() {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
    if (*it && (*it)->isVisible())
      (*it)->hide();
  shown_.clear();
}

} // namespace platform::detail

namespace platform {

namespace {

detail::QtMenuBar *BarOf(Window &window) {
  return window.GetPeer() ? window.GetPeer()->MenuBar() : nullptr;
}

} // namespace

std::vector<ShownMenuItem> ShowBarPopup(Window &window, int position,
                                        const std::vector<int> &subPath) {
  // Filled by reference from the lambda, so Sync has to finish it before returning; without a bar
  // the list stays empty.
  std::vector<ShownMenuItem> items;
  if (detail::QtMenuBar *bar = BarOf(window))
    detail::Runtime::Get().Sync([&] { items = bar->ShowPopup(position, subPath); });
  return items;
}

bool ClickShownItem(Window &window, int id) {
  bool clicked = false;
  if (detail::QtMenuBar *bar = BarOf(window))
    detail::Runtime::Get().Sync([&] { clicked = bar->ClickShownItem(id); });
  return clicked;
}

bool OpenBarPopupByMnemonic(Window &window, char32_t letter) {
  bool opened = false;
  if (detail::QtMenuBar *bar = BarOf(window))
    detail::Runtime::Get().Sync([&] { opened = bar->OpenByMnemonic(letter); });
  return opened;
}

int OpenBarPopup(Window &window) {
  detail::QtMenuBar *bar = BarOf(window);
  return bar ? bar->OpenPosition() : -1;
}

void CloseBarPopups(Window &window) {
  if (detail::QtMenuBar *bar = BarOf(window))
    detail::Runtime::Get().Sync([&] { bar->ClosePopups(); });
}

int BarMenusKept(Window &window) {
  int kept = 0;
  if (detail::QtMenuBar *bar = BarOf(window))
    detail::Runtime::Get().Sync([&] {
      // Menus given to deleteLater by DropMenusOf would still count as children; this deletes them
      // first.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (QMenuBar *q = bar->Bar())
        kept = static_cast<int>(q->findChildren<QMenu *>().size());
    });
  return kept;
}

} // namespace platform
