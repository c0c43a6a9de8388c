// The stepping keys typed on a real X server with a German layout, where Shift+'+' types '*'.
// Run: xvfb-run -a env QT_QPA_PLATFORM=xcb ui_tests --gtest_also_run_disabled_tests
//      --gtest_filter='EditKeysOnX.*'
// The test sets the layout with setxkbmap and types with xdotool (skipped without them).

#include "ui/edit/edit_test_dialog.h"

#include "ui/support/run_pumping.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace edittest;

using uitest::RunPumping;

TEST(EditKeysOnX, DISABLED_GermanPlusKeyStepsWithAndWithoutShift) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "no X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
  if (RunPumping({"setxkbmap", "de"}) != 0)
    GTEST_SKIP() << "setxkbmap not available";
  if (RunPumping({"xdotool", "version"}) != 0)
    GTEST_SKIP() << "xdotool not available";
  EditDialog dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  uitest::Pump(20);
  IntEdit &e = *dialog.intEdit;
  struct Case {
    const char *keys;
    int32_t expected; // from 50, step 1
    const char *text;
  } cases[] = {
      {"ctrl+plus", 51, "51"},
      {"ctrl+shift+plus", 60, "60"},
      {"ctrl+minus", 49, "49"},
      {"ctrl+shift+minus", 40, "40"},
      {"ctrl+KP_Add", 51, "51"},
      {"ctrl+Prior", IntEdit::kMax, "2147483647"},
      {"ctrl+Next", IntEdit::kMin, "-2147483647"},
      {"shift+Prior", 150, "150"},
      {"Up", 51, "51"},
      {"shift+plus", 0, "50*"}, // without Ctrl the key types, '*' with Shift
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    dialog.i32 = 50;
    e.Bind(&dialog.i32, IntEdit::kMin, IntEdit::kMax);
    e.SetFocus();
    e.SetSelection(2, 2);
    uitest::Pump(10);
    ASSERT_EQ(RunPumping({"xdotool", "key", "--delay", "20", c.keys}), 0);
    EXPECT_EQ(e.GetText(), c.text);
    EXPECT_EQ(e.ParseText(), c.expected);
  }
  dialog.Destroy(IDCANCEL);
  RunPumping({"setxkbmap", "us"});
}

} // namespace
