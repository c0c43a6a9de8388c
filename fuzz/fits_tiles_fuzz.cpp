// The reader's own decoding of tile-compressed FITS images (Rice tiles of whole rows, gzip and
// HCOMPRESS tiles of any shape) against the library's: the input, a FITS file, is opened as the reader opens it,
// and where the reader takes the first image's tiles and decodes every one of them, the library
// (the tiles checked first, as the reader checks them before the library reads any) must read
// the same values. Any crash, difference, or tile the reader takes and the library fails to read
// is a finding.

#include "fuzz_temp_file.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_tile_check.h"
#include "image/files/format_libraries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// Bounded work per input: the values of an HDU read twice over.
constexpr long long kMostValues = 1 << 20;

template <class V> void Compare(FitsReader &reader, long long n) {
  std::vector<V> ours(static_cast<size_t>(n)), theirs(static_cast<size_t>(n));
  if (reader.tiles.ReadValues(1, n, ours.data()) != TileRead::Done)
    return;
  // The library reads only what the check vouches for.
  if (!CompressedTilesAreSound(reader.file, reader.bytes))
    return;
  V undefined = std::numeric_limits<V>::quiet_NaN();
  int st = 0, anyNull = 0;
  Fits().readImg(reader.file, std::is_same_v<V, float> ? TFLOAT : TDOUBLE, 1, n, &undefined,
                 theirs.data(), &anyNull, &st);
  if (st != 0)
    std::abort();
  for (long long k = 0; k < n; ++k) {
    const V a = ours[static_cast<size_t>(k)], b = theirs[static_cast<size_t>(k)];
    if (std::memcmp(&a, &b, sizeof(V)) != 0 && !(a != a && b != b))
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = FuzzInputFile(data, size, ".fits");
  FitsReader reader;
  if (reader.Open(name.c_str()) < 1 || !reader.SelectFrame(0))
    return 0;
  const long long n = static_cast<long long>(reader.width) * reader.height * reader.layers;
  // The reader reads a tile-compressed image only when the file holds its data whole.
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  int st = 0;
  if (n > kMostValues || Fits().getHduAddrLL(reader.file, &headStart, &dataStart, &dataEnd, &st) ||
      static_cast<uint64_t>(dataEnd) > reader.fileSize ||
      !reader.tiles.Take(reader.file, reader.bytes))
    return 0;
  // The file's own scale, then another.
  Fits().setBscale(reader.file, size % 2 ? 1.0 : 0.5, size % 2 ? 0.0 : 10.0, &st);
  if (reader.bitpix == FLOAT_IMG)
    Compare<float>(reader, n);
  else
    Compare<double>(reader, n);
  // Tiles of whole columns are also read a strip of columns at a time: the first layer's columns
  // as the rows read gave them.
  if (reader.tiles.WholeColumns()) {
    const long long w = reader.width, h = reader.height;
    std::vector<double> rows(static_cast<size_t>(w * h)), columns(rows.size());
    if (reader.tiles.ReadValues(1, w * h, rows.data()) != TileRead::Done)
      return 0;
    const long long strip = 1 + static_cast<long long>(size % 5);
    for (long long c0 = 0; c0 < w; c0 += strip) {
      const long long c1 = std::min(w, c0 + strip);
      if (reader.tiles.ReadColumnValues(0, c0, c1, columns.data() + c0 * h) != TileRead::Done)
        std::abort();
    }
    for (long long k = 0; k < w * h; ++k) {
      const double a = rows[static_cast<size_t>(k)];
      const double b = columns[static_cast<size_t>(k % w * h + k / w)];
      if (std::memcmp(&a, &b, sizeof a) != 0 && !(a != a && b != b))
        std::abort();
    }
  }
  return 0;
}
