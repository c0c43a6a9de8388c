// Page layout of a diagram: output preparation, the data extent and what widens it, background,
// frame and shadow, arrow heads, the placeholder paint, curve numbers and free-text placement.

#include "diagram/array_values.h"
#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

// Binds the diagram to an output window and brings its colours, axis geometry and font size up to
// date; the painting methods then rely on that state, above all the stored aspect. Page y grows
// upwards, and horizontal distances are divided by the aspect so that they look as long as
// vertical ones. PaintBackground widens the shared dataArea in place, first by outlying items,
// then by the frame distance, last by the shadow, so its steps depend on their order.
void Diagram::PrepareOutput(PageSurface *w) {
  error.Clear();
  window = w;
  try {
    if (version == 6) {
      dataAreaColour = PaletteColor(v6DataAreaIndex);
      backgroundColour = PaletteColor(v6BackgroundIndex);
      legendBackground = PaletteColor(v6LegendBackIndex);
      freeTextColour = PaletteColor(v6FreeTextIndex);
      frameColour = PaletteColor(v6FrameIndex);
      gridColour = PaletteColor(v6GridIndex);
      labelColour = titleColour = PaletteColor(v6TextIndex);
      // Set last: the palette lookup then runs once and later calls leave the colours alone.
      version = kVersion;
    }
    const double ratio = WindowAspect();
    if (layoutDirty || ratio != aspect) {
      aspect = ratio;
      UpdateAxisGeometry();
      // Cleared only once UpdateAxisGeometry has returned, so a dirty layout whose update throws
      // is tried again on the next call.
      layoutDirty = false;
    }
    SetFontSize(fontFactor, minFontSize);
  } catch (const std::exception &e) {
    error.Set(DrawErrCodeOutput, DrawErrFailure, CtxPrepareOutput, 0, e.what());
  } catch (...) {
    error.Set(DrawErrCodeOutput, DrawErrFailure, CtxPrepareOutput, 0, "Ausnahmefehler");
  }
}

PageRect Diagram::DataAreaRect() const {
  // Before the first layout the effective height is not known yet: the stored height stands in.
  PageRect r{x, y, x + width, y + (effHeight > 0 ? effHeight : height)};
  // The depth offset may have either sign and widens only the side it points to: x 0.2, width 0.5
  // and depthDX -0.1 give 0.1 to 0.7.
  if (type == Diag3D) {
    r.x0 += std::min(0.0, depthDX);
    r.x1 += std::max(0.0, depthDX);
    r.y0 += std::min(0.0, depthDY);
    r.y1 += std::max(0.0, depthDY);
  }
  return r;
}

// Fills rect even when the result is false.
bool Diagram::DrawnExtent(PageRect &rect) const {
  rect = extent;
  return extent.Width() > 0;
}

void Diagram::ExtendExtent(PageRect &rect, uint32_t bits) const {
  if (bits & 0x20)
    rect.Union(freeTextExtent);
  if (bits & 0x08)
    rect.Union(dataLabelExtent);
  if (bits & 0x02) {
    PageRect legend;
    if (LegendRect(legend))
      rect.Union(legend);
  }
  if (bits & 0x04)
    for (const Curve *c = curves; c; c = c->next)
      if (c->IsColorCoded())
        rect.Union(ColorReferenceRect(*c));
  if ((bits & 0x01) && type == Diag3D) {
    for (Curve *c = curves; c; c = c->next) {
      if (!c->contour || c->kind != 3)
        continue;
      const double levels[2] = {c->contour->planeZ1, c->contour->planeZ2};
      for (int p = 1; p <= 2; ++p) {
        // Plane 1 is switched by bit 5, plane 2 by bit 10.
        if (!(c->contour->planes & (1u << (5 * p))))
          continue;
        const double level = levels[p - 1];
        // Levels are fractions of effHeight, so those from 0 to 1 already lie inside the data
        // area; 1.2 lifts the top to y + 1.2 * effHeight plus any upward depth.
        if (level > 1)
          rect.y1 = std::max(rect.y1, y + level * effHeight + std::max(0.0, depthDY));
        else if (level < 0)
          rect.y0 = std::min(rect.y0, y + level * effHeight + std::min(0.0, depthDY));
      }
    }
  }
}

void Diagram::PaintBackground() {
  ExtendExtent(dataArea, frameExtentBits);
  if (backgroundColour == kNoOwnColour && !frameDrawn)
    return;
  const double ratio = aspect > 0 ? aspect : 1;
  // A percentage of the line height: 50 with a line height of 0.04 gives 0.02 vertically and, at
  // aspect 2, 0.01 horizontally.
  const double d = frameDistance * lineHeight / 100;
  dataArea.x0 -= d / ratio;
  dataArea.x1 += d / ratio;
  dataArea.y0 -= d;
  dataArea.y1 += d;
  if (backgroundColour != kNoOwnColour) {
    SetBrushColor(backgroundColour);
    FillPageRect(dataArea);
  }
  if (!frameDrawn)
    return;
  SelectFramePen();
  const PageRect &r = dataArea;
  MoveTo(r.x0, r.y0);
  LineTo(r.x1, r.y0);
  LineTo(r.x1, r.y1);
  LineTo(r.x0, r.y1);
  LineTo(r.x0, r.y0);
  if (shadowWidth == 0)
    return;
  const double e = lineHeight * 0.0033 * shadowWidth, ex = e / ratio;
  SetBrushColor(0x808080); // the paper white at half intensity
  FillPageRect({std::max(r.x0 + ex, r.x1), r.y0 - e, r.x1 + ex, r.y1 - e});
  FillPageRect({r.x0 + ex, r.y0 - e, r.x1 + ex, std::min(r.y0, r.y1 - e)});
  // r refers to dataArea, so the shadow is added only after both strips are filled.
  dataArea.y0 -= e;
  dataArea.x1 += ex;
}

void Diagram::DrawArrowHead(double px, double py, double dx, double dy, double sizePercent,
                            int32_t flags) {
  // Geometry in units of equal length on the output: page y units, x stretched by the aspect
  // ratio (device pixels per page x unit over those per page y unit).
  double ratio = WindowAspect();
  if (!(ratio > 0) || !std::isfinite(ratio))
    ratio = 1;
  const double ux = dx * ratio, uy = dy;
  const double length = std::hypot(ux, uy);
  if (flags & 2) {
    MoveTo(px, py);
    LineTo(px + dx, py + dy);
  }
  if (!(length > 0) || !std::isfinite(length))
    return;
  const double s = sizePercent * charWidth / 100 * ratio; // the character width is in page x
  // A short line caps the head at its own length. With s = 0.04 the head is 0.03 long, the notch
  // 0.02 behind the tip and each barb 0.0133 off the line.
  const double head = std::min(0.75 * s, length), half = s / 3, notch = head - 0.25 * s;
  const double ex = ux / length, ey = uy / length; // along the line
  const double tx = px + dx, ty = py + dy;
  // Takes a distance back from the tip and one sideways; only x is divided by ratio, which undoes
  // the stretch.
  auto point = [&](double along, double across, double *out) {
    out[0] = tx + (-along * ex - across * ey) / ratio;
    out[1] = ty - along * ey + across * ex;
  };
  double xy[8] = {tx, ty};
  point(head, half, xy + 2);
  point(notch, 0, xy + 4);
  point(head, -half, xy + 6);
  DrawPolygon(xy, 4, flags & 1);
}

void Diagram::PaintPlaceholder(int32_t label) {
  char text[32];
  std::snprintf(text, sizeof text, " Diagramm %d", label);
  const PageRect area = DataAreaRect();
  SetTextStart(area.x0, area.y1 - lineHeight);
  DrawText(text);
}

void Diagram::PaintCurveNumber(const Arry &X, const Arry &Y, int32_t number) {
  DoubleValues fx(X), fy(Y);
  const uint32_t n = std::min(fx.Count(), fy.Count());
  for (uint32_t i = 0; i < n; ++i) {
    const double u = fx[i], v = fy[i];
    // Written as a negation so that NaN points are skipped too; the first point inside the area
    // gets the number, and without one nothing is drawn.
    if (!(u >= 1e-6 && u < 0.9999999 && v > 1e-6 && v < 0.9999999))
      continue;
    char text[16];
    if (number < 0)
      std::snprintf(text, sizeof text, "P%d", -number);
    else
      std::snprintf(text, sizeof text, "%d", number);
    SetTextStart(x + u * width + charWidth / 2, y + v * effHeight + lineHeight / 2);
    DrawText(text);
    return;
  }
}

// Returns how the place was found: 0 both steps taken from earlier texts, 1 no earlier text, 2 a
// step taken from start, 3 a new row using start's vertical step, 4 back to the top, -1 no such
// curve.
int32_t Diagram::PlaceCurveText(int32_t c, const double *start) {
  if (c < 0)
    c = curveCount - 1;
  Curve *curve = GetCurve(c);
  if (!curve)
    return -1;
  // The first free texts of the preceding curves, nearest first.
  bool found = false, hFound = false, vFound = false;
  // One step left of the start, so that adding hStep below lands the first text exactly on
  // start[0].
  double px = start[0] - start[2], py = start[1];
  double hStep = start[2], vStep = start[3], rowStart = start[0];
  int earlier = 0;
  bool inRow = true;
  for (int32_t k = c - 1; k >= 0; --k) {
    const Curve *e = GetCurve(k);
    if (!e || !e->texts[0].text[0])
      continue;
    const double ex = e->texts[0].x, ey = e->texts[0].y;
    if (!found) {
      found = true;
      px = ex, py = ey, rowStart = ex;
      continue;
    }
    ++earlier;
    // Walks back along the unbroken run of texts at the same height; its first one is where the
    // next row begins.
    if (inRow && ey == py)
      rowStart = ex;
    else
      inRow = false;
    if (!hFound && ex < px) {
      hStep = px - ex;
      hFound = true;
    }
    if (!vFound && ey > py) {
      vStep = py - ey;
      vFound = true;
    }
  }
  double nx = px + hStep, ny = py;
  int32_t rule = !found ? 1 : hFound && vFound ? 0 : 2;
  // With a step of 0.2, an x above 0.85 starts a new row.
  if (nx > 1.05 - hStep) {
    nx = found ? rowStart : start[0];
    ny = py + vStep;
    if (found && !vFound)
      rule = 3;
    // vStep is negative when rows run downwards: at -0.1, a row below 0.05 goes back to 0.95.
    if (ny < -0.05 - vStep) {
      ny = 0.95;
      rule = 4;
    }
  }
  curve->texts[0].x = nx;
  curve->texts[0].y = ny;
  return rule;
}
