// What a diagram shows of a curve's data: coordinates in 2-D and 3-D diagrams, sections through
// grids, and data ranges for the axis scaling.

#include "diagram/curve.h"

#include "diagram/array_values.h"
#include "diagram/axis/axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool HasData(const Arry *a) { return a && a->Dims() && a->Count() > 0; }

// out := a compact double copy of a; false when there is nothing.
bool CopyOut(Arry &out, const Arry *a) {
  if (!HasData(a))
    return false;
  out = Arry(*a, ArrDouble, 0);
  return true;
}

// out := a shared view of a.
bool ViewOut(Arry &out, const Arry *a) {
  if (!HasData(a))
    return false;
  out = Arry(*a, a->Type(), Arry::CopyShare);
  return true;
}

// Node k along dimension `nodes` of a 2-D grid of n0 x n1 doubles: the values along the other
// dimension.
void GridRow(double *dst, const double *z, uint32_t n0, uint32_t n1, int nodes, uint32_t k) {
  // In a 2 x 3 grid, node 1 along dimension 1 picks elements 1 and 4, while node 1 along dimension
  // 0 is the run 3, 4, 5. Offsets are 64-bit because the product can exceed 32 bits.
  if (nodes == 1) {
    for (uint32_t i = 0; i < n0; ++i)
      dst[i] = z[static_cast<uint64_t>(i) * n1 + k];
  } else {
    std::copy(z + static_cast<uint64_t>(k) * n1, z + static_cast<uint64_t>(k + 1) * n1, dst);
  }
}

// The values shaped as an n x 1 grid (1 x n when swapped).
bool AsColumnGrid(Arry &out, const Arry *a, bool swapped) {
  if (!CopyOut(out, a))
    return false;
  const uint32_t n = out.Count();
  const uint32_t counts[2] = {swapped ? 1u : n, swapped ? n : 1u};
  out.Redim(2, counts);
  return true;
}

// Smallest and largest values (NaN skipped), and the largest positive one when asked.
void ScanExtent(const DoubleValues &v, bool positive, double &lo, double &hi, double &hiPositive) {
  const uint32_t n = v.Count();
  // lo and hi arrive holding the extent so far, so successive calls merge their ranges. The caller
  // starts them at plus and minus infinity.
  double l = lo, h = hi;
  if (const double *p = v.Contiguous()) {
    for (uint32_t k = 0; k < n; ++k) {
      const double x = p[k];
      // Only NaN differs from itself.
      if (x != x)
        continue;
      l = std::min(l, x);
      h = std::max(h, x);
    }
  } else {
    for (uint32_t k = 0; k < n; ++k) {
      const double x = v[k];
      if (x != x)
        continue;
      l = std::min(l, x);
      h = std::max(h, x);
    }
  }
  lo = l;
  hi = h;
  if (positive)
    for (uint32_t k = 0; k < n; ++k)
      if (v[k] > 0)
        hiPositive = std::max(hiPositive, v[k]);
}

} // namespace

// A mode from 0 up is a node index, clamped to the last node: mode 7 with 5 coordinates reads
// c[4]. Mode -3 reads the node of currentSection, and -2 takes sectionPos as a fraction of the
// range, so 0.25 over 0 to 10 gives 2.5. In other modes sectionPos already is the coordinate.
double Curve::SectionCoordinate(const Arry &coords, int32_t mode) {
  DoubleValues c(coords);
  const uint32_t n = c.Count();
  if (n == 0)
    return sectionPos;
  const uint32_t d = n - 1;
  if (mode >= 0)
    return c[std::min<uint32_t>(static_cast<uint32_t>(mode), d)];
  if (mode == -3)
    return c[std::min<uint32_t>(static_cast<uint32_t>(std::max(currentSection, 0)), d)];
  if (mode == -2) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (uint32_t i = 0; i < n; ++i)
      if (!std::isnan(c[i])) {
        lo = std::min(lo, c[i]);
        hi = std::max(hi, c[i]);
      }
    // Without a single number lo stays above hi, and the bare position is returned.
    return lo <= hi ? lo + (hi - lo) * sectionPos : sectionPos;
  }
  return sectionPos;
}

double Curve::SectionPosition() {
  const Arry *coords = Arrays()[swap ? 0 : 1];
  if (!HasData(coords))
    return sectionPos;
  return SectionCoordinate(*coords, sectionMode);
}

// A rank 1 array has nothing to cut and is copied whole. A grid yields one line of values, taken
// directly at a node for modes from 0 up and for -3, otherwise interpolated linearly between the
// two nodes around the section coordinate.
bool Curve::Section(Arry &out, const Arry &z) {
  if (z.Rank() == 1)
    return CopyOut(out, &z);
  if (z.Rank() != 2)
    return false;
  uint32_t count = 0;
  Arry grid;
  const double *v = DoubleCopy(grid, z, count);
  if (!v)
    return false;
  const uint32_t n0 = grid.DimSize(0), n1 = grid.DimSize(1);
  // The cut runs along X at a node along Y, or the other way round when swapped.
  const int nodes = swap ? 0 : 1;
  const uint32_t n = nodes ? n1 : n0, along = nodes ? n0 : n1;
  const uint32_t d = n - 1;
  double *dst = NewDoubles(out, along);
  if (sectionMode >= 0) {
    GridRow(dst, v, n0, n1, nodes, std::min<uint32_t>(static_cast<uint32_t>(sectionMode), d));
    return true;
  }
  if (sectionMode == -3) {
    GridRow(dst, v, n0, n1, nodes,
            std::min<uint32_t>(static_cast<uint32_t>(std::max(currentSection, 0)), d));
    return true;
  }
  const Arry *coords = Arrays()[nodes];
  // Stays 0, the first node, when the coordinates are missing or not one-dimensional.
  double f = 0;
  if (HasData(coords) && coords->Rank() == 1) {
    Arry query(ArrDouble, 1u), index;
    *reinterpret_cast<double *>(query.FirstElementPtr()) = SectionCoordinate(*coords, sectionMode);
    Arry::CreateIndexed(index, 4, *coords, query);
    f = DoubleValues(index)[0];
  }
  // Written as a negation so that NaN also falls back to the first node.
  if (!(f > 0)) {
    GridRow(dst, v, n0, n1, nodes, 0);
    return true;
  }
  const double l = std::floor(f);
  // Past this test row + 1 is at most d, so the blend below never reads beyond the grid.
  if (l >= d) {
    GridRow(dst, v, n0, n1, nodes, d);
    return true;
  }
  const auto row = static_cast<uint32_t>(l);
  GridRow(dst, v, n0, n1, nodes, row);
  // An index of 2.25 mixes 0.75 of node 2 with 0.25 of node 3; a whole index skips the second
  // read.
  const double w = f - l;
  if (w > 0) {
    Arry nextRow;
    double *b = NewDoubles(nextRow, along);
    GridRow(b, v, n0, n1, nodes, row + 1);
    for (uint32_t i = 0; i < along; ++i)
      dst[i] = (1 - w) * dst[i] + w * b[i];
  }
  return true;
}

int32_t Curve::SectionOrientation() const {
  return (kind == 2 && sectionMode == -2) ? (swap ? 0 : 1) : -1;
}

// Sections are stepped from the last to the first: with 5 of them currentSection starts at 4, and
// NextSection returns true four times before it stops at 0. Any other setup gets a single pass at
// 0.
void Curve::StartSections(int dim) {
  const uint32_t n = SectionCount();
  currentSection =
      (dim == 2 && kind == 3 && sectionMode == -3 && n > 0) ? static_cast<int32_t>(n - 1) : 0;
}

bool Curve::NextSection() {
  if (currentSection <= 0)
    return false;
  --currentSection;
  return true;
}

void Curve::SetSection(int32_t mode, double position) {
  sectionMode = mode;
  sectionPos = position;
}

// -1 toggles, 0 and 1 set, and other values change nothing. The returned former state can be
// passed back to restore it.
int16_t Curve::SetSwap(int32_t value) {
  const int16_t old = swap;
  if (value == -1)
    swap = swap ? 0 : 1;
  else if (value == 0 || value == 1)
    swap = static_cast<int16_t>(value);
  return old;
}

bool Curve::GetCoordinates2D(Arry &out, int i) {
  const Arry *const *a = Arrays();
  if (kind == 2) {
    if (i > 2 || i < 0)
      return false;
    return CopyOut(out, a[MapCoordinate(i)]);
  }
  if (kind == 3) {
    if (i == 0)
      return CopyOut(out, a[swap ? 1 : 0]);
    return HasData(a[2]) && Section(out, *a[2]);
  }
  return false;
}

bool Curve::GetCoordinates3D(Arry &out, int i) const {
  const Arry *const *a = Arrays();
  if (kind == 3) {
    if (i > 2 || i < 0)
      return false;
    if (!CopyOut(out, a[MapCoordinate(i)]))
      return false;
    // Only a grid is turned; coordinates of rank 1 have no second dimension to exchange.
    if (i == 2 && swap && out.Rank() == 2)
      out.Transpose();
    return true;
  }
  if (kind == 2) {
    if (i == 2)
      return AsColumnGrid(out, a[1], swap != 0);
    if (i < 0 || i > 2)
      return false;
    if (MapCoordinate(i) == 0)
      return CopyOut(out, a[0]);
    // A flat curve lies at one depth, so this coordinate is a single number.
    double *v = NewDoubles(out, 1);
    *v = sectionMode == -2 ? depthPosition : sectionPos;
    return true;
  }
  return false;
}

bool Curve::GetCoordinates(Arry &out, int i, int dim) {
  return dim == 3 ? GetCoordinates3D(out, i) : GetCoordinates2D(out, i);
}

// Like GetCoordinates, but hands out shared views where the stored order will do, which spares
// copying large grids just to scan them.
bool Curve::GetCoordinatesForRange(Arry &out, int i, int dim, bool allowIndexSection) {
  const Arry *const *a = Arrays();
  if (dim == kind) {
    if (i == 2 && swap && HasData(a[2]) && a[2]->Rank() == 2)
      return GetCoordinates3D(out, i);
    if (i > 2 || i < 0)
      return false;
    return ViewOut(out, a[MapCoordinate(i)]);
  }
  if (kind == 3 && dim == 2) {
    if (i == 0)
      return ViewOut(out, a[swap ? 1 : 0]);
    // The whole grid stands in for the section, so the range covers each node the section can step
    // to.
    if (sectionMode == -3 && allowIndexSection)
      return ViewOut(out, a[2]);
    return HasData(a[2]) && Section(out, *a[2]);
  }
  if (kind == 2 && dim == 3) {
    if (i >= 0 && i < 2 && MapCoordinate(i) == 0)
      return ViewOut(out, a[0]);
    return GetCoordinates3D(out, i);
  }
  return false;
}

// Writes the largest value to out[0] and the smallest to out[1], as base 10 logarithms when bit i
// of logMask is set. Returns false, with out untouched, when there are no coordinates or only NaN.
bool Curve::DataRange(int i, int dim, double *out, bool withErrors, uint32_t logMask) {
  // This coordinate comes from depthPosition and not from the data, so it has no range to offer.
  if (dim == 3 && kind == 2 && sectionMode == -2 && i >= 0 && i < 2 && MapCoordinate(i) == 1)
    return false;
  Arry values;
  if (!GetCoordinatesForRange(values, i, dim, true))
    return false;
  const bool logged = (logMask >> i) & 1;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo, hiPositive = -lo;
  auto take = [&](const Arry &a) {
    DoubleValues v(a);
    ScanExtent(v, logged, lo, hi, hiPositive);
  };
  take(values);
  if (!(lo <= hi))
    return false; // nothing but NaN
  if (withErrors)
    for (int side = 0; side < 2; ++side)
      if (HasErrors(2 * i + side, dim)) {
        // Each side starts from the plain values again, so the minus errors do not leak into the
        // plus pass.
        Arry extended(values, ArrDouble, 0);
        ApplyErrorExtent(i, side == 1, extended, dim);
        take(extended);
      }
  if (logged) {
    if (!LogInPlace(lo, 1)) {
      out[0] = out[1] = -308;
      return true;
    }
    // Uses the largest positive value found in the scans, errors included: 1000 gives 3.
    hi = hiPositive > 0 ? std::log10(hiPositive) : lo - 1;
  }
  out[0] = hi;
  out[1] = lo;
  return true;
}
