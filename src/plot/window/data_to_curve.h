#pragma once
// The collector that turns data read from a file into curves of one diagram: new curves (at
// most a number) or the data of an existing curve.

#include "base/array/dset_views.h"

#include <cstdint>

class Diagram;
class PlotWindow;

class DataToCurve : public d3DSet {
public:
  Diagram *target = nullptr;
  int32_t required = 0;     // 0 free; 2 or 3 once fixed
  int32_t targetCurve = -1; // -n: at most n new curves; >= 0: that curve's data replaced
  int32_t made = 0;

  // 2 for a 2-D target, 3 for a 3-D or top-view one; without a target -required.
  int Dimension() const;
  // The collected arrays as a curve (legend and free text when not null); null or the error.
  const char *TakeCurve(const char *legend, const char *text);
};

// The collected arrays as one curve in a diagram of their dimension: the collector's target, else
// a new diagram of the plot (curves_from_file.cpp). Null or the error.
const char *TakeAsCurve(PlotWindow &plot, DataToCurve &c, const char *legend);
