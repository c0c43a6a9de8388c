#pragma once
// Delaunay triangulation of the scattered (X, Y) points of a data set by
// divide and conquer over points sorted by x, then y. Each edge records its
// two end points and its neighbours in the counter-clockwise edge rings of
// both ends. The triangulation resamples the points onto a grid by linear
// interpolation inside the triangles, or writes its edges as line segments.

#include <cstddef>
#include <cstdint>
#include <vector>

class d2DSet;
struct TriEdge;

struct TriPoint {
  double x = 0, y = 0, z = 0;
  TriEdge *edge = nullptr; // one edge that starts or ends here
};

struct TriEdge {
  TriPoint *org = nullptr;
  TriPoint *dest = nullptr;
  TriEdge *onext = nullptr; // counter-clockwise around org
  TriEdge *oprev = nullptr;
  TriEdge *dnext = nullptr; // counter-clockwise around dest
  TriEdge *dprev = nullptr;
};

class Triangulation {
public:
  Triangulation() = default;
  Triangulation(const Triangulation &) = delete;
  Triangulation &operator=(const Triangulation &) = delete;

  // Points of a grid, of a coordinate list with Z, or of X and Y 1-D of equal
  // length (z = 0). Points closer than dx in x and dy in y are merged (0, 0:
  // exact duplicates only). Returns a German message, or null on success.
  const char *Build(const d2DSet &dataSet, double dx, double dy);
  // Resamples onto the target grid: mode 0 keeps its X and Y, 1 and 3 keep its
  // counts and spread X and Y over the points' range, 2 and 4 and above also
  // choose the counts. Nodes outside every triangle get NaN.
  const char *Rasterize(d2DSet &target, int mode) const;
  // The edges as point pairs in X and Y (2-D form) or X, Y and Z; separated
  // puts a break point with NaN in the last array between the segments.
  const char *StoreEdges(d2DSet &target, bool separated) const;
  const char *StoreEdges3D(d2DSet &target, bool separated) const;

  bool IsBuilt() const { return built; }
  bool HasZ() const { return hasZ; }
  size_t PointCount() const { return sorted.size(); }
  size_t EdgeCount() const { return edgesInUse; }
  const std::vector<TriPoint *> &SortedPoints() const { return sorted; }

  // Building blocks of the recursion, public for the tests of the edge rings.
  TriEdge *MakeEdge(TriPoint *a, TriPoint *b);
  void DeleteEdge(TriEdge *e);
  // A new edge from a to b spliced into both rings: side 0 right after ea in
  // a's ring and right before eb in b's ring, side 1 right before ea and
  // right after eb (counter-clockwise order).
  TriEdge *Join(TriEdge *ea, TriPoint *a, TriEdge *eb, TriPoint *b, int side);
  // Prepares an empty pool of 3n edges over the given sorted points.
  void ResetPool(size_t pointCount);

private:
  void Divide(size_t l, size_t r, TriEdge *&leftCcw, TriEdge *&rightCw);
  TriEdge *Merge(TriEdge *rightCwOfLeft, TriPoint *s, TriEdge *leftCcwOfRight, TriPoint *u,
                 size_t pointsInRange);
  void Collect(const d2DSet &dataSet, uint32_t kind);
  void MergePoints(double dx, double dy);
  const char *StoreEdgesTo(d2DSet &target, bool separated, bool form3D) const;

  std::vector<TriPoint> store;    // the points as read
  std::vector<TriPoint *> sorted; // merged points, by x then y
  std::vector<TriEdge> pool;
  std::vector<TriEdge *> freeEdges;
  double yMin = 0, yMax = 0;
  size_t edgesInUse = 0;
  bool hasZ = false;
  bool built = false;
};
