// Views and element selection: ranges and slices of arrays and data sets that share the data,
// their undoing and inspection, and the numbering, removal and replacement of the elements of
// a value class.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/array/dset_views.h"
#include "base/engine/arry_op.h"
#include "datasets/model/brelix_data.h"
#include "script/fit_request_records.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/symbol_table.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Runs script functions that change which part of an array or data set is seen, and others that
// list, number, remove or overwrite elements by value class. Handlers branch on the kind of their
// first argument and write the answer into result. For arrays, SUB and SLICE change the argument
// itself in an object call, while a plain call works on a temporary that shares the data. Data
// sets are changed in place, and MarkSetChanged follows the change. A class number from the script
// passes ValueClass first, because the helpers add it to an operation code without testing it
// again.
constexpr const char *kWrongType =
    "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!";
constexpr const char *kBadDim = "Ungültige Dimensionsangabe!";
constexpr const char *kObjectOnly = "Hier ist nur OO-Notation möglich!";

// The surface bit wins: a shape with both bits set counts as a grid, and IsList is then false. The
// two tests thus exclude each other, and a shape with neither bit falls through both.
bool IsGrid(uint32_t shape) { return shape & XyzSurface; }
bool IsList(uint32_t shape) { return !IsGrid(shape) && (shape & XyzCurve); }

// The bounds matter because k is later added to OpFindFirstWhere, OpReplaceWhere, OpFillGapsWhere
// or 1000. A number outside PredNan to PredNotMax would select an unrelated operation instead of
// failing.
int32_t ValueClass(const ScriptValue &v) {
  const int32_t k = SvIntOf(v);
  if (k < PredNan || k > PredNotMax)
    BuiltinFail("Ungültiger Wertebereich!");
  return k;
}

// The parameter doubles as the output: SvOptional writes a given argument over fallback, which is
// then returned.
int32_t OptionalInt(const ScriptValue &v, int32_t fallback) {
  SvOptional(v, fallback);
  return fallback;
}

// A new temporary view sharing a's data.
std::unique_ptr<Arry> SharedView(const Arry &a) {
  return std::make_unique<Arry>(a, a.Type(), Arry::CopyShare);
}

// ---- SUB, UNSUB, ISSUB ----

struct SubRange {
  int32_t start, count, step, dim, relative;
};

// Relative ranges count from what the dimension shows now, absolute ones from its full extent. If
// a dimension shows elements 10 to 19 in steps of 1, start 2 means element 12 when relative and
// element 2 when absolute.
void ApplyRange(Arry &a, const SubRange &r, int dim) {
  if (r.relative)
    a.SubRangeDim(r.start, r.count, r.step, dim);
  else
    a.SetRangeDim(r.start, r.count, r.step, dim);
}

// Every dimension of a takes the absolute range of the template's dimension.
void CopyRanges(Arry &a, const Arry &tpl) {
  // Checked before the loop, so a template with too few dimensions fails with a's ranges
  // untouched. Extra dimensions of the template are ignored.
  if (tpl.Rank() < a.Rank())
    BuiltinFail(kBadDim);
  for (int d = 0; d < a.Rank(); ++d) {
    ArryDimInfo info;
    tpl.GetDimInfo(d, info);
    a.SetRangeDim(info.start, info.count, info.step, d);
  }
}

void SubHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ScriptValue &x = args[0];
  // The second argument is either a start index or a template. It is a template when the third to
  // sixth arguments are missing and it matches x in kind, array with array or data set with data
  // set; otherwise it is read as a number.
  const ScriptValue &second = BuiltinArg(args, count, 1);
  bool onlySecond = true;
  for (int i = 2; i < 6; ++i)
    onlySecond = onlySecond && IsMissingArg(args, count, i);
  const bool xIsSet = x.kind == SvDataSetHandle;
  const bool templateForm = onlySecond && ((IsArrayValue(x) && IsArrayValue(second)) ||
                                           (xIsSet && second.kind == SvDataSetHandle));
  // These are the values for left-out arguments. The template form does not use them, since
  // CopyRanges takes the ranges from the second argument.
  SubRange r{0, -1, 1, 0, 0};
  if (!templateForm) {
    r.start = SvIntOf(second);
    r.count = OptionalInt(BuiltinArg(args, count, 2), -1);
    r.step = OptionalInt(BuiltinArg(args, count, 3), 1);
    r.dim = OptionalInt(BuiltinArg(args, count, 4), 0);
    r.relative = OptionalInt(BuiltinArg(args, count, 5), 0);
    if (r.step < 1)
      BuiltinFail("Ungültige Schrittweite!");
  }
  if (IsArrayValue(x)) {
    Arry &a = SvArrayOf(x);
    // An object call narrows the variable's own array, so later uses of that variable see the
    // range.
    if (IsObjectCall(symbol)) {
      if (templateForm)
        CopyRanges(a, SvArrayOf(second));
      else {
        SvRequireDim(r.dim, a.Rank());
        ApplyRange(a, r, r.dim);
      }
      FinishObject(result, x);
      return;
    }
    // The ranges go onto a new Arry, so the argument keeps its own, while both refer to the same
    // elements.
    auto view = SharedView(a);
    if (templateForm)
      CopyRanges(*view, SvArrayOf(second));
    else {
      SvRequireDim(r.dim, view->Rank());
      ApplyRange(*view, r, r.dim);
    }
    SetTempResult(result, std::move(view));
    return;
  }
  if (x.kind == SvFitHandle && !templateForm) {
    // The request carries the address of this local as an integer. The range is valid until the
    // end of this block, so the receiver has to read it during the call and may not keep the
    // pointer.
    FitSubRange range{r.start, r.count, r.step, r.relative};
    ScriptRequest q;
    FitRequest(q, x, kFitReqSubRange, reinterpret_cast<intptr_t>(&range), r.dim);
    SvCopy(result, x);
    return;
  }
  if (!xIsSet)
    BuiltinFail(kWrongType);
  // A data set gets no temporary view; its columns are narrowed themselves, which is why the plain
  // form is refused.
  if (!IsObjectCall(symbol))
    BuiltinFail(kObjectOnly);
  BrelixData *d = DataSetOf(x);
  if (templateForm) {
    BrelixData *t = DataSetOf(second);
    // Columns are paired by position, and a pair is skipped when either side has no data. A
    // template without Z therefore leaves the target's Z range alone.
    Arry *mine[3] = {&d->X, &d->Y, &d->Z};
    const Arry *theirs[3] = {&t->X, &t->Y, &t->Z};
    for (int i = 0; i < 3; ++i)
      if (mine[i]->Data() && theirs[i]->Data())
        CopyRanges(*mine[i], *theirs[i]);
  } else {
    const uint32_t shape = ShapeOf(*d);
    // X runs along dimension 0 of Z and Y along dimension 1, so the matrix and the matching axis
    // must take the same range. For a 10 by 20 grid, dim 1 with start 5 and count 3 leaves Z at 10
    // by 3 and Y at 3 elements, with X unchanged.
    if (IsGrid(shape)) {
      if (r.dim != 0 && r.dim != 1)
        BuiltinFail(kBadDim);
      ApplyRange(d->Z, r, r.dim);
      ApplyRange(r.dim == 0 ? d->X : d->Y, r, 0);
    } else if (IsList(shape)) {
      // A list has one dimension. X and Y are narrowed together so that the pairs still line up.
      if (r.dim != 0)
        BuiltinFail(kBadDim);
      ApplyRange(d->X, r, 0);
      ApplyRange(d->Y, r, 0);
    }
  }
  MarkSetChanged(x);
  SvCopy(result, x);
}

// Dimensions [first, last) that ISSUB and UNSUB consider.
std::pair<int, int> ConsideredDims(const ScriptValue &dv, int rank) {
  // A missing dimension means the whole span. With rank 2 this gives {0, 2}, while dimension 1
  // gives {1, 2}; the second number is one past the end.
  if (dv.kind == SvMissing)
    return {0, rank};
  const int32_t d = SvIntOf(dv);
  if (d < 0 || d >= rank)
    BuiltinFail(kBadDim);
  return {d, d + 1};
}

// Compares the visible size with the full size of each considered dimension, so a range that still
// shows the full number of elements does not count as a subrange.
bool AnySubranged(const Arry &a, std::pair<int, int> dims) {
  for (int d = dims.first; d < dims.second; ++d)
    if (a.DimSize(d) != a.DimFullSize(d))
      return true;
  return false;
}

void ResetDims(Arry &a, std::pair<int, int> dims) {
  for (int d = dims.first; d < dims.second; ++d)
    a.ResetDimRange(d);
}

// Serves UNSUB and ISSUB: both walk the same branches, but reset also undoes the ranges and
// returns x itself, whereas the query returns 1 or 0.
void SubStateHandler(bool reset, ScriptValue &result, ScriptValue *args, int32_t count) {
  ScriptValue &x = args[0];
  const ScriptValue &dv = BuiltinArg(args, count, 1);
  bool sub = false;
  if (IsArrayValue(x)) {
    Arry &a = SvArrayOf(x);
    const auto dims = ConsideredDims(dv, a.Rank());
    // Read before the reset, which would make the sizes equal.
    sub = AnySubranged(a, dims);
    if (reset) {
      ResetDims(a, dims);
      SvNotifyWrite(x, true);
    }
  } else if (x.kind == SvDataSetHandle) {
    BrelixData *d = DataSetOf(x);
    const uint32_t shape = ShapeOf(*d);
    if (IsGrid(shape)) {
      const auto dims = ConsideredDims(dv, 2);
      sub = AnySubranged(d->Z, dims);
      if (reset) {
        ResetDims(d->Z, dims);
        // The pair shows which axes belong to the reset. {0, 1} resets X, {1, 2} resets Y, and {0,
        // 2}, from a missing dimension, resets both, so that the axes stay as long as Z.
        if (dims.first == 0)
          d->X.ResetDimRange(0);
        if (dims.second == 2)
          d->Y.ResetDimRange(0);
      }
    } else if (IsList(shape)) {
      const auto dims = ConsideredDims(dv, 1);
      // Y stands for the pair in the test, since SUB narrows X and Y of a list alike; the reset
      // covers both.
      sub = AnySubranged(d->Y, dims);
      if (reset) {
        d->Y.ResetDimRange(0);
        d->X.ResetDimRange(0);
      }
    }
    if (reset)
      MarkSetChanged(x);
  } else if (x.kind == SvFitHandle) {
    ScriptRequest q;
    // The fit is asked by request. A missing dimension goes out as -1, and the answer comes back
    // in q.code.
    FitRequest(q, x, kFitReqSubState, reset ? 1 : 0, OptionalInt(dv, -1));
    sub = q.code != 0;
  } else {
    BuiltinFail(kWrongType);
  }
  if (reset)
    SvCopy(result, x);
  else
    SvSetNumber(result, sub ? 1 : 0);
}

template <bool Reset>
void SubStateEntry(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  SubStateHandler(Reset, result, args, count);
}

// ---- SLICE, UNSLICE ----

void SliceHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ScriptValue &x = args[0];
  const int32_t d = OptionalInt(BuiltinArg(args, count, 1), 0);
  const ScriptValue &iv = BuiltinArg(args, count, 2);
  // The dimension may be left out and is then 0, but the index has no default.
  if (iv.kind == SvMissing)
    BuiltinFail("Zu wenige Parameter!");
  const int32_t i = SvIntOf(iv);
  if (IsArrayValue(x)) {
    Arry &a = SvArrayOf(x);
    SvRequireDim(d, a.Rank());
    if (IsObjectCall(symbol)) {
      a.FixIndex(i, d);
      FinishObject(result, x);
      return;
    }
    auto view = SharedView(a);
    view->FixIndex(i, d);
    SetTempResult(result, std::move(view));
    return;
  }
  if (x.kind != SvDataSetHandle)
    BuiltinFail(kWrongType);
  if (!IsObjectCall(symbol))
    BuiltinFail(kObjectOnly);
  BrelixData *set = DataSetOf(x);
  // Turns the grid into a curve by moving columns, without copying data. With d = 0 the columns X,
  // Y, Z end as old Y, sliced Z, old X; with d = 1 they end as old X, sliced Z, old Y. The
  // remaining axis is thus in X, and the fixed axis waits in Z for UNSLICE. A set that is not a
  // grid is returned unchanged.
  if (IsGrid(ShapeOf(*set))) {
    if (d != 0 && d != 1)
      BuiltinFail(kBadDim);
    set->Z.FixIndex(i, d);
    if (d == 0)
      set->X.Swap(set->Y);
    set->Z.Swap(set->Y);
    MarkSetChanged(x);
  }
  SvCopy(result, x);
}

void UnsliceHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  ScriptValue &x = args[0];
  if (IsArrayValue(x)) {
    SvArrayOf(x).UnfixAll();
    SvNotifyWrite(x, true);
  } else if (x.kind == SvDataSetHandle) {
    BrelixData *set = DataSetOf(x);
    // Recognises a set that SLICE rearranged: it now looks like a list, its Y still has a fixed
    // index, and Z holds the parked axis.
    if (IsList(ShapeOf(*set)) && set->Y.FixedCount() > 0 && set->Z.Data()) {
      // Which dimension the slice fixed: the first record that is collapsed.
      bool fixedFirst = false;
      // The collapsed record tells which swaps to undo. Record 0 means the slice was along
      // dimension 0, so X and Y were exchanged as well.
      for (int r = 0; r < set->Y.RecordCount(); ++r)
        if (set->Y.Dims()[r].collapse) {
          fixedFirst = r == 0;
          break;
        }
      // Reverses the swaps in the opposite order. After d = 0 the columns are old Y, matrix, old
      // X; this swap gives old Y, old X, matrix, and the last one gives old X, old Y, matrix.
      set->Y.Swap(set->Z);
      set->Z.UnfixAll();
      if (fixedFirst)
        set->X.Swap(set->Y);
    }
    MarkSetChanged(x);
  } else {
    BuiltinFail(kWrongType);
  }
  SvCopy(result, x);
}

// ---- HAS, INDICES, TRUEIDX, VALIDIDX ----

bool ArrayHas(const Arry &a, int32_t k) {
  if (!a.Data() || !a.Count())
    return false;
  // The operation puts the position of the first match here. The start value -1 remains when there
  // is none, so position 0 still counts as found.
  int32_t first = -1;
  a.Apply(OpFindFirstWhere + k, &first);
  return first >= 0;
}

void HasHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const ScriptValue &x = args[0];
  const int32_t k = ValueClass(BuiltinArg(args, count, 1));
  bool has = false;
  if (x.kind == SvDataSetHandle) {
    BrelixData *d = DataSetOf(x);
    has = ArrayHas(d->X, k) || ArrayHas(d->Y, k) || (d->HasZ() && ArrayHas(d->Z, k));
  } else if (IsArrayValue(x) && SvArrayPtr(x) && SvArrayPtr(x)->Data()) {
    has = ArrayHas(SvArrayOf(x), k);
  } else if (SvIsScalarKind(x.kind)) {
    // A scalar is put into an array of one double, so that the same class operation judges it as
    // it does array elements.
    Arry one(ArrDouble, 1u);
    DoublesOf(one)[0] = SvNumberOf(x);
    has = ArrayHas(one, k);
  } else {
    BuiltinFail(kWrongType);
  }
  SvSetNumber(result, has ? 1 : 0);
}

Arry IndexList(const Arry &a, int32_t k) {
  SvRequireData(a);
  SvRequire1D(a);
  Arry list;
  Arry::CreateIndexList(list, a, 1000 + k);
  return list;
}

// Object forms: the target becomes the index list in its own element type. The list is built
// aside, so views sharing the target's old block keep it.
uint32_t IndexListInto(Arry &target, const Arry &source, int32_t k) {
  // Source and target may be the same array, as in the object form of INDICES. The source is read
  // completely into the separate list before ReplaceContents changes the target.
  SvRequireData(source);
  SvRequire1D(source);
  Arry list(target.Type(), 1u);
  const int n = list.FindIndices(1000 + k, source);
  ReplaceContents(target, list);
  return static_cast<uint32_t>(n);
}

// Three ways lead to the index list. With sourceForm, the object is overwritten with the indices
// found in args[1]; an object call without it replaces the array by its own indices; a plain call
// returns a new list. The first two answer with the number of indices.
void IndicesHandler(int32_t k, ScriptValue &result, int32_t symbol, ScriptValue *args,
                    bool sourceForm) {
  ScriptValue &x = args[0];
  if (sourceForm) {
    if (!IsObjectCall(symbol))
      BuiltinFail("OO-Notation erwartet!");
    const Arry &source = SvArrayOf(args[1]);
    if (!SvIsStaticArray(x) && x.kind != SvNumberRef && x.kind != SvArrayVar && x.kind != SvTextVar)
      BuiltinFail("Indexfelder können nur Arrayvariablen zugewiesen werden!");
    // The source is tested before SvStaticArray gets x, so a source without data or with more than
    // one dimension fails before the variable is touched.
    SvRequireData(source);
    SvRequire1D(source);
    const uint32_t n = IndexListInto(SvStaticArray(x, true), source, k);
    SvNotifyWrite(x, true);
    SvSetNumber(result, n);
    return;
  }
  if (IsObjectCall(symbol)) {
    Arry &target = ObjectArray(x);
    const uint32_t n = IndexListInto(target, target, k);
    SvNotifyWrite(x, true);
    SvSetNumber(result, n);
    return;
  }
  Arry list = IndexList(SvArrayOf(x), k);
  // Swapping moves the list into the heap object that the result takes over, without copying its
  // elements.
  auto out = std::make_unique<Arry>();
  out->Swap(list);
  SetTempResult(result, std::move(out));
}

void IndicesEntry(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  IndicesHandler(ValueClass(BuiltinArg(args, count, 1)), result, symbol, args, false);
}

// The class is fixed at compile time, so the second argument is free to be a source array. Its
// presence selects the source form.
template <int32_t K>
void ClassIdxEntry(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  IndicesHandler(K, result, symbol, args, !IsMissingArg(args, count, 1));
}

// ---- INDEX ----

// value in the element type t, for the scalar operand of Arry::Apply.
void TypedScalar(ArryType t, double value, unsigned char *out) {
  // The conversion is left to Arry: a one-element double array is copied into type t and the bytes
  // of that element are taken. The buffer must hold one element of t; the callers give 16 bytes.
  Arry one(ArrDouble, 1u);
  DoublesOf(one)[0] = value;
  Arry conv(one, t, 0);
  std::memcpy(out, conv.FirstElementPtr(), conv.ElementSize());
}

// Writes the position along dimension d into each element. If d has size 3, elements at positions
// 0, 1 and 2 along it become 0, 1 and 2, whatever their other indices. With an index array {5, 7,
// 9} they become 5, 7 and 9.
void IndexHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ScriptValue &x = args[0];
  const int32_t d = OptionalInt(BuiltinArg(args, count, 1), 0);
  const ScriptValue &vv = BuiltinArg(args, count, 2);
  std::unique_ptr<Arry> copy;
  Arry *target;
  if (IsObjectCall(symbol)) {
    target = &ObjectArray(x);
    SvRequireData(*target);
  } else {
    RequireNumeric(x);
    if (!IsArrayValue(x))
      BuiltinFail("Diese Funktion benötigt ein Array als Parameter!");
    // The plain form numbers a copy made of doubles, so the argument keeps its values. The object
    // form writes into the array in its own element type.
    copy = DenseDoubles(SvArrayOf(x));
    target = copy.get();
  }
  Arry &a = *target;
  SvRequireDim(d, a.Rank());
  const uint32_t n = a.DimSize(d);
  std::unique_ptr<Arry> values;
  if (vv.kind != SvMissing) {
    const Arry &v = SvArrayOf(vv);
    SvRequireData(v);
    SvRequire1D(v);
    if (v.Count() != n)
      BuiltinFail("Das Indexfeld muss die gleiche Größe haben!");
    // A dense copy lets the loop index the values one after another, even if the argument shows a
    // stepped range. It also keeps them unchanged if they share data with the target.
    values = DenseDoubles(v);
  }
  ArryRange saved;
  a.GetDimRange(d, saved);
  for (uint32_t i = 0; i < n; ++i) {
    double value = values ? DoublesOf(*values)[i] : i;
    a.SubRangeDim(static_cast<int32_t>(i), 1, 1, d);
    unsigned char typed[16] = {};
    TypedScalar(a.Type(), value, typed);
    a.Apply(OpAssign, typed);
    // SubRangeDim counts from the present range, so the saved one must be restored after each
    // pass. Without this, pass 1 would look for element 1 in a range already narrowed to one
    // element. It also leaves the array with the range it came with.
    a.SetRange(saved, d);
  }
  if (IsObjectCall(symbol)) {
    FinishObject(result, x);
    return;
  }
  SetTempResult(result, std::move(copy));
}

// ---- CUT ----

void Empty(Arry &a) {
  Arry none;
  a.Swap(none);
}

// The index list names the elements to remove. If it covers the array, there is nothing to gather
// and an empty array takes its place. False means that nothing was cut.
bool CutArray(Arry &a, int32_t k) {
  if (!a.Data() || a.Rank() != 1)
    return false;
  Arry list;
  Arry::CreateIndexList(list, a, 1000 + k);
  if (!list.Data() || !list.Count())
    return false;
  if (list.Count() == a.Count())
    Empty(a);
  else
    Arry::GatherInPlace(a, list, 1);
  return true;
}

void CutHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ScriptValue &x = args[0];
  const int32_t k = ValueClass(BuiltinArg(args, count, 1));
  if (IsArrayValue(x)) {
    Arry &a = SvArrayOf(x);
    SvRequireData(a);
    SvRequire1D(a);
    CutArray(a, k);
    SvNotifyWrite(x, true);
  } else if (x.kind == SvDataSetHandle) {
    BrelixData *d = DataSetOf(x);
    // The shape is read once, before columns shrink or become empty, so that the later passes
    // follow the same rule as the first.
    const uint32_t shape = ShapeOf(*d);
    Arry *cols[3] = {&d->X, &d->Y, &d->Z};
    const bool three = d->HasZ() && d->Z.Data();
    for (int c = 0; c < 3; ++c) {
      Arry &col = *cols[c];
      if (!col.Data() || col.Rank() != 1)
        continue;
      // The list is made anew for each column from its present contents. With X = {1, NaN, 3, 4},
      // Y = {1, 2, NaN, 4} and the NaN class, X removes row 1, Y is then {1, NaN, 4}, and its new
      // list {1} removes the right row. Both end as {1, 4}.
      Arry list;
      Arry::CreateIndexList(list, col, 1000 + k);
      if (!list.Data() || !list.Count())
        continue;
      // Must be decided before the cut, because in a list the column being tested is itself among
      // those changed below.
      const bool all = list.Count() == col.Count();
      // A match on a grid axis removes the whole line of Z at that position along with the axis
      // element, which keeps the axis as long as its dimension.
      if (IsGrid(shape) && c < 2) {
        if (all)
          Empty(d->Z);
        else
          Arry::GatherAlongDim(d->Z, list, c, 1);
        if (all)
          Empty(col);
        else
          Arry::GatherInPlace(col, list, 1);
      } else if (IsList(shape)) {
        for (int o = 0; o < (three ? 3 : 2); ++o) {
          Arry &other = *cols[o];
          if (all)
            Empty(other);
          else
            Arry::GatherInPlace(other, list, 1);
        }
      } else {
        if (all)
          Empty(col);
        else
          Arry::GatherInPlace(col, list, 1);
      }
    }
    MarkSetChanged(x);
  } else {
    BuiltinFail(kWrongType);
  }
  SvCopy(result, x);
}

// ---- REPLACE (numbers) ----

// True when a holds an element of class k and it was treated.
bool ReplaceInArray(Arry &a, int32_t k, const double *value) {
  if (!a.Data() || !ArrayHas(a, k))
    return false;
  // With a value, the matching elements are overwritten; a null pointer asks for the gaps to be
  // filled instead.
  if (value) {
    unsigned char typed[16] = {};
    TypedScalar(a.Type(), *value, typed);
    a.Apply(OpReplaceWhere + k, typed);
    return true;
  }
  // Gap filling is done for the three floating types; arrays of another type keep their elements.
  if (a.Type() != ArrFloat && a.Type() != ArrDouble && a.Type() != ArrLongDouble)
    return true;
  // Runs are taken in storage order over the whole array, not line by line.
  uint32_t counts[Arry::MaxRank];
  const int rank = a.GetCounts(counts);
  const uint32_t n = a.Count();
  // The copy can be flattened and reshaped without changing a's own dimensions. A 2 by 3 array
  // becomes one run of 6, is filled, gets its counts back and is then written into a.
  Arry flat(a, a.Type(), 0);
  flat.Redim1D(n);
  flat.Apply(OpFillGapsWhere + k, nullptr);
  flat.Redim(rank, counts);
  a.SetValues(flat);
  return true;
}

void NumberReplaceHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ScriptValue &x = args[0];
  const int32_t k = ValueClass(BuiltinArg(args, count, 1));
  for (int i = 3; i < count; ++i)
    if (!IsMissingArg(args, count, i))
      BuiltinFail("Zu viele Parameter!");
  const ScriptValue &vv = BuiltinArg(args, count, 2);
  double value = 0;
  const bool hasValue = vv.kind != SvMissing;
  if (hasValue)
    value = SvNumberOf(vv);
  const double *vp = hasValue ? &value : nullptr;
  if (x.kind == SvDataSetHandle) {
    BrelixData *d = DataSetOf(x);
    bool changed = ReplaceInArray(d->X, k, vp);
    // The call stands before the || on purpose. With changed first, a match in X would end the
    // expression early and Y would not be treated.
    changed = ReplaceInArray(d->Y, k, vp) || changed;
    if (d->HasZ())
      changed = ReplaceInArray(d->Z, k, vp) || changed;
    if (changed)
      MarkSetChanged(x);
  } else if (IsArrayValue(x)) {
    Arry &a = SvArrayOf(x);
    SvRequireData(a);
    ReplaceInArray(a, k, vp);
    SvNotifyWrite(x, true);
  } else if (x.kind == SvNumberRef || x.kind == SvElementRef) {
    // A single number has no neighbours to fill a gap from, so the replacement is required here.
    if (!hasValue)
      BuiltinFail("Zu wenige Parameter!");
    Arry one(ArrDouble, 1u);
    DoublesOf(one)[0] = SvNumberOf(x);
    // The number behind the reference is written, and the write announced, just when it belongs to
    // the class.
    if (ArrayHas(one, k)) {
      double *p = SvGet<double *>(x);
      SvStore(p, value);
      SvNotifyWrite(x, true);
    }
  } else {
    BuiltinFail(kWrongType);
  }
  SvCopy(result, x);
}

} // namespace

// UNSUB and ISSUB are one template with its flag set or clear, and TRUEIDX and VALIDIDX one
// template with different classes. XSECT and UNSECT are second names for SLICE and UNSLICE, so a
// change to those handlers affects both names.
void RegisterViewFunctions() {
  SymbolTable::SetHandler("SUB", SubHandler);
  SymbolTable::SetHandler("UNSUB", SubStateEntry<true>);
  SymbolTable::SetHandler("ISSUB", SubStateEntry<false>);
  SymbolTable::SetHandler("SLICE", SliceHandler);
  SymbolTable::SetHandler("XSECT", SliceHandler);
  SymbolTable::SetHandler("UNSLICE", UnsliceHandler);
  SymbolTable::SetHandler("UNSECT", UnsliceHandler);
  SymbolTable::SetHandler("HAS", HasHandler);
  SymbolTable::SetHandler("INDICES", IndicesEntry);
  SymbolTable::SetHandler("TRUEIDX", ClassIdxEntry<PredNonZero>);
  SymbolTable::SetHandler("VALIDIDX", ClassIdxEntry<PredFinite>);
  SymbolTable::SetHandler("INDEX", IndexHandler);
  SymbolTable::SetHandler("CUT", CutHandler);
  SymbolTable::SetHandler("REPLACE", NumberReplaceHandler);
}
