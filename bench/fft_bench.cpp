// Fourier transforms of 2^20 points against one plain pass over the same data
// (what any transform has to pay at least), plus the real and 2-D kernels.

#include "base/compute/fft_kernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kPoints = 1u << 20;

std::vector<double> MakeSignal(size_t doubles) {
  std::vector<double> v(doubles);
  for (size_t i = 0; i < doubles; ++i)
    v[i] = std::sin(0.001 * static_cast<double>(i)) + static_cast<double>(i % 13) * 0.01;
  return v;
}

// The transforms are unscaled, so every iteration starts again from the same
// input (the copy runs outside the timing).
void ComplexFft1M(benchmark::State &state) {
  const std::vector<double> input = MakeSignal(2 * size_t{kPoints});
  std::vector<double> data(input.size());
  const int sign = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(data.data(), input.data(), input.size() * sizeof(double));
    state.ResumeTiming();
    ComplexFftInPlace(data.data(), kPoints, sign);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

// One pass over the same 2^20 complex values: each multiplied by a complex
// constant in place.
void PlainPass1M(benchmark::State &state) {
  std::vector<double> data = MakeSignal(2 * size_t{kPoints});
  const double wr = std::cos(1e-9), wi = std::sin(1e-9);
  for (auto _ : state) {
    double *p = data.data();
    for (size_t i = 0; i < kPoints; ++i) {
      const double r = p[2 * i], m = p[2 * i + 1];
      p[2 * i] = wr * r - wi * m;
      p[2 * i + 1] = wr * m + wi * r;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

void RealFft1M(benchmark::State &state) {
  const std::vector<double> input = MakeSignal(kPoints);
  std::vector<double> data(input.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(data.data(), input.data(), input.size() * sizeof(double));
    state.ResumeTiming();
    RealFftInPlace(data.data(), kPoints, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

void Fft2D1024(benchmark::State &state) {
  const std::vector<double> inRe = MakeSignal(kPoints), inIm = MakeSignal(kPoints);
  std::vector<double> re(kPoints), im(kPoints);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(re.data(), inRe.data(), kPoints * sizeof(double));
    std::memcpy(im.data(), inIm.data(), kPoints * sizeof(double));
    state.ResumeTiming();
    ComplexFft2D(re.data(), im.data(), 1024, 1024, false);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

} // namespace

BENCHMARK(ComplexFft1M)->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPass1M)->Unit(benchmark::kMillisecond);
BENCHMARK(RealFft1M)->Unit(benchmark::kMillisecond);
BENCHMARK(Fft2D1024)->Unit(benchmark::kMillisecond);
