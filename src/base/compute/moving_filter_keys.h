#pragma once
// Helpers shared by the median filter's window strategies: keys that sort
// like the values, and the layout of the padded rows.
//
// Keys are unsigned integers in the order of the values. For doubles they are
// the IEEE bit patterns made monotonic, with every NaN mapped to the one
// largest key: NaN sorts above +Inf, and a NaN that entered the window is
// found again when it leaves (a search by value equality would never find it
// and the window would be corrupted).

#include <cstdint>
#include <cstring>
#include <limits>

namespace moving_filter_detail {

constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kNanKey = ~uint64_t{0};

template <class T, class K> K EncodeKey(T v) {
  if constexpr (sizeof(T) == 8) {
    if (v != v)
      return kNanKey;
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return (b & kSignBit) ? ~b : (b | kSignBit);
  } else {
    return v;
  }
}

template <class T, class K> T DecodeKey(K k) {
  if constexpr (sizeof(T) == 8) {
    if (k == kNanKey)
      return std::numeric_limits<double>::quiet_NaN();
    const uint64_t b = (k & kSignBit) ? (k & ~kSignBit) : ~k;
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  } else {
    return k;
  }
}

template <class T, class K> void LoadKeys(K *dst, const char *p, int64_t step, int64_t n) {
  for (int64_t x = 0; x < n; ++x, p += step) {
    T v;
    std::memcpy(&v, p, sizeof v);
    dst[x] = EncodeKey<T, K>(v);
  }
}

// Keys per network run: one 64-byte vector of lanes.
template <class K> constexpr int64_t kLanes = 64 / static_cast<int64_t>(sizeof(K));

// A padded row: width - 1 replicated border columns around the data, and room
// for one full run of lanes past the end.
template <class K> int64_t MedianNetworkRowLength(int64_t cols, int64_t width) {
  return cols + width - 1 + kLanes<K>;
}

} // namespace moving_filter_detail
