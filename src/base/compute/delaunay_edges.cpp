// The triangle edges written into a data set as line segments for drawing.

#include "base/array/dset_views.h"
#include "base/compute/delaunay.h"
#include "base/compute/delaunay_rings.h"
#include "base/text/any_error.h"

#include <limits>

using namespace tri;

const char *Triangulation::StoreEdges(d2DSet &target, bool separated) const {
  return StoreEdgesTo(target, separated, false);
}

const char *Triangulation::StoreEdges3D(d2DSet &target, bool separated) const {
  return StoreEdgesTo(target, separated, true);
}

const char *Triangulation::StoreEdgesTo(d2DSet &target, bool separated, bool form3D) const {
  if (!built)
    return "Zu wenige Punkte für eine Triangulation!";
  const uint64_t edges = edgesInUse;
  // Two points per edge, plus one break before every edge but the first when separated: 2 edges
  // give 3 * 2 - 1 = 5 points. With no edges the subtraction wraps around, so the next test also
  // looks at the edge count itself.
  const uint64_t total = separated ? 3 * edges - 1 : 2 * edges;
  // The limit keeps the byte size of each array within 32 bits, which also makes the narrowing to
  // uint32_t below lossless.
  if (edges == 0 || total > UINT32_MAX / sizeof(double))
    return "Ungültige Dimensionsgröße!";
  try {
    const uint32_t n = static_cast<uint32_t>(total);
    Arry ax(ArrDouble, n), ay(ArrDouble, n), az;
    if (form3D)
      az.Resize1D(n);
    double *px = reinterpret_cast<double *>(ax.Data());
    double *py = reinterpret_cast<double *>(ay.Data());
    double *pz = form3D ? reinterpret_cast<double *>(az.Data()) : nullptr;
    double *last = form3D ? pz : py;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN goes in first, so a point put without its last value stays a break.
    for (uint32_t i = 0; i < n; ++i)
      last[i] = nan;

    uint32_t k = 0;
    auto put = [&](const TriPoint *p, bool withLast) {
      px[k] = p->x;
      if (form3D)
        py[k] = p->y;
      if (withLast)
        last[k] = form3D ? p->z : p->y;
      ++k;
    };
    // Each edge once, at the end that comes first in the point store; the
    // walk of a ring is bounded by the edge count.
    for (const TriPoint *p : sorted) {
      const TriEdge *start = p->edge;
      if (!start)
        continue;
      const TriEdge *e = start;
      uint64_t steps = 0;
      do {
        const TriPoint *q = Other(e, p);
        if (p < q) {
          const uint32_t need = (separated && k > 0) ? 3 : 2;
          if (k + need > n)
            throw AnyError("Ungültige Dimensionsgröße!");
          // The break borrows the leading coordinates of the next segment's first point, so only
          // the last array holds NaN there.
          if (separated && k > 0)
            put(q, false);
          put(q, true);
          put(p, true);
        }
        e = Next(e, p);
      } while (e != start && ++steps <= edges);
    }

    // The target takes the arrays only once they are filled, so an error thrown above leaves it as
    // it was. The 2-D form leaves Z and noZ alone.
    target.X = std::move(ax);
    target.Y = std::move(ay);
    if (form3D) {
      target.Z = std::move(az);
      target.noZ = 0;
    }
  } catch (const AnyError &err) {
    return err.GetText();
  }
  return nullptr;
}
