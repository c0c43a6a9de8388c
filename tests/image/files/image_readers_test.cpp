/*
 * Builds small bitmap, text table, sensor frame and Andor files in a scratch folder, reads them
 * back through LoadImageFile and ReadImageFileInfo, and compares pixels, formats and message texts
 * with tables of expected results. The binary headers start as zeroed buffers into which fields
 * are patched at fixed offsets, so a field that is not set reads as 0. Loaded arrays count y from
 * the bottom: the top row of a picture is found at the highest y. Samples of bitmaps sit in the
 * high byte of a 16-bit word, hence the shifts by 8, while text, sensor and Andor values are
 * compared as whole words. Several tests ask for the description as well as the load, because the
 * two must agree on what is refused.
 */
#include "base/datafile/file_kind.h"
#include "image/decode/load_context.h"
#include "image/files/bmp_file.h"
#include "image/files/camera_files.h"
#include "image/files/image_file_read.h"
#include "image/files/image_file_texts.h"

#include "image_files_fixture.h"
#include "support/child_limits.h"

#include <array>
#include <cstring>

namespace {

// Writes the low `bytes` bytes of value at offset `at`, lowest byte first: 1162 in 4 bytes becomes
// 8A 04 00 00. It overwrites and does not grow the vector, so v must already reach at + bytes.
void PutLe(std::vector<unsigned char> &v, size_t at, uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k)
    v[at + k] = static_cast<unsigned char>(value >> (8 * k));
}

// The 16-bit image is reduced to 8 bits a channel on its way into the bitmap, so the loaded pixel
// is compared with DisplayByte of the original word and not with the word itself. The second half
// writes an 8-bit bitmap with a grey colour table.
TEST(BmpFiles, TwentyFourBitRoundTripAndPaletteGrey) {
  ScratchDir dir;
  const Arry image = Pattern(5, 3);
  std::unique_ptr<Dib> dib;
  ASSERT_TRUE(RGB16ToDib24(dib, image));
  const std::string name = dir.File("a.bmp");
  ASSERT_EQ(WriteDibFile(name.c_str(), *dib), nullptr);
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1));
  EXPECT_EQ(it.format, ImgFmtBmp);
  EXPECT_EQ(it.width, 5);
  EXPECT_EQ(it.bitsPerSample, 8);
  const dRGB16 p = PixelAt(*it.GetArray(), 4, 2);
  EXPECT_EQ(p.w[0] >> 8, DisplayByte(PixelAt(image, 4, 2).w[0]));
  EXPECT_EQ(p.w[2] >> 8, DisplayByte(PixelAt(image, 4, 2).w[2]));

  // An 8-bit bitmap: the index bytes are the samples of the mosaic decoder.
  Dib grey;
  grey.width = 3;
  grey.height = 2;
  grey.bitCount = 8;
  // Multiplying by 0x010101 puts the same byte into all three colours: index 10 becomes 0x0A0A0A.
  for (uint32_t i = 0; i < 256; ++i)
    grey.colours.push_back(i * 0x010101);
  // The buffer is sized by RowBytes and not by the width, so that any row padding is included; it
  // has to exist before Row() is written through.
  grey.bits.assign(static_cast<size_t>(grey.RowBytes() * 2), 0);
  grey.Row(0)[1] = 10;
  grey.Row(1)[2] = 200;
  const std::string g = dir.File("g.bmp");
  ASSERT_EQ(WriteDibFile(g.c_str(), grey), nullptr);
  ImageFileIter gi(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(gi, g.c_str(), 0, true, 1));
  // Three channels although the file has one byte a pixel, as the indices are taken as mosaic
  // samples. Index 10 at (1, 0) is expected as 2560 and index 200 at (2, 1) as 51200.
  EXPECT_EQ(gi.channels, 3);
  EXPECT_EQ(PixelAt(*gi.GetArray(), 1, 0).w[0], 10 * 256);
  EXPECT_EQ(PixelAt(*gi.GetArray(), 2, 1).w[1], 200 * 256);
}

// The description takes every info header the reading takes (the later ones begin with the
// 40-byte one), and no other.
TEST(BmpFiles, InfoAcceptsTheHeaderSizesReadingTakes) {
  ScratchDir dir;
  // A negative bitsPerSample stands for indices into a colour table, as in the 8-bit and 4-bit
  // rows; 16-bit pixels without masks count as 5 bits a channel. Header sizes 64 and 16 must be
  // refused although the rest of the file is built the same way.
  struct Case {
    uint32_t headerSize;
    uint16_t bits;
    bool ok;
    int channels, bitsPerSample;
  } cases[] = {{40, 24, true, 3, 8},  {40, 8, true, 3, -8},   {40, 4, true, 3, -4},
               {40, 1, true, 1, 1},   {40, 16, true, 3, 5},   {12, 24, true, 3, 8},
               {52, 32, true, 3, 8},  {56, 16, true, 3, 5},   {108, 24, true, 3, 8},
               {124, 8, true, 3, -8}, {64, 24, false, 0, 0}, {16, 24, false, 0, 0}};
  for (const Case &c : cases) {
    // The largest header, a full colour table, then pixel data enough for every case.
    constexpr uint32_t kPixelsAt = 14 + 124 + 1024;
    // The largest case needs 7 x 4 bytes in each of 9 rows, 252 in all, so 512 bytes of pixel data
    // keep a case from failing for want of data.
    std::vector<unsigned char> b(kPixelsAt + 512, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe(b, 10, kPixelsAt, 4);
    PutLe(b, 14, c.headerSize, 4);
    // The 12-byte header stores width and height in 16 bits each, which moves the bit count to
    // offset 24; the longer ones use 32 bits each and have it at 28.
    if (c.headerSize == 12) {
      PutLe(b, 18, 7, 2);
      PutLe(b, 20, 9, 2);
      PutLe(b, 24, c.bits, 2);
    } else {
      PutLe(b, 18, 7, 4);
      PutLe(b, 22, 9, 4);
      PutLe(b, 28, c.bits, 2);
    }
    const std::string name = dir.File("h.bmp");
    WriteBytes(name, b);
    ImageFileIter it(nullptr, nullptr);
    EXPECT_EQ(ReadImageFileInfo(it, name.c_str(), 0, FK_BMP), c.ok) << c.headerSize;
    // What the description accepts must also load, so a header size known to just one of the two
    // operations fails here.
    if (c.ok) {
      ImageFileIter loaded(nullptr, nullptr);
      EXPECT_TRUE(LoadImageFile(loaded, name.c_str(), 0, true, FK_BMP)) << c.headerSize;
      EXPECT_EQ(it.width, 7);
      EXPECT_EQ(it.height, 9);
      EXPECT_EQ(it.channels, c.channels);
      EXPECT_EQ(it.bitsPerSample, c.bitsPerSample);
    } else {
      EXPECT_STREQ(it.error.text, kImgTextCannotOpen);
    }
  }
}

// A negative height means rows stored from the top and is described by its absolute value.
// INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow; it is refused
// like a zero size or a negative width.
TEST(BmpFiles, InfoRefusesSizesNoBitmapCanHave) {
  ScratchDir dir;
  struct Case {
    int32_t width, height;
    bool ok;
  } cases[] = {{7, -9, true}, {7, INT32_MIN, false}, {7, 0, false}, {0, 9, false}, {-7, 9, false}};
  for (const Case &c : cases) {
    // 7 pixels of 3 bytes pad to rows of 24 bytes, 216 for 9 rows, so the 256 bytes after the
    // header suffice for the one accepted case.
    std::vector<unsigned char> b(14 + 40 + 256, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe(b, 10, 14 + 40, 4);
    PutLe(b, 14, 40, 4);
    // The cast keeps the two's complement bits, so a negative number is stored as the file format
    // has it: -9 as a height becomes F7 FF FF FF.
    PutLe(b, 18, static_cast<uint32_t>(c.width), 4);
    PutLe(b, 22, static_cast<uint32_t>(c.height), 4);
    PutLe(b, 28, 24, 2);
    const std::string name = dir.File("s.bmp");
    WriteBytes(name, b);
    ImageFileIter it(nullptr, nullptr);
    EXPECT_EQ(ReadImageFileInfo(it, name.c_str(), 0, FK_BMP), c.ok) << c.width << " " << c.height;
    if (c.ok) {
      EXPECT_EQ(it.height, 9); // rows stored from the top
    } else {
      EXPECT_STREQ(it.error.text, kImgTextCannotOpen);
    }
  }
}

// A bitmap file put together byte by byte: masks inside the later info headers, or after the
// 40-byte one; the colour table; the pixel data as given.
struct BmpSpec {
  // MakeBmp writes fields up to offset 50, so this must be at least 40. Masks with a larger header
  // need room inside it: 52 for three masks, 56 for four.
  uint32_t headerSize = 40;
  int32_t width = 0, height = 0;
  uint16_t bits = 0;
  // Values used here: 0 plain rows, 1 run-length codes of 8-bit pixels, 2 the same for 4-bit
  // pixels, 3 bit fields, 6 bit fields with alpha.
  uint32_t compression = 0;
  std::vector<uint32_t> masks;   // red, green, blue (, alpha)
  std::vector<uint32_t> palette; // B | G << 8 | R << 16
  std::vector<unsigned char> data;
};

// Lays out file header, info header, masks, colour table and pixel data in this order. Masks take
// extra room after a 40-byte header alone: three of them put the pixel data at 14 + 40 + 12 = 66,
// while a 108-byte header holds them itself and the data starts at 122. Sizes are written as
// given, without a check against the data, which lets a test claim more pixels than it supplies.
std::vector<unsigned char> MakeBmp(const BmpSpec &spec) {
  const size_t maskBytes = spec.headerSize == 40 ? 4 * spec.masks.size() : 0;
  const size_t offBits = 14 + spec.headerSize + maskBytes + 4 * spec.palette.size();
  std::vector<unsigned char> b(offBits, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe(b, 2, static_cast<uint32_t>(offBits + spec.data.size()), 4);
  PutLe(b, 10, static_cast<uint32_t>(offBits), 4);
  PutLe(b, 14, spec.headerSize, 4);
  PutLe(b, 18, static_cast<uint32_t>(spec.width), 4);
  PutLe(b, 22, static_cast<uint32_t>(spec.height), 4);
  PutLe(b, 26, 1, 2);
  PutLe(b, 28, spec.bits, 2);
  PutLe(b, 30, spec.compression, 4);
  // The number of colours in the table. An empty palette leaves 0, which in this format means the
  // full table for the bit depth, 256 entries for 8 bits.
  PutLe(b, 46, static_cast<uint32_t>(spec.palette.size()), 4);
  for (size_t k = 0; k < spec.masks.size(); ++k)
    PutLe(b, 54 + 4 * k, spec.masks[k], 4); // inside the later headers, else just after
  // Must agree with the sum in offBits, or the table would run into the pixel data.
  const size_t table = 14 + spec.headerSize + maskBytes;
  for (size_t k = 0; k < spec.palette.size(); ++k)
    PutLe(b, table + 4 * k, spec.palette[k], 4);
  b.insert(b.end(), spec.data.begin(), spec.data.end());
  return b;
}

// One row of 16- or 32-bit pixels, padded to 4 bytes.
std::vector<unsigned char> PixelRow(const std::vector<uint32_t> &pixels, int bytes) {
  // Rounds the byte count up to a multiple of 4: five 16-bit pixels are 10 bytes and take 12. The
  // padding stays 0.
  std::vector<unsigned char> row((pixels.size() * bytes + 3) / 4 * 4, 0);
  for (size_t x = 0; x < pixels.size(); ++x)
    PutLe(row, x * bytes, pixels[x], bytes);
  return row;
}

// A bitmap the reading refuses is never described as fine: the description refuses it with the
// reading's text.
TEST(BmpFiles, InfoRefusesWhatReadingRefuses) {
  // Each case goes through both operations, and both must fail with kImgTextRawFailed.
  ScratchDir dir;
  const auto spec = [](int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                       std::vector<unsigned char> data) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.compression = compression;
    s.data = std::move(data);
    return s;
  };
  // The data is complete, 4 pixels of 2 bytes in 2 rows, so the masks alone are at fault: 0x7C00
  // and 0x07E0 both contain bit 0x0400.
  BmpSpec sharedMasks = spec(4, 2, 16, 3, std::vector<unsigned char>(16, 0));
  sharedMasks.masks = {0x7C00, 0x07E0, 0x001F};
  // The first case would need 3158064 x 3 bytes for each of 48 rows, about 455 million, and has
  // 64. The run-length case ends two rows properly and then starts a third run in a picture of two
  // rows.
  const struct Case {
    const char *what;
    BmpSpec spec;
  } cases[] = {
      // A header claiming 3158064 x 48 pixels over a few bytes.
      {"too little data", spec(3158064, 48, 24, 0, std::vector<unsigned char>(64, 0x30))},
      {"unknown compression", spec(4, 2, 24, 4, std::vector<unsigned char>(32, 0))},
      {"masks sharing bits", sharedMasks},
      {"colour table cut off", spec(4, 2, 8, 0, std::vector<unsigned char>(8, 0))},
      {"run below the last row", spec(4, 2, 8, 1, {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1})},
      {"two bits a pixel", spec(4, 2, 2, 0, std::vector<unsigned char>(8, 0))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BmpSpec s = c.spec;
    // The run-length case gets its full colour table so that its codes are what is refused. The
    // plain 8-bit case must stay without one, since the missing table is its subject.
    if (s.bits == 8 && s.compression == 1)
      s.palette.assign(256, 0);
    const std::string name = dir.File("refused.bmp");
    WriteBytes(name, MakeBmp(s));
    ImageFileIter loaded(nullptr, nullptr);
    EXPECT_FALSE(LoadImageFile(loaded, name.c_str(), 0, true, FK_BMP));
    EXPECT_STREQ(loaded.error.text, kImgTextRawFailed);
    // A fresh iterator, so that the text left by the load cannot pass for the description's own.
    ImageFileIter info(nullptr, nullptr);
    EXPECT_FALSE(ReadImageFileInfo(info, name.c_str(), 0, FK_BMP));
    EXPECT_STREQ(info.error.text, kImgTextRawFailed);
  }
}

// Each case is one row of pixels whose channels are cut out by the masks and stretched to 8 bits,
// so that a field of all ones gives 0xFF whatever its width. After the table come a picture stored
// from the top and masks that must be refused.
TEST(BmpFiles, BitFieldsGiveEachChannelItsBits) {
  ScratchDir dir;
  using Rgb = std::array<int, 3>;
  // Example 5-6-5, pixel 0x8410: red is 16 of 31 and becomes 0x84, green 32 of 63 becomes 0x82. In
  // the 1-bit case the mask 0x10004 reaches beyond 16 bits and is cut to 0x4, so pixel 0x5 has red
  // and blue set. The plain 5-5-5 masks are the exception and keep values of 0 to 31: 0x0401 gives
  // red 1 and blue 1.
  struct Case {
    const char *what;
    uint32_t headerSize, compression;
    uint16_t bits;
    std::vector<uint32_t> masks, pixels;
    std::vector<Rgb> rgb; // 8-bit values (5-bit ones for the plain 16-bit layout)
  } cases[] = {
      {"32 RGBA", 40, 3, 32, {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
       {0x112233FF, 0xFE000080}, {{0x11, 0x22, 0x33}, {0xFE, 0, 0}}},
      {"32 ABGR", 124, 3, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
       {0x80332211, 0x0000FF00}, {{0x11, 0x22, 0x33}, {0, 0xFF, 0}}},
      {"32 XBGR", 108, 3, 32, {0xFF, 0xFF00, 0xFF0000}, {0x00332211}, {{0x11, 0x22, 0x33}}},
      {"32 standard", 124, 3, 32, {0xFF0000, 0xFF00, 0xFF}, {0xAA112233}, {{0x11, 0x22, 0x33}}},
      {"32 alpha bit fields", 40, 6, 32, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, {0x44556601},
       {{0x44, 0x55, 0x66}}},
      {"32 ten bits", 56, 3, 32, {0x3FF00000, 0xFFC00, 0x3FF},
       {(0x3FFu << 20) | (0x200u << 10) | 0x003}, {{0xFF, 0x80, 0}}},
      {"32 fields ignored without bit fields", 124, 0, 32, {0xFF, 0xFF00, 0xFF0000},
       {0x00112233}, {{0x11, 0x22, 0x33}}},
      {"16 5-6-5", 40, 3, 16, {0xF800, 0x07E0, 0x001F},
       {0xF800, 0x07E0, 0x001F, 0x0821, 0x8410},
       {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0x08, 0x04, 0x08}, {0x84, 0x82, 0x84}}},
      {"16 5-6-5 in a version 4 header", 108, 3, 16, {0xF800, 0x07E0, 0x001F}, {0xFFFF},
       {{0xFF, 0xFF, 0xFF}}},
      {"16 5-6-5 alpha bit fields", 40, 6, 16, {0xF800, 0x07E0, 0x001F, 0}, {0x07E0},
       {{0, 0xFF, 0}}},
      {"16 4-4-4-4", 40, 3, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0xFA51},
       {{0xAA, 0x55, 0x11}}},
      {"16 1-bit fields, masks beyond the pixel cut", 40, 3, 16, {0x10004, 0x2, 0x1}, {0x5},
       {{0xFF, 0, 0xFF}}},
      {"16 plain layout stays 5-bit", 40, 3, 16, {0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x0401},
       {{31, 31, 31}, {1, 0, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BmpSpec spec;
    spec.headerSize = c.headerSize;
    spec.compression = c.compression;
    // The picture is as wide as the case has pixels, so adding a pixel to a case needs a matching
    // entry in rgb.
    spec.width = static_cast<int32_t>(c.pixels.size());
    spec.height = 1;
    spec.bits = c.bits;
    spec.masks = c.masks;
    spec.data = PixelRow(c.pixels, c.bits / 8);
    const std::string name = dir.File("f.bmp");
    WriteBytes(name, MakeBmp(spec));
    ImageFileIter it(nullptr, nullptr);
    // A failed load has to end the test here, because the array is dereferenced below.
    ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1));
    ASSERT_EQ(it.width, spec.width);
    const Arry &a = *it.GetArray();
    for (int x = 0; x < spec.width; ++x)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(PixelAt(a, x, 0).w[k] >> 8, c.rgb[x][k]) << "pixel " << x << " channel " << k;
  }

  // Rows stored from the top keep their places.
  BmpSpec top;
  top.width = 1;
  // The negative height says that the first row of the data is the top one. In the loaded array it
  // must therefore appear at y = 1, with the second row at y = 0.
  top.height = -2;
  top.bits = 32;
  top.compression = 3;
  top.masks = {0xFF000000, 0xFF0000, 0xFF00};
  top.data = PixelRow({0x10000000}, 4); // top row: red 0x10
  const auto bottom = PixelRow({0x00200000}, 4);
  top.data.insert(top.data.end(), bottom.begin(), bottom.end());
  const std::string name = dir.File("top.bmp");
  WriteBytes(name, MakeBmp(top));
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1));
  EXPECT_EQ(PixelAt(*it.GetArray(), 0, 1).w[0] >> 8, 0x10);
  EXPECT_EQ(PixelAt(*it.GetArray(), 0, 0).w[1] >> 8, 0x20);

  // Masks that share bits or are not one run of bits describe no pixel.
  for (const std::vector<uint32_t> &masks :
       {std::vector<uint32_t>{0xFF00, 0x0FF0, 0x000F}, {0xF0F0, 0x0F00, 0x000F},
        {0x0, 0x0F0F0000, 0xFF}}) {
    // The first set shares the bits 0x0F00 between red and green, the second has a gap within red,
    // the third a gap within green.
    BmpSpec bad;
    bad.width = 1;
    bad.height = 1;
    // The third set needs 32-bit pixels: in 16 bits its green mask 0x0F0F0000 would be cut to
    // nothing and its gap would not be tested.
    bad.bits = masks[1] > 0xFFFF ? 32 : 16;
    bad.compression = 3;
    bad.masks = masks;
    bad.data = PixelRow({0x1234}, bad.bits / 8);
    WriteBytes(name, MakeBmp(bad));
    ImageFileIter b(nullptr, nullptr);
    EXPECT_FALSE(LoadImageFile(b, name.c_str(), 0, true, 1)) << masks[0];
    EXPECT_STREQ(b.error.text, kImgTextRawFailed);
  }
}

// Codes come in pairs. A count and a value make a run; after a 0, the second byte means end of
// line (0), end of bitmap (1), a move by the two bytes that follow (2), or that many literal
// pixels, padded to an even number of bytes. In 4-bit pictures a run alternates between the two
// halves of its byte: 5, 0x12 gives 1 2 1 2 1.
TEST(BmpFiles, RunLengthCodedBitmaps) {
  ScratchDir dir;
  using Rows = std::vector<std::vector<int>>; // indices, stored rows from the bottom
  // The second case traced: two pixels of 1 lead to x = 2, the move by 2, 1 goes to x = 4 in row
  // 1, where two pixels of 3 follow; after the end of line, a move by 5, 0 puts the 6 at the end
  // of row 2. Skipped pixels read 0. A run past the row end is clipped, but literal pixels or a
  // move past it are refused, and so is a run that starts above the last row.
  struct Case {
    const char *what;
    uint16_t bits;
    int32_t width, height;
    std::vector<unsigned char> codes;
    Rows rows; // empty: refused as damaged
  } cases[] = {
      {"RLE8 runs, absolute with padding, end of line",
       8, 6, 3,
       {3, 5, 0, 3, 7, 8, 9, 0, 0, 0, 2, 4, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1},
       {{5, 5, 5, 7, 8, 9}, {4, 4, 0, 0, 0, 0}, {1, 2, 3, 4, 0, 0}}},
      {"RLE8 moves right and up",
       8, 6, 3,
       {2, 1, 0, 2, 2, 1, 2, 3, 0, 0, 0, 2, 5, 0, 1, 6, 0, 1},
       {{1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 3, 3}, {0, 0, 0, 0, 0, 6}}},
      {"RLE8 codes ending without end of bitmap", 8, 3, 2, {3, 9}, {{9, 9, 9}, {0, 0, 0}}},
      {"RLE4 runs alternate, absolute nibbles",
       4, 5, 2,
       {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1},
       {{1, 2, 1, 2, 1}, {3, 4, 5, 0, 0}}},
      {"RLE4 absolute with padding, then a run",
       4, 7, 1,
       {0, 5, 0xAB, 0xCD, 0xE0, 0, 2, 0xF1, 0, 1},
       {{0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 1}}},
      // Writers code a row as a run of its width rounded up: the run ends at the row end.
      {"RLE8 run past the row end, then end of line",
       8, 6, 2,
       {8, 1, 0, 0, 2, 3, 4, 4, 0, 1},
       {{1, 1, 1, 1, 1, 1}, {3, 3, 4, 4, 4, 4}}},
      {"RLE8 run past the row end without end of line", 8, 6, 2, {7, 1, 0, 1},
       {{1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}}},
      {"RLE4 run past the row end", 4, 5, 2, {8, 0x12, 0, 0, 6, 0x34, 0, 1},
       {{1, 2, 1, 2, 1}, {3, 4, 3, 4, 3}}},
      {"run past the picture", 8, 2, 1, {2, 1, 0, 0, 1, 1, 0, 1}, {}},
      {"absolute past the row", 8, 2, 1, {0, 3, 1, 2, 3, 0, 0, 1}, {}},
      {"absolute cut off", 8, 12, 1, {0, 10, 1, 2, 3}, {}},
      {"move past the row", 8, 4, 2, {2, 1, 0, 2, 3, 0, 0, 1}, {}},
      {"move past the picture", 8, 4, 2, {0, 2, 0, 3, 0, 1}, {}},
      {"move cut off", 4, 4, 2, {0, 2, 1}, {}},
  };
  std::vector<uint32_t> grey;
  for (uint32_t i = 0; i < 256; ++i)
    grey.push_back(i * 0x010101);
  std::vector<uint32_t> sixteen;
  // The factor 17 spreads 0 to 15 over 0 to 255, so index 0xA has the grey 170. The comparison
  // below uses the same factor for 4-bit pictures.
  for (uint32_t i = 0; i < 16; ++i)
    sixteen.push_back(i * 17 * 0x010101);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BmpSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.bits = c.bits;
    spec.compression = c.bits == 8 ? 1 : 2;
    spec.palette = c.bits == 8 ? grey : sixteen;
    spec.data = c.codes;
    const std::string name = dir.File("r.bmp");
    WriteBytes(name, MakeBmp(spec));
    ImageFileIter it(nullptr, nullptr);
    const bool loaded = LoadImageFile(it, name.c_str(), 0, true, 1);
    // The refused cases end here, since there is no picture to compare.
    if (c.rows.empty()) {
      EXPECT_FALSE(loaded);
      EXPECT_STREQ(it.error.text, kImgTextRawFailed);
      continue;
    }
    ASSERT_TRUE(loaded);
    const Arry &a = *it.GetArray();
    // The size is the declared one even where the codes stop early, as in the case that writes one
    // of two rows.
    ASSERT_EQ(a.DimSize(0), uint32_t(c.width));
    ASSERT_EQ(a.DimSize(1), uint32_t(c.height));
    // 8-bit indices are the mosaic decoder's samples; 4-bit ones go through the colour table.
    const int scale = c.bits == 8 ? 1 : 17;
    // rows[y] can be indexed with the array's y as it stands, as both count from the bottom.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(PixelAt(a, x, y).w[0] >> 8, c.rows[y][x] * scale) << x << ", " << y;
  }
}

// A few codes declaring a huge picture allocate nothing for it; codes that write every pixel of
// a large picture load it.
TEST(BmpFiles, RunLengthPicturesBeyondTheirCodes) {
  ScratchDir dir;
  BmpSpec huge;
  // 900 million pixels: even at one byte each they would not fit into the 256 MiB given to the
  // check below, while the file holds codes for a single pixel.
  huge.width = 30000;
  huge.height = 30000;
  huge.bits = 8;
  huge.compression = 1;
  huge.data = {1, 7, 0, 1};
  const std::string hugeName = dir.File("huge.bmp");
  WriteBytes(hugeName, MakeBmp(huge));
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return !LoadImageFile(it, hugeName.c_str(), 0, true, 1) &&
           std::strcmp(it.error.text, kImgTextRawFailed) == 0;
  });

  BmpSpec full;
  full.width = 5100; // 20 runs of 255 a row
  full.height = 2000;
  full.bits = 8;
  full.compression = 1;
  // Each row is 20 runs and an end of line, 42 bytes for 5100 pixels, and carries the low byte of
  // its number. The last pixel of the last row, 1999 & 0xFF = 207, then shows that the codes
  // stayed in step through the whole picture.
  for (int y = 0; y < full.height; ++y) {
    for (int k = 0; k < 20; ++k)
      full.data.insert(full.data.end(), {255, static_cast<unsigned char>(y & 0xFF)});
    full.data.insert(full.data.end(), {0, 0});
  }
  full.data.insert(full.data.end(), {0, 1});
  const std::string fullName = dir.File("full.bmp");
  WriteBytes(fullName, MakeBmp(full));
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(it, fullName.c_str(), 0, true, 1));
  EXPECT_EQ(PixelAt(*it.GetArray(), 5099, 1999).w[0], (1999 & 0xFF) << 8);
}

// Numbers are separated by blanks and the comma is the decimal sign. They become whole levels by
// dropping the fraction and limiting to 0 to 65535: 300,9 gives 300, 70000 gives 65535 and -4
// gives 0.
TEST(TextImages, ReadsRowsTopFirstWithDecimalComma) {
  ScratchDir dir;
  const std::string name = dir.File("t.txt");
  const std::string text = "#TSG Lock-In data consisting of 2 lines with 3 columns\n"
                           "1,5 2 70000\n"
                           "-4 300,9 5\n";
  WriteBytes(name, {text.begin(), text.end()});
  ImageFileIter it(nullptr, nullptr);
  NewStr description;
  // The iterator holds a pointer to the string, and the text is read from the string after
  // loading, so it must stay alive as long as the iterator uses it.
  it.description = &description;
  ASSERT_TRUE(ReadImageFileInfo(it, name.c_str(), 0, 1));
  EXPECT_EQ(it.format, ImgFmtTextImage);
  EXPECT_EQ(it.width, 3);
  EXPECT_EQ(it.height, 2);
  ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1));
  // Loading adds the monochrome flag, which the description above does not report.
  EXPECT_EQ(it.format, ImgFmtMonochrome | ImgFmtTextImage);
  EXPECT_STREQ(description.text, "#TSG Lock-In data consisting of 2 lines with 3 columns");
  const Arry &a = *it.GetArray();
  ASSERT_EQ(a.DimSize(0), 3u);
  ASSERT_EQ(a.DimSize(1), 2u);
  EXPECT_EQ(PixelAt(a, 0, 1).w[0], 1);     // first line = top row; 1,5 truncated
  EXPECT_EQ(PixelAt(a, 2, 1).w[1], 65535); // limited
  EXPECT_EQ(PixelAt(a, 0, 0).w[2], 0);     // negative
  EXPECT_EQ(PixelAt(a, 1, 0).w[0], 300);
  EXPECT_EQ(PixelAt(a, 1, 0).w[3], dRGB16PlainTag);

  // Into a bitmap: the levels' high bytes.
  ImageFileIter bitmap(nullptr, nullptr);
  // With false for the array the levels go into a bitmap of 3 bytes a pixel. The limited 65535
  // gives 255, and 300 gives 1, its high byte.
  ASSERT_TRUE(LoadImageFile(bitmap, name.c_str(), 0, false, 1));
  ASSERT_EQ(bitmap.source, SrcDib);
  EXPECT_EQ(bitmap.dib->Row(1)[3 * 2], 255);
  EXPECT_EQ(bitmap.dib->Row(0)[3 * 1], 1);

  EXPECT_FALSE(LoadImageFile(it, name.c_str(), 1, true, 1));
  EXPECT_STREQ(it.error.text, kImgTextOnlyOneImage);
}

// The header claims 99999 x 99999, yet the lines themselves decide: reading ends at the empty
// line, so the 5 6 after it is not part of the picture. A file without any number in its first
// data line is refused.
TEST(TextImages, ShortLineEndsReadingWithWarning) {
  ScratchDir dir;
  const std::string name = dir.File("s.txt");
  const std::string text = "x consisting of 99999 lines with 99999 columns\n1 2\n3 4\n\n5 6\n";
  WriteBytes(name, {text.begin(), text.end()});
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, FK_LOCKIN));
  EXPECT_EQ(it.GetArray()->DimSize(1), 2u); // the empty line ends the table
  const std::string bad = dir.File("b.txt");
  const std::string none = "header only\nabc\n";
  WriteBytes(bad, {none.begin(), none.end()});
  EXPECT_FALSE(LoadImageFile(it, bad.c_str(), 0, true, FK_LOCKIN));
  EXPECT_STREQ(it.error.text, kImgTextTooFewColumns);
}

TEST(TextImages, PaddingOfShortLinesIsBoundedByTheValuesRead) {
  ScratchDir dir;
  // A line of 16000 values, then 16000 lines of one value each: padded to the first line's
  // width they would fill 2 GB of doubles from 64 KB of text.
  std::string text = "x consisting of 16001 lines with 16000 columns\n";
  for (int k = 0; k < 16000; ++k)
    text += "7 ";
  text += "\n";
  for (int k = 0; k < 16000; ++k)
    text += "1\n";
  const std::string name = dir.File("flood.txt");
  WriteBytes(name, {text.begin(), text.end()});
  // The load must succeed with the rows read so far and carry the out-of-memory text. The width
  // stays at the 16000 of the first line, and fewer than 8 rows may remain.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return LoadImageFile(it, name.c_str(), 0, true, FK_LOCKIN) &&
           std::strcmp(it.error.text, kImgTextOutOfMemoryStop) == 0 &&
           it.GetArray()->DimSize(0) == 16000 && it.GetArray()->DimSize(1) < 8;
  });

  // Short lines in an ordinary table are still padded with the values of the line before.
  const std::string small = dir.File("short.txt");
  const std::string table = "x\n10 20 30 40\n5 6\n1 2 3 4\n";
  WriteBytes(small, {table.begin(), table.end()});
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(it, small.c_str(), 0, true, FK_LOCKIN));
  ASSERT_EQ(it.GetArray()->DimSize(1), 3u);
  EXPECT_EQ(PixelAt(*it.GetArray(), 3, 1).w[0], 40); // second line from the top, padded
  EXPECT_EQ(PixelAt(*it.GetArray(), 1, 1).w[0], 6);
}

// Each stored word is rotated right by 4 bits to give the sample: 0x1234 becomes 0x4123, and 50 <<
// 4 becomes 50 again. The first word of the file is the top-left pixel.
TEST(CameraFrames, WordsAreRotatedAndLevelsMapped) {
  ScratchDir dir;
  // The size must be exact, as sensor frames are told by their size.
  std::vector<unsigned char> b(kSensorDumpFullSize, 0);
  PutLe(b, 0, 0x1234, 2);         // top-left
  // A row is 1388 words of 2 bytes, so this is the first word of the second row, which is y = 1038
  // of 1040 in the array.
  PutLe(b, 2 * 1388, 50 << 4, 2); // second row, first column: sample 50
  const std::string name = dir.File("frame.raw");
  WriteBytes(name, b);
  // With a gain of 1 the samples stay as they are, even with a zero of 100. With a gain of 2 the
  // zero is taken off first: 0x4123 is 16675, which gives (16675 - 100) x 2 = 33150, and 50 falls
  // below the zero and ends at 0.
  struct Case {
    double zero, gain;
    uint16_t topLeft, sample50;
  } cases[] = {{0, 1, 0x4123, 50},
               {100, 1, 0x4123, 50},
               {100, 2, (0x4123 - 100) * 2 > 65535 ? 65535 : (0x4123 - 100) * 2, 0}};
  for (const Case &c : cases) {
    ImageFileIter it(nullptr, nullptr);
    // Zero and gain have to be set before loading, since they shape the levels that are written
    // into the array.
    it.decoding.zeroOffset = c.zero;
    it.decoding.levelGain = c.gain;
    NewStr description;
    it.description = &description;
    ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1));
    EXPECT_EQ(it.format, ImgFmtMonochrome | ImgFmtCameraFrame);
    EXPECT_STREQ(description.text, "FOB432SB F7M0 1388x1040");
    const Arry &a = *it.GetArray();
    EXPECT_EQ(PixelAt(a, 0, 1039).w[0], c.topLeft) << c.zero << " " << c.gain;
    EXPECT_EQ(PixelAt(a, 0, 1038).w[0], c.sample50) << c.zero << " " << c.gain;
  }
}

// An Andor file: title, then per image a header of F + E + X + 25 lines and F frames of floats.
std::string AndorHeader(bool first, int frames, int w, int h, const char *temp, const char *v55,
                        const char *v56) {
  // The first image's header opens differently from those that follow it. The second line holds 58
  // values counted from 1; those the tests look for in the description get telling values, and
  // most of the others are 0.
  std::string s = first ? "x 1\n" : "1\n";
  std::string line2;
  for (int t = 1; t <= 58; ++t) {
    std::string v = "0";
    if (t == 5)
      v = "86400";
    if (t == 6)
      v = temp;
    if (t == 13)
      v = "0.5";
    if (t == 19)
      v = "1e-7";
    if (t == 48)
      v = "-61";
    // Values 55 and 56 are the two parts of the version, from which the number of header lines is
    // worked out below.
    if (t == 55)
      v = v55;
    if (t == 56)
      v = v56;
    line2 += (t > 1 ? " " : "") + v;
  }
  s += line2 + "\n";
  // 4 and 15 make 4015, above both limits, so 4 + 1 lines are added. Version 0 gets the same
  // additional lines.
  const int version = std::atoi(v55) * 1000 + std::atoi(v56);
  const int e = version > 4012 || version == 0 ? 4 : 0;
  const int x = version > 4014 || version == 0 ? 1 : 0;
  for (int n = 3; n <= frames + e + x + 25; ++n) {
    if (n == 3)
      s += "iXon\n";
    else if (n == 24 + e)
      s += "a b c " + std::to_string(w) + " " + std::to_string(h) + " f " + std::to_string(frames) +
           " g " + std::to_string(frames * w * h) + " " + std::to_string(w * h) + "\n";
    else if (n == 25 + e)
      s += "s 1 " + std::to_string(h) + " " + std::to_string(w) + " 1 1 1\n";
    else
      s += "l\n";
  }
  return s;
}

// Appends the raw bytes of each float. The value tells where it belongs: base 5000, frame 2,
// sample 5 is 5205. This stays unambiguous while a frame has at most 100 samples.
void AppendFrames(std::string &s, int frames, int w, int h, float base) {
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < w * h; ++i) {
      const float v = base + f * 100 + i;
      char bytes[4];
      std::memcpy(bytes, &v, 4);
      s.append(bytes, 4);
    }
}

// Pictures are numbered through all images of the file: ten frames in the first and five in the
// second make 15.
TEST(AndorFiles, FramesAcrossImagesAndInformationText) {
  ScratchDir dir;
  std::string s = "Andor Technology Multi-Channel File\n";
  s += AndorHeader(true, 10, 3, 2, "-999", "0", "0");
  AppendFrames(s, 10, 3, 2, 1000);
  s += "0\n"; // no reference image
  s += AndorHeader(false, 5, 3, 2, "-20", "4", "15");
  AppendFrames(s, 5, 3, 2, 5000);
  const std::string name = dir.File("a.sif");
  WriteBytes(name, {s.begin(), s.end()});
  // The count is expected as a negative number, ten and five frames giving -15.
  EXPECT_EQ(CountFileImages(name.c_str(), 1, nullptr), -15);

  ImageFileIter it(nullptr, nullptr);
  NewStr description;
  it.description = &description;
  ASSERT_TRUE(LoadImageFile(it, name.c_str(), 12, true, 1));
  EXPECT_EQ(it.format, ImgFmtMonochrome | ImgFmtAndor);
  const Arry &a = *it.GetArray();
  ASSERT_EQ(a.DimSize(0), 3u);
  // Frame 12 = frame 2 of the background image; its first sample is the top-left pixel.
  EXPECT_EQ(PixelAt(a, 0, 1).w[0], 5200);
  // The sixth and last sample of a 3 x 2 frame is the bottom-right pixel.
  EXPECT_EQ(PixelAt(a, 2, 0).w[0], 5205);
  const std::string text = description.text;
  EXPECT_NE(text.find("Andor Technology Multi-Channel File\r\n"), std::string::npos);
  EXPECT_NE(text.find("Temperature (°C)\t: -20\r\n"), std::string::npos);
  EXPECT_EQ(text.find("(4.18.30005.0 ?)"), std::string::npos); // first image's text is cut

  ImageFileIter first(nullptr, nullptr);
  NewStr d1;
  first.description = &d1;
  // The first image has -999 as its temperature, and the text then shows value 48, -61, marked as
  // unstable. Its date is 86400 seconds, one day after the start of 1970.
  ASSERT_TRUE(LoadImageFile(first, name.c_str(), 0, true, 1));
  const std::string t1 = d1.text;
  EXPECT_NE(t1.find("Temperature (°C)\t: -61 (Unstable)\r\n"), std::string::npos);
  EXPECT_NE(t1.find("Software Version\t: 0.0.0.0 (4.18.30005.0 ?)\r\n"), std::string::npos);
  EXPECT_NE(t1.find("Date (UTC)\t: 02.01.1970 00:00:00"), std::string::npos) << t1;
}

// A file cut after three of the ten frames its header names: a frame beyond the cut is refused
// by the description as by the load, one before it described and loaded.
TEST(AndorFiles, DescriptionRefusesAFrameTheFileDoesNotHold) {
  ScratchDir dir;
  std::string s = "Andor Technology Multi-Channel File\n";
  s += AndorHeader(true, 10, 3, 2, "-999", "0", "0");
  // Three whole frames, 0 to 2, although the header promises ten.
  AppendFrames(s, 3, 3, 2, 1000);
  const std::string name = dir.File("cut.sif");
  WriteBytes(name, {s.begin(), s.end()});
  // Frame 2 is the last whole one; 5 lies within the promised ten but beyond the end of the data.
  for (const int frame : {2, 5}) {
    ImageFileIter info(nullptr, nullptr), loaded(nullptr, nullptr);
    const bool described = ReadImageFileInfo(info, name.c_str(), frame, 1);
    EXPECT_EQ(described, LoadImageFile(loaded, name.c_str(), frame, true, 1)) << frame;
    EXPECT_EQ(described, frame == 2);
    if (!described) {
      EXPECT_STREQ(info.error.text, loaded.error.text);
    }
  }
}

} // namespace
