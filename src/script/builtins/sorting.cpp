// Sorting: in place together with companion arrays (curves, point lists, grids, matrices), into
// a sorted copy, into the sorting permutation, and by a given permutation.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "script/symbol_table.h"

#include <cstdint>
#include <vector>

namespace {

// Sorts arrays by computing an index list from a key and gathering the data through it. SORT,
// SORTREV and SORTBYINDEX first collect the reordered contents in a list of Pending entries, and
// WriteBack stores them after the checks and gathers are done, so an error before that point
// leaves the script's arrays untouched. SORTED and SORTIDX leave their argument alone and return
// the sorted copy or the index list. The same list applied to several arrays keeps their elements
// paired.
constexpr const char *kBadRank = "Ungeeignet dimensioniertes Array!";

void RequireRank(const Arry &a, int rank) {
  if (a.Rank() != rank)
    BuiltinFail(kBadRank);
}

// Companions reordered with a key of n elements must have that length along the dimension.
void RequireLength(const Arry &a, int dim, uint32_t n) {
  if (a.DimSize(dim) != n)
    throw ArryError(5, &a, static_cast<int32_t>(a.DimSize(dim)));
}

// Entry k of the list is the source position of the element that comes k-th: the key 30, 10, 20
// gives 1, 2, 0 ascending and 0, 2, 1 descending.
Arry OrderOf(const Arry &key, bool ascending) {
  Arry order;
  Arry::CreateIndexList(order, key, ascending ? 0 : 1);
  return order;
}

// One pending reordering: the array variable and its new contents, written back once every
// check of the call has passed.
struct Pending {
  // Points to the caller's argument and does not own it, so an entry must not outlive the handler
  // call.
  ScriptValue *value;
  Arry sorted;
};

void Gather1D(std::vector<Pending> &out, ScriptValue &v, const Arry &order) {
  // The entry is added first and filled in place; the source array is only read here.
  out.push_back({&v, Arry()});
  Arry::GatherFrom(out.back().sorted, SvArrayOf(v), order, 0);
}

void GatherLines(std::vector<Pending> &out, ScriptValue &v, const Arry &order, int dim) {
  out.push_back({&v, Arry()});
  // Moves whole lines along dim: with dim 0 and the order 1, 2, 0, the old row 1 becomes the first
  // row.
  Arry::GatherSlices(out.back().sorted, SvArrayOf(v), order, dim, 0);
}

// Writes through each array's view, so that other views of the same data see the new order.
void WriteBack(std::vector<Pending> &pending) {
  for (Pending &p : pending)
    SvArrayOf(*p.value).SetValues(p.sorted);
  // Notifications follow in a loop of their own, so that whoever reacts to one already finds the
  // companion arrays in the new order too.
  for (Pending &p : pending)
    SvNotifyWrite(*p.value, true);
}

void SortHandler(bool ascending, ScriptValue &result, ScriptValue *args, int32_t count) {
  if (count > 3)
    BuiltinFail("Zu viele Parameter!");
  ScriptValue &object = args[0];
  Arry &a = ObjectArray(object);
  SvRequireData(a);
  RequireRank(a, 1);
  for (int i = 1; i < count; ++i)
    if (IsArrayValue(args[i]))
      SvRequireData(SvArrayOf(args[i]));
  // Computed from the unsorted key; the branches below use it for the key and for its companions.
  const Arry orderA = OrderOf(a, ascending);
  const uint32_t n = a.DimSize(0);
  std::vector<Pending> pending;
  if (count == 1) {
    Gather1D(pending, object, orderA);
  } else if (count == 2) {
    Arry &b = SvArrayOf(args[1]);
    RequireRank(b, 1);
    RequireLength(b, 0, n);
    // X of 3, 1, 2 with Y of 30, 10, 20 becomes 1, 2, 3 with 10, 20, 30.
    Gather1D(pending, object, orderA);
    Gather1D(pending, args[1], orderA);
  } else {
    Arry &b = SvArrayOf(args[1]);
    const ScriptValue &c = args[2];
    // The third argument selects the case: a number or a missing value names the dimension of
    // matrix b whose lines follow the key, a 2D array is a grid over the keys a and b, and a 1D
    // array is a further companion.
    if (!IsArrayValue(c)) {
      int32_t d = 0;
      SvOptional(c, d);
      if (d != 0 && d != 1)
        BuiltinFail("Ungültige Dimensionsangabe!");
      RequireRank(b, 2);
      RequireLength(b, d, n);
      Gather1D(pending, object, orderA);
      GatherLines(pending, args[1], orderA, d);
    } else {
      Arry &cArr = SvArrayOf(c);
      RequireRank(b, 1);
      if (cArr.Rank() == 2) {
        // In the grid case dimension 0 belongs to a and dimension 1 to b, so the two keys may
        // differ in length.
        RequireLength(cArr, 0, n);
        RequireLength(cArr, 1, b.DimSize(0));
        const Arry orderB = OrderOf(b, ascending);
        Gather1D(pending, object, orderA);
        Gather1D(pending, args[1], orderB);
        // The grid is reordered in two passes, rows by a and then columns by b, so new element (i,
        // j) is old element (orderA[i], orderB[j]). With a = 2, 1 and b = 5, 4, the new (0, 0) is
        // the old (1, 1).
        Arry rows;
        Arry::GatherSlices(rows, cArr, orderA, 0, 0);
        pending.push_back({&args[2], Arry()});
        Arry::GatherSlices(pending.back().sorted, rows, orderB, 1, 0);
      } else if (cArr.Rank() == 1) {
        RequireLength(b, 0, n);
        RequireLength(cArr, 0, n);
        Gather1D(pending, object, orderA);
        Gather1D(pending, args[1], orderA);
        Gather1D(pending, args[2], orderA);
      } else {
        BuiltinFail(kBadRank);
      }
    }
  }
  WriteBack(pending);
  SvCopy(result, object);
}

template <bool Ascending>
void SortEntry(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  SortHandler(Ascending, result, args, count);
}

bool AscendingArg(const ScriptValue &v) {
  // Read as a double so that a fraction such as 0.5 still counts as nonzero and sorts ascending.
  double ascending = 1;
  SvOptional(v, ascending);
  return ascending != 0;
}

void SortedHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const Arry &a = SvArray1D(args[0]);
  SvRequireData(a);
  const Arry order = OrderOf(a, AscendingArg(BuiltinArg(args, count, 1)));
  auto out = std::make_unique<Arry>();
  Arry::GatherFrom(*out, a, order, 0);
  SetTempResult(result, std::move(out));
}

void SortIdxHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const Arry &a = SvArray1D(args[0]);
  SvRequireData(a);
  // The list has the form SORTBYINDEX expects, so one key can reorder other arrays of the same
  // length later.
  auto out = std::make_unique<Arry>(OrderOf(a, AscendingArg(BuiltinArg(args, count, 1))));
  SetTempResult(result, std::move(out));
}

void SortByIndexHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ScriptValue &object = args[0];
  Arry &a = ObjectArray(object);
  SvRequireData(a);
  if (a.Rank() != 1 && a.Rank() != 2)
    BuiltinFail("Nur 1D- oder 2D  Felder können sortiert werden!");
  const Arry &index = SvArray1D(BuiltinArg(args, count, 1));
  SvRequireData(index);
  int32_t d = 0;
  SvOptional(BuiltinArg(args, count, 2), d);
  SvRequireDim(d, a.Rank());
  const uint32_t n = a.DimSize(d);
  // Equal lengths keep the shape of the object, which the write through its view in WriteBack
  // needs.
  if (index.DimSize(0) != n)
    BuiltinFail("Nur passende Indexfelder sind erlaubt!");
  // The gathers would clamp; an index outside A is an error here.
  Arry asInts(index, ArrInt, 0);
  const auto *ix = reinterpret_cast<const int32_t *>(asInts.FirstElementPtr());
  // Range is checked but not uniqueness: the index 0, 0, 2 on 10, 20, 30 is accepted and gives 10,
  // 10, 30. The test for negative values comes before the cast to unsigned.
  for (uint32_t i = 0; i < n; ++i)
    if (ix[i] < 0 || static_cast<uint32_t>(ix[i]) >= n)
      throw ArryError(1, &a, ix[i]);
  std::vector<Pending> pending;
  if (a.Rank() == 1)
    Gather1D(pending, object, asInts);
  else
    GatherLines(pending, object, asInts, d);
  WriteBack(pending);
  SvCopy(result, object);
}

} // namespace

void RegisterSortingFunctions() {
  // Both directions run the same code, with the order fixed by the template argument.
  SymbolTable::SetHandler("SORT", SortEntry<true>);
  SymbolTable::SetHandler("SORTREV", SortEntry<false>);
  SymbolTable::SetHandler("SORTED", SortedHandler);
  SymbolTable::SetHandler("SORTIDX", SortIdxHandler);
  SymbolTable::SetHandler("SORTBYINDEX", SortByIndexHandler);
}
