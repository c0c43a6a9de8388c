#include "image/files/fits_hcompress.h"
#include "image/files/fits_tile_check.h"
#include "image/files/fits_tiles.h"

#include "image/files/support/hcompress_tiles.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using imagefiles_test::HcompressStream;

namespace {

using Stream = std::vector<uint8_t>;

// A stream of the library's coder of `rows` x `columns` values, its 32-bit or 64-bit one.
Stream LibraryHcompress(const std::vector<int64_t> &values, int rows, int columns, int scale,
                        bool wide) {
  Stream coded(values.size() * 16 + 1024);
  long length = static_cast<long>(coded.size());
  int st = 0;
  char *to = reinterpret_cast<char *>(coded.data());
  if (wide) {
    std::vector<LONGLONG> a(values.begin(), values.end());
    fits_hcompress64(a.data(), rows, columns, scale, to, &length, &st);
  } else {
    std::vector<int> a(values.begin(), values.end());
    fits_hcompress(a.data(), rows, columns, scale, to, &length, &st);
  }
  EXPECT_EQ(st, 0);
  coded.resize(static_cast<size_t>(length));
  return coded;
}

// The library's decoding of a stream the tile check takes; empty when it fails.
std::vector<int32_t> LibraryHdecompress(Stream s, int64_t pixels, bool smooth, bool wide) {
  s.resize(s.size() + kRicePadding, 0);
  std::vector<int32_t> values(static_cast<size_t>(pixels));
  return imagefiles_test::LibraryHdecompress(s.data(), smooth, wide, values)
             ? values
             : std::vector<int32_t>();
}

// Ours on a stream followed by its padding, as the reader hands it over; empty when refused.
std::vector<int32_t> OurHdecompress(Stream s, int64_t pixels, bool smooth, bool wide) {
  const size_t n = s.size();
  s.resize(n + kRicePadding, 0);
  // The decoding works in its output: 8 bytes a pixel in 64-bit arithmetic.
  std::vector<int32_t> values(static_cast<size_t>(pixels) * (wide ? 2 : 1));
  if (!DecodeHcompressTile(s.data(), n, pixels, smooth, wide, values.data()))
    return {};
  values.resize(static_cast<size_t>(pixels));
  return values;
}

} // namespace

TEST(FitsHcompress, DecodesTheLibrarysStreamsValueForValue) {
  // Every mode of the coder: 16-bit and 32-bit arithmetic, lossless and lossy, smoothed or not,
  // tiles odd and even, thin and square; sky noise (directly written planes), flat areas and
  // bright stars (quadtree planes), values near the types' ends.
  struct Shape {
    int rows, columns;
  };
  const Shape shapes[] = {{1, 1},  {2, 2},   {1, 40},   {40, 1},    {3, 5},     {5, 3},
                          {4, 4},  {16, 16}, {23, 37},  {100, 100}, {16, 2000}, {4, 600},
                          {37, 4}, {64, 64}, {2, 2048}, {129, 130}};
  uint32_t seed = 777;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  struct Kind {
    const char *what;
    bool wide;
    int64_t base, noise, star;
  };
  const Kind kinds[] = {{"16-bit sky", false, 800, 97, 30000},
                        {"8-bit", false, 20, 30, 255},
                        {"flat", false, 1000, 0, 0},
                        {"16-bit extremes", false, -32768, 0, 65535},
                        {"32-bit", true, 100000, 5000, 2000000000},
                        {"quantised floats", true, -400000, 1 << 20, 1 << 28},
                        {"32-bit extremes", true, INT32_MIN, 0, INT64_C(4294967295)}};
  int compared = 0, refused = 0;
  for (const Shape &shape : shapes)
    for (const Kind &kind : kinds)
      for (const int scale : {0, 1, 3, 16, 1000}) {
        const int64_t pixels = int64_t{shape.rows} * shape.columns;
        std::vector<int64_t> values(static_cast<size_t>(pixels));
        for (size_t k = 0; k < values.size(); ++k)
          values[k] = kind.base + (kind.noise ? next() % kind.noise : 0) +
                      (next() % 53 == 0 ? kind.star : 0);
        const Stream s = LibraryHcompress(values, shape.rows, shape.columns, scale, kind.wide);
        const bool sound = HcompressTileIsSound(s.data(), s.size(), pixels);
        for (const bool smooth : {false, true}) {
          SCOPED_TRACE(std::string(kind.what) + ", " + std::to_string(shape.rows) + " x " +
                       std::to_string(shape.columns) + ", scale " + std::to_string(scale) +
                       (smooth ? ", smoothed" : ""));
          const std::vector<int32_t> ours = OurHdecompress(s, pixels, smooth, kind.wide);
          // Tiles a pixel across have no mixed quadrants, and the coder writes planes for them.
          ASSERT_EQ(!ours.empty(), sound);
          if (!sound) {
            ++refused;
            continue;
          }
          ASSERT_EQ(ours, LibraryHdecompress(s, pixels, smooth, kind.wide));
          ++compared;
        }
      }
  EXPECT_GT(compared, 800);
  EXPECT_GT(refused, 0);
}

TEST(FitsHcompress, RefusesWhatTheLibraryFailsOnOrWouldReadPast) {
  // The decoder's verdicts, and the check's, which are the same.
  struct Case {
    const char *what;
    Stream stream;
    int64_t pixels;
    bool sound;
  };
  Stream badMagic = HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00, 0x00});
  badMagic[1] = 0x98;
  Stream headCut = HcompressStream(4, 4, {0, 0, 0}, {});
  headCut.pop_back();
  const Case cases[] = {
      {"whole", HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00, 0x00}), 16, true},
      {"the sign bits cut off", HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00}), 16, false},
      {"the end nybble cut off", HcompressStream(4, 4, {1, 0, 0}, {0xF6}), 16, false},
      {"cut inside a quadtree code", HcompressStream(4, 4, {1, 0, 0}, {0xFF}), 16, false},
      {"direct nybbles cut off", HcompressStream(8, 8, {1, 0, 0}, {0x01, 0x10}), 64, false},
      {"planes claimed, no bits", HcompressStream(2048, 2048, {255, 255, 255}, {}), 2048 * 2048,
       false},
      {"a plane of another code", HcompressStream(4, 4, {1, 0, 0}, {0x50, 0x00}), 16, false},
      {"an end nybble not 0", HcompressStream(4, 4, {0, 0, 0}, {0x10}), 16, false},
      {"another size than the tile", HcompressStream(4, 4, {0, 0, 0}, {0x00}), 15, false},
      {"a negative size", HcompressStream(0xFFFFFFFC, 0xFFFFFFFC, {0, 0, 0}, {0x00}), 16, false},
      {"planes in an empty quadrant", HcompressStream(1, 8, {0, 1, 0}, {0xF6, 0x00, 0x00}), 8,
       false},
      {"the header cut", headCut, 16, false},
      {"another magic number", badMagic, 16, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(!OurHdecompress(c.stream, c.pixels, false, false).empty(), c.sound);
    EXPECT_EQ(!OurHdecompress(c.stream, c.pixels, true, true).empty(), c.sound);
    EXPECT_EQ(HcompressTileIsSound(c.stream.data(), c.stream.size(), c.pixels), c.sound);
  }
}

TEST(FitsHcompress, SmoothingOverflowsAsTheLibrarysBuildDoes) {
  // A sky's stream given a scale that makes its values overflow: smoothing then compares sums
  // that wrapped, and the library's build compares some without a term they share.
  std::vector<int64_t> values(40 * 40);
  uint32_t seed = 99;
  for (int64_t &v : values)
    v = 1000 + (seed = seed * 1664525u + 1013904223u) % 200;
  Stream s = LibraryHcompress(values, 40, 40, 0, false);
  for (const uint32_t scale : {0x08000004u, 0x00400001u, 0x7FFFFFF0u}) {
    for (int b = 0; b < 4; ++b)
      s[10 + b] = static_cast<uint8_t>(scale >> (24 - 8 * b));
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(std::to_string(scale) + (wide ? " wide" : ""));
      const std::vector<int32_t> ours = OurHdecompress(s, 1600, true, wide);
      ASSERT_FALSE(ours.empty());
      EXPECT_EQ(ours, LibraryHdecompress(s, 1600, true, wide));
    }
  }
}

TEST(FitsHcompress, CraftedStreamsOverflowAsTheLibrarysBuildDoes) {
  // Planes beyond the bits of the decoder's type (the library's shift wraps at its width), the
  // sign of bit 31 carried into the 64-bit values, sums and scales that overflow: ours equals the
  // library's. Each plane is a quadtree of the first quadrant's one block: the plane code 1111,
  // then the block's value, 15 (1100: all four pixels) or 3 (1000: the lower two).
  const auto planes = [](int count, auto value) {
    Stream s = HcompressStream(4, 4, {static_cast<uint8_t>(count), 0, 0}, {});
    for (int bit = count - 1; bit >= 0; --bit)
      s.push_back(value(bit) == 15 ? 0xFC : 0xF8);
    s.push_back(0x00); // the end nybble
    s.push_back(0x0F); // sign bits, of which the four values take the first four
    s.push_back(0xFF);
    return s;
  };
  struct Case {
    const char *what;
    Stream planes;
  };
  const Case cases[] = {
      {"40 planes, all four pixels in each", planes(40, [](int) { return 15; })},
      // The upper pixels only in the planes past 32 bits, and past 64: wrapped into the low bits
      // they give those pixels values; dropped, they would leave them 0 (32-bit) or without
      // their low bits (64-bit).
      {"70 planes, the upper pixels only above bit 31",
       planes(70, [](int bit) { return bit >= 32 ? 15 : 3; })},
  };
  for (const Case &c : cases)
    for (const uint32_t scale : {0u, 7u, 0x7FFFFFFFu}) {
      Stream s = c.planes;
      for (int b = 0; b < 4; ++b)
        s[10 + b] = static_cast<uint8_t>(scale >> (24 - 8 * b));
      for (int b = 0; b < 8; ++b) // a sum beyond 32 bits
        s[14 + b] = static_cast<uint8_t>(0x8123456789ABCDEFull >> (56 - 8 * b));
      for (const bool wide : {false, true})
        for (const bool smooth : {false, true}) {
          SCOPED_TRACE(std::string(c.what) + ", scale " + std::to_string(scale) +
                       (wide ? " wide" : "") + (smooth ? " smoothed" : ""));
          ASSERT_TRUE(HcompressTileIsSound(s.data(), s.size(), 16));
          const std::vector<int32_t> ours = OurHdecompress(s, 16, smooth, wide);
          ASSERT_FALSE(ours.empty());
          EXPECT_EQ(ours, LibraryHdecompress(s, 16, smooth, wide));
        }
    }
}
