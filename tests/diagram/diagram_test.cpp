/*
 * Exercises the diagram object in memory: its defaults, the curve list, curve insertion with a
 * template, legend placement, merging, undo snapshots and the error record. The curves are small
 * and carry a number as their first X value, so the order of the list can be read back from the
 * data. The diagram takes over curves added to it as raw pointers, and removing one hands it back
 * to the caller. Drawing errors gather in a DrawError, which keeps the most severe one until it is
 * cleared.
 */
#include "diagram/diagram.h"

#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using plotfile::Values;

namespace {

// The tag becomes the first X value, which is where Tags looks for it.
Curve *NewCurve(double tag) {
  return new Curve(2, Values({tag, tag + 1}), Values({0, 1}), nullptr, true);
}

// Reads the first element of data array 0 without a check, so each curve in the list must have
// data.
std::vector<double> Tags(const Diagram &d) {
  std::vector<double> tags;
  for (const Curve *c = d.curves; c; c = c->next)
    tags.push_back(*reinterpret_cast<const double *>(c->GetDataArray(0)->FirstElementPtr()));
  return tags;
}

} // namespace

TEST(Diagram, DefaultsByType) {
  struct Case {
    int type;
    double x, y, w, depth;
  } cases[] = {{2, 0.15, 0.15, 0.75, 0.3}, {3, 0.13, 0.11, 0.6, 0.3}, {4, 0.15, 0.15, 0.6, 0.35}};
  for (const Case &k : cases) {
    Diagram d(k.type);
    EXPECT_EQ(d.type, k.type);
    EXPECT_DOUBLE_EQ(d.x, k.x);
    // The table has no column for the height, because it starts out equal to the width for these
    // types.
    EXPECT_DOUBLE_EQ(d.y, k.y);
    EXPECT_DOUBLE_EQ(d.width, k.w);
    EXPECT_DOUBLE_EQ(d.height, k.w);
    EXPECT_DOUBLE_EQ(d.depth, k.depth);
    EXPECT_DOUBLE_EQ(d.tickSize, 0.8);
    EXPECT_EQ(d.lamps[2].angleXY, -225);
    EXPECT_EQ(d.lamps[2].colour, 0xFF0000);
    EXPECT_TRUE(d.layoutDirty);
  }
}

TEST(Diagram, CurveListByIndex) {
  Diagram d(2);
  d.AppendCurve(NewCurve(0));
  d.AppendCurve(NewCurve(1));
  // An index of -1 or one beyond the end appends, giving 0, 1, 9, 8; index 1 then puts 7 in front
  // of the second curve.
  d.InsertCurveAt(NewCurve(9), -1);
  d.InsertCurveAt(NewCurve(8), 99);
  d.InsertCurveAt(NewCurve(7), 1);
  EXPECT_EQ(Tags(d), (std::vector<double>{0, 7, 1, 9, 8}));
  // curveCount is one past the last index, so nothing is removed.
  EXPECT_EQ(d.RemoveCurve(d.curveCount), nullptr);
  EXPECT_EQ(d.curveCount, 5);
  // The removed curve now belongs to the caller, hence the unique_ptr.
  std::unique_ptr<Curve> removed(d.RemoveCurve(1));
  EXPECT_EQ(d.CurveIndex(removed.get()), -1);
  EXPECT_EQ(Tags(d), (std::vector<double>{0, 1, 9, 8}));
  // Here -1 means the whole list, not the last curve.
  d.DeleteCurve(-1);
  EXPECT_EQ(d.curveCount, 0);
  EXPECT_EQ(d.curves, nullptr);
}

TEST(Diagram, CheckedCurveRecordsAccessErrors) {
  Diagram d(2);
  d.AppendCurve(new Curve(2)); // no data
  EXPECT_EQ(d.CheckedCurve(0), nullptr);
  EXPECT_EQ(d.error.code, 410);
  EXPECT_EQ(d.error.severity, 3);
  EXPECT_EQ(d.error.Text(), "Kurvendaten nicht gültig beim Zugriff auf Kurve 1");
  // A held error gives way only to a more severe one, so it is cleared before the next access
  // error is expected. Indices count from 0 but the messages from 1, so index 4 is reported as
  // curve 5.
  d.error.Clear();
  EXPECT_EQ(d.CheckedCurve(4), nullptr);
  EXPECT_EQ(d.error.Text(), "Kurve nicht vorhanden beim Zugriff auf Kurve 5");
}

TEST(Diagram, InsertCurveRefusesInvalidCurvesAndAppliesTheTemplate) {
  Diagram d(2);
  EXPECT_EQ(d.InsertCurve(new Curve(2), 1, false), nullptr);
  EXPECT_EQ(d.curveCount, 0);
  Curve *first = d.InsertCurve(NewCurve(0), -4, false);
  ASSERT_NE(first, nullptr);
  // A negative mask is stored by its magnitude when no model is applied.
  EXPECT_EQ(first->groupMask, 4);
  first->SetSymbol(9, 150);
  // Without a template the first curve is the model; a positive mask stays the curve's own.
  Curve *second = d.InsertCurve(NewCurve(1), 2, true);
  EXPECT_EQ(second->symbol, 9);
  EXPECT_EQ(second->groupMask, 2);
  Curve *third = d.InsertCurve(NewCurve(2), -2, true);
  // With a model applied, the negative mask gives way to the first curve's mask, so the result is
  // 4 and not 2.
  EXPECT_EQ(third->groupMask, 4);
  // A template made from a curve carries no data.
  ASSERT_TRUE(d.SetTemplateFromCurve(0));
  EXPECT_EQ(d.curveTemplate->data, nullptr);
  EXPECT_EQ(d.curveTemplate->kind, 0);
  EXPECT_FALSE(d.SetTemplateFromCurve(5));
}

TEST(Diagram, AngleAndLegendSwitches) {
  Diagram d(3);
  // The return value matches the cosine of the angle in degrees: 0.5 for 60 and practically 0 for
  // 90. Exactly 90 is stored slightly larger.
  EXPECT_LT(d.SetAngle(90), 1e-11);
  EXPECT_DOUBLE_EQ(d.angle, 90.000000001);
  EXPECT_NEAR(d.SetAngle(60), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(d.angle, 60);
  // The argument 2 switches to the other state, so two equal calls return different values.
  EXPECT_EQ(d.ShowLegend(2), 0);
  EXPECT_EQ(d.ShowLegend(2), 1);
  EXPECT_EQ(d.ShowLegend(-1), 0);
  EXPECT_EQ(d.legendShown, 0);
}

TEST(Diagram, LegendMovesInItsOwnReference) {
  Diagram d(2);
  d.width = 0.5;
  d.height = 0.25;
  d.MoveLegend(0.1, 0.1, true); // page offsets against a data-area position
  // The page offset is divided by the size of the data area: 0.1 / 0.5 = 0.2 across and 0.1 / 0.25
  // = 0.4 down. Once the flags are 0xF1 the offset is added as it is, 0.5 + 0.1.
  EXPECT_NEAR(d.legendX, 0.1 + 0.2, 1e-12);
  EXPECT_NEAR(d.legendY, 0.9 + 0.4, 1e-12);
  d.SetLegendPosition(0.5, 0.5, 0xFFFF);
  EXPECT_EQ(d.legendFlags, 0xF1);
  d.MoveLegend(0.1, 0.1, true);
  EXPECT_NEAR(d.legendX, 0.6, 1e-12);
}

TEST(Diagram, MergeNeedsTheSameDimensions) {
  Diagram from3(3), into4(4), into2(2);
  from3.AppendCurve(NewCurve(0));
  EXPECT_STREQ(from3.MergeInto(into2, 3, -1), "Die Plotdimensionen stimmen nicht überein!");
  // A refused merge must leave the source with its curve.
  EXPECT_EQ(from3.curveCount, 1);
  plotfile::AddAxes(from3, 2);
  from3.groups.GetGroup(0)->DeleteAxis(0);
  from3.groups.GetGroup(0)->DeleteAxis(1);
  from3.groups.GetGroup(0)->DeleteAxis(2);
  // Types 3 and 4 count as the same dimension. The curve and the axes change owner, so the axes
  // must point to their new diagram afterwards.
  EXPECT_EQ(from3.MergeInto(into4, 3, -1), nullptr);
  EXPECT_EQ(from3.curveCount, 0);
  EXPECT_EQ(into4.curveCount, 1);
  EXPECT_EQ(into4.groups.count, 1); // the empty group went
  EXPECT_EQ(from3.groups.count, 0);
  EXPECT_EQ(into4.GetAxis(0, 0)->diagram, &into4);
}

TEST(Diagram, UndoSnapshot) {
  Diagram d(2);
  d.AppendCurve(NewCurve(0));
  EXPECT_TRUE(d.TakeUndoSnapshot());
  // While a snapshot is held no second one is taken; detaching it passes ownership to the caller.
  EXPECT_FALSE(d.TakeUndoSnapshot());
  std::unique_ptr<Diagram> snap(d.DetachUndoSnapshot());
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(snap->curveCount, 1);
  EXPECT_EQ(snap->curves->data, d.curves->data); // shared with the snapshot
  d.EnableUndo(false);
  EXPECT_FALSE(d.TakeUndoSnapshot());
  EXPECT_EQ(d.DetachUndoSnapshot(), nullptr);
  d.EnableUndo(true);
  EXPECT_TRUE(d.TakeUndoSnapshot());
}

TEST(Diagram, ElementChangeCodes) {
  EXPECT_EQ(Diagram::ElementChangeCode(0), 0);
  EXPECT_EQ(Diagram::ElementChangeCode(1), 14 + 0x100);
  EXPECT_EQ(Diagram::ElementChangeCode(32 | 8), 6 + 0x100);
  // When several bits are set only one code results: bit 1 alone gives 14, but together with 1024
  // the answer is 8.
  EXPECT_EQ(Diagram::ElementChangeCode(1024 | 1), 8 + 0x100);
  EXPECT_EQ(Diagram::ElementChangeCode(512), 5 + 0x100);
}

TEST(DrawError, OnlyAMoreSevereErrorReplacesTheHeldOne) {
  DrawError e;
  e.Set(200, 1, 1, 0, "leicht");
  EXPECT_EQ(e.severity, 1);
  e.Set(610, 3, 1, 2, "Ausnahmefehler");
  EXPECT_EQ(e.Text(), "Ausnahmefehler beim Zeichnen von Kurve 3");
  // Neither a lesser nor an equally severe error may replace the held 610.
  e.Set(310, 2, 0, 0, "anders");
  e.Set(320, 3, 2, 0, "gleich schwer");
  EXPECT_EQ(e.code, 610);
  e.Clear();
  e.Set(51520, 3, 3, 0, nullptr);
  EXPECT_EQ(e.Text(), "Vorbereiten der Ausgabe");
  // The text is a value of its own, at most 80 characters.
  DrawError longer;
  longer.SetText(1, 3, std::string(120, 'x').c_str(), 0);
  // This copy is made before Clear() and must not change with it.
  const std::string first = longer.Text();
  longer.Clear();
  EXPECT_EQ(first.size(), 80u);
  DrawError worst;
  worst.Merge(e);
  EXPECT_EQ(worst.code, 51520);
}
