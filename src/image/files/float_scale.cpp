/*
 * Counts where a frame's values lie and turns those counts into the factor that makes them
 * samples. The constructor converts the scaled bounds into bounds on the stored values, Take and
 * TakeOne feed the counters and the histogram, and Factor reads both, so it comes after them.
 * FloatClippedText stands apart and fetches the clipping message of a frame just read.
 */
#include "image/files/float_scale.h"

#include "image/decode/load_context.h"

#include <cstdint>
#include <cstring>

UnitRangeCount::UnitRangeCount(int64_t total, double scale, double zero, bool bulk)
    : total_(total), scale_(scale), zero_(zero) {
  judged_ = std::isfinite(scale) && scale != 0 && std::isfinite(zero);
  if (judged_) {
    // value x scale + zero >= kUnitBelow (> 1) as a bound on the stored value, taken once.
    threshold_ = (kUnitBelow - zero) / scale;
    oneThreshold_ = (1 - zero) / scale;
    // Dividing by a negative scale turns the comparison round: with scale -1 and zero 10, a scaled
    // value >= 2 means a stored value <= 8.
    above_ = scale > 0;
  }
  if (judged_ && bulk)
    bins_.assign(size_t{1} << 16, 0);
}

void UnitRangeCount::TakeOne(double value) {
  const double scaled = value * scale_ + zero_;
  high_ += scaled >= kUnitBelow ? 1 : 0;
  aboveOne_ += scaled > 1 ? 1 : 0;
  ++taken_;
  if (!bins_.empty())
    Count(scaled);
}

template <class V> void UnitRangeCount::Take(const V *values, size_t n) {
  taken_ += static_cast<int64_t>(n);
  if (!judged_)
    return;
  // The bounds in the values' own type: a float compared with them as with its double.
  const double t = threshold_, one = oneThreshold_;
  int64_t high = 0, aboveOne = 0;
  if (above_) {
    for (size_t k = 0; k < n; ++k) {
      const double v = static_cast<double>(values[k]);
      high += v >= t ? 1 : 0;
      aboveOne += v > one ? 1 : 0;
    }
  } else {
    for (size_t k = 0; k < n; ++k) {
      const double v = static_cast<double>(values[k]);
      high += v <= t ? 1 : 0;
      aboveOne += v < one ? 1 : 0;
    }
  }
  high_ += high;
  aboveOne_ += aboveOne;
  if (!bins_.empty())
    for (size_t k = 0; k < n; ++k)
      Count(static_cast<double>(values[k]) * scale_ + zero_);
}

double UnitRangeCount::Median() const {
  if (counted_ == 0 || bins_.empty())
    return NAN;
  // The rank of the lower middle value: 3 of 5, 2 of 4.
  const uint64_t half = static_cast<uint64_t>(counted_ + 1) / 2;
  uint64_t seen = 0;
  uint32_t bin = 0;
  for (; bin + 1 < bins_.size(); ++bin) {
    seen += bins_[bin];
    if (seen >= half)
      break;
  }
  // The middle of the bin, turned back from the ordered key to the float.
  const uint32_t key = bin << 16 | 0x8000u;
  // Undoes the key made in Count: a median of 1.0 falls into bin 0xBF80, whose middle gives back
  // 1.00390625.
  const uint32_t u = (key & 0x80000000u) ? key & 0x7FFFFFFFu : ~key;
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

double UnitRangeCount::Factor(double top, bool flat, bool amongTaken) const {
  if (!judged_)
    return 1.0;
  if (flat)
    if (const double f = FlatFactor(top, Median()); f > 0)
      return f;
  // A flat with a positive median has returned by now; one without falls through to here. Of 1000
  // values, 10 at 2 or above give 1.0; with 9 of them, 251 above 1 try the flat's factor and 250
  // give top.
  if (amongTaken ? ValuesAmongTaken() : Values())
    return 1.0;
  const int64_t of = amongTaken ? taken_ : total_;
  if (aboveOne_ * kNormalisedShare > of)
    if (const double f = FlatFactor(top, Median()); f > 0)
      return f;
  return top;
}

const char *FloatClippedText(const ImageFileIter &it) {
  if (it.severity != kFloatClippedSeverity)
    return nullptr;
  if (it.HasMessage())
    return it.error.text;
  return it.keptWarning.text && *it.keptWarning.text ? it.keptWarning.text : nullptr;
}

// The template's body is in this file only, so a value type not listed here fails to link.
template void UnitRangeCount::Take(const float *, size_t);
template void UnitRangeCount::Take(const double *, size_t);
template void UnitRangeCount::Take(const int16_t *, size_t);
template void UnitRangeCount::Take(const int32_t *, size_t);
template void UnitRangeCount::Take(const uint8_t *, size_t);
