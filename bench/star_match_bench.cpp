// Star detection with the Gaussian fit over a 6000 x 4000 frame, and matching two lists of
// 2000 stars. The detection is measured against a plain pass over the frame (one word of every
// pixel summed in memory order, the bandwidth floor) timed in the same run; its pieces, the
// plane extraction with statistics and the 3 x 3 median of the search, have their own entries.
// Run with OMP_NUM_THREADS=1 for per-core figures.

#include "../tests/align/stars/synthetic_field.h"
#include "align/match/match_driver.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "base/compute/moving_filter.h"
#include "bench_timing.h"
#include "image/pixels/pixel_helpers.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

const Arry &Frame() {
  static const Arry frame = [] {
    synth::RenderOptions o;
    o.hotPixels = 2000;
    return synth::Render(6000, 4000, synth::RandomStars(1500, 6000, 4000, 3), o);
  }();
  return frame;
}

// Word 0 of every pixel, summed in memory order.
uint64_t PlainPass(const Arry &frame) {
  const auto *p = reinterpret_cast<const uint64_t *>(frame.Data());
  uint64_t sum = 0;
  for (size_t i = 0; i < size_t{6000} * 4000; ++i)
    sum += p[i] & 0xFFFF;
  return sum;
}

bench::MinTimes PlainReference(const Arry &frame) {
  return bench::TimeReference(5, [&] { benchmark::DoNotOptimize(PlainPass(frame)); });
}

void BM_PlainPass(benchmark::State &state) {
  const Arry &frame = Frame();
  for (auto _ : state)
    benchmark::DoNotOptimize(PlainPass(frame));
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

// Times detect(list) -> stars found against the plain pass.
template <class Detect> void TimeDetection(benchmark::State &state, Detect &&detect) {
  const bench::MinTimes plain = PlainReference(Frame());
  bench::MinTimes own;
  int found = 0;
  for (auto _ : state)
    own.Time([&] {
      StarList l;
      l.header.threshold = 3;
      found = detect(l);
      benchmark::DoNotOptimize(found);
    });
  state.counters["stars"] = found;
  bench::ReportAgainst(state, own, plain, "plain");
}

void BM_DetectAndFit(benchmark::State &state) {
  TimeDetection(state, [](StarList &l) { return l.Detect(Frame(), 0, nullptr, 0); });
}
BENCHMARK(BM_DetectAndFit)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same search over the frame as a grey plane, as a frame read ahead for the alignment is
// searched.
void BM_DetectGreyPlane(benchmark::State &state) {
  ChannelImage grey;
  grey.Extract(Frame(), 0, ChannelNotMosaic, nullptr);
  TimeDetection(state, [&](StarList &l) {
    return l.DetectGrey(grey.buffer.data(), grey.Width(), grey.Height(), 0, nullptr, 0);
  });
}
BENCHMARK(BM_DetectGreyPlane)->Unit(benchmark::kMillisecond)->MinTime(2);

// The plane the detection extracts (red word, statistics), and its 3 x 3 median.
void BM_ExtractPlane(benchmark::State &state) {
  const Arry &frame = Frame();
  const bench::MinTimes plain = PlainReference(frame);
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] {
      ChannelImage plane;
      benchmark::DoNotOptimize(plane.Extract(frame, 0, ChannelStats | ChannelNotMosaic, nullptr));
    });
  bench::ReportAgainst(state, own, plain, "plain");
}
BENCHMARK(BM_ExtractPlane)->Unit(benchmark::kMillisecond);

// The search's 3 x 3 median, and the general moving median with the same window (in place, on
// a copy) for comparison.
void BM_MedianPlane(benchmark::State &state) {
  ChannelImage plane;
  plane.Extract(Frame(), 0, ChannelNotMosaic, nullptr);
  std::vector<uint16_t> filtered(plane.buffer.size());
  for (auto _ : state) {
    MedianFilter3x3(plane.buffer.data(), filtered.data(), plane.Width(), plane.Height());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MedianPlane)->Unit(benchmark::kMillisecond);

void BM_MedianPlaneMoving(benchmark::State &state) {
  ChannelImage plane;
  plane.Extract(Frame(), 0, ChannelNotMosaic, nullptr);
  const int32_t w = plane.Width(), h = plane.Height();
  std::vector<uint16_t> filtered(plane.buffer.size());
  for (auto _ : state) {
    std::copy(plane.buffer.begin(), plane.buffer.end(), filtered.begin());
    Arr2DIter cursor;
    cursor.InitRaw(reinterpret_cast<char *>(filtered.data()), static_cast<uint32_t>(w),
                   static_cast<uint32_t>(h), 2, int64_t{2} * w);
    MedianFilter16 filter(cursor, 3, 3, 0);
    filter.Run();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MedianPlaneMoving)->Unit(benchmark::kMillisecond);

StarList Listed(const std::vector<StarRec> &stars) {
  StarList l;
  const int32_t n = static_cast<int32_t>(stars.size());
  l.SetStars(stars, n, n + 1);
  l.minX = l.minY = -3000;
  l.maxX = 3000;
  l.maxY = 2000;
  return l;
}

void BM_Match2000(benchmark::State &state) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> ux(-3000, 3000), uy(-2000, 2000), up(0, 1);
  std::normal_distribution<double> noise(0, 0.03);
  std::vector<StarRec> a(2000), b(2000);
  const double c = std::cos(0.01), s = std::sin(0.01);
  for (int i = 0; i < 2000; ++i) {
    a[i].x = ux(rng);
    a[i].y = uy(rng);
    a[i].peak = up(rng);
    a[i].sortKey = -a[i].peak;
    b[i] = a[i];
    b[i].x = c * a[i].x - s * a[i].y + 23.4 + noise(rng);
    b[i].y = s * a[i].x + c * a[i].y - 11.7 + noise(rng);
  }
  auto bright = [](const StarRec &p, const StarRec &q) { return p.sortKey < q.sortKey; };
  std::sort(a.begin(), a.end(), bright);
  std::sort(b.begin(), b.end(), bright);
  StarList la = Listed(a), lb = Listed(b);
  for (auto _ : state) {
    AlignSettings settings = AlignSettings::Defaults();
    const char *m = reset_A_coords(la, lb, settings, nullptr);
    if (m)
      state.SkipWithError(m);
    benchmark::DoNotOptimize(settings.result.transform.cx[0]);
  }
}
BENCHMARK(BM_Match2000)->Unit(benchmark::kMillisecond);

} // namespace
