// Mouse messages, capture, cursors, the wheel, key state and dropped files on the frame's
// windows.

#include "platform/controls/control.h"
#include "platform/cursor.h"
#include "platform/drop.h"
#include "platform/frame/frame_fixture.h"
#include "platform/mouse.h"

namespace platform {
namespace {

using namespace test;

using InputTest = FrameTest;

TEST_F(InputTest, MouseMessagesCarryThePackedPointAndTheKeyFlags) {
  RecordingChild *a = MakeChild("A");
  RecordingView &view = *ViewOf(a);
  Pump();
  struct Case {
    std::uint32_t msg;
    Point at;
    unsigned keys;
    WParam expected;
  };
  // keys is what the test passes in, expected what must arrive: a press or double click adds its
  // own button's flag, while a release has none since the button is already up. A left press with
  // MK_SHIFT so becomes MK_LBUTTON | MK_SHIFT.
  const Case cases[] = {
      {WM_MOUSEMOVE, {5, 6}, MK_SHIFT, MK_SHIFT},
      {WM_LBUTTONDOWN, {10, 20}, MK_SHIFT, MK_LBUTTON | MK_SHIFT},
      {WM_LBUTTONUP, {11, 21}, 0, 0},
      {WM_LBUTTONDBLCLK, {12, 22}, MK_CONTROL, MK_LBUTTON | MK_CONTROL},
      {WM_RBUTTONDOWN, {30, 40}, 0, MK_RBUTTON},
      {WM_MBUTTONDOWN, {31, 41}, MK_CONTROL | MK_SHIFT, MK_MBUTTON | MK_CONTROL | MK_SHIFT},
      {WM_MBUTTONUP, {31, 41}, 0, 0},
  };
  for (const Case &c : cases) {
    view.received.clear();
    ASSERT_TRUE(SendMouseMessageInput(view, c.msg, c.at, c.keys));
    const auto got = view.Of(c.msg);
    ASSERT_EQ(got.size(), 1u) << c.msg;
    EXPECT_EQ(got[0].wParam, c.expected) << c.msg;
    EXPECT_EQ(PointOfLParam(got[0].lParam), c.at) << c.msg;
  }
  // Negative coordinates survive the packing.
  EXPECT_EQ(PointOfLParam(MakeLParam(-3, -200)), (Point{-3, -200}));
}

TEST_F(InputTest, TheCaptureTakesEveryMouseMessageAndTheKeyStateFollowsTheButtons) {
  RecordingChild *a = MakeChild("A");
  RecordingChild *b = MakeChild("B");
  // Clear of a, whose right edge is at x = 310, so that a point in b cannot also lie in a.
  b->MoveWindow({400, 10, 700, 210});
  RecordingView &va = *ViewOf(a);
  RecordingView &vb = *ViewOf(b);
  Pump();
  EXPECT_EQ(SetCapture(va), nullptr);
  EXPECT_EQ(GetCapture(), &va);
  ASSERT_TRUE(SendMouseInput(vb, WM_LBUTTONDOWN, {5, 5}));
  EXPECT_TRUE(vb.Of(WM_LBUTTONDOWN).empty());
  ASSERT_EQ(va.Of(WM_LBUTTONDOWN).size(), 1u);
  // In a's client coordinates: b's point lies to the right of a.
  const Point screen = vb.ClientToScreen({5, 5});
  // Capture redirects the message but must keep the place on the screen: the children are equally
  // large and 390 apart, so (5, 5) in b's view is (395, 5) in a's.
  EXPECT_EQ(PointOfLParam(va.Of(WM_LBUTTONDOWN)[0].lParam), va.ScreenToClient(screen));
  // The high bit of the key state means down, which makes the value negative. After the release
  // the test asks for exactly 0, so a set toggle bit would fail it too.
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  SendMouseInput(vb, WM_LBUTTONUP, {5, 5});
  EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);

  // A new holder: the old one hears of it; releasing tells the holder too.
  EXPECT_EQ(SetCapture(vb), &va);
  ASSERT_EQ(va.Of(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(va.Of(WM_CAPTURECHANGED)[0].lParam, static_cast<LParam>(vb.GetHandle()));
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(vb.Of(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(vb.Of(WM_CAPTURECHANGED)[0].lParam, 0);
  // va still holds the press it took under capture; without clearing, the count below would be 2.
  va.received.clear();
  SendMouseInput(va, WM_LBUTTONDOWN, {7, 8});
  SendMouseInput(va, WM_LBUTTONUP, {7, 8});
  EXPECT_EQ(va.Of(WM_LBUTTONDOWN).size(), 1u);
  // A holder that goes leaves no capture behind.
  SetCapture(vb);
  // The message names the child frame b, yet the holder is the view inside it, so the capture has
  // to end with a descendant's destruction too.
  Client().SendMessage(WM_MDIDESTROY, b->GetHandle());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, TheWheelCarriesItsDeltaKeysAndScreenPoint) {
  RecordingChild *a = MakeChild("A");
  RecordingView &view = *ViewOf(a);
  Pump();
  // One notch each way, two at once and a part of one. The delta is signed but travels in an
  // unsigned word: -120 is 0xFF88 there and must come back as -120.
  for (int delta : {120, -120, -240, 30}) {
    view.received.clear();
    ASSERT_TRUE(SendWheelInput(view, {20, 30}, delta, MK_CONTROL));
    const auto got = view.Of(WM_MOUSEWHEEL);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(WheelDeltaOf(got[0].wParam), delta);
    EXPECT_EQ(KeyFlagsOf(got[0].wParam), MK_CONTROL);
    // Unlike the button messages, the wheel gives its point in screen coordinates.
    EXPECT_EQ(PointOfLParam(got[0].lParam), view.ClientToScreen({20, 30}));
  }
  // Unhandled, the wheel goes on to the parent (the child frame).
  a->received.clear();
  SendWheelInput(view, {1, 1}, 120);
  EXPECT_EQ(a->Of(WM_MOUSEWHEEL).size(), 1u);
}

TEST_F(InputTest, SetCursorAsksTheWindowAndElseShowsItsClassCursor) {
  RecordingChild *a = MakeChild("A");
  RecordingView &view = *ViewOf(a);
  Pump();
  EXPECT_EQ(LoadCursor(12345).id, 0);
  SetClassCursor(view, LoadCursor(IDC_IBEAM));
  SendMouseMessageInput(view, WM_MOUSEMOVE, {3, 3});
  ASSERT_FALSE(view.Of(WM_SETCURSOR).empty());
  EXPECT_EQ(view.Of(WM_SETCURSOR)[0].wParam, view.GetHandle());
  EXPECT_EQ(LowWord(static_cast<WParam>(view.Of(WM_SETCURSOR)[0].lParam)), HTCLIENT);
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_IBEAM));
  EXPECT_FALSE(a->Of(WM_SETCURSOR).empty()); // the parent was asked as well

  view.onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_SETCURSOR)
      return std::nullopt;
    // With the nonzero answer the cursor counts as set: neither the class cursor nor the parent
    // gets a turn, which the two checks below rely on.
    SetCursor(LoadCursor(IDC_CROSS));
    return 1;
  };
  a->received.clear();
  SendMouseMessageInput(view, WM_MOUSEMOVE, {4, 4});
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_CROSS));
  EXPECT_TRUE(a->Of(WM_SETCURSOR).empty());
  EXPECT_EQ(SetCursor(LoadCursor(IDC_WAIT)), LoadCursor(IDC_CROSS));
}

TEST_F(InputTest, DroppedFilesReachTheNearestAcceptingWindowWithThePoint) {
  RecordingChild *a = MakeChild("A");
  RecordingChild *b = MakeChild("B");
  b->MoveWindow({400, 10, 700, 210});
  DragAcceptFiles(*a, true);
  DragAcceptFiles(*frame, true);
  Pump();
  std::vector<std::string> seen;
  // A start value that no drop here produces, so an unwritten point cannot pass for a result.
  Point point{-9, -9};
  bool inClient = false;
  // Both windows get a copy of this handler, and the copies write to the same locals. They stay
  // installed until TearDown, when these locals are gone, so the references may be used only
  // behind the WM_DROPFILES test.
  auto take = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_DROPFILES)
      return std::nullopt;
    const DroppedFiles *files = DroppedFilesOf(m.wParam);
    seen = files->paths;
    inClient = DragQueryPoint(m.wParam, point);
    return 0;
  };
  a->onMessage = take;
  frame->onMessage = take;
  const std::vector<std::string> paths{"/tmp/M42 Ørsted.fits", "/tmp/dark.cr2"};
  // On a's view (which does not accept files): a takes them, in its own coordinates.
  ASSERT_TRUE(DropFilesOn(*ViewOf(a), paths, {15, 25}));
  EXPECT_EQ(seen, paths);
  // The expected point goes through screen coordinates because the view need not start at a's own
  // client origin.
  EXPECT_EQ(point, a->ScreenToClient(ViewOf(a)->ClientToScreen({15, 25})));
  EXPECT_TRUE(inClient);
  // b does not accept them: the frame does.
  seen.clear();
  ASSERT_TRUE(DropFilesOn(*ViewOf(b), {"/tmp/x.qpr"}, {1, 2}));
  EXPECT_EQ(seen, std::vector<std::string>{"/tmp/x.qpr"});
  EXPECT_EQ(point, frame->ScreenToClient(ViewOf(b)->ClientToScreen({1, 2})));
  // Switched off, the drop goes up again; with nobody accepting, nothing takes it.
  DragAcceptFiles(*a, false);
  EXPECT_FALSE(AcceptsFiles(*a));
  DragAcceptFiles(*frame, false);
  EXPECT_FALSE(DropFilesOn(*ViewOf(a), paths, {1, 1}));
}

} // namespace
} // namespace platform
