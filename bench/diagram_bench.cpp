// Auto-scaling a diagram whose curve has 10^7 points, against a plain min/max pass over the
// same two arrays: the axis fit reads the curve's arrays where they stand (at most one copy
// per fetch), so it should stay within a small factor of the plain pass.

#include "base/array/arry.h"
#include "diagram/axis/axis_group.h"
#include "diagram/diagram.h"
#include "script/script_run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// As the program at start-up: the command language evaluates the labels' expression texts for
// every benchmark of this program.
[[maybe_unused]] const bool kScriptExpressions = (RegisterScriptExpressions(), true);

constexpr uint32_t kPoints = 10'000'000;

double *D(Arry &a) { return reinterpret_cast<double *>(a.FirstElementPtr()); }

struct BigCurve {
  std::unique_ptr<Diagram> diagram = std::make_unique<Diagram>(2);
  Curve *curve = nullptr;
  BigCurve() {
    auto *x = new Arry(ArrDouble, kPoints);
    auto *y = new Arry(ArrDouble, kPoints);
    for (uint32_t i = 0; i < kPoints; ++i) {
      D(*x)[i] = i * 1e-3;
      D(*y)[i] = std::sin(i * 1e-4) * 50 + (i % 97) * 0.01;
    }
    for (int k = 0; k < 2; ++k) {
      AxisSpec spec;
      spec.Init(k, 0);
      diagram->AddAxisFromSpec(spec);
    }
    curve = diagram->AddCurveFromArrays(x, y, nullptr, 1, true, false);
  }
};

BigCurve &Shared() {
  static BigCurve big;
  return big;
}

void AutoScaleAll(benchmark::State &state) {
  BigCurve &big = Shared();
  for (auto _ : state) {
    const char *error = big.diagram->AutoScaleAll(1);
    benchmark::DoNotOptimize(error);
    benchmark::DoNotOptimize(big.diagram->GetAxis(1, 0)->max);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{2 * kPoints});
}

// The reference: min and max of both arrays in one plain loop each, NaN skipped as the fit does.
void PlainMinMax(benchmark::State &state) {
  BigCurve &big = Shared();
  const double *x = D(*big.curve->GetDataArray(0));
  const double *y = D(*big.curve->GetDataArray(1));
  for (auto _ : state) {
    double range[4] = {INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (const double *a : {x, y}) {
      double lo = INFINITY, hi = -INFINITY;
      for (uint32_t i = 0; i < kPoints; ++i) {
        const double v = a[i];
        if (std::isnan(v))
          continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      range[a == x ? 0 : 2] = lo;
      range[a == x ? 1 : 3] = hi;
    }
    benchmark::DoNotOptimize(range);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{2 * kPoints});
}

} // namespace

BENCHMARK(AutoScaleAll)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainMinMax)->Unit(benchmark::kMillisecond);
