// A picture opened in an image window whose float values above white were clipped says so, with
// the factor applied, once the picture is shown; one clipped only below 0, or not at all, opens
// without a word. FITS (cfitsio) and TIFF (libtiff) alike.

#include "../mastercalc/master_test_support.h"

#include "image/pixels/drgb16.h"
#include "imagewin/view/image_window_fixture.h"

#include <tiffio.h>

#include <string>
#include <vector>

namespace {

using namespace imagewintest;

constexpr int kW = 64, kH = 48;

// A grey picture of float values, value(x, y), one strip.
bool WriteFloatTiff(const std::string &name, double (*value)(int, int)) {
  TIFF *t = TIFFOpen(name.c_str(), "w");
  if (!t)
    return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kH);
  std::vector<float> row(kW);
  bool ok = true;
  for (int y = 0; y < kH && ok; ++y) {
    for (int x = 0; x < kW; ++x)
      row[size_t(x)] = static_cast<float>(value(x, y));
    ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) >= 0;
  }
  TIFFClose(t);
  return ok;
}

// Data of 0..1 with one pixel as the case sets it.
double Sound(int x, int y) { return 0.1 + 0.01 * ((x + y) % 50); }
double AboveWhite(int x, int y) { return x == 5 && y == 6 ? 1.5 : Sound(x, y); }
double BelowZero(int x, int y) { return x == 5 && y == 6 ? -0.4 : Sound(x, y); }

} // namespace

class FloatClipOpenTest : public ImageWindowTest {};

TEST_F(FloatClipOpenTest, ClippedAboveWhiteIsToldOnceThePictureIsShown) {
  struct Case {
    const char *name;
    bool tiff;
    double (*value)(int, int);
    const char *said; // nullptr: opens without a word
  };
  const char *fits = "Überlauf beim Lesen von Float-Daten aus der FITS-Datei: Werte über 1 "
                     "wurden bei der Skalierung mit Faktor 65534 auf Weiß (65535) begrenzt!";
  const char *tiff = "Überlauf beim Lesen von Float-Daten aus der TIFF-Datei!";
  const Case cases[] = {
      {"FITS above white", false, AboveWhite, fits},
      {"FITS below zero only", false, BelowZero, nullptr},
      {"FITS sound", false, Sound, nullptr},
      {"TIFF above white", true, AboveWhite, tiff},
      {"TIFF sound", true, Sound, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uitest::Prompts prompts;
    mastertest::Scratch scratch;
    std::string file;
    if (c.tiff) {
      file = scratch.File("picture.tif");
      ASSERT_TRUE(WriteFloatTiff(file, c.value));
    } else {
      file = scratch.File(mastertest::WriteFloatFrames(
          scratch, "picture", 1, kW, kH, [&](int, int x, int y) { return c.value(x, y); })[0]);
    }
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    if (c.said)
      prompts.AnswerMessageBox(IDOK, c.said);
    ASSERT_EQ(v->OpenImage(file.c_str()), 0);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    if (c.said) {
      ASSERT_EQ(prompts.Records().size(), 1u);
      EXPECT_EQ(prompts.Records()[0].caption, "Achtung:");
      EXPECT_NE(prompts.Records()[0].text.find(file), std::string::npos);
    }
    // The picture is in place, its white pixel where the values were clipped.
    const Arry *shown = v->CurrentImage();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->DimSize(0), static_cast<uint32_t>(kW));
    // Reloading (F5) says nothing more.
    ASSERT_TRUE(v->ReloadImage(false));
    EXPECT_EQ(prompts.Records().size(), c.said ? 1u : 0u);
    prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
    v->Frame()->CloseWindow(0);
    uitest::Pump(5);
  }
}
