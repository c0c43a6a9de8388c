// Normalisation: sums divided by weights, colour vectors and output factor applied, the clipping
// accumulator folded in; and the 16-bit image of the sums.

#include "stack/accum/work_image.h"

#include "image/pixels/drgb16.h"
#include "stack/accum/parallel_rows.h"
#include "stack/accum/tile_walk.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bayer cell (0..3) of every working column or row: the frame photosite under it.
std::vector<uint8_t> CellParity(int32_t n, double s) {
  std::vector<uint8_t> out(static_cast<size_t>(std::max(n, 0)));
  const int64_t div = static_cast<int64_t>(256.0 * s);
  for (int32_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>((div > 0 ? (int64_t{i} * 256) / div : i) & 1);
  return out;
}

inline double Channel(const HiResPixel &p, int c, bool isSigned) {
  return isSigned ? static_cast<double>(p[c]) : static_cast<double>(static_cast<uint32_t>(p[c]));
}

// A result as the 32-bit channel stores it: negative values 0, truncated.
inline int32_t Store(double v) {
  if (!(v > 0))
    return 0;
  return static_cast<int32_t>(v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v));
}

// The 16-bit pixel of a sum at o: every value clamped as HiResTo16 clamps it (as unsigned), a grey
// sum in all three colour words.
inline void Store16(const HiResPixel &p, bool mono, uint64_t *o) {
#ifdef __SSE2__
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&p));
  if (mono)
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 0, 0, 0));
  // Values from 65536 up as unsigned become all ones, their low word 65535; the low words,
  // sign-extended, pack back to words unchanged.
  const __m128i sign = _mm_set1_epi32(INT32_MIN);
  v = _mm_or_si128(v, _mm_cmpgt_epi32(_mm_xor_si128(v, sign), _mm_set1_epi32(INT32_MIN + 65535)));
  v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packs_epi32(v, v));
#else
  const uint64_t r = HiResTo16(p.r), w = HiResTo16(p.w);
  *o = mono ? r | r << 16 | r << 32 | w << 48
            : r | uint64_t{HiResTo16(p.g)} << 16 | uint64_t{HiResTo16(p.b)} << 32 | w << 48;
#endif
}

// Sum divided by count as the integer division would give it: a quotient of 32-bit integers is
// correctly rounded in a double and never reaches the next integer (the numerator is below
// 2^53), so truncating it is exact; and it runs several times faster than a 32-bit division.
inline int32_t Quotient(int32_t sum, uint32_t count) {
  return static_cast<int32_t>(static_cast<uint32_t>(
      static_cast<double>(static_cast<uint32_t>(sum)) / static_cast<double>(count)));
}

// Normalising one pixel of an unsigned sum without clipping sums, three ways (the normaliser
// applies to the pixel at x, y in place).
// Count mode, no colour vectors: channels up to the last divided by the frame count.
struct ByCount {
  int last;
  void operator()(HiResPixel &p, int32_t, int32_t) const {
    const uint32_t w = static_cast<uint32_t>(p.w);
    if (w > 1)
      for (int c = 0; c <= last; ++c)
        p[c] = Quotient(p[c], w);
  }
};

// Alpha mode, no colour vectors: weights of 256 per frame, rounded back to frames.
struct ByAlpha {
  int last;
  void operator()(HiResPixel &p, int32_t, int32_t) const {
    if (p.w == 0)
      return;
    const uint32_t old = static_cast<uint32_t>(p.w);
    p.w = static_cast<int32_t>((uint64_t{old} + 128) >> 8);
    for (int c = 0; c <= last; ++c)
      p[c] = Store(std::trunc(static_cast<uint32_t>(p[c]) * 256.0 / old));
  }
};

// Colour vectors (one, or one per Bayer cell of the frame photosite under the pixel).
struct ByVectors {
  const double (*vec)[3];
  const uint8_t *cx, *cy;
  bool cells, alpha;
  void operator()(HiResPixel &p, int32_t x, int32_t y) const {
    if (p.w == 0)
      return;
    double d = static_cast<uint32_t>(p.w);
    if (alpha) {
      p.w = static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(p.w)) + 128) >> 8);
      d /= 256.0;
    }
    const double *v = cells ? vec[cy[y] * 2 + cx[x]] : vec[0];
    for (int c = 0; c < 3; ++c)
      p[c] = Store(std::trunc(static_cast<uint32_t>(p[c]) * v[c] / d));
  }
};

// The colour vectors of a normalisation with this factor: 0 none, 1 one per Bayer cell, -1 one.
struct Vectors {
  double vec[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  int kind = 0;
  std::vector<uint8_t> cx, cy;
  Vectors(const WorkImage &wi, double factor) {
    kind = wi.decoder.ColorVectors(vec, factor);
    if (kind == 0)
      vec[0][0] = vec[0][1] = vec[0][2] = 1.0;
    cx = CellParity(wi.Width(), wi.scale);
    cy = CellParity(wi.Height(), wi.scale);
  }
};

// Calls use(normaliser) with the normaliser of an unsigned sum without clipping sums; nothing
// when there is nothing to do (count mode without frames).
template <class Use> void WithPlainNormaliser(const WorkImage &wi, const Vectors &v, Use &&use) {
  const bool alpha = wi.weightShift != 0;
  if (v.kind != 0)
    use(ByVectors{v.vec, v.cx.data(), v.cy.data(), v.kind == 1, alpha});
  else if (wi.frames != 0 && alpha)
    use(ByAlpha{wi.lastChannel});
  else if (wi.frames != 0)
    use(ByCount{wi.lastChannel});
}

// Normalises every sum through normalise(sum, x, y) and stores it as the pixel (x, y) of the
// 16-bit image out, sized already: one pass. The sums (SumsChannels or SumsGrey) are stored row by
// row, the image column by column: tiles let both stream.
template <class Sums, class Normalise>
void WriteImage(const Sums &sums, int32_t width, int32_t height, bool mono, Arry &out,
                const Normalise &normalise) {
  Arr2DIter t;
  t.Init(&out);
  const int64_t s0 = t.cursor[0].step, s1 = t.cursor[1].step;
  char *base = t.address;
  WalkTiles(width, height, [&](int32_t y, int32_t x0, int32_t x1) {
    // Locals the stores cannot reach: nothing is reloaded per pixel.
    const Normalise f = normalise;
    const Sums row{sums.sums + size_t(y) * width};
    const bool grey = mono;
    uint64_t *o = reinterpret_cast<uint64_t *>(base + y * s1);
    const int64_t step = s0 / 8;
    for (int32_t x = x0; x < x1; ++x) {
      auto &&p = row.Load(x);
      f(p, x, y);
      row.Store(x, p);
      Store16(p, grey, o + x * step);
    }
  });
}

// Whether each of the n colour vectors scales the three channels alike: equal channels stay equal.
bool ChannelsAlike(const double (*vec)[3], int n) {
  for (int k = 0; k < n; ++k)
    if (vec[k][0] != vec[k][1] || vec[k][0] != vec[k][2])
      return false;
  return true;
}

// The same for the vectors of a normalisation (kind 0: none).
bool VectorsAlike(const double (*vec)[3], int kind) {
  return kind == 0 || ChannelsAlike(vec, kind == 1 ? 4 : 1);
}

// Leaves a sum as it is.
struct AsIs {
  void operator()(HiResPixel &, int32_t, int32_t) const {}
};

} // namespace

uint32_t WorkImage::StoreScaled(int offset, double factor, Arry *out) {
  // Sums with clipping sums or signs are normalised first; all others are normalised in the same
  // pass that writes the image: every sum is read once.
  if (normalised || HasClip() || isSigned || !HasSums() || !out) {
    Normalize(static_cast<uint16_t>(offset), factor);
    return ToRGB16(out);
  }
  frameCopy.reset();
  frameCopySize = 0;
  SizeRGB16Image(*out, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  const Vectors v(*this, factor);
  // Vectors that tint give grey sums three channels.
  if (!VectorsAlike(v.vec, v.kind))
    WidenSums();
  const bool mono = lastChannel == 0;
  WithSums([&](const auto sums) {
    bool written = false;
    WithPlainNormaliser(*this, v, [&](const auto &normalise) {
      WriteImage(sums, width, height, mono, *out, normalise);
      written = true;
    });
    if (!written)
      WriteImage(sums, width, height, mono, *out, AsIs{});
  });
  if (v.kind != 0)
    decoder.interpolation = 1;
  normalised = 1;
  return frames;
}

uint32_t WorkImage::ToRGB16(Arry *out) const {
  if (!HasSums() || !out)
    return 0;
  SizeRGB16Image(*out, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  WithSums(
      [&](const auto sums) { WriteImage(sums, width, height, lastChannel == 0, *out, AsIs{}); });
  return frames;
}

void WorkImage::DivideByCount() {
  if (normalised)
    return;
  const int64_t n = static_cast<int64_t>(PixelCount());
  const ByCount divide{lastChannel};
  if (HasSums())
    WithSums([&](const auto sums) {
      ORV_PARALLEL_ROWS
      for (int64_t i = 0; i < n; ++i) {
        auto &&p = sums.Load(i);
        divide(p, 0, 0);
        sums.Store(i, p);
      }
    });
  normalised = 1;
}

void WorkImage::Normalize(uint16_t offset, double factor) {
  if (normalised || !HasSums())
    return;
  frameCopy.reset(); // no more frames until the next clear
  frameCopySize = 0;
  Vectors vs(*this, factor);
  double(&vec)[4][3] = vs.vec;
  int &kind = vs.kind;
  const std::vector<uint8_t> &cx = vs.cx, &cy = vs.cy;
  auto vectorOf = [&](int32_t x, int32_t y) -> const double * {
    return kind == 1 ? vec[cy[y] * 2 + cx[x]] : vec[0];
  };
  const double e = isSigned ? offset : 0;
  const bool sign = isSigned != 0;
  const bool alpha = weightShift != 0;

  if (HasClip()) {
    double g[3] = {factor, factor, factor};
    if (!decoder.ChannelFactors(factor, g))
      g[0] = g[1] = g[2] = factor;
    const bool all = clipFrames == frames;
    if (!all && kind != 0 && clipping) {
      kind = -1;
      vec[0][0] = vec[0][1] = vec[0][2] = factor;
    }
    // Factors that tint give grey sums three channels.
    if (!ChannelsAlike(&g, 1) || (!all && !VectorsAlike(vec, kind)))
      WidenSums();
    WithClipAndSums([&](const auto sums, const auto means) {
      if (all) {
        ORV_PARALLEL_ROWS
        for (int32_t y = 0; y < height; ++y)
          for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            auto &&p = means.Load(i);
            const HiResChannelSum &a = sums.Load(i);
            for (int c = 0; c < 3; ++c)
              if (a.weight[c] != 0)
                p[c] = Store(std::trunc(g[c] * a.sum[c] / (a.weight[c] / 256.0) + e));
            p.w = static_cast<int32_t>((uint64_t{a.weight[0]} + a.weight[1] + a.weight[2] + 384) /
                                       768);
            means.Store(i, p);
          }
      } else {
        ORV_PARALLEL_ROWS
        for (int32_t y = 0; y < height; ++y)
          for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            auto &&p = means.Load(i);
            const HiResChannelSum &a = sums.Load(i);
            const uint64_t G = alpha ? uint64_t{static_cast<uint32_t>(p.w)}
                                     : uint64_t{static_cast<uint32_t>(p.w)} * 256;
            const double *v = vectorOf(x, y);
            for (int c = 0; c < 3; ++c) {
              const double Wc = a.weight[c];
              if (Wc != 0) {
                const double acc = g[c] * a.sum[c];
                const double r = G != 0 ? (Channel(p, c, sign) * v[c] + acc) / ((G + Wc) / 256.0)
                                        : acc / (Wc / 256.0);
                p[c] = Store(std::trunc(r + e));
              } else if (G != 0) {
                p[c] = Store(std::trunc(Channel(p, c, sign) * v[c] / (G / 256.0) + e));
              }
            }
            p.w = static_cast<int32_t>(
                (uint64_t{a.weight[0]} + a.weight[1] + a.weight[2] + 3 * G + 384) / 768);
            means.Store(i, p);
          }
      }
    });
    clip.reset();
    greyClip.reset();
    clipCursor = Arr2DIter();
    clipFrames = 0;
  } else if (!isSigned) {
    if (!VectorsAlike(vec, kind))
      WidenSums();
    WithSums([&](const auto sums) {
      WithPlainNormaliser(*this, vs, [&](const auto &normalise) {
        ORV_PARALLEL_ROWS
        for (int32_t y = 0; y < height; ++y)
          for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            auto &&p = sums.Load(i);
            normalise(p, x, y);
            sums.Store(i, p);
          }
      });
    });
    if (kind != 0)
      decoder.interpolation = 1;
    normalised = 1;
    return;
  } else {
    // Signed sums are three channels, widened before the parallel loop.
    Pixels();
    ORV_PARALLEL_ROWS
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        HiResPixel &p = At(x, y);
        if (p.w == 0)
          continue;
        double d = static_cast<uint32_t>(p.w);
        if (alpha) {
          p.w =
              static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(p.w)) + 128) >> 8);
          d /= 256.0;
        }
        const double *v = vectorOf(x, y);
        for (int c = 0; c < 3; ++c) {
          if (offset != 0)
            p[c] = Store(std::trunc(p[c] * v[c] / d + offset));
          else
            p[c] = p[c] > 0 ? Store(std::trunc(p[c] * v[c] / d)) : 0;
        }
      }
    isSigned = 0;
  }
  if (kind != 0)
    decoder.interpolation = 1;
  normalised = 1;
}

bool WorkImage::ApplyColorFactors() {
  double vec[4][3];
  const int kind = decoder.ColorVectors(vec, 1.0);
  if (kind == 0 || !HasSums())
    return false;
  // Factors that tint give grey sums three channels.
  if (!VectorsAlike(vec, kind))
    WidenSums();
  const std::vector<uint8_t> cx = CellParity(width, scale), cy = CellParity(height, scale);
  WithSums([&](const auto sums) {
    ORV_PARALLEL_ROWS
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const size_t i = size_t(y) * width + x;
        auto &&p = sums.Load(i);
        const double *v = kind == 1 ? vec[cy[y] * 2 + cx[x]] : vec[0];
        for (int c = 0; c < 3; ++c) {
          const double r = std::trunc(Channel(p, c, isSigned) * v[c]);
          p[c] = isSigned ? static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0))
                          : Store(r);
        }
        sums.Store(i, p);
      }
  });
  decoder.interpolation = 1;
  clipping = 0;
  return true;
}
