// Demosaicing of a 24-megapixel mosaic (6000 x 4000) by the program's kernels,
// against the matching interpolation of the raw-decoding library on the same
// mosaic in the same run (its full processing call, which adds scaling and
// colour conversion around the interpolation). Run with OMP_NUM_THREADS=1 for a
// per-core comparison: the library parallelises some steps.

#include "base/array/arry.h"
#include "image/demosaic/demosaic.h"
#include "image/pixels/drgb16.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Times four in-place demosaicing kernels and their library counterparts on one synthetic mosaic,
// built on first use and then shared. The own path spreads the samples into an RGB image before
// each run, outside the timing, and hands the kernel an iterator over it. The library path opens
// and unpacks the samples once and repeats only the processing call. Both report pixels as items,
// so their rates compare directly.
constexpr uint32_t kCols = 6000, kRows = 4000;
constexpr int kCode = 2; // red at column 0 of row 0

// A smooth coloured scene with noise and small bright spots, sampled as RGGB.
const std::vector<uint16_t> &MosaicSamples() {
  static const std::vector<uint16_t> samples = [] {
    std::vector<uint16_t> s(size_t{kCols} * kRows);
    // The fixed seed repeats the same noise, so separate runs of the program time the same data.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 40.0);
    for (uint32_t y = 0; y < kRows; ++y)
      for (uint32_t x = 0; x < kCols; ++x) {
        const int c = BayerSiteColour(kCode, static_cast<int32_t>(x), static_cast<int32_t>(y));
        const double base = c == 0   ? 9000 + 4000 * std::sin(x / 300.0)
                            : c == 1 ? 14000 + 5000 * std::cos(y / 250.0)
                                     : 7000 + 3000 * std::sin((x + y) / 400.0);
        double v = base + noise(rng);
        // A row holds at most one spot, because 9973 is prime and larger than the width. Row 0 has
        // its spot at x = 0, where the red base of 9000 rises to about 49000.
        if ((x * 7 + y * 13) % 9973 == 0)
          v += 40000;
        // Clamped first, because converting a double beyond the range of uint16_t is undefined.
        s[size_t{y} * kCols + x] = static_cast<uint16_t>(std::fmin(std::fmax(v, 0.0), 65535.0));
      }
    return s;
  }();
  return samples;
}

void FillImage(Arry &image) {
  const std::vector<uint16_t> &s = MosaicSamples();
  Arr2DIter it;
  it.Init(&image);
  for (uint32_t y = 0; y < kRows; ++y) {
    char *p = it.Seek(0, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < kCols; ++x, p += 8) {
      const uint16_t v = s[size_t{y} * kCols + x];
      // The sample goes into all three channels, so a kernel finds it in whichever one it reads at
      // that site.
      dRGB16::Make(v, v, v).Store(p);
    }
  }
}

void RunOwn(benchmark::State &state, void (*kernel)(BayerPhase, Arr2DIter &)) {
  Arry image;
  CreateRGB16Image(image, kCols, kRows);
  for (auto _ : state) {
    state.PauseTiming();
    // The kernel works in place, so without this refill later runs would start from an already
    // interpolated image.
    FillImage(image);
    state.ResumeTiming();
    Arr2DIter it;
    it.Init(&image);
    kernel(BayerPhase::FromCode(kCode), it);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kCols} * kRows);
}

void RunLibrary(benchmark::State &state, int quality) {
  auto raw = std::make_unique<LibRaw>();
  // A copy of its own, since the library takes a non-const pointer. The length is passed in bytes:
  // 24,000,000 samples * 2 = 48,000,000.
  std::vector<uint16_t> data = MosaicSamples();
  if (raw->open_bayer(reinterpret_cast<unsigned char *>(data.data()),
                      static_cast<unsigned>(data.size() * 2), kCols, kRows, 0, 0, 0, 0, 0,
                      LIBRAW_OPENBAYER_RGGB, 0, 0, 0) != LIBRAW_SUCCESS ||
      raw->unpack() != LIBRAW_SUCCESS) {
    state.SkipWithError("the library refused the mosaic");
    return;
  }
  raw->imgdata.params.user_qual = quality;
  raw->imgdata.params.output_bps = 16;
  raw->imgdata.params.no_auto_bright = 1;
  raw->imgdata.params.use_camera_wb = 0;
  raw->imgdata.params.use_auto_wb = 0;
  for (auto _ : state) {
    // Each call starts again from the unpacked raw data, so nothing has to be restored between
    // iterations.
    if (raw->dcraw_process() != LIBRAW_SUCCESS) {
      state.SkipWithError("processing failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kCols} * kRows);
}

void BM_Bilinear(benchmark::State &s) { RunOwn(s, DemosaicLinear); }
void BM_PPG(benchmark::State &s) { RunOwn(s, DemosaicPPG); }
void BM_AHD(benchmark::State &s) { RunOwn(s, DemosaicAHD); }
void BM_VNG(benchmark::State &s) { RunOwn(s, DemosaicVNG); }
void BM_LibraryLinear(benchmark::State &s) { RunLibrary(s, 0); }
void BM_LibraryVNG(benchmark::State &s) { RunLibrary(s, 1); }
void BM_LibraryPPG(benchmark::State &s) { RunLibrary(s, 2); }
void BM_LibraryAHD(benchmark::State &s) { RunLibrary(s, 3); }

} // namespace

// Process CPU time includes the library's worker threads, which the main thread's time alone would
// miss; wall-clock time sets the iteration count and the rates.
BENCHMARK(BM_Bilinear)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LibraryLinear)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PPG)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LibraryPPG)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_AHD)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LibraryAHD)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_VNG)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LibraryVNG)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
