#pragma once
// Walking the edge rings of the triangulation: an edge seen from one of its
// end points, its far end and its neighbours counter-clockwise around that point.

#include "base/compute/delaunay.h"

namespace tri {

inline TriPoint *Other(const TriEdge *e, const TriPoint *p) {
  return e->org == p ? e->dest : e->org;
}
inline TriEdge *Next(const TriEdge *e, const TriPoint *p) {
  return e->org == p ? e->onext : e->dnext;
}
inline TriEdge *Prev(const TriEdge *e, const TriPoint *p) {
  return e->org == p ? e->oprev : e->dprev;
}
inline TriEdge *&NextRef(TriEdge *e, const TriPoint *p) {
  return e->org == p ? e->onext : e->dnext;
}
inline TriEdge *&PrevRef(TriEdge *e, const TriPoint *p) {
  return e->org == p ? e->oprev : e->dprev;
}

// (b - a) x (c - a): positive when c lies left of the line a -> b.
inline double Orient(const TriPoint *a, const TriPoint *b, const TriPoint *c) {
  return (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
}

} // namespace tri
