#pragma once
// The pen of painted curves and legend samples: the drawing layer's CurvePen with a dash
// pattern that keeps its phase across segments, a threshold above which steep segments are
// left out or only hinted at, and the depth mapping of 3-D lines. With the hidden-line switch
// it draws through its own ColumnEnvelope (mesh lines of surfaces).

#include "diagram/paint/curve_pen.h"
#include "diagram/trace/line_trace.h"

#include <cstdint>
#include <memory>

class Diagram;

class DashPen final : public CurvePen, public LinePen {
public:
  // A curve point (x, y) maps to the page point (x * xScale + originX,
  // y * yScale + originY + x * shear). hiddenColumns: the data width in pixels; above 1 the
  // pen keeps a hidden-line record of that many columns over the data area's page width.
  DashPen(PageSurface &window, double xScale, double shear, double yScale, double originX,
          double originY, int hiddenColumns = 0, double areaLeft = 0, double areaWidth = 1);

  // The pattern length is 1/repeats in the pen's length unit. A code below 1 is a solid line;
  // otherwise its four decimal digits (thousands first) are dash, gap, dash, gap as shares of
  // the digit sum.
  void SetPattern(double repeats, int32_t code);
  // a: hundredths of a degree; 90 degrees or more switches the steep rule off.
  void SetSteepAngle(double a);
  // Page X and Y per unit depth.
  void SetDepth(double depthX, double depthY);

  // LinePen: x and y (z) in the pen's coordinates.
  void MoveTo(double x, double y) override;
  void PolyTo(double x, double y, double slope, int32_t flags) override;
  void MoveTo3(double x, double depth, double z) override;
  void PolyTo3(double x, double depth, double z, double slope, int32_t flags) override;
  // The stretches that PolyTo would only extend (solid, or within the current dash) go to the
  // window as runs; the rest point by point.
  void PolyRun(const double *x, const double *y, const double *slope, uint32_t n) override;
  // Continues the dash pattern along the segment to (x, y).
  void DashTo(double x, double y);

  // Clears the hidden-line record (between the two line directions of a mesh).
  void ResetHidden();

  double PatternLength() const { return pattern_; }
  double Dash(int i) const { return dash_[i & 3]; }
  int Phase() const { return phase_; }
  double Remaining() const { return remaining_; }
  double SteepTangent() const { return steep_; }
  double CurrentX() const { return x_; }
  double CurrentY() const { return y_; }

private:
  // The segment's length in the pen's length unit.
  double Length(double dx, double dy) const;
  void Map3(double x, double depth, double z, double &u, double &v) const;

  std::unique_ptr<ColumnEnvelope> hidden_;
  double steep_ = -1;
  double depthX_ = 0, depthY_ = 0;
  double unit_ = 1; // 2 / (xScale + yScale)
  double pattern_ = 1;
  double dash_[4] = {1e30, 0, 1e30, 0};
  bool solid_ = true;
  // Every point of the unit square maps to a finite page point (runs need no finite checks).
  bool finiteMap_ = false;
  bool placed_ = false; // MoveTo was called since the last reset
  int phase_ = 0;
  double remaining_ = 1e30;
  double x_ = 0, y_ = 0;
};
