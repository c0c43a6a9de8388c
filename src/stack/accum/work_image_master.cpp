// Master accumulation: plain sums with cut-outs, dark subtraction, channel means, filters, hot
// pixels, pixel lists and the store into the master's 16-bit image.

#include "stack/accum/work_image.h"

#include "base/compute/moving_filter.h"
#include "image/decode/load_context.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/tile_walk.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr const char *kSizeText = "Bildgröße passt nicht!";
constexpr const char *kDarkSizeText = "Die Dunkelbildgröße passt nicht zur Bildgröße!";
constexpr const char *kDarkBayerText = "Die Dunkelbildgröße passt nicht zur Bildgröße!\n(Achtung: "
                                       "Darks werden nicht vorab Bayer-dekodiert!)";
constexpr const char *kDarkDepthText = "Dunkelbildgröße oder Farbtiefe passt nicht!";

inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
inline int32_t I(uint32_t v) { return static_cast<int32_t>(v); }
inline uint32_t SatMul(uint32_t v, double f) {
  const double r = v * f;
  return r >= 4294967295.0 ? 0xFFFFFFFFu : r > 0 ? static_cast<uint32_t>(r) : 0u;
}

// Means accumulated in double with partial sums flushed every 10,000 values.
struct MeanSum {
  double total = 0, part = 0;
  uint64_t n = 0;
  uint32_t inPart = 0;
  void Add(double v) {
    part += v;
    ++n;
    if (++inPart == 10000) {
      total += part;
      part = 0;
      inPart = 0;
    }
  }
  double Mean() const { return n ? (total + part) / n : 0.0; }
};

#if defined(__SSE2__)
// The three-colour adding on whole pixels, one 128-bit lane set per pixel. A sample v with the
// dark d is kept when the colours of v - d sum to at most meanLimit and not all three exceed
// their limits; a kept sample adds v and a weight of 1. Colour limits count only when none is
// above 65279, and sums lie within +-196605, so 32-bit lanes decide as the 64-bit rule does.
struct ThreeColourRule {
  __m128i limits; // per colour; the weight lane never exceeds
  int32_t meanLimit;

  ThreeColourRule(const uint32_t limit[3], bool meanOnly, int64_t sumLimit) {
    int32_t l[3];
    for (int c = 0; c < 3; ++c)
      l[c] = meanOnly ? INT32_MAX : static_cast<int32_t>(limit[c]);
    limits = _mm_set_epi32(INT32_MAX, l[2], l[1], l[0]);
    meanLimit = static_cast<int32_t>(std::clamp<int64_t>(sumLimit, INT32_MIN, INT32_MAX));
  }

  // v and d: the four words of a frame and a dark pixel as 32-bit lanes.
  void Add(HiResPixel *p, __m128i v, __m128i d) const {
    const __m128i colours = _mm_set_epi32(0, -1, -1, -1);
    v = _mm_and_si128(v, colours);
    const __m128i e = _mm_sub_epi32(v, _mm_and_si128(d, colours));
    const int over = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(e, limits)));
    const __m128i pairs = _mm_add_epi32(e, _mm_shuffle_epi32(e, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i sum = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2)));
    const int32_t keep = _mm_cvtsi128_si32(sum) <= meanLimit && over != 7 ? -1 : 0;
    const __m128i add =
        _mm_and_si128(_mm_or_si128(v, _mm_set_epi32(1, 0, 0, 0)), _mm_set1_epi32(keep));
    __m128i *q = reinterpret_cast<__m128i *>(p);
    _mm_storeu_si128(q, _mm_add_epi32(_mm_loadu_si128(q), add));
  }
};

inline __m128i Load2(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline __m128i Load1(const char *p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
}

// Frames (and the dark) with contiguous columns: one load gives the pixels of two working rows,
// so each tile is walked two rows at a time. The tile's rows are far apart in the working image
// and its columns far apart in the frame, too many streams for the hardware to follow: the next
// tile is fetched ahead while this one is added.
template <bool Dark>
void AddThreeColours(WorkImage &wi, const PixelGrid &frame, const PixelGrid &dark,
                     const ThreeColourRule &rule) {
  const int32_t width = wi.Width();
  HiResPixel *const sum = wi.pixels.get();
  WalkTileBlocks(
      width, wi.Height(),
      [&, g = frame, d = dark, r = rule](int32_t j0, int32_t j1, int32_t i0, int32_t i1) {
        const __m128i zero = _mm_setzero_si128();
        const int32_t n0 = i1, n1 = std::min(width, i1 + (i1 - i0));
        const int64_t columnBytes = int64_t{j1 - j0} * 8;
        auto fetchColumn = [columnBytes](const char *c) {
          for (int64_t k = 0; k < columnBytes; k += 64)
            __builtin_prefetch(c + k, 0, 2);
        };
        int32_t y = j0;
        for (; y + 1 < j1; y += 2) {
          HiResPixel *o0 = sum + int64_t{y} * width, *o1 = o0 + width;
          for (int32_t x = n0; x < n1; x += 4) {
            __builtin_prefetch(o0 + x, 1, 2);
            __builtin_prefetch(o1 + x, 1, 2);
          }
          for (int32_t x = n0 + (y - j0); x < std::min(n1, n0 + (y - j0) + 2); ++x) {
            fetchColumn(g.At(x, j0));
            if constexpr (Dark)
              fetchColumn(d.At(x, j0));
          }
          const char *q = g.At(i0, y);
          const char *e = Dark ? d.At(i0, y) : nullptr;
          for (int32_t x = i0; x < i1; ++x, q += g.s0) {
            const __m128i v = Load2(q);
            __m128i w = zero;
            if constexpr (Dark) {
              w = Load2(e);
              e += d.s0;
            }
            r.Add(o0 + x, _mm_unpacklo_epi16(v, zero), _mm_unpacklo_epi16(w, zero));
            r.Add(o1 + x, _mm_unpackhi_epi16(v, zero), _mm_unpackhi_epi16(w, zero));
          }
        }
        if (y < j1) {
          HiResPixel *o = sum + int64_t{y} * width;
          for (int32_t x = i0; x < i1; ++x) {
            const __m128i w = Dark ? Load1(d.At(x, y)) : zero;
            r.Add(o + x, _mm_unpacklo_epi16(Load1(g.At(x, y)), zero), _mm_unpacklo_epi16(w, zero));
          }
        }
      });
}

// Whether the three-colour loop above takes the frame: contiguous columns in frame and dark.
bool AddsThreeColours(const PixelGrid &g, const PixelGrid *dark) {
  return g.s1 == 8 && (!dark || dark->s1 == 8);
}
#endif

} // namespace

const char *WorkImage::AddForMaster(ImageFileIter &frame) {
  Arry *img = FramePixels(frame);
  if (!img)
    return kTooLittleMemoryText;
  PixelGrid g;
  g.Init(img);
  if (limitMode != 0) {
    if (!pixels) {
      // A sum just allocated is zero already.
      AllocatePlain(static_cast<uint32_t>(g.width), static_cast<uint32_t>(g.height));
      ClearFresh();
    } else if (g.width != width || g.height != height) {
      return kSizeText;
    }
    PixelGrid ref;
    if (reference) {
      ref.Init(reference);
      if (ref.width != g.width || ref.height != g.height)
        return (ref.width * 2 == g.width && ref.height * 2 == g.height) ? kDarkBayerText
                                                                        : kDarkSizeText;
    }
    if (lastChannel == 0 && limitMode < 0) {
      const int complement = ~limitMode;
      const int px = complement & 1, py = (complement >> 1) & 1;
      WalkTiles(width, height, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) {
          const int32_t v = dRGB16Word(g.At(x, y), 0);
          const int32_t d = reference ? dRGB16Word(ref.At(x, y), 0) : 0;
          const int index = ((y + py) & 1) == ((x + px) & 1) ? 1 : ((y + py) & 1) ? 0 : 2;
          HiResPixel &p = At(x, y);
          if (static_cast<int64_t>(limit[index]) < v - d) {
            p.g = I(U(p.g) + U(v));
            p.b += 1;
          } else {
            p.r = I(U(p.r) + U(v));
            p.w += 1;
          }
        }
      });
    } else {
      const int64_t A = int64_t{lastChannel + 1} * limitMode;
      uint32_t maxLimit = 0;
      for (int c = 0; c <= lastChannel; ++c)
        maxLimit = std::max(maxLimit, limit[c]);
      if (lastChannel == 2) {
        const bool meanOnly = maxLimit > 65279;
#if defined(__SSE2__)
        if (AddsThreeColours(g, reference ? &ref : nullptr)) {
          const ThreeColourRule rule(limit, meanOnly, A);
          if (reference)
            AddThreeColours<true>(*this, g, ref, rule);
          else
            AddThreeColours<false>(*this, g, ref, rule);
          ++frames;
          return nullptr;
        }
#endif
        // Three channels: the rule below with the channels unrolled, a sample added only when
        // it is kept.
        const int64_t l0 = limit[0], l1 = limit[1], l2 = limit[2];
        WalkTiles(width, height, [&](int32_t y, int32_t x0, int32_t x1) {
          HiResPixel *row = &At(0, y);
          for (int32_t x = x0; x < x1; ++x) {
            const char *q = g.At(x, y);
            const int32_t v0 = dRGB16Word(q, 0), v1 = dRGB16Word(q, 1), v2 = dRGB16Word(q, 2);
            int64_t e0 = v0, e1 = v1, e2 = v2;
            if (reference) {
              const char *d = ref.At(x, y);
              e0 -= dRGB16Word(d, 0);
              e1 -= dRGB16Word(d, 1);
              e2 -= dRGB16Word(d, 2);
            }
            const int64_t sum = e0 + e1 + e2;
            const int j = (e0 > l0) + (e1 > l1) + (e2 > l2);
            if (sum <= A && (meanOnly || j <= 2)) {
              HiResPixel &p = row[x];
              p.r = I(U(p.r) + U(v0));
              p.g = I(U(p.g) + U(v1));
              p.b = I(U(p.b) + U(v2));
              p.w += 1;
            }
          }
        });
        ++frames;
        return nullptr;
      }
      WalkTiles(width, height, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) {
          const char *q = g.At(x, y);
          HiResPixel &p = At(x, y);
          int64_t s = 0;
          int j = 0;
          for (int c = 0; c <= lastChannel; ++c) {
            const int32_t v = dRGB16Word(q, c);
            p[c] = I(U(p[c]) + U(v));
            const int32_t dv = v - (reference ? dRGB16Word(ref.At(x, y), c) : 0);
            s += dv;
            if (dv > static_cast<int64_t>(limit[c]))
              ++j;
          }
          const bool keep = maxLimit > 65279 ? s <= A : (j <= lastChannel && s <= A);
          if (keep) {
            p.w += 1;
          } else {
            for (int c = 0; c <= lastChannel; ++c)
              p[c] = I(U(p[c]) - dRGB16Word(q, c));
          }
        }
      });
    }
    ++frames;
    return nullptr;
  }
  const bool first = !pixels;
  if (first) {
    AllocatePlain(static_cast<uint32_t>(g.width), static_cast<uint32_t>(g.height));
    ClearFresh();
  } else if (g.width != width || g.height != height) {
    return kSizeText;
  }
#if defined(__SSE2__)
  // Without cut-outs every sample is kept; the first frame adds to the zeroed sum.
  if (lastChannel == 2 && AddsThreeColours(g, nullptr)) {
    AddThreeColours<false>(*this, g, g, ThreeColourRule(limit, true, INT64_MAX));
    ++frames;
    return nullptr;
  }
#endif
  if (first) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        HiResPixel &p = At(x, y);
        for (int c = 0; c <= lastChannel; ++c)
          p[c] = dRGB16Word(g.At(x, y), c);
        p.w = 1;
      }
    frames = 1;
    return nullptr;
  }
  WalkTiles(width, height, [&](int32_t y, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) {
      HiResPixel &p = At(x, y);
      for (int c = 0; c <= lastChannel; ++c)
        p[c] = I(U(p[c]) + dRGB16Word(g.At(x, y), c));
      p.w += 1;
    }
  });
  ++frames;
  return nullptr;
}

const char *WorkImage::AddArrayForMaster(Arry *image) {
  if (limitMode != 0 || pixels) {
    ImageFileIter it(image);
    return AddForMaster(it);
  }
  if (!image || image->Rank() != 2)
    return nullptr;
  PixelGrid g;
  g.Init(image);
  AllocatePlain(static_cast<uint32_t>(g.width), static_cast<uint32_t>(g.height));
  ClearFresh();
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      HiResPixel &p = At(x, y);
      for (int c = 0; c <= lastChannel; ++c)
        p[c] = dRGB16Word(g.At(x, y), c);
      p.w = 1;
    }
  frames = 1;
  return nullptr;
}

double WorkImage::MixToRGB16(Arry *out, double V) {
  if (!pixels || !out)
    return 0;
  if (V != 0 && SameSize(out)) {
    const double D = frames + V;
    if (D == 0)
      return 0;
    PixelGrid g;
    g.Init(out);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        char *q = g.At(x, y);
        const HiResPixel &p = At(x, y);
        uint16_t o[3];
        for (int c = 0; c < 3; ++c) {
          const int src = lastChannel == 0 ? 0 : c;
          const double r = std::trunc((U(p[src]) + dRGB16Word(q, c) * V) / D);
          o[c] = r <= 0 ? 0 : r >= 65535 ? 65535 : static_cast<uint16_t>(r);
        }
        dRGB16::Make(o[0], o[1], o[2], dRGB16PlainTag).Store(q);
      }
    return D;
  }
  SizeRGB16Image(*out, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  PixelGrid g;
  g.Init(out);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const HiResPixel &p = At(x, y);
      uint16_t o[4] = {0, 0, 0, 0};
      if (normalised) {
        for (int c = 0; c < 3; ++c)
          o[c] = HiResTo16(p[lastChannel == 0 ? 0 : c]);
        o[3] = lastChannel == 0 ? HiResTo16(p.w) : dRGB16PlainTag;
      } else if (p.w != 0) {
        for (int c = 0; c < 3; ++c)
          o[c] = HiResTo16(I(U(p[lastChannel == 0 ? 0 : c]) / U(p.w)));
        o[3] = HiResTo16(p.w);
      }
      dRGB16::Make(o[0], o[1], o[2], o[3]).Store(g.At(x, y));
    }
  return frames;
}

const char *WorkImage::SubtractDark(Arr2DIter &dark, int n) {
  if (n == 0)
    return nullptr;
  Arr2DIter d = dark;
  d.Rewind();
  if (!pixels || d.cursor[0].count != U(width) || d.cursor[1].count != U(height) ||
      (lastChannel > 0 && std::abs(d.cursor[0].step) < 8 && std::abs(d.cursor[1].step) < 8))
    return kDarkDepthText;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const char *q = d.address + x * d.cursor[0].step + y * d.cursor[1].step;
      HiResPixel &p = At(x, y);
      for (int c = lastChannel; c >= 0; --c) {
        int64_t b = int64_t{U(p[c])} - int64_t{n} * dRGB16Word(q, c);
        if (b <= 0) {
          p.w = 0;
          b = 0;
        }
        p[c] = I(static_cast<uint32_t>(b));
      }
    }
  return nullptr;
}

void WorkImage::BayerChannelMeans(double out[4], int pattern) const {
  MeanSum cell[4];
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      cell[2 * (y & 1) + (x & 1)].Add(U(At(x, y).r));
  double m[4];
  for (int k = 0; k < 4; ++k)
    m[k] = cell[k].Mean();
  if (pattern < 0) {
    std::copy(m, m + 4, out);
    return;
  }
  const int px = pattern & 1, py = (pattern >> 1) & 1;
  const bool same = px == py;
  out[1] = same ? (m[0] + m[3]) / 2 : (m[1] + m[2]) / 2;
  // Non-green cells: channel 0 on rows whose y + phase y is odd.
  const int a = same ? 1 : 0,
            b = same ? 2 : 3; // cells (x odd, y even) / (x even, y odd) or the others
  const int rowA = a >> 1;
  if (((rowA + py) & 1) == 1) {
    out[0] = m[a];
    out[2] = m[b];
  } else {
    out[0] = m[b];
    out[2] = m[a];
  }
}

void WorkImage::ChannelMeans(double out[4], int pattern) const {
  if (pattern >= 0) {
    BayerChannelMeans(out, pattern);
    return;
  }
  MeanSum s[3];
  const size_t n = PixelCount();
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      s[c].Add(U(pixels[i][c]));
  for (int c = 0; c < 3; ++c)
    out[c] = s[c].Mean();
}

void WorkImage::ScaleChannel(int channel, double f) {
  if (channel < 0 || channel > 3)
    return;
  const size_t n = PixelCount();
  for (size_t i = 0; i < n; ++i)
    pixels[i][channel] = I(SatMul(U(pixels[i][channel]), f));
}

void WorkImage::ScaleBayerCells(const double f[4]) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double k = f[2 * (y & 1) + (x & 1)];
      if (k != 1.0)
        At(x, y).r = I(SatMul(U(At(x, y).r), k));
    }
}

void WorkImage::FilterChannels(int bits, int windowW, int windowH, bool median, int count) {
  DivideByCount();
  if (!pixels)
    return;
  Arr2DIter it;
  PixelIter(it, true);
  for (int c = 0; c < 3; ++c) {
    if (!(bits & (1 << c)))
      continue;
    const int offset = c * 4;
    if (median) {
      MedianFilter32 f(it, windowW, windowH, offset);
      f.Run(count);
    } else {
      MeanFilter32 f(it, windowW, windowH, offset);
      f.Run();
    }
  }
}

void WorkImage::SetWeightsFrom(const Arry *image16) {
  if (!SameSize(image16))
    return;
  PixelGrid g;
  g.Init(image16);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      At(x, y).w = dRGB16Word(g.At(x, y), 3);
}

// ---- pixel lists ------------------------------------------------------------------------------

void WorkImage::ListCompare(PixelEntryBuffer &list, const uint32_t lim[3], int pattern,
                            uint32_t bits, bool clearWeight, bool above) {
  auto hit = [above](uint32_t v, uint32_t l) { return above ? v > l : v < l; };
  if (pattern < 0) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        HiResPixel &p = At(x, y);
        uint16_t found = 0;
        for (int c = 0; c <= lastChannel; ++c)
          if ((bits & (1u << c)) && hit(U(p[c]), lim[c]))
            found |= static_cast<uint16_t>(1u << c);
        if (found) {
          list.Append(x, y, found);
          if (clearWeight)
            p.w = 0;
        }
      }
    return;
  }
  const int px = pattern & 1, py = (pattern >> 1) & 1;
  for (int cell = 0; cell < 4; ++cell) {
    const int cxp = cell & 1, cyp = cell >> 1;
    int ch = ((cyp + py) & 1) == ((cxp + px) & 1) ? 1 : ((cyp + py) & 1) ? 0 : 2;
    if (!(bits & (1u << ch)))
      continue;
    for (int32_t y = cyp; y < height; y += 2)
      for (int32_t x = cxp; x < width; x += 2) {
        HiResPixel &p = At(x, y);
        if (hit(U(p.r), lim[ch])) {
          list.Append(x, y, 1);
          if (clearWeight)
            p.w = 0;
        }
      }
  }
}

void WorkImage::ListBelow(PixelEntryBuffer &list, const uint32_t lim[3], int pattern, uint32_t bits,
                          bool clearWeight) {
  ListCompare(list, lim, pattern, bits, clearWeight, false);
}

void WorkImage::ListAbove(PixelEntryBuffer &list, const uint32_t lim[3], int pattern, uint32_t bits,
                          bool clearWeight) {
  ListCompare(list, lim, pattern, bits, clearWeight, true);
}

int WorkImage::ListLowCount(PixelEntryBuffer &list, uint32_t minCount) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (U(At(x, y).w) < minCount)
        list.Append(x, y, 7);
  return static_cast<int>(list.Count());
}

uint32_t WorkImage::RestoreRejected(uint32_t maxCount) {
  uint32_t n = 0;
  const size_t count = PixelCount();
  for (size_t i = 0; i < count; ++i) {
    HiResPixel &p = pixels[i];
    if (U(p.w) <= maxCount) {
      p.r = I(U(p.r) + U(p.g));
      p.w = I(U(p.w) + U(p.b));
      p.g = p.b = 0;
      ++n;
    }
  }
  return n;
}

uint32_t WorkImage::SetFixedLevel(uint32_t maxCount, uint32_t level) {
  uint32_t n = 0;
  const size_t count = PixelCount();
  const int32_t v = static_cast<int32_t>(level & 0xFFFF);
  for (size_t i = 0; i < count; ++i) {
    HiResPixel &p = pixels[i];
    if (U(p.w) <= maxCount) {
      p.w = 1;
      p.r = v;
      if (lastChannel > 0)
        p.g = p.b = v;
      ++n;
    }
  }
  return n;
}
