/*
 * Holds the small helpers around calibration masters to fixed numbers: message texts, the
 * conversion of stored values to four-word pixels, crop and scale geometry, and description texts.
 * The tests share no state; each one builds its own arrays or strings. Margins in a CropRecord run
 * left, right, top, bottom, while row ranges start at the bottom edge.
 */
#include "base/array/arry.h"
#include "image/calib/calib_master.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The word put in for %s depends on the text around it: before "bild" the dark reads Dunkel,
// elsewhere Dark. A doubled percent sign is copied as it stands and does not count as a
// placeholder, and a null format yields the bare name.
TEST(CalibMaster, MasterTextTable) {
  struct Case {
    int kind;
    const char *format;
    const char *text;
  } cases[] = {
      {MasterDark, "Master-%s", "Master-Dark"},
      {MasterDark, "%sbild", "Dunkelbild"},
      {MasterFlat, "%sbild", "Hellbild"},
      {MasterFlat, "Fehler mit dem Master-%s", "Fehler mit dem Master-Flat"},
      {MasterBias, "Master-%s auswählen", "Master-Bias auswählen"},
      {MasterBadpixel, "%s", "Badpixel"},
      {MasterHotpixel, nullptr, "Hotpixel"},
      {MasterDark, "100%%s %s", "100%%s Dark"},
      {MasterFlat, "Die Skalierung des Master-%ss", "Die Skalierung des Master-Flats"},
      {MasterBias, "kein Platzhalter", "kein Platzhalter"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(MasterText(c.kind, c.format).text, c.text) << c.format;
}

TEST(CalibMaster, ValuesBecomePixels) {
  const uint32_t counts[2] = {2, 1};
  Arry grey(ArrDouble, 2, counts);
  const double g[2] = {3, 300};
  std::memcpy(grey.FirstElementPtr(), g, sizeof g);
  ASSERT_TRUE(ConvertMasterValues(grey, 2));
  uint16_t w[2][4];
  std::memcpy(w, grey.FirstElementPtr(), sizeof w);
  // Values are multiplied by 256 and clamped: 3 gives 768, while 300 would give 76800 and stops at
  // 65535.
  EXPECT_EQ(w[0][0], 768);
  EXPECT_EQ(w[0][2], 768);
  EXPECT_EQ(w[0][3], 0xBF8D);
  EXPECT_EQ(w[1][1], 65535);

  Arry packed(ArrInt, 2, counts);
  const int32_t p[2] = {0x123456, 0x7FFFFFFF};
  std::memcpy(packed.FirstElementPtr(), p, sizeof p);
  ASSERT_TRUE(ConvertMasterValues(packed, 0));
  EXPECT_EQ(packed.ElementSize(), 8u);
  std::memcpy(w, packed.FirstElementPtr(), sizeof w);
  EXPECT_EQ(w[0][0], 0x5600); // R
  EXPECT_EQ(w[0][1], 0x3400); // G
  EXPECT_EQ(w[0][2], 0x1200); // B
  EXPECT_EQ(w[1][0], 0xFF00); // clamped to 16777215
  EXPECT_FALSE(ConvertMasterValues(packed, 1));
}

TEST(CalibMaster, BlackPixels) {
  const uint32_t counts[2] = {3, 2};
  Arry a(ArrDouble, 2, counts);
  FillWithBlackPixels(a);
  for (int i = 0; i < 6; ++i) {
    uint64_t v;
    std::memcpy(&v, a.FirstElementPtr() + 8 * i, 8);
    EXPECT_EQ(v, 0xBF8D000000000000ull);
  }
}

TEST(CalibMaster, CropAndViewGeometry) {
  ArryRange r[2];
  ASSERT_TRUE(MasterCropRanges(100, 80, CropRecord{2, 3, 4, 5}, 1, r));
  EXPECT_EQ(r[0].start, 2);
  EXPECT_EQ(r[0].count, 95);
  EXPECT_EQ(r[1].start, 5); // rows from the bottom edge
  EXPECT_EQ(r[1].count, 80 - 5 - 4 - 1);
  // Margins 6 and 4 use up all 10 columns, and an empty range is refused.
  EXPECT_FALSE(MasterCropRanges(10, 10, CropRecord{6, 4, 0, 0}, 0, r));

  const uint32_t counts[2] = {20, 10};
  Arry m(ArrDouble, 2, counts);
  // Start 2 and count 15 out of 20 columns leave 3 on the right, so margins 2 and 3 fit.
  m.SubRangeDim(2, 15, 1, 0);
  EXPECT_TRUE(MasterViewFitsCrop(m, CropRecord{2, 3, 0, 0}));
  EXPECT_FALSE(MasterViewFitsCrop(m, CropRecord{1, 3, 0, 0}));
  m.SubRangeDim(1, 8, 1, 1);
  EXPECT_FALSE(MasterViewFitsCrop(m, CropRecord{2, 3, 1, 0})); // bottom margin 0, view at 1
  EXPECT_TRUE(MasterViewFitsCrop(m, CropRecord{2, 3, 1, 1}));
}

TEST(CalibMaster, FlatScaledToALargerImage) {
  // The larger ratio wins, 3000/2000 over 2000/1500, so the scaled flat covers both sides. Its
  // 2250 rows exceed the image by 250, and half of that is the start 125.
  const double s = MasterScaleFactor(2000, 1500, 3000, 2000);
  EXPECT_DOUBLE_EQ(s, 1.5);
  const MasterScaleFit fit = MasterScaleCut(s, 3000, 2250, 3000, 2000);
  EXPECT_FALSE(fit.failed);
  EXPECT_FALSE(fit.cut[0]);
  EXPECT_TRUE(fit.cut[1]);
  EXPECT_TRUE(fit.bigCut);
  EXPECT_EQ(fit.range[1].start, 125);
  EXPECT_EQ(fit.range[1].count, 2000);
  NewStr d("flat.fits");
  PrependScaleText(d, fit);
  EXPECT_STREQ(d.text, "Scl 1.5, Y-Sub, flat.fits");
  EXPECT_TRUE(MasterScaleCut(1.0, 2999, 2000, 3000, 2000).failed);
}

TEST(CalibMaster, DescriptionTexts) {
  NewStr d("dark");
  PrependBadPixelCount(d, 12);
  // The extra 1 goes to the top margin, so 3 is printed as 4.
  AppendCropText(d, CropRecord{1, 2, 3, 4}, 1);
  EXPECT_STREQ(d.text, "BadPix(12)dark, Crop(1, 2, 4, 4)");
  NewStr n("Superpixel ");
  AppendNxN(n, 2);
  EXPECT_STREQ(n.text, "Superpixel 2x2");
}
