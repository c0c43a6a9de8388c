/*
 * Makes the automatic tick labels of an axis and answers small questions about tick and axis
 * positions. ChooseDecimals runs first: it derives decimals, dropLeadingZero and plainDigits from
 * the ticks and leaves them in the context, where LabelText reads them for each value. LabelText
 * then takes the linear or the logarithmic form and puts in the decimal character last.
 */
#include "diagram/labels/tick_labels.h"

#include "base/text/float_specials.h"
#include "base/text/value_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

void LabelStyle::LocalizeDecimal(char *text) const {
  if (decimalChar == '.' || !decimalChar)
    return;
  for (char *p = text; *p; ++p)
    if (*p == '.')
      *p = decimalChar;
}

void LabelStyle::LocalizeMultiply(char *text) const {
  // The character is replaced in place, so only a replacement of exactly two bytes fits; with
  // another length the text stays as it is.
  if (!multiplyChar || std::strlen(multiplyChar) != 2)
    return;
  for (char *p = text; p[0] && p[1]; ++p)
    if (p[0] == '\xC3' && p[1] == '\x97') {
      p[0] = multiplyChar[0];
      p[1] = multiplyChar[1];
      ++p;
    }
}

namespace {

// Label of a linear value (or a plain number).
int32_t LinearText(const Axis &axis, const LabelStyle &style, char *out, size_t room, double x,
                   const LabelContext &c, int32_t flags) {
  const double ax = std::fabs(x);
  if ((flags & LabelForcePower) || ax >= 1e8 || ax <= 1e-8) {
    const double span = (flags & LabelPlainNumber) ? axis.max - axis.min
                                                   : std::fabs(axis.ToDisplay(axis.max - axis.min));
    // A value this small beside the axis span is a rounding remainder of zero. The test also keeps
    // 0 away from the logarithm below.
    if (ax < 1e-7 * span || ax == 0) {
      std::snprintf(out, room, "0");
      return 0;
    }
    const double d = std::log10(ax);
    // The small addition keeps a power of ten whose logarithm falls just short of an integer from
    // dropping to the next lower exponent. For 2.5e9, d is 9.398, e is 9 and the mantissa 2.5.
    const double e = std::floor(d + 1e-6);
    const int digits = std::clamp(std::max(axis.minDigits - 4, c.decimals), 0, 20);
    std::snprintf(out, room, "%s%.*f%s10\\^%i\\v", x < 0 ? "-" : "", digits, std::pow(10.0, d - e),
                  style.multiplyChar, static_cast<int>(e));
    return 2;
  }
  FormatFixed(x, out, room, std::clamp(c.decimals, 0, 40), c.dropLeadingZero != 0);
  return 0;
}

// Label of an exponent x on a logarithmic axis.
void LogText(const Axis &axis, const LabelStyle &style, char *out, size_t room, double x,
             const LabelContext &c) {
  const int L = style.leadingZeros ? 1 : 0;
  // With plainDigits 4 and no leading zeros, exponents 3 and -2 give 1000 and 0.01, while 4 and -4
  // take the power form.
  if (axis.type == AXIS_LOG_PLAIN && x < c.plainDigits && c.plainDigits > L - x) {
    const double v = std::pow(10.0, x);
    if (v > 0.99)
      std::snprintf(out, room, "%.0f", std::floor(v + 0.5));
    else
      FormatFixed(v, out, room, std::clamp(static_cast<int>(std::ceil(-x)), 0, 40),
                  c.dropLeadingZero != 0);
    return;
  }
  double d = 0, m = 1;
  if (std::fabs(x) >= 0.001) {
    d = std::floor(x + 1e-6);
    m = std::pow(10.0, x - d);
  }
  // A mantissa within the rounding tolerance of 1 is left out, unless minor ticks are labelled.
  if (c.labelMinor || m - 1.000000005 >= axis.maxRoundPct / 100.0) {
    // A tolerance of 1 percent gives three significant digits, 0.1 percent four.
    const int precision =
        axis.maxRoundPct > 0 ? 3 - static_cast<int>(std::floor(std::log10(axis.maxRoundPct))) : 4;
    std::snprintf(out, room, "%.*g%s10\\^%i\\v", std::max(precision, 1), m, style.multiplyChar,
                  static_cast<int>(d));
  } else {
    std::snprintf(out, room, "10\\^%d\\v", static_cast<int>(d));
  }
}

} // namespace

int32_t LabelText(const Axis &axis, const LabelStyle &style, char *out, size_t room, double x,
                  const LabelContext &context, int32_t flags) {
  if (!out || room == 0)
    return 0;
  *out = 0;
  if (!std::isfinite(x)) {
    char special[kSpecialTextLength + 1];
    FormatSpecial(special, x);
    std::snprintf(out, room, "%s", special);
    return 0;
  }
  int32_t result = 0;
  if (!axis.IsLog() || (flags & LabelPlainNumber))
    result = LinearText(axis, style, out, room, x, context, flags);
  else
    LogText(axis, style, out, room, x, context);
  style.LocalizeDecimal(out);
  return result;
}

int32_t ChooseDecimals(const Axis &axis, const LabelStyle &style, LabelContext &context,
                       bool labelledOnly) {
  const int32_t first = context.NextTick(-1, labelledOnly);
  if (first < 0)
    return -1;
  const int32_t second = context.NextTick(first, labelledOnly);
  int32_t lastIndex = first;
  for (int32_t i = second; i >= 0; i = context.NextTick(i, labelledOnly))
    lastIndex = i;
  const double b = axis.ToDisplay(context[first].value);
  const double c = axis.ToDisplay(context[lastIndex].value);
  // A single tick has no neighbour, so the axis step stands in for the spacing.
  const double s =
      second >= 0 ? axis.ToDisplay(context[second].value) - b : axis.factor * axis.step;

  const int L = style.leadingZeros ? 1 : 0;
  // The tiny addend keeps the logarithm finite when both end ticks are 0. A largest value of 250
  // gives g = 3, its digits before the point.
  const double magnitude = std::log10(std::max(std::fabs(b), std::fabs(c)) + 1e-30);
  const int g = std::isfinite(magnitude) ? static_cast<int>(std::ceil(magnitude)) : 0;
  int h;
  if ((g > 0 && axis.type != AXIS_LOG_PLAIN) || L) {
    context.dropLeadingZero = 0;
    h = std::max(g, 1);
  } else {
    context.dropLeadingZero = 1;
    h = std::max(g, 0);
  }
  // These values take the power form, so the decimals belong to the mantissa and not to the value.
  const bool perValue =
      (axis.type == AXIS_LINEAR && h > 8) || (std::fabs(b) <= 1e-8 && std::fabs(c) <= 1e-8);
  if (perValue)
    h = 5;
  context.decimals = std::max(axis.minDigits - h - 2, 0);
  const double M = std::max({b, c, L - b, L - c});
  context.plainDigits =
      std::min<int32_t>(axis.minDigits, static_cast<int32_t>(std::floor(std::min(8.0001, M))) + 1);

  if (h + context.decimals > 12)
    return context.decimals;
  const double u = std::fabs((axis.maxRoundPct / 100.0 + 5e-8) * s);
  // Adds a decimal until every tick is rounded to within the tolerance, starting over after each
  // one. With a spacing of 0.25 and 1 percent, u is 0.0025: one decimal turns 0.25 into 0.3 and is
  // too coarse, two are exact. The limit of 13 places ends the search.
  for (bool again = true; again && h + context.decimals < 13;) {
    again = false;
    for (int32_t i = first; i >= 0; i = context.NextTick(i, labelledOnly)) {
      const double v = axis.ToDisplay(context[i].value);
      if (v == 0 || !std::isfinite(v))
        continue;
      int w = context.decimals;
      // Shifts the rounding place to the mantissa: for 3.2e9 with one decimal w is 1 - 9 = -8.
      if (perValue)
        w -= static_cast<int>(std::floor(std::log10(std::fabs(v)) + 1e-6));
      const double scale = std::pow(10.0, w);
      const double r = w == 0 ? std::floor(v + 0.5) : std::floor(v * scale + 0.5) / scale;
      if (std::fabs(v - r) > u) {
        ++context.decimals;
        again = true;
        break;
      }
    }
  }
  return context.decimals;
}

bool TickPosition(const Axis &axis, double &value) {
  // The margin of 1e-5 lets end ticks through that rounding has pushed slightly outside. The value
  // is changed only on success.
  const double f = axis.ToFraction(value);
  if ((f < -1e-5 && !(axis.lineFlags & AxisStartMark)) ||
      (f > 1.00001 && !(axis.lineFlags & AxisEndMark)))
    return false;
  value = f * axis.length;
  return true;
}

int32_t NeighbourDirection(const Axis &axis, int32_t step) {
  const int32_t m = axis.diagramType == 2 ? 2 : 3;
  const int64_t k = (static_cast<int64_t>(axis.id % 3) + step) % m;
  // The remainder of a negative number is negative in C++, so m is added: one step back from X
  // gives 2 (Z) with three axes and 1 (Y) with two.
  return static_cast<int32_t>(k < 0 ? k + m : k);
}
