/*
 * Covers the services through which a Diagram draws on and queries the DiagWindow it points to.
 * Without a window they return defaults or do nothing; with one, each call shows up in the
 * window's state or in the metafile of the pass. The later tests go the other way: the window
 * takes the mouse point from its DragTracker, turns it into fractions of the current diagram's
 * data area and then into axis values. The results appear as status text sent to the main window,
 * as a list of numbers, or as an axis range.
 */
#include "diagram/diagram.h"

#include "diagram/axis/axis.h"
#include "diagram/axis/axis_group.h"
#include "platform/application.h"
#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/drag_tracker.h"
#include "plot/draw/support/draw_fixture.h"
#include "support/test_window.h"
#include "ui/shell/shell_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace platform;
using drawtest::Count;
using drawtest::Of;

TEST(DiagramServices, WithoutAWindowTheGuardedOnesAnswerDefaults) {
  Diagram d(Diag2D);
  ASSERT_EQ(d.window, nullptr);
  EXPECT_EQ(d.PaletteColor(1), -5);
  EXPECT_EQ(d.Palette(), nullptr);
  EXPECT_EQ(d.WindowAspect(), 1.0);
  EXPECT_EQ(d.GetMetric(2), 0);
  EXPECT_EQ(d.NotifyWindow(6), 0);
  // The others do nothing rather than crash.
  d.MoveTo(0.1, 0.1);
  d.LineTo(0.5, 0.5);
  d.DrawText("x");
  d.MarkWindowChanged();
  EXPECT_EQ(d.TextWidth("abc"), 0);
}

TEST(DiagramServices, ForwardToTheWindowOfThePass) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({200, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 200, 100));
  Diagram d(Diag2D);
  d.window = &w;
  // The diagram keeps its own copy of the aspect, so it has to be brought in line with the window
  // by hand.
  d.aspect = w.Aspect();
  d.SetPenPaletteColor(2);
  EXPECT_EQ(w.PenColor(), 0x0000FF);
  EXPECT_EQ(d.PaletteColor(3), 0x00FF00);
  EXPECT_EQ(d.Palette(), &w.Palette());
  EXPECT_DOUBLE_EQ(d.WindowAspect(), w.Aspect());
  d.MoveTo(0.1, 0.1);
  d.LineTo(0.2, 0.1);
  d.LineBy(0.1, 0.1);
  // Moving without drawing ends the polyline, so the next line becomes a record of its own,
  // starting at (0.4, 0.2).
  d.MoveBy(0.1, 0);
  d.LineBy(0, -0.1);
  d.BrushFromPen();
  EXPECT_EQ(w.BrushColor(), 0x0000FF);
  d.FillPageRect({0.5, 0.5, 0.6, 0.6});
  const double box[6] = {0.7, 0.1, 0.05, 0.02, 0.02, 0.4};
  d.DrawBar3D(box, 0, true);
  const int32_t shape[3] = {4, 45, 90};
  d.DrawSymbol(shape, 0.02, 0.04, 0.9, 0.9, false);
  const double tri[] = {0.1, 0.5, 0.2, 0.7, 0.3, 0.5};
  d.DrawPolygon(tri, 3, true);
  d.SetFontSize(1.0, 12);
  EXPECT_GT(d.emHeight, 0);
  EXPECT_GE(d.lineHeight, d.emHeight);
  EXPECT_GT(d.charWidth, 0);
  // The angle is rounded to tenths of a degree: 0.04 radians are 2.29 degrees, and 2.3 degrees are
  // 0.0401426.
  EXPECT_NEAR(d.SetTextAngle(0.04), 0.0401426, 1e-7);
  EXPECT_DOUBLE_EQ(d.textAngle, w.TextAngle());
  EXPECT_EQ(d.SetFontStyle(2, 1), 0u);
  EXPECT_EQ(d.SetCharset(2), 1);
  d.SetTextStart(0.1, 0.9);
  d.DrawText("Titel");
  EXPECT_GT(d.TextWidth("Titel"), 0);
  // Switching output off turns the diagram to measuring and stops the window's line output as
  // well.
  d.SetOutput(false);
  EXPECT_TRUE(d.measuringOnly);
  EXPECT_EQ(w.LineOutput(), 0);
  d.SetOutput(true);
  drawtest::EndPass(w);
  const Metafile m = dc.GetMetafile();
  const auto lines = Of(m, MetaOp::Polyline);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].v, (std::vector<int>{20, 90, 40, 90, 60, 80}));
  EXPECT_EQ(lines[1].v, (std::vector<int>{80, 80, 80, 90}));
  EXPECT_EQ(Count(m, MetaOp::FillRect), 1);
  EXPECT_EQ(Count(m, MetaOp::Polygon), 2);
  EXPECT_EQ(Count(m, MetaOp::TextOut), 1);
}

TEST(DiagramServices, LineWidthsFollowTheLineSpacing) {
  DiagWindow w(nullptr, "Test");
  MemoryDC dc({300, 200});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 300, 200));
  Diagram d(Diag2D);
  d.window = &w;
  d.aspect = w.Aspect();
  d.lineHeight = 0.05;
  d.SetLineWidth(0); // the minimum of one device unit
  EXPECT_EQ(w.PenWidth(), 1);
  d.SetLineWidth(400); // 0.05 * 400 / 2000 / sqrt(a) page heights, times sqrt(a) * 200
  // The aspect cancels out: 0.05 * 400 / 2000 = 0.01 page heights, times 200 pixels gives 2. A
  // width of 1000 gives 5 in the same way.
  EXPECT_EQ(w.PenWidth(), 2);
  d.SetLineWidth(1000);
  EXPECT_EQ(w.PenWidth(), 5);
  drawtest::EndPass(w);
}

TEST(DiagramServices, NotificationsReachTheWindow) {
  drawtest::ConfigDir config;
  DiagWindow w(nullptr, "Test");
  Diagram d(Diag2D);
  d.window = &w;
  EXPECT_EQ(d.NotifyWindow(9), 1);
  EXPECT_TRUE(w.Changed());
  // Both flags are cleared first, so that MarkWindowChanged must set each of them itself.
  w.SetChanged(false);
  w.SetFullRedraw(false);
  d.MarkWindowChanged();
  EXPECT_TRUE(w.Changed());
  EXPECT_TRUE(w.FullRedraw());
}

// Sets up a 2-D diagram whose data area covers 0.2 to 0.7 of the page in both directions, with
// axes of 0 to 100 and -1 to 1, and a main window that catches the status text.
class CoordinateWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // The text is copied into a string at once, so the checks do not depend on the sender's
    // buffer.
    main.onMessage = [this](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg == WM_STATUS_TEXT && m.wParam == 4)
        status = reinterpret_cast<const char *>(m.lParam);
      return std::nullopt;
    };
    Application::Current()->SetMainWindow(&main);
    d.x = 0.2;
    d.y = 0.2;
    d.width = 0.5;
    d.effHeight = 0.5;
    for (int k = 0; k < 2; ++k) {
      AxisSpecRange spec;
      spec.Init(k, 0);
      ASSERT_NE(d.AddAxisCopy(spec), nullptr);
    }
    d.GetAxis(0, 0)->SetRange(0, 100, 0);
    d.GetAxis(1, 0)->SetRange(-1, 1, 0);
    d.layoutDirty = false;
    // With 1000 by 1000 pixels a device coordinate reads as thousandths of the page, y counted
    // from the top.
    w.MapPage({0, 0, 1000, 1000});
    w.SetCurrentDiagram(&d);
  }
  // Runs while the main window member still exists, so the application is not left with a dangling
  // pointer.
  void TearDown() override { Application::Current()->SetMainWindow(nullptr); }

  drawtest::ConfigDir config;
  test::TestWindow main;
  std::string status;
  Diagram d{Diag2D};
  // Declared after the diagram it points to, so the window is destroyed first.
  DiagWindow w{nullptr, "Test"};
};

TEST_F(CoordinateWindow, ShowsAxisValuesAndPublishesTheMouseState) {
  w.Tracker().Move(0, {450, 550}); // no action: only the point; page (0.45, 0.45)
  w.ShowCoordinates(0, 3);
  // (0.45 - 0.2) / 0.5 = 0.5 of the data area, which is 50 on the first axis and 0 on the second.
  EXPECT_EQ(status, "50 : 0");
  const std::vector<double> &r = w.LastMouseState();
  ASSERT_EQ(r.size(), 17u);
  EXPECT_EQ(r[0], 5);
  EXPECT_EQ(r[2], 17);
  EXPECT_EQ(r[4], 12);
  EXPECT_EQ(r[5], 2);
  EXPECT_NEAR(r[6], 0.5, 1e-12);
  EXPECT_NEAR(r[7], 0.5, 1e-12);
  EXPECT_NEAR(r[9], 50, 1e-9);
  EXPECT_NEAR(r[10], 0, 1e-9);
  // The second argument of ShowCoordinates is passed on in this entry.
  EXPECT_EQ(r[12], 3);
  // Shift: the fractions of the data area; Shift and Ctrl: the page point.
  w.ShowCoordinates(MK_SHIFT, 0);
  EXPECT_EQ(status, "0.5 : 0.5");
  EXPECT_EQ(w.LastMouseState()[5], 2 + 0x10);
  w.ShowCoordinates(MK_SHIFT | MK_CONTROL, -1);
  EXPECT_EQ(status, "0.45 : 0.45");
  EXPECT_EQ(w.LastMouseState()[2], 33);
  // Outside the data area nothing is shown.
  w.Tracker().Move(0, {100, 900});
  w.ShowCoordinates(0, 0);
  EXPECT_EQ(status, "");
  // The entry starts from the 2 of a flat diagram; 0x40 is added for a point outside the data
  // area, as 0x10 was for fractions.
  EXPECT_EQ(w.LastMouseState()[5], 2 + 0x40);
}

TEST_F(CoordinateWindow, ThreeDimensionalDiagramsShowTheirVerticalAxisThird) {
  Diagram d3(Diag3D);
  for (int k = 0; k < 3; ++k) {
    AxisSpecRange spec;
    spec.Init(k, 0);
    ASSERT_NE(d3.AddAxisCopy(spec), nullptr);
  }
  d3.GetAxis(0, 0)->SetRange(0, 100, 0);
  // The vertical position is read on axis 2, so half the height gives 5. The axis in between has
  // no mouse value and shows 0.
  d3.GetAxis(2, 0)->SetRange(0, 10, 0);
  d3.x = d3.y = 0.2;
  d3.width = d3.effHeight = 0.5;
  d3.layoutDirty = false;
  w.SetCurrentDiagram(&d3);
  w.Tracker().Move(0, {450, 550});
  w.ShowCoordinates(0, 0);
  EXPECT_EQ(status, "50 : 0 : 5");
  EXPECT_EQ(w.LastMouseState()[5], 3);
  EXPECT_NEAR(w.LastMouseState()[9], 50, 1e-9);
  EXPECT_EQ(w.LastMouseState()[10], 0);
  EXPECT_NEAR(w.LastMouseState()[11], 5, 1e-9);
  // The local diagram ends with this test while the window lives on, so the window goes back to
  // the fixture's diagram.
  w.SetCurrentDiagram(&d);
}

TEST_F(CoordinateWindow, TheTrackersRangeOnAnAxis) {
  DragTracker &t = w.Tracker();
  t.Press({300, 800}, kNoDepthSlope); // page (0.3, 0.2) .. (0.6, 0.7)
  t.Move(0, {600, 300});
  double low = 0, high = 0;
  ASSERT_TRUE(w.TrackerRangeOnAxis(0, low, high));
  // (0.3 - 0.2) / 0.5 = 0.2 and (0.6 - 0.2) / 0.5 = 0.8 of an axis from 0 to 100.
  EXPECT_NEAR(low, 20, 1e-9);
  EXPECT_NEAR(high, 80, 1e-9);
  ASSERT_TRUE(w.TrackerRangeOnAxis(1, low, high));
  EXPECT_NEAR(low, -1, 1e-9);
  EXPECT_NEAR(high, 1, 1e-9);
  EXPECT_FALSE(w.TrackerRangeOnAxis(2, low, high)); // no Z axis in 2-D
  EXPECT_TRUE(w.RubberBandHitsDiagram(d));
  t.Move(0, {300, 850});
  EXPECT_FALSE(w.TrackerRangeOnAxis(0, low, high)); // equal ends: no range
  // This band ends at 0.15 in both directions, short of the data area that begins at 0.2.
  t.Press({50, 950}, kNoDepthSlope);
  t.Move(0, {150, 850});
  EXPECT_FALSE(w.RubberBandHitsDiagram(d));
}

} // namespace
