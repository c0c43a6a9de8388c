/*
 * Cuts curve coordinates to the 0 to 1 span of the axes, thins them and records what was kept.
 * Diagram::VisibleCurveData fetches the arrays; for a grid it turns X and Y into fractions, clips
 * both and lets CurveDataRange::Build cut Z alike, thin all three and settle the index arrays,
 * while point lists are thinned but not clipped. Clips, index arrays and mode bits form the shared
 * record, so Build must run before it is applied to companions. CutPartialEdges reads the edge
 * weights that DropEdgeCells zeroes, so it goes first; MapFoundIndex overwrites clip[0] and goes
 * last.
 */
#include "diagram/paint/visible_range.h"

#include "base/text/any_error.h"
#include "diagram/array_values.h"
#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>

namespace {

// Element access through the view's own steps (edges only: a handful of elements per line).
double &At1(Arry &a, uint32_t i) {
  // The element type is not checked here: the array must hold doubles, which PrepareForEdges
  // arranges before edges are blended.
  return *reinterpret_cast<double *>(a.FirstElementPtr() + i * a.Dim(0).ByteStep());
}

double &At2(Arry &a, uint32_t i, uint32_t j) {
  return *reinterpret_cast<double *>(a.FirstElementPtr() + i * a.Dim(0).ByteStep() +
                                     j * a.Dim(1).ByteStep());
}

int32_t IndexAt(const Arry &a, uint32_t i) {
  if (a.Type() != ArrInt && a.Type() != ArrLong)
    throw ArryError(8, &a, a.Type());
  return *reinterpret_cast<const int32_t *>(a.FirstElementPtr() + i * a.Dim(0).ByteStep());
}

// Interpolation writes into the array: a double copy of its own first (a companion may be of
// another type or share the curve's data).
void PrepareForEdges(Arry &a, bool makeUnique) {
  if (a.Type() != ArrDouble) {
    Arry copy(a, ArrDouble, 0);
    a = std::move(copy);
  } else if (makeUnique) {
    a.MakeUnique();
  }
}

// The start and step count in elements of the array as it stands now, so an array already cut must
// not be cut by the same clip again. A step of 0 is taken as 1.
void Cut(Arry &a, int d, const AxisClip &clip) {
  a.SubRangeDim(static_cast<int32_t>(clip.start), static_cast<int32_t>(clip.count),
                static_cast<int32_t>(std::max(clip.step, 1u)), d);
}

// a[i] = a[i] gathered through a 1-D index array along dimension d.
void GatherAlong(Arry &a, int d, const Arry &index) {
  const uint32_t m = index.Rank() == 1 ? index.Length() : 0;
  if (index.Rank() != 1)
    throw ArryError(2, &index, index.Rank());
  if (a.Rank() == 1) {
    DoubleValues v(a);
    Arry out;
    double *o = NewDoubles(out, m);
    for (uint32_t i = 0; i < m; ++i) {
      // A negative index turns into a huge unsigned number (-1 becomes 4294967295), so the single
      // comparison below catches both ends.
      const uint32_t k = static_cast<uint32_t>(IndexAt(index, i));
      if (k >= v.Count())
        throw ArryError(1, &a, static_cast<int32_t>(k));
      o[i] = v[k];
    }
    a = std::move(out);
    return;
  }
  const uint32_t n0 = a.DimSize(0), n1 = a.DimSize(1);
  const uint32_t counts[2] = {d == 0 ? m : n0, d == 1 ? m : n1};
  Arry out(ArrDouble, 2, counts);
  double *o = reinterpret_cast<double *>(out.Data());
  // Output in memory order: the last dimension runs fastest.
  for (uint32_t i = 0; i < counts[0]; ++i)
    for (uint32_t j = 0; j < counts[1]; ++j) {
      uint32_t si = i, sj = j;
      // k refers to the subscript of dimension d, so only that one is looked up: with d = 1 and
      // index {4, 2}, output column 0 reads source column 4.
      uint32_t &k = d == 0 ? si : sj;
      k = static_cast<uint32_t>(IndexAt(index, k));
      if (k >= (d == 0 ? n0 : n1))
        throw ArryError(1, &a, static_cast<int32_t>(k));
      *o++ = At2(a, si, sj);
    }
  a = std::move(out);
}

} // namespace

// ---- cutting coordinate arrays -----------------------------------------------------------------

uint32_t ClipAxisArray(Arry &array, double low, double high, AxisClip &clip, bool spanMode) {
  clip = AxisClip{};
  const uint32_t n = array.Rank() == 1 ? array.Length() : 0;
  if (n == 0)
    return 0;
  DoubleValues v(array);
  int64_t firstIn = -1, lastIn = -1, firstGeLow = -1, lastGeLow = -1, firstLeHigh = -1,
          lastLeHigh = -1;
  for (uint32_t i = 0; i < n; ++i) {
    const double x = v[i];
    // NaN fails both comparisons, so a missing value is never taken as an end of the range.
    const bool geLow = x >= low, leHigh = x <= high;
    if (geLow) {
      if (firstGeLow < 0)
        firstGeLow = i;
      lastGeLow = i;
    }
    if (leHigh) {
      if (firstLeHigh < 0)
        firstLeHigh = i;
      lastLeHigh = i;
    }
    if (geLow && leHigh) {
      if (firstIn < 0)
        firstIn = i;
      lastIn = i;
    }
  }
  if (spanMode) {
    if (firstIn < 0)
      return 0;
    clip.start = static_cast<uint32_t>(firstIn);
    // Points outside the limits stay if they lie between the first and last inside ones: 0.2, 1.4,
    // 0.6 keeps all three.
    clip.count = static_cast<uint32_t>(lastIn - firstIn + 1);
    Cut(array, 0, clip);
    return clip.count;
  }
  // Monotonic data: ascending unless values at or above low end before those at or below high.
  const bool descending = lastGeLow >= 0 && lastLeHigh >= 0 && lastGeLow < lastLeHigh;
  // In descending data the high limit comes first: for 1.5, 0.75, 0.25, -0.5 with limits 0 and 1,
  // i0 = 1 and i1 = 2, and the outer points move onto 1 and 0.
  const int64_t i0 = descending ? firstLeHigh : firstGeLow;
  const int64_t i1 = descending ? lastGeLow : lastLeHigh;
  // i1 = i0 - 1 when both limits fall between two neighbours: the extended ends still meet.
  if (i0 < 0 || i1 < 0)
    return 0;
  const double first = descending ? high : low, last = descending ? low : high;
  int64_t start = i0, end = i1;
  double f = 0, g = 0;
  if (i0 > 0 && v[static_cast<uint32_t>(i0)] != first) {
    // The weight is the way from the inner point to the limit as a share of the gap to the outer
    // point. For -0.5, 0.25, 0.75, 1.5 with limits 0 and 1, f = 0.25 / 0.75 = 1/3 and g = -0.25 /
    // -0.75 = 1/3, and the array becomes 0, 0.25, 0.75, 1.
    f = (v[static_cast<uint32_t>(i0)] - first) /
        (v[static_cast<uint32_t>(i0)] - v[static_cast<uint32_t>(i0 - 1)]);
    start = i0 - 1;
  }
  if (i1 < n - 1 && v[static_cast<uint32_t>(i1)] != last) {
    g = (v[static_cast<uint32_t>(i1)] - last) /
        (v[static_cast<uint32_t>(i1)] - v[static_cast<uint32_t>(i1 + 1)]);
    end = i1 + 1;
  }
  if (end < start)
    return 0;
  if (start != i0 || end != i1) {
    // The outer points are overwritten below, so shared data are detached first.
    array.MakeUnique();
    if (start != i0)
      At1(array, static_cast<uint32_t>(start)) = first;
    if (end != i1)
      At1(array, static_cast<uint32_t>(end)) = last;
  }
  clip.start = static_cast<uint32_t>(start);
  clip.count = static_cast<uint32_t>(end - start + 1);
  clip.f = f;
  clip.g = g;
  Cut(array, 0, clip);
  return clip.count;
}

// Expects a companion of the uncut length. Each edge becomes a blend of the outer value and its
// inner neighbour: 10 and 40 with f = 1/3 give 10 / 3 + 40 * 2 / 3 = 30. A single kept value has
// no neighbour and stays as it is.
void ApplyAxisClip(Arry &array, const AxisClip &clip, bool makeUnique) {
  if (array.Rank() != 1 || clip.count == 0)
    return;
  Cut(array, 0, clip);
  const uint32_t n = array.Length();
  if ((clip.f == 0 && clip.g == 0) || n < 2)
    return;
  PrepareForEdges(array, makeUnique);
  if (clip.f != 0)
    At1(array, 0) = clip.f * At1(array, 0) + (1 - clip.f) * At1(array, 1);
  if (clip.g != 0)
    At1(array, n - 1) = clip.g * At1(array, n - 1) + (1 - clip.g) * At1(array, n - 2);
}

void InterpolateGridEdges(int d, Arry &grid, const AxisClip &clip, bool makeUnique) {
  if (grid.Rank() != 2 || (clip.f == 0 && clip.g == 0))
    return;
  const uint32_t n = grid.DimSize(d), other = grid.DimSize(1 - d);
  if (n < 2)
    return;
  PrepareForEdges(grid, makeUnique);
  auto at = [&](uint32_t i, uint32_t k) -> double & {
    return d == 0 ? At2(grid, i, k) : At2(grid, k, i);
  };
  for (uint32_t k = 0; k < other; ++k) {
    if (clip.f != 0)
      at(0, k) = clip.f * at(0, k) + (1 - clip.f) * at(1, k);
    if (clip.g != 0)
      at(n - 1, k) = clip.g * at(n - 1, k) + (1 - clip.g) * at(n - 2, k);
  }
}

void ApplyGridClip(Arry &grid, const AxisClip *clips, bool makeUnique) {
  if (grid.Rank() != 2)
    return;
  // Both cuts come before either interpolation; the second pass then blends lines whose ends the
  // first has already moved, so a corner takes its value from four nodes.
  for (int d = 0; d < 2; ++d)
    if (clips[d].count > 0)
      Cut(grid, d, clips[d]);
  for (int d = 0; d < 2; ++d)
    InterpolateGridEdges(d, grid, clips[d], makeUnique);
}

// With start 3, step 2 and count 4 an empty index becomes 3, 5, 7, 9. An existing index is cut
// instead, so its own values survive; a count of 0 leaves it alone.
void ApplyRangeToArray(Arry &index, const AxisClip &clip) {
  if (index.Rank() == 1 && index.Length() > 0) {
    if (clip.count > 0)
      Cut(index, 0, clip);
    return;
  }
  if (clip.count == 0) {
    index = Arry();
    return;
  }
  Arry ramp(ArrInt, clip.count);
  int32_t *p = reinterpret_cast<int32_t *>(ramp.Data());
  for (uint32_t i = 0; i < clip.count; ++i)
    p[i] = static_cast<int32_t>(clip.start + static_cast<uint64_t>(i) * clip.step);
  index = std::move(ramp);
}

// ---- thinning ----------------------------------------------------------------------------------

int32_t ThinOutPoints(Arry *const *arrays, int count, CurveDataRange *range, int32_t maxPoints) {
  if (maxPoints <= 0 || count <= 0 || !arrays[0] || arrays[0]->Rank() < 1)
    return 1;
  const uint32_t max = static_cast<uint32_t>(maxPoints);
  // Elements 0, step, 2 * step and so on survive: 10 elements at step 4 leave 3. Element 0 stays,
  // so a clip's start needs no change.
  auto keep = [](uint32_t n, uint32_t step) { return n == 0 ? 0 : (n - 1) / step + 1; };
  if (count == 3 && arrays[1] && arrays[2] && arrays[2]->Rank() == 2) {
    const uint64_t nx = arrays[0]->DimSize(0), ny = arrays[1]->DimSize(0);
    if (nx * ny <= max)
      return 1;
    // For 100 x 50 nodes and a limit of 1000 this is the root of 4 + 1, rounded down to 2; both
    // steps then grow to 3, and 34 x 17 = 578 nodes remain.
    uint32_t g = static_cast<uint32_t>(std::sqrt(static_cast<double>((nx * ny - 1) / max + 1)));
    g = std::max(g, 1u);
    uint32_t gx = g, gy = g;
    // The rounded-down square root leaves too many points: the longer dimension's step and
    // then the other one grow by one while each still divides into at least one point.
    uint32_t &longer = nx <= ny ? gy : gx, &shorter = nx <= ny ? gx : gy;
    if ((nx / gx) * (ny / gy) != 0)
      ++longer;
    if ((nx / gx) * (ny / gy) != 0)
      ++shorter;
    const uint32_t steps[2] = {gx, gy};
    for (int d = 0; d < 2; ++d) {
      const uint32_t n = arrays[d]->DimSize(0);
      arrays[d]->SubRangeDim(0, static_cast<int32_t>(keep(n, steps[d])),
                             static_cast<int32_t>(steps[d]), 0);
      arrays[2]->SubRangeDim(0, static_cast<int32_t>(keep(arrays[2]->DimSize(d), steps[d])),
                             static_cast<int32_t>(steps[d]), d);
      if (range) {
        range->clip[d].count = keep(range->clip[d].count, steps[d]);
        range->clip[d].step *= steps[d];
      }
    }
    return static_cast<int32_t>(longer);
  }
  const uint32_t n = arrays[0]->DimSize(0);
  if (n <= max)
    return 1;
  // Rounded up so that the limit holds: 1000 points at a limit of 300 give step 4 and 250 points.
  const uint32_t step = (n - 1) / max + 1;
  for (int i = 0; i < count; ++i)
    if (arrays[i] && arrays[i]->Rank() >= 1 && arrays[i]->DimSize(0) > 0)
      arrays[i]->SubRangeDim(0, static_cast<int32_t>(keep(arrays[i]->DimSize(0), step)),
                             static_cast<int32_t>(step), 0);
  if (range)
    for (int d = 0; d < 2; ++d) {
      range->clip[d].count = keep(range->clip[d].count, step);
      range->clip[d].step *= step;
    }
  return static_cast<int32_t>(step);
}

// ---- the range record
// ----------------------------------------------------------------------------

void CurveDataRange::Build(Arry &X, Arry &Y, Arry &Z, int32_t maxPoints) {
  const bool grid = Z.Rank() == 2;
  if (grid) {
    ApplyGridClip(Z, clip, true);
  } else {
    clip[0] = AxisClip{};
    clip[0].count = Z.Count();
    clip[1] = clip[0];
  }
  if (maxPoints > 0) {
    Arry *arrays[3] = {&X, &Y, &Z};
    ThinOutPoints(arrays, 3, this, maxPoints);
  }
  const int dims = grid ? 2 : 1;
  for (int d = 0; d < dims; ++d) {
    // Runs after thinning, since the index arrays need the final step. A dimension with an index
    // array gets no cut bit here, and ApplyToChannel looks for the index first.
    if (mode & (RangeIndex0 << d))
      ApplyRangeToArray(index[d], clip[d]);
    else if (!clip[d].IsIdentity())
      mode |= RangeCut0 << d;
  }
  if (!grid) {
    clip[1] = clip[0];
    if (mode & RangeIndex0) {
      Arry copy(index[0], ArrInt, 0);
      index[1] = std::move(copy);
      mode |= RangeIndex1;
    }
    if (mode & RangeCut0)
      mode |= RangeCut1;
  }
}

void CurveDataRange::ApplyToChannel(int d, Arry &array) const {
  // The first argument selects the clip and index of the record, the second the array's dimension
  // they act on. Gathering through an index copies values and blends no edges.
  auto one = [&](int dim, int arrayDim) {
    if (mode & (RangeIndex0 << dim)) {
      GatherAlong(array, arrayDim, index[dim]);
    } else if (mode & (RangeCut0 << dim)) {
      Cut(array, arrayDim, clip[dim]);
      if (array.Rank() == 2)
        InterpolateGridEdges(arrayDim, array, clip[dim], true);
      else
        ApplyAxisClip(array, AxisClip{0, array.Length(), 1, clip[dim].f, clip[dim].g}, true);
    }
  };
  if (array.Rank() == 2) {
    one(0, 0);
    one(1, 1);
  } else if (array.Rank() == 1) {
    one(d > 1 ? 0 : d, 0);
  }
}

bool CurveDataRange::CutPartialEdges(Arry &X, Arry &Y, Arry &Z) const {
  if (Z.Rank() != 2)
    return true;
  Arry *coords[2] = {&X, &Y};
  for (int d = 0; d < 2; ++d) {
    // With 5 lines and both weights set, drop = 2, first = 1 and keep = 3. When dimension 1
    // returns false, dimension 0 may already have been cut.
    const int drop = (clip[d].f != 0) + (clip[d].g != 0);
    if (drop == 0)
      continue;
    const uint32_t n = coords[d]->Rank() == 1 ? coords[d]->Length() : 0;
    if (n < 2u + drop)
      return false;
    const int32_t first = clip[d].f != 0 ? 1 : 0, keep = static_cast<int32_t>(n) - drop;
    coords[d]->SubRangeDim(first, keep, 1, 0);
    Z.SubRangeDim(first, keep, 1, d);
  }
  return true;
}

bool CurveDataRange::DropEdgeCells() {
  for (int d = 0; d < 2; ++d) {
    AxisClip &c = clip[d];
    const uint32_t drop = (c.f != 0) + (c.g != 0);
    if (drop == 0)
      continue;
    if (c.count < 2 + drop)
      return false;
    const uint32_t first = c.f != 0 ? 1 : 0;
    // The length is compared with the old count, so the index has to be cut before count changes.
    if ((mode & (RangeIndex0 << d)) && index[d].Rank() == 1 && index[d].Length() == c.count)
      index[d].SubRangeDim(static_cast<int32_t>(first), static_cast<int32_t>(c.count - drop), 1, 0);
    // Kept lines are step data lines apart: start 4 at step 2 becomes 6. Zeroing the weights
    // afterwards makes a second call change nothing.
    c.start += first * c.step;
    c.count -= drop;
    c.f = c.g = 0;
  }
  return true;
}

int64_t CurveDataRange::DataIndex(int d, int64_t i) const {
  d = d > 1 ? 0 : d;
  // An index array takes precedence; positions outside it fall through. By the clip, start 5 and
  // step 2 turn position 3 into 11.
  if ((mode & (RangeIndex0 << d)) && index[d].Rank() == 1 && i >= 0 && i < index[d].Length())
    return IndexAt(index[d], static_cast<uint32_t>(i));
  if (mode & (RangeCut0 << d))
    return i * clip[d].step + clip[d].start;
  return i;
}

void CurveDataRange::MapFoundIndex(int64_t i, int64_t j) {
  int64_t found[2] = {i, j};
  for (int d = 0; d < 2; ++d) {
    const Arry &a = index[d];
    if (a.Count() == 0)
      continue;
    if (a.Rank() != 1)
      throw ArryError(2, &a, a.Rank());
    if (found[d] >= 0 && found[d] < a.Length())
      found[d] = IndexAt(a, static_cast<uint32_t>(found[d]));
  }
  // From here on clip[0] no longer describes a cut. Only index arrays translate; without one the
  // visible index is stored as it is, and a negative one wraps to a large unsigned number.
  clip[0].start = static_cast<uint32_t>(found[0]);
  clip[0].count = static_cast<uint32_t>(found[1]);
}

// ---- the diagram's view of a curve
// ---------------------------------------------------------------

uint32_t Diagram::VisibleCurveData(Curve &c, CurveDataRange &range, Arry *arrays) {
  const int dims = Dims();
  for (int i = 0; i < dims; ++i)
    if (!c.GetCoordinates(arrays[i], i, dims) || arrays[i].Count() == 0)
      return 0;
  const bool grid = dims == 3 && arrays[2].Rank() == 2;
  const uint32_t logBits = LogAxisBits(&c);
  auto toFractions = [&](int kind) {
    arrays[kind].MakeUnique(); // the curve's own data stay as they are
    DataToFractions(kind, &c, arrays[kind], static_cast<int32_t>(logBits));
  };
  if (!grid) {
    range.clip[0] = AxisClip{};
    range.clip[0].count = arrays[0].DimSize(0);
    range.clip[1] = range.clip[0];
    Arry *list[3] = {&arrays[0], &arrays[1], &arrays[2]};
    ThinOutPoints(list, dims, &range, maxPoints);
    if (range.mode & RangeIndex0)
      ApplyRangeToArray(range.index[0], range.clip[0]);
    for (int kind = 0; kind < dims; ++kind)
      toFractions(kind);
    return arrays[0].Count();
  }
  // A grid: NaN heights would spoil the edge interpolation; they lie far below every axis.
  Arry &Z = arrays[2];
  if (Z.Type() != ArrDouble) {
    Arry copy(Z, ArrDouble, 0);
    Z = std::move(copy);
  }
  Z.MakeUnique();
  for (uint32_t i = 0; i < Z.DimSize(0); ++i)
    for (uint32_t j = 0; j < Z.DimSize(1); ++j)
      if (std::isnan(At2(Z, i, j)))
        At2(Z, i, j) = -1e300;
  toFractions(0);
  toFractions(1);
  const bool span = c.lineMode3D == 0 || (options3D & 2) != 0;
  for (int d = 0; d < 2; ++d)
    if (arrays[d].Rank() != 1 || ClipAxisArray(arrays[d], 0, 1, range.clip[d], span) == 0)
      return 0;
  range.Build(arrays[0], arrays[1], Z, maxPoints);
  // Heights are converted only after Build, so the edge lines are blended in data values, not in
  // fractions.
  DataToFractions(2, &c, Z, static_cast<int32_t>(logBits));
  return arrays[0].Count();
}
