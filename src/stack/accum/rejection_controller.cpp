#include "stack/accum/rejection_controller.h"

#include "stack/accum/parallel_rows.h"
#include "stack/accum/work_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__x86_64__) && defined(__GNUC__)
#define ORV_RULES_AVX2 1
#include <immintrin.h>
#else
#define ORV_RULES_AVX2 0
#endif

namespace {

inline float AsFloat(int32_t v) { return std::bit_cast<float>(v); }
inline int32_t FromFloat(float f) { return std::bit_cast<int32_t>(f); }

inline uint16_t Clamp16(double v) {
  return v <= 0 ? 0 : v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
}

} // namespace

const std::array<double, RejectionController::kPairTableSize> RejectionController::kInvPairProduct =
    [] {
      std::array<double, kPairTableSize> t{};
      for (uint32_t n = 1; n < kPairTableSize; ++n)
        t[n] = 1.0 / (double(n) * (n + 1.0));
      return t;
    }();

void RejectionController::Attach(int newMode, WorkImage *wi, bool withMap) {
  workImage = wi;
  pass = 0;
  wi->PixelIter(refCursor, true);
  // Plain frames may all be grey: the sums start with one channel, and the first frame that is
  // not grey widens them.
  if (!wi->HasClip())
    wi->AllocateClipBuffer(static_cast<uint32_t>(wi->Width()), static_cast<uint32_t>(wi->Height()),
                           (wi->decoder.mode & RdPlainRGB) != 0);
  wi->ClipIter(accCursor, true);
  wi->clipping = 1;
  mode = newMode;
  rules = mode == 2 ? RulesSigmaStats : RulesNone;
  limitFactor = 0;
  std::fill(std::begin(blindShare), std::end(blindShare), 0.0f);
  mapBase = nullptr;
  map = Arry();
  if (withMap) {
    SizeRGB16Image(map, static_cast<uint32_t>(wi->Width()), static_cast<uint32_t>(wi->Height()));
    mapCursor.Init(&map);
    std::memset(mapCursor.address, 0, size_t(wi->PixelCount()) * 8);
    mapBase = mapCursor.address;
    mapStep0 = mapCursor.cursor[0].step;
    mapStep1 = mapCursor.cursor[1].step;
    mapWidth = wi->Width();
  }
}

void RejectionController::SetDeviationLimits(float high, float low) {
  factor = high + 1;
  ratio = (low + 1) / (high + 1);
}

const char *RejectionController::SetReference(const Arry *mean16) {
  if (!workImage || !workImage->SameSize(mean16))
    return "Das Referenz-Bild hat nicht die passende Größe!";
  double f[3] = {1, 1, 1};
  if (!workImage->decoder.ChannelFactors(1.0, f))
    f[0] = f[1] = f[2] = 1.0;
  double inv[3];
  for (int c = 0; c < 3; ++c)
    inv[c] = f[c] == 0 ? 1.0 : 1.0 / f[c];
  Arr2DIter it;
  it.Init(mean16);
  WorkImage &wi = *workImage;
  const auto value = [&](int32_t x, int32_t y, int c) {
    const char *p = it.address + x * it.cursor[0].step + y * it.cursor[1].step;
    const double v = std::min(dRGB16Word(p, c) * inv[c], 4294967295.0);
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  };
  // Grey sums take a grey mean as it is; a tinted one widens them first.
  bool grey = true;
  if (wi.GreySums()) {
    for (int32_t y = 0; y < wi.Height() && grey; ++y)
      for (int32_t x = 0; x < wi.Width() && grey; ++x)
        grey = value(x, y, 0) == value(x, y, 1) && value(x, y, 0) == value(x, y, 2);
    if (!grey) {
      wi.WidenClip();
      wi.WidenSums();
    }
  }
  wi.WithSums([&](const auto sums) {
    for (int32_t y = 0; y < wi.Height(); ++y)
      for (int32_t x = 0; x < wi.Width(); ++x) {
        const size_t i = size_t(y) * wi.Width() + x;
        auto &&r = sums.Load(i);
        for (int c = 0; c < 3; ++c)
          r[c] = value(x, y, c);
        r.w = dRGB16Word(it.address + x * it.cursor[0].step + y * it.cursor[1].step, 3);
        grey = grey && r.r == r.g && r.r == r.b;
        sums.Store(i, r);
      }
  });
  // Grey sums judge all three channels by one reference.
  if (!grey)
    wi.WidenClip();
  limitFactor = 0;
  return nullptr;
}

namespace {

// The mean whose limit trunc(mean x f) is limit (the smallest one when several give it).
int32_t MeanOfLimit(int32_t limit, float f) {
  const auto limitOf = [f](int64_t m) { return static_cast<int32_t>(static_cast<float>(m) * f); };
  const int64_t guess = static_cast<int64_t>(std::floor(limit / static_cast<double>(f)));
  for (int64_t m = guess - 1; m <= guess + 1; ++m)
    if (limitOf(m) == limit)
      return static_cast<int32_t>(m);
  return static_cast<int32_t>(guess);
}

} // namespace

void RejectionController::StartNextPass() {
  if (pass < 0 || !workImage)
    return;
  ++pass;
  WorkImage &wi = *workImage;
  const int64_t n = static_cast<int64_t>(wi.PixelCount());
  // Pixels are independent: the loops may run in parallel.
  if (mode == 2) {
    wi.WithClipAndSums([&](const auto sums, const auto refs) {
      ORV_PARALLEL_ROWS
      for (int64_t i = 0; i < n; ++i) {
        auto &&r = refs.Load(i);
        const HiResChannelSum &a = sums.Load(i);
        for (int c = 0; c < 3; ++c)
          r[c] = static_cast<int32_t>(AsFloat(r[c]) * factor) + a.sum[c];
        refs.Store(i, r);
      }
    });
    rules = RulesUpper;
  } else {
    // After a skipped pass the references still hold the last limits: they go back to the
    // means first, so that limits never compound.
    const float f = limitFactor;
    wi.WithSums([&](const auto refs) {
      ORV_PARALLEL_ROWS
      for (int64_t i = 0; i < n; ++i) {
        auto &&p = refs.Load(i);
        for (int c = 0; c < 3; ++c) {
          int32_t &r = p[c];
          if (f > 0)
            r = MeanOfLimit(r, f);
          r = static_cast<int32_t>(static_cast<float>(r) * factor);
        }
        refs.Store(i, p);
      }
    });
    rules = (mode == 0 && ratio > 0) ? RulesBothSides : RulesUpper;
    limitFactor = factor;
  }
  wi.Clear(true);
}

uint32_t RejectionController::FinishPass() {
  if (!workImage || !workImage->HasClip())
    return 0;
  WorkImage &wi = *workImage;
  const int64_t n = static_cast<int64_t>(wi.PixelCount());
  if (mode != 2) {
    limitFactor = 0;
    const bool first = pass == 0;
    return wi.WithClipAndSums([&](const auto sums, const auto refs) {
      uint32_t empty = 0;
      ORV_PARALLEL_ROWS_SUM(empty)
      for (int64_t i = 0; i < n; ++i) {
        auto &&r = refs.Load(i);
        auto &&a = sums.Load(i);
        for (int c = 0; c < 3; ++c) {
          if (a.weight[c] != 0) {
            const int32_t mean = static_cast<int32_t>(a.sum[c] * 256.0 / a.weight[c]);
            r[c] = mean;
            a.sum[c] = mean;
          } else if (first) {
            ++empty;
          } else {
            a.sum[c] = r[c];
            a.weight[c] = 256;
          }
        }
        r.w = static_cast<int32_t>((uint64_t{a.weight[0]} + a.weight[1] + a.weight[2] + 384) / 768);
        refs.Store(i, r);
        sums.Store(i, a);
      }
      return empty;
    });
  }
  if (pass != 0)
    return 0;
  // A lone outlier among m equal-weight values lies sqrt(m - 1) sigmas above their mean: with
  // m - 1 <= k^2 the clip cannot take it out (m counted in frames of weight 256).
  const double k2 = static_cast<double>(factor) * factor;
  int64_t covered[3] = {0, 0, 0}, blind[3] = {0, 0, 0};
  wi.WithClip([&](const auto sums) {
    for (int64_t i = 0; i < n; ++i) {
      const HiResChannelSum &a = sums.Load(i);
      for (int c = 0; c < 3; ++c)
        if (const uint32_t w = a.weight[c]) {
          ++covered[c];
          blind[c] += w / 256.0 - 1.0 <= k2;
        }
    }
  });
  for (int c = 0; c < 3; ++c)
    blindShare[c] = covered[c] ? static_cast<float>(double(blind[c]) / covered[c]) : 0.0f;
  return wi.WithClipAndSums([&](const auto sums, const auto refs) {
    uint32_t empty = 0;
    ORV_PARALLEL_ROWS_SUM(empty)
    for (int64_t i = 0; i < n; ++i) {
      auto &&r = refs.Load(i);
      auto &&a = sums.Load(i);
      const uint64_t before = uint64_t{a.weight[0]} + a.weight[1] + a.weight[2];
      for (int c = 0; c < 3; ++c) {
        if (a.weight[c] == 0) {
          ++empty;
          continue;
        }
        const double count = a.weight[c] / 256.0;
        const double mean = a.sum[c] / count;
        const double variance = std::max(0.0, static_cast<double>(AsFloat(r[c])) / count);
        r[c] = FromFloat(static_cast<float>(std::sqrt(variance)));
        a.sum[c] = static_cast<int32_t>(mean);
        a.weight[c] = 256;
      }
      r.w = static_cast<int32_t>((before + 384) / 768);
      refs.Store(i, r);
      sums.Store(i, a);
    }
    return empty;
  });
}

void RejectionController::ExportMean(Arry *out, uint16_t offset, double f) const {
  if (!workImage || !workImage->HasClip() || !out)
    return;
  const WorkImage &wi = *workImage;
  double g[3] = {f, f, f};
  if (!wi.decoder.ChannelFactors(f, g))
    g[0] = g[1] = g[2] = f;
  SizeRGB16Image(*out, static_cast<uint32_t>(wi.Width()), static_cast<uint32_t>(wi.Height()));
  Arr2DIter t;
  t.Init(out);
  const double b = wi.isSigned ? offset : 0;
  wi.WithClipAndSums([&](const auto sums, const auto refs) {
    for (int32_t y = 0; y < wi.Height(); ++y)
      for (int32_t x = 0; x < wi.Width(); ++x) {
        const size_t i = size_t(y) * wi.Width() + x;
        const HiResChannelSum &a = sums.Load(i);
        dRGB16 q;
        for (int c = 0; c < 3; ++c) {
          const double s = wi.isSigned ? static_cast<double>(a.sum[c])
                                       : static_cast<double>(static_cast<uint32_t>(a.sum[c]));
          q.w[c] = Clamp16(std::trunc(g[c] * s + b));
        }
        q.w[3] = HiResTo16(refs.Load(i).w);
        q.Store(t.address + x * t.cursor[0].step + y * t.cursor[1].step);
      }
  });
}

void RejectionController::ExportSigma(Arry *out, bool relative, double f) const {
  if (!workImage || !workImage->HasClip() || !out)
    return;
  const WorkImage &wi = *workImage;
  SizeRGB16Image(*out, static_cast<uint32_t>(wi.Width()), static_cast<uint32_t>(wi.Height()));
  Arr2DIter t;
  t.Init(out);
  wi.WithClipAndSums([&](const auto sums, const auto refs) {
    for (int32_t y = 0; y < wi.Height(); ++y)
      for (int32_t x = 0; x < wi.Width(); ++x) {
        const size_t i = size_t(y) * wi.Width() + x;
        const HiResChannelSum &a = sums.Load(i);
        const HiResPixel &r = refs.Load(i);
        dRGB16 q;
        for (int c = 0; c < 3; ++c) {
          double v = AsFloat(r[c]) * f;
          if (relative) {
            const int32_t mean = a.sum[c];
            v = mean == 0 ? 0 : v / mean;
          }
          q.w[c] = Clamp16(std::min(v, 65535.0));
        }
        q.w[3] = HiResTo16(r.w);
        q.Store(t.address + x * t.cursor[0].step + y * t.cursor[1].step);
      }
  });
}

uint32_t RejectionController::FindNoisy(PixelEntryBuffer &list, float x, bool relative, int maxMean,
                                        bool mark) {
  if (!workImage || !workImage->HasClip())
    return 0;
  WorkImage &wi = *workImage;
  uint32_t count = 0;
  wi.WithClipAndSums([&](const auto sums, const auto refs) {
    for (int32_t py = 0; py < wi.Height(); ++py)
      for (int32_t px = 0; px < wi.Width(); ++px) {
        const size_t i = size_t(py) * wi.Width() + px;
        auto &&a = sums.Load(i);
        const HiResPixel &r = refs.Load(i);
        uint16_t bits = 0;
        for (int c = 0; c < 3; ++c) {
          const float sigma = AsFloat(r[c]);
          const int32_t mean = a.sum[c];
          if (mean >= maxMean)
            continue;
          const bool noisy = relative ? sigma > static_cast<float>(mean) * x : sigma > x;
          if (!noisy)
            continue;
          bits |= static_cast<uint16_t>(1u << c);
          ++count;
          if (mark)
            a.weight[c] |= 0x80000000u;
        }
        if (mark)
          sums.Store(i, a);
        if (bits)
          list.Append(px, py, bits);
      }
  });
  list.counter = count;
  return count;
}

void RejectionController::Describe(NewStr *text) {
  NewStr &t = text ? *text : description;
  char buf[96];
  if (mode == 2) {
    std::snprintf(buf, sizeof buf, "Sigma-Clipping < %.2g Sigma\r\n", static_cast<double>(factor));
    t.AppendFormat("%s", buf);
    // Where the clip is blind in a channel (a quarter of its pixels or more: not only at the
    // borders that fewer frames reach), the log says so.
    std::string blind;
    float most = 0;
    for (int c = 0; c < 3; ++c)
      if (blindShare[c] >= 0.25f) {
        blind += blind.empty() ? "" : ", ";
        blind += "RGB"[c];
        most = std::max(most, blindShare[c]);
      }
    if (!blind.empty()) {
      std::snprintf(buf, sizeof buf, "Achtung: Sigma-Clipping (%s) bei %.0f%% der Pixel blind",
                    blind.c_str(), most * 100.0);
      t.AppendFormat("%s", buf);
      std::snprintf(buf, sizeof buf,
                    " - zu wenige Werte, um einzelne Ausreißer zu erkennen (ab %d Bildern)!\r\n",
                    static_cast<int>(std::floor(static_cast<double>(factor) * factor)) + 2);
      t.AppendFormat("%s", buf);
    }
    return;
  }
  const double f = factor;
  const int upper = static_cast<int>(std::floor(f * 100 + 0.499 - 100 + 0.5));
  const int lower =
      ratio > 0
          ? static_cast<int>(std::floor(static_cast<double>(ratio) * f * 100 + 0.499 - 100 + 0.5))
          : -100;
  std::snprintf(buf, sizeof buf, "Mittel-Abweichung [%+d%%", lower);
  t.AppendFormat("%s", buf);
  std::snprintf(buf, sizeof buf, " ... %+d%%]\r\n", upper);
  t.AppendFormat("%s", buf);
}

void RejectionController::RecordReject(int channel, int32_t value) {
  ++rejected;
  if (!mapBase || !workImage)
    return;
  // The stride of the main sums: one channel or three.
  const int64_t size = workImage->GreySums() ? sizeof(HiResGreyPixel) : sizeof(HiResPixel);
  const int64_t off = refCursor.address - workImage->SumsAddress(0);
  // A cursor over sums since widened points elsewhere: nothing to mark.
  if (off < 0 || static_cast<uint64_t>(off / size) >= workImage->PixelCount())
    return;
  MapReject(static_cast<size_t>(off / size), channel, value);
}

void RejectionController::MapReject(size_t index, int c, int32_t value) {
  const int32_t x = static_cast<int32_t>(index % mapWidth),
                y = static_cast<int32_t>(index / mapWidth);
  char *p = mapBase + x * mapStep0 + y * mapStep1;
  const uint16_t b = static_cast<uint16_t>(std::clamp(value, 0, 65535));
  if (b <= dRGB16Word(p, c))
    return;
  SetdRGB16Word(p, c, b);
  bool largest = true;
  for (int k = 0; k < 3; ++k)
    if (k != c && b <= dRGB16Word(p, k))
      largest = false;
  if (largest)
    SetdRGB16Word(p, 3, static_cast<uint16_t>(entry + 1));
}

// ---- the rules over runs, with AVX2 ------------------------------------------------------------

#if ORV_RULES_AVX2
namespace {

#define ORV_AVX2 __attribute__((target("avx2")))
// Per-pixel kernels of the run loop, inlined into it.
#define ORV_INLINE __attribute__((always_inline)) inline

// A pixel's clipping sums: sum[0..2] and weight[0] in lo, weight[1..2] in the low half of hi.
struct ClipLanes {
  __m128i lo, hi;
  ORV_AVX2 explicit ClipLanes(const HiResChannelSum &a)
      : lo(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&a))),
        hi(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&a.weight[1]))) {}
  // Adds the sample v (lanes 0..2) and a whole frame's weight to every channel.
  ORV_AVX2 void Accept(HiResChannelSum &a, __m128i v) const {
    const __m128i add = _mm_blend_epi32(v, _mm_set1_epi32(256), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&a), _mm_add_epi32(lo, add));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(&a.weight[1]),
                     _mm_add_epi32(hi, _mm_set1_epi32(256)));
  }
  // The channels' weights (lane 3: 256).
  ORV_AVX2 __m128i Weights() const {
    return _mm_blend_epi32(_mm_alignr_epi8(hi, lo, 12), _mm_set1_epi32(256), 8);
  }
};

// Exact for |x| < 2^51: the integer added to the bits of 2^52 + 2^51.
ORV_AVX2 inline __m256d Int64ToDouble(__m256i x) {
  const __m256d magic = _mm256_set1_pd(6755399441055744.0);
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(x, _mm256_castpd_si256(magic))), magic);
}

// The upper rule for a pixel whose three values v all lie below the references: adds them and
// is true; false (nothing changed) otherwise.
ORV_AVX2 ORV_INLINE bool BelowAvx2(const HiResPixel &ref, HiResChannelSum &a, __m128i v) {
  const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&ref));
  if ((_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(r, v))) & 7) != 7)
    return false;
  ClipLanes(a).Accept(a, v);
  return true;
}

// AddSpreadWhole and the sums for the three channels at once where each holds 1 to 1023 whole
// frames: the same integer numerator (exact in a double), the same table entry, the same double
// operations in the same order and the same rounding to float. False (nothing changed) for any
// other pixel.
ORV_AVX2 ORV_INLINE bool SpreadWholeAvx2(HiResPixel &ref, HiResChannelSum &a, __m128i v,
                                         const double *table) {
  const ClipLanes lanes(a);
  const __m128i w = lanes.Weights();
  // Whole frames only (no fraction of 256), at least one and fewer than 1024.
  const __m128i outsideTable = _mm_set1_epi32(static_cast<int32_t>(0xFFFC00FFu));
  const __m128i bad = _mm_or_si128(
      _mm_cmpeq_epi32(w, _mm_setzero_si128()),
      _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(w, outsideTable), _mm_setzero_si128()),
                    _mm_set1_epi32(-1)));
  if (!_mm_testz_si128(bad, bad))
    return false;
  const __m128i frames = _mm_srli_epi32(w, 8);
  const __m256i num =
      _mm256_sub_epi64(_mm256_mul_epi32(_mm256_cvtepi32_epi64(frames), _mm256_cvtepi32_epi64(v)),
                       _mm256_cvtepi32_epi64(lanes.lo));
  const __m256d d = Int64ToDouble(num);
  // Mostly every channel holds the same number of frames: one table entry then.
  const int32_t n0 = _mm_cvtsi128_si32(frames);
  const bool same =
      (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(frames, _mm_set1_epi32(n0)))) & 7) == 7;
  const __m256d inv = same ? _mm256_broadcast_sd(table + n0)
                           : _mm256_setr_pd(table[n0], table[_mm_extract_epi32(frames, 1)],
                                            table[_mm_extract_epi32(frames, 2)], 0.0);
  __m128i *r = reinterpret_cast<__m128i *>(&ref);
  const __m128i old = _mm_loadu_si128(r);
  const __m256d m2 = _mm256_add_pd(_mm256_cvtps_pd(_mm_castsi128_ps(old)),
                                   _mm256_mul_pd(_mm256_mul_pd(d, d), inv));
  _mm_storeu_si128(r, _mm_blend_epi32(_mm_castps_si128(_mm256_cvtpd_ps(m2)), old, 8));
  lanes.Accept(a, v);
  return true;
}

// The pixels whose values all lie below their references or whose channels all hold 1 to
// 1023 whole frames take the kernels above; any other pixel goes the scalar way,
// which counts and maps its rejections.
template <bool Stats>
ORV_AVX2 int64_t RunAvx2(RejectionController &rc, const double *table, HiResPixel *ref,
                         HiResChannelSum *acc, size_t index0, const int32_t *s,
                         const uint8_t *inside, int32_t n, int32_t limit) {
  const __m128i lim = _mm_set1_epi32(limit);
  int64_t rejectedHere = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (!inside[k])
      continue;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * k));
    if (limit && (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(v, lim))) & 7))
      continue;
    const size_t i = index0 + k;
    if constexpr (Stats) {
      if (!SpreadWholeAvx2(ref[i], acc[i], v, table))
        rc.RecordRule<RulesSigmaStats>(ref[i], acc[i], s + 4 * k, i);
    } else if (!BelowAvx2(ref[i], acc[i], v)) {
      rejectedHere += rc.RecordRule<RulesUpper>(ref[i], acc[i], s + 4 * k, i);
    }
  }
  return rejectedHere;
}

} // namespace

int64_t RejectionController::RecordRunVector(bool stats, HiResPixel *ref, HiResChannelSum *acc,
                                             size_t index0, const int32_t *s, const uint8_t *inside,
                                             int32_t n, int32_t limit) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (!avx2)
    return -1;
  static_assert(kPairTableSize == 1024);
  const double *table = kInvPairProduct.data();
  return stats ? RunAvx2<true>(*this, table, ref, acc, index0, s, inside, n, limit)
               : RunAvx2<false>(*this, table, ref, acc, index0, s, inside, n, limit);
}

#else
int64_t RejectionController::RecordRunVector(bool, HiResPixel *, HiResChannelSum *, size_t,
                                             const int32_t *, const uint8_t *, int32_t, int32_t) {
  return -1;
}
#endif
