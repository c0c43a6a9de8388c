// Placing an axis from the diagram's frame rather than from its neighbouring axes: the axis of
// a colour reference bar stands beside the data area, where no axis group reaches.

#include "diagram/axis/axis.h"

#include "diagram/diagram.h"

namespace {

constexpr double kHalfPi = 1.570796326794;

} // namespace

void Axis::Place3D(double dy) {
  // Direction 0 runs along the data width, direction 1 along the depth of an oblique view;
  // other diagrams have no depth, so pos1 moves nothing there.
  const Diagram *d = diagram;
  gridExtent[0] = d ? d->width : 0;
  gridAngle[0] = 0;
  const bool oblique = d && d->type == Diag3D;
  gridExtent[1] = oblique ? d->depthLength : 0;
  gridAngle[1] = oblique ? d->pageAngle : kHalfPi;
  PlaceAlongDir0();
  PlaceAlongDir1();
  UpdateSide();
  originY += dy;
}
