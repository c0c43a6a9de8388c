/*
 * Builds arrays and views as a list of dimension records over a data block, and turns indexes into
 * addresses by walking those records. Creation lays out the records first, because the layout
 * yields the byte size that is then allocated or checked against an existing block. A record is
 * either visible and counts towards the rank, or collapsed and adds only a fixed byte offset.
 * Since collapsed records stay in the list, rank and recordCount can differ, and methods taking a
 * dimension number must skip them. The iterators get their start address, steps and counts here.
 */
#include "base/array/arry.h"

#include "base/array/arry_shape.h"
#include "base/text/any_error.h"

#include <cstring>
#include <utility>

// --- construction ---------------------------------------------------------

Arry::Arry(ArryType t, uint32_t n) { Create(t, 1, &n); }

// Every dimension gets length 1, so the array holds a single element whatever its rank, and value
// must supply ElementSize() bytes.
Arry::Arry(ArryType t, int r, const void *value) {
  uint32_t ones[MaxRank];
  for (uint32_t &c : ones)
    c = 1;
  Create(t, r, ones);
  if (value)
    std::memcpy(data, value, ElementSize());
}

Arry::Arry(ArryType t, int r, const uint32_t *counts) { Create(t, r, counts); }

Arry::Arry(ArryType t, const DimSpec &spec) {
  if (spec.count > static_cast<uint32_t>(MaxRank))
    throw ArryError(2, this, static_cast<int32_t>(spec.count));
  Create(t, static_cast<int>(spec.count), spec.lengths);
}

Arry::Arry(ArryType t, const ArryShape &shape) {
  if (shape.Size() > MaxRank)
    throw ArryError(2, this, shape.Size());
  Create(t, shape.Size(), shape.Counts());
}

Arry::Arry(char *src, ArryType t, int r, const uint32_t *counts) { CreateView(t, src, r, counts); }

Arry::Arry(char *src, ArryType t, const DimSpec &spec) {
  if (spec.count > static_cast<uint32_t>(MaxRank))
    throw ArryError(2, this, static_cast<int32_t>(spec.count));
  CreateView(t, src, static_cast<int>(spec.count), spec.lengths);
}

Arry::~Arry() {
  ReleaseBlock(data);
  delete[] records;
}

Arry::Arry(Arry &&other) noexcept
    : records(other.records), recordCount(other.recordCount), recordCapacity(other.recordCapacity),
      type(other.type), rank(other.rank), data(other.data) {
  // The source is left with rank 0 and no pointers, so its destructor does not release what has
  // moved.
  other.records = nullptr;
  other.recordCount = 0;
  other.recordCapacity = 0;
  other.rank = 0;
  other.data = nullptr;
}

Arry &Arry::operator=(Arry &&other) noexcept {
  // Without this test a self-move would clear the very contents it is meant to keep.
  if (this != &other) {
    Clear();
    Swap(other);
  }
  return *this;
}

namespace {
// Rank checks shared by the constructors: above 10 (or negative) is a bad
// dimension, 0 gives no block at all.
void CheckNewRank(const Arry *a, int r) {
  if (r > Arry::MaxRank || r < 0)
    throw ArryError(2, a, r);
  if (r == 0)
    throw ArryError(4, a, 0);
}
} // namespace

void Arry::Create(ArryType t, int r, const uint32_t *counts) {
  Clear();
  type = t;
  CheckNewRank(this, r);
  try {
    EnsureRecords(r);
    rank = static_cast<int8_t>(r);
    uint32_t bytes = LayoutDims(counts, ArryElementSize(t));
    if (bytes == 0)
      throw ArryError(4, this, 0);
    AllocData(bytes);
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the records must be released
    // here.
    Clear();
    throw;
  }
}

void Arry::CreateView(ArryType t, char *src, int r, const uint32_t *counts) {
  // Hold the source block first: it may be this array's own block.
  char *hold = nullptr;
  // From here until the last line the block is held by the local pointer alone, which is why the
  // error path releases it separately from Clear.
  ShareBlock(hold, src);
  Clear();
  type = t;
  try {
    CheckNewRank(this, r);
    EnsureRecords(r);
    rank = static_cast<int8_t>(r);
    uint32_t bytes = LayoutDims(counts, ArryElementSize(t));
    // A shape that needs more bytes than the block holds would read and write
    // past its end.
    if (bytes == 0 || bytes > BlockSize(hold))
      throw ArryError(4, this, 0);
    Validate();
  } catch (...) {
    ReleaseBlock(hold);
    Clear();
    throw;
  }
  data = hold;
}

void Arry::Clear() {
  delete[] records;
  records = nullptr;
  recordCount = 0;
  recordCapacity = 0;
  ReleaseData();
  rank = 0;
}

void Arry::Swap(Arry &other) {
  std::swap(records, other.records);
  std::swap(recordCount, other.recordCount);
  std::swap(recordCapacity, other.recordCapacity);
  std::swap(type, other.type);
  std::swap(rank, other.rank);
  std::swap(data, other.data);
}

// --- records and validation -----------------------------------------------

void Arry::EnsureRecords(int n) {
  if (n < 0 || n > MaxRank)
    throw ArryError(2, this, n);
  // Reused records keep their old contents, and recordCapacity stays, so a later larger request
  // may still fit.
  if (records && recordCapacity >= n) {
    recordCount = static_cast<uint8_t>(n);
    return;
  }
  ArryDim *fresh = n > 0 ? new ArryDim[n] : nullptr;
  delete[] records;
  records = fresh;
  recordCount = recordCapacity = static_cast<uint8_t>(n);
}

// Copies the records only; rank, type and data remain for the caller to set. The new list is
// allocated before the old one is deleted, so a failed allocation changes nothing.
void Arry::CopyRecords(const Arry &other) {
  if (&other == this)
    return;
  int n = other.recordCount;
  ArryDim *fresh = n > 0 ? new ArryDim[n] : nullptr;
  if (n > 0)
    std::memcpy(fresh, other.records, n * sizeof(ArryDim));
  delete[] records;
  records = fresh;
  recordCount = recordCapacity = static_cast<uint8_t>(n);
}

// Works from the innermost record outwards and returns the total bytes, or 0 for a zero length or
// an overflow. Counts {2, 3} with 8-byte elements give record 1 the stride 8 and record 0 the
// stride 24, 48 bytes in total.
uint32_t Arry::LayoutDims(const uint32_t *counts, uint32_t elementSize) {
  if (!records)
    return 0;
  // The running product is kept in 64 bits so that every overflow of the
  // 32-bit byte size is caught, not only those that wrap below the old value.
  uint64_t p = elementSize;
  for (int r = recordCount - 1; r >= 0; --r) {
    uint32_t c = counts[r];
    records[r].SetFull(c, static_cast<uint32_t>(p));
    p *= c;
    // Testing after each factor keeps p within 32 bits, so the next product cannot overflow 64
    // bits.
    if (c == 0 || p > UINT32_MAX)
      return 0;
  }
  return static_cast<uint32_t>(p);
}

int Arry::Validate() const {
  if (!records)
    throw ArryError(3, this, rank);
  if (rank < 1 || rank > MaxRank)
    throw ArryError(2, this, rank);
  return rank;
}

// --- queries --------------------------------------------------------------

const ArryDim &Arry::Dim(int n) const {
  if (static_cast<unsigned>(n) >= static_cast<unsigned>(rank))
    throw ArryError(2, this, n);
  // Equal numbers mean that nothing is collapsed, so the dimension number is also the record
  // number.
  if (recordCount == rank)
    return records[n];
  // Needs no upper bound because n is below the number of visible records. With records visible,
  // collapsed, visible, n = 1 skips record 1 and returns record 2.
  for (int r = 0;; ++r)
    if (!records[r].collapse && n-- == 0)
      return records[r];
}

// With all set, n is a plain record number. Otherwise the result is the record directly after the
// first n visible ones, which may be collapsed: for collapsed, visible, n = 0 gives record 0,
// where Dim(0) gives record 1.
const ArryDim &Arry::DimRecord(int n, bool all) const {
  if (static_cast<unsigned>(n) >= recordCount)
    throw ArryError(2, this, n);
  if (all)
    return records[n];
  if (n > rank)
    throw ArryError(2, this, n);
  int r = 0;
  for (int seen = 0; seen < n; ++r)
    if (!records[r].collapse)
      ++seen;
  if (r >= recordCount)
    throw ArryError(2, this, n);
  return records[r];
}

bool Arry::IsDimSubranged(int n) const {
  const ArryDim &d = Dim(n);
  return d.count != d.fullLength;
}

int Arry::CountSubranged() const {
  int n = 0;
  for (int r = 0; r < recordCount; ++r)
    if (!records[r].collapse && records[r].count != records[r].fullLength)
      ++n;
  return n;
}

int32_t Arry::GetDimRange(int n, ArryRange &range) const {
  const ArryDim &d = Dim(n);
  range.start = static_cast<int32_t>(d.start);
  range.count = static_cast<int32_t>(d.count);
  range.step = static_cast<int32_t>(d.step);
  return range.step;
}

void Arry::GetDimInfo(int n, ArryDimInfo &info) const {
  const ArryDim &d = Dim(n);
  info.start = static_cast<int32_t>(d.start);
  info.count = static_cast<int32_t>(d.count);
  info.step = static_cast<int32_t>(d.step);
  info.fullLength = static_cast<int32_t>(d.fullLength);
}

uint32_t Arry::Length() const {
  if (rank != 1)
    throw ArryError(2, this, rank);
  return Dim(0).count;
}

uint32_t Arry::Count() const {
  // Without this an array of no dimensions would count as one element, the empty product.
  if (rank == 0)
    return 0;
  uint32_t n = 1;
  for (int r = 0; r < recordCount; ++r)
    if (!records[r].collapse)
      n *= records[r].count;
  return n;
}

// Multiplies full lengths, collapsed records included. A 4 by 6 array with its first dimension
// collapsed has Count 6 but AllocatedCount 24.
uint32_t Arry::AllocatedCount() const {
  if (!records || recordCount == 0)
    return 0;
  uint32_t n = 1;
  for (int r = 0; r < recordCount; ++r)
    n *= records[r].fullLength;
  return n;
}

// The list needs room for rank entries, whereas the two methods below write recordCount entries. A
// null list just asks for the number.
int Arry::GetCounts(uint32_t *list) const {
  if (list)
    for (int r = 0; r < recordCount; ++r)
      if (!records[r].collapse)
        *list++ = records[r].count;
  return rank;
}

int Arry::GetFullLengths(uint32_t *list) const {
  if (list)
    for (int r = 0; r < recordCount; ++r)
      list[r] = records[r].fullLength;
  return recordCount;
}

int Arry::GetFreeLengths(int32_t *list) const {
  if (list)
    for (int r = 0; r < recordCount; ++r)
      list[r] = records[r].collapse ? -1 : static_cast<int32_t>(records[r].fullLength);
  return recordCount;
}

// --- addressing -----------------------------------------------------------

char *Arry::ElementPtr(const int32_t *indexes, int n) const {
  if (static_cast<unsigned>(n) >= static_cast<unsigned>(rank))
    throw ArryError(2, this, n);
  char *a = data;
  int k = 0;
  for (int r = 0; r < recordCount; ++r) {
    const ArryDim &d = records[r];
    if (d.collapse) {
      // The field stores the byte offset plus one, so that 0 can mean visible.
      a += d.collapse - 1;
    } else if (k <= n) {
      uint32_t i = static_cast<uint32_t>(indexes[k]);
      if (i >= d.count)
        throw ArryError(1, this, indexes[k]);
      a += d.Offset(i);
      ++k;
    } else {
      a += d.Offset(0);
    }
  }
  return a;
}

// The step and record reported are those of the innermost visible dimension. Without one the step
// is 0 and the record null, so callers that use the record must check the rank first.
char *Arry::FirstElementPtr(int64_t *byteStep, const ArryDim **record) const {
  char *a = data;
  const ArryDim *last = nullptr;
  for (int r = 0; r < recordCount; ++r) {
    const ArryDim &d = records[r];
    if (d.collapse) {
      a += d.collapse - 1;
    } else {
      a += d.Offset(0);
      last = &d;
    }
  }
  if (byteStep)
    *byteStep = last ? last->ByteStep() : 0;
  if (record)
    *record = last;
  return a;
}

char *Arry::LastElementPtr() const {
  char *a = data;
  for (int r = 0; r < recordCount; ++r) {
    const ArryDim &d = records[r];
    a += d.collapse ? d.collapse - 1 : d.Offset(d.count - 1);
  }
  return a;
}

// Passes only the collapsed records before the first visible one, and count receives how many
// there were.
char *Arry::BasePtr(int *count) const {
  char *a = data;
  int n = 0;
  for (; n < recordCount && records[n].collapse; ++n)
    a += records[n].collapse - 1;
  if (count)
    *count = n;
  return a;
}

// Fills cursors for the n innermost visible dimensions and fixes outer ones at their first
// element. For rank 3 and n = 2, firstFilled is 1, so the first visible dimension adds its offset
// but gets no cursor.
char *Arry::InitCursors(ArrCursor *cursors, int n) const {
  char *a = data;
  int visible = 0, filled = 0;
  const int firstFilled = rank - n;
  for (int r = 0; r < recordCount; ++r) {
    const ArryDim &d = records[r];
    if (d.collapse) {
      a += d.collapse - 1;
      continue;
    }
    a += d.Offset(0);
    if (visible++ >= firstFilled)
      cursors[filled++] = {0, d.ByteStep(), d.count};
  }
  // Surplus cursors get step 0, by which ArrXYZIter recognises a Z without a second dimension.
  for (; filled < n; ++filled)
    cursors[filled] = {0, 0, 0};
  return a;
}
