#include "image/raw/dc_libraw.h"

#include "image/raw/support/raw_fixture.h"

#include "image/calib/bad_pixel_list.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

bool Has(const std::string &text, const std::string &piece) {
  return text.find(piece) != std::string::npos;
}

} // namespace

TEST(RawDescribe, UndecodedPatchFile) {
  TempDir dir;
  const std::string name = dir.File("d.dng");
  SynthDng d = PatchDng();
  d.artist = "Astro Owner";
  ASSERT_TRUE(WriteSynthDng(name, d));
  RawLoad load(0, 0);
  Arry list;
  SetListCropRecord(CropRecord{2, 3, 4, 5}, list);
  load.it->SetBadPixelData(&list, -1);
  ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
  const std::string text = load.Text();
  const double s = 65535.0 / (kPatchWhite - kPatchBlack);
  char gains[96];
  std::snprintf(gains, sizeof gains, "\r\nTotal Color Gain:  %.4g  %.4g  %.4g", s, 0.5 * s,
                0.75 * s);
  const std::string expected = "Camera: Orvalis Synth\r\n"
                               "Owner: Astro Owner\r\n"
                               "DNG Version: 1.4.0.0\r\n"
                               "Embedded ICC profile: no\r\n"
                               "Number of raw images: 1\r\n"
                               "Image size:  40 x 30,   Output size:    35 x 21\r\n"
                               "Raw colors: 3\r\n"
                               "Filter pattern: RG/GB\r\n"
                               "Raw Black level: 512, Raw White level: 16383\r\n"
                               "Daylight multipliers: 1.000000 0.500000 0.750000\r\n"
                               "RGB-Matrix (not applied):";
  // Everything up to the matrix, which depends on the library's colour tables.
  const std::string head = expected.substr(0, expected.find("Daylight"));
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_TRUE(Has(text, "Daylight multipliers: 1.000000 0.500000 0.750000\r\n"
                        "RGB-Matrix (not applied):\r\n  "))
      << text;
  EXPECT_TRUE(Has(text, gains)) << text;
  EXPECT_TRUE(Has(text, "\r\nCrop (Lft, Rgt, Top, Btm): 2, 3, 4, 5\r\n")) << text;
  EXPECT_FALSE(Has(text, "Temperature")) << text;
  EXPECT_FALSE(Has(text, "Decoding")) << text;
  EXPECT_EQ(load.it->temperature, -274.0);
}

TEST(RawDescribe, OptionsAndDecodingTexts) {
  TempDir dir;
  const std::string name = dir.File("o.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  struct Case {
    uint16_t options, choice;
    double zero, gain;
    const char *pieces[3];
  } cases[] = {
      {0x10, 0, 0, 1, {", Raw White level: 16383 (not applied)", nullptr, nullptr}},
      {0x04, 3, 0, 1, {"  -  Decoding: VNG-Interpolation", " (not applied)\r\nRGB", nullptr}},
      {0x80,
       7 | 256,
       0,
       1,
       {"Decoding: 4x4 Binning, Max-Filter 1 aus 2", "\r\nFilter pattern: \r\nNone",
        "\r\nMonochromatic Decoding\r\nRGB"}},
      {0x20,
       0,
       -20,
       2,
       {"Raw Black level: 512 (not applied)", "\r\nZero Offset: -20, Raw Gain: 2", nullptr}},
      {0, 0, 0, 1.5, {"White level: 16383\r\nRaw Gain: 1.5\r\nDaylight", nullptr, nullptr}},
  };
  for (const Case &c : cases) {
    RawLoad load(c.options, c.choice);
    load.it->decoding.zeroOffset = c.zero;
    load.it->decoding.levelGain = c.gain;
    ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
    for (const char *piece : c.pieces) {
      if (piece) {
        EXPECT_TRUE(Has(load.Text(), piece)) << piece << "\n" << load.Text();
      }
    }
  }
}

TEST(RawDescribe, TemperatureLineAndSampleLayout) {
  TempDir dir;
  const std::string name = dir.File("t.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  RawLoad load(0, 0);
  auto owned = std::make_unique<DCLibRaw>(load.it.get()); // large: on the heap
  DCLibRaw &lr = *owned;
  ASSERT_EQ(lr.OpenFile(name.c_str()), LIBRAW_SUCCESS);
  lr.imgdata.makernotes.common.SensorTemperature = -12.0f;
  lr.TakeTemperature();
  std::tm local{};
  local.tm_year = 124;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 21;
  local.tm_min = 30;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  lr.imgdata.other.timestamp = std::mktime(&local);
  lr.imgdata.other.iso_speed = 800;
  lr.imgdata.other.shutter = 1.0f / 250;
  lr.imgdata.other.aperture = 5.6f;
  lr.imgdata.other.focal_len = 50;
  lr.savedWhite = 4095;
  lr.savedFilters = lr.imgdata.idata.filters;
  lr.output.SetFull(40, 30, true);
  lr.DescribeRaw(-1);
  const std::string text = load.Text();
  EXPECT_EQ(text.rfind("Timestamp: Tue Mar  5 21:30:07 2024\r\nCamera: ", 0), 0u) << text;
  EXPECT_TRUE(Has(text, "DNG Version: 1.4.0.0\r\nCamera Temperature: -12 °C\r\n"
                        "ISO speed: 800\r\nShutter: 1/250.0 sec\r\nAperture: f/5.6\r\n"
                        "Focal length: 50.0 mm\r\n"))
      << text;
  EXPECT_EQ(load.it->temperature, -12.0);
  EXPECT_EQ(load.it->bitsPerSample, 12);
  EXPECT_EQ(load.it->format, 17 | 256);
}

TEST(RawDescribe, XTransPatternIsASixBySixGrid) {
  TempDir dir;
  const std::string name = dir.File("x.dng");
  SynthDng d = PatchDng(36, 24);
  d.cfaRows = d.cfaCols = 6;
  d.cfa = {1, 1, 0, 1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 0, 1, 0, 2, 1,
           1, 1, 2, 1, 1, 0, 1, 1, 0, 1, 1, 2, 0, 2, 1, 2, 0, 1};
  ASSERT_TRUE(WriteSynthDng(name, d));
  RawLoad load(0, 0);
  ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get())) << load.it->error.text;
  EXPECT_EQ(load.it->mosaicCode, 255);
  EXPECT_TRUE(Has(load.Text(), "Filter pattern: GGRGGB/GGBGGR/BRGRBG/GGBGGR/GGRGGB/RBGBRG\r\n"))
      << load.Text();
}
