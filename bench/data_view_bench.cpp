// A data view over one data set of 1 M points repainting after a change of the set's data: the
// client's change notice (the view rebuilds its curve and scales its axes), then the whole
// window rendered into a memory bitmap. Against the reference of BM_DiagramLineCurve: a bare
// diagram with the same points as one line curve painted through Diagram::Paint into a bitmap
// of the same size, timed in the same process. Offscreen Qt platform unless QT_QPA_PLATFORM says
// otherwise; one thread.

#include "bench_client.h"
#include "bench_timing.h"
#include "datasets/view/data_frame.h"
#include "datasets/view/data_window.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace platform;

constexpr uint32_t kPoints = 1000000;

double Wave(double t, double phase) { return std::sin(40 * t + phase) * std::exp(-t); }

void FillWave(Arry &x, Arry &y, double phase) {
  auto *px = reinterpret_cast<double *>(x.FirstElementPtr());
  auto *py = reinterpret_cast<double *>(y.FirstElementPtr());
  for (uint32_t i = 0; i < kPoints; ++i) {
    px[i] = static_cast<double>(i) / (kPoints - 1);
    py[i] = Wave(px[i], phase);
  }
}

// The reference: the same points, the same line style, a bare diagram on the same bitmap.
double ReferenceCpu(Size size, const Curve &style) {
  auto d = std::make_unique<Diagram>(Diag2D);
  for (int k = 0; k < 2; ++k) {
    AxisSpecRange spec;
    spec.Init(k, 0);
    d->AddAxisCopy(spec);
  }
  auto *x = new Arry(ArrDouble, kPoints), *y = new Arry(ArrDouble, kPoints);
  FillWave(*x, *y, 0);
  Curve *c = d->AddCurveFromArrays(x, y, nullptr, 1, true, false);
  c->symbol = style.symbol;
  c->pattern = style.pattern;
  c->density = style.density;
  d->maxPoints = 0;
  d->AutoScaleAll(1);
  DiagWindow w(nullptr, "Bench");
  MemoryDC dc(size);
  return bench::TimeReference(3,
                              [&] {
                                w.SetOutputDC(&dc);
                                w.MapPage({0, 0, size.cx, size.cy});
                                d->Paint(&w, 0, 0);
                                w.ReleaseObjects();
                                w.SetOutputDC(nullptr);
                              })
      .cpu;
}

void BM_DataViewRepaintAfterChange(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client || !client->EnsureDataSets(1)) {
    state.SkipWithError("no client");
    return;
  }
  BrelixData &set = *client->DataSet(0);
  set.X = Arry(ArrDouble, kPoints);
  set.Y = Arry(ArrDouble, kPoints);
  set.noZ = 1;
  FillWave(set.X, set.Y, 0);
  set.symbol = -4;
  for (uint32_t i = 0; i < client->DataSetCount(); ++i)
    client->DataSet(static_cast<int>(i))->SetFlags(i == 0, DsMarked);
  auto *frame = dynamic_cast<DataFrame *>(client->OpenDataFrame(static_cast<int32_t>(DsMarked)));
  if (!frame) {
    state.SkipWithError("no data view");
    return;
  }
  frame->MoveWindow({0, 0, 1600, 1200});
  DataWindow &view = frame->View();
  const Rect r = view.GetClientRect();
  const Size size{r.right, r.bottom};
  MemoryDC dc(size);
  const Curve *shown = view.GetDiagram().GetCurve(0);
  if (!shown || shown->density < 1) {
    state.SkipWithError("no line curve");
    return;
  }
  bench::MinTimes reference;
  reference.cpu = ReferenceCpu(size, *shown);
  reference.wall = reference.cpu;
  bench::MinTimes own;
  double phase = 0;
  for (auto _ : state) {
    phase += 0.1;
    FillWave(set.X, set.Y, phase); // outside the timing: the data change itself
    own.Time([&] {
      client->DataSetChanged(0, false);
      RenderWindow(view, dc);
    });
  }
  bench::ReportAgainst(state, own, reference, "diagram");
  frame->CloseWindow();
}
BENCHMARK(BM_DataViewRepaintAfterChange)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
