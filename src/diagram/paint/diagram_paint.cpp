// The order of a diagram's paint: preparation, measuring for a background or frame, data area,
// the axes under the curves, the curves from the last to the first, the final axes with title
// and caption, and the legend. Every stage records into the diagram's DrawError; the paint
// stops at the first failure (severity 3).

#include "base/text/any_error.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/richtext/rich_text.h"

#include <algorithm>
#include <exception>

namespace {

// Widens r by an axis box (corners in any order; an empty box adds nothing).
void IncludeBox(PageRect &r, const AxisBox &b) {
  if (b.left == b.right && b.top == b.bottom)
    return;
  r.Include(b.left, b.top);
  r.Include(b.right, b.bottom);
}

// Lays out the axes of a group: each takes its grid directions from its neighbours, so its
// origin lies on the data area's edge its position asks for.
void LayOutGroup(const Diagram &d, AxisGroup &g) {
  Axis *x = g.Get(0), *y = g.Get(1), *z = d.type == Diag2D ? nullptr : g.Get(2);
  if (d.type == Diag3D) {
    if (x)
      x->SetGridDirection(z, 0), x->SetGridDirection(y, 1);
    if (y)
      y->SetGridDirection(x, 0), y->SetGridDirection(z, 1);
    if (z)
      z->SetGridDirection(x, 0), z->SetGridDirection(y, 1);
    return;
  }
  if (x)
    x->SetGridDirection(y, 0);
  if (y)
    y->SetGridDirection(x, 0);
}

void Outline(Diagram &d, const PageRect &r) {
  d.MoveTo(r.x0, r.y0);
  d.LineTo(r.x1, r.y0);
  d.LineTo(r.x1, r.y1);
  d.LineTo(r.x0, r.y1);
  d.LineTo(r.x0, r.y0);
}

} // namespace

const DrawError &Diagram::Paint(PageSurface *w, int32_t label, int32_t curveOption) {
  PrepareOutput(w);
  if (error.severity >= DrawErrFailure)
    return error;
  MeasureLegend();
  const bool framed = backgroundColour != kNoOwnColour || frameDrawn;
  if (!framed) {
    SetOutput(true);
    if (label > 0) {
      if (extent.Width() > 0) {
        dataArea = extent;
        SetPenPaletteColor(1);
        Outline(*this, extent);
        PaintPlaceholder(label);
        return error;
      }
    }
  }
  if (framed || label > 0) {
    // Measuring pass: the extent the background and frame enclose.
    dataArea = DataAreaRect();
    freeTextExtent = dataLabelExtent = dataArea;
    SetOutput(false);
    PaintAxes(0);
    if (error.severity > DrawErrProblem) {
      SetOutput(true);
      return error;
    }
    if (frameExtentBits & 0x04)
      for (Curve *c = curves; c; c = c->next)
        LayoutColorReference(*c);
    SetOutput(true);
    PaintBackground();
    extent = dataArea;
    if (label > 0) {
      PaintPlaceholder(label);
      return error;
    }
  }
  dataArea = DataAreaRect();
  freeTextExtent = dataLabelExtent = dataArea;
  if (dataAreaColour != kNoOwnColour) {
    SetBrushColor(dataAreaColour);
    if (type == Diag3D) {
      const double lower = y + depthDY / 2;
      const double box[6] = {x + width / 2 + depthDX / 2,
                             lower,
                             width / 2,
                             depthDY / 2,
                             depthDX / 2,
                             lower + effHeight};
      DrawBar3D(box, kNoOwnColour, true);
    } else {
      FillPageRect(dataArea);
    }
  }
  PaintAxes(-1);
  if (error.severity < DrawErrFailure && label != -1)
    for (int32_t i = curveCount - 1; i >= 0; --i) {
      PaintCurve(i, curveOption != 0);
      if (error.severity >= DrawErrFailure)
        return error;
    }
  PaintAxes(1);
  if (error.severity >= DrawErrFailure)
    return error;
  if (framed) {
    ExtendExtent(extent, ~static_cast<uint32_t>(frameExtentBits));
  } else {
    ExtendExtent(dataArea, ~0u);
    extent = dataArea;
  }
  PaintLegend();
  return error;
}

void Diagram::PaintAxes(int32_t pass) {
  int32_t current = 0;
  try {
    SetLineWidth(framePenWidth);
    for (AxisGroup *g = groups.head; g; g = g->next)
      LayOutGroup(*this, *g);
    const int vertical = type == Diag3D ? 2 : 1;
    for (int round = 0; round < 2; ++round) {
      const bool measureOnly = round == 1;
      // Top views show their Z axes only to the second round (labels and hit boxes).
      const int kinds = type == Diag2D || (type == DiagTopView && !measureOnly) ? 2 : 3;
      for (AxisGroup *g = groups.head; g; g = g->next)
        for (int k = 0; k < kinds; ++k) {
          Axis *a = g->Get(k);
          if (!a)
            continue;
          current = static_cast<int32_t>(a->id);
          const bool drawn = a->Paint(pass, measureOnly);
          if (measureOnly) {
            // Labels and titles belong to what a frame encloses.
            IncludeBox(dataArea, a->markBox);
            IncludeBox(dataArea, a->titleBox);
            continue;
          }
          if (!drawn)
            continue;
          if (k == 0) {
            dataArea.Include(dataArea.x0, a->originY);
          } else if (k == vertical) {
            dataArea.Include(a->originX, dataArea.y0);
          } else { // the depth axis of type 3
            dataArea.Include(a->originX, a->originY);
            dataArea.Include(a->originX + depthDX, a->originY + depthDY);
          }
        }
    }
    if (pass == -1)
      return;
    TextStyle style;
    style.InitFromDiagram(*this);
    style.absolute = 1;
    if (title[0]) {
      style.color = titleColour;
      style.align = TextAlignCentre;
      style.x = (dataArea.x0 + dataArea.x1) / 2;
      style.y = dataArea.y1 + (TextBlockHeight(title) * lineSpacing + titleDistance) * lineHeight;
      if (DrawRichText(title, style, false, &titleRect))
        dataArea.Union(titleRect);
    } else {
      titleRect.Clear();
    }
    if (caption[0]) {
      style.color = labelColour;
      style.align = captionCentred ? TextAlignCentre : TextAlignStart;
      style.x = captionCentred ? (dataArea.x0 + dataArea.x1) / 2 : dataArea.x0;
      style.y = dataArea.y0 - captionDistance * lineHeight;
      if (DrawRichText(caption, style, false, &captionRect))
        dataArea.Union(captionRect);
    } else {
      captionRect.Clear();
    }
  } catch (const AnyError &e) {
    error.Set(DrawErrCodeAxisDraw, DrawErrProblem, CtxDrawAxis, current, e.GetText());
  } catch (const std::exception &e) {
    error.Set(DrawErrCodeAxisDraw, DrawErrProblem, CtxDrawAxis, current, e.what());
  }
}
