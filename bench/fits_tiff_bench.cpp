// Reading and writing a 6000 x 4000 16-bit grey frame as FITS, TIFF and PNG. Each full frame
// read (into the dRGB16 image) is measured against the library's own read of the same file's
// samples into a buffer of the same sample type, timed in the same run; the ratio is a counter
// ("x library"). Run with OMP_NUM_THREADS=1 for per-core figures.

#include "base/array/arry.h"
#include "bench_timing.h"
#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_writer.h"
#include "image/files/image_writers.h"
#include "image/files/png_reader.h"
#include "image/files/tiff_reader.h"
#include "image/files/tiff_writer.h"
#include "image/pixels/drgb16.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kW = 6000, kH = 4000;

const Arry &Frame() {
  static Arry image = [] {
    Arry a;
    CreateRGB16Image(a, kW, kH);
    Arr2DIter it;
    it.Init(&a);
    for (int x = 0; x < kW; ++x)
      for (int y = 0; y < kH; ++y)
        dRGB16::Grey(static_cast<uint16_t>(x * 7 + y * 13)).Store(it.Seek(x, y));
    return a;
  }();
  return image;
}

// Named after the process (other runs on the machine must not replace the files being read)
// and removed at exit.
std::string Path(const char *name) {
  struct Removed {
    std::vector<std::string> names;
    ~Removed() {
      for (const std::string &n : names)
        std::filesystem::remove(n);
    }
  };
  static Removed files;
  const std::string path = (std::filesystem::temp_directory_path() /
                            (std::to_string(static_cast<long>(getpid())) + "_" + name))
                               .string();
  files.names.push_back(path);
  return path;
}

const std::string &FitsFile() {
  static std::string name = [] {
    const std::string n = Path("orv_bench_frame.fits");
    std::filesystem::remove(n);
    FitsWriteOptions o;
    WriteFitsRGB16(n.c_str(), Frame(), false, FitsModeGrey, nullptr, &o);
    return n;
  }();
  return name;
}

const std::string &TiffFile() {
  static std::string name = [] {
    const std::string n = Path("orv_bench_frame.tif");
    WriteTiffRGB16(n.c_str(), Frame(), true, false, true, nullptr);
    return n;
  }();
  return name;
}

const std::string &PngFile() {
  static std::string name = [] {
    const std::string n = Path("orv_bench_frame.png");
    WritePng(n.c_str(), Frame(), true, false, true);
    return n;
  }();
  return name;
}

std::vector<uint16_t> &SampleBuffer() {
  static std::vector<uint16_t> buffer(static_cast<size_t>(kW) * kH);
  return buffer;
}

// The libraries' own reads of the samples.
void CfitsioRead(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, anyNull = 0;
  unsigned short zero = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_read_img(f, TUSHORT, 1, static_cast<LONGLONG>(kW) * kH, &zero, SampleBuffer().data(),
                &anyNull, &st);
  fits_close_file(f, &st);
}

void LibtiffRead(const std::string &name) {
  TIFF *t = TIFFOpen(name.c_str(), "r");
  if (!t)
    return;
  for (uint32_t r = 0; r < static_cast<uint32_t>(kH); ++r)
    TIFFReadScanline(t, SampleBuffer().data() + static_cast<size_t>(r) * kW, r, 0);
  TIFFClose(t);
}

void LibpngRead(const std::string &name) {
  FILE *f = std::fopen(name.c_str(), "rb");
  if (!f)
    return;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_swap(png); // little-endian samples, as the program keeps them
    for (int r = 0; r < kH; ++r)
      png_read_row(png, reinterpret_cast<png_bytep>(SampleBuffer().data() + size_t(r) * kW),
                   nullptr);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
}

// The cost of the wider image: a fresh image of the frame's size (as every read below makes)
// written in one plain pass, four words a pixel from the samples the library read.
void WideImageFloor() {
  DimSpec spec;
  spec.count = 2;
  spec.lengths[0] = kW;
  spec.lengths[1] = kH;
  Arry image(ArrDouble, spec); // allocated as the readers' images are, not cleared
  uint64_t *out = reinterpret_cast<uint64_t *>(image.Data());
  const uint16_t *samples = SampleBuffer().data();
  for (size_t k = 0, n = size_t{kW} * kH; k < n; ++k)
    out[k] = dRGB16::Grey(samples[k]).Bits();
  benchmark::DoNotOptimize(out);
}

// A full frame read against the library's read of the same file plus the floor of writing the
// wider image, all timed in this run. The target is within 1.5x of library + floor.
template <class Own, class Library>
void ReadAgainstLibrary(benchmark::State &state, Own &&own, Library &&library) {
  const bench::MinTimes reference = bench::TimeReference(5, library);
  const bench::MinTimes floor = bench::TimeReference(5, WideImageFloor);
  bench::MinTimes times;
  for (auto _ : state)
    times.Time(own);
  bench::ReportAgainst(state, times, reference, "library");
  state.counters["floor cpu s"] = benchmark::Counter(floor.cpu);
  state.counters["x library+floor"] = benchmark::Counter(times.cpu / (reference.cpu + floor.cpu));
}

void BM_FitsReadCfitsio(benchmark::State &state) {
  const std::string &name = FitsFile();
  for (auto _ : state) {
    CfitsioRead(name);
    benchmark::DoNotOptimize(SampleBuffer().data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
BENCHMARK(BM_FitsReadCfitsio)->Unit(benchmark::kMillisecond);

void BM_FitsReaderSamples(benchmark::State &state) {
  const std::string &name = FitsFile();
  std::vector<uint16_t> buffer(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    FitsReader reader;
    reader.Open(name.c_str());
    reader.SelectFrame(0);
    bool overflow = false;
    reader.ReadLayer16(0, false, buffer.data(), overflow);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
BENCHMARK(BM_FitsReaderSamples)->Unit(benchmark::kMillisecond);

// Each read makes a fresh load context and image, as the stacking passes do frame after frame
// (the image block of the frame before is handed on).
void BM_FitsReadFrame(benchmark::State &state) {
  const std::string &name = FitsFile();
  ReadAgainstLibrary(
      state,
      [&] {
        FitsReader reader;
        reader.Open(name.c_str());
        ImageFileIter it(nullptr, nullptr);
        reader.ReadFrame(0, true, it);
        benchmark::DoNotOptimize(it.array);
      },
      [&] { CfitsioRead(name); });
}
BENCHMARK(BM_FitsReadFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same with one load context for all reads, whose image array of the frame's size is
// reused: the read without the kernel's clearing of fresh memory for the 192 MB image.
void BM_FitsReadFrameReused(benchmark::State &state) {
  const std::string &name = FitsFile();
  ImageFileIter it(nullptr, nullptr);
  ReadAgainstLibrary(
      state,
      [&] {
        FitsReader reader;
        reader.Open(name.c_str());
        reader.ReadFrame(0, true, it);
        benchmark::DoNotOptimize(it.array);
      },
      [&] { CfitsioRead(name); });
}
BENCHMARK(BM_FitsReadFrameReused)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FitsWrite(benchmark::State &state) {
  const std::string name = Path("orv_bench_write.fits");
  FitsWriteOptions o;
  for (auto _ : state) {
    std::filesystem::remove(name);
    WriteFitsRGB16(name.c_str(), Frame(), false, FitsModeGrey, nullptr, &o);
  }
}
BENCHMARK(BM_FitsWrite)->Unit(benchmark::kMillisecond);

void BM_TiffRead(benchmark::State &state) {
  const std::string &name = TiffFile();
  ReadAgainstLibrary(
      state,
      [&] {
        ImageFileIter it(nullptr, nullptr);
        ReadTiffImage(name.c_str(), -1, true, &it, false);
        benchmark::DoNotOptimize(it.array);
      },
      [&] { LibtiffRead(name); });
}
BENCHMARK(BM_TiffRead)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_PngRead(benchmark::State &state) {
  const std::string &name = PngFile();
  ReadAgainstLibrary(
      state,
      [&] {
        ImageFileIter it(nullptr, nullptr);
        LoadPng(it, name.c_str(), -1, true);
        benchmark::DoNotOptimize(it.array);
      },
      [&] { LibpngRead(name); });
}
BENCHMARK(BM_PngRead)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_TiffWrite(benchmark::State &state) {
  const std::string name = Path("orv_bench_write.tif");
  for (auto _ : state)
    WriteTiffRGB16(name.c_str(), Frame(), true, false, true, nullptr);
}
BENCHMARK(BM_TiffWrite)->Unit(benchmark::kMillisecond);

} // namespace
