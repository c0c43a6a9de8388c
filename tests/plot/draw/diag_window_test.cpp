/*
 * Exercises DiagWindow, which maps a page with coordinates from 0 to 1, y pointing up, onto a
 * device rectangle and draws on it with a current pen, brush and font. Most tests open a pass on a
 * memory or metafile device, draw in page coordinates and compare the device coordinates or
 * records that result. Others work without a device, on a printer, or under a parent window that
 * receives size changes and messages. Mapping a page resets part of the drawing state, so colours
 * have to be set after BeginPass.
 */
#include "plot/draw/diag_window.h"

#include "platform/application.h"
#include "platform/metafile.h"
#include "platform/printer.h"
#include "plot/draw/support/draw_fixture.h"
#include "support/test_window.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/shell_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace platform;
using drawtest::Count;
using drawtest::Of;

TEST(DiagWindowMapping, PointsRoundWithTheOffsetBelowOneHalf) {
  DiagWindow w(nullptr, "Test");
  MemoryDC dc({201, 201});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 201, 201));
  // The height rounds the same way before it is taken from the bottom edge: at y 0.5 the 100.5
  // becomes 100, and 201 - 100 = 101.
  struct Case {
    double x, y;
    Point expect;
  } cases[] = {
      {0, 0, {0, 201}},
      {0.5, 0.5, {100, 101}}, // 100.5 rounds down
      {1, 1, {201, 0}},
      {0.25, 0.75, {50, 50}}, // 50.25
  };
  for (const Case &c : cases) {
    Point p;
    ASSERT_TRUE(w.PageToDevice(c.x, c.y, p));
    EXPECT_EQ(p, c.expect) << c.x << ", " << c.y;
  }
  double x = 0, y = 0;
  // The way back adds no half pixel: column 100 is 100 / 201, and row 101 lies 100 rows above the
  // bottom, again 100 / 201.
  w.DeviceToPage(100, 101, x, y);
  EXPECT_NEAR(x, 100.0 / 201, 1e-12);
  EXPECT_NEAR(y, 100.0 / 201, 1e-12);
  drawtest::EndPass(w);
}

TEST(DiagWindowMapping, NaNDrawsNothingAndFarValuesAreClamped) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({200, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 200, 100));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Point p;
  EXPECT_FALSE(w.PageToDevice(nan, 0.5, p));
  EXPECT_FALSE(w.PageToDevice(0.5, nan, p));
  // Far values end between one million and 2^24, well within int, and keep their direction. Page y
  // points up, so a huge negative y becomes a large positive row.
  ASSERT_TRUE(w.PageToDevice(1e30, -1e30, p));
  EXPECT_GT(p.x, 1000000);
  EXPECT_LT(p.x, 1 << 24);
  EXPECT_GT(p.y, 1000000);
  ASSERT_TRUE(w.PageToDevice(-std::numeric_limits<double>::infinity(), 0, p));
  EXPECT_LT(p.x, -1000000);
  EXPECT_GT(p.x, -(1 << 24));

  // A NaN point breaks the line: nothing is drawn to or from it.
  w.MoveTo(0.1, 0.1);
  w.LineTo(0.2, 0.2);
  w.LineTo(nan, 0.3);
  // The pen is still lifted here, so this call only sets the start of the second polyline.
  w.LineTo(0.4, 0.4);
  w.LineTo(0.5, 0.5);
  drawtest::EndPass(w);
  const auto lines = Of(dc.GetMetafile(), MetaOp::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  // On 200 by 100 pixels the point (0.1, 0.1) lies at x = 20 and y = 100 - 10 = 90.
  EXPECT_EQ(lines[0].v, (std::vector<int>{20, 90, 40, 80}));
  EXPECT_EQ(lines[1].v, (std::vector<int>{80, 60, 100, 50}));
}

TEST(DiagWindowMapping, TooSmallRectanglesAreRefused) {
  DiagWindow w(nullptr, "Test");
  MemoryDC dc({10, 10});
  w.SetOutputDC(&dc);
  // A side of 2 is refused in either direction; 3 is the smallest side accepted here.
  EXPECT_FALSE(w.MapPage({0, 0, 2, 10}));
  EXPECT_FALSE(w.MapPage({0, 0, 10, 2}));
  EXPECT_TRUE(w.MapPage({0, 0, 3, 3}));
  w.SetOutputDC(nullptr);
  // Without a DC the page maps too, with the page's height as reference.
  EXPECT_TRUE(w.MapPage({0, 0, 297, 210}));
  EXPECT_DOUBLE_EQ(w.ReferenceHeight(), 210.0);
}

TEST(DiagWindowMapping, OnAPrinterThePageSpansTheWholeSheet) {
  Printer printer;
  PrintSettings &s = printer.Settings();
  s.outputFile = "/dev/null";
  s.orientation = DMORIENT_LANDSCAPE;
  // Margins are in tenths of a millimetre, so 50 stands for 5 mm on each side.
  s.deviceMargins = {50, 50, 50, 50};
  s.resolution = 300;
  auto dc = printer.CreateDC();
  ASSERT_NE(dc, nullptr);
  const Size page = dc->GetPageSize();
  DiagWindow w(nullptr, "Test");
  ASSERT_TRUE(drawtest::BeginPass(w, *dc, page.cx, page.cy));
  // Device dots per millimetre, about 11.8 at 300 dpi.
  const double mm = 300 / 25.4;
  Point origin;
  ASSERT_TRUE(w.PageToDevice(0, 0, origin));
  // Page x = 0 lies 5 mm left of the printable area, page y = 0 5 mm below it.
  EXPECT_NEAR(origin.x, -5 * mm, 2);
  EXPECT_NEAR(origin.y, page.cy + 5 * mm, 2);
  Point corner;
  ASSERT_TRUE(w.PageToDevice(1, 1, corner));
  // Differences between two mapped points leave out the margin and give the bare sheet size.
  EXPECT_NEAR(corner.x - origin.x, 297 * mm, 2);
  EXPECT_NEAR(origin.y - corner.y, 210 * mm, 2);
  EXPECT_NEAR(w.ReferenceHeight(), 210, 1.0); // the paper height
  // The sheet and margins as the metric queries give them.
  EXPECT_NEAR(w.GetDeviceMetric(nullptr, 1), 297, 1.5);
  EXPECT_NEAR(w.GetDeviceMetric(nullptr, 8 + 2), 5, 0.5);
  // The same left margin as a fraction of the sheet width: 5 / 297 is about 0.0168.
  EXPECT_NEAR(w.GetDeviceMetric(nullptr, 3), 5.0 / 297, 0.002);
  // A sub-rectangle: the right half of the printable area takes the page.
  const Rect half{page.cx / 2, 0, page.cx, page.cy};
  ASSERT_TRUE(w.MapPage({0, 0, page.cx, page.cy}, &half));
  Point left, right;
  ASSERT_TRUE(w.PageToDevice(0, 0, left));
  ASSERT_TRUE(w.PageToDevice(1, 0, right));
  // The printable area is 287 mm wide, so its right half starts at 143.5 mm, which equals -5 +
  // 148.5. From there the page spans half a sheet and ends at the right edge of the paper.
  EXPECT_NEAR(left.x, -5 * mm + 297 * mm / 2, 3);
  EXPECT_NEAR(right.x - left.x, 297 * mm / 2, 3);
  drawtest::EndPass(w);
  MemoryDC screen({10, 10});
  // A screen device has no margins, so the full width and the usable width agree.
  EXPECT_EQ(w.GetDeviceMetric(&screen, 2), 0);
  EXPECT_EQ(w.GetDeviceMetric(&screen, 1), w.GetDeviceMetric(&screen, 0));
}

TEST(DiagWindowMapping, PaperSizeWithTheApplicationPrintersMargins) {
  Printer printer;
  printer.Settings().outputFile = "/dev/null";
  printer.Settings().deviceMargins = {100, 50, 50, 50}; // 10 mm left, 5 mm top, upright
  test::TestWindow main;
  // The window finds the application's printer by asking the main window with this message; the
  // reply carries the pointer.
  main.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_APP_PRINTER)
      return reinterpret_cast<LResult>(&printer);
    return std::nullopt;
  };
  Application::Current()->SetMainWindow(&main);
  DiagWindow w(nullptr, "Test");
  double out[4] = {};
  w.GetPaperSize(out, false);
  // Without the printer's margins the result is the plain landscape sheet with a margin of 0.
  EXPECT_EQ(out[0], 297.0);
  EXPECT_EQ(out[1], 210.0);
  EXPECT_EQ(out[2], 0.0);
  // An upright printer for a landscape page: the margin fractions change places.
  w.GetPaperSize(out, true);
  // On the upright sheet the top margin is 5 / 297 of the height and the left one 10 / 210 of the
  // width. Changed over to the landscape page they give 5 mm across and 10 mm down.
  EXPECT_NEAR(out[2], 5.0, 0.1);
  EXPECT_NEAR(out[3], 10.0, 0.1);
  // The main window is a local object, so the application must let go of it before the test ends.
  Application::Current()->SetMainWindow(nullptr);
}

TEST(DiagWindowMapping, AspectFollowsTheMode) {
  DiagWindow w(nullptr, "Test");
  MemoryDC dc({400, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 400, 100));
  EXPECT_DOUBLE_EQ(w.Aspect(), 297.0 / 210.0); // mode 2 after construction
  // Fitting a too wide window keeps the page's ratio in the top-left corner.
  w.FitPageToAspect();
  // The height of 100 is the limit: the page takes about 141 of the 400 pixels in width.
  EXPECT_NEAR(w.ScaleX(), 100 * 297.0 / 210.0, 1e-9);
  EXPECT_DOUBLE_EQ(w.ScaleY(), 100.0);
  w.SetPageOrigin(0.5, 0.5);
  Point p;
  ASSERT_TRUE(w.PageToDevice(0.5, 0.5, p));
  // The origin moves the page point (0.5, 0.5) to the lower left corner, which is device row 100.
  EXPECT_EQ(p, (Point{0, 100}));
  w.UseDeviceAspect(true);
  ASSERT_TRUE(w.MapPage({0, 0, 400, 100}));
  // Mapped again with the device's own aspect, the page takes the ratio of the rectangle, 400 /
  // 100.
  EXPECT_DOUBLE_EQ(w.Aspect(), 4.0);
  drawtest::EndPass(w);
}

TEST(DiagWindowMapping, InModeZeroTheFrameFollowsThePageBeyondFivePercent) {
  drawtest::ConfigDir config;
  Window frame;
  frame.SetWindowPos(0, 10, 10, 420, 300, SWP_NOZORDER);
  ASSERT_TRUE(frame.Create());
  auto *w = new DiagWindow(&frame, "Test");
  // Mode 0 lets the child resize its frame, unlike mode 2, which is checked at the end.
  w->SetAspectMode(0);
  ASSERT_TRUE(w->Create());
  const Rect before = frame.GetWindowRect();
  w->MoveWindow({0, 0, 410, 300}); // 1.367: within 5 % of 297 / 210
  EXPECT_EQ(frame.GetWindowRect(), before);
  w->MoveWindow({0, 0, 600, 300}); // too wide: the frame narrows to the page's ratio
  const Rect after = frame.GetWindowRect();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  const Rect client = frame.GetClientRect();
  // Whole pixels cannot meet the ratio exactly, so a small deviation is allowed.
  EXPECT_NEAR(static_cast<double>(client.Width()) / client.Height(), 297.0 / 210, 0.05);
  EXPECT_EQ(w->GetClientRect(), client);
  w->SetAspectMode(2);
  w->MoveWindow({0, 0, 600, 300}); // other modes leave the frame alone
  EXPECT_EQ(frame.GetWindowRect(), after);
  frame.Destroy();
}

TEST(DiagWindowState, PenWidthColourAndTheRebuildRule) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({300, 200});
  w.UseDeviceAspect(true);
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 300, 200));
  // The counter tells whether a setter really built a new pen or kept the one in use.
  const int builds = w.PenBuilds();
  w.SetPenColor(0); // unchanged
  EXPECT_EQ(w.PenBuilds(), builds);
  // With an aspect of 1.5, width 0.01 gives floor(2.449 + 0.5) = 2, and -0.01 gives floor(-1.949)
  // = -2, taken as 2. Width 0.0001 would give 0 and is raised to 1; NaN ends at 1 too.
  struct Case {
    double w;
    int expect;
  } cases[] = {{0, 1}, {0.01, 2}, {-0.01, 2}, {0.0001, 1}, {std::nan(""), 1}};
  for (const Case &c : cases) {
    w.SetPenWidth(c.w); // |floor(sqrt(1.5) * w * 200 + 0.5)|, at least 1
    EXPECT_EQ(w.PenWidth(), c.expect) << c.w;
  }
  const int afterWidths = w.PenBuilds();
  w.SetPenWidth(0.0001); // same device width: no new pen
  EXPECT_EQ(w.PenBuilds(), afterWidths);
  w.SetPenColor(0x0000FF);
  w.SetPenColor(kNoColour);
  // Read before EndPass, so that the last two entries come from the two colour calls above,
  // whatever the end of the pass selects.
  const auto pens = Of(dc.GetMetafile(), MetaOp::SelectPen);
  drawtest::EndPass(w);
  ASSERT_GE(pens.size(), 2u);
  EXPECT_EQ(pens[pens.size() - 2].v, (std::vector<int>{PS_SOLID, 1, 0x0000FF}));
  // No colour means a null pen, which draws no outline.
  EXPECT_EQ(pens.back().v[0], PS_NULL);
}

TEST(DiagWindowState, MappingResetsThePenToBlackAndDropsTheBrush) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({100, 100});
  w.SetPenColor(0x00FF00);
  w.SetBrushColor(0x123456);
  // Taken before the pass, so that the rebuild forced by the mapping shows as exactly one more.
  const int brushes = w.BrushBuilds();
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 100, 100));
  EXPECT_EQ(w.PenColor(), 0);
  w.SetBrushColor(0x123456); // the brush went with the mapping: built again
  EXPECT_EQ(w.BrushBuilds(), brushes + 1);
  // The same colour with the brush still in place must not build another one.
  w.SetBrushColor(0x123456);
  EXPECT_EQ(w.BrushBuilds(), brushes + 1);
  drawtest::EndPass(w);
}

TEST(DiagWindowState, BrushMinusFiveIsThePaperElseTheBackground) {
  DiagWindow w(nullptr, "Test");
  w.SetBrushColor(kNoColour);
  // Until a paper colour is set, the background is white.
  EXPECT_EQ(w.BrushColor(), 0xFFFFFF);
  w.SetPaperColor(0x00C0C0);
  w.SetBrushColor(kNoColour);
  EXPECT_EQ(w.BrushColor(), 0x00C0C0);
  const double f[3] = {0.5, 2.0, -1.0};
  w.SetBrushColorScaled(0x808080, f);
  // The factors apply from the lowest byte up, each result kept within 0 to 255: 0x80 * 0.5 =
  // 0x40, 0x80 * 2 is capped at 0xFF, and a negative factor gives 0.
  EXPECT_EQ(w.BrushColor(), 0x00FF40);
  // Without a colour there is nothing to scale, so null factors are accepted and the paper colour
  // results.
  w.SetBrushColorScaled(kNoColour, nullptr);
  EXPECT_EQ(w.BrushColor(), 0x00C0C0);
}

TEST(DiagWindowState, PaletteAndCharacters) {
  DiagWindow w(nullptr, "Test");
  EXPECT_EQ(w.PaletteColor(0), kNoColour);
  EXPECT_EQ(w.PaletteColor(-3), kNoColour);
  EXPECT_EQ(w.PaletteColor(1), 0);
  EXPECT_EQ(w.PaletteColor(2), 0x0000FF);
  EXPECT_EQ(w.PaletteColor(17), 0); // modulo 16
  EXPECT_EQ(w.PaletteColor(5), 0x00E0FF);
  EXPECT_TRUE(w.SetPaletteEntry(3, 0x111111));
  // The result tells whether anything changed: repeating a colour gives false, and so does an
  // index past the 16 entries.
  EXPECT_FALSE(w.SetPaletteEntry(3, 0x111111));
  EXPECT_FALSE(w.SetPaletteEntry(16, 0));
  ColorPalette p = w.Palette();
  // Setting an equal palette also counts as no change.
  EXPECT_FALSE(w.SetPalette(p));
  p.colors[0] = 0x010101;
  EXPECT_TRUE(w.SetPalette(p));
  EXPECT_EQ(w.DecimalChar(), '.');
  EXPECT_EQ(w.MultiplyChar(), -41);
  w.SetNumberChars(true, true);
  EXPECT_EQ(w.DecimalChar(), ',');
  EXPECT_EQ(w.MultiplyChar(), -73);
}

TEST(DiagWindowState, BaseFontUnits) {
  DiagWindow w(nullptr, "Test");
  LogFont f;
  // The second argument picks the unit of the height: 2 is tenths of a point, 1 whole points, 0
  // device pixels with a negative sign.
  w.GetBaseFont(f, 2);
  EXPECT_EQ(f.height, 120);
  EXPECT_STREQ(f.faceName, "Arial");
  EXPECT_EQ(f.pitchAndFamily, 0x22);
  w.GetBaseFont(f, 1);
  EXPECT_EQ(f.height, 12);
  w.GetBaseFont(f, 0);
  EXPECT_EQ(f.height, -16); // 12 pt at 96 dpi
  f.height = -20;
  w.SetBaseFont(f, 0);
  w.GetBaseFont(f, 2);
  // 20 pixels at 96 dpi are 20 * 72 / 96 = 15 points, or 150 tenths.
  EXPECT_EQ(f.height, 150);
  f.height = 10;
  w.SetBaseFont(f, 1);
  w.GetBaseFont(f, 2);
  EXPECT_EQ(f.height, 100);
}

TEST(DiagWindowPrimitives, ConsecutiveLinesReachTheDeviceAsOnePolyline) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({100, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 100, 100));
  w.MoveTo(0.1, 0.1);
  w.LineTo(0.2, 0.1);
  w.LineTo(0.1, 0.1, true); // relative: to (0.3, 0.2)
  w.LineTo(0.4, 0.1);
  w.SetPenColor(0xFF); // flushes
  w.LineTo(0.5, 0.5);
  // The text position is separate from the line position, which stays at the end of the last line.
  w.SetTextStart(0.9, 0.9);
  EXPECT_DOUBLE_EQ(w.CurrentX(), 0.5);
  // While line output is 0, the line to (0.8, 0.8) leaves no record.
  w.SetLineOutput(0);
  w.LineTo(0.8, 0.8);
  w.SetLineOutput(1);
  drawtest::EndPass(w);
  const auto lines = Of(dc.GetMetafile(), MetaOp::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].v, (std::vector<int>{10, 90, 20, 90, 30, 80, 40, 90}));
  // The colour change ends the first polyline but keeps the position, so the second starts at
  // (0.4, 0.1), where the first ended.
  EXPECT_EQ(lines[1].v, (std::vector<int>{40, 90, 50, 50}));
}

TEST(DiagWindowPrimitives, PolygonsAndRectangles) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({100, 100});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 100, 100));
  const double tri[] = {0.1, 0.1, 0.5, 0.9, 0.9, 0.1};
  w.DrawPolygon(tri, 3, true);
  w.DrawPolygon(tri, 3, false);
  w.SetBrushColor(0x00FF00);
  // The corners are given in reverse; the recorded rectangle still has left before right and top
  // before bottom.
  w.FillPageRect(0.9, 0.9, 0.1, 0.1);
  drawtest::EndPass(w);
  const auto m = dc.GetMetafile();
  ASSERT_EQ(Count(m, MetaOp::Polygon), 1);
  EXPECT_EQ(Of(m, MetaOp::Polygon)[0].v, (std::vector<int>{10, 90, 50, 10, 90, 90}));
  // The unfilled polygon is drawn as a polyline, closed by repeating its first point.
  EXPECT_EQ(Of(m, MetaOp::Polyline)[0].v, (std::vector<int>{10, 90, 50, 10, 90, 90, 10, 90}));
  const auto fills = Of(m, MetaOp::FillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(std::vector<int>(fills[0].v.begin(), fills[0].v.begin() + 4),
            (std::vector<int>{10, 10, 90, 90}));
}

TEST(DiagWindowPrimitives, WithoutADevicePrimitivesDoNothingAndQueriesEstimate) {
  DiagWindow w(nullptr, "Test");
  w.MapPage({0, 0, 1000, 500});
  w.MoveTo(0.1, 0.1);
  w.LineTo(0.5, 0.5);
  w.DrawText("abc");
  const SymbolShape square{4, 45, 90};
  w.DrawSymbol(square, 0.1, 0.1, 0.5, 0.5, true);
  EXPECT_EQ(w.OutputDC(), nullptr);
  PageFontMetrics m;
  // Without a device the call reports failure but still fills the metrics with estimates derived
  // from the font height.
  EXPECT_FALSE(w.SetFontSize(1.0, 8, &m));
  // The default font of 120 tenths of a point, turned into millimetres and divided by the 210 mm
  // page height: about 0.0202.
  const double h = 120 * 0.03527778 / 210;
  EXPECT_NEAR(m.charHeight, h, 1e-12);
  EXPECT_NEAR(m.lineSpacing, 1.25 * h, 1e-12);
  // Widths are fractions of the page width, so a size based on the page height is divided by the
  // aspect.
  EXPECT_NEAR(m.digitWidth, 0.6 * h / w.Aspect(), 1e-12);
  EXPECT_NEAR(m.descent, 0.15 * h, 1e-12);
  EXPECT_NEAR(m.internalLeading, 0.1 * h, 1e-12);
  // Each character is estimated at 0.45 of the font height in pixels, over a page 1000 pixels
  // wide.
  EXPECT_NEAR(w.TextWidth("abcd"), 4 * w.FontHeight() * 0.45 / 1000, 1e-12);
  EXPECT_EQ(w.GetDeviceMetric(nullptr, 0), 0);
  EXPECT_EQ(w.GetMetric(0), 0);
}

TEST(DiagWindowMetrics, ThresholdsInThousandthsOfThePage) {
  drawtest::ConfigDir config;
  {
    // The inner block destroys the key, and with it ends the writing, before the window is built
    // and reads the settings.
    std::unique_ptr<SettingsKey> key(
        new SettingsKey("Software\\Qantrel\\Orvalis", "PlotWin", true));
    key->WriteInt("CaptureRange", 250); // outside 0..100: the default
    key->WriteInt("HitTolerance", 5);
  }
  DiagWindow w(nullptr, "Test");
  MemoryDC dc({500, 250});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 500, 250));
  EXPECT_EQ(w.GetMetric(1), 5);
  EXPECT_EQ(w.GetMetric(2), 500);
  EXPECT_EQ(w.GetMetric(3), 250);
  // The rejected 250 falls back to 10 pixels. The x and y results differ because each is a share
  // of its own page side.
  EXPECT_EQ(w.GetMetric(4), 20); // 10 * 1000 / 500
  EXPECT_EQ(w.GetMetric(5), 40); // 10 * 1000 / 250
  EXPECT_EQ(w.GetMetric(6), 10); // 5 * 1000 / 500
  EXPECT_EQ(w.GetMetric(7), 20);
  EXPECT_EQ(w.GetMetric(8), 3);
  EXPECT_EQ(w.GetMetric(11), 0);
  drawtest::EndPass(w);
  MetafileDC meta({10, 10});
  w.SetOutputDC(&meta);
  // Query 0 answers 1 for a metafile; without a device it is 0.
  EXPECT_EQ(w.GetMetric(0), 1);
  // The metafile device is destroyed before the window, so it has to be detached first.
  w.SetOutputDC(nullptr);
}

TEST(DiagWindowNotify, ChangesReachTheParent) {
  drawtest::ConfigDir config;
  // Counts only the messages that announce a change, then leaves normal handling to the base
  // class.
  struct Parent : Window {
    int changes = 0;
    std::optional<LResult> Respond(const Message &m) override {
      if (m.msg == kMsgContentsChanged && m.wParam == 0 && m.lParam == 1)
        ++changes;
      return Window::Respond(m);
    }
  } parent;
  auto *w = new DiagWindow(&parent, "Test");
  w->NotifyChanged(6);
  EXPECT_EQ(parent.changes, 1);
  EXPECT_TRUE(w->Changed());
  EXPECT_TRUE(w->FullRedraw());
  w->SetChanged(false);
  // Clearing the flag is not counted as a change by the parent.
  EXPECT_EQ(parent.changes, 1);
  EXPECT_FALSE(w->Changed());
  w->SetChanged(true);
  w->NotifyChangedQuiet();
  // Setting the flag and the quiet notification add one message each to the first.
  EXPECT_EQ(parent.changes, 3);
}

} // namespace
