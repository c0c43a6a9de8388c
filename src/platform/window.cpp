#include "platform/window.h"

#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/controls/control.h"
#include "platform/font.h"
#include "platform/mdi_child.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/mouse.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"

#include <QString>

#include <algorithm>

namespace platform {

namespace {

using detail::Runtime;

QString ToQString(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool IsMainWindow(const Window *w) {
  const Application *app = Application::Current();
  return app && app->GetMainWindow() == w;
}

std::vector<Handle> HandlesOf(const std::vector<Window *> &windows) {
  std::vector<Handle> handles;
  handles.reserve(windows.size());
  for (const Window *w : windows)
    handles.push_back(w->GetHandle());
  return handles;
}

// Where the command route below root starts: the focus window when it lies inside. An MDI frame
// routes to its active child: to the focus when it lies in that child, else (the focus is in
// another child, nowhere after a modal dialog, or in another program) to the child's client
// window, or the child itself. So a menu always hears the enablers of the child it belongs to.
Window *CommandTarget(Window &root) {
  Window *focus = Window::GetFocus();
  const bool inside = focus && focus != &root && focus->IsWithin(&root);
  auto *frame = dynamic_cast<MdiFrame *>(&root);
  MdiClient *client = frame ? frame->GetClient() : nullptr;
  MdiChild *active = client ? client->GetActiveChild() : nullptr;
  if (inside && (!active || focus->IsWithin(active) || !focus->IsWithin(client)))
    return focus;
  if (!active)
    return nullptr;
  Window *view = active->GetClientWindow();
  return view && view->Exists() ? view : active;
}

// The command route below root: its command target and the target's parents.
std::vector<Handle> RouteBelow(Window &root) {
  std::vector<Handle> route;
  Window *target = CommandTarget(root);
  if (target && target != &root && target->IsWithin(&root))
    for (Window *w = target; w && w != &root; w = w->GetParent())
      route.push_back(w->GetHandle());
  return route;
}

std::optional<LResult> RouteMessage(Window &root, const Message &m) {
  for (Handle h : RouteBelow(root))
    if (Window *w = Window::FromHandle(h)) {
      detail::Runtime::InHand inHand(w);
      if (auto r = w->Respond(m))
        return r;
    }
  const bool main = IsMainWindow(&root);
  if (auto r = root.Respond(m))
    return r;
  if (main)
    if (Application *app = Application::Current())
      return app->Respond(m);
  return std::nullopt;
}

// The window of its own on the screen that w lies in (w itself when it is one).
Window *OwnTopLevel(Window &w) {
  WindowPeer *peer = w.GetPeer();
  return peer ? WindowPeer::WindowOf(peer->Widget()->window()) : nullptr;
}

// Qt forgets the focus of a window it disables and, when the window is active again, gives it to
// the first window in its tab order: an MDI child that was not the active one. The focus goes
// back as the window system gives it back to an owner whose modal dialog has closed, unless it
// went to another window that can keep it: an MDI frame passes it to its active child, which
// hears of it (WM_SETFOCUS) and then the window inside the child that had it last has it again;
// another window gives it to the window inside that had it last.
void RestoreFocusInside(Window &top) {
  if (!top.IsVisible())
    return;
  if (Window *now = Window::GetFocus(); now && now->Exists() && now->IsVisible()) {
    Window *nowTop = OwnTopLevel(*now);
    if (nowTop && nowTop != &top && nowTop->IsEnabled())
      return;
  }
  const Handle lastHandle = Runtime::Get().LastFocusIn(top.GetHandle());
  auto usable = [&top](Window *w) {
    if (!w || !w->Exists() || !w->IsWithin(&top) || !w->IsVisible())
      return false;
    for (; w; w = w->GetParent())
      if (!w->IsEnabled())
        return false;
    return true;
  };
  Window *last = Window::FromHandle(lastHandle);
  const bool lastUsable = usable(last);
  auto *frame = dynamic_cast<MdiFrame *>(&top);
  MdiClient *client = frame ? frame->GetClient() : nullptr;
  MdiChild *active = client ? client->GetActiveChild() : nullptr;
  if (active && usable(active) && (!lastUsable || last->IsWithin(client))) {
    const bool inside = lastUsable && last != active && last->IsWithin(active);
    active->SetFocus();
    if (inside && usable(last = Window::FromHandle(lastHandle)))
      last->SetFocus();
    return;
  }
  if (lastUsable)
    last->SetFocus();
}

} // namespace

namespace detail {

namespace {

// The MDI child whose client window's keys come first for a key aimed at target: target itself,
// or the active child (when shown) where target is an MDI client or the frame holding one.
MdiChild *KeyChildOf(Window &target) {
  if (auto *child = dynamic_cast<MdiChild *>(&target))
    return child;
  auto *client = dynamic_cast<MdiClient *>(&target);
  if (auto *frame = dynamic_cast<MdiFrame *>(&target))
    client = frame->GetClient();
  MdiChild *child = client ? client->GetActiveChild() : nullptr;
  return child && child->IsVisible() ? child : nullptr;
}

// A window's own answer whether it is top-level (a protected question of the class).
struct TopLevelQuery : Window {
  static bool Of(const Window &w) { return (w.*&TopLevelQuery::IsTopLevelWindow)(); }
};

} // namespace

std::vector<Handle> PreTranslationChain(Window &target, bool key) {
  std::vector<Handle> chain;
  if (MdiChild *child = key ? KeyChildOf(target) : nullptr) {
    Window *inner = child->GetClientWindow();
    for (Window *w = inner && inner->IsWithin(child) ? inner : child; w != child;
         w = w->GetParent())
      chain.push_back(w->GetHandle());
    if (child != &target)
      chain.push_back(child->GetHandle());
  }
  for (Window *w = &target; w; w = w->GetParent()) {
    chain.push_back(w->GetHandle());
    if (TopLevelQuery::Of(*w))
      break;
  }
  return chain;
}

bool PreProcessChain(Window &target, const Message &m) {
  const bool key = m.msg >= WM_KEYDOWN && m.msg <= WM_SYSCHAR;
  const std::vector<Handle> chain = PreTranslationChain(target, key);
  for (Handle h : chain)
    if (Window *w = Window::FromHandle(h))
      if (w->PreProcessMessage(m))
        return true;
  return false;
}

} // namespace detail

Window::Window(Window *parent, int id) : id_(id), parent_(parent) {
  handle_ = Runtime::Get().AcquireHandle(this);
  visible_ = parent != nullptr; // children show with their parent, top-level windows on request
  if (parent_)
    parent_->children_.push_back(this);
}

Window::~Window() {
  // Only the base's Destroy can run here: the derived parts are gone already.
  if (exists_)
    Window::Destroy(0);
  while (!children_.empty())
    delete children_.back(); // each child takes itself off the list
  if (parent_) {
    auto &siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  Runtime::Get().Forget(this);
  RetireHandle();
  if (Application *app = Application::Current(); app && app->GetMainWindow() == this)
    app->SetMainWindow(nullptr);
}

void Window::RetireHandle() {
  if (!handle_)
    return;
  Runtime &rt = Runtime::Get();
  rt.KillTimers(handle_);
  if (rt.Focus() == handle_)
    rt.DropFocus();
  rt.ReleaseHandle(handle_);
  handle_ = 0;
}

Window *Window::FromHandle(Handle handle) {
  return handle ? Runtime::Get().FindWindow(handle) : nullptr;
}

Window *Window::GetChild(int id) const {
  for (Window *c : children_)
    if (c->id_ == id)
      return c;
  return nullptr;
}

bool Window::SetParent(Window *parent) {
  if (parent && parent->IsWithin(this))
    return false;
  // A window that exists moves only from one parent's client area into another's.
  if (exists_ && (!parent || !parent->exists_ || !parent_ || IsTopLevelWindow()))
    return false;
  if (exists_) {
    const bool shown = visible_;
    Runtime::Get().Sync([&] { peer_->Reparent(parent->peer_->Widget(), shown); });
  }
  if (parent_) {
    auto &siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  const bool moved = exists_;
  parent_ = parent;
  if (parent_)
    parent_->children_.push_back(this);
  if (!moved)
    visible_ = parent_ != nullptr; // as a window made there would be
  return true;
}

Window *Window::GetTopLevel() {
  Window *w = this;
  while (w->parent_)
    w = w->parent_;
  return w;
}

bool Window::IsWithin(const Window *ancestor) const {
  for (const Window *w = this; w; w = w->parent_)
    if (w == ancestor)
      return true;
  return false;
}

bool Window::Create() {
  if (exists_)
    return true;
  if (parent_ && !parent_->exists_)
    return false;
  Runtime &rt = Runtime::Get();
  if (!handle_)
    handle_ = rt.AcquireHandle(this);
  if (!handle_)
    return false;
  std::unique_ptr<WindowPeer> peer = MakePeer();
  if (!peer)
    return false;
  peer_ = std::move(peer);
  exists_ = true;
  rt.Sync([&] {
    if (const Font *font = Font::FromHandle(font_))
      peer_->SetFont(&font->GetDescription(), false);
    if (!caption_.empty())
      peer_->SetText(ToQString(caption_));
    if (rect_.Width() > 0 || rect_.Height() > 0 || parent_)
      peer_->SetOuterRect(rect_);
    peer_->SetEnabled(enabled_);
  });
  SetupWindow();
  if (exists_) {
    // As the system does at creation, after the set-up: the first size and place.
    const Rect c = GetClientRect();
    SendMessage(WM_SIZE, SIZE_RESTORED, MakeLParam(c.right, c.bottom));
    if (exists_) {
      const Point o =
          InParent() ? parent_->ScreenToClient(ClientToScreen({0, 0})) : ClientToScreen({0, 0});
      SendMessage(WM_MOVE, 0, MakeLParam(o.x, o.y));
    }
  }
  if (exists_ && visible_) {
    const int command = minimized_ ? SW_SHOWMINIMIZED : maximized_ ? SW_SHOWMAXIMIZED : SW_SHOW;
    rt.Sync([&] { peer_->Show(command); });
  } else if (exists_ && InParent() && dynamic_cast<Control *>(this)) {
    // A control made hidden (a template's hidden control) must not appear with its parent.
    rt.Sync([&] { peer_->Show(SW_HIDE); });
  }
  return exists_;
}

void Window::SetupWindow() {
  // Children destroyed with an earlier window of this object come back with it.
  for (Window *c : children_)
    if (!c->handle_ && !c->IsTopLevelWindow())
      c->handle_ = Runtime::Get().AcquireHandle(c);
  for (Handle h : HandlesOf(children_))
    if (Window *c = FromHandle(h); c && !c->exists_ && !c->IsTopLevelWindow())
      c->Create();
}

std::unique_ptr<WindowPeer> Window::MakePeer() {
  QWidget *parentWidget = parent_ && parent_->peer_ ? parent_->peer_->Widget() : nullptr;
  return std::make_unique<WindowPeer>(*this, new QWidget(parentWidget));
}

void Window::Destroy(int) {
  if (!exists_)
    return;
  const Handle h = handle_;
  SendMessage(WM_DESTROY);
  if (!exists_ || handle_ != h)
    return; // destroyed meanwhile
  for (Handle ch : HandlesOf(children_))
    if (Window *c = FromHandle(ch); c && c->exists_)
      c->Destroy(0);
  if (peer_) {
    rect_ = peer_->OuterRect();
    minimized_ = peer_->IsMinimized();
    maximized_ = peer_->IsMaximized();
    caption_ = peer_->Text().toStdString();
    Runtime::Get().Sync([&] { peer_.reset(); });
  }
  exists_ = false;
  RetireHandle();
  // The message loop ends with its main window.
  if (IsMainWindow(this) && Runtime::Get().MainLoopRunning())
    Runtime::Get().PostQuit(0);
}

bool Window::CanClose() {
  for (Handle h : HandlesOf(children_))
    if (Window *c = FromHandle(h); c && c->exists_ && !c->CanClose())
      return false;
  return true;
}

bool Window::CloseWindow(int code) {
  Application *app = Application::Current();
  const bool ok = (app && app->GetMainWindow() == this) ? app->CanClose() : CanClose();
  if (ok)
    Destroy(code);
  return ok;
}

LResult Window::SendMessage(std::uint32_t msg, WParam wParam, LParam lParam) {
  return Dispatch({msg, wParam, lParam});
}

bool Window::PostMessage(std::uint32_t msg, WParam wParam, LParam lParam) {
  return handle_ && Runtime::Get().Post(handle_, {msg, wParam, lParam});
}

LResult Window::Dispatch(const Message &m) {
  detail::Runtime::InHand inHand(this);
  if (m.msg == WM_COMMAND && m.lParam == 0 && RoutesCommands()) {
    if (auto r = RouteMessage(*this, m))
      return *r;
    return DefaultProcessing(m);
  }
  if (auto r = Respond(m))
    return *r;
  if (IsMainWindow(this))
    if (auto r = Application::Current()->Respond(m))
      return *r;
  return DefaultProcessing(m);
}

std::optional<LResult> Window::Respond(const Message &) { return std::nullopt; }

bool Window::PreProcessMessage(const Message &) { return false; }

bool Window::RoutesCommands() const { return IsMainWindow(this); }

bool Window::IsTopLevelWindow() const { return parent_ == nullptr; }

LResult Window::DefaultProcessing(const Message &m) {
  switch (m.msg) {
  case WM_CLOSE:
    CloseWindow(0);
    return 0;
  case WM_WINDOWPOSCHANGED:
    if (const auto *pos = reinterpret_cast<const WindowPos *>(m.lParam)) {
      const unsigned flags = pos->flags;
      if (!(flags & SWP_NOMOVE)) {
        // WM_MOVE carries the client area's origin in the parent's client coordinates.
        const Point origin =
            InParent() ? parent_->ScreenToClient(ClientToScreen({0, 0})) : ClientToScreen({0, 0});
        SendMessage(WM_MOVE, 0, MakeLParam(origin.x, origin.y));
      }
      if (!(flags & SWP_NOSIZE)) {
        const Rect c = GetClientRect();
        const int type = IsMinimized() ? SIZE_MINIMIZED : IsMaximized() ? SIZE_MAXIMIZED : 0;
        SendMessage(WM_SIZE, static_cast<WParam>(type), MakeLParam(c.right, c.bottom));
      }
    }
    return 0;
  case WM_SETFONT:
    SetWindowFont(static_cast<Handle>(m.wParam), m.lParam != 0);
    return 0;
  case WM_GETFONT:
    return Font::FromHandle(font_) ? static_cast<LResult>(font_) : 0;
  case WM_HSCROLL:
  case WM_VSCROLL:
    // A child scroll bar's notice that the parent leaves alone goes to the child's own table
    // (a scroll bar that steps a paired edit); once, so that a child which tells its parent
    // again from there does not go round.
    if (Window *child = FromHandle(static_cast<Handle>(m.lParam));
        child && child->parent_ == this && !reflectingScroll_) {
      reflectingScroll_ = true;
      std::optional<LResult> r;
      try {
        r = child->Respond(m);
      } catch (...) {
        reflectingScroll_ = false;
        throw;
      }
      reflectingScroll_ = false;
      if (r)
        return *r;
    }
    return 0;
  case WM_RBUTTONUP: {
    // The right button's release that nobody took asks for the window's menu, at the point on
    // the screen.
    const Point at = ClientToScreen(PointOfLParam(m.lParam));
    SendMessage(WM_CONTEXTMENU, static_cast<WParam>(GetHandle()), MakeLParam(at.x, at.y));
    return 0;
  }
  case WM_HELP:
  case WM_CONTEXTMENU:
  case WM_MOUSEWHEEL:
  case WM_MOUSEHWHEEL:
    // The window system hands these on to the parent of a child window.
    if (parent_)
      return parent_->SendMessage(m.msg, m.wParam, m.lParam);
    return 0;
  default:
    return 0;
  }
}

void Window::SetWindowFont(Handle font, bool redraw) {
  font_ = font;
  if (!peer_)
    return;
  const Font *object = Font::FromHandle(font);
  Runtime::Get().Sync([&] {
    // The window system gives a font to one window; Qt would hand it down to the child windows
    // without a font of their own, so those keep what they show now.
    for (Window *c : children_)
      if (c->peer_ && !c->font_ && !c->IsTopLevelWindow())
        c->peer_->KeepFont();
    peer_->SetFont(object ? &object->GetDescription() : nullptr, redraw);
  });
}

FontDescription Window::GetShownFont() const {
  if (peer_)
    return peer_->ShownFont();
  const Font *font = Font::FromHandle(font_);
  return font ? font->GetDescription() : FontDescription{};
}

void Window::SetCaption(std::string_view caption) {
  caption_ = std::string(caption);
  if (peer_)
    Runtime::Get().Sync([&] { peer_->SetText(ToQString(caption)); });
}

std::string Window::GetCaption() const { return peer_ ? peer_->Text().toStdString() : caption_; }

bool Window::Show(int command) {
  const bool was = visible_;
  switch (command) {
  case SW_HIDE:
    visible_ = false;
    break;
  case SW_SHOWMINIMIZED:
  case SW_MINIMIZE:
  case SW_SHOWMINNOACTIVE:
    visible_ = true;
    minimized_ = true;
    maximized_ = false;
    break;
  case SW_SHOWMAXIMIZED:
    visible_ = true;
    minimized_ = false;
    maximized_ = true;
    break;
  case SW_SHOWNORMAL:
  case SW_RESTORE:
    visible_ = true;
    minimized_ = false;
    maximized_ = false;
    break;
  default:
    visible_ = true;
    break;
  }
  if (peer_)
    Runtime::Get().Sync([&] { peer_->Show(command); });
  return was;
}

bool Window::IsVisible() const { return visible_ && (!InParent() || parent_->IsVisible()); }

bool Window::IsMinimized() const { return peer_ ? peer_->IsMinimized() : minimized_; }

bool Window::IsMaximized() const { return peer_ ? peer_->IsMaximized() : maximized_; }

bool Window::Enable(bool enable) {
  const bool wasDisabled = !enabled_;
  if (enabled_ == enable)
    return wasDisabled;
  enabled_ = enable;
  if (peer_)
    Runtime::Get().Sync([&] { peer_->SetEnabled(enable); });
  const Handle self = handle_;
  SendMessage(WM_ENABLE, enable ? 1 : 0, 0);
  // A window of its own on the screen that is enabled again (its modal dialog has ended) gives
  // the focus back to the window inside it that had it last.
  if (enable && self && FromHandle(self) == this && IsTopLevelWindow())
    RestoreFocusInside(*this);
  return wasDisabled;
}

Rect Window::OuterRect() const { return peer_ ? peer_->OuterRect() : rect_; }

Rect Window::GetWindowRect() const {
  if (!parent_ && IsMinimized())
    return {-32000, -32000, -32000 + 160, -32000 + 24}; // where the system keeps minimised windows
  Rect r = OuterRect();
  if (InParent()) {
    const Point o = parent_->ClientToScreen({0, 0});
    r = {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
  }
  return r;
}

Rect Window::GetClientRect() const {
  if (peer_) {
    const Size s = peer_->ClientSize();
    return {0, 0, s.cx, s.cy};
  }
  return {0, 0, std::max(rect_.Width(), 0), std::max(rect_.Height(), 0)};
}

Point Window::ClientToScreen(Point p) const {
  if (peer_)
    return peer_->MapToGlobal(p);
  // Without a Qt side a window has no frame: its client area starts at its outer corner.
  const Point corner{rect_.left + p.x, rect_.top + p.y};
  return InParent() ? parent_->ClientToScreen(corner) : corner;
}

Point Window::ScreenToClient(Point p) const {
  if (peer_)
    return peer_->MapFromGlobal(p);
  const Point origin = ClientToScreen({0, 0});
  return {p.x - origin.x, p.y - origin.y};
}

void Window::NotifyPosChanged(unsigned flags) {
  // A changed frame is reported even when the window stays where it is.
  const bool still = (flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE);
  if ((still && !(flags & SWP_FRAMECHANGED)) || !exists_)
    return;
  const Rect r = OuterRect();
  WindowPos pos{handle_, HWND_TOP, r.left, r.top, r.Width(), r.Height(), flags | SWP_NOZORDER};
  SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
}

void Window::MoveWindow(const Rect &rect, bool repaint) {
  SetWindowPos(HWND_TOP, rect.left, rect.top, rect.Width(), rect.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

void Window::SetWindowPos(int insertAfter, int x, int y, int cx, int cy, unsigned flags) {
  const Rect before = OuterRect();
  // The window may rewrite the request before it takes effect; a request that changes
  // nothing is not announced.
  const bool moves = !(flags & SWP_NOMOVE) && (x != before.left || y != before.top);
  const bool sizes = !(flags & SWP_NOSIZE) && (cx != before.Width() || cy != before.Height());
  const bool other =
      !(flags & SWP_NOZORDER) || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED));
  if (handle_ && (moves || sizes || other)) {
    WindowPos asked{handle_, insertAfter, x, y, cx, cy, flags};
    SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LParam>(&asked));
    if (FromHandle(asked.window) != this)
      return; // the handler took the window down
    insertAfter = asked.insertAfter;
    x = asked.x;
    y = asked.y;
    cx = asked.cx;
    cy = asked.cy;
    flags = asked.flags;
  }
  Rect after = before;
  if (!(flags & SWP_NOMOVE))
    after = {x, y, x + before.Width(), y + before.Height()};
  if (!(flags & SWP_NOSIZE)) {
    after.right = after.left + cx;
    after.bottom = after.top + cy;
  }
  Runtime &rt = Runtime::Get();
  if (after != before) {
    if (peer_)
      rt.Sync([&] { peer_->SetOuterRect(after); });
    else
      rect_ = after;
  }
  if (peer_ && !(flags & SWP_NOZORDER))
    rt.Sync([&] { insertAfter == HWND_BOTTOM ? peer_->Lower() : peer_->Raise(); });
  if (flags & SWP_SHOWWINDOW)
    Show((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  else if (flags & SWP_HIDEWINDOW)
    Show(SW_HIDE);
  // The system leaves out what did not change.
  const Rect now = OuterRect();
  unsigned changed = flags & ~(SWP_NOMOVE | SWP_NOSIZE);
  if (now.left == before.left && now.top == before.top)
    changed |= SWP_NOMOVE;
  if (now.Width() == before.Width() && now.Height() == before.Height())
    changed |= SWP_NOSIZE;
  NotifyPosChanged(changed);
}

Window *Window::SetFocus() {
  Runtime &rt = Runtime::Get();
  Window *old = GetFocus();
  if (peer_) {
    rt.SetSettingFocus(true);
    try {
      rt.Sync([&] { peer_->SetFocus(); });
    } catch (...) {
      rt.SetSettingFocus(false);
      throw;
    }
    rt.SetSettingFocus(false);
  }
  if (handle_)
    rt.ChangeFocus(this);
  return old;
}

Window *Window::GetFocus() { return FromHandle(Runtime::Get().Focus()); }

void Window::SetForeground() {
  if (peer_)
    Runtime::Get().Sync([&] { peer_->SetForeground(); });
}

bool Window::IsForeground() const {
  bool active = false;
  if (peer_)
    Runtime::Get().Sync([&] { active = peer_->IsForeground(); });
  return active;
}

bool Window::SetTimer(unsigned id, unsigned ms) {
  return handle_ && Runtime::Get().SetTimer(handle_, id, ms);
}

bool Window::KillTimer(unsigned id) { return handle_ && Runtime::Get().KillTimer(handle_, id); }

LResult SendMessage(Handle target, std::uint32_t msg, WParam wParam, LParam lParam) {
  Window *w = Window::FromHandle(target);
  return w ? w->SendMessage(msg, wParam, lParam) : 0;
}

bool PostMessage(Handle target, std::uint32_t msg, WParam wParam, LParam lParam) {
  return target && Runtime::Get().Post(target, {msg, wParam, lParam});
}

void PostQuitMessage(int code) { Runtime::Get().PostQuit(code); }

bool RouteCommand(Window &root, int id, int notification) {
  return RouteMessage(root, {WM_COMMAND, CommandWParam(id, notification), 0}).has_value();
}

bool RouteCommandEnable(Window &root, CommandEnabler &enabler) {
  const Message ask{MSG_COMMAND_ENABLE, static_cast<WParam>(enabler.GetId()),
                    reinterpret_cast<LParam>(&enabler)};
  if (RouteMessage(root, ask)) {
    enabler.SetHandled(true);
    return true;
  }
  const Message probe{MSG_COMMAND_PROBE, static_cast<WParam>(enabler.GetId()), 0};
  enabler.Enable(RouteMessage(root, probe).has_value());
  enabler.SetHandled(false);
  return false;
}

} // namespace platform
