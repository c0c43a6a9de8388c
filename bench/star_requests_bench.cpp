// FINDSTARS as a command file sends it: the request through the main client's image router to an
// image window holding a 6000 x 4000 frame, rendered (the default) or as stored, against the
// bare detection of the same plane with the same settings (StarList::Detect, as in
// star_match_bench.cpp) timed in the same run. Run with OMP_NUM_THREADS=1 for per-core figures.

#include "../tests/align/stars/synthetic_field.h"
#include "align/stars/star_list.h"
#include "bench_client.h"
#include "bench_timing.h"
#include "ui/dialog/client_request.h"

#include <benchmark/benchmark.h>

namespace {

const Arry &Frame() {
  static const Arry frame = [] {
    synth::RenderOptions o;
    o.hotPixels = 2000;
    return synth::Render(6000, 4000, synth::RandomStars(1500, 6000, 4000, 3), o);
  }();
  return frame;
}

// The detection alone: red plane, threshold 3, the header's other defaults.
bench::MinTimes BareDetection(int &found) {
  return bench::TimeReference(3, [&] {
    StarList l;
    l.header.threshold = 3;
    found = l.Detect(Frame(), 0, nullptr, 0);
    benchmark::DoNotOptimize(found);
  });
}

// An image window holding the frame, opened as IMAGE(array) opens one; its number.
int32_t FrameWindow(Brelix &client) {
  static int32_t id = 0;
  if (id)
    return id;
  ClientRequest r;
  r.kind = 7;
  r.code = 17;
  r.b.SetPtr(&Frame());
  r.c.SetInt(4);
  client.RouteImageRequest(r);
  id = r.code;
  return id;
}

void FindStarsRequest(benchmark::State &state, int32_t p1) {
  Brelix *client = EnsureClient();
  const int32_t window = client ? FrameWindow(*client) : 0;
  if (!window) {
    state.SkipWithError("no image window");
    return;
  }
  int bare = 0;
  const bench::MinTimes reference = BareDetection(bare);
  // The same search: red only, threshold 3, at most 1000 stars, median radius 1, fit radius 4,
  // minimum distance 10 FWHM, no edge; positions as stored.
  double p[11] = {1, double(p1 | 2), 1000, 1, 4, 3, 0, 2, 0, 10, 0};
  bench::MinTimes own;
  int32_t rows = 0;
  for (auto _ : state)
    own.Time([&] {
      Arry table;
      ClientRequest r;
      r.kind = 7;
      r.code = 1040;
      r.a.SetInt(window);
      r.b.SetPtr(&table);
      r.c.SetPtr(p);
      client->RouteImageRequest(r);
      rows = table.Rank() == 2 ? static_cast<int32_t>(table.DimSize(0)) : 0;
      benchmark::DoNotOptimize(rows);
    });
  state.counters["stars"] = rows;
  state.counters["bare stars"] = bare;
  bench::ReportAgainst(state, own, reference, "bare");
}

void BM_FindStarsRequestRendered(benchmark::State &state) { FindStarsRequest(state, 0); }
BENCHMARK(BM_FindStarsRequestRendered)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FindStarsRequestStored(benchmark::State &state) { FindStarsRequest(state, 8); }
BENCHMARK(BM_FindStarsRequestStored)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
