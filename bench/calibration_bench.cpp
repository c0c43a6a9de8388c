// Dark subtraction and flat normalisation of a camera-sized mosaic (6000 x 4000 photosites kept
// as grey 16-bit pixels), in place, as the stacking job does for every frame; the same
// correction folded into the copy of a loaded image; and of a grey frame read as one plane, as
// the stacking job's read-ahead calibrates it.

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/calib/corr_iter.h"
#include "image/decode/calibrate_on_read.h"
#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/frame_prep.h"
#include "stack/calib/corr_iter_flat.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

void Fill(Arry &a, uint32_t seed, uint16_t base, uint16_t spread) {
  CreateRGB16Image(a, kWidth, kHeight);
  Arr2DIter it;
  it.Init(&a);
  uint32_t s = seed;
  do {
    s = s * 1664525u + 1013904223u;
    const auto v = static_cast<uint16_t>(base + (s >> 16) % spread);
    dRGB16::Make(v, v, v).Store(it.address);
  } while (it.Next());
}

struct Masters {
  Arry dark, flat, frame;
  CalibMaster flatMaster;
  FlatNormTable table;
  Masters() {
    Fill(dark, 1, 500, 200);
    Fill(frame, 3, 2000, 30000);
    Fill(flatMaster.image, 2, 20000, 20000);
    PrepareFlatForBayer(flatMaster, 2);
    table.Prepare(&flatMaster.image, 10);
  }
  void Prepare(CorrIter &corr) {
    corr.SetDark(&dark, nullptr);
    corr.SetFlat(&flatMaster.image, nullptr);
    corr.SetFlatTable(table.Data());
    corr.meanPedestal = corr.pedestal[0] = corr.pedestal[1] = corr.pedestal[2] = 1024;
    corr.SetMode(3);
  }
};

Masters &Data() {
  static Masters m;
  return m;
}

void BM_CorrectMosaicDarkFlat(benchmark::State &state) {
  Masters &m = Data();
  CorrIter corr;
  m.Prepare(corr);
  corr.keepSign = static_cast<uint8_t>(state.range(0));
  Arry work;
  for (auto _ : state) {
    state.PauseTiming();
    work.Assign(m.frame, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(corr.CorrectImage(work, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_CorrectMosaicDarkFlat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CalibrateWhileCopying(benchmark::State &state) {
  Masters &m = Data();
  CorrIter corr;
  m.Prepare(corr);
  for (auto _ : state) {
    ImageFileIter it(&m.frame); // borrowed: copied out and corrected in one pass
    benchmark::DoNotOptimize(ApplyCalibration(it, &corr));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_CalibrateWhileCopying)->Unit(benchmark::kMillisecond);

void BM_CalibrateGreyPlane(benchmark::State &state) {
  // Grey masters: a flat prepared for a mosaic has channels of its own.
  static Arry flat;
  static FlatNormTable table;
  if (!flat.Data()) {
    Fill(flat, 2, 20000, 20000);
    table.Prepare(&flat, 10);
  }
  Masters &m = Data();
  CorrIter corr;
  corr.SetDark(&m.dark, nullptr);
  corr.SetFlat(&flat, nullptr);
  corr.SetFlatTable(table.Data());
  corr.meanPedestal = corr.pedestal[0] = corr.pedestal[1] = corr.pedestal[2] = 1024;
  corr.SetMode(3);
  ImageFileIter it(nullptr, nullptr);
  uint16_t *plane = it.PrepareGreyPlane(kWidth, kHeight);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i)
      plane[i] = static_cast<uint16_t>(2000 + (i * 2654435761u >> 16) % 30000);
    state.ResumeTiming();
    benchmark::DoNotOptimize(CalibrateGreyPlane(it, corr));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_CalibrateGreyPlane)->Unit(benchmark::kMillisecond);

} // namespace
