#pragma once
// One scale of a diagram: the value range, the display scaling, the tick division (linear or
// logarithmic), the rules for labels and title, the tick and grid switches, and the layout
// values the painter fills in. The record part (the first block of fields) is the 548-byte axis
// record of plot files, written and read field by field at its offsets (axis_record.cpp); the
// rest is run-time state. Copies are plain value copies.

#include <cstdint>
#include <memory>

class Arry;
class Axis;
class Diagram;
struct AxisSpec;
struct AxisSpecRange;
struct LabelContext;

// Axis types; every type above AXIS_LINEAR is logarithmic.
enum : int16_t {
  AXIS_UNDIVIDED = 1,
  AXIS_LINEAR = 2,
  AXIS_LOG_EXP = 3,
  AXIS_LOG_PLAIN = 4,
};

// Bits of Axis::marks; pairs hold tick direction 0 in the lower and direction 1 in the upper
// bit. Bits 6-13 are further pairs set through SetMarkGroups.
enum : uint16_t {
  AxisMarkTicks = 0x0003,
  AxisMarkGridOffMinor = 0x000C, // grid lines not at subdivision ticks
  AxisMarkLabels = 0x0030,
  AxisMarksUnset = 0x8000, // the next SetLayout chooses the default directions
};

// Bits of Axis::lineFlags.
enum : uint16_t {
  AxisNoLine = 1,
  AxisStartMark = 2, // ticks below min visible, line starts tickStart further in
  AxisEndMark = 4,   // ticks above max visible, line ends endGap further in
  AxisBreakMark = 8,
};

// Axis::logDivision codes; stored records also hold 1 and 4..7, and codes above 8 act as 8.
enum : int16_t {
  LogDivNone = -2,
  LogDivAuto = -1,
  LogDivDecades = 0,
  LogDiv125 = 2,
  LogDiv1247 = 3,
  LogDiv1To9 = 8,
};

// Bits of TickEntry::flags.
enum : int32_t {
  TickLabelled = 1, // full tick length; normally the major ticks
  TickMinor = 2,    // not at a major position
};

struct TickEntry {
  double value;
  int32_t flags;
};

// The ticks of one axis as built per paint and label pass; one buffer, counted first.
class TickList {
public:
  static constexpr int32_t kMaxTicks = 1001;

  // Frees the buffer and allocates n entries (none for n <= 0, at most kMaxTicks).
  void Reset(int32_t n);
  // Appended while room is left; ignored beyond the capacity.
  void Push(double value, bool labelled, bool minor);
  // Entry i keeps its place but no longer counts as labelled.
  void Unlabel(int32_t i);
  // Index of the next entry after `after` (-1 starts at 0), only labelled ones when asked; -1 at
  // the end.
  int32_t NextTick(int32_t after, bool labelledOnly) const;
  // Compacts to the labelled entries; returns their number.
  int32_t KeepLabelled();
  void Sort(bool ascending);
  // Axis::ToFraction of entry i, through the axis the list was last built for.
  double FractionAt(int32_t i) const;
  // Two labelled entries: the axis's min and max (data labels).
  void PushLimits(const Axis &axis);

  int32_t Count() const { return count; }
  int32_t Capacity() const { return capacity; }
  const TickEntry &operator[](int32_t i) const { return entries[i]; }

  uint8_t labelMinor = 0;     // labelMinor bit 0 of the axis at build time (logarithmic axes)
  const Axis *axis = nullptr; // the axis the list was built for (not owned)

private:
  int32_t count = 0;
  int32_t capacity = 0;
  std::unique_ptr<TickEntry[]> entries;
};

// Id and diagram type a caller supplies for axis records of versions below 3.
struct AxisIdBuffer {
  uint32_t id = 0;
  int32_t diagramType = 2;
};

// A rectangle on the page as last painted (left, top, right, bottom).
struct AxisBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Major tick step for a range of size x: 0.1, 0.25, 0.5 or 1 times the decade of x.
double NiceStep(double x);

class Axis {
public:
  static constexpr uint32_t kRecordSize = 548;
  static constexpr int16_t kRecordVersion = 3;
  static constexpr int kTitleRoom = 256;
  static constexpr int kNameRoom = 16;
  static constexpr int kFormatRoom = 80;

  // ---- record part (offsets in the record) ----
  uint8_t reserved0[4] = {};         // 0
  int16_t type = AXIS_LINEAR;        // 4
  double min = 0.0;                  // 6
  double max = 1.0;                  // 14
  int16_t reversed = 0;              // 22
  double endGap = 0.0;               // 24 no ticks this far before max
  double tickStart = 0.0;            // 32 distance from min to the first tick
  double step = 0.2;                 // 40 major step (decades on logarithmic axes)
  int16_t unlabelledTicks = 0;       // 48 ticks before the first labelled one
  int16_t minorCount = 1;            // 50 minor ticks per major interval (linear)
  int16_t logDivision = LogDivAuto;  // 52
  double tickOutside = 0.0;          // 54 0 inside, 0.5 centred, 1 outside
  double factor = 1.0;               // 62 display = value * factor + offset
  double offset = 0.0;               // 70
  int16_t minDigits = 4;             // 78
  double labelGap = 0.33;            // 80 text heights
  double titleGap = 1.0;             // 88 text heights
  double grid0 = 0.0;                // 96 grid segment length, direction 0
  double pos0 = 0.0;                 // 104
  double grid1 = 0.0;                // 112
  double pos1 = 0.0;                 // 120
  uint16_t marks = 0x8033;           // 128
  double dirAngle = 0.0;             // 130 radians
  double lineAngle = 0.0;            // 138 radians
  char title[kTitleRoom] = {};       // 146 rich text
  char name[kNameRoom] = {};         // 402
  int16_t link = 0;                  // 418 1 + id of the followed axis, 0 none
  int16_t maxRoundPct = 4;           // 420
  int16_t version = kRecordVersion;  // 422
  int16_t marksFixed = 0;            // 424
  int16_t logData = 1;               // 426
  int16_t labelMinor = 0;            // 428
  uint16_t lineFlags = 0;            // 430
  uint8_t reserved432[22] = {};      // 432..453
  int16_t freeFormatOn = 0;          // 454
  char freeFormat[kFormatRoom] = {}; // 456
  uint8_t reserved536[12] = {};      // 536

  // ---- run-time part ----
  Diagram *diagram = nullptr; // owner, not owned
  double length = 0.0;        // page units; (0, 1e-8] counts as zero, negative: no line
  double originX = 0.0, originY = 0.0;
  double curAngle = 0.0, curSin = 0.0, curCos = 1.0;
  double gridExtent[2] = {0.5, 0.5};
  double gridAngle[2] = {0.0, 0.0};
  int16_t side = -1; // +1 at the far side of its neighbour
  uint32_t id = 0;   // group * 3 + 0/1/2
  int32_t diagramType = 2;
  AxisBox markBox, titleBox;
  // Nothing has set the range of this new axis yet: the curves added to it give it (Init sets
  // it; an axis read from a record keeps its stored range).
  bool rangeOpen = false;

  // ---- construction ----
  // Every record default except the positions, angles, name, id and reserved bytes.
  void Init(Diagram *owner);
  void InitFromSpec(Diagram *owner, const AxisSpec &spec);
  void InitFromSpecRange(Diagram *owner, const AxisSpecRange &spec);
  void InitNamed(Diagram *owner, double position, const char *text);
  void ApplySpec(const AxisSpec &spec);
  // Everything but positions, angles, version and reserved bytes of other.
  void TakeProperties(const Axis &other);

  // ---- range and division ----
  // 1 stored ascending, -1 given descending (the caller sets reversed), 0 equal (kept).
  int32_t SetRange(double a, double b, int32_t intervals);
  // Fits the axis to a data range; returns the new step.
  double FitRange(double a, double b, bool autoStep);
  void RoundLimits(double lo, double hi, double roundStep);
  double AutoTicks();
  void SetTickLayout(int32_t count, int32_t subdivision, int32_t unlabelled, double startGap,
                     double endGapValue, bool relative);
  int32_t SetLimits(double a, double b);
  void CopyScaling(const Axis &other);
  // Fills list with the ticks (at most TickList::kMaxTicks); returns their number.
  int32_t BuildTicks(TickList &list, bool includeEnds) const;

  // ---- type and switches ----
  bool IsLog() const { return type > AXIS_LINEAR; }
  void SetType(int32_t newType, int32_t logDataValue);
  void SetTypeCode(int32_t code);
  int32_t TypeCode() const;
  void SetMarks(int32_t dir0, int32_t dir1);
  void SetMarksAtMinor(int32_t dir0, int32_t dir1);
  void SetGridLines(int32_t code0, int32_t code1);
  void SetLabelCount(int32_t n);
  void SetMarkGroups(uint32_t value, uint32_t which);
  void ResetMarks(uint32_t which);
  void SetTitle(const char *text);
  void SetLabelFormat(const char *text);
  void SetName(const char *text);
  // idAndType = diagram type * 4096 + id, as the aux word of the record.
  void SetLayout(uint32_t idAndType, double axisLength, double dir, double line);
  uint32_t DirectionMask(int32_t dir) const;
  uint32_t DefaultDirections() const;
  bool MarkEnabled(uint32_t bit, int32_t dir) const;
  bool LabelsShown() const;

  // ---- value mappings ----
  double ToFraction(double x) const;
  double FromFraction(double f) const;
  double DisplayFromFraction(double f) const { return offset + factor * FromFraction(f); }
  double ToDisplay(double x) const { return x * factor + offset; }
  double FromDisplay(double v) const { return (v - offset) / factor; }
  double ToLength(double x) const { return ToFraction(x) * length; }
  // p is a page coordinate along the axis (x for an X axis, y otherwise).
  double PageToValue(double p) const;
  double SignedSpan() const { return reversed ? min - max : max - min; }
  // In place on double arrays (curve data).
  void FractionsToValues(Arry &array) const;
  void ValuesToFractions(Arry &array) const;
  bool IsLogData() const { return (logData & 1) && type > AXIS_LINEAR; }
  void GetLimits(double out[2]) const;
  double Unlog(double x) const;
  double ZeroTolerance(bool scaled) const;
  // Moves the title by page distance d; h is the diagram's text height across the axis (the
  // vertical text unit for an X axis, the horizontal one otherwise). Returns side.
  int16_t MoveTitle(double d, double h);
  // Moves pos0 (dir 1) or pos1 (dir -1) by delta; with snap > 0 onto a tick of the neighbouring
  // axis or a multiple of 1/20 or 1/16 nearby (element selection, src/diagram/pick/).
  void NudgePosition(int dir, double delta, double snap);

  // ---- painting (bodies in axis_paint.cpp) ----
  // Draws the axis in pass 0 (2-D), or -1 (behind the data) and 1 (in front) in 3-D; true when
  // its line or its place was drawn. measureOnly keeps the boxes and draws no ticks, labels or
  // title.
  bool Paint(int32_t pass, bool measureOnly);
  // Takes the grid extent and angle of tick direction dir from other (null: 0.5 and the normal
  // of the own line), places the axis along that direction and updates side.
  void SetGridDirection(const Axis *other, int32_t dir);
  void PlaceAlongDir0();
  void PlaceAlongDir1();
  void UpdateSide();
  void SetDirection(double angle);
  // (a, b) turned by the current direction.
  void Rotate(double &a, double &b) const;
  double TickLength(int32_t dir) const;
  bool DrawTicks(const TickList &list, int32_t dir);
  void DrawGrid(const TickList &list, int32_t dir);
  // A line of len page units from (x, y) along the current direction, in dashes of segment
  // (a fraction of the line; negative: dots) centred on the line.
  void DrawDashedLine(double x, double y, double len, double segment);
  // The break mark at the page point (x, y) of the line.
  void DrawBreakMark(double x, double y);
  bool IsAtBack() const;
  bool IsGridInFront(int32_t dir) const;
  int32_t BackEdge();
  // Draws the labels of the labelled ticks in both directions; returns their extent away from
  // the axis.
  double DrawLabels(LabelContext &context);

  // ---- colour reference bar (body in axis_place3d.cpp) ----
  // Places the axis from the diagram's frame instead of its neighbours: pos0 along the data
  // width, pos1 along the depth (type 3 only); then side, and dy added to the origin's y.
  void Place3D(double dy);

  // ---- record ----
  void WriteRecord(unsigned char *p) const;
  // The stored bytes; text fields are terminated inside their fields and Windows-1252 text is
  // converted. No upgrade.
  void ReadRecord(const unsigned char *p);
  // Brings a record of any version to version 3 (id and type from aux, or from ids for old
  // records) and clamps fields that later code uses as counts or divisors.
  void UpgradeRecord(uint16_t aux, const AxisIdBuffer *ids);

private:
  int32_t Kind() const { return static_cast<int32_t>(id % 3); }
  int32_t MinorCount() const { return minorCount < 0 ? 0 : minorCount; }
  // FitRange in display units.
  void FitDisplayRange(double lo, double hi, bool autoStep);
};

// Log-mask helpers: bit k of mask set = the data of axis kind k are logarithmic.
double LogIfMasked(double x, int k, uint32_t mask);
void LogArrayIfMasked(Arry &array, int k, uint32_t mask);
// With any bit set: false and x := -308 for x <= 0, else x := log10 x.
bool LogInPlace(double &x, uint32_t mask);
double ExpIfMasked(double x, int k, uint32_t mask);
void ExpArrayIfMasked(Arry &array, int k, uint32_t mask);
