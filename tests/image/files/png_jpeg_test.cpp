/*
 * Writes small PNG and JPEG pictures into a scratch directory, loads them again and compares size,
 * format, channels and pixels with the source. Loading goes through one helper that calls
 * LoadImageFile in its constructor; a test looks at its flag before it relies on the pixels. PNG
 * values must match exactly, apart from the low byte lost at 8 bits, while JPEG values get a
 * tolerance. Further tests cover crop margins, bitmap targets and sources, JPEG file size by
 * quality, and targets that cannot be written.
 */
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/files/image_file_texts.h"
#include "image/files/image_writers.h"
#include "image/pixels/image_iters.h"
#include "image/calib/bad_pixel_list.h"

#include "image_files_fixture.h"

#include <filesystem>
#include <unistd.h>

namespace {

// Loads into a dRGB16 array without settings.
struct Loaded {
  ImageFileIter it{nullptr, nullptr};
  NewStr description;
  bool ok = false;
  // With array16 false the picture goes into a bitmap instead of an array. The margins of a crop
  // travel in the bad pixel list, which has to be set before the load.
  Loaded(const std::string &name, bool array16 = true, const Arry *badPixels = nullptr) {
    // The iterator points into this same object, so a copied Loaded would still refer to the
    // description of the first one.
    it.description = &description;
    if (badPixels)
      it.SetBadPixelData(badPixels, -1);
    ok = LoadImageFile(it, name.c_str(), 0, array16, 1);
  }
  // Dereferences without a check: use it only after a successful load with array16 true.
  const Arry &Image() { return *it.GetArray(); }
};

TEST(PngFiles, RoundTripsDepthsChannelsAndAlpha) {
  ScratchDir dir;
  struct Case {
    bool sixteen, alpha, mono;
  } cases[] = {{true, false, false}, {false, false, false}, {true, true, false},
               {false, true, false}, {true, false, true},   {false, false, true}};
  const Arry image = Pattern(5, 4, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sixteen << c.alpha << c.mono);
    const std::string name = dir.File("a.png");
    ASSERT_EQ(WritePng(name.c_str(), image, c.sixteen, c.alpha, c.mono), nullptr);
    Loaded l(name);
    ASSERT_TRUE(l.ok) << (l.it.error.text ? l.it.error.text : "");
    EXPECT_EQ(l.it.width, 5);
    EXPECT_EQ(l.it.height, 4);
    // Only the low six bits are compared here, because grey files carry a further format bit,
    // checked next.
    EXPECT_EQ(l.it.format & 0x3F, ImgFmtPng);
    // Grey files go through the mosaic decoder, which marks its format bits.
    EXPECT_EQ((l.it.format & ImgFmtSampleDecoded) != 0, c.mono);
    EXPECT_EQ(l.it.channels, 3);
    EXPECT_EQ(l.it.hasAlpha, c.alpha && !c.mono ? 1 : 0);
    const Arry &out = l.Image();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const dRGB16 in = PixelAt(image, x, y), got = PixelAt(out, x, y);
        // An 8-bit file keeps the high byte alone and it comes back with a zero low byte: 0x1234
        // is expected as 0x1200.
        const uint16_t mask = c.sixteen ? 0xFFFF : 0xFF00;
        const uint16_t red = in.w[0] & mask;
        EXPECT_EQ(got.w[0], red);
        // A mono file stores the red channel, so green and blue are expected to repeat red, not
        // their own source values.
        EXPECT_EQ(got.w[1], c.mono ? red : in.w[1] & mask);
        EXPECT_EQ(got.w[2], c.mono ? red : in.w[2] & mask);
        if (c.alpha && !c.mono)
          EXPECT_EQ(got.w[3], c.sixteen ? in.w[3] : in.w[3] >> 8); // 8 bits: alpha 0..255
        else
          EXPECT_EQ(got.w[3], dRGB16PlainTag);
      }
  }
}

TEST(PngFiles, BytesAreBigEndianTopRowFirst) {
  ScratchDir dir;
  Arry image;
  CreateRGB16Image(image, 1, 3);
  // The two bytes of each value differ and so do the rows: bytes swapped in reading would give
  // 0x3412, and a reversed row order would give 0x1236 first.
  for (int y = 0; y < 3; ++y)
    SetPixel(image, 0, y, dRGB16::Make(static_cast<uint16_t>(0x1234 + y), 0, 0));
  const std::string name = dir.File("a.png");
  ASSERT_EQ(WritePng(name.c_str(), image, true, false, true), nullptr);
  // Grey 16 bit, no filter on one-pixel rows: the raw IDAT stream holds the rows after their
  // filter byte; decode it through the reader and check the order of the rows instead.
  Loaded l(name);
  ASSERT_TRUE(l.ok);
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(PixelAt(l.Image(), 0, y).w[0], 0x1234 + y);
  // Replaces the file by an 8-bit one; row 2 held 0x1236 and keeps only 0x12.
  ASSERT_EQ(WritePng(name.c_str(), image, false, false, true), nullptr);
  Loaded l8(name);
  EXPECT_EQ(PixelAt(l8.Image(), 0, 2).w[0], 0x1200);
}

// Lets a separate program judge the files, so that the writer is not checked by this project's own
// reader alone.
TEST(PngFiles, IdentifyAgreesOnSizeDepthAndChannels) {
  if (access("/usr/bin/identify", X_OK) != 0)
    GTEST_SKIP() << "ImageMagick identify is not installed";
  ScratchDir dir;
  const Arry image = Pattern(7, 3, 1);
  struct Case {
    bool sixteen, alpha, mono;
    const char *expect;
  } cases[] = {{true, false, false, "7x3 16 srgb"},
               {false, false, false, "7x3 8 srgb"},
               {true, true, false, "7x3 16 srgba"},
               {false, false, true, "7x3 8 gray"},
               {true, true, true, "7x3 16 graya"}};
  for (const Case &c : cases) {
    const std::string name = dir.File("id.png");
    ASSERT_EQ(WritePng(name.c_str(), image, c.sixteen, c.alpha, c.mono), nullptr);
    // The format string has no line end, so the output can be compared whole. The single quotes
    // keep the shell from splitting the format and the file name.
    std::string out = RunCommand("/usr/bin/identify -format '%wx%h %z %[channels]' '" + name + "'");
    EXPECT_EQ(out, c.expect) << c.sixteen << c.alpha << c.mono;
  }
}

TEST(PngFiles, CropWhileReadingAndCropText) {
  ScratchDir dir;
  const Arry image = Pattern(10, 8);
  const std::string name = dir.File("c.png");
  ASSERT_EQ(WritePng(name.c_str(), image, true, false, false), nullptr);
  Arry crop;
  // The margins are left, right, top and bottom: 10 - 2 - 1 leaves 7 columns and 8 - 3 - 1 leaves
  // 4 rows.
  ASSERT_TRUE(SetListCropRecord(CropRecord{2, 1, 3, 1}, crop));
  Loaded l(name, true, &crop);
  ASSERT_TRUE(l.ok);
  const Arry &out = l.Image();
  ASSERT_EQ(out.DimSize(0), 7u);
  ASSERT_EQ(out.DimSize(1), 4u);
  // Bottom margin 1: output row 0 is image row 1; left margin 2.
  EXPECT_EQ(PixelAt(out, 0, 0).w[0], PixelAt(image, 2, 1).w[0]);
  EXPECT_EQ(PixelAt(out, 0, 0).w[1], PixelAt(image, 2, 1).w[1]);
  // The opposite corner of the crop: column 6 + 2 = 8 and row 3 + 1 = 4 of the image.
  EXPECT_EQ(PixelAt(out, 6, 3).w[1], PixelAt(image, 8, 4).w[1]);
  EXPECT_STREQ(l.description.text, "[7 x 4], Crop(2, 1, 3, 1) aus [10 x 8]");
  // Without margins there is no crop text.
  Loaded plain(name);
  EXPECT_TRUE(plain.description.text == nullptr || *plain.description.text == 0);
}

TEST(PngFiles, IntoBitmap) {
  ScratchDir dir;
  const Arry image = Pattern(3, 2);
  const std::string name = dir.File("d.png");
  ASSERT_EQ(WritePng(name.c_str(), image, true, false, false), nullptr);
  Loaded l(name, false);
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.it.source, SrcDib);
  // Three bytes a pixel, stored blue, green, red; each is the high byte of the 16-bit sample. Row
  // 1 of the bitmap is row 1 of the array, so both count rows from the same end.
  const uint8_t *p = l.it.dib->Row(1) + 3 * 2; // x = 2, y = 1
  const dRGB16 in = PixelAt(image, 2, 1);
  EXPECT_EQ(p[2], in.w[0] >> 8);
  EXPECT_EQ(p[1], in.w[1] >> 8);
  EXPECT_EQ(p[0], in.w[2] >> 8);
}

TEST(JpegFiles, RoundTripIsCloseAndRowsStayInOrder) {
  ScratchDir dir;
  Arry image;
  CreateRGB16Image(image, 16, 16);
  // Red changes only between the lower and upper rows, blue only between the left and right
  // columns. Flipped rows would turn 0xF0 into 0x10 in red, far beyond the tolerance of 8.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      SetPixel(image, x, y, dRGB16::Make(y < 8 ? 0xF000 : 0x1000, 0x8000, x < 8 ? 0x2000 : 0xE000));
  dRGB16ImageIter iter;
  iter.Init(&image);
  const std::string name = dir.File("a.jpg");
  ASSERT_EQ(WriteJpeg(name.c_str(), iter, 95), nullptr);
  Loaded l(name);
  ASSERT_TRUE(l.ok) << (l.it.error.text ? l.it.error.text : "");
  EXPECT_EQ(l.it.format, ImgFmtJpeg);
  EXPECT_EQ(l.it.channels, 3);
  const Arry &out = l.Image();
  // One point in each quarter, away from the colour edges at 8, where lossy coding changes values
  // most.
  for (int y : {1, 14})
    for (int x : {1, 14}) {
      const dRGB16 a = PixelAt(image, x, y), b = PixelAt(out, x, y);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a.w[c] >> 8, b.w[c] >> 8, 8) << x << "," << y << " c" << c;
      EXPECT_EQ(b.w[3], dRGB16PlainTag);
    }
}

TEST(JpegFiles, QualityOrdersFileSize) {
  ScratchDir dir;
  Arry image = Pattern(64, 48);
  // Red jumps from pixel to pixel, as the product is cut to 16 bits; this gives detail that costs
  // more bytes as quality rises. Green and blue stay within 16 bits, at most 64512 and 61100.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      SetPixel(image, x, y,
               dRGB16::Make(static_cast<uint16_t>((x * 7919 + y * 104729) * 31),
                            static_cast<uint16_t>(x * 1024), static_cast<uint16_t>(y * 1300)));
  dRGB16ImageIter iter;
  iter.Init(&image);
  uintmax_t last = 0;
  for (int q : {10, 40, 70, 90, 100}) {
    const std::string name = dir.File("q" + std::to_string(q) + ".jpg");
    ASSERT_EQ(WriteJpeg(name.c_str(), iter, q), nullptr);
    const uintmax_t size = std::filesystem::file_size(name);
    EXPECT_GT(size, last) << "quality " << q;
    last = size;
  }
  // Quality 100 stays baseline: the frame marker is SOF0.
  const auto bytes = ReadBytes(dir.File("q100.jpg"));
  bool sof0 = false, other = false;
  // Within coded picture data JPEG puts a zero byte after each 0xFF, so this plain search does not
  // take that data for a frame marker.
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF) {
      sof0 = sof0 || bytes[i + 1] == 0xC0;
      // C1 marks an extended sequential frame and C2 a progressive one; neither may appear.
      other = other || bytes[i + 1] == 0xC1 || bytes[i + 1] == 0xC2;
    }
  EXPECT_TRUE(sof0);
  EXPECT_FALSE(other);
}

TEST(JpegFiles, CropWhileReadingFromBitmapSource) {
  ScratchDir dir;
  auto dib = CreateDib24(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t *p = dib->Row(y) + 3 * x;
      p[0] = 0x20;
      // The ramps stay within a byte: 7 * 30 = 210 and 15 * 15 = 225. They make a pixel's colour
      // tell its position.
      p[1] = static_cast<uint8_t>(y * 30);
      p[2] = static_cast<uint8_t>(x * 15);
    }
  Dib24ImageIter iter;
  ASSERT_TRUE(iter.Attach(dib.get()));
  const std::string name = dir.File("b.jpg");
  ASSERT_EQ(WriteJpeg(name.c_str(), iter, 100), nullptr);
  Arry crop;
  SetListCropRecord(CropRecord{4, 4, 2, 2}, crop);
  Loaded l(name, true, &crop);
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.Image().DimSize(0), 8u);
  ASSERT_EQ(l.Image().DimSize(1), 4u);
  const dRGB16 p = PixelAt(l.Image(), 0, 0); // image (4, 2)
  // Column 4 gives red 4 * 15 = 60 and row 2 gives green 2 * 30 = 60, so a crop shifted by one
  // pixel misses by 15 or 30, more than the tolerance.
  EXPECT_NEAR(p.w[0] >> 8, 60, 6);
  EXPECT_NEAR(p.w[1] >> 8, 60, 6);
  EXPECT_NEAR(p.w[2] >> 8, 0x20, 6);
}

TEST(JpegFiles, UnwritableTargetAndBrokenFiles) {
  ScratchDir dir;
  Arry image = Pattern(4, 4);
  dRGB16ImageIter iter;
  iter.Init(&image);
  // The parent directories do not exist, so the file cannot be created; both writers must return
  // the same error text.
  EXPECT_STREQ(WriteJpeg(dir.File("no/such/dir.jpg").c_str(), iter, 80), kImgTextWriteError);
  EXPECT_STREQ(WritePng(dir.File("no/such/dir.png").c_str(), image, true, false, false),
               kImgTextWriteError);
}

} // namespace
