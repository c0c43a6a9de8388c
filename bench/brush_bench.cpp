// One step of the manual background brush (radius 20) on a 6000 x 4000 frame in an image window:
// the disc written into the Dark master, the display brought up to date and the window painted,
// as a mouse move with Ctrl does it (the render a whole redraw needs is run at once, the window
// system's paint of the invalidated part is pumped). The window shows the frame fitted into it, and
// again at zoom 1 (a part of it). Compare the minimum wall time of a step with a whole render of
// the frame (BM_RenderDarkFlat).
//
// BM_BrushFirstStep times the first step of a fresh window, the one that makes the Dark master
// (the frame's size, every pixel black), switches its subtraction on and shows the disc, with
// memory fresh from the system (the blocks freed before are dropped first).
// BM_BrushFirstStepAfterCommand times it as the user meets it: after "Untergrund manuell
// subtrahieren", which prepares a black Dark master already (its dialog is cancelled here).
// Until the first step showed only its disc it rendered the whole frame: 430-500 ms, against
// 11-17 ms since (minimum of 5 runs on 8 cores shared with other work).

#include "base/array/arry.h"
#include "bench_client.h"
#include "bench_image_window.h"
#include "bench_timing.h"
#include "image/pixels/drgb16.h"
#include "imagewin/postproc/stray_light.h"
#include "platform/scripted_prompter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

// A sky of about 1500 with noise and a few bright pixels.
Arry Sky() {
  Arry a;
  CreateRGB16Image(a, kW, kH);
  uint64_t *p = reinterpret_cast<uint64_t *>(a.Data());
  std::mt19937 rng(5);
  for (size_t i = 0; i < size_t{kW} * kH; ++i) {
    const uint16_t v = (rng() & 255) == 0 ? uint16_t(40000) : uint16_t(1400 + (rng() & 255));
    p[i] = dRGB16::Make(v, v, v).Bits();
  }
  return a;
}

const Arry &SharedSky() {
  static const Arry sky = Sky();
  return sky;
}

void ShowMainWindow(BitmapView *w) {
  if (platform::Window *top = w->Frame() ? w->Frame()->GetParent() : nullptr)
    if (platform::Window *main = top->GetParent())
      main->Show(platform::SW_SHOW);
}

void Pump() {
  for (int i = 0; i < 3; ++i)
    platform::Application::Current()->PumpWaitingMessages();
}

BitmapView *SkyWindow(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return nullptr;
  }
  static BitmapView *v = [&] {
    BitmapView *w = OpenImageWindow(*client);
    if (w) {
      ShowMainWindow(w);
      w->SetImage(Sky());
      platform::Application::Current()->PumpWaitingMessages();
    }
    return w;
  }();
  if (!v)
    state.SkipWithError("no image window");
  return v;
}

void RunSteps(benchmark::State &state, bool zoomOne) {
  BitmapView *v = SkyWindow(state);
  if (!v)
    return;
  platform::ScriptedPrompter prompts;
  if (zoomOne)
    v->ApplyZoom(256);
  else
    v->SetZoom(0);
  platform::Application::Current()->PumpWaitingMessages();
  BitmapView::BrushSettings() = ManualBackgroundSettings{12, {4, 4, 4}, 20, 0};
  v->SetMouseMode(32);
  // The first stroke switches the dark subtraction on (a whole render), untimed.
  v->BrushStroke({100, 100});
  v->UpdateDisplay();
  for (int i = 0; i < 3; ++i)
    platform::Application::Current()->PumpWaitingMessages();
  bench::MinTimes times;
  int32_t x = 200;
  for (auto _ : state) {
    x = x + 7 < 900 ? x + 7 : 200;
    times.Time([&] {
      v->BrushStroke({x, 300});
      // The render a pending whole redraw asks for runs with the next paint: here, so that it
      // counts whenever the window system delivers that paint.
      v->UpdateDisplay();
      for (int i = 0; i < 3; ++i)
        platform::Application::Current()->PumpWaitingMessages();
    });
  }
  state.counters["min ms"] = times.wall * 1000.0;
}

void BM_BrushStepFitted(benchmark::State &state) { RunSteps(state, false); }
BENCHMARK(BM_BrushStepFitted)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_BrushStepZoom1(benchmark::State &state) { RunSteps(state, true); }
BENCHMARK(BM_BrushStepZoom1)->Unit(benchmark::kMillisecond)->Iterations(30);

void RunFirstSteps(benchmark::State &state, bool afterCommand) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  platform::ScriptedPrompter prompts;
  double fastest = 1e9, slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BitmapView *v = OpenImageWindow(*client);
    if (!v) {
      state.SkipWithError("no image window");
      return;
    }
    ShowMainWindow(v);
    Arry image;
    image.Assign(SharedSky(), Arry::CopyShare);
    v->SetImage(std::move(image));
    v->SetZoom(0);
    v->UpdateDisplay();
    Pump();
    BitmapView::BrushSettings() = ManualBackgroundSettings{12, {4, 4, 4}, 20, 0};
    if (afterCommand) {
      ModalCanceller cancel;
      v->ManualBackground(true, nullptr);
    } else {
      DropKeptBlocks();
    }
    v->SetMouseMode(32);
    Pump();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    v->BrushStroke({3000, 2000});
    v->UpdateDisplay();
    Pump();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    fastest = std::min(fastest, ms);
    slowest = std::max(slowest, ms);
    state.PauseTiming();
    CloseImageWindow(v);
    state.ResumeTiming();
  }
  state.counters["min ms"] = fastest;
  state.counters["max ms"] = slowest;
}

void BM_BrushFirstStep(benchmark::State &state) { RunFirstSteps(state, false); }
BENCHMARK(BM_BrushFirstStep)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BrushFirstStepAfterCommand(benchmark::State &state) { RunFirstSteps(state, true); }
BENCHMARK(BM_BrushFirstStepAfterCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
