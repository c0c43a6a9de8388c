#pragma once
// Plausibility of the sizes that image file headers claim, checked before any pixel buffer is
// allocated: a damaged or hostile file must not make the program allocate far beyond what the
// file can hold.

#include <cstdint>

// The largest ratio of decoded sample bytes to stored bytes accepted for deflate data (zlib's own
// limit lies near 1032).
inline constexpr uint64_t kMaxCompressionRatio = 1100;

// True when width x height x layers samples of sampleBytes each can come from `available` stored
// bytes. Uncompressed (`leastCompressed` 0), the samples themselves must be there. Tile-compressed,
// the tiles must be: `leastCompressed` is the fewest bytes they take (LeastCompressedBytes). No
// ratio bounds such data: a constant HCOMPRESS tile takes 26 bytes whatever its size; only the
// memory the process can obtain does (LoadHasRoom). Sizes of 0 and products beyond 2^40 bytes
// are refused.
inline bool PlausibleImageSize(int64_t width, int64_t height, int64_t layers, int64_t sampleBytes,
                               uint64_t available, uint64_t leastCompressed) {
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
  if (leastCompressed == 0)
    return need <= available;
  return leastCompressed <= available;
}

// What the load of a frame of `pixels` holds beside its decoded tiles: the picture, 8 bytes a
// pixel (its samples and values are read into it in runs of a few megabytes).
inline uint64_t FrameLoadBytes(uint64_t pixels) {
  return pixels > UINT64_MAX / 8 ? UINT64_MAX : pixels * 8;
}
