// Files of real writers (fpack, astropy) pass the tile check and load as their plain copies,
// constant frames included.

#include "image/files/fits_tile_check.h"

#include "base/datafile/file_kind.h"
#include "fits_test_util.h"
#include "fits_tile_check_util.h"
#include "image/files/fits_reader.h"
#include "image/files/image_file_read.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace imagefiles_test;

TEST(FitsTileCheck, FilesOfRealWritersAreTaken) {
  // The bounds on cells and streams are those of the writers' coders at worst: files fpack and
  // astropy write of noise over the whole range of the values (the least compressible data), in
  // every compression type and tile shape, are read, the lossless ones as their plain copies.
  const bool fpack = HaveTool("fpack");
  const bool astropy = RunQuiet("/usr/bin/python3 -c 'import astropy.io.fits'") == 0;
  if (!fpack && !astropy)
    GTEST_SKIP() << "neither fpack nor astropy";
  constexpr long kW = 300, kH = 200;
  const auto noise = [](long long k) {
    const long long r = (k * 2654435761LL + (k >> 7) * 40503LL) % 65536;
    return double(k % 97 == 0 ? (k % 2 ? 65535 : 0) : r);
  };
  const std::string words = TempPath("writers_u16.fits"), small = TempPath("writers_s16.fits"),
                    floats = TempPath("writers_f32.fits");
  WriteFitsFile(words, {.bitpix = 16, .axes = {kW, kH}, .numbers = {{"BZERO", 32768}}},
                [&](long long k) { return noise(k) - 32768; });
  // PLIO takes values of 0 to 2^24 only; its writer overruns its buffer on changes beyond 4095.
  WriteFitsFile(small, {.bitpix = 16, .axes = {kW, kH}},
                [&](long long k) { return double(int(noise(k)) % 3000); });
  WriteFitsFile(floats, {.bitpix = -32, .axes = {kW, kH}},
                [&](long long k) { return noise(k) * 0.013 - 100; });
  struct Case {
    std::string from, options;
    bool lossless;
  };
  std::vector<Case> cases;
  for (const char *tiles : {"", "-t 7,5", "-t 1,200", "-w"}) {
    const std::string t = tiles;
    for (const char *type : {"-r", "-g", "-g2"})
      cases.push_back({words, std::string(type) + " " + t, true});
    cases.push_back({small, "-p " + t, true});
    for (const char *type : {"-r", "-g", "-g2"})
      cases.push_back({floats, std::string(type) + " -q 4 " + t, false});
    cases.push_back({floats, "-g -q 0 " + t, true});
    cases.push_back({floats, "-r -q0 16 " + t, false});
  }
  // Hcompress of such noise in tiles of fewer than 16 rows or columns overruns its writer.
  for (const char *tiles : {"", "-t 16,16", "-w"})
    cases.push_back({words, std::string("-h ") + tiles, true});
  cases.push_back({floats, "-h -q 4", false});
  cases.push_back({words, "-h -s 4", false});
  cases.push_back({words, "-d", true});
  int n = 0;
  for (const Case &c : fpack ? cases : std::vector<Case>{}) {
    SCOPED_TRACE("fpack " + c.options);
    const std::string out = TempPath("writers_" + std::to_string(n++) + ".fits.fz");
    ASSERT_EQ(RunQuiet("fpack " + c.options + " -O " + out + " " + c.from), 0);
    EXPECT_EQ(TileVerdicts(out), std::make_pair(true, true));
    const std::vector<uint64_t> pixels = FirstFramePixels(out);
    EXPECT_EQ(pixels.size(), size_t(kW * kH));
    if (c.lossless) {
      EXPECT_TRUE(pixels == FirstFramePixels(c.from));
    }
  }
  if (!astropy)
    return;
  // astropy's own tile compression, in its tile shapes (numpy order: rows, columns).
  const std::string script = TempPath("writers.py");
  std::ofstream(script) << R"(import sys
import numpy as np
from astropy.io import fits
w, h = 300, 200
k = np.arange(w * h, dtype=np.int64)
v = (k * 2654435761 + (k >> 7) * 40503) % 65536
v[k % 97 == 0] = np.where(k[k % 97 == 0] % 2 == 1, 65535, 0)
u16 = (v - 32768).astype(np.int16).reshape(h, w)
p16 = (v % 3000).astype(np.int16).reshape(h, w)
f32 = (v * 0.013 - 100).astype(np.float32).reshape(h, w)
n = 0
for kind in ['RICE_1', 'GZIP_1', 'GZIP_2', 'PLIO_1', 'HCOMPRESS_1']:
    # Hcompress of full-range noise overruns the writer's buffer: smaller values, larger tiles.
    shapes = [None, [16, 16], [200, 300]] if kind == 'HCOMPRESS_1' else [None, [5, 7], [200, 1]]
    for tiles in shapes:
        small = kind in ('PLIO_1', 'HCOMPRESS_1')
        for name, data in [('i', p16 if small else u16), ('f', f32)]:
            if kind == 'PLIO_1' and name == 'f':
                continue
            hdu = fits.CompImageHDU(data, compression_type=kind, tile_size=tiles)
            fits.HDUList([fits.PrimaryHDU(), hdu]).writeto(
                '%s/astropy_%d_%s.fits' % (sys.argv[1], n, name), overwrite=True)
            n += 1
)";
  const std::string folder = TempPath("astropy_files");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(RunQuiet("/usr/bin/python3 " + script + " " + folder), 0);
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().string();
    SCOPED_TRACE(name);
    ++files;
    EXPECT_EQ(TileVerdicts(name), std::make_pair(true, true));
    EXPECT_EQ(FirstFramePixels(name).size(), size_t(kW * kH));
  }
  EXPECT_GE(files, 20);
}

TEST(FitsTileCheck, ConstantFramesOfRealWritersAreTaken) {
  // Every codec packs a constant frame into far fewer bytes than its tiles decode to, HCOMPRESS a
  // tile into 26 bytes whatever its size: fpack's and astropy's files of constant or zero frames,
  // in rows of tiles and in one tile of 9 M pixels (72 MB as the library's 64-bit values), of
  // 16-bit, 32-bit and float values, are described and load as CFITSIO reads them, by the
  // reader's own decoding and by the library's.
  const bool fpack = HaveTool("fpack") && HaveTool("funpack");
  const bool astropy = RunQuiet("/usr/bin/python3 -c 'import astropy.io.fits'") == 0;
  if (!fpack && !astropy)
    GTEST_SKIP() << "neither fpack and funpack nor astropy";
  // The frames, plain: what CFITSIO reads of their lossless copies.
  constexpr long kSide = 3000;
  const std::string thousands = TempPath("constant_i32.fits"), zeros = TempPath("zeros_i16.fits"),
                    floats = TempPath("zeros_f32.fits");
  WriteFitsFile(thousands, {.bitpix = 32, .axes = {kSide, kSide}},
                [](long long) { return 1000.0; });
  WriteFitsFile(zeros, {.bitpix = 16, .axes = {kSide, kSide}}, [](long long) { return 0.0; });
  WriteFitsFile(floats, {.bitpix = -32, .axes = {kSide, kSide}}, [](long long) { return 0.0; });
  struct Packed {
    std::string name, plain; // the plain file read as CFITSIO reads the packed one
    bool library = false;
  };
  std::vector<Packed> packed;
  if (fpack) {
    const std::string whole = " -t " + std::to_string(kSide) + "," + std::to_string(kSide);
    // The library's decoding reads such a frame in seconds: it is given a file of HCOMPRESS, one
    // of Rice and one of gzip.
    const struct {
      const std::string &plain;
      std::string options;
      bool library;
    } runs[] = {{thousands, "-h", false},          {zeros, "-h", false},
                {thousands, "-h" + whole, true},   {zeros, "-h" + whole, false},
                {zeros, "-h -s 4" + whole, false}, {floats, "-h" + whole, false},
                {thousands, "-r" + whole, false},  {zeros, "-r" + whole, true},
                {floats, "-r" + whole, false},     {thousands, "-g" + whole, false},
                {zeros, "-g2" + whole, true},      {floats, "-g" + whole, false},
                {floats, "-g2" + whole, false}};
    int n = 0;
    for (const auto &run : runs) {
      const std::string to = TempPath("constant_" + std::to_string(n++) + ".fits.fz");
      ASSERT_EQ(RunQuiet("fpack " + run.options + " -O " + to + " " + run.plain), 0) << run.options;
      std::string plain = run.plain;
      if (run.options.find("-s") != std::string::npos) { // lossy: as funpack reads it
        plain = to + ".plain.fits";
        ASSERT_EQ(RunQuiet("funpack -O " + plain + " " + to), 0);
      }
      packed.push_back({to, plain, run.library});
    }
  }
  if (astropy) {
    const std::string script = TempPath("constant.py"), folder = TempPath("astropy_constant");
    std::filesystem::create_directories(folder);
    // Tile sizes in the order of the header's axes; the frames as the plain files.
    std::ofstream(script) << R"(import sys
import numpy as np
from astropy.io import fits
frames = {'zeros_i16': np.zeros((3000, 3000), dtype=np.int16),
          'constant_i32': np.full((3000, 3000), 1000, dtype=np.int32),
          'zeros_f32': np.zeros((3000, 3000), dtype=np.float32)}
for name, data in frames.items():
    for kind in ['HCOMPRESS_1', 'RICE_1', 'GZIP_1', 'GZIP_2']:
        for tiles in ([None, [3000, 3000]] if name == 'zeros_i16' else [[3000, 3000]]):
            hdu = fits.CompImageHDU(data, compression_type=kind, tile_size=tiles)
            fits.HDUList([fits.PrimaryHDU(), hdu]).writeto(
                '%s/%s_%s_%s.fits' % (sys.argv[1], name, kind, 'whole' if tiles else 'rows'))
)";
    ASSERT_EQ(RunQuiet("/usr/bin/python3 " + script + " " + folder), 0);
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().string();
      packed.push_back({name, name.find("zeros_i16") != std::string::npos      ? zeros
                              : name.find("constant_i32") != std::string::npos ? thousands
                                                                               : floats});
    }
  }
  const auto same = [](const Arry &a, const Arry &b) {
    if (a.DimSize(0) != b.DimSize(0) || a.DimSize(1) != b.DimSize(1))
      return false;
    for (uint32_t y = 0; y < a.DimSize(1); y += 7)
      for (uint32_t x = 0; x < a.DimSize(0); x += 3)
        if (PixelAt(a, int(x), int(y)).Bits() != PixelAt(b, int(x), int(y)).Bits())
          return false;
    return true;
  };
  std::map<std::string, std::unique_ptr<ImageFileIter>> plains;
  const bool decodeTiles = FitsReader::decodeTiles;
  for (const Packed &p : packed) {
    SCOPED_TRACE(p.name);
    std::unique_ptr<ImageFileIter> &plain = plains[p.plain];
    if (!plain) {
      plain = std::make_unique<ImageFileIter>(nullptr, nullptr);
      ASSERT_TRUE(LoadImageFile(*plain, p.plain.c_str(), 0, true, FK_BINARY));
    }
    for (const bool own : {true, false}) {
      if (!own && !p.library)
        continue;
      SCOPED_TRACE(own ? "decoded by the reader" : "decoded by the library");
      FitsReader::decodeTiles = own;
      ImageFileIter info(nullptr, nullptr), loaded(nullptr, nullptr);
      EXPECT_TRUE(ReadImageFileInfo(info, p.name.c_str(), 0, FK_BINARY));
      EXPECT_TRUE(LoadImageFile(loaded, p.name.c_str(), 0, true, FK_BINARY) &&
                  same(*loaded.GetArray(), *plain->GetArray()));
    }
    FitsReader::decodeTiles = decodeTiles;
  }
}
