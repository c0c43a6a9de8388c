#pragma once
// One element of the working image's clipping accumulator, and the pixel-entry buffer that the
// pixel-map searches fill.

#include <cstddef>
#include <cstdint>
#include <vector>

// Three channel sums and three channel weights in 1/256 of a frame.
struct HiResChannelSum {
  int32_t sum[3] = {0, 0, 0};
  uint32_t weight[3] = {0, 0, 0};
};
static_assert(sizeof(HiResChannelSum) == 24);

// The clipping sums of a pixel whose three channels are equal by construction (every frame added
// is grey): one sum and one weight stand for all three.
struct HiResGreySum {
  int32_t sum = 0;
  uint32_t weight = 0;
};
static_assert(sizeof(HiResGreySum) == 8);

// Pixel i's clipping sums as three channels, for the loops written for three: Load gives a
// reference into a three-channel buffer, Store has nothing left to do there.
struct ClipChannels {
  HiResChannelSum *sums;
  HiResChannelSum &Load(size_t i) const { return sums[i]; }
  void Store(size_t, const HiResChannelSum &) const {}
};
// The same over a grey buffer: Load gives three equal channels, Store keeps the first (loops
// treat equal channels alike, so all three still agree).
struct ClipGrey {
  HiResGreySum *sums;
  HiResChannelSum Load(size_t i) const {
    const HiResGreySum a = sums[i];
    return {{a.sum, a.sum, a.sum}, {a.weight, a.weight, a.weight}};
  }
  void Store(size_t i, const HiResChannelSum &a) const { sums[i] = {a.sum[0], a.weight[0]}; }
};

// A defective or noisy pixel: position and channel bits (r 1, g 2, b 4).
struct PixelEntry {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t channels = 0;
};

// Unordered pixel entries, appended at the end; the input of the sorted bad-pixel list.
struct PixelEntryBuffer {
  std::vector<PixelEntry> entries;
  uint32_t counter = 0;

  void Append(int32_t x, int32_t y, uint16_t bits) {
    entries.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), bits});
  }
  uint64_t Count() const { return entries.size(); }
};
