#pragma once
// Walks an image iterator past excluded areas: one rectangle, or the
// rectangles of a region list (4 x n: x, width, y, height per rectangle)
// given in the coordinates of the whole image.

#include "base/array/arr_iter.h"

#include <vector>

class AreaSkipIter {
public:
  explicit AreaSkipIter(Arr2DIter &walked) : iter(&walked) {}

  // rect {x, width, y, height}; null clears it.
  void SetRect(const int32_t *rect);
  // subField (x range, y range) or null: the iterator is restricted to it and
  // its left and top become the origin of the region test.
  void SetRegions(const Arry *regions, const ArryRange *subField);
  // Steps while the current pixel is excluded; false when the end of the
  // image was reached while skipping.
  bool SkipExcluded();

private:
  struct Rect {
    int32_t x, width, right, y, height, top;
    bool Holds(int32_t px, int32_t py) const {
      return px >= x && px < right && py >= y && py < top;
    }
  };
  bool Excluded() const;

  Arr2DIter *iter;
  Rect rect = {-1, 0, -1, -1, 0, -1};
  std::vector<Rect> regions;
  bool hasRegions = false;
  int32_t originX = 0;
  int32_t originY = 0;
};
