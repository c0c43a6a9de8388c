#pragma once
// The plain drawing steps of contours through the diagram's drawing services: a level's
// polylines at a plane's height, and the colour-stepped sub-cells of a projection plane. Pens,
// brushes, labels and colour coding are chosen by the caller.

#include "diagram/contour/contour_tracer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class Curve;
class Diagram;
class TickList;

// The visible grid of a curve in axis fractions: columns x, rows y, z[i * rows + j].
struct ContourGrid {
  std::vector<double> x, y, z;
};

// Each polyline of at least 2 points, placed at height z (a fraction of the Z axis) with the
// diagram's projection: filled as one polygon of all its points (outline corners included) when
// areas, and drawn as a line from its first contour point to its end when lines.
void DrawContourPolylines(Diagram &diagram, const std::deque<ContourPolyline> &polylines, double z,
                          bool areas, bool lines);

// The colour-stepped areas of a projection plane at height planeZ: the sub-cells of the grid
// (ForEachContourSubCell) as filled quadrilaterals. colourOf gives a sub-cell's brush colour
// from its value (pen and brush); -5 keeps the current ones. A null colourOf keeps them for all.
void FillContourPlane(Diagram &diagram, const std::vector<double> &x, const std::vector<double> &y,
                      const std::vector<double> &z, double planeZ,
                      const std::vector<double> &levelFractions,
                      const std::function<int32_t(double)> &colourOf);
