// The order of a diagram's paint: preparation, measuring for a background or frame, data area,
// the axes under the curves, the curves from the last to the first, the final axes with title
// and caption, and the legend. Every stage records into the diagram's DrawError; the paint
// stops at the first failure (severity 3).

#include "base/text/any_error.h"
#include "diagram/diagram.h"
#include "diagram/richtext/rich_text.h"

#include <algorithm>
#include <exception>

namespace {

void Outline(Diagram &d, const PageRect &r) {
  d.MoveTo(r.x0, r.y0);
  d.LineTo(r.x1, r.y0);
  d.LineTo(r.x1, r.y1);
  d.LineTo(r.x0, r.y1);
  d.LineTo(r.x0, r.y0);
}

} // namespace

const DrawError &Diagram::Paint(DiagWindow *w, int32_t label, int32_t curveOption) {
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
    SetOutput(true);
    if (error.severity > DrawErrProblem)
      return error;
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
          current = a->id;
          if (!a->Paint(pass, measureOnly) || measureOnly)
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
      DrawRichText(title, style, false, &titleRect);
    } else {
      titleRect.Clear();
    }
    if (caption[0]) {
      style.color = labelColour;
      style.align = captionCentred ? TextAlignCentre : TextAlignStart;
      style.x = captionCentred ? (dataArea.x0 + dataArea.x1) / 2 : dataArea.x0;
      style.y = dataArea.y0 - captionDistance * lineHeight;
      DrawRichText(caption, style, false, &captionRect);
    } else {
      captionRect.Clear();
    }
  } catch (const AnyError &e) {
    error.Set(DrawErrCodeAxisDraw, DrawErrProblem, CtxDrawAxis, current, e.GetText());
  } catch (const std::exception &e) {
    error.Set(DrawErrCodeAxisDraw, DrawErrProblem, CtxDrawAxis, current, e.what());
  }
}
