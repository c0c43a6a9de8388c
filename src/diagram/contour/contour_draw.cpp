/*
 * Paints the contours of a grid curve in space and on up to two projection planes. DrawContours
 * turns the levels into Z axis fractions, settles labels and colours once, and then follows the
 * passes of ContourDrawOrder. For each level drawn, one shared tracer collects polylines, which
 * are filled, stroked, labelled and then cleared for the next level. A projection plane with areas
 * is first covered by FillContourPlane, so its lines and labels lie on top. Pen and brush are
 * state of the diagram and must be set before the drawing helpers run.
 */
#include "diagram/contour/contour_draw.h"

#include "base/text/text_routines.h"
#include "diagram/axis/axis.h"
#include "diagram/coding/color_coding.h"
#include "diagram/coding/curve_coding.h"
#include "diagram/contour/contour_levels.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "diagram/paint/page_surface.h"
#include "diagram/richtext/rich_text.h"

#include <cmath>
#include <cstring>

void DrawContourPolylines(Diagram &diagram, const std::deque<ContourPolyline> &polylines, double z,
                          bool areas, bool lines) {
  // One buffer of x, y pairs serves all polylines; point k sits at 2k and 2k + 1.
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
    // A negative index counts as 0. With 6 points and a first contour point of 2, the polygon uses
    // all 6, while the line starts at page[4], page[5] and has 3 segments.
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
  // A width of 400 and a height of 300 give 0.75, so Y steps get proportionally fewer sub-cells. A
  // zero width falls back to 1 instead of dividing by it.
  const double depthY = diagram.width != 0 ? std::fabs(vertical / diagram.width) : 1;
  // Starts as "no colour", so the first real colour sets pen and brush; after that they change
  // only when the colour does.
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
                          // The corners run round the sub-cell, so the quadrilateral does not
                          // cross itself.
                          diagram.ToPage(c.x0, c.y0, planeZ, q[0], q[1]);
                          diagram.ToPage(c.x1, c.y0, planeZ, q[2], q[3]);
                          diagram.ToPage(c.x1, c.y1, planeZ, q[4], q[5]);
                          diagram.ToPage(c.x0, c.y1, planeZ, q[6], q[7]);
                          diagram.DrawPolygon(q, 4, true);
                        });
}

// ---- the contours of a grid curve -------------------------------------------------------------

namespace {

// What one paint of contours uses on every plane.
struct ContourStyle {
  int32_t brush = kNoColour;    // area brush of colour modes 0 and 2
  int32_t line = kNoColour;     // line and label colour of colour modes 0 and 2
  int32_t boundary = kNoColour; // outline of areas, -5 none
  bool coded = false;           // colour mode 1
  ColorCoding coding;
};

// The level's colour under colour coding (its fraction of the Z axis).
int32_t LevelColour(const ContourStyle &s, double fraction) { return s.coding.ColorAt(fraction); }

} // namespace

int32_t Diagram::DrawContours(const ContourGrid &grid, const TickList &levels, int32_t which,
                              Curve &curve) {
  // Returns 0 when there is nothing to draw, otherwise the number of level traces that hit the
  // line limit. The z array must hold a value for each column and row pair, as the tracer and the
  // plane fill index it that way.
  const ContourSettings *record = curve.contour.get();
  if (!record || grid.x.size() < 2 || grid.y.size() < 2 || levels.Count() == 0 ||
      grid.z.size() < grid.x.size() * grid.y.size())
    return 0;
  const uint32_t flags = ContourSettings::ActivePlanes(record, ContourPlaneMask, which);
  if (flags == 0)
    return 0;
  const Axis *zAxis = ReferenceAxis(2, &curve);
  std::vector<double> fractions(static_cast<size_t>(levels.Count()));
  // These fractions share the index of levels; the tracer, the colours, the labels and the drawing
  // order all rely on that.
  for (int32_t i = 0; i < levels.Count(); ++i)
    fractions[i] = zAxis ? zAxis->ToFraction(levels[i].value) : levels.FractionAt(i);

  // Labels: on when an active plane is labelled and the format compiles with the level letters.
  bool labels = false;
  for (int p = 0; p < 3; ++p) {
    const uint32_t on = p == 0 ? ContourInSpace : p == 1 ? ContourPlane1 : ContourPlane2;
    labels = labels || ((flags & on) && ContourPlaneHas(*record, p, 2));
  }
  // One source, the level list: "z" and the automatic label both read it.
  LabelContext level;
  LabelStyle labelStyle;
  labelStyle.decimalChar = DecimalChar();
  // The extra zero byte ends the text even when the record's format fills its whole array.
  char format[sizeof record->format + 1] = {};
  std::memcpy(format, record->format, sizeof record->format);
  level.Reset(levels.Count());
  for (int32_t i = 0; i < levels.Count(); ++i)
    level.Push(levels[i].value, true, false);
  level.axis = zAxis;
  LabelFactory factory(&level, 1, labelStyle);
  factory.env = static_cast<ScriptEnv *>(environment);
  if (labels) {
    uint32_t formatFlags = 0;
    char message[200];
    // The axis is tested first because ChooseDecimals dereferences it below. A format that fails
    // to compile only turns the labels off; the contours are still drawn.
    labels = zAxis && CheckLabelFormat(formatFlags, message, sizeof message, format, "zZ") >= 0 &&
             factory.Compile(format, "zZ") >= 0;
    if (labels && (formatFlags & LabelFormatAutomatic))
      ChooseDecimals(*zAxis, labelStyle, level, false);
  }

  // Colours by the colour mode.
  ContourStyle style;
  const bool fromBelow = depthDY < 0;
  switch (record->colorMode) {
  case 1:
    style.coded = true;
    BuildColorCoding(*this, style.coding, curve, Palette());
    // Set after the build, because BuildColorCoding adds no pen or brush bits and may write mode
    // itself.
    style.coding.mode = CodingBrush | CodingPen;
    break;
  case 2:
    style.brush = style.line = record->ownColor;
    break;
  default: {
    // Seen from below, the lower side's colours apply where they are set; -5 there falls back to
    // the upper side's brush and the curve's own line colour.
    style.brush = fromBelow && curve.lowerSide != kNoColour ? curve.lowerSide : curve.upperSide;
    const int32_t curveColour = PaletteColor(curve.color);
    style.line = !fromBelow                      ? curveColour
                 : curve.lowerLines != kNoColour ? curve.lowerLines
                                                 : curveColour;
    break;
  }
  }
  style.boundary = record->boundary;

  ContourTracer tracer(grid.x, grid.y, grid.z);
  const std::vector<ContourPass> order = ContourDrawOrder(*this, flags, *record, fractions);
  const ContourLabelRule &rule = ContourLabelDirection(record->labelDirection);
  int32_t cutOff = 0;

  // Draws the contours of level k on a plane at height z (fraction).
  auto drawLevel = [&](int32_t k, int plane, double z) {
    const bool inSpace = plane == 0;
    const bool areas = ContourPlaneHas(*record, plane, 1);
    // Only contours in space are closed along the grid outline to form fillable polygons. On a
    // projection plane the areas come from FillContourPlane, and the level contributes lines
    // alone.
    const bool closeAlong = inSpace && areas;
    if (TraceContourLevel(tracer, fractions[k], record->interpolation, interpolationDensity,
                          closeAlong, maxContourLines, error))
      ++cutOff;
    const int32_t levelColour = style.coded ? LevelColour(style, fractions[k]) : style.line;
    int32_t lineColour = levelColour;
    if (closeAlong) {
      // The level's area, outlined in the boundary colour (or its own when there is none).
      const int32_t fill = style.coded ? levelColour : style.brush;
      SetBrushColor(fill);
      // Without a boundary colour, a coded area is outlined in its fill colour, and an uncoded one
      // gets -5 as its pen.
      SetPenColor(style.boundary != kNoColour ? style.boundary : style.coded ? fill : kNoColour);
      DrawContourPolylines(*this, tracer.Polylines(), z, true, false);
      // The polygon's outline also runs along the grid edge. The line pass below strokes the
      // contour part again, or is skipped when the boundary is -5.
      lineColour = style.boundary;
    } else if (areas) {
      lineColour = style.boundary;
    }
    if (lineColour != kNoColour) {
      SetPenColor(lineColour);
      DrawContourPolylines(*this, tracer.Polylines(), z, false, true);
    }
    ContourPoint at;
    if (labels && ContourPlaneHas(*record, plane, 2) &&
        ContourLabelPoint(record->labelDirection, tracer.Polylines(), at)) {
      double px, py;
      ToPage(at.x, at.y, z, px, py);
      // The label's value and index both come from k, which matches because the label context was
      // filled in the order of levels.
      factory.SetFraction(0, fractions[k]);
      factory.index[0] = factory.index[1] = k;
      factory.Expand(SelectAlternative(format, k), false);
      TextStyle text;
      text.InitFromDiagram(*this);
      // The stored size is a percentage: 80 gives a factor of 0.8.
      text.size = record->labelSize / 100.0;
      text.align = rule.align == 0   ? TextAlignStart
                   : rule.align == 1 ? TextAlignCentre
                                     : TextAlignEnd;
      // The label takes the colour of the drawn line, but a level filled in space uses its level
      // or line colour rather than the boundary's. If no line is drawn, the level's colour is
      // used.
      if (record->labelAsContour)
        text.color = closeAlong                ? (style.coded ? levelColour : style.line)
                     : lineColour != kNoColour ? lineColour
                                               : levelColour;
      text.SetAngleDegrees(ContourLabelAngle(record->labelAngle, record->labelDirection));
      // The offset counts label heights: with a line height of 20, a size of 0.8 and an offset of
      // -1, the text moves by -16 in page y.
      text.SetAbsolute(px, py + rule.verticalOffset * lineHeight * text.size);
      PageRect box;
      if (DrawRichText(factory.text.c_str(), text, false, &box))
        dataLabelExtent.Union(box);
    }
    // The tracer is shared by all passes, so leftover polylines would be drawn again with the next
    // level.
    tracer.ClearPolylines();
  };

  for (const ContourPass &pass : order) {
    if (pass.plane == ContourInSpace) {
      drawLevel(pass.level, 0, pass.z);
      continue;
    }
    const int plane = ContourPlaneIndex(pass.plane);
    const bool areas = ContourPlaneHas(*record, plane, 1);
    // Lines without a colour leave nothing to stroke on a plane without areas, so tracing is
    // skipped, and the plane's labels with it.
    if (!areas && !style.coded && style.line == kNoColour)
      continue;
    if (areas) {
      const bool steps = ContourPlaneHas(*record, plane, 4);
      // These stay in force for the whole plane when colourOf is empty; under colour coding each
      // new sub-cell colour replaces them.
      SetBrushColor(style.brush);
      SetPenColor(style.brush);
      std::function<int32_t(double)> colourOf;
      if (style.coded)
        colourOf = [&](double v) { return style.coding.ColorAt(v); };
      // Passing the levels gives one flat colour between neighbouring levels; an empty list lets
      // the colour follow the value of each sub-cell.
      FillContourPlane(*this, grid.x, grid.y, grid.z, pass.z,
                       steps ? fractions : std::vector<double>{}, colourOf);
      // With neither boundary lines nor labels, tracing the levels would produce nothing visible.
      if (style.boundary == kNoColour && !ContourPlaneHas(*record, plane, 2))
        continue;
    }
    for (int32_t k = 0; k < levels.Count(); ++k)
      drawLevel(k, plane, pass.z);
  }
  if (window)
    window->Flush();
  return cutOff;
}
