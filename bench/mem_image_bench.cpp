// A 96 MB array written into a memory container image (as a copy to the clipboard does) and read
// back from it as borrowed memory (as a paste does), against memcpy of the same bytes into a
// fresh buffer and from there into another (the floor: two copies, fresh pages both times),
// timed in the same run; the ratios are counters: "x memcpy" against buffers touched before,
// "x fresh memcpy" against buffers allocated for each copy. Compression is off for the transport
// figure; the second run keeps the program's default (level 1) to show its cost.

#include "base/array/arry.h"
#include "base/datafile/xdf_mem_file.h"
#include "bench_timing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kCount = 12'000'000; // doubles: 96 MB

const Arry &Values() {
  static Arry a = [] {
    Arry v(ArrDouble, kCount);
    v.FillLinear(0, 1e6);
    return v;
  }();
  return a;
}

// The same bytes into a buffer and from there into another: buffers touched before (the
// bandwidth floor, from the second run on), or freshly allocated every time (page faults
// included).
void TwoCopies(bool fresh) {
  const Arry &a = Values();
  const size_t bytes = size_t{kCount} * 8;
  static char *warmImage = static_cast<char *>(std::calloc(bytes, 1));
  static char *warmBack = static_cast<char *>(std::calloc(bytes, 1));
  char *image = fresh ? static_cast<char *>(std::malloc(bytes)) : warmImage;
  char *back = fresh ? static_cast<char *>(std::malloc(bytes)) : warmBack;
  std::memcpy(image, a.Data(), bytes);
  std::memcpy(back, image, bytes);
  benchmark::DoNotOptimize(back);
  if (fresh) {
    std::free(back);
    std::free(image);
  }
}

void ThroughImage() {
  XtdMemFile image;
  image.CreateImage(0, "");
  if (image.WriteArray(Values(), false, 0) || image.Close(true))
    std::abort();
  XtdMemFile reader;
  if (reader.OpenImage(image.Image(), image.Size()))
    std::abort();
  Arry *read = nullptr;
  if (reader.ReadArray(0, read, false, -1))
    std::abort();
  benchmark::DoNotOptimize(read->Data());
  delete read;
}

void Run(benchmark::State &state, int level) {
  Values();
  const int previous = SetCompressionLevel(level);
  const bench::MinTimes warm = bench::TimeReference(5, [] { TwoCopies(false); });
  const bench::MinTimes fresh = bench::TimeReference(5, [] { TwoCopies(true); });
  bench::MinTimes times;
  for (auto _ : state)
    times.Time(ThroughImage);
  SetCompressionLevel(previous);
  bench::ReportAgainst(state, times, fresh, "fresh memcpy");
  bench::ReportAgainst(state, times, warm, "memcpy");
  state.SetBytesProcessed(state.iterations() * int64_t{kCount} * 8);
}

void BM_MemImageRoundTrip(benchmark::State &state) { Run(state, 0); }
BENCHMARK(BM_MemImageRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_MemImageRoundTripCompressed(benchmark::State &state) { Run(state, 1); }
BENCHMARK(BM_MemImageRoundTripCompressed)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
