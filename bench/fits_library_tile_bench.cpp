// Float frames of one large tile that the library decodes, loaded by LoadImageFile (a fresh load
// context per load, as an image window opens a file) against the library's own read of the whole
// frame (fits_read_img of all its values as floats, opening and closing the file as well), at
// sizes from 4000 x 4000 to 12000 x 12000; "x library" is the ratio of the CPU minimums (loads
// and library reads alternated). Frames: a sky of 1000 with a noise of 15 and stars, quantised
// without dither in one PLIO_1 tile, which
// only the library decodes, and in one HCOMPRESS_1 tile read with FitsReader::decodeTiles off;
// the same HCOMPRESS frame as data of 0..1 (the values / 24000). "file MB" is the file's size.
// Run alone (the largest frames take a minute or more each):
//   orv_bench --benchmark_filter=BM_FitsLoadLibraryTile

#include "base/datafile/file_kind.h"
#include "bench_timing.h"
#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"
#include "image/files/image_file_read.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

enum Kind { kPlio, kHcompress, kHcompressUnit };

struct TileFile {
  std::string name;
  TileFile(long n, Kind kind) {
    name = (std::filesystem::temp_directory_path() /
            (std::to_string(static_cast<long>(getpid())) + "_orv_library_tile_" +
             std::to_string(n) + "_" + std::to_string(kind) + ".fits"))
               .string();
    std::filesystem::remove(name);
    std::mt19937 random(17);
    std::normal_distribution<float> sky(1000, 15);
    std::vector<float> values(static_cast<size_t>(n * n));
    for (float &v : values)
      v = std::max(0.0f, sky(random));
    for (size_t k = 0; k < values.size(); k += 3000 + random() % 2000)
      values[k] += 20000.0f;
    if (kind == kHcompressUnit)
      for (float &v : values)
        v = std::min(v / 24000.0f, 1.0f);
    fitsfile *f = nullptr;
    int st = 0;
    long axes[2] = {n, n};
    fits_create_diskfile(&f, name.c_str(), &st);
    fits_set_compression_type(f, kind == kPlio ? PLIO_1 : HCOMPRESS_1, &st);
    fits_set_tile_dim(f, 2, axes, &st);
    fits_set_quantize_method(f, NO_DITHER, &st);
    fits_create_img(f, FLOAT_IMG, 2, axes, &st);
    long first[2] = {1, 1};
    fits_write_pix(f, TFLOAT, first, n * n, values.data(), &st);
    fits_close_file(f, &st);
    if (st) {
      std::filesystem::remove(name);
      name.clear();
    }
  }
  ~TileFile() {
    if (!name.empty())
      std::filesystem::remove(name);
  }
  TileFile(const TileFile &) = delete;
  TileFile &operator=(const TileFile &) = delete;
};

bool Load(const std::string &name) {
  ImageFileIter it(nullptr, nullptr);
  return LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && it.array;
}

bool LibraryRead(const std::string &name, long n) {
  std::vector<float> values(static_cast<size_t>(n * n));
  fitsfile *f = nullptr;
  int st = 0, anyNull = 0, type = 0;
  float undefined = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  fits_read_img(f, TFLOAT, 1, n * n, &undefined, values.data(), &anyNull, &st);
  fits_close_file(f, &st);
  benchmark::DoNotOptimize(values.data());
  return st == 0;
}

void BM_FitsLoadLibraryTile(benchmark::State &state) {
  const long n = state.range(0);
  const Kind kind = static_cast<Kind>(state.range(1));
  const TileFile file(n, kind);
  if (file.name.empty()) {
    state.SkipWithError("no FITS file");
    return;
  }
  const bool decodeTiles = FitsReader::decodeTiles;
  FitsReader::decodeTiles = kind == kPlio;
  bench::MinTimes own, library;
  bool ok = true;
  for (auto _ : state) {
    own.Time([&] { ok = Load(file.name) && ok; });
    state.PauseTiming();
    library.Time([&] { ok = LibraryRead(file.name, n) && ok; });
    state.ResumeTiming();
  }
  if (ok) {
    bench::ReportAgainst(state, own, library, "library");
    state.counters["file MB"] = benchmark::Counter(
        static_cast<double>(std::filesystem::file_size(file.name)) / (1 << 20));
  } else {
    state.SkipWithError("a read failed");
  }
  FitsReader::decodeTiles = decodeTiles;
}
BENCHMARK(BM_FitsLoadLibraryTile)
    ->ArgNames({"size", "kind"})
    ->ArgsProduct({{4000, 6000, 8000, 12000}, {kPlio, kHcompress, kHcompressUnit}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace
