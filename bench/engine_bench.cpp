// The element engine against plain loops over the same data: two 24-megapixel
// float arrays added in place, and one multiplied by a scalar in place.

#include "base/array/arry.h"
#include "base/engine/arry_op.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Runs each in-place operation twice, once through the array engine and once as a raw loop on
// equally filled arrays, so the difference is the engine's overhead or gain. Targets are filled
// once and keep changing across iterations, as only the time matters.
constexpr uint32_t kRows = 4000, kCols = 6000; // 24 megapixels

Arry MakeImage(float value) {
  const uint32_t counts[] = {kRows, kCols};
  Arry a(ArrFloat, 2, counts);
  float *p = reinterpret_cast<float *>(a.Data());
  // The pattern repeats every seven elements: a start value of 1 gives 1 to 7.
  for (uint64_t i = 0; i < uint64_t{kRows} * kCols; ++i)
    p[i] = value + static_cast<float>(i % 7);
  return a;
}

void EngineAddArrays(benchmark::State &state) {
  Arry t = MakeImage(1), s = MakeImage(2);
  for (auto _ : state) {
    Arry::ApplyArray(t, OpAdd, s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kRows} * kCols);
}

void PlainAddArrays(benchmark::State &state) {
  Arry t = MakeImage(1), s = MakeImage(2);
  // __restrict lets the compiler vectorise without an overlap check; it holds because t and s are
  // separate arrays.
  float *__restrict pt = reinterpret_cast<float *>(t.Data());
  const float *__restrict ps = reinterpret_cast<const float *>(s.Data());
  const uint64_t n = uint64_t{kRows} * kCols;
  for (auto _ : state) {
    for (uint64_t i = 0; i < n; ++i)
      pt[i] += ps[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kRows} * kCols);
}

void EngineScaleArray(benchmark::State &state) {
  Arry t = MakeImage(1);
  // So close to 1 that repeated scaling neither overflows nor reaches denormals, which could
  // change the speed.
  float f = 1.0000001f;
  for (auto _ : state) {
    t.Apply(OpMultiply, &f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kRows} * kCols);
}

void PlainScaleArray(benchmark::State &state) {
  Arry t = MakeImage(1);
  float *p = reinterpret_cast<float *>(t.Data());
  const uint64_t n = uint64_t{kRows} * kCols;
  float f = 1.0000001f;
  // Hides the constant from the optimiser, so the loop multiplies by a run-time value, as the
  // engine does through its pointer.
  benchmark::DoNotOptimize(f);
  for (auto _ : state) {
    for (uint64_t i = 0; i < n; ++i)
      p[i] *= f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kRows} * kCols);
}

} // namespace

BENCHMARK(EngineAddArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainAddArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineScaleArray)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainScaleArray)->Unit(benchmark::kMillisecond);
