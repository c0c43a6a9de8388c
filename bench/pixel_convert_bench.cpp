// The inner loops of every frame: a camera-sized raw mosaic converted through
// the raw iterators into a dRGB16 image, and a dRGB16 image handed out as
// export rows, each next to a plain copy of the bytes it writes.

#include "image/pixels/bad_pixel_interp.h"
#include "image/pixels/export_rows.h"
#include "image/pixels/image_iters.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

std::vector<uint16_t> &Compact() {
  static std::vector<uint16_t> s = [] {
    std::vector<uint16_t> v(static_cast<size_t>(kPixels));
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    return v;
  }();
  return s;
}

std::vector<uint16_t> &FourWord() {
  static std::vector<uint16_t> s = [] {
    std::vector<uint16_t> v(static_cast<size_t>(kPixels) * 4);
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<uint16_t>(i * 40503u);
    return v;
  }();
  return s;
}

Arry &Image() {
  static Arry image = [] {
    Arry a;
    CompactRawIter it;
    it.Attach(Compact().data(), kWidth, kHeight, kWidth, 2, false);
    RawToRGB16(it, a);
    return a;
  }();
  return image;
}

void CopyBench(benchmark::State &state, size_t bytes) {
  std::vector<char> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// The bytes a dRGB16 image of the frame holds.
void BM_CopyRGB16Bytes(benchmark::State &state) { CopyBench(state, kPixels * 8); }
BENCHMARK(BM_CopyRGB16Bytes)->Unit(benchmark::kMillisecond);

void BM_CompactRawToRGB16(benchmark::State &state) {
  Arry image;
  for (auto _ : state) {
    CompactRawIter it;
    it.Attach(Compact().data(), kWidth, kHeight, kWidth, 2, state.range(0) != 0);
    RawToRGB16(it, image);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels * 8);
}
BENCHMARK(BM_CompactRawToRGB16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FourWordRawToRGB16(benchmark::State &state) {
  Arry image;
  for (auto _ : state) {
    RawIter it;
    it.Attach(FourWord().data(), kWidth, kHeight, 2, false);
    RawToRGB16(it, image);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels * 8);
}
BENCHMARK(BM_FourWordRawToRGB16)->Unit(benchmark::kMillisecond);

// The walk through the virtual sample accessor, for comparison with the
// conversion loop.
void BM_CompactRawWalkVirtual(benchmark::State &state) {
  Arry image;
  SizeRGB16Image(image, kWidth, kHeight);
  for (auto _ : state) {
    CompactRawIter it;
    it.Attach(Compact().data(), kWidth, kHeight, kWidth, 2, false);
    RawIter &src = it;
    dRGB16Iter out;
    out.Init(&image);
    src.Start();
    do {
      out.SetPixel(dRGB16::Grey(*src.Sample()));
      out.Next();
    } while (src.Next());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels * 8);
}
BENCHMARK(BM_CompactRawWalkVirtual)->Unit(benchmark::kMillisecond);

// Export rows write 6 bytes per pixel for 16-bit RGB.
void BM_CopyExportBytes(benchmark::State &state) { CopyBench(state, kPixels * 6); }
BENCHMARK(BM_CopyExportBytes)->Unit(benchmark::kMillisecond);

void BM_ExportRows(benchmark::State &state) {
  const Arry &image = Image();
  const int bytes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    dRGB16ExportIter it;
    it.Configure(bytes, false, false, state.range(1) != 0);
    it.Attach(&image);
    uint64_t sum = 0;
    while (const uint8_t *row = it.NextRow())
      sum += row[0];
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kPixels * 3 * bytes);
}
BENCHMARK(BM_ExportRows)->Args({2, 0})->Args({2, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

} // namespace

// 10 000 listed bad pixels spread over the frame, repaired in a dRGB16 image
// with the passes of the master creation (deferred, repeated).
void BM_InterpolateBadPixels(benchmark::State &state) {
  Arry image;
  CompactRawIter it;
  it.Attach(Compact().data(), kWidth, kHeight, kWidth, 2, false);
  RawToRGB16(it, image);
  std::vector<BadPixelRowEntry> listed;
  for (uint32_t i = 0; i < 10000; ++i) {
    const uint32_t p = i * 2400u + (i * 7919u) % 2400u; // rising row by row
    listed.push_back({static_cast<uint16_t>(p % kWidth), static_cast<uint16_t>(p / kWidth), 7});
  }
  for (auto _ : state) {
    BadPixelRowList list;
    list.entries = listed;
    benchmark::DoNotOptimize(list.InterpolateRGB16(image, 8 + 2, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_InterpolateBadPixels)->Unit(benchmark::kMicrosecond);
