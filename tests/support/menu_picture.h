#pragma once
// Menus drawn open for the picture checks a person makes: a popup with its sub-popups beside it,
// over a picture of the main frame.

#include "platform/dc.h"
#include "platform/menu.h"

#include <gtest/gtest.h>

#include <string>

namespace uitest {

// Draws menu at (x, y) into dc, its items enabled through owner, and its popups open beside it,
// one below the other.
inline void DrawOpenMenu(platform::MemoryDC &dc, platform::Menu &menu, platform::Window &owner,
                         int x, int y) {
  const platform::Size size = platform::PopupMenuSize(menu, owner);
  ASSERT_GT(size.cx, 0);
  platform::MemoryDC popup(size);
  ASSERT_TRUE(platform::RenderPopupMenu(menu, owner, popup));
  dc.BitBlt({x, y, x + size.cx, y + size.cy}, popup, {0, 0});
  int below = y;
  for (const platform::Menu::Item &item : menu.Items())
    if (item.popup) {
      platform::Menu sub(*item.popup);
      DrawOpenMenu(dc, sub, owner, x + size.cx - 4, below);
      below += platform::PopupMenuSize(sub, owner).cy + 4;
    }
}

// The client area of frame with menu drawn open at (x, y), and room on the right for the popups
// that open beside their parents, written to path.
inline void WriteFrameWithMenu(platform::Window &frame, platform::Menu &menu,
                               platform::Window &owner, int x, int y, const std::string &path) {
  const platform::Rect r = frame.GetClientRect();
  platform::MemoryDC frameDC({r.Width(), r.Height()});
  ASSERT_TRUE(platform::RenderWindow(frame, frameDC));
  platform::MemoryDC dc({r.Width() + 520, r.Height()});
  dc.FillRect({0, 0, r.Width() + 520, r.Height()}, platform::Brush{});
  dc.BitBlt({0, 0, r.Width(), r.Height()}, frameDC, {0, 0});
  DrawOpenMenu(dc, menu, owner, x, y);
  EXPECT_TRUE(dc.SavePng(path));
}

} // namespace uitest
