// The background fits of the polynomial correction on a 6000 x 4000 colour frame (order 2), tiled
// (tile 256) and over the whole frame, against one calibration pass (dark and flat) over the same
// frame, timed in the same process; the ratio of the CPU minimums is the counter
// "x calibration". The calibration and the tiled fit run on one thread; the whole-frame fit
// decomposes parts of its columns on OpenMP's threads (OMP_NUM_THREADS=1 for the serial figure).
// Argument: 0 each channel fitted apart (the command's default), 1 the channels' sum at once.

#include "bench_timing.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/calib/corr_iter.h"
#include "image/pixels/drgb16.h"
#include "imagewin/postproc/polynom_surface.h"
#include "stack/calib/corr_iter_flat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t kFitW = 6000, kFitH = 4000;

// A sky: a gradient with a little noise, base + spread at the far corner.
void FillSky(Arry &a, uint32_t seed, uint16_t base, uint16_t spread) {
  CreateRGB16Image(a, kFitW, kFitH);
  Arr2DIter it;
  it.Init(&a);
  uint32_t s = seed;
  for (uint32_t x = 0; x < kFitW; ++x)
    for (uint32_t y = 0; y < kFitH; ++y) {
      s = s * 1664525u + 1013904223u;
      const double ramp = spread * (double(x) / kFitW + double(y) / kFitH) / 2;
      const auto v = static_cast<uint16_t>(base + ramp + (s >> 28));
      dRGB16::Make(v, v, v).Store(it.Seek(int32_t(x), int32_t(y)));
    }
}

struct FitFrames {
  Arry dark, frame;
  CalibMaster flat;
  FlatNormTable table;
  FitFrames() {
    FillSky(dark, 1, 500, 200);
    FillSky(frame, 3, 2000, 3000);
    FillSky(flat.image, 2, 20000, 20000);
    PrepareFlatForBayer(flat, 2);
    table.Prepare(&flat.image, 10);
  }
  void CalibrationPass(Arry &work) {
    CorrIter corr;
    corr.SetDark(&dark, nullptr);
    corr.SetFlat(&flat.image, nullptr);
    corr.SetFlatTable(table.Data());
    corr.meanPedestal = corr.pedestal[0] = corr.pedestal[1] = corr.pedestal[2] = 1024;
    corr.SetMode(3);
    work.Assign(frame, 0);
    benchmark::DoNotOptimize(corr.CorrectImage(work, nullptr));
  }
};

FitFrames &Frames() {
  static FitFrames f;
  return f;
}

void BM_TiledBackgroundFit(benchmark::State &state) {
  FitFrames &f = Frames();
  SampleSelection sel;
  sel.limit = 6000;
  sel.joint = int32_t(state.range(0));
  const TileSpec spec = TileSpec::Make(2, 256, false);
  Arry work, result;
  const bench::MinTimes reference = bench::TimeReference(3, [&] { f.CalibrationPass(work); });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time(
        [&] { benchmark::DoNotOptimize(FitTiledPolynom(spec, f.frame, result, sel, nullptr)); });
  bench::ReportAgainst(state, own, reference, "calibration");
  state.SetItemsProcessed(state.iterations() * int64_t{kFitW} * kFitH);
}
BENCHMARK(BM_TiledBackgroundFit)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_WholeFrameBackgroundFit(benchmark::State &state) {
  FitFrames &f = Frames();
  SampleSelection sel;
  sel.limit = 6000;
  sel.joint = int32_t(state.range(0));
  const SampleGrid grid = SampleGrid::Image(int32_t(kFitW), int32_t(kFitH));
  Arry work;
  const bench::MinTimes reference = bench::TimeReference(3, [&] { f.CalibrationPass(work); });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] {
      SurfaceCoefficients coeff;
      benchmark::DoNotOptimize(FitSurfacePolynom(grid, f.frame, 2, coeff, sel));
    });
  bench::ReportAgainst(state, own, reference, "calibration");
  state.SetItemsProcessed(state.iterations() * int64_t{kFitW} * kFitH);
}
BENCHMARK(BM_WholeFrameBackgroundFit)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
