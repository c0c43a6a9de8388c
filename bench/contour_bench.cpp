// Contours of 20 levels on a 1000 x 1000 grid with the mesh built once, against one plain pass
// over the grid's edges (the crossing test of one level on every row, column and diagonal edge).
// The 20 levels should take well under a second.

#include "bench_timing.h"
#include "diagram/contour/contour_tracer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 1000;
constexpr int kLevels = 20;

struct Field {
  std::vector<double> x, y, z;
  Field() {
    for (int i = 0; i < kSide; ++i) {
      x.push_back(i / (kSide - 1.0));
      y.push_back(i / (kSide - 1.0));
    }
    z.resize(static_cast<size_t>(kSide) * kSide);
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        const double u = x[i], v = y[j];
        z[static_cast<size_t>(i) * kSide + j] =
            std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.4) * (v - 0.4)) / 0.02) +
            0.8 * std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.6) * (v - 0.6)) / 0.03) +
            0.1 * std::sin(40 * u) * std::cos(30 * v);
      }
  }
};

const Field &Shared() {
  static Field field;
  return field;
}

void BM_ContourTwentyLevels(benchmark::State &state) {
  const Field &f = Shared();
  ContourTracer tracer(f.x, f.y, f.z);
  size_t points = 0;
  auto own = [&] {
    points = 0;
    for (int k = 0; k < kLevels; ++k) {
      tracer.SetLevel(-0.1 + 1.2 * (k + 0.5) / kLevels);
      while (tracer.Remaining() > 0)
        tracer.TraceNext(0, 0, false);
      for (const ContourPolyline &line : tracer.Polylines())
        points += line.points.size();
      tracer.ClearPolylines();
    }
    benchmark::DoNotOptimize(points);
  };
  auto reference = [&] {
    const double level = 0.5;
    size_t crossing = 0;
    for (int i = 0; i < kSide; ++i) {
      const double *column = &f.z[static_cast<size_t>(i) * kSide];
      const double *next = i + 1 < kSide ? column + kSide : nullptr;
      for (int j = 0; j < kSide; ++j) {
        const bool above = level <= column[j];
        if (j + 1 < kSide)
          crossing += above != (level <= column[j + 1]);
        if (next) {
          crossing += above != (level <= next[j]);
          if (j > 0)
            crossing += above != (level <= next[j - 1]);
        }
      }
    }
    benchmark::DoNotOptimize(crossing);
  };
  const bench::MinTimes referenceTimes = bench::TimeReference(5, reference);
  bench::MinTimes times;
  for (auto _ : state)
    times.Time(own);
  bench::ReportAgainst(state, times, referenceTimes, "edge pass");
  state.counters["points"] = benchmark::Counter(static_cast<double>(points));
}
BENCHMARK(BM_ContourTwentyLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
