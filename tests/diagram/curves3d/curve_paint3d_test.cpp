#include "diagram/curves3d/curve_paint3d.h"

#include "diagram/axis/axis.h"
#include "diagram/coding/color_coding.h"
#include "diagram/coding/curve_coding.h"
#include "diagram/contour/contour_draw.h"
#include "diagram/contour/contour_levels.h"
#include "diagram/diagram.h"
#include "diagram/palette/color_palette.h"
#include "diagram/support/plot_file.h"
#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using platform::MetaOp;
using platform::MetaRecord;
using plotfile::Values;

namespace {

constexpr int kW = 400, kH = 400;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 2-D Z of n x m nodes with z(i, j) from f.
Arry *GridOf(uint32_t n, uint32_t m, const std::function<double(uint32_t, uint32_t)> &f) {
  const uint32_t counts[2] = {n, m};
  auto *z = new Arry(ArrDouble, 2, counts);
  char *base = z->FirstElementPtr();
  const int64_t si = z->Dim(0).ByteStep(), sj = z->Dim(1).ByteStep();
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < m; ++j)
      *reinterpret_cast<double *>(base + i * si + j * sj) = f(i, j);
  return z;
}

Arry *Ramp(uint32_t n) {
  auto *a = new Arry(ArrDouble, n);
  auto *p = reinterpret_cast<double *>(a->FirstElementPtr());
  for (uint32_t i = 0; i < n; ++i)
    p[i] = n > 1 ? i / (n - 1.0) : 0.5;
  return a;
}

// A diagram of a type with axes 0..1, painting its curves into a recording context.
struct Fixture {
  DiagWindow w{nullptr, "Test"};
  Diagram d;
  platform::MetafileDC dc{{kW, kH}};

  explicit Fixture(int type = Diag3D) : d(type) {
    plotfile::AddAxes(d, 1);
    for (int k = 0; k < 3; ++k)
      d.GetAxis(k, 0)->SetLimits(0, 1);
    d.window = &w;
    d.UpdateAxisGeometry();
    EXPECT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
    d.SetFontSize(1, 10);
  }
  Curve *AddGrid(uint32_t n, uint32_t m, const std::function<double(uint32_t, uint32_t)> &f) {
    Curve *c = d.AddCurveFromArrays(Ramp(n), Ramp(m), GridOf(n, m, f), 1, true, false);
    c->color = 1;
    c->symbol = 0;
    c->barsDrawn = 0;
    c->lighting = 0;
    c->lineMode3D = 3;
    c->opaque = 1;
    c->DeleteContourSettings();
    return c;
  }
  platform::Metafile Paint(int index = 0) {
    d.PaintCurve(index, false);
    drawtest::EndPass(w);
    return dc.Close();
  }
};

// The brush colour in force at each polygon.
std::vector<int32_t> PolygonBrushes(const platform::Metafile &m) {
  std::vector<int32_t> out;
  int32_t brush = -1;
  for (const MetaRecord &r : m.Records()) {
    if (r.op == MetaOp::SelectBrush && r.v.size() >= 2)
      brush = r.v[1];
    else if (r.op == MetaOp::Polygon)
      out.push_back(brush);
  }
  return out;
}

int LinePoints(const platform::Metafile &m) {
  int n = 0;
  for (const MetaRecord &r : m.Records())
    if (r.op == MetaOp::Polyline)
      n += static_cast<int>(r.v.size() / 2);
    else if (r.op == MetaOp::LineTo)
      ++n;
  return n;
}

std::vector<std::string> Texts(const platform::Metafile &m) {
  std::vector<std::string> out;
  for (const MetaRecord &r : m.Records())
    if (!r.text.empty() && r.op != MetaOp::SelectFont)
      out.push_back(r.text);
  return out;
}

} // namespace

// ---- window-free steps ----

TEST(Curve3DShading, LampsAndLightFactors) {
  LampLight lamp;
  lamp.Init(Lamp{0, 90, 0x0080FF}, 0.5); // straight from above, orange
  EXPECT_TRUE(lamp.on);
  EXPECT_NEAR(lamp.factor[0], 0.5, 1e-12);
  EXPECT_NEAR(lamp.factor[1], 128 / 255.0 * 0.5, 1e-12);
  EXPECT_NEAR(lamp.factor[2], 0, 1e-12);
  EXPECT_NEAR(lamp.direction[2], 1, 1e-12);
  LampLight off;
  off.Init(Lamp{0, 0, 0}, 1);
  EXPECT_FALSE(off.on);

  double f[3];
  // A flat cell under the lamp: ambient 0.5 plus the lamp's full share, red capped at 1.
  LightFactors(&lamp, 1, 0.5, false, 0, 0, f);
  EXPECT_NEAR(f[0], 1.0, 1e-12);
  EXPECT_NEAR(f[1], 0.5 + 128 / 255.0 * 0.5, 1e-12);
  EXPECT_NEAR(f[2], 0.5, 1e-12);
  // A cell facing away from every lamp stays at the ambient brightness ...
  LampLight side;
  side.Init(Lamp{0, 0, 0xFFFFFF}, 0.6); // from +X, level
  LightFactors(&side, 1, 0.6, false, 1e3, 0, f);
  EXPECT_NEAR(f[0], 0.4 + 0.6 * 1e3 / std::sqrt(1e6 + 1), 1e-9);
  LightFactors(&side, 1, 0.6, false, -1e3, 0, f);
  EXPECT_NEAR(f[0], 0.4, 1e-12) << "turned away: ambient only";
  // ... unless the orientation of faces is ignored.
  LightFactors(&side, 1, 0.6, true, -1e3, 0, f);
  EXPECT_NEAR(f[0], 0.4 + 0.6 * 1e3 / std::sqrt(1e6 + 1), 1e-9);
}

TEST(Curve3DShading, CellsAreCutAtFloorAndCeiling) {
  // One corner above the ceiling: five corners, all within the box.
  const Corner3D quad[4] = {{0, 0, 0.5}, {1, 0, 0.5}, {1, 1, 1.5}, {0, 1, 0.5}};
  Corner3D out[kMaxCellCorners];
  const int n = ClipToFloorAndCeiling(quad, 4, out);
  ASSERT_EQ(n, 5);
  int atCeiling = 0;
  for (int k = 0; k < n; ++k) {
    EXPECT_LE(out[k].z, 1 + 1e-15);
    atCeiling += out[k].z == 1.0;
  }
  EXPECT_EQ(atCeiling, 2);
  // Crossing both: up to eight corners.
  const Corner3D zigzag[4] = {{0, 0, -0.5}, {1, 0, 1.5}, {1, 1, -0.5}, {0, 1, 1.5}};
  EXPECT_EQ(ClipToFloorAndCeiling(zigzag, 4, out), 8);
  // Wholly above: nothing left.
  const Corner3D high[4] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
  EXPECT_EQ(ClipToFloorAndCeiling(high, 4, out), 0);
}

TEST(Curve3DShading, FoldedCellSplitsAtTheCrossing) {
  // A bow tie: edges 0-1 and 2-3 cross at (0.5, 0.5).
  const double q[8] = {0, 0, 1, 1, 1, 0, 0, 1};
  double a[6], b[6];
  ASSERT_TRUE(SplitFoldedCell(q, a, b));
  EXPECT_DOUBLE_EQ(a[4], 0.5);
  EXPECT_DOUBLE_EQ(a[5], 0.5);
  EXPECT_GT(SignedArea(a, 3) * SignedArea(b, 3), -1e300);
  EXPECT_LT(SignedArea(a, 3) * SignedArea(b, 3), 0) << "the halves face opposite sides";
  const double square[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  EXPECT_FALSE(SplitFoldedCell(square, a, b));
  EXPECT_DOUBLE_EQ(SignedArea(square, 4), 2);
}

// ---- painting ----

TEST(Curve3DPaint, ShapeErrorsAndMissingAxis) {
  {
    Fixture f;
    // Z with 5 columns for 4 X values.
    Curve *c = f.d.AddCurveFromArrays(
        Ramp(4), Ramp(3), GridOf(5, 3, [](uint32_t, uint32_t) { return 0.5; }), 1, true, false);
    c->color = 1;
    Arry X, Y, Z;
    ASSERT_TRUE(c->GetCoordinates(X, 0, 3) && c->GetCoordinates(Y, 1, 3) &&
                c->GetCoordinates(Z, 2, 3));
    f.d.PaintCurveItems3D(X, Y, Z, *c, nullptr, 3, nullptr);
    EXPECT_EQ(f.d.error.code, 120);
    EXPECT_EQ(f.d.error.severity, DrawErrProblem);
    EXPECT_NE(f.d.error.Text().find("Die Kurvendaten besitzen keine 3D-Form"), std::string::npos);
    Arry empty;
    f.d.error.Clear();
    f.d.PaintCurveItems3D(empty, Y, Z, *c, nullptr, 3, nullptr);
    EXPECT_EQ(f.d.error.code, 110);
    EXPECT_NE(f.d.error.Text().find("3D-Fläche: Mindestgröße = 1x1!"), std::string::npos);
    const platform::Metafile m = f.Paint();
    EXPECT_EQ(drawtest::Count(m, MetaOp::Polygon), 0);
  }
  {
    Fixture f;
    f.AddGrid(3, 3, [](uint32_t, uint32_t) { return 0.5; });
    f.d.PutAxis(2, 0, nullptr);
    const platform::Metafile m = f.Paint();
    EXPECT_EQ(f.d.error.code, 210);
    EXPECT_EQ(f.d.error.severity, DrawErrFailure);
    EXPECT_NE(f.d.error.Text().find("Bezugsachse fehlt"), std::string::npos);
    EXPECT_EQ(drawtest::Count(m, MetaOp::Polygon), 0);
  }
}

TEST(Curve3DPaint, SmallGridsDrawItemsOrASingleLine) {
  {
    // 1 x 1: no cells and no mesh lines, only its symbol.
    auto paint = [](int16_t symbol) {
      Fixture f;
      Curve *c = f.AddGrid(1, 1, [](uint32_t, uint32_t) { return 0.5; });
      c->symbol = symbol;
      c->symbolSize = 100;
      const platform::Metafile m = f.Paint();
      EXPECT_EQ(f.d.error.severity, DrawErrNone) << f.d.error.Text();
      EXPECT_EQ(drawtest::Count(m, MetaOp::Polygon), 0);
      return drawtest::Count(m, MetaOp::Polyline) + drawtest::Count(m, MetaOp::Ellipse);
    };
    EXPECT_EQ(paint(0), 0) << "no mesh line";
    EXPECT_GT(paint(7), 0) << "its symbol";
  }
  {
    // 2 x 1 in line mode 3: its one line, no cells.
    Fixture f;
    f.AddGrid(2, 1, [](uint32_t i, uint32_t) { return 0.2 + 0.5 * i; });
    const platform::Metafile m = f.Paint();
    EXPECT_EQ(drawtest::Count(m, MetaOp::Polygon), 0);
    EXPECT_GT(LinePoints(m), 0);
  }
}

TEST(Curve3DPaint, CellsFarFirstWithFacingColours) {
  Fixture f;
  Curve *c = f.AddGrid(3, 3, [](uint32_t, uint32_t) { return 0.5; });
  c->upperSide = 0x00FF00;
  c->lowerSide = 0x0000FF;
  {
    const platform::Metafile m = f.Paint();
    const auto polygons = drawtest::Of(m, MetaOp::Polygon);
    ASSERT_EQ(polygons.size(), 4u);
    // Seen from above: the upper side. The first cell is the far one (higher on the device:
    // smaller device y).
    for (int32_t b : PolygonBrushes(m))
      EXPECT_EQ(b, 0x00FF00);
    auto minY = [](const MetaRecord &r) {
      int y = 1 << 30;
      for (size_t k = 1; k < r.v.size(); k += 2)
        y = std::min(y, r.v[k]);
      return y;
    };
    EXPECT_LT(minY(polygons.front()), minY(polygons.back()));
  }
  {
    // The depth axis leaning left: the far row still comes first.
    Fixture g;
    g.AddGrid(3, 3, [](uint32_t, uint32_t) { return 0.5; });
    g.d.SetAngle(140);
    g.d.UpdateAxisGeometry();
    ASSERT_LT(g.d.depthDX, 0);
    const auto polygons = drawtest::Of(g.Paint(), MetaOp::Polygon);
    ASSERT_EQ(polygons.size(), 4u);
    auto minY = [](const MetaRecord &r) {
      int y = 1 << 30;
      for (size_t k = 1; k < r.v.size(); k += 2)
        y = std::min(y, r.v[k]);
      return y;
    };
    EXPECT_LT(minY(polygons.front()), minY(polygons.back()));
  }
  // Seen from below (the depth axis pointing down): the lower side.
  Fixture g;
  Curve *e = g.AddGrid(3, 3, [](uint32_t, uint32_t) { return 0.5; });
  e->upperSide = 0x00FF00;
  e->lowerSide = 0x0000FF;
  g.d.SetAngle(-40);
  g.d.UpdateAxisGeometry();
  ASSERT_LT(g.d.depthDY, 0);
  const platform::Metafile m = g.Paint();
  for (int32_t b : PolygonBrushes(m))
    EXPECT_EQ(b, 0x0000FF);
}

TEST(Curve3DPaint, LightingScalesTheCellColour) {
  Fixture f;
  Curve *c = f.AddGrid(2, 2, [](uint32_t, uint32_t) { return 0.5; });
  c->upperSide = 0xC8C8C8;
  c->lighting = 40;
  // Only a lamp level with the flat cell: it adds nothing; the cell shows the ambient 0.6.
  f.d.lamps[0] = {0, 0, 0xFFFFFF};
  f.d.lamps[1].colour = 0;
  f.d.lamps[2].colour = 0;
  const platform::Metafile m = f.Paint();
  const auto brushes = PolygonBrushes(m);
  ASSERT_EQ(brushes.size(), 1u);
  EXPECT_EQ(brushes[0], 0x787878); // 200 x 0.6
}

TEST(Curve3DPaint, SurfaceIsCutFlatAtTheCeiling) {
  Fixture f;
  f.AddGrid(2, 2, [](uint32_t i, uint32_t) { return i == 0 ? 0.5 : 1.5; });
  const platform::Metafile m = f.Paint();
  const auto polygons = drawtest::Of(m, MetaOp::Polygon);
  ASSERT_EQ(polygons.size(), 1u);
  // Four corners plus the two cuts, the corners above removed.
  EXPECT_EQ(polygons[0].v.size(), 8u);
  // The device y of the ceiling at depth 0 and 1.
  double px, top0, top1;
  f.d.ToPage(0.5, 0, 1, px, top0);
  f.d.ToPage(0.5, 1, 1, px, top1);
  const int highest = static_cast<int>(std::floor((1 - top1) * kH + 0.5));
  for (size_t k = 1; k < polygons[0].v.size(); k += 2)
    EXPECT_GE(polygons[0].v[k], highest - 1);
}

TEST(Curve3DPaint, BarsCutAtTheCeilingGetADarkerLid) {
  Fixture f;
  Curve *c = f.AddGrid(2, 1, [](uint32_t i, uint32_t) { return i == 0 ? 0.5 : 1.5; });
  c->lineMode3D = 0;
  c->barsDrawn = 1;
  c->barWidth = 0.05;
  c->border = 0;
  const int32_t colour = f.d.PaletteColor(c->color);
  const platform::Metafile m = f.Paint();
  const auto brushes = PolygonBrushes(m);
  // Two boxes, and the lid of the cut one in the colour darkened to 0.7.
  ASSERT_EQ(brushes.size(), 3u);
  EXPECT_EQ(brushes[0], colour);
  EXPECT_EQ(brushes[1], colour);
  EXPECT_EQ(brushes[2], static_cast<int32_t>(ScaleColor(static_cast<uint32_t>(colour), 0.7)));
}

TEST(Curve3DPaint, HiddenLinesBehindANearRidgeAreLeftOut) {
  // Cross lines only: a low near row, a high middle row and, between them on the page, the far
  // row, which the two hide.
  auto paint = [](int16_t opaque, int &farY) {
    Fixture f;
    Curve *c = f.AddGrid(20, 3, [](uint32_t, uint32_t j) {
      return j == 0 ? 0.1 : j == 1 ? 0.9 : 0.5;
    });
    c->lineMode3D = 1;
    c->opaque = opaque;
    double px, py, nearY, highY;
    f.d.ToPage(0.5, 1, 0.5, px, py);
    f.d.ToPage(0.5, 0, 0.1, px, nearY);
    f.d.ToPage(0.5, 0.5, 0.9, px, highY);
    EXPECT_TRUE(py > nearY && py < highY);
    farY = static_cast<int>(std::floor((1 - py) * kH + 0.5));
    // Where the near and the middle row both lie in front of the far one.
    double left, right, y;
    f.d.ToPage(0.05, 1, 0, left, y);
    f.d.ToPage(0.95, 0, 0, right, y);
    const int x0 = static_cast<int>(left * kW), x1 = static_cast<int>(right * kW);
    const platform::Metafile m = f.Paint();
    int onFarRow = 0;
    for (const MetaRecord &r : m.Records())
      if (r.op == MetaOp::Polyline || r.op == MetaOp::LineTo)
        for (size_t k = 1; k < r.v.size(); k += 2)
          onFarRow += std::abs(r.v[k] - farY) <= 1 && r.v[k - 1] > x0 && r.v[k - 1] < x1;
    return onFarRow;
  };
  int farY = 0;
  EXPECT_EQ(paint(1, farY), 0) << "hidden behind the nearer lines";
  EXPECT_GT(paint(0, farY), 0) << "drawn when the surface is not opaque";
}

TEST(Curve3DPaint, DataLabelsOfAGridAndABadFormat) {
  Fixture f;
  Curve *c = f.AddGrid(3, 3, [](uint32_t i, uint32_t j) { return 0.1 * (i + 3 * j); });
  c->lineMode3D = 0;
  DataLabelSettings labels;
  labels.interval = 2;
  std::strcpy(labels.format, "%z.1f");
  c->SetDataLabels(labels);
  const platform::Metafile m = f.Paint();
  // Rows 0 and 2, columns 0 and 2.
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"0", "0.2", "0.6", "0.8"}));
  Fixture g;
  Curve *e = g.AddGrid(3, 3, [](uint32_t, uint32_t) { return 0.5; });
  std::strcpy(labels.format, "%q");
  e->SetDataLabels(labels);
  g.Paint();
  EXPECT_EQ(g.d.error.code, 130);
  EXPECT_NE(g.d.error.Text().find("Inkorrektes Datenlabel-Format!"), std::string::npos);
}

TEST(Curve3DPaint, BadGridsPaintWithoutCrashing) {
  const std::function<double(uint32_t, uint32_t)> fields[] = {
      [](uint32_t, uint32_t j) { return j == 1 ? kNaN : 0.5; },
      [](uint32_t, uint32_t) { return 0.5; },
      [](uint32_t i, uint32_t) { return i * 1e300; },
  };
  const uint32_t shapes[][2] = {{1, 6}, {6, 1}, {5, 4}};
  for (const auto &field : fields)
    for (const auto &shape : shapes)
      for (int type : {Diag3D, DiagTopView}) {
        Fixture f(type);
        Curve *c = f.AddGrid(shape[0], shape[1], field);
        c->symbol = 3;
        c->barsDrawn = 1;
        c->SetContourDefaults(1);
        f.Paint();
        EXPECT_LT(f.d.error.severity, DrawErrFailure) << f.d.error.Text();
      }
}

// ---- contours ----

namespace {

ContourSettings PlaneRecord(uint16_t planes) {
  ContourSettings s;
  s.planes = planes;
  s.levelMode = 2;
  s.levelCount = 2;
  s.levels[0] = 0.25;
  s.levels[1] = 0.75;
  s.colorMode = 2;
  s.ownColor = 0x00FF00;
  s.boundary = kNoColour;
  std::strcpy(s.format, "%z.2f");
  return s;
}

} // namespace

TEST(ContourDrawing, AreaPlaneWithoutBoundaryShowsNoLines) {
  Fixture f(DiagTopView);
  Curve *c = f.AddGrid(5, 5, [](uint32_t i, uint32_t) { return i / 4.0; });
  c->lineMode3D = 0;
  c->color = 0; // contours only from DrawContours itself
  c->SetContourSettings(PlaneRecord(0x20 | 0x40));
  TickList levels;
  ASSERT_TRUE(ContourLevels(f.d, *c, levels));
  ASSERT_EQ(levels.Count(), 2);
  ContourGrid grid{{0, 0.25, 0.5, 0.75, 1}, {0, 0.25, 0.5, 0.75, 1}, {}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      grid.z.push_back(i / 4.0);
  EXPECT_EQ(f.d.DrawContours(grid, levels, 3, *c), 0);
  drawtest::EndPass(f.w);
  const platform::Metafile m = f.dc.Close();
  EXPECT_GT(drawtest::Count(m, MetaOp::Polygon), 0);
  EXPECT_EQ(LinePoints(m), 0) << "only the colour-stepped areas";
}

TEST(ContourDrawing, LinesLabelsAndAFailingFormat) {
  auto draw = [](const char *format, std::vector<std::string> &texts) {
    Fixture f(DiagTopView);
    Curve *c = f.AddGrid(5, 5, [](uint32_t i, uint32_t) { return i / 4.0; });
    ContourSettings s = PlaneRecord(0x20 | 0x80); // lines, labelled
    s.labelDirection = 2;
    s.labelAngle = -330;
    std::strcpy(s.format, format);
    c->SetContourSettings(s);
    TickList levels;
    ContourLevels(f.d, *c, levels);
    ContourGrid grid{{0, 0.25, 0.5, 0.75, 1}, {0, 0.25, 0.5, 0.75, 1}, {}};
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        grid.z.push_back(i / 4.0);
    f.d.DrawContours(grid, levels, 3, *c);
    drawtest::EndPass(f.w);
    const platform::Metafile m = f.dc.Close();
    texts = Texts(m);
    return LinePoints(m);
  };
  std::vector<std::string> texts;
  EXPECT_GT(draw("%z.2f", texts), 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"0.25", "0.75"}));
  // The automatic label of the level, with the decimals of the level list.
  draw(" %!", texts);
  EXPECT_EQ(texts, (std::vector<std::string>{" .25", " .75"}));
  // A format that does not compile: no labels, the contours are still drawn.
  EXPECT_GT(draw("%q", texts), 0);
  EXPECT_TRUE(texts.empty());
}

TEST(ContourDrawing, PerLevelLimitCutsOffAndRecordsOnce) {
  // Many small closed contours at level 0.5: peaks on every other node.
  Fixture f(DiagTopView);
  const uint32_t n = 21;
  Curve *c = f.AddGrid(
      n, n, [](uint32_t i, uint32_t j) { return (i % 2 == 1 && j % 2 == 1) ? 1.0 : 0.0; });
  ContourSettings s = PlaneRecord(0x20);
  s.levelCount = 2;
  s.levels[0] = 0.5;
  s.levels[1] = 0.75;
  c->SetContourSettings(s);
  TickList levels;
  ContourLevels(f.d, *c, levels);
  ContourGrid grid;
  for (uint32_t i = 0; i < n; ++i) {
    grid.x.push_back(i / (n - 1.0));
    grid.y.push_back(i / (n - 1.0));
  }
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < n; ++j)
      grid.z.push_back((i % 2 == 1 && j % 2 == 1) ? 1.0 : 0.0);
  f.d.maxContourLines = 10;
  EXPECT_EQ(f.d.DrawContours(grid, levels, 3, *c), 2);
  EXPECT_EQ(f.d.error.code, 10);
  EXPECT_EQ(f.d.error.severity, 1);
  f.d.error.Clear();
  f.d.maxContourLines = 0;
  EXPECT_EQ(f.d.DrawContours(grid, levels, 3, *c), 0);
  EXPECT_EQ(f.d.error.severity, 0);
  drawtest::EndPass(f.w);
}

TEST(Curve3DPaint, ErrorBarsAndVectorsStandInSpace) {
  // One point in space with a height error of 0.2 (plus side only), then as a vector.
  auto paint = [](int16_t errorMode, double height) {
    Fixture f;
    Curve *c =
        f.d.AddCurveFromArrays(Values({0.5}), Values({0.5}), Values({height}), 1, true, false);
    c->color = 1;
    c->symbol = 0;
    c->density = 0;
    c->errorMode = errorMode;
    c->channels[5].mode = ChannelAbsolute;
    c->channels[5].value = 0.2;
    double px, py, ex, ey;
    f.d.ToPage(0.5, 0.5, height, px, py);
    f.d.ToPage(0.5, 0.5, std::min(height + 0.2, 1.0), ex, ey);
    const platform::Metafile m = f.Paint();
    EXPECT_EQ(f.d.error.severity, DrawErrNone) << f.d.error.Text();
    // The bar: from the point straight up to its end (device rounding aside).
    std::vector<int> ys;
    for (const MetaRecord &r : m.Records())
      if (r.op == MetaOp::Polyline || r.op == MetaOp::LineTo || r.op == MetaOp::MoveTo)
        for (size_t k = 0; k + 1 < r.v.size(); k += 2)
          if (std::abs(r.v[k] - static_cast<int>(px * kW)) <= 1)
            ys.push_back(r.v[k + 1]);
    const int top = static_cast<int>(std::floor((1 - ey) * kH + 0.5));
    const int bottom = static_cast<int>(std::floor((1 - py) * kH + 0.5));
    EXPECT_TRUE(std::find_if(ys.begin(), ys.end(), [&](int y) { return std::abs(y - top) <= 1; }) !=
                ys.end())
        << "reaches its end";
    EXPECT_TRUE(std::find_if(ys.begin(), ys.end(),
                             [&](int y) { return std::abs(y - bottom) <= 1; }) != ys.end());
    return drawtest::Count(m, MetaOp::Polygon);
  };
  EXPECT_EQ(paint(0, 0.5), 0) << "an error bar has no arrow head";
  EXPECT_EQ(paint(1, 0.5), 1) << "a vector ends in a filled arrow head";
  EXPECT_EQ(paint(1, 0.9), 0) << "a vector cut at the ceiling has none";
}

TEST(Curve3DPaint, CellsTakeTheirCodedColours) {
  struct Case {
    int16_t source;
    double first, second; // the value of the near left and the near right cell
  } cases[] = {
      {0, 0.2, 0.6}, // mean of two corners
      {3, 0.4, 0.8}, // the higher one
      {4, 0.0, 0.4}, // the lower one
  };
  for (const Case &k : cases) {
    Fixture f;
    Curve *c = f.AddGrid(3, 2, [](uint32_t i, uint32_t) { return 0.4 * i; });
    c->SetCodingTargets(CodeAreas);
    c->colorSource = k.source;
    c->scaleLow = 0xFF0000;
    c->scaleHigh = 0x0000FF;
    ColorCoding coding;
    BuildColorCoding(f.d, coding, *c, f.d.Palette());
    const platform::Metafile m = f.Paint();
    const auto brushes = PolygonBrushes(m);
    ASSERT_EQ(brushes.size(), 2u) << k.source;
    // Far cells first; in one row the columns run left to right here.
    EXPECT_EQ(brushes[0], coding.ColorAt(k.first)) << k.source;
    EXPECT_EQ(brushes[1], coding.ColorAt(k.second)) << k.source;
  }
}

TEST(Curve3DPaint, PolynomialSurfaceOverTheDataGrid) {
  auto paint = [](int16_t polyDensity, std::vector<int32_t> &brushes) {
    Fixture f;
    Curve *c = f.AddGrid(4, 3, [](uint32_t, uint32_t) { return 0.2; });
    c->color = 0; // only the overlay shows
    c->polyMode = 1;
    c->polyColor = 3;
    c->polyOrder = 0;
    c->polyCoeff[0] = 0.6;
    c->polyDisplay[0] = 0;
    c->polyDisplay[1] = 1;
    c->polyDensity = polyDensity;
    const platform::Metafile m = f.Paint();
    EXPECT_LT(f.d.error.severity, DrawErrProblem) << f.d.error.Text();
    brushes = PolygonBrushes(m);
    for (int32_t &b : brushes)
      b = b == f.d.PaletteColor(3) ? 1 : 0;
    return LinePoints(m);
  };
  std::vector<int32_t> brushes;
  paint(1, brushes);
  // Filled with the overlay's colour on both sides, one cell per cell of the data grid.
  EXPECT_EQ(brushes, std::vector<int32_t>(6, 1));
  // Its line hidden: the cells only outlined (each a closed line of five points).
  EXPECT_EQ(paint(-20, brushes), 6 * 5);
  EXPECT_TRUE(brushes.empty());
}
