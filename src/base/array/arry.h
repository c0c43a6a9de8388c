#pragma once
// The typed N-dimensional array: a strided view of one to ten dimensions over a
// shared, reference-counted data block. Slices, sub-ranges and part views are
// arrays of their own over the same block.

#include "base/array/arry_type.h"

#include <cstdint>
#include <utility>

class ArryShape;
enum ArryBinOp : int32_t;

// Data block services. A block is one heap allocation: a header {reference
// count, payload size} directly in front of a 64-byte aligned payload. Arrays
// hold the payload address. Reference counts are plain integers: arrays live on
// one thread only.
void ReleaseBlock(char *payload);             // drops one reference, frees at the last
void ShareBlock(char *&field, char *payload); // an empty data field takes a reference
int32_t BlockRefCount(const char *payload);   // 0 for null
uint32_t BlockSize(const char *payload);      // payload bytes, 0 for null

// Freed blocks of several megabytes are kept for the next request of their size, at most this
// many and bytes (none in sanitizer builds).
inline constexpr int kMaxKeptBlocks = 16;
inline constexpr uint64_t kMaxKeptBytes = uint64_t{2} << 30;
struct KeptBlockTotals {
  int count = 0;
  uint64_t bytes = 0; // payload bytes
};
KeptBlockTotals KeptBlocks();
void DropKeptBlocks(); // frees every kept block

// Arrays are not copyable: a copy would have to choose between sharing and
// copying the block, and the callers say which (shared views and copies are
// explicit operations). Moving hands over records and block reference and
// leaves the source empty.
class Arry {
public:
  static constexpr int MaxRank = 10;

  Arry() = default;
  // One-dimensional array of n elements.
  Arry(ArryType type, uint32_t n);
  // Every count 1; the single element copied from value (element-size bytes).
  Arry(ArryType type, int rank, const void *value);
  // Laid out from the counts over a new block.
  Arry(ArryType type, int rank, const uint32_t *counts);
  // An int list is ambiguous between counts and an element value: say which by
  // passing uint32_t counts or a void pointer.
  Arry(ArryType type, int rank, const int32_t *countsOrValue) = delete;
  Arry(ArryType type, const DimSpec &spec);
  Arry(ArryType type, const ArryShape &shape);
  // A view with a new shape over another array's block (its data field).
  Arry(char *data, ArryType type, int rank, const uint32_t *counts);
  Arry(char *data, ArryType type, const DimSpec &spec);
  ~Arry();

  Arry(const Arry &) = delete;
  Arry &operator=(const Arry &) = delete;
  Arry(Arry &&other) noexcept;
  Arry &operator=(Arry &&other) noexcept;

  // On failure these leave the array empty (type set).
  void Create(ArryType type, int rank, const uint32_t *counts);
  void CreateView(ArryType type, char *data, int rank, const uint32_t *counts);

  void Clear(); // empty, element type kept
  void Swap(Arry &other);

  // Data block.
  void AllocData(uint64_t bytes);
  void ReallocData(uint64_t bytes);
  void ReleaseData();
  void ShareData(const Arry &other);
  void SetDataBlock(char *payload);
  void SetRawData(const void *bytes, uint64_t n);
  bool IsShared() const;
  bool SameData(const Arry &other) const;

  // Records and validation.
  void EnsureRecords(int n);
  void CopyRecords(const Arry &other);
  uint32_t LayoutDims(const uint32_t *counts, uint32_t elementSize);
  int Validate() const;
  ArryDim *Dims() const { return records; }

  // Queries; n is a visible dimension unless noted.
  const ArryDim &Dim(int n) const;
  ArryDim &Dim(int n) { return const_cast<ArryDim &>(std::as_const(*this).Dim(n)); }
  const ArryDim &DimRecord(int n, bool all) const;
  ArryDim &DimRecord(int n, bool all) {
    return const_cast<ArryDim &>(std::as_const(*this).DimRecord(n, all));
  }
  uint32_t DimSize(int n) const { return Dim(n).count; }
  uint32_t DimFullSize(int n) const { return Dim(n).fullLength; }
  bool IsDimSubranged(int n) const;
  int CountSubranged() const;
  int32_t GetDimRange(int n, ArryRange &range) const;
  void GetDimInfo(int n, ArryDimInfo &info) const;
  uint32_t Length() const;
  uint32_t Count() const;
  uint32_t AllocatedCount() const;
  int GetCounts(uint32_t *list) const;
  int GetFullLengths(uint32_t *list) const;
  int GetFreeLengths(int32_t *list) const;
  int FixedCount() const { return recordCount - rank; }

  // Addressing.
  char *ElementPtr(const int32_t *indexes, int n) const;
  char *FirstElementPtr(int64_t *byteStep = nullptr, const ArryDim **record = nullptr) const;
  char *LastElementPtr() const;
  char *BasePtr(int *count) const;
  char *InitCursors(ArrCursor *cursors, int n) const;

  ArryType Type() const { return static_cast<ArryType>(type); }
  uint32_t ElementSize() const { return ArryElementSize(type); }
  int Rank() const { return rank; }
  int RecordCount() const { return recordCount; }
  int RecordCapacity() const { return recordCapacity; }
  char *Data() const { return data; }

  // ---- In-place element operations (base/engine/) ----
  // Applies ArryOp op to every element of the view (the elements change, the
  // view does not). s and d are addresses whose meaning the code fixes; the
  // result is the byte count of a failed raw transfer, else 0.
  int Apply(int32_t op, void *s, void *d = nullptr) const;
  // Assignment from another array with broadcasting and conversion.
  Arry &SetValues(const Arry &other);
  void SetZero();
  // The process-wide text output of Print; returning -1 skips the rest of a line.
  using PrintFunction = int (*)(const char *format, ...);
  static void SetPrintFunction(PrintFunction fn);
  static PrintFunction GetPrintFunction();
  // Prints every element with format, or the type's default format for null.
  void Print(const char *format = nullptr) const;
  // Evenly spaced values from start to end in element order.
  void FillLinear(double start, double end);
  // op applied to every pair (target element, source element); the source may
  // have a lower rank and is then repeated over the target's leading dimensions.
  static void ApplyArray(Arry &target, int32_t op, const Arry &source);
  using PairFunction = void (*)(void *target, const void *source);
  static void ForEachPair(Arry &target, PairFunction fn, const Arry &source);

  // ---- Views, copies and reshaping (base/array/arry_views*.cpp) ----

  // Copy, conversion or shared view of a source (CopyFrom), this array's
  // element type set to the given type first.
  Arry(const Arry &source, ArryType type, uint32_t flags);

  // Sub-ranges relative to the current view; the *Dim forms return the number
  // of elements available from the new start before the count limits it.
  void SubRange(const ArryRange &range, int n);
  uint32_t SubRangeDim(int32_t start, int32_t count, int32_t step, int n);
  void SubRangeAll(const ArryRange *ranges); // one per visible dimension; step 0 skips
  // Ranges relative to the full length.
  void SetRange(const ArryRange &range, int n);
  uint32_t SetRangeDim(int32_t start, int32_t count, int32_t step, int n);
  void SetRangeAll(const ArryRange *ranges);
  void ResetDimRange(int n);
  void ResetRanges();

  // Slices: collapsing fixes one index of a dimension; the rank drops by one.
  void FixIndex(int32_t i, int n);
  void FixRecord(int record, int32_t i); // record number among all records
  int UnfixAll();
  bool UnfixRecord(int n, bool all);
  void ApplyFixPattern(const int32_t *indexes, bool all);
  bool ShiftFixedIndex(int32_t amount, int n, bool all);
  void GetLayoutShape(ArryShape &shape) const;

  // Copy flags of CopyFrom and Assign.
  enum : uint32_t {
    CopyAllRecords = 0x01, // shared view: whole block visible; block copy: no view
    CopyWholeBlock = 0x02,
    CopyShare = 0x04,
    CopyLayoutOnly = 0x08,
    CopyRealPart = 0x10,
    CopyImagPart = 0x20, // with CopyRealPart
  };
  void CopyFrom(const Arry &source, uint32_t flags); // on an empty array
  void Assign(const Arry &source, uint32_t flags);
  void CopyLayout(const Arry &source);
  void MakeUnique();
  // A block that another array shares is copied whole, so this one can be changed in place;
  // the view stays as it is (MakeUnique keeps only the view's elements).
  void UnshareBlock();
  void ViewAllParts();

  // Reshaping.
  void Resize(int rank, const uint32_t *counts);
  void ResizeToShape(const ArryShape &shape);
  void ResizeToSpec(const DimSpec &spec);
  void ResizeDims(int rank, const int32_t *counts); // negative counts are refused
  void Resize1D(uint32_t n);
  void Redim(int rank, const uint32_t *counts);
  void RedimToSpec(const DimSpec &spec);
  void RedimToShape(const ArryShape &shape);
  void Redim1D(uint32_t n);
  void RedimFromShape(const Arry &source, const ArryShape &shape);
  void RedimFromSpec(const Arry &source, const DimSpec &spec);
  void Transpose();

  int CompareShape(const Arry &other) const;
  bool SameShape(const Arry &other) const { return CompareShape(other) == 0; }

  // Gathers by index arrays (base/engine/gather*.cpp). Modes: 0 pick, 1 leave
  // out, 2 interpolate with clamping, 3 and more with extrapolation at the ends.
  static void Gather(Arry &result, const Arry &source, const Arry &index, int mode);
  static void GatherFrom(Arry &result, const Arry &source, const Arry &index, int mode);
  static void GatherInPlace(Arry &array, const Arry &index, int mode);
  static void GatherSlices(Arry &result, const Arry &source, const Arry &index, int dim,
                           int leaveOut);
  static void GatherAlongDim(Arry &array, const Arry &index, int dim, int leaveOut);

  // Table lookup, index lists and sort index (base/engine/lookup*.cpp, sort_index.cpp).
  static void IndexInterpolate(Arry &result, const Arry &table, const Arry &query);
  int FindIndices(int code, const Arry &source); // code 1000 + ArryPredicate
  void SortIndex(const Arry &source, bool ascending);

  // ---- Constructors that build a new array from others (base/engine/) ----
  // Each builds result (any previous content dropped) with its own contiguous
  // block; on an exception result is left empty.
  static Arry &CreateScalarOp(Arry &result, ArryType type, const void *scalar,
                              const Arry &source, ArryBinOp op);
  static Arry &CreateBinaryOp(Arry &result, ArryType type, const Arry &first,
                              const Arry &second, ArryBinOp op);
  // code: an ArryMaskCode, 1000 + ArryPredicate for a predicate mask.
  static Arry &CreateMask(Arry &result, ArryType type, const Arry &source, int32_t code);

  // ---- Unary, mapped, joined and complex constructors; element math (base/engine/) ----
  // op: an ArryUnaryOp. Codes 0 and 1 reduce every run along the last visible
  // dimension to one element (the result has one dimension less).
  static Arry &CreateUnary(Arry &result, const Arry &source, int32_t op);
  // A double array of fn(element); type is the source's element type (a type
  // of another element size is refused with error 9).
  using MappedFunction = double (*)(double);
  static Arry &CreateMapped(Arry &result, ArryType type, const Arry &source, MappedFunction fn);
  // mode 0-3: GatherFrom with that mode; 4: IndexInterpolate (double result)
  // with source as the table and index as the query.
  static Arry &CreateIndexed(Arry &result, int mode, const Arry &source, const Arry &index);
  // An int list from a 1-D source: mode 0/1 the ascending/descending sorting
  // permutation, 1000 + ArryPredicate the positions that meet the predicate.
  static Arry &CreateIndexList(Arry &result, const Arry &source, int mode);
  // laminate 0: concatenation along the last dimension; otherwise lamination
  // along a new or the higher-ranked operand's first dimension.
  static Arry &CreateJoined(Arry &result, const Arry &first, int laminate, const Arry &second);
  // form 0: (first, second) as (real, imaginary), 1: as (magnitude, phase).
  // kind says which operand is an Arry and which the address of one double:
  // 0 array, array; 1 scalar, array; 2 array, scalar; 3 scalar, scalar.
  static Arry &CreateComplex(Arry &result, const void *first, const void *second, int form,
                             int kind);
  // Replaces every element of the view by ArryMathFn fn of itself; unknown
  // codes do nothing. Throws nothing.
  void ApplyMath(int32_t fn) const;

protected:
  ArryDim *records = nullptr;
  uint8_t recordCount = 0;
  uint8_t recordCapacity = 0;
  uint8_t type = ArrDouble;
  int8_t rank = 0;
  char *data = nullptr;
};
