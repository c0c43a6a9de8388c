/*
 * Resizes a child window to fit its parent's client area and shifts it only where the new size
 * would reach past the right or lower edge.
 */
#include "app/mdi/child_place.h"

#include "platform/messages.h"
#include "platform/window.h"

#include <algorithm>

using namespace platform;

void SizeInsideClient(Window &child, int width, int height) {
  const Rect outer = child.GetWindowRect();
  Window *client = child.GetParent();
  const Rect area = client ? client->GetClientRect() : Rect{};
  // Without a parent or with an empty area there is nothing to fit into, so the size is taken as
  // given.
  if (area.Width() <= 0 || area.Height() <= 0) {
    if (width != outer.Width() || height != outer.Height())
      child.SetWindowPos(HWND_TOP, 0, 0, width, height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  width = std::min(width, area.Width());
  height = std::min(height, area.Height());
  // GetWindowRect is in screen coordinates, SetWindowPos wants the parent's.
  const Point origin = client->ClientToScreen({0, 0});
  const int x0 = outer.left - origin.x, y0 = outer.top - origin.y;
  // Moved back only as far as the new size needs: a place chosen by the user stays otherwise.
  const int x = x0 + width > area.Width() ? std::max(0, area.Width() - width) : x0;
  // Area height 600, y0 500, height 200: 700 is too far, so y becomes 400.
  const int y = y0 + height > area.Height() ? std::max(0, area.Height() - height) : y0;
  if (x == x0 && y == y0 && width == outer.Width() && height == outer.Height())
    return;
  child.SetWindowPos(HWND_TOP, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
