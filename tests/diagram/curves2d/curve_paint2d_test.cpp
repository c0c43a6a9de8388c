/*
 * Paints curves of a 2-D diagram into a recording context and checks the drawing records they
 * leave: polylines, filled rectangles, polygons and texts. Most tests build a Fixture, add curves
 * through Add, adjust their fields, and call Paint, which draws one curve, ends the drawing pass
 * and closes the recording. The helpers then reduce the records to strings or device points, which
 * are compared with positions computed from the fixed page layout. Error reports are read from the
 * diagram itself after painting. The two CurveStyle tests skip painting and look at the state that
 * SetupCurveStyle leaves in the diagram.
 */
#include "diagram/curves2d/curve_symbols.h"

#include "diagram/diagram.h"
#include "diagram/support/plot_file.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using platform::MetaOp;
using plotfile::Values;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kW = 400, kH = 300;

// A 2-D diagram with axes 0..10 on both sides, painting into a recording context.
struct Fixture {
  // The window is declared before the diagram that points to it, so it is destroyed after the
  // diagram.
  DiagWindow w{nullptr, "Test"};
  Diagram d{2};
  platform::MetafileDC dc{{kW, kH}};

  Fixture() {
    plotfile::AddAxes(d, 1);
    for (int k = 0; k < 2; ++k)
      d.GetAxis(k, 0)->SetLimits(0, 10);
    d.window = &w;
    d.UpdateProjection();
    // EXPECT is used because a constructor cannot hold an ASSERT, which returns from the function.
    // A failed start is reported, but the test goes on.
    EXPECT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
    d.SetFontSize(1, 10);
  }
  // Resets the style to a plain visible line without symbols or bars, so that each test sets just
  // the features it checks.
  Curve *Add(std::initializer_list<double> x, std::initializer_list<double> y) {
    Curve *c = d.AddCurveFromArrays(Values(x), Values(y), nullptr, 1, true, false);
    c->color = 1;
    c->symbol = 0;
    c->barsDrawn = 0;
    c->density = 30;
    c->pattern = 0;
    return c;
  }
  // Usable once per fixture, since it ends the pass and closes the recording; tests that loop over
  // cases therefore build a new Fixture for each case. The index follows the order in which the
  // curves were added, starting at 0.
  platform::Metafile Paint(int index = 0, bool numberLabel = false) {
    d.PaintCurve(index, numberLabel);
    drawtest::EndPass(w);
    return dc.Close();
  }
};

// Returns the drawn strings in drawing order. Font selection records carry text as well and are
// left out, or they would be mixed up with the labels.
std::vector<std::string> Texts(const platform::Metafile &m) {
  std::vector<std::string> out;
  for (const auto &r : m.Records())
    if (!r.text.empty() && r.op != MetaOp::SelectFont)
      out.push_back(r.text);
  return out;
}

// Device points of the polylines, one vector of (x, y) pairs each.
std::vector<std::vector<int>> Polylines(const platform::Metafile &m) {
  std::vector<std::vector<int>> out;
  for (const auto &r : drawtest::Of(m, MetaOp::Polyline))
    out.push_back(r.v);
  return out;
}

// The axis range 0..10 covers the page fractions 0.15 to 0.9, so one unit is 0.075 of the width.
// For v = 5 that is 0.525 * 400 = 210. Tests allow a pixel of difference for rounding.
int PageX(double v) { return static_cast<int>(std::floor((0.15 + 0.075 * v) * kW + 0.5)); }

} // namespace

// With emHeight 1 and size 100 the expected vertical radius is the factor times 0.45: type 3 gives
// 0.5 * 0.45 = 0.225. The type is not simply the kind plus an offset: 15 is kind 5 filled, while
// 21 is kind 11 and 25 is kind 1 at full radius.
TEST(CurveStyle, SymbolTypesGiveTheirShapes) {
  Diagram d(2);
  d.emHeight = 1;
  Curve c(2);
  struct Case {
    int16_t type;
    int kind;
    int32_t fill;
    double radius; // vertical radius per symbol size x 0.0045
  } cases[] = {
      {1, 1, SymbolOutline, 1.0 / 8}, {3, 3, SymbolOutline, 0.5}, {4, 4, SymbolOutline, 1 / 1.3},
      {7, 7, SymbolOutline, 1},       {15, 5, SymbolFilled, 1},   {11, 1, SymbolFilled, 1.0 / 8},
      {21, 11, SymbolOutline, 1},     {25, 1, SymbolOutline, 1},  {31, 7, SymbolOutline, 1},
  };
  for (const Case &k : cases) {
    c.symbol = k.type;
    c.symbolSize = 100;
    d.SetupCurveStyle(c, false, nullptr);
    EXPECT_EQ(d.symbolState.kind, k.kind) << k.type;
    EXPECT_EQ(d.symbolState.fill, k.fill) << k.type;
    EXPECT_NEAR(d.symbolState.ry, k.radius * 100 * 0.0045, 1e-12) << k.type;
  }
  // From the letter codes on, the symbol is the character itself: 65 is 'A', and the kind holds
  // its code.
  c.symbol = 65;
  d.SetupCurveStyle(c, false, nullptr);
  EXPECT_EQ(d.symbolState.kind, 'A');
  EXPECT_EQ(d.symbolState.fill, SymbolCharacter);
  // Four bytes hold the longest result here, the three UTF-8 bytes of the euro sign and the
  // terminating zero.
  char text[4];
  SymbolCharacterText(0x80, text);
  EXPECT_STREQ(text, "\xE2\x82\xAC"); // the euro sign of Windows-1252
  SymbolCharacterText(0xB0, text);
  EXPECT_STREQ(text, "\xC2\xB0");
  // No symbol for a size of 0, and none on the overlay line.
  c.symbolSize = 0;
  d.SetupCurveStyle(c, false, nullptr);
  EXPECT_EQ(d.symbolState.kind, 0);
  c.symbolSize = 100;
  d.SetupCurveStyle(c, true, nullptr);
  EXPECT_EQ(d.symbolState.kind, 0);
  // Shapes 5-14 as the table gives them.
  EXPECT_EQ(SymbolShapeTable[5][0], 3);
  EXPECT_EQ(SymbolShapeTable[5][1], 30);
  EXPECT_EQ(SymbolShapeTable[14][0], -4);
  EXPECT_EQ(SymbolShapeTable[14][2], 45);
}

// The sign of a density carries visibility: -30 hides the curve's line, yet the overlay with -20
// stays on because its absolute value counts. An overlay density of 0 means that it has none of
// its own.
TEST(CurveStyle, OverlayLineDensityAndPattern) {
  Diagram d(2);
  Curve c(2);
  c.density = -30; // curve line hidden
  c.polyDensity = -20;
  d.SetupCurveStyle(c, true, nullptr);
  EXPECT_EQ(d.lineOn, 1); // max(|d|, 1) shows the overlay anyway
  d.SetupCurveStyle(c, false, nullptr);
  EXPECT_EQ(d.lineOn, 0);
  c.density = 30;
  c.polyDensity = 0;
  d.SetupCurveStyle(c, true, nullptr);
  EXPECT_EQ(d.lineOn, 1); // the curve's own density
}

// The second of four points has no valid y. Straight lines break there, leaving the run 3, 4 as
// the only one with two points, at x = 150 and 180. The spline modes drop the point and go on with
// 1, 3, 4, so their single line starts at the first point.
TEST(CurvePaint2D, NaNSplitsStraightLinesAndSplinesSkipIt) {
  struct Case {
    int16_t interpolation;
    std::vector<int> xs; // device x of the points of the one polyline (first and last only
                         // for the spline)
    bool ends;
  } cases[] = {
      {0, {PageX(3), PageX(4)}, false},           // the lone first point draws nothing
      {2, {PageX(1), PageX(4)}, true},            // one B-spline through 1, 3, 4
      {1, {PageX(1), PageX(3), PageX(4)}, false}, // three points: straight pieces
  };
  for (const Case &k : cases) {
    Fixture f;
    Curve *c = f.Add({1, 2, 3, 4}, {1, kNaN, 3, 4});
    c->symbol = 65;
    c->interpolation = k.interpolation;
    const platform::Metafile m = f.Paint();
    const auto lines = Polylines(m);
    ASSERT_EQ(lines.size(), 1u) << k.interpolation;
    const std::vector<int> &v = lines[0];
    std::vector<int> xs;
    for (size_t i = 0; i < v.size(); i += 2)
      xs.push_back(v[i]);
    if (k.ends) {
      // The B-spline is drawn as a finer polyline than its three data points, so just its two ends
      // can be compared with known positions.
      EXPECT_GT(xs.size(), 3u);
      EXPECT_NEAR(xs.front(), k.xs.front(), 1);
      EXPECT_NEAR(xs.back(), k.xs.back(), 1);
    } else {
      // The sizes must match before the loop below indexes both vectors.
      ASSERT_EQ(xs.size(), k.xs.size()) << k.interpolation;
      for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], k.xs[i], 1) << k.interpolation;
    }
    // Symbols at the three valid points.
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"A", "A", "A"})) << k.interpolation;
  }
}

// Colour 0 turns off the line, the symbols and the bars together, although symbol and barsDrawn
// are set.
TEST(CurvePaint2D, HiddenCurveDrawsNothing) {
  Fixture f;
  Curve *c = f.Add({1, 2, 3}, {1, 2, 3});
  c->symbol = 7;
  c->barsDrawn = 1;
  c->color = 0;
  const platform::Metafile m = f.Paint();
  EXPECT_EQ(drawtest::Count(m, MetaOp::Polyline), 0);
  EXPECT_EQ(drawtest::Count(m, MetaOp::Polygon), 0);
  EXPECT_EQ(drawtest::Count(m, MetaOp::FillRect), 0);
  EXPECT_EQ(drawtest::Count(m, MetaOp::LineTo), 0);
}

// Both ends of a bar are clamped to the axis range 0..10. From -5 to 5 the bar starts at 0, page
// fraction 0.15, and ends at 0.525; from 5 to 15 it stops at 10, fraction 0.9. A bar from 12 to 15
// lies wholly outside and leaves no rectangle.
TEST(CurvePaint2D, BarsAreCutAtTheBorder) {
  struct Case {
    const char *what;
    double base, value;
    bool drawn;
    double from, to; // page y of the bar's ends
  } cases[] = {
      {"base below the range", -5, 5, true, 0.15, 0.525},
      {"value above, base inside", 5, 15, true, 0.525, 0.9},
      {"value and base above", 12, 15, false, 0, 0},
      {"inside", 2, 4, true, 0.3, 0.45},
  };
  for (const Case &k : cases) {
    Fixture f;
    Curve *c = f.Add({5}, {k.value});
    // The negative density hides the curve line, so that the bars stand alone.
    c->density = -30;
    c->barsDrawn = 1;
    c->barWidth = 0.1;
    c->barBase = k.base;
    const platform::Metafile m = f.Paint();
    const auto rects = drawtest::Of(m, MetaOp::FillRect);
    if (!k.drawn) {
      EXPECT_TRUE(rects.empty()) << k.what;
      continue;
    }
    ASSERT_EQ(rects.size(), 1u) << k.what;
    const std::vector<int> &v = rects[0].v; // left, top, right, bottom
    ASSERT_GE(v.size(), 4u);
    // Device y grows downwards, so the lower end is the larger number: fraction 0.15 lies at 300 -
    // 45 = 255.
    EXPECT_NEAR(v[3], kH - k.from * kH, 1.5) << k.what;
    EXPECT_NEAR(v[1], kH - k.to * kH, 1.5) << k.what;
    // The bar width is a share of the data area's width: 0.1 * 0.75 * 400 = 30 pixels.
    EXPECT_NEAR(v[2] - v[0], 0.1 * 0.75 * kW, 1.5) << k.what;
  }
}

// With interval 3, the seven points get labels at indices 0, 3 and 6. The two formats separated by
// %| take turns by label, not by point index, which gives a0, b3, a6.
TEST(CurvePaint2D, DataLabelsEveryIntervalWithAlternatives) {
  Fixture f;
  Curve *c = f.Add({0, 1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1, 1});
  DataLabelSettings labels;
  labels.interval = 3;
  labels.angle = 0;
  std::strcpy(labels.format, "a%ixi%|b%ixi");
  c->SetDataLabels(labels);
  EXPECT_EQ(Texts(f.Paint()), (std::vector<std::string>{"a0", "b3", "a6"}));
  EXPECT_EQ(f.d.error.severity, DrawErrNone);
}

// With 1000 points and a limit of 100, every tenth point is kept. The labels must show the index
// in the data, so the second reads 10 and the last 990, not 1 and 99.
TEST(CurvePaint2D, ThinnedLabelsShowDataIndices) {
  Fixture f;
  f.d.maxPoints = 100;
  Arry *x = new Arry(ArrDouble, 1000u), *y = new Arry(ArrDouble, 1000u);
  x->FillLinear(0, 9.99);
  y->FillLinear(1, 1);
  Curve *c = f.d.AddCurveFromArrays(x, y, nullptr, 1, true, false);
  c->density = -30;
  DataLabelSettings labels;
  labels.interval = 1;
  labels.angle = 0;
  std::strcpy(labels.format, "%ixi");
  c->SetDataLabels(labels);
  const std::vector<std::string> texts = Texts(f.Paint());
  ASSERT_EQ(texts.size(), 100u);
  EXPECT_EQ(texts[0], "0");
  EXPECT_EQ(texts[1], "10");
  EXPECT_EQ(texts[2], "20");
  EXPECT_EQ(texts[99], "990");
}

// An unknown format code costs the labels and not the curve: the problem is recorded in the
// diagram's error, the one polyline is still there, and no label text is drawn.
TEST(CurvePaint2D, BadDataLabelFormatIsRecordedAndTheCurveStillDrawn) {
  Fixture f;
  Curve *c = f.Add({1, 2, 3}, {1, 2, 3});
  DataLabelSettings labels;
  labels.interval = 1;
  std::strcpy(labels.format, "%q");
  c->SetDataLabels(labels);
  const platform::Metafile m = f.Paint();
  EXPECT_EQ(f.d.error.code, 200);
  EXPECT_EQ(f.d.error.severity, DrawErrProblem);
  EXPECT_NE(f.d.error.text.find("Inkorrektes Datenlabel-Format!"), std::string::npos);
  EXPECT_EQ(drawtest::Count(m, MetaOp::Polyline), 1);
  EXPECT_TRUE(Texts(m).empty());
}

TEST(CurvePaint2D, PolynomialOverlayLineInItsColour) {
  Fixture f;
  Curve *c = f.Add({1, 2, 3}, {1, 2, 3});
  c->color = 0; // the curve itself hidden, its overlay shown
  c->polyMode = 1;
  c->polyColor = 3;
  c->polyOrder = 1;
  c->polyCoeff[0] = 1;
  c->polyCoeff[1] = 1; // 1 + x
  c->polyDisplay[0] = 0;
  c->polyDisplay[1] = 8;
  const platform::Metafile m = f.Paint();
  const auto lines = Polylines(m);
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<int> &v = lines[0];
  // The points are stored flat as x, y, x, y, so the first entry is the starting x and the last
  // but one is the final x. At x = 8 the polynomial gives 9, page fraction 0.825.
  EXPECT_NEAR(v.front(), PageX(0), 1);
  EXPECT_NEAR(v[v.size() - 2], PageX(8), 1);
  EXPECT_NEAR(v.back(), kH - (0.15 + 0.075 * 9) * kH, 1);
}

// Relative text positions are offsets from an anchor point, and the anchor here is the second
// point because x = -1 is outside the axis. Absolute ones are page fractions, so the 0.2 of the
// second text is found unchanged in its rectangle.
TEST(CurvePaint2D, FreeTextsStandByTheFirstInsidePoint) {
  Fixture f;
  Curve *c = f.Add({-1, 5, 6}, {5, 5, 6}); // the first point lies outside
  c->density = -30;
  c->SetText(0, 0.05, 0.05, "Hallo");
  c->SetText(1, 0.2, 0.3, "Fest");
  c->SetTextAbsolute(1, true);
  // Turned off so that freeTextColour decides how the texts are drawn.
  f.d.freeTextInCurveColour = 0;
  f.d.freeTextColour = 0x0000FF;
  EXPECT_EQ(Texts(f.Paint()), (std::vector<std::string>{"Hallo", "Fest"}));
  // Relative text: (0.05, 0.05) from the point (5, 5) at fractions (0.5, 0.5).
  EXPECT_NEAR(c->textRects[0][0], 0.15 + 0.55 * 0.75, 0.01);
  EXPECT_NEAR(c->textRects[1][0], 0.2, 0.01);
  // The third text was never set, so its rectangle stays at 0.
  EXPECT_EQ(c->textRects[2][0], 0);
  EXPECT_GT(f.d.freeTextExtent.Width(), 0);

  // A text spread over all three (every chain bit set) is drawn once, from the first.
  Fixture k;
  Curve *spread = k.Add({1, 2}, {1, 2});
  spread->SetChainedText("a = 1.5");
  k.d.freeTextInCurveColour = 0;
  k.d.freeTextColour = 0x0000FF;
  EXPECT_EQ(Texts(k.Paint()), (std::vector<std::string>{"a = 1.5"}));

  Fixture g;
  Curve *h = g.Add({1, 2}, {1, 2});
  h->SetText(0, 0.05, 0.05, "Hallo");
  g.d.freeTextInCurveColour = 0;
  // With a negative colour the texts are not drawn at all.
  g.d.freeTextColour = -5;
  EXPECT_TRUE(Texts(g.Paint()).empty());
}

// The number shown is the curve's index plus one: index 1 gives 2, and its overlay carries the
// same number after a P.
TEST(CurvePaint2D, NumberLabelsOfCurveAndOverlay) {
  Fixture f;
  f.Add({1, 2}, {1, 2});
  Curve *c = f.Add({0, 3, 4}, {5, 6, 7}); // the first point sits on the border
  c->polyMode = 1;
  c->polyOrder = 0;
  c->polyCoeff[0] = 2;
  c->polyDisplay[0] = 1;
  c->polyDisplay[1] = 9;
  EXPECT_EQ(Texts(f.Paint(1, true)), (std::vector<std::string>{"2", "P2"}));
}

namespace {

// Device points of every polyline and line piece.
std::vector<std::pair<int, int>> LinePoints(const platform::Metafile &m) {
  std::vector<std::pair<int, int>> out;
  for (const auto &r : m.Records())
    if (r.op == MetaOp::Polyline || r.op == MetaOp::LineTo || r.op == MetaOp::MoveTo)
      for (size_t i = 0; i + 1 < r.v.size(); i += 2)
        out.push_back({r.v[i], r.v[i + 1]});
  return out;
}

// Counterpart of PageX, turned over because device y grows downwards: v = 4 gives 300 - 0.45 * 300
// = 165.
int PageY(double v) { return static_cast<int>(std::floor(kH - (0.15 + 0.075 * v) * kH + 0.5)); }

} // namespace

TEST(CurvePaint2D, ErrorBarsAndVectors) {
  {
    Fixture f;
    Curve *c = f.Add({2, 5}, {2, 5});
    c->density = -30;
    c->errorMode = 0;
    // Without an array, the constant applies to every point: here 1 below and 2 above the value.
    c->channels[2] = {nullptr, 1, ChannelAbsolute}; // Y minus
    c->channels[3] = {nullptr, 2, ChannelAbsolute}; // Y plus
    const platform::Metafile m = f.Paint();
    // Starting from the opposite edges lets the first matching point set all four extremes.
    int top = kH, bottom = 0, capLeft = kW, capRight = 0;
    for (auto [x, y] : LinePoints(m)) {
      // Keeps the strokes around the point (5, 5). The other point lies 90 pixels to the left,
      // while the bar reaches just 45 pixels up, to y = 7, and 22.5 down, to y = 4.
      if (std::abs(x - PageX(5)) > 20 || std::abs(y - PageY(5)) > 60)
        continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      capLeft = std::min(capLeft, x);
      capRight = std::max(capRight, x);
    }
    EXPECT_NEAR(top, PageY(7), 1);
    EXPECT_NEAR(bottom, PageY(4), 1);
    EXPECT_GT(capRight - capLeft, 2); // horizontal end strokes
  }
  {
    Fixture f;
    Curve *c = f.Add({5}, {5});
    c->density = -30;
    // In this mode the two channels are the components of an arrow: from (5, 5) by (1, 2) to (6,
    // 7).
    c->errorMode = 1;
    c->channels[1] = {nullptr, 1, ChannelAbsolute}; // X
    c->channels[3] = {nullptr, 2, ChannelAbsolute}; // Y
    const platform::Metafile m = f.Paint();
    bool reached = false;
    for (auto [x, y] : LinePoints(m))
      reached = reached || (std::abs(x - PageX(6)) <= 1 && std::abs(y - PageY(7)) <= 1);
    EXPECT_TRUE(reached);
    EXPECT_EQ(drawtest::Count(m, MetaOp::Polygon), 1); // the arrow head
  }
}

// A plus or minus in the code picks the channel, and the case of the letter picks the scale. At
// the first point %+y gives 0.1 * 10 = 1.0, %-Y gives the raw 0.5, and %+x gives 0 as no x errors
// are set.
TEST(CurvePaint2D, DataLabelsShowTheErrorValuesOfTheirPoint) {
  Fixture f;
  Curve *c = f.Add({1, 2, 3}, {1, 2, 3});
  c->density = -30;
  c->errorMode = -1; // no bars drawn; the values are still the curve's
  const double minus[3] = {0.5, 0.6, 0.7}, plus[3] = {0.1, 0.2, 0.3};
  c->SetChannelValues(2, minus, 3, true);
  c->SetChannelValues(3, plus, 3, true);
  f.d.GetAxis(1, 0)->factor = 10; // the display scale applies unless the letter is upper case
  DataLabelSettings labels;
  labels.interval = 1;
  labels.angle = 0;
  std::strcpy(labels.format, "%+y.1f/%-Y.1f/%+x.0f");
  c->SetDataLabels(labels);
  EXPECT_EQ(Texts(f.Paint()), (std::vector<std::string>{"1.0/0.5/0", "2.0/0.6/0", "3.0/0.7/0"}));
  EXPECT_EQ(f.d.error.severity, DrawErrNone);
}

// Two error values for three points do not fit, and a label asking for them records a failure,
// even though no error bars are drawn.
TEST(CurvePaint2D, ErrorValuesOfAnotherShapeAreAnArrayError) {
  Fixture f;
  Curve *c = f.Add({1, 2, 3}, {1, 2, 3});
  c->density = -30;
  c->errorMode = -1;
  const double plus[2] = {0.1, 0.2};
  c->SetChannelValues(3, plus, 2, true);
  DataLabelSettings labels;
  labels.interval = 1;
  labels.angle = 0;
  std::strcpy(labels.format, "%+y.1f");
  c->SetDataLabels(labels);
  f.Paint();
  EXPECT_EQ(f.d.error.code, DrawErrCodeCurveDraw);
  EXPECT_EQ(f.d.error.severity, DrawErrFailure);
}

TEST(CurvePaint2D, LabelTextsCannotWriteTheBoundColumns) {
  Fixture f;
  Curve *c = f.Add({1, 2, 3}, {4, 5, 6});
  c->density = -30;
  DataLabelSettings labels;
  labels.interval = 1;
  labels.angle = 0;
  // The columns are bound as views of the curve's own arrays; the numbers of rich-text codes
  // see them but cannot change them.
  std::strcpy(labels.format, "%y.0f\\l(ASSIGN(X, 0))\\l(X.SET(9))\\c(ASSIGN(Y, 0))");
  c->SetDataLabels(labels);
  EXPECT_EQ(Texts(f.Paint()), (std::vector<std::string>{"4", "5", "6"}));
  // Reads the elements straight from the array's memory as consecutive doubles, so a change made
  // by the label codes would show up here.
  auto elements = [](const Arry &a) {
    std::vector<double> out;
    for (uint32_t i = 0; i < a.Count(); ++i)
      out.push_back(reinterpret_cast<const double *>(a.FirstElementPtr())[i]);
    return out;
  };
  EXPECT_EQ(elements(*c->Arrays()[0]), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(elements(*c->Arrays()[1]), (std::vector<double>{4, 5, 6}));
}
