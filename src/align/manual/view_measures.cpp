/*
 * Judges how well a reference crop agrees with the current image at a position in 1/256 pixel.
 * RenderCrop turns 16-bit data into an 8-bit crop by way of ScaledByte and LevelMapping::Map.
 * Compare and Evaluate then walk such a crop while a Sampler interpolates the current bitmap
 * beneath it; Compare returns just a number, Evaluate also fills two bitmaps for display.
 * Sharpness and Centroid read whole pixels of a bitmap instead, and feed GradientMatch and
 * CentroidStep. No state is kept between calls.
 */
#include "align/manual/view_measures.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Channel c (0 red, 1 green, 2 blue) of a 24-bit pixel stored B, G, R.
inline int Byte(const uint8_t *px, int c) { return px[2 - c]; }
inline void SetByte(uint8_t *px, int c, int v) { px[2 - c] = static_cast<uint8_t>(v); }

inline const uint8_t *Pixel(const Dib &d, int32_t x, int32_t y) { return d.Row(y) + 3 * x; }
inline uint8_t *Pixel(Dib &d, int32_t x, int32_t y) { return d.Row(y) + 3 * x; }

// Sizes below 1 are raised to 1, so an empty crop still gets a bitmap of one pixel. On failure d
// keeps its old content.
bool MakeDib(Dib &d, int32_t w, int32_t h) {
  std::unique_ptr<Dib> made = CreateDib24(std::max(w, 1), std::max(h, 1));
  if (!made)
    return false;
  d = std::move(*made);
  return true;
}

// The current image sampled bilinearly at a position in 1/256 pixel: the pixel, its right
// neighbour and its neighbours in the next row (edge pixels repeat); false outside the image.
class Sampler {
public:
  // The shift rounds down and the mask yields 0 to 255 for negative positions too: -64 becomes
  // pixel -1 with fraction 192, not pixel 0 with a negative fraction.
  Sampler(const Dib &cur, const CropPlace &p)
      : cur_(cur), x0_(p.posX >> 8), y0_(p.posY >> 8), fx_(p.posX & 255), fy_(p.posY & 255) {}

  bool At(int32_t i, int32_t j, int out[3]) const {
    const int32_t x = x0_ + i, y = y0_ + j;
    if (x < 0 || y < 0 || x >= cur_.width || y >= cur_.height)
      return false;
    const int32_t x1 = std::min(x + 1, cur_.width - 1), y1 = std::min(y + 1, cur_.height - 1);
    const uint8_t *a = Pixel(cur_, x, y), *b = Pixel(cur_, x1, y);
    const uint8_t *c = Pixel(cur_, x, y1), *d = Pixel(cur_, x1, y1);
    for (int k = 0; k < 3; ++k) {
      const int top = Byte(a, k) * (256 - fx_) + Byte(b, k) * fx_;
      const int bottom = Byte(c, k) * (256 - fx_) + Byte(d, k) * fx_;
      // The four weights add up to 65536, and 32768 rounds to nearest. With 10 and 20 side by
      // side, fx_ = 64 and fy_ = 0, top is 3200 and the result 12.5, stored as 13.
      out[k] = (top * (256 - fy_) + bottom * fy_ + 32768) >> 16;
    }
    return true;
  }

private:
  const Dib &cur_;
  int32_t x0_, y0_;
  int fx_, fy_;
};

// f is the sum of a pixel's three bytes, 0 to 765. Higher powers let bright pixels dominate: 200
// counts twice as much as 100 by default, 4 times as much when quadratic and 8 times when
// multiplied.
double Weight(int f, int method) {
  const double v = f;
  return method == ManualAlignSettings::MethodQuadratic    ? v * v
         : method == ManualAlignSettings::MethodMultiplied ? v * v * v
                                                           : v;
}

} // namespace

LevelMapping LevelMapping::From(const ManualAlignSettings &s) {
  LevelMapping m;
  m.divisor = s.CommonDivisor();
  for (int c = 0; c < 3; ++c) {
    m.offset[c] = static_cast<int32_t>(m.divisor) * s.background[c];
    // Fixed point with 65536 as 1.0, widened to 64 bits before the product. With levels 200, 100
    // and 0 and a divisor of 100 the gains are 131072, 65536 and 0.
    m.gain[c] = static_cast<uint32_t>(uint64_t{s.level[c]} * 65536 / m.divisor);
    m.used[c] = s.level[c] != 0;
  }
  return m;
}

// The offset is added before the gain, so the gain scales the background as well. With offset -10
// and gain 131072, v = 50 gives 40 x 2 = 80, while v = 5 falls below zero and turns black.
uint8_t LevelMapping::Map(int c, int v) const {
  const int64_t t = int64_t{v} + offset[c];
  if (t < 0)
    return 0;
  const uint64_t product = uint64_t{gain[c]} * static_cast<uint64_t>(t);
  return product >= (1u << 24) ? 255 : static_cast<uint8_t>(std::min<uint64_t>(255, product >> 16));
}

// A factor of 256 keeps the high byte: 0x8000 becomes 128. With 512 the same value reaches 2^24
// and is capped at 255 instead of wrapping to 0.
uint8_t ScaledByte(uint32_t f, uint32_t v) {
  const uint64_t product = uint64_t{f} * v;
  return product >= (uint64_t{1} << 24) ? 255 : static_cast<uint8_t>(product >> 16);
}

bool RenderCrop(const Arry &image, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t f,
                const Arry *dark, const LevelMapping &map, int bayerPhase, Dib &out) {
  if (!MakeDib(out, w, h))
    return false;
  // An image of another shape or element size still counts as success; out then stays as MakeDib
  // left it.
  if (image.Rank() != 2 || !image.Data() || image.ElementSize() != 8)
    return true;
  const int32_t iw = static_cast<int32_t>(image.DimSize(0));
  const int32_t ih = static_cast<int32_t>(image.DimSize(1));
  // A dark of a different size is ignored without notice, because it is read with the image's own
  // indices.
  const bool useDark = dark && dark->Rank() == 2 && dark->Data() && dark->ElementSize() == 8 &&
                       dark->DimSize(0) == image.DimSize(0) && dark->DimSize(1) == image.DimSize(1);
  Arr2DIter in, din;
  in.Init(&image);
  if (useDark)
    din.Init(dark);
  // The crop's columns are contiguous in the image (x first): walk x-outer.
  for (int32_t x = 0; x < w; ++x) {
    const int32_t ix = x0 + x;
    if (ix < 0 || ix >= iw)
      continue;
    for (int32_t y = 0; y < h; ++y) {
      const int32_t iy = y0 + y;
      if (iy < 0 || iy >= ih)
        continue;
      const char *src = in.address + ix * in.cursor[0].step + iy * in.cursor[1].step;
      const char *dsrc =
          useDark ? din.address + ix * din.cursor[0].step + iy * din.cursor[1].step : nullptr;
      uint8_t *px = Pixel(out, x, y);
      int keep = -1;
      if (bayerPhase >= 0) {
        const int X = ix + (bayerPhase & 1), Y = iy + (bayerPhase >> 1 & 1);
        // Green lies where the shifted coordinates have equal parity; otherwise odd rows are red
        // and even rows blue. For phase 0, pixel (0,0) is green, (1,0) blue and (0,1) red.
        keep = ((X ^ Y) & 1) == 0 ? 1 : (Y & 1) ? 0 : 2;
      }
      for (int c = 0; c < 3; ++c) {
        if (keep >= 0 && c != keep) {
          SetByte(px, c, 0);
          continue;
        }
        int32_t v = dRGB16Word(src, c);
        if (dsrc)
          v = std::max(0, v - static_cast<int32_t>(dRGB16Word(dsrc, c)));
        // The order matters: the dark is taken off at 16 bits, then the value is scaled to 8 bits,
        // and the level mapping's offset applies to that 8-bit value.
        SetByte(px, c, map.Map(c, ScaledByte(f, static_cast<uint32_t>(v))));
      }
    }
  }
  return true;
}

double Compare(const Dib &ref, const Dib &cur, const CropPlace &place, const LevelMapping &map,
               int method) {
  const Sampler sample(cur, place);
  // Methods other than linear and quadratic, the gradient one included, are searched by
  // correlation here, whereas Evaluate gives the gradient method a value of its own.
  const bool correlation =
      method != ManualAlignSettings::MethodLinear && method != ManualAlignSettings::MethodQuadratic;
  // Starting A and B at 1 keeps the root below from being zero when a crop is black.
  double S = 0, A = 1, B = 1;
  int64_t n = 0;
  int b[3];
  for (int32_t y = 0; y < place.height && y < ref.height; ++y)
    for (int32_t x = 0; x < place.width && x < ref.width; ++x) {
      // Samples outside the image are left out of the sums, so the value describes just the
      // overlap.
      if (!sample.At(x, y, b))
        continue;
      const uint8_t *a = Pixel(ref, x, y);
      for (int c = 0; c < 3; ++c) {
        if (!map.used[c])
          continue;
        const double av = Byte(a, c), bv = b[c];
        if (correlation) {
          S += av * bv;
          A += av * av;
          B += bv * bv;
        } else {
          ++n;
          S += method == ManualAlignSettings::MethodLinear ? std::fabs(av - bv)
                                                           : (av - bv) * (av - bv);
        }
      }
    }
  if (!(S > 0))
    return 100;
  if (correlation)
    return 100 * (1 - S / std::sqrt(A * B));
  // S above zero means that at least one sample was counted, so n is not zero. Differences of 3
  // and 5 give 4 when linear and the root of 17, about 4.12, when quadratic.
  return method == ManualAlignSettings::MethodLinear ? S / n : std::sqrt(S / n);
}

double Evaluate(const Dib &ref, const Dib &cur, const CropPlace &place, const LevelMapping &map,
                int method, double refSharpness, Dib &curOut, Dib &diffOut) {
  if (!MakeDib(curOut, ref.width, ref.height) || !MakeDib(diffOut, ref.width, ref.height))
    return 100;
  const Sampler sample(cur, place);
  const bool correlation = method == ManualAlignSettings::MethodCorrelation ||
                           method == ManualAlignSettings::MethodMultiplied;
  double S = 0, A = 0.1, B = 0.1;
  int64_t n = 0;
  int b[3];
  for (int32_t y = 0; y < ref.height; ++y)
    for (int32_t x = 0; x < ref.width; ++x) {
      const uint8_t *a = Pixel(ref, x, y);
      uint8_t *co = Pixel(curOut, x, y), *di = Pixel(diffOut, x, y);
      if (!sample.At(x, y, b)) {
        // Outside the image the current crop is drawn black and the difference shows the reference
        // itself; the pixel does not enter the sums.
        for (int c = 0; c < 3; ++c) {
          SetByte(co, c, 0);
          SetByte(di, c, Byte(a, c));
        }
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        const int av = Byte(a, c);
        SetByte(co, c, b[c]);
        SetByte(di, c, std::abs(av - b[c]));
        // Channels with level 0 are still drawn above, but do not count in the match.
        if (!map.used[c])
          continue;
        if (correlation) {
          S += double(av) * b[c];
          A += double(av) * av;
          B += double(b[c]) * b[c];
        } else {
          ++n;
          const double d = std::abs(av - b[c]);
          S += method == ManualAlignSettings::MethodQuadratic ? d * d : d;
        }
      }
    }
  if (S == 0)
    return 100;
  switch (method) {
  case ManualAlignSettings::MethodCorrelation:
  case ManualAlignSettings::MethodMultiplied:
    return 100 * (1 - S / std::sqrt(A * B));
  case ManualAlignSettings::MethodLinear:
    return S / n;
  case ManualAlignSettings::MethodQuadratic:
    return std::sqrt(S / n);
  default: {
    // Taken from the bitmap at whole pixels, not from the interpolated crop, since interpolation
    // blurs and would lower the sharpness with the fraction of the position.
    const double g = Sharpness(cur, std::max(0, place.posX >> 8), std::max(0, place.posY >> 8),
                               place.width, place.height);
    return GradientMatch(refSharpness, g);
  }
  }
}

// Both branches meet at 1 for equal sharpness. A current crop half as sharp gives h = 2 and the
// value 11; one twice as sharp gives exp(-2.5), about 0.08. The floor of 0.01 also turns the -1 of
// Sharpness into a very poor match.
double GradientMatch(double refSharpness, double sharpness) {
  const double h = refSharpness / std::max(0.01, sharpness);
  return h >= 1 ? std::max(0.0, 10 * h - 9) : std::exp(5 * (h - 1));
}

double Sharpness(const Dib &dib, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  // Clip to the bitmap: an empty window has no sharpness.
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  w = std::min(w, dib.width - x0);
  h = std::min(h, dib.height - y0);
  if (w <= 0 || h <= 0)
    return -1;
  // Averaging blocks of 2 to 5 pixels dampens noise before differences are taken. A width of 100
  // gives blocks of 3 pixels and 33 columns.
  const int32_t bx = std::min(std::clamp(w / 30, 2, 5), w);
  const int32_t by = std::min(std::clamp(h / 30, 2, 5), h);
  const int32_t a = w / bx, b = h / by;
  // Three blocks each way are the least that leave an inner block with a right and a next-row
  // neighbour.
  if (a <= 2 || b <= 2)
    return -1;
  // Block means with the 8-bit values x 256.
  std::vector<uint16_t> mean(static_cast<size_t>(a) * b * 3);
  auto at = [&](int32_t i, int32_t j, int c) -> uint16_t & {
    return mean[(static_cast<size_t>(j) * a + i) * 3 + c];
  };
  const double inv = 1.0 / (bx * by);
  for (int32_t j = 0; j < b; ++j)
    for (int32_t i = 0; i < a; ++i)
      for (int c = 0; c < 3; ++c) {
        uint32_t sum = 0;
        for (int32_t v = 0; v < by; ++v)
          for (int32_t u = 0; u < bx; ++u)
            sum += Byte(Pixel(dib, x0 + i * bx + u, y0 + j * by + v), c);
        // The largest mean, 255 x 256 = 65280, still fits 16 bits.
        at(i, j, c) = static_cast<uint16_t>(sum * 256 * inv);
      }
  // The margin leaves out the border and keeps i + 1 and j + 1 inside the array. For 33 columns mx
  // is 4, so i runs from 4 to 28.
  const int32_t mx = static_cast<int32_t>(a * 0.1) + 1, my = static_cast<int32_t>(b * 0.1) + 1;
  std::vector<uint8_t> marked(mean.size(), 0);
  auto mark = [&](int32_t i, int32_t j, int c) {
    if (i >= 0 && j >= 0)
      marked[(static_cast<size_t>(j) * a + i) * 3 + c] = 1;
  };
  for (int32_t j = my; j <= b - my - 1; ++j)
    for (int32_t i = mx; i <= a - mx - 1; ++i)
      for (int c = 0; c < 3; ++c)
        if (at(i, j, c) >= 40 * 256) {
          // The second pass compares a block with its right and next-row neighbours. Marking the
          // blocks before a bright one therefore also catches the steps that lead into it.
          mark(i, j, c);
          mark(i - 1, j, c);
          mark(i, j - 1, c);
        }
  double D = 0, L = 0;
  for (int32_t j = my; j <= b - my - 1; ++j)
    for (int32_t i = mx; i <= a - mx - 1; ++i)
      for (int c = 0; c < 3; ++c) {
        if (!marked[(static_cast<size_t>(j) * a + i) * 3 + c])
          continue;
        const int l = at(i, j, c), m = at(i + 1, j, c), o = at(i, j + 1, c);
        D += std::abs(l - o) + std::abs(m - l);
        // Dividing by brightness makes the result independent of exposure. Means of 50, 60 to the
        // right and 50 in the next row give 100 x 10 / (50 + 55), about 9.5.
        L += l + ((m + o) >> 1);
      }
  return (L == 0 || D == 0) ? -1 : 100 * D / L;
}

void Centroid(const Dib &dib, int32_t x0, int32_t y0, int32_t w, int32_t h, int method, double &cx,
              double &cy) {
  // Raising a negative start leaves the width as it is, so the window slides inwards; at the far
  // edge it shrinks, and the centre used below is that of the shrunken window.
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  w = std::min(w, dib.width - x0);
  h = std::min(h, dib.height - y0);
  double sx = 0, sy = 0, sw = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t *p = Pixel(dib, x0 + x, y0 + y);
      const double wt = Weight(p[0] + p[1] + p[2], method);
      sx += (x - (w - 1) / 2.0) * wt;
      sy += (y - (h - 1) / 2.0) * wt;
      sw += wt;
    }
  // A black crop has no centroid: it counts as centred.
  cx = sw > 0 ? sx / sw : 0;
  cy = sw > 0 ? sy / sw : 0;
}

void CentroidStep(const Dib &cur, const CropPlace &place, double refCx, double refCy, int method,
                  int32_t pixelStep, int32_t &dx, int32_t &dy) {
  double cx = 0, cy = 0;
  Centroid(cur, place.posX >> 8, place.posY >> 8, place.width, place.height, method, cx, cy);
  const double ex = refCx - cx, ey = refCy - cy;
  if (pixelStep > 256) {
    // Even steps keep mosaic data on the same filter colours. A difference of 2.9 gives 2 and one
    // of 3.2 gives 4.
    dx = static_cast<int32_t>(std::floor(ex * 0.5 + 0.5)) * 2;
    dy = static_cast<int32_t>(std::floor(ey * 0.5 + 0.5)) * 2;
  } else {
    dx = static_cast<int32_t>(std::floor(ex + 0.5));
    dy = static_cast<int32_t>(std::floor(ey + 0.5));
  }
}

std::string FormatShift(int32_t v) {
  // Widened first, because the smallest 32-bit value has no positive counterpart in 32 bits.
  const int64_t a = std::llabs(int64_t{v});
  std::string out = v < 0 ? "-" : "";
  out += std::to_string(a >> 8);
  // What is left below an eighth is cut off, not rounded: 300 is one pixel and 44/256, shown as
  // 1'1.
  const int eighths = static_cast<int>((a >> 5) & 7);
  if (eighths)
    out += "'" + std::to_string(eighths);
  return out;
}
