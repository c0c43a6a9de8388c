// A 6000 x 4000 16-bit FITS frame read into an image by LoadImageFile (a fresh load context per
// read, as the stacking passes read frame after frame) against the library's own read of the
// same file's samples (fits_read_pix into a buffer of 16-bit words, opening and closing the file
// as well), both timed in the same run; the ratio of the CPU minimums is the counter
// "x library". Grey: no decoding settings, the samples copied as grey pixels. Bayer: a file with
// a BAYERPAT key read with the default decoding settings, each photosite levelled by its colour
// into the grey mosaic. Run with OMP_NUM_THREADS=1 for per-core figures.

#include "base/array/arry.h"
#include "base/datafile/file_kind.h"
#include "bench_timing.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr long kW = 6000, kH = 4000;

// Named after the process (other runs on the machine must not replace the file being read) and
// removed at exit.
struct BenchFile {
  std::string name;
  explicit BenchFile(const char *what, bool bayer) {
    name = (std::filesystem::temp_directory_path() /
            (std::to_string(static_cast<long>(getpid())) + "_orv_load_" + what + ".fits"))
               .string();
    std::filesystem::remove(name);
    fitsfile *f = nullptr;
    int st = 0;
    long axes[2] = {kW, kH};
    fits_create_diskfile(&f, name.c_str(), &st);
    fits_create_img(f, USHORT_IMG, 2, axes, &st);
    if (bayer)
      fits_update_key_str(f, "BAYERPAT", "RGGB", nullptr, &st);
    std::vector<unsigned short> samples(static_cast<size_t>(kW * kH));
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < kW; ++x)
        samples[static_cast<size_t>(y * kW + x)] = static_cast<unsigned short>(x * 7 + y * 13);
    long first[2] = {1, 1};
    fits_write_pix(f, TUSHORT, first, kW * kH, samples.data(), &st);
    fits_close_file(f, &st);
    if (st)
      name.clear();
  }
  ~BenchFile() {
    if (!name.empty())
      std::filesystem::remove(name);
  }
};

const std::string &GreyFile() {
  static const BenchFile file("grey", false);
  return file.name;
}
const std::string &BayerFile() {
  static const BenchFile file("bayer", true);
  return file.name;
}

void LibraryRead(const std::string &name, std::vector<unsigned short> &buffer) {
  fitsfile *f = nullptr;
  int st = 0, anyNull = 0;
  long first[2] = {1, 1};
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_read_pix(f, TUSHORT, first, kW * kH, nullptr, buffer.data(), &anyNull, &st);
  fits_close_file(f, &st);
  benchmark::DoNotOptimize(buffer.data());
}

void LoadAgainstLibrary(benchmark::State &state, const std::string &name,
                        const DecodeSettings *settings) {
  if (name.empty()) {
    state.SkipWithError("no FITS file");
    return;
  }
  std::vector<unsigned short> buffer(static_cast<size_t>(kW * kH));
  const bench::MinTimes reference = bench::TimeReference(5, [&] { LibraryRead(name, buffer); });
  bench::MinTimes own;
  bool loaded = true;
  for (auto _ : state)
    own.Time([&] {
      ImageFileIter it(settings, nullptr);
      loaded = LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && loaded;
      benchmark::DoNotOptimize(it.array);
    });
  if (!loaded)
    state.SkipWithError("LoadImageFile failed");
  bench::ReportAgainst(state, own, reference, "library");
}

void BM_FitsLoadGrey(benchmark::State &state) { LoadAgainstLibrary(state, GreyFile(), nullptr); }
BENCHMARK(BM_FitsLoadGrey)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FitsLoadBayer(benchmark::State &state) {
  static const DecodeSettings settings;
  LoadAgainstLibrary(state, BayerFile(), &settings);
}
BENCHMARK(BM_FitsLoadBayer)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
