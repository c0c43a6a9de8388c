/*
 * Gives out small Cursor values for standard ids and cursor resources, and sets or reads the
 * cursor shown and the class cursors of windows. Cursors made from resources live in one table
 * filled on first request, and ResourceCursor turns their ids back into Qt cursors. The shown
 * cursor and the class cursors, kept by window handle, are in the shared Pointer() state.
 */
#include "platform/cursor.h"

#include "platform/qt/mouse_filter.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QImage>
#include <QPixmap>

#include <map>
#include <utility>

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

namespace {
// Keyed by the module's address and the resource id. Nothing is erased from either map, so ids
// stay valid.
struct ResourceCursors {
  std::map<std::pair<const ResourceModule *, ResourceId>, int> made;
  std::map<int, QCursor> cursors;
};
ResourceCursors &Made() {
  static ResourceCursors made;
  return made;
}
} // namespace

Cursor LoadCursor(const ResourceModule &module, const ResourceId &id) {
  ResourceCursors &m = Made();
  const auto key = std::make_pair(&module, id);
  if (auto it = m.made.find(key); it != m.made.end())
    return {it->second};
  const CursorSpec *spec = module.FindCursor(id);
  const int w = spec ? spec->size.cx : 0;
  const int h = spec ? spec->size.cy : 0;
  // A missing, empty or short image is not remembered, so the next request looks it up again.
  if (!spec || w <= 0 || h <= 0 || spec->pixels.size() < static_cast<std::size_t>(w) * h)
    return {0};
  detail::Runtime::Get();
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, spec->pixels[static_cast<std::size_t>(y) * w + x]);
  // The count of cursors made so far gives a free id: the third one gets 0x100002.
  const int made = kResourceCursorBase + static_cast<int>(m.cursors.size());
  m.cursors.emplace(made, QCursor(QPixmap::fromImage(image), spec->hotSpot.x, spec->hotSpot.y));
  m.made.emplace(key, made);
  return {made};
}

namespace detail {
const QCursor *ResourceCursor(int id) {
  if (id < kResourceCursorBase)
    return nullptr;
  const auto &cursors = Made().cursors;
  const auto it = cursors.find(id);
  return it == cursors.end() ? nullptr : &it->second;
}
} // namespace detail

// The old cursor is read before ApplyCursor, so the caller can restore it later.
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
