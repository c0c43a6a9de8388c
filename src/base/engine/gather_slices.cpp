// Gather of whole slices along one dimension.

#include "base/array/arry.h"
#include "base/array/arry_views.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"

#include <cstring>
#include <vector>

namespace {
// The index list as ints: chars widened with sign, floats and the real part
// of complex values truncated toward zero.
std::vector<int32_t> ReadIndexList(const Arry &index) {
  std::vector<int32_t> list(index.Length());
  int64_t step = 0;
  const char *p = index.FirstElementPtr(&step);
  VisitElemType(index.Type(), [&](auto tag) {
    using I = typename decltype(tag)::Type;
    for (int32_t &v : list) {
      I x;
      std::memcpy(&x, p, sizeof x);
      v = ConvertElement<int32_t>(x);
      p += step;
    }
  });
  return list;
}

// Copies slice s of the source into slice j of the result (both along dim).
void CopySlice(Arry &result, const Arry &source, int dim, int32_t j, int32_t s) {
  Arry to(result, result.Type(), Arry::CopyShare);
  Arry from(source, source.Type(), Arry::CopyShare);
  to.FixIndex(j, dim);
  from.FixIndex(s, dim);
  CopyViewBytes(to, from);
}
} // namespace

void Arry::GatherSlices(Arry &result, const Arry &source, const Arry &index, int dim,
                        int leaveOut) {
  if (source.rank < 2 || dim < 0 || dim >= source.rank)
    throw ArryError(5, &source, 2);
  if (index.rank != 1)
    throw ArryError(5, &index, 1);
  const std::vector<int32_t> list = ReadIndexList(index);
  const uint32_t n = source.DimSize(dim), m = static_cast<uint32_t>(list.size());

  uint32_t counts[MaxRank];
  source.GetCounts(counts);
  counts[dim] = leaveOut ? (n > m ? n - m : 0) : m;
  // Built aside: the result may be the source or the index array.
  Arry out;
  out.Create(source.Type(), source.rank, counts);
  if (!leaveOut) {
    for (uint32_t j = 0; j < m; ++j)
      CopySlice(out, source, dim, static_cast<int32_t>(j), list[j]);
  } else {
    // Source slices in ascending order, each listed one skipped in turn. A
    // list with repeats leaves slices unfilled: they read as zeros.
    std::memset(out.data, 0, BlockSize(out.data));
    uint32_t p = 0, j = 0;
    for (uint32_t s = 0; s < n && j < counts[dim]; ++s) {
      while (p < m && list[p] < static_cast<int32_t>(s))
        ++p; // out of order or out of range: nothing to skip there
      if (p < m && list[p] == static_cast<int32_t>(s)) {
        ++p;
        continue;
      }
      CopySlice(out, source, dim, static_cast<int32_t>(j++), static_cast<int32_t>(s));
    }
  }
  result.Swap(out);
}

void Arry::GatherAlongDim(Arry &array, const Arry &index, int dim, int leaveOut) {
  GatherSlices(array, array, index, dim, leaveOut);
}
