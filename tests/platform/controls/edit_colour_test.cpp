// An edit asks its parent for its text colour (WM_CTLCOLOREDIT) before it paints.

#include "platform/application.h"
#include "platform/controls/edit.h"
#include "platform/dc.h"
#include "platform/paint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// Stands in for a parent that colours its edits: it notes the handle of each edit that asks and
// sets the text colour only if one is given.
class ColouringParent : public Window {
public:
  using Window::Window;
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_CTLCOLOREDIT) {
      asked.push_back(static_cast<Handle>(m.lParam));
      if (colour)
        reinterpret_cast<DeviceContext *>(m.wParam)->SetTextColor(*colour);
      return 0;
    }
    return Window::Respond(m);
  }
  std::optional<Colour> colour;
  std::vector<Handle> asked;
};

int ReddishPixels(Window &w) {
  // Forces a fresh paint, so the edit asks its parent again and a colour changed since the last
  // call takes effect.
  InvalidateRect(w);
  UpdateWindow(w);
  const Rect r = w.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  EXPECT_TRUE(RenderWindow(w, dc));
  int n = 0;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      const Colour p = dc.GetPixel({x, y});
      // The comparison adds 0 or 1. The margins also count blended edges of red glyphs, while
      // black, white and gray fail.
      n += RedOf(p) > 180 && GreenOf(p) < 90 && BlueOf(p) < 90;
    }
  return n;
}

TEST(EditColour, TheParentsTextColourIsTheTextsColour) {
  ColouringParent parent;
  parent.MoveWindow({100, 100, 300, 160});
  // Made before the parent's window exists, the edit is created along with it.
  auto *edit = new Edit(&parent, 5, "Rot 123", {5, 5, 150, 30}, WS_BORDER);
  ASSERT_TRUE(parent.Create());
  parent.Show(SW_SHOW);
  Application::Current()->PumpWaitingMessages();

  EXPECT_EQ(ReddishPixels(*edit), 0);
  ASSERT_FALSE(parent.asked.empty());
  EXPECT_EQ(parent.asked.back(), edit->GetHandle());

  parent.colour = MakeColour(255, 0, 0);
  // A small lower bound instead of an exact count, which would depend on the font.
  EXPECT_GT(ReddishPixels(*edit), 5);
  // A disabled edit keeps the style's gray.
  edit->Enable(false);
  EXPECT_EQ(ReddishPixels(*edit), 0);
  edit->Enable(true);
  // Back to the plain colour when the parent leaves it.
  parent.colour.reset();
  EXPECT_EQ(ReddishPixels(*edit), 0);
  parent.Destroy();
}

} // namespace
} // namespace platform
