// Opening a plot file that holds one 1 M-point line curve in a plot window and painting it once
// into a 1600 x 1200 memory bitmap, against the reference of reading the same two arrays as a
// data set from an xdf data file plus the paint of BM_DiagramLineCurve (a bare diagram with the
// same curve through Diagram::Paint on the same bitmap), timed in the same process. Offscreen Qt
// platform unless QT_QPA_PLATFORM says otherwise; one thread.

#include "base/array/dset_views.h"
#include "base/datafile/xdf_file.h"
#include "bench_timing.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/application.h"
#include "platform/dc.h"
#include "plot/window/plot_window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

using namespace platform;

constexpr int kW = 1600, kH = 1200;
constexpr uint32_t kPoints = 1000000;

// A 2-D diagram with axes and one line curve over x, y (owned by the curve).
Diagram *CurveDiagram(Arry *x, Arry *y) {
  auto *d = new Diagram(Diag2D);
  for (int k = 0; k < 2; ++k) {
    AxisSpecRange spec;
    spec.Init(k, 0);
    d->AddAxisCopy(spec);
  }
  Curve *c = d->AddCurveFromArrays(x, y, nullptr, 1, true, false);
  c->symbol = 0;
  c->pattern = 0;
  c->density = 10;
  d->maxPoints = 0;
  d->AutoScaleAll(1);
  return d;
}

void DampedWave(Arry &x, Arry &y) {
  auto *px = reinterpret_cast<double *>(x.FirstElementPtr());
  auto *py = reinterpret_cast<double *>(y.FirstElementPtr());
  for (uint32_t i = 0; i < kPoints; ++i) {
    px[i] = static_cast<double>(i) / (kPoints - 1);
    py[i] = std::sin(40 * px[i]) * std::exp(-px[i]);
  }
}

std::string TempName(const char *pattern) {
  std::string name = pattern;
  const int fd = mkstemps(name.data(), 4);
  if (fd >= 0)
    close(fd);
  std::remove(name.c_str()); // the container is created anew under the unique name
  return name;
}

bool Paint(DiagWindow &w, MemoryDC &dc, Diagram &d) {
  w.SetOutputDC(&dc);
  w.MapPage({0, 0, kW, kH});
  const DrawError &e = d.Paint(&w, 0, 0);
  w.ReleaseObjects();
  w.SetOutputDC(nullptr);
  return e.severity < DrawErrFailure;
}

void BM_PlotFileOpenAndPaint(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!Application::Current())
    new Application("OrvalisBench");
  auto *x = new Arry(ArrDouble, kPoints), *y = new Arry(ArrDouble, kPoints);
  DampedWave(*x, *y);
  const std::string plotName = TempName("/tmp/orv_bench_plot_XXXXXX.qgm");
  const std::string dataName = TempName("/tmp/orv_bench_data_XXXXXX.xdf");
  {
    PlotWindow source(nullptr, "Bench");
    source.AddDiagram(CurveDiagram(x, y), 1, nullptr, -1);
    XtdDataFile f;
    if (f.Create(plotName.c_str(), 0, "Bench") || source.WritePlot(f) || f.Close(true)) {
      state.SkipWithError("the plot file cannot be written");
      return;
    }
    const Arry *xy[2] = {x, y};
    XtdDataFile data;
    if (data.Create(dataName.c_str(), 0, "Bench") || data.WriteDataSet(xy, 2, false, "Welle", 0) ||
        data.Close(true)) {
      state.SkipWithError("the data file cannot be written");
      return;
    }
  }
  MemoryDC dc({kW, kH});
  DiagWindow bare(nullptr, "Bench");
  const bench::MinTimes reference = bench::TimeReference(3, [&] {
    XtdDataFile data;
    d3DSet set;
    set.noZ = 1;
    if (data.Open(dataName.c_str(), false) || data.ReadDataSetObject(0, set, 2, nullptr, nullptr))
      std::abort();
    data.Close(false);
    std::unique_ptr<Diagram> d(
        CurveDiagram(new Arry(std::move(set.X)), new Arry(std::move(set.Y))));
    Paint(bare, dc, *d);
  });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] {
      PlotWindow plot(nullptr, "Bench");
      if (!plot.LoadPlotFile(plotName.c_str(), -1) || !plot.Diagrams().GetAt(0) ||
          !Paint(plot, dc, *plot.Diagrams().GetAt(0)))
        state.SkipWithError("the plot file cannot be opened and painted");
    });
  bench::ReportAgainst(state, own, reference, "xdf + paint");
  std::remove(plotName.c_str());
  std::remove(dataName.c_str());
}
BENCHMARK(BM_PlotFileOpenAndPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
