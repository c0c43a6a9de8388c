#include "platform/dc.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// A bottom-up 24-bit bitmap whose pixel (x, picture row y from the top) is (10 x, 20 y, 7).
std::vector<std::uint8_t> Gradient(int w, int h) {
  Dib probe;
  probe.width = w;
  probe.bitCount = 24;
  const int stride = probe.Stride();
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t *p = bits.data() + static_cast<std::size_t>(h - 1 - y) * stride + 3 * x;
      p[0] = 7;
      p[1] = static_cast<std::uint8_t>(20 * y);
      p[2] = static_cast<std::uint8_t>(10 * x);
    }
  return bits;
}

} // namespace

TEST(StretchDibPart, DrawsTheSourceRectangleOnly) {
  const int w = 9, h = 7;
  const std::vector<std::uint8_t> bits = Gradient(w, h);
  Dib dib;
  dib.width = w;
  dib.height = h;
  dib.bitCount = 24;
  dib.bits = bits;
  // 1:1 part of the bitmap.
  MemoryDC dc({20, 20});
  dc.StretchDIBits({1, 2, 5, 5}, {3, 2, 7, 5}, dib);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(dc.GetPixel({1 + x, 2 + y}), MakeColour(10 * (3 + x), 20 * (2 + y), 7)) << x << y;
  EXPECT_EQ(dc.GetPixel({0, 2}), MakeColour(255, 255, 255)); // outside the destination
  // Enlarged twice.
  MemoryDC big({20, 20});
  big.StretchDIBits({0, 0, 4, 4}, {5, 4, 7, 6}, dib);
  EXPECT_EQ(big.GetPixel({0, 0}), MakeColour(50, 80, 7));
  EXPECT_EQ(big.GetPixel({3, 3}), MakeColour(60, 100, 7));
  // A source reaching past the right edge keeps its scale: the bitmap part lands in place.
  MemoryDC edge({20, 20});
  edge.StretchDIBits({0, 0, 4, 1}, {7, 0, 11, 1}, dib);
  EXPECT_EQ(edge.GetPixel({0, 0}), MakeColour(70, 0, 7));
  EXPECT_EQ(edge.GetPixel({1, 0}), MakeColour(80, 0, 7));
  EXPECT_EQ(edge.GetPixel({2, 0}), MakeColour(255, 255, 255));
  // Entirely outside: nothing drawn, no fault.
  edge.StretchDIBits({0, 5, 4, 6}, {40, 40, 44, 41}, dib);
  EXPECT_EQ(edge.GetPixel({0, 5}), MakeColour(255, 255, 255));
}

} // namespace platform
