#include "image/files/fits_float_range.h"

#include "image/files/fits_words.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Growing the samples' bound at least this much at a time keeps the rescales few (a frame's
// largest value is mostly met in its middle rows, a little at a time) and the last one, to the
// frame's own largest value, a stretch of at most this.
constexpr double kBoundGrowth = 1.25;

} // namespace

double SmallRangeFactor(double largest) {
  if (!(largest < kFloatValuesFrom) || !(largest > -std::numeric_limits<double>::infinity()))
    return 0;
  return kUnitTop / std::max(1.0, largest);
}

template <class V> void LargestValue::Take(const V *values, size_t n) {
  double largest = largest_;
  size_t k = 0;
#if defined(__SSE2__)
  // Unscaled floats, as most such frames are stored, four at a time: the largest finite value is
  // the same in float.
  if constexpr (std::is_same_v<V, float>) {
    if (scale_ == 1.0 && zero_ == 0.0 && n >= 4) {
      const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), infinite = _mm_set1_epi32(0x7F800000);
      const __m128 none = _mm_set1_ps(-std::numeric_limits<float>::infinity());
      __m128 best = none;
      for (; k + 4 <= n; k += 4) {
        const __m128 v = _mm_loadu_ps(values + k);
        const __m128 finite = _mm_castsi128_ps(
            _mm_cmplt_epi32(_mm_and_si128(_mm_castps_si128(v), magnitude), infinite));
        best = _mm_max_ps(best, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, none)));
      }
      alignas(16) float four[4];
      _mm_store_ps(four, best);
      for (const float f : four)
        largest = std::max(largest, static_cast<double>(f));
    }
  }
#endif
  for (; k < n; ++k) {
    const double v = static_cast<double>(values[k]) * scale_ + zero_;
    largest = std::fabs(v) <= std::numeric_limits<double>::max() && v > largest ? v : largest;
  }
  largest_ = largest;
}

template void LargestValue::Take(const float *, size_t);
template void LargestValue::Take(const double *, size_t);

bool SmallRangeSamples::Allocate(size_t n) {
  try {
    samples_.resize(n);
  } catch (...) {
    return false;
  }
  return true;
}

namespace {

// The bound that samples of values of this largest (a piece's) are made at, the last bound being
// `bound`: a larger value grows it, at least kBoundGrowth times once samples were made.
double NextBound(double bound, bool taken, const LargestValue &piece) {
  if (!piece.Finite() || piece.Largest() <= bound)
    return bound;
  return taken ? std::max(piece.Largest(), bound * kBoundGrowth) : piece.Largest();
}

// A sample s stands for a value in [s, s + 1) at the old factor: its middle is taken over. A
// stretch (at most kBoundGrowth) keeps 0 at 0.
void RescaleTable(double from, double to, std::vector<uint16_t> &table) {
  const double ratio = from / to;
  table.resize(65536);
  for (size_t s = 0; s < table.size(); ++s)
    table[s] = static_cast<uint16_t>(
        std::min<double>(kUnitTop, std::floor((static_cast<double>(s) + 0.5) * ratio)));
}

} // namespace

template <class V> bool SmallRangeSamples::Take(const V *values, size_t n, size_t at) {
  LargestValue piece(scale_, zero_);
  piece.Take(values, n);
  if (piece.Largest() >= kFloatValuesFrom)
    return false;
  largest_ = std::max(largest_, piece.Largest());
  const double next = NextBound(bound_, taken_, piece);
  if (taken_ && next != bound_)
    Rescale(bound_, next);
  bound_ = next;
  const double factor = kUnitTop / bound_;
  ValuesToSamples(values, n, factor * scale_, factor * zero_, samples_.data() + at);
  taken_ = true;
  return true;
}

template bool SmallRangeSamples::Take(const float *, size_t, size_t);
template bool SmallRangeSamples::Take(const double *, size_t, size_t);

double SmallRangeSamples::Finish() {
  const double largest = std::max(1.0, largest_);
  if (largest != bound_)
    Rescale(bound_, largest);
  bound_ = largest;
  return kUnitTop / bound_;
}

void SmallRangeSamples::Rescale(double from, double to) {
  std::vector<uint16_t> to16;
  RescaleTable(from, to, to16);
  for (uint16_t &s : samples_)
    s = to16[s];
}

template <class V>
bool SmallRangeStrips::Take(const V *values, size_t n, uint16_t *out, double &bound) {
  LargestValue piece(scale_, zero_);
  piece.Take(values, n);
  if (piece.Largest() >= kFloatValuesFrom) {
    largest_ = piece.Largest();
    return false;
  }
  largest_ = std::max(largest_, piece.Largest());
  bound_ = NextBound(bound_, taken_, piece);
  const double factor = kUnitTop / bound_;
  ValuesToSamples(values, n, factor * scale_, factor * zero_, out);
  taken_ = true;
  bound = bound_;
  return true;
}

template bool SmallRangeStrips::Take(const float *, size_t, uint16_t *, double &);
template bool SmallRangeStrips::Take(const double *, size_t, uint16_t *, double &);

double SmallRangeStrips::Finish() {
  bound_ = std::max(1.0, largest_);
  return kUnitTop / bound_;
}

void SmallRangeStrips::Table(double bound, std::vector<uint16_t> &table) const {
  if (bound == bound_)
    table.clear();
  else
    RescaleTable(bound, bound_, table);
}
