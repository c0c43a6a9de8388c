#include "base/compute/delaunay.h"

#include "base/array/dset_views.h"
#include "base/compute/delaunay_rings.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cmath>

using namespace tri;

namespace {

const char *const kNotAList = "2D- oder 3D-Koordinatenliste erwartet!";
const char *const kTooFew = "Zu wenige Punkte für eine Triangulation!";

// Rounding can make nearly collinear or cocircular input inconsistent; the
// walks are bounded so that such input ends in an error, never in a hang.
const char *const kDegenerate = "Triangulation numerisch nicht möglich!";

bool ByXThenY(const TriPoint *a, const TriPoint *b) {
  return a->x < b->x || (a->x == b->x && a->y < b->y);
}

// Inserts edge b into v's ring right after edge a.
void Splice(TriEdge *a, TriEdge *b, const TriPoint *v) {
  TriEdge *next = Next(a, v);
  NextRef(a, v) = b;
  PrevRef(next, v) = b;
  NextRef(b, v) = next;
  PrevRef(b, v) = a;
}

} // namespace

// --- edges ----------------------------------------------------------------------

void Triangulation::ResetPool(size_t pointCount) {
  pool.assign(3 * pointCount, TriEdge{});
  freeEdges.clear();
  freeEdges.reserve(pool.size());
  for (size_t i = pool.size(); i > 0; --i)
    freeEdges.push_back(&pool[i - 1]);
}

TriEdge *Triangulation::MakeEdge(TriPoint *a, TriPoint *b) {
  if (freeEdges.empty())
    throw MathError("Out of memory for edges\n");
  TriEdge *e = freeEdges.back();
  freeEdges.pop_back();
  e->org = a;
  e->dest = b;
  e->onext = e->oprev = e->dnext = e->dprev = e;
  if (!a->edge)
    a->edge = e;
  if (!b->edge)
    b->edge = e;
  return e;
}

void Triangulation::DeleteEdge(TriEdge *e) {
  TriPoint *u = e->org, *v = e->dest;
  if (u->edge == e)
    u->edge = e->onext != e ? e->onext : nullptr;
  if (v->edge == e)
    v->edge = e->dnext != e ? e->dnext : nullptr;
  NextRef(e->oprev, u) = e->onext;
  PrevRef(e->onext, u) = e->oprev;
  NextRef(e->dprev, v) = e->dnext;
  PrevRef(e->dnext, v) = e->dprev;
  e->onext = e->oprev = e->dnext = e->dprev = e;
  freeEdges.push_back(e);
}

TriEdge *Triangulation::Join(TriEdge *ea, TriPoint *a, TriEdge *eb, TriPoint *b, int side) {
  TriEdge *e = MakeEdge(a, b);
  if (side == 0) {
    Splice(ea, e, a);
    Splice(Prev(eb, b), e, b);
  } else {
    Splice(Prev(ea, a), e, a);
    Splice(eb, e, b);
  }
  return e;
}

// --- points ---------------------------------------------------------------------

void Triangulation::Collect(const d2DSet &ds, uint32_t kind) {
  // Compact double copies: any element type and view reads the same way.
  Arry x(ds.X, ArrDouble, 0), y(ds.Y, ArrDouble, 0);
  const double *px = reinterpret_cast<const double *>(x.Data());
  const double *py = reinterpret_cast<const double *>(y.Data());
  auto add = [&](double vx, double vy, double vz) {
    if (std::isfinite(vx) && std::isfinite(vy) && std::isfinite(vz))
      store.push_back(TriPoint{vx, vy, vz, nullptr});
  };
  if (kind == XyzSurface) {
    Arry z(ds.Z, ArrDouble, 0);
    const double *pz = reinterpret_cast<const double *>(z.Data());
    const size_t nx = x.DimSize(0), ny = y.DimSize(0);
    store.reserve(nx * ny);
    for (size_t j = 0; j < ny; ++j)
      for (size_t i = 0; i < nx; ++i)
        add(px[i], py[j], pz[i * ny + j]);
    return;
  }
  const size_t n = x.DimSize(0);
  store.reserve(n);
  if (kind == XyzCloud) {
    Arry z(ds.Z, ArrDouble, 0);
    const double *pz = reinterpret_cast<const double *>(z.Data());
    for (size_t i = 0; i < n; ++i)
      add(px[i], py[i], pz[i]);
  } else {
    for (size_t i = 0; i < n; ++i)
      add(px[i], py[i], 0);
  }
}

void Triangulation::MergePoints(double dx, double dy) {
  const size_t n = sorted.size();
  // Exact duplicates: following points equal in x and y join the current one.
  auto mergeExact = [this](bool recordRange) {
    size_t out = 0;
    for (size_t i = 0; i < sorted.size();) {
      TriPoint *cur = sorted[i];
      if (recordRange) {
        yMin = std::min(yMin, cur->y);
        yMax = std::max(yMax, cur->y);
      }
      double sum = cur->z;
      size_t j = i + 1;
      for (; j < sorted.size() && sorted[j]->x == cur->x && sorted[j]->y == cur->y; ++j)
        sum += sorted[j]->z;
      if (j - i > 1)
        cur->z = sum / static_cast<double>(j - i);
      sorted[out++] = cur;
      i = j;
    }
    sorted.resize(out);
  };

  yMin = HUGE_VAL;
  yMax = -HUGE_VAL;
  if (!(dx > 0) || !(dy > 0)) {
    // A tolerance of zero (or none) in one coordinate merges nothing but
    // exact duplicates, which the recursion cannot take.
    mergeExact(true);
    return;
  }

  std::vector<char> merged(n, 0);
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    if (merged[i])
      continue;
    TriPoint *cur = sorted[i];
    yMin = std::min(yMin, cur->y);
    yMax = std::max(yMax, cur->y);
    double sx = cur->x, sy = cur->y, sz = cur->z;
    size_t count = 1;
    for (size_t j = i + 1; j < n && sorted[j]->x - cur->x < dx; ++j) {
      if (merged[j] || !(std::fabs(sorted[j]->y - cur->y) < dy))
        continue;
      merged[j] = 1;
      sx += sorted[j]->x;
      sy += sorted[j]->y;
      sz += sorted[j]->z;
      ++count;
    }
    if (count > 1) {
      const double c = static_cast<double>(count);
      // Assigned after the scan: the scan compares with the point as read.
      cur->x = sx / c;
      cur->y = sy / c;
      cur->z = sz / c;
    }
    sorted[out++] = cur;
  }
  sorted.resize(out);
  std::sort(sorted.begin(), sorted.end(), ByXThenY);
  // Means can coincide with another point; such pairs are joined as well.
  mergeExact(false);
}

const char *Triangulation::Build(const d2DSet &dataSet, double dx, double dy) {
  store.clear();
  sorted.clear();
  pool.clear();
  freeEdges.clear();
  edgesInUse = 0;
  built = false;

  const bool withZ = dataSet.HasZ();
  const uint32_t flags = ClassifyXYZ(&dataSet.X, &dataSet.Y, withZ ? &dataSet.Z : nullptr);
  uint32_t kind;
  if (withZ && (flags & XyzSurface))
    kind = XyzSurface;
  else if (withZ && (flags & XyzCloud))
    kind = XyzCloud;
  else if (flags & XyzCurve)
    kind = XyzCurve;
  else
    return kNotAList;
  hasZ = kind != XyzCurve;

  Collect(dataSet, kind);
  sorted.reserve(store.size());
  for (TriPoint &p : store)
    sorted.push_back(&p);
  std::sort(sorted.begin(), sorted.end(), ByXThenY);
  MergePoints(dx, dy);
  if (sorted.size() < 3) {
    sorted.clear();
    return kTooFew;
  }

  try {
    ResetPool(sorted.size());
    TriEdge *leftCcw, *rightCw;
    Divide(0, sorted.size() - 1, leftCcw, rightCw);
  } catch (...) {
    sorted.clear();
    pool.clear();
    freeEdges.clear();
    throw;
  }
  edgesInUse = pool.size() - freeEdges.size();
  freeEdges.clear();
  freeEdges.shrink_to_fit();
  built = true;
  return nullptr;
}

// --- divide and conquer -----------------------------------------------------------

void Triangulation::Divide(size_t l, size_t r, TriEdge *&leftCcw, TriEdge *&rightCw) {
  const std::vector<TriPoint *> &P = sorted;
  const size_t count = r - l + 1;
  if (count == 2) {
    leftCcw = rightCw = MakeEdge(P[l], P[r]);
    return;
  }
  if (count == 3) {
    TriPoint *p1 = P[l], *p2 = P[l + 1], *p3 = P[l + 2];
    TriEdge *a = MakeEdge(p1, p2);
    TriEdge *b = MakeEdge(p2, p3);
    Splice(a, b, p2);
    const double cross = (p3->y - p1->y) * (p2->x - p1->x) - (p2->y - p1->y) * (p3->x - p1->x);
    if (cross > 0) {
      Join(a, p1, b, p3, 0);
      leftCcw = a;
      rightCw = b;
    } else if (cross < 0) {
      TriEdge *c = Join(a, p1, b, p3, 1);
      leftCcw = rightCw = c;
    } else {
      leftCcw = a; // collinear: a chain without a triangle
      rightCw = b;
    }
    return;
  }

  // Split where x changes, so that the halves are apart in x where possible:
  // alternately one step right and one step left of the middle. Both halves
  // keep at least two points.
  size_t s = (l + r) / 2;
  if (P[s]->x == P[s + 1]->x) {
    const size_t rightEnd = (r + s) / 2;                         // rightward splits stay below this
    const size_t leftEnd = std::max(l + 1, l + (s - l + 1) / 2); // leftward splits not below
    for (size_t step = 1;; ++step) {
      const bool rightOk = s + step < rightEnd;
      const bool leftOk = s >= leftEnd + step;
      if (!rightOk && !leftOk)
        break;
      if (rightOk && P[s + step]->x != P[s + step + 1]->x) {
        s += step;
        break;
      }
      if (leftOk && P[s - step]->x != P[s - step + 1]->x) {
        s -= step;
        break;
      }
    }
  }

  TriEdge *leftCcwL, *rightCwL, *leftCcwR, *rightCwR;
  Divide(l, s, leftCcwL, rightCwL);
  Divide(s + 1, r, leftCcwR, rightCwR);
  TriEdge *tangent = Merge(rightCwL, P[s], leftCcwR, P[s + 1], count);
  leftCcw = tangent->org == P[l] ? tangent : leftCcwL;
  rightCw = tangent->dest == P[r] ? tangent : rightCwR;
}

TriEdge *Triangulation::Merge(TriEdge *rightCwOfLeft, TriPoint *s, TriEdge *leftCcwOfRight,
                              TriPoint *u, size_t pointsInRange) {
  // Every walk below visits each point of the range at most once when the
  // arithmetic is consistent.
  const size_t limit = 2 * pointsInRange + 4;

  // Lower common tangent.
  TriEdge *el = rightCwOfLeft, *er = leftCcwOfRight;
  TriPoint *L = s, *R = u;
  TriPoint *dl = Other(el, L), *dr = Other(er, R);
  for (size_t moves = 0;; ++moves) {
    if (moves > limit)
      throw MathError(kDegenerate);
    if (Orient(L, R, dl) < 0) { // far end of L's hull edge right of L -> R
      el = Prev(el, dl);
      L = dl;
      dl = Other(el, L);
    } else if (Orient(R, L, dr) > 0) { // far end of R's hull edge left of R -> L
      er = Next(er, dr);
      R = dr;
      dr = Other(er, R);
    } else {
      break;
    }
  }
  TriEdge *base = Join(el, L, er, R, 0);
  TriEdge *const tangent = base;

  // Cotangent of the angle at p over the base L -> R; orient is the
  // cross product of the vectors from p to L and R (positive above the base).
  auto cotangent = [](const TriPoint *p, const TriPoint *l, const TriPoint *r, double orient) {
    const double dot = (l->x - p->x) * (r->x - p->x) + (l->y - p->y) * (r->y - p->y);
    return dot / orient;
  };

  for (size_t rounds = 0;; ++rounds) {
    if (rounds > limit)
      throw MathError(kDegenerate);
    L = base->org;
    R = base->dest;

    // Left candidate: next counter-clockwise around L after the base.
    TriEdge *lcand = Next(base, L);
    TriPoint *lp = Other(lcand, L);
    double lo = Orient(L, R, lp);
    const bool lvalid = lo > 0;
    double lcot = 0;
    if (lvalid) {
      lcot = cotangent(lp, L, R, lo);
      for (;;) {
        TriEdge *next = Next(lcand, L);
        TriPoint *q = Other(next, L);
        const double qo = Orient(L, R, q);
        if (!(qo > 0))
          break;
        const double qcot = cotangent(q, L, R, qo);
        if (qcot > lcot)
          break;
        DeleteEdge(lcand);
        lcand = next;
        lp = q;
        lcot = qcot;
      }
    }

    // Right candidate: previous around R, turning the other way.
    TriEdge *rcand = Prev(base, R);
    TriPoint *rp = Other(rcand, R);
    double ro = Orient(L, R, rp);
    const bool rvalid = ro > 0;
    double rcot = 0;
    if (rvalid) {
      rcot = cotangent(rp, L, R, ro);
      for (;;) {
        TriEdge *next = Prev(rcand, R);
        TriPoint *q = Other(next, R);
        const double qo = Orient(L, R, q);
        if (!(qo > 0))
          break;
        const double qcot = cotangent(q, L, R, qo);
        if (qcot > rcot)
          break;
        DeleteEdge(rcand);
        rcand = next;
        rp = q;
        rcot = qcot;
      }
    }

    if (!lvalid && !rvalid)
      return tangent;
    if (!lvalid || (rvalid && rcot < lcot))
      base = Join(base, L, rcand, rp, 0);
    else
      base = Join(lcand, lp, base, R, 0);
  }
}
