/*
 * Holds menus as trees of plain items and shows them through Qt only when a popup is opened,
 * measured or painted. Item operations find their target through Locate, by position in one menu
 * or by command id through the popups below it. Showing a popup runs in a fixed order: the owner
 * is told first, the enablers then set states and texts, and only after that is the result handed
 * to an installed handler or copied into a QMenu. Owner code runs at several of these steps and
 * may destroy the window, so the owner is kept as a handle and looked up again.
 */
#include "platform/menu.h"

#include "platform/command_enabler.h"
#include "platform/qt/control_peer.h"
#include "platform/qt/memory_dc.h"
#include "platform/qt/runtime.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace platform {

using detail::Runtime;

// items_ starts empty here, so the assignment can do the whole copy.
Menu::Menu(const Menu &other) { *this = other; }

Menu &Menu::operator=(const Menu &other) {
  if (this == &other)
    return *this;
  items_.clear();
  // An item owns its popup through a unique_ptr, so the vector can't be copied as it is; each
  // popup is cloned, and through this same operator its own popups too.
  for (const Item &i : other.items_)
    items_.push_back({i.flags, i.id, i.text, i.popup ? std::make_unique<Menu>(*i.popup) : nullptr});
  return *this;
}

std::unique_ptr<Menu> Menu::FromSpec(std::span<const MenuItemSpec> items) {
  auto root = std::make_unique<Menu>();
  // The innermost open popup is on top. The pointers survive growth of an items_ vector because
  // each popup is a heap object of its own.
  std::vector<Menu *> stack{root.get()};
  for (const MenuItemSpec &s : items) {
    if (s.flags & kEndPopup) {
      // The root stays on the stack, so a surplus end marker is ignored and later items still have
      // a menu to go to.
      if (stack.size() > 1)
        stack.pop_back();
      continue;
    }
    Menu *current = stack.back();
    if (s.flags & MF_POPUP) {
      current->items_.push_back(
          {s.flags & ~kEndPopup, -1, s.text ? s.text : "", std::make_unique<Menu>()});
      stack.push_back(current->items_.back().popup.get());
      continue;
    }
    current->items_.push_back(
        {s.flags, (s.flags & MF_SEPARATOR) ? 0 : s.id, s.text ? s.text : "", nullptr});
  }
  return root;
}

std::unique_ptr<Menu> Menu::Load(const ResourceId &id, const ResourceModule &module) {
  const MenuSpec *spec = module.FindMenu(id);
  return spec ? FromSpec(spec->items) : nullptr;
}

int Menu::GetItemId(int position) const {
  if (position < 0 || position >= GetItemCount())
    return 0;
  const Item &i = items_[static_cast<std::size_t>(position)];
  return i.popup ? -1 : i.id;
}

// Popups and separators are passed over, so asking for -1 or 0 doesn't hit the ids they carry.
// With duplicate ids the last item wins.
int Menu::FindPosition(int id) const {
  for (int p = GetItemCount() - 1; p >= 0; --p)
    if (!items_[static_cast<std::size_t>(p)].popup &&
        !(items_[static_cast<std::size_t>(p)].flags & MF_SEPARATOR) &&
        items_[static_cast<std::size_t>(p)].id == id)
      return p;
  return -1;
}

// A menu's own items come before those of its popups, then the popups are searched depth first.
// The position belongs to the returned menu, not to the one asked, and is left untouched when
// nothing is found.
Menu *Menu::FindMenuOf(int id, int *position) {
  const int p = FindPosition(id);
  if (p >= 0) {
    if (position)
      *position = p;
    return this;
  }
  for (Item &i : items_)
    if (i.popup)
      if (Menu *m = i.popup->FindMenuOf(id, position))
        return m;
  return nullptr;
}

// The cast lets const readers and changing methods share one lookup. A bad position gives this
// menu with -1, an unknown id gives a null menu, so callers test both parts.
std::pair<Menu *, int> Menu::Locate(int where, unsigned byFlags) const {
  auto *self = const_cast<Menu *>(this);
  if (byFlags & MF_BYPOSITION)
    return {self, where >= 0 && where < GetItemCount() ? where : -1};
  int position = -1;
  Menu *m = self->FindMenuOf(where, &position);
  return {m, m ? position : -1};
}

bool Menu::InsertItem(int where, unsigned flags, int id, std::string_view text) {
  Menu *menu = this;
  int position = where;
  // By command, the new item goes in front of the item with that id, in whichever popup holds it.
  if (!(flags & MF_BYPOSITION)) {
    auto [m, p] = Locate(where, MF_BYCOMMAND);
    if (!m)
      return false;
    menu = m;
    position = p;
  }
  if (position < 0 || position > menu->GetItemCount())
    position = menu->GetItemCount();
  // Drops MF_BYPOSITION, which only says how to read where, and MF_POPUP, which would mark an item
  // that has no popup.
  const unsigned keep = flags & (MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_DEFAULT);
  menu->items_.insert(menu->items_.begin() + position,
                      Item{keep, (flags & MF_SEPARATOR) ? 0 : id, std::string(text), nullptr});
  return true;
}

bool Menu::AppendItem(unsigned flags, int id, std::string_view text) {
  // Without MF_BYPOSITION the -1 would be looked up as a command id.
  return InsertItem(-1, flags | MF_BYPOSITION, id, text);
}

bool Menu::InsertPopup(int position, std::unique_ptr<Menu> popup, std::string_view text,
                       unsigned flags) {
  if (!popup)
    return false;
  if (position < 0 || position > GetItemCount())
    position = GetItemCount();
  items_.insert(items_.begin() + position, Item{(flags & (MF_GRAYED | MF_DISABLED)) | MF_POPUP, -1,
                                                std::string(text), std::move(popup)});
  return true;
}

bool Menu::RemoveItem(int where, unsigned byFlags, std::unique_ptr<Menu> *popup) {
  auto [m, p] = Locate(where, byFlags);
  if (!m || p < 0)
    return false;
  // The popup has to be moved out before the erase destroys it. For a plain item *popup becomes
  // null.
  if (popup)
    *popup = std::move(m->items_[static_cast<std::size_t>(p)].popup);
  m->items_.erase(m->items_.begin() + p);
  return true;
}

bool Menu::ModifyText(int where, unsigned byFlags, std::string_view text) {
  auto [m, p] = Locate(where, byFlags);
  if (!m || p < 0)
    return false;
  m->items_[static_cast<std::size_t>(p)].text = std::string(text);
  return true;
}

// flags carries both the addressing and the new state. The result is 0 or 8 for an item that
// exists, so -1 can't be mistaken for a state.
int Menu::CheckItem(int where, unsigned flags) {
  auto [m, p] = Locate(where, flags);
  if (!m || p < 0)
    return -1;
  unsigned &f = m->items_[static_cast<std::size_t>(p)].flags;
  const int old = (f & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
  f = (f & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

int Menu::EnableItem(int where, unsigned flags) {
  auto [m, p] = Locate(where, flags);
  if (!m || p < 0)
    return -1;
  unsigned &f = m->items_[static_cast<std::size_t>(p)].flags;
  const int old = static_cast<int>(f & (MF_GRAYED | MF_DISABLED));
  f = (f & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

unsigned Menu::GetState(int where, unsigned byFlags) const {
  auto [m, p] = Locate(where, byFlags);
  // This value has each flag bit set, so compare with it before testing single flags.
  if (!m || p < 0)
    return 0xFFFFFFFFu;
  const Item &i = m->items_[static_cast<std::size_t>(p)];
  return (i.flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) |
         (i.popup ? MF_POPUP : 0u);
}

std::string Menu::GetText(int where, unsigned byFlags) const {
  auto [m, p] = Locate(where, byFlags);
  return m && p >= 0 ? m->items_[static_cast<std::size_t>(p)].text : std::string();
}

Menu *Menu::GetSubMenu(int position) const {
  if (position < 0 || position >= GetItemCount())
    return nullptr;
  return items_[static_cast<std::size_t>(position)].popup.get();
}

void RunMenuEnablers(Menu &menu, Window &owner) {
  // An enabler may destroy the owner; the handle lets each round find out, where a reference would
  // dangle.
  const Handle h = owner.GetHandle();
  for (int p = 0; p < menu.GetItemCount(); ++p) {
    if (Menu *sub = menu.GetSubMenu(p)) {
      Window *o = Window::FromHandle(h);
      if (!o)
        return;
      // A popup answers to the id one below its first item, as the window framework has it:
      // an enabler there may grey the popup or give it its text.
      if (const int first = sub->GetItemId(0); first > 1) {
        // A first item 101 asks for 100. A nested popup (-1), a separator or an empty popup (0) in
        // first place asks for nothing.
        CommandEnabler e(first - 1);
        e.SetMenu(&menu);
        if (RouteCommandEnable(*o, e) && e.WasHandled()) {
          menu.EnableItem(p, MF_BYPOSITION | (e.IsEnabled() ? MF_ENABLED : MF_GRAYED));
          if (e.GetText())
            menu.ModifyText(p, MF_BYPOSITION, *e.GetText());
        }
      }
      // Looked up again because the popup's own enabler has just run.
      if ((o = Window::FromHandle(h)))
        RunMenuEnablers(*sub, *o);
      continue;
    }
    const int id = menu.GetItemId(p);
    if (id == 0 || (menu.GetState(p, MF_BYPOSITION) & MF_SEPARATOR))
      continue;
    Window *o = Window::FromHandle(h);
    if (!o)
      return;
    CommandEnabler e(id);
    e.SetMenu(&menu);
    RouteCommandEnable(*o, e);
    menu.EnableItem(p, MF_BYPOSITION | (e.IsEnabled() ? MF_ENABLED : MF_GRAYED));
    if (e.GetCheck())
      menu.CheckItem(p,
                     MF_BYPOSITION | (*e.GetCheck() == BST_UNCHECKED ? MF_UNCHECKED : MF_CHECKED));
    if (e.GetText())
      menu.ModifyText(p, MF_BYPOSITION, *e.GetText());
  }
}

namespace {

// The static is built on first use and stays empty until SetPopupMenuHandler fills it.
PopupMenuHandler &Handler() {
  static PopupMenuHandler handler;
  return handler;
}

void SendSelect(Handle owner, int id, unsigned flags, const Menu *menu) {
  if (Window *o = Window::FromHandle(owner))
    o->SendMessage(WM_MENUSELECT, MakeWParam(static_cast<unsigned>(id), flags),
                   reinterpret_cast<LParam>(menu));
}

// Fills a Qt menu; every action carries its command id.
void Fill(QMenu &q, const Menu &menu, Handle owner) {
  for (int p = 0; p < menu.GetItemCount(); ++p) {
    const Menu::Item &item = menu.Items()[static_cast<std::size_t>(p)];
    if (item.flags & MF_SEPARATOR) {
      q.addSeparator();
      continue;
    }
    const QString text = detail::QTextOf(item.text);
    if (item.popup) {
      QMenu *sub = q.addMenu(text);
      sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      Fill(*sub, *item.popup, owner);
      continue;
    }
    // The text after the tab shows as the item's key text, as the menu bar's popups show it
    // ("Strg+A" is no key sequence Qt would parse).
    QAction *a = q.addAction(text);
    a->setData(item.id);
    a->setVisible(!item.text.empty()); // a place holder, as in the frame's menus
    a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    // Only checked items become checkable, so the others show no empty box. Qt marks just
    // checkable actions, hence the order of these two calls.
    a->setCheckable(item.flags & MF_CHECKED);
    a->setChecked(item.flags & MF_CHECKED);
    const Menu *m = &menu;
    const int id = item.id;
    // The signal fires after this loop has ended, so its values are captured by copy. m points
    // into the caller's menu, which must outlive q.
    QObject::connect(a, &QAction::hovered, &q, [owner, id, m, flags = item.flags] {
      Runtime::Get().Guarded([&] { SendSelect(owner, id, flags | MF_MOUSESELECT, m); });
    });
  }
}

} // namespace

bool PopupMenuSession::Hover(int id) {
  int position = -1;
  Menu *m = menu_.FindMenuOf(id, &position);
  if (!m)
    return false;
  SendSelect(owner_, id, m->GetState(position, MF_BYPOSITION) | MF_MOUSESELECT, m);
  return true;
}

bool PopupMenuSession::CanChoose(int id) const {
  int position = -1;
  Menu *m = menu_.FindMenuOf(id, &position);
  return m && !(m->GetState(position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler) {
  // Handing back the old handler lets a caller put it back afterwards.
  return std::exchange(Handler(), std::move(handler));
}

int TrackPopupMenu(Menu &menu, unsigned flags, Point screen, Window &owner) {
  const Handle h = owner.GetHandle();
  // A menu bar shows its first popup.
  Menu *shown = &menu;
  if (menu.GetItemCount() > 0 && menu.GetSubMenu(0) && menu.GetItemCount() == 1)
    shown = menu.GetSubMenu(0);
  // Sent before the enablers so that items the owner adds or changes in answer to it are covered
  // by them.
  if (!(flags & TPM_NONOTIFY))
    owner.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WParam>(shown), 0);
  if (Window *o = Window::FromHandle(h))
    RunMenuEnablers(*shown, *o);
  else
    return 0;
  int chosen = 0;
  if (Handler()) {
    PopupMenuSession session(*shown, owner, screen, flags);
    chosen = Handler()(session);
    // The handler's answer is checked against the states the enablers have just set; an unknown or
    // greyed id counts as no choice.
    if (chosen && !session.CanChoose(chosen))
      chosen = 0;
  } else if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
             QGuiApplication::platformName() != QLatin1String("minimal")) {
    QWidget *parent = owner.GetPeer() ? owner.GetPeer()->Widget() : nullptr;
    QMenu q(parent);
    Fill(q, *shown, h);
    const QSize size = q.sizeHint();
    QPoint at(screen.x, screen.y);
    // exec takes the top left corner. With x = 300 and a width of 120, right alignment starts at
    // 180 and centring at 240.
    if (flags & TPM_RIGHTALIGN)
      at.rx() -= size.width();
    else if (flags & TPM_CENTERALIGN)
      at.rx() -= size.width() / 2;
    if (flags & TPM_BOTTOMALIGN)
      at.ry() -= size.height();
    else if (flags & TPM_VCENTERALIGN)
      at.ry() -= size.height() / 2;
    QAction *picked = nullptr;
    // Becomes null once the menu is gone, so the closing function below can't reach a dead object.
    QPointer<QMenu> guard(&q);
    Runtime::Get().RunSystemLoop([&] { picked = q.exec(at); },
                                 [guard] {
                                   if (guard)
                                     guard->close();
                                 });
    chosen = picked ? picked->data().toInt() : 0;
  }
  // The wParam is 0xFFFF0000, the sign that the menu has closed. The owner may have gone while it
  // was open, hence the lookup.
  if (!(flags & TPM_NONOTIFY))
    if (Window *o = Window::FromHandle(h))
      o->SendMessage(WM_MENUSELECT, MakeWParam(0, 0xFFFF), 0);
  if (flags & TPM_RETURNCMD)
    return chosen;
  if (chosen)
    if (Window *o = Window::FromHandle(h))
      o->PostMessage(WM_COMMAND, CommandWParam(chosen, 0), 0);
  return chosen ? 1 : 0;
}

namespace {

// A menu bar shows its first popup.
Menu &ShownPopup(Menu &menu) {
  if (menu.GetItemCount() == 1 && menu.GetSubMenu(0))
    return *menu.GetSubMenu(0);
  return menu;
}

} // namespace

Size PopupMenuSize(Menu &menu, Window &owner) {
  Menu &shown = ShownPopup(menu);
  RunMenuEnablers(shown, owner);
  Size size;
  // size is filled by reference and read right after, so the function must have run by the time
  // Sync returns.
  Runtime::Get().Sync([&] {
    QMenu q;
    Fill(q, shown, owner.GetHandle());
    const QSize s = q.sizeHint();
    size = Size{s.width(), s.height()};
  });
  return size;
}

bool RenderPopupMenu(Menu &menu, Window &owner, MemoryDC &dc) {
  Menu &shown = ShownPopup(menu);
  RunMenuEnablers(shown, owner);
  Runtime::Get().Sync([&] {
    QMenu q;
    Fill(q, shown, owner.GetHandle());
    q.resize(q.sizeHint());
    // This menu is never shown, so the style has to be applied by hand before it is painted.
    q.ensurePolished();
    QPainter &p = dc.GetImpl().painter;
    // Keeps changes made by the rendering out of the dc's painter, which its owner goes on using.
    p.save();
    q.render(&p, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    p.restore();
  });
  return true;
}

} // namespace platform
