// The legend of a diagram: which curves it lists, its measures and box, its painting and the
// entry at a text line.

#include "diagram/diagram.h"
#include "diagram/paint/dash_pen.h"
#include "diagram/paint/error_bar_channels.h"
#include "diagram/richtext/rich_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One line item of the legend. The text is borrowed from the curve, so a list must not outlive a
// change to it.
struct LegendEntry {
  int32_t curve;
  bool reference; // the colour-reference text
  const char *text;
};

// The legend's entries in the order drawn.
std::vector<LegendEntry> Entries(Diagram &d) {
  std::vector<LegendEntry> list;
  for (int32_t i = 0; i < d.curveCount; ++i) {
    // InLegend sets up the style of each curve it tests, so building the list overwrites lineOn
    // and symbolState.
    if (!d.InLegend(i))
      continue;
    const Curve *c = d.GetCurve(i);
    list.push_back({i, false, c->legend});
    if (c->IsColorCoded())
      list.push_back({i, true, c->text2});
  }
  if (d.legendFlags & LegendReversed) {
    // Reversed by curve; a curve's reference entry stays after its own.
    std::vector<LegendEntry> reversed;
    // Each pass takes the run of entries of one curve and copies it back in its original order.
    // Entries 0, 1 and 1's reference become 1, 1's reference, 0.
    for (auto it = list.rbegin(); it != list.rend();) {
      auto first = it;
      while (it != list.rend() && it->curve == first->curve)
        ++it;
      for (auto k = it; k != first;)
        reversed.push_back(*--k);
    }
    list.swap(reversed);
  }
  return list;
}

void DrawLegendText(Diagram &d, const char *text, double px, double py, int32_t colour,
                    double size) {
  TextStyle style;
  style.InitFromDiagram(d);
  style.SetAbsolute(px, py);
  style.color = colour;
  style.size = size;
  style.lineSpacing *= 0.95;
  d.DrawRichText(text, style, false, nullptr);
}

} // namespace

// A curve is listed when it would show something: a line, symbol, bars, contour, error bars or
// data labels. The tests read state that SetupCurveStyle has just written, so that call must stay
// ahead of them.
bool Diagram::InLegend(int32_t i) {
  const Curve *c = GetCurve(i);
  if (!c || c->color <= 0)
    return false;
  SetupCurveStyle(*c, false, nullptr);
  if (lineOn || symbolState.kind != 0 || c->barsDrawn)
    return true;
  const bool grid = c->IsGrid();
  if (type != Diag2D && c->contour && (c->contour->planes & 0x0421))
    return true;
  if (type != Diag2D && grid && c->lineMode3D == 3)
    return true;
  if (c->errorMode >= 0)
    for (const CurveChannel &ch : c->channels)
      if (ch.mode != ChannelOff)
        return true;
  const DataLabelSettings *labels = c->GetDataLabels();
  return labels && labels->interval >= 1;
}

// Has to run before LegendRect, which relies on legendLines and legendWidest. The line counts
// added here must match the steps PaintLegend takes, or the text would not fit its box.
void Diagram::MeasureLegend() {
  legendLines = 0;
  legendWidest = 0;
  if (!legendShown)
    return;
  const double size = legendTextSize / 100.0;
  for (const LegendEntry &e : Entries(*this)) {
    if (!e.text[0])
      continue;
    legendLines += TextBlockHeight(e.text) + 1;
    legendWidest = std::max(legendWidest, TextLineWidth(e.text, true, size));
  }
  // A title alone makes no legend: with no entry text legendLines stays 0 and LegendRect answers
  // false.
  if (legendLines > 0 && legendTitle[0]) {
    legendLines += TextBlockHeight(legendTitle) + 1.2;
    const double W = charWidth * (legendSymbolWidth ? legendSymbolWidth + 1.25 : 0.75) * size;
    // The title starts at the left margin, not after the sample column, so the column width W is
    // taken off again. LegendRect adds W and 0.75 characters, which leaves the title's width plus
    // a margin of 0.75 characters on both sides.
    legendWidest = std::max(legendWidest,
                            TextLineWidth(legendTitle, true, size) - W + 0.75 * charWidth * size);
  }
}

bool Diagram::LegendRect(PageRect &rect) const {
  rect.Clear();
  if (!legendShown || legendLines <= 0)
    return false;
  const double size = legendTextSize / 100.0;
  double ax = legendX, ay = legendY;
  // Unless the position is given in the page, it is a fraction of the data area: legendX 0.5 lies
  // at its middle.
  if (!(legendFlags & LegendInPage)) {
    ax = x + ax * width;
    ay = y + ay * effHeight;
  }
  // The width of the sample column, computed the same way in MeasureLegend and PaintLegendEntry;
  // change all three together. A legendSymbolWidth of 4 gives 5.25 characters, and 0 leaves just
  // the 0.75 margin.
  const double W = charWidth * (legendSymbolWidth ? legendSymbolWidth + 1.25 : 0.75) * size;
  const double w = W + 0.75 * charWidth * size + legendWidest;
  const double h = size * SpacedLineHeight() * (legendLines + 0.5);
  // The anchor is the box's top left corner by default; the flags make it the right edge or the
  // bottom edge instead.
  rect.x0 = legendFlags & LegendLeftwards ? ax - w : ax;
  rect.x1 = rect.x0 + w;
  rect.y0 = legendFlags & LegendUpwards ? ay : ay - h;
  rect.y1 = rect.y0 + h;
  return true;
}

void Diagram::PaintLegend() {
  PageRect box;
  if (!LegendRect(box))
    return;
  legendBox = box; // where the selection finds the legend
  if (!legendTransparent) {
    SetBrushColor(ResolveColor(legendBackground));
    FillPageRect(box);
  }
  if (legendFrame) {
    SelectFramePen();
    MoveTo(box.x0, box.y0);
    LineTo(box.x1, box.y0);
    LineTo(box.x1, box.y1);
    LineTo(box.x0, box.y1);
    LineTo(box.x0, box.y0);
  }
  const double size = legendTextSize / 100.0, c = charWidth * size;
  const double step = size * SpacedLineHeight();
  // The depth already used below the box's top, in spaced lines; PaintLegendEntry advances it for
  // each entry.
  double lines = 0;
  if (legendTitle[0]) {
    const double tx = legendFlags & LegendTitleCentred
                          ? (box.x0 + box.x1 - TextLineWidth(legendTitle, true, size)) / 2
                          : box.x0 + 0.75 * c;
    DrawLegendText(*this, legendTitle, tx, box.y1 - step * (lines + 1.1), labelColour, size);
    lines += TextBlockHeight(legendTitle) + 1.2;
  }
  for (const LegendEntry &e : Entries(*this)) {
    if (!e.text[0])
      continue;
    // Entries lists only curves that GetCurve found, so the pointer is not null here.
    Curve &curve = *GetCurve(e.curve);
    // The colour-reference entry shows the curve's samples in the colour at the scale's end.
    const int32_t colour = e.reference ? curve.scaleHigh : PaletteColor(curve.color);
    PaintLegendEntry(curve, colour, e.text, box, lines);
  }
}

void Diagram::PaintLegendEntry(Curve &curve, int32_t colour, const char *text, const PageRect &box,
                               double &lines) {
  const double size = legendTextSize / 100.0, c = charWidth * size;
  const double W = charWidth * (legendSymbolWidth ? legendSymbolWidth + 1.25 : 0.75) * size;
  const double step = size * SpacedLineHeight();
  // The first baseline lies 1.1 steps below the top. After a title that added 1.2 lines, the next
  // one lies 2.3 steps below.
  const double base = box.y1 - step * (lines + 1.1);
  const double sy = base + 0.3 * step, cx = box.x0 + W / 2;
  // The samples divide by width and zExtent. When they cannot be drawn, the text still is, and
  // lines still advances.
  if (window && width > 0 && zExtent > 0) {
    // The samples show the curve's pattern, bars, error bars and symbol at the curve's scale.
    DashPen pen = InitDashPen(*window);
    // Repeated for each entry, since lineOn and symbolState still describe the last curve that was
    // set up.
    SetupCurveStyle(curve, false, &pen);
    SetPenColor(colour);
    SetBrushColor(colour);
    SetLineWidth(curve.lineWidth);
    if (legendSymbolWidth && lineOn) {
      // The dash pen takes fractions of the data area, so the page position is converted back.
      pen.MoveTo((box.x0 + 0.9 * c - x) / width, (sy - y) / zExtent);
      pen.DashTo((box.x0 + W - c - x) / width, (sy - y) / zExtent);
    }
    if (curve.barsDrawn) {
      // The bar is at least as wide as the column less two characters: with W 5.25 and a curve bar
      // worth 1 character, it extends 1.625 to each side of cx.
      const double half = std::max(curve.barWidth * width / 2, W - 2 * c) / 2;
      FillPageRect({cx - half, base, cx + half, base + 0.8 * lineHeight * size});
    }
    ErrorBarChannels errors;
    // No data is wanted, since a sample needs only the directions in use and the stroke lengths.
    if (curve.errorMode >= 0 &&
        errors.Prepare(*this, curve, LogAxisBits(&curve), false, curve.Arrays())) {
      const double along = std::max((W - 2 * c) / 2, c), up = 0.6 * step;
      if (curve.errorMode > 0) {
        DrawArrowHead(box.x0 + 0.9 * c, sy, W - 1.9 * c, 0, errorBarSize, 3);
      } else {
        // Covers the X and Y directions; Z error bars have no sample.
        for (int32_t dir = 0; dir < 4; ++dir) {
          if (!(errors.bits & (1u << dir)))
            continue;
          const double sign = dir & 1 ? 1 : -1;
          const double dx = dir < 2 ? sign * along : 0, dy = dir < 2 ? 0 : sign * up;
          MoveTo(cx, sy);
          LineBy(dx, dy);
          if (errorBarSize != 0) {
            // End strokes across the bar, as the curve draws them.
            const double sx = dir < 2 ? 0 : errors.halfLength;
            const double sv = dir < 2 ? errors.halfLengthScaled : 0;
            // LineBy has left the pen at the bar's end. Moving half a stroke to one side and
            // drawing twice that back centres the stroke there.
            MoveBy(sx, sv);
            LineBy(-2 * sx, -2 * sv);
          }
        }
      }
    }
    if (symbolState.kind != 0) {
      // Caps the sample at size 200: a curve size of 400 halves both radii. The change lasts until
      // the next SetupCurveStyle.
      if (curve.symbolSize > 200) {
        symbolState.rx *= 200.0 / curve.symbolSize;
        symbolState.ry *= 200.0 / curve.symbolSize;
        SetLineWidth(200);
      }
      SetPenColor(colour);
      SetBrushColor(colour);
      DrawCurveSymbol(cx, sy);
    }
  }
  // Puts the frame's pen width back after the curve's own width.
  SetLineWidth(framePenWidth);
  DrawLegendText(*this, text, box.x0 + W, base, legendCurveColours ? colour : labelColour, size);
  lines += TextBlockHeight(text) + 1;
}

// Answers the curve's number counted from 1, negative for its colour-reference entry, and 0 for
// the title or an empty legend. The curve with index 2 gives 3 or -3.
int32_t Diagram::LegendEntryAt(double line) {
  const std::vector<LegendEntry> list = Entries(*this);
  if (list.empty())
    return 0;
  double at = 0;
  if (legendTitle[0]) {
    at += TextBlockHeight(legendTitle) + 2;
    if (line < at)
      return 0;
  }
  for (const LegendEntry &e : list) {
    at += TextBlockHeight(e.text) + 1;
    if (line < at)
      return e.reference ? -(e.curve + 1) : e.curve + 1;
  }
  // A line below the last entry still answers that entry.
  const LegendEntry &last = list.back();
  return last.reference ? -(last.curve + 1) : last.curve + 1;
}

// A negative line asks for the whole legend, title first, joined by line breaks; otherwise the
// text of the entry at that line is given, or the title when there is none.
void Diagram::LegendText(double line, std::string &out) {
  out.clear();
  if (line >= 0) {
    const int32_t entry = LegendEntryAt(line);
    // Undoes the sign and the count from 1, so both 3 and -3 lead to index 2.
    const Curve *c = entry ? GetCurve(std::abs(entry) - 1) : nullptr;
    out = c ? (entry > 0 ? c->legend : c->text2) : legendTitle;
    return;
  }
  auto append = [&](const char *text) {
    if (!text[0])
      return;
    if (!out.empty())
      out += "\r\n";
    out += text;
  };
  append(legendTitle);
  for (const LegendEntry &e : Entries(*this))
    append(e.text);
}
