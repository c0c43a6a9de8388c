// Whether a page point lies on a curve as it is drawn: its points, bars, line segments, grid
// nodes and cells, or its polynomial overlay. Elements are examined in a fixed order and the
// first whose tolerance zone holds the point wins; this is no nearest-point search.

#include "diagram/pick/curve_hit.h"

#include "diagram/array_values.h"
#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Hit tolerance in page units when the diagram has no window to ask.
constexpr double kDefaultTolerance = 0.005;

// Results of HitTestCurve, which also returns 16 for a contour area on a projection plane. They
// are unrelated to the bits of its mode argument.
enum : int32_t { HitPoint = 1, HitBar = 2, HitLine = 4, HitPolynomial = 8 };

bool InEllipse(double fx, double fy, double p, double q, double tx, double ty) {
  // Offsets are measured in tolerances, so tx and ty must not be 0; a NaN position compares false
  // and is no hit.
  const double u = (fx - p) / tx, v = (fy - q) / ty;
  return u * u + v * v < 1;
}

// The cursor's state against the diagram's geometry, all in data-area fractions.
struct HitFrame {
  double fx = 0, fy = 0; // cursor
  double tx = 0, ty = 0; // tolerances
  double slopeScale = 1; // height / width / aspect, for the segment test
};

bool OnSegment(const HitFrame &h, double x0, double y0, double x1, double y1) {
  if (x0 != x0 || y0 != y0 || x1 != x1 || y1 != y1)
    return false;
  double dx = x1 - x0;
  // A vertical segment gets a finite slope.
  if (std::fabs(dx) < h.tx / 100) {
    // The shift of tx / 99 exceeds the largest |dx| let in here, tx / 100, so the new dx does not
    // come out as 0.
    x0 += h.tx / 99;
    dx = x1 - x0;
  }
  // The distance below is to the endless line, so the segment's bounding box, widened by one
  // tolerance, has to limit the hit first.
  if (!(std::min(x0, x1) - h.tx < h.fx && h.fx < std::max(x0, x1) + h.tx &&
        std::min(y0, y1) - h.ty < h.fy && h.fy < std::max(y0, y1) + h.ty))
    return false;
  // s is the slope in tolerance units and d the vertical offset from the line in tolerances;
  // dividing d * d by s * s + 1 gives the squared perpendicular distance. At s = 1 an offset of
  // 1.2 gives 1.44 / 2 = 0.72, a hit; at s = 0 it gives 1.44, a miss.
  const double s = (y1 - y0) / dx * h.slopeScale;
  const double d = (h.fy - y0) / h.ty - (h.fx - x0) / h.tx * s;
  return d * d / (s * s + 1) < 1;
}

// Point in a convex or concave quadrilateral (crossing count).
bool InQuad(const double *qx, const double *qy, double px, double py) {
  bool in = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    if (qx[i] != qx[i] || qy[i] != qy[i])
      return false;
    // The first condition holds only when the two ends lie on different sides of py, so the
    // divisor qy[j] - qy[i] is not 0.
    if ((qy[i] > py) != (qy[j] > py) &&
        px < (qx[j] - qx[i]) * (py - qy[i]) / (qy[j] - qy[i]) + qx[i])
      in = !in;
  }
  return in;
}

// A curve coordinate as fractions of its axis.
std::vector<double> Fractions(Diagram &d, Curve &c, int coordinate, int dim, int axisKind,
                              uint32_t *rows = nullptr, uint32_t *cols = nullptr) {
  Arry a;
  if (!c.GetCoordinates(a, coordinate, dim))
    return {};
  d.DataToFractions(axisKind, &c, a, -1);
  DoubleValues v(a);
  std::vector<double> out(v.Count());
  for (uint32_t i = 0; i < v.Count(); ++i)
    out[i] = v[i];
  // Anything but a 2-D array reports one column, by which HitTestCurve tells point lists from
  // grids. On the early empty return both counts keep the caller's values.
  if (rows)
    *rows = a.Rank() == 2 ? a.DimSize(0) : v.Count();
  if (cols)
    *cols = a.Rank() == 2 ? a.DimSize(1) : 1;
  return out;
}

double SymbolRadius(const Diagram &d, const Curve &c) {
  const int d0 = c.symbol;
  if (d0 <= 0 || c.symbolSize <= 0)
    return 0;
  double r = c.symbolSize * d.emHeight * 0.0045;
  if (d0 >= 32)
    return r;
  // Numbers 11 to 31 are scaled like 1 to 21. k = 1, 2, 3 divides by 8, 4, 2, so symbol 12 gets a
  // quarter of the full radius.
  const int k = d0 > 10 ? d0 - 10 : d0;
  if (k < 4)
    r /= std::ldexp(1.0, 4 - k);
  else if (k == 4)
    r /= 1.3;
  return r;
}

bool LineOn(const Diagram &d, const Curve &c) {
  if (d.type != Diag2D && c.IsGrid())
    return c.lineMode3D != 0 && !(c.lineMode3D == 3 && c.CodingActive(CodeLines));
  return c.density > 0;
}

bool SurfaceFilled(const Curve &c) {
  return c.lineMode3D == 3 && (c.opaque || c.CodingActive(CodeAreas));
}

bool PlanesAsAreas(const Curve &c) {
  if (!c.contour)
    return false;
  // Each plane takes five bits, and the lowest two must both be set: 0x60 qualifies through p = 1.
  for (int p = 0; p < 3; ++p)
    if (((c.contour->planes >> (5 * p)) & 3) == 3)
      return true;
  return false;
}

// Horner's scheme from the highest coefficient down: 1, 2, 3 at x = 2 gives (3 * 2 + 2) * 2 + 1 =
// 17. The clamp keeps the subscripts within 0 to 10.
double OverlayValue(const Curve &c, double x) {
  const int n = std::clamp<int>(c.polyOrder, 0, 10);
  double v = 0;
  for (int k = n; k >= 0; --k)
    v = v * x + c.polyCoeff[k];
  return v;
}

// Projection planes 1 and 2 that are on and drawn as areas, with their Z fractions.
int AreaPlanes(const Curve &c, double *z) {
  int n = 0;
  if (!c.contour)
    return 0;
  // These are the bit pairs PlanesAsAreas tests for p = 1 and 2; plane 0 is left out, so callers
  // need room for two heights.
  for (const uint32_t on : {0x20u, 0x400u})
    if ((c.contour->planes & on) && (c.contour->planes & (on << 1)))
      z[n++] = ContourSettings::PlaneZ(*c.contour, on);
  return n;
}

void Store(int32_t *found, int32_t i, int32_t j) {
  if (found) {
    found[0] = i;
    found[1] = j;
  }
}

} // namespace

double GridValueAt(const Arry *const *arrays, double x, double y) {
  const auto index = [](const Arry &table, double v) {
    Arry query(ArrDouble, 1u), result;
    *reinterpret_cast<double *>(query.FirstElementPtr()) = v;
    Arry::CreateIndexed(result, 4, table, query);
    const double f = DoubleValues(result)[0];
    const double last = static_cast<double>(table.Count()) - 1;
    return f != f ? 0.0 : std::clamp(f, 0.0, last);
  };
  const Arry &ax = *arrays[0], &ay = *arrays[1];
  Arry zc;
  uint32_t count = 0;
  const double *z = DoubleCopy(zc, *arrays[2], count);
  const uint32_t nx = ax.Count(), ny = ay.Count();
  // Checked before index runs, because its clamp needs last to be at least 0. The product is
  // formed in 64 bits so that large tables cannot wrap it.
  if (!z || count < static_cast<uint64_t>(nx) * ny || nx == 0 || ny == 0)
    return std::nan("");
  const double ix = index(ax, x), iy = index(ay, y);
  const auto column = [&](uint32_t i) {
    const uint32_t j = std::min(static_cast<uint32_t>(iy), ny - 1);
    const double w = iy - j;
    const double *col = z + static_cast<uint64_t>(i) * ny;
    // A weight of 0 skips the next node instead of multiplying it, since 0 * NaN would spoil a
    // value read exactly on a node.
    return w > 0 && j + 1 < ny ? (1 - w) * col[j] + w * col[j + 1] : col[j];
  };
  const uint32_t i = std::min(static_cast<uint32_t>(ix), nx - 1);
  const double w = ix - i;
  double v = column(i);
  if (w > 1e-5 && i + 1 < nx)
    v = (1 - w) * v + w * column(i + 1);
  return v;
}

namespace {

// Whether the overlay's own line is drawn (the overlay style of the curve).
bool OverlayLineShown(const Curve &c) {
  int32_t density = c.density;
  int32_t d = c.polyDensity;
  if (c.density <= 0)
    d = std::max(std::abs(d), 1);
  if (d > 0)
    density = d;
  return density > 0;
}

// The polynomial surface of an X/Y/Z curve in a 3-D or top-view diagram: 8 when the cursor
// lies on it as it is drawn, else 0.
int32_t HitPolynomialSurface(Diagram &d, Curve &c, const HitFrame &h) {
  const double areaHeight = d.effHeight > 0 ? d.effHeight : d.height;
  const double lowX = c.PolynomialRangeBound(2, 3), highX = c.PolynomialRangeBound(6, 3);
  const double lowY = c.PolynomialRangeBound(3, 3), highY = c.PolynomialRangeBound(7, 3);
  const bool lineShown = OverlayLineShown(c);
  Arry ax, ay, az;
  if (!c.GetCoordinates(ax, 0, 3) || !c.GetCoordinates(ay, 1, 3) || !c.GetCoordinates(az, 2, 3))
    return 0;
  const bool grid = az.Rank() == 2;
  // Projected fractions of a surface point given in data values; false outside the box.
  const auto project = [&](double xv, double yv, double &px, double &py) {
    // Depth shifts a point by depthDX across and depthDY up, both scaled to fractions. The slack
    // of 1e-12 keeps samples at the axis ends, which go from fraction to data and back with
    // rounding errors; the negated test rejects NaN.
    const double fx = d.DataToFraction(0, &c, xv, -1), fy = d.DataToFraction(1, &c, yv, -1);
    const double fz = d.DataToFraction(2, &c, c.PolynomialValueXY(xv, yv), -1);
    if (!(fx >= -1e-12 && fx <= 1 + 1e-12 && fy >= -1e-12 && fy <= 1 + 1e-12 && fz >= -1e-12 &&
          fz <= 1 + 1e-12))
      return false;
    px = fx + fy * d.depthDX / d.width;
    py = fz + fy * d.depthDY / areaHeight;
    return true;
  };

  if (d.type == DiagTopView) {
    // Seen from above, the cursor is itself an X and Y position, so the surface is evaluated once
    // there instead of being sampled.
    const double xv = d.FractionToData(0, &c, h.fx, -1), yv = d.FractionToData(1, &c, h.fy, -1);
    if (!(xv >= std::min(lowX, highX) && xv <= std::max(lowX, highX) &&
          yv >= std::min(lowY, highY) && yv <= std::max(lowY, highY)))
      return 0;
    const double fz = d.DataToFraction(2, &c, c.PolynomialValueXY(xv, yv), -1);
    if (!(fz >= 0 && fz <= 1))
      return 0;
    // Confirmed against the curve's own data: its X and Y ranges, and for a grid whose
    // overlay line is hidden a node within the tolerance.
    const std::vector<double> X = Fractions(d, c, 0, 3, 0), Y = Fractions(d, c, 1, 3, 1);
    if (X.empty() || Y.empty())
      return 0;
    // The overlay counts only over the extent of the curve's own data, widened by one tolerance,
    // even if its range reaches further.
    const auto [x0, x1] = std::minmax_element(X.begin(), X.end());
    const auto [y0, y1] = std::minmax_element(Y.begin(), Y.end());
    if (h.fx < *x0 - h.tx || h.fx > *x1 + h.tx || h.fy < *y0 - h.ty || h.fy > *y1 + h.ty)
      return 0;
    if (grid && !lineShown) {
      for (double px : X)
        for (double py : Y)
          if (InEllipse(h.fx, h.fy, px, py, h.tx, h.ty))
            return HitPolynomial;
      return 0;
    }
    return HitPolynomial;
  }

  if (!grid) {
    // Points in space: the surface's values at the points, as a line.
    Arry pz;
    c.PolynomialGrid(ax, ay, pz);
    DoubleValues vx(ax), vy(ay), vz(pz);
    bool havePrevious = false;
    double lastX = 0, lastY = 0;
    for (uint32_t i = 0; i < vx.Count() && i < vz.Count(); ++i) {
      const double yv = vy[std::min(i, vy.Count() - 1)];
      double px, py;
      if (std::isnan(vx[i]) || std::isnan(yv) || std::isnan(vz[i]) || !project(vx[i], yv, px, py)) {
        // A missing value or a point outside the box breaks the line; the next segment starts
        // afresh behind the gap.
        havePrevious = false;
        continue;
      }
      if (havePrevious && OnSegment(h, lastX, lastY, px, py))
        return HitPolynomial;
      havePrevious = true;
      lastX = px, lastY = py;
    }
    return 0;
  }

  // A grid: lines of the surface along X and then along Y through sample positions, the
  // smallest projected distance in tolerance units.
  const double limit = lineShown ? 0.3 : 1;
  const auto samples = [&](int kind, const Arry &own, double low, double high) {
    std::vector<double> out;
    if (!lineShown) {
      DoubleValues v(own);
      for (uint32_t i = 0; i < v.Count(); ++i)
        out.push_back(v[i]);
      return out;
    }
    // Two samples per tolerance step over the polynomial's range inside the axis.
    const double a = d.FractionToData(kind, &c, 0, -1), b = d.FractionToData(kind, &c, 1, -1);
    // Axis ends and range bounds may each come in either order; lo to hi is their overlap. Without
    // an overlap there are no samples, and the function returns 0.
    const double lo = std::max(std::min(a, b), std::min(low, high));
    const double hi = std::min(std::max(a, b), std::max(low, high));
    if (!(hi >= lo))
      return out;
    const double step = (kind == 0 ? h.tx : h.ty) / 2;
    const double fl = d.DataToFraction(kind, &c, lo, -1), fh = d.DataToFraction(kind, &c, hi, -1);
    // The steps are even in fractions: tx = 0.01 over the full axis gives 1 / 0.005 + 1 = 201
    // lines. At least 2 are needed, as n - 1 is a divisor below; the cap of 1000 bounds the work.
    const int n = std::clamp(static_cast<int>(std::fabs(fh - fl) / step) + 1, 2, 1000);
    for (int k = 0; k < n; ++k)
      out.push_back(d.FractionToData(kind, &c, fl + (fh - fl) * k / (n - 1), -1));
    return out;
  };
  const std::vector<double> xs = samples(0, ax, lowX, highX), ys = samples(1, ay, lowY, highY);
  if (xs.empty() || ys.empty())
    return 0;
  // Points along each line, dense enough for the distance to the point to stand for the
  // distance to the line.
  const auto dense = [&](int kind) {
    const double a = d.FractionToData(kind, &c, 0, -1), b = d.FractionToData(kind, &c, 1, -1);
    const double lo =
        std::max(std::min(a, b), kind == 0 ? std::min(lowX, highX) : std::min(lowY, highY));
    const double hi =
        std::min(std::max(a, b), kind == 0 ? std::max(lowX, highX) : std::max(lowY, highY));
    std::vector<double> out;
    if (!(hi >= lo))
      return out;
    const double fl = d.DataToFraction(kind, &c, lo, -1), fh = d.DataToFraction(kind, &c, hi, -1);
    // Finer than the spacing between lines: a quarter of the smaller tolerance. At the caps, 1000
    // sampled lines of 2000 points make 2,000,000 evaluations in each of the two passes below.
    const double step = std::min(h.tx, h.ty) / 4;
    const int n = std::clamp(static_cast<int>(std::fabs(fh - fl) / step) + 1, 2, 2000);
    for (int k = 0; k < n; ++k)
      out.push_back(d.FractionToData(kind, &c, fl + (fh - fl) * k / (n - 1), -1));
    return out;
  };
  const std::vector<double> alongX = dense(0), alongY = dense(1);
  // Holds a squared distance in tolerance units, hence limit * limit at the end. It stays infinite
  // when no sample projects into the box, which gives 0.
  double best = INFINITY;
  const auto visit = [&](double xv, double yv) {
    double px, py;
    if (!project(xv, yv, px, py))
      return;
    const double u = (h.fx - px) / h.tx, v = (h.fy - py) / h.ty;
    best = std::min(best, u * u + v * v);
  };
  for (double yv : ys)
    for (double xv : alongX)
      visit(xv, yv);
  for (double xv : xs)
    for (double yv : alongY)
      visit(xv, yv);
  return best < limit * limit ? HitPolynomial : 0;
}

} // namespace

// Mode value 1 tests the curve itself and needs a colour above 0, 2 the polynomial overlay; 8
// leaves out lines, areas and the overlay, and 4 together with 1 asks for contour areas alone. The
// result is 0 or the code of the first element hit. The found indices are written for points, bars
// and grid nodes; other results leave them as passed.
int32_t Diagram::HitTestCurve(int32_t curveIndex, uint32_t mode, double px, double py,
                              int32_t *found) {
  Curve *c = GetCurve(curveIndex);
  if (!c || (c->flags & 1))
    return 0;
  const double areaHeight = effHeight > 0 ? effHeight : height;
  if (!(width > 0) || !(areaHeight > 0))
    return 0;
  HitFrame h;
  const double tolX = GetMetric(6) / 1000.0, tolY = GetMetric(7) / 1000.0;
  // Page units become fractions: 0.005 on a width of 0.5 is 0.01.
  h.tx = (tolX > 0 ? tolX : kDefaultTolerance) / width;
  h.ty = (tolY > 0 ? tolY : kDefaultTolerance) / areaHeight;
  const double aspectRatio = WindowAspect() > 0 ? WindowAspect() : 1;
  h.slopeScale = areaHeight / width / aspectRatio;
  const bool symbols = SymbolRadius(*this, *c) > 0;
  if (symbols) {
    const double r = SymbolRadius(*this, *c);
    // A symbol is a target over its whole radius. The larger tolerance then applies to the curve's
    // lines and bars as well.
    h.tx = std::max(h.tx, r / width);
    h.ty = std::max(h.ty, r / areaHeight);
  }
  h.fx = (px - x) / width;
  h.fy = (py - y) / areaHeight;
  const bool points = mode & 8;
  const int vertical = type == Diag3D ? 2 : 1;

  // The cursor mapped back onto the projection planes drawn as areas of a grid in space.
  const auto onContourArea = [&]() {
    double planeZ[2];
    const int planes = AreaPlanes(*c, planeZ);
    // Without a rise in depth the planes are seen edge-on, and depthDY could not serve as a
    // divisor below.
    if (type != Diag3D || !c->IsGrid() || !(std::fabs(depthDY) > 0) || planes == 0)
      return false;
    uint32_t nx = 0, ny = 0, zr = 0, zc = 0;
    Arry ax, ay, az;
    if (!c->GetCoordinates(ax, 0, 3) || !c->GetCoordinates(ay, 1, 3) ||
        !c->GetCoordinates(az, 2, 3))
      return false;
    DataToFractions(0, c, ax, -1);
    DataToFractions(1, c, ay, -1);
    DataToFractions(2, c, az, -1);
    nx = ax.Count(), ny = ay.Count(), zr = az.Rank() == 2 ? az.DimSize(0) : 0;
    zc = az.Rank() == 2 ? az.DimSize(1) : 0;
    if (zr != nx || zc != ny)
      return false;
    const auto range = [](const Arry &a, double v) {
      DoubleValues e(a);
      double lo = INFINITY, hi = -INFINITY;
      for (uint32_t k = 0; k < e.Count(); ++k)
        if (e[k] == e[k])
          lo = std::min(lo, e[k]), hi = std::max(hi, e[k]);
      return v >= lo && v <= hi;
    };
    const Arry *arrays[3] = {&ax, &ay, &az};
    for (int p = 0; p < planes; ++p) {
      // Invert the oblique projection at Z = the plane's height.
      const double depthF = (h.fy - planeZ[p]) / (depthDY / areaHeight);
      // The depth also shifted the point sideways; taking that off leaves X. With the plane at 0,
      // a rise of 0.4 and h.fy = 0.2, the depth is 0.5; a shift of 0.3 and h.fx = 0.65 then give
      // xF = 0.65 - 0.15 = 0.5.
      const double xF = h.fx - depthF * depthDX / width;
      // GridValueAt clamps to the edge of the tables, so positions beyond the data must be dropped
      // first.
      if (!range(ax, xF) || !range(ay, depthF))
        continue;
      const double v = GridValueAt(arrays, xF, depthF);
      if (v > 0 && v <= 1)
        return true;
    }
    return false;
  };

  if ((mode & 1) && c->color > 0 && (mode & 4)) {
    // Only the contour areas projected outside the box qualify.
    double planeZ[2];
    const int planes = AreaPlanes(*c, planeZ);
    bool outside = false;
    for (int p = 0; p < planes; ++p)
      outside = outside || planeZ[p] < 0 || planeZ[p] > 1;
    if (!points && outside && onContourArea())
      return 16;
    // This mode ends here: neither the curve's own elements nor its overlay are tried.
    return 0;
  }
  if ((mode & 1) && c->color > 0) {
    const bool lineOn = LineOn(*this, *c) && !points;
    const bool bars = c->barsDrawn != 0;
    double u = 0, hw = 0, m = 0, mv = 0;
    if (bars) {
      // The base is held just outside 0 to 1, not on the limits, so that the tests u < 0 and u > 1
      // below can still tell a base beyond the box.
      u = std::clamp(DataToFraction(vertical, c, c->barBase, -1), -1e-6, 1.000001);
      if (type != Diag2D) {
        m = c->barDepth * aspectRatio * (c->barWidth / 2) * 0.005 * (type == DiagTopView ? 2 : 1);
        // The tolerance is the least half-width: a bar of 0.004 with tx = 0.01 gives hw = 0.01.
        // Outside the 2-D diagram the sideways shift of the bar's depth is added, and mv extends
        // the bar by the rise.
        hw = std::max(h.tx, c->barWidth / 2 + std::fabs(depthDX / width) * m);
        mv = m * std::fabs(depthDY) / areaHeight * width;
      } else {
        hw = std::max(h.tx, c->barWidth / 2);
      }
    }
    const int dim = Dims();
    c->StartSections(dim);
    // Directly inside this loop, continue goes on to NextSection, while break gives up the
    // remaining sections as well.
    do {
      if (type == Diag2D) {
        // A list of points per section.
        if (!points && !lineOn && !symbols && !bars)
          break;
        const std::vector<double> fxs = Fractions(*this, *c, 0, 2, 0);
        const std::vector<double> fys = Fractions(*this, *c, 1, 2, 1);
        const size_t n = std::min(fxs.size(), fys.size());
        if (n == 0)
          break;
        // A grid in a 2-D diagram is tested section by section, and the section number is reported
        // as the second index.
        const int32_t section = c->IsGrid() ? c->currentSection : -1;
        size_t prev = n;
        for (size_t i = 0; i < n; ++i) {
          const double p = fxs[i], q = fys[i];
          // prev is left alone, so the line bridges a missing point: the next segment starts at
          // the last valid one. The value n stands for no previous point.
          if (p != p || q != q)
            continue;
          // This does not depend on symbols being drawn: a bare vertex of the line reports a
          // point, too.
          if (InEllipse(h.fx, h.fy, p, q, h.tx, h.ty)) {
            Store(found, static_cast<int32_t>(i), section);
            return HitPoint;
          }
          if (bars && std::fabs(h.fx - p) <= hw && h.fy >= std::min(u, q) - mv &&
              h.fy <= std::max(u, q) + mv) {
            Store(found, static_cast<int32_t>(i), section);
            return HitBar;
          }
          // Both ends have been tried as points by now, so a vertex wins over the segment that
          // ends in it.
          if (lineOn && prev < n && OnSegment(h, fxs[prev], fys[prev], p, q))
            return HitLine;
          prev = i;
        }
        continue;
      }
      uint32_t zr = 0, zc = 0;
      const std::vector<double> X = Fractions(*this, *c, 0, 3, 0);
      const std::vector<double> Y = Fractions(*this, *c, 1, 3, 1);
      const std::vector<double> Z = Fractions(*this, *c, 2, 3, 2, &zr, &zc);
      if (X.empty() || Y.empty() || Z.empty())
        break;
      const auto nx = static_cast<uint32_t>(X.size()), ny = static_cast<uint32_t>(Y.size());
      // Z must match X and Y in size; anything else, such as a list with its single column, is
      // handled as points.
      const bool grid = zc > 1 && zr == X.size() && zc == Y.size() && X.size() > 1;
      // Projected page fractions of a node.
      const auto project = [&](double fx3, double fy3, double fz3, double &ox, double &oy) {
        if (type == Diag3D) {
          ox = fx3 + fy3 * depthDX / width;
          oy = fz3 + fy3 * depthDY / areaHeight;
        } else {
          ox = fx3;
          oy = fy3;
        }
      };
      if (type == DiagTopView) {
        // The cursor must lie over the data.
        const auto within = [](const std::vector<double> &v, double f, double t) {
          double lo = INFINITY, hi = -INFINITY;
          for (double e : v)
            if (e == e)
              lo = std::min(lo, e), hi = std::max(hi, e);
          // Data at a single position have no extent, so only then is the tolerance added.
          return lo <= hi && f >= lo - (lo == hi ? t : 0) && f <= hi + (lo == hi ? t : 0);
        };
        if (!within(X, h.fx, h.tx) || !within(Y, h.fy, h.ty))
          break;
        if (grid) {
          Arry ax(ArrDouble, nx), ay(ArrDouble, ny);
          std::copy(X.begin(), X.end(), reinterpret_cast<double *>(ax.FirstElementPtr()));
          std::copy(Y.begin(), Y.end(), reinterpret_cast<double *>(ay.FirstElementPtr()));
          const uint32_t counts[2] = {zr, zc};
          Arry az(ArrDouble, 2, counts);
          std::copy(Z.begin(), Z.end(), reinterpret_cast<double *>(az.FirstElementPtr()));
          const Arry *arrays[3] = {&ax, &ay, &az};
          const double v = GridValueAt(arrays, h.fx, h.fy);
          if (!points && (SurfaceFilled(*c) || PlanesAsAreas(*c)) && v > -1e-4 && v < 1.0001)
            return HitLine;
          if (!points && !SurfaceFilled(*c) && lineOn) {
            // From above, lines of constant X are vertical and those of constant Y horizontal, so
            // one coordinate decides. Value 2 of the line mode stands for the former, 1 for the
            // latter.
            if ((c->lineMode3D & 2) || c->lineMode3D == 3)
              for (double e : X)
                if (std::fabs(h.fx - e) < h.tx)
                  return HitLine;
            if ((c->lineMode3D & 1) || c->lineMode3D == 3)
              for (double e : Y)
                if (std::fabs(h.fy - e) < h.ty)
                  return HitLine;
          }
          for (uint32_t j = 0; j < ny; ++j)
            for (uint32_t i = 0; i < nx; ++i) {
              // Y runs fastest: node (i, j) lies at i * ny + j, the layout GridValueAt reads as
              // well.
              const double zf = Z[static_cast<size_t>(i) * ny + j];
              if ((symbols || points) && zf >= 0 && zf <= 1 &&
                  InEllipse(h.fx, h.fy, X[i], Y[j], h.tx, h.ty)) {
                Store(found, static_cast<int32_t>(i), static_cast<int32_t>(j));
                return HitPoint;
              }
              if (bars && std::fabs(h.fx - X[i]) <= hw &&
                  std::fabs(h.fy - Y[j]) <= std::max(m, h.ty)) {
                Store(found, static_cast<int32_t>(i), static_cast<int32_t>(j));
                return HitBar;
              }
            }
          continue;
        }
        if (!points && !lineOn && !symbols && !bars)
          break;
        size_t prev = X.size();
        for (size_t i = 0; i < X.size(); ++i) {
          const double p = X[i], q = Y[std::min(i, Y.size() - 1)],
                       zf = Z[std::min(i, Z.size() - 1)];
          if (p != p || q != q || zf != zf)
            continue;
          if (zf >= 0 && zf <= 1 && InEllipse(h.fx, h.fy, p, q, h.tx, h.ty)) {
            Store(found, static_cast<int32_t>(i), -1);
            return HitPoint;
          }
          if (lineOn && prev < X.size() &&
              OnSegment(h, X[prev], Y[std::min(prev, Y.size() - 1)], p, q)) {
            const double z0 = Z[std::min(prev, Z.size() - 1)];
            // The height is interpolated at the cursor, so parts of a segment outside the box are
            // no hit: from 0.5 to 1.5 at 80 percent of the way, zi is 1.3. A vertical segment uses
            // its middle.
            const double t = p != X[prev] ? (h.fx - X[prev]) / (p - X[prev]) : 0.5;
            const double zi = z0 + std::clamp(t, 0.0, 1.0) * (zf - z0);
            if (zi >= -h.tx && zi <= 1 + h.tx)
              return HitLine;
          }
          prev = i;
        }
        continue;
      }
      if (grid && ny > 1) {
        const bool filled = SurfaceFilled(*c);
        std::vector<double> ox(X.size() * ny), oy(X.size() * ny);
        for (uint32_t j = 0; j < ny; ++j)
          for (uint32_t i = 0; i < nx; ++i) {
            const size_t k = static_cast<size_t>(i) * ny + j;
            project(X[i], Y[j], Z[k], ox[k], oy[k]);
          }
        for (uint32_t j = 0; j < ny; ++j)
          for (uint32_t i = 0; i < nx; ++i) {
            const size_t k = static_cast<size_t>(i) * ny + j;
            if (filled && !points && i > 0 && j > 0) {
              // k is the cell's last corner and a the opposite one. With ny = 4, i = 2 and j = 3,
              // k = 11, a = 6, b = 10 and d = 7. The order a, d, k, b walks round the outline; a,
              // b, d, k would make the edges cross.
              const size_t a = k - ny - 1, b = k - 1, d = k - ny;
              const double qx[4] = {ox[a], ox[d], ox[k], ox[b]};
              const double qy[4] = {oy[a], oy[d], oy[k], oy[b]};
              if (InQuad(qx, qy, h.fx, h.fy))
                return HitLine;
            }
            if ((symbols || points) && InEllipse(h.fx, h.fy, ox[k], oy[k], h.tx, h.ty)) {
              Store(found, static_cast<int32_t>(i), static_cast<int32_t>(j));
              return HitLine;
            }
            const double zf = Z[k];
            // A bar whose base and top lie beyond the same side of the box is passed over; one
            // that reaches into the box is clamped to it below.
            if (bars && std::fabs(h.fx - ox[k]) <= hw && !(zf < 0 && u < 0) && !(zf > 1 && u > 1)) {
              double bx, bottom, tx, top;
              project(X[i], Y[j], std::clamp(u, 0.0, 1.0), bx, bottom);
              project(X[i], Y[j], std::clamp(zf, 0.0, 1.0), tx, top);
              if (h.fy >= std::min(bottom, top) - mv && h.fy <= std::max(bottom, top) + mv) {
                Store(found, static_cast<int32_t>(i), static_cast<int32_t>(j));
                return HitBar;
              }
            }
          }
        if (points)
          continue;
        if (!filled && c->lineMode3D != 0) {
          const bool alongX = c->lineMode3D & 1, alongY = c->lineMode3D & 2;
          for (uint32_t j = 0; j < ny; ++j)
            for (uint32_t i = 0; i < nx; ++i) {
              const size_t k = static_cast<size_t>(i) * ny + j;
              if (alongX && i > 0 && OnSegment(h, ox[k - ny], oy[k - ny], ox[k], oy[k]))
                return HitLine;
              if (alongY && j > 0 && OnSegment(h, ox[k - 1], oy[k - 1], ox[k], oy[k]))
                return HitLine;
            }
        }
        // Tried last, so the surface's own elements take precedence.
        if (onContourArea())
          return 16;
        continue;
      }
      // Points in space: a 2-D curve standing in the 3-D box, or a cloud.
      if (!points && !lineOn && !symbols && !bars)
        break;
      // The shorter arrays repeat their last value, so a single Y places a whole curve at one
      // depth.
      const size_t n = std::max(X.size(), Z.size());
      size_t prev = n;
      double lastX = 0, lastY = 0;
      for (size_t i = 0; i < n; ++i) {
        const double a = X[std::min(i, X.size() - 1)], b = Y[std::min(i, Y.size() - 1)],
                     zf = Z[std::min(i, Z.size() - 1)];
        if (a != a || b != b || zf != zf)
          continue;
        double p, q;
        project(a, b, zf, p, q);
        if (InEllipse(h.fx, h.fy, p, q, h.tx, h.ty)) {
          Store(found, static_cast<int32_t>(i), -1);
          return HitPoint;
        }
        if (bars && std::fabs(h.fx - p) <= hw) {
          double bx, bottom;
          project(a, b, u, bx, bottom);
          if (h.fy >= std::min(bottom, q) - mv && h.fy <= std::max(bottom, q) + mv) {
            Store(found, static_cast<int32_t>(i), -1);
            return HitBar;
          }
        }
        if (lineOn && prev < n && OnSegment(h, lastX, lastY, p, q))
          return HitLine;
        prev = i;
        lastX = p;
        lastY = q;
      }
    } while (c->NextSection());
  }

  // Reached when the curve itself gave no hit or was not asked for. A negative polyColor falls
  // back to the curve's colour.
  const bool overlay = (mode & 2) && !points && !(mode & 4) && c->polyMode == 1 &&
                       (c->polyColor < 0 ? c->color : c->polyColor) > 0;
  const double polyLow = std::min(c->polyDisplay[0], c->polyDisplay[1]),
               polyHigh = std::max(c->polyDisplay[0], c->polyDisplay[1]);
  // The overlay of a 2-D curve standing in space: the cursor on the curve's vertical plane.
  if (overlay && type == Diag3D && c->Kind() == 2) {
    Arry depthValue;
    if (c->GetCoordinates(depthValue, 1, 3) && depthValue.Count() > 0) {
      // The first Y value gives the depth of the whole curve; taking its shift and rise off the
      // cursor leaves X and height on that plane.
      const double yd = DataToFraction(1, c, DoubleValues(depthValue)[0], -1);
      const double xF = h.fx - yd * depthDX / width;
      const double zF = h.fy - yd * depthDY / areaHeight;
      const double xv = FractionToData(0, c, xF, -1);
      if (xv > polyLow && xv < polyHigh && zF >= 0 &&
          std::fabs(DataToFraction(2, c, OverlayValue(*c, xv), -1) - zF) <= h.ty)
        return HitPolynomial;
    }
  }
  if (overlay && type != Diag2D && c->Kind() == 3) {
    const int32_t hit = HitPolynomialSurface(*this, *c, h);
    if (hit)
      return hit;
  }
  // The polynomial overlay of a 2-D diagram.
  if (overlay && type == Diag2D) {
    // A swapped curve has its argument on the Y axis. The distance is measured along the value
    // axis alone, so the tolerance is that axis's own: tx when swapped, ty otherwise.
    const int arg = c->swap ? 1 : 0, val = 1 - arg;
    const double cursorArg = arg ? h.fy : h.fx, cursorVal = arg ? h.fx : h.fy;
    const double t = arg ? h.tx : h.ty;
    const double xv = FractionToData(arg, c, cursorArg, -1);
    if (xv > polyLow && xv < polyHigh) {
      const double pf = DataToFraction(val, c, OverlayValue(*c, xv), -1);
      if (std::fabs((cursorVal - pf) / t) < 1)
        return HitPolynomial;
    }
  }
  return 0;
}
