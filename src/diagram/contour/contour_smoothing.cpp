// Smoothing of traced contours: a parametric cubic spline over the chord length (natural ends
// for open contours, periodic for loops) and uniform B-splines (clamped or periodic).

#include "diagram/contour/contour_tracer.h"

#include <algorithm>
#include <cmath>

namespace {

// Points one smoothed contour may produce; beyond it the density is lowered, so that a contour
// in fractions far outside the data area cannot exhaust memory.
constexpr double kMaxSmoothedPoints = 4e6;
// de Boor's recursion costs degree² per point.
constexpr int32_t kMaxBSplineDegree = 20;

bool Coincide(const ContourPoint &p, const ContourPoint &q) {
  return std::fabs(p.x - q.x) <= kContourPointTolerance &&
         std::fabs(p.y - q.y) <= kContourPointTolerance;
}

double Distance(const ContourPoint &p, const ContourPoint &q) {
  return std::hypot(q.x - p.x, q.y - p.y);
}

// Parameter step for a curve of the given total length: 1 / density, or 1 for density <= 0.
double StepFor(double total, double density) {
  double s = density > 0 ? 1 / density : 1;
  if (total / s > kMaxSmoothedPoints)
    s = total / kMaxSmoothedPoints;
  return s;
}

// Point at t of the B-spline with control points ctrl (indices taken modulo their number) and
// knots; k is the knot span holding t.
ContourPoint DeBoor(const std::vector<ContourPoint> &ctrl, const std::vector<double> &knot,
                    int32_t p, int32_t k, double t, ContourPoint *work) {
  const int32_t m = static_cast<int32_t>(ctrl.size());
  for (int32_t j = 0; j <= p; ++j)
    work[j] = ctrl[(j + k - p) % m];
  for (int32_t r = 1; r <= p; ++r)
    for (int32_t j = p; j >= r; --j) {
      const double lo = knot[j + k - p], hi = knot[j + 1 + k - r];
      const double a = hi > lo ? (t - lo) / (hi - lo) : 0;
      work[j].x = (1 - a) * work[j - 1].x + a * work[j].x;
      work[j].y = (1 - a) * work[j - 1].y + a * work[j].y;
    }
  return work[p];
}

} // namespace

bool FactorSplineSystem(const std::vector<double> &d, const std::vector<double> &e, double c,
                        SplineFactors &f) {
  // LDL^T of a symmetric tridiagonal matrix whose first row may also reach the last column
  // (periodic ends); that column fills in as the elimination runs down.
  const size_t m = d.size();
  if (m == 0)
    return false;
  std::vector<double> dd(d), r(m, 0.0);
  f.pivot.assign(m, 0.0);
  f.lower.assign(m, 0.0);
  f.last.assign(m, 0.0);
  if (m >= 2) {
    r[0] += c;
    r[m - 2] += e[m - 2];
  }
  for (size_t i = 0; i + 1 < m; ++i) {
    if (!(dd[i] > 0))
      return false;
    f.pivot[i] = dd[i];
    if (i + 2 < m) {
      const double l = e[i] / dd[i];
      dd[i + 1] -= l * e[i];
      r[i + 1] -= l * r[i];
      f.lower[i] = l;
    }
    const double g = r[i] / dd[i];
    dd[m - 1] -= g * r[i];
    f.last[i] = g;
  }
  if (!(dd[m - 1] > 0))
    return false;
  f.pivot[m - 1] = dd[m - 1];
  return true;
}

void SolveSplineSystem(const SplineFactors &f, std::vector<double> &v, int32_t count) {
  const int32_t m = count;
  if (m <= 0)
    return;
  for (int32_t i = 0; i + 1 < m; ++i) {
    if (i + 2 < m)
      v[i + 1] -= f.lower[i] * v[i];
    v[m - 1] -= f.last[i] * v[i];
  }
  for (int32_t i = 0; i < m; ++i)
    v[i] /= f.pivot[i];
  if (m >= 2)
    v[m - 2] -= f.last[m - 2] * v[m - 1];
  for (int32_t i = m - 3; i >= 0; --i)
    v[i] -= f.lower[i] * v[i + 1] + f.last[i] * v[m - 1];
}

bool CubicSplineCoefficients(int32_t count, const std::vector<ContourPoint> &p,
                             std::vector<double> &sx, std::vector<double> &sy,
                             std::vector<double> &h, bool open) {
  if (count < 3 || static_cast<size_t>(count) > p.size())
    return false;
  h.assign(count - 1, 0.0);
  for (int32_t i = 0; i + 1 < count; ++i) {
    h[i] = Distance(p[i], p[i + 1]);
    if (!(h[i] > 0) || !std::isfinite(h[i]))
      return false;
  }
  sx.assign(count, 0.0);
  sy.assign(count, 0.0);
  // Unknowns: the interior second derivatives (natural ends), or all but the last, which
  // repeats the first (periodic).
  const int32_t first = open ? 1 : 0;
  const int32_t m = open ? count - 2 : count - 1;
  std::vector<double> d(m), e(m, 0.0), bx(m), by(m);
  for (int32_t k = 0; k < m; ++k) {
    const int32_t i = first + k;
    const int32_t prev = i > 0 ? i - 1 : m - 1; // periodic: the point before the first
    const double hp = h[prev], hi = h[i];
    d[k] = 2 * (hp + hi);
    if (k + 1 < m)
      e[k] = hi;
    bx[k] = 6 * ((p[i + 1].x - p[i].x) / hi - (p[i].x - p[prev].x) / hp);
    by[k] = 6 * ((p[i + 1].y - p[i].y) / hi - (p[i].y - p[prev].y) / hp);
  }
  const double corner = open ? 0 : h[m - 1];
  SplineFactors factors;
  if (!FactorSplineSystem(d, e, corner, factors))
    return false;
  SolveSplineSystem(factors, bx, m);
  SolveSplineSystem(factors, by, m);
  for (int32_t k = 0; k < m; ++k) {
    sx[first + k] = bx[k];
    sy[first + k] = by[k];
  }
  if (!open) {
    sx[count - 1] = sx[0];
    sy[count - 1] = sy[0];
  }
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(sx[i]) || !std::isfinite(sy[i]))
      return false;
  return true;
}

void EvaluateCubicSpline(int32_t count, ContourTracer &tracer, const std::vector<ContourPoint> &p,
                         const std::vector<double> &sx, const std::vector<double> &sy,
                         const std::vector<double> &h, double density) {
  double total = 0;
  for (int32_t i = 0; i + 1 < count; ++i)
    total += h[i];
  const double s = StepFor(total, density);
  tracer.AppendPoint(p[0].x, p[0].y);
  for (int32_t i = 0; i + 1 < count; ++i) {
    const double hi = h[i];
    const double ax = (p[i + 1].x - p[i].x) / hi, ay = (p[i + 1].y - p[i].y) / hi;
    const double bx = (2 * sx[i] + sx[i + 1]) / 6, by = (2 * sy[i] + sy[i + 1]) / 6;
    const double cx = (sx[i + 1] - sx[i]) / (6 * hi), cy = (sy[i + 1] - sy[i]) / (6 * hi);
    for (int64_t k = 1;; ++k) {
      const double w = static_cast<double>(k) * s;
      if (!(w < hi))
        break;
      tracer.AppendPoint(p[i].x + w * (ax + (w - hi) * (bx + cx * w)),
                         p[i].y + w * (ay + (w - hi) * (by + cy * w)));
    }
    tracer.AppendPoint(p[i + 1].x, p[i + 1].y);
  }
}

void ContourTracer::EmitCubicSpline(const std::vector<ContourPoint> &points, bool open,
                                    double density) {
  const size_t n = points.size();
  if (n < 2) {
    DropBuffer();
    return;
  }
  if (n == 2) {
    EmitLinear(points);
    return;
  }
  const bool coincide = Coincide(points.front(), points.back());
  const bool closed = !open || coincide;
  std::vector<ContourPoint> p(points);
  if (closed && !coincide)
    p.push_back(p.front());
  std::vector<double> sx, sy, h;
  const int32_t count = static_cast<int32_t>(p.size());
  if (!CubicSplineCoefficients(count, p, sx, sy, h, !closed)) {
    DropBuffer(); // the contour is dropped, its outline corners with it
    return;
  }
  EvaluateCubicSpline(count, *this, p, sx, sy, h, density);
  FinishPolyline();
}

void ContourTracer::EmitBSpline(const std::vector<ContourPoint> &points, int32_t degree, bool open,
                                double density) {
  const int32_t c = static_cast<int32_t>(points.size());
  if (c < 2) {
    DropBuffer();
    return;
  }
  const int32_t p = std::max(1, std::min({c - 1, degree, kMaxBSplineDegree}));
  const bool coincide = Coincide(points.front(), points.back());
  const bool periodic = coincide || !open;

  // Uniform knots. Periodic: the control polygon wraps (indices modulo its size), m spans.
  // Clamped: p + 1 equal knots at both ends, c - p spans.
  std::vector<ContourPoint> ctrl(points.begin(), coincide ? points.end() - 1 : points.end());
  const int32_t m = static_cast<int32_t>(ctrl.size());
  const int32_t spans = periodic ? m : c - p;
  const int32_t knots = periodic ? m + 2 * p + 1 : c + p + 1;
  std::vector<double> knot(knots);
  for (int32_t i = 0; i < knots; ++i)
    knot[i] = periodic ? i : std::clamp(i - p, 0, c - p);

  // Each span's step follows the mean length of its control segments.
  std::vector<double> step(spans);
  double total = 0;
  for (int32_t j = 0; j < spans; ++j) {
    double length = 0;
    for (int32_t q = 0; q < p; ++q)
      length += Distance(ctrl[(j + q) % m], ctrl[(j + q + 1) % m]);
    length /= p;
    step[j] = 1 / std::max(1.0, length * density);
    total += 1 / step[j];
  }
  const double thin = total > kMaxSmoothedPoints ? total / kMaxSmoothedPoints : 1;

  std::vector<ContourPoint> work(p + 1);
  for (int32_t j = 0; j < spans; ++j) {
    const int32_t k = p + j;
    const double dt = std::min(1.0, step[j] * thin);
    for (int64_t q = 0;; ++q) {
      const double u = static_cast<double>(q) * dt;
      if (!(u < 1))
        break;
      const ContourPoint pt = DeBoor(ctrl, knot, p, k, knot[k] + u, work.data());
      AppendPoint(pt.x, pt.y);
    }
  }
  const int32_t k = p + spans - 1;
  const ContourPoint end = DeBoor(ctrl, knot, p, k, knot[k + 1], work.data());
  AppendPoint(end.x, end.y);
  FinishPolyline();
}
