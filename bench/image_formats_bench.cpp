// Writing and reading a 6000 x 4000 16-bit colour PNG, the size of a camera frame.

#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/files/image_writers.h"
#include "image/pixels/drgb16.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Times the PNG writer and the PNG loader on one synthetic picture. The picture and its file are
// built on first use and shared by both benchmarks, so either can run alone. Both are fetched
// before the timed loops, which keeps generation and the first encoding out of the results.
constexpr int kWidth = 6000, kHeight = 4000;

const Arry &Frame() {
  static Arry image = [] {
    Arry a;
    CreateRGB16Image(a, kWidth, kHeight);
    Arr2DIter it;
    it.Init(&a);
    // A smooth gradient with some noise: compresses like a sky background.
    uint32_t seed = 12345;
    do {
      // Unsigned wraparound is the generator's modulus; the noise comes from the top byte because
      // the low bits repeat quickly.
      seed = seed * 1664525u + 1013904223u;
      const int x = it.cursor[0].index, y = it.cursor[1].index;
      // At most 5999 * 5 + 3999 * 3 + 63 = 42055, so even with 200 added no channel wraps.
      const uint16_t base = static_cast<uint16_t>(x * 5 + y * 3 + ((seed >> 24) & 63));
      dRGB16::Make(base, static_cast<uint16_t>(base + 200), static_cast<uint16_t>(base / 2))
          .Store(it.address);
    } while (it.Next());
    return a;
  }();
  return image;
}

std::string FrameFile() {
  static std::string name = [] {
    char pattern[] = "/tmp/png_bench_XXXXXX.png";
    // The 4 is the length of ".png", which must stay behind the replaced X's.
    const int fd = mkstemps(pattern, 4);
    if (fd >= 0)
      close(fd);
    WritePng(pattern, Frame(), true, false, false);
    return std::string(pattern);
  }();
  return name;
}

void BM_WritePng16(benchmark::State &state) {
  const Arry &image = Frame();
  // A separate name keeps the file that BM_ReadPng16 loads from being overwritten.
  const std::string name = FrameFile() + ".w.png";
  for (auto _ : state)
    benchmark::DoNotOptimize(WritePng(name.c_str(), image, true, false, false));
  std::remove(name.c_str());
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_WritePng16)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadPng16(benchmark::State &state) {
  const std::string name = FrameFile();
  for (auto _ : state) {
    ImageFileIter it(nullptr, nullptr);
    benchmark::DoNotOptimize(LoadImageFile(it, name.c_str(), 0, true, 1));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_ReadPng16)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
