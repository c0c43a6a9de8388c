#pragma once
// RICE_1 tiles of a tile-compressed FITS image decoded here, in one pass that is the check as
// well: the walk refuses a tile whose codes run past its bytes at the same point the tile check
// does, and nothing of the tile reaches CFITSIO, which would otherwise walk it again to decode it.
// Values come out as the library's reads give them (its scaling, dequantising and dither, its
// undefined values); what this does not cover (tiles narrower than the image, a column of
// undefined values per tile, tiles kept in another column) is left to the library.

#include "base/array/large_buffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <fitsio.h>

class FitsFileBytes;

// Zero bytes a Rice stream must be followed by in memory: the walk loads eight bytes at a time.
inline constexpr size_t kRicePadding = 16;

// Decodes a Rice stream of `count` bytes (followed by kRicePadding zero bytes) into `pixels`
// values of `bytePix` bytes (1, 2, any other value as 4) in blocks of `blockSize`, as the
// library's decoder does: bytes as 0..255, 2-byte values signed, 4-byte ones as int32. `out`
// may be null (only the walk). False when the codes need bits past the stream's end.
bool DecodeRiceTile(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize, int bytePix,
                    int32_t *out);

// The most bytes a Rice stream of `pixels` values of `bytePix` bytes in blocks of `blockSize` can
// take as the writers' coder makes it: the first value stored raw, then per block its code
// number and values of at most one bit more than raw (the coder codes a block raw when its
// codes would take more). A longer cell holds bytes no decoder reads. 0 for no block size.
uint64_t MaxRiceStreamBytes(int64_t pixels, int blockSize, int bytePix);

// What a read came to.
enum class RiceRead {
  Done,
  Damaged,   // a tile or its descriptor is unsound: a read error
  NotHandled // a tile this does not decode: the library must read the HDU
};

class FitsRiceTiles {
public:
  // Whether the current HDU of `file` is a RICE_1 image this decodes; it then reads the tiles
  // from `bytes` (the file the library has open).
  bool Take(fitsfile *file, FitsFileBytes &bytes);
  void Drop();
  bool Active() const { return file_ != nullptr; }

  // n values from element `first` (1-based, over the whole HDU) as the library's read of V
  // (float or double) gives them with the scale currently set and undefined values as NaN.
  template <class V> RiceRead ReadValues(LONGLONG first, LONGLONG n, V *out);
  // The same as samples T (uint16_t, int16_t, uint8_t) of an integer image, undefined values
  // as 0 and values out of T's range clipped as a plain file's read clips them; `clipped` tells
  // whether any was.
  template <class T> RiceRead ReadSamples(LONGLONG first, LONGLONG n, T *out, bool &clipped);

private:
  struct TileScale {
    double scale = 1, zero = 0;
  };
  // Decodes tile `tile` (0-based) into tile_ unless it is there already.
  RiceRead Load(int64_t tile);
  // The first element (0-based) and the pixels of the tile holding element e.
  int64_t TileOf(int64_t e, int64_t &start, int64_t &pixels) const;
  // False when the tile's scale cannot be read (a column of text).
  bool ScaleOf(int64_t tile, TileScale &s);
  template <class F> RiceRead ForEachTile(LONGLONG first, LONGLONG n, F f);

  fitsfile *file_ = nullptr;
  FitsFileBytes *bytes_ = nullptr;
  int64_t width_ = 0, height_ = 0, tileRows_ = 1, tilesPerLayer_ = 0, tiles_ = 0;
  int column_ = 0, blockSize_ = 0, bytePix_ = 0;
  int scaleColumn_ = 0, zeroColumn_ = 0; // 0: the keywords' (or none)
  double keyScale_ = 1, keyZero_ = 0;
  bool dither_ = false, zeroValues_ = false; // subtractive dither; its second method's zeros
  int64_t ditherStart_ = 0;                  // the random table's entry for the first tile
  bool checkNull_ = false;
  int32_t null_ = 0;
  bool floating_ = false;
  int64_t loaded_ = -1; // the tile in tile_
  LargeVector<int32_t> tile_;
  std::vector<uint8_t> stream_;
};
