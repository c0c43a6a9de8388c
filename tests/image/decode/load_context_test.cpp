/*
 * Checks how an ImageFileIter reads pictures from PNG rows, arrays, bitmaps and a video frame, and
 * turns them into 16-bit arrays or preview bitmaps. Helpers build a small PNG source with
 * predictable samples, read back one pixel and pack crop margins into bad-pixel data. A source
 * must be fully described before RestartIter places the cursor; reading, seeking and converting
 * follow. Source kind and pointers are compared to see who owns the pixels after each step.
 * Further tests cover cropping, messages, scaling and raw levels.
 */
#include "image/decode/load_context.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Rows of a decoded PNG picture, listed from the top.
class TestRows : public PngRowReader {
public:
  std::vector<std::vector<unsigned char>> rows;
  const unsigned char *Row(int32_t fromTop) const override {
    if (fromTop < 0 || fromTop >= static_cast<int32_t>(rows.size()))
      return nullptr;
    return rows[fromTop].data();
  }
};

// A 2 x 3 PNG source whose pixel at (x, row from top) holds x + 10 * row + 1 in every sample.
void AttachPng(ImageFileIter &it, bool sixteen, bool alpha) {
  auto rows = std::make_unique<TestRows>();
  const int samples = alpha ? 4 : 3, bytes = sixteen ? 2 : 1;
  for (int r = 0; r < 3; ++r) {
    std::vector<unsigned char> row;
    for (int x = 0; x < 2; ++x)
      for (int s = 0; s < samples; ++s) {
        // Alpha gets 100 more to tell it from the colours: the pixel at x = 1, row 2 holds 22 in
        // each colour and 122 in alpha. With 16 bits the sample number follows as the high byte,
        // so the third sample of the first pixel is 1 + 2 * 256 = 513.
        const int v = x + 10 * r + 1 + (s == 3 ? 100 : 0);
        row.push_back(static_cast<unsigned char>(v));
        if (sixteen)
          row.push_back(static_cast<unsigned char>(s)); // high byte
      }
    rows->rows.push_back(row);
  }
  (void)bytes;
  // The old source goes first. RestartIter comes last because it loads the first pixel and needs
  // the size, sample format and source kind by then.
  it.ReleaseSource();
  it.png = std::move(rows);
  it.width = 2;
  it.height = 3;
  it.sixteenBit = sixteen;
  it.hasAlpha = alpha;
  it.source = SrcPngRows;
  it.RestartIter();
}

dRGB16 PixelAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

// Bad-pixel and crop data with no entries: n, a = 1, height, crop word.
Arry CropData(uint16_t left, uint16_t right, uint16_t top, uint16_t bottom) {
  Arry a(ArrDouble, 6);
  double *cells = reinterpret_cast<double *>(a.Data());
  cells[0] = 0;
  cells[1] = 1;
  cells[2] = 0;
  // Each margin takes 16 bits, left lowest: 1, 2, 3, 4 give 0x0004000300020001. The bits are
  // copied into the double cell, since an assignment would convert the number and change the
  // pattern.
  const uint64_t word = left | uint64_t{right} << 16 | uint64_t{top} << 32 | uint64_t{bottom} << 48;
  std::memcpy(&cells[3], &word, 8);
  cells[4] = cells[5] = 0;
  return a;
}

} // namespace

TEST(LoadContext, SettingsGiveDecodingBlockAndBayerCode) {
  DecodeSettings s;
  {
    ImageFileIter it(&s, nullptr);
    EXPECT_EQ(it.bayerCode, 0);
    EXPECT_EQ(it.decoding.levelGain, 1.0);
    EXPECT_EQ(it.decoding.zeroOffset, 0.0);
    EXPECT_EQ(it.decoding.rawOptions, 8);
    EXPECT_EQ(it.rawCompatibility, 1);
    EXPECT_EQ(it.fitsFlip, 0);
  }
  s.decodeMode = 0x0050; // Bayer, pattern 2
  s.options |= 0x8000;
  s.rawBlack = 512;
  ImageFileIter it(&s, nullptr);
  EXPECT_EQ(it.bayerCode, 18);
  EXPECT_EQ(it.decoding.rawBlack, 512);
  // Null settings differ from default ones: rawOptions is 0 instead of 8 and bayerCode -1 instead
  // of 0. The temperature -274 lies below absolute zero, so it cannot be mistaken for a reading.
  ImageFileIter bare(nullptr, nullptr);
  EXPECT_EQ(bare.bayerCode, -1);
  EXPECT_EQ(bare.decoding.rawOptions, 0);
  EXPECT_EQ(bare.source, SrcNone);
  EXPECT_EQ(bare.temperature, -274.0);
  EXPECT_EQ(bare.mosaicCode, -1);
}

TEST(LoadContext, PngRowsConvertBottomUpWithAlpha) {
  struct Case {
    bool sixteen, alpha;
  };
  for (const Case c :
       {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    ImageFileIter it(nullptr, nullptr);
    AttachPng(it, c.sixteen, c.alpha);
    EXPECT_FALSE(it.IsRandomAccess());
    Arry *a = it.GetArray();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(it.source, SrcOwnedArray);
    ASSERT_EQ(a->DimSize(0), 2u);
    ASSERT_EQ(a->DimSize(1), 3u);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) {
        // Array row 0 is the bottom of the picture, while PNG rows are listed from the top: y = 0
        // comes from file row 2.
        const int fromTop = 2 - y;
        const uint16_t v = static_cast<uint16_t>(x + 10 * fromTop + 1);
        const dRGB16 p = PixelAt(*a, x, y);
        for (int s = 0; s < 3; ++s)
          EXPECT_EQ(p.w[s], c.sixteen ? v + 256 * s : v << 8) << x << "," << y;
        // Eight-bit colours are shifted up by 8, but eight-bit alpha is stored as it is: v = 1
        // gives colours of 256 and alpha 101. With 16 bits that alpha is 1 + 100 + 768 = 869.
        const uint16_t alpha = c.sixteen ? v + 100 + 3 * 256 : v + 100;
        EXPECT_EQ(p.w[3], c.alpha ? alpha : dRGB16PlainTag);
      }
  }
}

TEST(LoadContext, PngCursorSeeksAndWalks) {
  ImageFileIter it(nullptr, nullptr);
  AttachPng(it, false, false);
  // The first pixel seen is the first of the file's last row.
  ASSERT_NE(it.address, nullptr);
  EXPECT_EQ(SourceChannel16(it, 0), 21 << 8);
  char *p = it.SeekPixel(0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(*p), 21);
  ASSERT_NE(it.SeekPixel(1, 2), nullptr);
  int32_t rgb[3];
  SourcePixelInts(it, rgb);
  EXPECT_EQ(rgb[1], 2 << 8);
  EXPECT_EQ(it.SeekPixel(2, 0), nullptr);
  EXPECT_EQ(it.end, 1);
  EXPECT_EQ(it.SeekPixel(0, -1), nullptr);
  // A full walk yields the rows from the bottom of the picture up.
  it.RestartIter();
  // RestartIter already stands on the first pixel, so the loop reads before it calls Next.
  std::vector<int> seen;
  do
    seen.push_back(static_cast<unsigned char>(*it.address));
  while (it.Next());
  EXPECT_EQ(seen, (std::vector<int>{21, 22, 11, 12, 1, 2}));
  // A caller that moves the row index reloads the row.
  it.RestartIter();
  it.cursor[1].index = 1;
  it.ReloadRow();
  EXPECT_EQ(static_cast<unsigned char>(*it.address), 11);
}

TEST(LoadContext, ArraySources) {
  Arry image;
  CreateRGB16Image(image, 3, 2);
  {
    // A borrowed array is passed through by pointer, and converting it makes a copy and keeps the
    // source. An owned array, further down, is handed over instead and leaves the iterator without
    // a source.
    ImageFileIter it(&image);
    EXPECT_EQ(it.source, SrcBorrowedArray);
    EXPECT_EQ(it.GetArray(), &image); // the caller's array itself
    Arry copy;
    ASSERT_TRUE(it.ConvertToArray(&copy));
    EXPECT_FALSE(copy.SameData(image));
    EXPECT_EQ(it.source, SrcBorrowedArray);
  }
  EXPECT_EQ(image.DimSize(0), 3u); // still the caller's
  ImageFileIter it(nullptr, nullptr);
  EXPECT_FALSE(it.UseArray(nullptr));
  Arry empty;
  EXPECT_FALSE(it.UseArray(&empty));
  EXPECT_FALSE(it.TakeArray(nullptr));
  auto *owned = new Arry();
  CreateRGB16Image(*owned, 4, 4);
  ASSERT_TRUE(it.TakeArray(owned));
  EXPECT_EQ(it.sixteenBit, 1);
  Arry out;
  ASSERT_TRUE(it.ConvertToArray(&out));
  EXPECT_EQ(it.source, SrcNone);
  EXPECT_EQ(it.array, nullptr);
  EXPECT_EQ(out.DimSize(0), 4u);
  EXPECT_EQ(it.GetArray(), nullptr);
}

TEST(LoadContext, BitmapSources) {
  // 24-bit: bytes B, G, R.
  auto dib = CreateDib24(2, 1);
  dib->Row(0)[0] = 10;
  dib->Row(0)[1] = 20;
  dib->Row(0)[2] = 30;
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(it.TakeDib(std::move(dib)));
  EXPECT_EQ(it.sixteenBit, 0);
  EXPECT_EQ(SourceChannel16(it, 0), 30 * 256);
  Arry *a = it.GetArray();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PixelAt(*a, 0, 0).Bits(), dRGB16::Make(30 * 256, 20 * 256, 10 * 256).Bits());
  EXPECT_EQ(PixelAt(*a, 1, 0).Bits(), dRGB16FillBits);

  // 8-bit palette bitmap: converted as a whole through the bitmap import.
  auto pal = std::make_unique<Dib>();
  pal->width = 3;
  pal->height = 2;
  pal->bitCount = 8;
  pal->colours = {0x000000, 0x102030}; // B | G << 8 | R << 16
  pal->bits.assign(static_cast<size_t>(pal->RowBytes() * 2), 0);
  pal->Row(1)[2] = 1;
  ASSERT_TRUE(it.TakeDib(std::move(pal)));
  EXPECT_EQ(SourceChannel16(it, 0), 0);
  ASSERT_NE(it.SeekPixel(2, 1), nullptr);
  EXPECT_EQ(SourceChannel16(it, 0), 0x10 << 8);
  EXPECT_EQ(SourceChannel16(it, 2), 0x30 << 8);
  a = it.GetArray();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PixelAt(*a, 2, 1).Bits(), dRGB16::Make(0x1000, 0x2000, 0x3000).Bits());

  // 16-bit 5-5-5: the fields as they are, times 256.
  auto hi = std::make_unique<Dib>();
  hi->width = hi->height = 1;
  hi->bitCount = 16;
  // The first two bytes form 0x7FFF, low byte first, which is 31 in each 5-bit field. The result
  // 31 * 256 = 7936 is not stretched to the full 16-bit range. The last two bytes pad the row to
  // four.
  hi->bits = {0xFF, 0x7F, 0, 0};
  ASSERT_TRUE(it.TakeDib(std::move(hi)));
  EXPECT_EQ(SourceChannel16(it, 0), 31 << 8);
  EXPECT_EQ(SourceChannel16(it, 1), 31 << 8);
  // A bitmap without pixels cannot be converted: the import's message becomes the error.
  auto bad = std::make_unique<Dib>();
  bad->width = 0;
  bad->bitCount = 8;
  ASSERT_TRUE(it.TakeDib(std::move(bad)));
  EXPECT_EQ(it.GetArray(), nullptr);
  EXPECT_STREQ(it.error.text, "Keine Bitmap gefunden!");
  EXPECT_EQ(it.severity, -1);
}

TEST(LoadContext, VideoFrameSource) {
  // 40-byte header (width 2, height 2), then rows of 6 bytes padded to 8.
  std::vector<unsigned char> frame(40 + 16, 0);
  frame[4] = 2;
  frame[8] = 2;
  const unsigned char pixels[] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  std::memcpy(frame.data() + 40, pixels, sizeof pixels);
  ImageFileIter it(nullptr, nullptr);
  // The iterator points into the vector, which keeps ownership, so ReleaseSource may only drop the
  // pointer.
  it.aviFrame = frame.data();
  it.source = SrcVideoFrame;
  it.RestartIter();
  Arry out;
  ASSERT_TRUE(it.ConvertToArray(&out));
  EXPECT_EQ(PixelAt(out, 1, 0).Bits(), dRGB16::Make(6 << 8, 5 << 8, 4 << 8).Bits());
  // The second row starts after the padding, at pixel byte 8, with 7, 8, 9 as B, G, R. Counting 6
  // bytes per row would read 0, 0, 7.
  EXPECT_EQ(PixelAt(out, 0, 1).Bits(), dRGB16::Make(9 << 8, 8 << 8, 7 << 8).Bits());
  it.ReleaseSource();
  EXPECT_EQ(it.aviFrame, nullptr);
}

TEST(LoadContext, PrepareTargetReusesAndClears) {
  ImageFileIter it(nullptr, nullptr);
  Arr2DIter target;
  ASSERT_TRUE(it.PrepareTarget(4, 3, true, &target, true));
  Arry *first = it.array;
  EXPECT_EQ(it.source, SrcOwnedArray);
  EXPECT_EQ(target.cursor[0].count, 4u);
  dRGB16::Make(1, 2, 3).Store(target.address);
  // The same size and format without clearing keeps both the array and its pixels, as the 1 stored
  // above shows. With clearing the array is still reused, but filled again. Once the width
  // differs, first must not be used, since its array may be gone.
  ASSERT_TRUE(it.PrepareTarget(4, 3, true, nullptr, false));
  EXPECT_EQ(it.array, first);
  EXPECT_EQ(PixelAt(*first, 0, 0).w[0], 1);
  ASSERT_TRUE(it.PrepareTarget(4, 3, true, nullptr, true));
  EXPECT_EQ(PixelAt(*first, 0, 0).Bits(), dRGB16FillBits);
  ASSERT_TRUE(it.PrepareTarget(5, 3, true, nullptr, false));
  EXPECT_NE(it.array, nullptr);
  EXPECT_EQ(it.array->DimSize(0), 5u);

  // The third argument chooses the format: false makes a 24-bit bitmap, so a column step is 3
  // bytes and the array is dropped.
  ASSERT_TRUE(it.PrepareTarget(2, 2, false, &target, true));
  EXPECT_EQ(it.source, SrcDib);
  EXPECT_EQ(it.sixteenBit, 0);
  EXPECT_EQ(it.array, nullptr);
  EXPECT_EQ(target.cursor[1].count, 2u);
  EXPECT_EQ(target.cursor[0].step, 3);

  // Too large for any array: the old source goes, and the error says why.
  EXPECT_FALSE(it.PrepareTarget(1 << 20, 1 << 20, true, &target, false));
  EXPECT_EQ(it.source, SrcNone);
  EXPECT_STREQ(it.error.text, "Nicht ausreichend Speicher verfügbar!");
  EXPECT_EQ(it.severity, -1);
}

TEST(LoadContext, CropRectangleFromMarginWords) {
  struct Case {
    uint16_t left, right, top, bottom;
    bool topDown;
    int32_t minimum;
    croppedI expect; // first column, end column, end row, first row
    int32_t bits;
    int32_t margins[4]; // left, right, top, bottom as stored
  };
  // Margins 1, 2, 3, 4 on 10 x 10 leave columns 1 to 8. Bottom-up rows run from 4 to 10 - 3 = 7,
  // top-down rows from 3 to 10 - 4 = 6. In each case the bits are the low bit of the first column
  // plus twice that of the first row: 1 and 3 give 3. Margins 9 and 9 with a minimum of 2 are cut
  // to 8 and 0.
  const Case cases[] = {
      {1, 2, 3, 4, false, 1, {1, 8, 7, 4, 10, 10, 0}, 1, {1, 2, 3, 4}},
      {1, 2, 3, 4, true, 1, {1, 8, 6, 3, 10, 10, 1}, 3, {1, 2, 3, 4}},
      {0, 0, 0, 0, false, 1, {0, 10, 10, 0, 10, 10, 0}, 0, {0, 0, 0, 0}},
      {2, 0, 0, 1, false, 1, {2, 10, 10, 1, 10, 10, 0}, 2, {2, 0, 0, 1}},
      // Margins that leave nothing keep the minimum.
      {9, 9, 0, 0, false, 2, {8, 10, 10, 0, 10, 10, 0}, 0, {8, 0, 0, 0}},
      // Margins beyond the picture fall back to the whole height.
      {0, 0, 60000, 60000, true, 1, {0, 10, 10, 0, 10, 10, 1}, 0, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    const Arry data = CropData(c.left, c.right, c.top, c.bottom);
    ImageFileIter it(nullptr, nullptr);
    it.SetBadPixelData(&data, -1);
    croppedI rect;
    rect.SetFull(10, 10, c.topDown);
    EXPECT_EQ(it.ComputeCropRect(rect, c.minimum), c.bits) << c.left << c.top << c.topDown;
    EXPECT_EQ(rect.firstColumn, c.expect.firstColumn) << c.left << c.top << c.topDown;
    EXPECT_EQ(rect.endColumn, c.expect.endColumn) << c.left << c.top << c.topDown;
    EXPECT_EQ(rect.firstRow, c.expect.firstRow) << c.left << c.top << c.topDown;
    EXPECT_EQ(rect.endRow, c.expect.endRow) << c.left << c.top << c.topDown;
    const int32_t stored[4] = {it.cropLeft, it.cropRight, it.cropTop, it.cropBottom};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(stored[k], c.margins[k]) << c.left << c.top << c.topDown << " margin " << k;
  }
}

TEST(LoadContext, CropFrameAndCroppedTarget) {
  ImageFileIter it(nullptr, nullptr);
  EXPECT_FALSE(it.SetCropFrame(8, 6, false));
  EXPECT_EQ(it.crop.Width(), 8);
  const Arry data = CropData(1, 1, 2, 0);
  it.SetBadPixelData(&data, 2);
  // Width is 8 - 1 - 1 = 6 and height 6 - 2 = 4. Row 0 is the bottom here, so the top margin
  // lowers endRow; in the top-down rectangle below it raises firstRow to 2.
  EXPECT_TRUE(it.SetCropFrame(8, 6, false));
  EXPECT_EQ(it.crop.firstRow, 0);
  EXPECT_EQ(it.crop.endRow, 4);
  ASSERT_TRUE(it.PrepareCroppedTarget(true, nullptr, true));
  EXPECT_EQ(it.array->DimSize(0), 6u);
  EXPECT_EQ(it.array->DimSize(1), 4u);
  croppedI rect;
  rect.SetFull(8, 6, true);
  ASSERT_TRUE(it.PrepareTargetRect(rect, false, nullptr, false));
  EXPECT_EQ(it.dib->width, 6);
  EXPECT_EQ(rect.firstRow, 2);

  // Damaged data never crop: wrong rank or type, an absurd header count, too short.
  Arry wrongType(ArrFloat, 6);
  Arry shortData(ArrDouble, 3);
  shortData.SetZero();
  reinterpret_cast<double *>(shortData.Data())[1] = 1; // crop word would be cell 3
  Arry absurd = CropData(1, 1, 1, 1);
  reinterpret_cast<double *>(absurd.Data())[1] = 1e12;
  Arry fraction = CropData(1, 1, 1, 1);
  reinterpret_cast<double *>(fraction.Data())[1] = 0.5;
  for (const Arry *bad : {&wrongType, &shortData, &absurd, &fraction}) {
    it.SetBadPixelData(bad, -1);
    // Good data was in use just before the loop, so a refusal must also put the margins and the
    // frame back.
    EXPECT_FALSE(it.SetCropFrame(8, 6, false));
    EXPECT_EQ(it.crop.Width(), 8);
    EXPECT_EQ(it.cropLeft, 0);
  }
}

TEST(LoadContext, ErrorsAndMessages) {
  ImageFileIter it(nullptr, nullptr);
  EXPECT_FALSE(it.HasMessage());
  it.SetWarningOnce("Warnung");
  EXPECT_STREQ(it.error.text, "Warnung");
  EXPECT_EQ(it.severity, 0);
  // A Once call is ignored while a message is held, even if it is more severe, whereas SetError
  // replaces the message. SetError with null clears text and severity.
  it.SetMessageOnce(-1, "zweite");
  EXPECT_STREQ(it.error.text, "Warnung");
  it.SetError("Fehler");
  EXPECT_EQ(it.severity, -1);
  it.SetError(nullptr);
  EXPECT_FALSE(it.HasMessage());
  EXPECT_EQ(it.severity, 0);
  it.SetMessageOnce(5, "eigener Code");
  EXPECT_EQ(it.severity, 5);
  it.SetOutOfMemory();
  EXPECT_STREQ(it.error.text, "Nicht ausreichend Speicher verfügbar!");
}

TEST(LoadContext, FourthWordAndScaling) {
  auto *image = new Arry();
  CreateRGB16Image(*image, 3, 1);
  Arr2DIter w;
  w.Init(image);
  dRGB16::Make(1000, 65535, 0).Store(w.address);
  w.Next();
  dRGB16::Make(255, 256, 0x7FFF).Store(w.address);
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(it.TakeArray(image));
  // The factor counts in 1/256, so 512 doubles: 1000 becomes 2000, 0x7FFF becomes 65534, and 65535
  // stays at the limit.
  ASSERT_TRUE(it.ScaleValues(512));
  EXPECT_EQ(PixelAt(*image, 0, 0).Bits(), dRGB16::Make(2000, 65535, 0).Bits());
  EXPECT_EQ(PixelAt(*image, 1, 0).Bits(), dRGB16::Make(510, 512, 65534).Bits());
  // The first word already holds 510 from the scaling above; times 256 that is 130560, which must
  // be limited and not wrap.
  ASSERT_TRUE(it.ScaleValues(256 * 256)); // 255 * 65536 = 0xFF0000 saturates
  EXPECT_EQ(PixelAt(*image, 1, 0).w[0], 65535);
  ASSERT_TRUE(it.FillFourthWord(7));
  EXPECT_EQ(PixelAt(*image, 2, 0).w[3], 7);
  ImageFileIter none(nullptr, nullptr);
  EXPECT_FALSE(none.FillFourthWord(7));
}

TEST(LoadContext, PreviewBitmap) {
  auto *image = new Arry();
  CreateRGB16Image(*image, 2, 1);
  Arr2DIter w;
  w.Init(image);
  dRGB16::Make(0x8000, 0xFFFF, 0x0100).Store(w.address);
  Arry dark;
  CreateRGB16Image(dark, 2, 1);
  Arr2DIter d;
  d.Init(&dark);
  dRGB16::Make(0x1000, 0, 0x0500).Store(d.address);
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(it.TakeArray(image));
  // The dark picture is subtracted pixel by pixel: red 0x8000 - 0x1000 = 0x7000 leaves 112 in
  // eight bits.
  std::unique_ptr<Dib> dib = it.MakePreviewDib(&dark, 1.0);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Row(0)[2], 128 - 16); // red
  EXPECT_EQ(dib->Row(0)[1], 255);      // green limited
  EXPECT_EQ(dib->Row(0)[0], 0);        // blue: 1 - 5 limited at 0
  EXPECT_EQ(it.source, SrcOwnedArray);

  // A 24-bit bitmap is scaled in place and handed over.
  auto src = CreateDib24(1, 1);
  src->Row(0)[0] = 100;
  src->Row(0)[1] = 200;
  src->Row(0)[2] = 1;
  // The raw pointer is kept across the move only to compare addresses: the same bitmap must come
  // back, then owned by the caller.
  Dib *raw = src.get();
  ASSERT_TRUE(it.TakeDib(std::move(src)));
  std::unique_ptr<Dib> scaled = it.MakePreviewDib(nullptr, 2.0);
  EXPECT_EQ(scaled.get(), raw);
  EXPECT_EQ(it.source, SrcNone);
  EXPECT_EQ(scaled->Row(0)[0], 200);
  EXPECT_EQ(scaled->Row(0)[1], 255);
  EXPECT_EQ(scaled->Row(0)[2], 2);
}

TEST(LoadContext, RawLevelMap) {
  ImageFileInfo info;
  info.offset[0] = 100;
  info.gain[0] = 2;
  info.gain[3] = 1000;
  info.gain[2] = std::numeric_limits<float>::quiet_NaN();
  // The offset comes off before the gain: (150 - 100) * 2 = 100. Negative results become 0, and
  // 100 * 1000 is held at 65535. A NaN gain must be caught and yield 0, because converting NaN to
  // an integer is undefined.
  EXPECT_EQ(info.MapRawLevel(150, 0), 100);
  EXPECT_EQ(info.MapRawLevel(50, 0), 0);
  EXPECT_EQ(info.MapRawLevel(100, 3), 65535);
  EXPECT_EQ(info.MapRawLevel(7, 1), 7);
  EXPECT_EQ(info.MapRawLevel(7, 2), 0);
}
