// One-shot-colour frames stacked both ways the image window offers, in one process on the
// offscreen platform: decoded by the reader ("Bilineare Interpolation", the reference) and kept as
// mosaics that the stacking job decodes ("Bayer-Daten" in the format settings). N synthetic
// 6000 x 4000 RGGB mosaics (ORV_BAYER_FRAMES, default 10) of a star field with red, white and blue
// stars, dithered and slightly rotated, are written as 16-bit FITS naming their pattern before any
// timing. Each way lists them in a real image window, searches the master's stars (untimed), times
// the registration the window starts and then the addition with sigma clipping (kappa 3, two
// passes) that the set-up starts, both job dialogs run step by step.
//
// Counters per way: registration seconds, the frames aligned and their registration RMS against
// the injected transforms; the addition's wall seconds, processor use (percent of one core), peak
// resident memory (VmHWM, reset before each addition) and the frames the job took read ahead (of
// them, prepared there: calibrated, and decoded for the mosaics); "bayer/decoded" is the Bayer
// mode's addition time over the reference's. The target: the Bayer mode no slower than the
// reference (ratio at most 1).

#include "../tests/align/stars/injected_transform.h"
#include "bench_client.h"
#include "bench_image_window.h"
#include "bench_timing.h"
#include "image/decode/decode_settings.h"
#include "image/files/fits_writer.h"
#include "image/pixels/drgb16.h"
#include "platform/scripted_prompter.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/stack_job.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

using namespace platform;

constexpr int kW = 6000, kH = 4000;
constexpr double kSky = 900, kBias = 200;
// Red, green and blue of the three kinds of star (red, white, blue), the sky's tint.
constexpr double kStarColours[3][3] = {{2.0, 1.0, 0.35}, {1.0, 1.0, 1.0}, {0.5, 1.0, 1.8}};
constexpr double kSkyColour[3] = {1.2, 1.0, 0.8};

int FrameCount() {
  const char *n = std::getenv("ORV_BAYER_FRAMES");
  return std::max(n ? std::atoi(n) : 10, 3);
}

struct Star {
  double x, y, amplitude;
  int kind;
};

// The RGGB colour of photosite (x, y) counted from the first row written.
int SiteColour(int x, int y) { return (x & 1) + (y & 1); }

struct Frames {
  std::filesystem::path dir;
  std::vector<std::string> names;
  std::vector<Injected> truth;
  std::string error;

  explicit Frames(int n) {
    char t[] = "/tmp/orv_bayer_bench_XXXXXX";
    dir = mkdtemp(t);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> ux(20, kW - 21), uy(20, kH - 21), u01(0, 1);
    std::vector<Star> stars;
    for (int k = 0; k < 2500; ++k)
      stars.push_back({ux(rng), uy(rng), 1500 + 30000 * std::pow(u01(rng), 3.0), k % 3});
    std::vector<float> normal(1 << 16);
    std::normal_distribution<float> nd(0, 1);
    for (float &v : normal)
      v = nd(rng);
    for (int k = 0; k < n && error.empty(); ++k) {
      Injected j;
      if (k > 0)
        j = {(u01(rng) - 0.5) * 40, (u01(rng) - 0.5) * 40, (u01(rng) - 0.5) * 0.6};
      truth.push_back(j);
      Write(k, j, stars, normal);
    }
  }
  ~Frames() { std::filesystem::remove_all(dir); }

  void Write(int k, const Injected &j, const std::vector<Star> &stars,
             const std::vector<float> &normal) {
    // Light per photosite, each star seen through the colour of the site.
    std::vector<float> light(size_t(kW) * kH, 0.0f);
    const double w = 3.2 / 1.66511;
    for (const Star &st : stars) {
      double x = st.x - kW / 2, y = st.y - kH / 2;
      j.Map(x, y);
      x += kW / 2;
      y += kH / 2;
      const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
      for (int yy = std::max(0, cy - 8); yy <= std::min(kH - 1, cy + 8); ++yy)
        for (int xx = std::max(0, cx - 8); xx <= std::min(kW - 1, cx + 8); ++xx) {
          const double ex = xx - x, ey = yy - y;
          light[size_t(yy) * kW + xx] +=
              static_cast<float>(st.amplitude * kStarColours[st.kind][SiteColour(xx, yy)] *
                                 std::exp(-(ex * ex + ey * ey) / (w * w)));
        }
    }
    Arry a;
    CreateRGB16Image(a, kW, kH);
    Arr2DIter it;
    it.Init(&a);
#pragma omp parallel for schedule(static)
    for (int x = 0; x < kW; ++x) {
      uint64_t state = (uint64_t(k) << 32) ^ uint64_t(x) * 7919u;
      for (int y = 0; y < kH; ++y) {
        const double signal = kSky * kSkyColour[SiteColour(x, y)] + light[size_t(y) * kW + x];
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double v = kBias + signal + std::sqrt(signal + 36) * normal[(state >> 40) & 0xFFFF];
        dRGB16::Grey(static_cast<uint16_t>(std::clamp(std::lround(v), 0l, 65535l)))
            .Store(it.address + x * it.cursor[0].step + y * it.cursor[1].step);
      }
    }
    names.push_back((dir / ("light" + std::to_string(k) + ".fits")).string());
    if (const char *e =
            WriteFitsRGB16(names.back().c_str(), a, false, FitsModeGrey | FitsModeBayer, nullptr))
      error = e;
  }
};

void Pump() { Application::Current()->PumpWaitingMessages(); }

struct Way {
  double registration = 0, rms = -1; // seconds; registration RMS against the injected (px)
  int aligned = 0;
  double seconds = 0, cpuPercent = 0, peakGB = 0;
  int readAhead = 0, preparedAhead = 0;
  bool colour = false; // the stack has colour
  bool ok = false;
};

// Lists the frames in a new image window with the settings, times their registration (the
// master's stars searched first, untimed) and the sigma-clipped addition.
Way StackOneWay(Brelix &client, const Frames &frames, bool bayerMode) {
  Way way;
  BitmapView *v = OpenImageWindow(client);
  if (!v)
    return way;
  DecodeSettings &s = v->OwnSettings();
  // The reader decodes the mosaics (bilinear), or keeps them for the stacking job to decode.
  s.decodingChoice = bayerMode ? 0 : 2;
  s.decodeMode = bayerMode ? DsModeBayer : 0;
  ImageList &list = *v->List();
  for (const std::string &name : frames.names)
    list.AppendEntry(name.c_str());
  v->StartList();
  for (int i = 0; i < 10; ++i)
    Pump();
  AlignSettings &as = v->AutoAlignSettings();
  as.detect.threshold = 3;
  as.detect.minDistance = 1;
  v->AnalyseMaster(&as, nullptr, nullptr, true, 0);
  for (int i = 0; i < 10; ++i)
    Pump();
  const auto r0 = std::chrono::steady_clock::now();
  v->AlignWithTemplate(false);
  while (v->RunningAlignJob())
    Pump();
  way.registration = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
  double sum2 = 0;
  for (size_t k = 1; k < frames.names.size(); ++k) {
    const ImageListEntry &e = *list.Entry(static_cast<int>(k));
    if (!(e.flags & ImageListEntry::FlagIdentified))
      continue;
    const double r = RmsError(e, frames.truth[k], kW, kH);
    sum2 += r * r;
    ++way.aligned;
  }
  if (way.aligned)
    way.rms = std::sqrt(sum2 / way.aligned);
  list.clipKappa = 300;
  const uint32_t options =
      (list.DefaultStackOptions(false) | StackOptSigma) & ~uint32_t{StackOptDeviation};
  list.StackOptions = static_cast<uint16_t>(options);
  Arry image;
  if (v->CurrentImage())
    image.Assign(*v->CurrentImage(), 0);
  bench::ResetPeak();
  const double c0 = bench::ProcessCpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  BitmapView *r = v->StackSetup(image, options);
  while (r) {
    if (const StackJob *job = r->CurrentStackJob()) {
      way.readAhead = job->FramesReadAhead();
      way.preparedAhead = job->FramesCalibratedAhead();
    } else if (!r->RunningStackDialog()) {
      break;
    }
    Pump();
  }
  way.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  way.cpuPercent = 100 * (bench::ProcessCpuSeconds() - c0) / way.seconds;
  way.peakGB = bench::PeakKb() / 1e6 * 1.024;
  for (int i = 0; i < 10; ++i)
    Pump();
  if (r && r->CurrentImage()) {
    way.ok = true;
    Arr2DIter it;
    it.Init(r->CurrentImage());
    do
      way.colour = way.colour || dRGB16Word(it.address, 0) != dRGB16Word(it.address, 2);
    while (!way.colour && it.Next());
  }
  CloseImageWindow(r);
  CloseImageWindow(v);
  return way;
}

void BM_BayerStacking(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  char settings[] = "/tmp/orv_bayer_settings_XXXXXX";
  // Removed however the run ends.
  const struct SettingsDir {
    std::string path;
    ~SettingsDir() { std::filesystem::remove_all(path); }
  } settingsDir{mkdtemp(settings)};
  setenv("ORVALIS_CONFIG_DIR", settingsDir.path.c_str(), 1);
  std::vector<std::string> unexpected;
  ScriptedPrompter prompts;
  prompts.SetFailureHandler([&](const std::string &what) { unexpected.push_back(what); });
  const Frames frames(FrameCount());
  if (!frames.error.empty()) {
    state.SkipWithError(frames.error.c_str());
    return;
  }
  // The sigma export question after the first pass is cancelled, as a user who wants none does.
  ModalCanceller canceller;
  Way decoded, bayer;
  for (auto _ : state) {
    decoded = StackOneWay(*client, frames, false);
    bayer = StackOneWay(*client, frames, true);
  }
  if (!decoded.ok || !bayer.ok) {
    state.SkipWithError("no stack");
    return;
  }
  state.counters["frames"] = static_cast<double>(frames.names.size());
  state.counters["cores"] = std::thread::hardware_concurrency();
#ifdef _OPENMP
  state.counters["omp threads"] = omp_get_max_threads();
#endif
  state.counters["decoded registration s"] = decoded.registration;
  state.counters["decoded aligned"] = decoded.aligned;
  state.counters["decoded reg rms px"] = decoded.rms;
  state.counters["bayer registration s"] = bayer.registration;
  state.counters["bayer aligned"] = bayer.aligned;
  state.counters["bayer reg rms px"] = bayer.rms;
  state.counters["decoded s"] = decoded.seconds;
  state.counters["decoded cpu %"] = decoded.cpuPercent;
  state.counters["decoded peak GB"] = decoded.peakGB;
  state.counters["decoded read ahead"] = decoded.readAhead;
  state.counters["decoded prepared ahead"] = decoded.preparedAhead;
  state.counters["bayer s"] = bayer.seconds;
  state.counters["bayer cpu %"] = bayer.cpuPercent;
  state.counters["bayer peak GB"] = bayer.peakGB;
  state.counters["bayer read ahead"] = bayer.readAhead;
  state.counters["bayer prepared ahead"] = bayer.preparedAhead;
  state.counters["bayer/decoded"] = bayer.seconds / decoded.seconds;
  state.counters["colour stacks"] = (decoded.colour ? 1 : 0) + (bayer.colour ? 1 : 0);
  state.counters["dialogs cancelled"] = canceller.cancelled;
  state.counters["unexpected prompts"] = static_cast<double>(unexpected.size());
}
BENCHMARK(BM_BayerStacking)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
