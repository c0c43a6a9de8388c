#pragma once
// How floating-point values (and integers that a fractional scale makes fractional) become 16-bit
// samples. A frame holds data of 0..1 when fewer than one in kUnitShare of its values are
// kUnitBelow or more (ManyHigh): it is read at a fixed scale, 1 becoming the format's white (a
// flat's 1 half of it, which leaves room above 1). Any other frame is read as its values (darks and
// lights in ADU). The scale is one for all frames of a kind, so that the frames a stack combines,
// and a master beside its lights, are read alike; no handful of pixels decides, and no value near a
// threshold: only where nearly all values lie.

#include <cmath>
#include <cstddef>
#include <cstdint>

// Values from here on are no data of 0..1 (a flat normalised to its mean stays below).
inline constexpr double kUnitBelow = 2;
// One value in this many at kUnitBelow or above, or more, makes a frame one of values.
inline constexpr int64_t kUnitShare = 100;
inline bool ManyHigh(int64_t high, int64_t total) { return high > 0 && high * kUnitShare >= total; }
// The 16-bit sample that 1 becomes in a FITS frame of 0..1 data (a light, a dark, a picture).
inline constexpr uint16_t kUnitTop = 65534;

// The factor that takes 0..1 data to samples whose white is `top`: half of it for a flat.
inline double UnitFactor(double top, bool flat) { return flat ? std::floor(top / 2) : top; }

// Counts the values of a frame that lie at kUnitBelow or above, as the file's scale makes them
// (value x scale + zero); infinities count, NaN does not.
class UnitRangeCount {
public:
  // `total`: the values of the frame (all its layers read).
  UnitRangeCount(int64_t total, double scale = 1, double zero = 0);
  template <class V> void Take(const V *values, size_t n);
  void TakeOne(double value) {
    high_ += value * scale_ + zero_ >= kUnitBelow ? 1 : 0;
    ++taken_;
  }
  // Already one in kUnitShare high or more: a frame of values, whatever follows.
  bool Values() const { return ManyHigh(high_, total_); }
  // Once every value was taken: a frame of 0..1 data.
  bool Unit() const { return !Values(); }
  // A scale that makes no finite values: nothing can be judged, the frame is read as its values.
  bool Judged() const { return judged_; }
  // Of the values taken so far, one in kUnitShare high or more: a guess from a part of a frame.
  bool ValuesAmongTaken() const { return ManyHigh(high_, taken_); }

private:
  int64_t total_, high_ = 0, taken_ = 0;
  double scale_, zero_;
  bool judged_;
  bool above_ = true; // count values at or above threshold_ (a negative scale turns it)
  double threshold_ = kUnitBelow;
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
