// A 2-D diagram with one 10^6-point line curve (no point limit) painted into a 1600 x 1200
// memory bitmap through Diagram::PaintCurve (binding, fetching, mapping to fractions, clipping,
// the dashed-line pen, the device), against DeviceContext::Polyline of the same 10^6 device
// points into the same bitmap, timed in the same process. Offscreen Qt platform unless
// QT_QPA_PLATFORM says otherwise; one thread.

#include "bench_timing.h"
#include "diagram/axis/axis.h"
#include "diagram/axis/axis_group.h"
#include "diagram/diagram.h"
#include "platform/application.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace platform;

constexpr int kW = 1600, kH = 1200;
constexpr uint32_t kPoints = 1000000;

void EnsureApplication() {
  if (Application::Current())
    return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static Application *app = new Application("OrvalisBench");
  (void)app;
}

// A noisy sine over 0..1 in X, 0..1 in Y.
void Fill(Arry &x, Arry &y) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 0.05);
  auto *px = reinterpret_cast<double *>(x.FirstElementPtr());
  auto *py = reinterpret_cast<double *>(y.FirstElementPtr());
  for (uint32_t i = 0; i < kPoints; ++i) {
    const double t = static_cast<double>(i) / (kPoints - 1);
    px[i] = t;
    py[i] = 0.5 + 0.3 * std::sin(9 * t) + noise(rng);
  }
}

void BM_PaintLineCurve(benchmark::State &state) {
  EnsureApplication();
  DiagWindow w(nullptr, "Bench");
  MemoryDC dc({kW, kH});
  Diagram d(2);
  for (int k = 0; k < 2; ++k) {
    AxisSpecRange spec;
    spec.Init(k, 0);
    d.AddAxisCopy(spec);
    d.GetAxis(k, 0)->SetLimits(0, 1);
  }
  Arry *x = new Arry(ArrDouble, kPoints), *y = new Arry(ArrDouble, kPoints);
  Fill(*x, *y);
  Curve *c = d.AddCurveFromArrays(x, y, nullptr, 1, true, false);
  c->color = 1;
  c->symbol = 0;
  c->pattern = 0;
  c->density = 30;
  d.maxPoints = 0;
  d.window = &w;
  d.UpdateProjection();

  // The reference: the curve's device points drawn as one polyline.
  w.SetOutputDC(&dc);
  w.MapPage({0, 0, kW, kH});
  std::vector<Point> points(kPoints);
  const auto *px = reinterpret_cast<const double *>(x->FirstElementPtr());
  const auto *py = reinterpret_cast<const double *>(y->FirstElementPtr());
  for (uint32_t i = 0; i < kPoints; ++i)
    w.PageToDevice(d.x + px[i] * d.width, d.y + py[i] * d.height, points[i]);
  w.ReleaseObjects();
  w.SetOutputDC(nullptr);
  const bench::MinTimes reference = bench::TimeReference(3, [&] { dc.Polyline(points); });

  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] {
      w.SetOutputDC(&dc);
      w.MapPage({0, 0, kW, kH});
      d.PaintCurve(0, false);
      w.ReleaseObjects();
      w.SetOutputDC(nullptr);
    });
  bench::ReportAgainst(state, own, reference, "Polyline");
  state.counters["draw error"] = benchmark::Counter(d.error.severity);
}
BENCHMARK(BM_PaintLineCurve)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
