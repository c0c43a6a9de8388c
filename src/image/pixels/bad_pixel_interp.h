#pragma once
// Repairs listed bad pixel channels by a weighted mean of good neighbours
// (axial neighbours weight 3, diagonal or second-ring ones weight 2), in
// passes so that clusters fill in from their edges. Works on dRGB16 images and
// on the HiRes pixels of a working image; on mosaics only neighbours of the
// same colour count.

#include "image/pixels/hires_pixel.h"
#include "image/pixels/image_iters.h"

#include <cstdint>
#include <vector>

class ProgressInfo;
class pixelInterpolator;

// One listed pixel of the row list: its channel bits (bit n = channel n bad) in
// the low byte; the high byte is free for the interpolation's bookkeeping. The
// stored bad-pixel list has its own entries (BadPixelEntry, signed, with whole
// rows and columns).
struct BadPixelRowEntry {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t bits = 0;
};

// InterpolationMode bits.
enum : uint32_t {
  InterpCompact = 0x01,    // after a pass: only pixels still bad, with their bad bits
  InterpRepeat = 0x02,     // more passes while the number still bad keeps falling
  InterpDescending = 0x04, // required neighbours 8, one fewer per pass, down to 1
  InterpDeferred = 0x08,   // repaired pixels serve as neighbours from the next pass on
  InterpByWeight = 0x80,   // HiRes: good = weight not 0
  InterpNoParity = 0x100,  // HiRes: all sites alike, but step 2 with a Bayer code
};

// The list of bad pixels the interpolators repair, sorted by row (y) and
// within a row by column. The interpolation rewrites entries in place and
// never grows the list.
class BadPixelRowList {
public:
  std::vector<BadPixelRowEntry> entries;
  uint64_t cursor = 0;      // next entry to process
  uint64_t outputCount = 0; // entries written back in this pass
  int32_t window = 1;       // rows searched around the current one
  uint64_t toDo = 0;        // pixels still to repair
  int32_t rowCount = 0;     // image height recorded with the list (0: none)

  uint64_t Size() const { return entries.size(); }

  // Each returns the number of pixels that could not be repaired.
  uint64_t InterpolateRGB16(Arry &image, uint32_t mode, ProgressInfo *progress);
  // code: Bayer code of the buffer, negative for none.
  uint64_t InterpolateHiRes(const HiResBuffer &image, int32_t code, uint32_t mode,
                            ProgressInfo *progress);
  uint64_t Interpolate(pixelInterpolator &interp, uint32_t mode, ProgressInfo *progress);

  // 1 when (x, y) is listed with that channel's bit, else 0. Searches only
  // the rows around the entry being processed.
  uint8_t IsListed(int32_t x, int32_t y, int channel) const;
};

class pixelInterpolator {
public:
  int32_t highestChannel = 2;
  BadPixelRowList *list = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  int64_t weightSum = 0; // HiRes: per-pixel accumulators of the weight
  int64_t countSum = 0;
  int64_t nearSum = 0, nearWeight = 0;
  int32_t nearCount = 0;
  int64_t farSum = 0;
  int32_t farCount = 0;
  int64_t farWeight = 0;

  virtual ~pixelInterpolator() = default;
  // Number of good neighbours of (x, y) for the channel, with their sums.
  virtual int32_t Gather(int channel) = 0;
  virtual void Apply(int channel) = 0;
  virtual void Finish() = 0;

  void Clear() { weightSum = countSum = 0; }

protected:
  void ClearNeighbours() {
    nearSum = nearWeight = farSum = farWeight = 0;
    nearCount = farCount = 0;
  }
  int64_t Divisor() const { return 3 * int64_t{nearCount} + 2 * int64_t{farCount}; }
  // Truncates toward zero, as integer division does: never a shift.
  int64_t Mean() const { return (3 * nearSum + 2 * farSum) / Divisor(); }
};

class dRGB16Interpolator final : public pixelInterpolator {
public:
  dRGB16Iter image;

  bool Attach(Arry &target);
  int32_t Gather(int channel) override;
  void Apply(int channel) override;
  void Finish() override {}
};

class hrdInterpolator : public pixelInterpolator {
public:
  HiResIter image;
  uint8_t xParity = 255;
  uint8_t yParity = 255;
  int32_t step = 1;

  bool Attach(const HiResBuffer &buffer, int32_t code, bool ignoreParity);
  int32_t Gather(int channel) override;
  void Apply(int channel) override;
  void Finish() override;

protected:
  template <bool ByWeight> int32_t GatherSites(int channel);
};

// Good neighbours are those with a weight; the list is not consulted.
class hrdWInterpolator final : public hrdInterpolator {
public:
  int32_t Gather(int channel) override;
};
