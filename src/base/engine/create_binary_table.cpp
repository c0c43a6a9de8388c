// The table of line loops of the binary constructors: one loop per code, form
// and pair of element types, generated from the element operations.

#include "base/engine/create_binary_elements.h"

#include <array>
#include <utility>

namespace binops {
namespace {

// R comes from Do's return type, not from T: a comparison of doubles writes int32_t values, so out
// advances by 4 bytes while the operands advance by their own steps.
template <class Op, class T, class U, int F>
void RunLine(char *out, const char *pa, int64_t sa, const char *pb, int64_t sb, uint32_t n) {
  using R = decltype(Op::Do(T{}, T{}));
  if constexpr (F == kScalarFirst) {
    // The scalar is loaded once before the loop, and its step sa is not used in this form.
    const T a = Load<T>(pa);
    for (uint32_t i = 0; i < n; ++i, pb += sb, out += sizeof(R))
      Store(out, Op::Do(a, Load<T>(pb)));
  } else if constexpr (F == kScalarSecond) {
    const T b = Load<T>(pb);
    for (uint32_t i = 0; i < n; ++i, pa += sa, out += sizeof(R))
      Store(out, Op::Do(Load<T>(pa), b));
  } else {
    // The second operand is read as U and converted to T first, so Do works on a single type.
    for (uint32_t i = 0; i < n; ++i, pa += sa, pb += sb, out += sizeof(R))
      Store(out, Op::Do(Load<T>(pa), ConvertElement<T>(Load<U>(pb))));
  }
}

template <class Op, class T, class U, int F> constexpr LineFn One() {
  // The constexpr test keeps RunLine from being instantiated where Op does not support T, such as
  // a remainder of doubles; the table then holds null for that code.
  if constexpr (Op::template kFor<T, U, F == kArrays>)
    return &RunLine<Op, T, U, F>;
  else
    return nullptr;
}

template <class T, class U, int F, size_t... C>
constexpr std::array<LineFn, ArryBinOpCount> Row(std::index_sequence<C...>) {
  return {One<std::tuple_element_t<C, BinElementOps>, T, U, F>()...};
}

// The table is built at compile time, one per T, U and F. The index is not checked here, so
// FindBinaryLine must reject codes out of range first.
template <class T, class U, int F> LineFn FromRow(int code) {
  static constexpr auto row = Row<T, U, F>(std::make_index_sequence<ArryBinOpCount>{});
  return row[code];
}

} // namespace

LineFn FindBinaryLine(int code, int typeA, int typeB, LineForm form) {
  if (code < 0 || code >= ArryBinOpCount)
    return nullptr;
  LineFn fn = nullptr;
  VisitElemType(typeA, [&](auto ta) {
    VisitElemType(typeB, [&](auto tb) {
      using T = typename decltype(ta)::Type;
      using U = typename decltype(tb)::Type;
      // Scalar forms exist only for equal element types. A double first operand with an int32_t
      // second passes the ElemOrder test (1 < 3); the opposite pair matches neither branch and
      // leaves fn null.
      if constexpr (std::is_same_v<T, U>) {
        if (form == kScalarFirst)
          fn = FromRow<T, T, kScalarFirst>(code);
        else if (form == kScalarSecond)
          fn = FromRow<T, T, kScalarSecond>(code);
        else
          fn = FromRow<T, T, kArrays>(code);
      } else if constexpr (ElemOrder<U> < ElemOrder<T>) {
        if (form == kArrays)
          fn = FromRow<T, U, kArrays>(code);
      }
    });
  });
  return fn;
}

} // namespace binops
