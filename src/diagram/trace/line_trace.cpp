#include "diagram/trace/line_trace.h"

#include "base/array/arry.h"
#include "base/compute/spline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr double kTiny = 1e-33;
constexpr int32_t kMaxSplinePoints = 50000;
// Highest B-spline degree: de Boor's recursion costs degree² per point and needs room for
// degree + 1 points.
constexpr int32_t kMaxDegree = 20;
// Curve points one B-spline may produce; beyond it the density is lowered.
constexpr double kMaxBSplineSteps = 4e6;

// Magnitudes below the floor become the (positive) floor.
double Floored(double v) { return std::fabs(v) < kTiny ? kTiny : v; }

bool InUnit(double v) { return v >= 0 && v <= 1; }

// A 1-D array read as doubles; other element types are converted once.
class Column {
public:
  explicit Column(const Arry &a) {
    const Arry *source = &a;
    if (a.Data() && a.Type() != ArrDouble && a.Type() != ArrLongDouble) {
      converted = std::make_unique<Arry>(a, ArrDouble, 0);
      source = converted.get();
    }
    if (source->Data() && source->Rank() == 1) {
      n = source->Count();
      first = source->FirstElementPtr(&step);
    }
  }
  Column(const Arry &a, const FractionMap &m) : Column(a) {
    start = m.start, span = m.span, mapped = true;
  }
  double operator[](uint32_t i) const {
    double v;
    std::memcpy(&v, first + static_cast<int64_t>(i) * step, sizeof v);
    return mapped ? (v - start) / span : v;
  }
  uint32_t n = 0;

private:
  std::unique_ptr<Arry> converted;
  const char *first = nullptr;
  int64_t step = 0;
  double start = 0, span = 1;
  bool mapped = false;
};

// Two columns moved in step; the point count is the shorter length.
struct SegmentCursor {
  const Column &x, &y;
  uint32_t n;
  uint32_t i = 0;

  SegmentCursor(const Column &cx, const Column &cy) : x(cx), y(cy), n(std::min(cx.n, cy.n)) {}
  bool Valid(uint32_t k) const { return !std::isnan(x[k]) && !std::isnan(y[k]); }
  // Moves to the next point that starts a run of at least two valid points; false at the end.
  bool NextValidPair() {
    while (i + 1 < n && !(Valid(i) && Valid(i + 1)))
      ++i;
    return i + 1 < n;
  }
};

void StartPiece(LineClipState &s, double x, double y, LinePen &pen) {
  s.x = x, s.y = y;
  s.inside = InUnit(x) && InUnit(y);
  if (s.inside)
    pen.MoveTo(x, y);
}

// One crossing of the 2-D state when an infinite slope decides it.
int32_t InfiniteCrossing(LineClipState &s, double x, double y) {
  const double border = s.slope > 0 ? 1 : 0;
  if (std::isinf(y)) {
    s.cross[0][0] = s.x, s.cross[0][1] = border;
  } else {
    s.cross[0][0] = x, s.cross[0][1] = 1 - border;
  }
  return 1;
}

} // namespace

int32_t RangeSide(double a, double b, double v) {
  if (a <= b)
    return a <= v && v <= b ? 1 : 0;
  return b <= v && v <= a ? -1 : 0;
}

int32_t ClipSegmentToSquare(LineClipState &s, double x, double y) {
  if (std::isinf(s.slope))
    return InfiniteCrossing(s, x, y);
  if (s.slope == 0)
    return 0;
  const bool floor = s.slope == kTiny;
  int32_t n = 0;
  auto record = [&](double cx, double cy) {
    s.cross[n][0] = cx, s.cross[n][1] = cy;
    ++n;
  };
  for (int border = 0; border < 2 && n < 2; ++border) {
    // y = border, then x = border.
    if (std::min(s.y, y) < border && border < std::max(s.y, y)) {
      const double cx = x + (border - y) / s.slope;
      if (InUnit(cx))
        record(cx, border);
    }
    if (n < 2 && std::min(s.x, x) < border && border < std::max(s.x, x)) {
      const double cy = floor ? (s.inside ? s.y : y) : y + (border - x) * s.slope;
      if (InUnit(cy))
        record(border, cy);
    }
  }
  return n;
}

void ClipLineTo(LineClipState &s, double x, double y, LinePen &pen) {
  s.slope = Floored((y - s.y) / Floored(x - s.x));
  if (InUnit(x) && InUnit(y)) {
    int32_t flags = PieceFromPoint | PieceToPoint;
    if (!s.inside) {
      if (ClipSegmentToSquare(s, x, y) > 0)
        pen.MoveTo(s.cross[0][0], s.cross[0][1]);
      else
        pen.MoveTo(x, y);
      s.inside = true;
      flags = PieceToPoint;
    }
    pen.PolyTo(x, y, s.slope, flags);
  } else {
    const int32_t n = ClipSegmentToSquare(s, x, y);
    if (s.inside && n > 0) {
      pen.PolyTo(s.cross[0][0], s.cross[0][1], s.slope, PieceFromPoint);
    } else if (!s.inside && n == 2) {
      pen.MoveTo(s.cross[0][0], s.cross[0][1]);
      pen.PolyTo(s.cross[1][0], s.cross[1][1], s.slope, 0);
    }
    s.inside = false;
  }
  s.x = x, s.y = y;
}

namespace {

// Points inside the square that follow an inside point go to the pen in runs of this length.
constexpr uint32_t kRunLength = 256;

void TraceColumns(const Column &x, const Column &y, LinePen &pen) {
  SegmentCursor cursor(x, y);
  LineClipState s;
  double rx[kRunLength], ry[kRunLength], slope[kRunLength];
  while (cursor.NextValidPair()) {
    uint32_t i = cursor.i;
    StartPiece(s, x[i], y[i], pen);
    for (++i; i < cursor.n;) {
      // From inside to inside nothing is clipped: a run of such points in one call.
      uint32_t k = 0;
      double px = x[i], py = y[i];
      if (s.inside)
        while (k < kRunLength && InUnit(px) && InUnit(py)) { // NaN is not inside
          slope[k] = Floored((py - s.y) / Floored(px - s.x));
          rx[k] = s.x = px;
          ry[k] = s.y = py;
          ++k;
          if (++i == cursor.n)
            break;
          px = x[i], py = y[i];
        }
      if (k > 0) {
        s.slope = slope[k - 1];
        pen.PolyRun(rx, ry, slope, k);
        continue;
      }
      if (std::isnan(px) || std::isnan(py))
        break;
      ClipLineTo(s, px, py, pen);
      ++i;
    }
    cursor.i = i;
  }
}

} // namespace

void TraceLine(const Arry &X, const Arry &Y, LinePen &pen) {
  TraceColumns(Column(X), Column(Y), pen);
}

void TraceLine(const Arry &X, const Arry &Y, LinePen &pen, const FractionMap &mapX,
               const FractionMap &mapY) {
  TraceColumns(Column(X, mapX), Column(Y, mapY), pen);
}

void TraceCubicSpline(const TraceScale &scale, const Arry &X, const Arry &Y, LinePen &pen) {
  const Column x(X), y(Y);
  // The spline needs finite, strictly ascending abscissae.
  bool usable = x.n >= 4 && x.n <= static_cast<uint32_t>(kMaxSplinePoints) && y.n >= x.n;
  for (uint32_t i = 0; usable && i < x.n; ++i)
    usable = std::isfinite(x[i]) && std::isfinite(y[i]) && (i == 0 || x[i] > x[i - 1]);
  CubicSpline spline;
  if (!usable || X.Rank() != 1 || Y.Rank() != 1 || !spline.Init(X, Y, kMaxSplinePoints)) {
    TraceLine(X, Y, pen);
    return;
  }
  // Densities come from files: bounded so that no interval asks for endless steps.
  const double density = std::clamp(std::fabs(scale.resolution * scale.areaWidth), 0.0, 1e6);
  LineClipState s;
  StartPiece(s, x[0], y[0], pen);
  bool skipped = false;
  for (uint32_t k = 0; k + 1 < x.n; ++k) {
    const double a = x[k], b = x[k + 1];
    if ((a <= 0 && b <= 0) || (a >= 1 && b >= 1)) {
      skipped = true;
      continue;
    }
    if (skipped) {
      // The skipped intervals lay outside: trace on from this interval's start, which may
      // sit on the left border.
      StartPiece(s, a, y[k], pen);
      skipped = false;
    }
    spline.SelectInterval(static_cast<int32_t>(k));
    const double width = b - a;
    const double m = std::max(1.0, std::fabs(std::floor(density * width + 0.5)));
    const double h = width / m;
    // Steps outside the unit interval draw nothing: start at the last one before it and stop
    // after the first one past it, so far-reaching intervals cost only their visible part.
    double j = 1, last = m;
    if (a < 0)
      j = std::max(1.0, std::floor(-a / h));
    if (b > 1)
      last = std::min(m, std::ceil((1 - a) / h) + 1);
    if (j > 1) {
      const double t = (j - 1) * h;
      s.x = a + t, s.y = spline.Cubic(t), s.inside = false;
    }
    for (; j <= last; ++j) {
      const double t = j * h;
      ClipLineTo(s, a + t, spline.Cubic(t), pen);
    }
  }
}

namespace {

// Clamped uniform knot u of n points and degree p.
double Knot(int32_t u, int32_t n, int32_t p) { return std::clamp(u - p, 0, n - p); }

// Curve point at t in span k (p <= k <= n - 1) by de Boor's recursion.
void DeBoor(const Column &x, const Column &y, int32_t n, int32_t p, int32_t k, double t, double &px,
            double &py) {
  double dx[kMaxDegree + 1], dy[kMaxDegree + 1];
  for (int32_t j = 0; j <= p; ++j) {
    dx[j] = x[static_cast<uint32_t>(j + k - p)];
    dy[j] = y[static_cast<uint32_t>(j + k - p)];
  }
  for (int32_t r = 1; r <= p; ++r)
    for (int32_t j = p; j >= r; --j) {
      const double lo = Knot(j + k - p, n, p);
      const double span = Knot(j + 1 + k - r, n, p) - lo;
      const double alpha = span > 0 ? (t - lo) / span : 0;
      dx[j] = (1 - alpha) * dx[j - 1] + alpha * dx[j];
      dy[j] = (1 - alpha) * dy[j - 1] + alpha * dy[j];
    }
  px = dx[p], py = dy[p];
}

// Distance between the two leading control points of span k, 1 when not finite.
double LeadDistance(const Column &x, const Column &y, int32_t k, int32_t p) {
  const uint32_t i = static_cast<uint32_t>(k - p);
  const double d = std::hypot(x[i + 1] - x[i], y[i + 1] - y[i]);
  return std::isfinite(d) ? d : 1;
}

} // namespace

void TraceBSpline(const TraceScale &scale, const Arry &X, const Arry &Y, LinePen &pen,
                  int32_t degree) {
  const Column x(X), y(Y);
  const uint32_t count = std::min(x.n, y.n);
  int32_t p = std::min(degree, kMaxDegree);
  if (count < 3 || count > static_cast<uint32_t>(kMaxSplinePoints) || p < 2) {
    TraceLine(X, Y, pen);
    return;
  }
  const int32_t n = static_cast<int32_t>(count);
  if (p >= n)
    p = n - 1;
  for (int32_t i = 0; i < n; ++i)
    if (std::isnan(x[i]) || std::isnan(y[i])) {
      TraceLine(X, Y, pen); // no curve through a gap
      return;
    }
  // The density, lowered when the whole curve would need more steps than the budget.
  double resolution = std::clamp(scale.resolution, 1.0, 1e6);
  double steps = 0;
  for (int32_t k = p; k < n; ++k)
    steps += std::max(1.0, resolution * LeadDistance(x, y, k, p));
  if (steps > kMaxBSplineSteps)
    resolution *= kMaxBSplineSteps / steps;

  LineClipState s;
  StartPiece(s, x[0], y[0], pen);
  const double end = n - p - 1.17e-7;
  double t = 0;
  int32_t k = p;
  for (bool last = false; !last;) {
    t += 1 / std::max(1.0, resolution * LeadDistance(x, y, k, p));
    if (t >= end) {
      t = end;
      last = true;
    }
    while (k < n - 1 && t >= Knot(k + 1, n, p))
      ++k;
    double px, py;
    DeBoor(x, y, n, p, k, t, px, py);
    ClipLineTo(s, px, py, pen);
  }
}

// ---- 3-D -----------------------------------------------------------------------------

void LineClipState3D::SetSlopes(double nx, double ny, double nz) {
  const double dx = Floored(nx - x), dy = Floored(ny - y), dz = nz - z;
  slopeYX = Floored(dy / dx);
  slopeZX = Floored(dz / dx);
  slopeZY = Floored(dz / dy);
  gradient = slopeZX / std::sqrt(slopeYX * slopeYX + 1);
}

int32_t ClipSegmentToCube(LineClipState3D &s, double x, double y, double z) {
  const double from[3] = {s.x, s.y, s.z}, to[3] = {x, y, z};
  if (std::isinf(s.slopeYX) || std::isinf(s.slopeZX) || std::isinf(s.slopeZY)) {
    // An infinite coordinate: the crossing is the finite end with that coordinate at the
    // border it comes from or goes to.
    for (int c = 0; c < 3; ++c) {
      if (std::isinf(to[c])) {
        std::copy(from, from + 3, s.cross[0]);
        s.cross[0][c] = to[c] > 0 ? 1 : 0;
        return 1;
      }
      if (std::isinf(from[c])) {
        std::copy(to, to + 3, s.cross[0]);
        s.cross[0][c] = from[c] > 0 ? 1 : 0;
        return 1;
      }
    }
  }
  int32_t n = 0;
  for (int border = 0; border < 2 && n < 2; ++border)
    for (int face : {1, 0, 2}) { // y, x, z
      if (n == 2)
        break;
      const double a = from[face], b = to[face];
      if (!(std::min(a, b) < border && border < std::max(a, b)))
        continue;
      const double f = (border - a) / (b - a);
      double c[3];
      for (int i = 0; i < 3; ++i)
        c[i] = i == face ? border : from[i] + f * (to[i] - from[i]);
      if (InUnit(c[0]) && InUnit(c[1]) && InUnit(c[2])) {
        std::copy(c, c + 3, s.cross[n]);
        ++n;
      }
    }
  return n;
}

void ClipLineTo3(LineClipState3D &s, double x, double y, double z, LinePen &pen) {
  s.SetSlopes(x, y, z);
  if (InUnit(x) && InUnit(y) && InUnit(z)) {
    int32_t flags = PieceFromPoint | PieceToPoint;
    if (!s.inside) {
      if (ClipSegmentToCube(s, x, y, z) > 0)
        pen.MoveTo3(s.cross[0][0], s.cross[0][1], s.cross[0][2]);
      else
        pen.MoveTo3(x, y, z);
      s.inside = true;
      flags = PieceToPoint;
    }
    pen.PolyTo3(x, y, z, s.gradient, flags);
  } else {
    const int32_t n = ClipSegmentToCube(s, x, y, z);
    if (s.inside && n > 0) {
      pen.PolyTo3(s.cross[0][0], s.cross[0][1], s.cross[0][2], s.gradient, PieceFromPoint);
    } else if (!s.inside && n == 2) {
      pen.MoveTo3(s.cross[0][0], s.cross[0][1], s.cross[0][2]);
      pen.PolyTo3(s.cross[1][0], s.cross[1][1], s.cross[1][2], s.gradient, 0);
    }
    s.inside = false;
  }
  s.x = x, s.y = y, s.z = z;
}

void TraceLine3D(const Arry &X, const Arry &Y, const Arry &Z, LinePen &pen) {
  const Column x(X), y(Y), z(Z);
  const uint32_t n = std::min({x.n, y.n, z.n});
  auto valid = [&](uint32_t i) {
    return !std::isnan(x[i]) && !std::isnan(y[i]) && !std::isnan(z[i]);
  };
  LineClipState3D s;
  for (uint32_t i = 0; i + 1 < n;) {
    // NextValidTriple: a run needs two consecutive valid points.
    if (!(valid(i) && valid(i + 1))) {
      ++i;
      continue;
    }
    s.x = x[i], s.y = y[i], s.z = z[i];
    s.inside = InUnit(s.x) && InUnit(s.y) && InUnit(s.z);
    if (s.inside)
      pen.MoveTo3(s.x, s.y, s.z);
    for (++i; i < n && valid(i); ++i)
      ClipLineTo3(s, x[i], y[i], z[i], pen);
  }
}

// ---- offsets -------------------------------------------------------------------------

namespace {

constexpr double kLow = -1e-6, kHigh = 1.000001;

// Cuts component c of an offset from point p at the border it crosses, scaling the others.
bool CutOffset(const double *p, double *o, int c, int dims) {
  if (o[c] == 0)
    return false;
  const double end = p[c] + o[c];
  if (end >= kLow && end <= kHigh)
    return false;
  const double limit = end < kLow ? -p[c] : 1 - p[c];
  const double f = limit / o[c];
  for (int i = 0; i < dims; ++i)
    o[i] = i == c ? limit : o[i] * f;
  return true;
}

} // namespace

bool ClipOffset1D(double x, double &offset) { return CutOffset(&x, &offset, 0, 1); }

int32_t ClipOffset2D(double x, double y, double *offset) {
  const double p[2] = {x, y};
  return CutOffset(p, offset, 0, 2) + CutOffset(p, offset, 1, 2);
}

int32_t ClipOffset3D(double x, double y, double z, double *offset) {
  const double p[3] = {x, y, z};
  return CutOffset(p, offset, 0, 3) + CutOffset(p, offset, 1, 3) + CutOffset(p, offset, 2, 3);
}
