// The alignment job over 24-megapixel FITS frames (6000 x 4000, grey, 16 bits): each frame is
// read, searched for stars and matched against the master as the job and the image window do it
// step by step. With read-ahead the reading and the search of the next frames run on worker
// threads (one per core) while the frame in hand is matched; without, everything runs in the
// step on one core. The wall time per frame is set beside the one-core star search of one such
// frame, timed in the same run. Run with OMP_NUM_THREADS=1 for per-core figures.

#include "../tests/align/stars/synthetic_field.h"
#include "align/match/frame_match.h"
#include "bench_timing.h"
#include "image/files/fits_writer.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/align_job.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <thread>

namespace {

constexpr int kW = 6000, kH = 4000, kFrames = 24;

// The master's field and the frames, written once into a scratch folder removed at exit.
struct Frames {
  std::filesystem::path dir;
  std::vector<std::string> names; // master first
  Arry master;
  Frames() {
    char t[] = "/tmp/orv_align_bench_XXXXXX";
    dir = mkdtemp(t);
    const auto field = synth::RandomStars(1500, kW, kH, 3, 40);
    synth::RenderOptions o;
    master = synth::Render(kW, kH, field, o);
    for (int k = 0; k <= kFrames; ++k) {
      const double a = (k - kFrames / 2) * 0.15 * M_PI / 180.0;
      const auto placed =
          k == 0 ? field : synth::MapStars(field, kW, kH, kW, kH, [&](double &x, double &y) {
            const double u = std::cos(a) * x - std::sin(a) * y + 3.5 * k;
            y = std::sin(a) * x + std::cos(a) * y - 2.25 * k;
            x = u;
          });
      o.seed = static_cast<uint32_t>(k + 1);
      const Arry image = k == 0 ? Arry() : synth::Render(kW, kH, placed, o);
      const std::string name = (dir / ("f" + std::to_string(k) + ".fits")).string();
      WriteFitsRGB16(name.c_str(), k == 0 ? master : image, false, FitsModeGrey, nullptr);
      names.push_back(name);
    }
  }
  ~Frames() { std::filesystem::remove_all(dir); }
};

const Frames &TheFrames() {
  static const Frames frames;
  return frames;
}

// The window's part of the matching.
struct Host : FrameMatchHost {
  StarList master;
  ImageList list;
  StarList &MasterStars() override { return master; }
  int32_t ImageFormat() const override { return 1; }
  bool HasOwnImage() const override { return false; }
  ImageList *List() override { return &list; }
};

AlignSettings Settings() {
  AlignSettings s = AlignSettings::Defaults();
  s.detect.threshold = 3;
  s.detect.minDistance = 1;
  return s;
}

// One run of the job over all frames; the frames aligned.
int RunJob(Host &host, int readAhead) {
  DecodeSettings decode;
  decode.decodeMode = 1;
  AlignJob job(&decode, host.list);
  job.settings = Settings();
  job.reference = host.master;
  job.selectMode = 0;
  job.SetReadAhead(readAhead, size_t{1536} << 20);
  job.end = host.list.Size();
  int aligned = 0;
  while (job.position < job.end) {
    const int i = job.list->AlignCandidate(job.position++, job.selectMode);
    if (i < 0 || job.LoadFrame(i))
      continue;
    StarList frameList;
    const char *message;
    if (const StarList *found = job.FoundStars()) {
      frameList = *found;
      message = MatchFoundStars(host, frameList, job.settings, &job.reference);
    } else {
      message = MatchFrame(host, frameList, *job.CurrentFrame(), job.settings, &job.reference);
    }
    NewStr log("");
    if (AppendMatchResult(log, job.settings, message) &&
        StoreMatchResult(frameList, *host.list.Entry(i), job.settings, kW, kH))
      ++aligned;
    job.ReleaseFrame();
  }
  return aligned;
}

void BM_AlignJob(benchmark::State &state) {
  const Frames &f = TheFrames();
  Host host;
  for (const std::string &n : f.names)
    host.list.AppendEntry(n.c_str());
  host.list.SetMasterIndex(0);
  host.master.header = Settings().detect;
  host.master.Detect(f.master, 1, nullptr, 0);
  const int ahead = state.range(0) < 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                       : static_cast<int>(state.range(0));
  // The one-core search of one frame, the yardstick.
  const bench::MinTimes search = bench::TimeReference(3, [&] {
    StarList s;
    s.header = Settings().detect;
    benchmark::DoNotOptimize(s.Detect(f.master, 1, nullptr, 0));
  });
  bench::MinTimes run;
  int aligned = 0;
  for (auto _ : state)
    run.Time([&] { aligned = RunJob(host, ahead); });
  state.counters["frames"] = aligned;
  state.counters["read ahead"] = ahead;
  state.counters["ms per frame"] = 1000 * run.wall / kFrames;
  // All threads: what a frame costs when the machine is shared.
  state.counters["cpu ms per frame"] = 1000 * run.cpu / kFrames;
  state.counters["search ms"] = 1000 * search.wall;
  state.counters["x search"] = run.wall / kFrames / search.wall;
}
BENCHMARK(BM_AlignJob)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
