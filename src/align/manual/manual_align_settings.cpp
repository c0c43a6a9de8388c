/*
 * Converts the interactive-alignment settings to and from their stored block field by field, so
 * the padding of the struct never reaches the file. Load and Store repeat the same offsets and
 * must be changed together.
 */
#include "align/manual/manual_align_settings.h"

#include "image/geometry/record_bytes.h"

#include <cstring>

using namespace align_record;

void ManualAlignSettings::Load(const unsigned char b[kSize]) {
  size = GetU16(b);
  for (int c = 0; c < 3; ++c) {
    level[c] = GetU16(b + 2 + 2 * c);
    background[c] = GetI16(b + 8 + 2 * c);
  }
  searchCount = GetU16(b + 14);
  searchRadius = GetU16(b + 16);
  method = GetI16(b + 18);
  reserved = GetU16(b + 20);
  flags = GetU16(b + kFlagsOffset);
  resolution = GetI16(b + 24);
  limit = GetF64(b + 26);
  interpRadius = GetU16(b + kInterpRadiusOffset);
  stopAbove = GetU16(b + kStopAboveOffset);
  std::memcpy(spare, b + 38, sizeof spare);
}

void ManualAlignSettings::Store(unsigned char b[kSize]) const {
  PutU16(b, size);
  for (int c = 0; c < 3; ++c) {
    PutU16(b + 2 + 2 * c, level[c]);
    PutU16(b + 8 + 2 * c, static_cast<uint16_t>(background[c]));
  }
  PutU16(b + 14, searchCount);
  PutU16(b + 16, searchRadius);
  PutU16(b + 18, static_cast<uint16_t>(method));
  PutU16(b + 20, reserved);
  PutU16(b + kFlagsOffset, flags);
  PutU16(b + 24, static_cast<uint16_t>(resolution));
  PutF64(b + 26, limit);
  PutU16(b + kInterpRadiusOffset, interpRadius);
  PutU16(b + kStopAboveOffset, stopAbove);
  std::memcpy(b + 38, spare, sizeof spare);
}

void ManualAlignSettings::SetFlag(uint16_t bit, bool on) {
  flags = static_cast<uint16_t>(on ? flags | bit : flags & ~bit);
  // The test looks at the resulting flags, so with bit 7 set an attempt to switch bit 1 on is
  // undone at once: 0x080 | 0x002 gives 0x082 and ends as 0x080.
  if (flags & FlagOnlyMarked)
    flags = static_cast<uint16_t>(flags & ~FlagLockMarked);
}

uint32_t ManualAlignSettings::CommonDivisor() const {
  // Levels 0, 300, 200 start at 0xFFFF and end at 200. Three zeros leave 0xFFFF, so the result is
  // never 0.
  uint32_t m = (level[0] == 0 || level[0] == 0xFFFF) ? 0xFFFFu : level[0];
  for (int c = 1; c < 3; ++c)
    if (level[c] != 0 && level[c] < m)
      m = level[c];
  return m;
}

bool ManualAlignSettings::LevelsUnset() const {
  return level[0] == 0xFFFF || (level[0] == 0 && level[1] == 0 && level[2] == 0);
}
