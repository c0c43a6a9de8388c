/*
 * Runs a child window inside an MDI client's area. Setup gives it a cascade place if it has no
 * size yet, then fits its inner window and applies a background colour chosen earlier. Later size
 * messages fit the inner window again, focus is passed on to it, and activation messages switch
 * the frame's menu.
 */
#include "platform/mdi_child.h"

#include "platform/application.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/qt/dialog_peer.h"
#include "platform/qt/mdi_peers.h"
#include "platform/qt/runtime.h"

#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QStyle>

namespace platform {

using detail::Runtime;

MdiChild::MdiChild(MdiClient *client, std::string_view title, int id) : Window(client, id) {
  SetCaption(title);
}

MdiChild::~MdiChild() = default;

MdiClient *MdiChild::GetClient() const { return dynamic_cast<MdiClient *>(GetParent()); }

std::unique_ptr<WindowPeer> MdiChild::MakePeer() {
  MdiClient *client = GetClient();
  auto *areaPeer = client ? dynamic_cast<MdiAreaPeer *>(client->GetPeer()) : nullptr;
  if (!areaPeer)
    return nullptr;
  return std::make_unique<MdiChildPeer>(*this, areaPeer->Area());
}

void MdiChild::SetupWindow() {
  Window::SetupWindow();
  MdiClient *client = GetClient();
  if (GetWindowRect().Width() <= 0 || GetWindowRect().Height() <= 0) {
    // The next cascade place of the client.
    const Rect area = client->GetClientRect();
    int n = 0;
    for (MdiChild *c : client->GetMdiChildren())
      n += c != this;
    // Each child already there shifts the place by d, wrapping before the window would leave the
    // area. With an area of 900 by 600 and d = 28, the window is 600 by 400; for n = 11 the shift
    // of 308 wraps to x = 8 and y = 108. Taking at least d as divisor avoids a remainder by zero
    // in a small area.
    const int d = GetPeer()->Widget()->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    const int w = std::max(area.Width() * 2 / 3, 200);
    const int h = std::max(area.Height() * 2 / 3, 150);
    int x = (n * d) % std::max(area.Width() - w, d);
    int y = (n * d) % std::max(area.Height() - h, d);
    SetWindowPos(HWND_TOP, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  FitClientWindow();
  ApplyBackground();
}

bool MdiChild::SetBackgroundColour(Colour colour) {
  if (colour == background_)
    return false;
  background_ = colour;
  // Without a peer this does nothing; the stored colour is applied by SetupWindow.
  ApplyBackground();
  return true;
}

void MdiChild::ApplyBackground() {
  if (background_ == kNoColour || !GetPeer())
    return;
  QWidget *widget = GetPeer()->Widget();
  const Colour c = background_;
  detail::Runtime::Get().Sync([widget, c] {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
  });
}

void MdiChild::SetClientWindow(Window *window) {
  // Only a direct child is accepted; anything else clears the handle.
  clientWindow_ = window && window->GetParent() == this ? window->GetHandle() : 0;
  FitClientWindow();
}

void MdiChild::FitClientWindow() {
  Window *w = GetClientWindow();
  if (!w || !Exists())
    return;
  const Rect c = GetClientRect();
  if (w->GetPeer() && w->GetPeer()->Widget()->geometry() == QRect(0, 0, c.right, c.bottom))
    return;
  w->MoveWindow(c, true);
}

void MdiChild::SetMenuDescr(const MenuDescr &descr) {
  descr_ = std::make_unique<MenuDescr>(descr);
  // An inactive child only stores the description, which is merged when WM_MDIACTIVATE names it.
  if (IsActive())
    if (MdiFrame *f = FindFrame(this))
      f->MergeMenu(*descr_);
}

bool MdiChild::SetIcon(const ResourceId &icon, const ResourceModule &module) {
  const ImageSpec *spec = module.FindIcon(icon);
  if (!spec)
    return false;
  if (auto *peer = static_cast<MdiChildPeer *>(GetPeer()))
    Runtime::Get().Sync(
        [&] { peer->Sub()->setWindowIcon(QIcon(QPixmap::fromImage(detail::QImageOf(*spec)))); });
  return true;
}

bool MdiChild::IsActive() const {
  MdiClient *client = GetClient();
  return client && client->GetActiveChild() == this;
}

void MdiChild::Destroy(int code) {
  if (!Exists())
    return;
  const Handle self = GetHandle();
  if (MdiClient *client = GetClient())
    client->ChildGoing(*this);
  // ChildGoing may have destroyed or even deleted this child, so the saved handle is looked up
  // before any member is touched.
  if (FromHandle(self) != this || !Exists())
    return;
  Window::Destroy(code);
  // Deletion waits for the message to finish, since callers up the stack may still use the object.
  if (deleteOnDestroy_)
    if (Application *app = Application::Current())
      app->DeleteAfterMessage(this);
}

LResult MdiChild::DefaultProcessing(const Message &m) {
  switch (m.msg) {
  case WM_MDIACTIVATE: {
    MdiFrame *frame = FindFrame(this);
    if (!frame)
      return 0;
    // lParam names the child becoming active. If that is another child, the menu is left to that
    // child's own message; zero means none follows, so the frame's menu returns.
    if (static_cast<Handle>(m.lParam) == GetHandle()) {
      if (descr_)
        frame->MergeMenu(*descr_);
      else
        frame->RestoreMenu();
    } else if (m.lParam == 0) {
      frame->RestoreMenu();
    }
    return 0;
  }
  case WM_SIZE:
    FitClientWindow();
    return 0;
  case WM_SETFOCUS:
    if (Window *w = GetClientWindow(); w && w->Exists() && w->IsEnabled())
      w->SetFocus();
    return 0;
  default:
    return Window::DefaultProcessing(m);
  }
}

} // namespace platform
