// Positions of the elements of a 1-D array that meet an element predicate.

#include "base/array/arry.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"

#include <cstring>

int Arry::FindIndices(int code, const Arry &source) {
  source.Validate();
  if (source.rank != 1)
    throw ArryError(7, &source, source.rank);
  // The mask is complete before the result changes, so the result may be the source.
  Arry mask;
  CreateMask(mask, ArrInt, source, code);
  const int32_t *m = reinterpret_cast<const int32_t *>(mask.data);
  const uint32_t n = mask.Length();
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i)
    count += m[i] != 0;
  if (count == 0) {
    Clear();
    return 0;
  }
  Resize1D(count);
  VisitElemType(type, [&](auto tag) {
    using R = typename decltype(tag)::Type;
    char *out = data;
    for (uint32_t i = 0; i < n; ++i) {
      if (!m[i])
        continue;
      R y;
      if constexpr (sizeof(R) == 1)
        y = LowByte(static_cast<int32_t>(i));
      else if constexpr (IsCplxElem<R>)
        y = ArrCplx{static_cast<double>(i), 0};
      else
        y = static_cast<R>(i);
      std::memcpy(out, &y, sizeof y);
      out += sizeof y;
    }
  });
  return static_cast<int>(count);
}
