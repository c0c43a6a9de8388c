// The 5x5 window filters over a 24-megapixel 16-bit image (6000 x 4000,
// contiguous rows), against a plain copy pass over the same image. The
// filters work in place, so every iteration restores the image first
// (untimed).

#include "base/compute/moving_filter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kCols = 6000, kRows = 4000;
constexpr size_t kPixels = size_t{kCols} * kRows;

// A sky frame: a background gradient, Gaussian noise and a few hundred stars.
const std::vector<uint16_t> &SkyImage() {
  static const std::vector<uint16_t> image = [] {
    std::vector<double> v(kPixels);
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 30.0);
    for (uint32_t y = 0; y < kRows; ++y)
      for (uint32_t x = 0; x < kCols; ++x)
        v[size_t{y} * kCols + x] = 1000.0 + 0.05 * x + 0.03 * y + noise(rng);
    std::uniform_int_distribution<uint32_t> px(10, kCols - 11), py(10, kRows - 11);
    for (int s = 0; s < 500; ++s) {
      const int cx = static_cast<int>(px(rng)), cy = static_cast<int>(py(rng));
      for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
          v[size_t(cy + dy) * kCols + size_t(cx + dx)] +=
              40000.0 * std::exp(-(dx * dx + dy * dy) / 4.0);
    }
    std::vector<uint16_t> out(kPixels);
    for (size_t i = 0; i < kPixels; ++i)
      out[i] = static_cast<uint16_t>(std::fmin(std::fmax(v[i], 0.0), 65535.0));
    return out;
  }();
  return image;
}

// Uniform noise over the whole 16-bit range: the worst case for the window's
// replacements, whose moves grow with the rank distance of leaving and entering values.
const std::vector<uint16_t> &NoiseImage() {
  static const std::vector<uint16_t> image = [] {
    std::vector<uint16_t> out(kPixels);
    std::mt19937 rng(7);
    for (uint16_t &p : out)
      p = static_cast<uint16_t>(rng() >> 16);
    return out;
  }();
  return image;
}

Arr2DIter Cursor(std::vector<uint16_t> &image) {
  Arr2DIter it;
  it.InitRaw(reinterpret_cast<char *>(image.data()), kCols, kRows, 2, 2 * int64_t{kCols});
  return it;
}

template <class Filter, class... Args>
void RunFilter(benchmark::State &state, const std::vector<uint16_t> &source, int size,
               Args... args) {
  std::vector<uint16_t> image(kPixels);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image.data(), source.data(), kPixels * sizeof(uint16_t));
    state.ResumeTiming();
    Filter f(Cursor(image), size, size, 0);
    benchmark::DoNotOptimize(f.Run(args...));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kPixels));
  state.SetBytesProcessed(state.iterations() * int64_t(kPixels * sizeof(uint16_t)));
}

void Median5x5Sky(benchmark::State &state) {
  RunFilter<MedianFilter16>(state, SkyImage(), 5, 0, 0);
}

void Median5x5Noise(benchmark::State &state) {
  RunFilter<MedianFilter16>(state, NoiseImage(), 5, 0, 0);
}

void Median5x5SkyCentralMean(benchmark::State &state) {
  RunFilter<MedianFilter16>(state, SkyImage(), 5, 5, 0);
}

void Mean5x5Sky(benchmark::State &state) {
  RunFilter<BasicMeanFilter<uint16_t>>(state, SkyImage(), 5, 0);
}

// Larger windows: the sorting network up to 7x7, the histogram beyond.
void MedianSkyBySize(benchmark::State &state) {
  RunFilter<MedianFilter16>(state, SkyImage(), static_cast<int>(state.range(0)), 0, 0);
}

// The reference: one plain copy pass over the image.
void CopyPass(benchmark::State &state) {
  const std::vector<uint16_t> &source = SkyImage();
  std::vector<uint16_t> image(kPixels);
  for (auto _ : state) {
    std::memcpy(image.data(), source.data(), kPixels * sizeof(uint16_t));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kPixels));
  state.SetBytesProcessed(state.iterations() * int64_t(kPixels * sizeof(uint16_t)));
}

} // namespace

BENCHMARK(Median5x5Sky)->Unit(benchmark::kMillisecond);
BENCHMARK(Median5x5Noise)->Unit(benchmark::kMillisecond);
BENCHMARK(Median5x5SkyCentralMean)->Unit(benchmark::kMillisecond);
BENCHMARK(MedianSkyBySize)->Arg(3)->Arg(7)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(Mean5x5Sky)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyPass)->Unit(benchmark::kMillisecond);
