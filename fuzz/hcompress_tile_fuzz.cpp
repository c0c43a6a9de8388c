// Decodes the input as an Hcompress tile (the first bytes choose the tile's pixels, smoothing and
// the 64-bit decoder) and compares with the tile check and CFITSIO's own decoder: ours takes a
// stream exactly when the check does and the library decodes it, and gives the library's values.
// The library is asked only about streams the check takes: it reads past the others.

#include "image/files/fits_hcompress.h"
#include "image/files/fits_tile_check.h"
#include "image/files/fits_tiles.h"

#include "image/files/support/hcompress_tiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4)
    return 0;
  const bool smooth = data[0] & 1, wide = data[0] & 2;
  // The tile's pixels; with bit 2 those of the stream's own header, so that seeds decode.
  const size_t count = size - 4;
  const uint8_t *s = data + 4;
  int64_t pixels = 1 + (data[1] << 8 | data[2]) % 8192;
  if ((data[0] & 4) && count >= kHcompressHeadBytes) {
    const auto word = [&](size_t at) {
      return int64_t{static_cast<int32_t>(uint32_t{s[at]} << 24 | uint32_t{s[at + 1]} << 16 |
                                          uint32_t{s[at + 2]} << 8 | s[at + 3])};
    };
    pixels = word(2) * word(6);
    if (pixels < 1 || pixels > 1 << 16)
      return 0;
  }
  // Exactly the stream and its padding, so that a read beyond them is seen.
  std::vector<uint8_t> stream(count + kRicePadding, 0);
  if (count)
    std::memcpy(stream.data(), s, count);
  std::vector<int32_t> ours(static_cast<size_t>(pixels) * (wide ? 2 : 1));
  const bool decoded = DecodeHcompressTile(stream.data(), count, pixels, smooth, wide, ours.data());
  ours.resize(static_cast<size_t>(pixels));
  const bool sound = HcompressTileIsSound(stream.data(), count, pixels);
  if (decoded && !sound)
    std::abort();
  if (!sound)
    return 0;
  std::vector<int32_t> theirs(static_cast<size_t>(pixels));
  const bool library = imagefiles_test::LibraryHdecompress(stream.data(), smooth, wide, theirs);
  if (decoded != library || (decoded && ours != theirs))
    std::abort();
  return 0;
}
