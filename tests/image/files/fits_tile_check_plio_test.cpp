// The tile check on PLIO tiles: lists reaching beyond their cell and damaged tiles are refused
// before the library decompresses them.

#include "image/files/fits_tile_check.h"

#include "fits_test_util.h"
#include "fits_tile_check_util.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace imagefiles_test;

TEST(FitsTileCheck, PlioListsReachingBeyondTheirCellAreRefused) {
  struct Case {
    const char *what;
    std::vector<int16_t> words;
    int64_t pixels;
    bool sound;
  };
  constexpr int16_t kLong = -100; // the third word of a long header
  const Case cases[] = {
      // Short header: the third word is the length. A run of 5 zeros, then of 3 of the value 1.
      {"short header", {0, 0, 5, 5, 0x4003}, 8, true},
      {"length beyond the cell", {0, 0, 6, 5, 0x4003}, 9, false},
      // The decoder stops once the tile is covered: what the header claims beyond is unread.
      {"stops at the tile's end", {0, 0, 9, 0x4008}, 8, true},
      // Long header: header length 5 in the second word, list length in the fourth and fifth.
      {"long header", {0, 5, kLong, 7, 0, 0x4003, 0x6001}, 4, true},
      {"long header, length beyond the cell", {0, 5, kLong, 8, 0, 0x4003, 0x6001}, 5, false},
      {"long header, length of a gigabyte", {0, 5, kLong, 0x7fff, 0x7fff, 0, 0}, 4, false},
      {"long header starting before the list", {0, -100, kLong, 7, 0, 0x4003, 0x6001}, 4, false},
      {"long header cut", {0, 5, kLong, 7}, 4, false},
      {"no length", {0, 5, kLong, 0, 0, 0x4003}, 4, false},
      // A high value takes the next word as well.
      {"high value as the last word", {0, 0, 4, 0x1001}, 1, false},
      {"high value then a run", {0, 0, 6, 0x1001, 7, 0x4001}, 1, true},
      {"header cut", {0, 0}, 1, false},
  };
  for (const Case &c : cases) {
    Bytes bytes;
    for (const int16_t w : c.words) {
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
      bytes.push_back(static_cast<uint8_t>(w));
    }
    EXPECT_EQ(PlioTileIsSound(bytes.data(), bytes.size(), c.pixels), c.sound) << c.what;
  }
}

TEST(FitsTileCheck, DamagedPlioTilesAreRefusedBeforeDecompression) {
  // Tiles of values changing every pixel, a word each; the second tile is damaged so that the
  // decoder reads on past its cell into whatever memory follows (a crash where that ends).
  const std::string good = TempPath("plio_good.fits"), plain = TempPath("plio_plain.fits");
  const auto value = [](long long k) { return double(k * 7919 % 4001); };
  WriteFitsFile(good, {.bitpix = 16, .axes = {512, 512}, .compression = PLIO_1, .tile = {512, 256}},
                value);
  WriteFitsFile(plain, {.bitpix = 16, .axes = {512, 512}}, value);
  const std::vector<uint64_t> pixels = FirstFramePixels(good);
  EXPECT_EQ(pixels.size(), 512u * 512u);
  EXPECT_TRUE(pixels == FirstFramePixels(plain));

  const Bytes original = ReadBytes(good);
  const TableLayout at = LayoutOf(good);
  const size_t descriptor = at.descriptors + 8;
  const uint32_t words = BigEndian32(&original[descriptor]);
  const size_t tile = at.heap + BigEndian32(&original[descriptor + 4]);
  ASSERT_GT(words, 8u);
  const auto set = [](Bytes &bytes, size_t at, int16_t w) {
    bytes[at] = static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8);
    bytes[at + 1] = static_cast<uint8_t>(w);
  };
  struct Damage {
    const char *what;
    void (*apply)(Bytes &, size_t tile, uint32_t words, decltype(set) &);
    uint32_t cutTo = 0; // words the descriptor is cut to; 0: kept
  };
  const Damage damages[] = {
      // A long header claiming a list of a gigabyte, its own words all zeros (runs of no
      // pixels): the decoder reads on past the cell.
      {"long list of empty runs",
       [](Bytes &b, size_t t, uint32_t n, decltype(set) &s) {
         std::fill(b.begin() + static_cast<long>(t) + 14, b.begin() + static_cast<long>(t + 2 * n),
                   0);
         s(b, t + 2, 5), s(b, t + 4, -100), s(b, t + 6, 0x7fff), s(b, t + 8, 0x7fff);
       }},
      // A short header whose length reaches one word beyond the cell, cut to 1000 words.
      {"short header beyond the cell",
       [](Bytes &b, size_t t, uint32_t n, decltype(set) &s) {
         std::fill(b.begin() + static_cast<long>(t), b.begin() + static_cast<long>(t + 2 * n), 0);
         s(b, t + 4, 1001);
       },
       1000},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bytes = original;
    d.apply(bytes, tile, words, set);
    for (int b = 0; d.cutTo && b < 4; ++b)
      bytes[descriptor + static_cast<size_t>(b)] = static_cast<uint8_t>(d.cutTo >> (24 - 8 * b));
    const std::string name = TempPath("plio_damaged.fits");
    WriteBytes(name, bytes);

    ExpectRefusedBeforeDecompression(name, 512 * 512);
    std::remove(name.c_str());
  }
  std::remove(good.c_str());
  std::remove(plain.c_str());
}
