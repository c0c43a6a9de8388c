#pragma once
// HCOMPRESS_1 tiles decoded here, value for value as CFITSIO's decoder gives them, and checked in
// the same pass: the library's decoder reads its bits with no bound, so a stream that would make
// it read past its bytes, or whose header gives another size than its tile's, is refused. The
// check alone (HcompressTileIsSound, HcompressDecoder::Check) is the same walk without building
// the values: a stream one refuses the other refuses.

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes an Hcompress stream of `count` bytes (followed by kRicePadding zero bytes, fits_tiles.h)
// into the `pixels` of its tile as the library's decoder does: `wide` as its decoder of 64-bit
// values (ZBITPIX 32, -32, -64), the results taken to 32 bits as it takes them; otherwise in 32-bit
// arithmetic (ZBITPIX 8 and 16); `smooth` the tile's smoothing flag. Values in the order of the
// library's output. The decoding works in `out`: it takes `pixels` values of 8 bytes when `wide`
// (aligned to 8), of 4 otherwise. False where the library's decoder fails, would read past the
// stream, or the stream's sizes do not make `pixels`.
bool DecodeHcompressTile(const uint8_t *bytes, size_t count, int64_t pixels, bool smooth, bool wide,
                         int32_t *out);

// The same, its scratch kept from tile to tile.
class HcompressDecoder {
public:
  bool Decode(const uint8_t *bytes, size_t count, int64_t pixels, bool smooth, bool wide,
              int32_t *out);
  // Whether Decode takes the stream, found by the same walk, building no values.
  bool Check(const uint8_t *bytes, size_t count, int64_t pixels);
  // Bytes of scratch held.
  size_t Held() const;

  // What a walk of a stream makes: the tile's values, or only the verdict.
  enum class Pass { Decode, Check };
  // A non-zero value of a quadtree level: four bits for the 2 x 2 cells below it.
  struct Cell {
    uint32_t row, column;
    uint8_t value;
  };

private:
  bool Read(Pass pass, const uint8_t *bytes, size_t count, int64_t pixels, bool smooth, bool wide,
            int32_t *out);

  std::vector<uint8_t> nybbles_;
  std::vector<Cell> level_, next_;
  // Two rows of the inverse transform, and which rows its reordering has moved.
  std::vector<int32_t> narrowPair_;
  std::vector<int64_t> widePair_;
  std::vector<uint8_t> moved_;
};
