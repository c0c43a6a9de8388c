/*
 * Moves display setting records between typed fields and packed little-endian bytes, and
 * implements the sign rule that switches such settings on and off. Every Write has a Read with the
 * same offsets, so a change to one needs the same change to the other and to the record's size.
 * Neither checks the buffer, which must hold the full kSize bytes. The functions at the end supply
 * shared default records built from the initialisers of each struct.
 */
#include "diagram/curve_layout_records.h"

#include "base/text/text_encoding.h"
#include "base/text/text_routines.h"
#include "diagram/curve_layout_bytes.h"
#include "diagram/record_text.h"

#include <climits>
#include <cstring>
#include <string>

using namespace curve_layout_bytes;

namespace {

// Copies all 64 bytes, including those behind the terminator, so format must point to a full-sized
// field and not to a short string. The last byte is forced to 0 to guarantee an end.
void WriteFormat(unsigned char *p, const char *format) {
  std::memcpy(p, format, kLabelFormatRoom);
  p[kLabelFormatRoom - 1] = 0;
}

} // namespace

// Works in 32 bits because the magnitude of -32768 does not fit in 16; it is cut to 32767. So -30
// switched on gives 30, 0 switched on gives the default, and 0 switched off stays 0.
int16_t SwitchedI16(int16_t value, bool on, int16_t defaultMagnitude) {
  int32_t m = value < 0 ? -int32_t{value} : value;
  if (m > INT16_MAX)
    m = INT16_MAX;
  if (on && m == 0)
    m = defaultMagnitude;
  return static_cast<int16_t>(on ? m : -m);
}

// The same rule one size up, with 64-bit steps for the magnitude of INT32_MIN.
int32_t SwitchedI32(int32_t value, bool on, int32_t defaultMagnitude) {
  int64_t m = value < 0 ? -int64_t{value} : value;
  if (m > INT32_MAX)
    m = INT32_MAX;
  if (on && m == 0)
    m = defaultMagnitude;
  return static_cast<int32_t>(on ? m : -m);
}

// ---- line style ---------------------------------------------------------------

void LineStyleRecord::Write(unsigned char *p) const {
  PutI16(p, pattern);
  PutI16(p + 2, density);
  PutI16(p + 4, width);
  PutI16(p + 6, interpolation);
}

void LineStyleRecord::Read(const unsigned char *p) {
  pattern = GetI16(p);
  density = GetI16(p + 2);
  width = GetI16(p + 4);
  interpolation = GetI16(p + 6);
}

// ---- bars -----------------------------------------------------------------------

void BarSettings::Write(unsigned char *p) const {
  PutF64(p, width);
  PutF64(p + 8, base);
  PutI16(p + 16, drawn);
  PutI16(p + 18, depth);
  // The filler closes the record: 20 + 4 = 24 bytes.
  std::memcpy(p + 20, filler, sizeof filler);
}

void BarSettings::Read(const unsigned char *p) {
  width = GetF64(p);
  base = GetF64(p + 8);
  drawn = GetI16(p + 16);
  depth = GetI16(p + 18);
  std::memcpy(filler, p + 20, sizeof filler);
}

// ---- colours --------------------------------------------------------------------

void CurveColorRecord::Write(unsigned char *p) const {
  // Two 16-bit fields, seven of 32 bits and five more of 16 bits make 4 + 28 + 10 = 38 bytes.
  PutI16(p, colorIndex);
  PutI16(p + 2, marker);
  PutI32(p + 4, lowerLines);
  PutI32(p + 8, border);
  PutI32(p + 12, upperSide);
  PutI32(p + 16, lowerSide);
  PutI32(p + 20, scaleLow);
  PutI32(p + 24, scaleHigh);
  PutI16(p + 28, targets);
  PutI16(p + 30, source);
  PutI16(p + 32, hueTurns);
  PutI16(p + 34, emphasis);
  PutI16(p + 36, lighting);
}

void CurveColorRecord::Read(const unsigned char *p) {
  colorIndex = GetI16(p);
  marker = GetI16(p + 2);
  lowerLines = GetI32(p + 4);
  border = GetI32(p + 8);
  upperSide = GetI32(p + 12);
  lowerSide = GetI32(p + 16);
  scaleLow = GetI32(p + 20);
  scaleHigh = GetI32(p + 24);
  targets = GetI16(p + 28);
  source = GetI16(p + 30);
  hueTurns = GetI16(p + 32);
  emphasis = GetI16(p + 34);
  lighting = GetI16(p + 36);
}

// ---- colour reference bar -----------------------------------------------------------

void ColorReferenceSettings::Write(unsigned char *p) const {
  PutF64(p, x);
  PutF64(p + 8, depth);
  PutF64(p + 16, y);
  PutI16(p + 24, width);
  PutI16(p + 26, height);
  PutI16(p + 28, filler);
  PutI16(p + 30, fields);
  PutU32(p + 32, flags);
}

void ColorReferenceSettings::Read(const unsigned char *p) {
  x = GetF64(p);
  depth = GetF64(p + 8);
  y = GetF64(p + 16);
  width = GetI16(p + 24);
  height = GetI16(p + 26);
  filler = GetI16(p + 28);
  fields = GetI16(p + 30);
  flags = GetU32(p + 32);
}

// ---- data labels ----------------------------------------------------------------------

void DataLabelSettings::Show(bool on) { interval = SwitchedI32(interval, on, 1); }

void DataLabelSettings::Write(unsigned char *p) const {
  PutI32(p, interval);
  PutI16(p + 4, angle);
  PutI16(p + 6, size);
  PutU16(p + 8, align);
  PutI16(p + 10, curveColor);
  WriteFormat(p + 12, format);
  // The format takes 12 to 75, so the filler starts at 76 and ends the record at 108.
  std::memcpy(p + 76, filler, sizeof filler);
}

void DataLabelSettings::Read(const unsigned char *p) {
  interval = GetI32(p);
  angle = GetI16(p + 4);
  size = GetI16(p + 6);
  align = GetU16(p + 8);
  curveColor = GetI16(p + 10);
  ReadCharField(format, p + 12, kLabelFormatRoom);
  std::memcpy(filler, p + 76, sizeof filler);
}

// ---- contours ---------------------------------------------------------------------------

uint32_t ContourSettings::ActivePlanes(const ContourSettings *record, uint32_t mask, int which) {
  if (!record)
    return 0;
  const uint32_t c = record->planes;
  switch (which) {
  case 1:
    return mask & c & ~(c >> 3);
  case 2:
    return mask & c & (c >> 3);
  case 3:
    return mask & c;
  default:
    return 0;
  }
}

double ContourSettings::PlaneZ(const ContourSettings &record, uint32_t mask) {
  // 0x421 keeps just the three on bits. A mask of 0x20 selects planeZ1, while 0x21 or 0x400
  // selects planeZ2.
  return (mask & 0x421) == 0x20 ? record.planeZ1 : record.planeZ2;
}

void ContourSettings::Write(unsigned char *p) const {
  PutU16(p, planes);
  PutI16(p + 2, interpolation);
  WriteFormat(p + 4, format);
  PutI16(p + 68, colorMode);
  PutI16(p + 70, legacyOwnColor);
  PutI16(p + 72, legacyBoundary);
  PutI16(p + 74, levelMode);
  PutI16(p + 76, levelCount);
  PutI16(p + 78, labelDirection);
  PutI16(p + 80, labelAsContour);
  PutI16(p + 82, labelSize);
  PutI16(p + 84, labelAngle);
  PutI32(p + 86, ownColor);
  PutI32(p + 90, boundary);
  // The fillers bridge fixed gaps: 94 + 56 = 150 for the plane positions and 166 + 128 = 294 for
  // the levels.
  std::memcpy(p + 94, filler1, sizeof filler1);
  PutF64(p + 150, planeZ1);
  PutF64(p + 158, planeZ2);
  std::memcpy(p + 166, filler2, sizeof filler2);
  // All 20 levels are written whatever levelCount says, so the size stays fixed; the last starts
  // at 446 and ends at 454.
  for (int i = 0; i < kLevels; ++i)
    PutF64(p + 294 + 8 * i, levels[i]);
}

void ContourSettings::Read(const unsigned char *p) {
  planes = GetU16(p);
  interpolation = GetI16(p + 2);
  // Reads the same 64-byte field that WriteFormat fills.
  ReadCharField(format, p + 4, kLabelFormatRoom);
  colorMode = GetI16(p + 68);
  legacyOwnColor = GetI16(p + 70);
  legacyBoundary = GetI16(p + 72);
  levelMode = GetI16(p + 74);
  levelCount = GetI16(p + 76);
  labelDirection = GetI16(p + 78);
  labelAsContour = GetI16(p + 80);
  labelSize = GetI16(p + 82);
  labelAngle = GetI16(p + 84);
  ownColor = GetI32(p + 86);
  boundary = GetI32(p + 90);
  std::memcpy(filler1, p + 94, sizeof filler1);
  planeZ1 = GetF64(p + 150);
  planeZ2 = GetF64(p + 158);
  std::memcpy(filler2, p + 166, sizeof filler2);
  for (int i = 0; i < kLevels; ++i)
    levels[i] = GetF64(p + 294 + 8 * i);
}

// ---- defaults ---------------------------------------------------------------------------

const LineStyleRecord &DefaultLineStyle() {
  // Built on the first call and kept until the program ends, so the reference may be held. It is
  // shared and const; whoever wants to change settings works on a copy. The other defaults below
  // follow the same pattern.
  static const LineStyleRecord record;
  return record;
}

const BarSettings &DefaultBarSettings() {
  static const BarSettings record;
  return record;
}

const CurveColorRecord &DefaultColorRecord() {
  static const CurveColorRecord record;
  return record;
}

const ColorReferenceSettings &DefaultColorReference() {
  static const ColorReferenceSettings record;
  return record;
}

const DataLabelSettings &DefaultDataLabels() {
  static const DataLabelSettings record;
  return record;
}

const ContourSettings &DefaultContourSettings() {
  static const ContourSettings record;
  return record;
}
