#pragma once
// Plausibility of the sizes that image file headers claim, checked before any pixel buffer is
// allocated: a damaged or hostile file must not make the program allocate far beyond what the
// file can hold.

#include <cstdint>

// The largest ratio of decoded sample bytes to stored bytes accepted for compressed data
// (zlib's own limit lies near 1032).
inline constexpr uint64_t kMaxCompressionRatio = 1100;

// True when width x height x layers samples of sampleBytes each can come from `available`
// stored bytes: exactly for uncompressed data, within kMaxCompressionRatio for compressed data.
// Sizes of 0 and products beyond 2^40 bytes are refused.
inline bool PlausibleImageSize(int64_t width, int64_t height, int64_t layers, int64_t sampleBytes,
                               uint64_t available, bool compressed) {
  if (width <= 0 || height <= 0 || layers <= 0 || sampleBytes <= 0)
    return false;
  if (width > (int64_t{1} << 24) || height > (int64_t{1} << 24) || layers > 65536)
    return false;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (pixels > (uint64_t{1} << 34))
    return false;
  const uint64_t need = pixels * static_cast<uint64_t>(layers) * static_cast<uint64_t>(sampleBytes);
  if (need > (uint64_t{1} << 40))
    return false;
  if (!compressed)
    return need <= available;
  return need / kMaxCompressionRatio <= available;
}
