// Hidden controls of a template (the input dialogs' spare edits, the row dialogs' check boxes)
// stay out of sight when their dialog appears, and show once the program shows them.

#include "platform/dc.h"
#include "platform/dialog.h"
#include "ui/support/ui_fixture.h"

namespace {

using namespace platform;

constexpr int kHiddenTemplate = 9340;
const ControlSpec kControls[] = {
    {ControlKind::Static, 100, "", DluRect(10, 10, 30, 20), SS_BLACKRECT | kHidden},
    {ControlKind::Static, 101, "", DluRect(60, 10, 30, 20), SS_BLACKRECT},
};

TEST(HiddenControls, StayHiddenWhenTheDialogAppears) {
  ApplicationModule().Add(DialogSpec{kHiddenTemplate, "Test", {}, {100, 40}, WS_POPUP, kControls});
  Dialog dialog(nullptr, kHiddenTemplate);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  uitest::Pump(10);
  const Rect client = dialog.GetClientRect();
  const auto centre = [&](int id) {
    const Rect r = dialog.GetControl(id)->GetWindowRect();
    const Point p = dialog.ScreenToClient({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return p;
  };
  const auto pixel = [&](int id) {
    MemoryDC dc({client.Width(), client.Height()});
    EXPECT_TRUE(RenderWindow(dialog, dc));
    return dc.GetPixel(centre(id));
  };
  EXPECT_EQ(pixel(101), Colour(0)); // black where the visible rectangle is
  EXPECT_NE(pixel(100), Colour(0));
  dialog.GetControl(100)->Show(SW_SHOW);
  uitest::Pump(10);
  EXPECT_EQ(pixel(100), Colour(0));
  dialog.Destroy(IDCANCEL);
}

} // namespace
