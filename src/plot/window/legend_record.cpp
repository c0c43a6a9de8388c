/*
 * Packs legend settings into a byte record and unpacks them again; both directions must keep to
 * the same offsets, and p must have room for kLegendRecordSize bytes.
 */
#include "plot/window/legend_record.h"

#include "base/datafile/le_bytes.h"
#include "diagram/curve_layout_bytes.h"

#include <cstring>

using namespace curve_layout_bytes;

// Offsets: 0/8 f64 position, 16-22 u16 shown, symbol width, curve colours, frame, 24 i32
// background, 28 u16 transparent, 30 char[256] heading, 286 u16 flags, 288 u16 text size.
void WriteLegendRecord(const LegendSettings &l, unsigned char *p) {
  std::memset(p, 0, kLegendRecordSize);
  PutF64(p, l.x);
  PutF64(p + 8, l.y);
  PutU16(p + 16, l.shown);
  PutU16(p + 18, l.symbolWidth);
  PutU16(p + 20, l.curveColours);
  PutU16(p + 22, l.frame);
  PutU32(p + 24, static_cast<uint32_t>(l.background));
  PutU16(p + 28, l.transparent);
  // Copies the whole array, so title must stay 256 bytes long to end at 286, where the flags
  // begin.
  std::memcpy(p + 30, l.title, sizeof l.title);
  p[30 + sizeof l.title - 1] = 0;
  PutU16(p + 286, l.flags);
  PutU16(p + 288, l.textSize);
}

void ReadLegendRecord(const unsigned char *p, LegendSettings &l) {
  l.x = GetF64(p);
  l.y = GetF64(p + 8);
  l.shown = GetU16(p + 16);
  l.symbolWidth = GetU16(p + 18);
  l.curveColours = GetU16(p + 20);
  l.frame = GetU16(p + 22);
  l.background = static_cast<int32_t>(GetU32(p + 24));
  l.transparent = GetU16(p + 28);
  std::memcpy(l.title, p + 30, sizeof l.title);
  // Ends the text even if the 256 heading bytes of the record hold no zero.
  l.title[sizeof l.title - 1] = 0;
  l.flags = GetU16(p + 286);
  l.textSize = GetU16(p + 288);
}
