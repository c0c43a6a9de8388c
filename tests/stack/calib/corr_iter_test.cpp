#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/raw_frame.h"
#include "image/calib/corr_iter.h"
#include "stack/calib/corr_iter_flat.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

Arry MakeImage(uint32_t w, uint32_t h, const std::function<dRGB16(int, int)> &pixel) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  do
    pixel(it.cursor[0].index, it.cursor[1].index).Store(it.address);
  while (it.Next());
  return a;
}

dRGB16 At(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

} // namespace

TEST(CorrectionRule, ChannelTable) {
  struct Case {
    int mode;
    int32_t v, d;
    float factor;
    int32_t p;
    int32_t unsigned16, signedResult, wide, wideKeep;
  } cases[] = {
      // dark larger than the value
      {CorrDark, 100, 120, 1.0f, 0, 0, -20, 0, -20},
      {CorrDark, 3000, 500, 1.0f, 0, 2500, 2500, 2500, 2500},
      // flat factor 1 leaves the value whatever the pivot
      {CorrFlat, 1234, 0, 1.0f, 5000, 1234, 1234, 1234, 1234},
      // pivot kept: 1000 + (3000 - 1000) * 0.5
      {CorrFlat, 3000, 0, 0.5f, 1000, 2000, 2000, 2000, 2000},
      // above 65535 in 16 bits
      {CorrFlat, 40000, 0, 2.0f, 0, 65535, 80000, 80000, 80000},
      // below zero: 16 bits clamp, 32 bits do not for the flat alone
      {CorrFlat, 0, 0, 2.0f, 100, 0, -100, -100, -100},
      // 1000 + (3000 - 500 - 1000) * 2
      {CorrDarkFlat, 3000, 500, 2.0f, 1000, 4000, 4000, 4000, 4000},
      // dark above the value with a flat: 32 bits keep the value unless signs are kept
      {CorrDarkFlat, 100, 120, 1.0f, 0, 0, -20, 100, -20},
      // truncation towards zero of the float product
      {CorrDarkFlat, 1000, 0, 0.3f, 0, 300, 300, 300, 300},
      {CorrDarkFlat, 0, 1000, 0.3f, 0, 0, -300, 0, -300},
      {CorrNone, 777, 9, 0.1f, 3, 777, 777, 777, 777},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " v " << c.v << " d " << c.d);
    EXPECT_EQ(CorrectValue16(c.mode, c.v, c.d, c.factor, c.p), c.unsigned16);
    EXPECT_EQ(CorrectValueSigned(c.mode, c.v, c.d, c.factor, c.p), c.signedResult);
    EXPECT_EQ(CorrectValue32(c.mode, c.v, c.d, c.factor, c.p, false), c.wide);
    EXPECT_EQ(CorrectValue32(c.mode, c.v, c.d, c.factor, c.p, true), c.wideKeep);
  }
  EXPECT_EQ(LimitSigned16(-70000), -65535);
  EXPECT_EQ(LimitSigned16(70000), 65535);
}

TEST(FlatTable, SmallestValueAboveCutoff) {
  // Cut-off 10 (2560): 2560 itself and smaller values are no candidates.
  Arry flat = MakeImage(3, 2, [](int x, int y) {
    if (x == 0 && y == 0)
      return dRGB16::Make(2560, 100, 2560);
    if (x == 1 && y == 0)
      return dRGB16::Make(30000, 20000, 65535);
    return dRGB16::Grey(static_cast<uint16_t>(20001 + x + y));
  });
  EXPECT_EQ(FlatMinimumAbove(flat, 2560), 20000);
  FlatNormTable table;
  const float *t = table.Prepare(&flat, 10);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(table.Key(), 2560);
  EXPECT_EQ(t[0], 1.0f);
  EXPECT_EQ(t[15000], 1.0f);
  EXPECT_EQ(t[20000], 1.0f);
  EXPECT_EQ(t[40000], 0.5f);
  EXPECT_NEAR(t[65535], 0.30518f, 1e-5);
  EXPECT_EQ(t[20001], 20000.0f / 20001.0f);

  // A flat at or below the cut-off everywhere gives a table of ones.
  Arry low = MakeImage(2, 2, [](int, int) { return dRGB16::Grey(2560); });
  EXPECT_EQ(FlatMinimumAbove(low, 2560), 65535);
  FlatNormTable ones;
  const float *o = ones.Prepare(&low, 10);
  EXPECT_EQ(o[65535], 1.0f);
  EXPECT_EQ(o[0], 1.0f);
}

TEST(FlatTable, KeptUntilCutoffOrFlatChanges) {
  Arry flat = MakeImage(2, 1, [](int x, int) { return dRGB16::Grey(x ? 30000 : 10000); });
  FlatNormTable table;
  const float *t = table.Prepare(&flat, 0);
  EXPECT_EQ(t[20000], 0.5f); // smallest 10000
  // Same cut-off: the old table stays even though the flat changed behind it.
  Arry other = MakeImage(2, 1, [](int, int) { return dRGB16::Grey(20000); });
  EXPECT_EQ(table.Prepare(&other, 0), t);
  EXPECT_EQ(t[20000], 0.5f);
  // A new cut-off (50 = 12800) recomputes: the smallest above it is 30000.
  t = table.Prepare(&flat, 50);
  EXPECT_EQ(table.Key(), 12800);
  EXPECT_EQ(t[30000], 1.0f);
  EXPECT_EQ(t[60000], 0.5f);
  // Invalidation recomputes with the same cut-off.
  table.Invalidate();
  t = table.Prepare(&other, 50);
  EXPECT_EQ(t[40000], 0.5f);
  // Without a flat the table is handed on unchanged.
  EXPECT_EQ(table.Prepare(nullptr, 3), t);
}

TEST(FlatTable, Pedestals) {
  CorrIter it;
  const float factors[3] = {2.0f, 1.0f, 1.5f};
  SetFlatPedestals(it, true, false, -1000.7, factors);
  EXPECT_EQ(it.pedestal[0], 2000);
  EXPECT_EQ(it.pedestal[1], 1000);
  EXPECT_EQ(it.pedestal[2], 1500);
  EXPECT_EQ(it.meanPedestal, 1500);
  SetFlatPedestals(it, true, true, -1000.0, factors);
  EXPECT_EQ(it.pedestal[0], 0);
  EXPECT_EQ(it.meanPedestal, 0);
  SetFlatPedestals(it, false, false, -1000.0, factors);
  EXPECT_EQ(it.pedestal[2], 0);
}

TEST(FlatForBayer, SitesAndFlags) {
  // Code 0: row 0 G, B; row 1 R, G.
  EXPECT_EQ(BayerSiteWord(0, 0, 0), 1);
  EXPECT_EQ(BayerSiteWord(0, 1, 0), 2);
  EXPECT_EQ(BayerSiteWord(0, 0, 1), 0);
  EXPECT_EQ(BayerSiteWord(0, 1, 1), 1);
  // Code 2 (RGGB): row 0 R, G; row 1 G, B. Code 1 (BGGR): row 0 B, G.
  EXPECT_EQ(BayerSiteWord(2, 0, 0), 0);
  EXPECT_EQ(BayerSiteWord(2, 1, 1), 2);
  EXPECT_EQ(BayerSiteWord(1, 0, 0), 2);
  EXPECT_EQ(BayerSiteWord(3, 0, 0), 1);

  CalibMaster flat;
  flat.image = MakeImage(2, 2, [](int, int) { return dRGB16::Make(100, 200, 300); });
  flat.flags = CalibMaster::Stored | CalibMaster::Grey;
  PrepareFlatForBayer(flat, 2);
  EXPECT_EQ(At(flat.image, 0, 0).w[3], 100);
  EXPECT_EQ(At(flat.image, 1, 0).w[3], 200);
  EXPECT_EQ(At(flat.image, 0, 1).w[3], 200);
  EXPECT_EQ(At(flat.image, 1, 1).w[3], 300);
  EXPECT_EQ(flat.flags, CalibMaster::Stored | CalibMaster::Raw | (2u << 6));

  // Prepared for this code: nothing changes.
  SetdRGB16Word(flat.image.FirstElementPtr(), 3, 7);
  PrepareFlatForBayer(flat, 2);
  EXPECT_EQ(At(flat.image, 0, 0).w[3], 7);
  // Another code re-prepares.
  PrepareFlatForBayer(flat, 0);
  EXPECT_EQ(At(flat.image, 0, 0).w[3], 200);
  EXPECT_EQ(flat.flags & CalibMaster::PatternMask, 0u);

  // A grey flat is marked grey and then stays as it is for every code.
  CalibMaster grey;
  grey.image = MakeImage(2, 2, [](int x, int) { return dRGB16::Grey(x ? 5 : 6); });
  PrepareFlatForBayer(grey, 1);
  EXPECT_EQ(grey.flags, CalibMaster::Raw | CalibMaster::Grey | (1u << 6));
  SetdRGB16Word(grey.image.FirstElementPtr(), 3, 9);
  PrepareFlatForBayer(grey, 3);
  EXPECT_EQ(At(grey.image, 0, 0).w[3], 9);
}

TEST(CorrIter, ModeSwitches) {
  CorrIter it;
  Arry dark = MakeImage(2, 2, [](int, int) { return dRGB16::Grey(1); });
  EXPECT_FALSE(it.SetDark(nullptr, nullptr));
  EXPECT_TRUE(it.SetDark(&dark, nullptr));
  it.darkOn = 1;
  it.keepSign = 1;
  EXPECT_TRUE(it.UpdateMode());
  EXPECT_EQ(it.mode, CorrDark);
  EXPECT_EQ(it.keepSign, 1);
  // The flat switch without flat or table stays off.
  EXPECT_EQ(it.SetMode(3), 1);
  EXPECT_EQ(it.mode, CorrDark);
  EXPECT_EQ(it.SetMode(-1), 1);
  EXPECT_EQ(it.mode, 0);
  EXPECT_FALSE(it.UpdateMode());
  EXPECT_EQ(it.keepSign, 0); // no dark, no signs

  // An array that is neither image nor raw frame block gives no dark cursor.
  Arry values(ArrDouble, 3);
  CorrIter none;
  EXPECT_TRUE(none.SetDark(&values, nullptr));
  none.darkOn = 1;
  EXPECT_FALSE(none.UpdateMode());

  it.Clear();
  it.SetMode(1);
  Arr2DIter same, other;
  same.Init(&dark);
  Arry big = MakeImage(3, 2, [](int, int) { return dRGB16(); });
  other.Init(&big);
  EXPECT_TRUE(it.FitsCursor(same));
  EXPECT_FALSE(it.FitsCursor(other));
  EXPECT_TRUE(it.SeekTo(1, 1));
  EXPECT_FALSE(it.SeekTo(2, 0));
  it.Clear();
  EXPECT_TRUE(it.FitsCursor(other));
}

TEST(CorrIter, RgbPixelsSignedAndUnsigned) {
  Arry dark = MakeImage(
      2, 1, [](int x, int) { return x ? dRGB16::Make(10, 20, 30) : dRGB16::Make(120, 50, 0); });
  CorrIter it;
  it.SetDark(&dark, nullptr);
  it.SetMode(1);

  dRGB16 p = dRGB16::Make(100, 100, 100);
  it.CorrectPixel(&p);
  EXPECT_EQ(p.Bits(), dRGB16::Make(0, 50, 100).Bits());
  p = dRGB16::Make(100, 100, 100);
  it.CorrectPixel(&p); // the cursor advanced to the second dark pixel
  EXPECT_EQ(p.Bits(), dRGB16::Make(90, 80, 70).Bits());

  it.darkCursor.Rewind();
  it.keepSign = 1;
  p = dRGB16::Make(100, 100, 100, 0x1234); // alpha is replaced
  it.CorrectPixelSigned(&p);
  EXPECT_EQ(p.w[0], 0xFFEC);
  EXPECT_EQ(p.w[3], dRGB16PlainTag | dRGB16SignBit(0));
  EXPECT_EQ(p.Signed(0), -20);
  EXPECT_EQ(p.w[1], 50);

  // 32-bit values with a flat of factor 1 (mode 3): a value below its dark stays without signs.
  std::vector<float> table(kFlatTableSize, 1.0f);
  Arry flat = MakeImage(2, 1, [](int, int) { return dRGB16::Grey(1000); });
  it.SetFlat(&flat, nullptr);
  it.SetFlatTable(table.data());
  it.darkCursor.Rewind();
  it.SetMode(3);
  it.keepSign = 0;
  int32_t v[3] = {100, 100, 100};
  it.Apply(v);
  EXPECT_EQ(v[0], 100);
  EXPECT_EQ(v[1], 50);
  EXPECT_EQ(v[2], 100);
  int32_t s[3] = {100, 100, 100};
  it.CorrectSigned(s);
  EXPECT_EQ(s[0], 90);
  EXPECT_EQ(s[2], 70);
}

TEST(CorrIter, ConstantMosaicCalibratedExactly) {
  // 6 x 4 mosaic of 3000 everywhere, dark 500, flat per site R 20000, G 40000, B 30000 under
  // code 2, pedestal 1000: result 1000 + (3000 - 500 - 1000) * T[f].
  const int code = 2;
  Arry image = MakeImage(6, 4, [](int, int) { return dRGB16::Grey(3000); });
  Arry dark = MakeImage(6, 4, [](int, int) { return dRGB16::Grey(500); });
  CalibMaster flat;
  flat.image = MakeImage(6, 4, [](int, int) { return dRGB16::Make(20000, 40000, 30000); });
  PrepareFlatForBayer(flat, code);
  FlatNormTable table;
  CorrIter it;
  it.SetFlatTable(table.Prepare(&flat.image, 10));
  it.SetFlat(&flat.image, nullptr);
  it.SetDark(&dark, nullptr);
  const float factors[3] = {1, 1, 1};
  SetFlatPedestals(it, true, false, -1000.0, factors);
  it.SetMode(3);
  const int32_t expected[3] = {1000 + 1500, 1000 + 750,
                               1000 + static_cast<int32_t>(1500 * (20000.0f / 30000.0f))};
  for (int pass = 0; pass < 2; ++pass) { // the cursors are rewound for the next frame
    Arry frame = MakeImage(6, 4, [](int, int) { return dRGB16::Grey(3000); });
    ASSERT_TRUE(it.CorrectImage(frame, nullptr));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const auto e = static_cast<uint16_t>(expected[BayerSiteWord(code, x, y)]);
        ASSERT_EQ(At(frame, x, y).Bits(), dRGB16::Grey(e).Bits()) << x << "," << y;
      }
  }

  // Signed, dark alone, with a "no data" dark of 65535 and a dark above the value.
  Arry dark2 = MakeImage(2, 1, [](int x, int) { return dRGB16::Grey(x ? 65535 : 3500); });
  CorrIter signedIt;
  signedIt.SetDark(&dark2, nullptr);
  signedIt.SetMode(1);
  signedIt.keepSign = 1;
  Arry frame = MakeImage(2, 1, [](int, int) { return dRGB16::Grey(3000); });
  ASSERT_TRUE(signedIt.CorrectImage(frame, nullptr));
  EXPECT_EQ(At(frame, 0, 0).Signed(0), -500);
  EXPECT_EQ(At(frame, 0, 0).Signed(2), -500);
  EXPECT_EQ(At(frame, 0, 0).w[3], dRGB16PlainTag | dRGB16SignBits);
  EXPECT_EQ(At(frame, 1, 0).Bits(), dRGB16::Grey(0).Bits());

  // A frame of another size is refused, nothing is read.
  Arry wrong = MakeImage(3, 1, [](int, int) { return dRGB16::Grey(3000); });
  EXPECT_FALSE(signedIt.CorrectImage(wrong, nullptr));
  signedIt.SetMode(0);
  EXPECT_FALSE(signedIt.CorrectImage(frame, nullptr));
}

TEST(CorrIter, RangeAndRawFrameDark) {
  // Dark as a raw frame block: one sample per photosite, used for every channel.
  Arry dark =
      MakeImage(4, 3, [](int x, int y) { return dRGB16::Grey(static_cast<uint16_t>(10 * y + x)); });
  Arry block;
  ASSERT_TRUE(CopyCutPacked(block, &dark, nullptr));
  CorrIter it;
  ASSERT_TRUE(it.SetDark(&block, nullptr));
  EXPECT_EQ(it.darkChannels, 1);
  it.SetMode(1);
  const ArryRange range[2] = {{1, 2, 1}, {1, 2, 1}};
  Arry image = MakeImage(4, 3, [](int, int) { return dRGB16::Grey(100); });
  it.SetDark(&block, range);
  ASSERT_TRUE(it.CorrectImage(image, range));
  EXPECT_EQ(At(image, 0, 0).w[0], 100); // outside the range
  EXPECT_EQ(At(image, 1, 1).w[0], 100 - 11);
  EXPECT_EQ(At(image, 2, 2).w[1], 100 - 22);
  EXPECT_EQ(At(image, 3, 2).w[0], 100);

  dRGB16 p = dRGB16::Make(50, 60, 70);
  it.SetDark(&block, nullptr);
  it.SeekTo(3, 1);
  it.CorrectPixel(&p);
  EXPECT_EQ(p.Bits(), dRGB16::Make(37, 47, 57).Bits());
}

TEST(CorrIterCopy, OwnsItsMasters) {
  Arry dark =
      MakeImage(4, 3, [](int x, int y) { return dRGB16::Grey(static_cast<uint16_t>(10 * y + x)); });
  Arry flat = MakeImage(4, 3, [](int, int) { return dRGB16::Grey(1000); });
  std::vector<float> table(kFlatTableSize, 0.5f);
  CorrIterCopy copy;
  const ArryRange range[2] = {{1, 2, 1}, {0, 2, 1}};
  ASSERT_TRUE(copy.SetDark(&dark, range));
  ASSERT_TRUE(copy.SetFlat(&flat, range));
  copy.SetFlatTable(table.data());
  EXPECT_NE(copy.flatTable, table.data());
  table[1000] = 0.25f; // the window's table may change; the copy keeps its own
  EXPECT_EQ(copy.flatTable[1000], 0.5f);
  // The copies are compact and cut: 2 x 2 starting at (1, 0).
  EXPECT_EQ(copy.darkRecord.dark.image.DimSize(0), 2u);
  EXPECT_EQ(copy.darkRecord.dark.image.DimSize(1), 2u);
  EXPECT_EQ(At(copy.darkRecord.dark.image, 1, 1).w[0], 12);
  dark.SetZero(); // the source may go away
  copy.SetMode(3);
  Arry frame = MakeImage(2, 2, [](int, int) { return dRGB16::Grey(1000); });
  ASSERT_TRUE(copy.CorrectImage(frame, nullptr));
  EXPECT_EQ(At(frame, 1, 1).w[0], static_cast<uint16_t>((1000 - 12) * 0.5f));
  copy.SetFlatTable(nullptr);
  EXPECT_EQ(copy.flatTable, nullptr);
  EXPECT_FALSE(copy.SetDark(nullptr, nullptr));
  Arry empty;
  EXPECT_FALSE(copy.SetFlat(&empty, nullptr));

  // Hand-over to a file iterator.
  ImageFileIter file(nullptr, nullptr);
  copy.PrepareFileIter(file);
  EXPECT_EQ(file.rawDarks, &copy.darkRecord);
  EXPECT_EQ(file.badPixelData, nullptr);
  copy.badPixelCopy = Arry(ArrDouble, 6);
  copy.bayerCode = 2;
  copy.darkRecord.dark.image.Clear();
  copy.PrepareFileIter(file);
  EXPECT_EQ(file.rawDarks, nullptr);
  EXPECT_EQ(file.badPixelData, &copy.badPixelCopy);
  EXPECT_EQ(file.badPixelPattern, 2);
}

TEST(CorrIterCopy, CutCopies) {
  Arry src = MakeImage(
      3, 2, [](int x, int y) { return dRGB16::Make(static_cast<uint16_t>(x + 10 * y), 1, 2); });
  Arry out;
  EXPECT_FALSE(CopyCut(out, nullptr, nullptr));
  const ArryRange range[2] = {{1, 2, 1}, {1, 1, 1}};
  ASSERT_TRUE(CopyCut(out, &src, range));
  EXPECT_EQ(out.DimSize(0), 2u);
  EXPECT_EQ(out.DimSize(1), 1u);
  EXPECT_EQ(At(out, 0, 0).w[0], 11);
  EXPECT_FALSE(out.SameData(src));

  Arry block;
  ASSERT_TRUE(CopyCutPacked(block, &src, range));
  int32_t w, h;
  uint16_t *samples;
  ASSERT_TRUE(RawFrameArray::Parse(block, w, h, samples));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(samples[0], 11);
  EXPECT_EQ(samples[1], 12);
  Arry empty;
  EXPECT_FALSE(CopyCutPacked(block, &empty, nullptr));
}

TEST(CorrIter, WholeViewMatchesThePixelWalk) {
  // Values around the clamps: darks above the value, flat factors above and below 1, pedestals.
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const auto random = [&](int, int) {
    return dRGB16::Make(static_cast<uint16_t>(next()), static_cast<uint16_t>(next() % 3000),
                        static_cast<uint16_t>(next() % 70000));
  };
  const Arry darkRgb = MakeImage(7, 5, random);
  Arry darkBlock;
  ASSERT_TRUE(CopyCutPacked(darkBlock, &darkRgb, nullptr));
  const Arry flat = MakeImage(7, 5, random);
  std::vector<float> table(kFlatTableSize);
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = 0.25f + static_cast<float>(i % 977) / 300.0f;
  const Arry source = MakeImage(7, 5, random);

  for (const Arry *dark : {&darkRgb, static_cast<const Arry *>(&darkBlock)})
    for (int mode = 1; mode <= 3; ++mode)
      for (int keep = 0; keep < 2; ++keep)
        for (int columnsFirst = 0; columnsFirst < 2; ++columnsFirst) {
          CorrIter corr;
          corr.SetDark(dark, nullptr);
          corr.SetFlat(&flat, nullptr);
          corr.SetFlatTable(table.data());
          corr.SetMode(mode);
          corr.keepSign = static_cast<uint8_t>(keep);
          corr.pedestal[0] = 300, corr.pedestal[1] = 0, corr.pedestal[2] = 1200;
          corr.columnsFirst = static_cast<uint8_t>(columnsFirst);

          Arry walked, whole;
          walked.Assign(source, 0);
          whole.Assign(source, 0);
          Arr2DIter it;
          it.Init(&walked);
          do {
            dRGB16 p = dRGB16::Load(it.address);
            corr.CorrectPixelSigned(&p);
            p.Store(it.address);
          } while (Step(it, columnsFirst != 0));
          corr.Rewind();

          it.Init(&whole);
          ASSERT_TRUE(corr.CorrectView(it, true, columnsFirst != 0));
          for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
              ASSERT_EQ(At(whole, x, y).Bits(), At(walked, x, y).Bits())
                  << "dark channels " << corr.darkChannels << " mode " << mode << " keep " << keep
                  << " at " << x << "," << y;
        }

  // Only from the start of every cursor, and with a correction on.
  CorrIter corr;
  corr.SetDark(&darkRgb, nullptr);
  corr.SetMode(1);
  Arry image;
  image.Assign(source, 0);
  Arr2DIter it;
  it.Init(&image);
  corr.darkCursor.Next();
  EXPECT_FALSE(corr.CorrectView(it, false, false));
  corr.Rewind();
  it.Next();
  EXPECT_FALSE(corr.CorrectView(it, false, false));
  it.Rewind();
  corr.SetMode(0);
  EXPECT_FALSE(corr.CorrectView(it, false, false));
}
