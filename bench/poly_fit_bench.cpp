// Fitting a 2-D polynomial of order 3 (10 coefficients) over a million points,
// as scattered lists and as a 1000 x 1000 grid, against the cost of merely
// evaluating that polynomial over the same points in a plain loop; and a 1-D
// polynomial of degree 5 and 10 over a million points.

#include "base/array/arry.h"
#include "base/compute/polynomial.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kSide = 1000, kPoints = kSide * kSide;
const double kTruth[10] = {0.5, -1, 0.25, 0.125, 2, -0.5, 0.75, -0.25, 0.3, 0.05};

double *D(Arry &a) { return reinterpret_cast<double *>(a.Data()); }

struct Scattered {
  Arry x{ArrDouble, kPoints}, y{ArrDouble, kPoints}, z{ArrDouble, kPoints};
  Scattered() {
    for (uint32_t i = 0; i < kPoints; ++i) {
      D(x)[i] = (i % kSide) / 500.0 - 1;
      D(y)[i] = (i / kSide) / 500.0 - 1;
      D(z)[i] = PolyValue2D(D(x)[i], D(y)[i], kTruth, 3) + 1e-3 * std::sin(i * 0.37);
    }
  }
};

void FitScattered(benchmark::State &state) {
  Scattered s;
  double c[10];
  for (auto _ : state) {
    FitPolynomial2DRaw(s.x, s.y, s.z, 3, c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

void FitGrid(benchmark::State &state) {
  Arry x(ArrDouble, kSide), y(ArrDouble, kSide), z;
  for (uint32_t i = 0; i < kSide; ++i)
    D(x)[i] = D(y)[i] = i / 500.0 - 1;
  EvalPolynomialOnGrid(x, y, z, kTruth, 3);
  double c[10];
  for (auto _ : state) {
    FitPolynomial2DRaw(x, y, z, 3, c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

// The reference: one evaluation of the same polynomial per point, nothing else.
void EvalPlainLoop(benchmark::State &state) {
  Scattered s;
  std::vector<double> out(kPoints);
  const double *px = D(s.x), *py = D(s.y);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kPoints; ++i)
      out[i] = PolyValue2D(px[i], py[i], kTruth, 3);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

void EvalPoints(benchmark::State &state) {
  Scattered s;
  Arry out(ArrDouble, kPoints);
  for (auto _ : state) {
    EvalPolynomialPoints(s.x, s.y, out, kTruth, 3);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

void FitLine(benchmark::State &state) {
  const int32_t degree = static_cast<int32_t>(state.range(0));
  Arry x(ArrDouble, kPoints), y(ArrDouble, kPoints);
  for (uint32_t i = 0; i < kPoints; ++i) {
    D(x)[i] = i / 500000.0 - 1;
    D(y)[i] = PolyValue2D(D(x)[i], 0, kTruth, 3) + 1e-3 * std::sin(i * 0.37);
  }
  std::vector<double> c(static_cast<size_t>(degree) + 1);
  for (auto _ : state) {
    FitPolynomial(x, y, degree, c.data());
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

} // namespace

BENCHMARK(FitLine)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(FitScattered)->Unit(benchmark::kMillisecond);
BENCHMARK(FitGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(EvalPlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(EvalPoints)->Unit(benchmark::kMillisecond);
