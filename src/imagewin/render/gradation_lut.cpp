// Gradation formulas, the stretch of the display range, free curves and the level tables.

#include "imagewin/render/gradation_lut.h"

#include "base/array/arry.h"
#include "base/compute/spline.h"
#include "image/decode/decode_settings.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A double becomes a table entry only after clamping: NaN counts as 0.
uint16_t ClampEntry(double z) {
  if (!(z > 0.0))
    return 0;
  return z >= 65535.0 ? 65535 : static_cast<uint16_t>(z);
}

} // namespace

uint16_t EffectiveEdgeCompression(uint16_t stored) {
  // At least 1, because FillGradationTable divides by it.
  return static_cast<uint16_t>(std::clamp<int>(stored, 1, 1000));
}

// Must run before Value, which works from the kind and the two constants set here. Kinds 0, 2 and
// 5 become 1, the straight line, when the gamma is neutral, and 0 and 2 also when it gives no
// usable curve. Kind 2 with a gamma between 0 and 1 becomes -1, the sinh branch.
void GradationCurve::Prepare(const DecodeSettings &s) {
  kind = s.gradationType;
  parameter = s.gamma;
  c1 = c2 = 0.0;
  const bool neutral = std::isnan(s.gamma) || std::fabs(s.gamma - s.NeutralGamma()) < 0.001;
  if ((kind == 0 || kind == 2 || kind == 5) && neutral) {
    kind = 1;
    return;
  }
  if (kind == 0) {
    // A gamma of 0 or below has no sensible curve: treat it as linear.
    if (!(parameter > 0.0))
      kind = 1;
    else
      c1 = 1.0 / parameter;
  } else if (kind == 2) {
    if (parameter > 1.0) {
      c1 = 20.0 * (parameter - 1.0);
      c2 = 65535.0 / std::asinh(c1);
    } else if (parameter > 0.0) {
      kind = -1;
      c1 = 10.0 * (std::sqrt(1.0 / parameter) - 1.0);
      // Beyond 700 sinh nears the end of the double range, so c2 is left at 0 and Value takes its
      // exponential form, which does not use it.
      c2 = c1 > 700.0 ? 0.0 : 65535.0 / std::sinh(c1);
    } else {
      kind = 1;
    }
    if (!std::isfinite(c1) || !std::isfinite(c2))
      kind = 1;
  } else if (kind == 5) {
    // Keeps c1 off 0 and 1, where Value would divide 0 by 0 at one end. The curve reaches (1 - c1)
    // x 65535 at x = 0.5: a parameter of 0.8 gives c1 = 0.2 and 52428 there.
    c1 = std::min(0.9999, std::max(0.00001, 1.0 - parameter));
    c2 = (c1 - 1.0) * 65535.0;
  }
}

double GradationCurve::Value(double x) const {
  switch (kind) {
  case 0:
    return 65535.0 * std::pow(x, c1);
  case 2:
    return c2 * std::asinh(c1 * x);
  case -1:
    // sinh(d x) / sinh(d) overflows for large d, where it equals exp(d (x - 1)).
    return c1 > 700.0 ? 65535.0 * std::exp(c1 * (x - 1.0)) : c2 * std::sinh(c1 * x);
  case 5:
    return c2 * x / ((2.0 * c1 - 1.0) * x - c1);
  default:
    return 65535.0 * x;
  }
}

void FillGradationTable(uint16_t *table, int32_t count, double step, const DecodeSettings &s) {
  GradationCurve curve;
  curve.Prepare(s);
  const double lo = s.rangeLow, hi = s.rangeHigh;
  const double r = 1.0 / EffectiveEdgeCompression(s.edgeCompression);
  // r is the slope outside the range, d the extra height gained across it. With compression 10, lo
  // 10000 and hi 20000, y = 15000 gives 1500 + 58981.5 / 2 = 30990.75, stored as 30990, and y =
  // 65535 still ends at 65535. At compression 1, d is 0 and the range has no effect.
  const double d = (1.0 - r) * 65535.0;
  for (int32_t i = 0; i < count; ++i) {
    const double y = curve.Value(i * step);
    double z;
    if (y <= lo)
      z = r * y;
    else if (y < hi) // here lo < hi
      z = r * y + d * (y - lo) / (hi - lo);
    else
      z = r * y + d;
    table[i] = ClampEntry(z);
  }
}

bool FillFreeGradation(uint16_t *table, int bits, const Arry &x, const Arry &y, int kind) {
  if (!x.Data() || !y.Data())
    return false;
  const Arry xs(x, ArrDouble, 0), ys(y, ArrDouble, 0);
  const uint32_t n = std::min(xs.Length(), ys.Length());
  if (n == 0)
    return false;
  std::vector<std::pair<double, double>> pts(n);
  const double *px = reinterpret_cast<const double *>(xs.Data());
  const double *py = reinterpret_cast<const double *>(ys.Data());
  for (uint32_t i = 0; i < n; ++i)
    pts[i] = {px[i], py[i]};
  // Stable, so points sharing an x keep their input order, which decides whose value counts as the
  // later one below.
  std::stable_sort(pts.begin(), pts.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  // The curve is extended flat to 0 and 1. These added ends count towards the four points a spline
  // needs, so two inner points are enough.
  if (pts.front().first > 0.0)
    pts.insert(pts.begin(), {0.0, pts.front().second});
  if (pts.back().first < 1.0)
    pts.push_back({1.0, pts.back().second});
  for (auto &p : pts)
    p.second *= 65535.0;
  const int32_t count = int32_t{1} << bits;
  const double step = 1.0 / (count - 1);

  CubicSpline spline;
  Arry ax, ay;
  bool useSpline = false;
  if (kind == 4 && pts.size() >= 4) {
    // Equal abscissae make no spline: such curves run linear.
    bool strict = true;
    for (size_t i = 1; i < pts.size(); ++i)
      strict = strict && pts[i].first > pts[i - 1].first;
    if (strict) {
      ax = Arry(ArrDouble, static_cast<uint32_t>(pts.size()));
      ay = Arry(ArrDouble, static_cast<uint32_t>(pts.size()));
      double *wx = reinterpret_cast<double *>(ax.Data());
      double *wy = reinterpret_cast<double *>(ay.Data());
      for (size_t i = 0; i < pts.size(); ++i) {
        wx[i] = pts[i].first;
        wy[i] = pts[i].second;
      }
      useSpline = spline.Init(ax, ay, 50000);
    }
  }
  size_t seg = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double x = i * step;
    double v = 0.0;
    if (useSpline && spline.Evaluate(x, v)) {
      table[i] = ClampEntry(v);
      continue;
    }
    // x only rises, so the segment never has to step back; after entries served by the spline the
    // loop catches up.
    while (seg + 2 < pts.size() && x > pts[seg + 1].first)
      ++seg;
    // A lone point is left only when its x is NaN, as any other value gains an end point above.
    // pts[seg + 1] would not exist then.
    if (pts.size() == 1) {
      v = pts[0].second;
    } else {
      const auto &a = pts[seg], &b = pts[seg + 1];
      const double dx = b.first - a.first;
      // Equal X points: take the later point's value instead of dividing by zero.
      v = dx > 0.0 ? a.second + (b.second - a.second) * (x - a.first) / dx
                   : (x < a.first ? a.second : b.second);
    }
    table[i] = ClampEntry(v);
  }
  return true;
}

void FillLevelTable(uint16_t *table, int32_t offset, double gain) {
  if (!(gain > 0.0)) {
    std::fill(table, table + 65536, uint16_t{0});
    return;
  }
  for (int32_t i = 0; i < 65536; ++i) {
    const int32_t v = i + offset;
    // With offset -100 and gain 2, entries up to 100 are 0 and entry 150 is 100.
    table[i] = v < 1 ? 0 : ClampEntry(gain * v);
  }
}

// The result applies inner first, then outer. The tables must be distinct: with one table as both,
// later lookups would read entries already replaced.
void ComposeTables(const uint16_t *outer, uint16_t *inner) {
  for (int32_t i = 0; i < 65536; ++i)
    inner[i] = outer[inner[i]];
}

bool GradationLut::Update(const DecodeSettings *s) {
  if (!s || s->IsIdentity()) {
    table_.reset();
    ResetKey();
    return false;
  }
  if (!table_) {
    table_ = std::make_unique<uint16_t[]>(static_cast<size_t>(count_));
    key_.valid = false;
  }
  if (s->UsesFreeCurve()) {
    FillFreeGradation(table_.get(), count_ == 256 ? 8 : 16, s->curve.X, s->curve.Y,
                      s->gradationType);
    ++fills_;
    key_.valid = false; // a later formula table is always rebuilt
    return true;
  }
  // The key must hold each setting that shapes a formula table, or a change to it would leave the
  // old entries in use.
  const Key key{s->gamma, s->rangeLow, s->rangeHigh, s->edgeCompression, s->gradationType, true};
  // NaN never equals itself, so a NaN gamma refills each time, which is harmless.
  if (!(key == key_)) {
    FillGradationTable(table_.get(), count_, 1.0 / (count_ - 1), *s);
    ++fills_;
    key_ = key;
  }
  return true;
}
