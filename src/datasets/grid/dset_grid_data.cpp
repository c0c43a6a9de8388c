#include "datasets/grid/dset_grid_data.h"

#include "base/text/any_error.h"
#include "platform/messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

using namespace platform;

namespace {

constexpr uint32_t kMaxElements = 0x1FFFFFFF;
const double kPlaceholder = 0;

bool IsView(const Arry &a) { return a.FixedCount() != 0 || a.CountSubranged() != 0; }

// A 1-D view read through its first element and byte step.
struct Line {
  char *first;
  int64_t step;
  uint32_t n;
  explicit Line(const Arry &a) : first(a.FirstElementPtr(&step)), n(a.Length()) {}
  double &operator[](uint32_t i) const { return *reinterpret_cast<double *>(first + step * i); }
};

// A compact 1-D double array whose block this array alone holds: it can grow into the room
// behind its last element and shrink in place.
bool OwnsCompactBlock(const Arry &a) {
  if (a.Rank() != 1 || a.RecordCount() != 1 || a.Type() != ArrDouble || !a.Data() || a.IsShared())
    return false;
  const ArryDim &d = a.Dim(0);
  return d.start == 0 && d.step == 1 && d.count == d.fullLength;
}

// A new compact 1-D double array of n elements whose block has room to grow: an append per
// pasted line then costs no rebuild.
Arry NewLineWithRoom(uint32_t n) {
  const uint64_t room = std::min<uint64_t>(kMaxElements, n + n / 2 + 16);
  Arry a(ArrDouble, static_cast<uint32_t>(room));
  a.Dim(0).SetFull(n, sizeof(double));
  return a;
}

// An insertion or deletion in one array of length len along the direction.
struct Plan {
  uint32_t p = 0;      // where the inserted or deleted block starts
  uint32_t gap = 0;    // elements inserted or removed
  uint32_t length = 0; // new length
  bool insert = false;
  bool beyond = false; // the array ends before the insertion position
};

// False when the array is left alone. Counts beyond what the array holds stay inside it: a
// deletion removes only the elements it has (keeping one), an insertion copies its last
// element where fewer than count follow the position.
bool PlanFor(uint32_t len, int position, int count, bool useFill, Plan &plan) {
  const auto p = static_cast<uint32_t>(position);
  if (count > 0) {
    uint32_t at = p;
    if (at == len && !useFill && len > 0)
      at = len - 1; // appending repeats the last element
    plan.insert = true;
    plan.beyond = at >= len;
    plan.p = plan.beyond ? len : at;
    plan.gap = plan.beyond ? at + static_cast<uint32_t>(count) - len : static_cast<uint32_t>(count);
    plan.length = len + plan.gap;
    return true;
  }
  if (p >= len)
    return false; // the array ends before the deleted range
  uint32_t k = std::min(static_cast<uint32_t>(-static_cast<int64_t>(count)), len - p);
  if (k >= len)
    k = len - 1; // one element always stays
  if (k == 0)
    return false;
  plan.p = p;
  plan.gap = k;
  plan.length = len - k;
  return true;
}

// The value of inserted element i of an insertion into an array of length len.
template <class Get>
double InsertedValue(const Plan &plan, uint32_t len, bool useFill, double fill, uint32_t i,
                     Get get) {
  if (useFill)
    return fill;
  if (plan.beyond)
    return 0;
  return get(std::min(plan.p + i, len - 1));
}

bool GrowsInPlace(const Arry &a, const Plan &plan) {
  return OwnsCompactBlock(a) &&
         (!plan.insert || static_cast<uint64_t>(BlockSize(a.Data())) >=
                              static_cast<uint64_t>(plan.length) * sizeof(double));
}

// Changes a compact, unshared 1-D array by the plan inside its own block.
void Resize1DInPlace(Arry &a, const Plan &plan, bool useFill, double fill) {
  const uint32_t len = a.Length();
  double *d = reinterpret_cast<double *>(a.Data());
  if (plan.insert) {
    // The inserted values are read before the tail moves over them.
    std::vector<double> block(plan.gap);
    for (uint32_t i = 0; i < plan.gap; ++i)
      block[i] = InsertedValue(plan, len, useFill, fill, i, [d](uint32_t s) { return d[s]; });
    std::memmove(d + plan.p + plan.gap, d + plan.p, sizeof(double) * (len - plan.p));
    std::copy(block.begin(), block.end(), d + plan.p);
  } else {
    std::memmove(d + plan.p, d + plan.p + plan.gap, sizeof(double) * (len - plan.p - plan.gap));
  }
  a.Dim(0).SetFull(plan.length, sizeof(double));
}

// Rebuilds a 1-D array (any view) by the plan into a new compact array.
Arry Resize1D(const Arry &a, const Plan &plan, bool useFill, double fill) {
  const uint32_t len = a.Length();
  const Line old(a);
  Arry fresh = plan.insert ? NewLineWithRoom(plan.length) : Arry(ArrDouble, plan.length);
  double *d = reinterpret_cast<double *>(fresh.Data());
  for (uint32_t i = 0; i < plan.p; ++i)
    d[i] = old[i];
  if (plan.insert) {
    for (uint32_t i = 0; i < plan.gap; ++i)
      d[plan.p + i] =
          InsertedValue(plan, len, useFill, fill, i, [&old](uint32_t s) { return old[s]; });
    for (uint32_t i = plan.p; i < len; ++i)
      d[i + plan.gap] = old[i];
  } else {
    for (uint32_t i = plan.p + plan.gap; i < len; ++i)
      d[i - plan.gap] = old[i];
  }
  return fresh;
}

// Rebuilds a 2-D array along dimension dim by the plan into fresh.
void Resize2D(const Arry &a, int dim, const Plan &plan, bool useFill, double fill, Arry &fresh) {
  const uint32_t n0 = a.DimSize(0), n1 = a.DimSize(1);
  const uint32_t len = dim == 0 ? n0 : n1;
  uint32_t counts[2] = {n0, n1};
  counts[dim] = plan.length;
  fresh = Arry(ArrDouble, 2, counts);
  auto at = [&a](uint32_t i, uint32_t j) {
    const int32_t idx[2] = {static_cast<int32_t>(i), static_cast<int32_t>(j)};
    return *reinterpret_cast<const double *>(a.ElementPtr(idx, 1));
  };
  double *d = reinterpret_cast<double *>(fresh.Data());
  // The new array is compact with its last dimension contiguous: walk it in memory order.
  for (uint32_t i = 0; i < counts[0]; ++i)
    for (uint32_t j = 0; j < counts[1]; ++j) {
      const uint32_t k = dim == 0 ? i : j; // index along the direction
      uint32_t src = k;
      bool inserted = false;
      if (plan.insert) {
        if (k >= plan.p && k < plan.p + plan.gap) {
          inserted = true;
        } else if (k >= plan.p + plan.gap) {
          src = k - plan.gap;
        }
      } else if (k >= plan.p) {
        src = k + plan.gap;
      }
      double v;
      if (inserted) {
        auto get = [&](uint32_t s) { return dim == 0 ? at(s, j) : at(i, s); };
        v = InsertedValue(plan, len, useFill, fill, k - plan.p, get);
      } else {
        v = dim == 0 ? at(src, j) : at(i, src);
      }
      d[static_cast<size_t>(i) * counts[1] + j] = v;
    }
}

} // namespace

// --- attaching ----------------------------------------------------------------------------------

bool DSetGridData::AttachArrays(Arry *x, Arry *y, Arry *z, bool copy) {
  modified_ = false;
  const uint32_t kind = ClassifyXYZ(x, y, z);
  const bool was3D = Is3D();
  if (!(kind & (XyzSurface | XyzCloud | XyzX1D | XyzY1D | XyzZ1D))) {
    Clear();
    partial_ = false;
    return was3D;
  }
  Arry *given[3] = {x, y, z};
  if (!(kind & XyzSurface))
    for (Arry *&a : given)
      if (a && !(a->Dims() && a->Rank() == 1))
        a = nullptr;
  // The grid writes doubles through element addresses: an array of another type is edited as a
  // copy rather than reinterpreted.
  bool allDouble = true;
  for (Arry *a : given)
    if (a && a->Dims() && a->Type() != ArrDouble)
      allDouble = false;
  SetArrays(given[0], given[1], given[2], copy || !allDouble ? TakeCopy : TakeBorrow);
  partial_ = false;
  for (int i = 0; i < 3; ++i)
    if (HasArray(i) && IsView(*arrays[i]))
      partial_ = true;
  return was3D != ((kind & XyzSurface) != 0);
}

void DataSetArrays(d2DSet *set, Arry *&x, Arry *&y, Arry *&z) {
  x = set ? &set->X : nullptr;
  y = set ? &set->Y : nullptr;
  z = set ? &set->Z : nullptr;
}

bool CanEdit(uint32_t kind) {
  return (kind & (XyzSurface | XyzCloud)) || (kind & (XyzX1D | XyzY1D | XyzZ1D));
}

const char *CannotEditText() {
  return "In Dateneingaben können entweder (eines oder mehrere) 1D-Felder, oder Datensätze mit "
         "3D-Layout bearbeitet werden!";
}

// --- layout
// ---------------------------------------------------------------------------------------

bool DSetGridData::Is3D() const { return HasZ() && arrays[2]->Rank() == 2; }

int DSetGridData::NthArray(int n) const {
  for (int i = 0; i < 3; ++i)
    if (HasArray(i) && n-- == 0)
      return i;
  return 0;
}

int DSetGridData::PresentCount() const {
  int n = 0;
  for (int i = 0; i < 3; ++i)
    n += HasArray(i);
  return n;
}

int DSetGridData::UpdateCounts() {
  const bool threeD = Is3D();
  if (threeD) {
    const Arry &z = *arrays[2];
    columns_ = static_cast<int32_t>(std::min(arrays[0]->Length(), z.DimSize(0)) + 1);
    rows_ = static_cast<int32_t>(std::min(arrays[1]->Length(), z.DimSize(1)) + 1);
  } else {
    columns_ = PresentCount();
    uint32_t longest = 0;
    for (int i = 0; i < 3; ++i)
      if (HasArray(i))
        longest = std::max(longest, arrays[i]->Length());
    rows_ = static_cast<int32_t>(longest);
    if (rowWise_)
      std::swap(columns_, rows_);
  }
  int width = rows_ < 100 ? 4 : static_cast<int>(std::floor(std::log10(rows_))) + 3;
  return threeD ? width + 3 : width;
}

// --- cells
// ----------------------------------------------------------------------------------------

double *DSetGridData::CellPtr(int row, int column) const {
  if (row < 0 || column < 1 || row >= rows_ || column > columns_)
    return nullptr;
  auto element1D = [](const Arry &a, int i) -> double * {
    if (i < 0 || static_cast<uint32_t>(i) >= a.Length())
      return nullptr;
    return reinterpret_cast<double *>(a.ElementPtr(&i, 0));
  };
  if (Is3D()) {
    if (row == 0)
      return column >= 2 ? element1D(*arrays[0], column - 2) : nullptr;
    if (column == 1)
      return element1D(*arrays[1], row - 1);
    const int32_t idx[2] = {column - 2, row - 1};
    const Arry &z = *arrays[2];
    if (static_cast<uint32_t>(idx[0]) >= z.DimSize(0) ||
        static_cast<uint32_t>(idx[1]) >= z.DimSize(1))
      return nullptr;
    return reinterpret_cast<double *>(z.ElementPtr(idx, 1));
  }
  const int arrayNumber = rowWise_ ? row : column - 1;
  const int element = rowWise_ ? column - 1 : row;
  if (arrayNumber >= PresentCount())
    return nullptr;
  return element1D(*arrays[NthArray(arrayNumber)], element);
}

const double *DSetGridData::CellData(int row, int column) const {
  const double *p = CellPtr(row, column);
  return p ? p : &kPlaceholder;
}

int DSetGridData::CellState(int row, int column, int defaultState) const {
  return CellPtr(row, column) ? defaultState : 3;
}

void DSetGridData::StoreValue(int row, int column, double value) {
  if (columns_ == 0)
    return;
  if (double *p = CellPtr(row, column)) {
    *p = value;
    SetModified(true);
  }
}

std::string DSetGridData::ColumnTitle(int column) const {
  char text[16];
  static const char kLetters[] = "XYZ";
  if (Is3D()) {
    if (column < 2)
      return "Y-Werte";
    std::snprintf(text, sizeof text, "Z[%d,y]", column - 2);
  } else if (rowWise_) {
    std::snprintf(text, sizeof text, "[%d]", column - 1);
  } else {
    if (column < 1 || column > PresentCount())
      return "";
    std::snprintf(text, sizeof text, "%c", kLetters[NthArray(column - 1)]);
  }
  return text;
}

std::string DSetGridData::RowTitle(int row) const {
  if (row < 0 || row >= rows_)
    return "";
  char text[16];
  static const char kLetters[] = "XYZ";
  if (Is3D()) {
    if (row == 0)
      return "X: ";
    std::snprintf(text, sizeof text, "Z[x,%d]", row - 1);
  } else if (rowWise_) {
    std::snprintf(text, sizeof text, "%c: ", kLetters[NthArray(row)]);
  } else {
    std::snprintf(text, sizeof text, "[%d]", row);
  }
  return text;
}

Colour DSetGridData::CellTextColour(int row, int column, Colour text) const {
  if (Is3D() && (row == 0 || column == 1))
    return MakeColour(0, 0, 255);
  if (!(upperLimit > lowerLimit))
    return text;
  const double *p = CellPtr(row, column);
  if (!p)
    return text;
  const double v = *p;
  if (std::isnan(v))
    return MakeColour(255, 0, 255);
  if (v >= upperLimit)
    return MakeColour(0, 192, 0);
  if (v < lowerLimit)
    return MakeColour(255, 0, 0);
  return text;
}

// --- resizing
// -------------------------------------------------------------------------------------

bool DSetGridData::ResizeArrays(bool byColumns, int position, int count, bool useFill,
                                double fill) {
  bool any = false;
  for (int i = 0; i < 3; ++i)
    any = any || HasArray(i);
  if (!any)
    return false;
  const bool threeD = Is3D();
  int n = 0;
  int other = 1;
  // The arrays to process with the dimension along the direction.
  struct Target {
    int slot;
    int dim;
  };
  std::vector<Target> targets;
  if (threeD) {
    if (byColumns) {
      position -= 2;
      n = columns_ - 1;
      other = rows_ - 1;
      targets = {{0, 0}, {2, 0}};
    } else {
      position -= 1;
      n = rows_ - 1;
      other = columns_ - 1;
      targets = {{1, 0}, {2, 1}};
    }
  } else {
    if (rowWise_ == !byColumns)
      return false;
    if (rowWise_) {
      position -= 1;
      n = columns_;
    } else {
      n = rows_;
    }
    for (int i = 0; i < 3; ++i)
      if (HasArray(i))
        targets.push_back({i, 0});
  }
  const int64_t m = static_cast<int64_t>(n) + count;
  if (m < 1) {
    Message(kKeepOneElement, MB_ICONERROR);
    return false;
  }
  const int64_t limit = threeD ? kMaxElements / std::max(other, 1) : kMaxElements;
  if (m > limit) {
    Message(kArrayTooLarge, MB_ICONERROR);
    return false;
  }
  position = static_cast<int>(std::min<int64_t>(position, m));
  if (partial_) {
    if (Message(kPartialDataQuestion, MB_ICONQUESTION | MB_YESNO) != IDYES)
      return false;
    partial_ = false;
  }
  if (count == 0 || position < 0 || position > n || (position == n && count < 0))
    return false;

  // Every new array is made before any is exchanged: a memory failure changes nothing.
  struct Built {
    Arry *target;
    Arry fresh;
  };
  std::vector<Built> built;
  std::vector<std::pair<Arry *, Plan>> inPlace;
  try {
    for (const Target &t : targets) {
      Arry &a = *arrays[t.slot];
      const uint32_t len = a.Rank() == 2 ? a.DimSize(t.dim) : a.Length();
      Plan plan;
      if (!PlanFor(len, position, count, useFill, plan))
        continue;
      if (a.Rank() == 2) {
        Arry fresh;
        Resize2D(a, t.dim, plan, useFill, fill, fresh);
        built.push_back({&a, std::move(fresh)});
      } else if (GrowsInPlace(a, plan)) {
        inPlace.emplace_back(&a, plan);
      } else {
        built.push_back({&a, Resize1D(a, plan, useFill, fill)});
      }
    }
  } catch (const std::bad_alloc &) {
    Message(ArryError::MessageOf(4), MB_ICONERROR);
    return false;
  } catch (const AnyError &e) {
    Message(e.Message(), MB_ICONERROR);
    return false;
  }
  for (Built &b : built) {
    b.target->Swap(b.fresh);
    b.target->ResetRanges();
  }
  for (auto &[a, plan] : inPlace)
    Resize1DInPlace(*a, plan, useFill, fill);
  if (threeD) {
    Arry &coordinate = *arrays[byColumns ? 1 : 0];
    if (IsView(coordinate))
      coordinate.Assign(coordinate, 0);
  }
  SetModified(true);
  return true;
}
