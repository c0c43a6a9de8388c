// Adding 6000 x 4000 dark frames into a master with the bright-pixel cut-out, against the
// memory-bandwidth floor over the same bytes measured in the same run: read every frame byte and
// read-modify-write every working byte once, in memory order on both sides, with the same threads
// and on a sum allocated as the adding allocates its own. The first frame allocates the sum and
// faults its pages in; the floor's first pass does the same on a fresh sum. Later frames and
// floor passes are compared by their medians, so that a frame slowed by other load on the machine
// counts no more than on the floor's side; "x floor" is that ratio, "x floor run" the one of the
// whole run of thirty frames against the first floor pass and twenty-nine medians.

#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/parallel_rows.h"
#include "stack/accum/work_image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;
constexpr int kFrames = 30;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Floor {
  double first = 0; // a pass over a fresh sum, its page faults included
  double later = 0; // the median of the passes after it
};

Floor FloorSeconds(const Arry &f) {
  WorkImage sum;
  sum.AllocatePlain(kW, kH);
  HiResPixel *s = sum.Pixels();
  const uint64_t *p = reinterpret_cast<const uint64_t *>(f.Data());
  const int64_t n = int64_t{kW} * kH;
  Floor out;
  std::vector<double> later;
  for (int k = 0; k < 10; ++k) {
    const auto t0 = Clock::now();
    ORV_PARALLEL_ROWS
    for (int64_t i = 0; i < n; ++i) {
      const uint64_t v = p[i];
      s[i].r += static_cast<uint16_t>(v);
      s[i].g += static_cast<uint16_t>(v >> 16);
      s[i].b += static_cast<uint16_t>(v >> 32);
      s[i].w += 1;
    }
    benchmark::DoNotOptimize(s);
    const double t = Since(t0);
    if (k == 0)
      out.first = t;
    else
      later.push_back(t);
  }
  out.later = Median(later);
  return out;
}

// Thirty darks per iteration, RGB cut-out at 200 per colour and a mean limit of 200.
void BM_MasterDarkCutOut(benchmark::State &state) {
  Arry &f = DarkFrame();
  double first = 0;
  std::vector<double> later;
  Floor floor;
  for (auto _ : state) {
    WorkImage wi;
    wi.lastChannel = 2;
    wi.limit[0] = wi.limit[1] = wi.limit[2] = 200 * 256;
    wi.limitMode = 200 * 256;
    for (int k = 0; k < kFrames; ++k) {
      // As in a master run, the first frame allocates the sum.
      const auto t0 = Clock::now();
      ImageFileIter it(&f);
      benchmark::DoNotOptimize(wi.AddForMaster(it));
      if (k == 0)
        first = Since(t0);
      else
        later.push_back(Since(t0));
    }
    // While the sum still holds its memory, so that the floor's sum is as fresh as it was.
    floor = FloorSeconds(f);
  }
  const double frame = Median(later);
  const auto [fastest, slowest] = std::minmax_element(later.begin(), later.end());
  state.counters["first ms"] = first * 1e3;
  state.counters["floor first ms"] = floor.first * 1e3;
  state.counters["ms/frame"] = frame * 1e3;
  state.counters["fastest ms"] = *fastest * 1e3;
  state.counters["slowest ms"] = *slowest * 1e3;
  state.counters["floor ms/frame"] = floor.later * 1e3;
  state.counters["x floor"] = frame / floor.later;
  state.counters["x floor run"] =
      (first + frame * (kFrames - 1)) / (floor.first + floor.later * (kFrames - 1));
}
BENCHMARK(BM_MasterDarkCutOut)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
