// Reads a container from the input and every diagram, curve, template, plot-settings and array
// object in it through the diagram record readers (all parts, data from the file and from the
// application), then scales, lays out and writes what was read. Any crash, hang or runaway
// allocation is a finding.

#include "base/datafile/xdf_mem_file.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/diagram_records.h"
#include "diagram/plot_settings.h"

#include <cstdint>

namespace {

void Exercise(Diagram &d) {
  d.AutoScaleAll(1);
  d.UpdateAxisGeometry();
  double range[2];
  for (int32_t i = 0; i < d.curveCount && i < 64; ++i)
    if (Curve *c = d.GetCurve(i))
      for (int k = 0; k < d.Dims(); ++k)
        c->DataRange(k, d.Dims(), range, true, d.LogAxisBits(c));
  XtdMemFile out;
  if (out.CreateImage(0, "Kopie"))
    return;
  out.WriteDiagram(d, DiagKindPlot, "x");
  out.Close(true);
}

void ReadEntry(XtdMemFile &f, uint32_t index) {
  const uint16_t type = f.EntryType(index);
  const int32_t ordinal = f.EntryOrdinal(static_cast<int32_t>(index), type);
  if (ordinal < 0)
    return;
  char text[80];
  switch (type) {
  case XDF_DIAGRAM: {
    Diagram d;
    if (!f.ReadDiagram(ordinal, d, 255, text, false))
      Exercise(d);
    Diagram partial;
    f.ReadDiagram(ordinal, partial, 133, text, true);
    break;
  }
  case XDF_CURVE:
  case XDF_CURVE_TEMPLATE: {
    Curve c(2);
    f.ReadCurve(ordinal, c, text, type == XDF_CURVE_TEMPLATE, false);
    break;
  }
  case XDF_PLOT: {
    PlotSettings s;
    uint16_t diagrams[2] = {};
    f.ReadPlotSettings(ordinal, s, diagrams);
    break;
  }
  case XDF_ARRAY:
  case XDF_DATASET:
  case XDF_APP_DATASET: {
    CurveArrays arrays;
    f.ReadArrayAsCurveData(ordinal, type, arrays, text);
    Curve c(2);
    f.ReadArrayIntoCurve(ordinal, type, c, text);
    break;
  }
  default:
    break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  XtdMemFile f;
  if (f.OpenImage(data, size))
    return 0;
  const uint32_t last = f.LastEntry();
  for (uint32_t i = 0; i <= last && i < 256; ++i) {
    if (f.EntryType(i) == XDF_FREE)
      break;
    ReadEntry(f, i);
  }
  f.Close(false);
  return 0;
}
