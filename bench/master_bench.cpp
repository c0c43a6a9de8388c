// Adding 6000 x 4000 dark frames into a master with the bright-pixel cut-out, against the
// memory-bandwidth floor over the same bytes measured in the same run (read every frame byte,
// read-modify-write every working byte once). "x floor" is the ratio of the two per frame; the
// adding includes allocating and clearing the sum, which the first frame does.

#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/work_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

Arry &DarkFrame() {
  static Arry frame = [] {
    Arry a;
    CreateRGB16Image(a, kW, kH);
    uint64_t *p = reinterpret_cast<uint64_t *>(a.Data());
    std::mt19937 rng(11);
    for (size_t i = 0; i < size_t{kW} * kH; ++i) {
      // A dark background with a hot pixel now and then.
      const uint16_t v = static_cast<uint16_t>((rng() & 1023) == 0 ? 60000 : 800 + (rng() & 127));
      p[i] = dRGB16::Grey(v).Bits();
    }
    return a;
  }();
  return frame;
}

double FloorSeconds(const Arry &f, int frames) {
  std::vector<HiResPixel> sum(size_t{kW} * kH);
  const uint64_t *p = reinterpret_cast<const uint64_t *>(f.Data());
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < frames; ++k) {
    for (size_t i = 0; i < sum.size(); ++i) {
      const uint64_t v = p[i];
      sum[i].r += static_cast<uint16_t>(v);
      sum[i].g += static_cast<uint16_t>(v >> 16);
      sum[i].b += static_cast<uint16_t>(v >> 32);
      sum[i].w += 1;
    }
    benchmark::DoNotOptimize(sum.data());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
}

// Thirty darks per iteration, RGB cut-out at 200 per colour and a mean limit of 200.
void BM_MasterDarkCutOut(benchmark::State &state) {
  Arry &f = DarkFrame();
  constexpr int kFrames = 30;
  double add = 0, first = 0;
  int runs = 0;
  for (auto _ : state) {
    WorkImage wi;
    wi.lastChannel = 2;
    wi.limit[0] = wi.limit[1] = wi.limit[2] = 200 * 256;
    wi.limitMode = 200 * 256;
    // As in a master run, the first frame allocates the sum: its cost is part of the adding.
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < kFrames; ++k) {
      ImageFileIter it(&f);
      benchmark::DoNotOptimize(wi.AddForMaster(it));
      if (k == 0)
        first += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    add += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  const double perFrame = add / (kFrames * runs);
  const double floor = FloorSeconds(f, 3);
  state.counters["ms/frame"] = perFrame * 1e3;
  state.counters["floor ms/frame"] = floor * 1e3;
  state.counters["x floor"] = perFrame / floor;
  // The first frame allocates and clears the sum as well.
  state.counters["first ms"] = first / runs * 1e3;
}
BENCHMARK(BM_MasterDarkCutOut)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
