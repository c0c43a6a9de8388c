// Calibrated images of a 24-megapixel mosaic (6000 x 4000): the 2 x 2 superpixel path (decoded,
// calibrated and binned in one pass) against a memory-bandwidth floor over the same bytes (every
// source pixel read once, every result pixel written once), with and without a dark; and the AHD
// path (copy, correction, kernel) against DemosaicAHD alone on a ready mosaic. The ratios are the
// "x floor" and "x kernel" counters, from CPU-time minimums taken in the same process.

#include "bench_timing.h"
#include "image/calib/corr_iter.h"
#include "image/calibrated/calibrated_image.h"
#include "image/demosaic/demosaic.h"
#include "image/pixels/drgb16.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;
constexpr uint16_t kMode = 0x11 | (2 << 5); // 16-bit mosaic, RGGB at array row 0

void FillGrey(Arry &a, uint32_t seed, uint16_t base) {
  CreateRGB16Image(a, kW, kH);
  uint64_t *p = reinterpret_cast<uint64_t *>(a.Data());
  std::mt19937 rng(seed);
  for (size_t i = 0; i < size_t{kW} * kH; ++i)
    p[i] = dRGB16::Grey(static_cast<uint16_t>(base + (rng() & 1023))).Bits();
}

const Arry &Mosaic() {
  static Arry a = [] {
    Arry m;
    FillGrey(m, 7, 2000);
    return m;
  }();
  return a;
}

const Arry &Dark() {
  static Arry a = [] {
    Arry m;
    FillGrey(m, 9, 100);
    return m;
  }();
  return a;
}

// The floor: each 2 x 2 block's four words summed (less the dark's, when it is read as well)
// and one pixel stored, in memory order.
void BandwidthFloor(Arry &out, bool withDark) {
  const uint64_t *src = reinterpret_cast<const uint64_t *>(Mosaic().Data());
  const uint64_t *dark = reinterpret_cast<const uint64_t *>(Dark().Data());
  uint64_t *dst = reinterpret_cast<uint64_t *>(out.Data());
  const uint32_t w = kW / 2, h = kH / 2;
  for (uint32_t X = 0; X < w; ++X) {
    const size_t c = size_t{2 * X} * kH;
    const uint64_t *c0 = src + c, *c1 = c0 + kH;
    const uint64_t *d0 = dark + c, *d1 = d0 + kH;
    uint64_t *o = dst + size_t{X} * h;
    for (uint32_t Y = 0; Y < h; ++Y) {
      int32_t s = int32_t(c0[2 * Y] & 0xFFFF) + int32_t(c0[2 * Y + 1] & 0xFFFF) +
                  int32_t(c1[2 * Y] & 0xFFFF) + int32_t(c1[2 * Y + 1] & 0xFFFF);
      if (withDark)
        s -= int32_t(d0[2 * Y] & 0xFFFF) + int32_t(d0[2 * Y + 1] & 0xFFFF) +
             int32_t(d1[2 * Y] & 0xFFFF) + int32_t(d1[2 * Y + 1] & 0xFFFF);
      o[Y] = dRGB16::Grey(static_cast<uint16_t>(s >> 2)).Bits();
    }
  }
}

void RunSuperpixel(benchmark::State &state, bool withDark) {
  Arry floorOut;
  CreateRGB16Image(floorOut, kW / 2, kH / 2);
  const bench::MinTimes floor =
      bench::TimeReference(3, [&] { BandwidthFloor(floorOut, withDark); });
  CalibrateRequest r;
  r.type = kDebayerRowDecoder;
  r.factor = 2;
  r.mode = kMode;
  bench::MinTimes own;
  // The result array of the first run is written again by the next: as the floor, the loop
  // writes into memory that is already mapped.
  Arry out;
  for (auto _ : state) {
    own.Time([&] {
      CorrIter corr;
      if (withDark) {
        corr.SetDark(&Dark(), nullptr);
        corr.SetMode(CorrDark);
      }
      CalibrateArrays(Mosaic(), out, corr, r);
      benchmark::DoNotOptimize(out.Data());
    });
  }
  bench::ReportAgainst(state, own, floor, "floor");
}

void BM_Superpixel2x2(benchmark::State &state) { RunSuperpixel(state, false); }
void BM_Superpixel2x2Dark(benchmark::State &state) { RunSuperpixel(state, true); }

void BM_CalibrateAHD(benchmark::State &state) {
  // The reference times the kernel alone; the copy that readies its mosaic is outside it.
  Arry ready;
  bench::MinTimes alone;
  for (int i = 0; i < 2; ++i) {
    ready.Clear();
    ready.CopyFrom(Mosaic(), 0);
    alone.Time([&] {
      Arr2DIter it;
      it.Init(&ready);
      DemosaicAHD(BayerPhase::FromCode(2), it);
    });
  }
  CalibrateRequest r;
  r.type = kDebayerAHD;
  r.mode = kMode;
  bench::MinTimes own;
  for (auto _ : state) {
    own.Time([&] {
      CorrIter none;
      Arry out;
      CalibrateArrays(Mosaic(), out, none, r);
      benchmark::DoNotOptimize(out.Data());
    });
  }
  bench::ReportAgainst(state, own, alone, "kernel");
}

} // namespace

BENCHMARK(BM_Superpixel2x2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Superpixel2x2Dark)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CalibrateAHD)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
