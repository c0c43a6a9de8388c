#pragma once
// The geometry and shading steps of 3-D curve painting that do not need a window: lamps and the
// lighting of a cell, the cut of a cell at the data box's floor and ceiling, the facing of a
// projected cell and the split of a folded one.

#include <cstdint>

struct Lamp;

// A lamp of the diagram ready for shading: channel factors (channel / 255 x the lighting
// share), the unit direction towards it and whether it shines.
struct LampLight {
  double factor[3] = {0, 0, 0};
  double direction[3] = {0, 0, 1};
  bool on = false;

  // share: the curve's lighting share as a fraction (percent / 100).
  void Init(const Lamp &record, double share = 1);
};

// Channel factors (red, green, blue; at most 1) of a cell with page slopes sx, sy: ambient
// 1 - share plus each lamp's factors times the cosine of its angle to the cell; a cell turned
// away counts as turned towards it when orientation is ignored, else as dark.
void LightFactors(const LampLight *lamps, int count, double share, bool ignoreOrientation,
                  double sx, double sy, double out[3]);

// A corner in axis fractions.
struct Corner3D {
  double x, y, z;
};
inline constexpr int kMaxCellCorners = 8;

// Cuts the polygon (count corners) at z = 0 and z = 1; the corners kept and those made at the
// crossings go to out (at most 8 for a quadrilateral). The number written.
int ClipToFloorAndCeiling(const Corner3D *in, int count, Corner3D *out);

// Twice the signed area of a page polygon (x, y pairs): positive counter-clockwise.
double SignedArea(const double *xy, int count);

// A folded quadrilateral (page corners q, x, y pairs) whose opposite edges cross: the crossing
// point and the two triangles (x, y pairs) on either side of it, each keeping the corner order
// of the quadrilateral. False when no pair of opposite edges crosses.
bool SplitFoldedCell(const double *q, double *first, double *second);
