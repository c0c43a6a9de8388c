// The Qt font dialog, confirmed by a timer of the test while it is open.

#include "platform/qt_prompter.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::TestWindow;

// Opens the real Qt font dialog once for each case, while a timer on the owner window tries to
// accept it on every tick, and checks that height, weight and slant come back unchanged.
TEST(QtPrompter, FontDialogConfirmedUnchangedGivesTheFontItWasOpenedWith) {
  struct Case {
    const char *face;
    int height;
    int weight;
    bool italic;
    // The face that stands in for the Windows one: Courier New comes back as Liberation Mono.
    const char *shownFace;
  };
  const Case cases[] = {
      {"MS Shell Dlg", -11, 400, false, "Liberation Sans"},
      {"Courier New", -15, 700, true, "Liberation Mono"},
      {"Times New Roman", -24, 400, false, "Liberation Serif"},
  };
  QtPrompter qt;
  TestWindow owner;
  ASSERT_TRUE(owner.Create());
  int accepted = 0;
  owner.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_TIMER && QtPrompter::AcceptOpenDialog())
      ++accepted;
    return std::nullopt;
  };
  owner.SetTimer(1, 10);
  for (const Case &c : cases) {
    FontDialogSpec spec;
    spec.font.face = c.face;
    spec.font.height = c.height;
    spec.font.weight = c.weight;
    spec.font.italic = c.italic;
    spec.flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    const auto result = qt.AskFont(&owner, spec);
    ASSERT_TRUE(result) << c.face;
    EXPECT_EQ(result->font.face, c.shownFace);
    EXPECT_EQ(result->font.height, c.height) << c.face;
    EXPECT_EQ(result->font.weight, c.weight) << c.face;
    EXPECT_EQ(result->font.italic, c.italic) << c.face;
  }
  // Only a tick that finds a dialog to accept is counted, so three cases give 3 however many ticks
  // passed.
  EXPECT_EQ(accepted, 3);
}

} // namespace
} // namespace platform
