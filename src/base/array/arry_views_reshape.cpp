// Reshaping: new records over a new or kept block (Resize) or over the same
// block (Redim), and the comparison of shapes.

#include "base/array/arry.h"
#include "base/array/arry_shape.h"
#include "base/text/any_error.h"

namespace {
// Rank 0 passes here because Resize and Redim report it with different codes, 4 and 3.
void CheckRankRange(const Arry *a, int r) {
  if (r < 0 || r > Arry::MaxRank)
    throw ArryError(2, a, r);
}
} // namespace

// --- Resize -----------------------------------------------------------------

void Arry::Resize(int r, const uint32_t *counts) {
  CheckRankRange(this, r);
  if (r == 0)
    throw ArryError(4, this, 0);
  EnsureRecords(r);
  rank = static_cast<int8_t>(r);
  const uint32_t bytes = LayoutDims(counts, ElementSize());
  if (bytes == 0)
    throw ArryError(4, this, 0);
  ReallocData(bytes);
  Validate();
}

void Arry::ResizeToShape(const ArryShape &shape) { Resize(shape.Size(), shape.Counts()); }

void Arry::ResizeToSpec(const DimSpec &spec) {
  // Compared while still unsigned, so a huge count cannot turn negative in the cast to int.
  if (spec.count > static_cast<uint32_t>(MaxRank))
    throw ArryError(2, this, static_cast<int32_t>(spec.count));
  Resize(static_cast<int>(spec.count), spec.lengths);
}

void Arry::ResizeDims(int r, const int32_t *counts) {
  // Comes before the loop because c has room for MaxRank counts only. A rank of 0 goes through to
  // Resize, which rejects it.
  CheckRankRange(this, r);
  uint32_t c[MaxRank];
  for (int i = 0; i < r; ++i) {
    // Tested before the cast, which would turn -1 into 4294967295.
    if (counts[i] <= 0)
      throw ArryError(4, this, 0);
    c[i] = static_cast<uint32_t>(counts[i]);
  }
  Resize(r, c);
}

void Arry::Resize1D(uint32_t n) {
  // Unlike Resize, a length of zero empties the array instead of failing.
  if (n == 0) {
    Clear();
    return;
  }
  // Computed in 64 bits: 536870912 elements of 8 bytes make 4294967296 bytes, which would wrap to
  // 0 in 32 bits. The check stands before the first change to the records.
  const uint64_t bytes = static_cast<uint64_t>(n) * ElementSize();
  if (bytes == 0 || bytes > UINT32_MAX)
    throw ArryError(4, this, 0);
  EnsureRecords(1);
  records[0].SetFull(n, ElementSize());
  rank = 1;
  ReallocData(bytes);
}

// --- Redim ------------------------------------------------------------------

void Arry::Redim(int r, const uint32_t *counts) {
  CheckRankRange(this, r);
  if (r == 0)
    throw ArryError(3, this, 0);
  // Fresh records with capacity = rank, as after a layout from counts.
  delete[] records;
  // Cleared before EnsureRecords, so that a failed allocation leaves no pointer to the deleted
  // records.
  records = nullptr;
  recordCount = recordCapacity = 0;
  EnsureRecords(r);
  rank = static_cast<int8_t>(r);
  const uint32_t bytes = LayoutDims(counts, ElementSize());
  // A layout larger than the block would let every later access read and
  // write past its end; it fails like a layout that cannot be made at all.
  if (bytes == 0 || bytes > BlockSize(data))
    throw ArryError(3, this, 0);
  Validate();
}

void Arry::RedimToSpec(const DimSpec &spec) {
  if (spec.count > static_cast<uint32_t>(MaxRank))
    throw ArryError(2, this, static_cast<int32_t>(spec.count));
  Redim(static_cast<int>(spec.count), spec.lengths);
}

void Arry::RedimToShape(const ArryShape &shape) { Redim(shape.Size(), shape.Counts()); }

void Arry::Redim1D(uint32_t n) { Redim(1, &n); }

void Arry::RedimFromShape(const Arry &source, const ArryShape &shape) {
  if (&source == this) {
    RedimToShape(shape);
    return;
  }
  // The view lies over the source's block but reads it with this array's own element type.
  CreateView(Type(), source.data, shape.Size(), shape.Counts());
}

void Arry::RedimFromSpec(const Arry &source, const DimSpec &spec) {
  if (&source == this) {
    RedimToSpec(spec);
    return;
  }
  if (spec.count > static_cast<uint32_t>(MaxRank))
    throw ArryError(2, this, static_cast<int32_t>(spec.count));
  CreateView(Type(), source.data, static_cast<int>(spec.count), spec.lengths);
}

// --- shape comparison ---------------------------------------------------------

int Arry::CompareShape(const Arry &other) const {
  // Results: -2 when either rank is 0, 0 for equal shapes, 3 when the ranks agree and only the
  // last dimension differs, 1 or 2 when this or the other array has additional leading dimensions,
  // -1 otherwise. So 4 x 5 against 4 x 7 gives 3, 2 x 4 x 5 against 4 x 5 gives 1, and 4 x 5
  // against 3 x 5 gives -1.
  if (rank == 0 || other.rank == 0)
    return -2;
  uint32_t a[MaxRank], b[MaxRank];
  GetCounts(a);
  other.GetCounts(b);
  const int m = rank < other.rank ? rank : other.rank;
  bool innerDiffers = false;
  // Counts are compared from the last dimension backwards, so shapes of different rank are aligned
  // at their inner ends.
  for (int k = 1; k <= m; ++k) {
    if (a[rank - k] == b[other.rank - k])
      continue;
    if (k == 1 && rank == other.rank) {
      innerDiffers = true;
      continue;
    }
    return -1;
  }
  if (innerDiffers)
    return 3;
  return rank == other.rank ? 0 : rank > other.rank ? 1 : 2;
}
