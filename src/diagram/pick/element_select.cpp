// Element selection of a diagram: which element lies under a page point, the names and boxes
// the plot windows show for it, and the model changes behind deleting, moving and resizing it.
// Boxes are those recorded by the last paint.

#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The corners are sorted first because an AxisBox may hold them in either order; the edges count
// as inside.
bool InBox(const AxisBox &b, double px, double py) {
  return px >= std::min(b.left, b.right) && px <= std::max(b.left, b.right) &&
         py >= std::min(b.top, b.bottom) && py <= std::max(b.top, b.bottom);
}

PageRect FromAxisBox(const AxisBox &b) {
  return {std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
          std::max(b.top, b.bottom)};
}

// HitTest and ElementBox use this to tell a box that was really laid out from an empty one, so a
// rectangle with no area cannot be hit.
bool Positive(const PageRect &r) { return r.Width() > 0 && r.Height() > 0; }

// A negative polyColor falls back on the curve's own colour. With color 3, polyColor -1 counts as
// shown, while polyColor 0 hides the polynomial although the curve itself is drawn.
bool OverlayShown(const Curve &c) {
  return c.polyMode == 1 && (c.polyColor < 0 ? c.color : c.polyColor) > 0;
}

bool ColorRefShown(const Curve &c) { return c.refWidth > 0; }

// The number is only checked for range; apart from that the curve's colour decides, so all texts
// of one curve share the answer. HitTest relies on this when it asks for text 0 alone.
bool TextShown(const Curve &c, uint32_t t) { return t < Curve::kTexts && c.color > 0; }

// The kind of an axis as the handles see it: 0 the X axis, 1 the vertical axis, 2 the depth axis.
int AxisRole(const Diagram &d, uint32_t id) {
  // Ids are group * 3 + kind, as AxisIds builds them: id 7 is kind 1 of group 2.
  const uint32_t k = id % 3;
  if (k == 0)
    return 0;
  // In 3D, kind 1 is the depth axis and kind 2 the vertical one; in the other diagram types both
  // kinds act as vertical axes.
  if (d.type == Diag3D)
    return k == 1 ? 2 : 1;
  return 1;
}

// An axis that the painter draws: divided, or an undivided one with its line.
bool AxisDrawn(const Axis &a) { return a.type >= AXIS_LINEAR || !(a.lineFlags & AxisNoLine); }

// Axis ids of the diagram in walking order.
std::vector<uint32_t> AxisIds(const Diagram &d) {
  // Ids whose axis does not exist are left out, which is why HitTest may dereference the axes of
  // this list without a null check.
  std::vector<uint32_t> ids;
  for (int g = 0; g < d.groups.count; ++g)
    for (int k = 0; k < 3; ++k)
      if (d.GetAxis(k, g))
        ids.push_back(static_cast<uint32_t>(g * 3 + k));
  return ids;
}

// Cuts a UTF-8 text to at most max characters.
void CutCharacters(std::string &s, int32_t max) {
  int32_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on a
    // first byte and cannot split a character. "Größe" cut to 3 characters keeps 4 bytes, "Grö".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
      continue;
    if (n++ == max) {
      s.resize(i);
      return;
    }
  }
}

// The format may take one or two %ld; printf ignores a surplus argument. Output longer than 63
// characters is cut to the buffer.
std::string Numbered(const char *format, long a, long b = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// Nearest of the two grids 1/20 and 1/16, the correction halved until it is at most limit.
double SnapToGrid(double p, double limit) {
  const double a = std::round(p * 20) / 20, b = std::round(p * 16) / 16;
  // For p = 0.53 and limit 0.012 the grids offer 0.55 and 0.5. The nearer one gives a correction
  // of 0.02, which is halved once to 0.01, so the result is 0.54. The test for zero ends the loop
  // when no positive limit is given.
  double c = (std::fabs(a - p) <= std::fabs(b - p) ? a : b) - p;
  while (std::fabs(c) > limit && c != 0)
    c /= 2;
  return p + c;
}

// The modified mark of a diagram changed by the selection: a new layout on the next paint.
void Touch(Diagram &d) {
  d.layoutDirty = true;
  d.MarkWindowChanged();
}

} // namespace

// Handle codes are not compared. Kinds outside the cases below match on the kind alone; for the
// legend this matters because HitTest stores the clicked line in index, so two lines of one legend
// are still the same element.
bool ElementRef::SameAs(const ElementRef &other) const {
  if (kind != other.kind)
    return false;
  switch (kind) {
  case ElemAxis:
  case ElemAxisTitle:
  case ElemCurve:
  case ElemColorRef:
  case ElemPolynomial:
    return index == other.index;
  case ElemCurveText:
    return index == other.index && sub == other.sub;
  default:
    return true;
  }
}

// ---- axis positions --------------------------------------------------------------------------

void Axis::NudgePosition(int dir, double delta, double snap) {
  // Written as a negated comparison so that a NaN step is turned away together with the tiny ones.
  if (!(std::fabs(delta) >= 1e-6))
    return;
  // A reference, so that the assignments below change the axis itself; dir 1 selects pos0, any
  // other value pos1.
  double &pos = dir == 1 ? pos0 : pos1;
  double p = pos + delta;
  if (snap > 0) {
    // Half the step at most, so snapping cannot cancel a move. A step of 0.02 from 0.40 aims at
    // 0.42 and, with snap 0.05, ends between 0.41 and 0.43.
    const double limit = std::min(std::fabs(delta) / 2, snap);
    // The neighbour along which this position runs, in the same group.
    const int k = static_cast<int>(id % 3);
    // Outside 3D the X axis is placed along kind 1, and the others along the X axis. In 3D each
    // axis has two positions, one along each of the other two kinds: the X axis runs pos0 along
    // kind 2 and pos1 along kind 1.
    int n;
    if (diagramType != Diag3D)
      n = 1 - std::min(k, 1);
    else if (k == 0)
      n = dir == 1 ? 2 : 1;
    else if (k == 2)
      n = dir == 1 ? 0 : 1;
    else
      n = dir == 1 ? 2 : 0;
    const Axis *neighbour = diagram ? diagram->GetAxis(n, static_cast<int>(id / 3)) : nullptr;
    bool snapped = false;
    if (neighbour) {
      TickList ticks;
      neighbour->BuildTicks(ticks, true);
      // The bound shrinks with each hit, so the nearest tick wins, and the later one of two
      // equally near. Distances are measured from p, which stays the unsnapped target while pos is
      // being overwritten.
      double best = limit;
      for (int32_t i = 0; i < ticks.Count(); ++i) {
        const double t = ticks.FractionAt(i);
        if (std::fabs(t - p) <= best) {
          best = std::fabs(t - p);
          pos = t;
          snapped = true;
        }
      }
    }
    // A tick of the neighbour takes precedence; the fixed grid is used only when no tick lies
    // within the limit or there is no neighbour.
    if (snapped)
      return;
    p = SnapToGrid(p, limit);
  }
  pos = p;
}

// ---- references, names, boxes ------------------------------------------------------------------

void Diagram::SetHandleCode(ElementRef &ref) const {
  // The codes are sums of the Handle bits. 155 is valid + resize Y + resize X + move Y + move X
  // (128 + 16 + 8 + 2 + 1), and 219 adds the angle bit 64 to that. The depth bit 4 is given only
  // in 3D, where MoveElement then reads the vertical move as a move along the depth.
  const bool space = type == Diag3D;
  switch (ref.kind) {
  case ElemDiagram:
  case ElemDataArea:
  case ElemLegend:
    ref.handle = 155;
    break;
  case ElemCurve:
  case ElemPolynomial:
    ref.handle = 128;
    break;
  case ElemCurveText:
    ref.handle = 131;
    break;
  case ElemTitle:
  case ElemCaption:
    ref.handle = 130;
    break;
  case ElemAxisTitle:
    // An X axis title moves only vertically (130) and the others only horizontally (129), matching
    // the component MoveElement passes to MoveTitle.
    ref.handle = ref.index % 3 == 0 ? 130 : 129;
    break;
  case ElemAxis: {
    if (!GetAxisById(static_cast<int32_t>(ref.index))) {
      // Without HandleValid the reference offers no handles. MakeRef still returns true in this
      // case, so its result does not prove that the element exists.
      ref.handle = 0;
      break;
    }
    const int role = AxisRole(*this, ref.index);
    ref.handle = role == 0 ? (space ? 142 : 138) : role == 1 ? (space ? 149 : 145) : 219;
    break;
  }
  case ElemColorRef:
    ref.handle = space ? 157 : 155;
    break;
  default:
    ref.handle = 0;
  }
}

bool Diagram::MakeRef(ElementRef *ref, int32_t kind, uint32_t index, uint32_t sub) const {
  if (!ref)
    return false;
  // Init must come first: SetHandleCode reads the kind and index it stores and replaces the
  // general code 131 it leaves behind.
  ref->Init(kind, index, sub);
  SetHandleCode(*ref);
  return true;
}

bool Diagram::ElementName(const ElementRef &ref, std::string &out, int32_t max,
                          int32_t diagramNumber) const {
  // Both lookups run before the kind is known, so for many kinds the index means something else; a
  // case may use c or a only after its own null test. When the result is false, out keeps its old
  // content.
  const Curve *c = GetCurve(static_cast<int32_t>(ref.index));
  const long n = static_cast<long>(ref.index) + 1;
  const Axis *a = GetAxisById(static_cast<int32_t>(ref.index));
  switch (ref.kind) {
  case ElemDiagram:
  case ElemDataArea:
    out = "Diagramm";
    if (diagramNumber >= 0)
      out += Numbered(" %ld", diagramNumber);
    break;
  case ElemLegend:
    if (!legendShown)
      return false;
    out = "Legende";
    break;
  case ElemAxis:
  case ElemAxisTitle:
    if (!a)
      return false;
    out = ref.kind == ElemAxis ? "" : "Beschriftung ";
    // strnlen bounds the read, so a name that fills its whole room without a terminator is still
    // copied correctly.
    out.append(a->name, strnlen(a->name, Axis::kNameRoom));
    break;
  case ElemCurve:
    if (!c || c->color <= 0)
      return false;
    out = Numbered("Kurve %ld", n);
    // Indices count from 0 and are shown from 1: curve 0 with data set 2 reads "Kurve 1 (DS 3)". A
    // negative data set index leaves the addition out.
    if (c->DataSetIndex() >= 0)
      out += Numbered(" (DS %ld)", c->DataSetIndex() + 1L);
    break;
  case ElemCurveText:
    if (!c || ref.sub >= Curve::kTexts)
      return false;
    out = Numbered("Text %ld, Kurve %ld", ref.sub + 1L, n);
    break;
  case ElemTitle:
    out = "Titel";
    break;
  case ElemCaption:
    out = "Unterschrift";
    break;
  case ElemColorRef:
    if (!c || !ColorRefShown(*c))
      return false;
    out = Numbered("Farbreferenz Kurve %ld", n);
    break;
  case ElemPolynomial:
    if (!c || !OverlayShown(*c))
      return false;
    out = Numbered("Polynom %ld", n);
    break;
  default:
    return false;
  }
  // A negative max selects the default of 30 characters, while 0 yields an empty text.
  CutCharacters(out, max < 0 ? 30 : max);
  return true;
}

bool Diagram::ElementBox(const ElementRef &ref, PageRect &box) const {
  const Curve *c = GetCurve(static_cast<int32_t>(ref.index));
  const Axis *a = GetAxisById(static_cast<int32_t>(ref.index));
  // Cleared first so that a missing axis, curve or text falls through to the area test at the end
  // and gives false.
  box.Clear();
  switch (ref.kind) {
  case ElemDiagram:
    box = extent;
    break;
  case ElemDataArea:
    box = DataAreaRect();
    break;
  case ElemLegend:
    LegendRect(box);
    break;
  case ElemAxis:
    if (a)
      box = FromAxisBox(a->markBox);
    break;
  case ElemAxisTitle:
    if (a)
      box = FromAxisBox(a->titleBox);
    break;
  case ElemCurveText:
    if (c && ref.sub < Curve::kTexts) {
      const double *r = c->textRects[ref.sub];
      box = {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
             std::max(r[1], r[3])};
    }
    break;
  case ElemTitle:
    box = titleRect;
    break;
  case ElemCaption:
    box = captionRect;
    break;
  case ElemColorRef:
    if (c && ColorRefShown(*c))
      box = ColorReferenceRect(*c);
    break;
  // Curves and polynomials have no rectangle of their own: the box stays cleared, and the result
  // only tells whether they are shown.
  case ElemCurve:
    return c && c->color > 0;
  case ElemPolynomial:
    return c && OverlayShown(*c);
  default:
    return false;
  }
  return Positive(box);
}

bool Diagram::DataAreaContains(double px, double py) const {
  return DataAreaRect().Contains(px, py);
}

bool Diagram::BoxContains(double px, double py) const { return extent.Contains(px, py); }

// ---- hit test ----------------------------------------------------------------------------------

uint32_t Diagram::HitTest(double px, double py, ElementRef *result, const ElementRef *previous,
                          uint32_t options) {
  // The search runs from the topmost element down and stops at the first hit: legend, title,
  // caption, curve texts, colour references, axes, curves, axes on back edges, and last the areas
  // themselves. Option bit 1 starts the walk at the previous element instead of after it; bit 2
  // restricts the search to the previous element's kind.
  ElementRef found;
  uint32_t bits = 0;
  const bool inBox = BoxContains(px, py);
  const bool inData = DataAreaContains(px, py);
  // The data area widened by the axes: curves drawn there are searched too.
  PageRect widened = DataAreaRect();
  for (uint32_t id : AxisIds(*this)) {
    const Axis *a = GetAxisById(static_cast<int32_t>(id));
    if (Positive(FromAxisBox(a->markBox)))
      widened.Union(FromAxisBox(a->markBox));
  }
  // Such points are passed on to HitTestCurve through mode bit 4.
  const bool inWidened = !inData && widened.Contains(px, py);
  // The area bits are set whatever element is found, so the caller also learns where the point
  // lies; take adds the bit of the found kind.
  if (inBox)
    bits |= 1;
  if (inData)
    bits |= 3;
  const uint32_t mask = (options & 2) && previous ? static_cast<uint32_t>(previous->kind)
                                                  : static_cast<uint32_t>(ElemAll);
  const auto take = [&](int32_t kind, uint32_t index, uint32_t sub) {
    MakeRef(&found, kind, index, sub);
    bits |= static_cast<uint32_t>(kind);
  };
  // When nothing was hit, the caller's reference is overwritten with an empty one of kind 0.
  const auto done = [&]() {
    if (result)
      *result = found;
    return bits;
  };

  // Legend.
  PageRect legend;
  if ((mask & ElemLegend) && LegendRect(legend) && Positive(legend) && legend.Contains(px, py)) {
    const double lines = std::max(legendLines, 0.0);
    // The height is divided into lines + 0.5 strips counted from y1, shifted by 0.2 of a strip.
    // With 4 lines, a click halfway gives floor(2.25 - 0.2) + 1 = 3; one within the first 0.2
    // strip gives 0, which means no line.
    const double line = std::floor((legend.y1 - py) / legend.Height() * (lines + 0.5) - 0.2) + 1;
    take(ElemLegend, static_cast<uint32_t>(std::max(line, 0.0)), 0);
    return done();
  }
  // Title and caption.
  if (inBox) {
    if ((mask & ElemTitle) && Positive(titleRect) && titleRect.Contains(px, py)) {
      take(ElemTitle, 0, 0);
      return done();
    }
    if ((mask & ElemCaption) && Positive(captionRect) && captionRect.Contains(px, py)) {
      take(ElemCaption, 0, 0);
      return done();
    }
  }
  // Curve texts and colour references of shown curves.
  if (mask & ElemCurveText) {
    // Hidden curves are counted too, because i must remain the index by which GetCurve finds the
    // curve.
    uint32_t i = 0;
    for (const Curve *c = curves; c; c = c->next, ++i)
      for (uint32_t t = 0; TextShown(*c, 0) && t < Curve::kTexts; ++t) {
        ElementRef r;
        PageRect b;
        r.Init(ElemCurveText, i, t);
        if (ElementBox(r, b) && b.Contains(px, py)) {
          take(ElemCurveText, i, t);
          return done();
        }
      }
  }
  if (mask & ElemColorRef) {
    uint32_t i = 0;
    for (const Curve *c = curves; c; c = c->next, ++i) {
      ElementRef r;
      PageRect b;
      r.Init(ElemColorRef, i, 0);
      // ElementBox checks only the reference's own width, so the curve's colour has to be tested
      // here.
      if (c->color > 0 && ElementBox(r, b) && b.Contains(px, py)) {
        take(ElemColorRef, i, 0);
        return done();
      }
    }
  }
  const std::vector<uint32_t> ids = AxisIds(*this);
  // Repeated clicks on an axis walk through the axes lying over each other.
  if (previous && previous->kind == ElemAxis && (mask & ElemAxis) && !ids.empty()) {
    // The title of the axis already selected comes before the walk, so it can be reached even
    // where other axes lie beneath it.
    const Axis *p = GetAxisById(static_cast<int32_t>(previous->index));
    if (p && (mask & ElemAxisTitle) && InBox(p->titleBox, px, py)) {
      take(ElemAxisTitle, previous->index, 0);
      return done();
    }
    const auto at = std::find(ids.begin(), ids.end(), previous->index);
    // With ids 0, 1, 2 and axis 1 selected, the order is 2, 0, 1, or 1, 2, 0 with option bit 1.
    // The selected axis is thus tried last and stays selected when no other lies there. start may
    // equal the size; the modulo wraps it.
    const size_t start = at == ids.end() ? 0 : (at - ids.begin()) + ((options & 1) ? 0 : 1);
    for (size_t k = 0; k < ids.size(); ++k) {
      const uint32_t id = ids[(start + k) % ids.size()];
      const Axis *a = GetAxisById(static_cast<int32_t>(id));
      if (AxisDrawn(*a) && InBox(a->markBox, px, py)) {
        take(ElemAxis, id, 0);
        return done();
      }
    }
  }
  const auto axesHit = [&](bool back) {
    for (uint32_t id : ids) {
      Axis *a = GetAxisById(static_cast<int32_t>(id));
      // Only 3D diagrams distinguish back edges. Elsewhere the first pass covers all drawn axes
      // and the second finds none; in 3D the second pass lets curves win over the axes behind
      // them.
      if (!AxisDrawn(*a) || (type == Diag3D && a->BackEdge() != 0) != back)
        continue;
      if ((mask & ElemAxisTitle) && InBox(a->titleBox, px, py)) {
        take(ElemAxisTitle, id, 0);
        return true;
      }
      if ((mask & ElemAxis) && InBox(a->markBox, px, py)) {
        take(ElemAxis, id, 0);
        return true;
      }
    }
    return false;
  };
  if (axesHit(false))
    return done();
  // Curves and their polynomials, starting after the one selected before.
  if ((mask & (ElemCurve | ElemPolynomial)) && (inData || inWidened) && curveCount > 0) {
    const bool continued =
        previous && (previous->kind == ElemCurve || previous->kind == ElemPolynomial);
    const int32_t n = curveCount;
    int32_t start = 0;
    // A previous index beyond the present curve count, as after a deletion, starts the walk at
    // curve 0.
    if (continued && static_cast<int32_t>(previous->index) < n)
      start = static_cast<int32_t>(previous->index) + ((options & 1) ? 0 : 1);
    // The low two bits ask for curves and polynomials (3) or polynomials alone (2).
    uint32_t mode = (mask & ElemCurve) ? 3 : 2;
    if (continued && previous->kind == ElemPolynomial && !(options & 1))
      mode = 2;
    if (inWidened)
      mode |= 4;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = (start + k) % n;
      int32_t hit = 0;
      try {
        hit = HitTestCurve(i, mode, px, py, nullptr);
      } catch (...) {
        hit = 0; // data that cannot be read are not under the cursor
      }
      // HitTestCurve answers 8 for the polynomial; any other nonzero value counts as the curve.
      const int32_t kind = hit == 8 ? ElemPolynomial : ElemCurve;
      if (hit && (mask & kind)) {
        take(kind, static_cast<uint32_t>(i), 0);
        return done();
      }
      // A mode narrowed to polynomials because of the previous selection holds for the first curve
      // tried only; bit 4 is kept.
      mode = (mode & ~3u) | ((mask & ElemCurve) ? 3 : 2);
    }
  }
  if (axesHit(true))
    return done();
  if (inData && (mask & ElemDataArea))
    take(ElemDataArea, 0, 0);
  else if (inBox && (mask & ElemDiagram))
    take(ElemDiagram, 0, 0);
  return done();
}

// ---- delete, move, resize -----------------------------------------------------------------------

bool Diagram::DeleteElement(const ElementRef &ref) {
  Curve *c = GetCurve(static_cast<int32_t>(ref.index));
  Axis *a = GetAxisById(static_cast<int32_t>(ref.index));
  switch (ref.kind) {
  case ElemDataArea:
    if (curveCount <= 0)
      return false;
    // Deleting from the end leaves the indices of the remaining curves unchanged; the loop needs
    // DeleteCurve to lower curveCount.
    while (curveCount > 0)
      DeleteCurve(curveCount - 1);
    return true;
  case ElemLegend:
    legendShown = 0;
    return true;
  case ElemAxis:
    if (!a)
      return false;
    // The axis is switched to type 0 rather than removed from its group, so the numbering of the
    // other axes is not disturbed.
    a->SetType(0, -1);
    return true;
  case ElemAxisTitle:
    if (!a)
      return false;
    a->SetTitle("");
    return true;
  case ElemCurve:
    if (!c)
      return false;
    DeleteCurve(static_cast<int32_t>(ref.index));
    return true;
  case ElemCurveText:
    if (!c || !TextShown(*c, ref.sub))
      return false;
    c->SetTextString(static_cast<int>(ref.sub), "");
    return true;
  case ElemTitle:
    title[0] = 0;
    return true;
  case ElemCaption:
    caption[0] = 0;
    return true;
  case ElemColorRef:
    if (!c)
      return false;
    c->ShowColorReference(false);
    layoutDirty = true;
    return true;
  case ElemPolynomial:
    if (!c)
      return false;
    c->polyMode = 0;
    return true;
  default:
    return false;
  }
}

bool Diagram::MoveElement(const ElementRef &ref, double dx, double dy, double snapX, double snapY) {
  // Positions are stored as fractions of the diagram size: dx = 0.05 at width 0.5 is 0.1. Width
  // and height must not be zero.
  double fx = dx / width, fy = dy / height;
  // Handles along the depth: the vertical page move runs along the projected space axis.
  if ((ref.handle & HandleMoveDepth) && type == Diag3D && std::fabs(depthDY) > 1e-12) {
    // The vertical move alone fixes the share of the depth, and the sideways part this causes is
    // taken off dx. With depthDX 0.1, depthDY 0.2, width 0.5 and a move of (0.15, 0.1), fy is 0.5
    // and fx is (0.15 - 0.05) / 0.5 = 0.2.
    fy = dy / depthDY;
    fx = (dx - fy * depthDX) / width;
  }
  Curve *c = GetCurve(static_cast<int32_t>(ref.index));
  Axis *a = GetAxisById(static_cast<int32_t>(ref.index));
  bool changed = true;
  switch (ref.kind) {
  case ElemDiagram:
  case ElemDataArea:
    MovePosition(dx, dy);
    break;
  case ElemLegend:
    MoveLegend(fx, fy, false);
    break;
  case ElemAxis: {
    if (!a)
      return false;
    const double ly = std::min(0.1, snapY / height), lx = std::min(0.1, snapX / width);
    // NudgePosition may ignore a step, so the old positions decide whether the diagram is marked
    // as modified.
    const double old0 = a->pos0, old1 = a->pos1;
    switch (AxisRole(*this, ref.index)) {
    case 1:
      a->NudgePosition(1, fx, lx);
      if (type != Diag2D)
        a->NudgePosition(-1, fy, ly);
      break;
    case 2:
      a->NudgePosition(1, fy, ly);
      a->NudgePosition(-1, fx, lx);
      break;
    default:
      a->NudgePosition(1, fy, ly);
      if (type == Diag3D)
        a->NudgePosition(-1, fx, ly);
    }
    changed = a->pos0 != old0 || a->pos1 != old1;
    if (changed)
      layoutDirty = true;
    break;
  }
  case ElemAxisTitle: {
    if (!a)
      return false;
    const bool isX = ref.index % 3 == 0;
    // Titles of the other axes move sideways, so the line height is converted by the window aspect
    // before it serves as their unit.
    const double h = isX ? lineHeight : lineHeight / WindowAspect();
    const double before = a->titleGap;
    a->MoveTitle(isX ? dy : dx, h);
    changed = a->titleGap != before;
    break;
  }
  case ElemCurveText:
    if (!c || ref.sub >= Curve::kTexts)
      return false;
    c->MoveText(static_cast<int>(ref.sub), fx, fy);
    break;
  case ElemTitle:
  case ElemCaption:
    if (!(lineHeight > 0))
      return false;
    // Both distances are kept in line heights and have opposite signs: with a line height of 0.04,
    // dy = 0.02 adds half a line to the title's distance and takes half a line from the caption's.
    if (ref.kind == ElemTitle)
      titleDistance += dy / lineHeight;
    else
      captionDistance -= dy / lineHeight;
    break;
  case ElemColorRef:
    if (!c)
      return false;
    c->refX += fx;
    if (type == Diag3D)
      c->refDepth += fy;
    else
      c->refY += fy;
    break;
  default:
    return false;
  }
  if (changed)
    Touch(*this);
  return changed;
}

bool Diagram::ResizeElement(const ElementRef &ref, uint32_t edges, double dx, double dy) {
  // Without these bits the right or top edge is the one being dragged.
  const bool left = edges & 4, bottom = edges & 8;
  const bool depthAxis = ref.kind == ElemAxis && AxisRole(*this, ref.index) == 2;
  if ((edges & 0x100) || depthAxis) {
    if (type == Diag2D)
      return false;
    // The drag moves the end point of the projected depth vector; its new length and direction
    // give depth and angle. A vector of length zero has no direction and is refused.
    const double vx = depthDX + dx, vy = depthDY + dy;
    const double len = std::hypot(vx, vy);
    if (!(len > 0))
      return false;
    double deg;
    // A nearly vertical vector would divide by almost zero. Elsewhere atan covers only the right
    // half, hence the 180 for negative vx: (-0.1, 0.1) at aspect 1 gives -45 + 180 = 135.
    if (std::fabs(vx) < 1e-4)
      deg = vy >= 0 ? 90 : 270;
    else
      deg = std::atan(vy / vx / aspect) * 180 / M_PI + (vx < 0 ? 180 : 0);
    // The top view keeps half the length as depth, in step with the vertical resize below, which
    // halves dy.
    depth = type == DiagTopView ? len / 2 : len;
    SetAngle(deg);
    UpdateProjection();
    Touch(*this);
    return true;
  }
  switch (ref.kind) {
  case ElemDiagram:
  case ElemDataArea:
  case ElemAxis: {
    if (ref.kind == ElemAxis && !GetAxisById(static_cast<int32_t>(ref.index)))
      return false;
    if (dx != 0) {
      double d = dx;
      // In 3D the depth adds to the page width and grows along with it. With width 0.4, depth 0.2
      // and angle 60 the total is 0.5; dx = 0.05 becomes 0.04, giving width 0.44 and depth 0.22, a
      // total of 0.55.
      if (type == Diag3D)
        d *= width / (std::fabs(std::cos(angle * M_PI / 180)) * depth + width);
      const double w = std::max(1e-5, width + (left ? -d : d));
      // The shift uses the width after limiting, so the right edge stays in place. This and the
      // depth scaling need the old width, which is therefore replaced last.
      if (left)
        x -= w - width;
      if (type == Diag3D)
        depth *= w / width;
      width = w;
    }
    if (dy != 0) {
      if (type == DiagTopView) {
        const double dd = std::max(1e-5, depth + (bottom ? -dy : dy) / 2);
        // The depth counts twice on the page, so y moves by double its change to hold the top
        // edge.
        if (bottom)
          y -= 2 * (dd - depth);
        depth = dd;
      } else {
        const double h = std::max(1e-5, height + (bottom ? -dy : dy));
        if (bottom)
          y -= h - height;
        height = h;
      }
    }
    layoutDirty = true;
    UpdateProjection();
    // The extent was recorded for the old size and no longer fits.
    extent.Clear();
    break;
  }
  case ElemLegend: {
    if (dx != 0) {
      const double column = charWidth * legendTextSize / 100;
      if (!(column > 0))
        return false;
      // Only whole columns count: 0.025 at a column of 0.01 widens the symbol by 2. The clamp also
      // keeps the value within its 16 bits.
      const double n = std::trunc((left ? -dx : dx) / column);
      legendSymbolWidth = static_cast<uint16_t>(std::clamp(legendSymbolWidth + n, 1.0, 999.0));
    }
    if (dy != 0) {
      PageRect legend;
      LegendRect(legend);
      const double h = legend.Height();
      if (!(h > 0))
        return false;
      const double f = (h + (bottom ? -dy : dy)) / h;
      const double old = legendTextSize;
      // The text scales with the legend's height. One drag can shrink it to 10 or to a third,
      // whichever is smaller: from 60 down to 10, from 24 down to 8.
      legendTextSize = static_cast<uint16_t>(std::clamp(old * f, std::min(10.0, old / 3), 32767.0));
    }
    break;
  }
  case ElemColorRef: {
    Curve *c = GetCurve(static_cast<int32_t>(ref.index));
    if (!c)
      return false;
    const double areaHeight = effHeight > 0 ? effHeight : height;
    if (dx != 0) {
      // refWidth counts steps of 3e-4 page units, so 100 is 0.03; the magnitude is taken because
      // the stored width may be negative.
      const double w0 = std::abs(c->refWidth) * 3e-4;
      const double w = std::max(1e-5, w0 + (left ? -dx : dx));
      c->refWidth = static_cast<int16_t>(std::min(32767.0, std::round(w / 3e-4)));
      if (left)
        c->refX -= (w - w0) / width;
    }
    if (dy != 0) {
      // refHeight is a percentage of the area height, while refX and refY are fractions, hence the
      // different divisors when the opposite edge is held in place.
      const double h0 = c->refHeight * areaHeight / 100;
      const double h = std::max(1e-5, h0 + (bottom ? -dy : dy));
      c->refHeight = static_cast<int16_t>(std::min(32767.0, std::round(h / areaHeight * 100)));
      if (bottom)
        c->refY -= (h - h0) / areaHeight;
    }
    layoutDirty = true;
    break;
  }
  default:
    return false;
  }
  Touch(*this);
  return true;
}
