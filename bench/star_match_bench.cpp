// Star detection with the Gaussian fit over a 6000 x 4000 frame, and matching two lists of
// 2000 stars.

#include "../tests/align/stars/synthetic_field.h"
#include "align/match/match_driver.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"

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

void BM_DetectAndFit(benchmark::State &state) {
  const Arry &frame = Frame();
  int found = 0;
  for (auto _ : state) {
    StarList l;
    l.header.threshold = 3;
    found = l.Detect(frame, 0, nullptr, 0);
    benchmark::DoNotOptimize(found);
  }
  state.counters["stars"] = found;
}
BENCHMARK(BM_DetectAndFit)->Unit(benchmark::kMillisecond);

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
