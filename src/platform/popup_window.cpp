/*
 * Keeps a process-wide list of popup handles and passes changes of the application's activation on
 * to those popups and the main window. The first popup constructed hooks up Qt's state signal;
 * NotifyApplicationActivation then sends WM_ACTIVATEAPP, and DefaultProcessing closes an open
 * popup when wParam is 0. The handle list and the last notified state are shared by all popups, so
 * tests that call the notifier directly change the same state.
 */
#include "platform/popup_window.h"

#include "platform/application.h"
#include "platform/mouse.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace platform {

using detail::Runtime;

namespace {

std::vector<Handle> &Popups() {
  static std::vector<Handle> popups;
  return popups;
}

int &LastState() {
  // Differs from both 0 and 1, so the first notification is delivered whichever state it reports.
  static int state = -1; // unknown
  return state;
}

void WatchApplicationState() {
  static bool watching = false;
  if (watching)
    return;
  watching = true;
  Runtime &rt = Runtime::Get();
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &rt,
                   [](Qt::ApplicationState state) {
                     // Qt's other states (hidden, suspended) count as neither gain nor loss, and
                     // the last notified state stays.
                     if (state != Qt::ApplicationActive && state != Qt::ApplicationInactive)
                       return;
                     Runtime::Get().Guarded(
                         [state] { NotifyApplicationActivation(state == Qt::ApplicationActive); });
                   });
}

} // namespace

PopupWindow::PopupWindow(Window *owner, int id) : Window(owner, id) {
  WatchApplicationState();
  Show(SW_HIDE); // made hidden; shown by PopupAt
  Popups().push_back(GetHandle());
}

PopupWindow::~PopupWindow() {
  auto &list = Popups();
  list.erase(std::remove(list.begin(), list.end(), GetHandle()), list.end());
}

std::unique_ptr<WindowPeer> PopupWindow::MakePeer() {
  QWidget *owner =
      GetParent() && GetParent()->GetPeer() ? GetParent()->GetPeer()->Widget() : nullptr;
  // Parented to the owner's top-level widget, not to the owner itself, which may be a control deep
  // inside it.
  auto *w = new QWidget(owner ? owner->window() : nullptr,
                        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  w->setFocusPolicy(Qt::StrongFocus);
  return std::make_unique<WindowPeer>(*this, w);
}

void PopupWindow::PopupAt(const Rect &screen) {
  if (!Exists() && !Create())
    return;
  // The handle may change when the popup was made again; the list follows it.
  auto &list = Popups();
  if (std::find(list.begin(), list.end(), GetHandle()) == list.end())
    list.push_back(GetHandle());
  SetWindowPos(HWND_TOP, screen.left, screen.top, screen.Width(), screen.Height(), SWP_SHOWWINDOW);
  SetFocus();
  SetCapture(*this);
}

void PopupWindow::ClosePopup() {
  if (GetCapture() == this)
    ReleaseCapture();
  Show(SW_HIDE);
}

LResult PopupWindow::DefaultProcessing(const Message &m) {
  if (m.msg == WM_ACTIVATEAPP && m.wParam == 0) {
    if (IsOpen())
      ClosePopup();
    return 0;
  }
  return Window::DefaultProcessing(m);
}

void NotifyApplicationActivation(bool active) {
  const int state = active ? 1 : 0;
  if (LastState() == state)
    return;
  // Stored before sending, so a handler that causes the same notification again ends at the check
  // above.
  LastState() = state;
  std::vector<Handle> targets;
  if (Application *app = Application::Current(); app && app->GetMainWindow())
    targets.push_back(app->GetMainWindow()->GetHandle());
  // Copied because a handler may create or destroy popups and so change the list; each handle is
  // looked up again just before its message is sent.
  for (Handle h : Popups())
    targets.push_back(h);
  for (Handle h : targets)
    if (Window *w = Window::FromHandle(h); w && w->Exists())
      w->SendMessage(WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

} // namespace platform
