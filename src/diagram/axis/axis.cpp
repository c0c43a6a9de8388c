/*
 * Sets up a diagram axis, changes its type and switches, and converts between values, fractions of
 * the range and page positions. The initialisers run Init first and then overwrite its defaults.
 * The marks field holds switches in pairs of bits, one bit per tick direction, and SetLayout
 * supplies the id and diagram type that decide which directions exist. The log-mask helpers at the
 * end convert curve data without needing an axis.
 */
#include "diagram/axis/axis.h"

#include "base/array/arry.h"
#include "base/array/arry_type.h"
#include "base/engine/arry_math_fn.h"
#include "base/engine/arry_op.h"
#include "base/text/any_error.h"
#include "base/text/text_routines.h"
#include "diagram/axis/axis_group.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kLn10 = 2.302585092994046;

// Grid length for code 2 (dotted) or 3 (dashed): the magnitude kept when it is usable.
double StyledGrid(double current, bool dotted) {
  // The sign carries the style: negative means dots, positive dashes. Solid lines are stored as
  // 1.0, which is above 0.5, so switching from solid to dotted gives -0.01.
  double g = std::fabs(current);
  if (g < 0.001 || g > 0.5)
    g = 0.01;
  return dotted ? -g : g;
}

// Bit 0x1000 restyles only a grid that is already on: 0x1002 leaves 0 at 0 but turns 1.0 into
// -0.01. Codes outside 0 to 3 keep the current value.
double GridFromCode(double current, int32_t code) {
  if ((code & 0x1000) && current == 0)
    return current;
  switch (code & ~0x1000) {
  case 0:
    return 0;
  case 1:
    return 1.0;
  case 2:
    return StyledGrid(current, true);
  case 3:
    return StyledGrid(current, false);
  default:
    return current;
  }
}

// The curve arrays are doubles; the in-place engine takes its operand in the element type.
void RequireDoubles(const Arry &array) {
  constexpr int32_t kNotForType = 8; // "Operation für Datentyp nicht möglich"
  if (array.Type() != ArrDouble)
    throw ArryError(kNotForType, &array, 0);
}

} // namespace

// ---- construction ---------------------------------------------------------------

void Axis::Init(Diagram *owner) {
  // The in-class initialisers supply the defaults. pos0, the two line angles, name, id and
  // marksFixed keep their values, while pos1 is cleared, so callers set positions afterwards.
  const Axis defaults;
  // Everything the record table gives a default, and the run-time owner and type.
  type = defaults.type;
  min = defaults.min;
  max = defaults.max;
  reversed = 0;
  endGap = 0;
  tickStart = 0;
  step = defaults.step;
  unlabelledTicks = 0;
  minorCount = defaults.minorCount;
  logDivision = defaults.logDivision;
  tickOutside = 0;
  factor = 1.0;
  offset = 0;
  minDigits = defaults.minDigits;
  labelGap = defaults.labelGap;
  titleGap = defaults.titleGap;
  grid0 = 0;
  grid1 = 0;
  pos1 = 0;
  marks = defaults.marks;
  std::memset(title, 0, sizeof title);
  link = 0;
  maxRoundPct = defaults.maxRoundPct;
  version = kRecordVersion;
  logData = defaults.logData;
  labelMinor = 0;
  lineFlags = 0;
  std::memset(reserved432, 0, sizeof reserved432);
  freeFormatOn = 0;
  std::memset(freeFormat, 0, sizeof freeFormat);
  diagram = owner;
  diagramType = 2;
  rangeOpen = true;
}

// Init leaves id alone, so it is zeroed here. ApplySpec comes after Init, which would otherwise
// overwrite the type, link and line flag it sets.
void Axis::InitFromSpec(Diagram *owner, const AxisSpec &spec) {
  id = 0;
  Init(owner);
  ApplySpec(spec);
  grid0 = spec.grid;
}

void Axis::InitFromSpecRange(Diagram *owner, const AxisSpecRange &spec) {
  InitFromSpec(owner, spec);
  pos1 = spec.pos2;
  grid1 = spec.grid2;
}

void Axis::InitNamed(Diagram *owner, double position, const char *text) {
  Init(owner);
  pos0 = position;
  SetName(text);
}

void Axis::ApplySpec(const AxisSpec &spec) {
  SetType(spec.type, -1);
  pos0 = spec.pos;
  std::memcpy(name, spec.name, sizeof name);
  name[sizeof name - 1] = 0;
  link = static_cast<int16_t>(spec.link);
}

void Axis::TakeProperties(const Axis &other) {
  // Record offsets 4..103, 112..119, 128..129, 146..421, 424..431 and 454..535.
  type = other.type;
  min = other.min;
  max = other.max;
  rangeOpen = other.rangeOpen;
  reversed = other.reversed;
  endGap = other.endGap;
  tickStart = other.tickStart;
  step = other.step;
  unlabelledTicks = other.unlabelledTicks;
  minorCount = other.minorCount;
  logDivision = other.logDivision;
  tickOutside = other.tickOutside;
  factor = other.factor;
  offset = other.offset;
  minDigits = other.minDigits;
  labelGap = other.labelGap;
  titleGap = other.titleGap;
  grid0 = other.grid0;
  grid1 = other.grid1;
  marks = other.marks;
  std::memcpy(title, other.title, sizeof title);
  std::memcpy(name, other.name, sizeof name);
  link = other.link;
  maxRoundPct = other.maxRoundPct;
  marksFixed = other.marksFixed;
  logData = other.logData;
  labelMinor = other.labelMinor;
  lineFlags = other.lineFlags;
  freeFormatOn = other.freeFormatOn;
  std::memcpy(freeFormat, other.freeFormat, sizeof freeFormat);
}

void Axis::CopyScaling(const Axis &other) {
  minorCount = other.minorCount;
  logDivision = other.logDivision;
  reversed = other.reversed;
  min = other.min;
  max = other.max;
  step = other.step;
  endGap = other.endGap;
  tickStart = other.tickStart;
  // Only between linear and logarithmic; an undivided axis stays undivided.
  if (type == AXIS_LINEAR && other.IsLog())
    type = other.type;
  else if (IsLog() && other.type == AXIS_LINEAR)
    type = AXIS_LINEAR;
}

// ---- type and switches ----------------------------------------------------------

void Axis::SetType(int32_t newType, int32_t logDataValue) {
  if (newType == 0) {
    type = AXIS_UNDIVIDED;
    lineFlags |= AxisNoLine;
    return;
  }
  if (newType < AXIS_UNDIVIDED || newType > AXIS_LOG_PLAIN)
    return;
  // Going from undivided to a divided type shows the line again; a change between linear and
  // logarithmic leaves a hidden line hidden.
  if (newType >= AXIS_LINEAR && type < AXIS_LINEAR)
    lineFlags &= static_cast<uint16_t>(~AxisNoLine);
  type = static_cast<int16_t>(newType);
  if (IsLog() && logDataValue >= 0)
    logData = logDataValue > 0 ? 1 : 0;
}

namespace {
// Indexed by code + 2. Codes 1 and 2 both give AXIS_LOG_EXP, 3 and 4 both AXIS_LOG_PLAIN; the odd
// code of each pair also sets logData.
constexpr int16_t kTypeCodes[7] = {0, 1, 2, 3, 3, 4, 4};
}

void Axis::SetTypeCode(int32_t code) {
  if (code < -2 || code > 4)
    return;
  const int16_t t = kTypeCodes[code + 2];
  SetType(t, -1);
  if (t > AXIS_LINEAR)
    logData = (code == 1 || code == 3) ? 1 : 0;
}

// Finds the first code of the type and goes one higher when a logarithmic axis has logData off:
// AXIS_LOG_EXP matches at index 3 and gives 1, or 2 without logData.
int32_t Axis::TypeCode() const {
  for (int i = 0; i < 7; ++i)
    if (kTypeCodes[i] == type)
      return i + ((type < AXIS_LOG_EXP || (logData & 1)) ? -2 : -1);
  return 0;
}

// Switches ticks and labels together; values other than 0 and 1 leave a direction as it is.
// Clearing AxisMarksUnset keeps SetLayout from replacing the choice.
void Axis::SetMarks(int32_t dir0, int32_t dir1) {
  const int32_t dirs[2] = {dir0, dir1};
  for (int d = 0; d < 2; ++d) {
    const uint16_t bits = static_cast<uint16_t>((1u | 16u) << d);
    if (dirs[d] == 0)
      marks &= static_cast<uint16_t>(~bits);
    else if (dirs[d] == 1)
      marks |= bits;
  }
  marks &= static_cast<uint16_t>(~AxisMarksUnset);
}

void Axis::SetMarksAtMinor(int32_t dir0, int32_t dir1) {
  const int32_t dirs[2] = {dir0, dir1};
  for (int d = 0; d < 2; ++d) {
    const uint16_t bit = static_cast<uint16_t>(4u << d);
    if (dirs[d] == 0)
      marks |= bit;
    else if (dirs[d] == 1)
      marks &= static_cast<uint16_t>(~bit);
  }
}

void Axis::SetGridLines(int32_t code0, int32_t code1) {
  grid0 = GridFromCode(grid0, code0);
  grid1 = GridFromCode(grid1, code1);
}

// Stores how many ticks precede the first label. -1 hides the labels instead, and a later count
// does not bring them back.
void Axis::SetLabelCount(int32_t n) {
  if (n >= 0)
    unlabelledTicks = static_cast<int16_t>(n > 32767 ? 32767 : n);
  else if (n == -1)
    marks &= static_cast<uint16_t>(~AxisMarkLabels);
}

// The lower bit of a pair in which selects that pair for replacement by value. With value 2 and
// which 17, pairs 0 and 2 change, so 0x33 becomes 0x22: ticks and labels in direction 1 only.
void Axis::SetMarkGroups(uint32_t value, uint32_t which) {
  for (int k = 0; k < 7; ++k) {
    if (!(which & (1u << (2 * k))))
      continue;
    const uint32_t shift = 2u * static_cast<uint32_t>(k);
    marks = static_cast<uint16_t>((marks & ~(3u << shift)) | ((value & 3u) << shift));
  }
}

void Axis::ResetMarks(uint32_t which) { SetMarkGroups(DefaultDirections(), which); }

void Axis::SetTitle(const char *text) {
  std::memset(title, 0, sizeof title);
  if (text)
    StrCopyN(title, text, kTitleRoom);
}

void Axis::SetLabelFormat(const char *text) {
  if (!text) {
    freeFormatOn = 0;
    return;
  }
  std::memset(freeFormat, 0, sizeof freeFormat);
  StrCopyN(freeFormat, text, kFormatRoom);
  freeFormatOn = 1;
}

void Axis::SetName(const char *text) {
  std::memset(name, 0, sizeof name);
  StrCopyN(name, text, kNameRoom);
}

// An idAndType of 8196 is 2 * 4096 + 4, so diagram type 2 and id 4. Both have to be set before
// ResetMarks, which chooses directions from them.
void Axis::SetLayout(uint32_t idAndType, double axisLength, double dir, double line) {
  dirAngle = dir;
  lineAngle = line;
  length = axisLength;
  id = idAndType & 0xFFF;
  diagramType = static_cast<int32_t>(idAndType >> 12);
  if (marks & AxisMarksUnset) {
    ResetMarks(1 | 16);
    marks &= static_cast<uint16_t>(~AxisMarksUnset);
  }
}

uint32_t Axis::DirectionMask(int32_t dir) const {
  uint32_t exists = 3;
  if (diagramType == 2)
    exists = 1;
  else if (diagramType == 4 && Kind() < 2)
    exists = Kind() == 0 ? 1 : 2;
  const uint32_t asked = dir < 0 ? 3 : dir == 0 ? 1 : 2;
  return exists & asked;
}

// In diagram type 3 one direction is chosen, by axis kind and tick placement: kind 0 gets
// direction 0, but direction 1 once tickOutside is above 0.
uint32_t Axis::DefaultDirections() const {
  if (diagramType != 3)
    return 3;
  const bool first = (tickOutside <= 0 && Kind() == 0) || (tickOutside > 0 && Kind() == 2);
  return first ? 1 : 2;
}

bool Axis::MarkEnabled(uint32_t bit, int32_t dir) const {
  if (!DirectionMask(dir))
    return false;
  const uint32_t bits = dir == 0 ? bit : dir == 1 ? bit * 2 : bit | bit * 2;
  return (marks & bits) != 0;
}

bool Axis::LabelsShown() const { return type > AXIS_UNDIVIDED && (marks & AxisMarkLabels); }

// ---- value mappings -------------------------------------------------------------

double Axis::ToFraction(double x) const {
  // min and max must differ. On a reversed axis from 0 to 10, 2 gives (2 - 10) / (0 - 10) = 0.8,
  // and FromFraction turns 0.8 back into 10 - 8 = 2.
  return reversed ? (x - max) / (min - max) : (x - min) / (max - min);
}

double Axis::FromFraction(double f) const {
  return reversed ? max - f * (max - min) : min + f * (max - min);
}

double Axis::PageToValue(double p) const {
  const double d = p - (Kind() == 0 ? originX : originY);
  // A length this small cannot be divided by; the answer is then 0, not min.
  if (std::fabs(length) <= 1e-8)
    return 0;
  return FromFraction(d / length);
}

void Axis::FractionsToValues(Arry &array) const {
  RequireDoubles(array);
  double scale = reversed ? min - max : max - min;
  double start = reversed ? max : min;
  array.Apply(OpMultiply, &scale);
  array.Apply(OpAdd, &start);
}

void Axis::ValuesToFractions(Arry &array) const {
  RequireDoubles(array);
  double start = reversed ? max : min;
  double scale = reversed ? min - max : max - min;
  array.Apply(OpSubtract, &start);
  array.Apply(OpDivide, &scale);
}

void Axis::GetLimits(double out[2]) const {
  // On logarithmic data the limits are exponents: min 0 and max 3 come out as 1 and 1000.
  out[0] = Unlog(min);
  out[1] = Unlog(max);
}

double Axis::Unlog(double x) const { return IsLogData() ? std::pow(10.0, x) : x; }

double Axis::ZeroTolerance(bool scaled) const {
  const double span = max - min;
  return std::fabs(scaled ? span * factor : span) * 1e-7;
}

// titleGap counts text heights, so d is divided by h and side gives the sign: side -1, d 6 and h 3
// lower it by 2.
int16_t Axis::MoveTitle(double d, double h) {
  if (h != 0 && std::isfinite(d / h))
    titleGap += side * d / h;
  return side;
}

// ---- log-mask helpers -----------------------------------------------------------

double LogIfMasked(double x, int k, uint32_t mask) {
  if (!((mask >> k) & 1))
    return x;
  return x > 0 ? std::log10(x) : -308;
}

void LogArrayIfMasked(Arry &array, int k, uint32_t mask) {
  if (!((mask >> k) & 1))
    return;
  RequireDoubles(array);
  double low = -std::numeric_limits<double>::infinity();
  array.Apply(OpLog10Or, &low);
}

bool LogInPlace(double &x, uint32_t mask) {
  // Without a mask bit x stays untouched and the result is true, even when x is zero or negative.
  if (!mask)
    return true;
  if (x <= 0) {
    x = -308;
    return false;
  }
  x = std::log10(x);
  return true;
}

// Computes 10^x as exp(x * ln 10). The -308 marker comes back as about 1e-308, not as the value it
// replaced.
double ExpIfMasked(double x, int k, uint32_t mask) {
  return ((mask >> k) & 1) ? std::exp(x * kLn10) : x;
}

void ExpArrayIfMasked(Arry &array, int k, uint32_t mask) {
  if (!((mask >> k) & 1))
    return;
  RequireDoubles(array);
  double ln10 = kLn10;
  array.Apply(OpMultiply, &ln10);
  array.ApplyMath(MathExp);
}
