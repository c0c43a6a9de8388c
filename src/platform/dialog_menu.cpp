/*
 * Attaches a menu bar to a dialog's window through its DialogPeer, which keeps the bar and hands
 * it back on request. Changes to the bar run inside Runtime::Sync. Without such a peer the calls
 * answer false or nullptr, or do nothing.
 */
#include "platform/dialog_menu.h"

#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/qt/dialog_peer.h"
#include "platform/qt/runtime.h"

namespace platform {

namespace {

detail::DialogPeer *PeerOf(Dialog &dialog) {
  return dynamic_cast<detail::DialogPeer *>(dialog.GetPeer());
}

} // namespace

bool SetDialogMenuBar(Dialog &dialog, std::unique_ptr<Menu> bar) {
  detail::DialogPeer *peer = PeerOf(dialog);
  // A refused bar is destroyed on return, since it was passed by value.
  if (!peer || !bar || !peer->Widget()->isWindow())
    return false;
  // The client area keeps its size (the template's, when there is one); the window takes the
  // bar.
  const int client = dialog.HasTemplate()
                         ? DialogUnitsToPixels(dialog.GetTemplate().dlu, dialog.GetBaseUnits()).cy
                         : dialog.GetClientRect().Height();
  detail::Runtime::Get().Sync([&] { peer->SetMenuBar(std::move(bar)); });
  const Rect outer = dialog.GetWindowRect();
  // The bar may have taken client height: 200 wanted and 178 left makes the window 22 taller.
  const int grow = client - dialog.GetClientRect().Height();
  if (grow != 0)
    dialog.SetWindowPos(HWND_TOP, 0, 0, outer.Width(), outer.Height() + grow,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

Menu *GetDialogMenuBar(Dialog &dialog) {
  detail::DialogPeer *peer = PeerOf(dialog);
  return peer ? peer->BarMenu() : nullptr;
}

void DrawDialogMenuBar(Dialog &dialog) {
  if (detail::DialogPeer *peer = PeerOf(dialog))
    detail::Runtime::Get().Sync([&] { peer->RebuildMenuBar(); });
}

} // namespace platform
