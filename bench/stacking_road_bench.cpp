// The road from a folder of lights to a stacked image, run in-process on the offscreen platform
// through a real image window: N synthetic 6000 x 4000 star fields (ORV_ROAD_FRAMES, default
// 100), dithered and slightly rotated, written one by one as 16-bit FITS before any timing, with
// fixed hot pixels and dark current (master dark) and vignetting (master flat), both masters
// written from the model and loaded untimed; per frame hot pixels and cosmic hits, and a
// satellite trail in every twentieth frame. Timed: the alignment job the window starts, then the
// addition with sigma clipping (kappa 3, two passes) the set-up starts once its options are
// accepted; both run their real job dialogs step by step. The one modal question on the way (the
// sigma export after the first pass) is cancelled, as a user who wants no export does.
//
// Counters: wall seconds of registration, stacking and both; page faults in each (every fresh
// page the road touches costs one, and its clearing); peak resident memory (VmHWM, reset
// after the frames are written); cores; the memory-bandwidth floor (the bytes the road must
// stream at least, over the bandwidth of a large copy measured in the same run); the
// registration RMS (fitted against injected transform over a grid on the frame); the noise gain
// (background sigma of every frame stacked alone over the stack's, compared as variances square
// by square, beside sqrt(N)); the FWHM ratio (stack over master light); outliers left (stack pixels
// at injected hot pixels, cosmic hits and trails still standing out), of them those left alone (one
// frame's outlier where enough frames cover it) and those where outliers of several frames meet.
// Targets at N = 100 on 8 cores: under 24 s, under 4.7 GB, under 0.02 px, gain at least 0.95
// sqrt(N), FWHM at most 1.05x, no outlier left. ORV_ROAD_LEFT names a file that lists the pixels
// left.
//
// ORV_ROAD_DIR names a folder of frames made elsewhere (scripts/bench-vs-siril.sh) instead:
// light0.fits (the master light), light1.fits, ... of 6000 x 4000 pixels, dark.fits and flat.fits
// when there, and truth.txt with a line "dx dy radians" per frame in the convention of Injected
// (tests/align/stars/injected_transform.h; pixel coordinates from the top row of the file). The
// road and its timing stay the same; the registration RMS comes from truth.txt, the FWHM ratio from
// the stack; noise gain and outliers need what was injected and are left out (-1). ORV_ROAD_KEEP
// keeps a synthetic folder so.

#include "../tests/align/stars/injected_transform.h"
#include "align/stars/star_list.h"
#include "app/mdi/window_kinds.h"
#include "bench_client.h"
#include "bench_image_window.h"
#include "bench_timing.h"
#include "image/calib/calib_master.h"
#include "image/files/fits_writer.h"
#include "image/pixels/drgb16.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/scripted_prompter.h"
#include "platform/window.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/stack_job.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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
constexpr double kBackground = 900, kBias = 200, kDarkCurrent = 40, kReadNoise = 6;
constexpr double kFlatLevel = 30000;

int FrameCount() {
  const char *n = std::getenv("ORV_ROAD_FRAMES");
  const int v = n ? std::atoi(n) : 100;
  return std::max(v, 3);
}

struct Star {
  double x, y, amplitude, fwhm;
};

double Vignetting(int x, int y) {
  const double rx = x - kW / 2, ry = y - kH / 2;
  return 1.0 - 0.35 * (rx * rx + ry * ry) / (kW * kW / 4.0 + kH * kH / 4.0);
}

// Standard normal deviates drawn from a table by a cheap generator.
struct Normal {
  std::vector<float> table;
  Normal() : table(1 << 16) {
    std::mt19937 rng(99);
    std::normal_distribution<float> n(0, 1);
    for (float &v : table)
      v = n(rng);
  }
};
const Normal &Normals() {
  static const Normal n;
  return n;
}
inline uint64_t SplitMix(uint64_t &s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

char *At(const Arr2DIter &it, int x, int y) {
  return it.address + x * it.cursor[0].step + y * it.cursor[1].step;
}
uint16_t Value(const Arr2DIter &it, int x, int y) { return dRGB16Word(At(it, x, y), 0); }
void Put(const Arr2DIter &it, int x, int y, double v) {
  dRGB16::Grey(static_cast<uint16_t>(std::clamp(std::lround(v), 0l, 65535l))).Store(At(it, x, y));
}

// The folder of lights and masters with what was injected into them.
struct Road {
  std::filesystem::path dir;
  bool synthetic = true;          // made here, removed at the end
  std::vector<std::string> names; // master light first
  std::string darkName, flatName;
  std::vector<Star> stars;     // master coordinates
  std::vector<Injected> truth; // per frame
  std::vector<std::pair<int, int>> fixedHot;
  // Per frame, frame coordinates: where each injected outlier is checked (hot pixels, cosmic
  // hits, then the trail column by column), and every pixel they changed.
  std::vector<std::vector<std::pair<int, int>>> outliers, touched;
  std::string error;

  explicit Road(int n) {
    char t[] = "/tmp/orv_road_bench_XXXXXX";
    dir = mkdtemp(t);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> ux(20, kW - 21), uy(20, kH - 21), u01(0, 1);
    for (int k = 0; k < 2500; ++k)
      stars.push_back({ux(rng), uy(rng), 1500 + 30000 * std::pow(u01(rng), 3.0), 3.2});
    for (int k = 0; k < 3000; ++k)
      fixedHot.push_back({static_cast<int>(ux(rng)), static_cast<int>(uy(rng))});
    WriteMasters();
    for (int k = 0; k < n && error.empty(); ++k) {
      Injected j;
      if (k > 0) {
        j.dx = (u01(rng) - 0.5) * 40;
        j.dy = (u01(rng) - 0.5) * 40;
        j.degrees = (u01(rng) - 0.5) * 0.6;
      }
      truth.push_back(j);
      WriteLight(k, j, rng);
    }
  }
  // The frames of a folder made elsewhere.
  explicit Road(const std::string &folder) : dir(folder), synthetic(false) {
    for (int k = 0;; ++k) {
      const std::filesystem::path p = dir / ("light" + std::to_string(k) + ".fits");
      if (!std::filesystem::exists(p))
        break;
      names.push_back(p.string());
    }
    if (names.size() < 3)
      error = "fewer than three frames light0.fits, light1.fits, ... in " + folder;
    for (const char *m : {"dark.fits", "flat.fits"})
      if (std::filesystem::exists(dir / m))
        (m[0] == 'd' ? darkName : flatName) = (dir / m).string();
    std::ifstream t(dir / "truth.txt");
    Injected j;
    double radians = 0;
    while (t >> j.dx >> j.dy >> radians) {
      j.degrees = radians * 180 / M_PI;
      truth.push_back(j);
    }
    if (truth.size() != names.size())
      truth.clear();
  }
  // ORV_ROAD_KEEP: the synthetic folder stays, with its truth.txt, for later runs through
  // ORV_ROAD_DIR (which skip the writing and the measures that need what was injected).
  ~Road() {
    if (!synthetic)
      return;
    if (!std::getenv("ORV_ROAD_KEEP")) {
      std::filesystem::remove_all(dir);
      return;
    }
    std::ofstream t(dir / "truth.txt");
    t.precision(17);
    for (const Injected &j : truth)
      t << j.dx << ' ' << j.dy << ' ' << j.degrees * M_PI / 180 << '\n';
    std::fprintf(stderr, "road: frames kept in %s\n", dir.c_str());
  }

  double DarkAt(int x, int y, const std::vector<uint16_t> &hot) const {
    return kBias + kDarkCurrent + hot[static_cast<size_t>(y) * kW + x];
  }
  std::vector<uint16_t> HotMap() const {
    std::vector<uint16_t> hot(static_cast<size_t>(kW) * kH, 0);
    for (size_t k = 0; k < fixedHot.size(); ++k)
      hot[static_cast<size_t>(fixedHot[k].second) * kW + fixedHot[k].first] =
          static_cast<uint16_t>(3000 + (k * 7919) % 20000);
    return hot;
  }

  void Write(const std::string &name, const Arry &a) {
    if (const char *e = WriteFitsRGB16(name.c_str(), a, false, FitsModeGrey, nullptr))
      error = e;
  }

  void WriteMasters() {
    const std::vector<uint16_t> hot = HotMap();
    Arry a;
    CreateRGB16Image(a, kW, kH);
    Arr2DIter it;
    it.Init(&a);
#pragma omp parallel for schedule(static)
    for (int x = 0; x < kW; ++x)
      for (int y = 0; y < kH; ++y)
        Put(it, x, y, DarkAt(x, y, hot));
    darkName = (dir / "dark.fits").string();
    Write(darkName, a);
#pragma omp parallel for schedule(static)
    for (int x = 0; x < kW; ++x)
      for (int y = 0; y < kH; ++y)
        Put(it, x, y, kFlatLevel * Vignetting(x, y));
    flatName = (dir / "flat.fits").string();
    Write(flatName, a);
  }

  void WriteLight(int k, const Injected &j, std::mt19937 &rng) {
    const std::vector<uint16_t> hot = HotMap();
    // Sky and stars in frame coordinates, as electrons before the vignetting.
    std::vector<float> sky(static_cast<size_t>(kW) * kH, static_cast<float>(kBackground));
    for (const Star &s : stars) {
      double x = s.x - kW / 2, y = s.y - kH / 2;
      j.Map(x, y);
      x += kW / 2;
      y += kH / 2;
      const double w = s.fwhm / 1.66511;
      const int r = static_cast<int>(std::ceil(4 * w)) + 1;
      const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
      for (int yy = std::max(0, cy - r); yy <= std::min(kH - 1, cy + r); ++yy)
        for (int xx = std::max(0, cx - r); xx <= std::min(kW - 1, cx + r); ++xx) {
          const double ex = xx - x, ey = yy - y;
          sky[static_cast<size_t>(yy) * kW + xx] +=
              static_cast<float>(s.amplitude * std::exp(-(ex * ex + ey * ey) / (w * w)));
        }
    }
    Arry a;
    CreateRGB16Image(a, kW, kH);
    Arr2DIter it;
    it.Init(&a);
    const std::vector<float> &normal = Normals().table;
#pragma omp parallel for schedule(static)
    for (int x = 0; x < kW; ++x) {
      uint64_t state = (static_cast<uint64_t>(k) << 32) ^ static_cast<uint64_t>(x) * 7919u;
      for (int y = 0; y < kH; ++y) {
        const double signal = sky[static_cast<size_t>(y) * kW + x] * Vignetting(x, y);
        const double sigma = std::sqrt(signal + kDarkCurrent + kReadNoise * kReadNoise);
        const double n = normal[SplitMix(state) & 0xFFFF];
        Put(it, x, y, DarkAt(x, y, hot) + signal + sigma * n);
      }
    }
    // Per frame: hot pixels, cosmic hits (2 x 2), a trail in every twentieth frame.
    std::vector<std::pair<int, int>> bad, changed;
    std::uniform_int_distribution<int> px(2, kW - 3), py(2, kH - 3);
    for (int h = 0; h < 150; ++h) {
      const int x = px(rng), y = py(rng);
      Put(it, x, y, 60000);
      bad.push_back({x, y});
      changed.push_back({x, y});
    }
    for (int h = 0; h < 250; ++h) {
      const int x = px(rng), y = py(rng);
      for (int d = 0; d < 4; ++d) {
        Put(it, x + d % 2, y + d / 2, 20000 + 10000 * (d & 1));
        changed.push_back({x + d % 2, y + d / 2});
      }
      bad.push_back({x, y});
    }
    if (k % 20 == 7) {
      const double y0 = py(rng), slope = (py(rng) - y0) / kW;
      for (int x = 0; x < kW; ++x) {
        const int y = static_cast<int>(y0 + slope * x);
        for (int d = -1; d <= 1; ++d)
          if (y + d >= 0 && y + d < kH) {
            Put(it, x, y + d, Value(it, x, y + d) + 12000.0);
            changed.push_back({x, y + d});
          }
        bad.push_back({x, y});
      }
    }
    outliers.push_back(std::move(bad));
    touched.push_back(std::move(changed));
    names.push_back((dir / ("light" + std::to_string(k) + ".fits")).string());
    Write(names.back(), a);
  }
};

// Page faults of the process so far.
double Faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_minflt + u.ru_majflt);
}

// Bytes per second of a large copy (the best of a few).
double CopyBandwidth() {
  const size_t n = size_t{512} << 20;
  std::vector<char> a(n, 1), b(n, 2);
  double best = 0;
  for (int r = 0; r < 4; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static)
    for (int p = 0; p < 64; ++p)
      std::memcpy(b.data() + p * (n / 64), a.data() + p * (n / 64), n / 64);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, 2.0 * n / s); // read and written
    benchmark::DoNotOptimize(b.data());
  }
  return best;
}

void Pump() { Application::Current()->PumpWaitingMessages(); }
template <class F> bool PumpUntil(F &&done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < end)
    Pump();
  return done();
}

// Robust standard deviation of the pixels of a square (values beyond 4 sigma of the median
// dropped once).
double PatchSigma(const Arr2DIter &it, int x0, int y0, int size) {
  std::vector<double> v;
  for (int x = x0; x < x0 + size; ++x)
    for (int y = y0; y < y0 + size; ++y)
      v.push_back(Value(it, x, y));
  std::vector<double> sorted = v;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double median = sorted[sorted.size() / 2];
  for (double &d : sorted)
    d = std::abs(d - median);
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double mad = std::max(1.4826 * sorted[sorted.size() / 2], 0.5);
  double sum = 0, sum2 = 0;
  int n = 0;
  for (double d : v)
    if (std::abs(d - median) <= 4 * mad) {
      sum += d;
      sum2 += d * d;
      ++n;
    }
  const double mean = sum / n;
  return std::sqrt(std::max(sum2 / n - mean * mean, 0.0));
}

// Squares of the master field without stars near them.
std::vector<std::pair<int, int>> QuietPatches(const Road &road, int size) {
  std::vector<std::pair<int, int>> out;
  for (int x = 200; x + size < kW - 200; x += 400)
    for (int y = 200; y + size < kH - 200; y += 400) {
      bool quiet = true;
      for (const Star &s : road.stars)
        if (s.x > x - 15 && s.x < x + size + 15 && s.y > y - 15 && s.y < y + size + 15)
          quiet = false;
      if (quiet)
        out.push_back({x, y});
    }
  return out;
}

// The summed variance of the squares.
double PatchVariance(const Arry &image, const std::vector<std::pair<int, int>> &patches, int size) {
  Arr2DIter it;
  it.Init(&image);
  double sum = 0;
  for (const auto &[x, y] : patches) {
    const double s = PatchSigma(it, x, y, size);
    sum += s * s;
  }
  return sum;
}

// The frames identified and their registration RMS against the injected transforms (-1
// without them).
// ORV_ROAD_TRANSFORMS names a file that receives every entry's transform and star statistics
// in hexadecimal floating point (to compare the registration of two builds bit for bit).
std::pair<int, double> Registered(const Road &road, const ImageList &list) {
  double sum2 = 0;
  int aligned = 0;
  const char *dumpName = std::getenv("ORV_ROAD_TRANSFORMS");
  FILE *dump = dumpName ? std::fopen(dumpName, "w") : nullptr;
  for (int k = 1; k < static_cast<int>(road.names.size()); ++k) {
    const ImageListEntry &e = *list.Entry(k);
    if (dump) {
      const PolyTransform &t = e.alignment.transform;
      std::fprintf(dump, "%d flags %x order %d N %d match %d ok %d sig %a stars %d fwhm %a ecc %a",
                   k, e.flags, t.order, t.N, t.N_match, t.N_ok, t.sig, e.starCount, e.meanFwhm,
                   e.meanEccentricity);
      for (int c = 0; c < 8; ++c)
        std::fprintf(dump, " %a %a", t.cx[c], t.cy[c]);
      std::fprintf(dump, "\n");
    }
    if (e.flags & ImageListEntry::FlagIdentified) {
      const double r =
          road.truth.empty() ? 0 : RmsError(e, road.truth[static_cast<size_t>(k)], kW, kH);
      sum2 += r * r;
      ++aligned;
    }
  }
  if (dump)
    std::fclose(dump);
  return {aligned, aligned && !road.truth.empty() ? std::sqrt(sum2 / aligned) : -1};
}

// The stack pixels that the injected per-frame outliers reach (mapped by the injected
// transform, with a pixel to spare for the resampling), with the number of frames reaching each.
class Reach {
public:
  explicit Reach(const Road &road) : frames_(size_t(kW) * kH, 0), last_(size_t(kW) * kH, -1) {
    for (size_t k = 0; k < road.touched.size(); ++k)
      for (const auto &[fx, fy] : road.touched[k]) {
        double x = fx - kW / 2, y = fy - kH / 2;
        road.truth[k].Unmap(x, y);
        const int cx = static_cast<int>(std::lround(x)) + kW / 2;
        const int cy = static_cast<int>(std::lround(y)) + kH / 2;
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy)
            if (cx + dx >= 0 && cx + dx < kW && cy + dy >= 0 && cy + dy < kH) {
              const size_t i = size_t(cy + dy) * kW + (cx + dx);
              if (last_[i] != static_cast<int16_t>(k)) {
                last_[i] = static_cast<int16_t>(k);
                frames_[i] = static_cast<uint8_t>(std::min(frames_[i] + 1, 255));
              }
            }
      }
  }
  int Frames(int x, int y) const { return frames_[size_t(y) * kW + x]; }

private:
  std::vector<uint8_t> frames_;
  std::vector<int16_t> last_;
};

// Frames that cover a stack pixel with their interpolation square.
int Coverage(const Road &road, int x, int y) {
  int n = 0;
  for (const Injected &t : road.truth) {
    double u = x - kW / 2, v = y - kH / 2;
    t.Map(u, v);
    n += u + kW / 2 >= 1 && u + kW / 2 < kW - 2 && v + kH / 2 >= 1 && v + kH / 2 < kH - 2;
  }
  return n;
}

// Stack pixels that still stand out by more than 6 sigma over the median of their 7 x 7
// neighbourhood (away from stars and edges), the brightest of the 3 x 3 around an injected
// outlier, each pixel counted once: all of them, those that one clipping pass must have taken
// (reached by a single frame's outlier, covered by at least 11 frames: with fewer, 3 sigma cannot
// single out one value), and those reached by outliers of two or more frames, where the larger
// one widens sigma enough to hide the smaller from the one pass. The fixed hot pixels (a tenth of
// them, which the dark takes away, at their place in every frame) count where no per-frame
// outlier reaches.
struct Left {
  int all = 0, alone = 0, coincident = 0, fixedHot = 0;
  int meet = 0; // stack pixels (away from the edges) that outliers of two or more frames reach
};
Left OutliersLeft(const Road &road, const Arry &stack, double sigma) {
  Arr2DIter it;
  it.Init(&stack);
  const Reach reach(road);
  Left left;
  for (int y = 10; y < kH - 10; ++y)
    for (int x = 10; x < kW - 10; ++x)
      left.meet += reach.Frames(x, y) >= 2;
  FILE *dump =
      std::getenv("ORV_ROAD_LEFT") ? std::fopen(std::getenv("ORV_ROAD_LEFT"), "w") : nullptr;
  std::vector<bool> seen(size_t(kW) * kH, false);
  // The brightest pixel of the 3 x 3 around (fx, fy) when it stands out, else -1.
  const auto standsOut = [&](double fx, double fy) -> int64_t {
    const int cx = static_cast<int>(std::lround(fx)), cy = static_cast<int>(std::lround(fy));
    if (cx < 10 || cy < 10 || cx >= kW - 10 || cy >= kH - 10)
      return -1;
    for (const Star &s : road.stars)
      if (std::abs(s.x - cx) < 12 && std::abs(s.y - cy) < 12)
        return -1;
    std::vector<int> around;
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy)
        around.push_back(Value(it, cx + dx, cy + dy));
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    const int median = around[around.size() / 2];
    int peak = -1, px = cx, py = cy;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (Value(it, cx + dx, cy + dy) > peak)
          peak = Value(it, cx + dx, cy + dy), px = cx + dx, py = cy + dy;
    return peak - median > 6 * sigma ? int64_t{py} * kW + px : -1;
  };
  const auto count = [&](int64_t i, bool fixed, size_t frame) {
    if (i < 0 || seen[size_t(i)])
      return;
    const int x = static_cast<int>(i % kW), y = static_cast<int>(i / kW);
    const int frames = reach.Frames(x, y);
    if (fixed && frames > 0)
      return; // the per-frame outliers' count has it
    seen[size_t(i)] = true;
    const char *kind = "fixed";
    if (fixed) {
      ++left.fixedHot;
    } else {
      ++left.all;
      if (frames >= 2)
        ++left.coincident, kind = "coincident";
      else if (Coverage(road, x, y) >= 11)
        ++left.alone, kind = "alone";
      else
        kind = "thin";
    }
    if (dump)
      std::fprintf(dump, "%d %d %s frame %zu value %d\n", x, y, kind, frame, Value(it, x, y));
  };
  for (size_t k = 0; k < road.outliers.size(); ++k)
    for (const auto &[fx, fy] : road.outliers[k]) {
      double x = fx - kW / 2, y = fy - kH / 2;
      road.truth[k].Unmap(x, y);
      count(standsOut(x + kW / 2, y + kH / 2), false, k);
    }
  for (size_t k = 0; k < road.truth.size(); ++k)
    for (size_t h = 0; h < road.fixedHot.size(); h += 10) {
      double x = road.fixedHot[h].first - kW / 2, y = road.fixedHot[h].second - kH / 2;
      road.truth[k].Unmap(x, y);
      count(standsOut(x + kW / 2, y + kH / 2), true, k);
    }
  if (dump)
    std::fclose(dump);
  return left;
}

double MeanFwhm(const Arry &image, const AlignSettings &settings, int &count) {
  StarList l;
  l.header = settings.detect;
  count = l.Detect(image, 1, nullptr, 0);
  return l.meanFwhm;
}

// Runs the set-up and its job in a new result window; the window once the job has ended, with
// the frames its job took read ahead and calibrated ahead.
BitmapView *Stack(BitmapView &v, uint32_t options, int *ahead = nullptr,
                  int *calibratedAhead = nullptr) {
  Arry image;
  image.Assign(*v.CurrentImage(), 0);
  // What the options dialog leaves in the list when it is accepted.
  v.List()->StackOptions = static_cast<uint16_t>(options);
  BitmapView *r = v.StackSetup(image, options);
  if (!r)
    return nullptr;
  PumpUntil(
      [&] {
        if (const StackJob *job = r->CurrentStackJob()) {
          if (ahead)
            *ahead = job->FramesReadAhead();
          if (calibratedAhead)
            *calibratedAhead = job->FramesCalibratedAhead();
          return false;
        }
        return !r->RunningStackDialog();
      },
      3600);
  for (int i = 0; i < 10; ++i)
    Pump();
  return r;
}

void BM_StackingRoad(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  char settings[] = "/tmp/orv_road_settings_XXXXXX";
  const std::string settingsDir = mkdtemp(settings);
  setenv("ORVALIS_CONFIG_DIR", settingsDir.c_str(), 1);
  std::vector<std::string> unexpected;
  ScriptedPrompter prompts;
  prompts.SetFailureHandler([&](const std::string &what) { unexpected.push_back(what); });

  const double bandwidth = CopyBandwidth();
  const char *folder = std::getenv("ORV_ROAD_DIR");
  const Road road = folder && *folder ? Road(std::string(folder)) : Road(FrameCount());
  const int n = static_cast<int>(road.names.size());
  if (!road.error.empty()) {
    state.SkipWithError(road.error.c_str());
    return;
  }
  BitmapView *v = OpenImageWindow(*client);
  if (!v) {
    state.SkipWithError("no image window");
    return;
  }
  for (const std::string &name : road.names)
    v->List()->AppendEntry(name.c_str());
  v->StartList();
  if (!road.darkName.empty())
    v->LoadMaster(MasterDark, road.darkName.c_str(), false);
  if (!road.flatName.empty())
    v->LoadMaster(MasterFlat, road.flatName.c_str(), false);
  AlignSettings &as = v->AutoAlignSettings();
  as.detect.threshold = 3;
  as.detect.minDistance = 1;
  ModalCanceller canceller;
  v->AnalyseMaster(&as, nullptr, nullptr, true, 0);
  for (int i = 0; i < 10; ++i)
    Pump();
  bench::ResetPeak();

  ImageList &list = *v->List();
  list.clipKappa = 300;
  const uint32_t options =
      (list.DefaultStackOptions(false) | StackOptSigma) & ~uint32_t{StackOptDeviation};
  // ORV_ROAD_REGISTRATION_ONLY: the registration alone is timed and measured.
  const bool registrationOnly = std::getenv("ORV_ROAD_REGISTRATION_ONLY") != nullptr;
  double registration = 0, stacking = 0, registrationFaults = 0, stackingFaults = 0;
  double registrationCpu = 0;
  int readAhead = 0, calibratedAhead = 0;
  BitmapView *result = nullptr;
  for (auto _ : state) {
    // Marks on stderr, so that a profiler can be attached to one stage.
    std::fprintf(stderr, "road: registration starts\n");
    const double f0 = Faults(), c0 = bench::ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    v->AlignWithTemplate(false);
    PumpUntil([&] { return !v->RunningAlignJob(); }, 3600);
    const auto t1 = std::chrono::steady_clock::now();
    const double f1 = Faults();
    registrationFaults = f1 - f0;
    registrationCpu = bench::ProcessCpuSeconds() - c0;
    registration = std::chrono::duration<double>(t1 - t0).count();
    std::fprintf(stderr, "road: stacking starts\n");
    if (registrationOnly)
      continue;
    result = Stack(*v, options, &readAhead, &calibratedAhead);
    const auto t2 = std::chrono::steady_clock::now();
    std::fprintf(stderr, "road: stacking ends\n");
    stackingFaults = Faults() - f1;
    stacking = std::chrono::duration<double>(t2 - t1).count();
  }
  const long peak = bench::PeakKb();
  const int cancelledOnRoad = canceller.cancelled;
  if (registrationOnly) {
    const auto [aligned, rms] = Registered(road, list);
    state.counters["frames"] = n;
    state.counters["registration s"] = registration;
    state.counters["registration faults"] = registrationFaults;
    state.counters["registration cpu s"] = registrationCpu;
    state.counters["aligned"] = aligned;
    state.counters["reg rms px"] = rms;
    state.counters["peak GB"] = peak / 1e6 * 1.024;
    for (int i = 0; i < 10; ++i)
      Pump();
    CloseImageWindow(v);
    std::filesystem::remove_all(settingsDir);
    return;
  }
  if (!result || !result->CurrentImage()) {
    state.SkipWithError("no stack");
    return;
  }
  Arry stack;
  stack.Assign(*result->CurrentImage(), 0);

  const auto [aligned, rms] = Registered(road, list);
  // Noise: every frame stacked alone (only that frame marked, the master as template; the
  // master with nothing else marked). With independent noise, a square's variance in the mean of
  // N frames is the mean of the frames' variances there over N, so the frames' mean variance
  // over the stack's, summed over the squares, is N: the gain is its root. Sigmas averaged
  // first, over frames or squares, fall short of that by themselves: the resampling smooths a
  // frame by its sub-pixel shift, which varies over a rotated frame (a frame's sigma varies by
  // +-20 %), and the master, not resampled, has the largest.
  const int size = 48;
  // Without what was injected there are no quiet squares to measure (nor outliers to look for).
  const auto patches =
      road.synthetic ? QuietPatches(road, size) : decltype(QuietPatches(road, size)){};
  const double stackVariance = PatchVariance(stack, patches, size);
  const double stackSigma =
      patches.empty() ? 0 : std::sqrt(stackVariance / static_cast<double>(patches.size()));
  std::vector<bool> marked;
  for (int k = 0; k < n; ++k)
    marked.push_back(list.Entry(k)->IsMarked());
  double aloneVariance = 0;
  int alone = 0;
  for (int k = 0; k < n && road.synthetic; ++k) {
    for (int i = 1; i < n; ++i)
      list.Entry(i)->SetMarked(i == k);
    const uint32_t o = options & ~uint32_t{StackOptSigma};
    BitmapView *single = Stack(*v, k > 0 ? o | StackOptMasterTemplate : o);
    if (single && single->CurrentImage()) {
      aloneVariance += PatchVariance(*single->CurrentImage(), patches, size) / n;
      ++alone;
    }
    CloseImageWindow(single);
  }
  const double gain =
      alone == n && stackVariance > 0 ? std::sqrt(aloneVariance / stackVariance) : 0;
  for (int k = 0; k < n; ++k)
    list.Entry(k)->SetMarked(marked[static_cast<size_t>(k)]);
  int starsStack = 0, starsMaster = 0;
  const double fwhmStack = MeanFwhm(stack, as, starsStack);
  const double fwhmMaster = MeanFwhm(*v->CurrentImage(), as, starsMaster);

  // At least: the decoded frame streamed once per walk (alignment and two passes, 8 bytes a
  // pixel) and the clipping sums (24 bytes a pixel) read and written for each frame in each
  // pass; a grey stack streams grey planes (2 bytes) and one-channel sums (8 bytes).
  bool grey = true;
  {
    Arr2DIter it;
    it.Init(&stack);
    do
      grey = grey && dRGB16Word(it.address, 1) == dRGB16Word(it.address, 0) &&
             dRGB16Word(it.address, 2) == dRGB16Word(it.address, 0);
    while (grey && it.Next());
  }
  const double pixels = double(kW) * kH * n;
  const double floorBytes = grey ? pixels * (3 * 2 + 2 * 2 * 8) : pixels * (3 * 8 + 2 * 2 * 24);

  using benchmark::Counter;
  state.counters["frames"] = n;
  state.counters["cores"] = std::thread::hardware_concurrency();
#ifdef _OPENMP
  state.counters["omp threads"] = omp_get_max_threads();
#endif
  state.counters["registration s"] = registration;
  state.counters["stacking s"] = stacking;
  state.counters["total s"] = registration + stacking;
  state.counters["registration faults"] = registrationFaults;
  state.counters["registration cpu s"] = registrationCpu;
  state.counters["stacking faults"] = stackingFaults;
  state.counters["peak GB"] = peak / 1e6 * 1.024;
  state.counters["bandwidth GB/s"] = bandwidth / 1e9;
  state.counters["floor s"] = floorBytes / bandwidth;
  state.counters["x floor"] = (registration + stacking) / (floorBytes / bandwidth);
  state.counters["aligned"] = aligned;
  state.counters["reg rms px"] = rms;
  state.counters["noise gain"] = road.synthetic ? gain : -1;
  state.counters["sqrt N"] = std::sqrt(double(n));
  state.counters["gain/sqrtN"] = gain / std::sqrt(double(n));
  state.counters["fwhm ratio"] = fwhmMaster > 0 ? fwhmStack / fwhmMaster : 0;
  state.counters["stars"] = starsStack;
  Left left{-1, -1, -1, -1, -1};
  if (road.synthetic)
    left = OutliersLeft(road, stack, stackSigma);
  state.counters["outliers left"] = left.all;
  state.counters["left alone"] = left.alone;
  state.counters["left coincident"] = left.coincident;
  state.counters["outliers meet"] = left.meet;
  state.counters["fixed hot left"] = left.fixedHot;
  state.counters["dialogs cancelled"] = cancelledOnRoad;
  state.counters["read ahead"] = readAhead;
  state.counters["calibrated ahead"] = calibratedAhead;
  state.counters["unexpected prompts"] = static_cast<double>(unexpected.size());
  CloseImageWindow(result);
  CloseImageWindow(v);
  std::filesystem::remove_all(settingsDir);
}
BENCHMARK(BM_StackingRoad)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
