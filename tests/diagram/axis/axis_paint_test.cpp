/*
 * Paints axes into a recording metafile and checks the lines, polygons and texts that come out,
 * together with the boxes the axis keeps for its marks and title. The fixture links window,
 * diagram and axis and sets a mark in the record stream; its helpers read just the records after
 * that mark. A test changes the axis or diagram, paints, and compares device coordinates, calling
 * Restart between two paints so that the earlier output is not counted again. The last tests call
 * the layout and label methods directly.
 */
#include "diagram/axis/axis.h"

#include "diagram/diagram.h"
#include "diagram/labels/tick_labels.h"
#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace platform;

struct Segment {
  Point a, b;
  // The larger of the two extents: exact for horizontal and vertical lines, too short for slanted
  // ones.
  int Length() const { return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)); }
};

class AxisPaint : public ::testing::Test {
protected:
  void SetUp() override {
    // The pass has to begin first, since the aspect is read from the window afterwards.
    ASSERT_TRUE(drawtest::BeginPass(w, dc, 1000, 1000));
    d.window = &w;
    d.aspect = w.Aspect();
    d.SetFontSize(1, 10);
    axis.Init(&d);
    axis.diagram = &d;
    axis.minorCount = 0;
    axis.marks = 0x0001; // ticks in direction 0, no labels
    // The X axis runs from 0.2 to 0.8 at height 0.3. With the default range 0 to 1 and step 0.2
    // its six ticks stand at 0.2, 0.32, 0.44, 0.56, 0.68 and 0.8, the places the tests probe.
    axis.SetLayout(2 * 4096 + 0, 0.6, 0, 0);
    axis.originX = 0.2, axis.originY = 0.3;
    axis.gridExtent[0] = 0.4;
    // The grid lines rise at a right angle to the axis, 0.4 high.
    axis.gridAngle[0] = std::numbers::pi / 2;
    axis.side = -1;
    Restart();
  }
  void TearDown() override {
    // Detaches the diagram from the window before the pass is closed.
    d.window = nullptr;
    drawtest::EndPass(w);
  }

  void Restart() {
    // Flushing before counting puts pending output ahead of the mark; otherwise it would turn up
    // in the next check.
    w.Flush();
    mark_ = dc.GetMetafile().Records().size();
  }

  std::vector<MetaRecord> Records() {
    w.Flush();
    // Held in a local so that both iterators below belong to the same record list.
    const Metafile m = dc.GetMetafile();
    return {m.Records().begin() + static_cast<std::ptrdiff_t>(mark_), m.Records().end()};
  }

  // Rebuilds the line pieces from the records by tracking the current point. A polyline of three
  // points (six values) gives two pieces and leaves the current point alone. Polygons are left
  // out, so an arrow head adds no segments.
  std::vector<Segment> Segments() {
    std::vector<Segment> out;
    Point cur{};
    for (const MetaRecord &r : Records()) {
      if (r.op == MetaOp::MoveTo) {
        cur = {r.v[0], r.v[1]};
      } else if (r.op == MetaOp::LineTo) {
        out.push_back({cur, {r.v[0], r.v[1]}});
        cur = out.back().b;
      } else if (r.op == MetaOp::Polyline) {
        for (size_t i = 2; i + 1 < r.v.size(); i += 2)
          out.push_back({{r.v[i - 2], r.v[i - 1]}, {r.v[i], r.v[i + 1]}});
      }
    }
    return out;
  }

  int Count(MetaOp op) {
    int n = 0;
    for (const MetaRecord &r : Records())
      n += r.op == op;
    return n;
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const MetaRecord &r : Records())
      if (r.op == MetaOp::TextOut)
        out.push_back(r.text);
    return out;
  }

  // Page coordinates run upwards from 0 to 1; the result is in device pixels, which run downwards.
  Point Device(double x, double y) {
    Point p;
    EXPECT_TRUE(w.PageToDevice(x, y, p));
    return p;
  }

  // Vertical segments at device x (tick marks and grid lines of an X axis).
  int VerticalAt(int x) {
    // The x values must match exactly. The axis line itself is horizontal and never counts.
    int n = 0;
    for (const Segment &s : Segments())
      n += s.a.x == x && s.b.x == x && s.a.y != s.b.y;
    return n;
  }

  // Members are destroyed in reverse order, so the axis goes before the diagram and window it
  // points to.
  DiagWindow w{nullptr, "Test"};
  MetafileDC dc{{1000, 1000}};
  Diagram d{Diag2D};
  Axis axis;
  size_t mark_ = 0;
};

TEST_F(AxisPaint, AnUndividedAxisWithoutLineDrawsNothing) {
  axis.type = AXIS_UNDIVIDED;
  axis.lineFlags = AxisNoLine;
  // A stale box: Paint has to collapse it even when it draws nothing, or the old area would
  // remain.
  axis.markBox = {1, 2, 3, 4};
  axis.SetTitle("Titel");
  EXPECT_FALSE(axis.Paint(0, false));
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(axis.markBox.right - axis.markBox.left, 0);
  EXPECT_EQ(axis.titleBox.top - axis.titleBox.bottom, 0);
}

TEST_F(AxisPaint, EndGapShortensTheLineAndTheArrowLeavesOutTheEndTick) {
  axis.lineFlags = AxisEndMark;
  axis.endGap = 0.1;
  // An arrow size is set, yet no polygon may appear while the end mark is on.
  d.axisArrowSize = 100;
  ASSERT_TRUE(axis.Paint(0, false));
  auto segs = Segments();
  ASSERT_FALSE(segs.empty());
  // A gap of 0.1 takes a tenth off the length: the line ends at 0.2 + 0.54 = 0.74, so the tick at
  // 0.68 still lies on it and the one at 0.8 does not.
  const Point end = Device(0.2 + 0.9 * 0.6, 0.3);
  EXPECT_TRUE(std::any_of(segs.begin(), segs.end(),
                          [&](const Segment &s) { return s.a == Device(0.2, 0.3) && s.b == end; }));
  EXPECT_EQ(Count(MetaOp::Polygon), 0);
  EXPECT_EQ(VerticalAt(Device(0.8, 0.3).x), 0); // beyond the end mark

  Restart();
  axis.lineFlags = 0;
  axis.endGap = 0;
  ASSERT_TRUE(axis.Paint(0, false));
  EXPECT_EQ(Count(MetaOp::Polygon), 1); // the arrow head
  // The arrow head occupies the end of the axis, so the last tick is left out; the one before it
  // stays.
  EXPECT_EQ(VerticalAt(Device(0.8, 0.3).x), 0);
  EXPECT_EQ(VerticalAt(Device(0.68, 0.3).x), 1);

  Restart();
  d.axisArrowSize = 0;
  ASSERT_TRUE(axis.Paint(0, false));
  EXPECT_EQ(Count(MetaOp::Polygon), 0);
  // Without an arrow the end tick comes back, which shows that the arrow alone suppressed it.
  EXPECT_EQ(VerticalAt(Device(0.8, 0.3).x), 1);
  // The mark box reaches half the hit tolerance beyond the line.
  EXPECT_LT(axis.markBox.left, 0.2);
  EXPECT_GT(axis.markBox.right, 0.8);
  EXPECT_GT(axis.markBox.top, 0.3);
}

TEST_F(AxisPaint, DashedAndDottedLinesAreCentred) {
  // DrawDashedLine is called without Paint here, so the test sets the direction itself.
  axis.SetDirection(0);
  // The line is 500 pixels long. In the second case 62.5 + 125 + 125 + 125 + 62.5 = 500, where the
  // second and fourth parts are gaps; the halves explain the tolerance of one pixel.
  const struct {
    double segment;
    std::vector<int> lengths;
  } cases[] = {
      {1, {500}}, {0.25, {62, 125, 62}}, // half a dash, gap, dash, gap, half a dash
  };
  for (const auto &c : cases) {
    Restart();
    axis.DrawDashedLine(0.25, 0.5, 0.5, c.segment);
    std::vector<int> lengths;
    for (const Segment &s : Segments())
      lengths.push_back(s.Length());
    ASSERT_EQ(lengths.size(), c.lengths.size()) << c.segment;
    for (size_t i = 0; i < lengths.size(); ++i)
      EXPECT_NEAR(lengths[i], c.lengths[i], 1) << c.segment << " piece " << i;
  }
  Restart();
  // A negative segment selects dots in place of dashes, here a hundredth of the line apart, which
  // is 5 pixels.
  axis.DrawDashedLine(0.25, 0.5, 0.5, -0.01);
  const auto dots = Segments();
  // Half a step, 99 steps of a hundredth, half a step: 101 dots.
  ASSERT_EQ(dots.size(), 101u);
  // Starts at 2 because dots 0 and 1 are just half a step apart.
  for (size_t i = 2; i + 1 < dots.size(); ++i)
    EXPECT_NEAR(dots[i].a.x - dots[i - 1].a.x, Device(0.255, 0).x - Device(0.25, 0).x, 1);
  EXPECT_LE(dots[0].Length(), 2);
}

TEST_F(AxisPaint, GridLinesCrossTheDataArea) {
  axis.grid0 = 1;
  ASSERT_TRUE(axis.Paint(0, false));
  // Six ticks and six grid lines, each grid line 0.4 high.
  const int x = Device(0.44, 0.3).x;
  EXPECT_EQ(VerticalAt(x), 2);
  // A tick and a grid line share this x; the longer of the two is the grid line.
  int longest = 0;
  for (const Segment &s : Segments())
    if (s.a.x == x)
      longest = std::max(longest, s.Length());
  EXPECT_NEAR(longest, Device(0, 0.3).y - Device(0, 0.7).y, 1);
}

TEST_F(AxisPaint, TitleAtTheEndOrCentred) {
  axis.SetTitle("Zeit");
  d.axisTitlesCentred = 0;
  ASSERT_TRUE(axis.Paint(0, false));
  const double width = d.TextWidth("Zeit");
  // The title ends flush with the axis end at 0.2 + 0.6 = 0.8 and extends to the left by its text
  // width.
  EXPECT_NEAR(axis.titleBox.right, 0.8, 0.002);
  EXPECT_NEAR(axis.titleBox.left, 0.8 - width, 0.002);
  EXPECT_LT(axis.titleBox.top, 0.3);

  Restart();
  d.axisTitlesCentred = 1;
  ASSERT_TRUE(axis.Paint(0, false));
  // The middle of the axis: 0.2 + 0.3 = 0.5.
  EXPECT_NEAR((axis.titleBox.left + axis.titleBox.right) / 2, 0.5, 0.002);
}

TEST_F(AxisPaint, LabelsAreRichTextsBelowTheAxis) {
  axis.marks = 0x0011; // ticks and labels in direction 0
  ASSERT_TRUE(axis.Paint(0, false));
  const auto texts = Texts();
  // Zero is written bare, values below one lose their leading zero, and 1.00 keeps its digit.
  EXPECT_EQ(texts, (std::vector<std::string>{"0", ".20", ".40", ".60", ".80", "1.00"}));
  // The mark box takes in the labels too, so it reaches more than a line height below the axis.
  EXPECT_LT(axis.markBox.bottom, 0.3 - d.lineHeight);
}

TEST_F(AxisPaint, BreakMarkInterruptsTheLine) {
  axis.lineFlags = AxisBreakMark;
  axis.endGap = 0.2;
  // Without ticks the recorded segments are the line and the break alone, which makes the count
  // below exact.
  axis.marks = 0;
  ASSERT_TRUE(axis.Paint(0, false));
  const auto segs = Segments();
  // Line to the break, two strokes, the rest of the line.
  ASSERT_EQ(segs.size(), 4u);
  // The gap places the break: 0.2 + 0.8 * 0.6 = 0.68. Unlike with an end mark, the line goes on to
  // 0.8 behind it.
  EXPECT_EQ(segs[0].b, Device(0.2 + 0.8 * 0.6, 0.3));
  EXPECT_EQ(segs[3].b, Device(0.8, 0.3));
  EXPECT_NE(segs[1].a.y, segs[1].b.y);
}

TEST_F(AxisPaint, ZeroLengthAndNonFiniteRangesPaintNothing) {
  axis.length = 1e-9;
  axis.markBox = {1, 2, 3, 4};
  EXPECT_FALSE(axis.Paint(0, false));
  EXPECT_EQ(axis.markBox.left, 0);
  // Restored so that the range is the sole reason for the refusals that follow.
  axis.length = 0.6;
  axis.max = std::nan("");
  EXPECT_FALSE(axis.Paint(0, false));
  axis.max = INFINITY;
  EXPECT_FALSE(axis.Paint(0, false));
  EXPECT_TRUE(Records().empty());
}

TEST_F(AxisPaint, ThreeDimensionalPasses) {
  axis.diagramType = 3;
  axis.grid0 = 1;
  axis.pos0 = 1, axis.pos1 = 0; // an X axis at the back for a positive depth slope
  d.depthDX = 0.1, d.depthDY = 0.1;
  ASSERT_TRUE(axis.IsAtBack());
  // Pass -1 paints what lies behind the data and pass 1 what lies in front. The result tells
  // whether the axis took part in that pass, so an axis lying wholly on one side returns true just
  // once.
  EXPECT_TRUE(axis.Paint(-1, false));
  EXPECT_EQ(VerticalAt(Device(0.44, 0.3).x), 2); // tick and grid line
  Restart();
  EXPECT_FALSE(axis.Paint(1, false));
  EXPECT_TRUE(Segments().empty()); // its grid lies behind too

  // An axis in front with its grid in front: nothing in pass -1, everything in pass 1.
  axis.pos1 = 1;
  ASSERT_FALSE(axis.IsAtBack());
  ASSERT_TRUE(axis.IsGridInFront(0));
  Restart();
  EXPECT_FALSE(axis.Paint(-1, false));
  EXPECT_TRUE(Segments().empty());
  Restart();
  EXPECT_TRUE(axis.Paint(1, false));
  EXPECT_EQ(VerticalAt(Device(0.44, 0.3).x), 2);
}

TEST_F(AxisPaint, GridDirectionPlacesTheAxis) {
  Axis y;
  y.Init(&d);
  y.diagram = &d;
  // The low part of the layout word is the axis id, so 2 * 4096 + 1 is the Y axis of a 2-D
  // diagram.
  y.SetLayout(2 * 4096 + 1, 0.5, std::numbers::pi / 2, std::numbers::pi / 2);
  y.pos0 = 1;
  d.x = 0.15, d.y = 0.1;
  axis.length = 0.7;
  y.SetGridDirection(&axis, 0);
  EXPECT_DOUBLE_EQ(y.gridExtent[0], 0.7);
  // The crossing axis supplies the width: 0.15 + 1 * 0.7 = 0.85, the right edge of the data area.
  EXPECT_DOUBLE_EQ(y.originX, 0.85);
  EXPECT_DOUBLE_EQ(y.originY, 0.1);
  EXPECT_EQ(y.side, 1);
  // Without a crossing axis the extent falls back to the axis's own length of 0.5, and the grid
  // stands at a right angle to it: 90 - 90 = 0 degrees.
  y.SetGridDirection(nullptr, 0);
  EXPECT_DOUBLE_EQ(y.gridExtent[0], 0.5);
  EXPECT_NEAR(y.gridAngle[0], 0, 1e-12);
  // Tick lengths point into the data area: negative at the low side.
  y.pos0 = 0;
  EXPECT_LT(y.TickLength(0), 0);
  y.pos0 = 1;
  EXPECT_NEAR(y.TickLength(0), d.charWidth * d.tickSize, 1e-12);
}

} // namespace

TEST_F(AxisPaint, LabelsOutsideTheAxisLoseTheirLabelledFlag) {
  axis.marks = 0x0011;
  LabelContext list;
  // Positions -0.5 and 1.5 lie outside the range 0 to 1. DrawLabels writes to the list as well: it
  // clears the labelled flag of such ticks, and later searches for labelled ticks depend on that.
  list.axis = &axis;
  list.Reset(3);
  list.Push(-0.5, true, false);
  list.Push(0.5, true, false);
  list.Push(1.5, true, false);
  list.decimals = 2;
  list.dropLeadingZero = 1;
  axis.DrawLabels(list);
  EXPECT_EQ(Texts(), std::vector<std::string>{".50"});
  // A search from -1 starts at the front; it skips tick 0, whose flag is gone, and finds tick 1.
  // After that there is none left, which gives -1.
  EXPECT_EQ(list.NextTick(-1, true), 1);
  EXPECT_EQ(list.NextTick(1, true), -1);

  // Under the start and end marks the ticks beyond the ends stay labelled and are drawn.
  axis.lineFlags = AxisStartMark | AxisEndMark;
  LabelContext marked;
  marked.axis = &axis;
  marked.Reset(2);
  marked.Push(-0.5, true, false);
  marked.Push(1.5, true, false);
  marked.decimals = 2;
  Restart();
  axis.DrawLabels(marked);
  EXPECT_EQ(Texts().size(), 2u);
  // Tick 1 kept its flag, so a search from tick 0 still finds it.
  EXPECT_EQ(marked.NextTick(0, true), 1);
}
