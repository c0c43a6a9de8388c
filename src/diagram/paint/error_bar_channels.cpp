/*
 * Turns a curve's error settings into offsets that can be added to a point's axis fractions.
 * Prepare runs first: it sorts each direction into a kind, converts its data once for the whole
 * curve and sets the stroke and arrow sizes. ComputeSeparate or ComputeVector then works point by
 * point, taking signed offsets from Component and mapping them to the page plane through Project.
 * They leave their results in offset, stroke and clip, which the next call overwrites.
 */
#include "diagram/paint/error_bar_channels.h"

#include "diagram/array_values.h"
#include "diagram/diagram.h"
#include "diagram/trace/line_trace.h"

#include <cmath>

namespace {

// End points data +/- offsets on a logarithmic axis, as axis fractions.
void LogEndPoints(Diagram &d, const Curve &curve, int kind, bool plus, const Arry &data,
                  const Arry *offsets, double value, double factor, Arry &out) {
  DoubleValues v(data);
  const uint32_t n = v.Count();
  double *p = NewDoubles(out, n);
  DoubleValues *o = nullptr;
  // Without offsets, ov wraps data only because it must be built from something; o stays null and
  // the constant value is used. With offsets, Prepare has already checked that both arrays have
  // the same count.
  DoubleValues ov(offsets ? *offsets : data);
  if (offsets)
    o = &ov;
  for (uint32_t i = 0; i < n; ++i) {
    // For v 10 and an offset of 2 with factor 1.5, the plus end is 13 and the minus end 7. The sum
    // is made in data units, before the logarithm.
    const double off = o ? (*o)[i] * factor : value;
    p[i] = v[i] + (plus ? off : -off);
  }
  // The mask names just this axis as logarithmic, for example 2 for kind 1.
  d.DataToFractions(kind, &curve, out, static_cast<int32_t>(1u << kind));
}

} // namespace

bool ErrorBarChannels::Prepare(Diagram &d, const Curve &curve, uint32_t logBits, bool wantData,
                               const Arry *const *data) {
  *this = ErrorBarChannels();
  count = d.type == Diag3D ? 6 : 4;
  step = curve.errorMode < 0 ? 0 : curve.errorMode == 0 ? 1 : 2;
  if (step == 0)
    return false;
  // Separate bars visit 0, 1, 2, 3 and so on; vectors start at 1 and visit just the plus sides 1,
  // 3 and, in 3-D, 5.
  for (int32_t f = step - 1; f < count; f += step) {
    int32_t source = f;
    // Flipping the lowest bit finds the other side of the same axis, 2 for 3 and 3 for 2. The
    // settings come from there, while f still decides the sign.
    if (step == 1 && curve.channels[f].mode == ChannelOpposite)
      source = f ^ 1;
    const CurveChannel &ch = curve.channels[source];
    if (ch.mode < ChannelAbsolute || ch.mode > ChannelArray)
      continue;
    const int kind = f / 2;
    const bool log = (logBits >> kind) & 1u;
    const bool plus = (f & 1) != 0;
    Direction &dir = dirs[f];
    // Needs the channel modes to be numbered like the error kinds: relative, 2, becomes 102 on a
    // logarithmic axis.
    dir.kind = ch.mode + (log ? ErrorLog : 0);
    // Without wantData only the kinds, bits and sizes are set, which is enough for a legend
    // sample.
    if (wantData) {
      const Arry *values = data ? data[kind] : nullptr;
      const uint32_t n = values ? values->Count() : 0;
      if (ch.mode == ChannelArray && (!ch.array || ch.array->Count() != n || n == 0)) {
        dir.kind = ErrorNone; // a shape that does not match the data
        continue;
      }
      switch (dir.kind) {
      case ErrorAbsolute:
        dir.value = d.PerAxisSpan(kind, &curve, ch.value);
        break;
      case ErrorRelative:
        dir.value = ch.value;
        dir.reference = d.DataToFraction(kind, &curve, 0, static_cast<int32_t>(logBits));
        break;
      case ErrorArray: {
        uint32_t m = 0;
        // Works on a copy, so scaling leaves the curve's own array as it was. A factor of 0 means
        // unscaled, like 1.
        double *p = DoubleCopy(dir.array, *ch.array, m);
        if (ch.value != 0 && ch.value != 1)
          for (uint32_t k = 0; k < m; ++k)
            p[k] *= ch.value;
        d.PerAxisSpans(kind, &curve, dir.array);
      } break;
      case ErrorLog + ErrorAbsolute:
        if (!values)
          dir.kind = ErrorNone;
        else
          LogEndPoints(d, curve, kind, plus, *values, nullptr, ch.value, 1, dir.array);
        break;
      case ErrorLog + ErrorRelative: {
        // A relative error is a constant distance on a logarithmic axis: 0.5 gives log10(1.5),
        // about 0.176, upwards and log10(0.5), about -0.301, downwards. A minus error of 1 or more
        // has no logarithm, so that direction is dropped.
        const double g = plus ? 1 + ch.value : 1 - ch.value;
        if (g > 0)
          dir.value = d.PerAxisSpan(kind, &curve, std::log10(g));
        else
          dir.kind = ErrorNone;
        break;
      }
      case ErrorLog + ErrorArray: {
        const double factor = ch.value != 0 ? ch.value : 1;
        if (!values)
          dir.kind = ErrorNone;
        else
          LogEndPoints(d, curve, kind, plus, *values, ch.array.get(), 0, factor, dir.array);
        break;
      }
      }
    }
    if (dir.kind != ErrorNone)
      bits |= 1u << f;
  }
  if (bits == 0) {
    step = 0;
    return false;
  }
  current = step - 1;
  // With errorBarSize and symbolSize both 100, h is one charWidth, so an end stroke reaches half a
  // character to each side.
  const double h = d.errorBarSize * d.charWidth * curve.symbolSize * 1e-4;
  if (step == 1) {
    halfLength = h / 2;
    halfLengthScaled = h / 2 * (d.aspect > 0 ? d.aspect : 1);
  } else {
    arrowLength = 3 * h / 4;
    arrowWidth = h / 3;
    arrowIndent = h / 4;
  }
  return true;
}

bool ErrorBarChannels::Component(int32_t f, uint32_t i, const double *fractions,
                                 double &out) const {
  if (!(bits & (1u << f)))
    return false;
  const Direction &dir = dirs[f];
  const double at = fractions[f / 2];
  double v = 0;
  switch (dir.kind) {
  case ErrorAbsolute:
  case ErrorLog + ErrorRelative:
    v = dir.value;
    break;
  case ErrorRelative:
    // Half the distance from zero for a factor of 0.5: a point at 0.6 with zero at 0.2 gets 0.2.
    v = std::fabs(at - dir.reference) * dir.value;
    break;
  case ErrorArray:
  case ErrorLog + ErrorAbsolute:
  case ErrorLog + ErrorArray: {
    DoubleValues a(dir.array);
    if (i >= a.Count())
      return false;
    // Logarithmic kinds store end points, so the point's own fraction is taken off to leave an
    // offset that is already signed.
    v = dir.kind == ErrorArray ? a[i] : a[i] - at;
    break;
  }
  default:
    return false;
  }
  if (!std::isfinite(v))
    return false;
  // Minus directions point down their axis; log end points already carry their sign.
  out = dir.kind < ErrorLog && !(f & 1) ? -v : v;
  return true;
}

// Adds to xy instead of setting it, so that ComputeVector can sum its axes; callers must clear xy
// first.
void ErrorBarChannels::Project(const Diagram &d, int kind, double v, double *xy) const {
  if (kind == 0) {
    xy[0] += v;
  } else if (kind == 1 && d.type == Diag3D) {
    // The depth axis runs along the projection's depth direction.
    xy[0] += d.width > 0 ? v * d.depthDX / d.width : 0;
    xy[1] += d.effHeight > 0 ? v * d.depthDY / d.effHeight : 0;
  } else {
    xy[1] += v;
  }
}

bool ErrorBarChannels::ComputeSeparate(const Diagram &d, uint32_t i, const double *fractions) {
  double v = 0;
  offset[0] = offset[1] = stroke[0] = stroke[1] = 0;
  clip = 0;
  if (!Component(current, i, fractions, v))
    return false;
  const int kind = current / 2;
  Project(d, kind, v, offset);
  // The end stroke lies across the bar's axis.
  if (kind == 0)
    stroke[1] = halfLengthScaled;
  else
    stroke[0] = halfLength;
  if (d.type == Diag2D)
    clip = ClipOffset2D(fractions[0], fractions[1], offset);
  return true;
}

bool ErrorBarChannels::ComputeVector(const Diagram &d, uint32_t i, const double *fractions) {
  offset[0] = offset[1] = 0;
  clip = 0;
  bool any = false;
  // Directions without data are skipped, but one that has data and yields no finite offset for
  // this point drops the whole vector.
  for (int32_t f = 1; f < count; f += 2) {
    double v = 0;
    if (!(bits & (1u << f)))
      continue;
    if (!Component(f, i, fractions, v))
      return false;
    Project(d, f / 2, v, offset);
    any = true;
  }
  if (!any)
    return false;
  // For vectors, stroke carries the arrow head's length and width, not an end stroke.
  stroke[0] = arrowLength;
  stroke[1] = arrowWidth;
  if (d.type == Diag2D)
    clip = ClipOffset2D(fractions[0], fractions[1], offset);
  return true;
}
