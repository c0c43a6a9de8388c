#pragma once
// How floating-point values (and integers that a fractional scale makes fractional) become 16-bit
// samples: the one rule, for FITS and TIFF, grey and colour, plain and compressed.
// - A factor the road decided (the list's, the run's) applies as it is.
// - A flat (flat frames, a master flat) keeps its shape whatever its range and normalisation:
//   its bulk (the median of its values) becomes kFlatBulk of white, which leaves room for four
//   times it (bright centres, saturated twilight pixels). Only a flat's shape matters: the
//   calibration divides by the flat's own level.
// - Any other frame holds data of 0..1 when fewer than one in kUnitShare of its values are
//   kUnitBelow or more (ManyHigh): 1 becomes white. Data of 0..1 of which more than one value in
//   kNormalisedShare lies above 1 is no picture of 0..1 but a normalised frame (a flat normalised
//   to its mean): it reads as a flat, where 1 as white would clip half of it.
// - Any other frame (darks and lights in ADU) is read as its values.
// No handful of pixels decides, and no value near a threshold: only where nearly all values lie.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class ImageFileIter;

// Values from here on are no data of 0..1 (a flat normalised to its mean stays below).
inline constexpr double kUnitBelow = 2;
// One value in this many at kUnitBelow or above, or more, makes a frame one of values.
inline constexpr int64_t kUnitShare = 100;
inline bool ManyHigh(int64_t high, int64_t total) { return high > 0 && high * kUnitShare >= total; }
// More than one value in this many above 1 makes data of 0..1 a normalised frame.
inline constexpr int64_t kNormalisedShare = 4;
// The 16-bit sample that 1 becomes in a FITS frame of 0..1 data (a light, a dark, a picture).
inline constexpr uint16_t kUnitTop = 65534;
// The share of white that a flat's bulk (its median) becomes.
inline constexpr double kFlatBulk = 0.25;
// A flat whose bulk lies below this holds data of 0..1 (raw, or normalised by any rule); one
// above it holds values in ADU. Flats in ADU lie at hundreds and more, normalised ones near 1.
inline constexpr double kFlatValuesFrom = 16;

// The factor that takes a flat whose bulk is `median` to samples whose white is `top`; 0 where
// its values give no bulk (none positive).
inline double FlatFactor(double top, double median) {
  return median > 0 && std::isfinite(median) ? top * kFlatBulk / median : 0.0;
}

// The share of a dark's words that flats read at `flatFactor` take off: the dark was read at the
// scale of lights of the flats' data (white for data of 0..1, the values for ADU), the flats at
// their own. 1 where no float flat was read (factor 0).
inline double FlatDarkShare(double flatFactor, double top = kUnitTop) {
  if (!(flatFactor > 0) || !std::isfinite(flatFactor))
    return 1.0;
  const double median = top * kFlatBulk / flatFactor;
  return flatFactor / (median < kFlatValuesFrom ? top : 1.0);
}

// Counts where the values of a frame lie, as the file's scale makes them (value x scale + zero):
// how many at kUnitBelow or above, how many above 1, and (`bulk`) a histogram that gives their
// median within 1 %. Infinities count, NaN does not.
class UnitRangeCount {
public:
  // `total`: the values of the frame (all its layers read).
  UnitRangeCount(int64_t total, double scale = 1, double zero = 0, bool bulk = true);
  template <class V> void Take(const V *values, size_t n);
  void TakeOne(double value);
  // Already one in kUnitShare high or more: a frame of values, whatever follows.
  bool Values() const { return ManyHigh(high_, total_); }
  // Once every value was taken: a frame of 0..1 data.
  bool Unit() const { return !Values(); }
  // A scale that makes no finite values: nothing can be judged, the frame is read as its values.
  bool Judged() const { return judged_; }
  // Of the values taken so far, one in kUnitShare high or more: a guess from a part of a frame.
  bool ValuesAmongTaken() const { return ManyHigh(high_, taken_); }
  // Data of 0..1 more than one in kNormalisedShare of which lies above 1: read as a flat.
  bool Normalised() const { return judged_ && Unit() && aboveOne_ * kNormalisedShare > total_; }
  // Whether the values were counted without the histogram that Factor needs for them.
  bool WithoutBulk() const { return bins_.empty(); }
  // The median of the values taken (NaN where there were none or without `bulk`).
  double Median() const;
  // The factor the values are read at, for samples whose white is `top` (the rule above).
  // `amongTaken`: judged by the values taken so far (a guess from a part of a frame).
  double Factor(double top, bool flat, bool amongTaken = false) const;

private:
  void Count(double scaled) {
    if (std::isnan(scaled))
      return;
    union {
      float f;
      uint32_t u;
    } bits{static_cast<float>(scaled)};
    // Ordered as the values are: negatives turned below the positives.
    const uint32_t key = (bits.u & 0x80000000u) ? ~bits.u : bits.u | 0x80000000u;
    ++bins_[key >> 16];
    ++counted_;
  }

  int64_t total_, high_ = 0, taken_ = 0, aboveOne_ = 0, counted_ = 0;
  double scale_, zero_;
  bool judged_;
  bool above_ = true; // count values at or above threshold_ (a negative scale turns it)
  double threshold_ = kUnitBelow, oneThreshold_ = 1;
  std::vector<uint32_t> bins_; // by the top 16 bits of the ordered float: 1/128 of an octave
};

// Lights read as their values tell their kind by how far their values reach: a light in ADU has
// star cores far above 1 (one value in kLightDeepShare at kLightDeep or more), or most of its sky
// at kUnitBelow or above (one value in kLightWideShare); lights of 0..1 data reach above 1 only
// where a flat divided them, by a few times at most. The lights of a list are judged so once,
// from one light, and read alike.
inline constexpr double kLightDeep = 8;
inline constexpr int64_t kLightDeepShare = 4096;
inline constexpr int64_t kLightWideShare = 10;
inline bool LightsOfValues(int64_t total, int64_t high, int64_t deep) {
  return deep * kLightDeepShare > total || high * kLightWideShare > total;
}

// The severity of a reader's message where float values above white were clipped: the values are
// kept (clipped), the message is told where the picture is opened and once for a stack.
inline constexpr int kFloatClippedSeverity = 2;
// That message of a frame just read (kept apart where its road freed the error), or null.
const char *FloatClippedText(const ImageFileIter &it);
