// Range fitting, rounding and the tick division of an axis.

#include "diagram/axis/axis.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kLn10 = 2.302585092994046;
// Spans and magnitudes below this count as zero.
constexpr double kTiny = 1.1754943508222875e-38; // 2^-126
// Largest ratio of magnitude to span that is fitted as it stands; narrower ranges are widened
// first.
constexpr double kRatioLimit = 16777216.0;       // 2^24

// Logarithmic subdivisions as decimal-exponent increments that sum to one decade, kept to the
// ten digits of the stored program so that tick positions match it.
constexpr double kDecades[] = {1.0};
// Ticks at 1, 2, 5 and 10.
constexpr double k125[] = {0.3010299957, 0.3979400087, 0.3010299957};
// Ticks at 1, 2, 4, 7 and 10.
constexpr double k1247[] = {0.3010299957, 0.3010299957, 0.2430380486863, 0.1549019599857};
constexpr double k1To9[] = {0.3010299957,  0.1760912591,  0.1249387366,
                            0.09691001301, 0.07918124605, 0.06694678963,
                            0.05799194698, 0.05115252245, 0.04575749056};

struct LogPattern {
  const double *increments;
  int length;
};

// Indexed by the division code: 0 gives decades only, 1 and 2 the 1-2-5 pattern, 3 to 5 the
// 1-2-4-7 pattern, 6 to 8 all nine digits.
constexpr LogPattern kPatterns[] = {
    {kDecades, 1}, {k125, 3},  {k125, 3},  {k1247, 4}, {k1247, 4},
    {k1247, 4},    {k1To9, 9}, {k1To9, 9}, {k1To9, 9},
};

LogPattern PatternFor(int code) { return kPatterns[std::clamp(code, 0, 8)]; }

} // namespace

// Picks a round step that divides x into roughly four to ten parts; x must be positive. For x =
// 12, b is 10 and c about 1.2, so the result is 2.5. The 1e-4 taken off c keeps an exact power of
// ten in the lowest class although exp may return slightly less than the power: 10 gives 1.
double NiceStep(double x) {
  const double a = std::floor(std::log10(x));
  const double b = std::exp(a * kLn10);
  const double c = x / b - 1e-4;
  if (c <= 1)
    return 0.1 * b;
  if (c <= 2.5)
    return 0.25 * b;
  if (c <= 5)
    return 0.5 * b;
  return b;
}

// Sets limits and step together and clears both gaps. A roundStep of 0 keeps the limits as given;
// otherwise they move outwards to multiples of it.
void Axis::RoundLimits(double lo, double hi, double roundStep) {
  if (!std::isfinite(roundStep))
    roundStep = 0;
  roundStep = std::fabs(roundStep);
  // A single unusable limit is placed one unit from the usable one; if both are unusable the range
  // becomes 0 to 1.
  if (!std::isfinite(hi)) {
    if (!std::isfinite(lo))
      lo = 0;
    hi = lo + 1;
  } else if (!std::isfinite(lo)) {
    lo = hi - 1;
  }
  // Both limits are finite here, but their difference may overflow; halving them makes it
  // representable.
  if (!std::isfinite(hi - lo)) {
    lo /= 2;
    hi /= 2;
  }
  if (lo > hi)
    std::swap(lo, hi);
  min = lo;
  max = hi;
  endGap = 0;
  tickStart = 0;
  if (roundStep == 0) {
    if (min == max) {
      // Nothing to divide: widen as an empty fitted range is widened.
      const double mag = 2 * std::fabs(min);
      // Equal limits of 5 give mag = 10 and continue with 4.75 to 5.25 in steps of 0.1, which
      // rounds to 4.7 to 5.3.
      if (mag < kTiny)
        RoundLimits(-0.1, 0.1, 0.1);
      else
        RoundLimits(min - 0.025 * mag, max + 0.025 * mag, NiceStep(0.1 * mag));
      return;
    }
    // Dividing before subtracting avoids overflow. A linear axis ends with a fifth of the range, a
    // logarithmic one with at least one whole decade if its range is not empty.
    step = max / 10 - min / 10;
    step = IsLog() ? std::ceil(step) : step * 2;
    return;
  }
  const double givenMin = min, givenMax = max;
  // The 1e-12 absorbs division error, so a limit already on a multiple is not pushed out by
  // another step.
  min = std::floor(min / roundStep + 1e-12) * roundStep;
  max = std::ceil(max / roundStep - 1e-12) * roundStep;
  const double t = max - min;
  if (!std::isfinite(t)) {
    step = max / 10 - min / 10;
  } else {
    double v = std::floor(t / roundStep + 0.5);
    // An empty rounded span would never get past six parts.
    if (!(v >= 1))
      v = 1;
    // Doubling keeps the parts on the rounding grid. For 0 to 12 with roundStep 2.5, max becomes
    // 12.5 and v goes from 5 to 10; the step of 1.25 is doubled below to 2.5.
    while (v <= 6)
      v *= 2;
    step = t / v;
  }
  if (IsLog()) {
    // Limits are exponents here, so whole numbers are full decades.
    min = std::floor(min + 1e-9);
    max = std::ceil(max - 1e-9);
    step = std::ceil(step);
  } else {
    min *= 0.99999999999995;
    max *= 1.00000000000005;
    step *= 2;
  }
  // Limits next to the largest double round beyond it: keep them as given instead.
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step))
    RoundLimits(givenMin, givenMax, 0);
}

// Rounds in displayed units, factor * value + offset, and converts back, so that the labels and
// not the raw data come out round. With factor 100, data 0 to 0.12 is fitted as 0 to 12 and
// returns as 0 to 0.125 with step 0.025. The sign of the factor is dropped, which keeps the limits
// in order on the way back.
double Axis::FitRange(double a, double b, bool autoStep) {
  double s = std::fabs(factor);
  double shift = offset;
  // A scale of zero would map every limit to the offset and back to infinity.
  if (!(s > 0) || !std::isfinite(s))
    s = 1;
  // Runs at most twice: the second pass has s = 1 and shift = 0 and returns whatever it gets.
  for (;;) {
    FitDisplayRange(s * a + shift, s * b + shift, autoStep);
    min = (min - shift) / s;
    max = (max - shift) / s;
    step /= s;
    // An extreme display scaling can overflow on the way back: fit the data values instead.
    if ((std::isfinite(min) && std::isfinite(max) && std::isfinite(step)) || (s == 1 && shift == 0))
      return step;
    s = 1;
    shift = 0;
  }
}

void Axis::FitDisplayRange(double lo, double hi, bool autoStep) {
  const double mag = std::fabs(lo) + std::fabs(hi);
  const double span = std::fabs(hi - lo);
  if (span < kTiny) {
    if (mag < kTiny)
      RoundLimits(-0.1, 0.1, 0.1);
    else
      RoundLimits(lo - 0.025 * mag, hi + 0.025 * mag, NiceStep(0.1 * mag));
  } else if (autoStep) {
    // Around 1e9 a span of 1 gives a ratio of 2e9, so each side is widened by m, about 119, and
    // the rounding step is 25.
    if (mag / span > kRatioLimit) {
      const double m = mag / kRatioLimit;
      RoundLimits(lo - m, hi + m, NiceStep(m));
    } else {
      RoundLimits(lo, hi, NiceStep(span));
      // Under two decades there are too few decade ticks to read a scale from, so bit 0 turns on
      // labels for the subdivisions; the other bits stay.
      if (IsLog() && logDivision != LogDivNone)
        labelMinor = static_cast<int16_t>((labelMinor & ~1) | (max - min < 1.99 ? 1 : 0));
    }
  } else {
    RoundLimits(lo, hi, 0);
  }
}

// Returns 1 for limits taken in order, -1 when they had to be swapped and 0 when they are refused,
// which leaves the old range in force.
int32_t Axis::SetLimits(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b) || a == b)
    return 0;
  const int32_t result = a > b ? -1 : 1;
  min = std::min(a, b);
  max = std::max(a, b);
  return result;
}

// Keeps the limits exactly as given and derives only step and tick start. Refused limits do not
// end the call: the ticks are then computed for the old range and 0 is returned.
int32_t Axis::SetRange(double a, double b, int32_t intervals) {
  const int32_t result = SetLimits(a, b);
  tickStart = 0;
  endGap = 0;
  const double rmin = min, rmax = max;
  if (intervals > 0) {
    step = (rmax - rmin) / intervals;
    return result;
  }
  // Overwrites min and max with rounded limits, which serve only as the origin of the tick grid
  // until they are restored at the end.
  FitRange(rmin, rmax, true);
  if (!IsLog()) {
    // Distance from the given minimum to the next grid tick. For 0.3 to 9.6 the fit gives min 0
    // and step 2; with one minor tick u is 1, so t is 0.7 and the first tick falls on 1.
    const double u = step / (MinorCount() + 1.00000001);
    double t = std::fmod(u - (rmin - min), u * 0.99999999);
    // fmod keeps the sign of its first argument, which is negative when the minimum lies more than
    // one u above the rounded one.
    if ((t < 0) != (u < 0))
      t += u;
    // A minimum exactly on the grid leaves about 1e-8 of u because of the shortened divisor; that
    // remainder means no shift.
    if (std::fabs(t / u) < 1e-7)
      t = 0;
    tickStart = std::isfinite(t) ? t : 0;
  } else if (logDivision == LogDivNone) {
    // Starts at the next whole exponent: a minimum of 1.3 gives 0.7.
    tickStart = std::ceil(rmin) - rmin;
  } else {
    tickStart = 0;
    labelMinor = static_cast<int16_t>((labelMinor & ~1) | (rmax - rmin < 1.99 ? 1 : 0));
  }
  min = rmin;
  max = rmax;
  return result;
}

double Axis::AutoTicks() {
  SetRange(min, max, 0);
  return step;
}

// Negative subdivision or unlabelled values leave the present setting alone. With relative set,
// both gaps are fractions of the range.
void Axis::SetTickLayout(int32_t count, int32_t subdivision, int32_t unlabelled, double startGap,
                         double endGapValue, bool relative) {
  const double span = max - min;
  if (relative) {
    startGap *= span;
    endGapValue *= span;
  }
  // Nothing has been changed yet, so gaps that use up the range, or NaN, leave the axis as it was.
  if (!(span > startGap + endGapValue))
    return;
  if (subdivision >= 0) {
    if (!IsLog())
      minorCount = static_cast<int16_t>(std::min(subdivision, 32766));
    else
      logDivision = subdivision == 0 ? 0 : subdivision <= 2 ? 2 : subdivision == 3 ? 3 : 8;
  }
  if (unlabelled >= 0)
    unlabelledTicks = static_cast<int16_t>(std::min(unlabelled, 32767));
  tickStart = startGap;
  endGap = endGapValue;
  const double rest = span - startGap - endGapValue;
  // Six major ticks over a rest of 10 need five steps of 2. For a single tick the step is twice
  // the rest, which puts the next major tick outside.
  step = count > 1 ? rest / (count - 1) : 2 * rest;
}

// Walks the range twice with matching distances, once to count and once to fill, so a change to
// the advance in one loop belongs in the other too. The list keeps a pointer to this axis for
// FractionAt, so the axis must outlive that use.
int32_t Axis::BuildTicks(TickList &list, bool includeEnds) const {
  list.axis = this;
  const bool logAxis = IsLog();
  const int32_t minors = MinorCount();
  double d = 1;
  bool usePattern = false, whole = false;
  LogPattern pattern = kPatterns[0];
  int32_t e = minors + 1;
  if (logAxis) {
    d = std::fabs(factor);
    const double decades = step / 1.00000001 * d;
    // A subdivision pattern describes one decade; it applies when the step is a decade or a
    // division code asks for it.
    usePattern = std::fabs(decades - 1) < 1e-6 || logDivision > 0;
    whole = decades - std::floor(decades + 2e-6) < 1e-6;
    int g = 0;
    if (whole && usePattern && logDivision != LogDivNone) {
      if (logDivision >= 0) {
        g = logDivision;
      } else {
        const double count = (max - min) / step * d;
        // With factor 1 and one-decade steps, three decades show all nine digits, six show 1-2-5
        // and nine only the decades.
        g = count <= 4.9999 ? 8 : count <= 7.9999 ? 2 : 0;
      }
    }
    pattern = PatternFor(g);
    e = pattern.length;
  }

  // Pattern position of the first tick: the first subdivision at or above the start.
  double start = tickStart;
  int32_t c = 0;
  if (logAxis && whole && logDivision != LogDivNone) {
    // Starting at exponent 0.5 with the 1-2-5 pattern, h goes 0.5, 0.199, -0.199; c is then 2 and
    // the start moves up by 0.199 to 0.699, the tick at 5.
    double h = (tickStart + min) * d + offset;
    h -= std::floor(h + 2e-6);
    if (h > 1e-6) {
      while (h > -1e-5 && c < e)
        h -= pattern.increments[c++];
      start -= h / d;
    }
  }

  // Count first, so that exactly one buffer is allocated.
  const double first = min + start;
  double gap = endGap;
  if (includeEnds && gap <= 0)
    gap = (max - min) * 1e-4;
  const double linearStep = step / (minors + 1.00000001);
  // The slight stretch saves a tick lying on the maximum: for 0 to 10 in steps of 2 without an end
  // gap, 0.0001 is left when the sixth tick is tested.
  double rest = (max - gap - first) * 1.00001;
  int32_t j = 0;
  for (int32_t i = c; rest > 0 && j < TickList::kMaxTicks; ++j) {
    double distance = step;
    if (!logAxis) {
      distance = linearStep;
    } else if (usePattern) {
      if (i >= e)
        i = 0;
      distance = pattern.increments[i++] / d;
    }
    // A step that does not advance would repeat one tick up to the limit.
    if (!(distance > 0) || !std::isfinite(distance)) {
      list.Reset(0);
      return 0;
    }
    rest -= distance;
  }
  list.Reset(j);

  double b = first;
  int32_t n = unlabelledTicks < 0 ? 0 : unlabelledTicks;
  if (!logAxis) {
    list.labelMinor = 0;
    // n counts down to the next label and l to the next major tick. With four minors and two
    // unlabelled ticks both start at 2, so the third tick is major and labelled, and then every
    // fifth.
    int32_t l = n % e;
    for (int32_t k = 0; k < j; ++k) {
      list.Push(b, n == 0, l != 0);
      n = n > 0 ? n - 1 : minors;
      l = (l == 0 ? e : l) - 1;
      b += linearStep;
    }
    return list.Count();
  }
  const bool minorLabels = labelMinor & 1;
  list.labelMinor = minorLabels ? 1 : 0;
  int32_t i = c;
  // Ticks left until the decade begins; starting at 5 in the 1-2-5 pattern, one.
  int32_t l = (e - c) % e;
  for (int32_t k = 0; k < j; ++k) {
    if (i >= e)
      i = 0;
    const bool atMajor = i == 0 || minorLabels;
    list.Push(b, n == 0 && atMajor, l != 0 || minorLabels);
    if (atMajor && n > 0)
      --n;
    l = (l == 0 ? e : l) - 1;
    b += usePattern ? pattern.increments[i] / d : step / 1.00000000001;
    ++i;
  }
  return list.Count();
}

// ---- tick list ------------------------------------------------------------------

void TickList::Reset(int32_t n) {
  entries.reset();
  count = 0;
  capacity = 0;
  if (n <= 0)
    return;
  capacity = std::min(n, kMaxTicks);
  entries = std::make_unique<TickEntry[]>(static_cast<size_t>(capacity));
}

void TickList::Push(double value, bool labelled, bool minor) {
  if (count >= capacity)
    return;
  entries[count++] = {value, (labelled ? TickLabelled : 0) | (minor ? TickMinor : 0)};
}

void TickList::Unlabel(int32_t i) {
  if (i >= 0 && i < count)
    entries[i].flags &= ~TickLabelled;
}

// A negative argument starts at the first tick and -1 reports the end, so a loop can begin with -1
// and feed each result back in.
int32_t TickList::NextTick(int32_t after, bool labelledOnly) const {
  for (int32_t i = after < 0 ? 0 : after + 1; i < count; ++i)
    if (!labelledOnly || (entries[i].flags & TickLabelled))
      return i;
  return -1;
}

// Compacts in place: kept never runs ahead of i, so no unread entry is overwritten. Indices
// obtained earlier no longer fit, as after Sort.
int32_t TickList::KeepLabelled() {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].flags & TickLabelled)
      entries[kept++] = entries[i];
  count = kept;
  return kept;
}

void TickList::Sort(bool ascending) {
  TickEntry *begin = entries.get(), *end = entries.get() + count;
  if (ascending)
    std::stable_sort(begin, end,
                     [](const TickEntry &a, const TickEntry &b) { return a.value < b.value; });
  else
    std::stable_sort(begin, end,
                     [](const TickEntry &a, const TickEntry &b) { return a.value > b.value; });
}

// Uses the axis as it is at the time of the call, not as it was when the ticks were built. Zero
// also stands for a missing axis or a bad index.
double TickList::FractionAt(int32_t i) const {
  if (!axis || i < 0 || i >= count)
    return 0;
  return axis->ToFraction(entries[i].value);
}

void TickList::PushLimits(const Axis &source) {
  axis = &source;
  Reset(2);
  Push(source.min, true, false);
  Push(source.max, true, false);
}
