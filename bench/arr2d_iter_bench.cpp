// Walking every pixel of a camera-sized 16-bit frame: the two-dimensional
// iterator against plain nested loops over the same memory. Frame sizes are
// run-time values, as they are for every image the program reads; the last
// benchmark shows the same loop with sizes known to the compiler, which it
// turns into vector code.

#include "base/array/arr_iter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

const std::vector<uint16_t> &Frame() {
  static const std::vector<uint16_t> frame = [] {
    std::vector<uint16_t> f(size_t{kWidth} * kHeight);
    for (size_t i = 0; i < f.size(); ++i)
      f[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    return f;
  }();
  return frame;
}

void BM_Arr2DIterSum(benchmark::State &state) {
  const uint32_t width = static_cast<uint32_t>(state.range(0));
  const uint32_t height = static_cast<uint32_t>(state.range(1));
  char *pixels = reinterpret_cast<char *>(const_cast<uint16_t *>(Frame().data()));
  for (auto _ : state) {
    Arr2DIter it;
    it.InitRaw(pixels, width, height, sizeof(uint16_t), int64_t{width} * sizeof(uint16_t));
    uint64_t sum = 0;
    do {
      sum += *reinterpret_cast<const uint16_t *>(it.address);
    } while (it.Next());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{width} * height);
}
BENCHMARK(BM_Arr2DIterSum)->Args({kWidth, kHeight})->Unit(benchmark::kMillisecond);

void BM_NestedLoopSum(benchmark::State &state) {
  const uint32_t width = static_cast<uint32_t>(state.range(0));
  const uint32_t height = static_cast<uint32_t>(state.range(1));
  const uint16_t *p = Frame().data();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        sum += p[size_t{y} * width + x];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{width} * height);
}
BENCHMARK(BM_NestedLoopSum)->Args({kWidth, kHeight})->Unit(benchmark::kMillisecond);

void BM_NestedLoopSumFixedSize(benchmark::State &state) {
  const uint16_t *p = Frame().data();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        sum += p[size_t{y} * kWidth + x];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_NestedLoopSumFixedSize)->Unit(benchmark::kMillisecond);

} // namespace
