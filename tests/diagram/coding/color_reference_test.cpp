#include "diagram/axis/axis.h"
#include "diagram/coding/color_coding.h"
#include "diagram/diagram.h"
#include "diagram/support/plot_file.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using platform::MetaOp;
using plotfile::Values;

namespace {

constexpr int kW = 400, kH = 300;

// A 2-D diagram (axes 0..10) with one curve whose symbols are coded from red to blue.
struct Fixture {
  DiagWindow w{nullptr, "Test"};
  Diagram d{2};
  platform::MetafileDC dc{{kW, kH}};
  Curve *c = nullptr;

  explicit Fixture(int type = 2) : d(type) {
    plotfile::AddAxes(d, 1);
    for (int k = 0; k < d.Dims(); ++k)
      d.GetAxis(k, 0)->SetLimits(0, 10);
    d.window = &w;
    d.UpdateProjection();
    EXPECT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
    d.SetFontSize(1, 10);
    c = d.AddCurveFromArrays(Values({1, 2, 3}), Values({1, 5, 9}), nullptr, 1, true, false);
    c->color = 1;
    c->density = -30;
    c->symbol = 7;
    c->symbolSize = 100;
    c->SetColorCoding(CodeSymbols, 0, 0x0000FF, 0xFF0000, 0, 0);
    c->refX = 1.1;
    c->refY = 0;
    c->refWidth = 100;
    c->refHeight = 100;
    c->refFields = -8;
    c->refLabelled = 0;
  }
  platform::Metafile PaintBar() {
    d.PaintColorReference(*c);
    drawtest::EndPass(w);
    return dc.Close();
  }
};

std::vector<std::string> Texts(const platform::Metafile &m) {
  std::vector<std::string> out;
  for (const auto &r : m.Records())
    if (!r.text.empty() && r.op != MetaOp::SelectFont)
      out.push_back(r.text);
  return out;
}

// The labels as numbers.
std::vector<double> Numbers(const platform::Metafile &m) {
  std::vector<double> out;
  for (const std::string &t : Texts(m))
    out.push_back(std::stod(t));
  return out;
}

bool Has(const std::vector<double> &v, double x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Device x of every text: texts are written at the current position.
std::vector<int> TextXs(const platform::Metafile &m) {
  std::vector<int> out;
  int x = 0;
  for (const auto &r : m.Records()) {
    if (r.op == MetaOp::MoveTo && !r.v.empty())
      x = r.v[0];
    else if (r.op == MetaOp::TextOut)
      out.push_back(x);
  }
  return out;
}

} // namespace

TEST(ColorReference, RectangleBesideTheDataArea) {
  Fixture f;
  PageRect r = f.d.ColorReferenceRect(*f.c);
  EXPECT_NEAR(r.x0, 0.15 + 1.1 * 0.75, 1e-12);
  EXPECT_NEAR(r.y0, 0.15, 1e-12);
  EXPECT_NEAR(r.Width(), 100 * 3e-4, 1e-12);
  EXPECT_NEAR(r.Height(), 0.75, 1e-12);
  f.c->refY = 0.2;
  f.c->refHeight = 50;
  r = f.d.ColorReferenceRect(*f.c);
  EXPECT_NEAR(r.y0, 0.15 + 0.2 * 0.75, 1e-12);
  EXPECT_NEAR(r.Height(), 0.375, 1e-12);

  // An oblique view moves the bar along the depth direction by its depth fraction.
  Fixture g(3);
  g.d.UpdateProjection();
  g.c->refX = 1.0;
  g.c->refDepth = 0.5;
  const PageRect s = g.d.ColorReferenceRect(*g.c);
  EXPECT_NEAR(s.x0, g.d.x + g.d.width + 0.5 * g.d.depthDX, 1e-12);
  EXPECT_NEAR(s.y0, g.d.y + 0.5 * g.d.depthDY, 1e-12);
  EXPECT_NE(g.d.depthDX, 0);
}

TEST(ColorReference, CellsFollowTheRampFromTheBottom) {
  Fixture f;
  const platform::Metafile m = f.PaintBar();
  const auto rects = drawtest::Of(m, MetaOp::FillRect);
  ASSERT_EQ(rects.size(), 8u);
  ColorCoding ramp(CodingBrush);
  ramp.scale.Init(0x0000FF, 0xFF0000, 0, 0);
  for (int i = 0; i < 8; ++i) {
    const std::vector<int> &v = rects[i].v; // left, top, right, bottom, style, colour
    ASSERT_GE(v.size(), 6u);
    EXPECT_EQ(static_cast<uint32_t>(v[5]), static_cast<uint32_t>(ramp.ColorAt((i + 0.5) / 8))) << i;
    // Cell 0 at the bottom (device y grows downwards).
    EXPECT_NEAR(v[3], kH - (0.15 + i * 0.75 / 8) * kH, 1.5) << i;
  }
  // The negative field count frames the bar.
  EXPECT_GE(drawtest::Count(m, MetaOp::Polyline) + drawtest::Count(m, MetaOp::LineTo), 1);
}

TEST(ColorReference, FieldCountAndVisibility) {
  {
    Fixture f; // eight cells without frame
    f.c->refFields = 8;
    const platform::Metafile m = f.PaintBar();
    EXPECT_EQ(drawtest::Count(m, MetaOp::FillRect), 8);
    EXPECT_EQ(drawtest::Count(m, MetaOp::Polyline) + drawtest::Count(m, MetaOp::LineTo), 0);
  }
  {
    Fixture f; // no cells, only the axis
    f.c->refFields = 0;
    f.c->refLabelled = 1;
    const platform::Metafile m = f.PaintBar();
    EXPECT_EQ(drawtest::Count(m, MetaOp::FillRect), 0);
    EXPECT_TRUE(Has(Numbers(m), 10));
  }
  {
    Fixture f; // hidden bar, equal end colours, or nothing coded: nothing at all
    f.c->refWidth = -100;
    EXPECT_FALSE(f.d.LayoutColorReference(*f.c));
    f.c->refWidth = 100;
    f.c->SetColorCoding(CodeSymbols, 0, 0x00FF00, 0x00FF00, 0, 0);
    EXPECT_FALSE(f.d.LayoutColorReference(*f.c));
    f.c->SetColorCoding(CodeSymbols, 1, 0x0000FF, 0xFF0000, 0, 0);
    EXPECT_FALSE(f.d.LayoutColorReference(*f.c));
    EXPECT_TRUE(f.PaintBar().Empty() || drawtest::Count(f.dc.GetMetafile(), MetaOp::FillRect) == 0);
  }
}

TEST(ColorReference, AxisBesideTheBarLabelsTheOrdinate) {
  Fixture f;
  f.c->refLabelled = 1;
  f.c->refX = 1.1; // right of the data area: labels to the right of the bar
  const platform::Metafile m = f.PaintBar();
  const std::vector<double> labels = Numbers(m);
  EXPECT_TRUE(Has(labels, 0));
  EXPECT_TRUE(Has(labels, 10));
  // Every label stands right of the bar.
  const PageRect bar = f.d.ColorReferenceRect(*f.c);
  const std::vector<int> xs = TextXs(m);
  ASSERT_FALSE(xs.empty());
  for (int x : xs)
    EXPECT_GT(x, bar.x1 * kW);
  EXPECT_EQ(f.d.error.severity, DrawErrNone);

  // Left of the data area the labels stand left of the bar.
  Fixture g;
  g.c->refLabelled = 1;
  g.c->refX = -0.2;
  const platform::Metafile n = g.PaintBar();
  const PageRect left = g.d.ColorReferenceRect(*g.c);
  for (int x : TextXs(n))
    EXPECT_LT(x, left.x0 * kW);
}

TEST(ColorReference, PointIndexSourceAndMissingAxis) {
  {
    Fixture f; // the index source labels 0 .. n - 1
    f.c->SetColorCoding(CodeSymbols, 6, 0x0000FF, 0xFF0000, 0, 0);
    f.c->refLabelled = 1;
    const std::vector<double> labels = Numbers(f.PaintBar());
    ASSERT_FALSE(labels.empty());
    EXPECT_TRUE(Has(labels, 0));
    EXPECT_TRUE(Has(labels, 2));
    EXPECT_LE(*std::max_element(labels.begin(), labels.end()), 2);
  }
  {
    Fixture f; // no colour axis: a problem is recorded, the bar is painted all the same
    f.c->refLabelled = 1;
    f.d.DeleteAxis(1);
    const platform::Metafile m = f.PaintBar();
    EXPECT_EQ(f.d.error.code, DrawErrCodeNoRefAxis);
    EXPECT_EQ(f.d.error.severity, DrawErrProblem);
    EXPECT_NE(f.d.error.text.find("Bezugsachse fehlt"), std::string::npos);
    EXPECT_EQ(drawtest::Count(m, MetaOp::FillRect), 8);
  }
}

TEST(ColorReference, Place3DStandsOnTheFrame) {
  Diagram d(3);
  d.UpdateProjection();
  Axis a;
  a.Init(&d);
  a.SetLayout(2u * 4096u + 1u, 0.5, 1.570796326794, 1.570796326794);
  a.pos0 = 0.25;
  a.pos1 = 0.5;
  a.Place3D(0.1);
  EXPECT_NEAR(a.originX, d.x + 0.25 * d.width + 0.5 * d.depthDX, 1e-9);
  EXPECT_NEAR(a.originY, d.y + 0.5 * d.depthDY + 0.1, 1e-9);
  EXPECT_EQ(a.side, -1);
  a.pos0 = 0.75;
  a.Place3D(0);
  EXPECT_EQ(a.side, 1);
  // Without depth (2-D) pos1 moves nothing.
  Diagram flat(2);
  flat.UpdateProjection();
  a.Init(&flat);
  a.pos0 = 1;
  a.pos1 = 1;
  a.Place3D(0);
  EXPECT_NEAR(a.originX, flat.x + flat.width, 1e-9);
  EXPECT_NEAR(a.originY, flat.y, 1e-9);
}
