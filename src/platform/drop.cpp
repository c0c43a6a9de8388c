/*
 * Keeps the handles of windows that accept dropped files in a set reached through Pointer(), and
 * delivers a drop to one of them as WM_DROPFILES. DropFilesOn looks for the receiver from the drop
 * point up through the parents, then DeliverDrop builds the record and sends it.
 */
#include "platform/drop.h"

#include "platform/qt/mouse_filter.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

namespace platform {

using detail::Pointer;

void DragAcceptFiles(Window &window, bool accept) {
  detail::Runtime::Get();
  const Handle h = window.GetHandle();
  if (!h)
    return;
  if (accept)
    Pointer().acceptFiles.insert(h);
  else
    Pointer().acceptFiles.erase(h);
  if (window.GetPeer())
    window.GetPeer()->Widget()->setAcceptDrops(accept);
}

bool AcceptsFiles(const Window &window) {
  return window.GetHandle() && Pointer().acceptFiles.count(window.GetHandle()) != 0;
}

bool DragQueryPoint(WParam drop, Point &point) {
  const DroppedFiles *files = DroppedFilesOf(drop);
  if (!files)
    return false;
  point = files->point;
  return files->inClient;
}

namespace detail {

void DeliverDrop(Window &receiver, const std::vector<std::string> &paths, Point client) {
  DroppedFiles files;
  files.paths = paths;
  files.point = client;
  files.inClient = receiver.GetClientRect().Contains(client);
  // The record is a local, valid only until SendMessage returns.
  receiver.SendMessage(WM_DROPFILES, reinterpret_cast<WParam>(&files), 0);
}

} // namespace detail

bool DropFilesOn(Window &target, const std::vector<std::string> &paths, Point client) {
  if (!target.GetPeer())
    return false;
  QWidget *top = target.GetPeer()->Widget();
  QWidget *at = top->childAt(QPoint(client.x, client.y));
  // A point over no child belongs to the target itself.
  Window *w = at ? WindowPeer::WindowOf(at) : &target;
  while (w && !AcceptsFiles(*w))
    w = w->GetParent();
  if (!w)
    return false;
  // Goes through screen coordinates, because the receiver may have another origin than target.
  const QPoint global = top->mapToGlobal(QPoint(client.x, client.y));
  detail::DeliverDrop(*w, paths, w->ScreenToClient({global.x(), global.y()}));
  return true;
}

} // namespace platform
