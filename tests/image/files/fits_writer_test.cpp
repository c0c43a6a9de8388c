#include "image/files/fits_reader.h"
#include "image/files/fits_writer.h"
#include "image/files/format_libraries.h"
#include "image/files/image_file_read.h"

#include "fits_test_util.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

struct Reading {
  ImageFileIter it{nullptr, nullptr};
  NewStr text;
  Reading() { it.description = &text; }
  std::string Text() const { return text.text ? text.text : ""; }
};

// fitsverify accepts the file, and a copy made by fitscopy holds the same elements.
void CheckWithTools(const std::string &name) {
  if (!HaveTool("fitsverify") || !HaveTool("fitscopy"))
    GTEST_SKIP() << "fitsverify or fitscopy is not installed";
  EXPECT_EQ(RunQuiet("fitsverify -q -e '" + name + "'"), 0)
      << RunOutput("fitsverify '" + name + "' 2>&1");
  const std::string copy = name + ".copy.fits";
  std::filesystem::remove(copy);
  ASSERT_EQ(RunQuiet("fitscopy '" + name + "' '" + copy + "'"), 0);
  std::vector<long> a, b;
  const std::vector<double> original = ReadAllElements(name, a);
  const std::vector<double> copied = ReadAllElements(copy, b);
  EXPECT_FALSE(original.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(original, copied);
}

} // namespace

TEST(FitsWriter, RoundTripOfEveryLayoutAndCompression) {
  const int w = 37, h = 20;
  struct Layout {
    int32_t mode;
    bool alpha;
    int channels; // of the file
  };
  const Layout layouts[] = {
      {0, false, 3}, {0, true, 4}, {FitsModeGrey, false, 1}, {FitsModeGrey, true, 2}};
  for (int compression = 0; compression <= 4; ++compression)
    for (const Layout &l : layouts) {
      SCOPED_TRACE("compression " + std::to_string(compression) + " mode " +
                   std::to_string(l.mode) + " alpha " + std::to_string(l.alpha));
      const bool grey = l.mode == FitsModeGrey;
      const Arry image = MakeImage(
          w, h, [&](int x, int y, int c) { return Pattern(grey && c < 3 ? x : x + 50 * c, y, w); },
          l.alpha);
      const std::string name = TempPath("rt.fits");
      FitsWriteOptions options{false, compression};
      ASSERT_EQ(WriteFitsRGB16(name.c_str(), image, l.alpha, l.mode, "Titel", &options), nullptr);
      CheckWithTools(name);

      FitsReader reader;
      ASSERT_EQ(reader.Open(name.c_str()), 1);
      Reading r;
      const bool single = reader.ReadFrame(0, true, r.it);
      ASSERT_FALSE(r.it.severity < 0) << r.it.error.text;
      EXPECT_EQ(single, l.channels == 1);
      EXPECT_EQ(reader.width, w);
      EXPECT_EQ(reader.height, h);
      if (l.channels > 1) {
        EXPECT_EQ(r.it.channels, l.channels);
      }
      EXPECT_NE(r.Text().find("COMMENT Titel"), std::string::npos);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const dRGB16 in = PixelAt(image, x, y), out = PixelAt(*r.it.array, x, y);
          if (grey) {
            ASSERT_EQ(out.w[0], in.w[0]) << x << "," << y;
            if (l.alpha) {
              ASSERT_EQ(out.w[3], in.w[3]);
            }
          } else {
            ASSERT_EQ(out.Bits(), in.Bits()) << x << "," << y;
          }
        }
    }
}

TEST(FitsWriter, BayerKeywordsWithAndWithoutFlip) {
  const Arry image = MakeImage(8, 100, [](int x, int y, int) { return Pattern(x, y, 8); });
  const int32_t mode = FitsModeBayer | FitsModeGrey | (2 << FitsModeCodeShift);
  const std::string name = TempPath("bayer.fits");
  FitsWriteOptions flip{true, 0};
  ASSERT_EQ(WriteFitsRGB16(name.c_str(), image, false, mode, nullptr, &flip), nullptr);
  EXPECT_EQ(KeyString(name, "ROWORDER"), "TOP-DOWN");
  // The pattern of the first row written (the image's last), with no offset on top.
  EXPECT_EQ(KeyString(name, "BAYERPAT"), "GBRG");
  EXPECT_EQ(KeyString(name, "BAYOFFY"), "");
  CheckWithTools(name);
  for (uint8_t listFlip : {0, 1}) {
    // Rows were written top-down and the file says so: read back, the picture stands as it was,
    // with the pattern of its row 0, whatever the list's FITS flip.
    FitsReader reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1);
    Reading r;
    r.it.fitsFlip = listFlip;
    EXPECT_TRUE(reader.ReadFrame(0, true, r.it));
    EXPECT_EQ(r.it.mosaicCode, 2);
    EXPECT_EQ(PixelAt(*r.it.array, 3, 0).w[0], Pattern(3, 0, 8));
    EXPECT_EQ(PixelAt(*r.it.array, 3, 99).w[0], Pattern(3, 99, 8));
    EXPECT_NE(r.Text().find("Vertical Flip"), std::string::npos);
  }

  FitsWriteOptions plain{false, 0};
  std::filesystem::remove(name); // the writers' callers delete an existing file first
  ASSERT_EQ(WriteFitsRGB16(name.c_str(), image, false, mode, nullptr, &plain), nullptr);
  EXPECT_EQ(KeyString(name, "BAYERPAT"), "RGGB");
  EXPECT_EQ(KeyString(name, "ROWORDER"), "");
  EXPECT_EQ(KeyString(name, "BAYOFFY"), "");
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  Reading r;
  EXPECT_TRUE(reader.ReadFrame(0, true, r.it));
  // The mode names the pattern of the image's first row; the reader answers the same.
  EXPECT_EQ(r.it.mosaicCode, 2);
  EXPECT_EQ(PixelAt(*r.it.array, 3, 7).w[0], Pattern(3, 7, 8));
}

// An image that came from a file storing its top row first is written so too and says so: FITS
// row 1 holds its top row, it reads back as the same picture whatever the list's FITS flip, and
// the load context reports the row order again. Without the mark the bottom row comes first.
TEST(FitsWriter, TopDownImageIsMarkedAndReadsBackAsItWas) {
  const int w = 8, h = 5;
  const Arry image = MakeImage(w, h, [](int x, int y, int c) { return Pattern(x + 20 * c, y, w); });
  const std::string name = TempPath("topdown.fits");
  const FitsWriteOptions topDown{false, 0, true};
  ASSERT_EQ(WriteFitsRGB16(name.c_str(), image, false, 0, nullptr, &topDown), nullptr);
  CheckWithTools(name);
  EXPECT_EQ(KeyString(name, "ROWORDER"), "TOP-DOWN");
  std::vector<long> axes;
  const std::vector<double> v = ReadAllElements(name, axes);
  ASSERT_EQ(axes, (std::vector<long>{w, h, 3}));
  EXPECT_EQ(v[3], Pattern(3, h - 1, w));
  for (uint8_t flip : {0, 1}) {
    ImageFileIter it(nullptr, nullptr);
    it.fitsFlip = flip;
    ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1));
    EXPECT_NE(it.format & ImgFmtRowsTopDown, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(PixelAt(*it.GetArray(), x, y).w[1], Pattern(x + 20, y, w)) << x << "," << y;
  }

  // A bottom-up file read as stored has its bottom row first.
  std::filesystem::remove(name);
  ASSERT_EQ(WriteFitsRGB16(name.c_str(), image, false, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(KeyString(name, "ROWORDER"), "");
  EXPECT_EQ(ReadAllElements(name, axes)[3], Pattern(3, 0, w));
  ImageFileIter plain(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(plain, name.c_str(), 0, true, 1));
  EXPECT_EQ(plain.format & ImgFmtRowsTopDown, 0);

  // The working image likewise: its top row first with the key; the list's flip alone (the
  // "FITSFlip" setting) turns the rows without a key.
  std::vector<HiResPixel> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    pixels[static_cast<size_t>(y) * w].r = 100 + y;
  const HiResBuffer buffer{pixels.data(), w, h, 2};
  for (const FitsWriteOptions o :
       {FitsWriteOptions{false, 0, true}, FitsWriteOptions{true, 0, true},
        FitsWriteOptions{true, 0, false}}) {
    std::filesystem::remove(name);
    ASSERT_EQ(WriteFitsHiRes(name.c_str(), buffer, false, false, nullptr, &o), nullptr);
    EXPECT_EQ(KeyString(name, "ROWORDER"), o.rowsTopDown ? "TOP-DOWN" : "") << o.flip;
    EXPECT_EQ(ReadAllElements(name, axes)[0], 100 + h - 1) << o.flip;
    ImageFileIter back(nullptr, nullptr);
    back.fitsFlip = o.flip;
    ASSERT_TRUE(LoadImageFile(back, name.c_str(), 0, true, 1));
    EXPECT_EQ(PixelAt(*back.GetArray(), 0, 0).w[0], 100) << o.flip;
  }
}

TEST(FitsWriter, CommentsAreAsciiCards) {
  const Arry image = MakeImage(4, 3, [](int x, int y, int c) { return Pattern(x + c, y, 4); });
  const std::string name = TempPath("comments.fits");
  FitsWriteOptions options;
  const char *text = "Aufnahme Müller ß\tFoto\r\n\r\nÄrger € Ende";
  ASSERT_EQ(WriteFitsRGB16(name.c_str(), image, false, 0, text, &options), nullptr);
  CheckWithTools(name);
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  Reading r;
  reader.ReadHeader(0, r.it);
  EXPECT_NE(r.Text().find("COMMENT Aufnahme Mueller ss Foto"), std::string::npos) << r.Text();
  EXPECT_NE(r.Text().find("COMMENT Aerger ? Ende"), std::string::npos);
  EXPECT_EQ(KeyString(name, "CTYPE3"), "RGB");
  fitsfile *f = nullptr;
  int st = 0;
  fits_create_diskfile(&f, TempPath("empty.fits").c_str(), &st);
  EXPECT_FALSE(WriteFitsComments(f, ""));
  fits_close_file(f, &st);
}

TEST(FitsWriter, WorkingImageInThirtyTwoAndSixteenBits) {
  const int w = 9, h = 5;
  std::vector<HiResPixel> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      HiResPixel &p = pixels[static_cast<size_t>(y) * w + x];
      p.r = 100000 * x + y;
      p.g = 70000 + x;
      p.b = -5 + y;
      p.w = x + y;
    }
  const HiResBuffer buffer{pixels.data(), w, h, 2};
  const std::string name = TempPath("hires.fits");
  FitsWriteOptions flip{true, 3};
  ASSERT_EQ(WriteFitsHiRes(name.c_str(), buffer, true, true, "Stack", &flip), nullptr);
  CheckWithTools(name);
  EXPECT_EQ(KeyString(name, "CTYPE3"), "RGB");
  EXPECT_EQ(KeyString(name, "CTYPE4"), "RGBA");
  EXPECT_EQ(KeyString(name, "ROWORDER"), "");
  std::vector<long> axes;
  std::vector<double> v = ReadAllElements(name, axes);
  ASSERT_EQ(axes, (std::vector<long>{w, h, 4}));
  // Row 0 of the file is the last row of the image (flip); layer 3 is the weight.
  EXPECT_EQ(v[0 * w + 4], 100000 * 4 + (h - 1));
  EXPECT_EQ(v[2 * w * h + 1 * w + 0], -5 + (h - 2));
  EXPECT_EQ(v[3 * w * h + 2], 2 + h - 1);

  FitsWriteOptions plain{false, 1};
  std::filesystem::remove(name);
  ASSERT_EQ(WriteFitsHiRes(name.c_str(), buffer, false, false, nullptr, &plain), nullptr);
  CheckWithTools(name);
  v = ReadAllElements(name, axes);
  ASSERT_EQ(axes, (std::vector<long>{w, h, 3}));
  EXPECT_EQ(v[4], 65535);             // clamped
  EXPECT_EQ(v[2 * w * h + w], 65535); // negative sums saturate like every narrowing
  EXPECT_EQ(v[w * h + 3], 65535);
}

TEST(FitsWriter, UncreatableFile) {
  const Arry image = MakeImage(2, 2, [](int, int, int) { return 1; });
  EXPECT_STREQ(WriteFitsRGB16("/nonexistent-dir/x.fits", image, false, 0, nullptr),
               kFitsCreateError);
}

// Installed without CFITSIO, the program still starts: reading and writing a FITS file then
// report the missing library, and nothing is written.
TEST(FitsWriter, MissingLibraryIsReportedOnReadAndWrite) {
  const Arry image = MakeImage(4, 3, [](int x, int y, int c) { return x + 10 * y + 100 * c; });
  const std::string present = TempPath("present.fits"), absent = TempPath("absent.fits");
  std::filesystem::remove(absent);
  ASSERT_EQ(WriteFitsRGB16(present.c_str(), image, false, 0, nullptr), nullptr);

  SetCfitsioLibraryNameForTest("libcfitsio-missing.so.0");
  const std::string message =
      "Die Programmbibliothek für FITS-Dateien (libcfitsio-missing.so.0) konnte nicht geladen "
      "werden!";
  EXPECT_EQ(Cfitsio(), nullptr);
  const char *written = WriteFitsRGB16(absent.c_str(), image, false, 0, nullptr);
  EXPECT_EQ(written ? std::string(written) : "", message);
  EXPECT_FALSE(std::filesystem::exists(absent));
  ImageFileIter it(nullptr, nullptr);
  EXPECT_FALSE(LoadImageFile(it, present.c_str(), 0, true, 1));
  EXPECT_EQ(it.error.text ? std::string(it.error.text) : "", message);
  EXPECT_EQ(CountFitsFrames(present.c_str()), 0);

  // With the library back the same file reads.
  SetCfitsioLibraryNameForTest(nullptr);
  ImageFileIter again(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(again, present.c_str(), 0, true, 1)) << again.error.text;
  EXPECT_EQ(PixelAt(*again.array, 3, 2).Bits(), PixelAt(image, 3, 2).Bits());
}
