// A noisy 1 M-point curve over a 1600-pixel-wide page into a memory bitmap: drawn through
// CurvePen with the column envelope against the same pen segment by segment (the reference,
// timed in the same process), the device calls per pixel column of the envelope, and marking the
// curve (building its outline of boxes) against drawing it. Offscreen Qt platform unless
// QT_QPA_PLATFORM says otherwise; one thread.

#include "bench_timing.h"
#include "diagram/paint/curve_pen.h"
#include "platform/application.h"
#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/drag_tracker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace platform;

constexpr int kW = 1600, kH = 900;
constexpr int kPoints = 1000000;

void EnsureApplication() {
  if (Application::Current())
    return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static Application *app = new Application("OrvalisBench");
  (void)app;
}

struct Curve {
  std::vector<double> u, v;
};

const Curve &Noisy() {
  static const Curve c = [] {
    Curve c;
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 0.05);
    c.u.resize(kPoints);
    c.v.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const double t = static_cast<double>(i) / (kPoints - 1);
      c.u[i] = t;
      c.v[i] = 0.5 + 0.3 * std::sin(9 * t) + noise(rng);
    }
    return c;
  }();
  return c;
}

// One pass of the curve over the whole page of dc; with an envelope whose columns are the
// device's pixel columns.
void DrawCurve(DiagWindow &w, DeviceContext &dc, bool envelope) {
  const Curve &c = Noisy();
  w.SetOutputDC(&dc);
  w.MapPage({0, 0, kW, kH});
  ColumnEnvelope env(kW + 1, -0.5 / kW, 1.0);
  CurvePen pen(w, 1, 0, 1, 0, 0, envelope ? &env : nullptr);
  pen.SetColors(0, 0);
  pen.MoveTo(c.u[0], c.v[0]);
  for (int i = 1; i < kPoints; ++i)
    pen.LineTo(c.u[i], c.v[i]);
  w.ReleaseObjects();
  w.SetOutputDC(nullptr);
}

// The marked curve's outline as a window builds it: boxes of half size 5 around the device
// points, thinned as they come.
int BuildOutline(DiagWindow &w) {
  const Curve &c = Noisy();
  w.MapPage({0, 0, kW, kH});
  OutlinePoints o;
  Point first;
  w.PageToDevice(c.u[0], c.v[0], first);
  o.BeginAt(first, 5, kPoints);
  for (int i = 1; i < kPoints; ++i) {
    Point p;
    if (w.PageToDevice(c.u[i], c.v[i], p))
      o.Add({p.x - first.x, p.y - first.y});
  }
  return o.Count();
}

void BM_CurveEnvelope(benchmark::State &state) {
  EnsureApplication();
  DiagWindow w(nullptr, "Bench");
  MemoryDC dc({kW, kH});
  const bench::MinTimes reference = bench::TimeReference(2, [&] { DrawCurve(w, dc, false); });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] { DrawCurve(w, dc, true); });
  bench::ReportAgainst(state, own, reference, "segments");
  state.counters["segments / envelope"] = benchmark::Counter(reference.cpu / own.cpu);
  MetafileDC calls({kW, kH});
  DrawCurve(w, calls, true);
  int drawing = 0;
  const Metafile recorded = calls.GetMetafile();
  for (const MetaRecord &r : recorded.Records())
    drawing += r.op == MetaOp::Polyline || r.op == MetaOp::MoveTo || r.op == MetaOp::LineTo ||
               r.op == MetaOp::SelectPen;
  state.counters["calls / column"] = benchmark::Counter(static_cast<double>(drawing) / kW);
}
BENCHMARK(BM_CurveEnvelope)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MarkCurveOutline(benchmark::State &state) {
  EnsureApplication();
  DiagWindow w(nullptr, "Bench");
  MemoryDC dc({kW, kH});
  const bench::MinTimes drawing = bench::TimeReference(3, [&] { DrawCurve(w, dc, true); });
  bench::MinTimes own;
  int boxes = 0;
  for (auto _ : state)
    own.Time([&] { boxes = BuildOutline(w); });
  bench::ReportAgainst(state, own, drawing, "drawing");
  state.counters["boxes"] = benchmark::Counter(boxes);
}
BENCHMARK(BM_MarkCurveOutline)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
