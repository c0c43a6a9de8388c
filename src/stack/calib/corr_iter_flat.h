#pragma once
// Preparing the flat for the correction iterator: the normalisation table (factor 1 up to the
// flat's smallest value above the cut-off, smallest / v above it), the pedestals that the
// normalisation leaves in place, and the flat's preparation for Bayer mosaics.

#include "image/calib/calib_master.h"

#include <cstdint>
#include <memory>

class Arry;
class CorrIter;

// The smallest channel value (words 0-2 of every pixel) strictly above key; 65535 when none.
uint16_t FlatMinimumAbove(const Arry &flat, int32_t key);
// Whether the flat's table would be 1 throughout for the key: no channel value lies above its
// smallest one above the key (a flat of one value, or of none above the key).
bool FlatChangesNothing(const Arry &flat, int32_t key);
// The share (0..1) of the channel values strictly above key that equal the largest of them
// (`top`): a flat whose values were clipped holds a whole region at its top, a sound one a
// handful of pixels.
double FlatShareAtTop(const Arry &flat, int32_t key, uint16_t &top);
// The distinct values strictly above key of each colour (0 red, 1 green, 2 blue), each count
// stopped at limit. With a Bayer pattern code (>= 0) a pixel counts for its site's colour only.
void FlatLevelCounts(const Arry &flat, int32_t key, int pattern, int limit, int counts[3]);
// table[i] := 1 for i <= g, g / i above.
void FillFlatTable(float *table, uint16_t g);

// The window's table, kept until the flat or the cut-off changes.
class FlatNormTable {
public:
  // The table for the flat and a cut-off in 8-bit units (key = cut-off * 256); recomputed only
  // when the key changed or the table was invalidated. Without a flat the current table (maybe
  // none) is returned as it is.
  const float *Prepare(const Arry *flat, uint16_t cutoff);
  void Invalidate() { key = -1; }
  int32_t Key() const { return key; }
  const float *Data() const { return table.get(); }

private:
  std::unique_ptr<float[]> table;
  int32_t key = -1;
};

// Pedestals of the flat correction: with raw levels and the pedestal not switched off, the
// integer part of -rawOffset scaled by each channel's level factor; else all 0.
void SetFlatPedestals(CorrIter &iter, bool rawLevels, bool noPedestal, double rawOffset,
                      const float levelFactor[3]);

// The channel word (0 red, 1 green, 2 blue) of the site in column x, row y for pattern code c.
inline int BayerSiteWord(int code, int32_t x, int32_t y) {
  const int32_t r = (code >> 1) + y;
  if (((r + (code & 1) + x) & 1) == 0)
    return 1;
  return (r & 1) == 0 ? 2 : 0;
}

// Word 3 of every flat pixel := the channel of its site's colour, so grey (mosaic) data are
// corrected with the flat of each photosite's own colour. Nothing when the flat is already
// prepared for this code (or grey). Sets the flat's flags to code << 6 | raw | grey-when-grey.
void PrepareFlatForBayer(CalibMaster &flat, int code);
