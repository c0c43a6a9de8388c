#pragma once
// The part of a curve's data that the axes show, thinned to the diagram's point limit. Grids
// keep one extra line beyond each axis limit, moved onto the limit with its values interpolated,
// so a surface ends exactly at the edge of the data area. The range record lets companion
// arrays (error channels, colour arrays, data indices) be cut alike and maps visible indices
// back to data indices.

#include "base/array/arry.h"

#include <cstdint>

// What a cut kept of one coordinate array. f belongs to the first kept point, g to the last:
// the share of the limit's neighbour in the interpolated edge value (0 when the limit falls on
// a data point or the cut did not interpolate).
struct AxisClip {
  uint32_t start = 0;
  uint32_t count = 0;
  uint32_t step = 1;
  double f = 0;
  double g = 0;

  bool IsIdentity() const { return start == 0 && step == 1 && f == 0 && g == 0; }
};

// Mode bits of CurveDataRange.
enum : uint32_t {
  RangeIndex0 = 1, // index array 0 in use
  RangeIndex1 = 2,
  RangeCut0 = 4, // dimension 0 cut or thinned
  RangeCut1 = 8,
};

struct CurveDataRange {
  Arry index[2];    // 32-bit data indices per grid dimension (empty unless asked for)
  AxisClip clip[2]; // dimension 0 = X, 1 = Y
  uint32_t mode = 0;

  // Applies the clips to a grid Z (already made on X and Y by ClipAxisArray) or takes the whole
  // point list, thins to maxPoints (0: no limit) and cuts the index arrays whose bits the caller
  // set (an empty one becomes the ramp of data indices).
  void Build(Arry &X, Arry &Y, Arry &Z, int32_t maxPoints);
  // Cuts a companion array as the data: 2-D per dimension, 1-D along dimension d (above 1
  // counts as 0).
  void ApplyToChannel(int d, Arry &array) const;
  // Grids: drops the interpolated first and last lines (arrays and Z); false when a dimension
  // keeps fewer than 2 points.
  bool CutPartialEdges(Arry &X, Arry &Y, Arry &Z) const;
  // The same change in the clips and the index arrays.
  bool DropEdgeCells();
  // The data index of visible index i of dimension d.
  int64_t DataIndex(int d, int64_t i) const;
  // Replaces the visible indices of a found point by data indices and stores them in place of
  // clip[0].start and clip[0].count (where the hit test reads them).
  void MapFoundIndex(int64_t i, int64_t j);
};

// Cuts a 1-D coordinate array (the caller's working copy, in axis fractions) to
// [low, high]. spanMode: the span of the points inside; otherwise (monotonic data) one more
// point on each side, moved onto the limit. The number of points kept, 0 when none.
uint32_t ClipAxisArray(Arry &array, double low, double high, AxisClip &clip, bool spanMode);
// The clip's cut on a companion 1-D array, edge values interpolated; makeUnique copies shared
// data first so the curve's own data stay unchanged.
void ApplyAxisClip(Arry &array, const AxisClip &clip, bool makeUnique);
// The X and Y cuts on a 2-D grid (x first), edge lines interpolated.
void ApplyGridClip(Arry &grid, const AxisClip *clips, bool makeUnique);
// Interpolates the first and last line of dimension d after its cut.
void InterpolateGridEdges(int d, Arry &grid, const AxisClip &clip, bool makeUnique);
// Cuts an index array to (start, count, step); an empty one becomes the ramp start,
// start + step, ... of count entries.
void ApplyRangeToArray(Arry &index, const AxisClip &clip);
// Thins count arrays (X, Y, Z) to at most maxPoints points by keeping every step-th element
// (a grid per dimension) and updates the range's clips. The step (of the longer grid
// dimension); 1 when nothing was thinned.
int32_t ThinOutPoints(Arry *const *arrays, int count, CurveDataRange *range, int32_t maxPoints);
