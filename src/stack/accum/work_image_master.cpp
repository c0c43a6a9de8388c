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

#if defined(__x86_64__) && defined(__GNUC__)
// This only says the compiler can build the AVX2 code. Whether the processor can run it is asked
// at run time in AddsThreeColours, so a build with 1 still needs the portable loops.
#define ORV_MASTER_AVX2 1
#include <immintrin.h>
#else
#define ORV_MASTER_AVX2 0
#endif

namespace {

// Error texts handed back as plain pointers to literals, so a caller has nothing to free. A null
// pointer in their place means no error.
constexpr const char *kSizeText = "Bildgröße passt nicht!";
constexpr const char *kDarkSizeText = "Die Dunkelbildgröße passt nicht zur Bildgröße!";
constexpr const char *kDarkBayerText = "Die Dunkelbildgröße passt nicht zur Bildgröße!\n(Achtung: "
                                       "Darks werden nicht vorab Bayer-dekodiert!)";
constexpr const char *kDarkDepthText = "Dunkelbildgröße oder Farbtiefe passt nicht!";

inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
inline int32_t I(uint32_t v) { return static_cast<int32_t>(v); }
// Scales with the fraction cut off and the result held within 32 bits: 3 * 0.5 gives 1, a product
// past the top gives 0xFFFFFFFF. A negative or NaN product fails both comparisons and gives 0, so
// the cast never sees a value it cannot represent.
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
  // Includes the part not yet flushed, so it may be called at any point without a closing step. No
  // values give 0 rather than a division by zero.
  double Mean() const { return n ? (total + part) / n : 0.0; }
};

#if ORV_MASTER_AVX2
// The three-colour adding, two pixels at a time in the halves of a 256-bit register: 32-bit lanes
// r, g, b and the fourth word. A sample v with the dark d is kept when the colours of v - d sum to
// at most meanLimit and not all three exceed their limits; a kept sample adds v and a weight of 1.
// Colour limits count only when none is above 65279, and sums lie within +-196605, so 32-bit
// lanes decide as the 64-bit rule does.
struct ThreeColourRule {
  int32_t limit[3];
  int32_t meanLimit;

  ThreeColourRule(const uint32_t lim[3], bool meanOnly, int64_t sumLimit) {
    // With meanOnly no colour can exceed INT32_MAX, so the colour test never drops a sample and
    // only the sum decides. The cast loses nothing otherwise, as the limits are then at most
    // 65279.
    for (int c = 0; c < 3; ++c)
      limit[c] = meanOnly ? INT32_MAX : static_cast<int32_t>(lim[c]);
    // Clamping cannot change a decision, because the sums compared with it are far inside the
    // 32-bit range. INT64_MAX becomes INT32_MAX, which no sum exceeds: that is how a caller
    // switches the sum test off.
    meanLimit = static_cast<int32_t>(std::clamp<int64_t>(sumLimit, INT32_MIN, INT32_MAX));
  }
};

// Allows AVX2 instructions in single functions while the rest of the file keeps the build's base
// instruction set. Such functions may run only after AddsThreeColours has returned true.
#define ORV_AVX2 __attribute__((target("avx2")))

struct ThreeColourLanes {
  __m256i limits, meanLimit;

  ORV_AVX2 explicit ThreeColourLanes(const ThreeColourRule &r) {
    // The fourth lane is always over: all four lanes over means all three colours.
    limits = _mm256_setr_epi32(r.limit[0], r.limit[1], r.limit[2], INT32_MIN, r.limit[0],
                               r.limit[1], r.limit[2], INT32_MIN);
    meanLimit = _mm256_set1_epi32(r.meanLimit);
  }

  // What two pixels add: v, d their frame and dark words widened to 32 bits.
  ORV_AVX2 __m256i Kept(__m256i v, __m256i d) const {
    const __m256i colours = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m256i weight = _mm256_setr_epi32(0, 0, 0, 1, 0, 0, 0, 1);
    // The frame's fourth word is masked out. It must not enter the colour sum, and its lane is
    // needed free for the weight.
    v = _mm256_and_si256(v, colours);
    const __m256i e = _mm256_sub_epi32(v, _mm256_and_si256(d, colours));
    // The two shuffles AND each lane with its neighbour and then with the other pair, so every
    // lane of a pixel ends up set only if all four were. They work inside the 128-bit halves, so
    // the two pixels never mix.
    __m256i over = _mm256_cmpgt_epi32(e, limits);
    over = _mm256_and_si256(over, _mm256_shuffle_epi32(over, _MM_SHUFFLE(2, 3, 0, 1)));
    over = _mm256_and_si256(over, _mm256_shuffle_epi32(over, _MM_SHUFFLE(1, 0, 3, 2)));
    // The same two shuffles as an addition: each lane of a pixel then holds r + g + b, the fourth
    // lane adding 0. With limits of 100 each and meanLimit 250, differences of 120, 90, 30 are
    // kept: one colour is over, but not all three, and the sum is 240.
    __m256i sum = _mm256_add_epi32(e, _mm256_shuffle_epi32(e, _MM_SHUFFLE(2, 3, 0, 1)));
    sum = _mm256_add_epi32(sum, _mm256_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m256i drop = _mm256_or_si256(over, _mm256_cmpgt_epi32(sum, meanLimit));
    // The OR acts as an addition because v and weight never fill the same lane. A dropped pixel
    // becomes four zeros, so the caller can add the result without a branch. What is added is v
    // itself; the dark only takes part in the decision.
    return _mm256_andnot_si256(drop, _mm256_or_si256(v, weight));
  }
};

ORV_AVX2 inline __m128i Load8(const char *p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
}
ORV_AVX2 inline __m128i Load16(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Two pixels anywhere: frame words at q0, q1 (dark at d0, d1) into p0 and p1; p1 null for one.
template <bool Dark>
ORV_AVX2 void AddPixelPair(const ThreeColourLanes &lanes, const char *q0, const char *q1,
                           const char *d0, const char *d1, HiResPixel *p0, HiResPixel *p1) {
  // Both frame pointers are read even when p1 is null, so q1 must point to a readable pixel then
  // too. The dark pointers are touched only when Dark is set.
  const __m256i v = _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(Load8(q0), Load8(q1)));
  const __m256i d = Dark ? _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(Load8(d0), Load8(d1)))
                         : _mm256_setzero_si256();
  const __m256i add = lanes.Kept(v, d);
  __m128i *a = reinterpret_cast<__m128i *>(p0);
  _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), _mm256_castsi256_si128(add)));
  if (p1) {
    __m128i *b = reinterpret_cast<__m128i *>(p1);
    _mm_storeu_si128(b, _mm_add_epi32(_mm_loadu_si128(b), _mm256_extracti128_si256(add, 1)));
  }
}

// One tile of a frame (and dark) with contiguous columns, in blocks of 2 x 2 pixels: one 16-byte
// load gives a column's two rows, and each working row takes two neighbours at once. The tile's
// rows lie far apart in the working image and its columns far apart in the frame, too many
// streams for the hardware to follow: the next tile is fetched ahead while this one is added.
template <bool Dark>
ORV_AVX2 void AddThreeColourTile(HiResPixel *sum, int32_t width, const PixelGrid &g,
                                 const PixelGrid &dark, const ThreeColourRule &rule, int32_t j0,
                                 int32_t j1, int32_t i0, int32_t i1) {
  const ThreeColourLanes lanes(rule);
  // The columns of the tile to the right, as wide as this one but cut at the image edge. At the
  // right edge the range is empty and nothing is fetched ahead.
  const int32_t n0 = i1, n1 = std::min(width, i1 + (i1 - i0));
  const int64_t columnBytes = int64_t{j1 - j0} * 8;
  int32_t y = j0;
  for (; y + 1 < j1; y += 2) {
    HiResPixel *o0 = sum + int64_t{y} * width, *o1 = o0 + width;
    // A working pixel takes 16 bytes, so every fourth one starts the next 64 bytes.
    for (int32_t x = n0; x < n1; x += 4) {
      __builtin_prefetch(o0 + x, 1, 2);
      __builtin_prefetch(o1 + x, 1, 2);
    }
    // Each pair of rows fetches two columns of the next tile over their full height, which spreads
    // the fetching over the work on this tile. The first row pair takes n0 and n0 + 1, the second
    // n0 + 2 and n0 + 3, until n1.
    for (int32_t x = n0 + (y - j0); x < std::min(n1, n0 + (y - j0) + 2); ++x)
      for (int64_t k = 0; k < columnBytes; k += 64) {
        __builtin_prefetch(g.At(x, j0) + k, 0, 2);
        if constexpr (Dark)
          __builtin_prefetch(dark.At(x, j0) + k, 0, 2);
      }
    const char *q = g.At(i0, y);
    const char *e = Dark ? dark.At(i0, y) : nullptr;
    int32_t x = i0;
    for (; x + 1 < i1; x += 2, q += 2 * g.s0) {
      // Each load covers the pixels (x, y) and (x, y + 1), which holds only because rows are 8
      // bytes apart in a column. The low halves of a and b together form row y, the high halves
      // row y + 1.
      const __m128i a = Load16(q), b = Load16(q + g.s0);
      __m256i da = _mm256_setzero_si256(), db = da;
      if constexpr (Dark) {
        const __m128i c = Load16(e), f = Load16(e + dark.s0);
        da = _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(c, f));
        db = _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(c, f));
        e += 2 * dark.s0;
      }
      __m256i *p0 = reinterpret_cast<__m256i *>(o0 + x), *p1 = reinterpret_cast<__m256i *>(o1 + x);
      const __m256i add0 = lanes.Kept(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(a, b)), da);
      const __m256i add1 = lanes.Kept(_mm256_cvtepu16_epi32(_mm_unpackhi_epi64(a, b)), db);
      _mm256_storeu_si256(p0, _mm256_add_epi32(_mm256_loadu_si256(p0), add0));
      _mm256_storeu_si256(p1, _mm256_add_epi32(_mm256_loadu_si256(p1), add1));
    }
    // An odd column is left over: its two rows go through the pair function, one to each working
    // row.
    if (x < i1)
      AddPixelPair<Dark>(lanes, g.At(x, y), g.At(x, y + 1), Dark ? dark.At(x, y) : nullptr,
                         Dark ? dark.At(x, y + 1) : nullptr, o0 + x, o1 + x);
  }
  // An odd row is left over. It must not use the block loop, whose 16-byte loads would read a row
  // past the tile.
  if (y < j1) {
    HiResPixel *o = sum + int64_t{y} * width;
    for (int32_t x = i0; x < i1; x += 2) {
      // For a single last pixel x1 repeats x, which keeps the second load on a valid address, and
      // the null target prevents adding that pixel twice.
      const int32_t x1 = x + 1 < i1 ? x + 1 : x;
      AddPixelPair<Dark>(lanes, g.At(x, y), g.At(x1, y), Dark ? dark.At(x, y) : nullptr,
                         Dark ? dark.At(x1, y) : nullptr, o + x, x1 != x ? o + x1 : nullptr);
    }
  }
}

// The template argument settles at compile time whether a dark is read. Without one, the dark grid
// passed in is never looked at, so any grid will do.
template <bool Dark>
void AddThreeColours(WorkImage &wi, const PixelGrid &g, const PixelGrid &dark,
                     const ThreeColourRule &rule) {
  const int32_t width = wi.Width();
  HiResPixel *const sum = wi.Pixels();
  WalkTileBlocks(width, wi.Height(), [&](int32_t j0, int32_t j1, int32_t i0, int32_t i1) {
    AddThreeColourTile<Dark>(sum, width, g, dark, rule, j0, j1, i0, i1);
  });
}

// Whether the loop above takes the frame: the processor has the instructions, and frame and dark
// have contiguous columns. Otherwise the portable loops below add it, with the same result.
bool AddsThreeColours(const PixelGrid &g, const PixelGrid *dark) {
  // A static, so the processor is asked only once.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && g.s1 == 8 && (!dark || dark->s1 == 8);
}
#endif

} // namespace

// Returns null on success and a text otherwise; frames rises only when a frame has been added. A
// limitMode of 0 adds every sample. A negative one on a single channel holds a Bayer pattern and
// sorts samples into two sums; otherwise it is the highest mean a sample may have and still be
// kept.
const char *WorkImage::AddForMaster(ImageFileIter &frame) {
  Arry *img = FramePixels(frame);
  if (!img)
    return kTooLittleMemoryText;
  PixelGrid g;
  g.Init(img);
  // The loops below run in parallel and know three channels: widened before them.
  Pixels();
  if (limitMode != 0) {
    if (!HasSums()) {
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
      // The complement makes room for pattern 0, since a limitMode of 0 already means no cut-outs:
      // -1 stands for pattern 0, -2 for 1, -4 for 3. Bit 0 is the x phase, bit 1 the y phase.
      const int complement = ~limitMode;
      const int px = complement & 1, py = (complement >> 1) & 1;
      WalkTiles(width, height, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) {
          const int32_t v = dRGB16Word(g.At(x, y), 0);
          const int32_t d = reference ? dRGB16Word(ref.At(x, y), 0) : 0;
          // Equal parities after the phase shift give channel 1; the others are 0 on odd and 2 on
          // even shifted rows. With limitMode -2 (px 1, py 0), pixel (0, 0) uses limit[2] and
          // pixel (1, 0) limit[1].
          const int index = ((y + py) & 1) == ((x + px) & 1) ? 1 : ((y + py) & 1) ? 0 : 2;
          HiResPixel &p = At(x, y);
          // The dark-corrected value decides, but the raw value is stored. Samples above the limit
          // go to g with their count in b, the rest to r with their count in w. Nothing is lost,
          // and RestoreRejected can merge the two later.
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
      // Comparing the channel sum with channels * limitMode tests the mean without a division. For
      // three channels and a limitMode of 1000, a sum of 3000 is kept and 3001 dropped, where an
      // integer mean would pass both.
      const int64_t A = int64_t{lastChannel + 1} * limitMode;
      uint32_t maxLimit = 0;
      for (int c = 0; c <= lastChannel; ++c)
        maxLimit = std::max(maxLimit, limit[c]);
      if (lastChannel == 2) {
        // One limit above 65279 is enough to switch off the colour test for all channels; the sum
        // test stays.
        const bool meanOnly = maxLimit > 65279;
#if ORV_MASTER_AVX2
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
            // Adds first and takes the sample back below if it fails, which saves a second pass
            // for the kept ones. Modulo 2^32 the subtraction restores the old sum exactly, even if
            // the addition wrapped.
            p[c] = I(U(p[c]) + U(v));
            const int32_t dv = v - (reference ? dRGB16Word(ref.At(x, y), c) : 0);
            s += dv;
            if (dv > static_cast<int64_t>(limit[c]))
              ++j;
          }
          // With the colour test active, a sample is dropped when every channel is over its limit.
          // For a single channel that means one exceeded limit is enough.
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
  const bool first = !HasSums();
  if (first) {
    AllocatePlain(static_cast<uint32_t>(g.width), static_cast<uint32_t>(g.height));
    ClearFresh();
  } else if (g.width != width || g.height != height) {
    return kSizeText;
  }
#if ORV_MASTER_AVX2
  // Without cut-outs every sample is kept; the first frame adds to the zeroed sum.
  if (lastChannel == 2 && AddsThreeColours(g, nullptr)) {
    // meanOnly and the largest sum limit disable both tests, so limit has no effect here. The
    // second g only fills the dark parameter.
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

// Only the very first image of a sum without cut-outs is stored directly here; all others take the
// path through AddForMaster, so its size checks and limits apply to them. A null image or one that
// is not of rank 2 returns null without creating a sum.
const char *WorkImage::AddArrayForMaster(Arry *image) {
  if (limitMode != 0 || HasSums()) {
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

// Returns the number of frames the stored image stands for, or 0 when nothing was written. With V
// set and the sizes equal, the present content of out counts as a mean of V frames; otherwise out
// is sized to the sum and overwritten.
double WorkImage::MixToRGB16(Arry *out, double V) {
  if (!HasSums() || !out)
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
          // A running mean: the sum plus the old value times V, over all frames. A sum of 3300
          // from 3 frames and an old value of 1000 with V = 1 give 4300 / 4 = 1075.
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
        // A single channel leaves the fourth word free for the weight; three-channel pixels get
        // the plain tag.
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

// The sum holds many frames, so the dark is taken n times, scaled by share. Returns a text if the
// sizes do not match, with the sum untouched.
const char *WorkImage::SubtractDark(Arr2DIter &dark, int n, double share) {
  if (n == 0)
    return nullptr;
  Arr2DIter d = dark;
  d.Rewind();
  if (!HasSums() || d.cursor[0].count != U(width) || d.cursor[1].count != U(height) ||
      (lastChannel > 0 && std::abs(d.cursor[0].step) < 8 && std::abs(d.cursor[1].step) < 8))
    return kDarkDepthText;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const char *q = d.address + x * d.cursor[0].step + y * d.cursor[1].step;
      HiResPixel &p = At(x, y);
      for (int c = lastChannel; c >= 0; --c) {
        // A share of exactly 1 stays in integers. Otherwise the whole product is rounded once, not
        // per frame: n = 10, share 0.25 and a dark of 101 give 252.5, rounded to 253.
        const int64_t d = share == 1.0 ? int64_t{n} * dRGB16Word(q, c)
                                       : std::llround(n * share * dRGB16Word(q, c));
        int64_t b = int64_t{U(p[c])} - d;
        // Stops at 0 instead of wrapping to a huge unsigned value. One channel reaching 0 clears
        // the weight of the whole pixel, and MixToRGB16 then stores zeros for it unless the sum is
        // normalised.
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
  // A negative pattern returns the four cell means as they are, in the order that ScaleBayerCells
  // expects its factors. Otherwise only out[0] to out[2] are written.
  if (pattern < 0) {
    std::copy(m, m + 4, out);
    return;
  }
  const int px = pattern & 1, py = (pattern >> 1) & 1;
  const bool same = px == py;
  // Channel 1 fills two cells: the diagonal 0 and 3 when the phases are equal, 1 and 2 when they
  // differ.
  out[1] = same ? (m[0] + m[3]) / 2 : (m[1] + m[2]) / 2;
  // Non-green cells: channel 0 on rows whose y + phase y is odd.
  const int a = same ? 1 : 0,
            b = same ? 2 : 3; // cells (x odd, y even) / (x even, y odd) or the others
  const int rowA = a >> 1;
  // Must agree with the index rule in AddForMaster. For pattern 0 the remaining cells are 1 (row
  // 0) and 2 (row 1); row 0 is even, so out[0] comes from cell 2 and out[2] from cell 1.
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
  const HiResPixel *const pixels = Pixels();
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
  HiResPixel *const pixels = Pixels();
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
  // The sums are divided first so that the filters compare means; pixels with different counts
  // would otherwise differ for that reason alone.
  DivideByCount();
  if (!HasSums())
    return;
  Pixels(); // the filters walk three channels
  Arr2DIter it;
  PixelIter(it, true);
  for (int c = 0; c < 3; ++c) {
    if (!(bits & (1 << c)))
      continue;
    // Byte offset of the channel within a pixel of 32-bit words. Each selected channel is filtered
    // on its own.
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
  // Both comparisons are strict: a value equal to its limit is never listed.
  auto hit = [above](uint32_t v, uint32_t l) { return above ? v > l : v < l; };
  if (pattern < 0) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        HiResPixel &p = At(x, y);
        // One entry per pixel carries all its hits as a bit mask: channels 0 and 2 together give
        // 5.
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
  // The cells are walked one after another, so entries arrive grouped by cell and not in row order
  // for the whole image.
  for (int cell = 0; cell < 4; ++cell) {
    const int cxp = cell & 1, cyp = cell >> 1;
    // The same parity rule as in AddForMaster, worked out once per cell. For pattern 0, cell 1 (x
    // odd, y even) is channel 2.
    int ch = ((cyp + py) & 1) == ((cxp + px) & 1) ? 1 : ((cyp + py) & 1) ? 0 : 2;
    if (!(bits & (1u << ch)))
      continue;
    for (int32_t y = cyp; y < height; y += 2)
      for (int32_t x = cxp; x < width; x += 2) {
        HiResPixel &p = At(x, y);
        if (hit(U(p.r), lim[ch])) {
          // The mask is 1 whatever colour the cell has, because a Bayer image holds its value in
          // the first channel alone.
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

// Lists with mask 7, all three channels. The result is the length of the whole list, so entries
// already in it are counted too.
int WorkImage::ListLowCount(PixelEntryBuffer &list, uint32_t minCount) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (U(At(x, y).w) < minCount)
        list.Append(x, y, 7);
  return static_cast<int>(list.Count());
}

// Undoes the split made by the single-channel cut-outs: where at most maxCount samples were kept,
// the rejected ones are added back. With maxCount 0, a pixel with r 0, w 0, g 9000, b 3 becomes r
// 9000, w 3. It must not run on three-channel sums, where g and b are colours.
uint32_t WorkImage::RestoreRejected(uint32_t maxCount) {
  uint32_t n = 0;
  const size_t count = PixelCount();
  HiResPixel *const pixels = Pixels();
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
  HiResPixel *const pixels = Pixels();
  for (size_t i = 0; i < count; ++i) {
    HiResPixel &p = pixels[i];
    if (U(p.w) <= maxCount) {
      // A weight of 1 makes the later division by the count return the level itself.
      p.w = 1;
      p.r = v;
      if (lastChannel > 0)
        p.g = p.b = v;
      ++n;
    }
  }
  return n;
}
