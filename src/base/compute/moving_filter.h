#pragma once
// Moving-window mean and median filters over the two cursor dimensions of an
// array or of raw pixel memory, working in place. A column is a position along
// cursor 0 (x), a row one along cursor 1 (y). The window replicates the border
// columns and rows, so every window holds exactly width * height values.
//
// Window placement for the output element at (x, y):
//   columns x - (w-1)/2 ... x + w/2 (both kinds),
//   rows    y - (h-1)/2 ... y + h/2 for the mean, y - h/2 ... y + (h-1)/2 for the
//   median (they differ by one row for an even height).

#include "base/array/arr_iter.h"
#include "base/array/arry.h"

#include <cstdint>
#include <type_traits>
#include <vector>

// Geometry shared by both kinds: one cursor over the data (input and output
// read and write the same elements), the byte offset added to every element
// address, and the window clamped to the data.
class MovingFilterBase {
public:
  // Height limited to the rows, width to the columns; reallocates the
  // buffers of the derived filter; edge replication is always on.
  void SetWindow(int width, int height);

  int Width() const { return width; }
  int Height() const { return height; }
  int64_t WindowCount() const { return static_cast<int64_t>(width) * height; }
  bool EdgeReplication() const { return edge; }

protected:
  MovingFilterBase() = default;
  virtual ~MovingFilterBase() = default;
  MovingFilterBase(const MovingFilterBase &) = delete;
  MovingFilterBase &operator=(const MovingFilterBase &) = delete;

  void BindCursor(const Arr2DIter &cursor, int64_t byteOffset);
  // Binds both cursors to the two visible dimensions of array (a 1-D array is
  // one row); the element must have room for elemSize bytes at byteOffset.
  void BindArray(const Arry &array, int64_t byteOffset, uint32_t elemSize);
  virtual void Allocate() = 0;
  virtual void Release() = 0;

  char *ElementAt(int64_t x, int64_t y) const { return base + x * step0 + y * step1 + offset; }

  Arr2DIter input, output; // rewound copies; the loops address through base and steps
  char *base = nullptr;
  int64_t step0 = 0, step1 = 0, offset = 0;
  int64_t cols = 0, rows = 0;
  int width = 0, height = 0;
  bool edge = false;
};

// Mean filter over elements of type T (double, uint16_t, uint32_t).
template <class T> class BasicMeanFilter : public MovingFilterBase {
public:
  BasicMeanFilter(const Arr2DIter &cursor, int width, int height, int64_t byteOffset);
  ~BasicMeanFilter() override = default;

  // rounding 0: the mean as it is (truncated toward zero for integers);
  // < 0 floor, > 0 ceiling. False, data untouched, for fewer than 3 values.
  bool Run(int rounding = 0);

protected:
  BasicMeanFilter() = default;
  void Allocate() override;
  void Release() override;

  std::vector<double> ring;   // height rows of cols values
  std::vector<double> colSum; // per column, over the ring rows
  std::vector<double> seq, prefix, suffix;
};

// Median filter over elements of type T. The window of the 32-bit and double
// kinds is kept as sorted keys (an order-preserving integer image of the
// values, NaN above +Inf for doubles) so removal finds the exact value that
// entered; the 16-bit kind keeps a histogram of the window instead. Small
// windows of every kind go through a sorting network instead.
template <class T> class BasicMedianFilter : public MovingFilterBase {
public:
  using Key = std::conditional_t<sizeof(T) == 8, uint64_t, T>;

  BasicMedianFilter(const Arr2DIter &cursor, int width, int height, int64_t byteOffset);
  ~BasicMedianFilter() override = default;

  // count <= 1: the median; for an even count of values tie <= 0 takes the
  // lower, tie > 0 the upper middle value. count > 1: the mean of the
  // min(count, N-1) central values (truncated for integers). False, data
  // untouched, for fewer than 3 values.
  bool Run(int count = 0, int tie = 0);

protected:
  BasicMedianFilter() = default;
  void Allocate() override;
  void Release() override;

  std::vector<Key> ring;           // height rows of cols keys
  std::vector<Key> colSorted;      // per column its height keys, ascending
  std::vector<Key> window;         // the width * height keys of the window, ascending
  std::vector<uint32_t> histogram; // 16-bit kind: 65536 value counts, then 256 group counts
  std::vector<Key> padded;         // small windows: height rows with replicated border columns

private:
  // Windows up to this many values select with a sorting network over a run
  // of outputs at once; larger ones update the window incrementally.
  static constexpr int64_t kNetworkLimit = 49;

  bool RunNetwork(int64_t first, int64_t taken);
  bool RunSorted(int64_t first, int64_t taken);
  bool RunHistogram(int64_t first, int64_t taken);
};

// Doubles of an array. Arrays of 8-bit, 32-bit or float elements are filtered
// as a double copy and written back converted; k selects a double within a
// wider element (the imaginary part of a complex element is k = 1).
class MeanFilter : public BasicMeanFilter<double> {
public:
  MeanFilter(Arry &array, int width, int height, int k = 0);
  bool Run(int rounding = 0);

private:
  Arry *target = nullptr;
  Arry converted;
};

class MedianFilter : public BasicMedianFilter<double> {
public:
  MedianFilter(Arry &array, int width, int height, int k = 0);
  bool Run(int count = 0, int tie = 0);

private:
  Arry *target = nullptr;
  Arry converted;
};

// 16-bit component c of the pixels of an array, window (2r+1) x (2r+1).
class MeanFilter16 : public BasicMeanFilter<uint16_t> {
public:
  MeanFilter16(int radius, Arry &array, int component);
};

class MedianFilter16 : public BasicMedianFilter<uint16_t> {
public:
  MedianFilter16(int radius, Arry &array, int component);
  MedianFilter16(const Arr2DIter &cursor, int width, int height, int byteOffset);
};

class MeanFilter32 : public BasicMeanFilter<uint32_t> {
public:
  MeanFilter32(const Arr2DIter &cursor, int width, int height, int byteOffset);
};

class MedianFilter32 : public BasicMedianFilter<uint32_t> {
public:
  MedianFilter32(const Arr2DIter &cursor, int width, int height, int byteOffset);
};

// The 3 x 3 median of cols x rows 16-bit values stored row by row, borders replicated, written
// to out (which must not overlap in): the values MedianFilter16 gives with a 3 x 3 window on a
// plane of at least 3 x 3, much faster. Smaller planes get the 3 x 3 window of replicated values.
void MedianFilter3x3(const uint16_t *in, uint16_t *out, int64_t cols, int64_t rows);

extern template class BasicMeanFilter<double>;
extern template class BasicMeanFilter<uint16_t>;
extern template class BasicMeanFilter<uint32_t>;
extern template class BasicMedianFilter<double>;
extern template class BasicMedianFilter<uint16_t>;
extern template class BasicMedianFilter<uint32_t>;
