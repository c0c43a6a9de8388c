#include "diagram/contour/contour_draw.h"

#include "diagram/contour/contour_levels.h"
#include "diagram/diagram.h"

#include <cmath>

void DrawContourPolylines(Diagram &diagram, const std::deque<ContourPolyline> &polylines, double z,
                          bool areas, bool lines) {
  std::vector<double> page;
  for (const ContourPolyline &line : polylines) {
    const size_t n = line.points.size();
    if (n < 2)
      continue;
    page.resize(2 * n);
    for (size_t k = 0; k < n; ++k)
      diagram.ToPage(line.points[k].x, line.points[k].y, z, page[2 * k], page[2 * k + 1]);
    if (areas)
      diagram.DrawPolygon(page.data(), static_cast<int32_t>(n), true);
    const size_t first = line.firstContourPoint > 0 ? line.firstContourPoint : 0;
    if (lines && first < n) {
      diagram.MoveTo(page[2 * first], page[2 * first + 1]);
      for (size_t k = first + 1; k < n; ++k)
        diagram.LineTo(page[2 * k], page[2 * k + 1]);
    }
  }
}

void FillContourPlane(Diagram &diagram, const std::vector<double> &x, const std::vector<double> &y,
                      const std::vector<double> &z, double planeZ,
                      const std::vector<double> &levelFractions,
                      const std::function<int32_t(double)> &colourOf) {
  // Sub-cells are counted against the page extent of a Y step relative to an X step.
  const double vertical = diagram.type == Diag3D ? diagram.depthDY : diagram.effHeight;
  const double depthY = diagram.width != 0 ? std::fabs(vertical / diagram.width) : 1;
  int32_t brush = -5;
  ForEachContourSubCell(x, y, z, diagram.contourColourDensity, depthY, levelFractions,
                        [&](const ContourSubCell &c) {
                          if (colourOf) {
                            const int32_t colour = colourOf(c.v);
                            if (colour != -5 && colour != brush) {
                              // The outline in the fill's colour, so that no mesh shows.
                              diagram.SetPenColor(colour);
                              diagram.SetBrushColor(colour);
                              brush = colour;
                            }
                          }
                          double q[8];
                          diagram.ToPage(c.x0, c.y0, planeZ, q[0], q[1]);
                          diagram.ToPage(c.x1, c.y0, planeZ, q[2], q[3]);
                          diagram.ToPage(c.x1, c.y1, planeZ, q[4], q[5]);
                          diagram.ToPage(c.x0, c.y1, planeZ, q[6], q[7]);
                          diagram.DrawPolygon(q, 4, true);
                        });
}
