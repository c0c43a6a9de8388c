/*
 * Replaces the listed bad pixels of a two-dimensional image by the mean of usable neighbours,
 * searched ring by ring outwards. BadPixelRings::Make prepares the neighbour offsets, and
 * InterpolateImage walks the list from its cursor and repairs single pixels, rows or columns.
 * Usability is looked up in the list, which stays unchanged, so a repaired pixel does not become a
 * source for the next one.
 */
#include "image/calib/bad_pixel_fix.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Stores the offsets of all rings in a row, with ringEnd holding the end index of each. With step
// 1 and sameParity the first ring is the four diagonal neighbours and the second is (±2, 0) and
// (0, ±2).
BadPixelRings BadPixelRings::Make(int step, bool sameParity, bool farStart) {
  BadPixelRings rings;
  const int s = step;
  const int dyStep = (s == 2 || sameParity) ? 2 : 1;
  // The outer bound of a ring is kept as float, as the search always used it.
  auto outer = [](int r) { return static_cast<float>(static_cast<double>(r) * r + 1.0001); };
  float previous = farStart ? outer(s) : 0.0f;
  // Lowers a limit to the next dy that fits the pattern: even for step 2, or of the same parity as
  // dx.
  auto adjust = [&](int v, int dx) {
    if (s == 2)
      v = static_cast<int>(std::floor(v / 2.0)) * 2; // down to even, -1 becomes -2
    else if (sameParity && ((v - dx) & 1) != 0)
      v -= 1;
    return v;
  };
  for (int r = farStart ? 2 * s : s;; r += s) {
    const float bound = outer(r);
    for (int dx = r; dx >= 0; dx -= s) {
      const double dx2 = static_cast<double>(dx) * dx;
      // c is the largest dy inside this ring, j the largest one the previous ring covered. In the
      // column dx == r no earlier ring reached, so j is -1 and dy = 0 is included.
      int c = static_cast<int>(std::floor(std::sqrt(static_cast<double>(bound) + 1.0 - dx2)));
      int j =
          dx == r
              ? -1
              : static_cast<int>(std::floor(std::sqrt(static_cast<double>(previous) + 1.0 - dx2)));
      c = adjust(c, dx);
      j = adjust(j, dx);
      if (j >= c)
        continue;
      for (int m = c; m > j && m >= 0; m -= dyStep) {
        for (int sign = 1; sign >= -1; sign -= 2) {
          // A zero offset has no mirror image; storing it twice would count that pixel double.
          if (dx == 0 && sign < 0)
            break;
          rings.dx.push_back(static_cast<int16_t>(sign * dx));
          rings.dy.push_back(static_cast<int16_t>(m));
          if (m != 0) {
            rings.dx.push_back(static_cast<int16_t>(sign * dx));
            rings.dy.push_back(static_cast<int16_t>(-m));
          }
        }
      }
    }
    rings.ringEnd.push_back(static_cast<uint32_t>(rings.dx.size()));
    // Tested after the ring is stored, so the last ring lies beyond kMaxRadius.
    if (r > BadPixelList::kMaxRadius)
      break;
    previous = bound;
  }
  return rings;
}

// A list of 1024 rows and data of 1025 give 1, data of 1023 give -1, and other differences count
// as no shift. The 64-bit subtraction cannot overflow.
int32_t BadPixelRowShift(int32_t listHeight, int32_t dataHeight) {
  if (listHeight > 0 && std::abs(static_cast<int64_t>(dataHeight) - listHeight) == 1)
    return dataHeight - listHeight;
  return 0;
}

namespace {

// An image of 8-byte pixels of four u16 words, rows stored bottom-up.
struct PixelGrid {
  char *base;
  int64_t stepX, stepY;
  int32_t width, height;

  uint16_t Word(int32_t x, int32_t r, int w) const {
    // Copied bytewise, since the byte steps do not guarantee alignment.
    uint16_t v;
    std::memcpy(&v, base + x * stepX + r * stepY + 2 * w, 2);
    return v;
  }
  void SetWord(int32_t x, int32_t r, int w, uint16_t v) const {
    std::memcpy(base + x * stepX + r * stepY + 2 * w, &v, 2);
  }
};

} // namespace

// False means there was nothing to work on; a wrong rank or element size throws. True does not
// promise that every pixel found a neighbour.
bool BadPixelList::InterpolateImage(const Arry &image, int mode) {
  if (count == 0 || image.Rank() == 0 || image.Data() == nullptr)
    return false;
  if (image.Rank() != 2)
    throw ArryError(7, &image, image.Rank());
  if (image.ElementSize() != 8)
    throw ArryError(7, &image, image.ElementSize());
  PixelGrid grid{image.FirstElementPtr(), image.Dim(0).ByteStep(), image.Dim(1).ByteStep(),
                 static_cast<int32_t>(image.DimSize(0)), static_cast<int32_t>(image.DimSize(1))};
  if (grid.width <= 0 || grid.height <= 0)
    return false;
  const int32_t width = grid.width;
  const int32_t height = grid.height;
  const int32_t delta = BadPixelRowShift(this->height, height);
  // A negative mode selects colour pixels. Otherwise the bits count: 13 is far start (8), flat (4)
  // and code 1.
  const bool rgb = mode < 0;
  const bool flat = !rgb && (mode & 4) != 0;
  const bool farStart = !rgb && (mode & 8) != 0;
  const int32_t code = rgb ? 0 : (mode & 3);
  const BadPixelRings plain = BadPixelRings::Make(1, !rgb, farStart);
  const BadPixelRings redBlue = rgb ? BadPixelRings() : BadPixelRings::Make(2, false, farStart);
  auto good = [this](int32_t y, int32_t x) { return ChannelsAt(y, x) == 0; };

  auto fixRgb = [&](int32_t x, int32_t y, uint8_t needed) {
    // List rows run opposite to stored rows: with height 100 and no shift, y = 0 is stored row 99.
    // Hence dy is subtracted from r but added to y.
    const int32_t r = height - 1 - (y + delta);
    uint64_t sum[3] = {0, 0, 0};
    uint32_t n[3] = {0, 0, 0};
    uint32_t k = 0;
    for (const uint32_t end : plain.ringEnd) {
      for (; k < end; ++k) {
        const int32_t nx = x + plain.dx[k];
        const int32_t nr = r - plain.dy[k];
        // As unsigned numbers negative coordinates become huge, so one comparison covers both
        // ends.
        if (static_cast<uint32_t>(nx) >= static_cast<uint32_t>(width) ||
            static_cast<uint32_t>(nr) >= static_cast<uint32_t>(height))
          continue;
        // Judged per channel, so a pixel with bad red can still supply green.
        const uint8_t usable = needed & ~ChannelsAt(y + plain.dy[k], nx);
        for (int c = 0; c < 3; ++c)
          if (usable & (1 << c)) {
            sum[c] += grid.Word(nx, nr, c);
            ++n[c];
          }
      }
      // A channel is written after the whole ring is summed and then dropped; the others go on to
      // the next ring. The mean is cut off: 10 and 13 give 11.
      for (int c = 0; c < 3; ++c)
        if ((needed & (1 << c)) && n[c] > 0) {
          grid.SetWord(x, r, c, static_cast<uint16_t>(sum[c] / n[c]));
          needed &= ~(1 << c);
        }
      if (needed == 0)
        return;
    }
  };

  auto fixMosaic = [&](int32_t x, int32_t y) {
    const int32_t r = height - 1 - (y + delta);
    // The two code bits shift the pattern's phase in x and r. Code 0 with x = 1, r = 0 gives true,
    // and in flat mode word 2.
    const bool rb = (((code & 1) + x) & 1) != (((code >> 1 & 1) + r) & 1);
    int word = 0;
    if (flat)
      word = !rb ? 1 : ((((code >> 1 & 1) + r) & 1) ? 0 : 2);
    auto value = [&grid, word](int32_t vx, int32_t vr) -> uint32_t {
      return grid.Word(vx, vr, word);
    };
    uint32_t mean = 0;
    // The step 2 rings keep the parity of column and row, and the plain ones that of their sum, so
    // neighbours share the pixel's colour.
    if (badpixel_detail::RingMean(rb ? redBlue : plain, x, r, y, 1, width, height, value, good,
                                  mean))
      grid.SetWord(x, r, word, static_cast<uint16_t>(mean));
  };

  auto fix = [&](int32_t x, int32_t y, uint8_t mask) {
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(width) ||
        static_cast<uint32_t>(y + delta) >= static_cast<uint32_t>(height))
      return;
    if (rgb)
      fixRgb(x, y, mask & 7);
    else
      fixMosaic(x, y);
  };

  for (uint32_t i = cursor; i < count; ++i) {
    const int32_t ex = EntryX(i);
    const int32_t ey = EntryY(i);
    const uint8_t mask = EntryMask(i);
    // Entries without a channel bit and entries with -1 in both coordinates are skipped; a single
    // -1 stands for a whole row or column.
    if ((mask & 7) == 0 || (ex == -1 && ey == -1))
      continue;
    if (ex == -1) {
      for (int32_t x = 0; x < width; ++x)
        fix(x, ey, mask);
    } else if (ey == -1) {
      // fix adds delta again, so subtracting it here reaches each image row exactly once.
      for (int32_t top = 0; top < height; ++top)
        fix(ex, top - delta, mask);
    } else {
      fix(ex, ey, mask);
    }
  }
  return true;
}
