#pragma once
// The calibration companion of pixel loops that read frames: cursors over a
// dark source and a flat that walk in step with the pixels being read, and
// the per-pixel rule (dark subtraction, flat normalisation through a table of
// 65,536 factors indexed by the flat's fourth word). Only what the row
// decoder needs lives here so far.

#include "base/array/arr_iter.h"

#include <cstdint>

class Arry;
struct ArryRange;

class CorrIter {
public:
  Arr2DIter flat;
  Arr2DIter dark;
  int32_t darkChannels = 0; // 3: dRGB16 image, 1: raw frame block of u16 samples
  uint8_t flatOn = 0;
  uint8_t darkOn = 0;
  uint8_t keepSign = 0;
  uint8_t mode = 0; // 0 none, 1 dark, 2 flat, 3 both
  const float *flatTable = nullptr;
  int32_t pedestal[3] = {0, 0, 0};
  int32_t meanPedestal = 0;

  CorrIter() = default;
  virtual ~CorrIter() = default;

  void Clear() { flatOn = darkOn = keepSign = mode = 0; }
  // A negative mode switches both off; answers the previous mode.
  int32_t SetMode(int32_t m);
  // mode := 2 * flat on + dark on; keep sign only with a dark.
  bool UpdateMode();
  // Moves the cursors that are on to (x, y); false when a move fails.
  bool SeekTo(int32_t x, int32_t y);
  // Moves one dimension (0 column, 1 row) of the cursors that are on.
  bool SeekDim(int d, int32_t i);

  virtual bool SetDark(const Arry *array, const ArryRange *range);
  virtual bool SetFlat(const Arry *array, const ArryRange *range);
  virtual void SetFlatTable(const float *table) { flatTable = table; }

  // The dark word of channel 0 at the dark cursor.
  uint16_t DarkWord() const {
    uint16_t v;
    __builtin_memcpy(&v, dark.address, 2);
    return v;
  }
  // The table factor of the flat pixel at the flat cursor (its fourth word).
  float FlatFactor() const {
    uint16_t f;
    __builtin_memcpy(&f, flat.address + 6, 2);
    return flatTable ? flatTable[f] : 1.0f;
  }
  void Advance() {
    if (mode & 1)
      dark.Next();
    if (mode & 2)
      flat.Next();
  }
};
