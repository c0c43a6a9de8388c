/*
 * Checks the contour steps from choosing levels to placing labels and filling areas. Levels come
 * from a ContourSettings record and a Z axis, and their sort order follows the view;
 * ContourDrawOrder then interleaves them with the two projection planes, and a ContourTracer turns
 * a level into polylines that pile up until they are cleared. Label points are picked from such
 * polylines, while the area functions work on the grid itself, cutting its cells into sub-cells
 * that take the middle value of their colour step.
 */
#include "diagram/contour/contour_levels.h"

#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/curve_layout_records.h"
#include "diagram/diagram.h"
#include "diagram/draw_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The limits are assigned after Init, so nothing Init sets can replace them. The axis belongs to
// no diagram.
Axis ZAxis(double min, double max, bool reversed = false) {
  Axis a;
  a.Init(nullptr);
  a.min = min;
  a.max = max;
  a.reversed = reversed;
  return a;
}

// The list order is kept, so comparisons also check the sort direction.
std::vector<double> Values(const TickList &list) {
  std::vector<double> v;
  for (int32_t i = 0; i < list.Count(); ++i)
    v.push_back(list[i].value);
  return v;
}

// The count is the length of the list. In mode 3 only the first two values matter, as start and
// step, and the zeros after them just raise the count: {0, 0.25, 0, 0, 0} asks for 0 to 1.0 in
// five levels. Pass at most 20 values, the size of the level array.
ContourSettings Discrete(int16_t mode, std::vector<double> values) {
  ContourSettings c;
  c.levelMode = mode;
  c.levelCount = static_cast<int16_t>(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    c.levels[i] = values[i];
  return c;
}

TEST(ContourLevels, ModesKeepValuesWithinTheAxisOnce) {
  struct Case {
    const char *what;
    ContourSettings record;
    double min, max;
    std::vector<double> want;
  } cases[] = {
      {"start 0, step 0.25, 5 levels",
       Discrete(3, {0, 0.25, 0, 0, 0}),
       0,
       0.8,
       {0, 0.25, 0.5, 0.75}},
      {"duplicates dropped", Discrete(2, {1, 1, 2}), 0, 3, {1, 2}},
      {"none in range", Discrete(2, {5, 6}), 0, 3, {}},
      {"unsorted values", Discrete(2, {2, 0.5, 3, -1}), 0, 3, {0.5, 2, 3}},
  };
  for (Case &c : cases) {
    const Axis z = ZAxis(c.min, c.max);
    TickList levels;
    // Values on a limit stay: on an axis from 0 to 3, {2, 0.5, 3, -1} loses only -1 and comes out
    // as 0.5, 2, 3.
    BuildContourLevels(z, c.record, true, levels);
    EXPECT_EQ(Values(levels), c.want) << c.what;
    // The list points to the axis it was given, so the axis must outlive it.
    EXPECT_EQ(levels.axis, &z);
  }
  // Counts above 20 in a damaged record stay within the value array.
  ContourSettings big = Discrete(3, {0, 1});
  // Start 0 and step 1 would fit 101 levels on the axis from 0 to 100, so the 20 found below come
  // from the cap and not from the range.
  big.levelCount = 32000;
  const Axis z = ZAxis(0, 100);
  TickList levels;
  BuildContourLevels(z, big, true, levels);
  EXPECT_EQ(levels.Count(), 20);
}

TEST(ContourLevels, TickModesFollowTheAxis) {
  Axis z = ZAxis(0, 1);
  z.step = 0.2;
  z.minorCount = 1;
  TickList ticks;
  // The axis's own ticks serve as the reference: mode 1 must take them all, mode 0 only the
  // labelled ones, here 0, 0.2 and so on up to 1.0.
  z.BuildTicks(ticks, false);
  ContourSettings record;
  record.levelMode = 1;
  TickList all, labelled;
  BuildContourLevels(z, record, true, all);
  record.levelMode = 0;
  BuildContourLevels(z, record, true, labelled);
  EXPECT_EQ(all.Count(), ticks.Count());
  ASSERT_EQ(labelled.Count(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(labelled[i].value, 0.2 * i, 1e-8); // the axis steps a hair short
    EXPECT_TRUE(labelled[i].flags & TickLabelled);
  }
  EXPECT_GT(all.Count(), labelled.Count());
}

TEST(ContourLevels, SortDirectionFromAxisAndView) {
  struct Case {
    bool reversed, fromAbove, ascending;
  } cases[] = {
      {false, true, true}, {true, true, false}, {false, false, false}, {true, false, true}};
  for (const Case &c : cases) {
    // Levels ascend when exactly one of reversed and fromAbove is true; if both or neither are,
    // they descend.
    const Axis z = ZAxis(0, 3, c.reversed);
    TickList levels;
    BuildContourLevels(z, Discrete(2, {2, 1, 3}), c.fromAbove, levels);
    EXPECT_EQ(Values(levels),
              c.ascending ? (std::vector<double>{1, 2, 3}) : (std::vector<double>{3, 2, 1}));
  }
}

TEST(ContourLevels, NeedAZReferenceAxis) {
  Diagram flat(Diag2D);
  Curve curve(Diag2D);
  TickList levels;
  // Without a Z axis the call reports false and leaves the list empty.
  EXPECT_FALSE(ContourLevels(flat, curve, levels));
  EXPECT_EQ(levels.Count(), 0);
}

TEST(ContourDrawOrder, PlanesBackToFrontWithInSpaceLevelsBetween) {
  Diagram d(Diag3D);
  ContourSettings record;
  record.planeZ1 = 0;
  record.planeZ2 = 1;
  const uint32_t all = ContourInSpace | ContourPlane1 | ContourPlane2;
  struct Case {
    const char *what;
    double depthDY;
    uint32_t flags;
    std::vector<double> levels;
    std::vector<std::pair<uint32_t, int>> want;
  } cases[] = {
      {"from above",
       0.2,
       all,
       {0.25, 0.5, 0.75},
       {{ContourPlane1, -1},
        {ContourInSpace, 0},
        {ContourInSpace, 1},
        {ContourInSpace, 2},
        {ContourPlane2, -1}}},
      {"from below, levels descending",
       -0.2,
       all,
       {0.75, 0.5, 0.25},
       {{ContourPlane2, -1},
        {ContourInSpace, 0},
        {ContourInSpace, 1},
        {ContourInSpace, 2},
        {ContourPlane1, -1}}},
      {"in space only",
       0.2,
       ContourInSpace,
       {0.25, 0.5},
       {{ContourInSpace, 0}, {ContourInSpace, 1}}},
      {"upper plane only",
       0.2,
       ContourInSpace | ContourPlane2,
       {0.25, 1.0},
       {{ContourInSpace, 0}, {ContourPlane2, -1}, {ContourInSpace, 1}}},
      {"planes without in-space levels",
       0.2,
       ContourPlane1 | ContourPlane2,
       {0.5},
       {{ContourPlane1, -1}, {ContourPlane2, -1}}},
  };
  for (const Case &c : cases) {
    // The sign of depthDY tells the side of the view: positive draws from low z to high, negative
    // the other way round, and the levels must already be sorted to match. A level equal to a
    // plane's z is drawn after that plane, as 1.0 in the upper plane case. Plane passes carry the
    // level index -1.
    d.depthDY = c.depthDY;
    std::vector<std::pair<uint32_t, int>> got;
    for (const ContourPass &p : ContourDrawOrder(d, c.flags, record, c.levels))
      got.push_back({p.plane, p.level});
    EXPECT_EQ(got, c.want) << c.what;
  }
  // The record's plane bits: plane p has bit 5p on, 5p+1 areas, 5p+2 labelled.
  record.planes = 0x21 | 0x2 | 0x80;
  // The bits set are 0, 1, 5 and 7: plane 0 is on with areas, plane 1 is on and labelled but has
  // no areas, and plane 2 is off.
  EXPECT_EQ(ContourSettings::ActivePlanes(&record, ContourPlaneMask, 3),
            ContourInSpace | ContourPlane1);
  EXPECT_TRUE(ContourPlaneHas(record, 0, 1));
  EXPECT_TRUE(ContourPlaneHas(record, 1, 2));
  EXPECT_FALSE(ContourPlaneHas(record, 1, 1));
  EXPECT_EQ(ContourPlaneIndex(ContourPlane2), 2);
}

// 300 isolated peaks on a 41 x 31 grid: a small closed loop each at level 0.5.
std::vector<double> Peaks(std::vector<double> &x, std::vector<double> &y) {
  for (int i = 0; i < 41; ++i)
    x.push_back(i / 40.0);
  for (int j = 0; j < 31; ++j)
    y.push_back(j / 30.0);
  std::vector<double> z;
  // The tracer takes z with y running fastest, so the x loop must stay outside. Odd indices give
  // 20 x 15 = 300 peaks, each ringed by zeros, which keeps the loops from joining.
  for (int i = 0; i < 41; ++i)
    for (int j = 0; j < 31; ++j)
      z.push_back(i % 2 == 1 && j % 2 == 1 ? 1.0 : 0.0);
  return z;
}

TEST(ContourDrawOrder, TraceLimitAllowsOneMoreThanTheSetting) {
  std::vector<double> x, y;
  const std::vector<double> z = Peaks(x, y);
  ContourTracer tracer(x, y, z);
  DrawError error;
  // True means the limit cut the trace short: 251 of the 300 loops are kept and the error is
  // filled in.
  EXPECT_TRUE(TraceContourLevel(tracer, 0.5, 0, 0, false, 250, error));
  EXPECT_EQ(tracer.Polylines().size(), 251u);
  EXPECT_EQ(error.code, kContourLimitCode);
  EXPECT_EQ(error.severity, 1);
  EXPECT_EQ(error.text, kContourLimitMessage);
  tracer.ClearPolylines();
  // The next level is traced in full; a limit of 0 means none.
  EXPECT_FALSE(TraceContourLevel(tracer, 0.5, 0, 0, false, 0, error));
  EXPECT_EQ(tracer.Polylines().size(), 300u);
  tracer.ClearPolylines();
  // A limit equal to the number of loops is not exceeded, so all 300 pass and the result is false.
  EXPECT_FALSE(TraceContourLevel(tracer, 0.5, 0, 0, false, 300, error));
  EXPECT_EQ(tracer.Polylines().size(), 300u);
}

TEST(ContourLabels, DirectionTableAndExtremePoints) {
  ContourPolyline loop;
  // Points lie 22.5 degrees apart, counted from +x towards +y, and the last one closes the loop.
  // Direction d therefore expects point 2d, for example direction 2 the topmost point, k = 4.
  for (int k = 0; k <= 16; ++k)
    loop.points.push_back({0.5 + 0.2 * std::cos(k * M_PI / 8), 0.4 + 0.2 * std::sin(k * M_PI / 8)});
  const std::deque<ContourPolyline> lines = {loop};
  struct Case {
    int direction;
    int k; // index of the expected point
    int align;
    double offset, added;
  } cases[] = {
      {0, 0, 0, 0, -90}, {1, 2, 0, 0, -45},   {2, 4, 1, 0, 0},   {3, 6, 2, 0, 45},
      {4, 8, 2, 0, 90},  {5, 10, 2, -1, -45}, {6, 12, 1, -1, 0}, {7, 14, 0, -1, 45},
      {9, 0, 0, 0, -90}, {-1, 0, 0, 0, -90},
  };
  // Directions outside the table, here 9 and -1, fall back to direction 0.
  for (const Case &c : cases) {
    ContourPoint p{};
    ASSERT_TRUE(ContourLabelPoint(c.direction, lines, p));
    EXPECT_EQ(p.x, loop.points[c.k].x) << c.direction;
    EXPECT_EQ(p.y, loop.points[c.k].y) << c.direction;
    const ContourLabelRule &rule = ContourLabelDirection(c.direction);
    EXPECT_EQ(rule.align, c.align);
    EXPECT_EQ(rule.verticalOffset, c.offset);
    EXPECT_EQ(rule.addedAngle, c.added);
  }
  // North: the angle offset is 0; a stored -330 turns the label by 30 degrees.
  EXPECT_EQ(ContourLabelAngle(-330, 2), 30);
  EXPECT_EQ(ContourLabelAngle(15, 0), 15);
  // A negative stored angle is combined with the direction's added angle: -360 - 90 = -450, which
  // whole turns bring to 270. The 15 above is used as it stands, without the -90.
  EXPECT_EQ(ContourLabelAngle(-360, 0), 270);
  // Ties: the first point visited wins; outline corners are not candidates.
  ContourPolyline a{{{0, 1}, {0.2, 0.5}}, 1}, b{{{0.2, 0.5}, {0.3, 0.5}}, 0};
  ContourPoint p{};
  // The corner (0, 1) lies highest but is skipped. The two points at y = 0.5 tie, and polyline a
  // comes first, so x is 0.2.
  ASSERT_TRUE(ContourLabelPoint(2, {a, b}, p));
  EXPECT_EQ(p.x, 0.2);
  EXPECT_FALSE(ContourLabelPoint(2, {}, p));
}

TEST(ContourAreas, SubCellsAndColourSteps) {
  struct Case {
    double density, dx, dy, depthY;
    int32_t n, m;
  } cases[] = {
      {2, 0.1, 0.1, 1, 1, 1},          {20, 0.1, 0.25, 0.5, 3, 3},
      {2000, 1, 1, 1, 32, 32}, // 2001 x 2001 lowers the density to 31
      {2, std::nan(""), 0.1, 1, 1, 1}, {2, 1e300, 1e300, 1, 1, 1},
  };
  for (const Case &c : cases) {
    int32_t n = 0, m = 0;
    // Each count is the whole part of density times cell size, plus one, with dy also scaled by
    // depthY: 20 * 0.1 gives 2 + 1 = 3, and 20 * 0.25 * 0.5 = 2.5 gives 3 as well. NaN or huge
    // sizes fall back to one sub-cell.
    ContourSubCells(c.density, c.dx, c.dy, c.depthY, n, m);
    EXPECT_EQ(n, c.n) << c.density << " " << c.dx;
    EXPECT_EQ(m, c.m) << c.density << " " << c.dx;
  }
  const std::vector<double> levels = {0.2, 0.5, 0.8};
  struct Step {
    double v, want;
  } steps[] = {{0.1, 0.1}, {0.3, 0.35}, {0.5, 0.35}, {0.51, 0.65}, {0.9, 0.9}};
  // A value on a level belongs to the step below it, so 0.5 gives (0.2 + 0.5) / 2 = 0.35. The
  // outer steps end at 0 and 1: 0.9 gives (0.8 + 1) / 2.
  for (const Step &s : steps)
    EXPECT_DOUBLE_EQ(ContourStepMidpoint(s.v, levels), s.want) << s.v;

  // One cell from z 0 (left) to 1.5 (right): the sub-cells beyond 1 are left out.
  const std::vector<double> x = {0, 1}, y = {0, 1}, z = {0, 0, 1.5, 1.5};
  std::vector<ContourSubCell> cells;
  // With no levels v stays the height at the sub-cell centre. The five columns have 0.15, 0.45,
  // 0.75, 1.05 and 1.35, so three remain, in three... five rows each: 15 sub-cells.
  ForEachContourSubCell(x, y, z, 4, 1, {}, [&](const ContourSubCell &c) { cells.push_back(c); });
  ASSERT_EQ(cells.size(), 5u * 3); // 5 x 5 sub-cells, columns with v <= 1 kept
  for (const ContourSubCell &c : cells) {
    EXPECT_NEAR(c.v, 1.5 * (c.x0 + c.x1) / 2, 1e-12);
    EXPECT_LE(c.x1, 0.6 + 1e-12);
  }
  // The callback appends, so the first run's cells must go before the second. Sub-cells arrive
  // with x running fastest, which makes cells[1] the second column.
  cells.clear();
  ForEachContourSubCell(x, y, z, 4, 1, levels,
                        [&](const ContourSubCell &c) { cells.push_back(c); });
  ASSERT_EQ(cells.size(), 15u);
  EXPECT_DOUBLE_EQ(cells[0].v, 0.1);  // 0.15 lies below 0.2
  EXPECT_DOUBLE_EQ(cells[1].v, 0.35); // 0.45
}

} // namespace
