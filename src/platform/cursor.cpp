#include "platform/cursor.h"

#include "platform/qt/mouse_filter.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

namespace platform {

using detail::Pointer;

Cursor LoadCursor(int id) {
  switch (id) {
  case IDC_ARROW:
  case IDC_IBEAM:
  case IDC_WAIT:
  case IDC_CROSS:
  case IDC_UPARROW:
  case IDC_SIZENWSE:
  case IDC_SIZENESW:
  case IDC_SIZEWE:
  case IDC_SIZENS:
  case IDC_SIZEALL:
  case IDC_NO:
  case IDC_HAND:
  case IDC_APPSTARTING:
  case IDC_HELP:
    return {id};
  default:
    return {0};
  }
}

Cursor SetCursor(Cursor cursor) {
  detail::Runtime::Get();
  const Cursor old = Pointer().shown;
  detail::ApplyCursor(Pointer().underMouse.data(), cursor);
  return old;
}

Cursor GetCursor() { return Pointer().shown; }

void SetClassCursor(Window &window, Cursor cursor) {
  Pointer().classCursors[window.GetHandle()] = cursor;
}

Cursor GetClassCursor(const Window &window) {
  const auto &map = Pointer().classCursors;
  const auto it = map.find(window.GetHandle());
  return it == map.end() ? Cursor{IDC_ARROW} : it->second;
}

} // namespace platform
