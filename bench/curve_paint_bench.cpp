// A 2-D diagram with one 1 M-point line curve (no point limit) painted into a 1600 x 1200
// memory bitmap through Diagram::Paint (layout, axes, the curve through its tracer and DashPen),
// against DeviceContext::Polyline of the same 1 M device points into the same bitmap, timed in
// the same process. Offscreen Qt platform unless QT_QPA_PLATFORM says otherwise; one thread.

#include "bench_client.h"
#include "bench_timing.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/application.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace platform;

constexpr int kW = 1600, kH = 1200;
constexpr uint32_t kPoints = 1000000;

double Wave(double t) { return std::sin(40 * t) * std::exp(-t); }

std::unique_ptr<Diagram> LineDiagram() {
  auto d = std::make_unique<Diagram>(Diag2D);
  for (int k = 0; k < 2; ++k) {
    AxisSpecRange spec;
    spec.Init(k, 0);
    d->AddAxisCopy(spec);
  }
  auto *x = new Arry(ArrDouble, kPoints), *y = new Arry(ArrDouble, kPoints);
  auto *px = reinterpret_cast<double *>(x->FirstElementPtr());
  auto *py = reinterpret_cast<double *>(y->FirstElementPtr());
  for (uint32_t i = 0; i < kPoints; ++i) {
    px[i] = static_cast<double>(i) / (kPoints - 1);
    py[i] = Wave(px[i]);
  }
  Curve *c = d->AddCurveFromArrays(x, y, nullptr, 1, true, false);
  c->symbol = 0;
  c->pattern = 0;
  c->density = 10;
  d->maxPoints = 0;
  d->AutoScaleAll(1);
  return d;
}

// The same points as device points of the diagram's data area, for the reference.
std::vector<Point> DevicePoints(DiagWindow &w, const Diagram &d) {
  std::vector<Point> pts(kPoints);
  const Axis *ay = d.GetAxis(1, 0);
  const double lo = ay->min, span = ay->max - ay->min;
  for (uint32_t i = 0; i < kPoints; ++i) {
    const double t = static_cast<double>(i) / (kPoints - 1);
    w.PageToDevice(d.x + t * d.width, d.y + (Wave(t) - lo) / span * d.height, pts[i]);
  }
  return pts;
}

void BM_DiagramLineCurve(benchmark::State &state) {
  EnsureApplication();
  auto d = LineDiagram();
  DiagWindow w(nullptr, "Bench");
  MemoryDC dc({kW, kH});
  w.SetOutputDC(&dc);
  w.MapPage({0, 0, kW, kH});
  const std::vector<Point> pts = DevicePoints(w, *d);
  w.SetOutputDC(nullptr);
  const bench::MinTimes reference = bench::TimeReference(3, [&] { dc.Polyline(pts); });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] {
      w.SetOutputDC(&dc);
      w.MapPage({0, 0, kW, kH});
      const DrawError &e = d->Paint(&w, 0, 0);
      if (e.severity >= DrawErrFailure)
        state.SkipWithError(e.Text().c_str());
      w.ReleaseObjects();
      w.SetOutputDC(nullptr);
    });
  bench::ReportAgainst(state, own, reference, "polyline");
}
BENCHMARK(BM_DiagramLineCurve)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
