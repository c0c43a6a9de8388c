// Painting one curve of a 3-D or top-view diagram: the visible grid, contours below it, the
// surface (lit and shaded cells, or hidden-line mesh lines) in painter's order, the items
// (bars with lids, error bars and vectors, symbols, data labels), contours above it and the
// polynomial surface behind or in front.

#include "diagram/curves3d/curve_paint3d.h"

#include "base/text/text_routines.h"
#include "diagram/array_values.h"
#include "diagram/axis/axis.h"
#include "diagram/coding/color_coding.h"
#include "diagram/coding/curve_coding.h"
#include "diagram/contour/contour_draw.h"
#include "diagram/contour/contour_levels.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "diagram/labels/tick_labels.h"
#include "diagram/paint/dash_pen.h"
#include "diagram/paint/error_bar_channels.h"
#include "diagram/paint/page_surface.h"
#include "diagram/paint/visible_range.h"
#include "diagram/palette/color_palette.h"
#include "diagram/poly/polynomial_settings.h"
#include "diagram/richtext/rich_text.h"
#include "diagram/trace/line_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The German texts below are what the diagram's error record receives, together with the numeric
// codes that follow. They carry the shape, axis, contour and label problems found while a curve is
// painted.
const char kNoReferenceAxis[] = "Bezugsachse fehlt";
const char kTooSmall[] = "3D-Fläche: Mindestgröße = 1x1!";
const char kNot3D[] = "Die Kurvendaten besitzen keine 3D-Form";
const char kNoLevels[] = "Berechnung der Konturniveaus nicht möglich!";
const char kBadDataLabelFormat[] = "Inkorrektes Datenlabel-Format!";
enum : int32_t {
  kCodeTooSmall = 110,
  kCodeNot3D = 120,
  kCodeDataLabel = 130,
  kCodeNoZAxis = 210,
  kCodeNoAxis = 230,
  kCodeNoLevels = 240,
};
// The surface colour of a curve without its own.
constexpr int32_t kDefaultSurface = 0xA00000;
constexpr double kNudge = 1.034177e-12;
// Brightness of the flat lid on a bar cut off at the box: a curve colour scaled by 0.7 sets the
// cut end apart from the bar itself.
constexpr double kLidShade = 0.7;

// Doubles of an array in memory order of its elements, grids as z[i * ny + j].
std::vector<double> Values1D(const Arry &a) {
  DoubleValues v(a);
  std::vector<double> out(v.Count());
  for (uint32_t i = 0; i < v.Count(); ++i)
    out[i] = v[i];
  return out;
}

// Copies a two-dimensional array into z[i * ny + j], whatever its element type and storage order.
// The caller must already have matched nx and ny to the array's dimensions, as ReadSurface does,
// since nothing is checked here.
std::vector<double> Values2D(const Arry &a, uint32_t nx, uint32_t ny) {
  std::vector<double> out(static_cast<size_t>(nx) * ny);
  Arry copy;
  const Arry *src = &a;
  // Other element types are converted into a local copy first, because the loops below read raw
  // doubles through byte steps.
  if (a.Type() != ArrDouble) {
    copy = Arry(a, ArrDouble, 0);
    src = &copy;
  }
  const char *base = const_cast<Arry *>(src)->FirstElementPtr();
  // Addressing by byte steps lets transposed or otherwise strided arrays be read without
  // rearranging them. The loop order affects just the memory access pattern; both branches fill
  // the same output positions.
  const int64_t si = src->Dim(0).ByteStep(), sj = src->Dim(1).ByteStep();
  // Memory order: the dimension with the smaller step inside.
  if (std::llabs(sj) <= std::llabs(si)) {
    for (uint32_t i = 0; i < nx; ++i)
      for (uint32_t j = 0; j < ny; ++j)
        out[static_cast<size_t>(i) * ny + j] =
            *reinterpret_cast<const double *>(base + i * si + j * sj);
  } else {
    for (uint32_t j = 0; j < ny; ++j)
      for (uint32_t i = 0; i < nx; ++i)
        out[static_cast<size_t>(i) * ny + j] =
            *reinterpret_cast<const double *>(base + i * si + j * sj);
  }
  return out;
}

// Gives the tracers, which take arrays, their own copy of a vector, so the vector may be changed
// or dropped afterwards.
Arry ToArry(const std::vector<double> &v) {
  Arry a;
  std::copy(v.begin(), v.end(), NewDoubles(a, static_cast<uint32_t>(v.size())));
  return a;
}

// The painter's view of one pass: fractions and their page projection.
struct Surface {
  // Coordinates are fractions of the data box, with 0 to 1 visible. On a grid x has nx entries and
  // y has ny; for a point list y may hold a single value shared by all points.
  std::vector<double> x, y, z; // z: grid z[i * ny + j], or one per point
  uint32_t nx = 0, ny = 0;
  bool grid = false;
  // For a point list j is ignored, so callers can use one expression for both forms.
  double Z(uint32_t i, uint32_t j) const {
    return grid ? z[static_cast<size_t>(i) * ny + j] : z[i];
  }
};

// Walk order of the painter: far rows and columns first.
struct WalkOrder {
  // The flags refer to array indices, not to coordinates: whether an index runs down or up depends
  // on the direction in which the coordinate values are stored.
  bool rowsBackwards = false, columnsBackwards = false;
};

// Derives the order from the first and last coordinate, so x and y are expected to run in one
// direction. The surface and the items walk in this order, while the mesh lines walk against it.
WalkOrder FarFirst(const Diagram &d, const Surface &s) {
  const bool dxPositive = d.depthDX > 0;
  const bool yAscending = s.ny < 2 || s.y.back() >= s.y.front();
  const bool xAscending = s.nx < 2 || s.x.back() >= s.x.front();
  WalkOrder w;
  // Rows farther along Y lie behind whichever way the depth axis leans on the page; the lean
  // only decides which neighbour in a row lies behind.
  w.rowsBackwards = yAscending;
  // With ascending x and a depth axis leaning right (depthDX > 0) the walk starts at i = 0;
  // leaning left, it starts at the last column. Descending x swaps the two cases.
  w.columnsBackwards = dxPositive != xAscending;
  return w;
}

// Interprets a data value as a colour: 3.7 picks palette entry 3, -255 gives the direct colour
// value 255, and anything between -1 and 1, or not finite, yields the fallback.
int32_t ColourValueColour(const Diagram &d, double v, int32_t fallback) {
  if (!std::isfinite(v))
    return fallback;
  const double n = std::trunc(v);
  if (n == 0)
    return fallback;
  // The cap keeps the conversion to a 32-bit integer in range, as a larger double would make the
  // cast undefined. Direct colours are capped at 24 bits for the same reason.
  if (n > 0)
    return d.PaletteColor(static_cast<int32_t>(std::min(n, 1e9)));
  return static_cast<int32_t>(std::min(-n, 16777215.0));
}

// Adapts a 2-D trace along one row or column of a grid to the pen's 3-D mapping.
class MeshLinePen final : public LinePen {
public:
  // The fixed value is the coordinate that stays constant along the line: y for a line along X, x
  // for a line along Y. The pen is held by reference and must outlive this adapter.
  MeshLinePen(DashPen &pen, bool alongX, double fixed)
      : pen_(pen), alongX_(alongX), fixed_(fixed) {}
  void MoveTo(double u, double z) override {
    alongX_ ? pen_.MoveTo3(u, fixed_, z) : pen_.MoveTo3(fixed_, u, z);
  }
  void PolyTo(double u, double z, double steep, int32_t flags) override {
    alongX_ ? pen_.PolyTo3(u, fixed_, z, steep, flags) : pen_.PolyTo3(fixed_, u, z, steep, flags);
  }
  // Calls that are already three-dimensional pass through unchanged, without the fixed coordinate.
  void MoveTo3(double x, double y, double z) override { pen_.MoveTo3(x, y, z); }
  void PolyTo3(double x, double y, double z, double steep, int32_t flags) override {
    pen_.PolyTo3(x, y, z, steep, flags);
  }

private:
  DashPen &pen_;
  bool alongX_;
  double fixed_;
};

class Painter3D {
public:
  // Keeps references to the diagram and the curve, so the painter must not outlive the call that
  // created it. The polynomial flag selects a separate, unlit and uncoded colouring in Cells.
  Painter3D(Diagram &d, Curve &c, bool polynomial) : d_(d), c_(c), poly_(polynomial) {}

  // Oblique projection: depth shifts a point sideways and upward without shrinking it. With x =
  // 10, width = 80 and depthDX = 20, the point fx = 0.5, fy = 0.5 lands at 10 + 40 + 10 = 60.
  void Page(double fx, double fy, double fz, double &px, double &py) const {
    px = d_.x + d_.width * fx + d_.depthDX * fy;
    py = d_.y + d_.zExtent * fz + d_.depthDY * fy;
  }
  void Cells(const Surface &s);
  void Items(const Surface &s, ErrorBarChannels *errors, const CurveDataRange *range);

private:
  void Cell(const Surface &s, uint32_t i, uint32_t j, double dirX);
  void DrawCell(const double *page, int n, bool upper, const Corner3D *corners, double sx,
                double sy);
  // The coded colour of an item: source 1 the Z value as a colour value, 6 the visible
  // position over the count, 7 and above the data index, otherwise the height fraction.
  int32_t ItemColour(const ColorCoding &coding, double z, int64_t index, uint32_t position,
                     uint32_t n) const;
  void Bars(const Surface &s, uint32_t i, uint32_t j, double z, int64_t index, uint32_t n);
  void DataLabels(const Surface &s, const CurveDataRange *range);
  // The component of direction dir at point i along its own axis (fractions); false without.
  bool Component(ErrorBarChannels &e, int32_t dir, uint32_t i, const double *f, double &v);
  void ErrorBars(ErrorBarChannels &e, uint32_t i, double fx, double fy, double fz, double px,
                 double py);
  int64_t DataIndex(const CurveDataRange *range, const Surface &s, uint32_t i, uint32_t j) const;

  Diagram &d_;
  Curve &c_;
  bool poly_;
  // Cell colours.
  bool filled_ = false, penByFacing_ = false, lit_ = false;
  // Fill and line colours for the two sides of the surface; DrawCell picks a pair by the side
  // facing the viewer.
  int32_t upper_ = 0, lower_ = 0, penUpper_ = 0, penLower_ = 0;
  ColorCoding coding_;
  bool codeAreas_ = false, codeLines_ = false;
  LampLight lamps_[3];
  // Lamp share of the light, 0 to 1. The rest is ambient light, so 0 switches the lighting off.
  double share_ = 0;
};

// Settles the colours once for the whole surface, then hands the cells to Cell from far to near.
// Nearer cells cover farther ones simply by being drawn later, so the loop order is what hides the
// surface parts behind.
void Painter3D::Cells(const Surface &s) {
  const int32_t curveColour = d_.PaletteColor(c_.color);
  if (poly_) {
    const int16_t pc = PolynomialOverlayColor(d_, c_);
    filled_ = c_.polyDensity >= 1;
    const int32_t colour = pc > 0 ? d_.PaletteColor(pc) : curveColour;
    upper_ = lower_ = colour;
    // A filled polynomial surface gets outlines of colour 0, because lines in the fill colour
    // would make the cells run together.
    penUpper_ = penLower_ = filled_ ? 0 : colour;
  } else {
    codeAreas_ = c_.CodingActive(CodeAreas);
    codeLines_ = c_.CodingActive(CodeLines);
    if (codeAreas_ || codeLines_) {
      // The built coding is shared by areas and lines, so its mode is overwritten with exactly the
      // parts that are switched on.
      BuildColorCoding(d_, coding_, c_, d_.Palette());
      coding_.mode =
          static_cast<uint8_t>((codeAreas_ ? CodingBrush : 0) | (codeLines_ ? CodingPen : 0));
    }
    filled_ = c_.opaque || codeAreas_;
    // The lower side falls back to the upper colour, which in turn falls back to the default, so
    // the upper side has to be settled first.
    upper_ = c_.upperSide == kNoColour ? kDefaultSurface : c_.upperSide;
    lower_ = c_.lowerSide == kNoColour ? upper_ : c_.lowerSide;
    const int32_t lowerLine = c_.lowerLines == kNoColour ? curveColour : c_.lowerLines;
    penUpper_ = curveColour;
    // True when the side facing the viewer matters for the outline or the fill and lines are not
    // coded. It also makes Cell split folded cells, which show both sides at once.
    penByFacing_ = !codeLines_ &&
                   (lowerLine != curveColour || (!codeLines_ && !codeAreas_ && upper_ != lower_));
    penLower_ = penByFacing_ ? lowerLine : curveColour;
    if (codeLines_ && codeAreas_)
      penUpper_ = penLower_ = kNoColour;
    // The setting is a percentage: 40 gives a share of 0.4, and anything above 100 is held at 1,
    // which leaves no ambient light.
    share_ = c_.lighting > 0 ? std::min(c_.lighting / 100.0, 1.0) : 0;
    lit_ = share_ > 0;
    for (int k = 0; k < 3; ++k)
      lamps_[k].Init(d_.lamps[k], share_);
  }
  const WalkOrder w = FarFirst(d_, s);
  // The drawing direction along X in page terms, for the nudge of coincident corners.
  const double dirX = w.columnsBackwards ? -1 : 1;
  // Writing the bound as r + 1 < ny keeps the unsigned arithmetic from wrapping when there are
  // fewer than two rows. With ny = 4 the backward walk visits j = 2, 1, 0.
  for (uint32_t r = 0; r + 1 < s.ny; ++r) {
    const uint32_t j = w.rowsBackwards ? s.ny - 2 - r : r;
    for (uint32_t k = 0; k + 1 < s.nx; ++k) {
      const uint32_t i = w.columnsBackwards ? s.nx - 2 - k : k;
      Cell(s, i, j, dirX);
    }
  }
  if (d_.window)
    d_.window->Flush();
}

// Computes slopes and colour inputs from the whole cell, but draws just the part between floor and
// ceiling. A cell with a missing corner is left out, which leaves a hole in the surface.
void Painter3D::Cell(const Surface &s, uint32_t i, uint32_t j, double dirX) {
  // The corners go round the cell's edge, not row by row. The clipping, the area sign and the fold
  // test all rely on neighbouring entries being joined by an edge.
  Corner3D q[4] = {{s.x[i], s.y[j], s.Z(i, j)},
                   {s.x[i + 1], s.y[j], s.Z(i + 1, j)},
                   {s.x[i + 1], s.y[j + 1], s.Z(i + 1, j + 1)},
                   {s.x[i], s.y[j + 1], s.Z(i, j + 1)}};
  for (const Corner3D &c : q)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::isnan(c.z))
      return;
  // Page slopes of the cell along X and Y (mean of its two edges each way).
  double x1 = q[1].x;
  // A changed x1 enters the slope only; the drawn corners keep their coordinates. The sign follows
  // the drawing direction, so the slope of a vertical step does too.
  if (std::fabs(x1 - q[0].x) < 1e-12)
    x1 = q[0].x + kNudge * dirX;
  double dy = q[3].y - q[0].y;
  // Bounds the divisor away from zero while keeping its sign, so that rows at nearly the same
  // depth give a steep but finite slope for finite heights.
  if (std::fabs(dy) < 1e-6)
    dy = dy < 0 ? -1e-6 : 1e-6;
  const double depthLength = std::hypot(d_.depthDX, d_.depthDY);
  // Mean rise over run in page units. Rises of 0.2 and 0.4 average 0.3; with zExtent = 50, a cell
  // 0.1 wide and width = 100 this is 15 / 10 = 1.5.
  const double sx =
      ((q[1].z - q[0].z) + (q[2].z - q[3].z)) / 2 * d_.zExtent / ((x1 - q[0].x) * d_.width);
  // The run is measured along the projected depth axis. Without depth on the page there is no such
  // length, and the slope along Y counts as flat.
  const double sy = depthLength > 0 ? ((q[3].z - q[0].z) + (q[2].z - q[1].z)) / 2 * d_.zExtent /
                                          (dy * depthLength)
                                    : 0;
  Corner3D cut[kMaxCellCorners];
  // Cells wholly within the box skip the clipping. Others may come back with more than four
  // corners, or with fewer than three when nothing drawable remains.
  const bool inside = std::all_of(q, q + 4, [](const Corner3D &c) { return c.z >= 0 && c.z <= 1; });
  const int n = inside ? 4 : ClipToFloorAndCeiling(q, 4, cut);
  if (n < 3)
    return;
  const Corner3D *corners = inside ? q : cut;
  double page[2 * kMaxCellCorners];
  for (int k = 0; k < n; ++k)
    Page(corners[k].x, corners[k].y, corners[k].z, page[2 * k], page[2 * k + 1]);
  // Upper side towards the viewer: the projected cell keeps the orientation of its corners in
  // X and Y.
  const double orientation = (q[1].x - q[0].x) * (q[3].y - q[0].y);
  const double area = SignedArea(page, n) * (orientation < 0 ? -1 : 1);
  // A folded cell crosses itself on the page, and its signed area is just the balance of two
  // opposite triangles. Each triangle is therefore drawn for its own side. Cells cut at the box
  // have another corner count and stay whole.
  if (inside && penByFacing_ && !poly_) {
    double first[6], second[6];
    if (SplitFoldedCell(page, first, second)) {
      const double a1 = SignedArea(first, 3) * (orientation < 0 ? -1 : 1);
      const double a2 = SignedArea(second, 3) * (orientation < 0 ? -1 : 1);
      if ((a1 > 0) != (a2 > 0)) {
        DrawCell(first, 3, a1 > 0, q, sx, sy);
        DrawCell(second, 3, a2 > 0, q, sx, sy);
        return;
      }
    }
  }
  // The uncut corners are passed on, so a cell's coded colour does not depend on where the box
  // cuts it. A zero area counts as the upper side.
  DrawCell(page, n, area >= 0, q, sx, sy);
}

// Chooses fill and pen by side, lets the colour coding replace one of them, then applies the
// lighting to the fill. The corners serve as height source for the coding; the outline comes from
// page.
void Painter3D::DrawCell(const double *page, int n, bool upper, const Corner3D *corners, double sx,
                         double sy) {
  int32_t fill = upper ? upper_ : lower_;
  int32_t pen = upper ? penUpper_ : penLower_;
  double light[3] = {1, 1, 1};
  bool litAlready = false;
  if (lit_)
    LightFactors(lamps_, 3, share_, d_.ignoreFaceOrientation != 0, sx, sy, light);
  if (coding_.mode) {
    const double slope2 = sx * sx + sy * sy;
    // The default colour value is the mean height of two opposite corners, as a fraction of the Z
    // axis.
    double v = (corners[0].z + corners[2].z) / 2;
    switch (c_.colorSource) {
    case 1: {
      // The height is turned back into a data value because it is to be read as a colour itself.
      // Setting v to NAN afterwards keeps the ramp lookup below from replacing that colour.
      const double value = d_.FractionToData(2, &c_, corners[0].z, -1);
      const int32_t colour = ColourValueColour(d_, value, fill);
      if (coding_.mode & CodingBrush)
        fill = colour;
      else
        pen = colour;
      v = NAN;
      break;
    }
    case 2:
      // Steepness from 0 for a flat cell towards 1 for a vertical one: one minus the cosine of the
      // tilt. A squared slope of 3 gives 1 - 1/2 = 0.5.
      v = std::fabs(1 - 1 / std::sqrt(slope2 + 1));
      break;
    case 3:
      v = std::max(corners[0].z, corners[2].z);
      break;
    case 4:
      v = std::min(corners[0].z, corners[2].z);
      break;
    case 5:
      // Share of the slope that points along depth, mapped from -1..1 to 0..1. Slopes sx = 3 and
      // sy = 4 give (0.8 + 1) / 2 = 0.9; a flat cell has no direction and gets the middle.
      v = slope2 > 0 ? (sy / std::sqrt(slope2) + 1) / 2 : 0.5;
      break;
    default:
      break;
    }
    if (!std::isnan(v)) {
      if (coding_.mode & CodingBrush) {
        // A ramp takes the lighting itself.
        fill = coding_.ColorAt(v, lit_ ? light : nullptr);
        // Colours from a coding with its own value data have not been lit by ColorAt, so they
        // still need scaling below. Without this flag a ramp colour would be darkened twice.
        litAlready = lit_ && !coding_.values.Data();
      } else {
        pen = coding_.ColorAt(v);
      }
    }
  }
  if (filled_) {
    if (lit_ && !litAlready)
      d_.SetBrushColorScaled(fill, light);
    else
      d_.SetBrushColor(fill);
  }
  d_.SetPenColor(pen);
  d_.DrawPolygon(page, n, filled_);
}

// Translates a position in the cut and thinned pass back to the element number in the curve's own
// data. Without a range the positions are taken as data indices.
int64_t Painter3D::DataIndex(const CurveDataRange *range, const Surface &s, uint32_t i,
                             uint32_t j) const {
  const int64_t di = range ? range->DataIndex(0, i) : i;
  if (!s.grid)
    return di;
  // Grid data lie column by column: the index of node (i, j) in the curve's own Z.
  const Arry *z = c_.Arrays() ? c_.Arrays()[2] : nullptr;
  // The row length must come from the original Z, as the pass may hold fewer rows. With 5 rows,
  // node (2, 3) is element 2 * 5 + 3 = 13, even if just 4 rows are visible.
  const int64_t rows = z && z->Rank() == 2 ? z->DimSize(1) : s.ny;
  const int64_t dj = range ? range->DataIndex(1, j) : j;
  return di * rows + dj;
}

// Draws the items point by point: bar, then error bars, then symbol, so that the symbol ends up on
// top of its own bar. Labels follow after the last point and are not covered by later items.
void Painter3D::Items(const Surface &s, ErrorBarChannels *errors, const CurveDataRange *range) {
  const bool symbols = d_.symbolState.kind != 0;
  const bool bars = c_.barsDrawn != 0;
  const uint32_t count = s.grid ? s.nx * s.ny : s.nx;
  ColorCoding symbolCoding;
  PrepareColorCoding(d_, symbolCoding, c_, CodeSymbols, d_.Palette());
  const int32_t curveColour = d_.PaletteColor(c_.color);
  const bool filledSymbols = d_.symbolState.fill == SymbolFilled;
  const int32_t symbolPen = (filledSymbols && c_.border != kNoColour) ? c_.border : curveColour;
  const WalkOrder w = FarFirst(d_, s);
  const uint32_t rows = s.grid ? s.ny : 1;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t j = w.rowsBackwards ? rows - 1 - r : r;
    for (uint32_t k = 0; k < s.nx; ++k) {
      // Point lists keep their data order; the backward column walk applies to grids.
      const uint32_t i = s.grid && w.columnsBackwards ? s.nx - 1 - k : k;
      const double fx = s.x[i], fy = s.grid ? s.y[j] : s.y[std::min<size_t>(i, s.y.size() - 1)];
      double fz = s.Z(i, j);
      if (std::isnan(fz) || std::isnan(fx) || std::isnan(fy))
        continue;
      // Heights within 1e-9 of the box count as inside and are clamped, which absorbs rounding at
      // the limits. Heights farther out keep their value, as Bars needs to know which end is cut.
      const bool above = fz > 1 + 1e-9, below = fz < -1e-9;
      if (!above && !below)
        fz = std::clamp(fz, 0.0, 1.0);
      const int64_t index = DataIndex(range, s, i, j);
      // Bars come before the range test, because a bar whose value lies outside the box can still
      // have a visible part. Bars makes its own tests.
      if (bars)
        Bars(s, i, j, fz, index, count);
      if (above || below || fx < -1e-12 || fx > 1 + 1e-12 || fy < -1e-12 || fy > 1 + 1e-12)
        continue;
      double px, py;
      Page(fx, fy, fz, px, py);
      // The channels are addressed by data index rather than by visible position, since they were
      // prepared from the curve's full arrays.
      if (errors)
        ErrorBars(*errors, static_cast<uint32_t>(index), fx, fy, fz, px, py);
      if (symbols) {
        d_.SetPenColor(symbolPen);
        d_.SetBrushColor(curveColour);
        if (symbolCoding.mode) {
          const int32_t colour =
              ItemColour(symbolCoding, fz, index, s.grid ? j * s.nx + i : i, count);
          if (symbolCoding.mode & CodingBrush)
            d_.SetBrushColor(colour);
          if (symbolCoding.mode & CodingPen)
            d_.SetPenColor(colour);
        }
        d_.DrawCurveSymbol(px, py);
      }
    }
  }
  DataLabels(s, range);
  if (d_.window)
    d_.window->Flush();
}

// Directions come in pairs: 0 and 1 for X, 2 and 3 for Y, 4 and 5 for Z, so dir / 2 names the
// axis. The direction must be stored in the channels before the computation.
bool Painter3D::Component(ErrorBarChannels &e, int32_t dir, uint32_t i, const double *f,
                          double &v) {
  e.current = dir;
  if (!e.ComputeSeparate(d_, i, f))
    return false;
  // The channels hand out the offset projected onto the page: back to the axis's own fraction.
  const int kind = dir / 2;
  // A depth offset appears on the page as a sideways shift, so 3-D undoes the projection: 0.05 *
  // 80 / 20 = 0.2 of the depth for width = 80 and depthDX = 20. Without sideways lean the vertical
  // shift is used.
  if (kind == 0)
    v = e.offset[0];
  else if (kind == 1 && d_.type == Diag3D)
    v = d_.depthDX != 0 ? e.offset[0] * d_.width / d_.depthDX
                        : e.offset[1] * d_.effHeight / d_.depthDY;
  else if (kind == 1 || d_.type == Diag3D)
    v = e.offset[1];
  else
    return false; // heights do not show in a top view
  // Also rejects a depth component when the depth axis has no length on the page, where the
  // divisions above give no finite number.
  return std::isfinite(v);
}

void Painter3D::ErrorBars(ErrorBarChannels &e, uint32_t i, double fx, double fy, double fz,
                          double px, double py) {
  const int32_t colour = d_.PaletteColor(c_.color);
  d_.SetPenColor(colour);
  const double f[3] = {fx, fy, fz};
  // Page offset of the components along X, depth and height.
  auto draw = [&](double ox, double oy, double oz, double &dx, double &dy) {
    // The same projection as in Page, but without the origin, since these are distances from the
    // point.
    dx = ox * d_.width + oy * d_.depthDX;
    dy = oz * d_.zExtent + oy * d_.depthDY;
    d_.MoveTo(px, py);
    d_.LineBy(dx, dy);
  };
  double dx = 0, dy = 0;
  // Mode 0 draws up to six separate bars from the point; other modes join the components into one
  // arrow.
  if (c_.errorMode == 0) {
    for (int32_t dir = 0; dir < 6; ++dir) {
      double v = 0;
      if (!(e.bits & (1u << dir)) || !Component(e, dir, i, f, v))
        continue;
      const int kind = dir / 2;
      // A bar cut at the box gets no end stroke, because its visible end is not the true end of
      // the error.
      const bool cut = ClipOffset1D(f[kind], v);
      draw(kind == 0 ? v : 0, kind == 1 ? v : 0, kind == 2 ? v : 0, dx, dy);
      if (d_.errorBarSize != 0 && !cut) {
        // Moves from the tip to one end of the stroke and draws back through the tip to the other,
        // which centres the stroke on the bar's end.
        d_.MoveBy(e.stroke[0], e.stroke[1]);
        d_.LineBy(-2 * e.stroke[0], -2 * e.stroke[1]);
      }
    }
    return;
  }
  // A vector: the plus side of each axis kind.
  double o[3] = {0, 0, 0};
  bool any = false;
  for (int kind = 0; kind < 3; ++kind) {
    const int32_t dir = 2 * kind + 1;
    double v = 0;
    if ((e.bits & (1u << dir)) && Component(e, dir, i, f, v)) {
      o[kind] = v;
      any = true;
    }
  }
  if (!any)
    return;
  // The joined vector is clipped as a whole, not per component, so that shortening keeps its
  // direction. As with the separate bars, a cut end gets no arrow head.
  const int32_t cut =
      d_.type == DiagTopView ? ClipOffset2D(fx, fy, o) : ClipOffset3D(fx, fy, fz, o);
  draw(o[0], o[1], d_.type == DiagTopView ? 0 : o[2], dx, dy);
  if (d_.errorBarSize != 0 && cut == 0) {
    d_.SetBrushColor(colour);
    d_.DrawArrowHead(px, py, dx, dy, d_.errorBarSize, 1);
  }
}

int32_t Painter3D::ItemColour(const ColorCoding &coding, double z, int64_t index, uint32_t position,
                              uint32_t n) const {
  if (c_.colorSource == 1)
    return ColourValueColour(d_, d_.FractionToData(2, &c_, z, -1), d_.PaletteColor(c_.color));
  double v = z;
  if (c_.colorSource == 6)
    v = n > 1 ? static_cast<double>(position) / (n - 1) : 0;
  else if (c_.colorSource >= 7)
    v = static_cast<double>(index);
  return coding.ColorAt(v);
}

// Draws a bar from the base value to z, limited to the box, as a plain line or a solid. Height z
// may lie outside 0 to 1; base and top are each moved to the limit they exceed.
void Painter3D::Bars(const Surface &s, uint32_t i, uint32_t j, double z, int64_t index,
                     uint32_t n) {
  double b = d_.DataToFraction(2, &c_, c_.barBase, -1);
  bool baseBelow = false, baseAbove = false;
  // The negated comparison also catches NaN, so a base with no position on the axis is placed at
  // the floor.
  if (!(b >= -1e-9)) {
    b = 0;
    baseBelow = true;
  } else if (b > 1 + 1e-9) {
    b = 1;
    baseAbove = true;
  }
  b = std::clamp(b, 0.0, 1.0);
  const bool above = z > 1 + 1e-9, below = z < -1e-9;
  // Base and value lie beyond the same limit, so no part of the bar passes through the box.
  if ((above && baseAbove) || (below && baseBelow))
    return;
  double top = z;
  bool cutAtCeiling = false, cutAtFloor = false;
  if (above) {
    top = 1;
    cutAtCeiling = true;
  } else if (below) {
    top = 0;
    cutAtFloor = true;
  }
  const double fx = s.x[i], fy = s.grid ? s.y[j] : s.y[std::min<size_t>(i, s.y.size() - 1)];
  if (fx < -1e-12 || fx > 1 + 1e-12 || fy < -1e-12 || fy > 1 + 1e-12)
    return;
  double px, pBase, pTop;
  Page(fx, fy, b, px, pBase);
  // Base and top share fx and fy, hence the same px; just the vertical position differs.
  Page(fx, fy, top, px, pTop);
  const int32_t curveColour = d_.PaletteColor(c_.color);
  if (c_.barWidth == 0) {
    d_.SetPenColor(curveColour);
    d_.MoveTo(px, pBase);
    d_.LineTo(px, pTop);
    return;
  }
  ColorCoding coding;
  PrepareColorCoding(d_, coding, c_, CodeBars, d_.Palette());
  int32_t fill = curveColour;
  int32_t border = c_.border;
  if (coding.mode) {
    fill = ItemColour(coding, z, index, s.grid ? j * s.nx + i : i, n);
    if (coding.mode & CodingPen)
      border = fill;
  }
  const bool filled = c_.opaque || c_.CodingActive(CodeBars);
  double h, ddx, ddy;
  d_.BarGeometry3D(c_, h, ddx, ddy);
  d_.SetBrushColor(fill);
  // Order of the six values: centre, base, half width, vertical and horizontal depth offset, top.
  const double box[6] = {px, pBase, h, ddy, ddx, pTop};
  // An unfilled bar without a border colour would have nothing to show, so its outline takes the
  // fill colour.
  d_.DrawBar3D(box, border == kNoColour && !filled ? fill : border, filled);
  const bool fromAbove = d_.depthDY >= 0;
  // A cut end gets a lid if the viewer can see it: the ceiling end from above, the floor end from
  // below. The lid is a bar with equal base and top, which leaves its flat end face.
  if ((cutAtCeiling && fromAbove) || (cutAtFloor && !fromAbove)) {
    d_.SetBrushColor(
        static_cast<int32_t>(ScaleColor(static_cast<uint32_t>(curveColour), kLidShade)));
    const double lid[6] = {px, pTop, h, ddy, ddx, pTop};
    d_.DrawBar3D(lid, border, true);
  }
}

// Writes a formatted text at every interval-th visible point, counted separately along rows and
// columns of a grid. An interval of 3 on a grid thus labels one node in nine.
void Painter3D::DataLabels(const Surface &s, const CurveDataRange *range) {
  const DataLabelSettings *rec = c_.GetDataLabels();
  if (!rec || rec->interval <= 0)
    return;
  LabelContext contexts[3];
  for (int k = 0; k < 3; ++k)
    if (const Axis *a = d_.ReferenceAxis(k, &c_)) {
      contexts[k].PushLimits(*a);
      contexts[k].axis = a;
    }
  LabelStyle style;
  style.decimalChar = d_.DecimalChar();
  // Decimals are chosen after the limits of the axes are in the contexts and before the factory
  // takes contexts and style.
  for (int k = 0; k < 3; ++k)
    if (contexts[k].axis)
      ChooseDecimals(*contexts[k].axis, style, contexts[k], false);
  LabelFactory factory(contexts, 3, style);
  factory.env = static_cast<ScriptEnv *>(d_.environment);
  // The extra byte guarantees a terminator even if the format fills its field completely.
  char format[sizeof rec->format + 1] = {};
  std::memcpy(format, rec->format, sizeof rec->format);
  // The format is checked once before any label is drawn, so a bad one produces a single error and
  // no labels.
  if (factory.Compile(format, "-xyzXYZ") < 0) {
    d_.error.SetText(kCodeDataLabel, DrawErrProblem, kBadDataLabelFormat, 0);
    return;
  }
  TextStyle text;
  text.InitFromDiagram(d_);
  if (rec->curveColor > 0)
    text.SetPaletteColor(d_, c_.color);
  else
    text.color = d_.labelColour;
  text.size = rec->size / 100.0;
  text.align = AlignmentFromLabelCode(rec->align);
  text.absolute = 1;
  const auto interval = static_cast<uint32_t>(rec->interval);
  const uint32_t rows = s.grid ? s.ny : 1;
  auto pageHeight = [&](uint32_t i, uint32_t j, double &px, double &py) {
    const double fy = s.grid ? s.y[j] : s.y[std::min<size_t>(i, s.y.size() - 1)];
    Page(s.x[i], fy, s.Z(i, j), px, py);
  };
  for (uint32_t j = 0; j < rows; j += interval)
    for (uint32_t i = 0; i < s.nx; i += interval) {
      const double fx = s.x[i], fy = s.grid ? s.y[j] : s.y[std::min<size_t>(i, s.y.size() - 1)];
      const double fz = s.Z(i, j);
      // Written as a negated conjunction so that NaN in any coordinate fails it and the point is
      // skipped.
      if (!(fx >= -1e-12 && fx <= 1 + 1e-12 && fy >= -1e-12 && fy <= 1 + 1e-12 && fz >= -1e-9 &&
            fz <= 1 + 1e-9))
        continue;
      double angle = rec->angle;
      if (rec->angle < 0) {
        // The mean of the directions to the neighbours in the row, each folded into
        // (-pi/2, pi/2].
        auto direction = [&](uint32_t a, uint32_t b) {
          double ax, ay, bx, by;
          pageHeight(a, j, ax, ay);
          pageHeight(b, j, bx, by);
          double t = std::atan2(by - ay, bx - ax);
          if (t > std::numbers::pi / 2)
            t -= std::numbers::pi;
          else if (t <= -std::numbers::pi / 2)
            t += std::numbers::pi;
          return t;
        };
        // End points have one neighbour and take its direction; inner ones take the average, so 30
        // and 10 degrees give 20. A lone point stays at 0. Angles are measured on the page, after
        // projection.
        double t = 0;
        if (s.nx >= 2) {
          if (i == 0)
            t = direction(0, 1);
          else if (i + 1 == s.nx)
            t = direction(i - 1, i);
          else
            t = (direction(i - 1, i) + direction(i, i + 1)) / 2;
        }
        angle = rec->angle + t * 180 / std::numbers::pi;
      }
      factory.SetFraction(0, fx);
      factory.SetFraction(1, fy);
      factory.SetFraction(2, fz);
      const int64_t di = range ? range->DataIndex(0, i) : i;
      // For a point list both indices are the point's own number, as there is no second dimension
      // to count.
      const int64_t dj = s.grid ? (range ? range->DataIndex(1, j) : j) : di;
      factory.index[0] = static_cast<int32_t>(di);
      factory.index[1] = static_cast<int32_t>(dj);
      factory.Expand(SelectAlternative(format, static_cast<int32_t>(i + j * s.nx)), true);
      double px, py;
      Page(fx, fy, fz, px, py);
      text.x = px;
      text.y = py;
      text.SetAngleDegrees(angle);
      PageRect box;
      // The extent of the labels grows with the boxes of texts that were really drawn.
      if (d_.DrawRichText(factory.text.c_str(), text, false, &box))
        d_.dataLabelExtent.Union(box);
    }
}

// Reads X, Y, Z of a pass into the painter's form; records the shape errors.
bool ReadSurface(Diagram &d, Curve &c, const Arry &X, const Arry &Y, const Arry &Z, Surface &s) {
  const int32_t index = d.CurveIndex(&c);
  s.nx = X.Count();
  s.ny = Y.Count();
  if (s.nx == 0 || s.ny == 0) {
    d.error.Set(kCodeTooSmall, DrawErrProblem, CtxDrawCurve, index, kTooSmall);
    return false;
  }
  s.grid = Z.Rank() == 2;
  const uint32_t first = Z.Rank() >= 1 ? Z.DimSize(0) : 0;
  const uint32_t second = s.grid ? Z.DimSize(1) : Z.Count();
  // A grid must be nx by ny. A point list needs one z per x and either one y per point or a single
  // common y. The copies below index by these counts and must come after the test.
  if (first != s.nx || second != (s.grid ? s.ny : s.nx) || (!s.grid && s.ny != s.nx && s.ny != 1)) {
    d.error.Set(kCodeNot3D, DrawErrProblem, CtxDrawCurve, index, kNot3D);
    return false;
  }
  s.x = Values1D(X);
  s.y = Values1D(Y);
  s.z = s.grid ? Values2D(Z, s.nx, s.ny) : Values1D(Z);
  return true;
}

// The curve's free texts: absolute ones at their page position, the others relative to the
// projected first point.
void FreeTexts3D(Diagram &d, Curve &c, const double *anchor) {
  const int32_t colour = d.freeTextInCurveColour ? d.PaletteColor(c.color) : d.freeTextColour;
  if (colour == kNoColour)
    return;
  std::string text;
  for (int j = 0; j < Curve::kTexts; ++j) {
    if (j > 0 && c.IsTextChained(j))
      continue; // part of the text it continues; the first continues none
    double *rect = c.textRects[j];
    c.GetText(j, text);
    if (text.empty()) {
      // A text that is now empty must not keep the rectangle of an earlier paint.
      std::fill(rect, rect + 4, 0.0);
      continue;
    }
    TextStyle style;
    style.InitFromDiagram(d);
    style.color = colour;
    // Bit j of the flags marks text j as absolute; without it the anchor is added to the position,
    // so the text moves with the data.
    if ((c.textFlags >> j) & 1)
      style.SetAbsolute(c.texts[j].x, c.texts[j].y);
    else
      style.SetRelative(c.texts[j].x + anchor[0], c.texts[j].y + anchor[1]);
    PageRect box;
    if (d.DrawRichText(text.c_str(), style, false, &box)) {
      rect[0] = box.x0, rect[1] = box.y0, rect[2] = box.x1, rect[3] = box.y1;
      d.freeTextExtent.Union(box);
    }
  }
}

} // namespace

void Diagram::BarGeometry3D(const Curve &curve, double &halfWidth, double &depthX,
                            double &depthY) const {
  // The bar width is a fraction of the diagram width: 0.1 of a width of 80 gives a half width of
  // 4.
  halfWidth = curve.barWidth * 0.5 * width;
  const double aspectRatio = WindowAspect() > 0 ? WindowAspect() : 1;
  // The depth is in percent of the bar width, of which half is taken to each side: barDepth = 100
  // at an aspect ratio of 1 gives 100 * 0.005 * 4 = 2 for a half width of 4.
  double d = curve.barDepth * aspectRatio * 0.005 * halfWidth;
  if (type == DiagTopView)
    d *= 2;
  const double length = std::hypot(depthDX, depthDY);
  // Lays the length d along the projected depth axis. For d = 2 and an axis of (3, 4) the offsets
  // are 1.2 and 1.6; a diagram without depth gives flat bars.
  depthX = length > 0 ? d * depthDX / length : 0;
  depthY = length > 0 ? d * depthDY / length : 0;
}

// Draws a grid as lines along X and then along Y, and a point list as one line through space. It
// reads the arrays itself, so it works both from PaintCurveItems3D and alone.
void Diagram::PaintMeshLines3D(const Arry &X, const Arry &Y, const Arry &Z, Curve &curve,
                               bool polynomial) {
  if (!window)
    return;
  Surface s;
  if (!ReadSurface(*this, curve, X, Y, Z, s))
    return;
  const int32_t curveColour = PaletteColor(curve.color);
  int32_t high = curveColour, low = curve.lowerLines == kNoColour ? curveColour : curve.lowerLines;
  if (polynomial) {
    const int16_t pc = PolynomialOverlayColor(*this, curve);
    if (pc > 0)
      high = low = PaletteColor(pc);
  }
  if (!s.grid) {
    DashPen pen = InitDashPen(*window);
    SetupCurveStyle(curve, polynomial, &pen);
    pen.SetDepth(depthDX, depthDY);
    SetPenColor(high);
    Arry ax = ToArry(s.x), ay = ToArry(s.y), az = ToArry(s.z);
    TraceLine3D(ax, ay, az, pen);
    window->Flush();
    return;
  }
  // Lines are hidden for an opaque curve, or for a polynomial surface when lines are on. A single
  // column has no surface that could hide anything.
  const bool hide = (polynomial ? lineOn != 0 : curve.opaque != 0) && s.nx >= 2;
  DashPen pen = InitDashPen(*window, hide);
  SetupCurveStyle(curve, polynomial, &pen);
  pen.SetDepth(depthDX, depthDY);
  pen.SetColors(high, low);
  SetPenColor(high);
  bool alongX = true, alongY = true;
  // Bit 1 of the line mode asks for lines along X, bit 2 for lines along Y. Polynomial surfaces
  // ignore the mode and get both.
  if (!polynomial && curve.IsGrid()) {
    alongX = curve.lineMode3D & 1;
    alongY = (curve.lineMode3D & 2) != 0;
  }
  if (s.ny < 2)
    alongY = false;
  if (s.nx < 2)
    alongX = false;
  const TraceScale scale{static_cast<double>(interpolationDensity), width};
  const int32_t interpolation = polynomial ? 0 : curve.interpolation;
  auto trace = [&](std::vector<double> u, std::vector<double> v, bool rowLine, double fixed) {
    // Splines are fitted through the remaining points, so missing ones are squeezed out in place;
    // the vectors arrive by value for that. Straight tracing receives the gaps unchanged.
    if (interpolation != 0) {
      size_t m = 0;
      for (size_t k = 0; k < u.size(); ++k)
        if (!std::isnan(u[k]) && !std::isnan(v[k]))
          u[m] = u[k], v[m] = v[k], ++m;
      u.resize(m);
      v.resize(m);
    }
    if (u.size() < 2)
      return;
    MeshLinePen line(pen, rowLine, fixed);
    Arry au = ToArry(u), av = ToArry(v);
    if (interpolation == 0)
      TraceLine(au, av, line);
    else if (interpolation == 1)
      TraceCubicSpline(scale, au, av, line);
    else
      TraceBSpline(scale, au, av, line, interpolation);
  };
  // Near lines first: the opposite of the surface's order.
  const WalkOrder w = FarFirst(*this, s);
  if (alongX) {
    for (uint32_t r = 0; r < s.ny; ++r) {
      // With ascending y the walk starts at j = 0, the row nearest to the viewer. Changing this
      // order would break the hiding of lines when it is switched on.
      const uint32_t j = w.rowsBackwards ? r : s.ny - 1 - r;
      std::vector<double> v(s.nx);
      for (uint32_t i = 0; i < s.nx; ++i)
        v[i] = s.Z(i, j);
      trace(s.x, v, true, s.y[j]);
    }
  }
  // The second family starts with a cleared hiding state; otherwise the lines along X would
  // already count as obstacles for those along Y that cross them.
  if (alongX && alongY)
    pen.ResetHidden();
  if (alongY) {
    for (uint32_t k = 0; k < s.nx; ++k) {
      const uint32_t i = w.columnsBackwards ? k : s.nx - 1 - k;
      std::vector<double> v(s.ny);
      for (uint32_t j = 0; j < s.ny; ++j)
        v[j] = s.Z(i, j);
      trace(s.y, v, false, s.x[i]);
    }
  }
  window->Flush();
}

// The pass is a set of bits: 1 for the curve's surface or lines, 2 for its items, 4 for the
// polynomial surface. The arrays must already hold axis fractions.
void Diagram::PaintCurveItems3D(const Arry &X, const Arry &Y, const Arry &Z, Curve &curve,
                                ErrorBarChannels *errors, uint32_t pass,
                                const CurveDataRange *range) {
  Surface s;
  if (!ReadSurface(*this, curve, X, Y, Z, s))
    return;
  Painter3D painter(*this, curve, (pass & 4) != 0);
  if (pass & 5) {
    bool first = true, second = true;
    const bool polynomial = (pass & 4) != 0;
    if (s.grid && curve.IsGrid() && !polynomial) {
      first = curve.lineMode3D & 1;
      second = (curve.lineMode3D & 2) != 0;
    } else {
      // Point lists and polynomial surfaces follow the general line switch instead of the line
      // mode. A second family needs a grid with at least two rows.
      first = second = lineOn != 0;
      if (!s.grid)
        second = false;
      else if (s.ny < 2)
        second = false;
    }
    if (first || second) {
      // Cells are drawn if both line families are wanted and at least one cell exists; a single
      // family, or one row or column, is drawn as lines.
      if (first && second && s.grid && s.nx > 1 && s.ny > 1)
        painter.Cells(s);
      else
        PaintMeshLines3D(X, Y, Z, curve, polynomial);
    }
  }
  if (pass & 2)
    painter.Items(s, errors, range);
}

// Evaluates the fitted polynomial at the curve's visible coordinates and paints the result as a
// surface of its own. It changes the diagram's line style, so the caller has to set the curve's
// style again afterwards.
void Diagram::PaintPolynomialOverlay3D(Curve &curve) {
  if (!window)
    return;
  Arry X, Y, Z;
  if (!curve.GetCoordinates(X, 0, 3) || !curve.GetCoordinates(Y, 1, 3))
    return;
  const int kind = curve.IsGrid() ? 2 : 1;
  // Private double copies, because clipping and conversion below work in place.
  Arry x(X, ArrDouble, 0), y(Y, ArrDouble, 0);
  AxisClip cx, cy;
  if (ClipArrayToAxis(x, 0, curve, cx, -1) == 0)
    return;
  // For curves that are not grids y just accompanies x and is not cut on its own.
  if (kind == 2 && ClipArrayToAxis(y, 1, curve, cy, -1) == 0)
    return;
  // The polynomial is evaluated in data units, so this must happen after the clipping and before
  // the conversion to fractions.
  curve.PolynomialGrid(x, y, Z);
  if (Z.Count() == 0)
    return;
  if (kind == 2 && Z.Rank() != 2) {
    const uint32_t counts[2] = {x.Count(), y.Count()};
    // The product is formed in 64 bits, so large counts cannot wrap and match by accident. A flat
    // result of the right size is then reshaped to a grid.
    if (Z.Count() != static_cast<uint64_t>(counts[0]) * counts[1])
      return;
    Z.Redim(2, counts);
  }
  DataToFractions(0, &curve, x, -1);
  DataToFractions(1, &curve, y, -1);
  DataToFractions(2, &curve, Z, -1);
  SetupCurveStyle(curve, true, nullptr);
  SetLineWidth(curve.lineWidth);
  PaintCurveItems3D(x, y, Z, curve, nullptr, 4, nullptr);
}

// Runs the layers from back to front: reference bar or polynomial surface behind, contours below,
// surface, items, contours above, polynomial in front, texts. A failed precondition ends the paint
// early, after whatever has already been drawn.
void Diagram::PaintCurve3D(Curve &curve) {
  if (!window)
    return;
  const int32_t index = CurveIndex(&curve);
  if (!ReferenceAxis(2, &curve)) {
    error.Set(kCodeNoZAxis, DrawErrFailure, CtxDrawCurve, 0, kNoReferenceAxis);
    return;
  }
  // The depth position follows from a fraction of the Y axis and has to be stored before the
  // coordinates are fetched below.
  if (curve.Kind() == 2 && curve.sectionMode == -2 && ReferenceAxis(1, &curve))
    curve.SetDepthPosition(FractionToData(1, &curve, curve.sectionPos, -1));
  const int16_t overlay = PolynomialOverlayColor(*this, curve);
  if (curve.color <= 0 && overlay <= 0)
    return;
  // A reference bar standing behind the data is painted before them.
  const bool barBehind = type == Diag3D && curve.refDepth > 0.5;
  if (barBehind)
    PaintColorReference(curve);
  SetLineWidth(curve.lineWidth);
  // The sign of the pattern decides the layer: negative paints the polynomial surface behind the
  // data here, otherwise it comes after them near the end.
  if (overlay > 0 && curve.polyPattern < 0)
    PaintPolynomialOverlay3D(curve);
  SetupCurveStyle(curve, false, nullptr);

  // The visible data: grids cut per coordinate, interpolated at the limits when contours are
  // drawn, else as a span when no mesh lines show or the diagram asks for it.
  Arry X, Y, Z;
  if (!curve.GetCoordinates(X, 0, 3) || !curve.GetCoordinates(Y, 1, 3) ||
      !curve.GetCoordinates(Z, 2, 3) || X.Count() == 0 || Y.Count() == 0)
    return;
  for (int kind = 0; kind < 2; ++kind)
    if (!ReferenceAxis(kind, &curve)) {
      error.Set(kCodeNoAxis, DrawErrFailure, CtxDrawCurve, 0, kNoReferenceAxis);
      return;
    }
  const bool grid = Z.Rank() == 2;
  // The shape first: the cut and thinning below take it for granted.
  if (grid ? Z.DimSize(0) != X.Count() || Z.DimSize(1) != Y.Count()
           : Z.Count() != X.Count() || (Y.Count() != X.Count() && Y.Count() != 1)) {
    error.Set(kCodeNot3D, DrawErrProblem, CtxDrawCurve, index, kNot3D);
    return;
  }
  const bool contours =
      grid && ContourSettings::ActivePlanes(curve.contour.get(), ContourPlaneMask, 3) != 0;
  const uint32_t logBits = LogAxisBits(&curve);
  CurveDataRange range;
  range.mode = RangeIndex0 | RangeIndex1;
  Arry x(X, ArrDouble, 0), y(Y, ArrDouble, 0), z(Z, ArrDouble, 0);
  // X and Y become fractions first, since the cut compares them with 0 and 1. Z keeps its data
  // values until Build has cut and thinned the arrays, and is converted afterwards.
  DataToFractions(0, &curve, x, static_cast<int32_t>(logBits));
  DataToFractions(1, &curve, y, static_cast<int32_t>(logBits));
  if (grid) {
    const bool span = !contours && (curve.lineMode3D == 0 || (options3D & 2) != 0);
    for (int d = 0; d < 2; ++d) {
      Arry &a = d == 0 ? x : y;
      if (a.Rank() != 1 || ClipAxisArray(a, 0, 1, range.clip[d], span) == 0)
        return;
    }
  } else {
    // Point lists are not cut here: the range covers all points, and Items skips those outside one
    // by one.
    range.clip[0] = AxisClip{};
    range.clip[0].count = x.DimSize(0);
    range.clip[1] = range.clip[0];
  }
  range.Build(x, y, z, maxPoints);
  DataToFractions(2, &curve, z, static_cast<int32_t>(logBits));

  // The item pass works on whole cells only.
  Arry ix(x, ArrDouble, 0), iy(y, ArrDouble, 0), iz(z, ArrDouble, 0);
  // The items get their own range with copied index arrays, as dropping partial edge cells changes
  // it while the surface pass still needs the full one.
  CurveDataRange itemRange;
  itemRange.mode = range.mode;
  itemRange.clip[0] = range.clip[0];
  itemRange.clip[1] = range.clip[1];
  for (int d = 0; d < 2; ++d)
    itemRange.index[d] = Arry(range.index[d], range.index[d].Type(), 0);
  // Too few whole lines left after the cut: the data show as a surface only.
  const bool items = !grid || (itemRange.CutPartialEdges(ix, iy, iz) && itemRange.DropEdgeCells());
  ErrorBarChannels errors;
  const bool withErrors =
      curve.errorMode >= 0 && errors.Prepare(*this, curve, logBits, true, curve.Arrays());

  // The anchor of free texts: the projected first visible point, in data-area fractions.
  double anchor[2] = {0, 0};
  {
    DoubleValues vx(x), vy(y), vz(z);
    if (vx.Count() && vy.Count() && vz.Count()) {
      const double areaHeight = effHeight > 0 ? effHeight : 1;
      // Depth offsets are page units and are divided by the area size to become fractions: 0.25 +
      // 0.5 * 20 / 80 = 0.375. In a top view the page's vertical position is y itself.
      anchor[0] = vx[0] + vy[0] * depthDX / width;
      anchor[1] = type == DiagTopView ? vy[0] : vz[0] + vy[0] * depthDY / areaHeight;
    }
  }

  TickList levels;
  ContourGrid cgrid;
  if (contours) {
    // Missing levels are reported as a problem, but the curve itself is still painted.
    if (!ContourLevels(*this, curve, levels)) {
      error.SetText(kCodeNoLevels, DrawErrProblem, kNoLevels, 0);
    } else {
      cgrid.x = Values1D(x);
      cgrid.y = Values1D(y);
      cgrid.z = Values2D(z, x.Count(), y.Count());
      // Stage 1 draws the contours that lie under the surface. The grid is kept for stage 2, which
      // runs after the surface and items.
      DrawContours(cgrid, levels, 1, curve);
    }
  }
  if (curve.color > 0) {
    // Contours and the reference bar may have left another pen behind, so style, colour and width
    // are set again before the surface.
    SetupCurveStyle(curve, false, nullptr);
    SetPenPaletteColor(curve.color);
    SetLineWidth(curve.lineWidth);
    // The surface uses the arrays with their partial cells at the box limits, so it reaches the
    // edge. The items use the reduced arrays, so no symbol or bar appears at an interpolated edge
    // point.
    PaintCurveItems3D(x, y, z, curve, nullptr, 1, &range);
    if (items)
      PaintCurveItems3D(ix, iy, iz, curve, withErrors ? &errors : nullptr, 2, &itemRange);
  }
  if (contours && levels.Count() > 0)
    DrawContours(cgrid, levels, 2, curve);
  if (overlay > 0 && curve.polyPattern >= 0)
    PaintPolynomialOverlay3D(curve);
  if (!barBehind)
    PaintColorReference(curve);
  if (curve.color > 0)
    FreeTexts3D(*this, curve, anchor);
}
