/*
 * Converts the project records between their structs and byte buffers, and maps window kinds to
 * the ids their ranges start at. The Write methods clear the whole record and then store the
 * fields at fixed byte offsets; the Read methods take them from the same offsets, so a changed
 * offset has to change in both. The caller supplies a buffer of at least kSize bytes. Read accepts
 * whatever it finds: comparing the tag is left to its caller.
 */
#include "app/project/project_records.h"

#include "base/datafile/le_bytes.h"

#include <cstring>

namespace {
// Signed values travel as their unsigned bit pattern: a nextLoadTarget of -1 is stored as
// 0xFFFFFFFF and comes back as -1.
int32_t GetI32(const unsigned char *p) { return static_cast<int32_t>(GetU32(p)); }
void PutI32(unsigned char *p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
} // namespace

int32_t WindowKindBase(WindowKind kind) {
  switch (kind) {
  case WindowKind::DataView:
    return 100;
  case WindowKind::Plot:
    return 15302;
  case WindowKind::DataGrid:
    return 5102;
  case WindowKind::Editor:
    return 5202;
  case WindowKind::Optics:
    return 5302;
  case WindowKind::Fit:
    return 10302;
  case WindowKind::CommandWindow:
    return 5099;
  case WindowKind::ProjectDescription:
    return 5101;
  case WindowKind::Image:
    return 20302;
  default:
    return 0;
  }
}

void ProjectHeader::Write(unsigned char *p) const {
  // Bytes 48 to 51 and those from 164 on belong to no field; without the clearing, leftovers of
  // the caller's buffer would reach the file.
  std::memset(p, 0, kSize);
  PutU16(p, tag);
  PutU16(p + 2, version);
  PutU32(p + 4, dataSetCount);
  PutU32(p + 8, lastDataSet);
  PutU32(p + 12, flags);
  PutU32(p + 16, kindsMask);
  for (int i = 0; i < 7; ++i)
    PutI32(p + 20 + 4 * i, counters[i]);
  for (int i = 0; i < 12; ++i)
    PutU16(p + 52 + 2 * i, windowCounts[i]);
  PutU32(p + 76, currentDataSet);
  PutI32(p + 80, currentPlot);
  PutU32(p + 84, dialogPosition);
  for (int i = 0; i < 16; ++i)
    PutU32(p + 88 + 4 * i, palette[i]);
  PutI32(p + 152, nextLoadTarget);
  PutU16(p + 156, toolButtons);
  PutU16(p + 158, layerNamesMark);
  PutU32(p + 160, currentLayer);
}

void ProjectHeader::Read(const unsigned char *p) {
  tag = GetU16(p);
  version = GetU16(p + 2);
  dataSetCount = GetU32(p + 4);
  lastDataSet = GetU32(p + 8);
  flags = GetU32(p + 12);
  kindsMask = GetU32(p + 16);
  for (int i = 0; i < 7; ++i)
    counters[i] = GetI32(p + 20 + 4 * i);
  for (int i = 0; i < 12; ++i)
    windowCounts[i] = GetU16(p + 52 + 2 * i);
  currentDataSet = GetU32(p + 76);
  currentPlot = GetI32(p + 80);
  dialogPosition = GetU32(p + 84);
  for (int i = 0; i < 16; ++i)
    palette[i] = GetU32(p + 88 + 4 * i);
  nextLoadTarget = GetI32(p + 152);
  toolButtons = GetU16(p + 156);
  layerNamesMark = GetU16(p + 158);
  currentLayer = GetU32(p + 160);
}

// Kind Plot with idOffset 3 gives 15302 + 3 = 15305. A kind without a base of its own yields the
// bare offset.
int32_t ProjectWindowRecord::WindowId() const {
  return WindowKindBase(static_cast<WindowKind>(kind)) + idOffset;
}

void ProjectWindowRecord::Write(unsigned char *p) const {
  std::memset(p, 0, kSize);
  PutU16(p, tag);
  PutU16(p + 4, kind);
  PutU16(p + 6, idOffset);
  PutI32(p + 8, x);
  PutI32(p + 12, y);
  PutI32(p + 16, width);
  PutI32(p + 20, height);
  PutU32(p + 24, style);
  PutU16(p + 32, saveVersion);
  PutU16(p + 34, saveWord);
  // The eleven words fill bytes 40 to 83 and layerWord the last four of the 88, so a larger kExtra
  // also needs a new layout and kSize.
  for (int i = 0; i < kExtra; ++i)
    PutI32(p + 40 + 4 * i, extra[i]);
  PutU32(p + 84, layerWord);
}

void ProjectWindowRecord::Read(const unsigned char *p) {
  tag = GetU16(p);
  kind = GetU16(p + 4);
  idOffset = GetU16(p + 6);
  x = GetI32(p + 8);
  y = GetI32(p + 12);
  width = GetI32(p + 16);
  height = GetI32(p + 20);
  style = GetU32(p + 24);
  saveVersion = GetU16(p + 32);
  saveWord = GetU16(p + 34);
  for (int i = 0; i < kExtra; ++i)
    extra[i] = GetI32(p + 40 + 4 * i);
  layerWord = GetU32(p + 84);
}

void DataSetEntryHeader::Write(unsigned char *p) const {
  // Only the first 12 of the 44 bytes carry fields; the rest stay zero.
  std::memset(p, 0, kSize);
  PutU32(p, tag);
  PutU32(p + 4, index);
  PutU32(p + 8, flags);
}

void DataSetEntryHeader::Read(const unsigned char *p) {
  tag = GetU32(p);
  index = GetU32(p + 4);
  flags = GetU32(p + 8);
}
