/*
 * Moves a 2-D iterator owned by the caller past pixels inside excluded rectangles. SetRect or
 * SetRegions defines the areas, then SkipExcluded tests the iterator's cursor and steps on until a
 * pixel lies outside them. Once a region list is accepted, the single rectangle is not consulted.
 */
#include "image/pixels/area_skip.h"

#include "image/pixels/image_iters.h"

#include <cmath>

void AreaSkipIter::SetRect(const int32_t *r) {
  if (!r) {
    // With x and right both −1 the range is empty, so Holds is false everywhere.
    rect = {-1, 0, -1, -1, 0, -1};
    return;
  }
  rect = {r[0], r[1], r[0] + r[1], r[2], r[3], r[2] + r[3]};
}

namespace {
int32_t ToInt(double v) {
  // The negated test also catches NaN, whose cast to an integer would be undefined.
  if (!(v > -2147483648.0 && v < 2147483647.0))
    return 0;
  return static_cast<int32_t>(v);
}
} // namespace

void AreaSkipIter::SetRegions(const Arry *list, const ArryRange *subField) {
  regions.clear();
  hasRegions = false;
  originX = originY = 0;
  if (subField) {
    iter->Restrict(subField);
    originX = subField[0].start;
    originY = subField[1].start;
  }
  if (!list || list->Rank() != 2 || !list->Data() || list->DimSize(0) < 4)
    return;
  // A valid list without rectangles still counts: nothing is excluded then.
  hasRegions = true;
  const int32_t n = static_cast<int32_t>(list->DimSize(1));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = ToInt(CheckedValue2D(*list, 0, i));
    const int32_t w = ToInt(CheckedValue2D(*list, 1, i));
    const int32_t y = ToInt(CheckedValue2D(*list, 2, i));
    const int32_t h = ToInt(CheckedValue2D(*list, 3, i));
    regions.push_back({x, w, x + w, y, h, y + h});
  }
}

bool AreaSkipIter::Excluded() const {
  const int32_t c = iter->cursor[0].index, r = iter->cursor[1].index;
  if (!hasRegions)
    return rect.Holds(c, r);
  for (const Rect &g : regions)
    if (g.Holds(c + originX, r + originY))
      return true;
  return false;
}

bool AreaSkipIter::SkipExcluded() {
  if (iter->end)
    return false;
  // The iterator stays where it is if its pixel is already allowed.
  while (Excluded())
    if (!iter->Next())
      return false;
  return true;
}
