// Decoding speed of MLV frames: a 100-frame 1920 x 1080 14-bit recording, uncompressed and as
// lossless JPEG. items_per_second is the frame rate.
#include "image/video/mlv_reader.h"

#include "../tests/image/video/support/ljpeg_encoder.h"
#include "../tests/image/video/support/mlv_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each benchmark decodes a synthetic recording from a temporary file, written on first use and
// then kept for later calls. One iteration reads all its frames in order into a single reused
// buffer, so generating, encoding and opening stay outside the timed loop.
constexpr int kW = 1920, kH = 1080, kFrames = 100;

// A Bayer-like frame: smooth per-channel gradients with a little noise.
std::vector<uint16_t> Frame(int k) {
  std::vector<uint16_t> s(size_t(kW) * kH);
  uint32_t noise = 12345u + uint32_t(k);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      noise = noise * 1664525u + 1013904223u;
      // The two parity bits pick one of four channel offsets, 0 to 4500. The largest sample is
      // 2048 + 4500 + 1999 + 15 = 8562, which fits in 14 bits.
      const int base = 2048 + ((x & 1) + 2 * (y & 1)) * 1500 + (x + y + k) % 2000;
      s[size_t(y) * kW + x] = uint16_t(base + int(noise >> 28));
    }
  return s;
}

struct Recording {
  VideoTempDir dir;
  std::string path;
  explicit Recording(bool compressed) {
    path = dir.Path(compressed ? "lj.mlv" : "raw.mlv");
    MlvWriter w;
    w.StandardHeaders(kW, kH, 14, compressed);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(w.Bytes().data(), 1, w.Bytes().size(), f);
    for (int k = 0; k < kFrames; ++k) {
      // Four distinct images repeat through the recording.
      const auto samples = Frame(k % 4);
      MlvWriter frame;
      if (compressed) {
        LjEncodeOptions o;
        o.predictor = 1;
        // Two components of kW / 2 columns give the 1920 samples of a row, so predictor 1, the
        // left neighbour within a component, compares samples of the same Bayer channel.
        frame.Vidf(uint64_t(k) * 40000, EncodeLosslessJpeg(samples, kW / 2, kH, 2, o));
      } else {
        frame.Vidf(uint64_t(k) * 40000, PackMlvSamples(samples, 14));
      }
      std::fwrite(frame.Bytes().data(), 1, frame.Bytes().size(), f);
    }
    std::fclose(f);
  }
};

void DecodeAll(benchmark::State &state, bool compressed) {
  // One slot per format, indexed by the flag; static because the library may call a benchmark
  // function several times while it settles the iteration count.
  static std::unique_ptr<Recording> recordings[2];
  auto &rec = recordings[compressed];
  if (!rec)
    rec = std::make_unique<Recording>(compressed);
  MlvReader reader;
  if (reader.Open(rec->path.c_str(), 0, nullptr)) {
    state.SkipWithError("cannot open the recording");
    return;
  }
  std::vector<uint16_t> buffer(size_t(kW) * kH);
  for (auto _ : state) {
    for (int n = 0; n < reader.FrameCount(); ++n) {
      if (reader.Index().ReadFrame(n, buffer.data(), kW, kH))
        state.SkipWithError("frame not read");
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  // An item is one frame, so an iteration counts as FrameCount() items.
  state.SetItemsProcessed(state.iterations() * reader.FrameCount());
}

void BM_MlvDecode14BitUncompressed(benchmark::State &state) { DecodeAll(state, false); }
void BM_MlvDecode14BitLosslessJpeg(benchmark::State &state) { DecodeAll(state, true); }

BENCHMARK(BM_MlvDecode14BitUncompressed)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_MlvDecode14BitLosslessJpeg)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
