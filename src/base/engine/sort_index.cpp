// The permutation that sorts a 1-D array.

#include "base/array/arry.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// What an element is compared by: signed bytes, 32-bit ints, floats, doubles;
// a complex element by its real part.
template <class T> auto Key(const char *p) {
  T x;
  std::memcpy(&x, p, sizeof x);
  if constexpr (IsCplxElem<T>)
    return x.re;
  else
    return x;
}

template <class K> bool IsNan(K k) {
  if constexpr (std::is_integral_v<K>)
    return false;
  else
    return k != k;
}

// A full order, so that the sort needs no stability: values in the asked
// direction, NaN after every number in both directions, and equal values (and
// NaNs among themselves) by ascending position.
template <class T> void SortAddresses(const char **begin, const char **end, bool ascending) {
  std::sort(begin, end, [ascending](const char *pa, const char *pb) {
    const auto a = Key<T>(pa), b = Key<T>(pb);
    const bool na = IsNan(a), nb = IsNan(b);
    if (na || nb) {
      if (na != nb)
        return nb;
      return pa < pb;
    }
    if (a != b)
      return ascending ? a < b : a > b;
    return pa < pb;
  });
}

template <class R> void StorePosition(char *p, int32_t i) {
  R y;
  if constexpr (sizeof(R) == 1)
    y = LowByte(i);
  else if constexpr (IsCplxElem<R>)
    y = ArrCplx{static_cast<double>(i), 0};
  else
    y = static_cast<R>(i);
  std::memcpy(p, &y, sizeof y);
}

} // namespace

void Arry::SortIndex(const Arry &source, bool ascending) {
  source.Validate();
  if (source.rank != 1)
    throw ArryError(7, &source, source.rank);
  // A result over the source's block would overwrite the values being sorted.
  Arry copy;
  const Arry *src = &source;
  if (data && data == source.data) {
    copy.type = source.type;
    copy.CopyFrom(source, 0);
    src = &copy;
  }
  const uint32_t n = src->Length();
  Resize1D(n);

  int64_t step = 0;
  const char *first = src->FirstElementPtr(&step);
  // Results of 8 bytes or more keep the address table in the last 8n bytes
  // of their own block: position i is written only after entry i was read, and
  // never reaches an entry not yet read. (A kept block of odd size that would
  // misalign the table takes the separate one.)
  std::unique_ptr<const char *[]> own;
  const char **table;
  const uint64_t tableBytes = static_cast<uint64_t>(n) * sizeof(const char *);
  const uint64_t tableAt = BlockSize(data) - tableBytes;
  if (ElementSize() >= sizeof(const char *) && tableAt % alignof(const char *) == 0) {
    table = reinterpret_cast<const char **>(data + tableAt);
  } else {
    own.reset(new const char *[n]);
    table = own.get();
  }
  for (uint32_t i = 0; i < n; ++i)
    table[i] = first + i * step;
  VisitElemType(src->type, [&](auto tag) {
    using T = typename decltype(tag)::Type;
    SortAddresses<T>(table, table + n, ascending);
  });
  VisitElemType(type, [&](auto tag) {
    using R = typename decltype(tag)::Type;
    char *out = data;
    for (uint32_t i = 0; i < n; ++i, out += sizeof(R)) {
      const int32_t pos = static_cast<int32_t>((table[i] - first) / step);
      StorePosition<R>(out, pos);
    }
  });
}
