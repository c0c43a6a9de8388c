/*
 * Splits a grid of Z values into a triangle mesh once, then extracts contour lines from it, at
 * most one per TraceNext call. SetLevel has to run first: it marks the crossing edges from which
 * TraceNext picks a start and which Trace uses up as it walks. The finished chain, preceded by
 * outline corners if wanted, passes through one of the Emit methods into a shared point buffer,
 * and FinishPolyline moves that buffer to the front of the polyline list. Edge states and the
 * remaining count change together, so TraceNext can be repeated until Remaining reaches zero.
 */
#include "diagram/contour/contour_tracer.h"

#include <climits>
#include <cmath>
#include <new>

namespace {

bool SamePoint(const ContourPoint &p, const ContourPoint &q) {
  return std::fabs(p.x - q.x) <= kContourPointTolerance &&
         std::fabs(p.y - q.y) <= kContourPointTolerance;
}

} // namespace

ContourPoint EdgeCrossing(const ContourTracer::Node &a, const ContourTracer::Node &b,
                          double level) {
  // Level 3 between Z values 2 and 6 gives t = 0.25. The negated test that follows also catches a
  // NaN quotient such as 0 / 0 and turns it into 0.
  double t = (level - a.z) / (b.z - a.z);
  if (!(t >= 0))
    t = 0;
  else if (t > 1)
    t = 1;
  return {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y};
}

ContourTracer::ContourTracer(const std::vector<double> &x, const std::vector<double> &y,
                             const std::vector<double> &z) {
  buffer.resize(2 * static_cast<size_t>(kInitialBufferPoints));
  bufferCapacity = kInitialBufferPoints;
  const size_t nc = x.size(), nr = y.size();
  // Without a complete grid the mesh stays empty; SetLevel then counts no crossings and TraceNext
  // finds no start.
  if (nc == 0 || nr == 0 || z.size() < nc * nr)
    return;
  // Three edges and two cells per node; indices are 32-bit.
  if (nc * nr > static_cast<size_t>(INT32_MAX / 3))
    throw std::bad_alloc();
  columns = static_cast<int32_t>(nc);
  rows = static_cast<int32_t>(nr);

  nodes.resize(nc * nr);
  for (size_t i = 0; i < nc; ++i) // z in memory order, column by column
    for (size_t j = 0; j < nr; ++j)
      nodes[j * nc + i] = {x[i], y[j], z[i * nr + j]};
  auto node = [&](int32_t row, int32_t col) { return row * columns + col; };
  corners[0] = nodes[node(0, 0)];
  corners[1] = nodes[node(0, columns - 1)];
  corners[2] = nodes[node(rows - 1, columns - 1)];
  corners[3] = nodes[node(rows - 1, 0)];

  edges.reserve(3 * nc * nr);
  cells.reserve(2 * nc * nr);
  std::vector<int32_t> previous(nc), current(nc);
  for (int32_t i = 0; i + 1 < columns; ++i)
    previous[i] = AddEdge(node(0, i), node(0, i + 1), ContourEdgeGrid);
  // previous holds the horizontal edges of row j - 1, so cells above and below refer to the same
  // edge index. Trace relies on this sharing to step from one triangle into the next.
  for (int32_t j = 1; j < rows; ++j) {
    int32_t left = AddEdge(node(j - 1, 0), node(j, 0), ContourEdgeGrid);
    for (int32_t i = 0; i + 1 < columns; ++i) {
      const int32_t diagonal = AddEdge(node(j - 1, i + 1), node(j, i), ContourEdgeDiagonal);
      AddCell(left, diagonal, previous[i]);
      const int32_t below = AddEdge(node(j, i), node(j, i + 1), ContourEdgeGrid);
      const int32_t right = AddEdge(node(j - 1, i + 1), node(j, i + 1), ContourEdgeGrid);
      AddCell(diagonal, below, right);
      current[i] = below;
      left = right;
    }
    previous.swap(current);
  }
  // Cell counts are final only now. An edge with a NaN end becomes unusable for good, because
  // SetLevel skips it.
  for (Edge &e : edges) {
    if (e.cell[1] < 0)
      e.kind = ContourEdgeOutline;
    e.state = std::isnan(nodes[e.a].z) || std::isnan(nodes[e.b].z) ? ContourEdgeUnusable
                                                                   : ContourEdgeDone;
  }
}

int32_t ContourTracer::AddEdge(int32_t a, int32_t b, int32_t kind) {
  edges.push_back({{-1, -1}, a, b, ContourEdgeDone, static_cast<uint8_t>(kind)});
  return static_cast<int32_t>(edges.size() - 1);
}

void ContourTracer::AttachCell(int32_t edge, int32_t cell) {
  Edge &e = edges[edge];
  (e.cell[0] < 0 ? e.cell[0] : e.cell[1]) = cell;
}

int32_t ContourTracer::AddCell(int32_t e0, int32_t e1, int32_t e2) {
  const int32_t c = static_cast<int32_t>(cells.size());
  cells.push_back({{e0, e1, e2}});
  AttachCell(e0, c);
  AttachCell(e1, c);
  AttachCell(e2, c);
  return c;
}

void ContourTracer::SetLevel(double value) {
  level = value;
  remaining = 0;
  for (Edge &e : edges) {
    if (e.state == ContourEdgeUnusable)
      continue;
    // A node exactly at the level counts as above it, so a triangle without NaN has either no
    // crossing edge or two. With Z values 1, 2, 3 and level 2, edges 1-2 and 1-3 cross while 2-3
    // does not.
    const bool crosses = (value <= nodes[e.a].z) != (value <= nodes[e.b].z);
    e.state = crosses ? ContourEdgeCrossing : ContourEdgeDone;
    remaining += crosses;
  }
  startAtOutline = true;
  outlineScan = innerScan = 0;
}

void ContourTracer::MarkUsed(Edge &e) {
  if (e.state == ContourEdgeCrossing) {
    e.state = ContourEdgeDone;
    --remaining;
  }
}

int32_t ContourTracer::FindStart(bool outline) {
  // Edges only stop crossing within a level, so each search resumes where the last one stopped.
  size_t &i = outline ? outlineScan : innerScan;
  for (; i < edges.size(); ++i) {
    const Edge &e = edges[i];
    if (e.state == ContourEdgeCrossing && (e.kind == ContourEdgeOutline) == outline)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// An outline start is marked used at once, whereas an inner start stays crossing so that the walk
// can meet it again and close the loop.
bool ContourTracer::Trace(int32_t start, bool fromOutline, std::vector<ContourPoint> &out) {
  if (fromOutline)
    MarkUsed(edges[start]);
  if (edges[start].cell[0] < 0)
    return false;
  out.push_back(EdgeCrossing(nodes[edges[start].a], nodes[edges[start].b], level));
  int32_t current = start, left = -1;
  for (;;) {
    const Edge &e = edges[current];
    // left is the triangle just walked through, so the edge's other side comes next. At the start
    // left is -1 and cell[0] is taken.
    const int32_t cell = e.cell[0] == left ? e.cell[1] : e.cell[0];
    if (cell < 0)
      return false;
    int32_t next = -1;
    for (int32_t k : cells[cell].edge)
      if (k != current && edges[k].state == ContourEdgeCrossing) {
        next = k;
        break;
      }
    if (next < 0)
      return false; // a triangle with a NaN corner
    Edge &n = edges[next];
    MarkUsed(n);
    if (n.kind != ContourEdgeDiagonal) {
      const ContourPoint p = EdgeCrossing(nodes[n.a], nodes[n.b], level);
      // When the level passes through a node, successive edges cross at that node. Repeats are
      // skipped because the cubic spline fails on a chord of length zero.
      if (!SamePoint(p, out.back()))
        out.push_back(p);
    }
    if (next == start) {
      // The closing point may have been skipped as a near repeat; copying the last point makes
      // both loop ends exactly equal.
      out.front() = out.back();
      return true;
    }
    if (n.kind == ContourEdgeOutline)
      return true;
    left = cell;
    current = next;
  }
}

// Side k runs from corner k to corner (k + 1) & 3. A point on a corner gets the first side that
// matches.
int ContourTracer::OutlineSide(const ContourPoint &p) const {
  if (std::fabs(p.y - corners[0].y) <= kContourPointTolerance)
    return 0;
  if (std::fabs(p.x - corners[1].x) <= kContourPointTolerance)
    return 1;
  if (std::fabs(p.y - corners[2].y) <= kContourPointTolerance)
    return 2;
  return 3;
}

void ContourTracer::PutOutlineCorners(const ContourPoint &first, const ContourPoint &last) {
  const int e = OutlineSide(first), f = OutlineSide(last);
  if (e == f)
    return;
  // The corners run from the contour's last point back to its first along the outline, on the
  // side that lies at or above the level.
  bool below = false;
  // Looks at corners e down to f + 1. For e = 0 and f = 2 these are 0 and 3: if neither is below
  // the level, 3 and 0 are appended, otherwise 2 and 1.
  for (int k = e; k != f; k = (k + 3) & 3)
    if (corners[k].z < level) {
      below = true;
      break;
    }
  int32_t placed = 0;
  if (below) {
    for (int k = f; k != e; k = (k + 3) & 3, ++placed)
      AppendPoint(corners[k].x, corners[k].y);
  } else {
    for (int k = (f + 1) & 3;; k = (k + 1) & 3) {
      AppendPoint(corners[k].x, corners[k].y);
      ++placed;
      if (k == e)
        break;
    }
  }
  bufferCorners = placed;
}

void ContourTracer::TraceNext(int32_t interpolation, double density, bool closeAlongOutline) {
  chain.clear();
  int32_t start = -1;
  bool fromOutline = false;
  // Open contours are traced before loops, so the inner search does not start in the middle of one
  // that reaches the outline.
  if (startAtOutline) {
    start = FindStart(true);
    fromOutline = start >= 0;
    if (!fromOutline)
      startAtOutline = false;
  }
  if (start < 0)
    start = FindStart(false);
  if (start < 0) {
    remaining = 0;
    return;
  }
  // A dead end loses this chain only; its edges, the start edge included, stay used and the
  // other contours of the level are still traced.
  if (!Trace(start, fromOutline, chain)) {
    // Trace leaves an inner start crossing at a dead end; unless marked here, FindStart would
    // return it again.
    MarkUsed(edges[start]);
    DropBuffer();
    return;
  }
  if (closeAlongOutline && fromOutline && chain.size() >= 2)
    PutOutlineCorners(chain.front(), chain.back());
  if (interpolation <= 0)
    EmitLinear(chain);
  else if (interpolation == 1)
    EmitCubicSpline(chain, fromOutline, density);
  else
    EmitBSpline(chain, interpolation, fromOutline, density);
  chain.clear();
}

void ContourTracer::AppendPoint(double px, double py) {
  // One slot stays spare; a full buffer doubles.
  if (bufferLength + 1 >= bufferCapacity) {
    // Keeps the doubled capacity, and the 32-bit index 2 * bufferLength + 1, within range.
    if (bufferCapacity > INT32_MAX / 4)
      throw std::bad_alloc();
    bufferCapacity *= 2;
    buffer.resize(2 * static_cast<size_t>(bufferCapacity));
  }
  buffer[2 * bufferLength] = px;
  buffer[2 * bufferLength + 1] = py;
  ++bufferLength;
}

void ContourTracer::FinishPolyline() {
  if (bufferLength > 0) {
    ContourPolyline line;
    line.points.resize(bufferLength);
    for (int32_t i = 0; i < bufferLength; ++i)
      line.points[i] = {buffer[2 * i], buffer[2 * i + 1]};
    line.firstContourPoint = bufferCorners;
    polylines.push_front(std::move(line));
  }
  // Also clears the corner count, which would otherwise carry over to the next contour.
  DropBuffer();
}

void ContourTracer::DropBuffer() {
  bufferLength = 0;
  bufferCorners = 0;
}

void ContourTracer::EmitLinear(const std::vector<ContourPoint> &points) {
  for (const ContourPoint &p : points)
    AppendPoint(p.x, p.y);
  FinishPolyline();
}
