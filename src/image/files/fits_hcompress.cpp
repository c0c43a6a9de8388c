#include "image/files/fits_hcompress.h"

#include "image/files/fits_tile_check.h"
#include "image/files/fits_tiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Cell = HcompressDecoder::Cell;

// The decoder's bit input, bounded by the stream's bytes. The decoder takes a byte only once it
// needs one of its bits (a run of nybbles takes a byte for each two), so it reads past the stream
// exactly when it needs more bits than the stream holds after where it began; this input counts
// the bits so, though it takes bytes ahead of them.
class HcompressBits {
public:
  HcompressBits(const uint8_t *bytes, size_t count, size_t at)
      : bytes_(bytes), count_(count), next_(at) {}

  bool Ok() const { return ok_; }
  // Whether `n` more bits lie in the stream.
  bool Holds(uint64_t n) const { return n <= have_ + 8 * uint64_t{count_ - next_}; }
  // The decoder drops the bits left of its current byte before the sign bits.
  void Restart() { have_ -= have_ % 8; }
  // The first byte not yet read, after Restart.
  size_t Position() const { return next_ - static_cast<size_t>(have_ / 8); }

  // 1 to 8 bits as one value.
  unsigned Bits(int n) {
    if (have_ < n && !Fill(n))
      return 0;
    have_ -= n;
    return static_cast<unsigned>(window_ >> have_) & ((1u << n) - 1);
  }
  // `n` nybbles or-ed into out[0..n).
  void OrNybbles(size_t n, uint8_t *out) {
    if (!Holds(uint64_t{4} * n)) {
      ok_ = false;
      return;
    }
    size_t k = 0;
    while (k < n && have_ >= 4)
      out[k++] |= static_cast<uint8_t>(Bits(4));
    // Then two a byte straight from the stream, the window's last bits (fewer than 4) in front.
    uint64_t held = window_;
    for (; k + 1 < n; k += 2) {
      held = held << 8 | bytes_[next_++];
      out[k] |= static_cast<uint8_t>(held >> (have_ + 4) & 15);
      out[k + 1] |= static_cast<uint8_t>(held >> have_ & 15);
    }
    window_ = held;
    if (k < n)
      out[k] |= static_cast<uint8_t>(Bits(4));
  }
  // A quadtree code: the values 1, 2, 4, 8 in three bits, the others in four to six.
  unsigned Huffman() {
    if (have_ < 6)
      Fill(6);
    const unsigned next6 =
        static_cast<unsigned>(have_ >= 6 ? window_ >> (have_ - 6) : window_ << (6 - have_)) & 63;
    const HuffmanCode code = kHuffman[next6];
    if (have_ < code.bits) {
      ok_ = false;
      return 0;
    }
    have_ -= code.bits;
    return code.value;
  }

private:
  struct HuffmanCode {
    uint8_t value, bits;
  };
  // The codes by their next six bits.
  static constexpr auto kHuffman = [] {
    struct {
      unsigned code;
      uint8_t bits, value;
    } codes[] = {{0b000, 3, 1},    {0b001, 3, 2},    {0b010, 3, 4},    {0b011, 3, 8},
                 {0b1000, 4, 3},   {0b1001, 4, 5},   {0b1010, 4, 10},  {0b1011, 4, 12},
                 {0b1100, 4, 15},  {0b11010, 5, 6},  {0b11011, 5, 7},  {0b11100, 5, 9},
                 {0b11101, 5, 11}, {0b11110, 5, 13}, {0b111110, 6, 0}, {0b111111, 6, 14}};
    std::array<HuffmanCode, 64> table{};
    for (const auto &c : codes)
      for (unsigned rest = 0; rest < 1u << (6 - c.bits); ++rest)
        table[c.code << (6 - c.bits) | rest] = {c.value, c.bits};
    return table;
  }();

  // Takes bytes until `n` bits are held, or the window is full; false when the stream ends first.
  bool Fill(int n) {
    while (have_ <= 56 && next_ < count_) {
      window_ = window_ << 8 | bytes_[next_++];
      have_ += 8;
    }
    ok_ = ok_ && have_ >= n;
    return have_ >= n;
  }

  const uint8_t *bytes_;
  size_t count_, next_;
  uint64_t window_ = 0;
  int have_ = 0; // bits of window_ not yet used
  bool ok_ = true;
};

// A quadrant of the tile's coefficients: its size and bit planes, and where its first one lies.
struct Quadrant {
  int64_t rows, columns;
  int planes;
  size_t first;
};

// What a stream's header gives, checked against the tile.
struct HcompressHead {
  int64_t rows, columns; // the slower axis first
  int32_t scale;
  uint64_t sum;
  Quadrant quadrants[4];
};

uint64_t BigEndian(const uint8_t *p, int bytes) {
  uint64_t v = 0;
  for (int k = 0; k < bytes; ++k)
    v = v << 8 | p[k];
  return v;
}

bool ReadHead(const uint8_t *bytes, size_t count, int64_t pixels, HcompressHead &h) {
  // The magic number, the sizes as big-endian 32-bit words, the scale, the sum of the pixels as a
  // 64-bit word, then the bit planes of the first quadrant, of the two mixed ones and of the last.
  // The decoder fails on a stream of another magic number.
  if (count < kHcompressHeadBytes || bytes[0] != 0xDD || bytes[1] != 0x99)
    return false;
  const auto word = [&](size_t at) { return static_cast<int32_t>(BigEndian(bytes + at, 4)); };
  h.rows = word(2);
  h.columns = word(6);
  h.scale = word(10);
  h.sum = BigEndian(bytes + 14, 8);
  // The decoder counts pixels in ints.
  if (h.rows < 1 || h.columns < 1 || h.rows * h.columns != pixels || pixels > INT32_MAX)
    return false;
  // A side of one pixel leaves the mixed quadrants or the last without pixels; decoding bit
  // planes into them writes past the decoder's scratch.
  const int firstPlanes = bytes[22], mixedPlanes = bytes[23], lastPlanes = bytes[24];
  if (!((h.rows > 1 && h.columns > 1) || (mixedPlanes == 0 && lastPlanes == 0)))
    return false;
  const int64_t nx = h.rows, ny = h.columns, nx2 = (nx + 1) / 2, ny2 = (ny + 1) / 2;
  h.quadrants[0] = {nx2, ny2, firstPlanes, 0};
  h.quadrants[1] = {nx2, ny / 2, mixedPlanes, static_cast<size_t>(ny2)};
  h.quadrants[2] = {nx / 2, ny2, mixedPlanes, static_cast<size_t>(nx2 * ny)};
  h.quadrants[3] = {nx / 2, ny / 2, lastPlanes, static_cast<size_t>(nx2 * ny + ny2)};
  return true;
}

// Reads the bit planes of a quadrant of `rows` x `columns` as the decoder reads them, the highest
// first; false when the decoder would fail or read past the stream. With `gather`, `nybbles`
// (one per 2 x 2 block of the quadrant, rows of (columns + 1) / 2) gathers the bits of all
// planes; otherwise each plane is handed to `plane(bit, nybbles, cells)`: its blocks' nybbles
// when written directly, else null and the quadtree's non-zero blocks in `cells`, a batch at a
// time.
template <class Plane>
bool ReadQuadrantPlanes(HcompressBits &in, const Quadrant &q, bool gather,
                        std::vector<uint8_t> &nybbles, std::vector<Cell> &level,
                        std::vector<Cell> &next, Plane &&plane) {
  const int64_t blockColumns = (q.columns + 1) / 2;
  const size_t blocks = static_cast<size_t>(((q.rows + 1) / 2) * blockColumns);
  if (gather)
    nybbles.assign(blocks, 0);
  int levels = 0; // the quadtree's depth: max(rows, columns) rounded up to a power of two
  while ((int64_t{1} << levels) < std::max(q.rows, q.columns))
    ++levels;
  for (int bit = q.planes - 1; bit >= 0; --bit) {
    const unsigned code = in.Bits(4);
    if (!in.Ok())
      return false;
    if (code == 0) { // the plane's blocks directly, a nybble each
      if (!gather)
        nybbles.assign(blocks, 0);
      in.OrNybbles(blocks, nybbles.data());
      if (!in.Ok())
        return false;
      if (!gather)
        plane(bit, nybbles.data(), level);
      continue;
    }
    if (code != 15) // the decoder knows no other code
      return false;
    // Coded as a quadtree: each level's non-zero cells split into four below, and each cell of
    // them marked there takes a code. The decoder reads the codes of a level from its last cell
    // back to its first; `level` is kept in that order.
    // The cells of the last level go out a batch at a time: a plane of noise has a cell for
    // nearly every block.
    constexpr size_t kCellsAtOnce = 4096;
    const auto put = [&](const std::vector<Cell> &cells) {
      if (!gather)
        return plane(bit, nullptr, cells);
      for (const Cell &cell : cells)
        nybbles[cell.row * static_cast<size_t>(blockColumns) + cell.column] |= cell.value;
    };
    level.clear();
    if (const unsigned top = in.Huffman())
      level.push_back({0, 0, static_cast<uint8_t>(top)});
    int64_t height = 1, width = 1, restRows = q.rows, restColumns = q.columns;
    for (int k = 1; k < levels && !level.empty(); ++k) {
      const int64_t c = int64_t{1} << (levels - k);
      height = height * 2 - (restRows <= c ? 1 : 0);
      width = width * 2 - (restColumns <= c ? 1 : 0);
      restRows -= restRows <= c ? 0 : c;
      restColumns -= restColumns <= c ? 0 : c;
      next.clear();
      const bool last = k == levels - 1;
      for (size_t first = 0; first < level.size();) {
        size_t end = first;
        while (end < level.size() && level[end].row == level[first].row)
          ++end;
        for (uint32_t lower = 2; lower-- > 0;) {
          const uint32_t row = 2 * level[first].row + lower;
          if (int64_t{row} >= height)
            continue;
          for (size_t i = first; i < end; ++i)
            for (uint32_t right = 2; right-- > 0;) {
              const uint32_t column = 2 * level[i].column + right;
              if (int64_t{column} < width && (level[i].value >> (3 - 2 * lower - right) & 1))
                if (const unsigned v = in.Huffman()) {
                  next.push_back({row, column, static_cast<uint8_t>(v)});
                  if (last && next.size() == kCellsAtOnce) {
                    put(next);
                    next.clear();
                  }
                }
            }
        }
        first = end;
      }
      if (!in.Ok())
        return false;
      level.swap(next);
    }
    if (!in.Ok())
      return false;
    put(level);
  }
  return true;
}

// Pixels of a quadrant given a value by its bits: a block on its last row or column holds only
// the bits of its pixels inside the quadrant.
uint64_t PixelsSet(const std::vector<uint8_t> &blocks, int64_t rows, int64_t columns) {
  static constexpr uint8_t kPixelsOf[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  const int64_t blockRows = (rows + 1) / 2, blockColumns = (columns + 1) / 2;
  uint64_t set = 0;
  for (int64_t r = 0; r < blockRows; ++r) {
    const unsigned rowMask = 2 * r + 1 < rows ? 0xF : 0xC; // bits 3, 2: the block's upper row
    const uint8_t *row = blocks.data() + r * blockColumns;
    for (int64_t c = 0; c < blockColumns; ++c) {
      const unsigned mask = 2 * c + 1 < columns ? rowMask : rowMask & 0xA; // bits 3, 1: left
      set += kPixelsOf[row[c] & mask];
    }
  }
  return set;
}

// The library's arithmetic wraps on overflow; so does this, in the unsigned type.
template <class T> T Add(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
}
template <class T> T Sub(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
}
template <class T> T Shl(T a, int n) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) << n);
}

// A plane's bit as the library's build makes it: shifted by the plane's number (planes may
// number up to 255), which the processor takes modulo the type's width.
template <class T> T PlaneBit(int bit) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(U{1} << (bit & (8 * sizeof(T) - 1)));
}

// A directly written plane into a quadrant (rows of `stride` values): each block's nybble gives
// its upper left, upper right, lower left and lower right pixel, from the highest bit down.
template <class T>
void InsertNybbles(const uint8_t *nybbles, const Quadrant &q, T *a, int64_t stride, T v) {
  const int64_t blockColumns = (q.columns + 1) / 2, pairs = q.columns / 2;
  const auto on = [v](unsigned n, int b) {
    return static_cast<T>(v & -static_cast<T>(n >> b & 1));
  };
  for (int64_t r = 0; 2 * r < q.rows; ++r) {
    const uint8_t *row = nybbles + r * blockColumns;
    T *upper = a + 2 * r * stride;
    if (2 * r + 1 < q.rows) {
      T *lower = upper + stride;
      for (int64_t c = 0; c < pairs; ++c) {
        const unsigned n = row[c];
        upper[2 * c] |= on(n, 3);
        upper[2 * c + 1] |= on(n, 2);
        lower[2 * c] |= on(n, 1);
        lower[2 * c + 1] |= on(n, 0);
      }
      if (pairs < blockColumns) {
        upper[2 * pairs] |= on(row[pairs], 3);
        lower[2 * pairs] |= on(row[pairs], 1);
      }
    } else {
      for (int64_t c = 0; c < pairs; ++c) {
        upper[2 * c] |= on(row[c], 3);
        upper[2 * c + 1] |= on(row[c], 2);
      }
      if (pairs < blockColumns)
        upper[2 * pairs] |= on(row[pairs], 3);
    }
  }
}

// A quadtree plane's non-zero blocks into a quadrant.
template <class T>
void InsertCells(const std::vector<Cell> &cells, const Quadrant &q, T *a, int64_t stride, T v) {
  for (const Cell &cell : cells) {
    const int64_t r = 2 * int64_t{cell.row}, c = 2 * int64_t{cell.column};
    T *upper = a + r * stride + c;
    const bool right = c + 1 < q.columns, below = r + 1 < q.rows;
    if (cell.value & 8)
      upper[0] |= v;
    if (right && (cell.value & 4))
      upper[1] |= v;
    if (below && (cell.value & 2))
      upper[stride] |= v;
    if (right && below && (cell.value & 1))
      upper[stride + 1] |= v;
  }
}

// The rounding of one level of the inverse transform.
template <class T> struct Rounding {
  T bit0, bit1, mask0, mask1, prnd0, prnd1, nrnd0, nrnd1;
  int shift;
};

// Rounds `h` to the level's mask, up from the half for positive values, as the library does.
template <class T> T RoundTo(T h, T mask, T prnd, T nrnd) {
  return static_cast<T>(Add(h, h >= 0 ? prnd : nrnd) & mask);
}

// One level of the inverse transform, from the level above (`h`, rows of `hs`) and the
// coefficients of this one in `c` (rows of `cs`: differences along the slower axis below the
// level above's rows, along the faster beside them, both beside and below), into `out` (rows of
// `os`), each 2 x 2 block of it from one value of each.
template <class T, class Out>
void InverseLevel(const T *h, int64_t hs, const T *c, int64_t cs, int64_t rows, int64_t columns,
                  const Rounding<T> &r, Out *out, int64_t os) {
  const int64_t hr = (rows + 1) / 2, hc = (columns + 1) / 2, pairs = columns / 2;
  const int shift = r.shift;
  for (int64_t i = 0; i < rows / 2; ++i) {
    const T *h0 = h + i * hs, *dx = c + (hr + i) * cs, *dy = c + i * cs + hc, *dc = dx + hc;
    Out *upper = out + 2 * i * os, *lower = upper + os;
    for (int64_t j = 0; j < pairs; ++j) {
      T x = RoundTo(dx[j], r.mask1, r.prnd1, r.nrnd1);
      T y = RoundTo(dy[j], r.mask1, r.prnd1, r.nrnd1);
      const T xy = RoundTo(dc[j], r.mask0, r.prnd0, r.nrnd0);
      // The lowest bit of the cross term goes to the slopes, the next of all three to the mean.
      const T low0 = xy & r.bit0;
      x = x >= 0 ? Sub(x, low0) : Add(x, low0);
      y = y >= 0 ? Sub(y, low0) : Add(y, low0);
      const T low1 = (xy ^ x ^ y) & r.bit1;
      T m = h0[j];
      m = m >= 0 ? Sub(Add(m, low0), low1) : Add(m, low0 == 0 ? low1 : Sub(low0, low1));
      const T sum = Add(m, xy), diff = Sub(m, xy), xPlusY = Add(x, y), xMinusY = Sub(x, y);
      lower[2 * j + 1] = static_cast<Out>(Add(sum, xPlusY) >> shift);
      lower[2 * j] = static_cast<Out>(Add(diff, xMinusY) >> shift);
      upper[2 * j + 1] = static_cast<Out>(Sub(diff, xMinusY) >> shift);
      upper[2 * j] = static_cast<Out>(Sub(sum, xPlusY) >> shift);
    }
    if (pairs < hc) { // an odd row length: the last column has only the slower axis' difference
      const T x = RoundTo(dx[pairs], r.mask1, r.prnd1, r.nrnd1);
      const T low1 = x & r.bit1;
      const T m = h0[pairs] >= 0 ? Sub(h0[pairs], low1) : Add(h0[pairs], low1);
      lower[2 * pairs] = static_cast<Out>(Add(m, x) >> shift);
      upper[2 * pairs] = static_cast<Out>(Sub(m, x) >> shift);
    }
  }
  if (rows % 2) { // the last row has only the faster axis' differences
    const int64_t i = rows / 2;
    const T *h0 = h + i * hs, *dy = c + i * cs + hc;
    Out *upper = out + 2 * i * os;
    for (int64_t j = 0; j < pairs; ++j) {
      const T y = RoundTo(dy[j], r.mask1, r.prnd1, r.nrnd1);
      const T low1 = y & r.bit1;
      const T m = h0[j] >= 0 ? Sub(h0[j], low1) : Add(h0[j], low1);
      upper[2 * j + 1] = static_cast<Out>(Add(m, y) >> shift);
      upper[2 * j] = static_cast<Out>(Sub(m, y) >> shift);
    }
    if (pairs < hc)
      upper[2 * pairs] = static_cast<Out>(h0[pairs] >> shift);
  }
}

// A slope `d` moved toward what the means beside it (`hm`, `h0`, `hp`) suggest, by at most
// `most`, where they rise or fall monotonically.
template <class T> T SmoothSlope(T hm, T h0, T hp, T d, T most) {
  const T up = Sub(hp, h0), down = Sub(h0, hm);
  const T dmax = Shl(std::max(std::min(up, down), T{0}), 2);
  const T dmin = Shl(std::min(std::max(up, down), T{0}), 2);
  if (!(dmin < dmax))
    return d;
  const T want = std::max(std::min(Sub(hp, hm), dmax), dmin);
  T s = Sub(want, Shl(d, 3));
  s = s >= 0 ? s >> 3 : Add(s, T{7}) >> 3;
  return Add(d, std::max(std::min(s, most), static_cast<T>(-most)));
}

// The same for the cross term `d`, from the four diagonal means, the middle one and the level's
// slopes. The library's build picks each of its bounds by comparing the two candidates without the
// term they share (the compiler cancels it, taking signed sums not to overflow); with values that
// do overflow, that picks otherwise than comparing them whole, and this does as the build does.
template <class T> T SmoothCross(T hmm, T hpm, T hmp, T hpp, T h0, T dx, T dy, T d, T most) {
  const T x2 = Shl(dx, 1), y2 = Shl(dy, 1), z{0};
  const T a = Sub(hpp, h0), b = Sub(h0, hpm), c = Sub(h0, hmp), e = Sub(hmm, h0);
  // The candidates less the shared term, and the bound picked by `first` of them.
  const auto pick = [](T p, T q, bool first, T shared) { return Add(first ? p : q, shared); };
  const T y2neg = Sub(z, y2);
  T p = Sub(std::max(a, z), x2);
  T q = Add(std::max(b, z), x2);
  const T upper1 = pick(p, q, p < q, y2neg);
  T r = Sub(std::max(c, z), x2);
  T t = Add(std::max(e, z), x2);
  const T upper2 = pick(r, t, r < t, y2);
  const T dmax = Shl(std::min(upper1, upper2), 4);
  p = Sub(std::min(a, z), x2);
  q = Add(std::min(b, z), x2);
  const T lower1 = pick(p, q, p > q, y2neg);
  r = Sub(std::min(c, z), x2);
  t = Add(std::min(e, z), x2);
  const T lower2 = pick(r, t, r > t, y2);
  const T dmin = Shl(std::max(lower1, lower2), 4);
  if (!(dmin < dmax))
    return d;
  const T want = Sub(Sub(Add(hpp, hmm), hmp), hpm);
  T s = Sub(std::max(std::min(want, dmax), dmin), Shl(d, 6));
  s = s >= 0 ? s >> 6 : Add(s, T{63}) >> 6;
  return Add(d, std::max(std::min(s, most), static_cast<T>(-most)));
}

// The smoothing of a level's coefficients in `c` before it is inverted, as the library does it
// (coefficients at the level's edges are kept): the slopes first, then the cross terms with them.
template <class T>
void SmoothLevel(const T *h, int64_t hs, T *c, int64_t cs, int64_t rows, int64_t columns, T most) {
  const int64_t hr = (rows + 1) / 2, hc = (columns + 1) / 2;
  const auto mean = [&](int64_t i, int64_t j) { return h[i * hs + j]; };
  for (int64_t i = 1; 2 * i < rows - 2; ++i)
    for (int64_t j = 0; 2 * j < columns; ++j) {
      T &d = c[(hr + i) * cs + j];
      d = SmoothSlope(mean(i - 1, j), mean(i, j), mean(i + 1, j), d, most);
    }
  for (int64_t i = 0; 2 * i < rows; ++i)
    for (int64_t j = 1; 2 * j < columns - 2; ++j) {
      T &d = c[i * cs + hc + j];
      d = SmoothSlope(mean(i, j - 1), mean(i, j), mean(i, j + 1), d, most);
    }
  for (int64_t i = 1; 2 * i < rows - 2; ++i)
    for (int64_t j = 1; 2 * j < columns - 2; ++j) {
      T &d = c[(hr + i) * cs + hc + j];
      d = SmoothCross(mean(i - 1, j - 1), mean(i + 1, j - 1), mean(i - 1, j + 1),
                      mean(i + 1, j + 1), mean(i, j), c[(hr + i) * cs + j], c[i * cs + hc + j], d,
                      most);
    }
}

// Rows [0, rows) of a level (`columns` values each, `cs` apart) reordered so that the rows of its
// means and slopes along the faster axis (the first (rows + 1) / 2) alternate with those of the
// other two: row i goes to 2i, row (rows + 1) / 2 + i to 2i + 1. Each cycle of the order moves
// through one spare row.
template <class T>
void InterleaveRows(T *c, int64_t cs, int64_t rows, int64_t columns, std::vector<T> &spare,
                    std::vector<uint8_t> &moved) {
  const int64_t hr = (rows + 1) / 2;
  const auto from = [hr](int64_t to) { return to % 2 ? hr + to / 2 : to / 2; };
  const size_t bytes = static_cast<size_t>(columns) * sizeof(T);
  moved.assign(static_cast<size_t>(rows), 0);
  for (int64_t start = 1; start < rows; ++start) {
    if (moved[static_cast<size_t>(start)] || from(start) == start)
      continue;
    std::memcpy(spare.data(), c + start * cs, bytes);
    int64_t to = start;
    for (int64_t f = from(to); f != start; to = f, f = from(to)) {
      std::memcpy(c + to * cs, c + f * cs, bytes);
      moved[static_cast<size_t>(to)] = 1;
    }
    std::memcpy(c + to * cs, spare.data(), bytes);
    moved[static_cast<size_t>(to)] = 1;
  }
}

// One level of the inverse transform in place: the level above in the top left of `c` (rows `cs`
// apart), the level's `rows` x `columns` made over it into `out` (rows `os` apart). Each pair of
// output rows comes from two rows of `c` copied into `pair` first: rows 2i and 2i + 1 once
// interleaved, where the output overwrites them; i and (rows + 1) / 2 + i where the output is
// of half the width of T and its pair i falls on row i of `c`, which nothing later reads.
template <class T, class Out>
void InverseLevelInPlace(T *c, int64_t cs, int64_t rows, int64_t columns, bool interleaved,
                         const Rounding<T> &r, Out *out, int64_t os, std::vector<T> &pair) {
  const int64_t hr = (rows + 1) / 2;
  const size_t bytes = static_cast<size_t>(columns) * sizeof(T);
  for (int64_t i = 0; i < hr; ++i) {
    const int64_t both = 2 * i + 1 < rows ? 2 : 1;
    std::memcpy(pair.data(), c + (interleaved ? 2 * i : i) * cs, bytes);
    if (both == 2)
      std::memcpy(pair.data() + columns, c + (interleaved ? 2 * i + 1 : hr + i) * cs, bytes);
    InverseLevel(pair.data(), columns, pair.data(), columns, both, columns, r, out + 2 * i * os,
                 os);
  }
}

// The inverse H-transform of the `rows` x `columns` coefficients `c`, in place: each level is
// made over the coefficients it used. The values go to `c` as int32, one after the other.
template <class T>
void InverseTransform(T *c, int64_t rows, int64_t columns, bool smooth, int32_t scale,
                      std::vector<T> &pair, std::vector<uint8_t> &moved) {
  int log2n = 0;
  while ((int64_t{1} << log2n) < std::max(rows, columns))
    ++log2n;
  // The library's rounding terms; for a tile of one pixel it shifts by -1, which the processor
  // takes as the type's width less one.
  constexpr int kWidth = 8 * sizeof(T);
  Rounding<T> r{};
  r.bit0 = Shl(T{1}, (log2n - 1) & (kWidth - 1));
  r.bit1 = Shl(r.bit0, 1);
  const T bit2 = Shl(r.bit0, 2);
  r.mask0 = Sub(T{0}, r.bit0);
  r.mask1 = Shl(r.mask0, 1);
  const T mask2 = Shl(r.mask0, 2);
  r.prnd0 = r.bit0 >> 1;
  r.prnd1 = r.bit1 >> 1;
  const T prnd2 = bit2 >> 1;
  r.nrnd0 = Sub(r.prnd0, T{1});
  r.nrnd1 = Sub(r.prnd1, T{1});
  r.shift = 1;
  const T top = RoundTo(c[0], mask2, prnd2, Sub(prnd2, T{1}));
  int32_t *out = reinterpret_cast<int32_t *>(c);
  if (log2n == 0) {
    out[0] = static_cast<int32_t>(top);
    return;
  }
  c[0] = top;
  // Two rows of the widest level, and the spare row of the reordering.
  pair.resize(2 * static_cast<size_t>(columns));
  const T smoothMost = static_cast<T>(scale >> 1);
  int64_t levelRows = 1, levelColumns = 1, restRows = rows, restColumns = columns;
  int64_t half = int64_t{1} << log2n;
  for (int k = log2n - 1; k >= 0; --k) {
    half >>= 1;
    levelRows = levelRows * 2 - (restRows <= half ? 1 : 0);
    levelColumns = levelColumns * 2 - (restColumns <= half ? 1 : 0);
    restRows -= restRows <= half ? 0 : half;
    restColumns -= restColumns <= half ? 0 : half;
    if (k == 0) { // the last level divides by 4, and rounds negative cross terms to zero too
      r.nrnd0 = 0;
      r.shift = 2;
    }
    if (smooth && smoothMost > 0)
      SmoothLevel(c, columns, c, columns, levelRows, levelColumns, smoothMost);
    if (k == 0 && sizeof(T) == 2 * sizeof(int32_t)) {
      InverseLevelInPlace(c, columns, levelRows, levelColumns, false, r, out, columns, pair);
    } else {
      InterleaveRows(c, columns, levelRows, levelColumns, pair, moved);
      if (k == 0)
        InverseLevelInPlace(c, columns, levelRows, levelColumns, true, r, out, columns, pair);
      else
        InverseLevelInPlace(c, columns, levelRows, levelColumns, true, r, c, columns, pair);
    }
    r.bit1 = r.bit0;
    r.bit0 >>= 1;
    r.mask1 = r.mask0;
    r.mask0 >>= 1;
    r.prnd1 = r.prnd0;
    r.prnd0 >>= 1;
    r.nrnd1 = r.nrnd0;
    r.nrnd0 = Sub(r.prnd0, T{1});
  }
}

// Values looked at together for their sign bits; a word loaded holds the bits of all of them.
constexpr size_t kSignsAtOnce = 8;

// Bit j set where value j of the n (at most kSignsAtOnce) is not zero.
template <class T> unsigned SetMask(const T *v, size_t n) {
  unsigned set = 0;
  for (size_t j = 0; j < n; ++j)
    set |= unsigned{v[j] != 0} << j;
  return set;
}

template <class T> unsigned SetMask8(const T *v) {
#if defined(__SSE2__)
  if constexpr (sizeof(T) == 4) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v)), zero);
    const __m128i b =
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + 4)), zero);
    return ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(a)) |
                                  _mm_movemask_ps(_mm_castsi128_ps(b)) << 4) &
           0xFF;
  }
#endif
  return SetMask(v, kSignsAtOnce);
}

// Reads the stream of header `h` as the library's decoder does, making every check of it on the
// way. Decoding, the values are built in the arithmetic of T, which works in `out` as an array
// of T (`pair` and `moved`: the inverse transform's rows); checking, the planes' bits are only
// walked and the values they set counted for the sign bits.
template <class T>
bool ReadStream(HcompressDecoder::Pass pass, const uint8_t *bytes, size_t count,
                const HcompressHead &h, bool smooth, std::vector<uint8_t> &nybbles,
                std::vector<Cell> &level, std::vector<Cell> &next, std::vector<T> &pair,
                std::vector<uint8_t> &moved, int32_t *out) {
  const bool decode = pass == HcompressDecoder::Pass::Decode;
  const size_t pixels = static_cast<size_t>(h.rows * h.columns);
  T *const values = reinterpret_cast<T *>(out);
  if (decode)
    std::fill_n(values, pixels, T{0});
  HcompressBits in(bytes, count, kHcompressHeadBytes);
  uint64_t setValues = 0;
  for (const Quadrant &q : h.quadrants) {
    if (q.planes == 0)
      continue;
    T *a = decode ? values + q.first : nullptr;
    const auto plane = [&](int bit, const uint8_t *direct, const std::vector<Cell> &cells) {
      if (direct)
        InsertNybbles(direct, q, a, h.columns, PlaneBit<T>(bit));
      else
        InsertCells(cells, q, a, h.columns, PlaneBit<T>(bit));
    };
    if (!ReadQuadrantPlanes(in, q, !decode, nybbles, level, next, plane))
      return false;
    if (!decode)
      setValues += PixelsSet(nybbles, q.rows, q.columns);
  }
  if (in.Bits(4) != 0 || !in.Ok()) // the end code
    return false;
  // A sign bit for each value set, from a fresh byte, the values then multiplied by the scale.
  in.Restart();
  if (!decode)
    return in.Holds(setValues);
  using U = std::make_unsigned_t<T>;
  const size_t first = in.Position();
  const uint8_t *signs = bytes + first;
  const uint64_t held = 8 * uint64_t{count - first};
  const U factor = h.scale > 1 ? static_cast<U>(static_cast<T>(h.scale)) : U{1};
  uint64_t used = 0;
  T *v = values;
  // Most values of a lossy tile are zero, and stay so: eight at a time are looked at, and a
  // group of them set takes their sign bits (a word loaded holds at least eight), without a
  // branch for each value.
  for (size_t k = 0; k < pixels; k += kSignsAtOnce) {
    const size_t n = std::min(kSignsAtOnce, pixels - k);
    if ((n == kSignsAtOnce ? SetMask8(v + k) : SetMask(v + k, n)) == 0)
      continue;
    // Within the stream and its padding: at most 8 bits past a byte of the stream.
    if (used > held)
      return false;
    uint64_t word = 0;
    std::memcpy(&word, signs + used / 8, sizeof(word));
    word = __builtin_bswap64(word) << (used % 8);
    const auto take = [&](T &value) {
      const U x = static_cast<U>(value);
      const U set = x != 0, negative = static_cast<U>(word >> 63) & set;
      word <<= set;
      used += set;
      value = static_cast<T>(((x ^ (U{0} - negative)) + negative) * factor);
    };
    if (n == kSignsAtOnce)
      for (size_t j = 0; j < kSignsAtOnce; ++j)
        take(v[k + j]);
    else
      for (size_t j = 0; j < n; ++j)
        take(v[k + j]);
  }
  if (used > held)
    return false;
  // The first value is the sum of all, as the decoder's type holds it.
  v[0] = static_cast<T>(static_cast<U>(h.sum) * factor);
  InverseTransform(v, h.rows, h.columns, smooth, h.scale, pair, moved);
  return true;
}

// The thread's decoder, its scratch kept for the next tile unless a large tile made it large.
template <class F> bool WithThreadDecoder(F f) {
  constexpr size_t kKeptScratch = size_t{16} << 20;
  thread_local HcompressDecoder decoder;
  const bool ok = f(decoder);
  if (decoder.Held() > kKeptScratch)
    decoder = HcompressDecoder();
  return ok;
}

} // namespace

bool HcompressDecoder::Decode(const uint8_t *bytes, size_t count, int64_t pixels, bool smooth,
                              bool wide, int32_t *out) {
  return Read(Pass::Decode, bytes, count, pixels, smooth, wide, out);
}

bool HcompressDecoder::Check(const uint8_t *bytes, size_t count, int64_t pixels) {
  return Read(Pass::Check, bytes, count, pixels, false, false, nullptr);
}

bool HcompressDecoder::Read(Pass pass, const uint8_t *bytes, size_t count, int64_t pixels,
                            bool smooth, bool wide, int32_t *out) {
  HcompressHead h{};
  if (!ReadHead(bytes, count, pixels, h))
    return false;
  try {
    return wide ? ReadStream(pass, bytes, count, h, smooth, nybbles_, level_, next_, widePair_,
                             moved_, out)
                : ReadStream(pass, bytes, count, h, smooth, nybbles_, level_, next_, narrowPair_,
                             moved_, out);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

size_t HcompressDecoder::Held() const {
  return nybbles_.capacity() + moved_.capacity() +
         (level_.capacity() + next_.capacity()) * sizeof(Cell) +
         narrowPair_.capacity() * sizeof(int32_t) + widePair_.capacity() * sizeof(int64_t);
}

bool DecodeHcompressTile(const uint8_t *bytes, size_t count, int64_t pixels, bool smooth, bool wide,
                         int32_t *out) {
  return WithThreadDecoder(
      [&](HcompressDecoder &d) { return d.Decode(bytes, count, pixels, smooth, wide, out); });
}

bool HcompressTileIsSound(const uint8_t *bytes, size_t count, int64_t pixels) {
  return WithThreadDecoder([&](HcompressDecoder &d) { return d.Check(bytes, count, pixels); });
}
