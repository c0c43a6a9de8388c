// Each compressed tile of a FITS frame decoded once by a load, on the layouts writers make, with
// the kind of its float values (data of 0..1 or values) judged while it is read; frames read again
// only where what they hold refutes the kind they were read as, and then still as their files say.

#include "image/files/fits_reader.h"
#include "image/files/fits_tiles.h"

#include "fits_load_words.h"
#include "fits_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

// A load's words and the tiles it decoded.
std::vector<uint16_t> CountedLoad(const std::string &name, bool window, uint64_t &decodes,
                                  bool flat = false) {
  const uint64_t before = FitsTiles::tilesDecoded;
  std::vector<uint16_t> words = LoadWords(name, window, flat);
  decodes = FitsTiles::tilesDecoded - before;
  return words;
}

// The same load with every tile left to the library.
std::vector<uint16_t> LibraryWords(const std::string &name, bool window, bool flat = false) {
  FitsReader::decodeTiles = false;
  std::vector<uint16_t> out = LoadWords(name, window, flat);
  FitsReader::decodeTiles = true;
  return out;
}

// The median word: tells a frame read as 0..1 data (tens of thousands) from one read as its
// values (hundreds).
uint16_t MedianWord(std::vector<uint16_t> words) {
  std::nth_element(words.begin(), words.begin() + long(words.size() / 2), words.end());
  return words[words.size() / 2];
}

double Noise(long long k) { return double(k * 7919 % 61) / 61.0; }

} // namespace

TEST(FitsDecodeCount, EachTileDecodedOnceWhereTheFrameKeepsToOneKind) {
  // Float frames of one kind throughout, in the tiles writers make: each tile is decoded once by
  // an open, the values judged as they go by, and the frame reads as with the library's decoding.
  constexpr long kW = 600, kH = 400;
  const auto flat = [](long long k) { return 0.95 + 0.1 * Noise(k); };
  const auto light = [](long long k) { return 300.0 + 30 * Noise(k); };
  struct Case {
    const char *what;
    FitsSpec spec;
    double (*value)(long long);
    long long tiles;
    bool unit; // read as 0..1 data
  };
  const Case cases[] = {
      {"flat of 1, RICE_1 rows",
       {.bitpix = -32, .axes = {kW, kH}, .compression = RICE_1, .tile = {kW, 1}},
       +flat,
       kH,
       true},
      {"light, RICE_1 rows",
       {.bitpix = -32, .axes = {kW, kH}, .compression = RICE_1, .tile = {kW, 1}},
       +light,
       kH,
       false},
      {"flat of 1, GZIP_2 tiles of 16 rows",
       {.bitpix = -32, .axes = {kW, kH}, .compression = GZIP_2, .tile = {kW, 16}},
       +flat,
       kH / 16,
       true},
      {"flat of 1, GZIP_1 column tiles",
       {.bitpix = -32, .axes = {kW, kH}, .compression = GZIP_1, .tile = {1, kH}},
       +flat,
       kW,
       true},
      {"flat of 1, one HCOMPRESS_1 tile",
       {.bitpix = -32, .axes = {kW, kH}, .compression = HCOMPRESS_1, .tile = {kW, kH}},
       +flat,
       1,
       true},
      {"small flat of 1, RICE_1 rows (the first piece is the frame)",
       {.bitpix = -32, .axes = {64, 48}, .compression = RICE_1, .tile = {64, 1}},
       +flat,
       48,
       true},
      {"colour flat of 1, RICE_1 rows",
       {.bitpix = -32, .axes = {kW, 200, 3}, .compression = RICE_1, .tile = {kW, 1, 1}},
       +flat,
       200 * 3,
       true},
      {"colour light, GZIP_1 rows",
       {.bitpix = -32, .axes = {kW, 200, 3}, .compression = GZIP_1, .tile = {kW, 1, 1}},
       +light,
       200 * 3,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("decode_once.fits");
    WriteFitsFile(name, c.spec, c.value);
    for (const bool window : {false, true}) {
      uint64_t decodes = 0;
      const std::vector<uint16_t> words = CountedLoad(name, window, decodes);
      EXPECT_EQ(decodes, uint64_t(c.tiles)) << (window ? "picture" : "frame");
      EXPECT_TRUE(WordsNear(words, LibraryWords(name, window), 0));
      EXPECT_EQ(MedianWord(words) > 10000, c.unit);
    }
    // A flat normalised to 1 read as a master flat's frame: the same tiles, once.
    uint64_t decodes = 0;
    EXPECT_TRUE(
        WordsNear(CountedLoad(name, false, decodes, true), LibraryWords(name, false, true), 0));
    EXPECT_EQ(decodes, uint64_t(c.tiles));
  }
}

TEST(FitsDecodeCount, FramesOfTwoHalvesReadAsTheirWholeCountSays) {
  // Frames whose first rows look like data of 0..1 and whose later rows are values, and the other
  // way round: they are values by the rule. Read as 0..1 data from their first piece, the first
  // kind is refuted once the values seen rule it out and the frame is read again, a half and one
  // run of tiles more at most; read as values from their first piece, the kind holds and each
  // tile is decoded once.
  constexpr long kW = 600, kH = 400;
  const auto unitThenValues = [](long long k) {
    return k / kW < kH / 2 ? 0.5 + 0.2 * Noise(k) : 1000.0 + 30 * Noise(k);
  };
  const auto valuesThenUnit = [](long long k) {
    return k / kW >= kH / 2 ? 0.5 + 0.2 * Noise(k) : 1000.0 + 30 * Noise(k);
  };
  struct Case {
    const char *what;
    double (*value)(long long);
    double mostPerTile;
  };
  // A run of tiles decoded here: 64 K pixels.
  const double run = std::ceil(65536.0 / kW) / kH;
  const Case cases[] = {{"0..1 data first", +unitThenValues, 1.5 + run},
                        {"values first", +valuesThenUnit, 1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("two_halves.fits");
    WriteFitsFile(name, {.bitpix = -32, .axes = {kW, kH}, .compression = RICE_1, .tile = {kW, 1}},
                  c.value);
    const std::string plain = TempPath("two_halves_plain.fits");
    WriteFitsFile(plain, {.bitpix = -32, .axes = {kW, kH}}, c.value);
    for (const bool window : {false, true}) {
      uint64_t decodes = 0;
      const std::vector<uint16_t> words = CountedLoad(name, window, decodes);
      EXPECT_GE(decodes, uint64_t(kH));
      EXPECT_LE(double(decodes), c.mostPerTile * kH);
      EXPECT_TRUE(WordsNear(words, LibraryWords(name, window), 0));
      // As the plain file of the same values, within the quantisation's step.
      EXPECT_TRUE(WordsNear(words, LoadWords(plain, window), 2));
    }
  }
}
