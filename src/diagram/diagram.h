#pragma once
// One diagram of a plot: the 1910-byte settings block that plot, project and clipboard files
// carry (typed fields written and read field by field at their offsets), its axis groups, its
// curves and curve template, and the in-memory layout and projection state rebuilt after every
// read. The diagram never throws to its callers: errors go into its DrawError record.

#include "diagram/axis/axis_group.h"
#include "diagram/curve.h"
#include "diagram/curves2d/curve_symbols.h"
#include "diagram/draw_error.h"
#include "diagram/pick/element_ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Arry;
struct ColorPalette;
struct ContourGrid;
struct ErrorBarChannels;
class TickList;
class DashPen;
struct CurveDataRange;
struct AxisClip;
class PageSurface;
class d2DSet;
struct TextStyle;

// Diagram types.
enum : int16_t {
  Diag2D = 2,
  Diag3D = 3,
  DiagTopView = 4,
};

// Aux words of diagram entries: how the caller writes the diagram.
enum : uint16_t {
  DiagKindPlot = 12612,
  DiagKindTemplate = 22084,
  DiagKindView = 22596,
  DiagKindClipboard = 0,
};

struct Lamp {
  int16_t angleXY = -45;
  int16_t angleXZ = 40;
  int32_t colour = 0xFFFFFF;
};

struct LegendSettings {
  double x = 0.1, y = 0.9;
  uint16_t shown = 0;
  uint16_t symbolWidth = 6;
  uint16_t curveColours = 0;
  uint16_t frame = 1;
  int32_t background = -5;
  uint16_t transparent = 0;
  char title[256] = {};
  uint16_t flags = 1;
  uint16_t textSize = 100;
};

// Legend flags (offset 1006).
enum : uint16_t {
  LegendTitleCentred = 0x01,
  LegendLeftwards = 0x10,
  LegendUpwards = 0x20,
  LegendInPage = 0x40,
  LegendReversed = 0x80,
};

class Diagram {
public:
  static constexpr uint32_t kBlockSize = 1910;
  static constexpr uint16_t kVersion = 9;
  static constexpr uint32_t kTextRoom = 256;

  // ---- the stored block, in offset order ----
  uint16_t version = kVersion;
  int16_t type = Diag2D;
  double x = 0.15, y = 0.15, width = 0.75, height = 0.75;
  double depth = 0.3;
  double angle = 40; // degrees
  uint16_t reserved52 = 1;
  uint16_t v6TextIndex = 0, v6GridIndex = 0, v6FrameIndex = 0, v6FreeTextIndex = 0;
  uint16_t freeTextInCurveColour = 1;
  int32_t labelColour = 0, titleColour = 0, gridColour = 0xC0C0C0, frameColour = 0;
  double fontFactor = 1.0;
  double symbolSizeFactor = 0;
  uint16_t minFontSize = 1;
  uint16_t framePenWidth = 100;
  double tickSize = 0.8;
  double captionDistance = 1.5;
  double titleDistance = 0.5;
  double aspect = 1.0;
  double lineSpacing = 1.0;
  double supSize = 0.8;
  uint16_t axisTitlesCentred = 1;
  uint16_t captionCentred = 1;
  uint16_t polyDensity = 100;
  uint16_t interpolationDensity = 297;
  uint16_t frameDistance = 100;
  uint16_t shadowWidth = 100;
  double supShift = 0.45;
  uint16_t legendShown = 0;
  uint16_t legendSymbolWidth = 6;
  uint16_t legendCurveColours = 0;
  uint16_t legendFrame = 1;
  double legendX = 0.1, legendY = 0.9;
  char title[kTextRoom] = {};
  char caption[kTextRoom] = {};
  uint16_t errorBarSize = 100;
  uint16_t v6BackgroundIndex = 0;
  uint16_t frameDrawn = 0;
  uint16_t v6DataAreaIndex = 0;
  uint16_t v6LegendBackIndex = 0;
  uint16_t legendTransparent = 0;
  Lamp lamps[3];
  uint16_t ignoreFaceOrientation = 0;
  uint16_t options3D = 0;
  uint16_t minorTickSize = 70;
  uint16_t gridPenWidth = 50;
  uint16_t frameExtentBits = 13;
  char legendTitle[kTextRoom] = {};
  uint16_t legendFlags = LegendTitleCentred;
  uint16_t maxContourLines = 250;
  uint16_t legendTextSize = 100;
  int32_t legendBackground = -5;
  int32_t dataAreaColour = -5;
  int32_t backgroundColour = -5;
  int32_t freeTextColour = 0;
  uint16_t axisArrowSize = 0;
  uint16_t axisArrowFilled = 1;
  int32_t maxPoints = 0;
  uint16_t contourColourDensity = 2;
  uint8_t reserved1038[870] = {};
  uint16_t reserved1908 = 0;

  // ---- in memory ----
  Curve *curves = nullptr;
  int32_t curveCount = 0;
  Curve *curveTemplate = nullptr;
  AxisGroupList groups;
  Diagram *undoSnapshot = nullptr; // see UndoDisabled
  bool layoutDirty = true;
  PageSurface *window = nullptr; // output of the current pass
  double pageAngle = 0, pageTan = 0, pageSin = 0, pageCos = 1;
  double depthDX = 0, depthDY = 0, zExtent = 0, depthLength = 0;
  double effHeight = 0, emHeight = 0, lineHeight = 0, charWidth = 0, descent = 0,
         internalLeading = 0, legendLines = 0, legendSymbolArea = 0, lastScale = 0;
  PageRect dataArea, freeTextExtent, dataLabelExtent, extent, titleRect, captionRect;
  bool measuringOnly = false;
  double textAngle = 0;
  void *environment = nullptr; // interpreter environment bound while a curve is painted
  DrawError error;

  // The undo-snapshot field's value that disables undo for this diagram.
  static Diagram *UndoDisabled() { return reinterpret_cast<Diagram *>(1); }

  // ---- construction ----
  explicit Diagram(int diagramType);
  Diagram(); // empty, to be read into
  Diagram(const Diagram &other, bool withData);
  Diagram &operator=(const Diagram &) = delete;
  ~Diagram();

  void CopyLayout(const Diagram &other);
  void Clear();
  void ResetRuntime();

  // ---- the block ----
  void WriteBlock(unsigned char *p) const;
  void ReadBlock(const unsigned char *p);

  // ---- layout ----
  void SetPosition(double px, double py);
  void MovePosition(double dx, double dy);
  void SetSize(double w, double h, double d);
  void ScaleSize(double fx, double fy, double fz);
  double SetAngle(double degrees);
  void SetType(int newType, bool adjust);
  void SetTextFactors(double font, double size, double shift);
  void SetAreaColors(int32_t background, int32_t dataArea);
  bool SetFreeTextColor(int32_t colour);
  void ResetLamps();
  int32_t ResolveColor(int32_t colour) const;
  void SelectFramePen();
  void SelectGridPen();

  // ---- curves ----
  Curve *GetCurve(int32_t i) const;
  Curve *CheckedCurve(int32_t i);
  int32_t CurveIndex(const Curve *curve) const;
  Curve *FindCurveByEditor(const void *dialog) const;
  void AppendCurve(Curve *curve);
  void InsertCurveAt(Curve *curve, int32_t i);
  Curve *RemoveCurve(int32_t i);
  void DeleteCurve(int32_t i);
  Curve *InsertCurve(Curve *curve, int32_t mask, bool useTemplate);
  Curve *AddCurveFromDataSet(d2DSet &set, int32_t setIndex, int32_t mask, bool reference,
                             bool useTemplate);
  Curve *AddCurveFromArrays(Arry *x, Arry *y, Arry *z, int32_t mask, bool own, bool useTemplate);
  Curve *AddCurveFromView(d2DSet &view, int32_t mask, bool useTemplate);
  Curve *AddCurveCopy(const Curve &curve, bool withData);
  void CopyCurves(const Diagram &other, bool withData);
  void SetCurveTemplate(Curve *curve);
  bool SetTemplateFromCurve(int32_t i);
  // The template, or curve i when there is none, applied to curve; true when it changed it.
  bool ApplyCurveTemplate(Curve *curve, int32_t i);
  // The template's style on curve i, which keeps its own axis groups; false without either.
  bool ApplyTemplate(int32_t i);
  // A copy of curve i appended, its data shared (reference) or copied; null without the curve.
  Curve *DuplicateCurve(int32_t i, bool reference);

  // ---- legend ----
  int ShowLegend(int v);
  void GetLegend(LegendSettings &out) const;
  void SetLegend(const LegendSettings &in);
  void SetLegendPosition(double lx, double ly, uint16_t legendBits);
  void SetLegendStyle(uint16_t symbolWidth, uint16_t frame, uint16_t textInCurveColour,
                      uint16_t transparent, int32_t background);
  void MoveLegend(double dx, double dy, bool inPage);

  // ---- moving content between diagrams ----
  const char *MergeInto(Diagram &target, uint32_t what, int32_t curve);
  void TransferParts(Diagram &target, uint32_t partFlags);

  // ---- undo snapshot ----
  bool TakeUndoSnapshot();
  Diagram *DetachUndoSnapshot();
  void DiscardUndoSnapshot();
  void EnableUndo(bool on);

  static int32_t ElementChangeCode(uint32_t selected);

  // ---- axes and axis groups ----
  int Dims() const { return type == Diag2D ? 2 : 3; }
  Axis *GetAxisById(int32_t id) const;
  Axis *GetAxis(int kind, int group) const;
  bool HasGroup(int group) const;
  int32_t GroupCount() const;
  void PutAxis(int kind, int group, Axis *axis);
  const char *InsertAxis(Axis *axis, int group);
  Axis *AddAxisFromSpec(const AxisSpec &spec);
  Axis *AddAxisCopy(const AxisSpecRange &spec);
  Axis *AddNamedAxis(int kind, int group, const char *name, double value);
  // A new axis of kind and group with the defaults of the diagram's type; null when it cannot
  // be made.
  Axis *AddDefaultAxis(int kind, int group);
  void DeleteAxis(int32_t id);
  void DeleteAxisGroup(int group);
  void AppendAxisGroup(AxisGroup *group);
  void SetAxisLink(int32_t id, int32_t target);
  void RetargetAxisLinks(int32_t from, int32_t to);
  Axis *ResolveAxisLink(int32_t id, bool sameKindOnly, bool acceptCycle) const;
  void ApplyAxisLinks();
  Axis *FindAxis(int kind, int group, uint32_t options) const;
  int32_t CountAxes(bool all) const;
  Axis *ReferenceAxis(int kind, const Curve *curve) const;
  Axis *CheckedReferenceAxis(int kind, const Curve *curve);
  const char *FitAxisToCurves(int32_t id, int32_t option, int32_t mode);
  const char *AutoScaleAxis(int32_t id, int32_t option);
  const char *AutoScaleKind(int32_t id, int32_t option);
  const char *AutoScaleGroup(int group, int32_t option);
  const char *AutoScaleAll(int32_t option = 1);
  // The axes of the curve whose range nothing has set yet take the data of their curves.
  const char *FitOpenAxes(const Curve *curve, int32_t option);
  void SwapXY();
  void ChangeType(int newType);
  void UpdateAxisGeometry();
  void UpdateProjection();
  double PageAngle() const;
  uint32_t LogAxisBits(const Curve *curve) const;
  uint32_t LogAxisBit(const Curve *curve, int kind) const;

  // ---- coordinates ----
  void ToPage(double fx, double fy, double fz, double &px, double &py) const;
  void FromPage(double px, double py, double &fx, double &fy) const;
  void ProjectArrays(Arry &ax, Arry &ay, Arry &az) const;
  // Data values of curve i at a page point; digits (three) receives the significant digits per
  // kind when not null.
  bool PageToData(int32_t curveIndex, const double *point, double *out, bool useAxisScale,
                  int32_t *digits);
  bool IsBehind(double a, double b) const { return (a >= b) == (depthDY >= 0); }
  double DataToFraction(int kind, const Curve *curve, double value, int32_t mask);
  double FractionToData(int kind, const Curve *curve, double fraction, int32_t mask);
  void DataToFractions(int kind, const Curve *curve, Arry &values, int32_t mask);
  void FractionsToData(int kind, const Curve *curve, Arry &values, int32_t mask);
  double PerAxisSpan(int kind, const Curve *curve, double value);
  void PerAxisSpans(int kind, const Curve *curve, Arry &values);

  // ---- drawing services (bodies in diagram/paint/diagram_services.cpp) ----
  void DrawText(const char *text);
  void DrawBar3D(const double *box, int32_t colour, bool filled); // box: six doubles
  void DrawPolygon(const double *xy, int32_t n, bool filled);     // n page points (x, y pairs)
  void LineTo(double px, double py);
  void LineBy(double dx, double dy);
  void MoveTo(double px, double py);
  void MoveBy(double dx, double dy);
  void SetTextStart(double px, double py);
  void SetBrushColor(int32_t colour);
  void SetBrushColorScaled(int32_t colour, const double *factors); // red, green, blue
  void BrushFromPen();
  void FillPageRect(const PageRect &rect);
  void SetPenColor(int32_t colour);
  void SetPenPaletteColor(int32_t n);
  void SetLineWidth(double w);
  int32_t PaletteColor(int32_t n) const; // guarded: -5
  const ColorPalette *Palette() const;   // guarded: null
  double WindowAspect() const;           // guarded: 1
  char DecimalChar() const;
  char MultiplyChar() const;
  int32_t GetMetric(int32_t kind) const; // guarded: 0
  double TextWidth(const char *text);
  // Fills emHeight, lineHeight, charWidth, descent and internalLeading from the window.
  void SetFontSize(double scale, double points);
  double ScaleFontHeight(double f);
  double SetTextAngle(double a);
  void ShiftBaseline(double f);
  uint32_t SetFontStyle(uint32_t bits, int op);
  int32_t SetCharset(int32_t kind);
  void DrawSymbol(const int32_t *shape, double rx, double ry, double px, double py, bool filled);
  void SetOutput(bool on);
  int32_t NotifyWindow(int32_t change); // guarded: 0
  void MarkWindowChanged();

  // ---- element selection and curve hit test (bodies in src/diagram/pick/) ----
  uint32_t HitTest(double px, double py, ElementRef *result, const ElementRef *previous,
                   uint32_t options);
  bool MakeRef(ElementRef *ref, int32_t kind, uint32_t index, uint32_t sub) const;
  void SetHandleCode(ElementRef &ref) const;
  bool ElementName(const ElementRef &ref, std::string &out, int32_t max,
                   int32_t diagramNumber) const;
  bool ElementBox(const ElementRef &ref, PageRect &box) const;
  bool DeleteElement(const ElementRef &ref);
  bool MoveElement(const ElementRef &ref, double dx, double dy, double snapX, double snapY);
  bool ResizeElement(const ElementRef &ref, uint32_t edges, double dx, double dy);
  bool DataAreaContains(double px, double py) const;
  bool BoxContains(double px, double py) const;
  // Result 0 none, 1 point, 2 bar, 4 line/node/cell, 8 polynomial, 16 contour area; found
  // (two entries, optional) receives the data indices of the point (second -1 for a list).
  int32_t HitTestCurve(int32_t curveIndex, uint32_t mode, double px, double py, int32_t *found);

  // ---- polynomial overlay (bodies in src/diagram/poly/) ----
  // Points of the curve's polynomial line as axis fractions (count <= 0: the default width
  // factor x data-area width); the number of points.
  int32_t PolynomialPoints(Curve &curve, Arry &X, Arry &Y, Arry &Z, int32_t count);
  // Cuts data values of axis kind (NaN points removed first) to the axis range within the
  // polynomial's range; mode -1: the span of the points inside exactly when the diagram is 3-D
  // with bit 1 of its 3-D options. The points kept; throws "Bezugsachse fehlt" without an axis.
  uint32_t ClipArrayToAxis(Arry &array, int kind, Curve &curve, AxisClip &range, int mode);

  // ---- painting and layout (bodies in src/diagram/paint/) ----
  // A pen over the data area: origin at its lower left corner, X scale = its width, Y scale =
  // the Z extent, no shear and no depth. hiddenLines: with a hidden-line record over the data
  // width in pixels.
  DashPen InitDashPen(PageSurface &w, bool hiddenLines = false) const;
  // The data width in device pixels (plus the depth offset's in type 3); 0 without a window.
  int32_t DataPixelWidth() const;
  // The visible, thinned data of curve c (arrays: X, Y, Z out, mapped to axis fractions); the
  // range's index bits ask for data indices. The number of X points, 0 when nothing shows.
  uint32_t VisibleCurveData(Curve &c, CurveDataRange &range, Arry *arrays);
  // Paints the diagram on w. label 0: all; -1: all but the curves; > 0: a placeholder showing
  // " Diagramm <label>". curveOption goes to every curve painter.
  const DrawError &Paint(PageSurface *w, int32_t label, int32_t curveOption);
  // Axis pass: 0 measuring, -1 under the curves, 1 final (with title and caption).
  void PaintAxes(int32_t pass);
  // Readies the window for a paint: error record cleared, version-6 palette indices turned into
  // colours, aspect ratio, axis geometry and font metrics.
  void PrepareOutput(PageSurface *w);
  // The data area on the page (in type 3 with the depth offsets).
  PageRect DataAreaRect() const;
  // Widens rect by the items of bits: 0x20 free texts, 0x08 data labels, 0x04 colour reference
  // bars, 0x02 legend, 0x01 contour projection planes (type 3).
  void ExtendExtent(PageRect &rect, uint32_t bits) const;
  // The last drawn extent; false when none was stored.
  bool DrawnExtent(PageRect &rect) const;
  // Background, frame and shadow around the data extent.
  void PaintBackground();
  // The head of the line from (px, py) by (dx, dy), its tip at the line's end: with s = size
  // percent of the character width, length min(0.75 s, the line's), half width s/3, indent
  // s/4, in equal lengths on the output. flags: 1 filled (current brush), 2 also the line.
  void DrawArrowHead(double px, double py, double dx, double dy, double sizePercent, int32_t flags);
  double SpacedLineHeight() const { return lineHeight * lineSpacing; }
  double LegendScaled(double n) const { return n * charWidth * legendTextSize / 100; }
  // The placeholder text " Diagramm %d" at the data area's upper left corner.
  void PaintPlaceholder(int32_t label);
  // Writes the curve number ("P%d" for negative numbers) at the first point inside the area.
  void PaintCurveNumber(const Arry &X, const Arry &Y, int32_t number);
  // Places curve c's first free text after those of the preceding curves (start: x, y, x step,
  // y step); which rule applied, -1 for a missing curve.
  int32_t PlaceCurveText(int32_t c, const double *start);
  // Legend: which curves it lists, its size in text lines, box and texts.
  bool InLegend(int32_t c);
  void MeasureLegend();
  bool LegendRect(PageRect &rect) const;
  void PaintLegend();
  // One entry: the curve's samples in colour in the symbol area, then its text; lines counts
  // the text lines drawn so far.
  void PaintLegendEntry(Curve &curve, int32_t colour, const char *text, const PageRect &box,
                        double &lines);
  // 0 in the title, +(index + 1) for a curve text, -(index + 1) for a colour-reference text.
  int32_t LegendEntryAt(double line);
  // line -1: the title and all entries joined with CR LF.
  void LegendText(double line, std::string &out);
  double legendWidest = 0; // the widest legend text (page units)

  // ---- 2-D curve painting (bodies in src/diagram/curves2d/) ----
  CurveSymbolState symbolState; // set by SetupCurveStyle, drawn by DrawCurveSymbol
  uint8_t lineOn = 0;           // the curve set up last draws its line
  // Paints curve index with its data bound as the columns "X", "Y", "Z"; errors go into the
  // error record (code 610, severity 3).
  void PaintCurve(int32_t index, bool numberLabel);
  void PaintCurve2D(Curve &curve, bool numberLabel);
  // Line and symbol state of a curve, or of its polynomial overlay line; pen may be null.
  void SetupCurveStyle(const Curve &curve, bool overlay, DashPen *pen);
  void DrawCurveSymbol(double px, double py);

  // ---- 3-D curve painting and contours (bodies in src/diagram/curves3d/ and contour/) ----
  void PaintCurve3D(Curve &curve);
  // X, Y, Z in axis fractions: a grid of X.Count() x Y.Count() heights, or one per point. pass
  // bits: 1 the curve's surface, 2 its items, 4 the polynomial surface. range (may be null)
  // gives the data indices of the visible points.
  void PaintCurveItems3D(const Arry &X, const Arry &Y, const Arry &Z, Curve &curve,
                         ErrorBarChannels *errors, uint32_t pass, const CurveDataRange *range);
  void PaintMeshLines3D(const Arry &X, const Arry &Y, const Arry &Z, Curve &curve, bool polynomial);
  void PaintPolynomialOverlay3D(Curve &curve);
  // Half width of the curve's bars and their depth offsets along page x and y.
  void BarGeometry3D(const Curve &curve, double &halfWidth, double &depthX, double &depthY) const;
  // The contours of the planes which selects (1 before the curve, 2 above it, 3 all); the number
  // of levels cut off by the per-level limit.
  int32_t DrawContours(const ContourGrid &grid, const TickList &levels, int32_t which,
                       Curve &curve);

  // ---- colour reference bar (bodies in src/diagram/coding/color_reference.cpp) ----
  // The page rectangle of the curve's reference bar (in type 3 moved along the depth).
  PageRect ColorReferenceRect(const Curve &curve) const;
  // Lays out and paints the bar's axis when the bar is labelled like the ordinate; false when
  // the curve shows no reference bar.
  bool LayoutColorReference(Curve &curve);
  // The bar's cells in the colours of the curve's coding, its frame and its axis.
  void PaintColorReference(Curve &curve);

  // ---- rich text (bodies in src/diagram/richtext/) ----
  // Draws a rich text; true when something was drawn. box (when given) receives the bounding
  // box; collect also merges it into extent.
  bool DrawRichText(const char *text, const TextStyle &style, bool collect, PageRect *box);
  // Line advances of a text in text heights (the largest running sum).
  double TextBlockHeight(const char *text);
  // Width of the first (or the widest) line in page units.
  double TextLineWidth(const char *text, bool allLines, double size);

private:
  void InitDefaults(int diagramType);
  void InitMemory();
  void DeleteAllCurves();
  const char *FitAxisRange(Axis &axis, int32_t id, int32_t option, int32_t mode);
};
