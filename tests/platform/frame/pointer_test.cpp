// Cursors made from a module's images, and the program's window under a screen point.

#include "platform/controls/control.h"
#include "platform/cursor.h"
#include "platform/frame/frame_fixture.h"
#include "platform/mouse.h"

#include <vector>

namespace platform {
namespace {

using namespace test;

using PointerTest = FrameTest;

TEST_F(PointerTest, ResourceCursorsAreMadeOnceAndShownLikeStandardOnes) {
  static const std::vector<std::uint32_t> pixels(16 * 16, 0xFF000000u);
  ResourceModule module;
  module.AddCursor(CursorSpec{432, {16, 16}, pixels, {3, 2}});
  module.AddCursor(CursorSpec{448, {16, 16}, std::span(pixels).first(10), {0, 0}}); // damaged
  const Cursor drag = LoadCursor(module, 432);
  EXPECT_GE(drag.id, kResourceCursorBase);
  EXPECT_EQ(LoadCursor(module, 432), drag); // made once
  EXPECT_EQ(LoadCursor(module, 448).id, 0);
  EXPECT_EQ(LoadCursor(module, 464).id, 0);
  ResourceModule other;
  other.AddCursor(CursorSpec{432, {16, 16}, pixels, {0, 0}});
  EXPECT_NE(LoadCursor(other, 432), drag); // another module's cursor 432

  RecordingChild *a = MakeChild("A");
  RecordingView &view = *ViewOf(a);
  Pump();
  SetClassCursor(view, drag);
  SendMouseMessageInput(view, WM_MOUSEMOVE, {3, 3});
  EXPECT_EQ(GetCursor(), drag);
  EXPECT_EQ(SetCursor(LoadCursor(IDC_NO)), drag);
}

TEST_F(PointerTest, TheWindowUnderAScreenPointIsTheInnermostOfTheProgram) {
  RecordingChild *a = MakeChild("A");
  RecordingView &view = *ViewOf(a);
  Pump();
  const Rect r = view.GetClientRect();
  const Point inside = view.ClientToScreen({r.Width() / 2, r.Height() / 2});
  EXPECT_EQ(WindowFromPoint(inside), &view);
  // Beyond the frame on the screen: no window of the program.
  const Rect frameRect = frame->GetWindowRect();
  EXPECT_EQ(WindowFromPoint({frameRect.right + 40, frameRect.top + 10}), nullptr);
  EXPECT_EQ(WindowFromPoint({-5000, -5000}), nullptr);
}

} // namespace
} // namespace platform
