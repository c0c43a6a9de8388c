#pragma once
// How the values of a grey float frame become 16-bit samples: a frame whose largest value lies
// below kFloatValuesFrom is scaled so that 1, or its largest value where that is larger, becomes
// white; any other frame is read as its values.

#include "base/array/large_buffer.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// From this largest value on a frame is read as its values (in ADU, say). Below it they would
// fall into a handful of 16-bit levels: a picture of 0..1, a flat normalised to 1.
inline constexpr double kFloatValuesFrom = 8;
// The 16-bit sample that 1 (the full range of floating-point data) becomes.
inline constexpr uint16_t kUnitTop = 65534;

// The factor that takes a frame of this largest value to samples; 0 when it is read as its
// values (the largest at least kFloatValuesFrom, or no value finite).
double SmallRangeFactor(double largest);

// The largest finite value of values as a scale makes them (value x scale + zero).
class LargestValue {
public:
  LargestValue(double scale, double zero) : scale_(scale), zero_(zero) {}
  template <class V> void Take(const V *values, size_t n);
  bool Finite() const { return largest_ > -std::numeric_limits<double>::infinity(); }
  double Largest() const { return largest_; }

private:
  double scale_, zero_;
  double largest_ = -std::numeric_limits<double>::infinity();
};

// The samples of a whole frame of a small range made as its values come, a piece at a time, in a
// buffer of its own: held at the factor of the largest value so far (1 at least), rescaled when a
// larger one comes and once more at the end to the frame's own. A frame of 0..1 is never
// rescaled; otherwise a sample may be a level off the direct conversion.
class SmallRangeSamples {
public:
  // The file's scale, which the values are read without.
  SmallRangeSamples(double scale, double zero) : scale_(scale), zero_(zero) {}
  // False when the memory is not there.
  bool Allocate(size_t n);
  uint16_t *Data() { return samples_.data(); }
  // Converts n values into the samples at `at` (an offset in the buffer). False when one of them
  // reaches kFloatValuesFrom: the frame is read as its values, and the buffer has no use.
  template <class V> bool Take(const V *values, size_t n, size_t at);
  // The factor the samples of the file's values are at in the end, as SmallRangeFactor gives it
  // for their largest value (kUnitTop when none was finite: the samples are then all 0).
  double Finish();

private:
  void Rescale(double from, double to);
  double scale_, zero_;
  double bound_ = 1; // the value kUnitTop stands for
  bool taken_ = false;
  double largest_ = -std::numeric_limits<double>::infinity();
  LargeVector<uint16_t> samples_;
};

// The same samples made a strip at a time into the caller's buffer, without one of the whole
// frame: each strip at the bound so far, grown as SmallRangeSamples grows it before the strip is
// converted. The strips made at a bound below the last are turned to it by a table at the end.
class SmallRangeStrips {
public:
  SmallRangeStrips(double scale, double zero) : scale_(scale), zero_(zero) {}
  // Converts n values into `out` and tells the bound they were made at. False when one of them
  // reaches kFloatValuesFrom (nothing converted): the frame is read as its values.
  template <class V> bool Take(const V *values, size_t n, uint16_t *out, double &bound);
  double Largest() const { return largest_; }
  // The factor of the frame's own largest value, as SmallRangeSamples::Finish gives it.
  double Finish();
  // The table that turns samples made at `bound` to the frame's own largest value (after Finish);
  // empty when they are at it.
  void Table(double bound, std::vector<uint16_t> &table) const;

private:
  double scale_, zero_;
  double bound_ = 1;
  bool taken_ = false;
  double largest_ = -std::numeric_limits<double>::infinity();
};
