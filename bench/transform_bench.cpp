// Strg+T on a 24-megapixel image (6000 x 4000) in an image window, result into a new window:
// binning 2 x 2 against a memory floor over the same bytes (every source pixel read once, every
// result pixel written once), and a 45 degree turn against one resampled stacking add of the
// same frame at the same angle into a working image of the same canvas. The ratios are the
// "x floor" and "x stacking add" counters, from CPU-time minimums taken in the same process.

#include "bench_client.h"
#include "bench_image_window.h"
#include "bench_timing.h"
#include "image/decode/load_context.h"
#include "image/edit/image_edit_ops.h"
#include "image/geometry/image_alignment.h"
#include "image/pixels/drgb16.h"
#include "imagewin/postproc/transform_request.h"
#include "platform/scripted_prompter.h"
#include "stack/accum/work_image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

const Arry &Frame() {
  static Arry a = [] {
    Arry m;
    CreateRGB16Image(m, kW, kH);
    uint64_t *p = reinterpret_cast<uint64_t *>(m.Data());
    std::mt19937 rng(11);
    for (size_t i = 0; i < size_t{kW} * kH; ++i)
      p[i] = dRGB16::Make(uint16_t(1000 + (rng() & 1023)), uint16_t(2000 + (rng() & 511)), 3000)
                 .Bits();
    return m;
  }();
  return a;
}

// The image window with the frame, or null (the state then carries the reason).
BitmapView *FrameWindow(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return nullptr;
  }
  static BitmapView *v = [&] {
    BitmapView *w = OpenImageWindow(*client);
    if (w) {
      Arry copy;
      copy.CopyFrom(Frame(), 0);
      w->SetImage(std::move(copy));
    }
    return w;
  }();
  if (!v)
    state.SkipWithError("no image window");
  return v;
}

// Runs the transformation into a new window, timed; the new window is closed untimed.
void TimeTransform(BitmapView &v, const TransformRequest &r, bench::MinTimes &own) {
  platform::ScriptedPrompter prompts;
  BitmapView *made = nullptr;
  own.Time([&] { v.RunTransform(r); });
  // The newest image window is the result.
  if (auto *mdi = dynamic_cast<platform::MdiClient *>(v.Frame()->GetParent()))
    for (platform::Window *child : mdi->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(child))
        if (f->View() != &v)
          made = f->View();
  CloseImageWindow(made);
}

void BM_TransformBinning2x2(benchmark::State &state) {
  BitmapView *v = FrameWindow(state);
  if (!v)
    return;
  // The floor: each 2 x 2 block read and its mean written.
  std::vector<uint64_t> out(size_t{kW / 2} * (kH / 2));
  const bench::MinTimes floor = bench::TimeReference(3, [&] {
    const uint64_t *p = reinterpret_cast<const uint64_t *>(Frame().Data());
    for (uint32_t x = 0; x < kW / 2; ++x) {
      const uint64_t *c0 = p + size_t{2 * x} * kH, *c1 = c0 + kH;
      uint64_t *o = out.data() + size_t{x} * (kH / 2);
      for (uint32_t y = 0; y < kH / 2; ++y) {
        uint32_t s[3] = {};
        for (const uint64_t w : {c0[2 * y], c0[2 * y + 1], c1[2 * y], c1[2 * y + 1]})
          for (int k = 0; k < 3; ++k)
            s[k] += uint16_t(w >> (16 * k));
        o[y] = dRGB16::Make(uint16_t(s[0] / 4), uint16_t(s[1] / 4), uint16_t(s[2] / 4)).Bits();
      }
    }
    benchmark::DoNotOptimize(out.data());
  });
  TransformRequest r;
  r.scale = 0.5;
  r.flags = kTrNewWindow;
  bench::MinTimes own;
  for (auto _ : state)
    TimeTransform(*v, r, own);
  bench::ReportAgainst(state, own, floor, "floor");
}

// One resampled stacking add of the frame turned by 45 degrees into a fresh working image of the
// turned canvas.
void AddTurnedFrame(WorkImage &sum) {
  ImageAlignment a;
  a.SetAngle(-45 * std::numbers::pi / 180);
  int64_t cw = 0, ch = 0;
  RotatedCanvas(kW, kH, a.angle, cw, ch);
  sum.Allocate(uint32_t(cw), uint32_t(ch), 1.0);
  sum.ClearFresh();
  Arry view;
  view.Assign(Frame(), Arry::CopyShare);
  ImageFileIter frame(&view);
  sum.AddFrame(frame, a);
}

void BM_TransformRotate45(benchmark::State &state) {
  BitmapView *v = FrameWindow(state);
  if (!v)
    return;
  const bench::MinTimes add = bench::TimeReference(2, [&] {
    WorkImage sum;
    AddTurnedFrame(sum);
    benchmark::DoNotOptimize(sum.Pixels());
  });
  TransformRequest r;
  r.rotation = 45;
  r.flags = kTrNewWindow;
  bench::MinTimes own;
  for (auto _ : state)
    TimeTransform(*v, r, own);
  bench::ReportAgainst(state, own, add, "stacking add");
}

// Storing the sums of that add as the result image alone, from a fresh copy of the sums each run
// (copied untimed): StoreScaled's one pass (0) against normalising and converting in two (1).
void BM_TransformStore(benchmark::State &state) {
  WorkImage sum;
  AddTurnedFrame(sum);
  const size_t bytes = sum.PixelCount() * sizeof(HiResPixel);
  std::vector<char> kept(bytes);
  std::memcpy(kept.data(), sum.Pixels(), bytes);
  const bool twoPasses = state.range(0) == 1;
  bench::MinTimes own;
  for (auto _ : state) {
    std::memcpy(sum.Pixels(), kept.data(), bytes);
    sum.normalised = 0;
    Arry out;
    own.Time([&] {
      if (twoPasses) {
        sum.Normalize(0, 1.0);
        sum.ToRGB16(&out);
      } else {
        sum.StoreScaled(0, 1.0, &out);
      }
    });
    benchmark::DoNotOptimize(out.Data());
  }
  state.counters["min s"] = benchmark::Counter(own.wall);
  state.counters["min cpu s"] = benchmark::Counter(own.cpu);
}

} // namespace

BENCHMARK(BM_TransformBinning2x2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TransformRotate45)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TransformStore)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->UseRealTime();
