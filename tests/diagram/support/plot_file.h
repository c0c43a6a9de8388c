#pragma once
// A plot-like container built through the record writers: plot settings, a 2-D diagram with two
// axis groups, two curves (extra arrays, a contour and a data-label record) and a template, and
// a 3-D diagram with a grid curve. Used by the record tests and for the fuzz seeds.

#include "base/array/arry.h"
#include "base/datafile/xdf_mem_file.h"
#include "diagram/axis/axis_group.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"

#include <cstring>
#include <memory>
#include <vector>

namespace plotfile {

inline Arry *Values(std::initializer_list<double> values) {
  auto *a = new Arry(ArrDouble, static_cast<uint32_t>(values.size()));
  auto *p = reinterpret_cast<double *>(a->FirstElementPtr());
  for (double v : values)
    *p++ = v;
  return a;
}

inline Arry *Grid(uint32_t n0, uint32_t n1) {
  const uint32_t counts[2] = {n0, n1};
  auto *a = new Arry(ArrDouble, 2, counts);
  a->FillLinear(1, n0 * n1);
  return a;
}

inline void AddAxes(Diagram &d, int groupCount) {
  for (int g = 0; g < groupCount; ++g)
    for (int k = 0; k < d.Dims(); ++k) {
      AxisSpecRange spec;
      spec.Init(k, g);
      if (g > 0)
        spec.link = k + 1;
      d.AddAxisCopy(spec);
    }
}

// The 2-D diagram of the plot.
inline std::unique_ptr<Diagram> MakeDiagram2D() {
  auto d = std::make_unique<Diagram>(2);
  std::strcpy(d->title, "Messung \\b1");
  std::strcpy(d->caption, "Zeit / s");
  d->legendShown = 1;
  AddAxes(*d, 2);
  Curve *a =
      d->AddCurveFromArrays(Values({0, 1, 2, 3}), Values({1, 4, 9, 16}), nullptr, 1, true, false);
  a->SetLegendText("Quadrate", 0);
  a->SetSymbol(7, 120);
  a->errorMode = 0;
  a->SetChannelArray(3, Values({0.5, 0.5, 1, 1}), true);
  a->SetChannelArray(1, Values({0.1, 0.2, 0.3, 0.4}), true);
  a->channels[2].mode = ChannelAbsolute;
  a->channels[2].value = 0.25;
  DataLabelSettings labels;
  labels.interval = 2;
  a->SetDataLabels(labels);
  Curve *b = d->AddCurveFromArrays(Values({0, 2, 4}), Values({5, 3, 1}), nullptr, 2, true, false);
  b->SetText(0, 0.3, 0.4, "Freitext");
  b->color = 3;
  Curve *t = Curve::CopyBlock(*a).release();
  t->SetSymbol(5, 80);
  d->SetCurveTemplate(t);
  d->AutoScaleAll(1);
  return d;
}

// The 3-D diagram with a grid curve and its contour record.
inline std::unique_ptr<Diagram> MakeDiagram3D() {
  auto d = std::make_unique<Diagram>(3);
  AddAxes(*d, 1);
  Curve *g = d->AddCurveFromArrays(Values({0, 1, 2}), Values({0, 1}), Grid(3, 2), 1, true, false);
  g->SetContourDefaults(1);
  d->AutoScaleAll(1);
  return d;
}

// Writes the plot into an owned memory image and returns its bytes.
inline std::vector<unsigned char> Write(const Diagram &first, const Diagram &second,
                                        const PlotSettings &settings) {
  XtdMemFile f;
  f.CreateImage(0x506C6F00, "Plot");
  f.WritePlotSettings(settings, 2, kPlotFileKind);
  f.WriteDiagram(first, DiagKindPlot, "Diagramm 1");
  f.WriteDiagram(second, DiagKindPlot, "Diagramm 2");
  f.Close(true);
  return {f.Image(), f.Image() + f.Size()};
}

inline std::vector<unsigned char> MakePlot() {
  PlotSettings settings;
  std::strcpy(settings.comment, "Kommentar");
  settings.paperColor = 0xF0F0F0;
  return Write(*MakeDiagram2D(), *MakeDiagram3D(), settings);
}

} // namespace plotfile
