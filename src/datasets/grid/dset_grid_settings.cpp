/*
 * Moves the grid's display state between DSetGridSettings, an array of ten words and a block of 40
 * bytes. The byte forms go through the word forms, so ToWords and FromWords alone fix the order of
 * the fields and must change together. Reading checks nothing; bounding is left to Clamp, which
 * has to run as a separate step once the counts of the grid are known.
 */
#include "datasets/grid/dset_grid_settings.h"

#include "base/datafile/le_bytes.h"
#include "datasets/grid/dset_grid_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Splits the bit pattern, so the value survives exactly: 1.0 (0x3FF0000000000000) gives words[0] =
// 0 and words[1] = 0x3FF00000.
void PutDouble(int32_t *words, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  words[0] = static_cast<int32_t>(static_cast<uint32_t>(bits));
  words[1] = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
}

double GetDouble(const int32_t *words) {
  // The casts to uint32_t come before the widening, as a negative low word would otherwise be
  // sign-extended over the high one.
  const uint64_t bits = static_cast<uint64_t>(static_cast<uint32_t>(words[1])) << 32 |
                        static_cast<uint32_t>(words[0]);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

} // namespace

void DSetGridSettings::ToWords(int32_t *w) const {
  w[0] = static_cast<int32_t>(owner);
  w[1] = static_cast<int32_t>(flags);
  w[2] = row;
  w[3] = columnIndex;
  PutDouble(w + 4, upperLimit);
  PutDouble(w + 6, lowerLimit);
  w[8] = digits;
  w[9] = columnWidth;
}

void DSetGridSettings::FromWords(const int32_t *w) {
  owner = static_cast<uint32_t>(w[0]);
  flags = static_cast<uint32_t>(w[1]);
  row = w[2];
  columnIndex = w[3];
  upperLimit = GetDouble(w + 4);
  lowerLimit = GetDouble(w + 6);
  digits = w[8];
  columnWidth = w[9];
}

void DSetGridSettings::ToBytes(unsigned char *bytes) const {
  int32_t w[kWords];
  ToWords(w);
  for (int i = 0; i < kWords; ++i)
    PutU32(bytes + 4 * i, static_cast<uint32_t>(w[i]));
}

void DSetGridSettings::FromBytes(const unsigned char *bytes) {
  int32_t w[kWords];
  for (int i = 0; i < kWords; ++i)
    w[i] = static_cast<int32_t>(GetU32(bytes + 4 * i));
  FromWords(w);
}

void DSetGridSettings::Clamp(int rows, int columns, int maxColumnWidth) {
  digits = std::clamp(digits, -13, 13);
  // The inner max keeps the upper bound from falling below 0, so an empty grid gives row 0.
  row = std::clamp(row, 0, std::max(rows - 1, 0));
  columnIndex = std::clamp(columnIndex, 0, std::max(columns - 1, 0));
  // A width of 0 is kept as it is, while 5 is raised to 8.
  if (columnWidth != 0)
    columnWidth = std::clamp(columnWidth, 8, std::max(maxColumnWidth, 8));
  if (std::isnan(upperLimit))
    upperLimit = kGridUnlimited;
  if (std::isnan(lowerLimit))
    lowerLimit = 0;
}
