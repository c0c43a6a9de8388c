// Three Gauss peaks with baseline over 10^6 points: a catalogue model run
// through FitModel against the same engine with a hand-written callback, on
// the same data and starts in the same process ("x hand-written" is the ratio
// of the CPU minimums). Both do four evaluations (start and three steps).

#include "base/compute/levenmarq_fit.h"
#include "bench_timing.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kPoints = 1000000;
constexpr int32_t kSteps = 3;
const double kStart[12] = {0, 0, 0, 1, 0, 0.5, 1, 1, 0.5, 1, 2, 0.5};
const int16_t kMask[12] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};

struct Data {
  Arry x{ArrDouble, kPoints}, y{ArrDouble, kPoints};
  Data() {
    auto *px = reinterpret_cast<double *>(x.Data());
    auto *py = reinterpret_cast<double *>(y.Data());
    uint32_t seed = 1;
    for (uint32_t i = 0; i < kPoints; ++i) {
      const double v = -2.0 + 6.0 * i / kPoints;
      seed = seed * 1664525u + 1013904223u;
      px[i] = v;
      py[i] = 1.1 * std::exp(-std::pow((v - 0.1) / 0.4, 2)) +
              0.8 * std::exp(-std::pow((v - 1.1) / 0.5, 2)) +
              1.2 * std::exp(-std::pow((v - 1.9) / 0.6, 2)) +
              0.02 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
    }
  }
};

const Data &TheData() {
  static const Data d;
  return d;
}

// What a user of the engine would write for this model.
void HandWritten(double x, const double *p, double *y, double *d, int32_t n, void *) {
  double v = p[0] + (p[1] + p[2] * x) * x;
  d[0] = 1, d[1] = x, d[2] = x * x;
  for (int32_t i = 3; i + 2 < n; i += 3) {
    const double b = p[i + 2], u = (x - p[i + 1]) / b, e = std::exp(-u * u), ae = p[i] * e;
    v += ae;
    d[i] = e;
    d[i + 1] = 2 * ae * u / b;
    d[i + 2] = 2 * ae * u * u / b;
  }
  *y -= v;
}

void BM_GaussPeaksThroughFitModel(benchmark::State &state) {
  const Data &data = TheData();
  double params[12];
  const bench::MinTimes reference = bench::TimeReference(3, [&] {
    std::memcpy(params, kStart, sizeof params);
    LevenMarqFit fit(params, 12, kMask, HandWritten, nullptr, nullptr);
    fit.SetData(&data.x, &data.y, nullptr);
    benchmark::DoNotOptimize(fit.Iterate(kSteps, 0, nullptr));
  });
  FitModel model(FitModelCatalogue::Find(4));
  model.LoadDefaults();
  model.SetOrder(3);
  model.LoadDefaults();
  bench::MinTimes times;
  for (auto _ : state) {
    std::memcpy(model.Values(), kStart, sizeof kStart);
    model.Rebuild(true);
    times.Time([&] { benchmark::DoNotOptimize(model.Fit(kSteps, &data.x, &data.y, nullptr, 0)); });
  }
  bench::ReportAgainst(state, times, reference, "hand-written");
}
BENCHMARK(BM_GaussPeaksThroughFitModel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
