/*
 * Paints small diagrams on a recording context and checks the metafile records for pen colours,
 * texts and fills. Most tests go through Record, which runs one complete pass and hands back the
 * closed recording. Others open the pass themselves and call PrepareOutput before a single step
 * such as PaintBackground or PaintLegend, because they set or read layout values in between. The
 * recording can be examined only after EndPass and Close. Expected colours come from the palette
 * of a window, which needs no output context for that.
 */
#include "diagram/diagram.h"

#include "diagram/paint/dash_pen.h"
#include "diagram/support/plot_file.h"
#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace platform;

constexpr int kW = 600, kH = 400;

// Curves get their index in the order of these calls, starting at 0, and the tests below rely on
// that. The colour is a palette index, not an RGB value.
Curve *AddLine(Diagram &d, int16_t colour, const char *legend) {
  Curve *c = d.AddCurveFromArrays(plotfile::Values({0, 0.5, 1}), plotfile::Values({0.2, 0.8, 0.4}),
                                  nullptr, 1, true, false);
  c->color = colour;
  std::strncpy(c->legend, legend, sizeof c->legend - 1);
  return c;
}

std::unique_ptr<Diagram> LineDiagram() {
  auto d = std::make_unique<Diagram>(Diag2D);
  plotfile::AddAxes(*d, 1);
  return d;
}

// Looks at pens selected, not at strokes made, so a true result means that the colour was chosen
// at least once. The field v[2] holds the pen colour and is compared as unsigned, which is why
// callers cast PaletteColor.
bool PenUsed(const Metafile &m, uint32_t colour) {
  for (const MetaRecord &r : drawtest::Of(m, MetaOp::SelectPen))
    if (static_cast<uint32_t>(r.v[2]) == colour)
      return true;
  return false;
}

// Both text operations count, so a test need not know which one the paint code uses. The part must
// lie within a single record; a text split over two records would not be found.
bool TextDrawn(const Metafile &m, const std::string &part) {
  for (const MetaRecord &r : m.Records())
    if ((r.op == MetaOp::TextOut || r.op == MetaOp::DrawText) &&
        r.text.find(part) != std::string::npos)
      return true;
  return false;
}

// Paints d on a recording context; the recording.
Metafile Record(Diagram &d, int32_t label = 0, DrawError *result = nullptr) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  EXPECT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  const DrawError &e = d.Paint(&w, label, 0);
  if (result)
    *result = e;
  drawtest::EndPass(w);
  // The window is local to this function while the diagram lives on in the caller, so the pointer
  // must not survive the return.
  d.window = nullptr;
  return dc.Close();
}

// The indices are 0 green, 1 red, 2 empty and 3 with palette colour 5. Painting starts at 3, which
// leaves its pen in the recording, then fails at 2, so 1 and 0 are never reached. This proves both
// the direction and the stop.
TEST(DiagramPaint, CurvesRunFromLastToFirstAndAFailureStopsThePaint) {
  auto d = LineDiagram();
  std::strcpy(d->title, "Titelzeile");
  AddLine(*d, 3, "a");               // palette 3: green
  AddLine(*d, 2, "b");               // palette 2: red
  d->AppendCurve(new Curve(Diag2D)); // index 2: no data
  AddLine(*d, 5, "d");
  DiagWindow probe(nullptr, "Palette");
  DrawError e;
  const Metafile m = Record(*d, 0, &e);
  EXPECT_EQ(e.severity, DrawErrFailure);
  EXPECT_EQ(e.code, DrawErrCodeCurveAccess);
  EXPECT_TRUE(PenUsed(m, static_cast<uint32_t>(probe.PaletteColor(5))));  // curve 3 drawn
  EXPECT_FALSE(PenUsed(m, static_cast<uint32_t>(probe.PaletteColor(2)))); // 1 and 0 not
  EXPECT_FALSE(PenUsed(m, static_cast<uint32_t>(probe.PaletteColor(3))));
  EXPECT_FALSE(TextDrawn(m, "Titelzeile")); // the final axis pass is skipped

  // Without the failing curve everything is drawn, the title included.
  d->DeleteCurve(2);
  const Metafile all = Record(*d, 0, &e);
  EXPECT_LT(e.severity, DrawErrFailure);
  EXPECT_TRUE(PenUsed(all, static_cast<uint32_t>(probe.PaletteColor(3))));
  EXPECT_TRUE(TextDrawn(all, "Titelzeile"));
  // Label -1 leaves the curves to the caller.
  const Metafile noCurves = Record(*d, -1, &e);
  EXPECT_FALSE(PenUsed(noCurves, static_cast<uint32_t>(probe.PaletteColor(3))));
  EXPECT_TRUE(TextDrawn(noCurves, "Titelzeile"));
}

TEST(DiagramPaint, PlaceholderShowsTheLabelOverTheLastDrawnExtent) {
  auto d = LineDiagram();
  AddLine(*d, 2, "a");
  // This first full paint is needed only for its side effect: it leaves the extent that
  // DrawnExtent returns and that the placeholder then covers.
  Record(*d);
  PageRect drawn;
  ASSERT_TRUE(d->DrawnExtent(drawn));
  const Metafile m = Record(*d, 3);
  EXPECT_TRUE(TextDrawn(m, " Diagramm 3"));
  DiagWindow probe(nullptr, "Palette");
  EXPECT_FALSE(PenUsed(m, static_cast<uint32_t>(probe.PaletteColor(2)))); // no curves
  // A diagram never drawn measures first, then writes the label.
  auto fresh = LineDiagram();
  EXPECT_TRUE(TextDrawn(Record(*fresh, 7), " Diagramm 7"));
}

TEST(DiagramPaint, FrameAndShadow) {
  // Shadow 0 and shadow 100 share the same formulas. With 100 the shadow term e is 0.33 of the
  // line height; with 0 it vanishes and only the frame distance enlarges the area.
  for (uint16_t shadow : {0, 100}) {
    auto d = LineDiagram();
    d->frameDrawn = 1;
    d->shadowWidth = shadow;
    d->frameExtentBits = 0;
    DiagWindow w(nullptr, "Test");
    MetafileDC dc({kW, kH});
    ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
    d->PrepareOutput(&w);
    // The area is set after PrepareOutput and directly before PaintBackground, so the growth is
    // measured from known edges.
    d->dataArea = {0.2, 0.2, 0.8, 0.8};
    d->PaintBackground();
    const double grow = d->frameDistance * d->lineHeight / 100;
    const double e = d->lineHeight * 0.0033 * shadow;
    EXPECT_NEAR(d->dataArea.y0, 0.2 - grow - e, 1e-12) << shadow;
    // Horizontal growth is divided by the aspect while the vertical growth above is not, so that
    // the margin is equally wide on both axes.
    EXPECT_NEAR(d->dataArea.x1, 0.8 + (grow + e) / d->aspect, 1e-12) << shadow;
    drawtest::EndPass(w);
    const Metafile m = dc.Close();
    // A filled area may be recorded as any of these three operations, so their sum is checked. The
    // frame alone adds none; the shadow brings two.
    const int fills = drawtest::Count(m, MetaOp::FillRect) + drawtest::Count(m, MetaOp::Rectangle) +
                      drawtest::Count(m, MetaOp::Polygon);
    EXPECT_EQ(fills, shadow ? 2 : 0) << shadow;
  }
}

TEST(DiagramPaint, VersionSixPaletteIndicesBecomeColours) {
  Diagram d(Diag2D);
  d.version = 6;
  d.v6DataAreaIndex = 2, d.v6BackgroundIndex = 0, d.v6LegendBackIndex = 3;
  d.v6FreeTextIndex = 4, d.v6FrameIndex = 5, d.v6GridIndex = 6, d.v6TextIndex = 7;
  DiagWindow w(nullptr, "Test");
  d.PrepareOutput(&w);
  // The raised version number is what marks the indices as converted, so the second PrepareOutput
  // below finds nothing left to do.
  EXPECT_EQ(d.version, Diagram::kVersion);
  EXPECT_EQ(d.dataAreaColour, w.PaletteColor(2));
  EXPECT_EQ(d.backgroundColour, -5); // index 0: no colour
  EXPECT_EQ(d.legendBackground, w.PaletteColor(3));
  EXPECT_EQ(d.freeTextColour, w.PaletteColor(4));
  EXPECT_EQ(d.frameColour, w.PaletteColor(5));
  EXPECT_EQ(d.gridColour, w.PaletteColor(6));
  EXPECT_EQ(d.labelColour, w.PaletteColor(7));
  EXPECT_EQ(d.titleColour, w.PaletteColor(7));
  // A second preparation leaves the colours alone.
  d.frameColour = 0x123456;
  d.PrepareOutput(&w);
  EXPECT_EQ(d.frameColour, 0x123456);
}

TEST(DiagramLegend, EntriesTextsAndReversedOrder) {
  auto d = LineDiagram();
  d->legendShown = 1;
  std::strcpy(d->legendTitle, "Legende");
  AddLine(*d, 2, "erste");
  AddLine(*d, 0, "unsichtbar"); // colour 0: not listed
  AddLine(*d, 3, "dritte");
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  d->PrepareOutput(&w);
  d->MeasureLegend();
  // Two listed curves take one line each and the title accounts for the other 1.2, giving 3.2. The
  // curve with colour 0 adds nothing.
  EXPECT_DOUBLE_EQ(d->legendLines, 2 * 1 + 1.2);
  PageRect box;
  ASSERT_TRUE(d->LegendRect(box));
  EXPECT_GT(box.Width(), 0);
  // Title lines 0..1, entries one line each.
  EXPECT_EQ(d->LegendEntryAt(0.5), 0);
  // The result is the curve index plus one, with 0 kept for the title. Position 2.5 hits curve 0
  // and gives 1; position 3.5 gives 3, not 2, because the unlisted curve 1 still keeps its number.
  EXPECT_EQ(d->LegendEntryAt(2.5), 1);
  EXPECT_EQ(d->LegendEntryAt(3.5), 3);
  EXPECT_EQ(d->LegendEntryAt(40), 3); // past the end: the last entry
  std::string text;
  // Position -1 asks for the whole legend, with the lines joined by CR LF; any other position used
  // here picks one entry, as in LegendEntryAt.
  d->LegendText(-1, text);
  EXPECT_EQ(text, "Legende\r\nerste\r\ndritte");
  d->LegendText(3.5, text);
  EXPECT_EQ(text, "dritte");
  // Reversed: the last curve first, still numbered by its index.
  d->legendFlags |= LegendReversed;
  EXPECT_EQ(d->LegendEntryAt(2.5), 3);
  EXPECT_EQ(d->LegendEntryAt(3.5), 1);
  d->PaintLegend();
  drawtest::EndPass(w);
  const Metafile m = dc.Close();
  EXPECT_TRUE(TextDrawn(m, "dritte"));
  EXPECT_FALSE(TextDrawn(m, "unsichtbar"));

  // Without curves the legend is empty and not drawn.
  auto empty = LineDiagram();
  empty->legendShown = 1;
  std::strcpy(empty->legendTitle, "Legende");
  const Metafile none = Record(*empty);
  EXPECT_FALSE(TextDrawn(none, "Legende"));
  EXPECT_EQ(empty->LegendEntryAt(0), 0);
}

TEST(DiagramLegend, SamplesOfBarsAndOfTheColourReference) {
  auto d = LineDiagram();
  d->legendShown = 1;
  Curve *c = AddLine(*d, 2, "Balken");
  c->density = -30;
  c->barsDrawn = 1;
  c->symbol = 17; // filled
  c->symbolSize = 100;
  c->SetColorCoding(CodeSymbols, 0, 0x0000FF, 0x123456, 0, 0);
  // The second text labels the colour reference, which appears as an entry of its own beside the
  // curve's.
  std::strcpy(c->text2, "Skala");
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  d->PrepareOutput(&w);
  d->MeasureLegend();
  d->PaintLegend();
  drawtest::EndPass(w);
  const Metafile m = dc.Close();
  EXPECT_TRUE(TextDrawn(m, "Balken"));
  EXPECT_TRUE(TextDrawn(m, "Skala"));
  // The bar sample in the curve's colour; the reference entry's symbol in the scale's end
  // colour.
  const uint32_t curveColour = static_cast<uint32_t>(w.PaletteColor(2));
  int bars = 0, referenceBars = 0;
  for (const MetaRecord &r : drawtest::Of(m, MetaOp::FillRect)) {
    bars += static_cast<uint32_t>(r.v[5]) == curveColour;
    referenceBars += static_cast<uint32_t>(r.v[5]) == 0x123456u;
  }
  EXPECT_EQ(bars, 1);
  EXPECT_EQ(referenceBars, 1); // the reference entry repeats the samples in its colour
  int referenceSymbols = 0;
  uint32_t brush = 0;
  // Polygon records are matched to a colour through the brush selected last, so the loop walks all
  // records in order instead of filtering by operation.
  for (const MetaRecord &r : m.Records()) {
    if (r.op == MetaOp::SelectBrush)
      brush = static_cast<uint32_t>(r.v[1]);
    if (r.op == MetaOp::Polygon)
      referenceSymbols += brush == 0x123456u;
  }
  EXPECT_EQ(referenceSymbols, 1);
}

TEST(DiagramPaint, CurveNumbersAndFreeTextPlacement) {
  auto d = LineDiagram();
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  d->PrepareOutput(&w);
  std::unique_ptr<Arry> fx(plotfile::Values({0, 0.5})), fy(plotfile::Values({0.5, 0.5}));
  // The sign selects the form of the label: -3 is written as P3, while 12 appears as the plain
  // number.
  d->PaintCurveNumber(*fx, *fy, -3);
  d->PaintCurveNumber(*fx, *fy, 12);
  drawtest::EndPass(w);
  const Metafile m = dc.Close();
  EXPECT_TRUE(TextDrawn(m, "P3"));
  EXPECT_TRUE(TextDrawn(m, "12"));

  // Free texts: the first lands on the start, the next ones step right, then a new row.
  const double start[4] = {0.1, 0.9, 0.4, -0.1};
  for (int i = 0; i < 4; ++i)
    AddLine(*d, 1, "k");
  EXPECT_EQ(d->PlaceCurveText(0, start), 1);
  std::strcpy(d->GetCurve(0)->texts[0].text, "A");
  EXPECT_DOUBLE_EQ(d->GetCurve(0)->texts[0].x, 0.1);
  EXPECT_EQ(d->PlaceCurveText(1, start), 2);
  std::strcpy(d->GetCurve(1)->texts[0].text, "B");
  EXPECT_DOUBLE_EQ(d->GetCurve(1)->texts[0].x, 0.5);
  EXPECT_EQ(d->PlaceCurveText(2, start), 3); // 0.9 > 1.05 - 0.4: a new row
  EXPECT_DOUBLE_EQ(d->GetCurve(2)->texts[0].x, 0.1);
  EXPECT_DOUBLE_EQ(d->GetCurve(2)->texts[0].y, 0.8);
  // The diagram has four curves, so index 9 is out of range and is answered with -1.
  EXPECT_EQ(d->PlaceCurveText(9, start), -1);
}

} // namespace

namespace {

TEST(DiagramPaint, DegenerateLayoutsPaintWithoutFailing) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double w : {0.0, nan, inf, -0.5}) {
    auto d = LineDiagram();
    d->width = w;
    d->frameDrawn = 1;
    d->legendShown = 1;
    // The dash pattern sends the curve through the dashing code as well, where a broken scale
    // could otherwise keep a loop running.
    AddLine(*d, 2, "a")->pattern = 2121;
    DrawError e;
    Record(*d, 0, &e);
    // Other error codes are allowed for such widths; only an output error counts as a failure.
    EXPECT_NE(e.code, DrawErrCodeOutput) << w;
  }
  // A pen whose scales are zero or NaN and an absurd pattern density still end.
  DiagWindow win(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ASSERT_TRUE(drawtest::BeginPass(win, dc, kW, kH));
  for (double scale : {0.0, nan}) {
    DashPen pen(win, scale, 0, scale, 0, 0);
    pen.SetPattern(1e30, 2121);
    pen.MoveTo(0, 0);
    pen.DashTo(1, 1);
  }
  DashPen fine(win, 1, 0, 1, 0, 0);
  fine.SetPattern(1e30, 2121);
  // The lower bound on the pattern length limits the work: at 1e-4 a line of length 1 holds at
  // most 10000 repeats, however large the density.
  EXPECT_GE(fine.PatternLength(), 1e-4);
  drawtest::EndPass(win);
}

} // namespace
