// Painting one axis: its line (shortened, broken or ending in an arrow), grid lines across the
// data area, tick marks, labels and title, and the boxes hit testing uses. Page lengths along
// an axis are plain page units, as the layout gives them.

#include "diagram/axis/axis.h"

#include "base/text/text_routines.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "diagram/labels/tick_labels.h"
#include "diagram/richtext/rich_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kHalfPi = 1.570796326794;

// The box of a point grown by (mx, my).
AxisBox PointBox(double x, double y, double mx, double my) {
  return {x - mx, y + my, x + mx, y - my};
}

void Include(AxisBox &b, double x, double y) {
  b.left = std::min(b.left, x);
  b.right = std::max(b.right, x);
  b.bottom = std::min(b.bottom, y);
  b.top = std::max(b.top, y);
}

void Include(AxisBox &b, const PageRect &r) {
  // An empty rectangle is left out so that its corners do not stretch the box.
  if (r.Width() <= 0 && r.Height() <= 0)
    return;
  Include(b, r.x0, r.y0);
  Include(b, r.x1, r.y1);
}

// Restores a value when the scope ends.
struct KeepLength {
  double &ref;
  double saved;
  ~KeepLength() { ref = saved; }
};

} // namespace

// Drawing code below works along curCos and curSin, so whoever turns the direction for a side job
// has to turn it back before computing further points on the axis.
void Axis::SetDirection(double angle) {
  curAngle = angle;
  curSin = std::sin(angle);
  curCos = std::cos(angle);
}

void Axis::Rotate(double &a, double &b) const {
  const double x = a * curCos - b * curSin, y = a * curSin + b * curCos;
  a = x, b = y;
}

void Axis::PlaceAlongDir0() {
  SetDirection(gridAngle[0]);
  originX = (diagram ? diagram->x : 0) + gridExtent[0] * pos0 * curCos;
  originY = (diagram ? diagram->y : 0) + gridExtent[0] * pos0 * curSin;
}

// Adds to the origin that PlaceAlongDir0 has set, so direction 0 has to be placed first, and a
// second call without it would add the offset twice. Both leave the current direction at the grid
// angle, not at the line's.
void Axis::PlaceAlongDir1() {
  SetDirection(gridAngle[1]);
  originX += gridExtent[1] * pos1 * curCos;
  originY += gridExtent[1] * pos1 * curSin;
}

void Axis::UpdateSide() {
  // Which position decides: pos0 in 2-D; in 3-D pos1, except for the Z axis and the X axis of
  // top views, whose neighbour lies in direction 0.
  const bool first =
      diagramType == 2 || (diagramType == 3 && Kind() == 2) || (diagramType == 4 && Kind() == 0);
  // Exactly 0.5 counts as the low side; TickLength breaks the tie the same way, so ticks and
  // labels agree.
  side = (first ? pos0 : pos1) > 0.5 ? 1 : -1;
}

void Axis::SetGridDirection(const Axis *other, int32_t dir) {
  dir = dir ? 1 : 0;
  if (other) {
    gridExtent[dir] = other->length;
    gridAngle[dir] = other->lineAngle;
  } else {
    gridExtent[dir] = 0.5;
    // Without a neighbour a horizontal axis (angle 0) gets a vertical grid direction, and a
    // vertical axis a horizontal one.
    gridAngle[dir] = kHalfPi - lineAngle;
  }
  if (dir == 0) {
    PlaceAlongDir0();
  } else {
    PlaceAlongDir1();
    if (diagramType == 4 && Kind() == 0) {
      side = pos0 > 0.5 ? 1 : -1;
      return;
    }
  }
  // A call for direction 0 takes side from pos0 even where pos1 decides in the end; the call for
  // direction 1 then replaces it.
  const bool first = diagramType == 2 || dir == 0 || (diagramType == 3 && Kind() == 2) ||
                     (diagramType == 4 && Kind() == 0);
  side = (first ? pos0 : pos1) > 0.5 ? 1 : -1;
}

// The result is signed: negative when the axis stands at or below the middle, so that a positive
// outside share points away from the data area on either side.
double Axis::TickLength(int32_t dir) const {
  if (!diagram)
    return 0;
  const double text = Kind() == 0 ? diagram->lineHeight : diagram->charWidth;
  double v = text * diagram->tickSize;
  const double pos = (dir == 0 || (diagramType == 4 && Kind() == 0)) ? pos0 : pos1;
  if (pos <= 0.5)
    v = -v;
  const double t = std::tan(gridAngle[dir ? 1 : 0]);
  const double q = diagram->aspect > 0 ? diagram->aspect : 1;
  // Corrects the length for the aspect q by direction: the factor is 1 for t = 0 and tends to q as
  // t grows. With q = 2 and t = 1 it is sqrt(8 / 5), about 1.26. Where the formula is not finite,
  // the limit q is used.
  const double f = std::sqrt((t * t + 1) * q * q / (q * q + t * t));
  return std::isfinite(f) ? v * f : v * q;
}

bool Axis::IsAtBack() const {
  if (!diagram || diagramType != 3)
    return false;
  const int k = Kind();
  const double va = diagram->depthDX, vb = diagram->depthDY;
  if (k == 0)
    return pos0 > 0 && (vb >= 0 ? pos1 < 1 : pos1 > 0);
  if (k == 2)
    return pos1 > 0 && (va >= 0 ? pos0 < 1 : pos0 > 0);
  // For the Y axis the answer depends on the current direction, not on the depth offsets, so
  // SetDirection has to come first: BackEdge sets dirAngle, Paint sets lineAngle.
  if (curCos >= 0 ? pos1 >= 1 : pos1 <= 0)
    return false;
  return curSin >= 0 ? pos0 < 1 : pos0 > 0;
}

bool Axis::IsGridInFront(int32_t dir) const {
  if (!diagram || diagramType != 3)
    return false;
  const int k = Kind();
  // The kind of the axis that belongs to direction dir: for X, directions 0 and 1 give 1 and 2;
  // for Y, 2 and 0; for Z, 0 and 1.
  const int n = (k + dir + 1) % 3;
  const double va = diagram->depthDX, vb = diagram->depthDY;
  if (k == 0)
    return n == 2 ? pos0 <= 0 : (vb >= 0 ? pos1 >= 1 : pos1 <= 0);
  if (k == 2)
    return n == 0 ? pos1 <= 0 : (va >= 0 ? pos0 >= 1 : pos0 <= 0);
  if (n == 2)
    return curCos >= 0 ? pos1 >= 1 : pos1 <= 0;
  return curSin >= 0 ? pos0 >= 1 : pos0 <= 0;
}

int32_t Axis::BackEdge() {
  SetDirection(dirAngle);
  return IsAtBack() ? 1 : 0;
}

// The size of segment is the length of one piece as a fraction of len, and a negative sign asks
// for dots. A segment of 0 draws nothing. The line runs along the current direction.
void Axis::DrawDashedLine(double x, double y, double len, double segment) {
  Diagram *d = diagram;
  const double s = std::abs(segment);
  if (!d || !(s > 0) || !std::isfinite(len) || len <= 0)
    return;
  const double n = 1 / s;
  if (n > 100000) // finer than any output: a solid line
    return DrawDashedLine(x, y, len, 1);
  const double piece = s * len;
  const bool dots = segment < 0;
  auto at = [&](double t, double &px, double &py) { px = x + t * curCos, py = y + t * curSin; };
  // The first piece is sized so that the pattern comes out symmetric. For n = 5 it is practically
  // whole and dash and gap alternate, ending in a full dash; for n = 4 it is about half, and the
  // line starts and ends with half a dash.
  double f = std::fmod(n + 0.999999, 2) / 2, t = 0;
  bool on = true;
  double px, py;
  for (double left = n; left > 1e-5;) {
    const double step = std::min(f, left);
    const double t1 = t + step * piece;
    // Dots ignore the on/off state: a stroke 0.002 long is set at the end of every step, so a
    // segment of -0.01 gives about a hundred.
    if (dots) {
      at(t1, px, py);
      d->MoveTo(px, py);
      d->LineTo(px + 0.002 * curCos, py + 0.002 * curSin);
    } else if (on) {
      at(t, px, py);
      d->MoveTo(px, py);
      at(t1, px, py);
      d->LineTo(px, py);
    }
    t = t1, left -= step, on = !on, f = 1;
  }
}

void Axis::DrawBreakMark(double x, double y) {
  Diagram *d = diagram;
  if (!d)
    return;
  const double stroke = 2 * d->lineHeight * d->tickSize;
  const double a = (diagramType == 3 && Kind() == 1) ? dirAngle - std::numbers::pi / 4
                                                     : curAngle + std::numbers::pi / 4;
  const double gap = (reversed ? -0.4 : 0.4) * stroke;
  const double sx = stroke * std::cos(a) / 2, sy = stroke * std::sin(a) / 2;
  for (double along : {-gap / 2, gap / 2}) {
    const double cx = x + along * curCos, cy = y + along * curSin;
    d->MoveTo(cx - sx, cy - sy);
    d->LineBy(2 * sx, 2 * sy);
  }
  // Leaves the pen at the break, because Paint continues the axis line from here with a plain
  // LineTo.
  d->MoveTo(x, y);
}

bool Axis::DrawTicks(const TickList &list, int32_t dir) {
  Diagram *d = diagram;
  if (!d || !MarkEnabled(1, dir))
    return false;
  const double v = TickLength(dir);
  const double u = tickOutside;
  bool outsideOnly = false;
  // The part of a tick inside the data area would be longer than the area itself, so just the
  // outside part is drawn; without one there is nothing to draw.
  if ((1 - u) * std::abs(v) > gridExtent[dir]) {
    if (u <= 0)
      return false;
    outsideOnly = true;
  }
  const double gc = std::cos(gridAngle[dir]), gs = std::sin(gridAngle[dir]);
  d->SelectFramePen();
  for (int32_t i = 0; i < list.Count(); ++i) {
    const double f = ToFraction(list[i].value);
    // Values beyond an end are dropped, with 1e-5 of play for rounding, unless the line carries
    // the mark for that end. DrawGrid and DrawLabels use the same test, which keeps ticks, grid
    // lines and labels together.
    if ((f < -1e-5 && !(lineFlags & AxisStartMark)) ||
        (f > 1.00001 && !(lineFlags & AxisEndMark)) || !std::isfinite(f))
      continue;
    // k is the whole tick and j its outer end; the stroke runs from j to j - k. With u = 0.25 a
    // labelled tick reaches from 0.25 v outside to 0.75 v inside.
    double k = v, j = u * v;
    if (!(list[i].flags & TickLabelled)) {
      k = v * d->minorTickSize / 100;
      // l counts whole tick lengths by which ticks are moved outwards; it is 0 for u from 0 up to
      // 1.5, and then j is u * k. For u = 2 and minorTickSize 50, l is 1 and j is 1.5 v, so the
      // short tick runs from 1.5 v to v and starts at the same distance as a long one.
      double l = std::floor(u - 0.5);
      if (l < 0)
        l += 1;
      j = l * v + (u - l) * k;
    }
    if (outsideOnly)
      k = j;
    const double px = originX + f * length * curCos, py = originY + f * length * curSin;
    d->MoveTo(px + j * gc, py + j * gs);
    d->LineTo(px + (j - k) * gc, py + (j - k) * gs);
  }
  return true;
}

void Axis::DrawGrid(const TickList &list, int32_t dir) {
  Diagram *d = diagram;
  if (!d)
    return;
  const bool skipMinor = MarkEnabled(4, dir);
  const double segment = dir ? grid1 : grid0;
  // Grid lines span the whole area even if the axis stands inside it: with pos 0.25 and an extent
  // of 10 they start 2.5 behind the axis.
  const double back = gridExtent[dir] * (dir ? pos1 : pos0);
  d->SelectGridPen();
  const double lineAngleSaved = curAngle;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (skipMinor && (list[i].flags & TickMinor))
      continue;
    const double f = ToFraction(list[i].value);
    if ((f < -1e-5 && !(lineFlags & AxisStartMark)) ||
        (f > 1.00001 && !(lineFlags & AxisEndMark)) || !std::isfinite(f))
      continue;
    const double px = originX + f * length * curCos, py = originY + f * length * curSin;
    // DrawDashedLine follows the current direction, so it is turned to the grid for the stroke and
    // back again before the next tick's position is computed.
    SetDirection(gridAngle[dir]);
    DrawDashedLine(px - back * curCos, py - back * curSin, gridExtent[dir], segment);
    SetDirection(lineAngleSaved);
  }
}

// Returns how far labels and outer ticks reach from the axis, the larger of both directions; Paint
// adds it to the title's distance. Ticks found beyond the ends lose their label in context, which
// Paint reads again when it centres the title.
double Axis::DrawLabels(LabelContext &context) {
  Diagram *d = diagram;
  if (!d)
    return 0;
  const std::string multiply =
      d->MultiplyChar() == static_cast<char>(0xB7) ? "\xC2\xB7" : "\xC3\x97";
  LabelStyle style;
  style.decimalChar = d->DecimalChar();
  style.multiplyChar = multiply.c_str();
  LabelContext limits;
  limits.PushLimits(*this);
  limits.decimals = context.decimals;
  limits.dropLeadingZero = context.dropLeadingZero;
  limits.plainDigits = context.plainDigits;
  LabelFactory factory(&limits, 1, style);
  TextStyle text;
  text.InitFromDiagram(*d);

  const bool free = freeFormatOn && freeFormat[0];
  double extra = 0;
  bool exponent = type == AXIS_LOG_EXP;
  if (free) {
    if (factory.Compile(freeFormat, nullptr) < 0)
      return 0;
    extra = d->lineHeight * d->lineSpacing * LabelFormatLineBreaks(freeFormat);
    exponent = LabelFormatHasPowerForm(freeFormat);
  }
  const bool vertical = Kind() != 0;
  const double h = d->lineHeight;
  double result = 0;
  for (int32_t dir = 0; dir < 2; ++dir) {
    if (!DirectionMask(dir))
      continue;
    const bool labels = MarkEnabled(16, dir);
    double ox = 0, oy = 0, reach = 0; // reach: the extent of X-axis labels
    if (vertical) {
      text.align = side <= 0 ? 6 : 4;
      double start = side <= 0 ? 0 : 0.15;
      if (labels)
        start += labelGap;
      ox = start * side * d->charWidth;
      oy = (exponent ? -0.35 : -0.3) * h + extra / 2;
    } else {
      text.align = TextAlignCentre;
      const double l = labelGap + 0.675 + (exponent ? 0.75 * d->supShift : 0);
      oy = side < 0 ? -l * h : labelGap * h + extra;
      reach = l * h + extra;
    }
    double tx = 0, ty = 0;
    // Ticks that stick out push the labels away by their outer part, sideways for Y and Z axes and
    // up or down for X.
    if (tickOutside > 0 && MarkEnabled(1, dir)) {
      const double out = std::abs(TickLength(dir)) * tickOutside;
      tx = out * std::cos(gridAngle[dir]) * (side < 0 ? -1 : 1);
      ty = out * std::sin(gridAngle[dir]) * (side < 0 ? -1 : 1);
      if (vertical)
        ox += tx;
      else
        oy += ty;
    }
    double widest = 0;
    if (labels) {
      bool power = false;
      int32_t k = 0;
      char label[kLabelTextRoom];
      for (int32_t i = context.NextTick(-1, true); i >= 0; i = context.NextTick(i, true)) {
        double value = context[i].value;
        const double f = ToFraction(value);
        if ((f < -1e-5 && !(lineFlags & AxisStartMark)) ||
            (f > 1.00001 && !(lineFlags & AxisEndMark)) || !std::isfinite(f)) {
          // The title centres on the labels actually drawn.
          context.Unlabel(i);
          continue;
        }
        const char *shown = label;
        if (free) {
          // k counts the labels let through so far, so a tick dropped above does not use up an
          // alternative of the format.
          factory.index[0] = k;
          limits.value = IsLog() ? value : ToDisplay(value);
          factory.Expand(SelectAlternative(freeFormat, k), false);
          shown = factory.text.c_str();
        } else {
          const double x = IsLog() ? value : ToDisplay(value);
          // Once LabelText has returned 2, the remaining labels of this direction are forced into
          // power form; those already drawn stay as they are.
          if (LabelText(*this, style, label, sizeof label, x, context,
                        power ? LabelForcePower : 0) == 2)
            power = true;
        }
        ++k;
        const double along = f * length;
        text.SetAbsolute(originX + along * curCos + ox, originY + along * curSin + oy);
        PageRect box;
        if (d->DrawRichText(shown, text, false, &box)) {
          Include(markBox, box);
          widest = std::max(widest, box.Width());
        }
      }
    }
    // Y and Z axes need the measured width of the widest label, while for X the height follows
    // from line heights and needs no measuring.
    const double extent =
        vertical ? (labels ? widest + std::abs(ox) : std::abs(tx)) : reach + std::abs(ty);
    result = std::max(result, extent);
  }
  return result;
}

bool Axis::Paint(int32_t pass, bool measureOnly) {
  Diagram *d = diagram;
  if (!d)
    return false;
  if (length > 0 && length <= 1e-8) {
    markBox = titleBox = AxisBox();
    return false;
  }
  if (!std::isfinite(length) || !std::isfinite(min) || !std::isfinite(max))
    return false;
  SetDirection(lineAngle);
  bool lineOn = true;
  // Types 2 and 4 paint in a single pass, type 2 when pass is not positive and type 4 when it is
  // not negative. For others a negative pass draws the line if it lies at the back, a positive one
  // if it does not, and pass 0 draws it in either case.
  if (diagramType == 2) {
    if (pass > 0)
      return false;
    pass = 0;
  } else if (diagramType == 4) {
    if (pass < 0)
      return false;
    pass = 0;
  } else if (pass < 0) {
    lineOn = IsAtBack();
  } else if (pass > 0) {
    lineOn = !IsAtBack();
  }
  if (type < AXIS_LINEAR && (lineFlags & AxisNoLine)) {
    markBox = titleBox = AxisBox();
    return false;
  }

  const double m0 = std::min(0.02, d->GetMetric(6) / 2000.0);
  const double m1 = std::min(0.02, d->GetMetric(7) / 2000.0);
  if (!measureOnly) {
    markBox = PointBox(originX, originY, m0, m1);
    titleBox = AxisBox();
  }
  // A negative length switches off the line, its ticks and labels, but its size still places the
  // grid lines. The sign is dropped for the work below and comes back on every return.
  KeepLength keep{length, length};
  const bool lineWanted = length > 0;
  length = std::abs(length);

  double o = 0;
  bool drawn = false, arrow = false;
  if (lineWanted && lineOn) {
    const double s = min + ((lineFlags & AxisStartMark) ? tickStart : 0);
    const double e = max - ((lineFlags & AxisEndMark) ? endGap : 0);
    const bool breakMark = (lineFlags & AxisBreakMark) && endGap > 0 && max - s - endGap >= 0;
    const double span = e - s;
    if (!std::isfinite(span))
      return false;
    if (span > 0) {
      // Outlives this block: the title is placed from o, the offset of the line's start, unless
      // centring on the labels replaces it.
      o = ToLength(s);
      const double l = length / SignedSpan() * span;
      const double ax = originX + o * curCos, ay = originY + o * curSin;
      const double bx = ax + l * curCos, by = ay + l * curSin;
      if (lineFlags & AxisNoLine) {
        d->MoveTo(bx, by);
      } else {
        d->SelectFramePen();
        d->MoveTo(ax, ay);
        // The line stops at max - endGap for the break mark and goes on to its end only if there
        // is no end mark.
        if (breakMark) {
          const double at = ToLength(max - endGap);
          const double cx = originX + at * curCos, cy = originY + at * curSin;
          d->LineTo(cx, cy);
          DrawBreakMark(cx, cy);
          if (!(lineFlags & AxisEndMark))
            d->LineTo(bx, by);
        } else {
          d->LineTo(bx, by);
        }
        arrow = !(lineFlags & AxisEndMark) && d->axisArrowSize != 0 && type >= AXIS_LINEAR;
        if (arrow) {
          d->SetPenColor(d->frameColour != -5 ? d->frameColour : d->ResolveColor(-5));
          if (d->axisArrowFilled)
            d->BrushFromPen();
          d->DrawArrowHead(ax, ay, bx - ax, by - ay, d->axisArrowSize, d->axisArrowFilled ? 1 : 0);
          d->SelectFramePen();
        }
      }
      if (!measureOnly) {
        markBox = PointBox(ax, ay, m0, m1);
        Include(markBox, bx - m0, by - m1);
        Include(markBox, bx + m0, by + m1);
      }
    }
    drawn = true;
  }

  LabelContext list;
  const bool ticks = type >= AXIS_LINEAR && type <= AXIS_LOG_PLAIN && !measureOnly && length > 0;
  if (ticks) {
    // Needed even when the line belongs to the other pass, since the grid may still be due in this
    // one.
    BuildTicks(list, arrow); // the arrow takes the place of a tick at the end
    for (int32_t dir = 0; dir < 2; ++dir) {
      const double g = dir ? grid1 : grid0;
      if (!DirectionMask(dir) || !(gridExtent[dir] > 1e-8) || !(std::abs(g) > 0.001))
        continue;
      // Pass 0 draws every grid; otherwise the grids behind go to the negative pass and those in
      // front to the positive one, so neither is drawn twice.
      if (pass == 0 || (pass < 0 && !IsGridInFront(dir)) || (pass > 0 && IsGridInFront(dir)))
        DrawGrid(list, dir);
    }
  }
  if (!lineOn)
    return false;
  if (measureOnly)
    return drawn;

  double u = 0;
  if (drawn && ticks) {
    DrawTicks(list, 0);
    DrawTicks(list, 1);
    if (LabelsShown()) {
      LabelStyle style;
      style.decimalChar = d->DecimalChar();
      ChooseDecimals(*this, style, list, true);
      u = DrawLabels(list);
    }
  }

  if (!IsCommentOnly(title)) {
    TextStyle text;
    text.InitFromDiagram(*d);
    text.color = d->titleColour;
    int32_t align = 6;
    double q = drawn ? length : 0;
    const double span = SignedSpan();
    if (d->axisTitlesCentred) {
      align = 5;
      int32_t first = -1, last = -1, labelled = 0;
      if (LabelsShown() && ticks)
        for (int32_t i = list.NextTick(-1, true); i >= 0; i = list.NextTick(i, true))
          first = first < 0 ? i : first, last = i, ++labelled;
      const double U = labelled >= 2 ? std::abs(list[first].value - min) : 0;
      const double tail = labelled >= 2 ? std::abs(max - list[last].value) : 0;
      // If more than a quarter of the axis is unlabelled at either end, the title centres on the
      // labelled stretch. With min 0, max 100 and labels from 40 to 100, q is 0.6 and o 0.4 of the
      // length; after halving q the title sits at 0.7, the place of value 70.
      if (labelled >= 2 && span != 0 && (U > std::abs(span) / 4 || tail > std::abs(span) / 4)) {
        q = (1 - (U + tail) / std::abs(span)) * length;
        o = length * U / std::abs(span);
      }
      q /= 2;
    }
    double dx = 0, dy = 0;
    const double h = d->lineHeight;
    if (Kind() != 0) {
      double w = dirAngle;
      // A title that would run leftwards is turned by half a turn to stay readable, and its
      // alignment is swapped to match. The small tolerance keeps a vertical title, whose cosine is
      // off zero by rounding, from being turned.
      if (std::cos(w) < -1e-10) {
        w += std::numbers::pi;
        if (align == 6)
          align = 4;
      }
      text.angle = w;
      dx = (d->charWidth * titleGap + u) * side;
      const double t =
          (std::tan(w) < 0) == (side < 1) ? 0.65 : d->TextBlockHeight(title) * d->lineSpacing;
      const double aspect = d->aspect > 0 ? d->aspect : 1;
      // The sideways shift grows with 1 / sin, so for a nearly horizontal axis the title moves by
      // one line height up or down instead.
      if (std::abs(std::sin(w)) > 0.1)
        dx += side * t * h / std::abs(std::sin(w)) / aspect;
      else
        dy += ((std::tan(w) < 0) == (side > 0)) ? h : -h;
    } else {
      dy = (h * titleGap + u) * side;
      if (side > 0)
        dy += d->TextBlockHeight(title) * h - 0.675 * h;
    }
    text.align = align;
    text.SetAbsolute(originX + (q + o) * curCos + dx, originY + (q + o) * curSin + dy);
    PageRect box;
    // If nothing is drawn, titleBox keeps the empty box set at the start of painting.
    if (d->DrawRichText(title, text, false, &box))
      titleBox = {box.x0, box.y1, box.x1, box.y0};
  }
  return drawn;
}
