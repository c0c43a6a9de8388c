// Painting one curve of a 2-D diagram: line, bars, symbols, data labels and the polynomial
// overlay line, in that order, through the diagram's output window and its dashed-line pen.

#include "base/array/arry.h"
#include "base/text/text_routines.h"
#include "diagram/array_values.h"
#include "diagram/axis/axis.h"
#include "diagram/coding/color_coding.h"
#include "diagram/coding/curve_coding.h"
#include "diagram/curves2d/curve_symbols.h"
#include "diagram/diagram.h"
#include "diagram/labels/data_label_factory.h"
#include "diagram/paint/dash_pen.h"
#include "diagram/paint/error_bar_channels.h"
#include "diagram/paint/page_surface.h"
#include "diagram/paint/visible_range.h"
#include "diagram/poly/polynomial_settings.h"
#include "diagram/richtext/rich_text.h"
#include "diagram/trace/line_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

namespace {

const char kBadDataLabelFormat[] = "Inkorrektes Datenlabel-Format!";
constexpr int32_t kDataLabelFormatCode = 200;

// A point is inside the data area when both fractions lie in this range.
constexpr double kInsideLow = -1e-12, kInsideHigh = 1.000000000001;
bool Inside(double f) { return f >= kInsideLow && f <= kInsideHigh; }

double *Doubles(Arry &a) { return reinterpret_cast<double *>(a.FirstElementPtr()); }

bool HasNaN(const Arry &a) {
  DoubleValues v(a);
  for (uint32_t i = 0; i < v.Count(); ++i)
    if (std::isnan(v[i]))
      return true;
  return false;
}

// a as a compact 1-D double array: itself when it is one already (a view of the data stays a
// view), else a copy.
void Compact(Arry &a) {
  int64_t step = 0;
  if (a.Rank() == 1 && a.Type() == ArrDouble && a.FirstElementPtr(&step) && step == sizeof(double))
    return;
  uint32_t n = 0;
  Arry copy;
  DoubleCopy(copy, a, n);
  const uint32_t counts[1] = {n};
  copy.Redim(1, counts);
  a = std::move(copy);
}

// Keeps the points where keep(i) holds in every array (all of one length, compact doubles).
// The arrays may be views of the curve's own data: the kept points go to fresh arrays.
template <class Keep> uint32_t KeepPoints(Arry *const *arrays, int count, Keep keep) {
  const uint32_t n = arrays[0]->Count();
  uint32_t first = 0;
  while (first < n && keep(first))
    ++first;
  if (first == n)
    return n; // the usual case: nothing to remove, nothing copied
  uint32_t m = first;
  for (uint32_t i = first + 1; i < n; ++i)
    m += keep(i) ? 1 : 0;
  if (m == 0) {
    // No point left (all NaN): nothing to draw, which is no error; an array cannot be empty.
    for (int k = 0; k < count; ++k)
      if (arrays[k])
        *arrays[k] = Arry();
    return 0;
  }
  Arry out[4];
  for (int k = 0; k < count; ++k) {
    if (!arrays[k])
      continue;
    const double *p = Doubles(*arrays[k]);
    double *o = NewDoubles(out[k], m);
    o = std::copy(p, p + first, o);
    for (uint32_t i = first + 1; i < n; ++i)
      if (keep(i))
        *o++ = p[i];
  }
  // Replaced only now: keep() may read the arrays.
  for (int k = 0; k < count; ++k)
    if (arrays[k])
      *arrays[k] = std::move(out[k]);
  return m;
}

void SetColours(Diagram &d, const ColorCoding &coding, double value) {
  const int32_t c = coding.ColorAt(value);
  if (coding.mode & CodingBrush)
    d.SetBrushColor(c);
  if (coding.mode & CodingPen)
    d.SetPenColor(c);
}

} // namespace

void Diagram::SetupCurveStyle(const Curve &curve, bool overlay, DashPen *pen) {
  int32_t density = curve.density, pattern = curve.pattern;
  if (overlay) {
    int32_t d = curve.polyDensity;
    if (curve.density <= 0)
      d = std::max(std::abs(d), 1);
    if (d > 0) {
      density = d;
      pattern = curve.polyPattern;
    }
  }
  const bool gridIn3D = type != Diag2D && curve.IsGrid();
  if (gridIn3D && !overlay)
    lineOn = curve.lineMode3D != 0 && !(curve.lineMode3D == 3 && curve.CodingActive(CodeLines));
  else
    lineOn = density > 0;
  if (pen && lineOn) {
    pen->SetPattern(density, pattern);
    if (!overlay)
      pen->SetSteepAngle(curve.steepestSlope);
  }
  CurveSymbolState &s = symbolState;
  s = CurveSymbolState{};
  const int32_t kind = curve.symbol, size = curve.symbolSize;
  if (overlay || kind <= 0 || size <= 0)
    return;
  double r = size * emHeight * 0.0045;
  if (kind >= 32) {
    s.fill = SymbolCharacter;
    s.kind = static_cast<uint8_t>(std::min(kind, 255));
    // The character is written in a font scaled by the symbol size.
    ScaleFontHeight(size / 100.0);
    char text[4];
    SymbolCharacterText(s.kind, text);
    s.rx = TextWidth(text) / 2;
    s.ry = r;
    return;
  }
  s.fill = (kind >= 11 && kind <= 20) ? SymbolFilled : SymbolOutline;
  int32_t k = kind > 10 ? kind - 10 : kind;
  if (k < 4)
    r /= static_cast<double>(1 << (4 - k));
  else if (k == 4)
    r /= 1.3;
  else if (k >= 15)
    k = ((k - 1) % 14) + 1;
  s.kind = static_cast<uint8_t>(k);
  s.ry = r;
  const double aspect = WindowAspect();
  s.rx = r / (aspect > 0 ? aspect : 1);
}

namespace {

// What one family member draws, in axis fractions after thinning.
struct MemberArrays {
  Arry x, y;
  Arry colour; // colour values when the data give their own, else empty
  Arry index;  // data index of each point, or empty
  int32_t step = 1;
  bool lineDrawn = false;
};

// Read access to the arrays of one member, made once per pass over the points.
struct PointViews {
  explicit PointViews(const MemberArrays &m)
      : x(m.x), y(m.y), index(m.index.Count() ? m.index : m.x),
        colour(m.colour.Count() ? m.colour : m.y), hasIndex(m.index.Count() > 0) {}
  DoubleValues x, y, index, colour;
  bool hasIndex;
  double DataIndex(uint32_t i) const { return hasIndex ? index[i] : i; }
};

class CurvePainter2D {
public:
  CurvePainter2D(Diagram &d, Curve &c, DashPen &pen) : d_(d), c_(c), pen_(pen) {}

  void Member(bool lastMember, bool numberLabel);
  void Overlay(int16_t colour);
  void FreeTexts();
  // "P%d" at the first inside point of the overlay drawn last.
  void OverlayNumber();

private:
  // The shown coordinates, as views of the curve's data where it holds them as they are
  // shown: nothing below writes into a fetched array.
  bool Fetch(Arry &x, Arry &y, Arry *index = nullptr);
  bool Coordinate(Arry &out, int i) {
    return c_.kind == 2 ? c_.GetCoordinatesForRange(out, i, 2, false) : c_.GetCoordinates2D(out, i);
  }
  void Map(Arry &x, Arry &y) {
    MapInto(0, x);
    MapInto(1, y);
  }
  void MapInto(int kind, Arry &values);
  // The linear map of an axis onto fractions (identity without an axis); false when the axis
  // is logarithmic.
  bool LinearMap(int kind, FractionMap &out) const;
  void Trace(const Arry &x, const Arry &y);
  // Traces data values: a straight line on linear axes maps each point as it goes (no
  // fraction arrays for a long curve); otherwise through mapped copies.
  void TraceData(const Arry &x, const Arry &y);
  double PageX(double f) const { return f * d_.width + d_.x; }
  double PageY(double f) const { return f * d_.height + d_.y; }
  double ColourValue(const PointViews &v, uint32_t i) const;
  void Bars(const MemberArrays &m);
  // Error bars or vectors and symbols, point by point.
  void Symbols(const MemberArrays &m, bool symbols, ErrorBarChannels *errors);
  void ErrorBars(ErrorBarChannels &errors, uint32_t i, const double *f);
  void DataLabels(const MemberArrays &m);

  Diagram &d_;
  Curve &c_;
  DashPen &pen_;
  Arry overlayX_, overlayY_;
};

bool CurvePainter2D::Fetch(Arry &x, Arry &y, Arry *index) {
  if (!Coordinate(x, 0) || !Coordinate(y, 1))
    return false;
  Compact(x);
  Compact(y);
  if (x.Count() != y.Count())
    return false;
  c_.CombineWithPolynomial(x, y);
  if (index) {
    double *p = NewDoubles(*index, x.Count());
    for (uint32_t i = 0; i < x.Count(); ++i)
      p[i] = i;
  }
  Arry *arrays[3] = {&x, &y, index};
  const double *px = Doubles(x);
  return KeepPoints(arrays, 3, [px](uint32_t i) { return !std::isnan(px[i]); }) > 0;
}

bool CurvePainter2D::LinearMap(int kind, FractionMap &out) const {
  const Axis *a = d_.CheckedReferenceAxis(kind, &c_);
  out = FractionMap{};
  if (!a)
    return true;
  if (a->IsLogData())
    return false;
  // The terms of Axis::ToFraction, taken out of the loops.
  out.start = a->reversed ? a->max : a->min;
  out.span = a->reversed ? a->min - a->max : a->max - a->min;
  return true;
}

void CurvePainter2D::MapInto(int kind, Arry &values) {
  FractionMap m;
  if (!LinearMap(kind, m)) {
    Arry copy(values, ArrDouble, 0);
    d_.DataToFractions(kind, &c_, copy, -1);
    values = std::move(copy);
    return;
  }
  if (!d_.CheckedReferenceAxis(kind, &c_))
    return;
  // One pass from the data into the fractions, without an intermediate copy.
  const double start = m.start, span = m.span;
  const DoubleValues v(values);
  Arry out;
  double *f = NewDoubles(out, v.Count());
  if (const double *p = v.Contiguous())
    for (uint32_t i = 0; i < v.Count(); ++i)
      f[i] = (p[i] - start) / span;
  else
    for (uint32_t i = 0; i < v.Count(); ++i)
      f[i] = (v[i] - start) / span;
  values = std::move(out);
}

void CurvePainter2D::Trace(const Arry &x, const Arry &y) {
  const TraceScale scale{static_cast<double>(d_.interpolationDensity), d_.width};
  if (c_.interpolation == 0)
    TraceLine(x, y, pen_);
  else if (c_.interpolation == 1)
    TraceCubicSpline(scale, x, y, pen_);
  else
    TraceBSpline(scale, x, y, pen_, c_.interpolation);
  if (d_.window)
    d_.window->Flush();
}

void CurvePainter2D::TraceData(const Arry &x, const Arry &y) {
  FractionMap mx, my;
  if (c_.interpolation == 0 && LinearMap(0, mx) && LinearMap(1, my)) {
    TraceLine(x, y, pen_, mx, my);
    if (d_.window)
      d_.window->Flush();
    return;
  }
  Arry fx(x, x.Type(), Arry::CopyShare), fy(y, y.Type(), Arry::CopyShare);
  Map(fx, fy);
  Trace(fx, fy);
}

void CurvePainter2D::Member(bool lastMember, bool numberLabel) {
  d_.SetupCurveStyle(c_, false, &pen_);
  d_.SetPenPaletteColor(c_.color);
  d_.SetLineWidth(c_.lineWidth);
  const DataLabelSettings *labels = c_.GetDataLabels();
  const bool symbols = c_.symbol > 0 && c_.symbolSize > 0;
  const bool barsOrSymbols = c_.barsDrawn || symbols;
  ErrorBarChannels errors;
  const bool withErrors =
      c_.errorMode >= 0 && errors.Prepare(d_, c_, d_.LogAxisBits(&c_), true, c_.Arrays());
  const bool wantIndex =
      (labels && labels->interval > 0) || withErrors || (barsOrSymbols && c_.colorSource > 6);

  MemberArrays m;
  if (!Fetch(m.x, m.y, wantIndex ? &m.index : nullptr))
    return;
  // Straight lines break at NaN values: drawn from the unfiltered points.
  if (d_.lineOn && c_.interpolation == 0 && HasNaN(m.y)) {
    Arry lx(m.x, m.x.Type(), Arry::CopyShare), ly(m.y, m.y.Type(), Arry::CopyShare);
    Arry *both[2] = {&lx, &ly};
    ThinOutPoints(both, 2, nullptr, d_.maxPoints);
    TraceData(lx, ly);
    m.lineDrawn = true;
  }
  // X/Y/Z point data plot their third coordinate; its Y values give the colours.
  const Arry *dataY = c_.Arrays()[1];
  if (c_.kind == 3 && !c_.IsGrid() && barsOrSymbols && c_.CodingActive(CodeSymbols | CodeBars) &&
      dataY && dataY->Count() == m.y.Count()) {
    uint32_t n = 0;
    double *v = DoubleCopy(m.colour, *dataY, n);
    double lo = std::numeric_limits<double>::infinity(), span = 0;
    for (uint32_t i = 0; i < n; ++i)
      lo = std::min(lo, v[i]);
    for (uint32_t i = 0; i < n; ++i)
      span = std::max(span, v[i] - lo);
    for (uint32_t i = 0; i < n; ++i)
      v[i] = span > 0 ? (v[i] - lo) / span : 0;
    const uint32_t counts[1] = {n};
    m.colour.Redim(1, counts);
  }
  Arry *arrays[4] = {&m.x, &m.y, m.index.Count() ? &m.index : nullptr,
                     m.colour.Count() ? &m.colour : nullptr};
  const double *py = Doubles(m.y);
  const double *pc = m.colour.Count() ? Doubles(m.colour) : nullptr;
  if (KeepPoints(arrays, 4, [py, pc](uint32_t i) {
        return !std::isnan(py[i]) && !(pc && std::isnan(pc[i]));
      }) == 0)
    return;
  // Companion arrays follow X and Y through the thinning.
  Arry *present[4] = {};
  int count = 0;
  for (Arry *a : arrays)
    if (a)
      present[count++] = a;
  m.step = ThinOutPoints(present, count, nullptr, d_.maxPoints);
  if (m.step > 1 && labels && labels->interval > 0 && !m.index.Count()) {
    double *p = NewDoubles(m.index, m.x.Count());
    for (uint32_t i = 0; i < m.x.Count(); ++i)
      p[i] = static_cast<double>(i) * m.step;
  }
  if (d_.lineOn && !m.lineDrawn)
    TraceData(m.x, m.y);
  // The rest works on fractions.
  if (!c_.barsDrawn && !symbols && !withErrors && !(labels && labels->interval > 0) &&
      !(numberLabel && lastMember))
    return;
  Map(m.x, m.y);
  if (c_.barsDrawn)
    Bars(m);
  if (symbols || withErrors)
    Symbols(m, symbols, withErrors ? &errors : nullptr);
  if (labels && labels->interval > 0)
    DataLabels(m);
  if (numberLabel && lastMember)
    d_.PaintCurveNumber(m.x, m.y, d_.CurveIndex(&c_) + 1);
}

double CurvePainter2D::ColourValue(const PointViews &v, uint32_t i) const {
  const uint32_t n = v.y.Count();
  if (c_.colorSource == 6)
    return n > 1 ? static_cast<double>(i) / (n - 1) : 0;
  if (c_.colorSource >= 7)
    return v.hasIndex ? v.index[i] : i;
  return v.colour[i];
}

void CurvePainter2D::Bars(const MemberArrays &m) {
  const double half = c_.barWidth * 0.5 * d_.width;
  double b = d_.DataToFraction(1, &c_, c_.barBase, -1);
  bool below = false, above = false;
  if (!(b >= 0)) { // NaN reads as below the range
    b = 0;
    below = true;
  } else if (b > 1) {
    b = 1;
    above = true;
  }
  const double base = PageY(b);
  const int32_t brush = d_.PaletteColor(c_.color);
  d_.SetBrushColor(brush);
  int32_t border = c_.border == brush ? kNoColour : c_.border;
  if (border != kNoColour)
    d_.SetPenColor(border);
  ColorCoding coding;
  PrepareColorCoding(d_, coding, c_, CodeBars, d_.Palette());
  // A border equal to the fill is no border: the pen then follows the coding too.
  if (coding.mode)
    coding.mode = static_cast<uint8_t>(CodingBrush | (border == kNoColour ? CodingPen : 0));
  const PointViews v(m);
  const DoubleValues &fx = v.x, &fy = v.y;
  for (uint32_t i = 0; i < fx.Count(); ++i) {
    if (!Inside(fx[i]))
      continue;
    double y = fy[i];
    if (y >= 1 && !above)
      y = 1;
    else if (y <= 0 && !below)
      y = 0;
    else if (!Inside(y))
      continue;
    if (coding.mode)
      SetColours(d_, coding, ColourValue(v, i));
    const double px = PageX(fx[i]), top = PageY(y);
    if (half == 0) {
      d_.MoveTo(px, base);
      d_.LineTo(px, top);
      continue;
    }
    PageRect r{px - half, std::min(base, top), px + half, std::max(base, top)};
    d_.FillPageRect(r);
    if (border != kNoColour) {
      const double outline[8] = {r.x0, r.y0, r.x1, r.y0, r.x1, r.y1, r.x0, r.y1};
      d_.DrawPolygon(outline, 4, false);
    }
  }
  if (d_.window)
    d_.window->Flush();
}

void CurvePainter2D::ErrorBars(ErrorBarChannels &e, uint32_t i, const double *f) {
  const double px = PageX(f[0]), py = PageY(f[1]);
  d_.SetPenPaletteColor(c_.color);
  if (c_.errorMode == 0) {
    for (int32_t dir = 0; dir < 4; ++dir) {
      if (!(e.bits & (1u << dir)))
        continue;
      e.current = dir;
      if (!e.ComputeSeparate(d_, i, f))
        continue;
      d_.MoveTo(px, py);
      d_.LineBy(e.offset[0] * d_.width, e.offset[1] * d_.height);
      if (d_.errorBarSize != 0 && e.clip == 0) {
        d_.MoveBy(e.stroke[0], e.stroke[1]);
        d_.LineBy(-2 * e.stroke[0], -2 * e.stroke[1]);
      }
    }
    return;
  }
  if (!e.ComputeVector(d_, i, f))
    return;
  const double dx = e.offset[0] * d_.width, dy = e.offset[1] * d_.height;
  d_.MoveTo(px, py);
  d_.LineBy(dx, dy);
  if (d_.errorBarSize != 0 && e.clip == 0) {
    d_.SetBrushColor(d_.PaletteColor(c_.color));
    d_.DrawArrowHead(px, py, dx, dy, d_.errorBarSize, 1);
  }
}

void CurvePainter2D::Symbols(const MemberArrays &m, bool symbols, ErrorBarChannels *errors) {
  d_.SetBrushColor(d_.PaletteColor(c_.color));
  const bool filled = d_.symbolState.fill == SymbolFilled;
  ColorCoding coding;
  PrepareColorCoding(d_, coding, c_, CodeSymbols, d_.Palette());
  const int32_t pen = (filled && c_.border != kNoColour) ? c_.border : d_.PaletteColor(c_.color);
  const PointViews v(m);
  const DoubleValues &fx = v.x, &fy = v.y;
  for (uint32_t i = 0; i < fx.Count(); ++i) {
    if (!Inside(fx[i]) || !Inside(fy[i]))
      continue;
    if (errors) {
      const double f[3] = {fx[i], fy[i], 0};
      ErrorBars(*errors, static_cast<uint32_t>(v.DataIndex(i)), f);
    }
    if (!symbols)
      continue;
    if (!(coding.mode & CodingPen))
      d_.SetPenColor(pen);
    if (coding.mode)
      SetColours(d_, coding, ColourValue(v, i));
    d_.DrawCurveSymbol(PageX(fx[i]), PageY(fy[i]));
  }
  if (d_.window)
    d_.window->Flush();
}

void CurvePainter2D::DataLabels(const MemberArrays &m) {
  const DataLabelSettings &rec = *c_.GetDataLabels();
  const uint32_t n = m.x.Count();
  if (n == 0)
    return;
  LabelStyle style;
  style.decimalChar = d_.DecimalChar();
  DataLabelFactory factory(d_, c_, 2, style);
  factory.BindAxes();
  factory.env = static_cast<ScriptEnv *>(d_.environment);
  char format[sizeof rec.format + 1] = {};
  std::memcpy(format, rec.format, sizeof rec.format);
  if (factory.Compile(format, "-xyXY") < 0) {
    d_.error.SetText(kDataLabelFormatCode, DrawErrProblem, kBadDataLabelFormat, 0);
    return;
  }
  TextStyle text;
  text.InitFromDiagram(d_);
  if (rec.curveColor > 0)
    text.SetPaletteColor(d_, c_.color);
  else
    text.color = d_.labelColour;
  text.size = rec.size / 100.0;
  text.align = AlignmentFromLabelCode(rec.align);
  const PointViews v(m);
  const DoubleValues &fx = v.x, &fy = v.y;
  const bool relative = rec.angle < 0;
  const double aspect = d_.WindowAspect() > 0 ? d_.WindowAspect() : 1;
  auto direction = [&](uint32_t a, uint32_t b) {
    double dx = fx[b] - fx[a];
    if (dx == 0)
      dx = 1e-33;
    double t = std::atan((fy[b] - fy[a]) / dx * d_.height / d_.width / aspect);
    return dx < 0 ? t + std::numbers::pi : t;
  };
  const auto interval = static_cast<uint32_t>(rec.interval);
  int32_t label = 0;
  for (uint32_t c = 0; c < n; c += interval, ++label) {
    if (!Inside(fx[c]) || !Inside(fy[c]))
      continue;
    double angle = rec.angle;
    if (relative) {
      double t;
      if (n < 2)
        t = 0;
      else if (c == 0)
        t = direction(0, 1);
      else if (c + 1 == n)
        t = direction(c - 1, c);
      else
        t = (direction(c - 1, c) + direction(c, c + 1)) / 2;
      angle = rec.angle + t * 180 / std::numbers::pi;
    }
    factory.SetFraction(0, fx[c]);
    factory.SetFraction(1, fy[c]);
    factory.index[0] =
        m.index.Count() ? static_cast<int32_t>(DoubleValues(m.index)[c]) : static_cast<int32_t>(c);
    factory.index[1] = factory.index[0];
    factory.point[0] = factory.point[1] = factory.index[0];
    factory.Expand(SelectAlternative(format, label), true);
    text.SetRelative(fx[c], fy[c]);
    text.SetAngleDegrees(angle);
    PageRect box;
    if (d_.DrawRichText(factory.text.c_str(), text, false, &box))
      d_.dataLabelExtent.Union(box);
  }
}

void CurvePainter2D::FreeTexts() {
  const int32_t colour = d_.freeTextInCurveColour ? d_.PaletteColor(c_.color) : d_.freeTextColour;
  if (colour == kNoColour)
    return;
  // Texts without their anchor bit stand relative to the first data point inside the area.
  double ax = 0, ay = 0;
  bool anchorFound = false;
  std::string text;
  for (int j = 0; j < Curve::kTexts; ++j) {
    // The first text continues none, whatever its chain bit says (SetChainedText sets it).
    if (j > 0 && c_.IsTextChained(j))
      continue; // drawn as part of the text it continues
    double *rect = c_.textRects[j];
    c_.GetText(j, text);
    if (text.empty()) {
      for (int k = j; k < Curve::kTexts && (k == j || c_.IsTextChained(k)); ++k)
        std::fill(c_.textRects[k], c_.textRects[k] + 4, 0.0);
      continue;
    }
    TextStyle style;
    style.InitFromDiagram(d_);
    style.color = colour;
    if ((c_.textFlags >> j) & 1) {
      style.SetAbsolute(c_.texts[j].x, c_.texts[j].y);
    } else {
      if (!anchorFound) {
        anchorFound = true;
        Arry x, y;
        if (Fetch(x, y)) {
          Map(x, y);
          DoubleValues fx(x), fy(y);
          for (uint32_t i = 0; i < fx.Count(); ++i)
            if (fx[i] >= 0 && fx[i] < 1 && fy[i] >= 0 && fy[i] < 1) {
              ax = fx[i];
              ay = fy[i];
              break;
            }
        }
      }
      style.SetRelative(c_.texts[j].x + ax, c_.texts[j].y + ay);
    }
    PageRect box;
    if (d_.DrawRichText(text.c_str(), style, false, &box)) {
      rect[0] = box.x0, rect[1] = box.y0, rect[2] = box.x1, rect[3] = box.y1;
      d_.freeTextExtent.Union(box);
    }
  }
}

void CurvePainter2D::Overlay(int16_t colour) {
  d_.SetupCurveStyle(c_, true, &pen_);
  Arry x, y, z;
  const double c = std::trunc(d_.polyDensity * d_.width);
  if (d_.PolynomialPoints(c_, x, y, z, c >= 1 ? static_cast<int32_t>(std::min(c, 1e6)) : 0) <= 0)
    return;
  d_.SetLineWidth(c_.lineWidth);
  d_.SetPenPaletteColor(colour);
  TraceLine(x, y, pen_);
  if (d_.window)
    d_.window->Flush();
  overlayX_ = std::move(x);
  overlayY_ = std::move(y);
}

void CurvePainter2D::OverlayNumber() {
  if (overlayX_.Count())
    d_.PaintCurveNumber(overlayX_, overlayY_, -(d_.CurveIndex(&c_) + 1));
}

} // namespace

void Diagram::PaintCurve2D(Curve &curve, bool numberLabel) {
  if (!window)
    return;
  DashPen pen = InitDashPen(*window);
  const int16_t overlay = PolynomialOverlayColor(*this, curve);
  if (curve.color <= 0 && overlay == 0)
    return;
  PaintColorReference(curve);
  CurvePainter2D painter(*this, curve, pen);
  if (curve.color > 0) {
    curve.StartSections(2);
    do
      painter.Member(curve.currentSection == 0, numberLabel);
    while (curve.NextSection());
  }
  painter.FreeTexts();
  if (overlay > 0) {
    curve.StartSections(2);
    do
      painter.Overlay(overlay);
    while (curve.NextSection());
    if (numberLabel)
      painter.OverlayNumber();
  }
}
