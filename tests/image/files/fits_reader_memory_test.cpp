// Frames read within a bound of memory: beyond the memory there is they are refused before
// their picture is made; compressed ones take no more than their plain file.

#include "image/files/fits_reader.h"

#include "fits_read_util.h"
#include "base/datafile/file_kind.h"
#include "fits_test_util.h"
#include "image/decode/decode_settings.h"
#include "support/child_limits.h"

#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace imagefiles_test;

TEST(FitsReader, PlainFramesBeyondTheMemoryThereIsAreRefusedBeforeTheirPicture) {
  // A frame of 3000 x 3000 16-bit values, whose picture takes 69 MB, where the process can
  // obtain 40 MB: described and loaded, it is refused with the message saying so, the picture
  // never tried.
  const FilesWrittenOnce files;
  const std::string name = files.Path("plain.fits");
  ASSERT_TRUE(files.Write(name, {.bitpix = 16, .axes = {3000, 3000}},
                          [](long long k) { return static_cast<double>(k % 4001); }));
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(40u << 20), [&] {
    ImageFileIter info(nullptr, nullptr);
    ImageFileIter loaded(nullptr, nullptr);
    return !ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY) && SaysNoRoom(info, 69, 40) &&
           !LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY) && SaysNoRoom(loaded, 69, 40);
  });
}

namespace {

// Frames of 4000 x 2500 pixels (80 MB as the picture) in every kind of tiles and values, each read
// in a limited child: a case each, so that they run side by side.
constexpr long kMemW = 4000, kMemH = 2500;
struct MemoryCase {
  const char *what;
  FitsSpec spec;
  bool zeros = false;
  size_t decodedBytes = 0; // a pixel, for a tile decoded whole
  bool unit = false;       // values of 0..1
  bool window = false;     // read with an image window's settings
};
const MemoryCase kMemoryCases[] = {
    {"plain 16-bit", {.bitpix = 16, .axes = {kMemW, kMemH}}},
    {"Rice 16-bit",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = RICE_1, .tile = {kMemW, 1}}},
    {"gzip 16-bit, tiles of 16 rows",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = GZIP_2, .tile = {kMemW, 16}}},
    {"plain float", {.bitpix = -32, .axes = {kMemW, kMemH}}},
    {"Rice quantised float", {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = RICE_1}},
    {"gzip lossless float",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = GZIP_1, .lossless = true}},
    {"gzip 16-bit, tiles of a column",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}}},
    {"gzip 16-bit zeros, tiles of a column",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}},
     true},
    {"gzip quantised float, tiles of a column",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = GZIP_2, .tile = {1, kMemH}}},
    {"gzip lossless float, tiles of a column",
     {.bitpix = -32,
      .axes = {kMemW, kMemH},
      .compression = GZIP_1,
      .tile = {1, kMemH},
      .lossless = true}},
    {"HCOMPRESS 16-bit, tiles of 16 rows",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = HCOMPRESS_1, .tile = {kMemW, 16}}},
    {"HCOMPRESS quantised float, rectangles",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = HCOMPRESS_1, .tile = {500, 100}}},
    {"HCOMPRESS 16-bit, one tile",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = HCOMPRESS_1, .tile = {kMemW, kMemH}},
     false,
     4},
    {"HCOMPRESS quantised float, one tile",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = HCOMPRESS_1, .tile = {kMemW, kMemH}},
     false,
     8},
    {"gzip 16-bit, tiles of a column, a window's settings",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}},
     false,
     0,
     false,
     true},
    {"gzip 16-bit Bayer, tiles of a column, a window's settings",
     {.bitpix = 16,
      .axes = {kMemW, kMemH},
      .strings = {{"BAYERPAT", "RGGB"}},
      .compression = GZIP_1,
      .tile = {1, kMemH}},
     false,
     0,
     false,
     true},
    {"gzip 16-bit three layers, tiles of a column",
     {.bitpix = 16, .axes = {kMemW, kMemH, 3}, .compression = GZIP_1, .tile = {1, kMemH, 1}}},
    {"gzip quantised float of 0..1, tiles of a column",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}},
     false,
     0,
     true},
    {"gzip quantised float of 0..1, tiles of a column, a window's settings",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}},
     false,
     0,
     true,
     true},
    {"Rice quantised float of 0..1, tiles of a column, a window's settings",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = RICE_1, .tile = {1, kMemH}},
     false,
     0,
     true,
     true},
    // Frames of 0..1 in tiles of rows had their samples kept whole for a scale found at the end.
    {"Rice quantised float of 0..1, tiles of a row",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = RICE_1, .tile = {kMemW, 1}},
     false,
     0,
     true},
    {"gzip lossless float of 0..1, tiles of 16 rows, a window's settings",
     {.bitpix = -32,
      .axes = {kMemW, kMemH},
      .compression = GZIP_2,
      .tile = {kMemW, 16},
      .lossless = true},
     false,
     0,
     true,
     true},
};

class CompressedFramesMemory : public testing::TestWithParam<size_t> {};

} // namespace

TEST_P(CompressedFramesMemory, ReadWithinTheMemoryOfTheirPlainFile) {
  // The tiles decoded here were kept as a copy of the whole layer beside the picture: 20 MB more
  // for these 16-bit frames, 40 MB for the float ones. The picture takes 80 MB. Tiles of a
  // column are each as tall as the frame, so a band of rows needs all of them; a frame of zeros
  // has its tiles decoded before it is read, as it might be a bomb. A frame of one HCOMPRESS
  // tile is decoded whole, in place: 4 bytes a pixel more in 32-bit arithmetic, 8 in 64-bit
  // (it took 16 and 20: the coefficients, two levels of the transform and the decoded copy).
  // Tiles of a column read with an image window's settings (the photosites levelled by their
  // colour) kept their whole layer, and so did those of colour layers (which a plain file's read
  // takes a layer of samples for, 20 MB: the strips take none); a frame of 0..1 had its samples
  // read whole before the picture was made, 20 MB, Rice tiles of a column too (the library's), and
  // tiles of rows as well.
  const MemoryCase &c = kMemoryCases[GetParam()];
  SCOPED_TRACE(c.what);
  // Written before it is read: a writer forked after a failed check would fail too.
  const FilesWrittenOnce files;
  const std::string name = files.Path("frame.fits");
  ASSERT_TRUE(files.Write(name, c.spec, [&](long long k) {
    const double v =
        c.zeros ? 0.0 : static_cast<double>(k % 30011) + static_cast<double>(k % 7) * 0.25;
    return c.unit ? v / 30012 : v;
  }));
  static const DecodeSettings windowSettings;
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory((92u << 20) + c.decodedBytes * kMemW * kMemH), [&] {
    Reading r(false, c.window ? &windowSettings : nullptr);
    const bool grey = ReadFrameOf(name, {}, false, r);
    return (grey || c.spec.axes.size() > 2) && r.it.array && r.it.severity >= 0;
  });
}
INSTANTIATE_TEST_SUITE_P(FitsReader, CompressedFramesMemory,
                         testing::Range<size_t>(0, std::size(kMemoryCases)));

namespace {

// The cell of the last tile of the compressed image in HDU 2 filled with 0xFF bytes: a Rice
// stream of raw blocks longer than its cell, a gzip and an HCOMPRESS stream of a wrong magic.
// The same again leaves the file as it is.
bool SpoilLastTile(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, type = 0, column = 0;
  LONGLONG rows = 0, length = 0, offset = 0, head = 0, data = 0, end = 0, heap = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  fits_get_colnum(f, CASEINSEN, const_cast<char *>("COMPRESSED_DATA"), &column, &st);
  fits_get_num_rowsll(f, &rows, &st);
  fits_read_descriptll(f, column, rows, &length, &offset, &st);
  fits_get_hduaddrll(f, &head, &data, &end, &st);
  if (!st)
    heap = f->Fptr->heapstart;
  fits_close_file(f, &st);
  if (st || length <= 0)
    return false;
  std::fstream out(name, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(data + heap + offset));
  const std::string spoilt(static_cast<size_t>(length), '\xFF');
  out.write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
  return static_cast<bool>(out);
}

} // namespace

TEST(FitsReader, FramesOfFewBytesWithADamagedTileAreRefusedBeforeTheirPicture) {
  // Frames of a few hundred kB whose pictures take 80 MB, more than their bytes may claim up
  // front: every tile must decode before the picture is made. Their last tile does not, and
  // under a limit of memory the picture would not fit in, the frame is refused as a read error,
  // not as memory that ran out.
  const long w = 4000, h = 2500;
  const FitsSpec specs[] = {
      {.bitpix = 16, .axes = {w, h}, .compression = RICE_1, .tile = {kMemW, 1}},
      {.bitpix = 16, .axes = {w, h}, .compression = GZIP_2, .tile = {kMemW, 16}},
      {.bitpix = 16, .axes = {w, h}, .compression = GZIP_1, .tile = {1, h}},
      {.bitpix = 16,
       .axes = {w, h},
       .compression = HCOMPRESS_1,
       .tile = {w, 16},
       .hcompressScale = 2.5f,
       .hcompressSmooth = true},
  };
  const FilesWrittenOnce files;
  std::vector<std::string> names;
  for (const FitsSpec &spec : specs) {
    names.push_back(files.Path("spoilt_" + std::to_string(names.size()) + ".fits"));
    ASSERT_TRUE(files.Write(names.back(), spec, [&](long long k) {
      return 1000.0 + static_cast<double>(k / w / 100);
    }));
    ASSERT_TRUE(SpoilLastTile(names.back()));
    ASSERT_LT(std::filesystem::file_size(names.back()), 1u << 20);
  }
  for (size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(40u << 20), [&] {
      Reading r(false);
      return !ReadFrameOf(names[k], {}, false, r) && !r.it.array &&
             std::strcmp(r.it.error.text, kFitsReadError) == 0;
    });
  }
}
