#pragma once
// The default placement of a diagram on the page of a window: margins for the axis labels from
// the page's device scale, a text height (0: chosen from the scale) and the reductions of flags
// (bit 0 bottom and bit 1 left margin without label room, bits 2 and 3 full height and width).

class DiagWindow;
class Diagram;

void DefaultDiagramLayout(DiagWindow &window, Diagram &diagram, double textHeight, unsigned flags);
