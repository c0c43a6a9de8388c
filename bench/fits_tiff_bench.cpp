// Reading and writing a 6000 x 4000 16-bit grey frame as FITS and TIFF. The FITS read is
// measured against CFITSIO's own fits_read_img into a buffer of the same sample type, the full
// frame read (into the dRGB16 image) beside it.

#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_writer.h"
#include "image/files/tiff_reader.h"
#include "image/files/tiff_writer.h"
#include "image/pixels/drgb16.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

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

std::string Path(const char *name) {
  return (std::filesystem::temp_directory_path() / name).string();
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

void BM_FitsReadCfitsio(benchmark::State &state) {
  const std::string &name = FitsFile();
  std::vector<uint16_t> buffer(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    fitsfile *f = nullptr;
    int st = 0, anyNull = 0;
    unsigned short zero = 0;
    fits_open_diskfile(&f, name.c_str(), READONLY, &st);
    fits_read_img(f, TUSHORT, 1, static_cast<LONGLONG>(kW) * kH, &zero, buffer.data(), &anyNull,
                  &st);
    fits_close_file(f, &st);
    benchmark::DoNotOptimize(buffer.data());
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

void BM_FitsReadFrame(benchmark::State &state) {
  const std::string &name = FitsFile();
  for (auto _ : state) {
    FitsReader reader;
    reader.Open(name.c_str());
    ImageFileIter it(nullptr, nullptr);
    reader.ReadFrame(0, true, it);
    benchmark::DoNotOptimize(it.array);
  }
}
BENCHMARK(BM_FitsReadFrame)->Unit(benchmark::kMillisecond);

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
  for (auto _ : state) {
    ImageFileIter it(nullptr, nullptr);
    ReadTiffImage(name.c_str(), -1, true, &it, false);
    benchmark::DoNotOptimize(it.array);
  }
}
BENCHMARK(BM_TiffRead)->Unit(benchmark::kMillisecond);

void BM_TiffWrite(benchmark::State &state) {
  const std::string name = Path("orv_bench_write.tif");
  for (auto _ : state)
    WriteTiffRGB16(name.c_str(), Frame(), true, false, true, nullptr);
}
BENCHMARK(BM_TiffWrite)->Unit(benchmark::kMillisecond);

} // namespace
