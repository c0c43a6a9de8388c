/*
 * Exercises how diagram elements are picked, named, moved, resized and deleted through ElementRef,
 * which identifies an element by kind, index and sub index. HitTest fills the reference from a
 * page point and MakeRef from known values; the editing calls then take it to find their target.
 * Moves and resizes are given in page units, while many elements keep their place in a measure of
 * their own, so expected values are often a page distance divided by the data area's 0.75. Nothing
 * is drawn here, so boxes such as titleRect, textRects and markBox are set by hand before a click.
 */
#include "diagram/diagram.h"

#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using plotfile::Values;

namespace {

// Page point of data-area fractions of a diagram at its default place.
double PageX(const Diagram &d, double f) { return d.x + d.width * f; }
double PageY(const Diagram &d, double f) { return d.y + d.height * f; }

std::unique_ptr<Diagram> Diagram2D(int groups = 1) {
  auto d = std::make_unique<Diagram>(2);
  plotfile::AddAxes(*d, groups);
  d->UpdateAxisGeometry();
  // The box reaches beyond the data area, which runs from 0.15 to 0.9, so clicks can land in the
  // margin and still belong to the diagram.
  d->extent = {0.02, 0.02, 0.98, 0.98};
  return d;
}

// Shows the legend with lines text lines in the page rectangle r (its measures chosen so).
void PlaceLegend(Diagram &d, const PageRect &r, double lines) {
  d.legendShown = 1;
  d.legendLines = lines;
  // With this flag legendX and legendY are page coordinates, here the top left corner of r.
  d.legendFlags = LegendInPage;
  d.legendX = r.x0;
  d.legendY = r.y1;
  d.legendTextSize = 100;
  d.legendSymbolWidth = 6;
  d.charWidth = 0.01;
  d.lineSpacing = 1;
  // The legend is half a line higher than its text: a height of 0.2 with 3 lines gives 0.2 / 3.5,
  // about 0.057 a line.
  d.lineHeight = r.Height() / (lines + 0.5);
  // The widest text is what remains after the symbol's 6 columns and 2 columns of margin, each
  // 0.01 wide: a legend 0.2 wide leaves 0.12.
  d.legendWidest = r.Width() - 0.01 * (6 + 1.25 + 0.75);
}

} // namespace

TEST(ElementSelect, NamesOfElements) {
  auto d = Diagram2D();
  Curve *c0 = d->AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
  d->AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
  Curve *c2 = d->AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
  c0->data->dataSetIndex = 4;
  c2->polyMode = 1;
  // Indices count from 0 but names from 1, so data set index 4 reads DS 5, and index 2 with sub 1
  // reads Text 2, Kurve 3. A max of -1 means no limit and a number of -1 leaves the number out.
  struct Case {
    const char *what;
    int32_t kind;
    uint32_t index, sub;
    int32_t max, number;
    bool ok;
    const char *name;
  } cases[] = {
      {"curve of a data set", ElemCurve, 0, 0, -1, -1, true, "Kurve 1 (DS 5)"},
      {"curve without data set", ElemCurve, 1, 0, -1, -1, true, "Kurve 2"},
      {"text of a curve", ElemCurveText, 2, 1, -1, -1, true, "Text 2, Kurve 3"},
      {"diagram with number", ElemDiagram, 0, 0, -1, 2, true, "Diagramm 2"},
      {"data area", ElemDataArea, 0, 0, -1, -1, true, "Diagramm"},
      {"axis", ElemAxis, 1, 0, -1, -1, true, "Y1-Achse"},
      {"axis title", ElemAxisTitle, 0, 0, -1, -1, true, "Beschriftung X1-Achse"},
      {"title", ElemTitle, 0, 0, -1, -1, true, "Titel"},
      {"caption", ElemCaption, 0, 0, -1, -1, true, "Unterschrift"},
      {"polynomial", ElemPolynomial, 2, 0, -1, -1, true, "Polynom 3"},
      {"cut to max", ElemCurve, 0, 0, 5, -1, true, "Kurve"},
      {"hidden legend", ElemLegend, 0, 0, -1, -1, false, ""},
      {"curve without polynomial", ElemPolynomial, 0, 0, -1, -1, false, ""},
      {"missing axis", ElemAxis, 7, 0, -1, -1, false, ""},
      {"missing curve", ElemCurve, 9, 0, -1, -1, false, ""},
  };
  for (const Case &k : cases) {
    ElementRef r;
    r.Init(k.kind, k.index, k.sub);
    std::string name;
    EXPECT_EQ(d->ElementName(r, name, k.max, k.number), k.ok) << k.what;
    // The text is compared only on success; what a failed call leaves in name is not laid down
    // here.
    if (k.ok) {
      EXPECT_EQ(name, k.name) << k.what;
    }
  }
  c2->color = 0;
  ElementRef hidden;
  hidden.Init(ElemCurve, 2, 0);
  std::string name;
  EXPECT_FALSE(d->ElementName(hidden, name, -1, -1)) << "a curve that is not shown";
}

TEST(ElementSelect, HandleCodesAndSameness) {
  auto flat = Diagram2D();
  Diagram space(3);
  plotfile::AddAxes(space, 1);
  // The handle depends on the kind, for axes also on the index, and for axes and colour references
  // on the diagram type: axis 0 gives 138 flat but 142 in space.
  struct Case {
    const Diagram *d;
    int32_t kind;
    uint32_t index;
    uint32_t handle;
  } cases[] = {
      {flat.get(), ElemDiagram, 0, 155},   {flat.get(), ElemLegend, 0, 155},
      {flat.get(), ElemCurve, 0, 128},     {flat.get(), ElemCurveText, 0, 131},
      {flat.get(), ElemTitle, 0, 130},     {flat.get(), ElemAxisTitle, 0, 130},
      {flat.get(), ElemAxisTitle, 1, 129}, {flat.get(), ElemAxis, 0, 138},
      {flat.get(), ElemAxis, 1, 145},      {flat.get(), ElemAxis, 5, 0},
      {&space, ElemAxis, 0, 142},          {&space, ElemAxis, 2, 149},
      {&space, ElemAxis, 1, 219},          {flat.get(), ElemColorRef, 0, 155},
      {&space, ElemColorRef, 0, 157},
  };
  for (const Case &k : cases) {
    ElementRef r;
    // MakeRef succeeds even for axis 5, which does not exist here, and marks it with handle 0.
    // Only the null target below makes it fail.
    EXPECT_TRUE(k.d->MakeRef(&r, k.kind, k.index, 0));
    EXPECT_EQ(r.handle, k.handle) << "kind " << k.kind << " index " << k.index;
  }
  EXPECT_FALSE(flat->MakeRef(nullptr, ElemCurve, 0, 0));

  // A title exists once, so its index and sub index are ignored. Curves must agree in index, and
  // curve texts in the sub index as well.
  ElementRef a, b;
  a.Init(ElemTitle, 1, 0);
  b.Init(ElemTitle, 2, 5);
  EXPECT_TRUE(a.SameAs(b)) << "title equal by kind";
  a.Init(ElemCurve, 1, 0);
  b.Init(ElemCurve, 2, 0);
  EXPECT_FALSE(a.SameAs(b));
  a.Init(ElemCurveText, 1, 0);
  b.Init(ElemCurveText, 1, 2);
  EXPECT_FALSE(a.SameAs(b));
  b.Init(ElemCurve, 1, 0);
  EXPECT_FALSE(a.SameAs(b)) << "different kinds";
}

TEST(ElementSelect, EmptyDataAreaDiagramAndNothing) {
  auto d = Diagram2D();
  ElementRef r;
  EXPECT_EQ(d->HitTest(PageX(*d, 0.5), PageY(*d, 0.5), &r, nullptr, 0), 3u | ElemDataArea);
  EXPECT_EQ(r.kind, ElemDataArea);
  EXPECT_EQ(r.handle, 155u);
  EXPECT_EQ(d->HitTest(0.05, 0.05, &r, nullptr, 0), 1u | ElemDiagram);
  EXPECT_EQ(r.kind, ElemDiagram);
  // The reference still holds the diagram from the click before, so this shows that a miss clears
  // it and does not leave the old selection in place.
  d->HitTest(0.995, 0.995, &r, nullptr, 0);
  EXPECT_EQ(r.kind, 0) << "outside every box the reference is cleared";
  EXPECT_EQ(r.handle, 0u);
}

TEST(ElementSelect, TitleLegendCurveTextAndCurve) {
  auto d = Diagram2D();
  Curve *c = d->AddCurveFromArrays(Values({0, 1}), Values({0.5, 0.5}), nullptr, 1, true, false);
  d->titleRect = {0.3, 0.92, 0.7, 0.96};
  PlaceLegend(*d, {0.2, 0.6, 0.4, 0.8}, 3);
  c->textRects[1][0] = 0.6, c->textRects[1][1] = 0.3, c->textRects[1][2] = 0.7,
  c->textRects[1][3] = 0.35;
  ElementRef r;
  d->HitTest(0.5, 0.94, &r, nullptr, 0);
  EXPECT_EQ(r.kind, ElemTitle);
  // Line = floor((top - y) / height x (lines + 0.5) - 0.2) + 1.
  d->HitTest(0.3, 0.79, &r, nullptr, 0);
  EXPECT_EQ(r.kind, ElemLegend);
  EXPECT_EQ(r.index, 0u);
  d->HitTest(0.3, 0.61, &r, nullptr, 0);
  EXPECT_EQ(r.index, 4u);
  d->HitTest(0.65, 0.32, &r, nullptr, 0);
  EXPECT_EQ(r.kind, ElemCurveText);
  EXPECT_EQ(r.sub, 1u);
  EXPECT_EQ(r.handle, 131u);
  d->HitTest(PageX(*d, 0.8), PageY(*d, 0.5), &r, nullptr, 0);
  EXPECT_EQ(r.kind, ElemCurve);
  EXPECT_EQ(r.handle, 128u);
  // Only curves when the previous selection masks the kinds.
  ElementRef previous;
  // With flag 2 only the kind of the previous selection is considered. The same click found the
  // title before and now finds nothing.
  d->MakeRef(&previous, ElemCurve, 0, 0);
  d->HitTest(0.5, 0.94, &r, &previous, 2);
  EXPECT_EQ(r.kind, 0);
}

TEST(ElementSelect, RepeatedClicksWalkThroughOverlappingAxes) {
  auto d = Diagram2D(2);
  const AxisBox shared{0.1, 0.2, 0.9, 0.1};
  // With two groups, ids 0 and 3 are both axes of this diagram. Equal boxes make each click fit
  // both, so only the search order decides.
  d->GetAxisById(0)->markBox = shared;
  d->GetAxisById(3)->markBox = shared;
  ElementRef r;
  d->HitTest(0.5, 0.15, &r, nullptr, 0);
  ASSERT_EQ(r.kind, ElemAxis);
  EXPECT_EQ(r.index, 0u);
  EXPECT_EQ(r.handle, 138u);
  const uint32_t expected[] = {3, 0, 3};
  for (uint32_t id : expected) {
    // The copy is needed because HitTest writes r while it reads the previous selection. The
    // search resumes behind that selection and wraps around, which gives 3, 0, 3.
    const ElementRef previous = r;
    d->HitTest(0.5, 0.15, &r, &previous, 0);
    EXPECT_EQ(r.kind, ElemAxis);
    EXPECT_EQ(r.index, id);
  }
  // Bit 0 keeps the previous axis as the first candidate.
  const ElementRef previous = r;
  d->HitTest(0.5, 0.15, &r, &previous, 1);
  EXPECT_EQ(r.index, 3u);
}

TEST(ElementSelect, DeleteRules) {
  auto d = Diagram2D();
  ElementRef area, axis, legend, curve;
  d->MakeRef(&area, ElemDataArea, 0, 0);
  EXPECT_FALSE(d->DeleteElement(area)) << "no curves to delete";
  d->AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
  d->AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
  d->MakeRef(&curve, ElemCurve, 1, 0);
  EXPECT_TRUE(d->DeleteElement(curve));
  EXPECT_EQ(d->curveCount, 1);
  // Deleting the data area removes the curves and leaves the diagram, which is why it failed above
  // while there were none.
  EXPECT_TRUE(d->DeleteElement(area));
  EXPECT_EQ(d->curveCount, 0);

  // Axes are found by id within their groups, so deleting one only changes its type and hides its
  // line; the object must still be there afterwards.
  d->MakeRef(&axis, ElemAxis, 1, 0);
  EXPECT_TRUE(d->DeleteElement(axis));
  ASSERT_NE(d->GetAxisById(1), nullptr) << "the axis stays in its group";
  EXPECT_EQ(d->GetAxisById(1)->type, AXIS_UNDIVIDED);
  EXPECT_TRUE(d->GetAxisById(1)->lineFlags & AxisNoLine);

  d->legendShown = 1;
  d->MakeRef(&legend, ElemLegend, 0, 0);
  EXPECT_TRUE(d->DeleteElement(legend));
  EXPECT_EQ(d->legendShown, 0);
  std::strcpy(d->title, "Messung");
  ElementRef title;
  d->MakeRef(&title, ElemTitle, 0, 0);
  EXPECT_TRUE(d->DeleteElement(title));
  EXPECT_STREQ(d->title, "");
  ElementRef none;
  EXPECT_FALSE(d->DeleteElement(none));
}

TEST(ElementSelect, AxisMovesSnapOrStay) {
  auto d = Diagram2D();
  ElementRef y;
  d->MakeRef(&y, ElemAxis, 1, 0);
  Axis *a = d->GetAxisById(1);
  a->pos0 = 0;
  // A fraction below 1e-6 leaves the axis where it is.
  EXPECT_FALSE(d->MoveElement(y, 5e-7, 0, 0.03, 0.03));
  EXPECT_EQ(a->pos0, 0);
  // 0.19 of the width ends near the X axis's tick at 0.2.
  EXPECT_TRUE(d->MoveElement(y, 0.19 * d->width, 0, 0.03, 0.03));
  EXPECT_NEAR(a->pos0, 0.2, 1e-8);
  // Without snapping the move is taken as it is.
  EXPECT_TRUE(d->MoveElement(y, 0.013 * d->width, 0, 0, 0));
  EXPECT_NEAR(a->pos0, 0.213, 1e-8);

  // Without a neighbour: the nearer of 1/20 and 1/16, the correction halved down to the limit.
  Axis lone;
  lone.Init(nullptr);
  struct Case {
    double from, delta, snap, to;
  } cases[] = {{0.3, 0.02, 0.05, 0.3125}, {0.3, 0.006, 0.0025, 0.3045}, {0.3, 0.004, 0, 0.304}};
  // From 0.3 + 0.02 = 0.32 the nearest mark is 5/16 = 0.3125. From 0.306 it is 0.3, a correction
  // of -0.006; halved twice to -0.0015 it is within 0.0025, which gives 0.3045. A snap of 0 leaves
  // 0.304 as it is.
  for (const Case &k : cases) {
    lone.pos0 = k.from;
    lone.NudgePosition(1, k.delta, k.snap);
    EXPECT_NEAR(lone.pos0, k.to, 1e-12) << k.from << " + " << k.delta;
  }
}

TEST(ElementSelect, MovesOfTextsLegendAndDiagram) {
  auto d = Diagram2D();
  Curve *c = d->AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
  ElementRef r;
  d->MakeRef(&r, ElemCurveText, 0, 0);
  double tx, ty;
  c->GetTextPos(0, tx, ty);
  // Text positions are fractions of the data area: 0.075 / 0.75 = 0.1 and -0.15 / 0.75 = -0.2.
  EXPECT_TRUE(d->MoveElement(r, 0.075, -0.15, 0, 0));
  double nx, ny;
  c->GetTextPos(0, nx, ny);
  EXPECT_NEAR(nx - tx, 0.1, 1e-12);
  EXPECT_NEAR(ny - ty, -0.2, 1e-12);

  d->MakeRef(&r, ElemLegend, 0, 0);
  EXPECT_TRUE(d->MoveElement(r, 0.075, 0.075, 0, 0));
  EXPECT_NEAR(d->legendX, 0.2, 1e-12);
  EXPECT_NEAR(d->legendY, 1.0, 1e-12);

  d->MakeRef(&r, ElemDataArea, 0, 0);
  // Cleared first, so that the flag found set below must come from this move.
  d->layoutDirty = false;
  EXPECT_TRUE(d->MoveElement(r, 0.05, -0.05, 0, 0));
  EXPECT_NEAR(d->x, 0.2, 1e-12);
  EXPECT_NEAR(d->y, 0.1, 1e-12);
  EXPECT_TRUE(d->layoutDirty);

  // The caption's distance is counted in lines, so the move of 0.02 changes it by half a line of
  // 0.04.
  d->lineHeight = 0.04;
  d->MakeRef(&r, ElemCaption, 0, 0);
  EXPECT_TRUE(d->MoveElement(r, 0, -0.02, 0, 0));
  EXPECT_NEAR(d->captionDistance, 2.0, 1e-12);
}

TEST(ElementSelect, ResizeDiagramLegendAndSpaceAxis) {
  auto d = Diagram2D();
  ElementRef r;
  d->MakeRef(&r, ElemDataArea, 0, 0);
  // Side 4 is the left edge: moving it by -0.1 widens the diagram to 0.85 and shifts x to 0.05, so
  // the right edge stays at 0.9.
  EXPECT_TRUE(d->ResizeElement(r, 4, -0.1, 0));
  EXPECT_NEAR(d->width, 0.85, 1e-12);
  EXPECT_NEAR(d->x, 0.05, 1e-12);
  EXPECT_EQ(d->extent.Width(), 0) << "the diagram's box is reset";
  // The width would become 0.85 - 5, so it is held at 1e-5 and never reaches zero or below. The
  // height still takes its 0.1.
  EXPECT_TRUE(d->ResizeElement(r, 1, -5, 0.1));
  EXPECT_NEAR(d->width, 1e-5, 1e-15);
  EXPECT_NEAR(d->height, 0.85, 1e-12);

  PlaceLegend(*d, {0.2, 0.6, 0.4, 0.7}, 3);
  d->MakeRef(&r, ElemLegend, 0, 0);
  // Only 0.005 of the height of 0.1 would remain, which in proportion means a text size of 5; the
  // lower limit min(10, 100 / 3) = 10 takes over.
  EXPECT_TRUE(d->ResizeElement(r, 2, 0, -0.095));
  EXPECT_EQ(d->legendTextSize, 10) << "at least min(10, old / 3)";
  // Both measures are set again to give the next step a known start. The edge moves in by ten
  // columns of 0.01, more than the symbol's six.
  d->charWidth = 0.01;
  d->legendSymbolWidth = 6;
  EXPECT_TRUE(d->ResizeElement(r, 1, -0.1, 0));
  EXPECT_EQ(d->legendSymbolWidth, 1) << "never below one column";

  Diagram space(3);
  plotfile::AddAxes(space, 1);
  space.UpdateAxisGeometry();
  space.MakeRef(&r, ElemAxis, 1, 0);
  // Drag the space axis's end straight up to a length of 0.2.
  EXPECT_TRUE(space.ResizeElement(r, 0, -space.depthDX, 0.2 - space.depthDY));
  EXPECT_NEAR(space.depth, 0.2, 1e-12);
  EXPECT_NEAR(space.angle, 90, 1e-6);
  space.MakeRef(&r, ElemDiagram, 0, 0);
  // Code 0x100 on the diagram drags the same end. It starts straight above the origin after the
  // step before, so it lands at (-0.4, 0), which is 180 degrees.
  EXPECT_TRUE(space.ResizeElement(r, 0x100, -0.4, -space.depthDY));
  EXPECT_NEAR(space.angle, 180, 1e-6);
}

TEST(ElementSelect, ColourReferenceResizeInUnits) {
  auto d = Diagram2D();
  Curve *c = d->AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
  c->ShowColorReference(true);
  c->refWidth = 100;
  c->refHeight = 100;
  ElementRef r;
  d->MakeRef(&r, ElemColorRef, 0, 0);
  // Sides 4 and 8 together move the left and lower edges. Here 100 units of width are 0.03 of the
  // page, and one unit of height is a hundredth of 0.75, so 0.075 adds 10.
  EXPECT_TRUE(d->ResizeElement(r, 4 | 8, -0.03, -0.075));
  EXPECT_EQ(c->refWidth, 200);
  EXPECT_EQ(c->refHeight, 110);
  EXPECT_NEAR(c->refX, 1.1 - 0.03 / 0.75, 1e-12);
  EXPECT_NEAR(c->refY, -0.1, 1e-12);
  // The result is far beyond the 16-bit range, so the width stops at 32767 and does not wrap
  // around.
  EXPECT_TRUE(d->ResizeElement(r, 1, 100, 0));
  EXPECT_EQ(c->refWidth, 32767);
}

TEST(ElementSelect, ColourReferenceIsFoundInTheBarItsCurvePaints) {
  for (int type : {Diag2D, Diag3D}) {
    Diagram d(type);
    plotfile::AddAxes(d, 1);
    d.UpdateAxisGeometry();
    d.extent = {0.0, 0.0, 1.0, 1.0};
    Curve *c = d.AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
    c->ShowColorReference(true);
    c->refX = 1.05;
    c->refY = 0.1;
    c->refWidth = 100;
    c->refHeight = 50;
    c->refDepth = 0.5;
    // The click is aimed at the middle of the rectangle ColorReferenceRect computes, and
    // ElementBox must return the same one, so picking and painting cannot drift apart in either
    // diagram type.
    const PageRect bar = d.ColorReferenceRect(*c);
    ASSERT_GT(bar.Width(), 0) << type;
    ElementRef r;
    d.HitTest((bar.x0 + bar.x1) / 2, (bar.y0 + bar.y1) / 2, &r, nullptr, 0);
    EXPECT_EQ(r.kind, ElemColorRef) << type;
    PageRect box;
    ASSERT_TRUE(d.ElementBox(r, box));
    EXPECT_DOUBLE_EQ(box.x0, bar.x0);
    EXPECT_DOUBLE_EQ(box.y0, bar.y0);
  }
}
