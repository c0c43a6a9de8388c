// Opening, unpacking and developing a 24 MP raw file (a synthetic 6000 x 4000 DNG written once
// per run): the program's stepwise load against the library's own all-in-one processing of the
// same file at the same interpolation.

#include "../tests/support/dng_writer.h"

#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/raw/dc_libraw.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

const std::string &BenchDng() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("orv_raw_bench_" + std::to_string(::getpid()) + ".dng"))
                              .string();
    SynthDng d;
    d.Resize(6000, 4000, 0);
    d.black = {512.0f};
    d.white = 16383;
    d.colorMatrix = ColorMatrixForMultipliers(2.0, 1.0, 1.5);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> noise(0, 255);
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) {
        const int signal = (d.ColourAt(x, y) + 1) * 1500 + (x + y) % 2000;
        d.At(x, y) = static_cast<uint16_t>(512 + signal + noise(rng));
      }
    WriteSynthDng(p, d);
    std::atexit([] { std::remove(BenchDng().c_str()); });
    return p;
  }();
  return path;
}

// The program's load: choice 0 the undecoded mosaic (fast path), 1 superpixels, 2 bilinear,
// 5 AHD.
void BM_RawLoad(benchmark::State &state) {
  const std::string &name = BenchDng();
  DecodeSettings settings;
  settings.rawOptions = 0;
  settings.decodingChoice = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) {
    ImageFileIter it(&settings, nullptr);
    if (!LoadRawImage(name.c_str(), -1, 0, true, &it))
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(it.array);
  }
}
BENCHMARK(BM_RawLoad)->Arg(0)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The library's own processing: user_qual 0 bilinear, 3 AHD; no output conversion.
void BM_LibRawProcess(benchmark::State &state) {
  const std::string &name = BenchDng();
  for (auto _ : state) {
    auto lr = std::make_unique<LibRaw>(0);
    lr->imgdata.params.user_qual = static_cast<int>(state.range(0));
    lr->imgdata.params.highlight = 1;
    if (lr->open_file(name.c_str()) != LIBRAW_SUCCESS || lr->unpack() != LIBRAW_SUCCESS ||
        lr->dcraw_process() != LIBRAW_SUCCESS)
      state.SkipWithError("library processing failed");
    benchmark::DoNotOptimize(lr->imgdata.image);
  }
}
BENCHMARK(BM_LibRawProcess)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// The floor of every load: the library opening and unpacking the file, nothing else.
void BM_LibRawUnpackOnly(benchmark::State &state) {
  const std::string &name = BenchDng();
  for (auto _ : state) {
    auto lr = std::make_unique<LibRaw>(0);
    if (lr->open_file(name.c_str()) != LIBRAW_SUCCESS || lr->unpack() != LIBRAW_SUCCESS)
      state.SkipWithError("library unpack failed");
    benchmark::DoNotOptimize(lr->imgdata.rawdata.raw_image);
  }
}
BENCHMARK(BM_LibRawUnpackOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
