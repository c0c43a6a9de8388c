/*
 * Checks the contour tracer against grids whose contours are known in closed form, and against the
 * contours that Octave computes. MakeGrid samples a function, and TraceLevel drives the tracer in
 * the order it needs: set a level, trace until no crossing edge remains, copy the polylines, clear
 * them. The smoothing tests skip the tracing and hand point chains straight to the Emit methods,
 * which add to the same polyline list and share one point buffer. They therefore clear the list
 * between steps, or count on what earlier calls have left there.
 */
#include "diagram/contour/contour_tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct Grid {
  std::vector<double> x, y, z; // z column by column (x-first memory order)
};

// Samples f at evenly spaced nodes, both ends included. A single node takes the start value, since
// nx - 1 would be a zero divisor. For the range 0 to 1 the last node is exactly 1, which the exact
// corner comparisons below rely on.
Grid MakeGrid(int nx, int ny, double x0, double x1, double y0, double y1,
              const std::function<double(double, double)> &f) {
  Grid g;
  for (int i = 0; i < nx; ++i)
    g.x.push_back(nx == 1 ? x0 : x0 + (x1 - x0) * i / (nx - 1));
  for (int j = 0; j < ny; ++j)
    g.y.push_back(ny == 1 ? y0 : y0 + (y1 - y0) * j / (ny - 1));
  // With x in the outer loop, node (i, j) lands at z[i * ny + j]. The tracer, the NaN test's index
  // and Octave's reshape all depend on this order.
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      g.z.push_back(f(g.x[i], g.y[j]));
  return g;
}

// Returns the polylines of one level and leaves the tracer's list empty, so that the next level
// starts afresh. The copy has to be made before ClearPolylines.
std::vector<ContourPolyline> TraceLevel(ContourTracer &t, double level, int interpolation = 0,
                                        double density = 0, bool close = false) {
  t.SetLevel(level);
  // One call may use up crossings without yielding a polyline, so the loop watches Remaining and
  // not the list. The guard ends it if the count should stop falling.
  for (int guard = 0; t.Remaining() > 0 && guard < 1000000; ++guard)
    t.TraceNext(interpolation, density, close);
  std::vector<ContourPolyline> out(t.Polylines().begin(), t.Polylines().end());
  t.ClearPolylines();
  return out;
}

TEST(ContourTracer, PlaneGivesStraightLinesOnTheLevel) {
  const Grid g = MakeGrid(101, 101, 0, 1, 0, 1, [](double x, double y) { return x + 2 * y; });
  ContourTracer t(g.x, g.y, g.z);
  // Node values are multiples of 0.01, so these levels pass between nodes. The first and last cut
  // off just a corner of the grid, where z runs from 0 to 3. Interpolation along an edge is exact
  // for a plane, which leaves only rounding error.
  for (double level : {0.0123, 0.7071, 1.5003, 2.9876}) {
    const auto lines = TraceLevel(t, level);
    ASSERT_EQ(lines.size(), 1u) << level;
    EXPECT_EQ(t.Remaining(), 0u);
    ASSERT_GE(lines[0].points.size(), 2u);
    for (const ContourPoint &p : lines[0].points)
      EXPECT_NEAR(p.x + 2 * p.y, level, 1e-12) << level;
  }
}

TEST(ContourTracer, ParaboloidGivesOneClosedCirclePerLevel) {
  const int n = 101;
  const double h = 2.0 / (n - 1);
  const Grid g = MakeGrid(n, n, -1, 1, -1, 1, [](double x, double y) { return x * x + y * y; });
  ContourTracer t(g.x, g.y, g.z);
  // The radii are about 0.23, 0.50 and 0.82, all below 1, so each circle closes inside the grid.
  for (double level : {0.05123, 0.2501, 0.6789}) {
    const auto lines = TraceLevel(t, level);
    ASSERT_EQ(lines.size(), 1u) << level;
    const auto &p = lines[0].points;
    ASSERT_GT(p.size(), 8u);
    // A closed contour repeats its first point at the end bit for bit, hence the exact comparison.
    EXPECT_EQ(p.front().x, p.back().x);
    EXPECT_EQ(p.front().y, p.back().y);
    // A z error becomes a radius error when divided by the slope dz/dr = 2r. Using r - h allows
    // for the flatter slope one step further in: with h = 0.02 and r = 0.5001 the tolerance is
    // 0.0001 / 0.96, about 1.04e-4.
    const double r = std::sqrt(level);
    // Linear interpolation of t^2 over one grid step is off by at most h^2 / 4 in z.
    const double tolerance = h * h / 4 / (2 * (r - h)) + 1e-12;
    for (const ContourPoint &q : p)
      EXPECT_NEAR(std::hypot(q.x, q.y), r, tolerance) << level;
  }
}

// The crossing points of one level as contourc of Octave gives them (x, y pairs).
std::map<int, std::vector<ContourPoint>> OctaveContours(const Grid &g,
                                                        const std::vector<double> &levels) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // in.txt and out.txt.
  const std::string dir = ::testing::TempDir() + "orv_contourc_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  {
    // The stream lives in its own block so that it is flushed and closed before Octave opens the
    // file.
    std::ofstream f(dir + "/in.txt");
    // 17 significant digits bring a double back unchanged from text. The level lookup below
    // compares with == and needs that.
    f.precision(17);
    f << g.x.size() << '\n' << g.y.size() << '\n' << levels.size() << '\n';
    for (double v : g.x)
      f << v << '\n';
    for (double v : g.y)
      f << v << '\n';
    for (double v : levels)
      f << v << '\n';
    for (double v : g.z)
      f << v << '\n';
  }
  // load returns one column vector: three counts, then x, y, the levels and z, so the slices start
  // at k = 4. Octave stores matrices by column, so reshape to ny rows and nx columns fits the z
  // order without a transpose. Single quotes are used because the shell command wraps the script
  // in double quotes.
  const std::string script =
      "d = load('" + dir +
      "/in.txt'); nx = d(1); ny = d(2); nl = d(3); k = 4;"
      "x = d(k:k+nx-1)'; k += nx; y = d(k:k+ny-1)'; k += ny; l = d(k:k+nl-1)'; k += nl;"
      "Z = reshape(d(k:k+nx*ny-1), ny, nx);"
      "C = contourc(x, y, Z, l); f = fopen('" +
      dir +
      "/out.txt', 'w');"
      "fprintf(f, '%.17g %.17g\\n', C); fclose(f);";
  const std::string command =
      "octave-cli --no-gui --quiet --eval \"" + script + "\" >/dev/null 2>&1";
  std::map<int, std::vector<ContourPoint>> out;
  // A failed run gives an empty map, which the caller turns into a test failure.
  if (std::system(command.c_str()) != 0)
    return out;
  std::ifstream f(dir + "/out.txt");
  double a, b;
  // contourc returns a two-row matrix in which each contour starts with a column of level and
  // point count, followed by that many x, y columns. fprintf walks it by column, so the file holds
  // one such pair per line.
  while (f >> a >> b) {
    // Stays -1 if the header matches no requested level; such points are then filed under a key
    // that the caller does not look up.
    int index = -1;
    for (size_t i = 0; i < levels.size(); ++i)
      if (levels[i] == a)
        index = static_cast<int>(i);
    // Testing the stream as well ends the loop when the file breaks off before the announced
    // count.
    for (int k = 0; k < static_cast<int>(b) && f; ++k) {
      double px, py;
      f >> px >> py;
      // All contours of a level go into one list, so where one piece ends and the next begins is
      // lost. The comparison is therefore one of point sets.
      out[index].push_back({px, py});
    }
  }
  std::filesystem::remove_all(dir);
  return out;
}

// Linear search with an absolute tolerance per coordinate, which suits coordinates between 0 and
// 1. An empty set contains nothing.
bool Contains(const std::vector<ContourPoint> &set, const ContourPoint &p) {
  for (const ContourPoint &q : set)
    if (std::fabs(q.x - p.x) <= 1e-12 && std::fabs(q.y - p.y) <= 1e-12)
      return true;
  return false;
}

TEST(ContourTracer, PointsEqualThoseOfOctave) {
  if (std::system("command -v octave-cli >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "octave-cli is not installed: the comparison with contourc is skipped";
  // Two peaks and a saddle, so that the levels have open, closed and split contours.
  const Grid g = MakeGrid(101, 101, 0, 1, 0, 1, [](double x, double y) {
    return std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.4) * (y - 0.4)) / 0.02) +
           0.8 * std::exp(-((x - 0.7) * (x - 0.7) + (y - 0.6) * (y - 0.6)) / 0.03) +
           0.3 * std::sin(7 * x) * y;
  });
  const std::vector<double> levels = {-0.1234, 0.1011, 0.3217, 0.55501, 0.8123};
  const auto octave = OctaveContours(g, levels);
  ASSERT_FALSE(octave.empty()) << "octave-cli gave no contours";
  ContourTracer t(g.x, g.y, g.z);
  for (size_t i = 0; i < levels.size(); ++i) {
    std::vector<ContourPoint> ours;
    // Flattened like Octave's lists, since the two may start, direct or order their contours
    // differently.
    for (const auto &line : TraceLevel(t, levels[i]))
      ours.insert(ours.end(), line.points.begin(), line.points.end());
    const auto found = octave.find(static_cast<int>(i));
    ASSERT_NE(found, octave.end()) << levels[i];
    ASSERT_FALSE(ours.empty());
    // Both directions are needed: this loop finds points that Octave does not have, the next one
    // finds points that the tracer missed.
    for (const ContourPoint &p : ours)
      EXPECT_TRUE(Contains(found->second, p)) << levels[i] << ": " << p.x << ", " << p.y;
    for (const ContourPoint &p : found->second)
      EXPECT_TRUE(Contains(ours, p)) << levels[i] << ": " << p.x << ", " << p.y;
  }
}

TEST(ContourTracer, LevelTestCountsEqualAsAbove) {
  // Columns z = 0, 0.5, 1 in both rows.
  const Grid g = MakeGrid(3, 2, 0, 1, 0, 1, [](double x, double) { return x; });
  ContourTracer t(g.x, g.y, g.z);
  struct Case {
    double level;
    uint32_t crossing;
  } cases[] = {
      {0.5, 3},  // the two row edges 0..0.5 and the diagonal from 0.5 to 0; none at 0.5..1
      {0.75, 3}, // mirrored on the right
      {1.0, 3},  // 1 counts as above: edges into the right column cross
      {1.5, 0},  {-1, 0},
  };
  // Remaining is read right after SetLevel, with no tracing in between, so each case also shows
  // that a new level recounts the crossings. An edge crosses when exactly one end is at or above
  // the level; at 1.5 all nodes are below and at -1 all are above, so nothing crosses.
  for (const Case &c : cases) {
    t.SetLevel(c.level);
    EXPECT_EQ(t.Remaining(), c.crossing) << c.level;
  }
}

TEST(ContourTracer, MeshHasTwoTrianglesPerCellAndOutlineEdges) {
  const Grid g = MakeGrid(4, 3, 0, 1, 0, 1, [](double x, double y) { return x * y; });
  ContourTracer t(g.x, g.y, g.z);
  // 4 by 3 nodes make 3 * 2 cells, each split by one diagonal into two triangles: 12 triangles and
  // 6 diagonals.
  EXPECT_EQ(t.Cells().size(), 2u * 3 * 2);
  int outline = 0, diagonal = 0;
  for (const auto &e : t.Edges()) {
    outline += e.kind == ContourEdgeOutline;
    diagonal += e.kind == ContourEdgeDiagonal;
    // Diagonals run from node i+1 of the previous row to node i of the next.
    if (e.kind == ContourEdgeDiagonal) {
      // End a lies one column, 1/3, to the right of end b and in the lower row. The order of the
      // ends matters here, not only the slope.
      EXPECT_NEAR(t.Nodes()[e.a].x - t.Nodes()[e.b].x, 1.0 / 3, 1e-15);
      EXPECT_LT(t.Nodes()[e.a].y, t.Nodes()[e.b].y);
    }
  }
  EXPECT_EQ(outline, 2 * 3 + 2 * 2);
  EXPECT_EQ(diagonal, 6);
  // Corners count counter-clockwise from the bottom left: (0, 0), (1, 0), (1, 1), (0, 1). The
  // outline closure relies on this numbering.
  EXPECT_EQ(t.Corner(0).x, 0);
  EXPECT_EQ(t.Corner(1).x, 1);
  EXPECT_EQ(t.Corner(2).y, 1);
  EXPECT_EQ(t.Corner(3).x, 0);
  EXPECT_EQ(t.Corner(3).y, 1);
}

TEST(ContourTracer, NanHoleLosesOnlyItsOwnContour) {
  // Two separate peaks; a NaN node lies on the level's loop around the left one.
  const int n = 41;
  Grid g = MakeGrid(n, n, 0, 1, 0, 1, [](double x, double y) {
    return std::exp(-((x - 0.25) * (x - 0.25) + (y - 0.5) * (y - 0.5)) / 0.01) +
           std::exp(-((x - 0.75) * (x - 0.75) + (y - 0.5) * (y - 0.5)) / 0.01);
  });
  // Node (x = 0.25 + 0.1, y = 0.5): about exp(-1) = 0.37 high, on the loop of level 0.37.
  g.z[14 * n + 20] = std::numeric_limits<double>::quiet_NaN();
  ContourTracer t(g.x, g.y, g.z);
  int unusable = 0;
  for (const auto &e : t.Edges())
    unusable += e.state == ContourEdgeUnusable;
  // Two edges along the row, two along the column and two diagonals meet at an inner node.
  EXPECT_EQ(unusable, 6); // the six edges at an inner node
  const auto lines = TraceLevel(t, 0.37);
  // The crossings of the lost contour must be used up too, or tracing the level would not come to
  // an end.
  EXPECT_EQ(t.Remaining(), 0u);
  ASSERT_EQ(lines.size(), 1u);
  const auto &p = lines[0].points;
  EXPECT_EQ(p.front().x, p.back().x);
  EXPECT_EQ(p.front().y, p.back().y);
  // Shows that the surviving loop is the one around the right peak, the side without the NaN node.
  for (const ContourPoint &q : p)
    EXPECT_GT(q.x, 0.5);
}

TEST(ContourTracer, OutlineClosurePutsCornersOnTheHighSide) {
  struct Case {
    double sign;
    ContourPoint corners[2];
  } cases[] = {
      {+1, {{1, 1}, {1, 0}}}, // right half above: corner 2, corner 1
      {-1, {{0, 1}, {0, 0}}}, // left half above: corner 3, corner 0
  };
  for (const Case &c : cases) {
    const Grid g = MakeGrid(5, 5, 0, 1, 0, 1, [&](double x, double) { return c.sign * (x - 0.5); });
    ContourTracer t(g.x, g.y, g.z);
    // Both cases cut at x = 0.6: x - 0.5 = 0.1 there, and with the sign turned -0.1. Only the high
    // side changes, from the right of the line to its left.
    const auto lines = TraceLevel(t, c.sign * 0.1 > 0 ? 0.1 : -0.1, 0, 0, true);
    ASSERT_EQ(lines.size(), 1u);
    const ContourPolyline &line = lines[0];
    // The added corners come first, and firstContourPoint is the index of the first traced point
    // behind them.
    ASSERT_EQ(line.firstContourPoint, 2);
    // Two corners plus five contour points, one for each of the five grid rows. The line also
    // crosses four diagonals, which add no points.
    ASSERT_EQ(line.points.size(), 2u + 5);
    // Corners and contour together run around the high area: (1, 1), (1, 0), then the contour from
    // (0.6, 0) to (0.6, 1). The step from the last point back to the first corner follows the top
    // side.
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(line.points[k].x, c.corners[k].x) << c.sign;
      EXPECT_EQ(line.points[k].y, c.corners[k].y) << c.sign;
    }
    // The contour runs from the bottom side to the top.
    EXPECT_EQ(line.points[2].y, 0);
    EXPECT_EQ(line.points.back().y, 1);
    const double expectedX = c.sign > 0 ? 0.6 : 0.6;
    EXPECT_NEAR(line.points[2].x, expectedX, 1e-15);
  }
  // Without closure no corners are added.
  const Grid g = MakeGrid(5, 5, 0, 1, 0, 1, [](double x, double) { return x - 0.5; });
  ContourTracer t(g.x, g.y, g.z);
  const auto lines = TraceLevel(t, 0.1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].firstContourPoint, 0);
  EXPECT_EQ(lines[0].points.size(), 5u);
}

TEST(ContourTracer, DegenerateGridsGiveNothing) {
  // The one-node-wide grids have no cells. The constant grid has no crossing even at level 0.5,
  // because a value equal to the level counts as above at every node.
  const Grid cases[] = {
      MakeGrid(1, 7, 0, 1, 0, 1, [](double, double y) { return y; }),
      MakeGrid(7, 1, 0, 1, 0, 1, [](double x, double) { return x; }),
      MakeGrid(6, 6, 0, 1, 0, 1, [](double, double) { return 0.5; }),
      MakeGrid(6, 6, 0, 1, 0, 1,
               [](double, double) { return std::numeric_limits<double>::quiet_NaN(); }),
      // A NaN row: every contour runs into it and is lost.
      MakeGrid(20, 20, 0, 1, 0, 1,
               [](double x, double y) {
                 // The node coordinate is computed, so it is matched with a small tolerance. The
                 // contours of z = x are vertical and must all meet this row.
                 return std::fabs(y - 10 / 19.0) < 1e-9 ? std::numeric_limits<double>::quiet_NaN()
                                                        : x;
               }),
      Grid{},
  };
  for (const Grid &g : cases) {
    ContourTracer t(g.x, g.y, g.z);
    for (double level : {0.25, 0.5, 0.75})
      for (int interpolation : {0, 1, 3})
        EXPECT_TRUE(TraceLevel(t, level, interpolation, 100, true).empty());
  }
}

TEST(ContourTracer, CubicSplineSmoothing) {
  const Grid g = MakeGrid(2, 2, 0, 1, 0, 1, [](double x, double y) { return x + y; });
  ContourTracer t(g.x, g.y, g.z);
  // Two points: the straight line.
  t.EmitCubicSpline({{0, 0}, {1, 1}}, true, 50);
  // With two points there is nothing to smooth, so the density of 50 adds no points.
  ASSERT_EQ(t.Polylines().size(), 1u);
  EXPECT_EQ(t.Polylines().front().points.size(), 2u);
  t.ClearPolylines();

  // A closed loop on the unit circle: a periodic spline, closed, close to the circle and
  // through the chain's points.
  std::vector<ContourPoint> circle;
  for (int k = 0; k <= 12; ++k)
    circle.push_back({std::cos(k * M_PI / 6), std::sin(k * M_PI / 6)});
  // The computed sine of a full turn is about -2.4e-16 and not 0. Copying the first point makes
  // the chain end exactly where it starts.
  circle.back() = circle.front();
  t.EmitCubicSpline(circle, false, 100);
  ASSERT_EQ(t.Polylines().size(), 1u);
  // p refers into the tracer's list and must not be used after the ClearPolylines below.
  const auto &p = t.Polylines().front().points;
  // Twelve chords of 2 * sin(15 degrees) = 0.518 add up to 6.21, so a density of 100 gives about
  // 620 points.
  EXPECT_GT(p.size(), 600u); // about 100 points per unit of chord length
  EXPECT_EQ(p.front().x, p.back().x);
  EXPECT_EQ(p.front().y, p.back().y);
  for (const ContourPoint &q : p)
    EXPECT_NEAR(std::hypot(q.x, q.y), 1, 2e-3);
  int knots = 0;
  for (const ContourPoint &c : circle)
    for (const ContourPoint &q : p)
      knots += q.x == c.x && q.y == c.y;
  // The chain has 13 entries, the first and last being the same point. That point can match both
  // ends of the curve, so it may count four times and the sum may exceed 13.
  EXPECT_GE(knots, 13);
  t.ClearPolylines();

  // An open, natural spline keeps its ends and passes through a collinear chain unchanged.
  t.EmitCubicSpline({{0, 0}, {0.5, 0.25}, {1, 0.5}, {2, 1}}, true, 20);
  ASSERT_EQ(t.Polylines().size(), 1u);
  for (const ContourPoint &q : t.Polylines().front().points)
    EXPECT_NEAR(q.y, q.x / 2, 1e-12);
  t.ClearPolylines();

  // A failing system drops the contour, and the outline corners already in the buffer with it.
  t.AppendPoint(1, 0);
  t.EmitCubicSpline({{0, 0}, {0.5, 0.5}, {0.5, 0.5}, {1, 1}}, true, 20);
  EXPECT_TRUE(t.Polylines().empty());
  // A point left over in the buffer would show here as a third point or a shifted
  // firstContourPoint.
  t.EmitLinear({{0, 0}, {1, 1}});
  ASSERT_EQ(t.Polylines().size(), 1u);
  EXPECT_EQ(t.Polylines().front().points.size(), 2u);
  EXPECT_EQ(t.Polylines().front().firstContourPoint, 0);
}

TEST(ContourTracer, SmoothingOfFarOffContoursIsBounded) {
  const Grid g = MakeGrid(2, 2, 0, 1, 0, 1, [](double x, double y) { return x + y; });
  ContourTracer t(g.x, g.y, g.z);
  // Fractions far outside the data area at the default density would give 10^9 points.
  const std::vector<ContourPoint> far = {{0, 0}, {1e6, 1}, {2e6, 0}, {3e6, 5}};
  // The chain is about 3e6 long, so a density of 297 would ask for some 9e8 points.
  t.EmitCubicSpline(far, true, 297);
  t.EmitBSpline(far, 3, true, 297);
  ASSERT_EQ(t.Polylines().size(), 2u);
  for (const ContourPolyline &line : t.Polylines()) {
    // The upper bound shows that the count is capped, the lower one that the curve is still drawn
    // finely and not dropped.
    EXPECT_LE(line.points.size(), 4000010u);
    EXPECT_GT(line.points.size(), 1000000u);
  }
}

TEST(ContourTracer, SplineSystemSolvesPeriodicAndNaturalSystems) {
  struct Case {
    std::vector<double> d, e;
    double corner;
  } cases[] = {
      {{4}, {0}, 0},
      {{4, 5}, {1, 0}, 0},
      {{4, 5}, {1, 0}, 2}, // periodic, two unknowns: both couplings add up
      {{4, 5, 6, 7, 8}, {1, 2, 1, 2, 0}, 1.5},
      {{4, 5, 6, 7, 8}, {1, 2, 1, 2, 0}, 0},
  };
  for (const Case &c : cases) {
    const size_t m = c.d.size();
    // The dense form of the system: d on the diagonal, e[i] coupling unknowns i and i + 1, corner
    // coupling the first and the last. The last entry of e is not used.
    std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
    for (size_t i = 0; i < m; ++i) {
      a[i][i] = c.d[i];
      if (i + 1 < m)
        a[i][i + 1] = a[i + 1][i] = c.e[i];
    }
    if (m >= 2) {
      // Added and not assigned, because with two unknowns the corner falls on the same place as
      // e[0]: 1 + 2 = 3 in the third case.
      a[0][m - 1] += c.corner;
      a[m - 1][0] += c.corner;
    }
    // The right side is built from a known x, then the solver overwrites b with the solution,
    // which must give x back.
    std::vector<double> x(m), b(m, 0.0);
    for (size_t i = 0; i < m; ++i)
      x[i] = 1.0 + i * 0.5 - (i % 2);
    for (size_t i = 0; i < m; ++i)
      for (size_t j = 0; j < m; ++j)
        b[i] += a[i][j] * x[j];
    SplineFactors f;
    ASSERT_TRUE(FactorSplineSystem(c.d, c.e, c.corner, f));
    SolveSplineSystem(f, b, static_cast<int32_t>(m));
    for (size_t i = 0; i < m; ++i)
      EXPECT_NEAR(b[i], x[i], 1e-12) << m << " " << c.corner;
  }
  SplineFactors f;
  // The first pivot is 0, so the factoring must refuse. In the next line the second pivot is 1 - 2
  // * 2 / 1.
  EXPECT_FALSE(FactorSplineSystem({0, 4}, {1, 0}, 0, f));
  EXPECT_FALSE(FactorSplineSystem({1, 1}, {2, 0}, 0, f)); // indefinite: second pivot -3
}

TEST(ContourTracer, BSplineSmoothing) {
  const Grid g = MakeGrid(2, 2, 0, 1, 0, 1, [](double x, double y) { return x + y; });
  ContourTracer t(g.x, g.y, g.z);
  // Clamped: starts and ends at the chain's ends.
  const std::vector<ContourPoint> open = {{0, 0}, {0.2, 0.4}, {0.5, 0.1}, {0.9, 0.6}, {1, 0}};
  t.EmitBSpline(open, 3, true, 50);
  ASSERT_EQ(t.Polylines().size(), 1u);
  {
    const auto &p = t.Polylines().front().points;
    EXPECT_GT(p.size(), 20u);
    EXPECT_NEAR(p.front().x, 0, 1e-15);
    EXPECT_NEAR(p.back().x, 1, 1e-15);
    EXPECT_NEAR(p.back().y, 0, 1e-15);
  }
  t.ClearPolylines();
  // Closed: the curve wraps and ends where it started, inside the control polygon's hull.
  std::vector<ContourPoint> loop = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  t.EmitBSpline(loop, 5, false, 50); // degree limited to 4 points
  ASSERT_EQ(t.Polylines().size(), 1u);
  const auto &p = t.Polylines().front().points;
  EXPECT_NEAR(p.front().x, p.back().x, 1e-12);
  EXPECT_NEAR(p.front().y, p.back().y, 1e-12);
  // The bounds are strict: a closed curve is not clamped, so it does not touch the corners of its
  // control polygon.
  for (const ContourPoint &q : p) {
    EXPECT_GT(q.x, 0);
    EXPECT_LT(q.x, 1);
  }
}

TEST(ContourTracer, PointBufferDoublesFrom510) {
  const Grid g = MakeGrid(2, 2, 0, 1, 0, 1, [](double x, double y) { return x + y; });
  ContourTracer t(g.x, g.y, g.z);
  EXPECT_EQ(t.BufferCapacity(), 510);
  std::vector<ContourPoint> chain;
  // 509 points plus the spare slot just fill the capacity of 510; the 510th point forces the first
  // doubling.
  for (int k = 0; k < 509; ++k)
    chain.push_back({k * 1.0, 0});
  t.EmitLinear(chain);
  EXPECT_EQ(t.BufferCapacity(), 510); // one slot stays spare
  chain.push_back({509, 0});
  t.EmitLinear(chain);
  EXPECT_EQ(t.BufferCapacity(), 1020);
  // 2000 points need 2001 slots. 1020 is too few, so the capacity doubles once more to 2040.
  chain.resize(2000, {1, 1});
  t.EmitLinear(chain);
  EXPECT_EQ(t.BufferCapacity(), 2040);
  ASSERT_EQ(t.Polylines().size(), 3u);
  EXPECT_EQ(t.Polylines().front().points.size(), 2000u); // the newest first
  EXPECT_EQ(t.Polylines().back().points.size(), 509u);
}

} // namespace
