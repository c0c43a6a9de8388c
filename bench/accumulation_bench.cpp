// Adding 6000 x 4000 frames into the working image: the plain whole-pixel mean against a summing
// loop over the same bytes (the memory-bandwidth floor), and resampled adding with sigma clipping
// (statistics pass and clipping pass). Peak memory is reported as a counter. The pixel loops use
// OMP_NUM_THREADS threads; on a shared machine the process CPU time per frame ("cpu s/frame")
// shows the serial cost better than the wall time.

#include "image/calib/corr_iter.h"
#include "image/decode/load_context.h"
#include "image/geometry/image_alignment.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/rejection_controller.h"
#include "stack/accum/work_image.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <random>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

Arry &Frame() {
  static Arry frame = [] {
    Arry a;
    CreateRGB16Image(a, kW, kH);
    uint64_t *p = reinterpret_cast<uint64_t *>(a.Data());
    std::mt19937 rng(7);
    for (size_t i = 0; i < size_t{kW} * kH; ++i) {
      const uint16_t v = static_cast<uint16_t>(1000 + (rng() & 255));
      p[i] = dRGB16::Grey(v).Bits();
    }
    return a;
  }();
  return frame;
}

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// The floor: read every frame byte and read-modify-write every working byte once.
void BM_BandwidthFloor(benchmark::State &state) {
  Arry &f = Frame();
  std::vector<HiResPixel> sum(size_t{kW} * kH);
  const uint64_t *p = reinterpret_cast<const uint64_t *>(f.Data());
  for (auto _ : state) {
    for (size_t i = 0; i < sum.size(); ++i) {
      const uint64_t v = p[i];
      sum[i].r += static_cast<uint16_t>(v);
      sum[i].g += static_cast<uint16_t>(v >> 16);
      sum[i].b += static_cast<uint16_t>(v >> 32);
      sum[i].w += 1;
    }
    benchmark::DoNotOptimize(sum.data());
  }
  state.counters["peak MiB"] = PeakMiB();
}
BENCHMARK(BM_BandwidthFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_PlainMean(benchmark::State &state) {
  Arry &f = Frame();
  WorkImage wi;
  wi.AllocatePlain(kW, kH);
  wi.Clear(false);
  ImageAlignment a;
  a.dx = 3 * 256;
  a.dy = -2 * 256;
  CorrIter none;
  RejectionController rc;
  for (auto _ : state) {
    ImageFileIter it(&f);
    AddFrameCorrected(wi, it, a, none, 0, rc);
  }
  state.counters["peak MiB"] = PeakMiB();
}
BENCHMARK(BM_PlainMean)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Twenty resampled frames (sub-pixel shift and a small rotation) through both sigma passes;
// time per frame and pass.
void BM_ResampledSigmaClip(benchmark::State &state) {
  Arry &f = Frame();
  WorkImage wi;
  wi.AllocatePlain(kW, kH);
  CorrIter none;
  double seconds = 0, cpu = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ProcessSeconds();
    wi.Clear(false);
    RejectionController rc;
    rc.Attach(2, &wi, false);
    rc.SetSigmaFactor(3.0f);
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < 20; ++k) {
        ImageAlignment a;
        a.dx = static_cast<float>(37 * k + 13);
        a.dy = static_cast<float>(-29 * k + 101);
        a.angle = state.range(0) ? 0.001f * k : 0.0f;
        ImageFileIter it(&f);
        AddFrameCorrected(wi, it, a, none, 0, rc);
      }
      rc.FinishPass();
      if (pass == 0)
        rc.StartNextPass();
    }
    wi.Normalize(0, 1.0);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += ProcessSeconds() - c0;
  }
  // Seconds per frame and pass: 20 frames, two passes, per iteration.
  state.counters["s/frame"] = seconds / (40.0 * static_cast<double>(state.iterations()));
  state.counters["cpu s/frame"] = cpu / (40.0 * static_cast<double>(state.iterations()));
  state.counters["peak MiB"] = PeakMiB();
}
BENCHMARK(BM_ResampledSigmaClip)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
