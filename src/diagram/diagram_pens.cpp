// The frame and grid pens of a diagram, through its drawing services (its own file: the
// services' bodies live with the drawing layer).

#include "diagram/diagram.h"

void Diagram::SelectFramePen() {
  SetPenColor(frameColour);
  SetLineWidth(framePenWidth);
}

void Diagram::SelectGridPen() {
  SetPenColor(gridColour);
  SetLineWidth(gridPenWidth);
}
