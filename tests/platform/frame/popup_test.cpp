// The topmost popup: it holds the capture while open and closes when the application loses the
// activation, unless its own table keeps it.

#include "platform/controls/control.h"
#include "platform/frame/frame_fixture.h"
#include "platform/mouse.h"
#include "platform/popup_window.h"

namespace platform {
namespace {

using namespace test;

using PopupTest = FrameTest;

TEST_F(PopupTest, ItClosesWhenTheApplicationIsDeactivated) {
  NotifyApplicationActivation(true);
  frame->received.clear();
  auto *popup = new Recording<PopupWindow>(frame);
  EXPECT_FALSE(popup->IsOpen());
  popup->PopupAt({300, 200, 460, 320});
  ASSERT_TRUE(popup->IsOpen());
  EXPECT_EQ(GetCapture(), popup);
  EXPECT_EQ(popup->GetWindowRect().Width(), 160);

  // A click elsewhere reaches the popup, in its coordinates (outside it).
  RecordingChild *a = MakeChild("A");
  Pump();
  popup->received.clear();
  SendMouseInput(*ViewOf(a), WM_LBUTTONDOWN, {2, 2});
  ASSERT_EQ(popup->Of(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_FALSE(popup->GetClientRect().Contains(PointOfLParam(popup->Of(WM_LBUTTONDOWN)[0].lParam)));
  SendMouseInput(*ViewOf(a), WM_LBUTTONUP, {2, 2});

  NotifyApplicationActivation(false);
  ASSERT_EQ(popup->Of(WM_ACTIVATEAPP).size(), 1u);
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(frame->Of(WM_ACTIVATEAPP).size(), 1u); // the main window hears it too

  // A popup that is busy answers the message itself and stays.
  NotifyApplicationActivation(true);
  bool busy = true;
  popup->onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_ACTIVATEAPP && busy)
      return 0;
    return std::nullopt;
  };
  popup->PopupAt({300, 200, 460, 320});
  NotifyApplicationActivation(false);
  EXPECT_TRUE(popup->IsOpen());
  NotifyApplicationActivation(false); // no change: nothing is sent
  EXPECT_EQ(popup->Of(WM_ACTIVATEAPP).size(), 3u);
  popup->ClosePopup();
  EXPECT_FALSE(popup->IsOpen());
  NotifyApplicationActivation(true);
}

} // namespace
} // namespace platform
