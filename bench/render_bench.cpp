// Re-rendering a 6000 x 4000 16-bit RGB image into the display bitmap after a level change (the
// bitmap reused, the gradation table cached, no dark or flat, filters off) against a plain pass
// that reads the same pixels in memory order (tiles) and writes the same bitmap bytes, with the
// same threads. Also: a Bayer mosaic through the row decoder (plain, and with dark, flat and the
// debayer colour balance), dark plus flat, and the wavelet filter. The pixel loops use
// OMP_NUM_THREADS threads; on a shared machine compare the minimum wall times of one run, and the
// CPU ratios to the plain pass. The format dialog's preview adds the histogram of the display
// bitmap: counted alone against a plain pass over its bytes, and with the render of a slider move.

#include "bench_timing.h"

#include "image/calib/corr_iter.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"
#include "imagewin/format/histo_model.h"
#include "imagewin/render/gradation_lut.h"
#include "imagewin/render/render_image.h"
#include "platform/dc.h"
#include "stack/accum/parallel_rows.h"
#include "stack/accum/tile_walk.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

Arry MakeImage(uint32_t seed) {
  Arry a;
  CreateRGB16Image(a, kW, kH);
  uint64_t *p = reinterpret_cast<uint64_t *>(a.Data());
  std::mt19937 rng(seed);
  for (size_t i = 0; i < size_t{kW} * kH; ++i)
    p[i] = dRGB16::Make(static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                        static_cast<uint16_t>(rng()))
               .Bits();
  return a;
}

const Arry &Image() {
  static const Arry image = MakeImage(7);
  return image;
}

DecodeSettings Settings() {
  DecodeSettings s;
  s.decodeMode = 1;
  s.options = 0x1C;
  s.displayFlags = 0x1C;
  s.gradationType = GradGamma;
  s.gamma = 2.2;
  s.baseOffset = -500;
  return s;
}

// The floor: the same pixels read in tiles, the same bitmap bytes written (high bytes).
void PlainPass(const Arry &image, Dib &dib) {
  const uint64_t *src = reinterpret_cast<const uint64_t *>(image.Data());
  uint8_t *bits = dib.bits.data();
  const int64_t rowBytes = dib.RowBytes();
  WalkTiles(kW, kH, [&](int32_t y, int32_t x0, int32_t x1) {
    uint8_t *o = bits + y * rowBytes + 3 * x0;
    for (int32_t x = x0; x < x1; ++x, o += 3) {
      const uint64_t v = src[size_t(x) * kH + y];
      o[0] = static_cast<uint8_t>(v >> 40);
      o[1] = static_cast<uint8_t>(v >> 24);
      o[2] = static_cast<uint8_t>(v >> 8);
    }
  });
}

void RunRender(benchmark::State &state, DecodeSettings s, const Arry &image, CorrIter *corr,
               uint32_t flags, int runs) {
  GradationLut lut;
  std::unique_ptr<Dib> dib;
  RenderJob job;
  job.settings = &s;
  job.gradation = &lut;
  job.image = &image;
  job.display = &dib;
  job.corr = corr;
  job.flags = flags;
  RenderImage(job); // the bitmap and the gradation table exist from here on
  std::unique_ptr<Dib> plainDib = CreateDib24(kW, kH);
  const bench::MinTimes reference =
      bench::TimeReference(runs, [&] { PlainPass(image, *plainDib); });
  bench::MinTimes times;
  for (auto _ : state) {
    s.baseGain = s.baseGain == 1.0 ? 1.25 : 1.0; // a level change
    times.Time([&] { benchmark::DoNotOptimize(RenderImage(job)); });
  }
  bench::ReportAgainst(state, times, reference, "plain");
  state.counters["min ms"] = times.wall * 1000.0;
  state.counters["plain ms"] = reference.wall * 1000.0;
  state.counters["x plain wall"] = times.wall / reference.wall;
  state.counters["fills"] = lut.Fills();
}

void BM_RenderLevelChange(benchmark::State &state) {
  RunRender(state, Settings(), Image(), nullptr, 0, 5);
}
BENCHMARK(BM_RenderLevelChange)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RenderBayerMosaic(benchmark::State &state) {
  DecodeSettings s = Settings();
  s.decodeMode = 1 | DsModeBayer;
  s.options |= 0x20; // interpolated
  RunRender(state, s, Image(), nullptr, 0, 5);
}
BENCHMARK(BM_RenderBayerMosaic)->Unit(benchmark::kMillisecond)->Iterations(5);

// The masters of the dark and flat benchmarks.
CorrIter &DarkFlat() {
  static const Arry dark = MakeImage(11);
  static const Arry flat = MakeImage(13);
  static std::vector<float> table(kFlatTableSize, 0.9f);
  static CorrIter corr;
  static const bool ready = [] {
    corr.SetDark(&dark, nullptr);
    corr.SetFlat(&flat, nullptr);
    corr.SetFlatTable(table.data());
    corr.SetMode(CorrDarkFlat);
    return true;
  }();
  (void)ready;
  return corr;
}

void BM_RenderBayerDarkFlat(benchmark::State &state) {
  DecodeSettings s = Settings();
  s.decodeMode = 1 | DsModeBayer;
  s.options |= 0x20 | 0x40 | DsOptApplyDark | DsOptApplyFlat; // interpolated, balanced
  s.options &= ~DsOptKeepNegative;
  RunRender(state, s, Image(), &DarkFlat(), 0, 5);
}
BENCHMARK(BM_RenderBayerDarkFlat)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderDarkFlat(benchmark::State &state) {
  DecodeSettings s = Settings();
  s.options |= DsOptApplyDark | DsOptApplyFlat;
  s.options &= ~DsOptKeepNegative;
  RunRender(state, s, Image(), &DarkFlat(), 0, 5);
}
BENCHMARK(BM_RenderDarkFlat)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderWavelet(benchmark::State &state) {
  DecodeSettings s = Settings();
  s.noiseThreshold = 4;
  RunRender(state, s, Image(), nullptr, 0, 2);
}
BENCHMARK(BM_RenderWavelet)->Unit(benchmark::kMillisecond)->Iterations(1);

// One paint of a 1600 x 1000 client area at 1:1 from the 6000 x 4000 display bitmap, against a
// plain copy of the same visible pixels (their rows of the bitmap into a buffer of their size).
void BM_PaintClientArea(benchmark::State &state) {
  constexpr int kViewW = 1600, kViewH = 1000, kLeft = 2000, kTop = 1500;
  std::unique_ptr<Dib> dib = CreateDib24(kW, kH);
  platform::Dib view;
  view.width = kW;
  view.height = kH;
  view.bitCount = 24;
  view.bits = dib->bits;
  const size_t stride = static_cast<size_t>(view.Stride());
  std::vector<uint8_t> copy(size_t{kViewW} * 3 * kViewH);
  auto plainCopy = [&] {
    for (int y = 0; y < kViewH; ++y)
      std::memcpy(copy.data() + size_t(y) * kViewW * 3,
                  dib->bits.data() + (kH - 1 - kTop - y) * stride + size_t{kLeft} * 3,
                  size_t{kViewW} * 3);
    benchmark::DoNotOptimize(copy.data());
  };
  platform::MemoryDC dc({kViewW, kViewH});
  // Paint and copy alternate, so that both meet the same state of the machine.
  bench::MinTimes times, reference;
  for (auto _ : state) {
    reference.Time(plainCopy);
    times.Time([&] {
      dc.StretchDIBits({0, 0, kViewW, kViewH}, {kLeft, kTop, kLeft + kViewW, kTop + kViewH}, view);
    });
  }
  bench::ReportAgainst(state, times, reference, "copy");
}
BENCHMARK(BM_PaintClientArea)->Unit(benchmark::kMillisecond)->Iterations(50);

// One paint of the whole 6000 x 4000 display bitmap fitted into a 1500 x 1000 client area (the
// first paint of a newly opened image, smoothed), against a plain pass that reads every row of
// the bitmap once (the least a draw that samples the whole bitmap reads).
void BM_PaintFitted(benchmark::State &state) {
  constexpr int kViewW = 1500, kViewH = 1000;
  std::unique_ptr<Dib> dib = CreateDib24(kW, kH);
  PlainPass(Image(), *dib);
  platform::Dib view;
  view.width = kW;
  view.height = kH;
  view.bitCount = 24;
  view.bits = dib->bits;
  const size_t rowBytes = size_t{kW} * 3;
  std::vector<uint8_t> row(rowBytes);
  auto plainRead = [&] {
    for (uint32_t y = 0; y < kH; ++y)
      std::memcpy(row.data(), dib->bits.data() + y * static_cast<size_t>(view.Stride()),
                  rowBytes);
    benchmark::DoNotOptimize(row.data());
  };
  platform::MemoryDC dc({kViewW, kViewH});
  dc.SetStretchBltMode(platform::HALFTONE);
  bench::MinTimes times, reference;
  for (auto _ : state) {
    reference.Time(plainRead);
    times.Time([&] { dc.StretchDIBits({0, 0, kViewW, kViewH}, {0, 0, int{kW}, int{kH}}, view); });
  }
  bench::ReportAgainst(state, times, reference, "read");
}
BENCHMARK(BM_PaintFitted)->Unit(benchmark::kMillisecond)->Iterations(20);


// ---- the format dialog's preview ----

// A plain pass over the display bitmap: every byte read once, with the same threads.
uint64_t SumBytes(const Dib &dib) {
  uint64_t total = 0;
  const int64_t rowBytes = dib.RowBytes();
  ORV_PARALLEL_ROWS_SUM(total)
  for (int32_t y = 0; y < dib.height; ++y) {
    const uint8_t *row = dib.bits.data() + y * rowBytes;
    uint64_t s = 0;
    for (int64_t i = 0; i < 3 * int64_t{dib.width}; ++i)
      s += row[i];
    total += s;
  }
  return total;
}

// The histogram of the format dialog, counted from the 24 MP display bitmap.
void BM_DisplayHistogram(benchmark::State &state) {
  std::unique_ptr<Dib> dib = CreateDib24(kW, kH);
  PlainPass(Image(), *dib);
  const bench::MinTimes reference =
      bench::TimeReference(5, [&] { benchmark::DoNotOptimize(SumBytes(*dib)); });
  DisplayHistograms h;
  bench::MinTimes times;
  for (auto _ : state)
    times.Time([&] { CountDisplayHistograms(*dib, kCountRed | kCountGreen | kCountBlue, h); });
  benchmark::DoNotOptimize(h.mean[7]);
  bench::ReportAgainst(state, times, reference, "byte pass");
  state.counters["x byte pass wall"] = times.wall / reference.wall;
}
BENCHMARK(BM_DisplayHistogram)->Unit(benchmark::kMillisecond)->Iterations(10);

// A slider move in the format dialog: the level change rendered and the histogram counted
// again, against the plain render pass.
void BM_SliderPreview(benchmark::State &state) {
  DecodeSettings s = Settings();
  GradationLut lut;
  std::unique_ptr<Dib> dib;
  RenderJob job;
  job.settings = &s;
  job.gradation = &lut;
  job.image = &Image();
  job.display = &dib;
  RenderImage(job);
  std::unique_ptr<Dib> plainDib = CreateDib24(kW, kH);
  const bench::MinTimes reference =
      bench::TimeReference(5, [&] { PlainPass(Image(), *plainDib); });
  DisplayHistograms h;
  bench::MinTimes times;
  for (auto _ : state) {
    s.baseGain = s.baseGain == 1.0 ? 1.25 : 1.0;
    times.Time([&] {
      RenderImage(job);
      CountDisplayHistograms(*dib, CountedChannels(s), h);
    });
  }
  bench::ReportAgainst(state, times, reference, "plain");
  state.counters["min ms"] = times.wall * 1000.0;
  state.counters["x plain wall"] = times.wall / reference.wall;
}
BENCHMARK(BM_SliderPreview)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
