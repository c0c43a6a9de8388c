// One-shot-colour FITS frames as capture programs write them (tests/image/files/bayer_fits.py):
// every Bayer pattern, both row orders, even and odd heights and the offset keys decode into the
// colours the scene had, the picture standing as the file's row order says, and so does a mosaic
// the program writes with "FITSFlip" and reads back.

#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/fits_writer.h"
#include "image/files/image_file_read.h"

#include "fits_test_util.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

constexpr const char *kPython = "/usr/bin/python3";
constexpr int kW = 40;

// The scene of bayer_fits.py: stars (x, y from the first stored row, colour R/G, B/G) and the sky.
struct Star {
  double x, y, rg, bg;
};
const Star kStars[] = {{10.3, 10.6, 2.0, 0.35}, {28.7, 12.2, 1.0, 1.0}, {19.4, 25.8, 0.4, 1.8}};
constexpr double kSkyRG = 1.3, kSkyBG = 0.8;

bool AstropyAvailable() {
  return std::system((std::string(kPython) + " -c 'import numpy, astropy.io.fits' >/dev/null 2>&1")
                         .c_str()) == 0;
}

std::string Script() { return std::string(ORV_TEST_DATA_DIR) + "/../image/files/bayer_fits.py"; }

// Decoding choice 2 (bilinear) unless told otherwise; the settings name no pattern of their own.
DecodeSettings Settings(uint16_t choice = 2) {
  DecodeSettings s;
  s.decodingChoice = choice;
  return s;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Colour ratios R/G and B/G of the sky and of each star (aperture sums above the sky), the
// stored rows of the scene counted from the picture's top when upsideDown.
struct Colours {
  double skyRG = 0, skyBG = 0;
  std::vector<std::pair<double, double>> stars;
};
Colours Measure(const Arry &image, bool upsideDown) {
  const int w = static_cast<int>(image.DimSize(0)), h = static_cast<int>(image.DimSize(1));
  std::vector<double> ch[3];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        ch[c].push_back(PixelAt(image, x, y).w[c]);
  double sky[3];
  for (int c = 0; c < 3; ++c)
    sky[c] = Median(ch[c]);
  Colours out{sky[0] / sky[1], sky[2] / sky[1], {}};
  for (const Star &s : kStars) {
    const double sy = upsideDown ? h - 1 - s.y : s.y;
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - s.x) * (x - s.x) + (y - sy) * (y - sy) <= 36)
          for (int c = 0; c < 3; ++c)
            sum[c] += PixelAt(image, x, y).w[c] - sky[c];
    out.stars.emplace_back(sum[0] / sum[1], sum[2] / sum[1]);
  }
  return out;
}

void ExpectTrueColours(const Arry &image, bool upsideDown, const std::string &what) {
  const Colours m = Measure(image, upsideDown);
  EXPECT_NEAR(m.skyRG, kSkyRG, 0.01 * kSkyRG) << what << " sky";
  EXPECT_NEAR(m.skyBG, kSkyBG, 0.01 * kSkyBG) << what << " sky";
  for (size_t i = 0; i < m.stars.size(); ++i) {
    EXPECT_NEAR(m.stars[i].first, kStars[i].rg, 0.01 * kStars[i].rg) << what << " star " << i;
    EXPECT_NEAR(m.stars[i].second, kStars[i].bg, 0.01 * kStars[i].bg) << what << " star " << i;
  }
}

struct Case {
  const char *pattern;
  const char *order; // "bu" no ROWORDER, "bu!" ROWORDER = 'BOTTOM-UP', "td" top-down
  int height;
  int xOffset, yOffset;
  const char *keys; // "std" BAYERPAT and BAYOFFX/Y, "alt" COLORTYP, XBAYROFF/YBAYROFF, IMG_FLIP
  std::string Name() const {
    return std::string(pattern) + "_" + (order[2] ? "bux" : order) + "_" + std::to_string(height) +
           "_" + std::to_string(xOffset) + std::to_string(yOffset) + "_" + keys + ".fits";
  }
  std::string Arg() const {
    return Name() + ":" + pattern + ":" + (order[2] ? "bu" : order) + ":" + std::to_string(height) +
           ":" + std::to_string(xOffset) + ":" + std::to_string(yOffset) + ":" + keys;
  }
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const char *p : {"RGGB", "BGGR", "GRBG", "GBRG"})
    for (const char *order : {"bu", "td"})
      for (int h : {36, 37})
        cases.push_back({p, order, h, 0, 0, "std"});
  // The offsets and the other spellings of the keys.
  cases.push_back({"RGGB", "bu", 36, 1, 0, "std"});
  cases.push_back({"RGGB", "td", 37, 0, 1, "std"});
  cases.push_back({"GBRG", "td", 36, 1, 1, "std"});
  cases.push_back({"BGGR", "bu!", 37, 1, 1, "std"});
  cases.push_back({"GRBG", "td", 36, 1, 0, "alt"});
  cases.push_back({"BGGR", "bu", 37, 0, 1, "alt"});
  cases.push_back({"RGGB", "td", 37, 1, 1, "alt"});
  return cases;
}

} // namespace

TEST(FitsBayerColour, PatternsRowOrdersHeightsAndOffsetsKeepTheColours) {
  if (!AstropyAvailable())
    GTEST_SKIP() << kPython << " with numpy and astropy is missing";
  const std::vector<Case> cases = Cases();
  std::string command = std::string(kPython) + " '" + Script() + "' '" + TempDir().string() + "'";
  for (const Case &c : cases)
    command += " " + c.Arg();
  std::filesystem::create_directories(TempDir());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const DecodeSettings bilinear = Settings(), plain = Settings(0);
  for (const Case &c : cases) {
    const std::string file = (TempDir() / c.Name()).string();
    SCOPED_TRACE(c.Name());
    ImageFileIter it(&bilinear, nullptr);
    ASSERT_TRUE(LoadImageFile(it, file.c_str(), 0, true, 1));
    ASSERT_NE(it.GetArray(), nullptr);
    ASSERT_EQ(it.GetArray()->DimSize(1), c.height);
    // A top-down file's first stored row is the picture's top.
    const bool topDown = c.order[0] == 't';
    ExpectTrueColours(*it.GetArray(), topDown, "read");

    // The mosaic as the program keeps it, written with and without "FITSFlip" and read back.
    ImageFileIter mosaic(&plain, nullptr);
    ASSERT_TRUE(LoadImageFile(mosaic, file.c_str(), 0, true, 1));
    ASSERT_GE(mosaic.mosaicCode, 0);
    const int32_t mode = FitsModeBayer | ((mosaic.mosaicCode & 3) << FitsModeCodeShift);
    for (bool flip : {true, false}) {
      const std::string copy = TempPath(flip ? "flipped.fits" : "unflipped.fits");
      const FitsWriteOptions options{flip, 0};
      ASSERT_EQ(WriteFitsRGB16(copy.c_str(), *mosaic.GetArray(), false, mode, nullptr, &options),
                nullptr);
      ImageFileIter back(&bilinear, nullptr);
      ASSERT_TRUE(LoadImageFile(back, copy.c_str(), 0, true, 1));
      ExpectTrueColours(*back.GetArray(), topDown, flip ? "written flipped" : "written");
    }
  }
}

// The other decoders take the same phase.
TEST(FitsBayerColour, EveryInterpolationOfATopDownFile) {
  if (!AstropyAvailable())
    GTEST_SKIP() << kPython << " with numpy and astropy is missing";
  const Case c{"RGGB", "td", 37, 0, 0, "std"};
  const std::string command =
      std::string(kPython) + " '" + Script() + "' '" + TempDir().string() + "' " + c.Arg();
  std::filesystem::create_directories(TempDir());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string file = (TempDir() / c.Name()).string();
  for (uint16_t choice : {3, 4, 5}) {
    const DecodeSettings s = Settings(choice);
    ImageFileIter it(&s, nullptr);
    ASSERT_TRUE(LoadImageFile(it, file.c_str(), 0, true, 1));
    const Colours m = Measure(*it.GetArray(), true);
    // The edge-directed kernels trade some colour accuracy at small stars; the phase is what
    // counts here: a wrong one swaps red and blue for green.
    EXPECT_NEAR(m.stars[0].first, 2.0, 0.3) << choice;
    EXPECT_NEAR(m.stars[0].second, 0.35, 0.15) << choice;
    EXPECT_NEAR(m.skyRG, kSkyRG, 0.01 * kSkyRG) << choice;
  }
}
