// Drawing into memory bitmaps, checked by pixels: pens, brushes, shapes, text, mapping modes,
// clipping and bitmaps.

#include "platform/dc.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace platform {
namespace {

constexpr Colour kRed = MakeColour(255, 0, 0);
constexpr Colour kBlue = MakeColour(0, 0, 255);
constexpr Colour kWhite = MakeColour(255, 255, 255);
constexpr Colour kBlack = 0;

const Brush kRedBrush{BS_SOLID, kRed};

// Device pixels in r that are not white.
int Ink(const MemoryDC &dc, const Rect &r) {
  // Each comparison adds 0 or 1, so a grey edge pixel of a letter counts as much as a black one.
  // Right and bottom are excluded; an empty rectangle gives 0.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      n += dc.GetPixel({x, y}) != kWhite;
  return n;
}

TEST(Draw, LineStylesFollowTheirDashesAndLeaveTheEndPoint) {
  struct Case {
    int style;
    std::vector<int> on; // x offsets that are drawn within the first period
    std::vector<int> off;
  };
  // The offsets lie at the ends of dashes and gaps, where an error of one pixel shows: PS_DASH
  // draws 0 to 17, rests from 18 to 23 and begins again at 24; PS_DOT draws 0 to 2 and rests from
  // 3 to 5.
  const Case cases[] = {
      {PS_SOLID, {0, 5, 17, 23}, {}},
      {PS_DASH, {0, 17, 24}, {18, 23}},
      {PS_DOT, {0, 2, 6}, {3, 5}},
      {PS_DASHDOT, {0, 8, 15, 17}, {9, 14, 18}},
  };
  for (const Case &c : cases) {
    // A new white bitmap for each style, as a pixel left by an earlier line would spoil the checks
    // for gaps. The line starts at x 0, so offsets are also pixel positions.
    MemoryDC dc({60, 10});
    dc.SelectPen({c.style, 1, kBlack});
    dc.MoveTo({0, 5});
    dc.LineTo({40, 5});
    for (int x : c.on)
      EXPECT_EQ(dc.GetPixel({x, 5}), kBlack) << "style " << c.style << " x " << x;
    for (int x : c.off)
      EXPECT_EQ(dc.GetPixel({x, 5}), kWhite) << "style " << c.style << " x " << x;
    // The line stops at 39, yet the current position becomes 40, so a following LineTo continues
    // without drawing the joint twice.
    EXPECT_EQ(dc.GetPixel({40, 5}), kWhite) << "end point drawn, style " << c.style;
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{40, 5}));
  }
}

TEST(Draw, WidePensAreSolidAndAsWideAsAsked) {
  MemoryDC dc({40, 40});
  dc.SelectPen({PS_DASH, 5, kBlue});
  dc.MoveTo({5, 20});
  dc.LineTo({35, 20});
  // The 24 pixels checked are as long as a whole period of the thin dashed pen, so a gap could not
  // hide. The ends are left out, as their shape is not the point here.
  for (int x = 8; x < 32; ++x)
    EXPECT_EQ(dc.GetPixel({x, 20}), kBlue) << x;
  // Five pixels centred on y 20 cover rows 18 to 22.
  EXPECT_EQ(dc.GetPixel({20, 18}), kBlue);
  EXPECT_EQ(dc.GetPixel({20, 22}), kBlue);
  EXPECT_EQ(dc.GetPixel({20, 24}), kWhite);
}

TEST(Draw, PolygonFillsItsInsideByTheFillMode) {
  // A five-pointed star: its centre is outside under ALTERNATE and inside under WINDING.
  const std::array<Point, 5> star{{{50, 5}, {79, 95}, {2, 39}, {98, 39}, {21, 95}}};
  for (int mode : {ALTERNATE, WINDING}) {
    MemoryDC dc({100, 100});
    // Without an outline the sampled pixels show the filling alone.
    dc.SelectPen({PS_NULL, 1, 0});
    dc.SelectBrush(kRedBrush);
    dc.SetPolyFillMode(mode);
    dc.Polygon(star);
    EXPECT_EQ(dc.GetPixel({50, 20}), kRed); // a point of the star
    EXPECT_EQ(dc.GetPixel({50, 55}), mode == WINDING ? kRed : kWhite);
    EXPECT_EQ(dc.GetPixel({5, 90}), kWhite);
  }
}

// A box from 5 to 15 has its last border pixel at 14, and an ellipse from 20 to 40 reaches 39. The
// pixel (21, 21) is inside the ellipse's box but outside its curve.
TEST(Draw, RectangleAndEllipseExcludeRightAndBottomEdges) {
  MemoryDC dc({50, 50});
  dc.SelectPen({PS_SOLID, 1, kBlack});
  dc.SelectBrush(kRedBrush);
  dc.Rectangle({5, 5, 15, 15});
  EXPECT_EQ(dc.GetPixel({5, 5}), kBlack);
  EXPECT_EQ(dc.GetPixel({14, 14}), kBlack);
  EXPECT_EQ(dc.GetPixel({10, 10}), kRed);
  EXPECT_EQ(dc.GetPixel({15, 10}), kWhite);
  dc.Ellipse({20, 20, 40, 40});
  EXPECT_EQ(dc.GetPixel({30, 30}), kRed);
  EXPECT_EQ(dc.GetPixel({21, 21}), kWhite);
  EXPECT_EQ(dc.GetPixel({39, 30}), kBlack);
  EXPECT_EQ(dc.GetPixel({40, 30}), kWhite);
}

TEST(Draw, PatternAndHatchBrushesLieOnThePixelGrid) {
  MemoryDC dc({16, 16});
  dc.FillRect({0, 0, 16, 16},
              PatternBrush({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, kBlack, kRed));
  // The colour depends on x + y alone, over two repeats of the 8 by 8 pattern each way, so a shift
  // or a faulty seam would fail.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(dc.GetPixel({x, y}), (x + y) % 2 == 0 ? kBlack : kRed) << x << "," << y;
  MemoryDC hatch({16, 16});
  hatch.SetBkMode(TRANSPARENT);
  hatch.FillRect({0, 0, 16, 16}, HatchBrush(HS_HORIZONTAL, kBlue));
  // One row of 16 pixels in each of the two blocks: 2 * 16 = 32.
  EXPECT_EQ(Ink(hatch, {0, 0, 16, 16}), 32); // one line in eight rows, two blocks high
}

TEST(Draw, AnisotropicMappingScalesAndFlips) {
  MemoryDC dc({200, 100});
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt({100, 100});
  dc.SetViewportExt({200, -100}); // x doubled, y up
  dc.SetViewportOrg({0, 100});
  // x = 10 * 200 / 100 = 20; y = 100 + 10 * -100 / 100 = 90.
  EXPECT_EQ(dc.LPtoDP({10, 10}), (Point{20, 90}));
  EXPECT_EQ(dc.DPtoLP({20, 90}), (Point{10, 10}));
  dc.FillRect({10, 10, 20, 20}, kRedBrush); // device x 20..39, y 80..89
  EXPECT_EQ(dc.GetPixel({20, 80}), kRed);
  EXPECT_EQ(dc.GetPixel({39, 89}), kRed);
  EXPECT_EQ(dc.GetPixel({40, 85}), kWhite);
  EXPECT_EQ(dc.GetPixel({30, 90}), kWhite);
  EXPECT_EQ(dc.GetPixel({19, 85}), kWhite);
  // Isotropic: the smaller scale wins in both directions.
  dc.SetMapMode(MM_ISOTROPIC);
  // Both extents are given again for the new mode. The scales would be 2 and 1, so 1 is used for
  // both; the origin (0, 100) is still in force, which gives (10, 90).
  dc.SetWindowExt({100, 100});
  dc.SetViewportExt({200, -100});
  EXPECT_EQ(dc.LPtoDP({10, 10}), (Point{10, 90}));
}

TEST(Draw, MetricMappingRunsUpwardsInTenthsOfAMillimetre) {
  MemoryDC dc({100, 100});
  dc.SetMapMode(MM_LOMETRIC);
  // 254 tenths of a millimetre are 25.4 mm. The logical y is negative because y grows upwards in
  // this mode while device rows count downwards.
  EXPECT_EQ(dc.LPtoDP({254, -254}), (Point{96, 96})); // an inch at 96 dots per inch
  dc.SetMapMode(MM_TEXT);
  EXPECT_EQ(dc.LPtoDP({254, -254}), (Point{254, -254}));
}

TEST(Draw, ClippingIntersectsExcludesAndIsRestored) {
  MemoryDC dc({100, 100});
  const int level = dc.SaveDC();
  // The two calls add up: the clip area becomes the 50 by 50 corner less the hole from 10 to 20,
  // and the large fill below may touch nothing else.
  dc.IntersectClipRect({0, 0, 50, 50});
  dc.ExcludeClipRect({10, 10, 20, 20});
  dc.FillRect({0, 0, 100, 100}, kRedBrush);
  EXPECT_EQ(dc.GetPixel({49, 49}), kRed);
  EXPECT_EQ(dc.GetPixel({50, 10}), kWhite);
  EXPECT_EQ(dc.GetPixel({15, 15}), kWhite);
  ASSERT_TRUE(dc.RestoreDC(level));
  dc.FillRect({0, 0, 100, 100}, Brush{BS_SOLID, kBlue});
  EXPECT_EQ(dc.GetPixel({80, 80}), kBlue);
  // The one saved state was used up by the restore above, so there is none left to go back to.
  EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST(Draw, RotatedTextRunsUpFromItsBaselinePoint) {
  MemoryDC dc({120, 120});
  FontDescription f;
  f.face = "Arial";
  f.height = -20;
  // Tenths of a degree, counter-clockwise: a quarter turn.
  f.escapement = 900;
  dc.SelectFont(f);
  dc.SetBkMode(TRANSPARENT);
  // TA_UPDATECP makes TextOut start at the current position and move it on, so the {0, 0} passed
  // below has no effect and MoveTo sets the start.
  dc.SetTextAlign(TA_BASELINE | TA_LEFT | TA_UPDATECP);
  dc.MoveTo({60, 110});
  dc.TextOut({0, 0}, "HHHH");
  // Upright text would run right; turned by 90 degrees it runs up, the letters standing to
  // the left of the baseline.
  EXPECT_GT(Ink(dc, {40, 50, 60, 110}), 100);
  EXPECT_EQ(Ink(dc, {62, 0, 120, 120}), 0);
  EXPECT_EQ(Ink(dc, {0, 111, 120, 120}), 0);
  const Point cp = dc.GetCurrentPosition();
  // Turned text advances along y only: from 110 to below 60, more than 50 pixels for the four
  // letters.
  EXPECT_EQ(cp.x, 60);
  EXPECT_LT(cp.y, 60); // advanced upwards by the text's width
}

TEST(Draw, TextMeasuresWithTheMetricTwinsOfTheNamedFaces) {
  MemoryDC dc({10, 10});
  FontDescription f;
  f.face = "Arial";
  f.height = -20;
  dc.SelectFont(f);
  const TextMetrics tm = dc.GetTextMetrics();
  // The negative height asked for 20 without the internal leading; one pixel is allowed for
  // rounding.
  EXPECT_NEAR(tm.height - tm.internalLeading, 20, 1);
  EXPECT_EQ(tm.ascent + tm.descent, tm.height);
  const Size wide = dc.GetTextExtent("WWWW");
  const Size narrow = dc.GetTextExtent("iiii");
  EXPECT_GT(wide.cx, 2 * narrow.cx);
  EXPECT_EQ(wide.cy, tm.height);
  f.face = "Courier New"; // fixed pitch
  dc.SelectFont(f);
  EXPECT_EQ(dc.GetTextExtent("WWWW").cx, dc.GetTextExtent("iiii").cx);
  // Tabs: one stop of 100 moves the second part to x 100.
  const int stops[] = {100};
  // "a" ends well before 100, so "b" starts exactly at the stop and its width is all that is
  // added.
  EXPECT_EQ(dc.GetTabbedTextExtent("a\tb", stops).cx, 100 + dc.GetTextExtent("b").cx);
}

TEST(Draw, SymbolAndGreekCharsetsShowGreekLetters) {
  // Draws the text into a small bitmap of fixed size, so that results can be compared pixel by
  // pixel whatever charset they came from.
  auto render = [](const char *text, int charset) {
    MemoryDC dc({60, 30});
    FontDescription f;
    f.face = "Times New Roman";
    f.height = -20;
    f.charset = charset;
    dc.SelectFont(f);
    dc.TextOut({2, 2}, text);
    return dc.GetBitmap();
  };
  const DibSection alpha = render("\xCE\xB1\xCE\xB2", ANSI_CHARSET); // "αβ" in UTF-8
  auto same = [](const DibSection &a, const DibSection &b) {
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.GetPixel(x, y) != b.GetPixel(x, y))
          return false;
    return true;
  };
  EXPECT_TRUE(same(alpha, render("ab", SYMBOL_CHARSET)));
  // The string is UTF-8 for the characters U+00E1 and U+00E2. Under the Greek charset these values
  // are taken as codes, which stand for alpha and beta there.
  EXPECT_TRUE(same(alpha, render("\xC3\xA1\xC3\xA2", GREEK_CHARSET))); // codes 0xE1 0xE2
  // The counter-check: plain "ab" must differ, or blank bitmaps would pass the two comparisons
  // above.
  EXPECT_FALSE(same(alpha, render("ab", ANSI_CHARSET)));
}

TEST(Draw, InvertAndFocusRectanglesUndoThemselves) {
  MemoryDC dc({30, 30});
  dc.FillRect({0, 0, 30, 30}, kRedBrush);
  dc.InvertRect({5, 5, 25, 25});
  // Each channel is turned over: (255, 0, 0) becomes (0, 255, 255).
  EXPECT_EQ(dc.GetPixel({10, 10}), MakeColour(0, 255, 255));
  dc.DrawFocusRect({2, 2, 28, 28});
  EXPECT_EQ(dc.GetPixel({2, 2}), MakeColour(0, 255, 255));
  // The focus frame is dotted, inverting every other pixel: (2, 2) is changed and its neighbour is
  // not.
  EXPECT_EQ(dc.GetPixel({3, 2}), kRed);
  dc.DrawFocusRect({2, 2, 28, 28});
  dc.InvertRect({5, 5, 25, 25});
  // Red is not white, so all 30 * 30 pixels count; the diagonal below then shows that they are red
  // again.
  EXPECT_EQ(Ink(dc, {0, 0, 30, 30}), 900);
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(dc.GetPixel({i, i}), kRed);
}

TEST(Draw, EdgesUseTheThreeDimensionalColoursAndAdjust) {
  MemoryDC dc({30, 30});
  Rect r{0, 0, 30, 30};
  EXPECT_TRUE(dc.DrawEdge(r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
  // A sunken edge is two pixels thick on each side, and BF_ADJUST moves the rectangle in by that
  // much.
  EXPECT_EQ(r, (Rect{2, 2, 28, 28}));
  // Outer line first, then the inner one: dark on the left and light on the right, as if lit from
  // the upper left.
  EXPECT_EQ(dc.GetPixel({0, 10}), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(dc.GetPixel({29, 10}), GetSysColor(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(dc.GetPixel({1, 10}), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(dc.GetPixel({28, 10}), GetSysColor(COLOR_3DLIGHT));
}

TEST(Draw, BottomUpBitmapsStretchUprightAndBitBltCopies) {
  // 2 x 2, 24 bits, bottom-up: the first row in memory is the picture's bottom row.
  const std::uint8_t bits[] = {
      0, 0, 255, 255, 0,   0,   0, 0, // bottom: red, blue (blue, green, red order), pad
      0, 0, 0,   255, 255, 255, 0, 0, // top: black, white
  };
  Dib dib;
  // Two pixels of three bytes make 6, padded to 8, since rows of a bitmap fill whole groups of
  // four bytes.
  dib.width = 2;
  dib.height = 2;
  dib.bitCount = 24;
  dib.bits = bits;
  MemoryDC dc({20, 20});
  // Each source pixel becomes a block of 10 by 10, so the four points below lie in the middle of
  // their blocks.
  dc.StretchDIBits({0, 0, 20, 20}, {0, 0, 2, 2}, dib);
  EXPECT_EQ(dc.GetPixel({5, 5}), kBlack);
  EXPECT_EQ(dc.GetPixel({15, 5}), kWhite);
  EXPECT_EQ(dc.GetPixel({5, 15}), kRed);
  EXPECT_EQ(dc.GetPixel({15, 15}), kBlue);
  MemoryDC copy({10, 10});
  // Starts at (5, 10) in the source, across the border between the lower blocks: columns 0 to 4
  // become red, 5 to 9 blue.
  copy.BitBlt({0, 0, 10, 10}, dc, {5, 10});
  EXPECT_EQ(copy.GetPixel({0, 0}), kRed);
  EXPECT_EQ(copy.GetPixel({9, 9}), kBlue);
  copy.BitBlt({0, 0, 10, 10}, copy, {0, 0}, SRCINVERT); // x xor x = 0
  EXPECT_EQ(copy.GetPixel({4, 4}), kBlack);
  Dib bad = dib;
  // Two rows of 8 bytes need 16.
  bad.bits = std::span<const std::uint8_t>(bits, 10); // too short for two rows
  EXPECT_FALSE(bad.Valid());
}

TEST(Draw, DibSectionTakesTheDrawing) {
  DibSection section(8, 8);
  {
    // The DC lives only in this block, so drawing has ended before the pixels are read from the
    // section.
    MemoryDC dc(section);
    dc.FillRect({2, 2, 4, 4}, kRedBrush);
  }
  EXPECT_EQ(section.GetPixel(2, 3), kRed);
  // The mask leaves the top byte out of the comparison; red sits in the third byte of the pixel
  // value.
  EXPECT_EQ(section.Row(3)[3] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(section.GetPixel(4, 4), kWhite);
}

TEST(Draw, MulDivRoundsAsTheWindowSystem) {
  // 2500 * 1440 / 2540 is about 1417.3. Halves go away from zero, so -2.5 gives -3 and 2.5 gives
  // 3; a divisor of 0 gives -1.
  EXPECT_EQ(MulDiv(2500, 1440, 2540), 1417);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(Draw, DeviceCapsOfAMemoryBitmap) {
  MemoryDC dc({960, 480});
  EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 960);
  // 960 pixels at 96 per inch are 10 inches, or 254 mm.
  EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), 254);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 0);
}

} // namespace
} // namespace platform
