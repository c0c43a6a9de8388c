/*
 * Examines a flat and prepares it for CorrIter. FlatNormTable turns the smallest value above the
 * cut-off into a table of factors, SetFlatPedestals fills the iterator's pedestals, and
 * PrepareFlatForBayer puts into word 3 the value with which grey data look up that table. The
 * table depends on words 0 to 2 alone, so rewriting word 3 does not make it stale.
 */
#include "stack/calib/corr_iter_flat.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/calib/corr_iter.h"
#include "image/pixels/drgb16.h"

#include <vector>

uint16_t FlatMinimumAbove(const Arry &flat, int32_t key) {
  // 65535 is also the answer for an array that is not a 2-D dRGB16 image; FillFlatTable turns it
  // into factors of 1 throughout.
  int32_t g = 65535;
  Arr2DIter it;
  if (flat.Rank() != 2 || flat.ElementSize() != 8 || !it.Init(&flat))
    return 65535;
  const bool columnsFirst = ColumnsFirstIsFaster(it);
  do
    for (int k = 0; k < 3; ++k) {
      const int32_t v = dRGB16Word(it.address, k);
      if (v < g && v > key)
        g = v;
    }
  while (Step(it, columnsFirst));
  return static_cast<uint16_t>(g);
}

bool FlatChangesNothing(const Arry &flat, int32_t key) {
  const uint16_t g = FlatMinimumAbove(flat, key);
  Arr2DIter it;
  if (g == 65535 || !it.Init(&flat))
    return true;
  const bool columnsFirst = ColumnsFirstIsFaster(it);
  do
    for (int k = 0; k < 3; ++k)
      if (dRGB16Word(it.address, k) > g)
        return false;
  while (Step(it, columnsFirst));
  return true;
}

double FlatShareAtTop(const Arry &flat, int32_t key, uint16_t &top) {
  top = 0;
  Arr2DIter it;
  if (flat.Rank() != 2 || flat.ElementSize() != 8 || !it.Init(&flat))
    return 0;
  int32_t largest = -1;
  int64_t counted = 0, atTop = 0;
  const bool columnsFirst = ColumnsFirstIsFaster(it);
  do
    for (int k = 0; k < 3; ++k) {
      const int32_t v = dRGB16Word(it.address, k);
      if (v <= key)
        continue;
      ++counted;
      if (v > largest) {
        largest = v;
        // A new maximum restarts the count: 5, 9, 9, 7 above the key end with 2 of 4 at the top, a
        // share of 0.5.
        atTop = 0;
      }
      atTop += v == largest ? 1 : 0;
    }
  while (Step(it, columnsFirst));
  if (counted == 0)
    return 0;
  top = static_cast<uint16_t>(largest);
  return static_cast<double>(atTop) / static_cast<double>(counted);
}

void FlatLevelCounts(const Arry &flat, int32_t key, int pattern, int limit, int counts[3]) {
  counts[0] = counts[1] = counts[2] = 0;
  Arr2DIter it;
  if (flat.Rank() != 2 || flat.ElementSize() != 8 || !it.Init(&flat))
    return;
  std::vector<uint64_t> seen(3 * 1024, 0); // a bit per 16-bit value and colour
  const bool columnsFirst = ColumnsFirstIsFaster(it);
  do {
    for (int k = 0; k < 3; ++k) {
      if (pattern >= 0 && k != BayerSiteWord(pattern, it.cursor[0].index, it.cursor[1].index))
        continue;
      const int32_t v = dRGB16Word(it.address, k);
      // 1024 words of 64 bits hold 65536 values per colour; value 1000 is bit 40 of word 15.
      uint64_t &word = seen[k * 1024 + (v >> 6)];
      const uint64_t bit = uint64_t{1} << (v & 63);
      if (v > key && !(word & bit) && counts[k] < limit) {
        word |= bit;
        ++counts[k];
      }
    }
  } while (Step(it, columnsFirst) && !(counts[0] >= limit && counts[1] >= limit && counts[2] >= limit));
}

void FillFlatTable(float *table, uint16_t g) {
  for (int32_t i = 0; i <= g; ++i)
    table[i] = 1.0f;
  const float gf = static_cast<float>(g);
  // With g = 20000 a value of 40000 gets 0.5. Starting at g + 1 rules out a division by zero, and
  // the 32-bit index lets the loop above end even for g = 65535.
  for (int32_t i = g + 1; i < kFlatTableSize; ++i)
    table[i] = gf / static_cast<float>(i);
}

const float *FlatNormTable::Prepare(const Arry *flat, uint16_t cutoff) {
  const int32_t wanted = static_cast<int32_t>(cutoff) * 256;
  // A cut-off of 10 gives key 2560. The key does not notice a new flat, so Invalidate must be
  // called for one; its -1 cannot equal a wanted key. The buffer is reused, so pointers handed out
  // earlier see the new factors.
  if (flat && flat->Rank() != 0 && flat->Data() && (!table || key != wanted)) {
    const uint16_t g = FlatMinimumAbove(*flat, wanted);
    if (!table)
      table.reset(new float[kFlatTableSize]);
    FillFlatTable(table.get(), g);
    key = wanted;
  }
  return table.get();
}

void SetFlatPedestals(CorrIter &iter, bool rawLevels, bool noPedestal, double rawOffset,
                      const float levelFactor[3]) {
  if (!rawLevels || noPedestal || !levelFactor) {
    iter.pedestal[0] = iter.pedestal[1] = iter.pedestal[2] = iter.meanPedestal = 0;
    return;
  }
  // The offset is cut to an integer before scaling: -128.6 gives 128, and factors 2, 1 and 1.5
  // then give 256, 128 and 192 with a mean of 192.
  const float o = static_cast<float>(static_cast<int32_t>(-rawOffset));
  for (int k = 0; k < 3; ++k)
    iter.pedestal[k] = static_cast<int32_t>(levelFactor[k] * o);
  iter.meanPedestal =
      static_cast<int32_t>(o * (levelFactor[0] + levelFactor[1] + levelFactor[2]) / 3.0f);
}

void PrepareFlatForBayer(CalibMaster &flat, int code) {
  code &= 3;
  const uint32_t pattern = static_cast<uint32_t>(code) << CalibMaster::kPatternShift;
  // In a grey flat the three channels are equal, so word 3 is right for every pattern and a new
  // code needs no rewrite.
  if (flat.Has(CalibMaster::Raw) &&
      ((flat.flags & CalibMaster::PatternMask) == pattern || flat.Has(CalibMaster::Grey)))
    return;
  bool grey = true;
  Arr2DIter it;
  flat.image.UnshareBlock(); // a running job keeps the flat it was given
  if (flat.image.Rank() == 2 && flat.image.ElementSize() == 8 && it.Init(&flat.image)) {
    const bool columnsFirst = ColumnsFirstIsFaster(it);
    do {
      const dRGB16 p = dRGB16::Load(it.address);
      if (grey && (p.w[0] != p.w[1] || p.w[1] != p.w[2]))
        grey = false;
      // For code 0 the sites (0, 0) and (1, 1) take green, (1, 0) blue and (0, 1) red.
      SetdRGB16Word(it.address, 3,
                    p.w[BayerSiteWord(code, it.cursor[0].index, it.cursor[1].index)]);
    } while (Step(it, columnsFirst));
  }
  uint32_t f = flat.flags & ~(CalibMaster::Raw | CalibMaster::PatternMask | CalibMaster::Grey);
  if (grey)
    f |= CalibMaster::Grey;
  flat.flags = f | pattern | CalibMaster::Raw;
}
