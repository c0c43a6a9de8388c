/*
 * Draws symbols, bars and texts through DiagWindow and checks the result in device units, either
 * as calls recorded by a MetafileDC or as pixels of a MemoryDC. Output happens between BeginPass,
 * which sets the context and maps the page, and EndPass, which releases the objects and detaches
 * the context. Page coordinates run from 0 to 1 with y upwards, while device y runs downwards, so
 * expected y values are mirrored.
 */
#include "plot/draw/diag_window.h"

#include "platform/metafile.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace platform;
using drawtest::Count;
using drawtest::Of;

// Device points as a flat x, y list, the layout of the recorded calls. They come from the window's
// own mapping, so expectations share its rounding; the page must be mapped before the call.
std::vector<int> PointsOf(DiagWindow &w, std::initializer_list<std::pair<double, double>> page) {
  std::vector<int> v;
  for (auto [x, y] : page) {
    Point p;
    EXPECT_TRUE(w.PageToDevice(x, y, p));
    v.push_back(p.x);
    v.push_back(p.y);
  }
  return v;
}

TEST(DiagSymbols, SmallCirclesBecomeHexagonsAtSeventyPercent) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({100, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 100, 100));
  const SymbolShape circle{0, 0, 0};
  w.DrawSymbol(circle, 0.02, 0.02, 0.5, 0.5, true); // radius 2 units
  Metafile m = dc.GetMetafile();
  EXPECT_EQ(Count(m, MetaOp::Ellipse), 0);
  const auto hexagon = Of(m, MetaOp::Polygon);
  ASSERT_EQ(hexagon.size(), 1u);
  // Six corners as x, y pairs. A polygon closes itself, so the first corner is not repeated.
  ASSERT_EQ(hexagon[0].v.size(), 12u);
  // First corner at 30 degrees, radius 0.7 * 2 units.
  EXPECT_EQ(hexagon[0].v[0], 51);                   // 50 + 100 * 0.014 cos 30 = 51.2
  EXPECT_EQ(hexagon[0].v[1], 49);                   // 100 - floor(50.7 + 0.49999971)
  w.DrawSymbol(circle, 0.03, 0.03, 0.5, 0.5, true); // radius 3 units: a true circle
  w.DrawSymbol(circle, 0.03, 0.03, 0.5, 0.5, false);
  m = dc.GetMetafile();
  const auto ellipses = Of(m, MetaOp::Ellipse);
  ASSERT_EQ(ellipses.size(), 1u);
  // The box is the centre 50 less and plus the radius 3. Only the filled circle is an ellipse; the
  // open one is recorded as an arc.
  EXPECT_EQ(ellipses[0].v, (std::vector<int>{47, 47, 53, 53}));
  const auto arcs = Of(m, MetaOp::Arc);
  ASSERT_EQ(arcs.size(), 1u);
  // The box, then the start and end points. Both are (53, 50), and an arc with equal ends runs all
  // the way round.
  EXPECT_EQ(arcs[0].v, (std::vector<int>{47, 47, 53, 53, 53, 50, 53, 50}));
  drawtest::EndPass(w);
}

TEST(DiagSymbols, AStarOfTwoLinesDrawsAnXWithItsEndPixels) {
  DiagWindow w(nullptr, "Test");
  MemoryDC dc({100, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 100, 100));
  // Count, first angle and angle step in degrees; the negative count asks for lines through the
  // centre instead of a polygon. Here the lines lie at 45 and 135 degrees.
  const SymbolShape cross{-2, 45, 90};
  w.DrawSymbol(cross, 0.1, 0.1, 0.5, 0.5, false);
  drawtest::EndPass(w);
  // dx = dy = floor(10 cos 45 + 0.49999971) = 7 around the centre (50, 50): the lines end at
  // (57, 43) and, at 135 degrees, (43, 43).
  for (Point p : {Point{57, 43}, Point{43, 43}, Point{50, 50}, Point{46, 46}, Point{54, 46}})
    EXPECT_EQ(dc.GetPixel(p), 0u) << p.x << "," << p.y;
  // Five pixels above the centre the arms are at x = 45 and x = 55, so the point between them
  // stays white.
  EXPECT_EQ(dc.GetPixel({50, 45}), 0xFFFFFFu);
}

TEST(DiagSymbols, AFilledPentagramIsFilledWithWindingAndADoubleOutline) {
  DiagWindow w(nullptr, "Test");
  MetafileDC rec({200, 200});
  MemoryDC dc({200, 200});
  // Steps of 144 degrees join every second corner of a pentagon, so the outline crosses itself and
  // the fill mode decides whether the middle is filled.
  const SymbolShape star{5, 90, 144};
  for (DeviceContext *d : {static_cast<DeviceContext *>(&rec), static_cast<DeviceContext *>(&dc)}) {
    ASSERT_TRUE(drawtest::BeginPass(w, *d, 200, 200));
    w.SetBrushColor(0x00FF00);
    w.SetPenColor(0x0000FF);
    w.DrawSymbol(star, 0.4, 0.4, 0.5, 0.5, true);
    drawtest::EndPass(w);
  }
  const Metafile m = rec.GetMetafile();
  const auto modes = Of(m, MetaOp::SetPolyFillMode);
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back().v[0], WINDING);
  const auto pens = Of(m, MetaOp::SelectPen);
  // Outline at twice the width, then no pen for the fill, then the pen as it was.
  ASSERT_GE(pens.size(), 4u);
  // The recording is read after EndPass, and one more pen selection follows the restored pen. The
  // three of interest are therefore counted from the fourth to the second from the end.
  EXPECT_EQ(pens[pens.size() - 4].v, (std::vector<int>{PS_SOLID, 2, 0x0000FF}));
  EXPECT_EQ(pens[pens.size() - 3].v[0], PS_NULL);
  EXPECT_EQ(pens[pens.size() - 2].v, (std::vector<int>{PS_SOLID, 1, 0x0000FF}));
  EXPECT_EQ(Of(m, MetaOp::Polyline).back().v.size(), 12u); // n + 1 corners
  EXPECT_EQ(Of(m, MetaOp::Polygon).back().v.size(), 10u);
  // The centre (inside the inner pentagon) is filled: winding, not alternate.
  EXPECT_EQ(dc.GetPixel({100, 100}), 0x00FF00u);
  // The temporary pens must not show in the window's own pen state.
  EXPECT_EQ(w.PenWidth(), 1);
  EXPECT_EQ(w.PenColor(), 0x0000FF);
}

TEST(DiagSymbols, PolygonCornersFollowThePointMapping) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({100, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 100, 100));
  const SymbolShape square{4, 0, 90};
  // Unequal radii, 0.1 across and 0.2 up, would reveal swapped axes. The corners at 0, 90, 180 and
  // 270 degrees are followed by the first one again to close the line.
  w.DrawSymbol(square, 0.1, 0.2, 0.5, 0.5, false);
  const auto lines = Of(dc.GetMetafile(), MetaOp::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].v, PointsOf(w, {{0.6, 0.5}, {0.5, 0.7}, {0.4, 0.5}, {0.5, 0.3}, {0.6, 0.5}}));
  drawtest::EndPass(w);
}

TEST(DiagBars, CornerOrderFollowsTheDepthSigns) {
  // C0 to C3 are the bottom corners and C4 to C7 the top ones above them. Positions 0 to 5 go
  // round the silhouette, and 6 is the inner corner where the three visible faces meet. With both
  // depths positive the silhouette is C0, C1, C2, C6, C7, C4, the inner corner is C5 and C3 is
  // hidden.
  struct Case {
    double dy, dx;
    // Output position of C0..C7, -1 hidden.
    int pos[8];
  } cases[] = {
      {0.05, 0.05, {0, 1, 2, -1, 5, 6, 3, 4}},
      {0.05, -0.05, {1, 2, -1, 0, 6, 3, 4, 5}},
      {-0.05, 0.05, {5, 6, 1, 0, 4, 3, 2, -1}},
      {-0.05, -0.05, {6, 1, 0, 5, 3, 2, -1, 4}},
  };
  for (const Case &c : cases) {
    DiagWindow w(nullptr, "Test");
    MetafileDC dc({100, 100});
    ASSERT_TRUE(drawtest::BeginPass(w, dc, 100, 100));
    // Centre x, bottom, half width, then the y depth before the x depth, and the top. The depth is
    // taken off for the front corners and added for the back ones, so C0 of the first case is
    // (0.35, 0.15).
    const BarBox box{0.5, 0.2, 0.1, c.dy, c.dx, 0.7};
    const double corners[8][2] = {{0.4 - c.dx, 0.2 - c.dy}, {0.6 - c.dx, 0.2 - c.dy},
                                  {0.6 + c.dx, 0.2 + c.dy}, {0.4 + c.dx, 0.2 + c.dy},
                                  {0.4 - c.dx, 0.7 - c.dy}, {0.6 - c.dx, 0.7 - c.dy},
                                  {0.6 + c.dx, 0.7 + c.dy}, {0.4 + c.dx, 0.7 + c.dy}};
    // Room for the six silhouette corners; the inner corner is kept apart in p6 because it belongs
    // to the lines, not to the polygon.
    std::vector<int> expect(12);
    int p6[2] = {};
    for (int i = 0; i < 8; ++i) {
      if (c.pos[i] < 0)
        continue;
      const auto v = PointsOf(w, {{corners[i][0], corners[i][1]}});
      if (c.pos[i] == 6) {
        p6[0] = v[0];
        p6[1] = v[1];
      } else {
        expect[2 * c.pos[i]] = v[0];
        expect[2 * c.pos[i] + 1] = v[1];
      }
    }
    w.DrawBar3D(box, 0, true);
    const Metafile m = dc.GetMetafile();
    const auto polygons = Of(m, MetaOp::Polygon);
    ASSERT_EQ(polygons.size(), 1u) << c.dy << " " << c.dx;
    EXPECT_EQ(polygons[0].v, expect) << c.dy << " " << c.dx;
    const auto lines = Of(m, MetaOp::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    // The inner edges take two strokes: P1 over P6 to P3, then P5 to P6.
    EXPECT_EQ(lines[0].v,
              (std::vector<int>{expect[2], expect[3], p6[0], p6[1], expect[6], expect[7]}));
    EXPECT_EQ(lines[1].v, (std::vector<int>{expect[10], expect[11], p6[0], p6[1]}));
    drawtest::EndPass(w);
  }
}

TEST(DiagBars, PensOfBars) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({100, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 100, 100));
  const BarBox box{0.5, 0.2, 0.1, 0.05, 0.05, 0.7};
  const std::size_t before = dc.GetMetafile().Records().size();
  w.DrawBar3D(box, kNoColour, false); // nothing to draw
  EXPECT_EQ(dc.GetMetafile().Records().size(), before);
  w.SetBrushColor(0x00FF00);
  w.DrawBar3D(box, 0x00FF00, true); // outline in the fill colour: a null pen
  auto pens = Of(dc.GetMetafile(), MetaOp::SelectPen);
  EXPECT_EQ(pens[pens.size() - 2].v[0], PS_NULL);
  EXPECT_EQ(pens.back().v, (std::vector<int>{PS_SOLID, 1, 0})); // the window's pen again
  w.DrawBar3D(box, 0xFF0000, false); // another colour: a temporary pen of the pen's width
  pens = Of(dc.GetMetafile(), MetaOp::SelectPen);
  EXPECT_EQ(pens[pens.size() - 2].v, (std::vector<int>{PS_SOLID, 1, 0xFF0000}));
  const auto lines = Of(dc.GetMetafile(), MetaOp::Polyline);
  ASSERT_GE(lines.size(), 3u);
  // Counted from the end because the two strokes of the inner edges follow the outline.
  EXPECT_EQ(lines[lines.size() - 3].v.size(), 12u); // P0..P5 open
  drawtest::EndPass(w);
}

TEST(DiagText, AnglesRoundToTenthsOfADegreeAndFontsAreRebuiltOnlyOnChange) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({400, 300});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 400, 300));
  // 0.04 radians are 22.9 tenths of a degree, which round to 23. The call answers with the rounded
  // angle, not the one asked for.
  EXPECT_NEAR(w.SetTextAngle(0.04), 23 * std::numbers::pi / 1800, 1e-15);
  EXPECT_NEAR(w.TextAngle(), 0.0401426, 1e-7);
  w.DrawText("a");
  // Taken after the first text, so that the first build of the font does not count.
  const int builds = w.FontBuilds();
  w.SetTextAngle(0.04);
  w.DrawText("b");
  EXPECT_EQ(w.FontBuilds(), builds);
  w.SetFontStyle(1, 1);
  w.DrawText("c");
  EXPECT_EQ(w.FontBuilds(), builds + 1);
  const auto fonts = Of(dc.GetMetafile(), MetaOp::SelectFont);
  // Three texts but two fonts: "a" and "b" share one, as setting the same angle again changes
  // nothing.
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].text, "Arial");
  EXPECT_EQ(fonts[0].v[0], -w.FontHeight());
  EXPECT_EQ(fonts[0].v[5], 23); // escapement in tenths of a degree
  EXPECT_EQ(fonts[1].v[1], 700);
  EXPECT_EQ(Count(dc.GetMetafile(), MetaOp::TextOut), 3);
  drawtest::EndPass(w);
}

TEST(DiagText, FontSizeUsesAtLeastTheBaseFont) {
  DiagWindow w(nullptr, "Test");
  MemoryDC dc({2970, 2100}); // ten device units per millimetre of the page
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 2970, 2100));
  PageFontMetrics m;
  ASSERT_TRUE(w.SetFontSize(1.0, 8, &m)); // 8 pt asked, the base font's 12 pt used
  EXPECT_EQ(w.FontHeight(), 42);          // 120 * 0.03527778 mm = 4.23 mm
  EXPECT_GT(m.charHeight, 0.015);
  EXPECT_LT(m.charHeight, 0.025);
  EXPECT_GT(m.lineSpacing, m.charHeight);
  EXPECT_GT(m.digitWidth, 0);
  EXPECT_GT(m.descent, 0);
  ASSERT_TRUE(w.SetFontSize(1.0, 24, &m));
  // 24 pt is above the base size and used as asked: 240 * 0.03527778 mm = 8.47 mm, or 84.7 units,
  // rounded to 85.
  EXPECT_EQ(w.FontHeight(), 85);
  // Raised text: a factor on the height, answered as reached.
  EXPECT_NEAR(w.ScaleFontHeight(0.5),
              std::floor(w.FontSize() * 2100 * 0.5 + 0.5) / (w.FontSize() * 2100), 1e-12);
  drawtest::EndPass(w);
}

TEST(DiagText, WithoutAPenColourNothingIsWrittenOrMeasured) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({400, 300});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 400, 300));
  // Shows that the text has a width while a pen colour is set, so the zero below comes from the
  // missing colour.
  EXPECT_GT(w.TextWidth("Achse"), 0);
  w.SetPenColor(kNoColour);
  w.DrawText("Achse");
  EXPECT_EQ(w.TextWidth("Achse"), 0);
  PageFontMetrics m;
  w.SetFontSize(1, 12, &m);
  EXPECT_EQ(m.digitWidth, 0);
  // With the colour back, only the line output of 0 can hold back the second text. The count at
  // the end covers both attempts.
  w.SetPenColor(0);
  w.SetLineOutput(0);
  w.DrawText("Achse");
  EXPECT_EQ(Count(dc.GetMetafile(), MetaOp::TextOut), 0);
  drawtest::EndPass(w);
}

TEST(DiagText, StylesAndCharsets) {
  DiagWindow w(nullptr, "Test");
  // The first argument selects style bits, the second sets (1), clears (0) or toggles (2) them.
  // The answer is the earlier state of the selected bits only: toggling 6 on style 3 answers 3 & 6
  // = 2 and leaves 5.
  EXPECT_EQ(w.SetFontStyle(3, 1), 0u);
  EXPECT_EQ(w.FontStyle(), 3u);
  EXPECT_EQ(w.SetFontStyle(6, 2), 2u); // toggles: 3 ^ 6
  EXPECT_EQ(w.FontStyle(), 5u);
  EXPECT_EQ(w.SetFontStyle(1, 0), 1u);
  EXPECT_EQ(w.FontStyle(), 4u);
  struct Case {
    int kind, previous;
  } cases[] = {{0, 1}, {2, 1}, {3, 2}, {1, 3}, {0, 1}, {7, 1}};
  // The cases depend on their order, as each answer is the set left by the case before. Kind 0
  // leaves set 1 in force.
  for (const Case &c : cases)
    EXPECT_EQ(w.SetCharset(c.kind), c.previous) << c.kind;
}

TEST(DiagText, RaisedTextMovesAcrossTheTextDirection) {
  DiagWindow w(nullptr, "Test");
  // Both kinds of context must report the same current position, since raised text continues from
  // there.
  for (bool metafile : {false, true}) {
    MemoryDC mem({1000, 1000});
    MetafileDC meta({1000, 1000});
    DeviceContext &dc = metafile ? static_cast<DeviceContext &>(meta) : mem;
    w.UseDeviceAspect(true);
    ASSERT_TRUE(drawtest::BeginPass(w, dc, 1000, 1000));
    w.SetFontSize(1, 12, nullptr);
    const double size = w.FontSize();
    w.SetTextStart(0.5, 0.5);
    w.ShiftBaseline(1.0);
    Point p = dc.GetCurrentPosition();
    EXPECT_EQ(p.x, 500);
    // The shift is in font heights: 1.0 moves up by the font size times 1000 units, which makes
    // the device y smaller.
    EXPECT_EQ(p.y, 500 - static_cast<int>(std::floor(size * 1000 + 0.5))) << metafile;
    w.SetTextAngle(std::numbers::pi / 2); // turned text: the shift goes to the left
    w.SetTextStart(0.5, 0.5);
    w.ShiftBaseline(-0.5);
    p = dc.GetCurrentPosition();
    // The negative shift reverses that direction, so x grows by half a font height while y stays.
    EXPECT_EQ(p.x, 500 + static_cast<int>(std::floor(size * 500 + 0.5))) << metafile;
    EXPECT_EQ(p.y, 500);
    // The window serves both rounds and would otherwise carry the turned text into the next one.
    w.SetTextAngle(0);
    drawtest::EndPass(w);
  }
}

} // namespace
