/*
 * Computes what contour drawing needs before anything is painted. Levels come from the data range
 * or from the Z axis and the curve's contour record, and are then filtered, sorted and merged with
 * the projection planes into one drawing order. For each level, TraceContourLevel drives the
 * tracer up to the line limit, and the label functions pick a point and an angle from the result.
 * The last functions size the sub-cells of coloured areas and step their values. The order of the
 * level list matters, because ContourDrawOrder walks it once without sorting.
 */
#include "diagram/contour/contour_levels.h"

#include "diagram/axis/axis.h"
#include "diagram/array_values.h"
#include "diagram/curve.h"
#include "diagram/curve_layout_records.h"
#include "diagram/diagram.h"
#include "diagram/draw_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Fills levels with exactly count values derived from the data of one dimension, even if the later
// ones pass the largest value. On false the array is left untouched.
bool Curve::ComputeContourLevels(int dimension, double *levels, int count,
                                 uint32_t logFlags) const {
  const Arry *a = dimension >= 0 && dimension < 3 ? GetDataArray(dimension) : nullptr;
  if (!a || !a->Dims() || a->Count() == 0 || count <= 0)
    return false;
  const bool log = logFlags & (1u << dimension);
  DoubleValues v(*a);
  // The range starts inverted, so lo > hi afterwards means that no usable value was found. NaN and
  // infinities are skipped, and on a log axis so are zero and negative values, which have no
  // logarithm.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (uint32_t i = 0; i < v.Count(); ++i)
    if (std::isfinite(v[i]) && (!log || v[i] > 0)) {
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
  if (lo > hi)
    return false;
  int n = 0;
  // For a smallest value of 3 the decade starts at 1: 1 and 2 are passed over, and the levels are
  // 5, 10, 20, 50 and so on.
  if (log) {
    // 1, 2 and 5 times the decades, from the first at or above the smallest value.
    for (int e = static_cast<int>(std::floor(std::log10(lo))); n < count; ++e)
      for (const double m : {1.0, 2.0, 5.0}) {
        const double x = m * std::pow(10.0, e);
        // The tolerance keeps a level equal to lo despite rounding in pow. The count is tested
        // again here because the array can fill up in the middle of a decade.
        if (x >= lo * (1 - 1e-12) && n < count)
          levels[n++] = x;
      }
    return true;
  }
  // Round steps strictly above the smallest value; a level at the minimum would trace nothing.
  const double step = hi > lo ? NiceStep(hi - lo) : lo != 0 ? NiceStep(std::fabs(lo)) : 1.0;
  // With lo = 0.3 and a step of 0.1 the quotient comes out just under 3; the 1e-9 lifts it to 3,
  // so the first level is 0.4 and not 0.3 again.
  const double first = std::floor(lo / step + 1e-9) + 1;
  for (; n < count; ++n)
    levels[n] = (first + n) * step;
  return true;
}

bool ContourLevels(const Diagram &diagram, const Curve &curve, TickList &levels) {
  const Axis *z = diagram.ReferenceAxis(2, &curve);
  if (!z) {
    levels.Reset(0);
    return false;
  }
  const ContourSettings *record = curve.contour.get();
  BuildContourLevels(*z, record ? *record : DefaultContourSettings(), diagram.depthDY >= 0, levels);
  return true;
}

void BuildContourLevels(const Axis &zAxis, const ContourSettings &record, bool depthNonNegative,
                        TickList &levels) {
  std::vector<TickEntry> candidates;
  if (record.levelMode == 0 || record.levelMode == 1) {
    TickList ticks;
    zAxis.BuildTicks(ticks, false);
    if (record.levelMode == 0)
      ticks.KeepLabelled();
    for (int32_t i = 0; i < ticks.Count(); ++i)
      candidates.push_back(ticks[i]);
  } else {
    // The clamp keeps the index within the record's level array.
    const int32_t count = std::clamp<int32_t>(record.levelCount, 0, ContourSettings::kLevels);
    for (int32_t i = 0; i < count; ++i) {
      // In mode 3, levels[0] = 10 and levels[1] = 5 give 10, 15, 20.
      const double v =
          record.levelMode == 2 ? record.levels[i] : record.levels[0] + i * record.levels[1];
      candidates.push_back({v, TickLabelled});
    }
  }
  std::vector<TickEntry> taken;
  for (const TickEntry &c : candidates) {
    // Written as a negated range test so that NaN is dropped too.
    if (!(zAxis.min <= c.value && c.value <= zAxis.max))
      continue;
    // Compares exactly, so a step of 0 in mode 3 leaves a single level.
    if (std::any_of(taken.begin(), taken.end(),
                    [&](const TickEntry &t) { return t.value == c.value; }))
      continue;
    taken.push_back(c);
  }
  levels.Reset(static_cast<int32_t>(taken.size()));
  for (const TickEntry &t : taken)
    levels.Push(t.value, t.flags & TickLabelled, t.flags & TickMinor);
  levels.axis = &zAxis;
  levels.Sort((zAxis.reversed != 0) != depthNonNegative);
}

bool ContourPlaneHas(const ContourSettings &record, int plane, int bit) {
  // Each plane owns five bits: bit 2 of plane 1 is bit 7 of the word, and bit 0 of plane 2 is bit
  // 10, the flag 0x400.
  return (record.planes >> (5 * plane + bit)) & 1;
}

int ContourPlaneIndex(uint32_t planeFlag) {
  return planeFlag == ContourPlane1 ? 1 : planeFlag == ContourPlane2 ? 2 : 0;
}

std::vector<ContourPass> ContourDrawOrder(const Diagram &diagram, uint32_t flags,
                                          const ContourSettings &record,
                                          const std::vector<double> &levelFractions) {
  std::vector<ContourPass> order;
  std::vector<ContourPass> planes;
  const ContourPass p1{ContourPlane1, -1, record.planeZ1}, p2{ContourPlane2, -1, record.planeZ2};
  if ((flags & ContourPlane1) && (flags & ContourPlane2)) {
    if (diagram.IsBehind(record.planeZ2, record.planeZ1))
      planes = {p1, p2};
    else
      planes = {p2, p1};
  } else if (flags & ContourPlane1) {
    planes = {p1};
  } else if (flags & ContourPlane2) {
    planes = {p2};
  }
  const bool inSpace = flags & ContourInSpace;
  const int32_t count = static_cast<int32_t>(levelFractions.size());
  // Carried across the planes, so no in-space level is emitted twice. If the second of three
  // levels is the first one behind a single plane, the order is level 0, the plane, level 1, level
  // 2.
  int32_t next = 0;
  for (const ContourPass &plane : planes) {
    while (inSpace && next < count && !diagram.IsBehind(levelFractions[next], plane.z)) {
      order.push_back({ContourInSpace, next, levelFractions[next]});
      ++next;
    }
    order.push_back(plane);
  }
  for (; inSpace && next < count; ++next)
    order.push_back({ContourInSpace, next, levelFractions[next]});
  return order;
}

bool TraceContourLevel(ContourTracer &tracer, double w, int32_t interpolation, double density,
                       bool closeAlongOutline, uint16_t limit, DrawError &error) {
  tracer.SetLevel(w);
  // limit + 1 traces, as the program always allowed one more than the setting.
  const int64_t allowed = limit > 0 ? static_cast<int64_t>(limit) + 1 : -1;
  for (int64_t made = 0; tracer.Remaining() > 0; ++made) {
    if (made == allowed) {
      error.SetText(kContourLimitCode, 1, kContourLimitMessage, 0);
      return true;
    }
    tracer.TraceNext(interpolation, density, closeAlongOutline);
  }
  return false;
}

// ---- labels ----

double ContourLabelEast(const ContourPoint &p) { return p.x; }
// Diagonal measures are left unscaled, as values are only compared within one direction.
double ContourLabelNorthEast(const ContourPoint &p) { return p.x + p.y; }
double ContourLabelNorth(const ContourPoint &p) { return p.y; }
double ContourLabelNorthWest(const ContourPoint &p) { return p.y - p.x; }
double ContourLabelWest(const ContourPoint &p) { return -p.x; }
double ContourLabelSouthWest(const ContourPoint &p) { return -(p.x + p.y); }
double ContourLabelSouth(const ContourPoint &p) { return -p.y; }
double ContourLabelSouthEast(const ContourPoint &p) { return p.x - p.y; }

const ContourLabelRule &ContourLabelDirection(int direction) {
  static const ContourLabelRule kTable[8] = {
      {ContourLabelEast, 0, 0, -90}, {ContourLabelNorthEast, 0, 0, -45},
      {ContourLabelNorth, 1, 0, 0},  {ContourLabelNorthWest, 2, 0, 45},
      {ContourLabelWest, 2, 0, 90},  {ContourLabelSouthWest, 2, -1, -45},
      {ContourLabelSouth, 1, -1, 0}, {ContourLabelSouthEast, 0, -1, 45},
  };
  return kTable[direction >= 0 && direction < 8 ? direction : 0];
}

bool ContourLabelPoint(int direction, const std::deque<ContourPolyline> &polylines,
                       ContourPoint &out) {
  const auto measure = ContourLabelDirection(direction).measure;
  // A flag is needed because measures can be negative: for west, x values of 0.3 and 0.7 measure
  // -0.3 and -0.7, and neither would beat the initial 0.
  bool found = false;
  double best = 0;
  for (const ContourPolyline &line : polylines)
    for (size_t k = static_cast<size_t>(std::max(0, line.firstContourPoint));
         k < line.points.size(); ++k) {
      const double v = measure(line.points[k]);
      if (!found || v > best) {
        found = true;
        best = v;
        out = line.points[k];
      }
    }
  return found;
}

double ContourLabelAngle(int16_t stored, int direction) {
  // A stored -30 in direction 0 becomes -120 and then 240; a stored 450 ignores the direction and
  // becomes 90.
  const double a = stored >= 0 ? stored : stored + ContourLabelDirection(direction).addedAngle;
  const double r = std::fmod(a, 360.0);
  return r < 0 ? r + 360 : r;
}

// ---- colour-stepped areas ----

void ContourSubCells(double density, double dx, double dy, double depthY, int32_t &n, int32_t &m) {
  // Counts in double first: fractions far outside the data area must not overflow.
  auto count = [](double v) {
    // Whole part plus one, so 2.7 gives 3 and the result is at least 1. NaN fails the comparison
    // and becomes 1e9, which the 1e6 test below turns into one sub-cell.
    v = std::fabs(v);
    return v < 1e9 ? static_cast<double>(static_cast<int64_t>(v)) + 1 : 1e9;
  };
  double d = density;
  double a = count(d * dx), b = count(d * dy * depthY);
  // Density 120 on a 0.5 by 0.5 cell with depthY 1 gives 61 x 61 = 3721; d drops to 62 and the
  // counts to 32 x 32 = 1024. The added one can thus leave the product slightly above 1000.
  if (a * b > 1000) {
    d = std::trunc(d / std::sqrt(a * b / 1000));
    a = count(d * dx);
    b = count(d * dy * depthY);
  }
  // Non-finite sizes (NaN grid coordinates) give one sub-cell.
  n = std::isfinite(a) && a * b <= 1e6 ? static_cast<int32_t>(a) : 1;
  m = std::isfinite(b) && a * b <= 1e6 ? static_cast<int32_t>(b) : 1;
}

// For levels 0.2 and 0.5, a value of 0.3 becomes 0.35, 0.9 becomes 0.75, and 0.5 itself becomes
// 0.35 because an equal level counts as above. The levels may be in any order, and the flags let
// one outside 0..1 replace the default bounds.
double ContourStepMidpoint(double v, const std::vector<double> &levelFractions) {
  double below = 0, above = 1;
  bool haveBelow = false, haveAbove = false;
  for (double l : levelFractions) {
    if (l < v) {
      if (!haveBelow || l > below)
        below = l;
      haveBelow = true;
    } else if (l >= v) {
      if (!haveAbove || l < above)
        above = l;
      haveAbove = true;
    }
  }
  return (below + above) / 2;
}
