/*
 * Checks that ApplyCalibration corrects an image while it is read, whichever source the iterator
 * holds: a borrowed array, PNG rows or a bitmap. In each case the iterator ends up with an array
 * of its own, and the tests read the corrected pixels from there. A CorrIter supplies the dark,
 * flat and pedestal values, and its mode selects which of them apply. A mismatched dark must lead
 * to a refusal with a message.
 */
#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/decode/calibrate_on_read.h"
#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "image/calib/corr_iter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The caller owns the returned array; the tests put it into a unique_ptr at once. The cursors
// supply the column and row of the pixel being written.
Arry *NewImage(uint32_t w, uint32_t h, const std::function<dRGB16(int, int)> &pixel) {
  auto *a = new Arry();
  CreateRGB16Image(*a, w, h);
  Arr2DIter it;
  it.Init(a);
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

// Row numbers count from the top of the picture, and a number outside the stored rows gives
// nullptr.
class Rows : public PngRowReader {
public:
  std::vector<std::vector<unsigned char>> rows;
  const unsigned char *Row(int32_t fromTop) const override {
    return fromTop >= 0 && fromTop < static_cast<int32_t>(rows.size()) ? rows[fromTop].data()
                                                                       : nullptr;
  }
};

// A 2 x 2 PNG of 16-bit RGBA samples: value 1000 * (row from top + 1) + x, alpha 77.
void AttachPng(ImageFileIter &it) {
  auto rows = std::make_unique<Rows>();
  for (int r = 0; r < 2; ++r) {
    std::vector<unsigned char> row;
    for (int x = 0; x < 2; ++x)
      for (int s = 0; s < 4; ++s) {
        const int v = s == 3 ? 77 : 1000 * (r + 1) + x;
        // Samples are stored low byte first, so 2001 becomes 0xD1, 0x07.
        row.push_back(static_cast<unsigned char>(v & 0xFF));
        row.push_back(static_cast<unsigned char>(v >> 8));
      }
    rows->rows.push_back(row);
  }
  // The old source is released before the fields are replaced, and the iteration restarts last,
  // once size, depth and source are all in place.
  it.ReleaseSource();
  it.png = std::move(rows);
  it.width = 2;
  it.height = 2;
  it.sixteenBit = 1;
  it.hasAlpha = 1;
  it.source = SrcPngRows;
  it.RestartIter();
}

} // namespace

TEST(CalibrateOnRead, BorrowedArrayBecomesCorrectedOwnedArray) {
  std::unique_ptr<Arry> image(
      NewImage(2, 2, [](int x, int) { return dRGB16::Grey(x ? 3000 : 100); }));
  std::unique_ptr<Arry> dark(NewImage(2, 2, [](int, int) { return dRGB16::Grey(500); }));
  std::unique_ptr<Arry> flat(NewImage(2, 2, [](int, int) { return dRGB16::Grey(2); }));
  std::vector<float> table(kFlatTableSize, 1.0f);
  // Only entry 2 differs from 1, so the doubling in the expected 4000 has to come from the table:
  // 3000 - 500 - 1000 = 1500, doubled, plus the pedestal of 1000.
  table[2] = 2.0f;
  CorrIter corr;
  corr.SetDark(dark.get(), nullptr);
  corr.SetFlat(flat.get(), nullptr);
  corr.SetFlatTable(table.data());
  corr.pedestal[0] = corr.pedestal[1] = corr.pedestal[2] = 1000;
  corr.SetMode(3);

  ImageFileIter it(image.get());
  ASSERT_TRUE(ApplyCalibration(it, &corr));
  EXPECT_EQ(it.source, SrcOwnedArray);
  ASSERT_NE(it.array, image.get());
  EXPECT_EQ(At(*it.array, 1, 0).Bits(), dRGB16::Grey(4000).Bits()); // 1000 + 1500 * 2
  EXPECT_EQ(At(*it.array, 0, 1).Bits(), dRGB16::Grey(0).Bits());    // negative: 0
  EXPECT_EQ(At(*image, 1, 0).w[0], 3000); // the caller's image is untouched

  // The owned array now is corrected in place, signed this time; the cursors were rewound.
  corr.keepSign = 1;
  // Mode 1 subtracts the dark alone, now from the results of the first pass: 4000 - 500 = 3500 and
  // 0 - 500 = -500. The sign bits in word 3 mark the pixel as signed.
  corr.SetMode(1);
  ASSERT_TRUE(ApplyCalibration(it, &corr));
  EXPECT_EQ(At(*it.array, 1, 1).w[0], 3500);
  EXPECT_EQ(At(*it.array, 0, 0).Signed(0), -500);
  EXPECT_EQ(At(*it.array, 0, 0).w[3], dRGB16PlainTag | dRGB16SignBits);
}

TEST(CalibrateOnRead, PngRowsStreamedAndPlainConversion) {
  // The dark differs by column only, so the second column loses 10 (2001 becomes 1991) and the
  // first stays as it was.
  std::unique_ptr<Arry> dark(NewImage(2, 2, [](int x, int) { return dRGB16::Grey(x ? 10 : 0); }));
  CorrIter corr;
  corr.SetDark(dark.get(), nullptr);
  corr.SetMode(1);

  ImageFileIter it(nullptr, nullptr);
  AttachPng(it);
  ASSERT_TRUE(ApplyCalibration(it, &corr));
  ASSERT_EQ(it.source, SrcOwnedArray);
  // Bottom-up: array row 0 is the picture's last row (2000 + x).
  EXPECT_EQ(At(*it.array, 0, 0).Bits(), dRGB16::Grey(2000).Bits()); // alpha dropped
  EXPECT_EQ(At(*it.array, 1, 0).Bits(), dRGB16::Grey(1991).Bits());
  EXPECT_EQ(At(*it.array, 1, 1).Bits(), dRGB16::Grey(991).Bits());

  // Mode 0: a plain conversion, as ConvertToArray gives it.
  ImageFileIter plain(nullptr, nullptr), reference(nullptr, nullptr);
  AttachPng(plain);
  AttachPng(reference);
  // The dark is still attached, but mode 0 must leave it unused, so the result has to match a
  // conversion that never saw a CorrIter.
  corr.SetMode(0);
  ASSERT_TRUE(ApplyCalibration(plain, &corr));
  Arry expected;
  ASSERT_TRUE(reference.ConvertToArray(&expected));
  ASSERT_EQ(plain.source, SrcOwnedArray);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(At(*plain.array, x, y).Bits(), At(expected, x, y).Bits());
  ASSERT_TRUE(ApplyCalibration(plain, nullptr)); // nothing to do on an owned array
}

TEST(CalibrateOnRead, BitmapSourceAndMismatch) {
  auto dib = CreateDib24(2, 1);
  dib->Row(0)[0] = 10; // B, G, R
  dib->Row(0)[1] = 20;
  dib->Row(0)[2] = 30;
  std::unique_ptr<Arry> dark(NewImage(2, 1, [](int, int) { return dRGB16::Make(256, 512, 768); }));
  CorrIter corr;
  corr.SetDark(dark.get(), nullptr);
  corr.SetMode(1);
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(it.TakeDib(std::move(dib)));
  ASSERT_TRUE(ApplyCalibration(it, &corr));
  // Bytes are widened by 256 before the dark is subtracted: red is 30 x 256 - 256 = 29 x 256. The
  // bitmap's B, G, R order is turned into red first.
  EXPECT_EQ(At(*it.array, 0, 0).Bits(), dRGB16::Make(29 * 256, 18 * 256, 7 * 256).Bits());
  EXPECT_EQ(it.sixteenBit, 1);

  // A dark of another size is not walked past its end: refused with an error.
  std::unique_ptr<Arry> small(NewImage(1, 1, [](int, int) { return dRGB16::Grey(1); }));
  CorrIter wrong;
  wrong.SetDark(small.get(), nullptr);
  wrong.SetMode(1);
  // The iterator still holds the 2 x 1 array from the first call, so the 1 x 1 dark covers only
  // half of it.
  EXPECT_FALSE(ApplyCalibration(it, &wrong));
  EXPECT_TRUE(it.HasMessage());
  EXPECT_EQ(it.severity, -1);
}
