#include "diagram/paint/dash_pen.h"

#include "diagram/diagram.h"
#include "diagram/paint/page_surface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSolid = 1e30;
// Shorter patterns are finer than any device pixel; the floor also bounds the dashes one
// segment can produce when a density read from a file is absurd.
constexpr double kMinPattern = 1e-4;
// Map terms below this magnitude keep every point of the unit square on the finite page.
constexpr double kMapLimit = 1e300;

} // namespace

DashPen::DashPen(PageSurface &window, double xScale, double shear, double yScale, double originX,
                 double originY, int hiddenColumns, double areaLeft, double areaWidth)
    : CurvePen(window, xScale, shear, yScale, originX, originY) {
  const double sum = std::fabs(xScale) + std::fabs(yScale);
  unit_ = sum > 0 && std::isfinite(sum) ? 2 / sum : 1;
  finiteMap_ = true;
  for (double c : {xScale, shear, yScale, originX, originY})
    finiteMap_ = finiteMap_ && std::fabs(c) < kMapLimit;
  if (hiddenColumns > 1) {
    hidden_ = std::make_unique<ColumnEnvelope>(hiddenColumns, areaLeft, areaWidth);
    envelope_ = hidden_.get();
  }
}

void DashPen::SetPattern(double repeats, int32_t code) {
  pattern_ = repeats > 0 && std::isfinite(repeats) ? std::max(1 / repeats, kMinPattern) : 1;
  int digits[4] = {code / 1000 % 10, code / 100 % 10, code / 10 % 10, code % 10};
  const int sum = digits[0] + digits[1] + digits[2] + digits[3];
  // Without gaps the pattern draws all along: the cheaper solid line.
  solid_ = code < 1 || sum <= 0 || digits[1] + digits[3] == 0;
  if (solid_) {
    dash_[0] = dash_[2] = kSolid;
    dash_[1] = dash_[3] = 0;
    if (code >= 1 && sum > 0)
      for (int i = 0; i < 4; ++i)
        dash_[i] = pattern_ * digits[i] / sum;
  } else {
    for (int i = 0; i < 4; ++i)
      dash_[i] = pattern_ * digits[i] / sum;
  }
  phase_ = 0;
  remaining_ = dash_[0];
}

void DashPen::SetSteepAngle(double a) {
  const double degrees = std::fabs(a) / 100;
  steep_ = degrees >= 90 || !std::isfinite(degrees) ? -1 : std::tan(degrees * M_PI / 180);
}

void DashPen::SetDepth(double depthX, double depthY) {
  depthX_ = std::isfinite(depthX) ? depthX : 0;
  depthY_ = std::isfinite(depthY) ? depthY : 0;
}

double DashPen::Length(double dx, double dy) const {
  return std::hypot(dx * ax_, dy * ay_) * unit_;
}

void DashPen::Map3(double x, double depth, double z, double &u, double &v) const {
  u = x + (ax_ != 0 ? depth * depthX_ / ax_ : 0);
  v = z + (ay_ != 0 ? depth * depthY_ / ay_ : 0);
}

void DashPen::MoveTo(double x, double y) {
  // A move onto the point the pen stands at would only split the window's polyline.
  if (!(placed_ && !lifted_ && x == x_ && y == y_))
    CurvePen::MoveTo(x, y);
  placed_ = true;
  x_ = x;
  y_ = y;
  phase_ = 0;
  remaining_ = dash_[0];
}

void DashPen::DashTo(double x, double y) {
  if (lifted_ || !placed_) {
    MoveTo(x, y);
    return;
  }
  const double x0 = x_, y0 = y_;
  x_ = x;
  y_ = y;
  if (solid_) {
    CurvePen::LineTo(x, y);
    return;
  }
  const double dx = x - x0, dy = y - y0;
  const double length = Length(dx, dy);
  if (!std::isfinite(length)) {
    CurvePen::LineTo(x, y); // a NaN end lifts the pen
    return;
  }
  double done = 0;
  while (length - done > remaining_) {
    done += remaining_;
    const double t = done / length;
    if (remaining_ > 0)
      CurvePen::LineTo(x0 + dx * t, y0 + dy * t, (phase_ & 1) == 0);
    phase_ = (phase_ + 1) & 3;
    remaining_ = dash_[phase_];
  }
  CurvePen::LineTo(x, y, (phase_ & 1) == 0);
  remaining_ -= length - done;
}

void DashPen::PolyTo(double x, double y, double slope, int32_t flags) {
  if (steep_ < 0 || !(std::fabs(slope) > steep_) || lifted_ || !placed_) {
    DashTo(x, y);
    return;
  }
  if (flags == 0) {
    MoveTo(x, y);
    return;
  }
  const double x0 = x_, y0 = y_, dx = x - x0, dy = y - y0;
  const double length = Length(dx, dy);
  if (!(length > 2 * pattern_)) {
    DashTo(x, y);
    return;
  }
  const double t = pattern_ / length;
  if (flags & PieceFromPoint)
    CurvePen::LineTo(x0 + dx * t, y0 + dy * t);
  if (flags & PieceToPoint) {
    CurvePen::MoveTo(x - dx * t, y - dy * t);
    CurvePen::LineTo(x, y);
  } else {
    CurvePen::MoveTo(x, y);
  }
  x_ = x;
  y_ = y;
}

void DashPen::PolyRun(const double *x, const double *y, const double *slope, uint32_t n) {
  uint32_t i = 0;
  // The pending stretch [start, i): points PolyTo would draw straight on from the last one.
  // What PolyTo decides for a point depends only on state that such points do not change
  // (a lifted pen comes only from points off the finite page, which a finite map rules out).
  uint32_t start = 0;
  auto drawPending = [&] {
    if (i > start) {
      CurvePen::LinesTo(x + start, y + start, i - start);
      x_ = x[i - 1];
      y_ = y[i - 1];
    }
  };
  if (!finiteMap_ || lifted_ || !placed_) {
    LinePen::PolyRun(x, y, slope, n);
    return;
  }
  double lastX = x_, lastY = y_;
  for (; i < n; ++i) {
    bool straight = steep_ < 0 || !(std::fabs(slope[i]) > steep_);
    if (straight && !solid_) {
      const double length = Length(x[i] - lastX, y[i] - lastY);
      straight = (phase_ & 1) == 0 && std::isfinite(length) && !(length > remaining_);
      if (straight)
        remaining_ -= length;
    }
    if (!straight) {
      drawPending();
      PolyTo(x[i], y[i], slope[i], PieceFromPoint | PieceToPoint);
      start = i + 1;
    }
    lastX = x[i];
    lastY = y[i];
  }
  drawPending();
}

void DashPen::MoveTo3(double x, double depth, double z) {
  double u, v;
  Map3(x, depth, z, u, v);
  MoveTo(u, v);
}

void DashPen::PolyTo3(double x, double depth, double z, double slope, int32_t flags) {
  double u, v;
  Map3(x, depth, z, u, v);
  PolyTo(u, v, slope, flags);
}

void DashPen::ResetHidden() {
  if (hidden_)
    hidden_->Reset();
  placed_ = false;
  x_ = y_ = 0;
  phase_ = 0;
  remaining_ = dash_[0];
}

// ---- the diagram's pen ----------------------------------------------------------------------

namespace {

// The drawn width of a diagram's data area in device pixels of a window's scale.
int32_t PixelWidth(const Diagram &d, double scaleX) {
  const double w = (d.width + (d.type == Diag3D ? std::fabs(d.depthDX) : 0)) * scaleX;
  return std::isfinite(w) && w > 0 ? static_cast<int32_t>(std::min(w + 0.5, 1e7)) : 0;
}

} // namespace

int32_t Diagram::DataPixelWidth() const { return window ? PixelWidth(*this, window->ScaleX()) : 0; }

DashPen Diagram::InitDashPen(PageSurface &w, bool hiddenLines) const {
  const int32_t columns = hiddenLines ? PixelWidth(*this, w.ScaleX()) : 0;
  const double left = x + (type == Diag3D ? std::min(0.0, depthDX) : 0);
  const double span = width + (type == Diag3D ? std::fabs(depthDX) : 0);
  return DashPen(w, width, 0, zExtent, x, y, columns, left, span);
}
