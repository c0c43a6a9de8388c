/*
 * Checks the correction of brightness differences between the four positions of a 2 x 2 mosaic
 * cell. Measuring a bitmap fills a record with right, up and diagonal ratios per colour; Build
 * turns these, with the exponents and the origin's parity, into integer factors where 1024 means
 * one; applying multiplies each pixel by the factor of its position. Positions count 0 to 3 as
 * column parity plus twice the row parity. Synthetic bitmaps with known ratios feed the first
 * step, while hand-filled records and factors test the later steps alone.
 */
#include "image/pixels/bayer_artefacts.h"

#include "base/array/arr_iter.h"
#include "image/geometry/sub_field.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A 24-bit bitmap whose bytes (B, G, R) at each pixel come from f(x, y, colour 0 red .. 2 blue).
Dib Bitmap(int w, int h, const std::function<int(int, int, int)> &f) {
  Dib d;
  d.width = w;
  d.height = h;
  d.bits.assign(size_t(d.RowBytes() * h), 0);
  // Pixels are stored blue first, so colour c lands in byte 2 - c: red (0) at offset 2, blue (2)
  // at offset 0.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        d.Row(y)[3 * x + 2 - c] = uint8_t(f(x, y, c));
  return d;
}

SubField At(int x, int y) {
  SubField s;
  s.Reset();
  s.axis[0].start = x;
  s.axis[1].start = y;
  return s;
}

} // namespace

TEST(BayerArtefacts, FlatImageGivesNeutralFactors) {
  ArtefaktRecord r;
  MeasureBayerArtefacts(r, Bitmap(6, 4, [](int, int, int) { return 120; }), nullptr);
  for (int c = 0; c < 3; ++c) {
    EXPECT_DOUBLE_EQ(r.right[c], 1);
    EXPECT_DOUBLE_EQ(r.up[c], 1);
    EXPECT_DOUBLE_EQ(r.diag[c], 1);
  }
  ArtefaktFactors f;
  f.Build(r, false, nullptr);
  for (auto &position : f.factor)
    for (int32_t v : position)
      EXPECT_EQ(v, 1024);
  Arry image;
  CreateRGB16Image(image, 3, 3);
  Arr2DIter it;
  it.Init(&image);
  // 65535 is the tightest case for a neutral factor: 65535 x 1024 is 1024 short of 2^26, so it
  // must come back unchanged and not through the clamp.
  dRGB16::Make(1000, 40000, 65535).Store(it.Seek(1, 1));
  ApplyArtefaktFactors(image, f);
  const dRGB16 p = dRGB16::Load(it.Seek(1, 1));
  EXPECT_EQ(p.w[0], 1000);
  EXPECT_EQ(p.w[1], 40000);
  EXPECT_EQ(p.w[2], 65535);
}

TEST(BayerArtefacts, DiagonalGreenIsFoldedIntoRightAndUp) {
  // Green 102 at position 0, 100 at the diagonal position 3, 102 elsewhere: the diagonal ratio
  // of about 1.02 becomes 1, right and up take sqrt(1 / 1.02) each.
  ArtefaktRecord r;
  MeasureBayerArtefacts(
      r, Bitmap(8, 8, [](int x, int y, int c) { return c == 1 && (x & 1) && (y & 1) ? 100 : 102; }),
      nullptr);
  // Only green is folded, so its diagonal is exactly 1 afterwards and the 1.02 lives on in the
  // other two ratios: sqrt(1 / 1.02) squared is 1 / 1.02.
  EXPECT_DOUBLE_EQ(r.diag[1], 1);
  EXPECT_NEAR(r.right[1], std::sqrt(1 / 1.02), 1e-12);
  EXPECT_NEAR(r.up[1], std::sqrt(1 / 1.02), 1e-12);
  EXPECT_DOUBLE_EQ(r.right[0], 1);
  // Red's diagonal is not folded: its own ratio stays.
  ArtefaktRecord red;
  MeasureBayerArtefacts(
      red,
      Bitmap(8, 8, [](int x, int y, int c) { return c == 0 && (x & 1) && (y & 1) ? 100 : 102; }),
      nullptr);
  // Ratios are position 0 over the other position: 102 / 100 = 1.02.
  EXPECT_NEAR(red.diag[0], 1.02, 1e-12);
}

TEST(BayerArtefacts, DarkBytesDoNotTakePart) {
  // Position 1 holds 10 (left out), so only up and diagonal are measured.
  ArtefaktRecord r;
  MeasureBayerArtefacts(r, Bitmap(4, 4, [](int x, int, int) { return (x & 1) ? 10 : 80; }),
                        nullptr);
  // A count of 0 means no pair was accepted, and the ratio then has to stay at the neutral 1
  // instead of becoming 0 / 0.
  EXPECT_EQ(r.count[0], 0);
  EXPECT_DOUBLE_EQ(r.right[0], 1);
  EXPECT_GT(r.count[3], 0);
}

TEST(BayerArtefacts, ExponentsAndPhases) {
  ArtefaktRecord r;
  for (int c = 0; c < 3; ++c) {
    r.right[c] = 1.1;
    r.up[c] = 0.9;
    r.diag[c] = 1.2;
  }
  // Any ratio to the power 0 is 1, so even these uneven ratios must give 1024 throughout.
  r.exponent[0] = r.exponent[1] = r.exponent[2] = 0;
  ArtefaktFactors zero;
  zero.Build(r, false, nullptr);
  for (auto &position : zero.factor)
    for (int32_t v : position)
      EXPECT_EQ(v, 1024) << "exponent 0 corrects nothing";

  r.exponent[0] = r.exponent[1] = r.exponent[2] = 1;
  // "same" is the reference with origin (0, 0); the three ratios differ, so a swapped position
  // shows up as a different factor.
  ArtefaktFactors same, odd, both;
  same.Build(r, false, nullptr);
  // Measured on a sub-field at column 3, applied to the whole image: columns change parity.
  r.originX = 3;
  odd.Build(r, false, nullptr);
  r.originY = 5;
  both.Build(r, false, nullptr);
  // An odd column offset flips bit 0 of the position (0 with 1, 2 with 3), an odd row offset flips
  // bit 1; both together turn 0 into 3.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(odd.factor[0][c], same.factor[1][c]);
    EXPECT_EQ(odd.factor[1][c], same.factor[0][c]);
    EXPECT_EQ(odd.factor[2][c], same.factor[3][c]);
    EXPECT_EQ(both.factor[0][c], same.factor[3][c]);
    EXPECT_EQ(both.factor[3][c], same.factor[0][c]);
  }
  // Applied to the same sub-field again: no swap.
  ArtefaktFactors again;
  const SubField sub = At(3, 5);
  again.Build(r, false, &sub);
  EXPECT_EQ(again.factor[0][0], same.factor[0][0]);
  EXPECT_EQ(again.factor[1][0], same.factor[1][0]);

  // The preview blanks an unchecked colour only.
  r.flags = ArtefaktGreen | ArtefaktBlue;
  ArtefaktFactors preview, final;
  preview.Build(r, true, &sub);
  final.Build(r, false, &sub);
  EXPECT_EQ(preview.factor[0][0], 0);
  EXPECT_EQ(final.factor[0][0], same.factor[0][0]);
  EXPECT_EQ(preview.factor[0][1], same.factor[0][1]);
}

TEST(BayerArtefacts, ProductsSaturate) {
  ArtefaktFactors f;
  for (auto &position : f.factor)
    for (int32_t &v : position)
      v = 2048;
  Arry image;
  CreateRGB16Image(image, 2, 1);
  Arr2DIter it;
  it.Init(&image);
  dRGB16::Make(40000, 20000, 0).Store(it.Seek(0, 0));
  ApplyArtefaktFactors(image, f);
  const dRGB16 p = dRGB16::Load(it.Seek(0, 0));
  // 2048 doubles a value. 40000 x 2048 = 81920000 is past 2^26 = 65536 x 1024 and is clamped,
  // whereas 20000 fits and becomes 40000.
  EXPECT_EQ(p.w[0], 65535) << "40000 x 2048 reaches 2^26";
  EXPECT_EQ(p.w[1], 40000);
  Dib d = Bitmap(2, 2, [](int, int, int c) { return c == 0 ? 200 : 100; });
  ApplyArtefaktFactors(d, f);
  // Bytes have their limit at 2^18 = 256 x 1024: 200 x 2048 = 409600 is clamped, 100 becomes 200.
  EXPECT_EQ(d.Row(0)[2], 255) << "200 x 2048 reaches 2^18";
  EXPECT_EQ(d.Row(0)[1], 200);
}

TEST(BayerArtefacts, SliderPositionsStandForSquaredExponents) {
  // The exponent is (position / 400) squared: 200 gives 0.5 squared = 0.25. Back again, 9.0 would
  // need 3 x 400 = 1200 and is held at the slider's end, which lies near 400 x sqrt(2), about 566.
  EXPECT_DOUBLE_EQ(ArtefaktExponentOf(400), 1.0);
  EXPECT_DOUBLE_EQ(ArtefaktExponentOf(200), 0.25);
  EXPECT_NEAR(ArtefaktExponentOf(kArtefaktSliderMax), 2.0, 0.01);
  EXPECT_EQ(ArtefaktPositionOf(1.0), 400);
  EXPECT_EQ(ArtefaktPositionOf(9.0), kArtefaktSliderMax);
}

TEST(BayerArtefacts, TinyBitmapsMeasureNothing) {
  ArtefaktRecord r;
  MeasureBayerArtefacts(r, Bitmap(1, 5, [](int, int, int) { return 200; }), nullptr);
  EXPECT_DOUBLE_EQ(r.right[0], 1);
  MeasureBayerArtefacts(r, Bitmap(3, 3, [](int, int, int) { return 200; }), nullptr);
  // The cell's weight is worked out in integers: 400 / 64 = 6, plus 1 makes 7. The 1 x 5 bitmap
  // before it has no complete cell and adds nothing.
  EXPECT_EQ(r.count[0], 200 * 2 / 64 + 1) << "one cell; the odd column and row are left out";
}
