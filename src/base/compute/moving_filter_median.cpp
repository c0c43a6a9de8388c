// Moving-window median, incremental strategies for windows too large for the
// sorting network. The 32-bit and double kinds keep the window as a sorted
// array of keys; moving one column right replaces the leaving column's values
// by the entering column's, the k-th smallest leaving value by the k-th
// smallest entering one, so that on smooth data each replacement shifts only a
// few neighbours. Every column keeps its ring values sorted for this pairing.
// The 16-bit kind keeps a histogram of the window.

#include "base/compute/moving_filter.h"
#include "base/compute/moving_filter_keys.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace moving_filter_detail;

namespace {

// First position in the sorted w[0 .. n) whose key is not below key (n >= 1).
template <class K> int64_t LowerBound(const K *w, int64_t n, K key) {
  const K *b = w;
  while (n > 1) {
    const int64_t half = n / 2;
    b = b[half] < key ? b + half : b;
    n -= half;
  }
  return (b - w) + (*b < key);
}

// Replaces one occurrence of out (present in the sorted w) by in, keeping w
// sorted. Short moves walk; long ones search and move the block at once.
template <class K> void Replace(K *w, int64_t n, K out, K in) {
  if (out == in)
    return;
  constexpr int kWalk = 8;
  int64_t p = LowerBound(w, n, out);
  if (out < in) {
    int64_t j = p + 1;
    const int64_t stop = std::min(n, j + kWalk);
    while (j < stop && w[j] < in) {
      w[j - 1] = w[j];
      ++j;
    }
    if (j == stop && j < n && w[j] < in) {
      const int64_t q = j + LowerBound(w + j, n - j, in);
      std::memmove(w + j - 1, w + j, static_cast<size_t>(q - j) * sizeof(K));
      j = q;
    }
    w[j - 1] = in;
  } else {
    int64_t j = p;
    const int64_t stop = std::max<int64_t>(0, j - kWalk);
    while (j > stop && w[j - 1] > in) {
      w[j] = w[j - 1];
      --j;
    }
    if (j == stop && j > 0 && w[j - 1] > in) {
      const int64_t q = LowerBound(w, j, in);
      std::memmove(w + q + 1, w + q, static_cast<size_t>(j - q) * sizeof(K));
      j = q;
    }
    w[j] = in;
  }
}

} // namespace

template <class T>
BasicMedianFilter<T>::BasicMedianFilter(const Arr2DIter &cursor, int w, int h, int64_t byteOffset) {
  BindCursor(cursor, byteOffset);
  SetWindow(w, h);
}

template <class T> void BasicMedianFilter<T>::Allocate() {
  const size_t c = static_cast<size_t>(cols), h = static_cast<size_t>(height);
  if (WindowCount() <= kNetworkLimit) {
    padded.assign(h * MedianNetworkRowLength<Key>(cols, width), Key{});
    return;
  }
  ring.assign(c * h, Key{});
  if constexpr (sizeof(T) == 2) {
    histogram.assign(65536 + 256, 0);
  } else {
    colSorted.assign(c * h, Key{});
    window.assign(static_cast<size_t>(WindowCount()), Key{});
  }
}

template <class T> void BasicMedianFilter<T>::Release() {
  ring = {};
  colSorted = {};
  window = {};
  histogram = {};
  padded = {};
}

template <class T> bool BasicMedianFilter<T>::Run(int count, int tie) {
  const int64_t n = WindowCount();
  if (n < 3)
    return false;
  // The output is the mean of the sorted window's values first .. first + taken - 1.
  int64_t first, taken;
  if (count <= 1) {
    taken = 1;
    first = (n % 2) ? (n - 1) / 2 : (tie <= 0 ? n / 2 - 1 : n / 2);
  } else {
    taken = std::min<int64_t>(count, n - 1);
    first = (n - taken) / 2;
  }
  if (n <= kNetworkLimit)
    return RunNetwork(first, taken);
  if (ring.size() != static_cast<size_t>(cols * height))
    return false;
  if constexpr (sizeof(T) == 2)
    return RunHistogram(first, taken);
  else
    return RunSorted(first, taken);
}

template <class T> bool BasicMedianFilter<T>::RunSorted(int64_t first, int64_t taken) {
  const int64_t n = WindowCount();
  const int64_t h = height, w = width;
  if (window.size() != static_cast<size_t>(n))
    return false;
  const int64_t above = h / 2, below = (h - 1) / 2; // the extra row of an even height is above
  const int64_t left = (w - 1) / 2, right = w / 2;

  Key *ringData = ring.data();
  Key *cols0 = colSorted.data();
  Key *win = window.data();

  for (int64_t i = 0; i < h; ++i) {
    const int64_t y = std::clamp<int64_t>(i - above, 0, rows - 1);
    LoadKeys<T, Key>(ringData + i * cols, ElementAt(0, y), step0, cols);
  }
  for (int64_t x = 0; x < cols; ++x) {
    Key *c = cols0 + x * h;
    for (int64_t i = 0; i < h; ++i)
      c[i] = ringData[i * cols + x];
    std::sort(c, c + h);
  }
  std::vector<Key> incoming(static_cast<size_t>(cols));
  int64_t oldest = 0;

  for (int64_t y = 0; y < rows; ++y) {
    // The window of column 0: columns 0 .. right and left replicas of column 0.
    Key *dst = win;
    for (int64_t i = -left; i <= right; ++i, dst += h)
      std::memcpy(dst, cols0 + std::max<int64_t>(i, 0) * h, static_cast<size_t>(h) * sizeof(Key));
    std::sort(win, win + n);

    char *out = ElementAt(0, y);
    for (int64_t x = 0;; ++x, out += step0) {
      T v;
      if (taken == 1) {
        v = DecodeKey<T, Key>(win[first]);
      } else if constexpr (sizeof(T) == 8) {
        double s = 0.0;
        for (int64_t i = 0; i < taken; ++i)
          s += DecodeKey<T, Key>(win[first + i]);
        v = s / static_cast<double>(taken);
      } else {
        uint64_t s = 0;
        for (int64_t i = 0; i < taken; ++i)
          s += win[first + i];
        v = static_cast<T>(s / static_cast<uint64_t>(taken));
      }
      std::memcpy(out, &v, sizeof v);
      if (x + 1 == cols)
        break;
      const int64_t leaving = std::max<int64_t>(x - left, 0);
      const int64_t entering = std::min(x + 1 + right, cols - 1);
      if (leaving != entering) {
        const Key *lk = cols0 + leaving * h;
        const Key *ek = cols0 + entering * h;
        for (int64_t k = 0; k < h; ++k)
          Replace(win, n, lk[k], ek[k]);
      }
    }

    if (y + 1 < rows) {
      const int64_t next = std::min(y + below + 1, rows - 1);
      LoadKeys<T, Key>(incoming.data(), ElementAt(0, next), step0, cols);
      Key *old = ringData + oldest * cols;
      for (int64_t x = 0; x < cols; ++x) {
        Replace(cols0 + x * h, h, old[x], incoming[x]);
        old[x] = incoming[x];
      }
      oldest = (oldest + 1) % h;
    }
  }
  return true;
}

// 16-bit values: a histogram of the window (counts per value and per group
// of 256 values) and the position m of the first wanted value, with `under`
// the number of window values below m. A step changes 2 * height counts and
// moves m by the few values the window's order statistic moved, hopping over
// whole groups where they lie entirely on one side.
template <class T> bool BasicMedianFilter<T>::RunHistogram(int64_t first, int64_t taken) {
  const int64_t h = height, w = width;
  if (histogram.size() != 65536 + 256)
    return false;
  const int64_t above = h / 2, below = (h - 1) / 2; // the extra row of an even height is above
  const int64_t left = (w - 1) / 2, right = w / 2;
  Key *ringData = ring.data();
  uint32_t *fine = histogram.data(), *group = fine + 65536;
  const int64_t k = first;

  for (int64_t i = 0; i < h; ++i) {
    const int64_t y = std::clamp<int64_t>(i - above, 0, rows - 1);
    LoadKeys<T, Key>(ringData + i * cols, ElementAt(0, y), step0, cols);
  }
  int64_t oldest = 0;

  for (int64_t y = 0; y < rows; ++y) {
    for (int64_t i = 0; i < h; ++i) {
      const Key *r = ringData + i * cols;
      for (int64_t c = -left; c <= right; ++c) {
        const Key v = r[std::max<int64_t>(c, 0)];
        ++fine[v];
        ++group[v >> 8];
      }
    }
    uint32_t m = 0;
    int64_t under = 0;
    auto up = [&] {
      while (under + fine[m] <= k) {
        under += fine[m];
        if ((++m & 255) == 0) {
          uint32_t g = m >> 8;
          while (under + group[g] <= k)
            under += group[g++];
          m = g << 8;
        }
      }
    };
    auto down = [&] {
      while (under > k) {
        if ((m & 255) == 0) {
          uint32_t g = m >> 8;
          while (under - group[g - 1] > k)
            under -= group[--g];
          m = g << 8;
        }
        under -= fine[--m];
      }
    };
    {
      uint32_t g = 0;
      while (under + group[g] <= k)
        under += group[g++];
      m = g << 8;
      up();
    }

    char *out = ElementAt(0, y);
    for (int64_t x = 0;; ++x, out += step0) {
      T v = static_cast<T>(m);
      if (taken > 1) {
        // Copies of m at or after rank k, then the next values upward.
        int64_t rest = taken, have = std::min<int64_t>(under + fine[m] - k, rest);
        uint64_t s = static_cast<uint64_t>(have) * m;
        rest -= have;
        for (uint32_t u = m + 1; rest > 0;) {
          if ((u & 255) == 0 && group[u >> 8] == 0) {
            u += 256;
            continue;
          }
          have = std::min<int64_t>(fine[u], rest);
          s += static_cast<uint64_t>(have) * u;
          rest -= have;
          ++u;
        }
        v = static_cast<T>(s / static_cast<uint64_t>(taken));
      }
      std::memcpy(out, &v, sizeof v);
      if (x + 1 == cols)
        break;
      const int64_t leaving = std::max<int64_t>(x - left, 0);
      const int64_t entering = std::min(x + 1 + right, cols - 1);
      if (leaving == entering)
        continue;
      for (int64_t i = 0; i < h; ++i) {
        const Key *r = ringData + i * cols;
        const Key a = r[leaving], e = r[entering];
        --fine[a];
        --group[a >> 8];
        ++fine[e];
        ++group[e >> 8];
        under += (e < m) - (a < m);
      }
      if (under > k)
        down();
      else
        up();
    }

    // Empty the histogram again: the window of the last column.
    for (int64_t i = 0; i < h; ++i) {
      const Key *r = ringData + i * cols;
      for (int64_t c = cols - 1 - left; c <= cols - 1 + right; ++c) {
        const Key v = r[std::clamp<int64_t>(c, 0, cols - 1)];
        --fine[v];
        --group[v >> 8];
      }
    }

    if (y + 1 < rows) {
      const int64_t next = std::min(y + below + 1, rows - 1);
      LoadKeys<T, Key>(ringData + oldest * cols, ElementAt(0, next), step0, cols);
      oldest = (oldest + 1) % h;
    }
  }
  return true;
}

template class BasicMedianFilter<double>;
template class BasicMedianFilter<uint16_t>;
template class BasicMedianFilter<uint32_t>;
