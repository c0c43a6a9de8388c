// The tile check on Rice tiles: streams ending early or damaged are refused before the
// library decompresses them; sound ones load as their plain copies.

#include "image/files/fits_tile_check.h"

#include "fits_test_util.h"
#include "fits_tile_check_util.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace imagefiles_test;

TEST(FitsTileCheck, RiceStreamsEndingEarlyAreRefused) {
  struct Case {
    const char *what;
    Bytes bytes;
    int64_t pixels;
    int blockSize, bytePix;
    bool sound;
  };
  const Case cases[] = {
      // 16-bit: first value, then the FS field 0000 (a zero block) and no further bits.
      {"zero block", {0x12, 0x34, 0x00}, 32, 32, 2, true},
      {"no byte after the first value", {0x12, 0x34}, 1, 32, 2, false},
      {"first value cut", {0x12}, 1, 32, 2, false},
      // Two zero blocks take 8 bits, a third needs a further byte.
      {"zero blocks", {0x00, 0x00, 0x00}, 64, 32, 2, true},
      {"zero blocks past the end", {0x00, 0x00, 0x00}, 65, 32, 2, false},
      // FS field 0010 (fs 1), then only zero bits: the one bit of the Rice code never comes.
      {"rice code of zeros", {0x00, 0x00, 0x20, 0x00, 0x00, 0x00}, 4, 32, 2, false},
      // fs 1, codes "10" "10" "10" "10": four pixels in the byte's last four bits and the next.
      {"rice codes", {0x00, 0x00, 0x2a, 0xa0}, 4, 32, 2, true},
      {"rice codes, fs bits missing", {0x00, 0x00, 0x2a}, 4, 32, 2, false},
      // 8-bit, FS field 111 (fsmax 6 + 1): two directly coded pixels need 3 + 16 bits.
      {"direct", {0x05, 0xe0, 0x00, 0x00}, 2, 32, 1, true},
      {"direct cut", {0x05, 0xe0, 0x00}, 2, 32, 1, false},
      // 32-bit, FS field 11010 (fsmax 25 + 1), one pixel of 32 bits.
      {"direct 32", {0, 0, 0, 0, 0xd0, 0, 0, 0, 0}, 1, 32, 4, true},
      {"direct 32 cut", {0, 0, 0, 0, 0xd0, 0, 0, 0}, 1, 32, 4, false},
      {"no block size", {0x12, 0x34, 0x00}, 32, 0, 2, false},
      {"unknown byte count decodes as 4", {0x12, 0x34, 0x00}, 1, 32, 3, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RiceTileIsSound(c.bytes.data(), c.bytes.size(), c.pixels, c.blockSize, c.bytePix),
              c.sound)
        << c.what;
}

TEST(FitsTileCheck, ValidRiceImagesLoadAsTheirPlainCopies) {
  const RiceSpec specs[] = {
      {8, {45, 21}, {16, 8}},        {16, {45, 21}, {16, 8}},     {32, {45, 21}, {16, 8}},
      {-32, {45, 21}, {16, 8}},      {16, {45, 21}, {45, 1}, 16}, {8, {37, 5}, {10, 4}, 7},
      {16, {45, 21, 3}, {16, 8, 1}}, {32, {30, 9}, {30, 9}, 100},
  };
  for (const RiceSpec &spec : specs) {
    SCOPED_TRACE(std::to_string(spec.bitpix) + " bits, " + std::to_string(spec.axes.size()) +
                 " axes, block " + std::to_string(spec.blockSize));
    const std::string rice = TempPath("rice.fits"), plain = TempPath("plain.fits");
    WriteRiceFile(rice, spec);
    // The plain copy holds the values CFITSIO decodes (floats are quantised).
    std::vector<long> axes;
    const std::vector<double> values = ReadAllElements(rice, axes);
    ASSERT_EQ(axes, spec.axes);
    WriteFitsFile(plain, {spec.bitpix, spec.axes, {}, {}},
                  [&](long long k) { return values[static_cast<size_t>(k)]; });

    EXPECT_EQ(TileVerdicts(rice), std::make_pair(true, true));

    const std::vector<uint64_t> fromRice = FirstFramePixels(rice);
    EXPECT_EQ(fromRice.size(), static_cast<size_t>(spec.axes[0] * spec.axes[1]));
    const std::vector<uint64_t> fromPlain = FirstFramePixels(plain);
    if (spec.bitpix > 0) {
      EXPECT_TRUE(fromRice == fromPlain);
    } else { // CFITSIO rounds quantised values into 16 bits apart from stored floats
      ASSERT_EQ(fromRice.size(), fromPlain.size());
      for (size_t i = 0; i < fromRice.size(); ++i)
        for (int w = 0; w < 64; w += 16)
          ASSERT_NEAR(uint16_t(fromRice[i] >> w), uint16_t(fromPlain[i] >> w), 1) << i;
    }
  }
}

TEST(FitsTileCheck, DamagedRiceTilesAreRefusedBeforeDecompression) {
  // Tiles large enough that the library keeps their bytes in a mapping of their own, whose end
  // a decoder running on through zeros soon reaches; the second tile is damaged.
  const std::string good = TempPath("rice_good.fits");
  WriteRiceFile(good, {16, {512, 512}, {512, 256}});
  const Bytes original = ReadBytes(good);
  const TableLayout at = LayoutOf(good);
  const size_t row = 1, descriptor = at.descriptors + 8 * row;
  const uint32_t length = BigEndian32(&original[descriptor]);
  const size_t tile = at.heap + BigEndian32(&original[descriptor + 4]);
  ASSERT_GT(length, 8u);

  struct Damage {
    const char *what;
    size_t from, to;             // bytes set to zero
    uint32_t newLength;          // 0: the descriptor is kept
    bool nameOutOfOrder = false; // ZNAME2 = 'BYTEPIX' renamed ZNAME3: the library still uses it
  };
  const Damage damages[] = {
      // The first value and the FS field of a Rice-coded block kept, the codes after it zeroed.
      {"codes zeroed", tile + 3, tile + length, 0},
      {"codes and all later tiles zeroed", tile + 3, original.size(), 0},
      {"descriptor length cut", 0, 0, length / 2},
      {"descriptor length of the first value only", 0, 0, 2},
      {"codes zeroed, BYTEPIX named out of order", tile + 3, tile + length, 0, true},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bytes = original;
    std::fill(bytes.begin() + d.from, bytes.begin() + d.to, 0);
    if (d.nameOutOfOrder) {
      const std::string name = "ZNAME2  ";
      const auto card = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
      ASSERT_NE(card, bytes.end());
      card[5] = '3';
    }
    if (d.newLength)
      for (int b = 0; b < 4; ++b)
        bytes[descriptor + b] = static_cast<uint8_t>(d.newLength >> (24 - 8 * b));
    const std::string name = TempPath("rice_damaged.fits");
    WriteBytes(name, bytes);

    ExpectRefusedBeforeDecompression(name, 512 * 512);
  }
}
