// The HCOMPRESS_1 tiles of a 6000 x 4000 16-bit frame with a sky's noise and a few stars, written
// by the library in its default tiles, decoded tile by tile from their cells in memory: ours
// (DecodeHcompressTile, its check included) against the library's fits_hdecompress of the same
// streams, and the former walk of the tile check alone (HcompressTileIsSound) against the library
// too. The ratio of the CPU minimums is "x library". Arguments: the scale (tenths, as
// fits_set_hcomp_scale takes it: 0 lossless) and smoothing. Run with OMP_NUM_THREADS=1, on one
// core (taskset).

#include "bench_timing.h"
#include "image/files/fits_hcompress.h"
#include "image/files/fits_tile_check.h"
#include "image/files/fits_tiles.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

struct HcompressCells {
  std::vector<std::vector<uint8_t>> cells; // each followed by kRicePadding zero bytes
  std::vector<size_t> counts;
  std::vector<int64_t> pixels;
};

// The frame written with the library's coder, its tiles' cells read back.
HcompressCells FrameCells(int scaleTenths, bool smooth) {
  constexpr long kW = 6000, kH = 4000;
  const std::string name = (std::filesystem::temp_directory_path() /
                            (std::to_string(static_cast<long>(getpid())) + "_orv_hcompress.fits"))
                               .string();
  std::filesystem::remove(name);
  fitsfile *f = nullptr;
  int st = 0;
  long axes[2] = {kW, kH};
  fits_create_diskfile(&f, name.c_str(), &st);
  fits_set_compression_type(f, HCOMPRESS_1, &st);
  fits_set_hcomp_scale(f, static_cast<float>(scaleTenths) / 10, &st);
  fits_set_hcomp_smooth(f, smooth, &st);
  fits_create_img(f, USHORT_IMG, 2, axes, &st);
  std::mt19937 random(17);
  std::normal_distribution<float> sky(1000, 15);
  std::vector<unsigned short> samples(static_cast<size_t>(kW * kH));
  for (size_t k = 0; k < samples.size(); ++k)
    samples[k] = static_cast<unsigned short>(sky(random) + (random() % 5000 == 0 ? 20000 : 0));
  long first[2] = {1, 1};
  fits_write_pix(f, TUSHORT, first, kW * kH, samples.data(), &st);
  fits_close_file(f, &st);
  HcompressCells out;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, nullptr, &st);
  long rows = 0, tile1 = 0, tile2 = 0;
  int column = 0;
  fits_get_num_rows(f, &rows, &st);
  fits_read_key(f, TLONG, "ZTILE1", &tile1, nullptr, &st);
  fits_read_key(f, TLONG, "ZTILE2", &tile2, nullptr, &st);
  char columnName[] = "COMPRESSED_DATA";
  fits_get_colnum(f, CASEINSEN, columnName, &column, &st);
  for (long row = 1; row <= rows && st == 0; ++row) {
    LONGLONG length = 0, offset = 0;
    fits_read_descriptll(f, column, row, &length, &offset, &st);
    std::vector<uint8_t> cell(static_cast<size_t>(length) + kRicePadding, 0);
    fits_read_col(f, TBYTE, column, row, 1, length, nullptr, cell.data(), nullptr, &st);
    out.cells.push_back(std::move(cell));
    out.counts.push_back(static_cast<size_t>(length));
    out.pixels.push_back(std::min(tile1, kW) * std::min(tile2, kH - (row - 1) * tile2));
  }
  fits_close_file(f, &st);
  std::filesystem::remove(name);
  if (st)
    out.cells.clear();
  return out;
}

void BM_HcompressTileDecode(benchmark::State &state) {
  const bool smooth = state.range(1) != 0;
  const HcompressCells frame = FrameCells(static_cast<int>(state.range(0)), smooth);
  if (frame.cells.empty()) {
    state.SkipWithError("writing the frame failed");
    return;
  }
  std::vector<int32_t> values(static_cast<size_t>(frame.pixels[0]));
  fits_init_cfitsio();
  const auto library = [&] {
    for (const std::vector<uint8_t> &cell : frame.cells) {
      int nx = 0, ny = 0, scale = 0, st = 0;
      fits_hdecompress(const_cast<uint8_t *>(cell.data()), smooth, values.data(), &nx, &ny, &scale,
                       &st);
      benchmark::DoNotOptimize(values.data());
    }
  };
  const auto walk = [&] {
    for (size_t k = 0; k < frame.cells.size(); ++k)
      benchmark::DoNotOptimize(
          HcompressTileIsSound(frame.cells[k].data(), frame.counts[k], frame.pixels[k]));
  };
  bool decoded = true;
  const auto ours = [&] {
    for (size_t k = 0; k < frame.cells.size(); ++k)
      decoded = DecodeHcompressTile(frame.cells[k].data(), frame.counts[k], frame.pixels[k], smooth,
                                    false, values.data()) &&
                decoded;
    benchmark::DoNotOptimize(values.data());
  };
  const bench::MinTimes reference = bench::TimeReference(5, library);
  const bench::MinTimes walkAlone = bench::TimeReference(5, walk);
  bench::MinTimes own;
  for (auto _ : state)
    own.Time(ours);
  if (!decoded)
    state.SkipWithError("a tile was refused");
  bench::ReportAgainst(state, own, reference, "library");
  state.counters["walk cpu s"] = benchmark::Counter(walkAlone.cpu);
  state.counters["walk x library"] = benchmark::Counter(walkAlone.cpu / reference.cpu);
  state.counters["tiles"] = benchmark::Counter(static_cast<double>(frame.cells.size()));
}
BENCHMARK(BM_HcompressTileDecode)
    ->Args({0, 0})
    ->Args({25, 0})
    ->Args({25, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

} // namespace
