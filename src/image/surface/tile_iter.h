#pragma once
// A grid of overlapping tiles over an image, one record per axis: the requested tile size is
// adjusted to the image length so that equal steps cover it, the last tile ends at the edge, and
// tent weights blend the tiles where they overlap.

#include <cstdint>

struct TileAxis {
  int32_t length = 0; // image length
  int32_t size = 1;   // tile size T
  int32_t step = 1;
  int32_t overlap = 0;
  int32_t count = 0; // tiles along the axis
  int32_t index = 0; // current tile
  int32_t start = 0; // current tile's first pixel

  // Adjusts a requested tile size, stride and margin to the length n: the stride grows until
  // equal steps end at the edge, the size keeps its overlap (size - stride) and the margin its
  // share of the size. The margin is held in overlap.
  void Fit(int32_t tileSize, int32_t stride, int32_t margin, int32_t n);
  // Fit with the stacking proportions: overlap 3/8 and margin 1/8 of the tile size b.
  void Adjust(int32_t b, int32_t n) { Fit(b, b - 3 * (b / 8), b / 8, n); }
  int32_t Centre() const { return size / 2; }
  int32_t HalfWidth() const { return size - overlap - size / 2; }
  bool IsFirst() const { return index == 0; }
  bool IsLast() const { return index == count - 1; }
  void Rewind() { Seek(0); }
  void Seek(int32_t i);
};

class TileIter {
public:
  TileAxis x, y;

  void Init(int32_t tileSize, int32_t width, int32_t height) {
    x.Adjust(tileSize, width);
    y.Adjust(tileSize, height);
    x.Rewind();
    y.Rewind();
  }
  int64_t Count() const { return int64_t{x.count} * y.count; } // 64 bits: no wrap
  // The next tile, x fastest; false after the last.
  bool Next();
  // Tent weight of a tile-local position; the outer halves of border tiles do not fade.
  int64_t Weight(int32_t lx, int32_t ly) const;
};
