#include "plot/draw/drag_tracker.h"

#include "platform/controls/control.h"
#include "platform/cursor.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace platform;

// A window with one markable element, a legend-like box that can move and be resized.
class MarkWindow : public DiagWindow {
public:
  MarkWindow() : DiagWindow(nullptr, "Test") {}
  Rect box{100, 100, 200, 150};
  int hits = 0;

protected:
  bool HitElement(Point p, ElementHit &hit) override {
    if (!box.Contains(p))
      return false;
    ++hits;
    hit = {4, 0, 0, kMoveX | kMoveY | kResizeX | kResizeY};
    Tracker().Outline().BeginRect(box);
    return true;
  }
};

class DragTrackerTest : public ::testing::Test {
protected:
  void SetUp() override {
    w.SetWindowPos(0, 0, 0, 400, 300, SWP_NOZORDER);
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    w.MapPage(w.GetClientRect());
    w.SetFocus();
    uitest::Pump();
    Send(WM_MOUSEMOVE, {1, 1}); // the click that activates a window is not an action
  }
  void TearDown() override { w.Destroy(); }

  void Send(std::uint32_t msg, Point p, unsigned keys = 0) {
    ASSERT_TRUE(SendMouseInput(w, msg, p, keys));
  }
  void Drag(Point from, Point to, unsigned keys = 0) {
    Send(WM_LBUTTONDOWN, from, MK_LBUTTON | keys);
    Send(WM_MOUSEMOVE, to, MK_LBUTTON | keys);
    Send(WM_LBUTTONUP, to, keys);
  }

  drawtest::ConfigDir config;
  MarkWindow w;
};

TEST_F(DragTrackerTest, RubberBandsClicksAndEscape) {
  DragTracker &t = w.Tracker();
  EXPECT_EQ(t.GetResult(2, 2), kDragNone);
  Send(WM_LBUTTONDOWN, {10, 10}, MK_LBUTTON);
  Send(WM_MOUSEMOVE, {60, 40}, MK_LBUTTON);
  EXPECT_TRUE(t.IsDragging());
  EXPECT_EQ(OverlaySize(w), 1u);
  EXPECT_EQ(GetCursor().id, IDC_CROSS);
  Send(WM_LBUTTONUP, {60, 40});
  EXPECT_EQ(w.LastDragResult(), kDragRectangle);
  EXPECT_EQ(OverlaySize(w), 0u); // the band is erased
  EXPECT_EQ(t.State(), kBandDone);
  EXPECT_EQ(GetCapture(), nullptr);

  // 1 pixel across and 5 down: a click, the x test decides first.
  Drag({10, 10}, {11, 15});
  EXPECT_EQ(w.LastDragResult(), kDragClick);

  // Escape erases a band; the next button-up reports nothing.
  Send(WM_LBUTTONDOWN, {10, 10}, MK_LBUTTON);
  Send(WM_MOUSEMOVE, {80, 90}, MK_LBUTTON);
  ASSERT_EQ(OverlaySize(w), 1u);
  w.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(OverlaySize(w), 0u);
  EXPECT_FALSE(t.HasDC());
  Send(WM_LBUTTONUP, {80, 90});
  EXPECT_EQ(w.LastDragResult(), kDragNone);
}

TEST_F(DragTrackerTest, ShiftMovesTheBand) {
  DragTracker &t = w.Tracker();
  Send(WM_LBUTTONDOWN, {10, 10}, MK_LBUTTON);
  Send(WM_MOUSEMOVE, {30, 30}, MK_LBUTTON);
  Send(WM_MOUSEMOVE, {40, 35}, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(t.Start(), (Point{20, 15}));
  EXPECT_EQ(t.Current(), (Point{40, 35}));
  EXPECT_EQ(OverlaySize(w), 1u);
  Send(WM_LBUTTONUP, {40, 35});
  EXPECT_EQ(OverlaySize(w), 0u);
}

TEST_F(DragTrackerTest, CtrlStretchesAlongTheSpaceAxis) {
  DragTracker &t = w.Tracker();
  ASSERT_TRUE(t.Begin(w));
  t.Press({50, 50}, 0.5);
  t.Move(0, {100, 100});
  EXPECT_EQ(OverlaySize(w), 1u);
  t.Move(MK_CONTROL, {120, 100}); // depth grows by the x movement
  EXPECT_EQ(t.DepthCurrent(), 20);
  EXPECT_EQ(t.DepthStart(), 0);
  EXPECT_EQ(GetCursor().id, IDC_SIZENESW);
  EXPECT_EQ(OverlaySize(w), 2u);
  t.Move(MK_CONTROL | MK_SHIFT, {130, 100}); // both depths move: three rectangles
  EXPECT_EQ(t.DepthStart(), 10);
  EXPECT_EQ(t.DepthCurrent(), 30);
  EXPECT_EQ(OverlaySize(w), 3u);
  // Without a space axis Ctrl does nothing special.
  EXPECT_TRUE(t.Stop());
  EXPECT_EQ(OverlaySize(w), 0u);
  ASSERT_TRUE(t.Begin(w));
  t.Press({50, 50}, kNoDepthSlope);
  t.Move(MK_CONTROL, {100, 100});
  EXPECT_EQ(t.DepthCurrent(), 0);
  t.Reset();
  ClearOverlay(w);
}

TEST_F(DragTrackerTest, MarkedElementsMoveResizeAndUnmark) {
  DragTracker &t = w.Tracker();
  // Marking: the outline at rest is a frame of three focus rectangles.
  Send(WM_LBUTTONDOWN, {150, 120}, MK_LBUTTON);
  EXPECT_EQ(t.State(), kMarked | kButtonDown);
  EXPECT_EQ(OverlaySize(w), 3u);
  Send(WM_LBUTTONUP, {150, 120});
  EXPECT_EQ(w.LastDragResult(), kDragMarked);
  EXPECT_EQ(OverlaySize(w), 3u);

  // Dragging the element moves it.
  Drag({150, 120}, {170, 130});
  EXPECT_EQ(w.LastDragResult(), kDragMoved);
  EXPECT_EQ(t.Phase(), kPhaseMoving);
  EXPECT_EQ(OverlaySize(w), 0u); // the window redraws the outline after applying the move
  t.SetState(kPhaseIdle);
  t.DrawOutline();

  // Hovering at the left edge near its top end: a corner.
  Send(WM_MOUSEMOVE, {102, 104});
  EXPECT_EQ(t.EdgeHit(), kEdgeLeft | kEdgeTop);
  EXPECT_EQ(GetCursor().id, IDC_SIZENWSE);
  Send(WM_MOUSEMOVE, {150, 149});
  EXPECT_EQ(t.EdgeHit(), kEdgeBottom);
  EXPECT_EQ(GetCursor().id, IDC_SIZENS);
  Drag({150, 149}, {150, 170});
  EXPECT_EQ(w.LastDragResult(), kDragResized);
  EXPECT_EQ(t.ResizeEdges(), kEdgeBottom);
  t.SetState(kPhaseIdle);
  t.DrawOutline();

  // Pressing the marked element again and letting go removes the mark.
  Send(WM_MOUSEMOVE, {150, 120});
  Drag({150, 120}, {150, 120});
  EXPECT_EQ(w.LastDragResult(), kDragUnmarked);
  EXPECT_FALSE(t.HasDC());
  EXPECT_EQ(OverlaySize(w), 0u);
}

TEST_F(DragTrackerTest, EscapeDuringAMoveKeepsTheMark) {
  DragTracker &t = w.Tracker();
  Send(WM_LBUTTONDOWN, {150, 120}, MK_LBUTTON);
  Send(WM_MOUSEMOVE, {180, 140}, MK_LBUTTON);
  EXPECT_EQ(t.Phase(), kPhaseMoving);
  w.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(t.State(), kPhaseIdle);
  EXPECT_TRUE(t.HasDC());
  EXPECT_EQ(OverlaySize(w), 3u); // the outline at rest again
  // A press outside drops the mark and starts a band.
  Send(WM_LBUTTONDOWN, {20, 20}, MK_LBUTTON);
  EXPECT_EQ(OverlaySize(w), 0u);
  EXPECT_EQ(t.State(), kButtonDown);
  Send(WM_LBUTTONUP, {20, 20});
  EXPECT_EQ(w.LastDragResult(), kDragClick);
}

TEST_F(DragTrackerTest, ResizingStopsShortOfTheOppositeEdge) {
  DragTracker &t = w.Tracker();
  Send(WM_LBUTTONDOWN, {150, 120}, MK_LBUTTON);
  Send(WM_LBUTTONUP, {150, 120});
  Send(WM_MOUSEMOVE, {199, 125});
  ASSERT_EQ(t.EdgeHit(), kEdgeRight);
  Send(WM_LBUTTONDOWN, {199, 125}, MK_LBUTTON);
  EXPECT_EQ(t.Phase(), kPhaseResizing);
  Send(WM_MOUSEMOVE, {20, 300}, MK_LBUTTON); // far past the left edge; y does not follow
  EXPECT_EQ(t.Current(), (Point{20, 125}));
  Send(WM_LBUTTONUP, {20, 300});
  EXPECT_EQ(w.LastDragResult(), kDragResized);
  t.Reset();
  ClearOverlay(w);
}

TEST(OutlinePoints, ThinningKeepsCurvesOutlinesSmall) {
  OutlinePoints o;
  o.BeginAt({0, 0}, 2, 12000);
  EXPECT_EQ(o.MinDistance2(), 25);
  for (int i = 1; i < 12000; ++i)
    o.Add({i / 4, static_cast<int>(100 * std::sin(i * 0.37)) + (i % 7) * 40});
  EXPECT_LE(o.Count(), 5100);
  EXPECT_GT(o.MinDistance2(), 25);
  // No two kept points are closer than the distance in force.
  const auto &pts = o.Points();
  for (std::size_t i = 0; i < pts.size(); i += 37)
    for (std::size_t j = i + 1; j < pts.size(); ++j) {
      const int64_t dx = pts[i].x - pts[j].x, dy = pts[i].y - pts[j].y;
      ASSERT_GE(dx * dx + dy * dy, o.MinDistance2() / 2) << i << " " << j;
    }
  OutlinePoints big;
  big.BeginAt({5, 5}, 2, 30000);
  EXPECT_EQ(big.MinDistance2(), 12); // halved for many points
  EXPECT_EQ(big.Box(), (Rect{3, 3, 7, 7}));
  OutlinePoints rect;
  rect.BeginRect({1, 2, 3, 4});
  rect.Add({0, 0});
  EXPECT_EQ(rect.Count(), 2); // no minimum distance
}

TEST(DragTracker, ResultsWithoutAWindow) {
  DragTracker t;
  t.Press({0, 0}, kNoDepthSlope);
  t.Move(0, {5, 5}); // no DC: only the point
  EXPECT_EQ(t.Current(), (Point{5, 5}));
  t.Release();
  EXPECT_EQ(t.State(), 0u);
  EXPECT_EQ(t.GetResult(2, 2), kDragNone);
  t.SetState(kBandDone);
  EXPECT_EQ(t.GetResult(2, 2), kDragRectangle);
  EXPECT_EQ(t.GetResult(6, 2), kDragClick);
  EXPECT_EQ(t.GetResult(2, 6), kDragClick);
  t.SetState(kPhaseRefused);
  EXPECT_EQ(t.GetResult(2, 2), kDragUnmarked);
  EXPECT_FALSE(t.Stop());
  EXPECT_EQ(MakeRect({5, 1}, {2, 7}), (Rect{2, 1, 5, 7}));
}

} // namespace
