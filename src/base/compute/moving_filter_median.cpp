// Moving-window median. The window is a sorted array of keys; moving one
// column right replaces the leaving column's values by the entering column's,
// the k-th smallest leaving value by the k-th smallest entering one, so that on
// smooth data each replacement shifts only a few neighbours. Every column keeps
// its ring values sorted for this pairing.
//
// Keys are integers that sort like the values. For doubles they are the IEEE
// bit patterns made monotonic, with every NaN mapped to the one largest key:
// NaN sorts above +Inf and a NaN that entered the window is found again when
// it leaves (a search by value equality would never find it and would leave
// the window corrupted).

#include "base/compute/moving_filter.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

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

template <class T, class K> void LoadKeys(K *dst, const char *p, int64_t step, int64_t n) {
  for (int64_t x = 0; x < n; ++x, p += step) {
    T v;
    std::memcpy(&v, p, sizeof v);
    dst[x] = EncodeKey<T, K>(v);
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
  ring.assign(c * h, Key{});
  colSorted.assign(c * h, Key{});
  window.assign(static_cast<size_t>(WindowCount()), Key{});
}

template <class T> void BasicMedianFilter<T>::Release() {
  ring = {};
  colSorted = {};
  window = {};
}

template <class T> bool BasicMedianFilter<T>::Run(int count, int tie) {
  const int64_t n = WindowCount();
  const int64_t h = height, w = width;
  if (n < 3 || window.size() != static_cast<size_t>(n))
    return false;
  const int64_t above = h / 2, below = (h - 1) / 2; // the extra row of an even height is above
  const int64_t left = (w - 1) / 2, right = w / 2;

  // What the output takes from the sorted window v: v[pick], or the mean of
  // v[first .. first + taken).
  const bool plain = count <= 1;
  const int64_t taken = plain ? 1 : std::min<int64_t>(count, n - 1);
  const int64_t first = (n - taken) / 2;
  const int64_t pick = (n % 2) ? (n - 1) / 2 : (tie <= 0 ? n / 2 - 1 : n / 2);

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
      if (plain) {
        v = DecodeKey<T, Key>(win[pick]);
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

template class BasicMedianFilter<double>;
template class BasicMedianFilter<uint16_t>;
template class BasicMedianFilter<uint32_t>;
