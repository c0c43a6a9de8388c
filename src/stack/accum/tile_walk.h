#pragma once
// The walk of the adding loops over a window of the working image. Working pixels are stored row
// by row, frames column by column: walking either in its own order makes every access to the
// other a new cache line and a new page. The window is therefore cut into strips of 64 rows,
// each strip into tiles 64 columns wide, and every tile walked row by row: the working rows
// stream, and the tile's frame columns stay in the cache and the TLB. (Sampled frames are read
// from a row-major copy instead, and their walk takes whole rows as one tile.) Strips write
// disjoint working rows, so they may run in parallel; every pixel is visited once, so the result
// does not depend on the order. Strips are handed out as threads come free (the adding loops
// share the cores with the threads that read frames ahead).

#include "stack/accum/parallel_rows.h"

#include <algorithm>
#include <cstdint>

inline constexpr int32_t kTileRows = 64;
inline constexpr int32_t kTileCols = 64;

// Calls block(j0, j1, i0, i1) for every tile: rows j0 <= j < j1 of the window, columns
// i0 <= i < i1. For loops that take several rows of a tile at once.
template <class Block> void WalkTileBlocks(int32_t cols, int32_t rows, Block &&block) {
  const int32_t strips = (rows + kTileRows - 1) / kTileRows;
  ORV_PARALLEL_BLOCKS
  for (int32_t s = 0; s < strips; ++s) {
    const int32_t j0 = s * kTileRows, j1 = std::min(rows, j0 + kTileRows);
    for (int32_t i0 = 0; i0 < cols; i0 += kTileCols)
      block(j0, j1, i0, std::min(cols, i0 + kTileCols));
  }
}

// Calls row(j, i0, i1) for the row j of the window and its columns i0 <= i < i1, tile by tile.
template <class Row> void WalkTiles(int32_t cols, int32_t rows, Row &&row) {
  WalkTileBlocks(cols, rows, [&](int32_t j0, int32_t j1, int32_t i0, int32_t i1) {
    for (int32_t j = j0; j < j1; ++j)
      row(j, i0, i1);
  });
}

inline int32_t TileStrips(int32_t rows) { return (rows + kTileRows - 1) / kTileRows; }

// The sum of what row() returns over the strip s (rows s * kTileRows ...), tile by tile.
template <class Row>
int64_t StripSum(int32_t s, int32_t cols, int32_t rows, Row &row, int32_t tileCols) {
  const int32_t j0 = s * kTileRows, j1 = std::min(rows, j0 + kTileRows);
  int64_t total = 0;
  for (int32_t i0 = 0; i0 < cols; i0 += tileCols) {
    const int32_t i1 = std::min(cols, i0 + tileCols);
    for (int32_t j = j0; j < j1; ++j)
      total += row(j, i0, i1);
  }
  return total;
}

// The same with a sum of what row() returns (counts, exact in any order). tileCols = cols walks
// whole rows (when both sides are stored row by row).
template <class Row>
int64_t WalkTilesSum(int32_t cols, int32_t rows, Row &&row, int32_t tileCols = kTileCols) {
  const int32_t strips = TileStrips(rows);
  int64_t total = 0;
  ORV_PARALLEL_BLOCKS_SUM(total)
  for (int32_t s = 0; s < strips; ++s)
    total += StripSum(s, cols, rows, row, tileCols);
  return total;
}

// The same after first(i) for 0 <= i < n (terms the rows read), both in one parallel region:
// the threads go from the terms to the strips without leaving it.
template <class First, class Row>
int64_t WalkTilesSumAfter(int32_t n, First &&first, int32_t cols, int32_t rows, Row &&row,
                          int32_t tileCols = kTileCols) {
  const int32_t strips = TileStrips(rows);
  int64_t total = 0;
  ORV_PARALLEL_REGION {
    ORV_SHARE_ROWS
    for (int32_t i = 0; i < n; ++i)
      first(i);
    ORV_SHARE_BLOCKS_SUM(total)
    for (int32_t s = 0; s < strips; ++s)
      total += StripSum(s, cols, rows, row, tileCols);
  }
  return total;
}
