// Interpolating 10 000 listed bad pixels in a 6000 x 4000 mosaic: as raw sample rows while a
// file is read, and in a grey 16-bit RGB image.
#include "base/array/arry.h"
#include "image/calib/bad_pixel_fix.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kBad = 10000;

// Builds the list once and keeps only its serialised array; the view used while building is
// dropped, and the benchmarks parse their own from the array.
struct BadList {
  Arry array;
  BadList() {
    std::mt19937 rng(7);
    std::vector<BadPixelEntry> e(kBad);
    // The fixed seed and the left-to-right evaluation of braced initialisers, x before y, give the
    // same list on every run; a position may be drawn twice.
    for (auto &p : e)
      p = {static_cast<int16_t>(rng() % kWidth), static_cast<int16_t>(rng() % kHeight), 7};
    BadPixelList view;
    BadPixelList::Build(view, e.data(), kBad, nullptr, kHeight, array);
  }
};

void BM_BadPixelsRawRows(benchmark::State &state) {
  static BadList list;
  std::vector<uint16_t> samples(static_cast<size_t>(kWidth) * kHeight, 1000);
  RawSampleRows rows{samples.data(), kWidth, kHeight, kWidth, state.range(0) != 0, 2};
  for (auto _ : state) {
    // Parsing sits inside the timed loop, so its cost counts towards each iteration; the samples
    // are not refilled between iterations.
    BadPixelList view;
    BadPixelList::Parse(view, &list.array);
    benchmark::DoNotOptimize(view.InterpolateRows(rows, false));
  }
  // Items are listed bad pixels, 10000 per iteration, not the frame's 24 million.
  state.SetItemsProcessed(state.iterations() * kBad);
}
BENCHMARK(BM_BadPixelsRawRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BadPixelsMosaicImage(benchmark::State &state) {
  static BadList list;
  const uint32_t counts[2] = {kWidth, kHeight};
  Arry image(ArrDouble, 2, counts);
  auto *p = reinterpret_cast<uint64_t *>(image.FirstElementPtr());
  // Each of the three low 16-bit words is 0x03E8 = 1000, the level the raw-row benchmark uses.
  std::fill(p, p + static_cast<size_t>(kWidth) * kHeight, 0xBF8D03E803E803E8ull);
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BadPixelList view;
    BadPixelList::Parse(view, &list.array);
    benchmark::DoNotOptimize(view.InterpolateImage(image, mode));
  }
  state.SetItemsProcessed(state.iterations() * kBad);
}
BENCHMARK(BM_BadPixelsMosaicImage)->Arg(2)->Arg(-1)->Unit(benchmark::kMillisecond);

} // namespace
