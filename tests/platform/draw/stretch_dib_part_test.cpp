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

// A bitmap of pseudo-random bytes (and palette) of the depth, size and row order.
struct NoiseBitmap {
  Dib dib;
  std::vector<std::uint32_t> palette = std::vector<std::uint32_t>(256);
  std::vector<std::uint8_t> bits;
  NoiseBitmap(int bitCount, int width, int height, bool bottomUp) {
    dib.width = width;
    dib.height = bottomUp ? height : -height;
    dib.bitCount = static_cast<std::uint16_t>(bitCount);
    for (int i = 0; i < 256; ++i)
      palette[i] = static_cast<std::uint32_t>(i * 0x010307 + 0x00200000) & 0xFFFFFF;
    dib.palette = palette;
    bits.resize(static_cast<std::size_t>(dib.Stride()) * height);
    std::uint32_t seed = 12345;
    for (auto &b : bits)
      b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    dib.bits = bits;
  }
  NoiseBitmap(const NoiseBitmap &) = delete; // the spans point into the members
};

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

namespace platform {

// A 1:1 draw goes through strips: every drawn pixel is the bitmap's own colour, for each depth,
// row order and strip count, at odd widths (24-bit rows padded) and a shifted destination.
TEST(StretchDibPart, UnscaledDrawKeepsEveryPixel) {
  struct Case {
    int bitCount, width, height;
    bool bottomUp;
  };
  const Case cases[] = {{24, 701, 260, true}, {24, 3, 5, false}, {32, 700, 250, false},
                        {8, 333, 400, true},  {1, 77, 9, true}};
  for (const Case &c : cases) {
    const NoiseBitmap noise(c.bitCount, c.width, c.height, c.bottomUp);
    const Dib &dib = noise.dib;
    const std::vector<std::uint32_t> &palette = noise.palette;
    const std::vector<std::uint8_t> &bits = noise.bits;
    // The expected colour of picture pixel (x, y), read from the bytes.
    auto expected = [&](int x, int y) -> Colour {
      const int row = c.bottomUp ? c.height - 1 - y : y;
      const std::uint8_t *r = bits.data() + static_cast<std::size_t>(row) * dib.Stride();
      std::uint32_t v = 0;
      switch (c.bitCount) {
      case 32:
      case 24: {
        const std::uint8_t *p = r + static_cast<std::size_t>(x) * (c.bitCount / 8);
        return MakeColour(p[2], p[1], p[0]);
      }
      case 8:
        v = palette[r[x]];
        break;
      default:
        v = palette[(r[x / 8] >> (7 - x % 8)) & 1];
        break;
      }
      return MakeColour((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    const int left = c.width / 7, top = c.height / 5;
    const int w = c.width - left - c.width / 9, h = c.height - top - c.height / 11;
    MemoryDC dc({c.width + 10, c.height + 10});
    dc.StretchDIBits({5, 7, 5 + w, 7 + h}, {left, top, left + w, top + h}, dib);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        wrong += dc.GetPixel({5 + x, 7 + y}) != expected(left + x, top + y);
    EXPECT_EQ(wrong, 0) << c.bitCount << " bits, " << c.width << " x " << c.height;
    EXPECT_EQ(dc.GetPixel({4, 7}), MakeColour(255, 255, 255));
    EXPECT_EQ(dc.GetPixel({5 + w, 7 + h - 1}), MakeColour(255, 255, 255));
    EXPECT_EQ(dc.GetPixel({5, 7 + h}), MakeColour(255, 255, 255));
  }
}

} // namespace platform

namespace platform {

// A smoothed (shrinking) draw is made in strips that convert only the rows they sample: every
// pixel equals a draw from the whole part converted at once (the part as a 32-bit section drawn
// by StretchBlt), for both row orders, depths, reductions, sources inside the bitmap and clips.
TEST(StretchDibPart, ScaledDrawMatchesWholeConversion) {
  struct Bitmap {
    int bitCount, width, height;
    bool bottomUp;
  };
  const Bitmap bitmaps[] = {{24, 640, 1500, true}, {24, 333, 901, false}, {8, 500, 700, true}};
  struct Draw {
    Rect dst;
    Rect src; // empty: the whole bitmap
    bool clip;
  };
  const Draw draws[] = {
      {{0, 0, 160, 375}, {}, false},                   // fitted, a quarter
      {{3, 5, 214, 382}, {}, false},                   // an uneven reduction
      {{3, 5, 214, 382}, {}, true},                    // the same, partly exposed
      {{10, 10, 133, 343}, {37, 101, 237, 401}, true}, // a part of the bitmap
      {{0, 0, 900, 300}, {}, false},                   // wider, but lower
      {{0, 0, 7, 4}, {}, false},                       // very small
      {{-20, -30, 150, 600}, {}, true},                // reaching past the device
  };
  for (const Bitmap &b : bitmaps) {
    const NoiseBitmap noise(b.bitCount, b.width, b.height, b.bottomUp);
    const Dib &dib = noise.dib;
    const DibSection whole = CopyDib(dib);
    for (const Draw &d : draws) {
      const Rect src = d.src.right > d.src.left ? d.src : Rect{0, 0, b.width, b.height};
      // The old way: the part converted whole (opaque 32-bit pixels) and drawn scaled.
      DibSection part(src.Width(), src.Height());
      for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x)
          part.Row(y)[x] = 0xFF000000u | whole.Row(src.top + y)[src.left + x];
      MemoryDC partDc(part);
      MemoryDC expected({920, 620}), actual({920, 620});
      for (MemoryDC *dc : {&expected, &actual}) {
        dc->SetStretchBltMode(HALFTONE);
        if (d.clip)
          dc->IntersectClipRect({40, 20, 120, 250});
      }
      expected.StretchBlt(d.dst, partDc, {0, 0, src.Width(), src.Height()});
      actual.StretchDIBits(d.dst, src, dib);
      const DibSection e = expected.GetBitmap(), a = actual.GetBitmap();
      int wrong = 0;
      for (int y = 0; y < e.Height(); ++y)
        for (int x = 0; x < e.Width(); ++x)
          wrong += e.Row(y)[x] != a.Row(y)[x];
      EXPECT_EQ(wrong, 0) << b.bitCount << " bits " << b.width << " x " << b.height
                          << (b.bottomUp ? " bottom-up" : " top-down") << ", to " << d.dst.left
                          << "," << d.dst.top << "-" << d.dst.right << "," << d.dst.bottom;
    }
  }
}

} // namespace platform
