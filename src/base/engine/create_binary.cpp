// Arry::CreateScalarOp and Arry::CreateBinaryOp: a new array whose elements are
// a binary operation of a scalar and an array, or of two arrays.

#include "base/engine/create_binary_elements.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"

using namespace binops;

namespace {

// Element types that share one representation (int and long, double and long
// double) are interchangeable as result types; -1 for an unknown code.
int ElemClass(int type) {
  static constexpr int8_t cls[ArryTypeCount] = {0, 1, 1, 2, 3, 3, 4};
  return type >= 0 && type < ArryTypeCount ? cls[type] : -1;
}

bool IsComparison(int op) { return op >= BinEqual && op <= BinLessEqual; }
bool IsReversed(int op) {
  return op == BinSubtractRev || op == BinDivideRev || op == BinRemainderRev || op == BinPowerRev ||
         op == BinAtan2Rev;
}

// The result type must be the one the code computes in: an int for the
// comparisons and the index clamp, else the operand's own type.
void CheckResultType(int op, ArryType type, int operandType, const Arry &operand) {
  const bool intResult = IsComparison(op) || op == BinClampIndex;
  if (ElemClass(type) != ElemClass(intResult ? ArrInt : operandType))
    throw ArryError(9, &operand, type);
}

// A new contiguous array of the given type with the visible counts of shape.
void BuildLike(Arry &out, ArryType type, const Arry &shape) {
  uint32_t counts[Arry::MaxRank];
  const int rank = shape.GetCounts(counts);
  out.Create(type, rank, counts);
}

} // namespace

Arry &Arry::CreateScalarOp(Arry &result, ArryType type, const void *scalar, const Arry &source,
                           ArryBinOp op) {
  try {
    source.Validate();
    const int st = source.Type();
    if (op < 0 || op >= ArryBinOpCount)
      throw ArryError(8, &source, op);
    CheckResultType(op, type, st, source);
    // Arithmetic takes the scalar as its first operand, comparisons as their second.
    LineFn fn;
    bool scalarFirst = false;
    if (op == BinClampIndex)
      fn = FindClampLine(st);
    else if (op == BinRotate)
      fn = FindRotateLine(st);
    else if (IsComparison(op))
      fn = FindBinaryLine(op, st, st, kScalarSecond);
    else {
      fn = FindBinaryLine(op, st, st, kScalarFirst);
      scalarFirst = true;
    }
    if (!fn)
      throw ArryError(8, &source, st);

    Arry out;
    BuildLike(out, type, source);
    char *dst = out.Data();
    const uint32_t size = out.ElementSize();
    const char *s = static_cast<const char *>(scalar);
    WalkLines(source, [&](const char *x, int64_t step, uint32_t n) {
      if (scalarFirst)
        fn(dst, s, 0, x, step, n);
      else
        fn(dst, x, step, s, 0, n);
      dst += static_cast<uint64_t>(n) * size;
      return true;
    });
    result.Clear();
    result.Swap(out);
  } catch (...) {
    result.Clear();
    throw;
  }
  return result;
}

Arry &Arry::CreateBinaryOp(Arry &result, ArryType type, const Arry &first, const Arry &second,
                           ArryBinOp op) {
  try {
    first.Validate();
    second.Validate();
    if (op < 0 || op >= ArryBinOpCount || op == BinClampIndex || op == BinRotate)
      throw ArryError(8, &first, op);
    // The second operand is converted up to the first's type, never down; a
    // reversed code with equal types is the forward code with exchanged operands.
    const int t1 = first.Type(), t2 = second.Type();
    if (t2 > t1 || (t2 == t1 && IsReversed(op)))
      throw ArryError(9, &second, t2);
    CheckResultType(op, type, t1, first);
    const LineFn fn = FindBinaryLine(op, t1, t2, kArrays);
    if (!fn)
      throw ArryError(8, &first, t1);

    // The operand of higher rank (the second on equal ranks) gives the shape;
    // the other must match its trailing counts exactly.
    const bool firstLarger = first.Rank() > second.Rank();
    const Arry &larger = firstLarger ? first : second;
    const Arry &smaller = firstLarger ? second : first;
    uint32_t big[MaxRank], small[MaxRank];
    const int d = larger.GetCounts(big) - smaller.GetCounts(small);
    for (int i = 0; i < smaller.Rank(); ++i)
      if (small[i] != big[d + i])
        throw ArryError(10, &smaller, static_cast<int32_t>(small[i]));

    Arry out;
    BuildLike(out, type, larger);
    char *dst = out.Data();
    const uint32_t size = out.ElementSize();
    PairWalk walk;
    walk.Init(larger, smaller); // counts checked above
    walk.Run([&](const char *l, int64_t ls, const char *s, int64_t ss, uint32_t n) {
      if (firstLarger)
        fn(dst, l, ls, s, ss, n);
      else
        fn(dst, s, ss, l, ls, n);
      dst += static_cast<uint64_t>(n) * size;
    });
    result.Clear();
    result.Swap(out);
  } catch (...) {
    result.Clear();
    throw;
  }
  return result;
}
