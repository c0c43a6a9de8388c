// The 548-byte axis record of plot files: fields at fixed offsets, little-endian, and the
// upgrade of older record versions.

#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "base/text/text_routines.h"
#include "diagram/axis/axis.h"

#include "diagram/curve_layout_bytes.h"
#include "diagram/record_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace curve_layout_bytes;

namespace {

constexpr double kHalfPi = 1.570796326794;

// Copies the whole fixed-size field, so the source must hold at least room bytes. The last byte is
// then forced to zero, which ends even a completely filled text inside its slot.
void WriteText(unsigned char *p, const char *field, size_t room) {
  std::memcpy(p, field, room);
  p[room - 1] = 0;
}

double FiniteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

} // namespace

// Every number goes to a hard-coded offset because the record is packed: doubles start at places
// such as 6 and 14, which no struct layout would give. The reserved blocks are written back as
// they were read, so their contents survive a load and save. The axis id and diagram type have no
// place here; they travel in the aux word beside the record.
void Axis::WriteRecord(unsigned char *p) const {
  std::memcpy(p, reserved0, sizeof reserved0);
  PutI16(p + 4, type);
  PutF64(p + 6, min);
  PutF64(p + 14, max);
  PutI16(p + 22, reversed);
  PutF64(p + 24, endGap);
  PutF64(p + 32, tickStart);
  PutF64(p + 40, step);
  PutI16(p + 48, unlabelledTicks);
  PutI16(p + 50, minorCount);
  PutI16(p + 52, logDivision);
  PutF64(p + 54, tickOutside);
  PutF64(p + 62, factor);
  PutF64(p + 70, offset);
  PutI16(p + 78, minDigits);
  PutF64(p + 80, labelGap);
  PutF64(p + 88, titleGap);
  PutF64(p + 96, grid0);
  PutF64(p + 104, pos0);
  PutF64(p + 112, grid1);
  PutF64(p + 120, pos1);
  PutU16(p + 128, marks);
  PutF64(p + 130, dirAngle);
  PutF64(p + 138, lineAngle);
  WriteText(p + 146, title, kTitleRoom);
  WriteText(p + 402, name, kNameRoom);
  PutI16(p + 418, link);
  PutI16(p + 420, maxRoundPct);
  PutI16(p + 422, version);
  PutI16(p + 424, marksFixed);
  PutI16(p + 426, logData);
  PutI16(p + 428, labelMinor);
  PutU16(p + 430, lineFlags);
  std::memcpy(p + 432, reserved432, sizeof reserved432);
  PutI16(p + 454, freeFormatOn);
  WriteText(p + 456, freeFormat, kFormatRoom);
  std::memcpy(p + 536, reserved536, sizeof reserved536);
}

// Takes the values over unchecked, mirroring the offsets of WriteRecord; a field moved in one must
// move in the other. UpgradeRecord has to follow before the axis is used, since old meanings and
// unusable numbers are still in place.
void Axis::ReadRecord(const unsigned char *p) {
  std::memcpy(reserved0, p, sizeof reserved0);
  type = GetI16(p + 4);
  min = GetF64(p + 6);
  max = GetF64(p + 14);
  // Not part of the record, so a value left from the axis's earlier use must be cleared.
  rangeOpen = false;
  reversed = GetI16(p + 22);
  endGap = GetF64(p + 24);
  tickStart = GetF64(p + 32);
  step = GetF64(p + 40);
  unlabelledTicks = GetI16(p + 48);
  minorCount = GetI16(p + 50);
  logDivision = GetI16(p + 52);
  tickOutside = GetF64(p + 54);
  factor = GetF64(p + 62);
  offset = GetF64(p + 70);
  minDigits = GetI16(p + 78);
  labelGap = GetF64(p + 80);
  titleGap = GetF64(p + 88);
  grid0 = GetF64(p + 96);
  pos0 = GetF64(p + 104);
  grid1 = GetF64(p + 112);
  pos1 = GetF64(p + 120);
  marks = GetU16(p + 128);
  dirAngle = GetF64(p + 130);
  lineAngle = GetF64(p + 138);
  ReadCharField(title, p + 146, kTitleRoom);
  ReadCharField(name, p + 402, kNameRoom);
  link = GetI16(p + 418);
  maxRoundPct = GetI16(p + 420);
  version = GetI16(p + 422);
  marksFixed = GetI16(p + 424);
  logData = GetI16(p + 426);
  labelMinor = GetI16(p + 428);
  lineFlags = GetU16(p + 430);
  std::memcpy(reserved432, p + 432, sizeof reserved432);
  freeFormatOn = GetI16(p + 454);
  ReadCharField(freeFormat, p + 456, kFormatRoom);
  std::memcpy(reserved536, p + 536, sizeof reserved536);
}

// Converts in ascending steps, each testing the version as stored, so that one old record passes
// through all the steps it needs. The range checks come last because the conversions can
// themselves produce values out of range.
void Axis::UpgradeRecord(uint16_t aux, const AxisIdBuffer *ids) {
  // A negative version is no version the program wrote: nothing to convert.
  const int16_t stored = version < 0 ? kRecordVersion : version;
  if (ids && stored < 3) {
    id = ids->id;
    diagramType = ids->diagramType;
  } else {
    // The low twelve bits hold the id and the top four the diagram type: 0x2001 gives id 1 and
    // type 2.
    id = aux & 0xFFFu;
    diagramType = aux >> 12;
  }
  if (stored == 0 && !ids) {
    // The first records carried no diagram type: tell it from the laid-out direction.
    const uint32_t slot = aux & 0xFFFu;
    bool flat;
    // With direction 0, slots 0 and 6 count as flat only if they have no second grid length or
    // position; other slots do unless they are 3 or 9.
    if (dirAngle == 0)
      flat = slot == 0 || slot == 6 ? grid1 == 0 && pos1 == 0 : slot != 3 && slot != 9;
    else if (std::fabs(dirAngle - kHalfPi) < 1e-9)
      flat = std::strstr(name, "Y") || std::strstr(name, "Rechte");
    else
      flat = false;
    diagramType = flat ? 2 : 3;
    // Flat diagrams numbered two axes per group, while ids now run three per group: slot 7 is
    // group 3, second axis, and becomes 3 * 3 + 1 = 10.
    id = flat ? (slot >> 1) * 3 + (slot & 1) : slot;
  }
  if (diagramType < 2 || diagramType > 4)
    diagramType = 2;

  // Five intervals with a minor step of 0.2 become four minor ticks and a major step of 1. The
  // step must be multiplied by the old count, hence the copy.
  if (stored <= 1) {
    // Old division: minorCount counted intervals, step was the minor step.
    const int16_t oldMinor = minorCount;
    minorCount = static_cast<int16_t>(oldMinor - 1);
    step = oldMinor * step;
    if (IsLog() && oldMinor >= 2)
      logDivision = LogDivNone;
  }
  if (stored <= 2) {
    // Only the low four mark bits are kept from these versions; the higher ones are derived anew
    // below.
    marks &= 0x000F;
    // For the first axis of each group in diagram type 4, bits 1 and 3 are copied down to bits 0
    // and 2, so 0xA becomes 0xF.
    if (diagramType == 4 && id % 3 == 0)
      marks |= (marks >> 1) & 5;
    if (!(marksFixed & 1)) {
      const uint16_t ticks = marks & AxisMarkTicks;
      // A tick setting on one side alone is repeated four bits higher: 1 adds 0x10 and 2 adds
      // 0x20.
      if (ticks == 1 || ticks == 2)
        marks = static_cast<uint16_t>(marks | ticks << 4);
      else
        ResetMarks(16);
    }
    marksFixed = 0;
  }
  if (stored <= 3 && type == 0)
    SetType(0, logData);
  // Marks the fields as converted; a second upgrade would otherwise lower minorCount and multiply
  // the step again.
  version = kRecordVersion;

  // Hostile values: whatever later code divides by, counts with or indexes by.
  if (type == 0)
    SetType(0, logData);
  else if (type < AXIS_UNDIVIDED || type > AXIS_LOG_PLAIN)
    type = AXIS_LINEAR;
  // An old record with a count of 0 arrives here as -1 from the conversion above.
  minorCount = std::max<int16_t>(minorCount, 0);
  unlabelledTicks = std::max<int16_t>(unlabelledTicks, 0);
  if (logDivision < LogDivNone)
    logDivision = LogDivAuto;
  minDigits = std::clamp<int16_t>(minDigits, 2, 12);
  link = std::max<int16_t>(link, 0);
  // Two finite limits can still be too far apart: -1e308 and 1e308 have an infinite difference.
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min)) {
    min = 0;
    max = 1;
  }
  // Needs the repaired limits, since the whole range serves as the substitute step.
  step = FiniteOr(step, max - min);
  endGap = FiniteOr(endGap, 0);
  tickStart = FiniteOr(tickStart, 0);
  // Zero is refused as well as non-finite values, because BuildTicks divides by the factor on
  // logarithmic axes.
  if (!std::isfinite(factor) || factor == 0)
    factor = 1;
  offset = FiniteOr(offset, 0);
  tickOutside = FiniteOr(tickOutside, 0);
  labelGap = FiniteOr(labelGap, 0.33);
  titleGap = FiniteOr(titleGap, 1.0);
  grid0 = FiniteOr(grid0, 0);
  grid1 = FiniteOr(grid1, 0);
  pos0 = FiniteOr(pos0, 0);
  pos1 = FiniteOr(pos1, 0);
  dirAngle = FiniteOr(dirAngle, 0);
  lineAngle = FiniteOr(lineAngle, 0);
}

// Returns null on success, otherwise the error text, in which case the axis has not been touched.
// The ids, if given, replace the aux word only for records older than version 3.
const char *xdfile::ReadAxis(int32_t n, Axis &axis, const AxisIdBuffer *ids) {
  unsigned char bytes[Axis::kRecordSize];
  uint16_t aux = 0;
  if (const char *text = ReadRecord(n, XDF_AXIS, bytes, sizeof bytes, &aux))
    return text;
  axis.ReadRecord(bytes);
  axis.UpgradeRecord(aux, ids);
  return nullptr;
}

// The caller supplies aux with the id and diagram type packed as UpgradeRecord splits them; the
// record bytes alone cannot restore either.
const char *xdfile::WriteAxis(const Axis &axis, uint16_t aux) {
  unsigned char bytes[Axis::kRecordSize];
  axis.WriteRecord(bytes);
  return WriteBlob(XDF_AXIS, bytes, sizeof bytes, aux);
}
