// The colour reference bar of a colour-coded curve: a column of cells in the colours of the
// coding beside the data area, optionally framed, with an axis that labels it like the
// ordinate.

#include "base/array/arry.h"
#include "diagram/array_values.h"
#include "diagram/axis/axis.h"
#include "diagram/coding/color_coding.h"
#include "diagram/coding/curve_coding.h"
#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kHalfPi = 1.570796326794;
constexpr double kWidthUnit = 3e-4; // page units per unit of the bar width
constexpr int16_t kSourcePointIndex = 6;
const char kNoReferenceAxis[] = "Bezugsachse fehlt";

// Smallest and largest value of a, NaN left out; false when there is none.
bool ValueRange(const Arry *a, double &lo, double &hi) {
  if (!a)
    return false;
  DoubleValues v(*a);
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (uint32_t i = 0; i < v.Count(); ++i)
    if (!std::isnan(v[i])) {
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
  return lo <= hi;
}

// A linear axis over [lo, hi] with a step of its own.
void MakeLinear(Axis &a, double lo, double hi) {
  a.type = AXIS_LINEAR;
  a.reversed = 0;
  a.factor = 1;
  a.offset = 0;
  if (!(hi > lo))
    hi = lo + 1;
  a.SetRange(lo, hi, 0);
}

void IncludeBox(PageRect &r, const AxisBox &b) {
  if (b.left == b.right && b.top == b.bottom)
    return;
  r.Include(b.left, b.top);
  r.Include(b.right, b.bottom);
}

} // namespace

PageRect Diagram::ColorReferenceRect(const Curve &curve) const {
  const double h = effHeight > 0 ? effHeight : height;
  PageRect r;
  r.x0 = curve.refX * width + x;
  r.y0 = curve.refY * h + y;
  if (type == Diag3D) {
    r.x0 += curve.refDepth * depthDX;
    r.y0 += curve.refDepth * depthDY;
  }
  r.x1 = r.x0 + std::abs(curve.refWidth) * kWidthUnit;
  r.y1 = r.y0 + curve.refHeight / 100.0 * h;
  return r;
}

bool Diagram::LayoutColorReference(Curve &curve) {
  if (!curve.IsColorCoded())
    return false;
  if (!curve.refLabelled)
    return true;
  const int vertical = type == Diag2D ? 1 : 2;
  Axis *colourAxis = ReferenceAxis(vertical, &curve);
  if (!colourAxis) {
    error.Set(DrawErrCodeNoRefAxis, DrawErrProblem, CtxDrawCurve, CurveIndex(&curve),
              kNoReferenceAxis);
    return true;
  }
  Axis ref = *colourAxis;
  if (curve.colorSource == kSourcePointIndex) {
    const Arry *xs = curve.Arrays() ? curve.Arrays()[0] : nullptr;
    const double n = xs ? static_cast<double>(xs->Count()) : 0;
    MakeLinear(ref, 0, std::max(0.0, n - 1));
  } else if (type == Diag2D && curve.kind == 3 && !curve.IsGrid()) {
    // Point data with a third coordinate are coloured by their Y values.
    double lo = 0, hi = 1;
    ValueRange(curve.Arrays() ? curve.Arrays()[1] : nullptr, lo, hi);
    MakeLinear(ref, lo, hi);
    int group = 0;
    while (group < 15 && !((curve.groupMask >> group) & 1))
      ++group;
    const Axis *y = GetAxis(1, group);
    std::memcpy(ref.title, y ? y->title : "", y ? sizeof ref.title : 1);
  }
  // Hidden or undivided colour axes still label the bar.
  if (ref.type < AXIS_LINEAR) {
    ref.type = AXIS_LINEAR;
    ref.lineFlags = static_cast<uint16_t>(ref.lineFlags & ~AxisNoLine);
  }
  ref.grid0 = ref.grid1 = 0; // no grid lines across the data area from the bar
  ref.link = 0;
  const PageRect bar = ColorReferenceRect(curve);
  const bool right = curve.refX >= 0.5;
  // Laid out like the vertical axis of a 2-D diagram: ticks and labels point away from the
  // data area on the side the bar stands.
  ref.SetLayout(static_cast<uint32_t>(Diag2D) * 4096u + 1u, bar.Height(), kHalfPi, kHalfPi);
  ref.pos0 = curve.refX + (right ? std::abs(curve.refWidth) * kWidthUnit / width : 0);
  ref.pos1 = type == Diag3D ? curve.refDepth : 0;
  const double h = effHeight > 0 ? effHeight : height;
  ref.Place3D(curve.refY * h);
  ref.Paint(0, false);
  if (measuringOnly) {
    IncludeBox(dataArea, ref.markBox);
    IncludeBox(dataArea, ref.titleBox);
  }
  // A colour axis that shows nothing of its own is selected at the bar.
  if (type == DiagTopView || colourAxis->type < AXIS_LINEAR) {
    colourAxis->originX = ref.originX;
    colourAxis->originY = ref.originY;
    colourAxis->markBox = ref.markBox;
    colourAxis->titleBox = ref.titleBox;
  }
  return true;
}

void Diagram::PaintColorReference(Curve &curve) {
  if (!LayoutColorReference(curve))
    return;
  const PageRect bar = ColorReferenceRect(curve);
  const int32_t n = std::abs(static_cast<int32_t>(curve.refFields));
  if (n > 0) {
    ColorCoding coding(CodingBrush);
    BuildColorCoding(*this, coding, curve, Palette());
    if (coding.mode) {
      const double cell = bar.Height() / n;
      for (int32_t i = 0; i < n; ++i) {
        SetBrushColor(coding.ColorAt((i + 0.5) / n));
        FillPageRect({bar.x0, bar.y0 + i * cell, bar.x1, bar.y0 + (i + 1) * cell});
      }
    }
  }
  if (curve.refFields < 0) {
    SelectFramePen();
    MoveTo(bar.x0, bar.y0);
    LineTo(bar.x1, bar.y0);
    LineTo(bar.x1, bar.y1);
    LineTo(bar.x0, bar.y1);
    LineTo(bar.x0, bar.y0);
  }
}
