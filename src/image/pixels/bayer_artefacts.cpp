/*
 * Measuring walks the 2 x 2 cells of a 24-bit bitmap and sums, per colour, weighted ratios of the
 * first pixel to its three neighbours; Finish turns the sums into means. Build raises those ratios
 * to the record's exponents and derives one fixed-point factor per position and colour. The two
 * apply functions then multiply pixels in place, choosing the factor by column and row parity, so
 * the record must be measured before the factors are built.
 */
#include "image/pixels/bayer_artefacts.h"

#include "base/array/arr_iter.h"
#include "image/geometry/sub_field.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Colour c's byte in a B, G, R bitmap pixel.
constexpr int kByteOf[3] = {2, 1, 0};

} // namespace

void ArtefaktRecord::Finish() {
  double *ratios[3] = {right, up, diag};
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) {
      const int32_t n = count[3 * k + c];
      // A ratio without samples becomes the neutral 1, which also covers bitmaps rejected before
      // measuring.
      ratios[k][c] = n < 1 ? 1.0 : ratios[k][c] / n;
    }
  // The two greens of a cell sit on the diagonal: their ratio is spread over right and up.
  right[1] = std::sqrt(right[1] * right[1] / diag[1]);
  up[1] = std::sqrt(up[1] * up[1] / diag[1]);
  // Reset last, because both lines above still divide by the measured diagonal.
  diag[1] = 1;
}

void MeasureBayerArtefacts(ArtefaktRecord &r, const Dib &dib, const SubField *sub) {
  r = ArtefaktRecord{};
  // The record's defaults are 1, but these arrays first serve as sums and must start at 0.
  for (int c = 0; c < 3; ++c)
    r.right[c] = r.up[c] = r.diag[c] = 0;
  r.originX = sub ? static_cast<uint8_t>(sub->axis[0].start) : 0;
  r.originY = sub ? static_cast<uint8_t>(sub->axis[1].start) : 0;
  if (dib.bitCount != 24 || dib.width < 2 || dib.height < 2 ||
      dib.bits.size() < size_t(dib.RowBytes() * dib.height)) {
    r.Finish();
    return;
  }
  double *sums[3] = {r.right, r.up, r.diag};
  for (int32_t y = 0; y + 1 < dib.height; y += 2) {
    const uint8_t *row = dib.Row(y), *above = dib.Row(y + 1);
    for (int32_t x = 0; x + 1 < dib.width; x += 2) {
      const uint8_t *p = row + 3 * x;
      const uint8_t *n[3] = {row + 3 * (x + 1), above + 3 * x, above + 3 * (x + 1)};
      for (int c = 0; c < 3; ++c) {
        const int b = kByteOf[c];
        const int pv = p[b];
        // Dark values are skipped; this also keeps the divisor nv above zero.
        if (pv <= 10)
          continue;
        for (int k = 0; k < 3; ++k) {
          const int nv = n[k][b];
          if (nv <= 10)
            continue;
          // Brighter pairs weigh more, from 1 up to 8: values 100 and 120 give (220 >> 6) + 1 = 4.
          const int w = ((pv + nv) >> 6) + 1;
          sums[k][c] += double(w) * pv / nv;
          r.count[3 * k + c] += w;
        }
      }
    }
  }
  r.Finish();
}

void ArtefaktFactors::Build(const ArtefaktRecord &r, bool preview, const SubField *sub) {
  for (int c = 0; c < 3; ++c) {
    const double e = r.exponent[c];
    const double d1 = std::pow(r.right[c], e), d2 = std::pow(r.up[c], e),
                 d3 = std::pow(r.diag[c], e);
    // Brings all four positions to the cell's mean. With exponent 1, d1 = 2 and d2 = d3 = 1, f is
    // 896 and the right factor 1792, so 200, 100, 200, 200 all become 175.
    double f = (1 / d1 + 1 + 1 / d2 + 1 / d3) * 0.25 * 1024;
    if (preview && !(r.flags & (1u << c)))
      f = 0;
    factor[0][c] = static_cast<int32_t>(f);
    factor[1][c] = static_cast<int32_t>(d1 * f);
    factor[2][c] = static_cast<int32_t>(d2 * f);
    factor[3][c] = static_cast<int32_t>(d3 * f);
  }
  // Only parity matters from here on, so low bytes suffice and a negative difference works too:
  // origin 3 and start 4 give -1, which is odd and swaps columns.
  int ox = r.originX, oy = r.originY;
  if (sub) {
    ox -= static_cast<uint8_t>(sub->axis[0].start);
    oy -= static_cast<uint8_t>(sub->axis[1].start);
  }
  if (ox & 1)
    for (int c = 0; c < 3; ++c) {
      std::swap(factor[0][c], factor[1][c]);
      std::swap(factor[2][c], factor[3][c]);
    }
  if (oy & 1)
    for (int c = 0; c < 3; ++c) {
      std::swap(factor[0][c], factor[2][c]);
      std::swap(factor[1][c], factor[3][c]);
    }
}

void ApplyArtefaktFactors(Arry &image, const ArtefaktFactors &f) {
  Arr2DIter it;
  if (!it.Init(&image))
    return;
  const auto w = static_cast<int32_t>(it.cursor[0].count);
  const auto h = static_cast<int32_t>(it.cursor[1].count);
  // x-first images keep a column contiguous: rows inside.
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y) {
      char *e = it.Seek(x, y);
      dRGB16 p = dRGB16::Load(e);
      const int pos = (x & 1) + 2 * (y & 1);
      for (int c = 0; c < 3; ++c) {
        const int64_t v = int64_t(p.w[c]) * f.factor[pos][c];
        // 2^26 >> 10 is 65536, the first result that would wrap in 16 bits.
        p.w[c] =
            v >= (int64_t{1} << 26) ? 65535 : static_cast<uint16_t>(std::max<int64_t>(v, 0) >> 10);
      }
      p.Store(e);
    }
}

void ApplyArtefaktFactors(Dib &dib, const ArtefaktFactors &f) {
  if (dib.bitCount != 24 || dib.bits.size() < size_t(dib.RowBytes() * dib.height))
    return;
  for (int32_t y = 0; y < dib.height; ++y) {
    uint8_t *row = dib.Row(y);
    for (int32_t x = 0; x < dib.width; ++x) {
      const int pos = (x & 1) + 2 * (y & 1);
      for (int c = 0; c < 3; ++c) {
        uint8_t &b = row[3 * x + kByteOf[c]];
        const int64_t v = int64_t(b) * f.factor[pos][c];
        b = v >= (int64_t{1} << 18) ? 255 : static_cast<uint8_t>(std::max<int64_t>(v, 0) >> 10);
      }
    }
  }
}

double ArtefaktExponentOf(int position) {
  const double q = position / 400.0;
  return q * q;
}

int ArtefaktPositionOf(double exponent) {
  // Inverse of ArtefaktExponentOf, rounded to the nearest position: exponent 1 gives 400. Negative
  // exponents count as 0, keeping the square root defined.
  return std::clamp(static_cast<int>(std::lround(std::sqrt(std::max(exponent, 0.0)) * 400)), 0,
                    kArtefaktSliderMax);
}
