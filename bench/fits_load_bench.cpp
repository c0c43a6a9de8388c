// A 6000 x 4000 16-bit FITS frame read into an image by LoadImageFile (a fresh load context per
// read, as the stacking passes read frame after frame) against the library's own read of the
// same file's samples (fits_read_pix into a buffer of 16-bit words, opening and closing the file
// as well), both timed in the same run; the ratio of the CPU minimums is the counter
// "x library". For compressed files "peak MB" is how far a child's peak resident memory rose by
// the load, and "x plain peak" that over the same for the plain file of the same values. Grey: no
// decoding settings, the samples copied as grey pixels. Bayer: a file with a BAYERPAT key read with
// the default decoding settings, each photosite levelled by its colour into the grey mosaic. Rice:
// the grey file tile-compressed (RICE_1, a row a tile); Hcompress: the grey file with noise added,
// HCOMPRESS_1 in the library's default tiles; Rice float: the same samples as 32-bit floats with
// some noise, 100 lower (the first rows negative, as in a calibrated frame), quantised and
// Rice-compressed as the library does by default; Gzip: the grey file and the float one in GZIP_1
// and GZIP_2 tiles of a row (the library's default), and in GZIP_1 tiles of a column. Run with
// OMP_NUM_THREADS=1 for per-core figures.
//
// Open: the grey file opened into an image window of the running program (as from the command
// line or a drop) until the window is painted, against siril-cli loading the same file in a
// script: its share is the CPU time (user + system, the runs alternated) of the script with the
// load less that of the same script without it. Skipped with a message without siril-cli.
//
// First open: the same file named on the command line of a fresh process that runs the program's
// start-up (orv_first_open_child beside this program, on the Qt platform QT_QPA_PLATFORM names,
// offscreen unless set) until the image window has painted the picture, against the same start-up
// without a file until its empty image window is there; siril-cli's load script against its
// script without the load. Ten rounds, the four runs alternated, each run of the program with
// fresh settings; the file's share is the CPU time (user + system) with the file less that
// without, from the minimums ("min") and from the medians ("median") of the rounds. Run alone:
//   orv_bench --benchmark_filter=BM_FirstOpenFitsProcess

#include "app/mdi/window_kinds.h"
#include "base/array/arry.h"
#include "base/datafile/file_kind.h"
#include "bench_client.h"
#include "bench_image_window.h"
#include "bench_timing.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_tiles.h"
#include "image/files/image_file_read.h"

#include "platform/dc.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr long kW = 6000, kH = 4000;

// Named after the process (other runs on the machine must not replace the file being read) and
// removed at exit.
struct TempFitsName {
  std::string name;
  explicit TempFitsName(const char *what)
      : name((std::filesystem::temp_directory_path() /
              (std::to_string(static_cast<long>(getpid())) + "_orv_load_" + what + ".fits"))
                 .string()) {
    std::filesystem::remove(name);
  }
  ~TempFitsName() {
    if (!name.empty())
      std::filesystem::remove(name);
  }
  TempFitsName(const TempFitsName &) = delete;
  TempFitsName &operator=(const TempFitsName &) = delete;
};

struct BenchFile : TempFitsName {
  explicit BenchFile(const char *what, bool bayer, int compression = 0, bool floating = false,
                     bool noisy = false, bool columns = false)
      : TempFitsName(what) {
    fitsfile *f = nullptr;
    int st = 0;
    long axes[2] = {kW, kH}, tile[2] = {1, kH};
    fits_create_diskfile(&f, name.c_str(), &st);
    if (compression)
      fits_set_compression_type(f, compression, &st);
    if (compression && columns)
      fits_set_tile_dim(f, 2, tile, &st);
    fits_create_img(f, floating ? FLOAT_IMG : USHORT_IMG, 2, axes, &st);
    if (bayer)
      fits_update_key_str(f, "BAYERPAT", "RGGB", nullptr, &st);
    std::vector<unsigned short> samples(static_cast<size_t>(kW * kH));
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < kW; ++x)
        samples[static_cast<size_t>(y * kW + x)] = static_cast<unsigned short>(
            x * 7 + y * 13 + (noisy ? (x * 7919 + y * 104729) % 61 : 0));
    long first[2] = {1, 1};
    if (floating) {
      std::vector<float> values(samples.size());
      for (size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<float>(samples[k]) - 100.0f + static_cast<float>(k * 7919 % 17);
      fits_write_pix(f, TFLOAT, first, kW * kH, values.data(), &st);
    } else {
      fits_write_pix(f, TUSHORT, first, kW * kH, samples.data(), &st);
    }
    fits_close_file(f, &st);
    if (st)
      name.clear();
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
const std::string &RiceFile() {
  static const BenchFile file("rice", false, RICE_1);
  return file.name;
}
// The noisy HCOMPRESS file: a sky's noise fills the lower bit planes, as in a real frame.
const std::string &HcompressFile() {
  static const BenchFile file("hcompress", false, HCOMPRESS_1, false, true);
  return file.name;
}
const std::string &GzipFile(int type, bool floating, bool columns = false) {
  static const BenchFile files[2][2] = {
      {BenchFile("gzip1", false, GZIP_1), BenchFile("gzip1_float", false, GZIP_1, true)},
      {BenchFile("gzip2", false, GZIP_2), BenchFile("gzip2_float", false, GZIP_2, true)}};
  if (columns) {
    static const BenchFile byColumn[2][2] = {
        {BenchFile("gzip1_col", false, GZIP_1, false, false, true),
         BenchFile("gzip1_float_col", false, GZIP_1, true, false, true)},
        {BenchFile("gzip2_col", false, GZIP_2, false, false, true),
         BenchFile("gzip2_float_col", false, GZIP_2, true, false, true)}};
    return byColumn[type == GZIP_2][floating].name;
  }
  return files[type == GZIP_2][floating].name;
}
const std::string &RiceFloatFile() {
  static const BenchFile file("rice_float", false, RICE_1, true);
  return file.name;
}
// The plain files of the compressed ones' values, for their peaks.
const std::string &FloatFile() {
  static const BenchFile file("float", false, 0, true);
  return file.name;
}
const std::string &NoisyFile() {
  static const BenchFile file("noisy", false, 0, false, true);
  return file.name;
}

// Wall seconds of a child that loads the file and how far its peak resident memory rose (kB);
// negative seconds when the load failed. The child first hands back the blocks and the heap it
// inherited, so that the load cannot take memory that counted before it.
std::pair<double, long> LoadInChild(const std::string &name,
                                    const DecodeSettings *settings = nullptr) {
  int fds[2];
  if (pipe(fds) != 0)
    return {-1, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    DropKeptBlocks();
    malloc_trim(0);
    bench::ResetPeak();
    const long before = bench::PeakKb();
    const auto t0 = std::chrono::steady_clock::now();
    ImageFileIter it(settings, nullptr);
    const bool ok = LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && it.array;
    double result[2] = {
        ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() : -1.0,
        static_cast<double>(bench::PeakKb() - before)};
    const ssize_t written = write(fds[1], result, sizeof result);
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  double result[2] = {-1, 0};
  const bool got = pid > 0 && read(fds[0], result, sizeof result) == sizeof result;
  close(fds[0]);
  int status = 0;
  if (pid > 0)
    waitpid(pid, &status, 0);
  return got ? std::pair{result[0], static_cast<long>(result[1])} : std::pair{-1.0, 0L};
}

// Float samples are read as floats: the library stops an unsigned read of compressed ones at
// the first tile with a negative value.
template <class T> void LibraryRead(const std::string &name, std::vector<T> &buffer) {
  fitsfile *f = nullptr;
  int st = 0, anyNull = 0;
  long first[2] = {1, 1};
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  int hdus = 0, type = 0;
  if (!fits_get_num_hdus(f, &hdus, &st) && hdus > 1) // a compressed image's extension
    fits_movabs_hdu(f, 2, &type, &st);
  fits_read_pix(f, sizeof(T) == 2 ? TUSHORT : TFLOAT, first, kW * kH, nullptr, buffer.data(),
                &anyNull, &st);
  fits_close_file(f, &st);
  benchmark::DoNotOptimize(buffer.data());
}

// The most the peak resident memory of a child rose by loading the file (kB), the least of two
// children.
long LoadPeakKb(const std::string &name, const DecodeSettings *settings = nullptr) {
  long kb = -1;
  for (int k = 0; k < 2; ++k) {
    const auto load = LoadInChild(name, settings);
    if (load.first >= 0)
      kb = kb < 0 ? load.second : std::min(kb, load.second);
  }
  return kb;
}

// "peak MB" and "x plain peak": the load's peak against that of the plain file of the same
// values.
void ReportPeakAgainstPlain(benchmark::State &state, const std::string &name,
                            const std::string &plain) {
  const long own = LoadPeakKb(name), reference = LoadPeakKb(plain);
  if (own < 0 || reference <= 0)
    return;
  state.counters["peak MB"] = benchmark::Counter(own / 1024.0);
  state.counters["x plain peak"] = benchmark::Counter(static_cast<double>(own) / reference);
}

void LoadAgainstLibrary(benchmark::State &state, const std::string &name,
                        const DecodeSettings *settings, bool floating = false,
                        const std::string *plain = nullptr) {
  if (name.empty()) {
    state.SkipWithError("no FITS file");
    return;
  }
  std::vector<unsigned short> buffer(floating ? 0 : static_cast<size_t>(kW * kH));
  std::vector<float> floats(floating ? static_cast<size_t>(kW * kH) : 0);
  const auto libraryRead = [&] {
    if (floating)
      LibraryRead(name, floats);
    else
      LibraryRead(name, buffer);
  };
  // The library's read is timed between the loads as well, so that a slower phase of a shared
  // machine weighs on both.
  bench::MinTimes reference = bench::TimeReference(2, libraryRead);
  bench::MinTimes own;
  bool loaded = true;
  for (auto _ : state) {
    own.Time([&] {
      ImageFileIter it(settings, nullptr);
      loaded = LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && loaded;
      benchmark::DoNotOptimize(it.array);
    });
    state.PauseTiming();
    reference.Time(libraryRead);
    state.ResumeTiming();
  }
  if (!loaded)
    state.SkipWithError("LoadImageFile failed");
  bench::ReportAgainst(state, own, reference, "library");
  if (plain)
    ReportPeakAgainstPlain(state, name, *plain);
}

void BM_FitsLoadGrey(benchmark::State &state) { LoadAgainstLibrary(state, GreyFile(), nullptr); }
BENCHMARK(BM_FitsLoadGrey)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FitsLoadBayer(benchmark::State &state) {
  static const DecodeSettings settings;
  LoadAgainstLibrary(state, BayerFile(), &settings);
}
BENCHMARK(BM_FitsLoadBayer)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FitsLoadRice(benchmark::State &state) {
  LoadAgainstLibrary(state, RiceFile(), nullptr, false, &GreyFile());
}
BENCHMARK(BM_FitsLoadRice)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FitsLoadHcompress(benchmark::State &state) {
  LoadAgainstLibrary(state, HcompressFile(), nullptr, false, &NoisyFile());
}
BENCHMARK(BM_FitsLoadHcompress)->Unit(benchmark::kMillisecond)->MinTime(2);

// Arguments: GZIP_1 or GZIP_2, 16-bit samples (0) or quantised floats (1), tiles of a row (0) or
// of a column (1).
void BM_FitsLoadGzip(benchmark::State &state) {
  const bool floating = state.range(1) != 0;
  LoadAgainstLibrary(state,
                     GzipFile(static_cast<int>(state.range(0)), floating, state.range(2) != 0),
                     nullptr, floating, floating ? &FloatFile() : &GreyFile());
}
BENCHMARK(BM_FitsLoadGzip)
    ->ArgNames({"type", "float", "columns"})
    ->Args({GZIP_1, 0, 0})
    ->Args({GZIP_2, 0, 0})
    ->Args({GZIP_1, 1, 0})
    ->Args({GZIP_2, 1, 0})
    ->Args({GZIP_1, 0, 1})
    ->Args({GZIP_1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

void BM_FitsLoadRiceFloat(benchmark::State &state) {
  LoadAgainstLibrary(state, RiceFloatFile(), nullptr, true, &FloatFile());
}
BENCHMARK(BM_FitsLoadRiceFloat)->Unit(benchmark::kMillisecond)->MinTime(2);

// The image list's description of a frame (ReadImageFileInfo, a fresh load context each, as a
// list's descriptions are made) against its load: the description runs the load's checks of the
// data, which for compressed tiles read the tiles, but allocates and converts nothing.
void DescribeAgainstLoad(benchmark::State &state, const std::string &name) {
  if (name.empty()) {
    state.SkipWithError("no FITS file");
    return;
  }
  bool loaded = true, described = true;
  const bench::MinTimes load = bench::TimeReference(3, [&] {
    ImageFileIter it(nullptr, nullptr);
    loaded = LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && loaded;
  });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] {
      ImageFileIter it(nullptr, nullptr);
      described = ReadImageFileInfo(it, name.c_str(), 0, FK_BINARY) && it.width == kW && described;
    });
  if (!loaded || !described)
    state.SkipWithError("the file was not read");
  bench::ReportAgainst(state, own, load, "load");
}

void BM_FitsDescribeGrey(benchmark::State &state) { DescribeAgainstLoad(state, GreyFile()); }
BENCHMARK(BM_FitsDescribeGrey)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_FitsDescribeRice(benchmark::State &state) { DescribeAgainstLoad(state, RiceFile()); }
BENCHMARK(BM_FitsDescribeRice)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_FitsDescribeGzip(benchmark::State &state) {
  DescribeAgainstLoad(state, GzipFile(GZIP_2, false));
}
BENCHMARK(BM_FitsDescribeGzip)->Unit(benchmark::kMillisecond)->MinTime(1);

// A grey 32-bit float frame of 6000 x 6000 values in 0..1 (a gradient with some noise), GZIP_1
// tile-compressed once in tiles of one column and once in tiles of one row, each loaded by
// LoadImageFile in a child process of its own: "col s" and "row s" are the shortest loads
// (wall), "col MB" and "row MB" the most the peak resident memory of a child rose by the load;
// "x row s" and "x row MB" the column-tiled figures over the row-tiled ones; "col x library" and
// "row x library" the loads over the library's own read of the same file's values (the shortest
// of five, wall). Five loads of each: a child's first touch of its memory costs what the machine
// makes it cost, which varies from child to child.
struct TiledFloatFile : TempFitsName {
  TiledFloatFile(const char *what, long w, long h, bool columns, bool compressed = true)
      : TempFitsName(what) {
    fitsfile *f = nullptr;
    int st = 0;
    long axes[2] = {w, h}, tile[2] = {columns ? 1 : w, columns ? h : 1};
    fits_create_diskfile(&f, name.c_str(), &st);
    if (compressed) {
      fits_set_compression_type(f, GZIP_1, &st);
      fits_set_tile_dim(f, 2, tile, &st);
      fits_set_quantize_level(f, 0.0f, &st); // lossless: both files hold the same values
    }
    fits_create_img(f, FLOAT_IMG, 2, axes, &st);
    std::vector<float> values(static_cast<size_t>(w * h));
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x)
        values[static_cast<size_t>(y * w + x)] =
            static_cast<float>(0.1 + 0.5 * x / w + 0.3 * y / h) +
            static_cast<float>((x * 7919 + y * 104729) % 64) / 8192.0f;
    long first[2] = {1, 1};
    fits_write_pix(f, TFLOAT, first, w * h, values.data(), &st);
    fits_close_file(f, &st);
    if (st)
      name.clear();
  }
};

void BM_FitsLoadColumnTiles(benchmark::State &state) {
  constexpr long kSide = 6000;
  static const TiledFloatFile columns("float_column_tiles", kSide, kSide, true);
  static const TiledFloatFile rows("float_row_tiles", kSide, kSide, false);
  if (columns.name.empty() || rows.name.empty()) {
    state.SkipWithError("no FITS files");
    return;
  }
  double colSeconds = 1e9, rowSeconds = 1e9;
  long colKb = 0, rowKb = 0;
  bool ok = true;
  for (auto _ : state) {
    const auto row = LoadInChild(rows.name);
    const auto col = LoadInChild(columns.name);
    ok = ok && row.first >= 0 && col.first >= 0;
    rowSeconds = std::min(rowSeconds, row.first);
    colSeconds = std::min(colSeconds, col.first);
    rowKb = std::max(rowKb, row.second);
    colKb = std::max(colKb, col.second);
  }
  if (!ok) {
    state.SkipWithError("LoadImageFile failed");
    return;
  }
  const auto libraryRead = [](const std::string &name) {
    std::vector<float> values(static_cast<size_t>(kSide * kSide));
    double best = 1e9;
    for (int k = 0; k < 5; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      fitsfile *f = nullptr;
      int st = 0, anyNull = 0, type = 0;
      long first[2] = {1, 1};
      fits_open_diskfile(&f, name.c_str(), READONLY, &st);
      fits_movabs_hdu(f, 2, &type, &st);
      fits_read_pix(f, TFLOAT, first, kSide * kSide, nullptr, values.data(), &anyNull, &st);
      fits_close_file(f, &st);
      benchmark::DoNotOptimize(values.data());
      best = std::min(best,
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
  };
  using benchmark::Counter;
  state.counters["col x library"] = Counter(colSeconds / libraryRead(columns.name));
  state.counters["row x library"] = Counter(rowSeconds / libraryRead(rows.name));
  const double colMb = colKb / 1024.0, rowMb = rowKb / 1024.0;
  state.counters["col s"] = Counter(colSeconds);
  state.counters["row s"] = Counter(rowSeconds);
  state.counters["col MB"] = Counter(colMb);
  state.counters["row MB"] = Counter(rowMb);
  state.counters["x row s"] = Counter(colSeconds / rowSeconds);
  state.counters["x row MB"] = Counter(colMb / rowMb);
  static const TiledFloatFile plain("float_plain", kSide, kSide, false, false);
  const long plainKb = LoadPeakKb(plain.name);
  if (plainKb > 0) {
    state.counters["col x plain peak"] = Counter(static_cast<double>(colKb) / plainKb);
    state.counters["row x plain peak"] = Counter(static_cast<double>(rowKb) / plainKb);
  }
}
BENCHMARK(BM_FitsLoadColumnTiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// 12000 x 12000 16-bit zeros (a file of a few MB) in GZIP_1 tiles of one column and of one row,
// loaded as above (five of each): "col s", "row s", "x row s", "col x library", the
// column-tiled load over the library's own read of the file's samples (the shortest of two,
// wall), and "col x plain peak" and "row x plain peak", the most the peak rose by over that of
// the plain file of zeros.
struct ZerosFile : TempFitsName {
  static constexpr long kSide = 12000;
  ZerosFile(const char *what, bool columns, bool compressed = true) : TempFitsName(what) {
    fitsfile *f = nullptr;
    int st = 0;
    long axes[2] = {kSide, kSide}, tile[2] = {columns ? 1 : kSide, columns ? kSide : 1};
    fits_create_diskfile(&f, name.c_str(), &st);
    if (compressed) {
      fits_set_compression_type(f, GZIP_1, &st);
      fits_set_tile_dim(f, 2, tile, &st);
    }
    fits_create_img(f, USHORT_IMG, 2, axes, &st);
    const std::vector<unsigned short> zeros(static_cast<size_t>(kSide * kSide), 0);
    long first[2] = {1, 1};
    fits_write_pix(f, TUSHORT, first, kSide * kSide, const_cast<unsigned short *>(zeros.data()),
                   &st);
    fits_close_file(f, &st);
    if (st)
      name.clear();
  }
};

void BM_FitsLoadColumnTilesOfZeros(benchmark::State &state) {
  static const ZerosFile columns("zeros_column_tiles", true), rows("zeros_row_tiles", false);
  if (columns.name.empty() || rows.name.empty()) {
    state.SkipWithError("no FITS files");
    return;
  }
  double colSeconds = 1e9, rowSeconds = 1e9, librarySeconds = 1e9;
  long colKb = 0, rowKb = 0;
  bool ok = true;
  for (auto _ : state) {
    const auto row = LoadInChild(rows.name);
    const auto col = LoadInChild(columns.name);
    ok = ok && row.first >= 0 && col.first >= 0;
    rowSeconds = std::min(rowSeconds, row.first);
    colSeconds = std::min(colSeconds, col.first);
    rowKb = std::max(rowKb, row.second);
    colKb = std::max(colKb, col.second);
  }
  std::vector<unsigned short> samples(static_cast<size_t>(ZerosFile::kSide * ZerosFile::kSide));
  for (int k = 0; k < 2; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    fitsfile *f = nullptr;
    int st = 0, anyNull = 0, type = 0;
    long first[2] = {1, 1};
    fits_open_diskfile(&f, columns.name.c_str(), READONLY, &st);
    fits_movabs_hdu(f, 2, &type, &st);
    fits_read_pix(f, TUSHORT, first, ZerosFile::kSide * ZerosFile::kSide, nullptr, samples.data(),
                  &anyNull, &st);
    fits_close_file(f, &st);
    benchmark::DoNotOptimize(samples.data());
    librarySeconds =
        std::min(librarySeconds,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  if (!ok) {
    state.SkipWithError("LoadImageFile failed");
    return;
  }
  using benchmark::Counter;
  state.counters["col s"] = Counter(colSeconds);
  state.counters["row s"] = Counter(rowSeconds);
  state.counters["x row s"] = Counter(colSeconds / rowSeconds);
  state.counters["col x library"] = Counter(colSeconds / librarySeconds);
  static const ZerosFile plain("zeros_plain", false, false);
  const long plainKb = LoadPeakKb(plain.name);
  if (plainKb > 0) {
    state.counters["col x plain peak"] = Counter(static_cast<double>(colKb) / plainKb);
    state.counters["row x plain peak"] = Counter(static_cast<double>(rowKb) / plainKb);
  }
}
BENCHMARK(BM_FitsLoadColumnTilesOfZeros)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// A plain (uncompressed) float frame of values in 0..1 of 6000 x 4000, as the column-tiled
// frames hold them, against the library's read of its values.
void BM_FitsLoadUnitFloat(benchmark::State &state) {
  static const TiledFloatFile file("unit_float", kW, kH, false, false);
  LoadAgainstLibrary(state, file.name, nullptr, true);
}
BENCHMARK(BM_FitsLoadUnitFloat)->Unit(benchmark::kMillisecond)->MinTime(2);

// A header of 20000 cards, each the whole card wide (1.6 MB), loaded with its text kept, as a
// data set's image import keeps it; "min s" is the shortest load.
void BM_FitsHeaderOfManyCards(benchmark::State &state) {
  const int cards = 20000;
  const std::string name = (std::filesystem::temp_directory_path() /
                            (std::to_string(static_cast<long>(getpid())) + "_orv_load_cards.fits"))
                               .string();
  {
    std::string bytes;
    auto card = [&](const std::string &c) { bytes += c + std::string(80 - c.size(), ' '); };
    for (const char *c : {"SIMPLE  =                    T", "BITPIX  =                    8",
                          "NAXIS   =                    2", "NAXIS1  =                    4",
                          "NAXIS2  =                    2"})
      card(c);
    char text[81];
    for (int k = 0; k < cards; ++k) {
      std::snprintf(text, sizeof text, "HISTORY %071d", k);
      card(text);
    }
    card("END");
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, ' ');
    bytes.append(2880, '\x10');
    std::ofstream(name, std::ios::binary) << bytes;
  }
  bench::MinTimes own;
  bool loaded = true;
  for (auto _ : state)
    own.Time([&] {
      ImageFileIter it(nullptr, nullptr);
      NewStr text;
      it.description = &text;
      loaded = LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && loaded;
      benchmark::DoNotOptimize(text.text);
    });
  std::filesystem::remove(name);
  if (!loaded)
    state.SkipWithError("LoadImageFile failed");
  state.counters["min s"] = benchmark::Counter(own.wall);
  state.counters["cards"] = benchmark::Counter(cards);
}
BENCHMARK(BM_FitsHeaderOfManyCards)->Unit(benchmark::kMillisecond)->Iterations(3);

// CPU seconds (user + system) of the children waited for so far.
double ChildrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// CPU seconds of one siril-cli run of the script (the folder is its working directory); negative
// when it failed.
double SirilRun(const std::filesystem::path &folder, const std::string &script) {
  const std::filesystem::path file = folder / "bench.ssf";
  std::ofstream(file) << script;
  const std::string command =
      "siril-cli -d '" + folder.string() + "' -s '" + file.string() + "' >/dev/null 2>&1";
  const double c0 = ChildrenCpuSeconds();
  const int status = std::system(command.c_str());
  return status == 0 ? ChildrenCpuSeconds() - c0 : -1;
}

void BM_OpenFitsWindow(benchmark::State &state) {
  if (std::system("command -v siril-cli >/dev/null 2>&1") != 0) {
    state.SkipWithError("siril-cli not installed: no reference (apt-get install siril)");
    return;
  }
  Brelix *client = EnsureClient();
  const WindowKindEntry *kind = FindWindowKind(WindowKind::Image);
  if (!client || !kind || !kind->openFile || GreyFile().empty()) {
    state.SkipWithError("no main client or no FITS file");
    return;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       (std::to_string(static_cast<long>(getpid())) + "_orv_siril");
  std::filesystem::create_directories(folder);
  const std::string header = "requires 1.0.0\n";
  bench::MinTimes own;
  double withLoad = 1e9, without = 1e9;
  bool ok = true;
  for (auto _ : state) {
    // Pairs alternated: the reference's two scripts, then our open.
    const double a = SirilRun(folder, header + "load '" + GreyFile() + "'\n");
    const double b = SirilRun(folder, header);
    ok = ok && a >= 0 && b >= 0;
    withLoad = std::min(withLoad, a);
    without = std::min(without, b);
    DMDIChild *window = nullptr;
    own.Time([&] {
      window = kind->openFile(*client, GreyFile(), std::nullopt);
      platform::Application::Current()->PumpWaitingMessages();
      // The offscreen main frame is not shown: the window is painted as the screen would.
      if (window) {
        const platform::Rect r = window->GetWindowRect();
        platform::MemoryDC dc({r.Width(), r.Height()});
        platform::RenderWindow(*window, dc);
      }
    });
    auto *frame = dynamic_cast<BitmapFrame *>(window);
    ok = ok && frame && frame->View()->DisplayDib();
    CloseImageWindow(frame ? frame->View() : nullptr);
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    state.SkipWithError("open or siril-cli failed");
    return;
  }
  bench::MinTimes reference;
  reference.cpu = withLoad - without;
  reference.wall = reference.cpu;
  bench::ReportAgainst(state, own, reference, "siril-cli");
}
BENCHMARK(BM_OpenFitsWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// CPU seconds of one run of the start-up child (with the file when it is not empty), its
// settings in a fresh folder below `folder`; negative when it did not reach its end.
double FirstOpenRun(const std::string &child, const std::filesystem::path &folder,
                    const std::string &file) {
  const std::filesystem::path home = folder / "home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / ".config");
  const double c0 = ChildrenCpuSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
      _exit(126);
    if (file.empty())
      execl(child.c_str(), child.c_str(), static_cast<char *>(nullptr));
    else
      execl(child.c_str(), child.c_str(), file.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid)
    return -1;
  const double cpu = ChildrenCpuSeconds() - c0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpu : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_FirstOpenFitsProcess(benchmark::State &state) {
  if (std::system("command -v siril-cli >/dev/null 2>&1") != 0) {
    state.SkipWithError("siril-cli not installed: no reference (apt-get install siril)");
    return;
  }
  const std::string child =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orv_first_open_child")
          .string();
  if (access(child.c_str(), X_OK) != 0 || GreyFile().empty()) {
    state.SkipWithError("no orv_first_open_child beside this program or no FITS file");
    return;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      (std::to_string(static_cast<long>(getpid())) + "_orv_first_open");
  std::filesystem::create_directories(folder);
  const std::string header = "requires 1.0.0\n";
  constexpr int kRounds = 10;
  std::vector<double> own, ownEmpty, siril, sirilEmpty;
  bool ok = true;
  for (auto _ : state)
    for (int round = 0; round < kRounds && ok; ++round) {
      own.push_back(FirstOpenRun(child, folder, GreyFile()));
      ownEmpty.push_back(FirstOpenRun(child, folder, ""));
      siril.push_back(SirilRun(folder, header + "load '" + GreyFile() + "'\n"));
      sirilEmpty.push_back(SirilRun(folder, header));
      ok = own.back() >= 0 && ownEmpty.back() >= 0 && siril.back() >= 0 && sirilEmpty.back() >= 0;
    }
  std::filesystem::remove_all(folder);
  if (!ok) {
    state.SkipWithError("the start-up child or siril-cli failed");
    return;
  }
  auto least = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
  const double ownMin = least(own) - least(ownEmpty), ownMedian = Median(own) - Median(ownEmpty);
  const double sirilMin = least(siril) - least(sirilEmpty);
  const double sirilMedian = Median(siril) - Median(sirilEmpty);
  using benchmark::Counter;
  state.counters["min cpu s"] = Counter(ownMin);
  state.counters["median cpu s"] = Counter(ownMedian);
  state.counters["siril-cli min cpu s"] = Counter(sirilMin);
  state.counters["siril-cli median cpu s"] = Counter(sirilMedian);
  state.counters["x siril-cli min"] = Counter(ownMin / sirilMin);
  state.counters["x siril-cli median"] = Counter(ownMedian / sirilMedian);
  state.counters["start-up cpu s"] = Counter(Median(ownEmpty));
}
BENCHMARK(BM_FirstOpenFitsProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

// The library's Rice coder and decoder, exported though declared in its internal header only.
extern "C" {
int fits_rcomp_short(short a[], int nx, unsigned char *c, int clen, int nblock);
int fits_rdecomp_short(unsigned char *c, int clen, unsigned short array[], int nx, int nblock);
}

namespace {

// The Rice walk alone against the library's decoder, on the rows of the noisy frame each coded as
// a tile of its own, the two timed in turns.
void BM_FitsRiceWalk(benchmark::State &state) {
  constexpr int kBlock = 32;
  std::vector<std::vector<uint8_t>> streams;
  std::vector<short> row(static_cast<size_t>(kW));
  for (long y = 0; y < kH; ++y) {
    for (long x = 0; x < kW; ++x)
      row[static_cast<size_t>(x)] =
          static_cast<short>(x * 7 + y * 13 + (x * 7919 + y * 104729) % 61 - 32768);
    std::vector<uint8_t> c(static_cast<size_t>(kW) * 4);
    const int n = fits_rcomp_short(row.data(), kW, c.data(), static_cast<int>(c.size()), kBlock);
    if (n <= 0) {
      state.SkipWithError("the library's coder failed");
      return;
    }
    c.resize(static_cast<size_t>(n) + kRicePadding);
    streams.push_back(std::move(c));
  }
  std::vector<int32_t> ours(static_cast<size_t>(kW));
  std::vector<unsigned short> theirs(static_cast<size_t>(kW));
  bench::MinTimes own, library;
  for (auto _ : state) {
    own.Time([&] {
      for (auto &c : streams)
        DecodeRiceTile(c.data(), c.size() - kRicePadding, kW, kBlock, 2, ours.data());
    });
    state.PauseTiming();
    library.Time([&] {
      for (auto &c : streams)
        fits_rdecomp_short(c.data(), static_cast<int>(c.size() - kRicePadding), theirs.data(), kW,
                           kBlock);
    });
    state.ResumeTiming();
  }
  bench::ReportAgainst(state, own, library, "library");
}
BENCHMARK(BM_FitsRiceWalk)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

namespace {

// A star frame of 6000 x 4000 (a sky of 1000 with a noise of 15, a star every few thousand
// pixels) in each layout a reader meets, loaded by LoadImageFile: "cpu s" the least CPU of the
// loads in this process, "peak MB" the least rise of a child's peak resident memory by its load,
// "plain peak MB" the same for the plain file of the same values, "library cpu s" and
// "library peak MB" the same loads with the tiles left to the library (FitsReader::decodeTiles
// off). Layouts: 0 plain 16-bit, 1 RICE_1 rows, 2 GZIP_2 rows, 3 GZIP_1 columns, 4 HCOMPRESS_1
// tiles of 16 rows, 5 HCOMPRESS_1 one tile, 6 the same of floats, 7 HCOMPRESS_1 lossy (scale 16),
// 8 the same smoothed, 9 a Bayer frame in GZIP_1 columns, 10 three layers in GZIP_1 columns,
// 11 and 12 the frame as floats of 0..1 in quantised GZIP_1 and RICE_1 columns. Bayer frames and
// those of 0..1 are read with the settings an image window reads with by default.
struct LayoutFile : TempFitsName {
  LayoutFile(const char *what, int compression, long tileColumns, long tileRows, bool floating,
             float scale = 0, bool smooth = false, bool bayer = false, long layers = 1,
             bool unitRange = false)
      : TempFitsName(what) {
    fitsfile *f = nullptr;
    int st = 0;
    long axes[3] = {kW, kH, layers}, tile[3] = {tileColumns, tileRows, 1};
    fits_create_diskfile(&f, name.c_str(), &st);
    if (compression) {
      fits_set_compression_type(f, compression, &st);
      if (tileColumns > 0)
        fits_set_tile_dim(f, layers > 1 ? 3 : 2, tile, &st);
      if (compression == HCOMPRESS_1) {
        fits_set_hcomp_scale(f, scale, &st);
        fits_set_hcomp_smooth(f, smooth, &st);
      }
    }
    fits_create_img(f, floating ? FLOAT_IMG : USHORT_IMG, layers > 1 ? 3 : 2, axes, &st);
    if (bayer)
      fits_update_key_str(f, "BAYERPAT", "RGGB", nullptr, &st);
    std::mt19937 random(17);
    std::normal_distribution<float> sky(1000, 15);
    std::vector<float> values(static_cast<size_t>(kW * kH * layers));
    for (float &v : values)
      v = std::max(0.0f, sky(random));
    for (size_t k = 0; k < values.size(); k += 3000 + random() % 2000)
      for (long dy = -2; dy <= 2; ++dy)
        for (long dx = -2; dx <= 2; ++dx) {
          const auto at = static_cast<long>(k) + dy * kW + dx;
          if (at >= 0 && at < static_cast<long>(values.size()))
            values[static_cast<size_t>(at)] += 20000.0f / static_cast<float>(1 + dx * dx + dy * dy);
        }
    if (unitRange)
      for (float &v : values)
        v = std::min(v / 24000.0f, 1.0f);
    long first[3] = {1, 1, 1};
    if (floating) {
      fits_write_pix(f, TFLOAT, first, static_cast<LONGLONG>(values.size()), values.data(), &st);
    } else {
      std::vector<unsigned short> samples(values.size());
      for (size_t k = 0; k < values.size(); ++k)
        samples[k] = static_cast<unsigned short>(std::min(values[k], 65535.0f));
      fits_write_pix(f, TUSHORT, first, static_cast<LONGLONG>(samples.size()), samples.data(), &st);
    }
    fits_close_file(f, &st);
    if (st)
      name.clear();
  }
};

const LayoutFile &Layout(int64_t k) {
  static const LayoutFile plain16("layout_plain16", 0, 0, 0, false);
  static const LayoutFile plainFloat("layout_plain_float", 0, 0, 0, true);
  static const LayoutFile plainBayer("layout_plain_bayer", 0, 0, 0, false, 0, false, true);
  static const LayoutFile plainLayers("layout_plain_layers", 0, 0, 0, false, 0, false, false, 3);
  static const LayoutFile plainUnit("layout_plain_unit", 0, 0, 0, true, 0, false, false, 1, true);
  switch (k) {
  case 1: {
    static const LayoutFile f("layout_rice", RICE_1, kW, 1, false);
    return f;
  }
  case 2: {
    static const LayoutFile f("layout_gzip2", GZIP_2, kW, 1, false);
    return f;
  }
  case 3: {
    static const LayoutFile f("layout_gzip_columns", GZIP_1, 1, kH, false);
    return f;
  }
  case 4: {
    static const LayoutFile f("layout_hcompress16", HCOMPRESS_1, kW, 16, false);
    return f;
  }
  case 5: {
    static const LayoutFile f("layout_hcompress_one", HCOMPRESS_1, kW, kH, false);
    return f;
  }
  case 6: {
    static const LayoutFile f("layout_hcompress_one_float", HCOMPRESS_1, kW, kH, true);
    return f;
  }
  case 7: {
    static const LayoutFile f("layout_hcompress_lossy", HCOMPRESS_1, kW, 16, false, 16);
    return f;
  }
  case 8: {
    static const LayoutFile f("layout_hcompress_smooth", HCOMPRESS_1, kW, 16, false, 16, true);
    return f;
  }
  case 9: {
    static const LayoutFile f("layout_bayer_columns", GZIP_1, 1, kH, false, 0, false, true);
    return f;
  }
  case 10: {
    static const LayoutFile f("layout_layers_columns", GZIP_1, 1, kH, false, 0, false, false, 3);
    return f;
  }
  case 11: {
    static const LayoutFile f("layout_unit_gzip_columns", GZIP_1, 1, kH, true, 0, false, false, 1,
                              true);
    return f;
  }
  case 12: {
    static const LayoutFile f("layout_unit_rice_columns", RICE_1, 1, kH, true, 0, false, false, 1,
                              true);
    return f;
  }
  case -1:
    return plainFloat;
  case -11:
    return plainUnit;
  case -9:
    return plainBayer;
  case -10:
    return plainLayers;
  default:
    return plain16;
  }
}

void BM_FitsLoadLayouts(benchmark::State &state) {
  const int64_t k = state.range(0);
  const std::string &name = Layout(k).name;
  const std::string &plain = Layout(k == 6 ? -1 : k >= 11 ? -11 : k >= 9 ? -k : 0).name;
  static const DecodeSettings windowSettings;
  const DecodeSettings *settings = k == 9 || k >= 11 ? &windowSettings : nullptr;
  if (name.empty() || plain.empty()) {
    state.SkipWithError("no FITS file");
    return;
  }
  bool loaded = true;
  const auto load = [&] {
    ImageFileIter it(settings, nullptr);
    loaded = LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && it.array && loaded;
  };
  const bool decodeTiles = FitsReader::decodeTiles;
  bench::MinTimes own, library;
  for (auto _ : state) {
    own.Time(load);
    state.PauseTiming();
    FitsReader::decodeTiles = false;
    library.Time(load);
    FitsReader::decodeTiles = decodeTiles;
    state.ResumeTiming();
  }
  if (!loaded) {
    state.SkipWithError("LoadImageFile failed");
    return;
  }
  bench::ReportAgainst(state, own, library, "library");
  const long peak = LoadPeakKb(name, settings), plainPeak = LoadPeakKb(plain, settings);
  FitsReader::decodeTiles = false;
  const long libraryPeak = LoadPeakKb(name, settings);
  FitsReader::decodeTiles = decodeTiles;
  using benchmark::Counter;
  state.counters["peak MB"] = Counter(peak / 1024.0);
  state.counters["plain peak MB"] = Counter(plainPeak / 1024.0);
  state.counters["library peak MB"] = Counter(libraryPeak / 1024.0);
  state.counters["file MB"] =
      Counter(static_cast<double>(std::filesystem::file_size(name)) / (1 << 20));
}
BENCHMARK(BM_FitsLoadLayouts)
    ->ArgName("layout")
    ->DenseRange(0, 12)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

} // namespace
