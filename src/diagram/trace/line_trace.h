#pragma once
// Tracers of curve lines in axis fractions: straight polylines, interpolating cubic splines and
// clamped uniform B-splines, each clipped to the data area (the unit square; the unit cube for
// 3-D lines). NaN values split a line into runs. The pieces go to a LinePen, which for diagrams
// is the dashed-line pen; the same clipping shortens error bars and vectors at the border.

#include <cstdint>

class Arry;

// End flags of LinePen::PolyTo.
enum : int32_t {
  PieceFromPoint = 1,
  PieceToPoint = 2,
};

// Where the tracers draw. Points are axis fractions. steep: the segment's slope dy/dx (in 3-D
// its rise per horizontal distance); flags bit 0: the piece starts at a data point, bit 1: it
// ends at one.
class LinePen {
public:
  virtual ~LinePen() = default;
  virtual void MoveTo(double x, double y) = 0;
  virtual void PolyTo(double x, double y, double steep, int32_t flags) = 0;
  virtual void MoveTo3(double x, double y, double z) = 0;
  virtual void PolyTo3(double x, double y, double z, double steep, int32_t flags) = 0;
  // n data points inside the square, each drawn on from the one before (the first from the
  // pen's last point): PolyTo with both end flags, point by point, unless a pen does it in one.
  virtual void PolyRun(const double *x, const double *y, const double *steep, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
      PolyTo(x[i], y[i], steep[i], PieceFromPoint | PieceToPoint);
  }
};

// What the tracers take from the diagram: its interpolation density (points per unit of the
// data-area width; 297 by default) and the width of the data area in page units.
struct TraceScale {
  double resolution = 297;
  double areaWidth = 1;
};

struct LineClipState {
  double x = 0, y = 0; // previous point
  double slope = 0;    // dy/dx of the last segment, never below 1e-33 in magnitude
  double cross[2][2] = {};
  bool inside = false; // the previous point was inside and the pen is drawing
};

struct LineClipState3D {
  double x = 0, y = 0, z = 0;
  double slopeYX = 0, slopeZX = 0, slopeZY = 0;
  double gradient = 0; // (dz/dx) / sqrt((dy/dx)^2 + 1)
  double cross[2][3] = {};
  bool inside = false;

  // Slopes of the segment from the previous point to (x, y, z).
  void SetSlopes(double nx, double ny, double nz);
};

// 1 when a <= b and a <= v <= b; -1 when a > b and b <= v <= a; else 0.
int32_t RangeSide(double a, double b, double v);

// Crossings of the segment from the state's previous point to (x, y) with the square's border
// (0, 1 or 2), stored in the state. The state's slope must be that of the segment.
int32_t ClipSegmentToSquare(LineClipState &state, double x, double y);
// The same in 3-D; 1 also when an infinite coordinate decided the single crossing.
int32_t ClipSegmentToCube(LineClipState3D &state, double x, double y, double z);
// Extends a traced line to (x, y).
void ClipLineTo(LineClipState &state, double x, double y, LinePen &pen);
void ClipLineTo3(LineClipState3D &state, double x, double y, double z, LinePen &pen);

// The linear map of an axis's data values onto its fractions: (v - start) / span.
struct FractionMap {
  double start = 0, span = 1;
};

// X and Y (and Z) are 1-D double arrays of fractions.
void TraceLine(const Arry &X, const Arry &Y, LinePen &pen);
// The same for data values, mapped onto fractions point by point as they are traced.
void TraceLine(const Arry &X, const Arry &Y, LinePen &pen, const FractionMap &mapX,
               const FractionMap &mapY);
void TraceCubicSpline(const TraceScale &scale, const Arry &X, const Arry &Y, LinePen &pen);
void TraceBSpline(const TraceScale &scale, const Arry &X, const Arry &Y, LinePen &pen,
                  int32_t degree);
void TraceLine3D(const Arry &X, const Arry &Y, const Arry &Z, LinePen &pen);

// Offsets from a point (error bars, vectors) cut where they leave the data area: true or the
// number of cut components; the other components are scaled along.
bool ClipOffset1D(double x, double &offset);
int32_t ClipOffset2D(double x, double y, double *offset);
int32_t ClipOffset3D(double x, double y, double z, double *offset);
