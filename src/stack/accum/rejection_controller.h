#pragma once
// Decides sample by sample whether a frame's value enters the stack during clipping passes: a
// deviation limit around the mean of the previous pass (modes 0 and 1) or sigma clipping against
// mean + k sigma (mode 2). References live in the working image's main sums, accepted values in
// its clipping accumulator; the controller keeps only settings, the rejection count and the
// optional rejection map.

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/hires_pixel.h"
#include "stack/accum/hires_channel_sum.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

class WorkImage;

enum RejectionRules : int32_t {
  RulesNone = 0,       // accept everything
  RulesUpper = 1,      // accept below the reference
  RulesBothSides = 2,  // accept below the reference and above reference x ratio
  RulesSigmaStats = 3, // accept everything and gather the spread
};

class RejectionController {
public:
  Arr2DIter refCursor;
  Arr2DIter accCursor;
  WorkImage *workImage = nullptr;
  int32_t pass = -1;
  float factor = 1.1f;
  float ratio = 0.9f / 1.1f;
  NewStr description;
  int32_t rejected = 0;
  Arry map;
  Arr2DIter mapCursor;
  int32_t entry = 0;
  int32_t mode = 0;
  RejectionRules rules = RulesNone;
  // Deviation modes: the factor that turned the references from means into limits; 0 while they
  // hold means. A skipped pass leaves the limits in place, and the next pass starts from the mean.
  float limitFactor = 0;
  // Sigma clipping, per channel: the share of the covered pixels whose values in the statistics
  // pass were too few for the clip to take out a lone outlier (a drizzled colour gets only its
  // own photosites), for the description.
  float blindShare[3] = {0, 0, 0};

  RejectionController() = default;
  RejectionController(const RejectionController &) = delete;
  RejectionController &operator=(const RejectionController &) = delete;

  void Attach(int mode, WorkImage *wi, bool withMap);
  void SetDeviationLimits(float high, float low);
  void SetSigmaFactor(float k) { factor = k; }
  const char *SetReference(const Arry *mean16);
  void StartNextPass();
  uint32_t FinishPass();
  void ExportMean(Arry *out, uint16_t offset, double factor) const;
  void ExportSigma(Arry *out, bool relative, double factor) const;
  uint32_t FindNoisy(PixelEntryBuffer &list, float x, bool relative, int maxMean, bool mark);
  void Describe(NewStr *text);
  // At the reference cursor's position.
  void RecordReject(int channel, int32_t value);

  // ---- rules, by pixel index (row * width + x); each returns the number of rejected values ----
  // Accepted values go into acc; ref is the pixel's reference.
  template <RejectionRules R>
  int RecordRule(HiResPixel &ref, HiResChannelSum &acc, const int32_t v[3], size_t index) {
    int n = 0;
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
      if (Accepts<R>(ref[c], v[c])) {
        if constexpr (R == RulesSigmaStats)
          AddSpreadWhole(ref[c], acc.sum[c], acc.weight[c], v[c]);
        acc.sum[c] += v[c];
        acc.weight[c] += 256;
      } else {
        ++n;
        RejectAt(index, c, v[c]);
      }
    }
    return n;
  }
  template <RejectionRules R>
  int ChannelRule(HiResPixel &ref, HiResChannelSum &acc, int c, int32_t v, size_t index) {
    if (Accepts<R>(ref[c], v)) {
      if constexpr (R == RulesSigmaStats)
        AddSpreadWhole(ref[c], acc.sum[c], acc.weight[c], v);
      acc.sum[c] += v;
      acc.weight[c] += 256;
      return 0;
    }
    RejectAt(index, c, v);
    return 1;
  }
  template <RejectionRules R>
  int BayerRule(HiResPixel &ref, HiResChannelSum &acc, const int32_t s[6], size_t index) {
    int n = 0;
    for (int c = 0; c < 3; ++c) {
      const int32_t w = s[3 + c];
      if (w == 0)
        continue;
      bool ok = true;
      if constexpr (R == RulesUpper || R == RulesBothSides) {
        const int64_t lhs = int64_t{s[c]} * 256, rhs = int64_t{w} * ref[c];
        ok = lhs < rhs;
        if constexpr (R == RulesBothSides)
          ok = ok && static_cast<float>(lhs) > static_cast<float>(rhs) * ratio;
      }
      if (ok) {
        if constexpr (R == RulesSigmaStats)
          AddSpread(ref[c], acc.sum[c], acc.weight[c], static_cast<double>(s[c]) * 256.0 / w, w);
        acc.sum[c] += s[c];
        acc.weight[c] += static_cast<uint32_t>(w);
      } else {
        ++n;
        RejectAt(index, c, w ? static_cast<int32_t>(int64_t{s[c]} * 256 / w) : 0);
      }
    }
    return n;
  }

  // RecordRule<R> for a grey sample v (three equal values) into grey clipping sums: the same
  // decision, sums and count (three values) as three equal channels give. ref is the pixel's
  // reference in grey main sums or in three equal channels, which stay equal.
  template <RejectionRules R, class Ref>
  int GreyRule(Ref &ref, HiResGreySum &acc, int32_t v, size_t index) {
    int32_t &r = GreyReference(ref);
    if (Accepts<R>(r, v)) {
      if constexpr (R == RulesSigmaStats) {
        AddSpreadWhole(r, acc.sum, acc.weight, v);
        if constexpr (std::is_same_v<Ref, HiResPixel>)
          ref.g = ref.b = ref.r;
      }
      acc.sum += v;
      acc.weight += 256;
      return 0;
    }
    for (int c = 0; c < 3; ++c)
      RejectAt(index, c, v);
    return 3;
  }
  // GreyRule<R> over a run, as RecordRun takes it (the first of each sample's values).
  template <RejectionRules R, class Ref>
  int64_t GreyRun(Ref *ref, HiResGreySum *acc, size_t index0, const int32_t *s, int32_t stride,
                  const uint8_t *inside, int32_t n, int32_t limit) {
    int64_t rejectedHere = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t v = s[stride * k];
      if (!inside[k] || (limit && v > limit))
        continue;
      const size_t i = index0 + k;
      rejectedHere += GreyRule<R>(ref[i], acc[i], v, i);
    }
    return rejectedHere;
  }

  // RecordRule<R> over a run of n working pixels from index0 on: pixel k takes the sample at
  // s + stride k where inside[k] is set and none of its values exceeds limit (0: no limit); the
  // other pixels are left to the caller. With vector set the AVX2 kernel takes the upper and the
  // statistics rules a pixel's channels at once where the processor has it, with the same result.
  // Returns the number of rejected values.
  template <RejectionRules R>
  int64_t RecordRun(HiResPixel *ref, HiResChannelSum *acc, size_t index0, const int32_t *s,
                    int32_t stride, const uint8_t *inside, int32_t n, int32_t limit, bool vector) {
    if constexpr (R == RulesUpper || R == RulesSigmaStats)
      if (vector && stride == 4) {
        const int64_t r =
            RecordRunVector(R == RulesSigmaStats, ref, acc, index0, s, inside, n, limit);
        if (r >= 0)
          return r;
      }
    int64_t rejectedHere = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t *v = s + stride * k;
      if (!inside[k] || (limit && (v[0] > limit || v[1] > limit || v[2] > limit)))
        continue;
      const size_t i = index0 + k;
      rejectedHere += RecordRule<R>(ref[i], acc[i], v, i);
    }
    return rejectedHere;
  }

  // Map update of one rejected value at a pixel index (no counting).
  void RejectAt(size_t index, int c, int32_t value) {
    if (!mapBase)
      return;
    MapReject(index, c, value);
  }

private:
  static int32_t &GreyReference(HiResPixel &p) { return p.r; }
  static int32_t &GreyReference(HiResGreyPixel &p) { return p.v; }
  template <RejectionRules R> bool Accepts(int32_t ref, int32_t v) const {
    if constexpr (R == RulesUpper)
      return v < ref;
    else if constexpr (R == RulesBothSides)
      return v<ref &&static_cast<float>(v)> static_cast<float>(ref) * ratio;
    else
      return true;
  }
  // The spread of the accepted values by Welford's update, so that it cannot turn negative the
  // way a float sum of squares minus the squared mean does: ref holds, as a float, the weighted
  // sum of squared deviations from the running mean. weight is in 1/256 of a frame.
  static void AddSpread(int32_t &ref, int32_t sum, uint32_t accWeight, double value,
                        uint32_t weight) {
    const double wOld = accWeight, wNew = wOld + weight;
    const double meanOld = wOld > 0 ? sum * 256.0 / wOld : value;
    const double meanNew = (sum * 256.0 + value * weight) / wNew;
    const double m2 = static_cast<double>(std::bit_cast<float>(ref)) +
                      weight / 256.0 * (value - meanOld) * (value - meanNew);
    ref = std::bit_cast<int32_t>(static_cast<float>(m2));
  }
  // The same for a whole sample (weight 256) onto n whole samples of sum S: the running mean
  // moves from S/n to (S + v)/(n + 1), so the sum of squared deviations grows by
  // (n v - S)^2 / (n (n + 1)); the numerator is an exact integer, the divisor a table entry.
  static void AddSpreadWhole(int32_t &ref, int32_t sum, uint32_t w, int32_t v) {
    if (w & 255) {
      AddSpread(ref, sum, w, v, 256);
      return;
    }
    const uint32_t n = w >> 8;
    if (n == 0)
      return;
    const double d = static_cast<double>(int64_t{n} * v - sum);
    const double inv = n < kPairTableSize ? kInvPairProduct[n] : 1.0 / (double(n) * (n + 1.0));
    const double m2 = static_cast<double>(std::bit_cast<float>(ref)) + d * d * inv;
    ref = std::bit_cast<int32_t>(static_cast<float>(m2));
  }
  static constexpr uint32_t kPairTableSize = 1024;
  // 1 / (n (n + 1)) for n < kPairTableSize.
  static const std::array<double, kPairTableSize> kInvPairProduct;
  void MapReject(size_t index, int c, int32_t value);
  // RecordRun's AVX2 kernel for the upper (stats false) or the statistics rule; -1 when the
  // processor has no AVX2.
  int64_t RecordRunVector(bool stats, HiResPixel *ref, HiResChannelSum *acc, size_t index0,
                          const int32_t *s, const uint8_t *inside, int32_t n, int32_t limit);
  char *mapBase = nullptr;
  int64_t mapStep0 = 0, mapStep1 = 0;
  int32_t mapWidth = 0;
};
