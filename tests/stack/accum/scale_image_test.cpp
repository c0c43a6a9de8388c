// Scaling an image: 1/n factors average blocks, every other factor resamples through a working
// image of that scale, whose size is floor(size x factor) and whose values keep their level.

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/work_image.h"

#include <gtest/gtest.h>

namespace {

char *At(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(const_cast<Arry *>(&a));
  return it.Seek(x, y);
}

// Grey 100 y + x, or a flat colour.
Arry Image(uint32_t w, uint32_t h, bool ramp) {
  Arry a;
  CreateRGB16Image(a, w, h);
  for (uint32_t x = 0; x < w; ++x)
    for (uint32_t y = 0; y < h; ++y)
      (ramp ? dRGB16::Grey(static_cast<uint16_t>(100 * y + x)) : dRGB16::Make(40000, 30000, 20000))
          .Store(At(a, x, y));
  return a;
}

} // namespace

TEST(ScaleImage, BlocksOfOneNthDropThePartialRowAndColumn) {
  const Arry image = Image(5, 5, true);
  Arry out;
  ASSERT_EQ(ScaleImage(image, out, 0.5), nullptr);
  ASSERT_EQ(out.DimSize(0), 2u);
  ASSERT_EQ(out.DimSize(1), 2u);
  // Block (1, 1): sites 202, 203, 302, 303.
  EXPECT_EQ(dRGB16::Load(At(out, 1, 1)).Bits(), dRGB16::Grey(252).Bits());
  ASSERT_EQ(ScaleImage(image, out, 1.0), nullptr);
  EXPECT_EQ(out.DimSize(0), 5u);
}

TEST(ScaleImage, OtherFactorsResampleThroughTheWorkingImage) {
  struct Case {
    double factor;
    uint32_t w, h, sw, sh;
  } cases[] = {
      {0.3, 20, 15, 6, 4},
      {1.5, 20, 15, 30, 22},
      // 11 x (15 / 11) is 14.999...: still 15 columns, not one short.
      {15.0 / 11, 11, 11, 15, 15},
  };
  for (const Case &c : cases) {
    const Arry flat = Image(c.w, c.h, false);
    Arry out;
    ASSERT_EQ(ScaleImage(flat, out, c.factor), nullptr) << c.factor;
    ASSERT_EQ(out.DimSize(0), c.sw) << c.factor;
    ASSERT_EQ(out.DimSize(1), c.sh) << c.factor;
    // A flat image stays flat at its level (within 0.2 %: the sampler weighs in 1/256 pixel). As in a
    // stack, a pixel whose sample would reach beyond the source's edge gets nothing.
    for (const auto &[x, y] : {std::pair{1u, 1u}, {c.sw / 2, c.sh / 2}, {c.sw - 2, c.sh - 2}}) {
      const dRGB16 p = dRGB16::Load(At(out, static_cast<int>(x), static_cast<int>(y)));
      EXPECT_NEAR(p.w[0], 40000, 80) << c.factor << " at " << x << ", " << y;
      EXPECT_NEAR(p.w[1], 30000, 60) << c.factor;
      EXPECT_NEAR(p.w[2], 20000, 40) << c.factor;
    }
  }
  // A ramp keeps its slope: 1.5 times as many columns, each step a third smaller.
  const Arry ramp = Image(20, 15, true);
  Arry out;
  ASSERT_EQ(ScaleImage(ramp, out, 1.5), nullptr);
  const int a = dRGB16::Load(At(out, 9, 12)).w[0], b = dRGB16::Load(At(out, 12, 12)).w[0];
  EXPECT_NEAR(b - a, 2, 1);
}

TEST(ScaleImage, FactorsAndImagesThatCannotBeScaledAreRefused) {
  const Arry image = Image(4, 4, false);
  Arry out;
  for (double factor : {0.0, -1.0, 0.15, 1e7}) // 0.15: not one pixel left
    EXPECT_STREQ(ScaleImage(image, out, factor), "Fehler bei der Skalierung des Bildes") << factor;
  const uint32_t counts[1] = {16};
  EXPECT_STREQ(ScaleImage(Arry(ArrDouble, 1, counts), out, 0.3),
               "Fehler bei der Skalierung des Bildes");
}
