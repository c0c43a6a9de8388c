// Resampling of the triangulated points onto a grid: linear interpolation
// inside the triangles, NaN outside.

#include "base/array/dset_views.h"
#include "base/compute/delaunay.h"
#include "base/compute/delaunay_rings.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tri;

namespace {

const char *const kBadCount = "Ungültige Dimensionsgröße!";

// Evenly spaced values from a to b, both ends exact.
Arry Spaced(uint32_t n, double a, double b) {
  Arry r(ArrDouble, n);
  double *p = reinterpret_cast<double *>(r.Data());
  const double step = n > 1 ? (b - a) / (n - 1) : 0;
  for (uint32_t i = 0; i < n; ++i)
    p[i] = a + i * step;
  if (n > 1)
    p[n - 1] = b;
  return r;
}

// A count computed in double, or 0 when it is not a usable array count.
uint32_t CountOf(double c) {
  if (!(c >= 1 && c <= static_cast<double>(INT32_MAX)))
    return 0;
  return static_cast<uint32_t>(c);
}

struct Node {
  double x, y;
};

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The value at the node of the flat surface through a, b, c when the node lies
// inside the triangle or on one of its edges.
bool TriangleValue(const TriPoint *a, const TriPoint *b, const TriPoint *c, Node n, double &z) {
  const TriPoint *corners[3] = {a, b, c};
  double cr[3];
  for (int i = 0; i < 3; ++i) {
    const TriPoint *p = corners[i], *q = corners[(i + 1) % 3];
    cr[i] = Cross(q->x - p->x, q->y - p->y, n.x - p->x, n.y - p->y);
  }
  if (cr[0] != 0 && cr[1] != 0 && cr[2] != 0) {
    const bool inside =
        (cr[0] > 0 && cr[1] > 0 && cr[2] > 0) || (cr[0] < 0 && cr[1] < 0 && cr[2] < 0);
    if (!inside)
      return false;
    const double d = Cross(b->x - a->x, b->y - a->y, c->x - a->x, c->y - a->y);
    const double wb = Cross(n.x - a->x, n.y - a->y, c->x - a->x, c->y - a->y);
    const double wc = Cross(b->x - a->x, b->y - a->y, n.x - a->x, n.y - a->y);
    z = a->z + ((b->z - a->z) * wb + (c->z - a->z) * wc) / d;
    return true;
  }
  // On the line of an edge: linear between its ends when between them.
  for (int i = 0; i < 3; ++i) {
    if (cr[i] != 0)
      continue;
    const TriPoint *p = corners[i], *q = corners[(i + 1) % 3];
    double t;
    if (p->x != q->x) {
      if (n.x < std::min(p->x, q->x) || n.x > std::max(p->x, q->x))
        continue;
      t = (n.x - p->x) / (q->x - p->x);
    } else {
      if (n.y < std::min(p->y, q->y) || n.y > std::max(p->y, q->y))
        continue;
      t = p->y != q->y ? (n.y - p->y) / (q->y - p->y) : 0;
    }
    z = p->z + t * (q->z - p->z);
    return true;
  }
  return false;
}

// True when a and b are joined by an edge; the ring walk is bounded.
bool Joined(const TriPoint *a, const TriPoint *b, size_t edges) {
  const TriEdge *start = a->edge;
  if (!start)
    return false;
  const TriEdge *e = start;
  size_t steps = 0;
  do {
    if (Other(e, a) == b)
      return true;
    e = Next(e, a);
  } while (e != start && ++steps <= edges);
  return false;
}

// The convex hull's lower (or upper) chain over the points sorted by x, then y.
std::vector<const TriPoint *> HullChain(const std::vector<TriPoint *> &sorted, bool lower) {
  std::vector<const TriPoint *> v;
  for (const TriPoint *p : sorted) {
    while (v.size() >= 2) {
      const double o = Orient(v[v.size() - 2], v.back(), p);
      if (lower ? o > 0 : o < 0)
        break;
      v.pop_back();
    }
    v.push_back(p);
  }
  return v;
}

// The chain's lowest (or highest) y at x, and a margin that covers rounding,
// wider along steep segments. x lies within the chain's x range.
void ChainAt(const std::vector<const TriPoint *> &v, double x, bool lower, double scale, double &y,
             double &margin) {
  size_t i = static_cast<size_t>(
      std::lower_bound(v.begin() + 1, v.end(), x,
                       [](const TriPoint *p, double value) { return p->x < value; }) -
      v.begin() - 1);
  y = lower ? HUGE_VAL : -HUGE_VAL;
  double steep = 0;
  for (; i + 1 < v.size() && v[i]->x <= x; ++i) {
    const TriPoint *a = v[i], *b = v[i + 1];
    double at;
    if (a->x == b->x) {
      at = lower ? std::min(a->y, b->y) : std::max(a->y, b->y);
    } else {
      const double slope = (b->y - a->y) / (b->x - a->x);
      at = a->y + (x - a->x) * slope;
      steep = std::max(steep, std::fabs(slope));
    }
    y = lower ? std::min(y, at) : std::max(y, at);
  }
  margin = 1e-9 * scale * (1 + steep);
}

} // namespace

const char *Triangulation::Rasterize(d2DSet &target, int mode) const {
  if (!built)
    return "Zu wenige Punkte für eine Triangulation!";
  if (mode < 0)
    return "Ungültiger Optionsparameter!";
  const bool keepAxes = mode == 0;
  const bool keepCounts = mode == 1 || mode == 3;
  if ((keepAxes || keepCounts) && !(ClassifyXYZ(&target.X, &target.Y, &target.Z) & XyzSurface))
    return "Der Zieldatensatz hat keine geeignete Form!";

  const size_t n = sorted.size();
  const double xmin = sorted.front()->x, xmax = sorted.back()->x;
  try {
    uint32_t nx, ny;
    if (keepAxes || keepCounts) {
      nx = target.X.DimSize(0);
      ny = target.Y.DimSize(0);
    } else {
      const double dn = static_cast<double>(n);
      const double yr = yMax - yMin;
      const double aspect = (xmax - xmin) / yr;
      if (!(yr > 0)) {
        nx = CountOf(dn);
        ny = 1;
      } else if (!(aspect > 0)) {
        nx = 1;
        ny = CountOf(dn);
      } else {
        const double q = std::sqrt(dn * aspect);
        nx = CountOf(std::max(2.0, std::ceil(q)));
        ny = CountOf(std::max(2.0, std::ceil(dn / q)));
      }
      if (nx == 0 || ny == 0)
        return kBadCount;
    }

    Arry gx, gy;
    if (keepAxes) {
      gx = Arry(target.X, ArrDouble, 0);
      gy = Arry(target.Y, ArrDouble, 0);
    } else {
      gx = Spaced(nx, xmin, xmax);
      gy = Spaced(ny, yMin, yMax);
    }
    const uint32_t counts[2] = {nx, ny};
    Arry gz(ArrDouble, 2, counts);
    const double *px = reinterpret_cast<const double *>(gx.Data());
    const double *py = reinterpret_cast<const double *>(gy.Data());
    double *pz = reinterpret_cast<double *>(gz.Data());

    // Triangles lie inside the box of the points: nodes outside it need no search.
    double bx0 = HUGE_VAL, bx1 = -HUGE_VAL, by0 = HUGE_VAL, by1 = -HUGE_VAL;
    for (const TriPoint *p : sorted) {
      bx0 = std::min(bx0, p->x);
      bx1 = std::max(bx1, p->x);
      by0 = std::min(by0, p->y);
      by1 = std::max(by1, p->y);
    }

    // Nor do nodes clearly outside the convex hull, which the triangles fill:
    // without this a node beside the hull would scan every point to its left.
    const std::vector<const TriPoint *> lowerHull = HullChain(sorted, true);
    const std::vector<const TriPoint *> upperHull = HullChain(sorted, false);
    const double scale = std::max(
        {std::fabs(bx0), std::fabs(bx1), std::fabs(by0), std::fabs(by1), bx1 - bx0, by1 - by0});

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (uint32_t i = 0; i < nx; ++i) {
      // The first point whose x exceeds the node's (the last point when none does).
      const double x = px[i];
      auto it = std::upper_bound(sorted.begin(), sorted.end(), x,
                                 [](double v, const TriPoint *p) { return v < p->x; });
      const size_t k = it == sorted.end() ? n - 1 : static_cast<size_t>(it - sorted.begin());
      const bool column = x >= bx0 && x <= bx1;
      double ylo = 0, yhi = 0, mlo = 0, mhi = 0;
      if (column) {
        ChainAt(lowerHull, x, true, scale, ylo, mlo);
        ChainAt(upperHull, x, false, scale, yhi, mhi);
      }
      for (uint32_t j = 0; j < ny; ++j) {
        double &out = pz[static_cast<size_t>(i) * ny + j];
        out = nan;
        const Node node{x, py[j]};
        if (!column || !(node.y >= by0 && node.y <= by1) || node.y < ylo - mlo ||
            node.y > yhi + mhi)
          continue;
        bool found = false;
        for (size_t m = k; m > 0 && !found; --m) {
          const TriPoint *p = sorted[m - 1];
          const TriEdge *start = p->edge;
          if (!start)
            continue;
          const TriEdge *e = start;
          size_t steps = 0;
          do {
            const TriEdge *f = Next(e, p);
            if (f != e) {
              const TriPoint *a = Other(e, p), *b = Other(f, p);
              double z;
              if (TriangleValue(p, a, b, node, z) && Joined(a, b, edgesInUse)) {
                out = z;
                found = true;
                break;
              }
            }
            e = f;
          } while (e != start && ++steps <= edgesInUse);
        }
      }
    }

    if (!keepAxes) {
      target.X = std::move(gx);
      target.Y = std::move(gy);
    }
    target.Z = std::move(gz);
    target.noZ = 0;
  } catch (const AnyError &err) {
    return err.GetText();
  }
  return nullptr;
}
