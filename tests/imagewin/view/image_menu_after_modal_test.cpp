// The image window's menus after a modal dialog: the items are as available as before it.

#include "imagewin/view/image_window_fixture.h"
#include "platform/dialog.h"
#include "platform/frame_popups.h"
#include "support/ok_dialog.h"

namespace imagewintest {
namespace {

using ImageMenuAfterModalTest = ImageWindowTest;

// Position of the item with this text in menu, -1 when missing.
int PositionOf(const Menu &menu, const std::string &text) {
  for (int p = 0; p < menu.GetItemCount(); ++p)
    if (menu.GetText(p, MF_BYPOSITION) == text)
      return p;
  return -1;
}

TEST_F(ImageMenuAfterModalTest, DarkAndBiasItemsStayAvailableAfterAModalDialog) {
  BitmapView *v = OpenWith(RampImage(40, 30));
  ASSERT_NE(v, nullptr);
  const int edit = PositionOf(frame->GetMenu(), "&Bearbeiten");
  ASSERT_GE(edit, 0);
  const int dark = PositionOf(*frame->GetMenu().GetSubMenu(edit), "&Dark und Bias");
  ASSERT_GE(dark, 0);
  auto enabled = [&] {
    std::vector<std::pair<int, bool>> states;
    for (const ShownMenuItem &item : ShowBarPopup(*frame, edit, {dark}))
      if (item.id > 0)
        states.emplace_back(item.id, item.enabled);
    CloseBarPopups(*frame);
    return states;
  };
  const auto before = enabled();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto &s) { return s.second; }));

  // A parameter dialog of the window, as computing a master dark opens.
  auto &dialog = *new platform::Dialog(v, test::OkDialogSpec()); // the view owns the object
  dialog.PostMessage(WM_COMMAND, CommandWParam(IDOK, 0), 0);
  ASSERT_EQ(dialog.Execute(), IDOK);
  uitest::Pump();
  EXPECT_EQ(enabled(), before);
}

} // namespace
} // namespace imagewintest
