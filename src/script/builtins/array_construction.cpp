// Array construction and shape: vectors and matrices, dimensioning, redimensioning and
// references over another array's data, joining, filling, exchange, transposition, rotation
// and the shape queries.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/image_functions.h"

#include "base/array/arry_views.h"
#include "base/array/dset_views.h"
#include "base/engine/arry_bin_op.h"
#include "base/engine/arry_op.h"
#include "base/text/new_str.h"
#include "datasets/model/brelix_data.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void VectorHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  // The count is taken first so that the result can be allocated in one piece. A negative count
  // reports too many elements, while zero is allowed and yields an empty array.
  const int64_t n = SvVectorCount(args, count);
  if (n < 0)
    BuiltinFail("Zu viele Vektor-Elemente!");
  auto out = std::make_unique<Arry>();
  if (n > 0) {
    *out = Arry(ArrDouble, static_cast<uint32_t>(n));
    SvConcatenate(*out, args, count);
  }
  SetTempResult(result, std::move(out));
}

void MatrixHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 2)
    BuiltinFail("Felder können nicht leer sein!");
  const int32_t c = SvIntOf(args[0]);
  if (c < 1)
    BuiltinFail("Die Spaltenzahl muss mindestens 1 sein!");
  const int64_t n = SvVectorCount(args + 1, count - 1);
  if (n < 0)
    BuiltinFail("Zu viele Matrix-Elemente!");
  if (n == 0)
    BuiltinFail("Felder können nicht leer sein!");
  Arry values(ArrDouble, static_cast<uint32_t>(n));
  SvConcatenate(values, args + 1, count - 1);
  // Rounds up to whole rows: 4 values in 3 columns give (4 + 3 - 1) / 3 = 2 rows. The block then
  // has 6 cells, and the last 2 are filled with zeros below.
  const uint32_t rows = static_cast<uint32_t>((n + c - 1) / c);
  const uint32_t columns = static_cast<uint32_t>(c);
  // Filled row by row, then transposed. With one row or one column the transposed order is
  // the order of filling, so the block is filled in its final shape.
  const bool inOrder = rows == 1 || columns == 1;
  uint32_t counts[2] = {rows, columns};
  if (inOrder)
    std::swap(counts[0], counts[1]);
  auto out = NewDoubles(2, counts);
  double *d = DoublesOf(*out);
  std::copy(DoublesOf(values), DoublesOf(values) + n, d);
  std::fill(d + n, d + static_cast<uint64_t>(rows) * columns, 0.0);
  if (!inOrder)
    out->Transpose();
  SetTempResult(result, std::move(out));
}

// Static array for in-place work; variables of kind 0, 5 or 8 become array variables.
Arry &TargetArray(ScriptValue &v) { return SvStaticArray(v, true); }

// Environment requests of kind 9 on a data set: create it when missing, drop its data.
constexpr int32_t kCreateSet = 0;
constexpr int32_t kEmptySet = 1;

// The index of the data set a handle names, created by the client when missing.
int32_t CreatedDataSet(const ScriptValue &handle) {
  // Only the index matters here; the request also needs a place for a result value, which is
  // dropped.
  ScriptValue ignored{};
  const int32_t index = DataSetRequest(ignored, handle, kCreateSet, 0);
  if (index < 0)
    BuiltinFail("Ungültiger Datensatzindex!");
  return index;
}

Arry ZeroDoubles(int rank, const uint32_t *counts) {
  Arry a(ArrDouble, rank, counts);
  a.SetZero();
  return a;
}

// With no sizes, or with a single scalar 0, the set is emptied. One size n gives X and Y of length
// n and no Z; two sizes 4 and 3 give X of length 4, Y of length 3 and a 4 by 3 Z.
void DimDataSet(ScriptValue &result, ScriptValue *args, int32_t count) {
  ScriptValue &target = args[0];
  const bool undefine = count == 2 && SvIsScalarKind(args[1].kind) && SvNumberOf(args[1]) == 0;
  if (count == 1 || undefine) {
    ScriptValue ignored{};
    DataSetRequest(ignored, target, kEmptySet, 0);
    SvCopy(result, target);
    return;
  }
  int32_t sizes[Arry::MaxRank];
  int n = 0;
  SvIntegerList(args + 1, count - 1, 1, sizes, n, Arry::MaxRank);
  if (n > 2)
    BuiltinFail("Datensätze können nur 2D oder 3D dimensioniert werden!");
  const int32_t index = CreatedDataSet(target);
  // The set is looked up only after CreatedDataSet, which has made it if it was missing.
  BrelixData &d = *ContextDataSet(index);
  const uint32_t nx = static_cast<uint32_t>(sizes[0]);
  const uint32_t ny = static_cast<uint32_t>(n == 2 ? sizes[1] : sizes[0]);
  // Fresh columns: sets sharing the old ones keep their data.
  Arry x = ZeroDoubles(1, &nx), y = ZeroDoubles(1, &ny), z;
  if (n == 2) {
    const uint32_t grid[2] = {nx, ny};
    z = ZeroDoubles(2, grid);
  }
  // Swapping puts the old columns into the locals, which let go of them on return. With one size z
  // is still empty, so the swap also removes an earlier grid.
  d.X.Swap(x);
  d.Y.Swap(y);
  d.Z.Swap(z);
  if (n == 2)
    d.noZ = 0;
  MarkSetChanged(index);
  SvCopy(result, target);
}

void DimHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count <= 0)
    BuiltinFail("Zu wenige Parameter!");
  ScriptValue &target = args[0];
  // Data sets and images have their own ways of dimensioning and must be caught before the general
  // test below, which rejects the remaining handle kinds.
  if (target.kind == SvDataSetHandle) {
    DimDataSet(result, args, count);
    return;
  }
  if (target.kind == HandleImage) {
    DimImage(result, args, count);
    return;
  }
  if (SvIsHandleKind(target.kind))
    BuiltinFail("Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  // A single 0 undoes the dimensioning: a variable turns into a scalar variable, while any other
  // target just loses its contents.
  if (count == 2 && SvIsScalarKind(args[1].kind) && SvNumberOf(args[1]) == 0) {
    if (SvIsVariableKind(target.kind)) {
      SymbolTable::MakeScalarVariable(target);
    } else {
      TargetArray(target).Clear();
    }
    SvCopy(result, target);
    return;
  }
  if (count == 1) {
    TargetArray(target).Clear();
    SvNotifyWrite(target, true);
    SvCopy(result, target);
    return;
  }
  int32_t sizes[Arry::MaxRank];
  int n = 0;
  SvIntegerList(args + 1, count - 1, 1, sizes, n, Arry::MaxRank);
  Arry &a = TargetArray(target);
  uint32_t counts[Arry::MaxRank];
  for (int i = 0; i < n; ++i)
    counts[i] = static_cast<uint32_t>(sizes[i]);
  // The new array takes over the target's element type and is complete before the swap, so an
  // error while building it leaves the old contents in place.
  Arry fresh(a.Type(), n, counts);
  fresh.SetZero();
  a.Swap(fresh);
  SvNotifyWrite(target, true);
  SvCopy(result, target);
}

// Sizes for a redimension over count elements: one may be omitted (-1 in the answer list).
int ReadNewSizes(const ScriptValue *args, int32_t n, uint32_t available, bool mayBeSmaller,
                 uint32_t *counts) {
  int32_t sizes[16];
  int k = 0;
  SvIntegerList(args, n, 2, sizes, k, Arry::MaxRank);
  int omitted = -1;
  // Sizes of 0 count as 1, here and in the answer list. The product is kept in 64 bits because it
  // may exceed the 32-bit element count it is compared with.
  uint64_t product = 1;
  for (int i = 0; i < n && i < k; ++i) {
    if (args[i].kind == SvMissing) {
      if (omitted >= 0)
        BuiltinFail("Nur eine Dimensionsangabe darf weggelassen werden!");
      omitted = i;
    } else {
      product *= sizes[i] == 0 ? 1 : static_cast<uint64_t>(sizes[i]);
    }
  }
  for (int i = 0; i < k; ++i)
    counts[i] = sizes[i] == 0 ? 1 : static_cast<uint32_t>(sizes[i]);
  if (omitted >= 0) {
    // The omitted size must divide evenly. With 12 elements and a given size of 3 it becomes 4;
    // with 5 the quotient 2 gives only 10, which is an error. The test for 0 also catches an empty
    // source, where the product comparison alone would succeed.
    const uint64_t q = available / product;
    if (q == 0 || q * product != available)
      BuiltinFail("Die unbestimmte Feldgröße kann nicht passend gewählt werden!");
    counts[omitted] = static_cast<uint32_t>(q);
  } else if (mayBeSmaller) {
    // A reference may show fewer elements than the source has, but never more. A redimension in
    // place, handled by the next branch, must use exactly as many as there are.
    if (product > available)
      BuiltinFail("Das referenzierte Datenfeld enthält nicht genügend Elemente!");
  } else if (product != available) {
    BuiltinFail("Feldgröße passt nicht!");
  }
  return k;
}

// True when an array shows fewer elements than its block holds, as a section does. New sizes laid
// over the whole block would not match the elements such an array shows.
bool ShowsPart(const Arry &a) { return a.Count() < a.AllocatedCount(); }

void RedimHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 2)
    BuiltinFail("Zu wenige Parameter!");
  ScriptValue &v = args[0];
  Arry &a = SvStaticArrayWithData(v, false);
  if (ShowsPart(a) || a.FixedCount() > 0)
    BuiltinFail("Aus- und Querschnitte können nicht berücksichtigt werden!");
  // The element count must stay the same, so 12 elements may become 3 by 4 but not 3 by 5.
  uint32_t counts[Arry::MaxRank];
  const int k = ReadNewSizes(args + 1, count - 1, a.Count(), false, counts);
  a.Redim(k, counts);
  SvNotifyWrite(v, true);
  SvCopy(result, v);
}

// Makes target view the source's block (with new sizes when given).
void ReferTo(Arry &target, const ScriptValue &source, const ScriptValue *sizes, int32_t n) {
  // A source that is not an array or holds no data gives an empty target instead of an error. The
  // same goes for a target that is asked to refer to itself.
  if (!SvIsArrayKind(source.kind) || !SvArrayPtr(source) || !SvArrayPtr(source)->Data() ||
      SvArrayPtr(source)->Rank() == 0) {
    target.Clear();
    return;
  }
  const Arry &src = *SvArrayPtr(source);
  if (&src == &target) {
    target.Clear();
    return;
  }
  if (n == 0) {
    // Without new sizes the source's shape is kept and its data shared, so sections are allowed
    // here; they are refused only when new sizes are given.
    target.Assign(src, Arry::CopyShare);
    return;
  }
  if (ShowsPart(src) || src.FixedCount() > 0)
    BuiltinFail("Das referenzierte Datenfeld enthält Aus- oder Querschnitte, deshalb kann nicht "
                "redimensioniert werden!");
  uint32_t counts[Arry::MaxRank];
  const int k = ReadNewSizes(sizes, n, src.Count(), true, counts);
  // The view is laid over the source's own data with the new sizes. A source of 12 elements seen
  // as 2 by 5 leaves the last 2 out of view.
  Arry view(src.Data(), src.Type(), k, counts);
  target.Swap(view);
}

void RefToHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 1)
    BuiltinFail("Datenquelle fehlt!");
  auto out = std::make_unique<Arry>();
  ReferTo(*out, args[0], args + 1, count - 1);
  SetTempResult(result, std::move(out));
}

// Copy mode of request 10 that makes the target set use the source's columns.
constexpr int64_t kShareColumns = 4;

void ReferDataSet(ScriptValue &result, ScriptValue *args, int32_t count) {
  ScriptValue &x = args[0];
  if (count > 2)
    BuiltinFail("Zu viele Parameter!");
  // The source is resolved first, and self-reference is ruled out before a missing target is
  // created, so those errors do not leave a new empty set behind.
  const int32_t source = SvVerifiedDataSetIndex(args[1], -1);
  int32_t target = SvHandleDataSet(x);
  if (target < 0)
    BuiltinFail("Ungültiger Datensatzindex!");
  if (target == source)
    BuiltinFail("Datensätze können sich nicht selbst referenzieren!");
  if (!ContextHasDataSet(target))
    target = CreatedDataSet(x);
  ScriptRequest r;
  // The direction of the copy lies in the fields: first is the set that receives the columns,
  // second the one that provides them.
  r.kind = ReqDataSetCopy;
  r.first = target;
  r.second = source;
  r.third = kShareColumns;
  SendScriptRequest(r);
  MarkSetChanged(target);
  SvCopy(result, x);
}

void ReferHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 2)
    BuiltinFail("Datenquelle fehlt!");
  ScriptValue &x = args[0];
  if (x.kind == SvDataSetHandle) {
    ReferDataSet(result, args, count);
    return;
  }
  if (SvIsHandleKind(x.kind))
    BuiltinFail("Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  if (!(SvIsVariableKind(x.kind) || SvIsStaticArray(x)))
    BuiltinFail("Nur Array-Variable können andere Datenfelder referenzieren!");
  Arry &target = TargetArray(x);
  // The reference is built in a separate array and swapped in at the end. If ReferTo fails, for
  // instance because the sizes do not fit, the target still has its old contents.
  Arry built;
  ReferTo(built, args[1], args + 2, count - 2);
  target.Swap(built);
  SvNotifyWrite(x, true);
  SvCopy(result, x);
}

// A number as an array of the given rank with every size 1.
std::unique_ptr<Arry> NumberAsArray(double x, int rank) {
  const double value = x;
  // The rank is raised to at least 1, because a caller may pass the rank of an empty array, which
  // can be 0.
  return std::make_unique<Arry>(ArrDouble, rank < 1 ? 1 : rank, static_cast<const void *>(&value));
}

void JoinHandler(bool laminate, ScriptValue &result, int32_t symbol, ScriptValue *args,
                 int32_t count) {
  ScriptValue &a = args[0];
  const ScriptValue &b = BuiltinArg(args, count, 1);

  if (!SvIsScalarKind(a.kind) && !SvIsArrayKind(a.kind))
    BuiltinFail("Numerischer Parameter erwartet!");
  if (!SvIsScalarKind(b.kind) && !SvIsArrayKind(b.kind))
    BuiltinFail("Numerischer Parameter erwartet!");
  const bool object = IsObjectCall(symbol);
  // Two numbers make a vector of two elements, whether they are catenated or laminated. The object
  // form needs an array to write back to, so a scalar on the left is refused before that.
  if (SvIsScalarKind(a.kind)) {
    if (object)
      BuiltinFail("OO-Notation mit Skalar nicht möglich!");
    if (SvIsScalarKind(b.kind)) {
      auto out = NewDoubles1D(2);
      DoublesOf(*out)[0] = SvNumberOf(a);
      DoublesOf(*out)[1] = SvNumberOf(b);
      SetTempResult(result, std::move(out));
      return;
    }
  }
  // A null bArr means that the second argument is a number. It is turned into an array further
  // down, once the first argument is known not to be empty.
  const Arry *bArr = SvIsArrayKind(b.kind) ? SvArrayPtr(b) : nullptr;
  const bool bEmpty = bArr && (!bArr->Data() || bArr->Rank() == 0);
  std::unique_ptr<Arry> aHeld;
  const Arry *aArr = nullptr;
  if (SvIsScalarKind(a.kind)) {
    // The number takes the other argument's rank, since the shape comparison below works on two
    // arrays.
    aHeld = NumberAsArray(SvNumberOf(a), bArr ? bArr->Rank() : 1);
    aArr = aHeld.get();
  } else {
    aArr = SvArrayPtr(a);
  }
  const bool aEmpty = !aArr->Data() || aArr->Rank() == 0;
  Arry *target = object ? &TargetArray(a) : nullptr;
  auto out = std::make_unique<Arry>();
  // Joining with nothing answers the other argument. In object form an empty second argument
  // leaves the object as it is; if both are empty, this branch is the one taken.
  if (bEmpty) {
    if (object) {
      FinishObject(result, a);
      return;
    }
    *out = Arry(*aArr, aArr->Type(), 0);
  } else if (aEmpty) {
    *out = Arry(*bArr, bArr->Type(), 0);
  } else {
    std::unique_ptr<Arry> bHeld;
    if (!bArr) {
      bHeld = NumberAsArray(SvNumberOf(b), aArr->Rank());
      bArr = bHeld.get();
    }
    const int shape = aArr->CompareShape(*bArr);
    if (!laminate && shape != 0 && shape != 3)
      BuiltinFail("Die Datenfelder können nicht aneinandergehängt werden!");
    if (laminate) {
      bool ok = shape == 0;
      const int ra = aArr->Rank(), rb = bArr->Rank();
      // Laminating also accepts ranks that differ by one if the smaller array matches the larger
      // one from its second dimension on. Sizes 3, 4 fit 2, 3, 4, whereas 2, 3 do not.
      if (!ok && std::abs(ra - rb) == 1) {
        const Arry &big = ra > rb ? *aArr : *bArr, &small = ra > rb ? *bArr : *aArr;
        ok = true;
        for (int i = 0; i < small.Rank(); ++i)
          ok = ok && small.DimSize(i) == big.DimSize(i + 1);
      }
      if (!ok)
        BuiltinFail("Die Datenfelder können nicht aneinandergefügt werden!");
    }
    Arry::CreateJoined(*out, *aArr, laminate ? 1 : 0, *bArr);
  }
  // The target is overwritten only now, because in object form it can be the very array that was
  // read as the first operand.
  if (object) {
    ReplaceContents(*target, *out);
    FinishObject(result, a);
    return;
  }
  SetTempResult(result, std::move(out));
}

void CatenateHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  JoinHandler(false, result, symbol, args, count);
}
void LaminateHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  JoinHandler(true, result, symbol, args, count);
}

void FillHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ScriptValue &v = args[0];
  Arry &a = SvStaticArrayWithData(v, false);
  const double from = SvNumberOf(BuiltinArg(args, count, 1));
  const double to = SvNumberOf(BuiltinArg(args, count, 2));
  int32_t mode = 0;
  SvOptional(BuiltinArg(args, count, 3), mode);
  // Mode 0 fills linearly between the two values. Mode 1 treats the second value as a step, so 2
  // and 3 give 2, 5, 8. Mode -1 draws random numbers, and other modes leave the values unchanged.
  if (mode == 0) {
    a.FillLinear(from, to);
  } else if (mode == 1 || mode == -1) {
    auto d = NewDoubles1D(a.Count());
    double *p = DoublesOf(*d);
    // Two draws of 15 bits are combined into a finer random number, one for coarse steps and one
    // for the parts between them. From 0 to 1, two draws of 0 give 0 and two draws of 32767 give
    // 32767 * s = 1. The mask is needed because rand() may deliver more bits on some platforms.
    const double s = (to - from) / 32767.0, t = s / 32767.0;
    const double x0 = t < 0 ? from + t : from;
    for (uint32_t k = 0; k < a.Count(); ++k)
      p[k] = mode == 1 ? from + k * to
                       : x0 + (std::rand() & 32767) * (s - t) + (std::rand() & 32767) * t;
    // The values were computed as a flat list, so they take on the array's shape before they are
    // assigned to it.
    uint32_t counts[Arry::MaxRank];
    const int rank = a.GetCounts(counts);
    d->Redim(rank, counts);
    a.SetValues(*d);
  }
  SvNotifyWrite(v, true);
  SvCopy(result, v);
}

void ExchangeHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 2)
    BuiltinFail("Zu wenige Parameter!");
  Arry &a = SvStaticArray(args[0], false);
  Arry &b = SvStaticArray(args[1], false);
  // Whole arrays change places without copying elements, so type and shape go along with the data.
  // Both arguments have changed and both are reported.
  a.Swap(b);
  SvNotifyWrite(args[0], true);
  SvNotifyWrite(args[1], true);
  SvCopy(result, args[0]);
}

void TransHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t) {
  ScriptValue &v = args[0];
  const Arry &a = SvArrayOf(v);
  if (a.Rank() < 2)
    throw ArryError(2, &a, a.Rank());
  if (!IsObjectCall(symbol)) {
    // The function form works on a dense copy and leaves the argument untouched; the object form
    // below changes the array itself.
    auto out = DenseDoubles(a);
    out->Transpose();
    SetTempResult(result, DenseDoubles(*out));
    return;
  }
  Arry &own = ObjectArray(v);
  // The visible ranges are saved and lifted so that the whole array is transposed, then put back
  // crossed over. A range on dimension 0 of a 4 by 6 array belongs to dimension 1 of the 6 by 4
  // result.
  ArryRange r0, r1;
  own.GetDimRange(0, r0);
  own.GetDimRange(1, r1);
  own.ResetRanges();
  own.Transpose();
  own.SetRange(r1, 0);
  own.SetRange(r0, 1);
  FinishObject(result, v);
}

void RotateHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ScriptValue &v = args[0];
  const Arry &a = SvArrayOf(v);
  const int32_t n = SvIntOf(BuiltinArg(args, count, 1));
  auto src = DenseDoubles(a);
  auto out = std::make_unique<Arry>();
  const int32_t shift = n; // the rotation count travels as a 32-bit integer
  Arry::CreateScalarOp(*out, ArrDouble, &shift, *src, BinRotate);
  if (!IsMissingArg(args, count, 2)) {
    const double fill = SvNumberOf(BuiltinArg(args, count, 2));
    const uint32_t len = out->DimSize(0);
    // At most the whole length is filled: a shift of 7 over 5 elements fills all 5. Widening to 64
    // bits keeps the absolute value defined for the smallest 32-bit integer too.
    const uint32_t m = static_cast<uint32_t>(std::min<int64_t>(std::llabs(n), len));
    if (m > 0) {
      // The view shares the data of out, so assigning to its range writes into the result. A
      // positive shift of 2 over 5 elements fills positions 0 and 1, a negative one positions 3
      // and 4.
      Arry view(*out, ArrDouble, Arry::CopyShare);
      view.SetRangeDim(n > 0 ? 0 : static_cast<int32_t>(len - m), static_cast<int32_t>(m), 1, 0);
      view.Apply(OpAssign, const_cast<double *>(&fill));
    }
  }
  if (!IsObjectCall(symbol)) {
    SetTempResult(result, std::move(out));
    return;
  }
  ObjectArray(v).SetValues(*out);
  FinishObject(result, v);
}

// 3 for a grid or three columns of one length, 2 for a curve, 0 for any other shape, -1
// without columns, -2 for a set that does not exist.
double DataSetDims(const ScriptValue &v) {
  const ScriptContext *c = CurrentScriptContext();
  // A missing script context or environment is treated like a missing data set and gives -2.
  const BrelixData *d = c && c->env ? c->env->DataSet(SvHandleDataSet(v)) : nullptr;
  if (!d)
    return -2;
  const uint32_t shape = ShapeOf(*d);
  if (!(shape & (XyzHasX | XyzHasY | XyzHasZ)))
    return -1;
  return XYZKind(shape);
}

void DimsHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  const ScriptValue &v = args[0];
  // The starting value remains for text and the other kinds not handled below. Numbers give 0, and
  // arrays without data give -1.
  double r = -2;
  if (SvIsScalarKind(v.kind))
    r = 0;
  else if (SvIsArrayKind(v.kind)) {
    const Arry *a = SvArrayPtr(v);
    r = a && a->Data() && a->Rank() > 0 ? a->Rank() : -1;
  } else if (v.kind == SvDataSetHandle) {
    r = DataSetDims(v);
  }
  // The argument is released only after r is known, because v refers to it.
  SvRelease(args[0]);
  SvSetNumber(result, r);
}

void ShapeHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  const ScriptValue &v = args[0];
  std::unique_ptr<Arry> out;
  if (SvIsArrayKind(v.kind) && SvArrayPtr(v) && SvArrayPtr(v)->Data() &&
      SvArrayPtr(v)->Rank() > 0) {
    const Arry &a = *SvArrayPtr(v);
    out = NewDoubles1D(static_cast<uint32_t>(a.Rank()));
    for (int i = 0; i < a.Rank(); ++i)
      DoublesOf(*out)[i] = a.DimSize(i);
  } else {
    // Everything but an array with data gets a single element: 0 for a number, the entry count for
    // text, and -1 for the rest, empty arrays included.
    out = NewDoubles1D(1);
    double x = -1;
    if (SvIsScalarKind(v.kind)) {
      x = 0;
    } else if (SvIsTextKind(v.kind)) {
      NewStr s;
      SvTextOf(v, s);
      x = 1;
      // Counts on until an entry is missing. If entry 1 exists and entry 2 does not, the answer is
      // 2; text never gives less than 1.
      while (s.GetEntry(static_cast<int>(x)))
        ++x;
    }
    DoublesOf(*out)[0] = x;
  }
  SetTempResult(result, std::move(out));
}

} // namespace

// The handlers share one signature. JoinHandler takes an additional flag and so cannot be
// registered itself; CATENATE and LAMINATE reach it through their small wrappers.
void RegisterArrayConstruction() {
  SymbolTable::SetHandler("VECTOR", VectorHandler);
  SymbolTable::SetHandler("MATRIX", MatrixHandler);
  SymbolTable::SetHandler("DIM", DimHandler);
  SymbolTable::SetHandler("REDIM", RedimHandler);
  SymbolTable::SetHandler("REFER", ReferHandler);
  SymbolTable::SetHandler("REFTO", RefToHandler);
  SymbolTable::SetHandler("CATENATE", CatenateHandler);
  SymbolTable::SetHandler("LAMINATE", LaminateHandler);
  SymbolTable::SetHandler("FILL", FillHandler);
  SymbolTable::SetHandler("EXCHANGE", ExchangeHandler);
  SymbolTable::SetHandler("TRANS", TransHandler);
  SymbolTable::SetHandler("ROTATE", RotateHandler);
  SymbolTable::SetHandler("DIMS", DimsHandler);
  SymbolTable::SetHandler("SHAPE", ShapeHandler);
}
