#pragma once
// Tiles of a tile-compressed FITS image decoded here: RICE_1 tiles of whole rows, and GZIP_1,
// GZIP_2 and HCOMPRESS_1 tiles of any shape. The decoding is the check as well: a Rice walk
// refuses a tile whose codes run past its bytes at the same point the tile check does, a gzip
// stream is inflated into its tile's bytes and no further, an HCOMPRESS stream is refused where
// the library's decoder would read past it, and nothing of the tiles reaches CFITSIO, which would
// otherwise decode them again. Tiles are decoded a row of tiles at a time, as the reads reach
// them, into a few rows kept from read to read: a row is decoded once when its pixel rows are
// read once, and a load holds no copy of the whole layer. Tiles of whole columns are read a
// strip of columns at a time where the frame allows it (ReadColumnValues), each decoded into a
// buffer of its own; read by rows, their row of tiles is the layer. Values come out as the
// library's reads give them (its scaling, dequantising and dither, its undefined values); what
// this does not cover (Rice tiles narrower than the image, tiles of more than one layer, 64-bit
// integers, tiles kept in the old column of unquantised values) is left to the library.

#include "base/array/large_buffer.h"
#include "image/files/fits_hcompress.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <fitsio.h>

struct libdeflate_decompressor;

class FitsFileBytes;

// Zero bytes a Rice stream must be followed by in memory: the walk loads eight bytes at a time.
inline constexpr size_t kRicePadding = 16;
// The quantize level of tiles kept whole, unquantised (gzip only).
inline constexpr float kNoQuantize = 9999;
// Entries of the subtractive dither's table of random values.
inline constexpr int kDitherRandoms = 10000;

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
// The most pixels a Rice stream of `count` bytes can decode to: each block of `blockSize` pixels
// takes its code number's bits at least (a block of no differences takes nothing more).
uint64_t MostRicePixels(uint64_t count, int blockSize, int bytePix);

// Bytes a pixel of the current HDU's gzip tiles inflate to, as its writers make them: the image's
// integers, floats kept lossless, quantised floats as 32-bit integers. 0 for 64-bit integers,
// whose tiles the library takes for doubles. The library takes a tile's values by the size it
// inflates to, and reads a tile of another size as values of one type from a buffer of another.
int GzipTileValueBytes(const FITSfile &hdu);

// Inflates gzip streams of tiles, whole, its state kept from stream to stream.
class GzipTileInflater {
public:
  GzipTileInflater() = default;
  ~GzipTileInflater();
  GzipTileInflater(const GzipTileInflater &) = delete;
  GzipTileInflater &operator=(const GzipTileInflater &) = delete;

  // Whether the stream of `count` bytes inflates to exactly `size` bytes into `out` and ends with
  // its last byte (the library takes a cell's last bytes as the trailer), its checksums and
  // length right as the library's inflating checks them. The inflating stops where `out` is
  // full: a stream that would give more costs no more than its tile.
  bool Inflate(const uint8_t *bytes, size_t count, uint8_t *out, size_t size);

private:
  libdeflate_decompressor *d_ = nullptr;
};

// What a read came to.
enum class TileRead {
  Done,
  Damaged,   // a tile or its descriptor is unsound: a read error
  NotHandled // a tile this does not decode: the library must read the HDU
};

class FitsTiles {
public:
  // Whether the current HDU of `file` is an image whose tiles this decodes; it then reads the
  // tiles from `bytes` (the file the library has open), every cell bounded by its tile first.
  bool Take(fitsfile *file, FitsFileBytes &bytes);
  void Drop();
  bool Active() const { return file_ != nullptr; }
  // Tiles decoded into values so far, by every FitsTiles (tests and benchmarks count them).
  static inline uint64_t tilesDecoded = 0;
  // Frees the decoded rows of tiles; a later read decodes what it needs again.
  void Forget();

  // Whether every tile of `count` layers from `layer` (counted over the HDU, 0-based) decodes:
  // each stream put through every check of its decoding, keeping nothing, as the reads decode
  // the tiles again (a gzip stream inflated into a tile's room, a Rice or HCOMPRESS stream walked
  // without building its values). A layer of one tile is decoded and kept for the read instead.
  TileRead CheckLayers(int64_t layer, int64_t count);
  // Walks the HCOMPRESS streams of `count` layers from `layer` through every check of their
  // decoding, keeping nothing: what a description of the frame checks of tiles that a load
  // decodes here.
  TileRead CheckStreams(int64_t layer, int64_t count);
  // Whether each tile of `count` layers from `layer` can decode to its size, in the rows of tiles
  // whose values (8 bytes a pixel at most) take more than `upFront` bytes: a row's room is
  // allocated before its tiles are decoded, and a constant tile takes far fewer bytes than any
  // multiple of them. A gzip stream inflates to about 1100 times its bytes at most, a Rice stream
  // to a block for each code number, and an HCOMPRESS stream (26 bytes make a constant tile of
  // any size) is walked through every check of its decoding. NotHandled for a tile the library
  // decodes.
  TileRead CheckRoom(int64_t layer, int64_t count, uint64_t upFront);
  // n values from element `first` (1-based, over the whole HDU) as the library's read of V
  // (float or double) gives them with the scale currently set and undefined values as NaN.
  template <class V> TileRead ReadValues(LONGLONG first, LONGLONG n, V *out);
  // The same as samples T (uint16_t, int16_t, uint8_t) of an integer image, as the library's
  // read with a null value of 0 gives them: undefined values as stored (scaled), values out of
  // T's range clipped as a plain file's read clips them; `clipped` tells whether any was.
  template <class T> TileRead ReadSamples(LONGLONG first, LONGLONG n, T *out, bool &clipped);

  // Whether a layer is one tile: its first read decodes it whole, and an HCOMPRESS tile gives
  // back the room its decoding worked in, so it is best decoded before the picture is made.
  bool LayerIsOneTile() const;
  // Whether every tile holds whole columns of a layer and a layer has several such tiles: a band
  // of rows needs every tile of the layer, and reads of columns need no row of tiles kept.
  bool WholeColumns() const;
  // Columns [c0, c1) of layer `layer` whole, column after column (each `height` values in stored
  // row order), as ReadValues and ReadSamples give them. Every tile they lie in is decoded, and
  // nothing of it kept.
  template <class V> TileRead ReadColumnValues(int64_t layer, int64_t c0, int64_t c1, V *out);
  template <class T>
  TileRead ReadColumnSamples(int64_t layer, int64_t c0, int64_t c1, T *out, bool &clipped);

private:
  // What a tile decodes to, as its values are kept in the copy.
  enum class Kind : uint8_t { Byte, Short, Int, Float, Double };
  struct TileScale {
    double scale = 1, zero = 0;
    int32_t null = 0;
  };
  // A part of one tile in the rows read: `rows` of `columns` values, the tile's rows `stride`
  // values apart in its row of tiles (in the output as far apart as the walk says).
  struct Span {
    int64_t tile = 0;
    const uint8_t *values = nullptr;
    int64_t stride = 0, rows = 0, columns = 0;
    int64_t to = 0;     // the output's index of the first value (or the block's)
    int64_t offset = 0; // the tile's pixel the span starts at
    bool raw = false;   // kept whole, unquantised, in the gzip column
  };
  // A row of tiles of one layer, decoded as far as its tiles were reached.
  struct TileRow {
    int64_t layer = -1, down = -1;
    uint64_t used = 0;
    int64_t read = 0; // pixels read from it: all of them read, it is the first to give way
    LargeVector<uint8_t> values;
    std::vector<uint8_t> state; // per tile across: 0 not decoded, 1 decoded, 2 decoded raw
    // Per tile across, what its table row holds of its scale and null value, read once.
    struct Stored {
      double scale = 0, zero = 0, null = 0;
      bool known = false;
    };
    std::vector<Stored> stored;
  };

  bool TakeGeometry(const FITSfile &hdu);
  // The row of tiles `down` of `layer`, kept or a slot made for it.
  TileRead RowOf(int64_t layer, int64_t down, TileRow *&out);
  int64_t RowPixels(int64_t down) const;
  // Decodes tile `tile` (0-based over the HDU) into its place in `row` unless it is there.
  TileRead Load(TileRow &row, int64_t tile);
  // The n bytes of the cell at `at`, valid until the next call; null when they cannot be read
  // whole. Cells lie one after the other in the heap: a run of small ones is read from the file
  // at once into ahead_, a large one alone into stream_ (followed by kRicePadding zero bytes).
  const uint8_t *CellBytes(LONGLONG at, size_t n);
  // The cell of n bytes at `at` into stream_, followed by kRicePadding zero bytes.
  bool ReadPaddedStream(LONGLONG at, size_t n);
  TileRead LoadRice(uint8_t *to, int64_t pixels, LONGLONG at, LONGLONG length);
  // Where a tile keeps its stream: the cell's place in the file and length, the tile's pixels,
  // and whether it is kept whole, unquantised, in the gzip column.
  struct TileCell {
    LONGLONG at = 0, length = 0;
    int64_t pixels = 0;
    bool raw = false;
  };
  // The cell of tile `tile` (0-based over the HDU) in the row of tiles `down`.
  TileRead CellOf(int64_t down, int64_t tile, TileCell &cell);
  // Whether an HCOMPRESS tile in 64-bit arithmetic is decoded in its row of tiles, which then
  // has room for it: the tile is the row.
  bool WideHcompressInRow() const;
  TileRead LoadHcompress(uint8_t *to, int64_t pixels, LONGLONG at, LONGLONG length);
  TileRead LoadGzip(uint8_t *to, int64_t pixels, LONGLONG at, LONGLONG length, bool raw);
  // Where the tile `across` in the row of tiles `down` starts in its row's values, and its size.
  void TilePlace(int64_t down, int64_t across, int64_t &start, int64_t &columns,
                 int64_t &rows) const;
  // False when the tile's scale or null value cannot be read (a column of text).
  bool ScaleOf(TileRow::Stored &kept, int64_t tile, TileScale &s);
  // Decodes tile `tile` of the row of tiles `down` into `to`, its values one after the other;
  // with `to` null, only puts its stream through every check of its decoding.
  TileRead DecodeTile(int64_t down, int64_t tile, uint8_t *to, bool &raw);
  // The same tile's HCOMPRESS stream put through every check of its decoding, keeping nothing;
  // tiles of other codecs, and those kept whole, pass.
  TileRead CheckTile(int64_t down, int64_t tile);
  // Whether the same tile can decode to its size by its codec (CheckRoom).
  TileRead CheckTileRoom(int64_t down, int64_t tile);
  // A span's values as ReadValues (V) and ReadSamples (T) give them, to dest + span.to, the
  // span's rows `pitch` apart.
  template <class V> void PutValues(const Span &p, const TileScale &s, V *dest, int64_t pitch);
  template <class T>
  void PutSamples(const Span &p, const TileScale &s, T *dest, int64_t pitch, bool &clipped);
  // Calls f(span, scale, dest, pitch) for the tiles of columns [c0, c1) of `layer`, each decoded
  // whole into a buffer of its own, writing `out` column after column.
  template <class T, class F>
  TileRead ForEachColumnTile(int64_t layer, int64_t c0, int64_t c1, T *out, F f);
  // Calls f(span, scale, dest, pitch) for the spans of n values from `first`: the span's values
  // go to dest + span.to, its rows `pitch` apart. dest is `out` (the values' place in it) or a
  // block of a few narrow tiles, copied to `out` after them.
  template <class T, class F> TileRead ForEachSpan(LONGLONG first, LONGLONG n, T *out, F f);

  fitsfile *file_ = nullptr;
  FitsFileBytes *bytes_ = nullptr;
  int compression_ = 0;
  Kind kind_ = Kind::Int;
  size_t valueBytes_ = 4;
  int64_t width_ = 0, height_ = 0, tileColumns_ = 1, tileRows_ = 1;
  int64_t tilesAcross_ = 1, tilesDown_ = 1, tilesPerLayer_ = 0, layers_ = 0, tiles_ = 0;
  int column_ = 0, gzipColumn_ = 0, blockSize_ = 0, bytePix_ = 0;
  bool smooth_ = false, wide_ = false; // HCOMPRESS: smoothed; decoded in 64-bit arithmetic
  int scaleColumn_ = 0, zeroColumn_ = 0, nullColumn_ = 0; // 0: the keywords' (or none)
  double keyScale_ = 1, keyZero_ = 0;
  bool quantised_ = true;                    // lossless floats are not
  bool dither_ = false, zeroValues_ = false; // subtractive dither; its second method's zeros
  int64_t ditherStart_ = 0;                  // the random table's entry for the first tile
  bool checkNull_ = false;
  int32_t null_ = 0;
  bool floating_ = false;
  uint64_t uses_ = 0;
  std::vector<TileRow> rows_;
  std::vector<uint8_t> stream_, shuffled_, block_, tile_;
  // Bytes of the heap from aheadAt_ read at once (CellBytes); the heap ends at heapEnd_.
  std::vector<uint8_t> ahead_;
  uint64_t aheadAt_ = 0, heapEnd_ = 0;
  LargeVector<int64_t> wideTile_; // an HCOMPRESS tile decoded apart from its row
  GzipTileInflater inflater_;
  HcompressDecoder hcompress_;
};
