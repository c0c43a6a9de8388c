// The tile check on the compressed header and its keys: hostile headers, the tile keys the check
// reads, the keys of quantising and dithering, the scale column, and the description's refusals.

#include "image/files/fits_tile_check.h"

#include "base/datafile/file_kind.h"
#include "fits_test_util.h"
#include "fits_tile_check_util.h"
#include "image/files/fits_reader.h"
#include "image/files/image_file_read.h"
#include "support/child_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace imagefiles_test;

TEST(FitsTileCheck, HostileCompressedHeadersAreNotParsed) {
  // Values that make CFITSIO divide by zero, overrun a buffer or allocate beyond reason while it
  // moves to the HDU. The library finds a value after the first '=' of a card, names a HIERARCH
  // card by what follows that word, and looks keywords up by name whatever their case.
  const std::string good = TempPath("rice_header.fits");
  WriteRiceFile(good, {16, {32, 8}, {32, 1}});
  const Bytes original = ReadBytes(good);
  struct Case {
    std::string replaced; // the first columns of the card replaced; empty: the card's own
    std::string card;
  };
  const Case cases[] = {
      {"", "ZTILE2  =                    0"},
      {"", "ZTILE2  =  0                 1"},
      {"", "ZTILE1  = 'BLOCKSIZE'"},
      {"", "ZNAXIS1 =                    0"},
      {"", "ZVAL1   =                    0"},
      {"", "ZVAL1   =                    F"}, // a logical the library takes as 0
      {"", "ZVAL2   =           (        2"},
      {"", "NAXIS1  =     \"              8"},
      {"", "TFIELDS =           1000000000"},
      {"", "NAXIS2  =$                   8"},
      {"", "TTYPE1  =999999999999999999999999999999999999999999999999999999999999999999999"},
      {"", "TTYPE1  = 'COMPRESSED_DATA"},
      {"ZTILE2  ", "ZTILE2 =0"},
      {"ZVAL1   ", "zval1   =                    0"},
      {"ZTILE1  ", "HIERARCH ZTILE1 = 0"},
      {"TFIELDS ", "TFIELDS   =         1000000000"},
  };
  EXPECT_TRUE(HeaderSafeInFile(good, 2880));
  const auto replaced = [&](const std::string &key, const std::string &card) {
    Bytes bytes = original;
    const auto at = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
    EXPECT_NE(at, bytes.end());
    std::fill(at, at + 80, ' ');
    std::copy(card.begin(), card.end(), at);
    const std::string name = TempPath("rice_hostile_header.fits");
    WriteBytes(name, bytes);
    return name;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.card);
    const std::string name =
        replaced(c.replaced.empty() ? c.card.substr(0, 8) : c.replaced, c.card);
    EXPECT_FALSE(HeaderSafeInFile(name, 2880));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      FitsReader reader;
      return reader.Open(name.c_str()) == 0 && CountFitsFrames(name.c_str()) == 0;
    });
  }
  // The library takes ZVAL1 of a Rice image for its block size whatever ZNAME1 names, and
  // divided by the 0 here: a ZNAME1 of another name, none, or one the check cannot read.
  for (const std::string &name1 :
       {std::string("ZNAME1  = 'OTHER'"), std::string("COMMENT no name of the first parameter"),
        std::string("ZNAME1  \x05\0\0\0= 'BLOCKSIZE'", 25)}) {
    SCOPED_TRACE(name1.substr(0, 20));
    Bytes bytes = original;
    const auto put = [&](const std::string &key, const std::string &card) {
      const auto at = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
      ASSERT_NE(at, bytes.end());
      std::fill(at, at + 80, ' ');
      std::copy(card.begin(), card.end(), at);
    };
    put("ZVAL1   ", "ZVAL1   =                    0");
    put("ZNAME1  ", name1);
    const std::string name = TempPath("rice_block_size_0.fits");
    WriteBytes(name, bytes);
    EXPECT_FALSE(HeaderSafeInFile(name, 2880));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      FitsReader reader;
      return reader.Open(name.c_str()) == 0 && CountFitsFrames(name.c_str()) == 0;
    });
  }
  // Garbage between a clean name and its '=' leaves the card what the library reads: BITPIX 8.
  const std::string name = replaced("BITPIX  ", "BITPIX  \x02\x02\x02\x02\x02PIX  =     8");
  EXPECT_TRUE(HeaderSafeInFile(name, 2880));
  const std::vector<uint64_t> pixels = FirstFramePixels(name);
  EXPECT_FALSE(pixels.empty());
  EXPECT_EQ(pixels, FirstFramePixels(good));
}

TEST(FitsTileCheck, ANulByteCountsOnlyInTheTileKeysTheCheckReads) {
  // A NUL byte ends a card for the library as for the check; inside a quoted value it leaves the
  // quote open. Cards the check reads for the library's sake (the tile keys and the table's column
  // keys) are refused with one; any other card keeps its file readable, as it is for the library:
  // a telescope's name or a temperature in the header of a compressed image, of an image
  // extension or of the primary image, and the comment of a structure card.
  enum Kind { Primary, Extension, Compressed };
  const auto value = [](long long k) { return double(k * 7919 % 4001); };
  std::string files[3];
  std::vector<uint64_t> pixels[3];
  for (const Kind kind : {Primary, Extension, Compressed}) {
    files[kind] = TempPath("nul_good_" + std::to_string(kind) + ".fits");
    FitsSpec spec{.bitpix = 16,
                  .axes = {32, 8},
                  .strings = {{"TELESCOP", "Refraktor"}, {"TIMESYS", "UTC"}},
                  .numbers = {{"TEMPERAT", -10.5}},
                  .extension = kind == Extension};
    if (kind == Compressed) {
      spec.compression = RICE_1;
      spec.tile = {32, 1};
    }
    WriteFitsFile(files[kind], spec, value);
    pixels[kind] = FirstFramePixels(files[kind]);
    ASSERT_EQ(pixels[kind].size(), 32u * 8u);
  }
  struct Case {
    Kind kind;
    const char *key; // the first card of the image's HDU so named
    bool inValue;    // the NUL in the quoted value, else after the value
    bool refused;
  };
  const Case cases[] = {
      {Compressed, "TELESCOP", false, false}, {Compressed, "TIMESYS ", false, false},
      {Compressed, "TEMPERAT", false, false}, {Compressed, "NAXIS   ", false, false},
      {Compressed, "TFIELDS ", false, false}, {Compressed, "ZTILE1  ", false, true},
      {Compressed, "ZCMPTYPE", false, true},  {Compressed, "ZVAL1   ", false, true},
      {Compressed, "TELESCOP", true, false},  {Compressed, "TIMESYS ", true, false},
      {Compressed, "TFORM1  ", true, true},   {Compressed, "ZCMPTYPE", true, true},
      {Extension, "TELESCOP", true, false},   {Extension, "TIMESYS ", true, false},
      {Extension, "TELESCOP", false, false},  {Primary, "TELESCOP", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) +
                 (c.kind == Primary     ? " (primary)"
                  : c.kind == Extension ? " (image extension)"
                                        : " (compressed)") +
                 (c.inValue ? ", in the value" : ""));
    Bytes bytes = ReadBytes(files[c.kind]);
    const size_t header = c.kind == Primary ? 0 : 2880;
    const std::string key = c.key;
    const auto at = std::search(bytes.begin() + long(header), bytes.end(), key.begin(), key.end());
    ASSERT_NE(at, bytes.end());
    const auto quote = std::find(at + 10, at + 80, '\'');
    const auto nul = c.inValue ? quote + 2 : std::find(at + 31, at + 80, ' ');
    ASSERT_LT(nul, at + 80);
    ASSERT_TRUE(!c.inValue || (quote < at + 80 && *nul != ' ' && *nul != '\''));
    *nul = 0;
    const std::string name = TempPath("nul_in_card.fits");
    WriteBytes(name, bytes);
    EXPECT_EQ(HeaderSafeInFile(name, header), !c.refused);
    if (c.refused) {
      EXPECT_TRUE(FirstFramePixels(name).empty());
    } else { // the library reads it as well
      std::vector<long> axes;
      EXPECT_EQ(ReadAllElements(name, axes).size(), 32u * 8u);
      EXPECT_EQ(FirstFramePixels(name), pixels[c.kind]);
    }
  }
}

TEST(FitsTileCheck, KeysOfQuantisingAndDitheringAreCheckedBeforeTheLibraryUsesThem) {
  // A dithered image is undone from the entry ZDITHER0 - 1 of the library's table of 10000
  // random values on; outside 1..10000 it read before the table and died. A method it does not
  // know, and an unquantised image whose tiles decode to other than floats, are refused too.
  const std::string dithered = TempPath("dithered.fits");
  WriteFitsFile(dithered, {.bitpix = -32, .axes = {40, 30}, .compression = RICE_1}, Ramp);
  ASSERT_EQ(KeyString(dithered, "ZQUANTIZ"), "SUBTRACTIVE_DITHER_1");
  const std::string lossless = TempPath("lossless.fits");
  WriteFitsFile(lossless,
                {.bitpix = -32, .axes = {40, 30}, .compression = GZIP_1, .lossless = true}, Ramp);
  ASSERT_EQ(KeyString(lossless, "ZQUANTIZ"), "NONE");
  const std::string words = TempPath("gzip_words.fits");
  WriteFitsFile(words, {.bitpix = 16, .axes = {40, 30}, .compression = GZIP_1}, Ramp);

  struct Case {
    const std::string &file;
    std::string key, card;
  };
  const Case refused[] = {
      {dithered, "ZDITHER0", "ZDITHER0=                 12.5"},
      {dithered, "ZDITHER0", "ZDITHER0= 'ONE'"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'SUBTRACTIVE_DITHER_3'"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'subtractive_dither_1'"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'NONE'"},
      {words, "ZSIMPLE", "ZQUANTIZ= 'NONE'"},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.card);
    const std::string name = WithCard(c.file, c.key, c.card);
    EXPECT_FALSE(HeaderSafeInFile(name, 2880));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      FitsReader reader;
      ImageFileIter it(nullptr, nullptr);
      return reader.Open(name.c_str()) == 0 && !LoadImageFile(it, name.c_str(), 0, true, FK_BINARY);
    });
  }
  // A seed outside the table passes the header, whose tiles may all be kept whole (fpack writes 0
  // beside such tiles): the quantised tiles refuse it, by the reader's decoding and by the
  // library's, described or loaded.
  for (const char *card : {"ZDITHER0=                   -5", "ZDITHER0=                    0",
                           "ZDITHER0=          -2000000000", "ZDITHER0=           2147483647",
                           "ZDITHER0=                10001"}) {
    SCOPED_TRACE(card);
    const std::string name = WithCard(dithered, "ZDITHER0", card);
    EXPECT_TRUE(HeaderSafeInFile(name, 2880));
    for (const bool own : {true, false}) {
      SCOPED_TRACE(own ? "decoded by the reader" : "decoded by the library");
      EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
        FitsReader::decodeTiles = own;
        ImageFileIter info(nullptr, nullptr);
        ImageFileIter it(nullptr, nullptr);
        return !ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY) &&
               !LoadImageFile(it, name.c_str(), 0, true, FK_BINARY);
      });
    }
  }
  // A tile of a float image kept unquantised that decodes to two bytes a pixel: the library
  // would read it eight bytes a pixel out of a buffer of four, past its end.
  {
    const std::string big = TempPath("gzip_words_tile.fits");
    WriteFitsFile(big,
                  {.bitpix = 16, .axes = {1000, 1000}, .compression = GZIP_1, .tile = {1000, 1000}},
                  [](long long k) { return double(k % 1000); });
    const std::string name = WithCard(WithCard(big, "ZSIMPLE", "ZQUANTIZ= 'NONE'"), "ZBITPIX",
                                      "ZBITPIX =                  -32");
    EXPECT_TRUE(HeaderSafeInFile(name, 2880));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      ImageFileIter it(nullptr, nullptr);
      return !LoadImageFile(it, name.c_str(), 0, true, FK_BINARY);
    });
  }
  // What writers write stays readable: the table's ends, no ZDITHER0 at all (the library starts
  // at the first entry), and the other methods.
  const Case read[] = {
      {dithered, "ZDITHER0", "ZDITHER0=                    1"},
      {dithered, "ZDITHER0", "ZDITHER0=                10000 / dither offset"},
      {dithered, "ZDITHER0", "COMMENT no dither offset"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'SUBTRACTIVE_DITHER_2'"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'NO_DITHER'"},
      {lossless, "ZQUANTIZ", "ZQUANTIZ= 'NONE    '"},
  };
  for (const Case &c : read) {
    SCOPED_TRACE(c.card);
    const std::string name = WithCard(c.file, c.key, c.card);
    EXPECT_TRUE(HeaderSafeInFile(name, 2880));
    EXPECT_EQ(FirstFramePixels(name).size(), 40u * 30u);
  }
}

TEST(FitsTileCheck, ASeedIsCheckedOnlyWhereATileIsQuantised) {
  // fpack -d keeps every tile of a float frame uncompressed and writes ZDITHER0 = 0 beside its
  // ZQUANTIZ = 'SUBTRACTIVE_DITHER_1': no tile takes the seed, and the frame reads as its plain
  // file, described and loaded, whatever the seed (the quantised ones above refuse it).
  if (!HaveTool("fpack"))
    GTEST_SKIP() << "no fpack";
  const std::string plain = TempPath("seedless_plain.fits"), packed = TempPath("seedless.fits.fz");
  WriteFitsFile(plain, {.bitpix = -32, .axes = {40, 30}}, Ramp);
  ASSERT_EQ(RunQuiet("fpack -d -O " + packed + " " + plain), 0);
  ASSERT_EQ(KeyString(packed, "ZDITHER0"), "0");
  const std::vector<uint64_t> expected = FirstFramePixels(plain);
  ASSERT_EQ(expected.size(), 40u * 30u);
  for (const char *card :
       {"", "ZDITHER0=                   -5", "ZDITHER0=                10001"}) {
    SCOPED_TRACE(card);
    const std::string name = *card ? WithCard(packed, "ZDITHER0", card) : packed;
    EXPECT_TRUE(HeaderSafeInFile(name, 2880));
    ImageFileIter info(nullptr, nullptr);
    EXPECT_TRUE(ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY));
    EXPECT_TRUE(FirstFramePixels(name) == expected);
  }
}

// The image list's description of a file refuses what the load's checks refuse, with the load's
// text, whether the reader decodes the tiles or the library does: cells outside the file, a tile
// stream of another size or of another magic number, data cut short. The same files whole are
// described and loaded.
TEST(FitsTileCheck, DescriptionRefusesWhatTheLoadRefuses) {
  const std::string rice = TempPath("describe_rice.fits");
  WriteRiceFile(rice, {16, {64, 16}, {64, 4}});
  const std::string hcompress = TempPath("describe_hcompress.fits");
  WriteFitsFile(hcompress,
                {.bitpix = 16, .axes = {50, 40}, .compression = HCOMPRESS_1, .tile = {32, 32}},
                [](long long k) { return double(k % 977); });
  const std::string plain = TempPath("describe_plain.fits");
  WriteFitsFile(plain, {.bitpix = 16, .axes = {64, 48}}, [](long long k) { return double(k); });
  // fpack's own HCOMPRESS file, where fpack is at hand.
  std::vector<std::string> files = {rice, hcompress, plain};
  const std::string fpacked = TempPath("describe_fpack_h.fits.fz");
  if (HaveTool("fpack")) {
    ASSERT_EQ(RunQuiet("fpack -h -O " + fpacked + " " + plain), 0);
    files.push_back(fpacked);
  }
  for (const std::string &name : files) {
    ImageFileIter info(nullptr, nullptr), loaded(nullptr, nullptr);
    EXPECT_TRUE(ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY)) << name;
    EXPECT_GT(info.width, 0) << name;
    EXPECT_TRUE(LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY)) << name;
  }

  const auto put32 = [](Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  struct Case {
    const char *what;
    const std::string &from;
    std::function<void(Bytes &)> damage;
  };
  const Case cases[] = {
      {"a Rice cell starting past the end of the file", rice,
       [&](Bytes &b) { put32(b, LayoutOf(rice).descriptors + 8 + 4, 1u << 30); }},
      {"HCOMPRESS stream of a wider tile", hcompress,
       [&](Bytes &b) {
         const TableLayout at = LayoutOf(hcompress);
         put32(b, at.heap + BigEndian32(&b[at.descriptors + 4]) + 2, 4096);
       }},
      {"a cell of 60 MB", hcompress,
       [&](Bytes &b) { put32(b, LayoutOf(hcompress).descriptors, 60u << 20); }},
      {"data cut short", plain, [](Bytes &b) { b.resize(2 * 2880); }},
      {"the first HCOMPRESS stream of another magic number", fpacked,
       [&](Bytes &b) {
         const TableLayout at = LayoutOf(fpacked);
         b[at.heap + BigEndian32(&b[at.descriptors + 4]) + 1] ^= 0x01;
       }},
  };
  for (const Case &c : cases) {
    if (std::find(files.begin(), files.end(), c.from) == files.end())
      continue;
    SCOPED_TRACE(c.what);
    Bytes bytes = ReadBytes(c.from);
    c.damage(bytes);
    const std::string name = TempPath("describe_damaged.fits");
    WriteBytes(name, bytes);
    for (const bool decodeTiles : {true, false}) {
      SCOPED_TRACE(decodeTiles ? "decoded by the reader" : "decoded by the library");
      EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
        FitsReader::decodeTiles = decodeTiles;
        ImageFileIter info(nullptr, nullptr);
        const bool described = ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY);
        ImageFileIter loaded(nullptr, nullptr);
        const bool load = LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY);
        return !described && !load && info.error.text && loaded.error.text &&
               std::strcmp(info.error.text, loaded.error.text) == 0;
      });
    }
    std::remove(name.c_str());
  }
  for (const std::string &name : files)
    std::remove(name.c_str());
}

TEST(FitsTileCheck, AScaleColumnOfTextFailsTheRead) {
  // A quantised image keeps each tile's scale and zero in columns of numbers; as text they
  // cannot be read, and the library's read fails. So does the reader's, with its message, where
  // it took every value for undefined without a word.
  const std::string good = TempPath("zscale_good.fits");
  WriteFitsFile(good, {.bitpix = -32, .axes = {40, 30}, .compression = RICE_1, .tile = {40, 1}},
                Ramp);
  EXPECT_EQ(FirstFramePixels(good).size(), 40u * 30u);
  for (const char *column : {"ZSCALE", "ZZERO"}) {
    SCOPED_TRACE(column);
    Bytes bytes = ReadBytes(good);
    const std::string type = std::string("'") + column;
    const auto name = std::search(bytes.begin() + 2880, bytes.end(), type.begin(), type.end());
    ASSERT_NE(name, bytes.end());
    // TTYPEn names the column, TFORMn in the next card gives its type: 8 characters for a double.
    const auto card = bytes.begin() + (name - bytes.begin()) / 80 * 80 + 80;
    ASSERT_TRUE(std::equal(card, card + 5, "TFORM"));
    const std::string form = "'8A      '";
    std::copy(form.begin(), form.end(), card + 10);
    const std::string name2 = TempPath("zscale_text.fits");
    WriteBytes(name2, bytes);

    EXPECT_NE(LibraryReadStatus(name2, 40 * 30), 0);

    FitsReader reader;
    ASSERT_EQ(reader.Open(name2.c_str()), 1);
    ImageFileIter it(nullptr, nullptr);
    EXPECT_FALSE(reader.ReadFrame(0, true, it) && it.array);
    ASSERT_TRUE(it.error.text);
    EXPECT_STREQ(it.error.text, kFitsReadError);
  }
}
