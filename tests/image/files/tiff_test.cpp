/*
 * Checks how TIFF pictures are read, described and written, on small files that the tests make in
 * a temporary place. The files come from three sources: the project's own writers, libtiff through
 * WriteTiffFile, and TiffBytes, which sets down field by field what libtiff would not write.
 * Reading then loads a file, and the tests compare its result code, message and pixels with values
 * worked out from the function that filled the file. A TIFF counts rows from the top and the
 * loaded array from the bottom, so row y of the file is row h - 1 - y of the array. Damaged or
 * hostile files must end in an error text, the most demanding of them under a memory limit.
 */
#include "base/datafile/file_kind.h"
#include "image/files/image_file_read.h"
#include "image/files/tiff_description.h"
#include "image/files/tiff_layout.h"
#include "image/files/tiff_reader.h"
#include "image/files/tiff_writer.h"

#include "fits_test_util.h"
#include "support/child_limits.h"

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <vector>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

using namespace imagefiles_test;

namespace {

// One load with all it leaves behind. The iterator points at the text member of the same object,
// so a Reading must not be copied or moved: the copy's iterator would still point into the first
// one.
struct Reading {
  ImageFileIter it{nullptr, nullptr};
  NewStr text;
  explicit Reading(bool withText = true) {
    if (withText)
      it.description = &text;
  }
  // The tests rely on three results: 0 for a colour picture, 1 for a grey one, -1 for a refused
  // file. Checks that take either kind therefore ask for at least 0.
  int32_t Read(const std::string &name, bool want16 = true) {
    return ReadTiffImage(name.c_str(), -1, want16, &it, false);
  }
  // A null error text becomes an empty string, so that a test can compare "no message" and a
  // message in the same way.
  std::string Message() const { return it.error.text ? it.error.text : ""; }
};

// The tests fill this by position, as in {6, 4, 3, 16, 1, PHOTOMETRIC_RGB}, so the order of the
// fields is part of its use. A new field belongs at the end, with a default.
struct TiffSpec {
  uint32_t w = 6, h = 4;
  uint16_t spp = 1, bps = 16, format = SAMPLEFORMAT_UINT;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t planar = PLANARCONFIG_CONTIG;
  bool tiled = false;
  const char *description = nullptr;
  uint32_t tileSize = 16;
};

// Sample s of pixel (x, y from the top) as a double, stored in the layout's sample format.
void WriteTiffFile(const std::string &name, const TiffSpec &t,
                   const std::function<double(int, int, int)> &value) {
  TIFF *tif = TIFFOpen(name.c_str(), "w");
  // A failed ASSERT leaves only this helper; the calling test goes on and meets the trouble when
  // it reads the file.
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, t.w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, t.h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.spp);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bps);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, t.format);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, t.planar);
  if (t.photometric == PHOTOMETRIC_SEPARATED)
    TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (t.description)
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, t.description);
  const int bytes = t.bps / 8;
  // Integers go through a signed 64-bit value, so a negative one would keep its two's complement
  // low bytes. At 24 bits, 256 * 101 = 0x6500 is stored as the bytes 00 65 00. Float samples must
  // be 32 or 64 bits: the second branch writes eight bytes whatever the depth.
  auto put = [&](uint8_t *p, double v) {
    if (t.format == SAMPLEFORMAT_IEEEFP && bytes == 4) {
      const float f = static_cast<float>(v);
      std::memcpy(p, &f, 4);
    } else if (t.format == SAMPLEFORMAT_IEEEFP) {
      std::memcpy(p, &v, 8);
    } else {
      const uint64_t u = static_cast<uint64_t>(static_cast<int64_t>(v));
      std::memcpy(p, &u, static_cast<size_t>(bytes)); // little-endian host
    }
  };
  // Separate planes are written in one pass per sample, each pass holding one value a pixel;
  // interleaved samples take a single pass. The value function gets the plane number in the first
  // case and the place within the pixel in the second, so one function serves both layouts.
  const int planes = t.planar == PLANARCONFIG_SEPARATE ? t.spp : 1;
  const int perPixel = t.planar == PLANARCONFIG_SEPARATE ? 1 : t.spp;
  if (t.tiled) {
    const uint32_t ts = t.tileSize;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, ts);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, ts);
    // The size is asked for only after the tile tags are set, since the library works it out from
    // them and from the layout. For separate planes it covers one sample a pixel.
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
    for (int p = 0; p < planes; ++p)
      for (uint32_t ty = 0; ty < t.h; ty += ts)
        for (uint32_t tx = 0; tx < t.w; tx += ts) {
          std::fill(tile.begin(), tile.end(), uint8_t{0xA5}); // what lies outside the picture
          // Both loops stop at the picture's edge, while the offset still counts whole tile rows
          // of ts pixels. In a picture 37 wide with tiles of 16, the third tile column starts at
          // 32 and fills 5 pixels of each row; the other 11 keep the filler.
          for (uint32_t y = 0; y < ts && ty + y < t.h; ++y)
            for (uint32_t x = 0; x < ts && tx + x < t.w; ++x)
              for (int s = 0; s < perPixel; ++s)
                put(tile.data() + ((y * ts + x) * perPixel + s) * bytes,
                    value(tx + x, ty + y, planes > 1 ? p : s));
          ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, static_cast<uint16_t>(p)), 0);
        }
  } else {
    // Three rows a strip leave a short last strip whenever the height is no multiple of three: 4
    // rows make strips of 3 and 1.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3u);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (int p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < t.h; ++y) {
        for (uint32_t x = 0; x < t.w; ++x)
          for (int s = 0; s < perPixel; ++s)
            put(row.data() + (x * perPixel + s) * bytes, value(x, y, planes > 1 ? p : s));
        TIFFWriteScanline(tif, row.data(), y, static_cast<uint16_t>(p));
      }
  }
  TIFFClose(tif);
}

// The bytes of a little-endian TIFF put together field by field, the first IFD at 8.
struct TiffBytes {
  // The length is given because the header contains zero bytes; without it the string would end at
  // the first of them.
  std::string d{"II*\0\x08\0\0\0", 8};
  void U16(uint16_t v) { d.append(reinterpret_cast<const char *>(&v), 2); }
  void U32(uint32_t v) { d.append(reinterpret_cast<const char *>(&v), 4); }
  // One directory entry of 12 bytes. A 16-bit value may be written as 32 bits because in
  // little-endian order its two bytes come first, where a reader looks for them. When the values
  // need more than four bytes, the last field is their offset in the file. Entries must be added
  // in ascending order of tag.
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag);
    U16(type);
    U32(count);
    U32(value);
  }
};

// A little-endian TIFF of one 16-bit signed grey picture, deflated, whose strips (block rows
// each) or tiles (block x block) all name the same bytes: one block of noise and zeros.
std::string SharedBlobTiff(uint32_t side, uint32_t block, bool tiled) {
  // Holds one uncompressed block: 512 rows of 4096 pixels make 4 MiB, a tile of 1024 x 1024 makes
  // 2 MiB. It must have room for the 48000 bytes of noise written next.
  std::string raw(static_cast<size_t>(block) * (tiled ? block : side) * 2, '\0');
  uint32_t noise = 12345;
  // The noise hardly compresses and the zeros after it nearly vanish, so the blob has some 48 KB
  // of real data yet unpacks to megabytes. The seed is fixed and unsigned overflow wraps, so the
  // bytes are the same on each run.
  for (size_t i = 0; i < 48000; ++i, noise = noise * 1103515245u + 12345u)
    raw[i] = static_cast<char>(noise >> 24);
  // packedSize goes in as the room available and comes back as the bytes used; the blob is then
  // cut to that.
  uLongf packedSize = compressBound(raw.size());
  std::string blob(packedSize, '\0');
  compress2(reinterpret_cast<Bytef *>(blob.data()), &packedSize,
            reinterpret_cast<const Bytef *>(raw.data()), raw.size(), 1);
  blob.resize(packedSize);

  // The side must be a multiple of the block, or the division would drop the rest. 4096 gives 8
  // strips of 512 rows or 16 tiles of 1024. There must be at least two blocks, since a single
  // offset or count would have to stand in the entry itself.
  const uint32_t blocks = tiled ? (side / block) * (side / block) : side / block;
  // Must equal the number of Entry calls below; the offsets that follow are worked out from it.
  const uint16_t entries = tiled ? 11 : 10;
  // The order is header, entry count, entries, link to the next directory, offsets, counts, blob.
  // With 10 entries and 8 strips the offsets start at 8 + 2 + 120 + 4 = 134, the counts at 166 and
  // the blob at 198.
  const uint32_t offsetsAt = 8 + 2 + 12 * entries + 4, countsAt = offsetsAt + 4 * blocks,
                 blobAt = countsAt + 4 * blocks;
  TiffBytes t;
  t.U16(entries);
  t.Entry(256, 4, 1, side);
  t.Entry(257, 4, 1, side);
  t.Entry(258, 3, 1, 16);
  t.Entry(259, 3, 1, COMPRESSION_ADOBE_DEFLATE);
  t.Entry(262, 3, 1, PHOTOMETRIC_MINISBLACK);
  // Tag 277 stands in both branches because it has to follow 273 in a striped file and precede 322
  // in a tiled one.
  if (tiled) {
    t.Entry(277, 3, 1, 1);
    t.Entry(322, 4, 1, block);
    t.Entry(323, 4, 1, block);
    t.Entry(324, 4, blocks, offsetsAt);
    t.Entry(325, 4, blocks, countsAt);
  } else {
    t.Entry(273, 4, blocks, offsetsAt);
    t.Entry(277, 3, 1, 1);
    t.Entry(278, 4, 1, block);
    t.Entry(279, 4, blocks, countsAt);
  }
  t.Entry(339, 3, 1, SAMPLEFORMAT_INT);
  // A zero link ends the chain of directories.
  t.U32(0);
  // Each block gets the same offset and, below, the same count, so the blob is stored once but
  // claimed 8 or 16 times.
  for (uint32_t i = 0; i < blocks; ++i)
    t.U32(blobAt);
  for (uint32_t i = 0; i < blocks; ++i)
    t.U32(static_cast<uint32_t>(blob.size()));
  return t.d + blob;
}

// A little-endian header with one IFD claiming 100000 x 100000 16-bit pixels in 120 bytes.
std::string HugeClaimTiff() {
  TiffBytes t;
  t.U16(7);
  t.Entry(256, 4, 1, 100000);
  t.Entry(257, 4, 1, 100000);
  t.Entry(258, 3, 1, 16);
  t.Entry(262, 3, 1, 1);
  // The strip starts at the directory itself, so its offset lies inside the file. The sizes are
  // what cannot be true: the picture would need 20,000,000,000 bytes, the strip claims 20,000,000,
  // and the file has neither.
  t.Entry(273, 4, 1, 8);
  t.Entry(278, 4, 1, 100000);
  t.Entry(279, 4, 1, 20000000);
  t.U32(0);
  return t.d;
}

// A little-endian uncompressed signed 16-bit grey picture of 64 x 48 in four strips; with
// pastTheEnd the last strip's byte count is the largest there is, reaching far past the file.
std::string SignedStripsTiff(bool pastTheEnd) {
  // Each strip takes 64 * 12 * 2 = 1536 bytes. With 9 entries the offsets stand at 122, the counts
  // at 138 and the pixels at 154.
  constexpr uint32_t w = 64, h = 48, rows = 12, strips = h / rows, stripBytes = w * rows * 2;
  constexpr uint16_t entries = 9;
  const uint32_t offsetsAt = 8 + 2 + 12 * entries + 4, countsAt = offsetsAt + 4 * strips,
                 dataAt = countsAt + 4 * strips;
  TiffBytes t;
  t.U16(entries);
  t.Entry(256, 4, 1, w);
  t.Entry(257, 4, 1, h);
  t.Entry(258, 3, 1, 16);
  t.Entry(259, 3, 1, COMPRESSION_NONE);
  t.Entry(262, 3, 1, PHOTOMETRIC_MINISBLACK);
  t.Entry(273, 4, strips, offsetsAt);
  t.Entry(278, 4, 1, rows);
  t.Entry(279, 4, strips, countsAt);
  t.Entry(339, 3, 1, SAMPLEFORMAT_INT);
  t.U32(0);
  for (uint32_t i = 0; i < strips; ++i)
    t.U32(dataAt + i * stripBytes);
  // Only the last count is ever false; the offsets and the first three counts stay sound, so a
  // refusal can come from that one strip alone.
  for (uint32_t i = 0; i < strips; ++i)
    t.U32(i + 1 < strips || !pastTheEnd ? stripBytes : UINT32_MAX);
  // The largest value is 3071 * 7 = 21497, which still fits a signed 16-bit sample as a positive
  // number.
  for (uint32_t i = 0; i < w * h; ++i)
    t.U16(static_cast<uint16_t>(i * 7));
  return t.d;
}

// The name stands between single quotes in a shell command, so it must not contain one itself.
// Errors of the tool are dropped and show up as output that does not match.
std::string Identify(const std::string &name) {
  return RunOutput("identify -format '%w %h %z %[channels]' '" + name + "' 2>/dev/null");
}

} // namespace

// The expected codes are sums. 16, 24 and 32 bits give 1, 2 and 3, and 64 bits give 7; three
// colours add 8, an extra sample 16, signed integers 32, floats 64, complex floats 192, and depths
// of 10 to 14 bits 256. So 32-bit signed RGB is 3 + 8 + 32 = 43. A second float sample adds
// nothing (67), and 8 bits or an unknown format give 0.
TEST(TiffLayout, Codes) {
  struct Case {
    int b, s, f, code;
  };
  for (const Case c :
       {Case{12, 1, 1, 257}, Case{12, 2, 1, 273}, Case{10, 3, 1, 265}, Case{14, 4, 1, 281},
        Case{16, 1, 1, 1},   Case{24, 1, 1, 2},   Case{32, 1, 2, 35},  Case{16, 3, 1, 9},
        Case{24, 2, 1, 18},  Case{16, 4, 1, 25},  Case{32, 2, 1, 19},  Case{24, 3, 1, 10},
        Case{32, 3, 2, 43},  Case{24, 4, 1, 26},  Case{32, 4, 1, 27},  Case{8, 3, 1, 0},
        Case{32, 1, 3, 67},  Case{64, 1, 3, 71},  Case{32, 2, 3, 67},  Case{32, 3, 3, 75},
        Case{64, 3, 3, 79},  Case{32, 2, 6, 195}, Case{64, 2, 6, 199}, Case{16, 1, 4, 0}})
    EXPECT_EQ(TiffLayout(c.b, c.s, c.f), c.code) << c.b << " " << c.s << " " << c.f;
}

// The outside tool is asked as well as the project's reader, because a mistake shared by writer
// and reader would survive the round trip.
TEST(TiffWriter, RoundTripsCheckedByIdentify) {
  const int w = 23, h = 11;
  const bool haveIdentify = HaveTool("identify");
  struct Case {
    bool sixteen, alpha, mono;
    const char *identify;
  };
  for (const Case c :
       {Case{true, false, false, "23 11 16 srgb"}, Case{true, true, false, "23 11 16 srgba"},
        Case{false, false, false, "23 11 8 srgb"}, Case{true, false, true, "23 11 16 gray"}}) {
    SCOPED_TRACE(c.identify);
    // Colour channels are shifted by 40 columns against each other, so that exchanged channels do
    // not go unseen; a grey image gets the same pattern in each.
    const Arry image = MakeImage(
        w, h, [&](int x, int y, int k) { return Pattern(c.mono ? x : x + 40 * k, y, w); }, c.alpha);
    const std::string name = TempPath("rt.tif");
    ASSERT_EQ(WriteTiffRGB16(name.c_str(), image, c.sixteen, c.alpha, c.mono, "Titel"), nullptr);
    if (haveIdentify) {
      EXPECT_EQ(Identify(name), c.identify);
    }
    Reading r;
    const int32_t result = r.Read(name);
    ASSERT_EQ(result, c.mono ? 1 : 0) << r.Message();
    EXPECT_EQ(r.it.severity, 0);
    EXPECT_NE(std::string(r.text.text).find("Software: Orvalis"), std::string::npos);
    EXPECT_NE(std::string(r.text.text).find("Description:\r\nTitel\r\n"), std::string::npos);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // An 8-bit file keeps the high byte alone: 0x1234 comes back as 0x1200. The only case with
        // alpha has 16 bits, so alpha is compared whole.
        const dRGB16 in = PixelAt(image, x, y), out = PixelAt(*r.it.array, x, y);
        for (int k = 0; k < (c.mono ? 1 : 3); ++k)
          ASSERT_EQ(out.w[k], c.sixteen ? in.w[k] : in.w[k] & 0xFF00) << x << "," << y;
        if (c.alpha) {
          ASSERT_EQ(out.w[3], in.w[3]);
        }
      }
  }
  // The skip comes last, so the checks through the project's own reader have run even where the
  // tool is absent.
  if (!haveIdentify)
    GTEST_SKIP() << "ImageMagick identify is not installed";
}

TEST(TiffWriter, WorkingImageThirtyTwoBits) {
  std::vector<HiResPixel> pixels(12);
  // Steps of 100000 give each pixel a different high word. Pixel (1, 2) of the 4-wide buffer is
  // number 9, and 900000 >> 16 is 13.
  for (int i = 0; i < 12; ++i)
    pixels[i] = HiResPixel{i * 100000, i, 2 * i, 7};
  const std::string name = TempPath("hires.tif");
  ASSERT_EQ(WriteTiffHiRes(name.c_str(), HiResBuffer{pixels.data(), 4, 3, 2}, true, true, nullptr),
            nullptr);
  if (HaveTool("identify")) {
    EXPECT_EQ(Identify(name), "4 3 32 srgba");
  }
  Reading r;
  ASSERT_EQ(r.Read(name), 0);
  // 32-bit integers keep their high 16 bits; pixel (1, 2) of the image is the first TIFF row.
  EXPECT_EQ(PixelAt(*r.it.array, 1, 2).w[0], (9 * 100000) >> 16);
  EXPECT_EQ(r.it.hasAlpha, 1);
}

TEST(TiffReader, FitsCardsInTheDescriptionGiveTheMosaic) {
  // The title stands before the cards here, as a user might have typed it. The conversion must
  // move the cards to the front and the title behind them, dropping the blank line between; text
  // without cards comes back unchanged.
  const char *header = "Bild 1\r\n\r\nSIMPLE  = T\r\nBAYERPAT= 'RGGB'\r\nROWORDER= 'TOP-DOWN'";
  EXPECT_EQ(FitsCardsForTiff(header),
            "SIMPLE  = T\r\nBAYERPAT= 'RGGB'\r\nROWORDER= 'TOP-DOWN'\r\nBild 1\r\n");
  EXPECT_EQ(FitsCardsForTiff("Nur Titel\nZeile"), "Nur Titel\nZeile");
  EXPECT_EQ(FitsCardsForTiff("Kein Umbruch"), "Kein Umbruch");

  const Arry image = MakeImage(6, 4, [](int x, int y, int) { return Pattern(x, y, 6); });
  const std::string name = TempPath("mosaic.tif");
  ASSERT_EQ(WriteTiffRGB16(name.c_str(), image, true, false, true, header), nullptr);
  Reading r;
  r.it.bayerCode = 0; // mosaic decoding on, shown as grey mosaic: the file's pattern is kept
  ASSERT_EQ(r.Read(name), 1);
  EXPECT_EQ(r.it.mosaicCode, 2);
  EXPECT_TRUE(r.it.format & ImgFmtPatternWithData);
  EXPECT_EQ(PixelAt(*r.it.array, 2, 1).w[0], Pattern(2, 1, 6));
  Reading plain;
  // With no text asked for and no cards in the file, the mosaic code must stay at -1.
  plain.it.description = nullptr;
  const std::string other = TempPath("plain.tif");
  ASSERT_EQ(WriteTiffRGB16(other.c_str(), image, true, false, true, nullptr), nullptr);
  ASSERT_EQ(plain.Read(other), 1);
  EXPECT_EQ(plain.it.mosaicCode, -1);
}

TEST(TiffReader, SampleLayouts) {
  struct Case {
    const char *label;
    TiffSpec spec;
    std::function<double(int, int, int)> value;
    uint16_t expect[3]; // R, G, B of pixel (1, 0) from the top, i.e. image row h - 1
    const char *message;
  };
  // Each column, row and sample gives its own number in a 6 x 4 picture. Pixel (1, 0) has 10, 1010
  // and 2010; exchanged axes would give 1 for the first, and a picture upside down 13.
  auto ramp = [](int x, int y, int s) { return 1000.0 * s + 10 * x + y; };
  // Floats within 0..1 are scaled by 65536 and cut: 0.01, 0.26 and 0.51 become 655, 17039 and
  // 33423. Where most values exceed 1 they are taken as they stand. Deeper integers keep their
  // high 16 bits, 8-bit ones move up by 8, and grey is repeated in all three channels.
  const Case cases[] = {
      {"planar 16",
       {6, 4, 3, 16, 1, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE},
       ramp,
       {10, 1010, 2010},
       ""},
      {"float normalised",
       {6, 4, 3, 32, 3, PHOTOMETRIC_RGB},
       [](int x, int, int s) { return 0.25 * s + 0.01 * x; },
       {655, 17039, 33423},
       ""},
      {"float above one",
       {6, 4, 3, 32, 3, PHOTOMETRIC_RGB},
       [](int x, int y, int s) { return x == 5 && y == 3 ? 1.5 : 100.0 * s + x; },
       {1, 101, 201},
       ""},
      {"double grey",
       {6, 4, 1, 64, 3},
       [](int x, int, int) { return 0.5 + 0.01 * x; },
       {33423, 33423, 33423},
       ""},
      {"32-bit grey",
       {6, 4, 1, 32, 1},
       [](int x, int, int) { return 65536.0 * (7 + x); },
       {8, 8, 8},
       ""},
      {"24-bit colour",
       {6, 4, 3, 24, 1, PHOTOMETRIC_RGB},
       [](int x, int, int s) { return 256.0 * (100 * s + x); },
       {1, 101, 201},
       ""},
      {"CMYK 16",
       {6, 4, 4, 16, 1, PHOTOMETRIC_SEPARATED},
       ramp,
       {10, 1010, 2010},
       kTiffCmykWarning},
      // Tiles are read directly as strips are, with all 16 bits.
      {"tiled 16",
       {6, 4, 3, 16, 1, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, true},
       [](int, int, int s) { return 256.0 * (10 + s) + 1; },
       {2561, 2817, 3073},
       ""},
      // Strips of three rows: the last one holds a single row.
      {"16-bit grey", {6, 4, 1, 16, 1}, ramp, {10, 10, 10}, ""},
      {"8-bit grey",
       {6, 4, 1, 8, 1},
       [](int x, int, int) { return 40.0 + x; },
       {41 << 8, 41 << 8, 41 << 8},
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = TempPath("layout.tif");
    WriteTiffFile(name, c.spec, c.value);
    Reading r;
    ASSERT_GE(r.Read(name), 0) << r.Message();
    // CMYK is the one layout that loads with a warning; the others must load without a word.
    EXPECT_EQ(r.Message(), c.message);
    const dRGB16 p = PixelAt(*r.it.array, 1, static_cast<int>(c.spec.h) - 1);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(p.w[k], c.expect[k]) << k;
  }
}

TEST(TiffReader, FloatFramesOfZeroToOneReadAtOneScale) {
  // A float flat normalised to its mean (0.72..1.16) came in as the words 0 and 1: read as a flat,
  // and as a picture (more than a quarter of it above 1), its bulk lies at a quarter of white and
  // nothing is clipped, grey and colour. A picture of 0..1 reads at 1 = 65536; one sample far
  // above 1 (of 600) neither decides the scale nor goes unsaid.
  const uint32_t w = 20, h = 10;
  // Runs from 0.72 to about 1.16 and passes 1 after pixel 127 of 200, so over a third lies above
  // 1. The grey median is 0.94, which asks for a factor near 16384 / 0.94 = 17430; the brightest
  // value then reaches about 20200, well below white.
  const auto flat = [](int x, int y, int s) { return 0.72 + 0.0022 * (x + 20 * y) + 0.001 * s; };
  const auto hot = [&](int x, int y, int s) { return x == 4 && y == 2 ? 40.0 : flat(x, y, s) / 2; };
  struct Case {
    const char *what;
    std::function<double(int, int, int)> value;
    // said expects the overflow message; bulk expects the median at a quarter of white instead of
    // the fixed factor 65536.
    bool asFlat, said, bulk;
  };
  for (const uint16_t spp : {uint16_t{1}, uint16_t{3}})
    for (const Case &c : {Case{"a flat", flat, true, false, true},
                          Case{"a flat as a picture", flat, false, false, true},
                          Case{"a picture with one sample at 40", hot, false, true, false}}) {
      SCOPED_TRACE(std::string(c.what) + (spp == 3 ? ", colour" : ", grey"));
      const std::string name = TempPath("unit.tif");
      TiffSpec spec{w, h, spp, 32, SAMPLEFORMAT_IEEEFP};
      if (spp == 3)
        spec.photometric = PHOTOMETRIC_RGB;
      WriteTiffFile(name, spec, c.value);
      Reading r;
      r.it.flatFrame = c.asFlat ? 1 : 0;
      ASSERT_GE(r.Read(name), 0) << r.Message();
      EXPECT_EQ(r.Message(), c.said ? kTiffFloatOverflow : "");
      std::vector<float> values;
      for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x)
          for (int k = 0; k < spp; ++k)
            values.push_back(static_cast<float>(c.value(x, y, k)));
      // Finds the median without a full sort. The values were first narrowed to float, as the file
      // holds them.
      std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
      const double factor = r.it.floatFactorTaken;
      if (c.bulk)
        EXPECT_NEAR(factor * values[values.size() / 2], 16384, 16384 * 0.01);
      else
        EXPECT_EQ(factor, 65536.0);
      for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x) {
          const dRGB16 p = PixelAt(*r.it.array, x, int(h) - 1 - y);
          for (int k = 0; k < (spp == 3 ? 3 : 1); ++k) {
            // The narrowing to float comes before the product, as in the file; a double could fall
            // on the other side of a whole number and be cut to a different word. The sample at 40
            // would reach 2621440 and is held at 65535.
            const double v = static_cast<float>(c.value(x, y, k)) * factor;
            ASSERT_EQ(p.w[k], std::min(65535.0, std::floor(v))) << x << "," << y << " " << k;
          }
        }
    }
}

// A tiled file reads as the same picture written in strips: the partial tiles at the right and
// bottom edges put each pixel where the file has it and nothing of their padding.
TEST(TiffReader, TiledFilesReadAsTheirStripedTwins) {
  struct Case {
    const char *label;
    uint32_t w, h;
    uint16_t spp, bps, photometric, planar;
    uint32_t tile;
  };
  const Case cases[] = {
      {"16-bit grey, 536 wide in 32 x 32 tiles", 536, 40, 1, 16, PHOTOMETRIC_MINISBLACK,
       PLANARCONFIG_CONTIG, 32},
      {"16-bit grey", 37, 21, 1, 16, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 16},
      {"8-bit grey", 37, 21, 1, 8, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 16},
      {"16-bit RGB", 37, 21, 3, 16, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16},
      {"8-bit RGB", 37, 21, 3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16},
      {"16-bit RGB planes", 37, 21, 3, 16, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, 16},
      {"8-bit RGB planes", 37, 21, 3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, 16},
      {"16-bit grey, tiles larger than the picture", 20, 9, 1, 16, PHOTOMETRIC_MINISBLACK,
       PLANARCONFIG_CONTIG, 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const uint32_t top = c.bps == 8 ? 255 : 65535;
    // The remainder keeps each value below the largest sample. At x = 36 in the top row it is 9252
    // at 16 bits, and 72 at 8 bits, which reads as 72 << 8 = 18432.
    auto value = [&](int x, int y, int s) { return double((x * 257 + y * 31 + s * 1000) % top); };
    TiffSpec spec{c.w, c.h, c.spp, c.bps, SAMPLEFORMAT_UINT, c.photometric, c.planar};
    const std::string striped = TempPath("striped.tif"), tiled = TempPath("tiled.tif");
    WriteTiffFile(striped, spec, value);
    // Nothing but the tiling changes between the two files, so any difference in the pixels comes
    // from how tiles are read.
    spec.tiled = true;
    spec.tileSize = c.tile;
    WriteTiffFile(tiled, spec, value);
    Reading s, t;
    ASSERT_GE(s.Read(striped), 0) << s.Message();
    ASSERT_GE(t.Read(tiled), 0) << t.Message();
    EXPECT_EQ(t.Message(), s.Message());
    ASSERT_EQ(t.it.array->DimSize(0), c.w);
    ASSERT_EQ(t.it.array->DimSize(1), c.h);
    // The file's top right pixel, in the last tile column.
    const uint16_t expect = static_cast<uint16_t>(value(int(c.w) - 1, 0, 0))
                            << (c.bps == 8 ? 8 : 0);
    EXPECT_EQ(PixelAt(*t.it.array, int(c.w) - 1, int(c.h) - 1).w[0], expect);
    // The count rises for each differing pixel, but only the first three are reported, so a
    // shifted tile does not flood the log.
    int wrong = 0;
    for (int y = 0; y < int(c.h); ++y)
      for (int x = 0; x < int(c.w); ++x)
        if (PixelAt(*t.it.array, x, y).Bits() != PixelAt(*s.it.array, x, y).Bits() && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(wrong, 0);
  }
}

// A tile far larger than the data of the file could fill is never allocated.
TEST(TiffReader, HostileTileSizeAllocatesNothing) {
  const std::string name = TempPath("bigtile.tif");
  {
    TIFF *tif = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 40u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 30u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t{1});
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t{16});
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 1u << 16); // a tile of 8 GiB
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 1u << 16);
    const uint8_t junk[64] = {0x78, 0x9C};
    // The raw call stores the bytes as given, without compressing them or asking for a full tile,
    // so the file stays tiny while its tags claim 8 GiB.
    TIFFWriteRawTile(tif, 0, const_cast<uint8_t *>(junk), sizeof junk);
    TIFFClose(tif);
  }
  // The limit of 512 MiB is a sixteenth of the claimed tile, so an attempt to allocate it fails in
  // the child. The reader must give its own error and leave no array.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
    Reading r;
    return r.Read(name) == -1 && r.Message() == kTiffReadError && r.it.array == nullptr;
  });
}

TEST(TiffReader, PaletteThroughTheRgbaInterface) {
  const std::string name = TempPath("palette.tif");
  TIFF *tif = TIFFOpen(name.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  // The map entries have a zero low byte because the RGBA interface returns 8 bits a channel;
  // fuller values could not come back equal.
  std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
  red[1] = 0xFF00;
  blue[1] = 0x8000;
  TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  uint8_t row[2] = {0, 1};
  TIFFWriteScanline(tif, row, 0, 0);
  TIFFClose(tif);
  Reading r;
  ASSERT_EQ(r.Read(name), 0);
  EXPECT_EQ(r.Message(), "");
  EXPECT_EQ(r.it.channels, -1);
  EXPECT_EQ(PixelAt(*r.it.array, 1, 0).w[0], 0xFF00);
  EXPECT_EQ(PixelAt(*r.it.array, 1, 0).w[2], 0x8000);
}

// The description of a picture refuses what its load refuses, with the load's text: strips or
// tiles that share their bytes (the data would fill a picture of 300 MB from 50 KB), a picture
// far larger than its data, a strip the library will not read. A sound picture is described.
TEST(TiffReader, DescriptionRefusesWhatTheLoadRefuses) {
  const std::string fine = TempPath("fine.tif");
  WriteTiffFile(fine, {64, 48, 1, 16, 1}, [](int x, int, int) { return x; });
  const std::string signedStrips = TempPath("signed_strips.tif");
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // it is read.
  std::ofstream(signedStrips, std::ios::binary) << SignedStripsTiff(false);
  // The handmade strips are first shown to load with true counts. Their refusal below then rests
  // on the false count and not on a slip in the builder.
  for (const std::string &name : {fine, signedStrips}) {
    ImageFileIter described(nullptr, nullptr), loaded(nullptr, nullptr);
    ASSERT_TRUE(ReadImageFileInfo(described, name.c_str(), 0, FK_TIFF)) << name;
    EXPECT_EQ(described.width, 64);
    EXPECT_EQ(described.height, 48);
    EXPECT_TRUE(LoadImageFile(loaded, name.c_str(), 0, true, FK_TIFF)) << name;
  }

  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"strips sharing one blob", SharedBlobTiff(4096, 512, false)},
      {"tiles sharing one blob", SharedBlobTiff(4096, 1024, true)},
      {"a picture far larger than its data", HugeClaimTiff()},
      {"a strip reaching past the end of the file", SignedStripsTiff(true)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("shared.tif");
    std::ofstream(name, std::ios::binary) << c.bytes;
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(size_t{256} << 20), [&] {
      ImageFileIter loaded(nullptr, nullptr);
      const bool load = LoadImageFile(loaded, name.c_str(), 0, true, FK_TIFF);
      ImageFileIter info(nullptr, nullptr);
      const bool described = ReadImageFileInfo(info, name.c_str(), 0, FK_TIFF);
      // The two pointers are tested before the strings are built from them, since a string must
      // not be made from null.
      return !load && !described && loaded.error.text && info.error.text &&
             std::string(info.error.text) == loaded.error.text;
    });
  }
}

TEST(TiffReader, DamagedFilesAreRefused) {
  const std::string big = TempPath("big.tif");
  std::ofstream(big, std::ios::binary) << HugeClaimTiff();
  Reading r;
  EXPECT_EQ(r.Read(big), -1);
  EXPECT_EQ(r.Message(), kTiffReadError);
  EXPECT_EQ(r.it.array, nullptr);

  const std::string cut = TempPath("cut.tif");
  WriteTiffFile(cut, {64, 64, 3, 16, 1, PHOTOMETRIC_RGB}, [](int x, int, int) { return x; });
  // The pixels alone take 64 * 64 * 3 * 2 = 24576 bytes, and the library writes the directory
  // behind them on closing, so the cut removes most of the data and the directory too.
  std::filesystem::resize_file(cut, 3000);
  Reading t;
  EXPECT_EQ(t.Read(cut), -1);
  EXPECT_EQ(t.Message(), kTiffReadError);

  const std::string cutGrey = TempPath("cut-grey.tif");
  WriteTiffFile(cutGrey, {64, 64, 1, 16, 1}, [](int x, int, int) { return x; });
  std::filesystem::resize_file(cutGrey, 3000);
  Reading g;
  EXPECT_EQ(g.Read(cutGrey), -1);
  EXPECT_EQ(g.Message(), kTiffReadError);

  const std::string junk = TempPath("junk.tif");
  std::ofstream(junk, std::ios::binary) << "II*\0garbage-garbage";
  EXPECT_FALSE(IsReadableTiff(junk.c_str()));
  Reading j;
  EXPECT_EQ(j.Read(junk), -1);
  EXPECT_EQ(j.Message(), kTiffReadError);
  // The writer reports failure by returning a text, where success gives null; a directory that
  // does not exist makes the creation fail.
  EXPECT_STREQ(WriteTiffRGB16("/nonexistent-dir/x.tif",
                              MakeImage(2, 2, [](int, int, int) { return 1; }), true, false, false,
                              nullptr),
               kTiffCreateError);
}
