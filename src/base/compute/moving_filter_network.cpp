// Median of small windows by a sorting network. For one output row, a run of
// consecutive outputs is processed at once: every window position (row dy,
// column dx) is one wire holding the values of all outputs of the run, read
// straight from the padded rows, and each comparator of the network orders two
// wires lane by lane. The network is Batcher's odd-even merge sort, cut down
// to the comparators that decide the wanted ranks, so the result is exactly
// the definition's sorted window, without branches on the data.

#include "base/compute/moving_filter.h"
#include "base/compute/moving_filter_keys.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace moving_filter_detail;

namespace {

// One 64-byte vector of network keys: the keys with their top bit flipped,
// held as signed integers, so that plain signed minimum and maximum order them
// (SSE2 has those for 16 bits; the compiler splits the vector into the
// registers the target has).
template <class K> struct LaneVector;
template <> struct LaneVector<uint16_t> { typedef int16_t Type __attribute__((vector_size(64))); };
template <> struct LaneVector<uint32_t> { typedef int32_t Type __attribute__((vector_size(64))); };
template <> struct LaneVector<uint64_t> { typedef int64_t Type __attribute__((vector_size(64))); };
template <class K> constexpr K kFlip = static_cast<K>(K{1} << (8 * sizeof(K) - 1));

struct Comparator {
  int32_t low, high;
};

// Batcher's network over the next power of two, without the comparators that
// touch wires past n (those would only move padding of +infinity), then
// without those that do not reach the ranks first .. first + taken - 1.
std::vector<Comparator> SelectionNetwork(int64_t n, int64_t first, int64_t taken) {
  int64_t size = 1;
  while (size < n)
    size *= 2;
  std::vector<Comparator> all;
  for (int64_t p = 1; p < size; p *= 2)
    for (int64_t k = p; k >= 1; k /= 2)
      for (int64_t j = k % p; j + k < size; j += 2 * k)
        for (int64_t i = 0; i < std::min(k, size - j - k); ++i)
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < n)
            all.push_back({static_cast<int32_t>(i + j), static_cast<int32_t>(i + j + k)});
  std::vector<char> needed(static_cast<size_t>(n), 0);
  for (int64_t r = first; r < first + taken; ++r)
    needed[r] = 1;
  std::vector<Comparator> kept;
  for (auto c = all.rbegin(); c != all.rend(); ++c) {
    if (!needed[c->low] && !needed[c->high])
      continue;
    needed[c->low] = needed[c->high] = 1;
    kept.push_back(*c);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

} // namespace

template <class T> bool BasicMedianFilter<T>::RunNetwork(int64_t first, int64_t taken) {
  using Vec = typename LaneVector<Key>::Type;
  constexpr int64_t lanes = kLanes<Key>;
  static_assert(sizeof(Vec) == lanes * sizeof(Key));
  const int64_t n = WindowCount();
  const int64_t h = height, w = width;
  const int64_t rowLength = MedianNetworkRowLength<Key>(cols, w);
  if (padded.size() != static_cast<size_t>(h * rowLength))
    return false;
  const int64_t above = h / 2, below = (h - 1) / 2; // the extra row of an even height is above
  const int64_t left = (w - 1) / 2;

  const std::vector<Comparator> network = SelectionNetwork(n, first, taken);
  std::vector<Vec> wires(static_cast<size_t>(n));
  Key lane[lanes];

  // Loads input row y into ring slot i with its replicated borders.
  auto load = [&](int64_t i, int64_t y) {
    Key *r = padded.data() + i * rowLength;
    LoadKeys<T, Key>(r + left, ElementAt(0, y), step0, cols);
    for (int64_t x = 0; x < cols; ++x)
      r[left + x] ^= kFlip<Key>;
    std::fill(r, r + left, r[left]);
    std::fill(r + left + cols, r + rowLength, r[left + cols - 1]);
  };
  for (int64_t i = 0; i < h; ++i)
    load(i, std::clamp<int64_t>(i - above, 0, rows - 1));
  int64_t oldest = 0;

  for (int64_t y = 0; y < rows; ++y) {
    for (int64_t x0 = 0; x0 < cols; x0 += lanes) {
      // Window column dx of output x0 + l is padded column x0 + l + dx.
      Vec *wire = wires.data();
      for (int64_t i = 0; i < h; ++i) {
        const Key *r = padded.data() + i * rowLength + x0;
        for (int64_t dx = 0; dx < w; ++dx, ++wire)
          std::memcpy(wire, r + dx, sizeof(Vec));
      }
      for (const Comparator &c : network) {
        const Vec a = wires[c.low], b = wires[c.high];
        wires[c.low] = a < b ? a : b;
        wires[c.high] = a < b ? b : a;
      }
      const int64_t count = std::min(lanes, cols - x0);
      char *out = ElementAt(x0, y);
      if (taken == 1) {
        std::memcpy(lane, &wires[first], sizeof lane);
        for (int64_t l = 0; l < count; ++l, out += step0) {
          const T v = DecodeKey<T, Key>(static_cast<Key>(lane[l] ^ kFlip<Key>));
          std::memcpy(out, &v, sizeof v);
        }
        continue;
      }
      for (int64_t l = 0; l < count; ++l, out += step0) {
        T v;
        if constexpr (sizeof(T) == 8) {
          double s = 0.0;
          for (int64_t r = first; r < first + taken; ++r)
            s += DecodeKey<T, Key>(static_cast<Key>(static_cast<Key>(wires[r][l]) ^ kFlip<Key>));
          v = s / static_cast<double>(taken);
        } else {
          uint64_t s = 0;
          for (int64_t r = first; r < first + taken; ++r)
            s += static_cast<Key>(static_cast<Key>(wires[r][l]) ^ kFlip<Key>);
          v = static_cast<T>(s / static_cast<uint64_t>(taken));
        }
        std::memcpy(out, &v, sizeof v);
      }
    }
    if (y + 1 < rows) {
      load(oldest, std::min(y + below + 1, rows - 1));
      oldest = (oldest + 1) % h;
    }
  }
  return true;
}

template bool BasicMedianFilter<double>::RunNetwork(int64_t, int64_t);
template bool BasicMedianFilter<uint16_t>::RunNetwork(int64_t, int64_t);
template bool BasicMedianFilter<uint32_t>::RunNetwork(int64_t, int64_t);
