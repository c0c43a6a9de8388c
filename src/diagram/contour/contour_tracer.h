#pragma once
// Contour lines of a grid of Z values, one level at a time. The grid is split once into two
// triangles per cell; a level only rewrites the edge states, and each trace walks from a crossing
// edge through the triangles to the next until it leaves the grid or closes its loop. Points lie
// on the grid's own edges (diagonal crossings only lead on). All coordinates are axis fractions.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct ContourPoint {
  double x, y;
};

// One finished contour: its points (x, y pairs) and where the contour starts after the outline
// corners that close it into an area.
struct ContourPolyline {
  std::vector<ContourPoint> points;
  int32_t firstContourPoint = 0;
};

// Edge kinds of the mesh.
enum : int32_t {
  ContourEdgeGrid = 1,     // along a row or between rows
  ContourEdgeOutline = 2,  // fewer than two cells
  ContourEdgeDiagonal = 3, // splits a grid cell
};

// Edge states for the current level.
enum : uint8_t {
  ContourEdgeUnusable = 0, // an end's Z is NaN
  ContourEdgeCrossing = 1, // crosses the level, not yet used
  ContourEdgeDone = 2,     // does not cross, or already used
};

// Points closer than this in both x and y count as one.
inline constexpr double kContourPointTolerance = 1.17e-8;

class ContourTracer {
public:
  struct Node {
    double x, y, z;
  };
  struct Edge {
    int32_t cell[2]; // -1 = none
    int32_t a, b;    // node indices
    uint8_t state;
    uint8_t kind;
  };
  struct Cell {
    int32_t edge[3];
  };

  static constexpr int32_t kInitialBufferPoints = 510;

  // columns x rows nodes: x holds the columns' fractions, y the rows', z the node values in
  // memory order of an x-first grid (z[i * rows + j] for column i, row j). Throws std::bad_alloc
  // when the mesh does not fit.
  ContourTracer(const std::vector<double> &x, const std::vector<double> &y,
                const std::vector<double> &z);

  void SetLevel(double level);
  // Traces the next contour of the level and appends it to the polylines (nothing when the
  // trace ran into a NaN triangle or its spline failed). interpolation: 0 straight, 1 cubic
  // spline, n >= 2 B-spline of degree n.
  void TraceNext(int32_t interpolation, double density, bool closeAlongOutline);
  // Crossing edges not yet used at this level.
  uint32_t Remaining() const { return remaining; }
  // Newest first.
  const std::deque<ContourPolyline> &Polylines() const { return polylines; }
  void ClearPolylines() { polylines.clear(); }

  // Smoothing: each appends to the point buffer and finishes the polyline.
  void EmitLinear(const std::vector<ContourPoint> &chain);
  void EmitCubicSpline(const std::vector<ContourPoint> &chain, bool open, double density);
  void EmitBSpline(const std::vector<ContourPoint> &chain, int32_t degree, bool open,
                   double density);
  // Moves the buffer into a new polyline at the head of the list (nothing for an empty buffer).
  void FinishPolyline();
  // Drops what the buffer holds (outline corners of a contour that was dropped).
  void DropBuffer();
  void AppendPoint(double x, double y);

  int32_t BufferCapacity() const { return bufferCapacity; }
  const Node &Corner(int k) const { return corners[k & 3]; }
  const std::vector<Edge> &Edges() const { return edges; }
  const std::vector<Cell> &Cells() const { return cells; }
  const std::vector<Node> &Nodes() const { return nodes; }

private:
  int32_t AddEdge(int32_t a, int32_t b, int32_t kind);
  void AttachCell(int32_t edge, int32_t cell);
  int32_t AddCell(int32_t e0, int32_t e1, int32_t e2);
  void MarkUsed(Edge &e);
  int32_t FindStart(bool outline);
  // False at a dead end or an edge without cells; the chain is then to be discarded.
  bool Trace(int32_t start, bool fromOutline, std::vector<ContourPoint> &chain);
  int OutlineSide(const ContourPoint &p) const;
  void PutOutlineCorners(const ContourPoint &first, const ContourPoint &last);

  std::vector<Node> nodes; // row by row, X inner
  int32_t columns = 0, rows = 0;
  std::vector<Edge> edges; // in the order they were made
  std::vector<Cell> cells;
  Node corners[4] = {};

  std::deque<ContourPolyline> polylines;
  bool startAtOutline = false;
  double level = 0;
  uint32_t remaining = 0;
  // Where the searches for a start edge resume; edges before them are no longer crossing.
  size_t outlineScan = 0, innerScan = 0;

  std::vector<double> buffer; // x, y pairs
  int32_t bufferCapacity = 0; // points
  int32_t bufferLength = 0;
  int32_t bufferCorners = 0;
  std::vector<ContourPoint> chain;
};

// The crossing of an edge from a to b with the level, t clamped to 0..1.
ContourPoint EdgeCrossing(const ContourTracer::Node &a, const ContourTracer::Node &b, double level);

// Second derivatives (over the chord length) of a parametric cubic spline through the count
// points of chain: natural ends when open, else periodic (the chain's last point equals its
// first). lengths receives the count - 1 chord lengths. False when the spline system fails.
bool CubicSplineCoefficients(int32_t count, const std::vector<ContourPoint> &chain,
                             std::vector<double> &secondX, std::vector<double> &secondY,
                             std::vector<double> &lengths, bool open);
// Appends the spline's points to the tracer's buffer: the first point, then per segment the
// points every 1 / density of chord length and the segment's end.
void EvaluateCubicSpline(int32_t count, ContourTracer &tracer,
                         const std::vector<ContourPoint> &chain, const std::vector<double> &secondX,
                         const std::vector<double> &secondY, const std::vector<double> &lengths,
                         double density);

// Symmetric tridiagonal system with an optional corner entry (periodic splines): diagonal d,
// off-diagonal e (row i with i + 1), corner c (row 0 with the last row).
struct SplineFactors {
  std::vector<double> pivot, lower, last;
};
// Factorises the matrix into factors; false at a pivot that is not positive.
bool FactorSplineSystem(const std::vector<double> &d, const std::vector<double> &e, double c,
                        SplineFactors &factors);
// Solves in place by forward and back substitution.
void SolveSplineSystem(const SplineFactors &factors, std::vector<double> &values, int32_t count);
