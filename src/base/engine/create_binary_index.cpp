// The two scalar-only codes of Arry::CreateScalarOp that are not element
// arithmetic: clamping to an index range (18) and rotating runs (19).

#include "base/engine/create_binary_elements.h"

namespace binops {
namespace {

// Negative elements become 0, elements above s become s. Integers compare with
// s in their own type (a char source with s as a signed char); floating
// elements are rounded half up first, compared with s as an unsigned value,
// and NaN gives 0.
template <class T>
void ClampLine(char *out, const char *pa, int64_t sa, const char *pb, int64_t, uint32_t n) {
  const int32_t s = Load<int32_t>(pb);
  if constexpr (IsIntElem<T>) {
    const T top = static_cast<T>(s);
    for (uint32_t i = 0; i < n; ++i, pa += sa, out += sizeof(int32_t)) {
      const T x = Load<T>(pa);
      Store<int32_t>(out, x < 0 ? 0 : x > top ? top : x);
    }
  } else {
    const double top = static_cast<uint32_t>(s);
    for (uint32_t i = 0; i < n; ++i, pa += sa, out += sizeof(int32_t)) {
      const double r = std::floor(static_cast<double>(Load<T>(pa)) + 0.5);
      Store<int32_t>(out, !(r >= 0) ? 0 : r > top ? s : TruncToInt32(r));
    }
  }
}

// result[i] = x[(i - s) mod n]: the last k elements, then the first n - k.
template <size_t N>
void RotateLine(char *out, const char *pa, int64_t sa, const char *pb, int64_t, uint32_t n) {
  const int32_t s = Load<int32_t>(pb);
  const uint32_t magnitude = s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s);
  uint32_t k = magnitude % n;
  if (s < 0 && k)
    k = n - k;
  const char *src = pa + static_cast<int64_t>(n - k) * sa;
  for (uint32_t i = 0; i < k; ++i, src += sa, out += N)
    std::memcpy(out, src, N);
  src = pa;
  for (uint32_t i = k; i < n; ++i, src += sa, out += N)
    std::memcpy(out, src, N);
}

} // namespace

LineFn FindClampLine(int type) {
  LineFn fn = nullptr;
  VisitElemType(type, [&](auto tag) {
    using T = typename decltype(tag)::Type;
    if constexpr (!IsCplxElem<T>)
      fn = &ClampLine<T>;
  });
  return fn;
}

LineFn FindRotateLine(int type) {
  LineFn fn = nullptr;
  VisitElemType(type, [&](auto tag) { fn = &RotateLine<sizeof(typename decltype(tag)::Type)>; });
  return fn;
}

} // namespace binops
