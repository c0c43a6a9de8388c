// The menu button shows the drop-down glyph: black, dark gray when disabled.

#include "ui/controls/menu_button.h"

#include "platform/dc.h"
#include "platform/paint.h"
#include "ui/colour/colour_fixture.h"
#include "ui/colour/res/colour_resources.h"

using namespace platform;

namespace {

using MenuButtonGlyph = colourtest::ColourFrameTest;

TEST_F(MenuButtonGlyph, TheTriangleShowsInTheMiddleAndGraysWhenDisabled) {
  auto *b = new MenuButton(owner, 1112);
  b->Configure("", {10, 10, 31, 31}, BS_PUSHBUTTON);
  ASSERT_TRUE(b->Create());
  auto pixelsOf = [&](Colour c) {
    InvalidateRect(*b);
    UpdateWindow(*b);
    MemoryDC dc({21, 21});
    EXPECT_TRUE(RenderWindow(*b, dc));
    std::vector<Point> at;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x)
        if (dc.GetPixel({x, y}) == c)
          at.push_back({x, y});
    return at;
  };
  // 5 + 3 + 1 pixels, the tip under the middle of the top row.
  const auto black = pixelsOf(0);
  ASSERT_EQ(black.size(), 9u);
  EXPECT_EQ(black.front(), (Point{8, 9}));
  EXPECT_EQ(black.back(), (Point{10, 11}));
  b->Enable(false);
  EXPECT_TRUE(pixelsOf(0).empty());
  EXPECT_EQ(pixelsOf(0x808080).size(), 9u);
}

} // namespace
