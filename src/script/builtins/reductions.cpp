// Reductions to a number or to the kept dimensions, running values, comparison within a
// tolerance, reversal along a dimension and block shrinking.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/engine/arry_op.h"
#include "base/engine/arry_unary_op.h"
#include "script/symbol_table.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Computes reductions, running values, tolerant comparisons, reversals and block shrinking for
// scripts. The five reductions go from ReduceEntry, which fixes the kind at compile time, through
// ReduceHandler to ReduceView; with dimensions given, ReduceView runs once per cell of the result
// on a view narrowed to that cell. Running values and REV either return a new array or change the
// object, depending on IsObjectCall, while SHRINK works on the object and COMPARE builds a new
// result.
enum class Reduce { Min, Max, Sum, Prod, Mean };

Arry &ArrayArg(const ScriptValue &v) { return SvArrayOf(v); }

// The reduction of every element of a dense double view.
double ReduceView(const Arry &view, Reduce kind) {
  double acc = kind == Reduce::Prod ? 1.0 : 0.0;
  switch (kind) {
  case Reduce::Min:
    // A start value of 0 could beat the data, as with the minimum of 3 and 5; NAN brings no bound
    // of its own into the comparison.
    acc = NAN;
    view.Apply(OpMin, &acc);
    break;
  case Reduce::Max:
    acc = NAN;
    view.Apply(OpMax, &acc);
    break;
  case Reduce::Sum:
  case Reduce::Mean:
    view.Apply(OpSum, &acc);
    break;
  case Reduce::Prod:
    view.Apply(OpProduct, &acc);
    break;
  }
  // Mean shares the summation with Sum and differs in this division: a sum of 10 over 4 elements
  // gives 2.5.
  if (kind == Reduce::Mean)
    acc /= view.Count();
  return acc;
}

void ReduceHandler(Reduce kind, ScriptValue &result, ScriptValue *args, int32_t count) {
  if (count <= 0)
    BuiltinFail("Zu wenige Parameter!");
  const Arry &a = ArrayArg(args[0]);
  auto d = DenseDoubles(a);
  if (count == 1) {
    SvSetNumber(result, ReduceView(*d, kind));
    return;
  }
  const int rank = d->Rank();
  int32_t kept[16];
  int n = 0;
  // The listed dimensions are the ones that stay, so there must be fewer of them than the array
  // has; otherwise nothing would be left to reduce.
  if (SvVectorCount(args + 1, count - 1) >= rank)
    BuiltinFail("Zu viele Dimensionsangaben!");
  SvIntegerList(args + 1, count - 1, -2, kept, n, 16);
  // Marking the dimensions finds duplicates and also drops the order of the arguments: keeping 2
  // and 0 gives the same result as keeping 0 and 2, since the loop below collects them in
  // ascending order.
  bool used[Arry::MaxRank] = {};
  for (int i = 0; i < n; ++i) {
    if (kept[i] < 0 || kept[i] >= rank || used[kept[i]])
      BuiltinFail("Ungültige oder doppelte Dimensionsangabe!");
    used[kept[i]] = true;
  }
  std::vector<int> dims;
  uint32_t counts[Arry::MaxRank];
  for (int k = 0; k < rank; ++k)
    if (used[k]) {
      counts[dims.size()] = d->DimSize(k);
      dims.push_back(k);
    }
  auto out = NewDoubles(static_cast<int>(dims.size()), counts);
  double *o = DoublesOf(*out);
  std::vector<int32_t> index(dims.size(), 0);
  const uint32_t total = out->Count();
  for (uint32_t e = 0; e < total; ++e) {
    // Each cell needs a fresh view because FixIndex narrows the view it is called on. Fixing runs
    // from the highest dimension down, so that the numbers of the dimensions still to be fixed
    // stay valid.
    Arry view(*d, ArrDouble, Arry::CopyShare);
    for (int k = static_cast<int>(dims.size()) - 1; k >= 0; --k)
      view.FixIndex(index[k], dims[k]);
    o[e] = ReduceView(view, kind);
    // Counts index up like an odometer with the last dimension fastest, in step with e. For counts
    // 2 and 3 it runs 00, 01, 02, 10, 11, 12, so e = 4 belongs to index 11.
    for (int k = static_cast<int>(dims.size()) - 1; k >= 0; --k) {
      if (++index[k] < static_cast<int32_t>(counts[k]))
        break;
      index[k] = 0;
    }
  }
  SetTempResult(result, std::move(out));
}

template <Reduce K>
void ReduceEntry(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ReduceHandler(K, result, args, count);
}

template <int Op>
void RunningHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t) {
  ScriptValue &v = args[0];
  const Arry &a = ArrayArg(v);
  auto out = std::make_unique<Arry>();
  Arry::CreateUnary(*out, a, Op);
  if (!IsObjectCall(symbol)) {
    SetTempResult(result, std::move(out));
    return;
  }
  // A running value has one entry per element, so the object keeps its shape and takes the values
  // in place.
  ObjectArray(v).SetValues(*out);
  FinishObject(result, v);
}

void CompareHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const ScriptValue &A = BuiltinArg(args, count, 0), &B = BuiltinArg(args, count, 1);
  ArrayArg(A);
  ArrayArg(B);
  int32_t mode = 0;
  double tol = 1e-12;
  SvOptional(BuiltinArg(args, count, 2), mode);
  SvOptional(BuiltinArg(args, count, 3), tol);
  CombineNew(result, A, B, [mode, tol](double a, double b) {
    const double d = a - b;
    // A tolerance of zero or more is an absolute bound; a negative one is relative to the
    // magnitudes. With -0.01, the values 100 and 101 count as equal, because 1 is below 0.01 *
    // 201.
    const bool equal =
        tol >= 0 ? std::fabs(d) <= tol
                 : std::fabs(d) <= -tol * (std::fabs(a) + std::fabs(b) + 1.2323723789144e-13);
    // Modes 1 and -1 include equality within the tolerance, 2 and -2 exclude it, and an unlisted
    // mode returns the plain difference. If an operand is NaN, no comparison holds, so mode 10
    // gives 1 and the other listed modes give 0.
    switch (mode) {
    case 0:
      return equal ? 1.0 : 0.0;
    case 10:
      return equal ? 0.0 : 1.0;
    case 1:
      return (a > b || equal) ? 1.0 : 0.0;
    case 2:
      return (a > b && !equal) ? 1.0 : 0.0;
    case -1:
      return (a < b || equal) ? 1.0 : 0.0;
    case -2:
      return (a < b && !equal) ? 1.0 : 0.0;
    default:
      return d;
    }
  });
}

void RevHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ScriptValue &v = args[0];
  const Arry &a = ArrayArg(v);
  int32_t d = 0;
  SvOptional(BuiltinArg(args, count, 1), d);
  SvRequireDim(d, a.Rank());
  // OpReverse takes the dimension number itself in the pointer argument, not the address of a
  // variable as the reductions above do.
  void *dim = reinterpret_cast<void *>(static_cast<intptr_t>(d));
  if (!IsObjectCall(symbol)) {
    auto out = DenseDoubles(a);
    out->Apply(OpReverse, dim);
    SetTempResult(result, std::move(out));
    return;
  }
  ObjectArray(v).Apply(OpReverse, dim);
  FinishObject(result, v);
}

void ShrinkHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ScriptValue &v = args[0];
  Arry &own = ObjectArray(v);
  SvRequireData(own);
  int32_t n = SvIntOf(BuiltinArg(args, count, 1));
  int32_t mode = 0;
  SvOptional(BuiltinArg(args, count, 2), mode);
  auto d = DenseDoubles(own);
  uint32_t counts[Arry::MaxRank];
  const int rank = d->GetCounts(counts);
  const uint32_t r = rank >= 2 ? counts[rank - 2] : 1, c = counts[rank - 1];
  // The signed 64-bit type holds both the script's number and the unsigned sizes, so a negative n
  // stays negative in the comparisons instead of turning into a huge block size.
  int64_t b = n;
  if (r < b)
    b = r;
  if (c < b)
    b = c;
  // A block size of 1 or less leaves the object unchanged, which includes one-dimensional arrays,
  // as r is 1 for them. Incomplete blocks at the end are dropped: 5 rows and 7 columns with b = 2
  // give 2 by 3.
  if (b > 1) {
    const uint32_t nr = r / b, nc = c / b;
    uint32_t outCounts[2] = {nr, nc};
    auto out = NewDoubles(2, outCounts);
    const double *p = DoublesOf(*d);
    double *o = DoublesOf(*out);
    for (uint32_t i = 0; i < nr; ++i)
      for (uint32_t j = 0; j < nc; ++j) {
        // For the maximum the start is the lowest finite double. NaN elements never compare
        // greater and are passed over.
        double acc = mode == 0 ? 0.0 : -1.7976931348623157e308;
        for (int64_t y = 0; y < b; ++y) {
          // The row step is the full width c, so dropped trailing columns are still skipped. With
          // b = 2 and c = 7, block row 1, block column 2 starts at 2 * 7 + 4 = 18.
          const double *row = p + (i * b + y) * c + j * b;
          for (int64_t x = 0; x < b; ++x)
            acc = mode == 0 ? acc + row[x] : (row[x] > acc ? row[x] : acc);
        }
        o[i * nc + j] = mode == 0 ? acc / static_cast<double>(b * b) : acc;
      }
    ReplaceContents(own, *out);
  }
  FinishObject(result, v);
}

} // namespace

void RegisterReductions() {
  // Each instantiation has the plain handler signature that the symbol table takes, with the kind
  // or operation built in.
  SymbolTable::SetHandler("ARRMIN", ReduceEntry<Reduce::Min>);
  SymbolTable::SetHandler("ARRMAX", ReduceEntry<Reduce::Max>);
  SymbolTable::SetHandler("ARRSUM", ReduceEntry<Reduce::Sum>);
  SymbolTable::SetHandler("ARRPROD", ReduceEntry<Reduce::Prod>);
  SymbolTable::SetHandler("ARRMEAN", ReduceEntry<Reduce::Mean>);
  SymbolTable::SetHandler("CMIN", RunningHandler<UnaryCumMin>);
  SymbolTable::SetHandler("CMAX", RunningHandler<UnaryCumMax>);
  SymbolTable::SetHandler("CSUM", RunningHandler<UnaryCumSum>);
  SymbolTable::SetHandler("CPROD", RunningHandler<UnaryCumProduct>);
  SymbolTable::SetHandler("COMPARE", CompareHandler);
  SymbolTable::SetHandler("REV", RevHandler);
  SymbolTable::SetHandler("SHRINK", ShrinkHandler);
}
