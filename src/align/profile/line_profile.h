#pragma once
// Line profiles for the stripe correction: per image row and per image column the sum and count
// of a per-pixel quantity for each colour channel, then their means, their minimum or factors
// normalised to their mean. LineProfileIter walks an image and carries the profiles; the caller
// adds to the record of the current row or column.

#include "base/array/arr_iter.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// Sums (later means; after normalising f32 factors in the same place) and counts of R, G, B.
struct LineProfileRecord {
  int32_t value[3] = {0, 0, 0};
  uint32_t count[3] = {0, 0, 0};

  float Factor(int c) const { return std::bit_cast<float>(value[c]); }
  void SetFactor(int c, float f) { value[c] = std::bit_cast<int32_t>(f); }
};
static_assert(sizeof(LineProfileRecord) == 24);

// Which channels a profile operation looks at.
struct ChannelSelect {
  int32_t channel = 0;            // the current channel, 0..2
  uint8_t enabled[3] = {1, 1, 1}; // R, G, B
  int32_t together = 0;           // the three channels form one pool
};

class LineProfile {
public:
  std::vector<LineProfileRecord> records;

  uint32_t Length() const { return static_cast<uint32_t>(records.size()); }
  // value := value / count (signed integer division) where the count is above 1.
  void Average();
  // The smallest value of the enabled channels over the records with a count, never above 0.
  int32_t Minimum(const ChannelSelect &select) const;
  // The mean of the current channel's values (together: of all enabled channels) over the
  // records with a count; false when there is none.
  bool Mean(const ChannelSelect &select, float &out) const;
  // Average, then every value with a count divided by its channel's mean (together: one mean)
  // and stored as an f32 factor. A channel without data, or whose mean is 0, stays as it is.
  void Normalise(const ChannelSelect &select);
};

class LineProfileIter : public Arr2DIter {
public:
  enum : uint32_t { kRows = 1, kColumns = 2 };

  uint32_t mask = 0;       // the profiles wanted: bit 0 rows, bit 1 columns
  LineProfile profiles[2]; // 0 one record per row, 1 one per column
  LineProfile *selected = nullptr;
  const int32_t *index = nullptr; // the iterator's row or column index that selects a record

  explicit LineProfileIter(uint32_t wanted = kRows | kColumns) : mask(wanted) {}

  // Starts the iterator over the image and allocates one zeroed record per row and per column
  // of the wanted profiles. False without an image.
  bool Init(const Arry *image);
  // Makes profile k (0 rows, 1 columns) the one that Record() reaches; false when not wanted.
  bool Select(int k);
  // The record of the current row or column in the selected profile.
  LineProfileRecord &Record() { return selected->records[static_cast<std::size_t>(*index)]; }
  void Add(int c, int32_t v) {
    LineProfileRecord &r = Record();
    r.value[c] += v;
    ++r.count[c];
  }
};
