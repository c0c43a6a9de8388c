#pragma once
// What the contour drawing of a grid curve computes before it draws: the level list, the order
// of levels and planes, the per-level trace limit, where a level's label goes and the
// colour-stepped sub-cells of a projection plane. The painting itself goes through the diagram's
// drawing services.

#include "diagram/contour/contour_tracer.h"

#include <cstdint>
#include <deque>
#include <vector>

class Axis;
class Curve;
class Diagram;
class DrawError;
class TickList;
struct ContourSettings;

// Plane flags of ContourSettings::planes, evaluated with the mask of the three on bits.
enum : uint32_t {
  ContourPlaneMask = 0x421,
  ContourInSpace = 0x1,
  ContourPlane1 = 0x20,
  ContourPlane2 = 0x400,
};

inline constexpr const char *kContourLimitMessage =
    "Die maximale Anzahl von Konturlinien wurde überschritten: nicht alle Konturlinien wurden "
    "angezeigt!";
inline constexpr int32_t kContourLimitCode = 10;

// The levels of a curve's contours from its Z reference axis; false (list empty) without one.
bool ContourLevels(const Diagram &diagram, const Curve &curve, TickList &levels);
// The same from the axis and the record: modes 0/1 the axis ticks (0 only the labelled), 2 the
// record's values, 3 start + i x step; only values within the axis, each once; ascending when
// exactly one of (axis reversed, depth offset along Y >= 0) holds.
void BuildContourLevels(const Axis &zAxis, const ContourSettings &record, bool depthNonNegative,
                        TickList &levels);

// One step of the drawing order: an in-space level, or a projection plane with all its levels.
struct ContourPass {
  uint32_t plane; // ContourInSpace, ContourPlane1 or ContourPlane2
  int32_t level;  // the in-space level's index; -1 for a projection plane
  double z;       // the plane's height as a fraction of the Z axis (the level's own in space)
};
// The drawing order for the active plane flags: the projection planes back to front, each
// preceded by the in-space levels not behind it, then the in-space levels left.
std::vector<ContourPass> ContourDrawOrder(const Diagram &diagram, uint32_t flags,
                                          const ContourSettings &record,
                                          const std::vector<double> &levelFractions);

// Plane bits of the record: plane 0 in space, 1 and 2 the projection planes.
bool ContourPlaneHas(const ContourSettings &record, int plane, int bit); // bit 0..4
int ContourPlaneIndex(uint32_t planeFlag);

// Traces every contour of level w into the tracer's polylines. With limit > 0 at most limit + 1
// traces are made; when crossing edges are left after them the limit message (code 10,
// severity 1) is recorded and true returned.
bool TraceContourLevel(ContourTracer &tracer, double w, int32_t interpolation, double density,
                       bool closeAlongOutline, uint16_t limit, DrawError &error);

// ---- labels ----
struct ContourLabelRule {
  double (*measure)(const ContourPoint &p); // the point with the largest measure wins
  int32_t align;                            // 0 left, 1 centred, 2 right
  double verticalOffset;                    // label heights
  double addedAngle;                        // degrees, for relative angles
};
double ContourLabelEast(const ContourPoint &p);
double ContourLabelNorthEast(const ContourPoint &p);
double ContourLabelNorth(const ContourPoint &p);
double ContourLabelNorthWest(const ContourPoint &p);
double ContourLabelWest(const ContourPoint &p);
double ContourLabelSouthWest(const ContourPoint &p);
double ContourLabelSouth(const ContourPoint &p);
double ContourLabelSouthEast(const ContourPoint &p);
// Row direction of the table; outside 0..7 row 0.
const ContourLabelRule &ContourLabelDirection(int direction);
// The label point of a level: the strictly most extreme contour point of its polylines in list
// order (the first wins ties); outline corners are not on the contour and are passed over.
bool ContourLabelPoint(int direction, const std::deque<ContourPolyline> &polylines,
                       ContourPoint &out);
// The label angle in degrees, 0 <= angle < 360: the stored angle when >= 0, else stored + the
// direction's added angle.
double ContourLabelAngle(int16_t stored, int direction);

// ---- colour-stepped areas of a projection plane ----
// Sub-cells of a cell spanning dx x dy (fractions) at area colour density d: n x m, with d
// lowered when n x m exceeds 1000.
void ContourSubCells(double density, double dx, double dy, double depthY, int32_t &n, int32_t &m);
// v replaced by the midpoint between the largest level below it (0 when none) and the smallest
// level at or above it (1 when none); levels as fractions of the colour axis.
double ContourStepMidpoint(double v, const std::vector<double> &levelFractions);

struct ContourSubCell {
  double x0, x1, y0, y1; // fractions
  double v;              // the bilinear value at the centre (stepped when levels are given)
};
// Walks the grid cell by cell, row pair by row pair, and hands each sub-cell whose value lies
// in 0..1 to sink. x, y, z as for ContourTracer (z in x-first memory order, fractions);
// levelFractions empty: no colour steps.
template <class Sink>
void ForEachContourSubCell(const std::vector<double> &x, const std::vector<double> &y,
                           const std::vector<double> &z, double density, double depthY,
                           const std::vector<double> &levelFractions, Sink &&sink);

// ---- inline ----

template <class Sink>
void ForEachContourSubCell(const std::vector<double> &x, const std::vector<double> &y,
                           const std::vector<double> &z, double density, double depthY,
                           const std::vector<double> &levelFractions, Sink &&sink) {
  const size_t nc = x.size(), nr = y.size();
  if (nc < 2 || nr < 2 || z.size() < nc * nr)
    return;
  for (size_t j = 0; j + 1 < nr; ++j)
    for (size_t i = 0; i + 1 < nc; ++i) {
      const double z00 = z[i * nr + j], z10 = z[(i + 1) * nr + j];
      const double z01 = z[i * nr + j + 1], z11 = z[(i + 1) * nr + j + 1];
      int32_t n = 1, m = 1;
      ContourSubCells(density, x[i + 1] - x[i], y[j + 1] - y[j], depthY, n, m);
      for (int32_t b = 0; b < m; ++b) {
        const double v0 = (b + 0.5) / m;
        for (int32_t a = 0; a < n; ++a) {
          const double u = (a + 0.5) / n;
          double v =
              (1 - u) * (1 - v0) * z00 + u * (1 - v0) * z10 + (1 - u) * v0 * z01 + u * v0 * z11;
          if (!(v >= 0 && v <= 1))
            continue;
          if (!levelFractions.empty())
            v = ContourStepMidpoint(v, levelFractions);
          sink(ContourSubCell{
              x[i] + (x[i + 1] - x[i]) * a / n, x[i] + (x[i + 1] - x[i]) * (a + 1) / n,
              y[j] + (y[j + 1] - y[j]) * b / m, y[j] + (y[j + 1] - y[j]) * (b + 1) / m, v});
        }
      }
    }
}
