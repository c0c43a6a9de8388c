// Compressed FITS frames whose tiles are decoded here until one only the library decodes: the
// library takes the frame over wherever that tile lies, also where the kind of values the frame
// is read as is refuted before or after that tile and the frame read again.

#include "fits_load_words.h"
#include "fits_test_util.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

// A camera's frame: several strips of whole columns wide.
constexpr long kW = 3000, kH = 2000;

// A noise of 0..60 that the library's estimate of the noise finds (it finds none in a pattern
// that repeats down a column).
double Noise(long long k) {
  uint64_t h = static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  return double(h % 61);
}

// A 64-bit float frame in tiles of one column, as fpack makes them: a column of one value (a dead
// column) is kept unquantised, as doubles the reader's decoding leaves to the library; the others
// are quantised and decoded here, a strip of columns at a time.
struct Case {
  const char *what;
  long deadColumn;
  long unitColumns; // columns from the left of data of 0..1 (the rest are values)
};

void ExpectReadsAsThePlainFile(const Case &c) {
  SCOPED_TRACE(c.what);
  const std::string plain = TempPath("hand_over.fits"), packed = TempPath("hand_over.fits.fz");
  const auto value = [&](long long k) {
    const long x = long(k % kW);
    return x == c.deadColumn     ? 0.0
           : x < c.unitColumns ? 0.5 + Noise(k) / 300.0
                               : 2000.0 + Noise(k);
  };
  WriteFitsFile(plain, {.bitpix = -64, .axes = {kW, kH}}, value);
  WriteFitsFile(packed,
                {.bitpix = -64, .axes = {kW, kH}, .compression = GZIP_1, .tile = {1, kH}}, value);
  for (const bool window : {false, true}) {
    const std::vector<uint16_t> words = LoadWords(packed, window);
    // Within the quantisation's step (a sixteenth of the noise's spread at most).
    EXPECT_TRUE(WordsNear(words, LoadWords(plain, window), 6)) << (window ? "picture" : "frame");
  }
}

} // namespace

TEST(FitsHandOver, ATileOnlyTheLibraryDecodesPastTheFirstStripOfColumns) {
  // A light whose dead column lies in a later strip than the first: the strips before it were
  // decoded here, the library reads the frame from there on.
  ExpectReadsAsThePlainFile({"dead column in a later strip", 2500, 0});
}

TEST(FitsHandOver, AKindRefutedBeforeOrAfterTheLibraryTakesOver) {
  // Frames whose left columns look like data of 0..1 and whose right ones are values (values by
  // the rule), with a dead column: the kind read as from the first strip is refuted and the frame
  // read again, and the dead column's tile hands the frame to the library, one before the other
  // or after it. The frame reads as the plain file.
  ExpectReadsAsThePlainFile({"the kind refuted, then the library's tile", 2500, 1500});
  ExpectReadsAsThePlainFile({"the library's tile, then the kind refuted", 200, 1500});
}
