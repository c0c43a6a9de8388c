/*
 * Checks which part of a curve HitTestCurve reports for a page point, and the bilinear lookup
 * GridValueAt. The hit cases build a diagram, add a curve, choose how it is drawn and probe places
 * whose answer follows from the data by hand. Flat and top-view diagrams are probed mostly through
 * Hit in data-area fractions, space diagrams mostly through ToPage, which yields the projected
 * page point. A result of 1 means a point, 2 a bar, 4 a line or surface, 8 the polynomial, 16
 * contour areas and 0 no hit. In the mode, 1 asks for the curve, 2 for its polynomial, and 9
 * limits the search to data points.
 */
#include "diagram/diagram.h"
#include "diagram/pick/curve_hit.h"

#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using plotfile::Values;

namespace {

// Without a window the hit tolerance is 0.005 page units: 0.005 / 0.75 of the data area here.
constexpr double kTol = 0.005 / 0.75;

std::unique_ptr<Diagram> MakeDiagram(int type) {
  auto d = std::make_unique<Diagram>(type);
  // A fraction f lies at page 0.15 + 0.75 f, so 0.5 is at 0.525. kTol is derived from the same
  // 0.75, so a different size here needs a different kTol.
  d->x = d->y = 0.15;
  d->width = d->height = 0.75;
  d->depth = 0.3;
  plotfile::AddAxes(*d, 1);
  d->UpdateAxisGeometry();
  return d;
}

// Node (i, j) is stored at i * ny + j, so the X index runs slowest. The array is a raw pointer
// from new: the caller has to pass it on or own it.
Arry *GridOf(uint32_t nx, uint32_t ny, const std::function<double(uint32_t, uint32_t)> &f) {
  const uint32_t counts[2] = {nx, ny};
  auto *a = new Arry(ArrDouble, 2, counts);
  auto *p = reinterpret_cast<double *>(a->FirstElementPtr());
  for (uint32_t i = 0; i < nx; ++i)
    for (uint32_t j = 0; j < ny; ++j)
      p[i * ny + j] = f(i, j);
  return a;
}

// Hit at data-area fractions (fx, fy).
int32_t Hit(Diagram &d, int32_t curve, uint32_t mode, double fx, double fy,
            int32_t *found = nullptr) {
  return d.HitTestCurve(curve, mode, d.x + d.width * fx, d.y + d.effHeight * fy, found);
}

} // namespace

TEST(CurveHit, PointsBarsAndLinesOfAList) {
  auto d = MakeDiagram(2);
  // The line climbs from (0.1, 0.2) to (0.5, 0.8) and passes (0.3, 0.5) midway. Three tolerances
  // above that is 0.02; at a slope of 1.5 the distance square to the line is about 0.011, still
  // more than the tolerance of 0.0067.
  Curve *c = d->AddCurveFromArrays(Values({0.1, 0.5, 0.9}), Values({0.2, 0.8, 0.2}), nullptr, 1,
                                   true, false);
  struct Case {
    const char *what;
    uint32_t mode;
    double fx, fy;
    int32_t result;
  } cases[] = {
      {"on a point", 1, 0.5, 0.8, 1},
      {"near a point", 1, 0.5 + 0.5 * kTol, 0.8, 1},
      {"on the line", 1, 0.3, 0.5, 4},
      {"just off the line", 1, 0.3, 0.5 + 3 * kTol, 0},
      {"far away", 1, 0.5, 0.1, 0},
      {"points mode skips the line", 9, 0.3, 0.5, 0},
      {"points mode finds the point", 9, 0.9, 0.2, 1},
      {"polynomial only", 2, 0.5, 0.8, 0},
  };
  for (const Case &k : cases)
    EXPECT_EQ(Hit(*d, 0, k.mode, k.fx, k.fy), k.result) << k.what;

  // The probe is 0.02, or three tolerances, to the right of point 1 and far below the line, so
  // only the area of the bar can answer.
  c->SetBars({0.1, 0.0, 1, 100, {}});
  EXPECT_EQ(Hit(*d, 0, 1, 0.52, 0.4), 2) << "inside the bar of point 1";
  // Mode 1 looks at what the curve draws, so even a probe exactly on point 1 gives nothing once
  // line, symbols and bars are off. Mode 9 goes by the data alone.
  c->density = -30;
  c->barsDrawn = 0;
  EXPECT_EQ(Hit(*d, 0, 1, 0.5, 0.8), 0) << "no line, symbols or bars: not tested";
  EXPECT_EQ(Hit(*d, 0, 9, 0.5, 0.8), 1) << "points mode still finds the point";
}

TEST(CurveHit, EarlierPointWinsAndIndexIsReported) {
  auto d = MakeDiagram(2);
  d->AddCurveFromArrays(Values({0.1, 0.5, 0.5 + kTol / 2}), Values({0.1, 0.5, 0.5}), nullptr, 1,
                        true, false);
  // Points 1 and 2 are half a tolerance apart and the probe sits exactly on point 2, yet point 1
  // is reported: the first point in reach wins, not the nearest. The -7 shows that both entries
  // are written, the second as -1 for a plain list.
  int32_t found[2] = {-7, -7};
  EXPECT_EQ(Hit(*d, 0, 9, 0.5 + kTol / 2, 0.5, found), 1);
  EXPECT_EQ(found[0], 1);
  EXPECT_EQ(found[1], -1);
}

TEST(CurveHit, VerticalSegmentIsFound) {
  auto d = MakeDiagram(2);
  // Both points share one X, so a height cannot be interpolated over X here. The probes at 0.5 are
  // far from both end points, which leaves the segment itself as the only source of a 4.
  d->AddCurveFromArrays(Values({0.4, 0.4}), Values({0.1, 0.9}), nullptr, 1, true, false);
  EXPECT_EQ(Hit(*d, 0, 1, 0.4 + 0.5 * kTol, 0.5), 4);
  EXPECT_EQ(Hit(*d, 0, 1, 0.4 - 0.5 * kTol, 0.5), 4);
  EXPECT_EQ(Hit(*d, 0, 1, 0.4 + 3 * kTol, 0.5), 0);
}

TEST(CurveHit, HiddenAndExcludedCurves) {
  auto d = MakeDiagram(2);
  Curve *c = d->AddCurveFromArrays(Values({0, 1}), Values({0.2, 0.2}), nullptr, 1, true, false);
  c->polyMode = 1;
  // A colour of its own keeps the polynomial from following the curve's colour, which becomes 0
  // below; -1 would take over the curve's.
  c->polyColor = 3;
  c->polyOrder = 1;
  c->polyCoeff[0] = 0.5; // y = 0.5 + 0.25 x
  c->polyCoeff[1] = 0.25;
  c->polyDisplay[0] = 0;
  c->polyDisplay[1] = 1;
  c->color = 0;
  EXPECT_EQ(Hit(*d, 0, 1, 0.5, 0.2), 0) << "colour 0 hides the curve from mode 1";
  // At x = 0.4 the polynomial is 0.5 + 0.25 * 0.4 = 0.6. At x = 1.2 the formula would give exactly
  // 0.8, so only the end of the display range at 1 makes that later probe miss.
  EXPECT_EQ(Hit(*d, 0, 3, 0.4, 0.6), 8) << "its polynomial is still found";
  EXPECT_EQ(Hit(*d, 0, 3, 0.4, 0.7), 0);
  EXPECT_EQ(Hit(*d, 0, 3, 1.2, 0.8), 0) << "outside the polynomial's range";
  c->color = 1;
  // Bit 0 of flags goes further than colour 0: points mode and the polynomial search find nothing
  // either.
  c->flags |= 1;
  EXPECT_EQ(Hit(*d, 0, 9, 0.5, 0.2), 0);
  EXPECT_EQ(Hit(*d, 0, 3, 0.4, 0.6), 0);
  ElementRef r;
  // HitTest finds no element outside the diagram's box, so the box is opened to the whole page
  // first.
  d->extent = {0, 0, 1, 1};
  d->HitTest(d->x + d->width * 0.4, d->y + d->height * 0.6, &r, nullptr, 0);
  EXPECT_EQ(r.kind, ElemDataArea) << "the selection does not see the excluded curve";
  c->flags = 0;
  d->HitTest(d->x + d->width * 0.4, d->y + d->height * 0.6, &r, nullptr, 0);
  EXPECT_EQ(r.kind, ElemPolynomial);
  EXPECT_EQ(d->HitTestCurve(5, 1, 0.5, 0.5, nullptr), 0) << "no such curve";
}

TEST(CurveHit, LastSectionOfAGridIsExaminedFirst) {
  auto d = MakeDiagram(2);
  // Both sections lie on top of each other.
  Curve *c =
      d->AddCurveFromArrays(Values({0.2, 0.5, 0.8}), Values({0, 1}),
                            GridOf(3, 2, [](uint32_t, uint32_t) { return 0.3; }), 1, true, false);
  // Section -3 draws every section. As both have the value 0.3, the probe fits either one, and the
  // reported section index 1 shows that the search begins at the last.
  c->SetSection(-3, 0);
  int32_t found[2] = {-7, -7};
  EXPECT_EQ(Hit(*d, 0, 9, 0.5, 0.3, found), 1);
  EXPECT_EQ(found[0], 1);
  EXPECT_EQ(found[1], 1);
}

TEST(CurveHit, TopViewGridAndNodes) {
  auto d = MakeDiagram(4);
  // Z = x fraction over a 5 x 5 grid.
  Curve *c = d->AddCurveFromArrays(Values({0, 0.25, 0.5, 0.75, 1}), Values({0, 0.25, 0.5, 0.75, 1}),
                                   GridOf(5, 5, [](uint32_t i, uint32_t) { return i * 0.25; }), 1,
                                   true, false);
  c->SetDrawMode(3, true);
  EXPECT_EQ(Hit(*d, 0, 1, 0.4, 0.6), 4) << "inside the filled grid";
  EXPECT_EQ(Hit(*d, 0, 1, 1.1, 0.6), 0) << "outside the data's X range";
  int32_t found[2] = {-7, -7};
  // The nodes are 0.25 apart, so 0.75 is X index 3 and 0.5 is Y index 2.
  EXPECT_EQ(Hit(*d, 0, 9, 0.75, 0.5, found), 1);
  EXPECT_EQ(found[0], 3);
  EXPECT_EQ(found[1], 2);
  EXPECT_EQ(Hit(*d, 0, 9, 0.6, 0.4), 0) << "points mode: between the nodes";
}

TEST(CurveHit, SpaceDiagramProjectsPoints) {
  auto d = MakeDiagram(3);
  d->AddCurveFromArrays(Values({0.5}), Values({1.0}), Values({0.5}), 1, true, false);
  d->GetCurve(0)->SetSymbol(3, 100);
  // X 0.5, depth 1, Z 0.5 lands at the page point of ToPage.
  double px, py;
  d->ToPage(0.5, 1.0, 0.5, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 9, px, py, nullptr), 1);
  // The same X and Z at depth 0 land elsewhere on the page, so a test that ignored the depth would
  // wrongly hit here.
  d->ToPage(0.5, 0.0, 0.5, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 9, px, py, nullptr), 0) << "unprojected place";
}

TEST(CurveHit, SurfaceCellsOfASpaceGrid) {
  auto d = MakeDiagram(3);
  Curve *c =
      d->AddCurveFromArrays(Values({0, 0.5, 1}), Values({0, 0.5, 1}),
                            GridOf(3, 3, [](uint32_t, uint32_t) { return 0.5; }), 1, true, false);
  c->SetDrawMode(3, true);
  double px, py;
  d->ToPage(0.3, 0.6, 0.5, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 1, px, py, nullptr), 4) << "inside a projected cell";
  d->ToPage(0.3, 0.6, 0.9, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 1, px, py, nullptr), 0) << "above the surface";
  // Without the filling only the mesh lines count. Depth 0.5 is a grid node, so (0.3, 0.5) is on a
  // line, while (0.25, 0.3) is inside the first cell, away from its edges.
  c->SetDrawMode(1, false);
  d->ToPage(0.3, 0.5, 0.5, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 1, px, py, nullptr), 4) << "on a mesh line along X";
  d->ToPage(0.25, 0.3, 0.5, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 1, px, py, nullptr), 0) << "between mesh lines";
}

TEST(CurveHit, GridValueAtInterpolatesBilinearly) {
  std::unique_ptr<Arry> x(Values({0, 1, 2})), y(Values({0, 10}));
  std::unique_ptr<Arry> z(GridOf(3, 2, [](uint32_t i, uint32_t j) { return i + 100.0 * j; }));
  const Arry *arrays[3] = {x.get(), y.get(), z.get()};
  // With z = i + 100 j, the place (1.5, 5) gives 1.5 + 100 * 0.5 = 51.5. Places outside are held
  // at the nearest edge: (-4, 20) reads the node (0, 10), which is 100, and (9, -1) reads (2, 0),
  // which is 2.
  struct Case {
    double x, y, v;
  } cases[] = {{0, 0, 0}, {1.5, 0, 1.5}, {1.5, 5, 51.5}, {2, 10, 102}, {-4, 20, 100}, {9, -1, 2}};
  for (const Case &k : cases)
    EXPECT_NEAR(GridValueAt(arrays, k.x, k.y), k.v, 1e-12) << k.x << ", " << k.y;
}

TEST(CurveHit, ContourAreasProjectedBelowTheBox) {
  auto d = MakeDiagram(3);
  Curve *c =
      d->AddCurveFromArrays(Values({0, 0.5, 1}), Values({0, 0.5, 1}),
                            GridOf(3, 3, [](uint32_t, uint32_t) { return 0.5; }), 1, true, false);
  // The surface itself is switched off, so a hit can come only from the contour plane.
  c->SetDrawMode(0, false);
  ContourSettings s = DefaultContourSettings();
  s.planes = 0x60; // plane 1 on, as areas
  s.planeZ1 = -0.5;
  c->SetContourSettings(s);
  double px, py;
  d->ToPage(0.4, 0.7, -0.5, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 1 | 4, px, py, nullptr), 16);
  EXPECT_EQ(d->HitTestCurve(0, 1, px, py, nullptr), 16);
  EXPECT_EQ(d->HitTestCurve(0, 9, px, py, nullptr), 0) << "points mode";
  d->ToPage(1.4, 0.7, -0.5, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 1 | 4, px, py, nullptr), 0) << "beside the grid";
  s.planeZ1 = 0.2;
  c->SetContourSettings(s);
  d->ToPage(0.4, 0.7, 0.2, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 1 | 4, px, py, nullptr), 0) << "a plane inside the box";
}

TEST(CurveHit, BadDataIsNoHit) {
  const double nan = std::nan("");
  struct Case {
    int type;
    Arry *x, *y, *z;
  } cases[] = {
      {2, Values({nan, nan}), Values({nan, nan}), nullptr},
      {2, Values({0.5}), Values({0.5, 0.6, 0.7}), nullptr},
      {3, Values({0.5}), Values({0.5}), GridOf(1, 1, [nan](uint32_t, uint32_t) { return nan; })},
      {4, Values({0, 1}), Values({0.5}),
       GridOf(2, 1, [nan](uint32_t i, uint32_t) { return i ? nan : 0.5; })},
      {3, Values({0, 0.5, 1}), Values({0, 1}),
       GridOf(3, 2, [nan](uint32_t i, uint32_t) { return i == 1 ? nan : 0.5; })},
  };
  // The probe at (0.25, 0.95) keeps clear of the valid values, so a hit could come only from NaN
  // or from arrays of unequal length.
  for (const Case &k : cases) {
    auto d = MakeDiagram(k.type);
    d->AddCurveFromArrays(k.x, k.y, k.z, 1, true, false);
    // The curve may be absent if the arrays were refused; the probes below then ask for a missing
    // curve, which also has to give 0.
    if (Curve *c = d->GetCurve(0)) {
      c->SetDrawMode(3, true);
      c->SetSymbol(3, 100);
    }
    for (uint32_t mode : {1u, 3u, 5u, 9u})
      EXPECT_EQ(Hit(*d, 0, mode, 0.25, 0.95), 0) << "type " << k.type << " mode " << mode;
  }
  Diagram flat(2);
  // A width of 0 leaves nothing to divide by when a page distance is turned into a fraction. The
  // probe is on the diagram's corner, where the point (0, 0) belongs.
  flat.width = 0;
  flat.AddCurveFromArrays(Values({0}), Values({0}), nullptr, 1, true, false);
  EXPECT_EQ(flat.HitTestCurve(0, 1, 0.15, 0.15, nullptr), 0) << "a diagram without width";
}

TEST(CurveHit, OverlayOfAPlaneCurveInSpace) {
  auto d = MakeDiagram(3);
  Curve *c = d->AddCurveFromArrays(Values({0, 1}), Values({0.2, 0.2}), nullptr, 1, true, false);
  // The polynomial has to lie in the curve's own plane at depth 0.5. Its value 0.7 is well away
  // from the data at 0.2, so an 8 cannot be confused with the curve's line.
  c->SetDepthPosition(0.5);
  c->polyMode = 1;
  c->polyOrder = 0;
  c->polyCoeff[0] = 0.7;
  c->polyDisplay[1] = 1;
  double px, py;
  d->ToPage(0.4, 0.5, 0.7, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 3, px, py, nullptr), 8);
  d->ToPage(0.4, 0.0, 0.7, px, py);
  EXPECT_EQ(d->HitTestCurve(0, 3, px, py, nullptr), 0) << "in front of the curve's plane";
}

TEST(CurveHit, PolynomialSurfaceInTopViewAndSpace) {
  // A plane at Z = 0.5 over the whole grid, as an overlay.
  auto overlay = [](Curve &c, double value) {
    // Order 0 leaves only the constant term, so the expected height is the same everywhere and
    // differs from the data at 0.2.
    c.polyMode = 1;
    c.polyOrder = 0;
    c.polyCoeff[0] = value;
    c.polyDisplay[0] = 0;
    c.polyDisplay[1] = 1;
  };
  {
    auto d = MakeDiagram(4);
    Curve *c =
        d->AddCurveFromArrays(Values({0, 0.5, 1}), Values({0, 0.5, 1}),
                              GridOf(3, 3, [](uint32_t, uint32_t) { return 0.2; }), 1, true, false);
    overlay(*c, 0.5);
    struct Case {
      const char *what;
      double fx, fy;
      int32_t result;
    } cases[] = {
        {"over the grid", 0.3, 0.6, 8},
        {"outside the polynomial's X range", 1.0 + 3 * kTol, 0.5, 0},
    };
    for (const Case &k : cases)
      EXPECT_EQ(Hit(*d, 0, 2, k.fx, k.fy), k.result) << k.what;
    overlay(*c, 1.5); // above the Z axis
    EXPECT_EQ(Hit(*d, 0, 2, 0.3, 0.6), 0) << "value outside the Z axis";
    overlay(*c, 0.5);
    EXPECT_EQ(Hit(*d, 0, 9, 0.3, 0.6), 0) << "points mode leaves the polynomial out";
  }
  {
    auto d = MakeDiagram(3);
    Curve *c =
        d->AddCurveFromArrays(Values({0, 0.5, 1}), Values({0, 0.5, 1}),
                              GridOf(3, 3, [](uint32_t, uint32_t) { return 0.2; }), 1, true, false);
    overlay(*c, 0.5);
    double px, py;
    d->ToPage(0.4, 0.5, 0.5, px, py);
    EXPECT_EQ(d->HitTestCurve(0, 2, px, py, nullptr), 8) << "on the projected surface";
    d->ToPage(0.4, 0.5, 0.95, px, py);
    EXPECT_EQ(d->HitTestCurve(0, 2, px, py, nullptr), 0) << "far above it";
  }
  {
    // Points in space: the surface's values at the points, tested as a line.
    auto d = MakeDiagram(3);
    // Two scattered points give no grid. The polynomial is evaluated at each of them and the
    // results are joined, so the probe at X 0.5 hits midway, where there is no data point.
    Curve *c = d->AddCurveFromArrays(Values({0.1, 0.9}), Values({0.5, 0.5}), Values({0.2, 0.2}), 1,
                                     true, false);
    overlay(*c, 0.5);
    double px, py;
    d->ToPage(0.5, 0.5, 0.5, px, py);
    EXPECT_EQ(d->HitTestCurve(0, 2, px, py, nullptr), 8);
    d->ToPage(0.5, 0.5, 0.8, px, py);
    EXPECT_EQ(d->HitTestCurve(0, 2, px, py, nullptr), 0);
  }
}
