/*
 * Runs the main window around an MDI client: its menu bar, status bar, toolbars and command hints.
 * Menu changes go through ShowMenu, which swaps in a new Menu and rebuilds the bar from it; while
 * a popup is open, popupDepth_ holds the rebuild back and retired_ keeps the replaced menus alive.
 * The status bar and toolbars are made late, on the first need once the frame exists, and an idle
 * handler keeps the toolbar buttons up to date. Work that runs later holds the frame's handle
 * instead of a pointer and looks the frame up again.
 */
#include "platform/mdi_frame.h"

#include "platform/application.h"
#include "platform/frame_popups.h"
#include "platform/mdi_client.h"
#include "platform/qt/dialog_peer.h"
#include "platform/qt/mdi_peers.h"
#include "platform/qt/runtime.h"
#include "platform/status_bar.h"
#include "platform/toolbar.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace platform {

using detail::Runtime;

// shown_ starts as an empty menu, so GetMenu has something to refer to before a descriptor is set.
// client may be null.
MdiFrame::MdiFrame(std::string_view title, MdiClient *client)
    : Window(nullptr, 0), client_(client), shown_(std::make_unique<Menu>()) {
  SetCaption(title);
  if (client_)
    client_->SetParent(this);
}

MdiFrame::~MdiFrame() {
  // Destroy zeroes idleHandler_, so this removal matters for a frame that is deleted without it.
  if (idleHandler_)
    if (Application *app = Application::Current())
      app->RemoveIdleHandler(idleHandler_);
}

std::unique_ptr<WindowPeer> MdiFrame::MakePeer() {
  auto *main = new QMainWindow;
  return std::make_unique<MdiFramePeer>(*this, main);
}

void MdiFrame::SetupWindow() {
  Window::SetupWindow();
  // A menu set before the window existed was only stored, because BuildMenuBar needs the peer; it
  // reaches the screen here.
  BuildMenuBar();
  SetBackgroundColour(background_);
  if (Application *app = Application::Current(); app && !idleHandler_) {
    const Handle h = GetHandle();
    // Captures the handle, not this: once the frame is gone the lookup fails and the handler does
    // nothing.
    idleHandler_ = app->AddIdleHandler([h] {
      if (auto *f = dynamic_cast<MdiFrame *>(Window::FromHandle(h)))
        f->UpdateToolbarButtons();
    });
  }
}

void MdiFrame::Destroy(int code) {
  if (idleHandler_)
    if (Application *app = Application::Current())
      app->RemoveIdleHandler(idleHandler_);
  // Zeroed so that the destructor does not remove the handler a second time and a later
  // SetupWindow can register a new one.
  idleHandler_ = 0;
  Window::Destroy(code);
}

void MdiFrame::EnsureBars() {
  // Bars are children: they can be made once the frame exists.
  if (barsMade_ || !Exists())
    return;
  // Set before the call: MakeBars may itself ask for the status bar or a toolbar, which comes back
  // here and would otherwise recurse.
  barsMade_ = true;
  MakeBars();
}

StatusBar *MdiFrame::GetStatusBar() const {
  // The const_cast lets a plain query make the bars that are still due.
  const_cast<MdiFrame *>(this)->EnsureBars();
  for (Window *w : GetChildren())
    if (auto *s = dynamic_cast<StatusBar *>(w))
      return s;
  return nullptr;
}

std::vector<Toolbar *> MdiFrame::GetToolbars() const {
  const_cast<MdiFrame *>(this)->EnsureBars();
  return ToolbarsMade();
}

// The toolbar switches and the idle update use this list instead of GetToolbars, so they do not
// force the bars to be made early.
std::vector<Toolbar *> MdiFrame::ToolbarsMade() const {
  std::vector<Toolbar *> bars;
  for (Window *w : GetChildren())
    if (auto *t = dynamic_cast<Toolbar *>(w))
      bars.push_back(t);
  return bars;
}

Toolbar *MdiFrame::GetToolbar(int id) const {
  for (Toolbar *t : GetToolbars())
    if (t->GetId() == id)
      return t;
  return nullptr;
}

// ---- menus -------------------------------------------------------------------------------

void MdiFrame::ShowMenu(const Menu &bar) {
  // Copied before shown_ is moved away, so bar may even be the menu shown now.
  auto next = std::make_unique<Menu>(bar);
  // A popup of the old bar may be open: its items stay valid until the bar is rebuilt.
  retired_.push_back(std::move(shown_));
  shown_ = std::move(next);
  BuildMenuBar();
}

void MdiFrame::BuildMenuBar() {
  auto *peer = static_cast<MdiFramePeer *>(GetPeer());
  if (!peer)
    return;
  // The bar must not change under an open popup. Several requests in that time end in one rebuild,
  // from whatever shown_ holds by then.
  if (popupDepth_ > 0) {
    rebuildPending_ = true;
    return;
  }
  rebuildPending_ = false;
  Runtime::Get().Sync([&] { peer->Bar().Build(*shown_); });
  // Cleared only after Build, as the bar's items may refer to the old menus until then.
  retired_.clear();
}

void MdiFrame::DrawMenuBar() { BuildMenuBar(); }

void MdiFrame::SetMenuDescr(const MenuDescr &descr) {
  descr_ = descr;
  ShowMenu(descr_.GetMenu());
}

void MdiFrame::MergeMenu(const MenuDescr &child) { ShowMenu(descr_.Merge(child)); }

void MdiFrame::RestoreMenu() { ShowMenu(descr_.GetMenu()); }

// popupDepth_ rises before the messages go out, so a handler that changes the menu swaps shown_
// but leaves the bar itself alone. A handler may also destroy the frame or replace the popup:
// hence the handle check, which compares pointers without touching members, and the fresh
// GetSubMenu after each message. A position without a popup returns before a message is sent.
Menu *MdiFrame::OpenMenuPopup(int position) {
  if (!shown_->GetSubMenu(position))
    return nullptr;
  const Handle self = GetHandle();
  ++popupDepth_;
  SendMessage(WM_INITMENU, reinterpret_cast<WParam>(shown_.get()), 0);
  if (FromHandle(self) != this)
    return nullptr;
  Menu *popup = shown_->GetSubMenu(position);
  if (!popup)
    return nullptr;
  SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WParam>(popup), position);
  if (FromHandle(self) != this)
    return nullptr;
  popup = shown_->GetSubMenu(position);
  if (popup)
    RunMenuEnablers(*popup, *this);
  return FromHandle(self) == this ? popup : nullptr;
}

void MdiFrame::CloseMenuPopup() {
  if (popupDepth_ > 0)
    --popupDepth_;
  // Arrives in DefaultProcessing as the closing notice, which clears the hint when menu hints are
  // on.
  SendMessage(WM_MENUSELECT, MakeWParam(0, 0xFFFF), 0);
  if (popupDepth_ == 0 && rebuildPending_ && GetPeer()) {
    // The closing popup belongs to the bar; the bar is rebuilt once Qt is done with it.
    const Handle h = GetHandle();
    // The widget as context drops the call if the window goes first. If another popup is open by
    // then, BuildMenuBar sees popupDepth_ and postpones the rebuild again.
    QTimer::singleShot(0, GetPeer()->Widget(), [h] {
      Runtime::Get().Guarded([h] {
        if (auto *f = dynamic_cast<MdiFrame *>(Window::FromHandle(h)))
          f->BuildMenuBar();
      });
    });
  }
}

std::string MdiFrame::HintOf(int id, const ResourceModule &module) {
  const std::string s = module.LoadString(id);
  const auto lf = s.find('\n');
  return lf == std::string::npos ? s : s.substr(0, lf);
}

std::string MdiFrame::TipOf(int id, const ResourceModule &module) {
  const std::string s = module.LoadString(id);
  const auto lf = s.find('\n');
  // lf + 1 leaves out the line feed itself: "Opens a file\nOpen" gives "Open" here and "Opens a
  // file" in HintOf.
  return lf == std::string::npos ? s : s.substr(lf + 1);
}

void MdiFrame::ShowHint(int id) {
  if (StatusBar *bar = GetStatusBar())
    bar->SetHintText(id ? HintOf(id) : std::string());
}

void MdiFrame::NoteHover(int id, bool on) {
  if (hintMode_ != kHintsInStatusBar)
    return;
  StatusBar *bar = GetStatusBar();
  if (!bar)
    return;
  if (!on) {
    bar->SetHintText({});
    return;
  }
  // A text button registered with its own hint takes precedence over the string resource; other
  // ids fall back to HintOf.
  const GadgetDesc *d = GadgetRegistry::Get().Find(id);
  bar->SetHintText(d && d->kind == GadgetKind::TextButton && !d->hint.empty() ? d->hint
                                                                              : HintOf(id));
}

LResult MdiFrame::DefaultProcessing(const Message &m) {
  switch (m.msg) {
  case WM_MENUSELECT: {
    // With hints off the status bar text is left as it is, not cleared.
    if (!menuHints_)
      return 0;
    const unsigned flags = HighWord(m.wParam);
    const int id = LowWord(m.wParam);
    if ((flags == 0xFFFF && m.lParam == 0) || (flags & (MF_POPUP | MF_SEPARATOR)) || id == 0)
      ShowHint(0);
    else
      ShowHint(id);
    return 0;
  }
  case WM_ENTERIDLE:
    return 0;
  default:
    return Window::DefaultProcessing(m);
  }
}

// ---- toolbars ----------------------------------------------------------------------------

void MdiFrame::SetTooltips(bool on) { tooltips_ = on; }

void MdiFrame::SetGrippers(bool on) {
  grippers_ = on;
  for (Toolbar *t : ToolbarsMade())
    t->ApplySwitches();
}

void MdiFrame::SetFlatStyle(bool on) {
  flat_ = on;
  for (Toolbar *t : ToolbarsMade())
    t->ApplySwitches();
}

void MdiFrame::UpdateToolbarButtons() {
  // Bars not made yet have no buttons to update.
  std::vector<Handle> bars;
  // Handles are gathered first because an enabler run by UpdateButtons may destroy a bar; one that
  // is gone by its turn is skipped.
  for (Toolbar *t : ToolbarsMade())
    bars.push_back(t->GetHandle());
  for (Handle h : bars)
    if (auto *t = dynamic_cast<Toolbar *>(FromHandle(h)); t && t->IsVisible())
      t->UpdateButtons();
}

bool MdiFrame::IsInDockArea(Point screen) const {
  auto *peer = static_cast<MdiFramePeer *>(GetPeer());
  if (!peer)
    return false;
  QMainWindow *main = peer->Main();
  const QPoint p = main->mapFromGlobal(QPoint(screen.x, screen.y));
  if (!main->rect().contains(p))
    return false;
  // The geometry of a docked bar is relative to the frame, as p is. A floating bar is a window of
  // its own with screen coordinates, so it is left out.
  for (Toolbar *t : GetToolbars())
    if (t->GetPeer() && t->IsVisible() && !t->IsFloating() &&
        t->GetPeer()->Widget()->geometry().contains(p))
      return true;
  // What remains of the frame outside the client, menu bar and status bar counts as docking area,
  // so an edge qualifies even where no toolbar lies.
  auto inside = [&](QWidget *w) { return w && w->isVisible() && w->geometry().contains(p); };
  return !inside(main->centralWidget()) && !inside(main->menuBar()) && !inside(main->statusBar());
}

// ---- looks -------------------------------------------------------------------------------

void MdiFrame::SetBackgroundColour(Colour colour) {
  background_ = colour;
  if (client_ && client_->GetPeer())
    if (auto *area = qobject_cast<QMdiArea *>(client_->GetPeer()->Widget()))
      Runtime::Get().Sync([&] {
        // Red sits in the lowest byte: 0x0000FF gives QColor(255, 0, 0).
        area->setBackground(
            QBrush(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)));
      });
}

bool MdiFrame::SetIcon(const ResourceId &icon, const ResourceModule &module) {
  const ImageSpec *spec = module.FindIcon(icon);
  if (!spec)
    return false;
  if (GetPeer())
    Runtime::Get().Sync([&] {
      GetPeer()->Widget()->setWindowIcon(QIcon(QPixmap::fromImage(detail::QImageOf(*spec))));
    });
  return true;
}

Rect MdiFrame::GetRestoredRect() const {
  auto *peer = static_cast<MdiFramePeer *>(GetPeer());
  return peer ? peer->NormalRect() : GetWindowRect();
}

Rect MdiFrame::OntoScreen(const Rect &r) {
  const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  const QScreen *screen = QGuiApplication::screenAt(centre);
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  if (!screen)
    return r;
  const QRect a = screen->availableGeometry();
  // Room for a grip on the title bar beside its buttons.
  constexpr int kGrip = 100;
  // Right and bottom are built from width and height because QRect::right() names the last pixel
  // inside: for a width of 1920 from 0 it gives 1919, not 1920.
  return ReachableIn(r, {a.left(), a.top(), a.left() + a.width(), a.top() + a.height()}, kGrip);
}

// Keeps the size and moves only the corner. With an area of 1920 by 1080 from 0, 0 and grip 100,
// an 800 by 600 window at 1900, -50 goes to 1820, 0; one at left -750 goes to -700, which leaves
// 100 pixels showing.
Rect ReachableIn(const Rect &r, const Rect &area, int grip) {
  const int w = r.Width(), h = r.Height();
  const int overlap = std::min(w, grip);
  const int x = std::max(std::min(r.left, area.right - overlap), area.left + overlap - w);
  // The top limit is applied last, so it wins when the area is lower than grip.
  const int y = std::max(std::min(r.top, area.bottom - grip), area.top);
  return {x, y, x + w, y + h};
}

MdiFrame *FindFrame(Window *window) {
  for (Window *w = window; w; w = w->GetParent())
    if (auto *f = dynamic_cast<MdiFrame *>(w))
      return f;
  return nullptr;
}

} // namespace platform
