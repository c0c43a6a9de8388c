#include "align/geometry/distortion_template.h"

#include "align/stars/star_list.h"
#include "base/array/arry.h"
#include "base/array/checked_access.h"
#include "image/geometry/poly_transform.h"

#include <vector>

namespace {

double At(const Arry &a, int32_t i, int32_t j) {
  const int32_t index[2] = {i, j};
  return LoadElementValue(a.ElementPtr(index, 1), a.Type());
}

// The stars of a pair list: peak 1000, the FWHM of a Gaussian of sigma 0.3536, sort key 1.
StarRec PairStar(double x, double y) {
  StarRec s;
  s.peak = 1000.0;
  s.fwhm = 0.832555;
  s.x = x;
  s.y = y;
  s.sortKey = 1.0;
  return s;
}

} // namespace

bool TemplateShapeQualifies(int type, int rank, uint32_t first, uint32_t second) {
  return (type == ArrFloat || type == ArrDouble) && rank == 2 && first == 2 && second >= 6 &&
         second <= 1000;
}

bool IsDistortionTemplate(const Arry &a) {
  // The rank first: the size of a second dimension exists only for two.
  return a.Data() && a.Rank() == 2 &&
         TemplateShapeQualifies(a.Type(), a.Rank(), a.DimSize(0), a.DimSize(1)) &&
         At(a, 0, 0) == PolyTransform::kDistortionMarker;
}

bool StarPairLists(const Arry &z, int32_t w2, int32_t h2, StarList &a, StarList &b) {
  if (!z.Data() || z.Rank() != 2 || z.DimSize(0) != 4)
    return false;
  const auto n = static_cast<int32_t>(z.DimSize(1));
  std::vector<StarRec> first, second;
  for (int32_t i = 0; i < n; ++i) {
    if (!(At(z, 2, i) > 0))
      continue;
    // The two lists count y in opposite directions, as the pairs were measured.
    second.push_back(PairStar(At(z, 2, i) - w2, h2 - At(z, 3, i)));
    first.push_back(PairStar(At(z, 0, i) - w2, At(z, 1, i) - h2));
  }
  a.header = StarList::Defaults;
  b.header = StarList::Defaults;
  const auto count = static_cast<int32_t>(first.size());
  a.SetStars(std::move(first), count, n);
  b.SetStars(std::move(second), count, n);
  return true;
}
