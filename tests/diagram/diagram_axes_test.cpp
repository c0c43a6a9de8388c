/*
 * Checks how a diagram looks up, links, deletes, fits and swaps its axes, and how it projects
 * points to the page. The tests build a bare Diagram, fill it with axis groups and read the axes
 * back after each change. An axis id is group * 3 + kind, with X 0, Y 1 and Z 2, so id 7 is Y of
 * group 2. A link is stored as the target id + 1, which leaves 0 to mean no link.
 */
#include "diagram/diagram.h"

#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using plotfile::Values;

namespace {

// Bit g of the mask puts the curve in axis group g, so 0b101 means groups 0 and 2.
Curve *AddCurve(Diagram &d, int mask, std::initializer_list<double> x,
                std::initializer_list<double> y) {
  return d.AddCurveFromArrays(Values(x), Values(y), nullptr, mask, true, false);
}

} // namespace

TEST(DiagramAxes, TwoDimensionalDiagramsShowNoZAxis) {
  Diagram d(2);
  plotfile::AddAxes(d, 1);
  auto *z = new Axis;
  z->Init(&d);
  z->id = 2;
  EXPECT_STREQ(d.InsertAxis(z, 0), "Die Achse kann in diesem Diagramm-Typ nicht angezeigt werden!");
  EXPECT_EQ(d.GetAxis(2, 0), nullptr);
  EXPECT_EQ(d.GetAxisById(2), nullptr);
  EXPECT_EQ(d.FindAxis(2, 0, 2), nullptr);
  // The refused axis still sits in its group: passing true counts it, while the lookups and the
  // plain count pass over it.
  EXPECT_EQ(d.CountAxes(false), 2);
  EXPECT_EQ(d.CountAxes(true), 3);
}

TEST(DiagramAxes, DeletingAGroupShiftsMasksAndLinks) {
  Diagram d(2);
  plotfile::AddAxes(d, 3);
  d.SetAxisLink(0, 7); // X of group 0 follows Y of group 2
  Curve *a = AddCurve(d, 0b101, {0, 1}, {0, 1});
  Curve *b = AddCurve(d, 0b010, {0, 1}, {0, 1});
  d.DeleteAxisGroup(1);
  // Bit 1 drops out and higher bits move down one place, so 0b101 becomes 0b11. The link to id 7
  // becomes one to id 4 in the same way.
  EXPECT_EQ(a->groupMask, 0b11);
  EXPECT_EQ(b->groupMask, 0);
  EXPECT_EQ(d.GetAxis(0, 0)->link, 4 + 1);
  EXPECT_EQ(d.groups.count, 2);
  EXPECT_EQ(d.GetAxis(1, 1)->id, 4u);
}

TEST(DiagramAxes, DeletedAxisPassesItsLinkOn) {
  Diagram d(2);
  plotfile::AddAxes(d, 3);
  d.SetAxisLink(3, 0); // group 1 X follows group 0 X
  d.SetAxisLink(6, 3); // group 2 X follows group 1 X
  d.DeleteAxis(3);
  EXPECT_EQ(d.GetAxis(0, 2)->link, 1);
}

TEST(DiagramAxes, LinkChainsEndAtSelfLinksAndCycles) {
  Diagram d(2);
  plotfile::AddAxes(d, 3);
  // AddAxes sets links of its own; clearing them leaves only the chains built below.
  for (int g = 0; g < 3; ++g)
    for (int k = 0; k < 2; ++k)
      d.GetAxis(k, g)->link = 0;
  d.SetAxisLink(6, 3);
  d.SetAxisLink(3, 0);
  EXPECT_EQ(d.ResolveAxisLink(6, true, false), d.GetAxis(0, 0));
  d.SetAxisLink(0, 6); // a cycle 0 -> 6 -> 3 -> 0
  // A cycle has no end, so the last argument decides between the starting axis and null.
  EXPECT_EQ(d.ResolveAxisLink(6, false, true), d.GetAxis(0, 2));
  EXPECT_EQ(d.ResolveAxisLink(6, false, false), nullptr);
  d.SetAxisLink(0, 0);
  EXPECT_EQ(d.GetAxis(0, 0)->link, 0);
  d.SetAxisLink(4, 0); // a Y axis following an X axis
  // With the second argument true, a target of another kind is rejected.
  EXPECT_EQ(d.ResolveAxisLink(4, true, false), nullptr);
  EXPECT_EQ(d.ResolveAxisLink(4, false, false), d.GetAxis(0, 0));
}

TEST(DiagramAxes, ReferenceAxisPrefersDividedAxesOfTheMask) {
  Diagram d(2);
  plotfile::AddAxes(d, 3);
  for (int g = 0; g < 3; ++g)
    d.GetAxis(0, g)->link = 0;
  d.GetAxis(0, 0)->type = AXIS_UNDIVIDED;
  d.GetAxis(0, 1)->type = AXIS_UNDIVIDED;
  // Group 2 has the only divided X axis but lies outside mask 0b011, so it must not be chosen yet.
  Curve *c = AddCurve(d, 0b011, {0, 1}, {0, 1});
  EXPECT_EQ(d.ReferenceAxis(0, c), d.GetAxis(0, 0)); // no divided one in the mask
  d.GroupCount();
  // A mask of groups without X axes falls back to all groups.
  d.groups.GetGroup(0)->DeleteAxis(0);
  d.groups.GetGroup(1)->DeleteAxis(0);
  EXPECT_EQ(d.ReferenceAxis(0, c), d.GetAxis(0, 2));
  d.groups.GetGroup(2)->DeleteAxis(0);
  EXPECT_EQ(d.CheckedReferenceAxis(0, c), nullptr);
  EXPECT_EQ(d.error.code, 330);
  EXPECT_EQ(d.error.Text(), "Bezugsachse fehlt beim Zeichnen von Kurve 1");
  // Without a reference axis the value comes back unscaled.
  EXPECT_DOUBLE_EQ(d.DataToFraction(0, c, 7.5, -1), 7.5);
}

TEST(DiagramAxes, FittingAnAxisToItsCurves) {
  Diagram d(2);
  plotfile::AddAxes(d, 2);
  for (int k = 0; k < 2; ++k)
    d.GetAxis(k, 1)->link = 0;
  AddCurve(d, 0b01, {0, 1}, {0, 7});
  AddCurve(d, 0b10, {0, 1}, {100, 200});
  ASSERT_EQ(d.FitAxisToCurves(1, 1, 0), nullptr);
  EXPECT_NEAR(d.GetAxis(1, 0)->min, 0, 1e-12);
  EXPECT_NEAR(d.GetAxis(1, 0)->max, 7, 1e-9);
  ASSERT_EQ(d.FitAxisToCurves(4, 1, 0), nullptr);
  EXPECT_NEAR(d.GetAxis(1, 1)->min, 100, 1e-9);
  EXPECT_NEAR(d.GetAxis(1, 1)->max, 200, 1e-9);
  // No curve at all: the range of (0, 0).
  Diagram empty(2);
  plotfile::AddAxes(empty, 1);
  empty.AppendCurve(new Curve(2));
  ASSERT_EQ(empty.FitAxisToCurves(0, 1, 0), nullptr);
  // The range 0..0 has no width, so it is widened by 0.1 on either side.
  EXPECT_NEAR(empty.GetAxis(0, 0)->min, -0.1, 1e-12);
  EXPECT_NEAR(empty.GetAxis(0, 0)->max, 0.1, 1e-12);
}

TEST(DiagramAxes, AutoScaleAllAppliesTheLinks) {
  Diagram d(2);
  plotfile::AddAxes(d, 2); // group 1 follows group 0
  // The curve is in group 0 only, so group 1 can get these limits only through its link.
  AddCurve(d, 1, {2, 3}, {10, 50});
  ASSERT_EQ(d.AutoScaleAll(1), nullptr);
  EXPECT_DOUBLE_EQ(d.GetAxis(1, 1)->min, d.GetAxis(1, 0)->min);
  EXPECT_DOUBLE_EQ(d.GetAxis(1, 1)->max, d.GetAxis(1, 0)->max);
  EXPECT_NEAR(d.GetAxis(1, 0)->max, 50, 1e-9);
}

TEST(DiagramAxes, ChangingTo3DMovesYIntoZ) {
  Diagram d(2);
  plotfile::AddAxes(d, 2);
  std::strcpy(d.GetAxis(1, 0)->name, "Y-Achse");
  Axis *y0 = d.GetAxis(1, 0);
  d.SetType(3, false);
  // The same Axis object changes slots, so y0 stays valid while its id and the letter in its name
  // follow.
  EXPECT_EQ(d.GetAxis(2, 0), y0);
  EXPECT_STREQ(y0->name, "Z-Achse");
  EXPECT_EQ(y0->id, 2u);
  // No Y axis was left: group 0 got a new one.
  ASSERT_NE(d.GetAxis(1, 0), nullptr);
  // Group 1's Z axis follows group 0's Z axis now.
  EXPECT_EQ(d.GetAxis(2, 1)->link, 2 + 1);
  d.SetType(2, false);
  EXPECT_EQ(d.GetAxis(1, 0), y0);
  EXPECT_STREQ(y0->name, "Y-Achse");
}

TEST(DiagramAxes, ProjectionOfTheTopView) {
  Diagram d(4);
  d.SetAngle(10);
  d.UpdateAxisGeometry();
  // The top view overrides the 10 degrees: the depth axis stands upright and takes over the full
  // height.
  EXPECT_DOUBLE_EQ(d.pageAngle, 1.570796326794);
  EXPECT_DOUBLE_EQ(d.depthLength, 0.7);
  EXPECT_DOUBLE_EQ(d.effHeight, 0.7);
  EXPECT_DOUBLE_EQ(d.zExtent, 1e-8);
  double px = 0, py = 0;
  d.ToPage(1, 1, 0, px, py);
  EXPECT_DOUBLE_EQ(px, 0.15 + 0.6);
  EXPECT_DOUBLE_EQ(py, 0.15 + 0.7);

  Diagram p(3);
  p.aspect = 2;
  p.SetAngle(45);
  p.UpdateAxisGeometry();
  EXPECT_NEAR(p.pageAngle, std::atan(2.0), 1e-12);
  p.SetAngle(135);
  p.UpdateProjection();
  // atan alone would give about -63 degrees; adding pi gives about 117, so the axis still leans
  // left.
  EXPECT_NEAR(p.pageAngle, std::atan(-2.0) + M_PI, 1e-12);
  p.ToPage(0.5, 1, 0.5, px, py);
  EXPECT_NEAR(px, 0.13 + 0.3 + p.depthDX, 1e-12);
  EXPECT_NEAR(py, 0.11 + 0.3 + p.depthDY, 1e-12);
  EXPECT_TRUE(p.IsBehind(1, 0));
}

TEST(DiagramAxes, SwapXYExchangesAxesAndCurveRoles) {
  Diagram d(2);
  plotfile::AddAxes(d, 2);
  Axis *x0 = d.GetAxis(0, 0);
  Curve *c = AddCurve(d, 1, {0, 1}, {5, 6});
  d.SwapXY();
  EXPECT_EQ(d.GetAxis(1, 0), x0);
  EXPECT_EQ(c->swap, 1);
  EXPECT_EQ(d.GetAxis(1, 1)->link, 1 + 1); // followed group 0's X, now its Y
}
