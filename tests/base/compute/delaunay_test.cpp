/*
 * Checks the triangulation of scattered points: building it, reading its edges back and
 * interpolating z onto a grid. Build takes a coordinate list or a grid and returns nullptr on
 * success or a message; StoreEdges and Rasterize report the same way and need a successful Build
 * first. Most structural checks see the mesh through its stored edges, from which the helpers
 * rebuild the triangles and test the empty-circle property. The other tests compare grid nodes
 * with values worked out by hand, where NaN marks a node outside the hull.
 */
#include "base/compute/delaunay.h"

#include "base/array/arry_test_util.h"
#include "base/array/dset_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace arrytest;
using V = std::vector<double>;

namespace {
const double kNan = std::numeric_limits<double>::quiet_NaN();

Arry Vec(const V &v) { return Make(ArrDouble, {static_cast<uint32_t>(v.size())}, v); }

// A coordinate list, with Z when z is given.
void SetList(d2DSet &ds, const V &x, const V &y, const V *z = nullptr) {
  // noZ must agree with Z. The Z array is cleared in the other branch because tests reuse one data
  // set for several lists.
  ds.X = Vec(x);
  ds.Y = Vec(y);
  if (z) {
    ds.Z = Vec(*z);
    ds.noZ = 0;
  } else {
    ds.Z.Clear();
    ds.noZ = 1;
  }
}

using Pt = std::pair<double, double>;
using Edge = std::pair<Pt, Pt>;

// The edges as unordered point pairs, read back through StoreEdges.
std::set<Edge> EdgesOf(const Triangulation &t) {
  // With false no break points are written, so entries 2k and 2k + 1 are the two ends of edge k.
  d2DSet out;
  EXPECT_EQ(t.StoreEdges(out, false), nullptr);
  const V x = Values(out.X), y = Values(out.Y);
  EXPECT_EQ(x.size(), 2 * t.EdgeCount());
  std::set<Edge> edges;
  for (size_t i = 0; i + 1 < x.size(); i += 2) {
    Pt a{x[i], y[i]}, b{x[i + 1], y[i + 1]};
    // Putting the smaller point first makes A-B and B-A the same key, so an edge stored in both
    // directions shows up as a set smaller than EdgeCount().
    edges.insert(a < b ? Edge{a, b} : Edge{b, a});
  }
  EXPECT_EQ(edges.size(), t.EdgeCount()) << "an edge written twice";
  return edges;
}

// Points on the convex hull boundary, collinear ones included (monotone chain).
size_t HullPointCount(std::vector<Pt> p) {
  // Sorts by x then y, drops repeats, then builds the lower chain left to right and the upper
  // chain back. The points must not all lie on one line: the chain would then run out and back and
  // count the inner points twice.
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() < 3)
    return p.size();
  auto cross = [](Pt o, Pt a, Pt b) {
    return (a.first - o.first) * (b.second - o.second) -
           (a.second - o.second) * (b.first - o.first);
  };
  std::vector<Pt> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    // Strictly less than 0 removes only right turns, so points in the middle of a straight side
    // stay. A 12 x 9 lattice thus gives 2 * (11 + 8) = 38 boundary points.
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) < 0)
      --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) < 0)
      --k;
    h[k++] = p[i - 1];
  }
  // The upper chain ends on the starting point again, which must not be counted twice.
  return k - 1;
}

// A full triangulation of n points with h on the hull has 3n - 3 - h edges;
// every triangle's circumcircle holds no other point.
void ExpectDelaunay(const Triangulation &t, const std::vector<Pt> &points) {
  const std::set<Edge> edges = EdgesOf(t);
  const size_t n = t.PointCount();
  // A square has n = 4 and h = 4, so 12 - 3 - 4 = 5 edges. A ring of 24 points with its centre has
  // 75 - 3 - 24 = 48: 24 on the rim and 24 spokes.
  EXPECT_EQ(edges.size(), 3 * n - 3 - HullPointCount(points));
  std::map<Pt, std::set<Pt>> adj;
  for (const Edge &e : edges) {
    adj[e.first].insert(e.second);
    adj[e.second].insert(e.first);
  }
  size_t triangles = 0;
  for (const Edge &e : edges)
    for (const Pt &c : adj[e.first]) {
      // Edges are stored with first < second, so asking for second < c as well visits each
      // triangle once, with its corners in ascending order.
      if (!(e.second < c) || !adj[e.second].count(c))
        continue;
      const Pt a = e.first, b = e.second;
      const double d = 2 * (a.first * (b.second - c.second) + b.first * (c.second - a.second) +
                            c.first * (a.second - b.second));
      // d is four times the signed area, and the centre formulas below divide by it.
      if (d == 0)
        continue; // collinear triple joined by edges along one line
      // A cycle of three edges around other points is not a face.
      auto side = [](Pt o, Pt p, Pt q) {
        return (p.first - o.first) * (q.second - o.second) -
               (p.second - o.second) * (q.first - o.first);
      };
      bool face = true;
      for (const Pt &p : points) {
        const double s1 = side(a, b, p), s2 = side(b, c, p), s3 = side(c, a, p);
        // A point is strictly inside when all three cross products share a sign, whichever way the
        // corners run. The corners themselves give zeros and do not disqualify their own triangle.
        if ((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0))
          face = false;
      }
      if (!face)
        continue;
      ++triangles;
      auto sq = [](Pt p) { return p.first * p.first + p.second * p.second; };
      // Centre of the circle through a, b and c; the sign of d cancels, so orientation does not
      // matter. For (0, 0), (0, 2), (2, 0) d is -8, both numerators are -8, the centre is (1, 1)
      // and r2 is 2.
      const double ux = (sq(a) * (b.second - c.second) + sq(b) * (c.second - a.second) +
                         sq(c) * (a.second - b.second)) /
                        d;
      const double uy = (sq(a) * (c.first - b.first) + sq(b) * (a.first - c.first) +
                         sq(c) * (b.first - a.first)) /
                        d;
      const double r2 = (a.first - ux) * (a.first - ux) + (a.second - uy) * (a.second - uy);
      for (const Pt &p : points) {
        const double d2 = (p.first - ux) * (p.first - ux) + (p.second - uy) * (p.second - uy);
        // The slack is needed because the loop includes the triangle's own corners, and lattice or
        // ring points can lie on the same circle; rounding may put them slightly inside.
        EXPECT_GE(d2, r2 * (1 - 1e-9)) << "point inside a circumcircle";
      }
    }
  // Without this the circle test would pass unnoticed if no triangle had been found.
  EXPECT_GT(triangles, 0u);
}

void BuildFrom(Triangulation &t, const std::vector<Pt> &pts) {
  V x, y;
  for (const Pt &p : pts) {
    x.push_back(p.first);
    y.push_back(p.second);
  }
  d2DSet ds;
  SetList(ds, x, y);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(t.Build(ds, 0, 0), nullptr);
}
} // namespace

TEST(Triangulation, BuildMessages) {
  Triangulation t;
  d2DSet ds;
  // Neither a list nor a grid.
  ds.X = Vec({0, 1, 2});
  ds.Y = Vec({0, 1});
  EXPECT_STREQ(t.Build(ds, 0, 0), "2D- oder 3D-Koordinatenliste erwartet!");

  // Each row comes down to two usable points: the second holds (0, 0) three times and (1, 1)
  // twice, and the third loses every point with a NaN or infinite coordinate.
  struct Case {
    const char *what;
    V x, y;
  } tooFew[] = {
      {"two points", {0, 1}, {0, 1}},
      {"duplicates of two points", {0, 1, 0, 1, 0}, {0, 1, 0, 1, 0}},
      {"non-finite points dropped", {0, 1, kNan, 2, INFINITY}, {0, 1, 2, kNan, 5}},
  };
  for (const Case &c : tooFew) {
    SetList(ds, c.x, c.y);
    EXPECT_STREQ(t.Build(ds, 0, 0), "Zu wenige Punkte für eine Triangulation!") << c.what;
    EXPECT_FALSE(t.IsBuilt());
    // After a failed Build both output calls must return a message instead of working on an empty
    // mesh.
    d2DSet target;
    EXPECT_NE(t.Rasterize(target, 2), nullptr) << c.what;
    EXPECT_NE(t.StoreEdges(target, false), nullptr) << c.what;
  }
}

TEST(Triangulation, SquareHasFiveEdgesAndCentreOnDiagonal) {
  d2DSet ds;
  const V x = {1, 0, 1, 0}, y = {1, 0, 0, 1}, z = {7, 0, 1, 2};
  SetList(ds, x, y, &z);
  Triangulation t;
  ASSERT_EQ(t.Build(ds, 0, 0), nullptr);
  EXPECT_TRUE(t.HasZ());
  const std::set<Edge> edges = EdgesOf(t);
  ASSERT_EQ(edges.size(), 5u);
  // The diagonal is the edge between opposite corners.
  std::map<Pt, double> zAt = {{{1, 1}, 7}, {{0, 0}, 0}, {{1, 0}, 1}, {{0, 1}, 2}};
  // The four corners lie on one circle, so either diagonal is a valid result. The centre value is
  // 3.5 if it joins (0, 0) and (1, 1), and 1.5 if it joins (1, 0) and (0, 1), so the test reads
  // the choice from the edges.
  double diagonalMean = kNan;
  for (const Edge &e : edges)
    if (e.first.first != e.second.first && e.first.second != e.second.second)
      diagonalMean = (zAt[e.first] + zAt[e.second]) / 2;
  ASSERT_FALSE(std::isnan(diagonalMean));

  d2DSet grid;
  grid.X = Vec({0, 0.5, 1, 2});
  grid.Y = Vec({0, 0.5, 1});
  grid.Z = Make(ArrDouble, {4, 3}, V(12, 0));
  grid.noZ = 0;
  ASSERT_EQ(t.Rasterize(grid, 0), nullptr);
  const V got = Values(grid.Z); // Z[i, j] at i * 3 + j
  // Nodes on a side are interpolated between its ends: 0.5 between z = 0 and 1, 4.5 between 2 and
  // 7. The last three nodes have x = 2, outside the square.
  const V expected = {0, 1, 2, 0.5, diagonalMean, 4.5, 1, 4, 7, kNan, kNan, kNan};
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::isnan(expected[i]))
      EXPECT_TRUE(std::isnan(got[i])) << i;
    else
      EXPECT_NEAR(got[i], expected[i], 1e-12) << i;
  }
  EXPECT_EQ(Values(grid.X), (V{0, 0.5, 1, 2})); // mode 0 keeps the axes
}

TEST(Triangulation, CollinearPointsGiveAChainWithoutTriangles) {
  struct Case {
    const char *what;
    V x, y;
  } cases[] = {
      {"three on a slope", {0, 1, 2}, {0, 1, 2}},
      {"vertical line, equal x", {3, 3, 3, 3, 3, 3, 3}, {6, 0, 5, 1, 4, 2, 3}},
      {"horizontal line", {9, 1, 8, 2, 7, 3, 6, 4, 5, 0}, V(10, 1)},
      {"long diagonal", Ramp(50), Ramp(50, 10)},
  };
  for (const Case &c : cases) {
    d2DSet ds;
    SetList(ds, c.x, c.y);
    Triangulation t;
    ASSERT_EQ(t.Build(ds, 0, 0), nullptr) << c.what;
    EXPECT_FALSE(t.HasZ());
    // Points on a line join only to their neighbours, so n points give n - 1 edges even when the
    // input order is scrambled.
    EXPECT_EQ(EdgesOf(t).size(), c.x.size() - 1) << c.what;

    d2DSet grid;
    ASSERT_EQ(t.Rasterize(grid, 2), nullptr) << c.what;
    // There is no triangle to interpolate in, so Rasterize succeeds but each node is NaN.
    for (double v : Values(grid.Z))
      EXPECT_TRUE(std::isnan(v)) << c.what;
  }
}

TEST(Triangulation, DuplicatesAreMerged) {
  d2DSet ds;
  const V x = {0, 1, 0, 0, 1}, y = {0, 0, 1, 0, 0}, z = {1, 5, 9, 3, 5};
  SetList(ds, x, y, &z);
  Triangulation t;
  ASSERT_EQ(t.Build(ds, 0, 0), nullptr);
  EXPECT_EQ(t.PointCount(), 3u);
  // Merged points take the mean z, here (1 + 3) / 2. The list is ordered by x and then y, which
  // puts (0, 0) first.
  EXPECT_EQ(t.SortedPoints()[0]->z, 2); // (0, 0) with z 1 and 3

  // With tolerances, near points merge into their means.
  const V xs = {0, 0.05, 2, 0, 2.01}, ys = {0, 0.02, 0, 2, 2}, zs = {1, 3, 5, 7, 9};
  // Only (0, 0) and (0.05, 0.02) are within 0.1 in both coordinates. The points near x = 2 differ
  // by 0.01 in x but by 2 in y, so they stay apart.
  SetList(ds, xs, ys, &zs);
  ASSERT_EQ(t.Build(ds, 0.1, 0.1), nullptr);
  ASSERT_EQ(t.PointCount(), 4u);
  // The merged point moved to x = 0.025, so (0, 2) with x = 0 now sorts ahead of it.
  const TriPoint *first = t.SortedPoints()[1]; // after (0, 2)
  EXPECT_DOUBLE_EQ(first->x, 0.025);
  EXPECT_DOUBLE_EQ(first->y, 0.01);
  EXPECT_DOUBLE_EQ(first->z, 2);
  EXPECT_EQ(EdgesOf(t).size(), 5u);
}

TEST(Triangulation, RandomAndLatticePointsAreDelaunay) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(-50, 50);
  std::uniform_int_distribution<int> small(0, 6);
  struct Case {
    const char *what;
    std::vector<Pt> points;
  } cases[] = {{"random", {}}, {"lattice", {}}, {"few distinct x", {}}, {"circle", {}}};
  for (int i = 0; i < 300; ++i)
    cases[0].points.push_back({u(rng), u(rng)});
  // The corners of each lattice cell lie on one circle, so many circle tests end in a tie.
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 9; ++j)
      cases[1].points.push_back({i * 1.0, j * 1.0});
  for (int i = 0; i < 200; ++i)
    cases[2].points.push_back({static_cast<double>(small(rng) % 3), u(rng)});
  // Rounding to six decimals moves the points slightly off the common circle, which leaves near
  // ties instead of exact ones.
  for (int i = 0; i < 24; ++i) // cocircular and symmetric, plus the centre
    cases[3].points.push_back({std::round(1e6 * std::cos(i * M_PI / 12)) / 1e6,
                               std::round(1e6 * std::sin(i * M_PI / 12)) / 1e6});
  cases[3].points.push_back({0, 0});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Triangulation t;
    BuildFrom(t, c.points);
    ExpectDelaunay(t, c.points);
  }
}

TEST(Triangulation, RasterizeReproducesAPlane) {
  // Points on z = 2x - 3y + 1: every node inside the hull gets the plane value.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 10);
  V x, y, z;
  for (int i = 0; i < 60; ++i) {
    x.push_back(u(rng));
    y.push_back(u(rng) / 2);
    // Linear interpolation over any triangle reproduces a plane, so the check does not depend on
    // which triangles were chosen.
    z.push_back(2 * x.back() - 3 * y.back() + 1);
  }
  d2DSet ds;
  SetList(ds, x, y, &z);
  Triangulation t;
  ASSERT_EQ(t.Build(ds, 0, 0), nullptr);

  d2DSet grid;
  // The zeros are placeholders: mode 1 keeps the 7 x 5 size but refills both axes with the range
  // of the data.
  grid.X = Vec(V(7, 0));
  grid.Y = Vec(V(5, 0));
  grid.Z = Make(ArrDouble, {7, 5}, V(35, 0));
  grid.noZ = 0;
  ASSERT_EQ(t.Rasterize(grid, 1), nullptr);
  const V gx = Values(grid.X), gy = Values(grid.Y), gz = Values(grid.Z);
  EXPECT_EQ(gx.front(), *std::min_element(x.begin(), x.end()));
  EXPECT_EQ(gx.back(), *std::max_element(x.begin(), x.end()));
  EXPECT_EQ(gy.front(), *std::min_element(y.begin(), y.end()));
  EXPECT_EQ(gy.back(), *std::max_element(y.begin(), y.end()));
  int inside = 0;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 5; ++j) {
      const double v = gz[i * 5 + j];
      if (std::isnan(v))
        continue;
      ++inside;
      EXPECT_NEAR(v, 2 * gx[i] - 3 * gy[j] + 1, 1e-9);
    }
  // Nodes outside the hull are skipped above, so this makes sure enough of them were really
  // compared.
  EXPECT_GT(inside, 10);
}

TEST(Triangulation, RasterizeTargetsAndCounts) {
  Triangulation t;
  d2DSet ds;
  V x, y;
  for (int i = 0; i < 100; ++i) {
    x.push_back((i % 10) * 2.0 + (i / 10) * 0.01); // x range about twice the y range
    y.push_back((i / 10) * 1.0 + (i % 10) * 0.001);
  }
  SetList(ds, x, y);
  ASSERT_EQ(t.Build(ds, 0, 0), nullptr);
  // The ranges are 9 * 2 + 9 * 0.01 = 18.09 and 9 + 9 * 0.001 = 9.009, an aspect of about 2.008.
  // sqrt(200.8) is about 14.17, which rounds up to 15 columns, and 100 / 14.17 is about 7.06,
  // which rounds up to 8 rows.
  const double aspect = (18.09 - 0.0) / (9.009 - 0.0);
  const int nx = static_cast<int>(std::ceil(std::sqrt(100 * aspect)));
  const int ny = static_cast<int>(std::ceil(100 / std::sqrt(100 * aspect)));
  ASSERT_EQ(nx, 15);
  ASSERT_EQ(ny, 8);

  d2DSet target;
  ASSERT_EQ(t.Rasterize(target, 2), nullptr);
  EXPECT_EQ(target.X.Length(), 15u);
  EXPECT_EQ(target.Y.Length(), 8u);
  EXPECT_EQ(target.Z.DimSize(0), 15u);
  EXPECT_EQ(target.Z.DimSize(1), 8u);
  // Without Z every point has z = 0: nodes inside the hull read 0.
  int zeros = 0;
  // NaN == 0 is false, so nodes outside the hull are not counted.
  for (double v : Values(target.Z))
    zeros += v == 0;
  EXPECT_GT(zeros, 60);

  d2DSet curve;
  curve.X = Vec({0, 1});
  curve.Y = Vec({0, 1});
  // These modes need a grid in the target, and a plain curve has none. Mode 4 below accepts the
  // curve and replaces it with a new grid.
  for (int mode : {0, 1, 3})
    EXPECT_STREQ(t.Rasterize(curve, mode), "Der Zieldatensatz hat keine geeignete Form!");
  EXPECT_STREQ(t.Rasterize(curve, -1), "Ungültiger Optionsparameter!");
  EXPECT_EQ(t.Rasterize(curve, 4), nullptr);
  EXPECT_EQ(curve.X.Length(), 15u);

  // Extreme aspect ratios ask for counts no array can hold: a message, the target kept.
  for (double width : {1e10, 2.5e7}) {
    // With four points the first width asks for sqrt(4 * 1e20) = 2e10 columns, more than 32 bits
    // can count. The second asks for about 1e9, which fits an int but would take some 8 GB of
    // doubles.
    SetList(ds, {0, width, 0, width}, {0, 0, 1e-10, 1e-10});
    ASSERT_EQ(t.Build(ds, 0, 0), nullptr);
    d2DSet kept;
    kept.X = Vec({1});
    EXPECT_NE(t.Rasterize(kept, 2), nullptr) << width;
    EXPECT_EQ(Values(kept.X), V{1});
  }

  // All points on one horizontal line: nx = n, ny = 1.
  SetList(ds, {0, 1, 2, 3}, {5, 5, 5, 5});
  // The y range is 0 here, so the aspect ratio used above would divide by zero.
  ASSERT_EQ(t.Build(ds, 0, 0), nullptr);
  ASSERT_EQ(t.Rasterize(target, 2), nullptr);
  EXPECT_EQ(target.X.Length(), 4u);
  EXPECT_EQ(target.Y.Length(), 1u);
}

TEST(Triangulation, GridInputAndStoredEdges) {
  // A 2 x 2 grid with one NaN node leaves a single triangle.
  d2DSet ds;
  ds.X = Vec({0, 1});
  ds.Y = Vec({0, 2});
  // The NaN belongs to node (1, 2); the other three nodes remain as points.
  ds.Z = Make(ArrDouble, {2, 2}, V{1, 2, 3, kNan}); // Z[i, j] over X[i], Y[j]
  ds.noZ = 0;
  Triangulation t;
  ASSERT_EQ(t.Build(ds, 0, 0), nullptr);
  EXPECT_EQ(t.EdgeCount(), 3u);

  d2DSet out;
  ASSERT_EQ(t.StoreEdges(out, true), nullptr);
  const V x = Values(out.X), y = Values(out.Y);
  // Three edges give six points plus two breaks between them, so the breaks stand at 2 and 5. Only
  // y is NaN there; x stays a usable number.
  ASSERT_EQ(x.size(), 8u);
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ(std::isnan(y[i]), i == 2 || i == 5) << i;
  EXPECT_EQ(x[2], x[3]); // a break point sits on the next edge's first point

  ASSERT_EQ(t.StoreEdges3D(out, false), nullptr);
  const V x3 = Values(out.X), y3 = Values(out.Y), z3 = Values(out.Z);
  ASSERT_EQ(z3.size(), 6u);
  // The edge order is not fixed, so z is looked up by position.
  std::map<Pt, double> zAt = {{{0, 0}, 1}, {{0, 2}, 2}, {{1, 0}, 3}};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(z3[i], (zAt[{x3[i], y3[i]}])) << i;
}

TEST(Triangulation, NearlyDegenerateInputEndsCleanly) {
  // Points from user files: nearly collinear, cocircular with rounding, huge
  // offsets, ties in x. Each build either succeeds or reports an error; the
  // edge pool is never overrun.
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<Pt>> sets(5);
  for (int i = 0; i < 400; ++i) {
    const double t = u(rng);
    // The offset is at most 1e-16, at or below the rounding error of most of these y values, so
    // orientation tests see almost nothing but noise.
    sets[0].push_back({t, 0.3 * t + 1e-16 * u(rng)});
    const double a = 2 * M_PI * u(rng);
    sets[1].push_back({1e3 * std::cos(a), 1e3 * std::sin(a)});
    // Doubles near 1e15 still hold whole numbers exactly, but their squares near 1e30 do not, so
    // differences of squares lose the small offsets.
    sets[2].push_back({1e15 + std::floor(10 * u(rng)), 1e15 + std::floor(10 * u(rng))});
    sets[3].push_back({i < 399 ? 5.0 : 6.0, std::floor(50 * u(rng))});
    // Products of two such coordinates underflow to 0, so an area computed from them vanishes
    // although the points differ.
    sets[4].push_back({std::floor(4 * u(rng)) * 1e-300, std::floor(4 * u(rng)) * 1e-300});
  }
  for (size_t k = 0; k < sets.size(); ++k) {
    SCOPED_TRACE(k);
    V x, y;
    for (const Pt &p : sets[k]) {
      x.push_back(p.first);
      y.push_back(p.second);
    }
    d2DSet ds;
    SetList(ds, x, y);
    Triangulation t;
    // The same object is rebuilt with the second tolerance, so leftovers of the first build, even
    // a failed one, must not matter.
    for (double tol : {0.0, 1e-3}) {
      try {
        const char *msg = t.Build(ds, tol, tol);
        if (msg)
          continue;
        // A planar graph on n >= 3 points has at most 3n - 6 edges, so a larger count would mean
        // crossing or repeated edges.
        EXPECT_LE(t.EdgeCount(), 3 * t.PointCount());
        d2DSet out;
        EXPECT_EQ(t.StoreEdges(out, true), nullptr);
        EXPECT_EQ(t.Rasterize(out, 2), nullptr);
      } catch (const MathError &) {
        // A build that throws must leave the object unbuilt, not half filled.
        EXPECT_FALSE(t.IsBuilt());
      }
    }
  }
}

TEST(Triangulation, NodesOnAndJustOutsideASlantedHullEdge) {
  // z = x + 10 y over the triangle (0, 0), (2, 0), (0, 2).
  d2DSet ds;
  const V x = {0, 2, 0}, y = {0, 0, 2}, z = {0, 2, 20};
  SetList(ds, x, y, &z);
  Triangulation t;
  ASSERT_EQ(t.Build(ds, 0, 0), nullptr);
  d2DSet grid;
  grid.X = Vec({0, 1, 2});
  grid.Y = Vec({0, 1, 1.001});
  grid.Z = Make(ArrDouble, {3, 3}, V(9, 0));
  grid.noZ = 0;
  ASSERT_EQ(t.Rasterize(grid, 0), nullptr);
  const V got = Values(grid.Z);
  // The slanted side is x + y = 2. Node (1, 1) lies on it and gets 1 + 10 = 11, while (1, 1.001)
  // is just beyond it and gets NaN. Node (0, 1.001) is on the left side and gives 10.01.
  const V expected = {0, 10, 10.01, 1, 11, kNan, 2, kNan, kNan};
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::isnan(expected[i]))
      EXPECT_TRUE(std::isnan(got[i])) << i;
    else
      EXPECT_NEAR(got[i], expected[i], 1e-12) << i;
  }
}
