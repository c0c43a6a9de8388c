// Each compressed tile of a FITS frame decoded once by a load, on the layouts that fpack and
// astropy write, whatever the float rule makes of the frame: read as a picture, as a frame of a
// list and as a master flat's frame, each word as with the library's own decoding.

#include "image/files/fits_reader.h"
#include "image/files/fits_tiles.h"

#include "fits_load_words.h"
#include "fits_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

constexpr const char *kPython = "/usr/bin/python3";

// The plain frames (float32), each of its kind, written by astropy into the folder given: a
// picture of 0..1 data, a flat normalised to 1, a light in ADU, a frame whose first rows look like
// data of 0..1 and whose later rows are values, a small frame that one piece of any read holds
// whole, and three-layer frames of 0..1 data and of values.
const char *const kPlainFrames = R"(
import sys, numpy as np
from astropy.io import fits
out = sys.argv[1]
rng = np.random.default_rng(7)
h, w = 400, 600
y, x = np.mgrid[0:h, 0:w]
vignette = 1 - 0.3 * (((x - w / 2) / w) ** 2 + ((y - h / 2) / h) ** 2)
noise = rng.standard_normal((h, w))
frames = {
  'unit': 0.2 + 0.05 * vignette + 0.01 * noise,
  'flat': vignette / vignette.mean() + 0.01 * noise,
  'light': 1000 + 15 * noise,
  'halves': np.where(y < h // 2, 0.5 + 0.01 * noise, 1000 + 15 * noise),
  'small': (0.3 + 0.01 * noise)[:48, :64],
  'unit3': np.stack([0.2 + 0.01 * noise, 0.3 + 0.01 * noise, 0.25 + 0.01 * noise]),
  'light3': np.stack([1000 + 15 * noise, 900 + 15 * noise, 800 + 15 * noise]),
}
for name, data in frames.items():
  fits.PrimaryHDU(data.astype(np.float32)).writeto(f'{out}/{name}.fits', overwrite=True)
  for kind, tile in (('RICE_1', None), ('HCOMPRESS_1', None), ('GZIP_1', None),
                     ('GZIP_2', (100, 100)), ('HCOMPRESS_1', (100, 100)), ('RICE_1', (100, 100))):
    if data.ndim == 3 and kind == 'HCOMPRESS_1':
      continue  # HCOMPRESS takes two axes only
    shape = None if tile is None else ((1,) + tile if data.ndim == 3 else tile)
    hdu = fits.CompImageHDU(data.astype(np.float32), compression_type=kind, tile_shape=shape)
    hdu.writeto(f'{out}/{name}_astropy_{kind}_{"tiles" if tile else "rows"}.fits', overwrite=True)
)";

bool HavePythonAndAstropy() {
  return std::system((std::string(kPython) + " -c 'import numpy, astropy.io.fits' >/dev/null 2>&1")
                         .c_str()) == 0;
}

// The tiles of a compressed file's image: what one decoding of each gives.
int64_t TilesOf(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, type = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  long axes = 0;
  fits_read_key(f, TLONG, "ZNAXIS", &axes, nullptr, &st);
  int64_t tiles = 1;
  for (long k = 1; k <= axes && !st; ++k) {
    long n = 0, tile = 0;
    const std::string a = "ZNAXIS" + std::to_string(k), t = "ZTILE" + std::to_string(k);
    fits_read_key(f, TLONG, a.c_str(), &n, nullptr, &st);
    int tst = 0;
    if (fits_read_key(f, TLONG, t.c_str(), &tile, nullptr, &tst))
      tile = k == 1 ? n : 1; // rows, the standard's default
    tiles *= (n + tile - 1) / std::max(tile, 1L);
  }
  int ignored = 0;
  fits_close_file(f, &ignored);
  return st ? -1 : tiles;
}

// A load's words and the tiles this decoded for it.
std::vector<uint16_t> CountedLoad(const std::string &name, bool window, bool flat,
                                  uint64_t &decodes) {
  const uint64_t before = FitsTiles::tilesDecoded;
  std::vector<uint16_t> words = LoadWords(name, window, flat);
  decodes = FitsTiles::tilesDecoded - before;
  return words;
}

std::vector<uint16_t> LibraryWords(const std::string &name, bool window, bool flat) {
  FitsReader::decodeTiles = false;
  std::vector<uint16_t> out = LoadWords(name, window, flat);
  FitsReader::decodeTiles = true;
  return out;
}

// The median of the words of colour (alpha left out).
uint16_t MedianWord(const std::vector<uint16_t> &words) {
  std::vector<uint16_t> colour;
  for (size_t k = 0; k < words.size(); ++k)
    if (k % 4 != 3)
      colour.push_back(words[k]);
  std::nth_element(colour.begin(), colour.begin() + long(colour.size() / 2), colour.end());
  return colour[colour.size() / 2];
}

} // namespace

TEST(FitsDecodeCount, EachTileDecodedOnceOnEveryLayoutOfRealWriters) {
  if (!HavePythonAndAstropy())
    GTEST_SKIP() << kPython << " with numpy and astropy is missing";
  const std::string dir = TempPath("decode_count");
  std::filesystem::create_directories(dir);
  { std::ofstream(dir + "/frames.py") << kPlainFrames; }
  ASSERT_EQ(RunQuiet(std::string(kPython) + " '" + dir + "/frames.py' '" + dir + "'"), 0);
  struct Frame {
    const char *name;
    bool unit; // read as data of 0..1 (as a picture and as a frame of a list)
  };
  const Frame frames[] = {{"unit", true},  {"flat", true},  {"light", false}, {"halves", false},
                          {"small", true}, {"unit3", true}, {"light3", false}};
  // PLIO tiles are the library's to decode.
  const struct Layout {
    const char *suffix;
    bool own;
  } layouts[] = {{"astropy_RICE_1_rows", true},
                 {"astropy_HCOMPRESS_1_rows", true},
                 {"astropy_GZIP_1_rows", true},
                 {"astropy_GZIP_2_tiles", true},
                 {"astropy_HCOMPRESS_1_tiles", true},
                 {"astropy_RICE_1_tiles", true},
                 {"fpack_r", true},
                 {"fpack_h", true},
                 {"fpack_g", true},
                 {"fpack_p", false}};
  const bool fpack = HaveTool("fpack");
  int checked = 0;
  for (const Frame &frame : frames) {
    const std::string plain = dir + "/" + frame.name + ".fits";
    for (const char *o : {"r", "h", "g", "p"})
      if (fpack)
        RunQuiet(std::string("fpack -") + o + " -O '" + dir + "/" + frame.name + "_fpack_" + o +
                 ".fits' '" + plain + "'");
    for (const Layout &layout : layouts) {
      const std::string name = dir + "/" + frame.name + "_" + layout.suffix + ".fits";
      // Combinations a writer refuses (HCOMPRESS of three layers, PLIO of negative values).
      if (!std::filesystem::exists(name))
        continue;
      SCOPED_TRACE(name);
      const int64_t tiles = TilesOf(name);
      ASSERT_GT(tiles, 0);
      for (const bool window : {false, true})
        for (const bool flat : {false, true}) {
          SCOPED_TRACE(std::string(window ? "picture" : "frame") + (flat ? ", master flat" : ""));
          uint64_t decodes = 0;
          const std::vector<uint16_t> words = CountedLoad(name, window, flat, decodes);
          EXPECT_EQ(decodes, layout.own ? uint64_t(tiles) : 0u);
          EXPECT_TRUE(WordsNear(words, LibraryWords(name, window, flat), 0));
          // The kind the rule gives: a flat's bulk at a quarter of white, 0..1 data near 1 as
          // white, values as they are.
          const uint16_t median = MedianWord(words);
          if (flat && std::string(frame.name) != "halves") // no bulk there
            EXPECT_NEAR(median, 65534 / 4, 65534 / 40);
          else if (flat)
            ;
          else if (frame.unit && std::string(frame.name) == "flat")
            EXPECT_NEAR(median, 65534 / 4, 65534 / 40) << "normalised: read as a flat";
          else
            EXPECT_EQ(median > 5000, frame.unit);
          ++checked;
        }
    }
  }
  // Every frame in astropy's layouts at least.
  EXPECT_GE(checked, 4 * (5 * 6 + 2 * 4));
}

TEST(FitsDecodeCount, LargeFramesDecodedOnceWhereTheirFirstPieceTellsTheirKind) {
  // Frames whose values do not fit in a run are read at a factor guessed from their first piece,
  // every value counted as it is decoded: a guess the count bears out costs nothing more than the
  // first piece's tiles, and one the values rule out part-way stops there and reads the frame
  // again (a frame of two halves that disagree: one and a half decodes a tile).
  if (!HavePythonAndAstropy())
    GTEST_SKIP() << kPython << " with numpy and astropy is missing";
  const std::string dir = TempPath("decode_count_large");
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir + "/frames.py") << R"(
import sys, numpy as np
from astropy.io import fits
out = sys.argv[1]
h, w = 2000, 2100  # more values than a run holds
y = np.mgrid[0:h, 0:w][0]
noise = np.random.default_rng(5).standard_normal((h, w))
for name, data in {'unit': 0.2 + 0.01 * noise, 'light': 1000 + 15 * noise,
                   'halves': np.where(y < h // 2, 0.5 + 0.01 * noise, 1000 + 15 * noise)}.items():
  fits.CompImageHDU(data.astype(np.float32), compression_type='RICE_1').writeto(
      f'{out}/{name}.fits', overwrite=True)
)";
  }
  ASSERT_EQ(RunQuiet(std::string(kPython) + " '" + dir + "/frames.py' '" + dir + "'"), 0);
  constexpr uint64_t kRows = 2000, kW = 2100;
  // The first piece: a run of 64 K values, whole rows.
  constexpr uint64_t kPiece = (65536 + kW - 1) / kW;
  const struct {
    const char *name;
    bool window, flat;
    uint64_t most;
  } cases[] = {
      {"unit", true, false, kRows + kPiece},
      {"unit", false, true, kRows + kPiece},
      {"light", false, false, kRows + kPiece},
      {"light", true, true, kRows + kPiece},
      {"halves", true, false, kRows * 3 / 2 + 2 * kPiece},
  };
  for (const auto &c : cases) {
    const std::string name = dir + "/" + c.name + ".fits";
    SCOPED_TRACE(std::string(c.name) + (c.window ? ", picture" : ", frame") +
                 (c.flat ? ", master flat" : ""));
    ASSERT_EQ(TilesOf(name), int64_t(kRows));
    uint64_t decodes = 0;
    const std::vector<uint16_t> words = CountedLoad(name, c.window, c.flat, decodes);
    EXPECT_GE(decodes, kRows);
    EXPECT_LE(decodes, c.most);
    EXPECT_TRUE(WordsNear(words, LibraryWords(name, c.window, c.flat), 0));
  }
}
