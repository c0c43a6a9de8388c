/*
 * Fits a diagram into its window's page: label margins and text height follow the page scale, and
 * the diagram gets the room the margins leave.
 */
#include "plot/control/default_layout.h"

#include "diagram/diagram.h"
#include "plot/draw/diag_window.h"

#include <cmath>
#include <cstdlib>

void DefaultDiagramLayout(DiagWindow &w, Diagram &d, double t, unsigned flags) {
  double sx = 300, sy = 300 / (w.PageWidth() / w.PageHeight());
  if (w.Mapped()) {
    sx = w.ScaleX();
    sy = w.ScaleY();
  }
  LogFont font;
  w.GetBaseFont(font, 2);
  // Without a given text height, sy = 300 rounds 166.67 to 167 and yields 217; t = 18 yields 180.
  font.height = t > 0 ? static_cast<int32_t>(t * 10)
                      : static_cast<int32_t>(std::abs(std::floor(50000 / sy + 0.5))) + 50;
  w.SetBaseFont(font, 2);
  double e = 20 / sx + 0.04, b = 20 / sy + 0.02;
  if (!(flags & 2))
    e += 0.03;
  if (!(flags & 1))
    b += 0.03;
  d.SetPosition(e, b);
  double width, height, depth;
  if (d.type == Diag2D) {
    width = 0.95 - e, height = 0.95 - b, depth = 0;
  } else {
    width = 0.7 - e, height = 0.75 - b, depth = d.type == DiagTopView ? 0.39 : 0.3;
  }
  if (!(flags & 8))
    width -= 0.04;
  if (!(flags & 4))
    height -= 0.03;
  d.SetSize(width, height, depth);
  d.layoutDirty = true;
}
