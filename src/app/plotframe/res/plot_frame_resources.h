#pragma once
// The plot frame's icon (resource 22): a small diagram with axes and a curve.

void RegisterPlotFrameResources();
