// The renderer's levels, gamma and grey mode against ImageMagick's -level, -gamma and
// -grayscale Rec601Luma on 16-bit files that ImageMagick writes and the program's readers load.

#include "base/array/arry.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/pixels/dib.h"
#include "imagewin/render/gradation_lut.h"
#include "imagewin/render/render_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool HaveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// The command goes through a shell, so callers put file names in single quotes.
bool Shell(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// A binary PPM (P6, 8 bits) as RGB bytes, rows top-down.
bool ReadPpm(const std::string &name, int &w, int &h, std::vector<unsigned char> &rgb) {
  std::ifstream f(name, std::ios::binary);
  std::string magic;
  int max = 0;
  f >> magic >> w >> h >> max;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // pixel bytes that happen to look like whitespace.
  f.get();
  if (magic != "P6" || max != 255 || w <= 0 || h <= 0)
    return false;
  rgb.resize(static_cast<size_t>(w) * h * 3);
  f.read(reinterpret_cast<char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return static_cast<bool>(f);
}

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_render_XXXXXX").string();
    // mkdtemp writes the unique name into its argument, so it gets the string's own buffer and not
    // a constant.
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const char *n) const { return (dir / n).string(); }
};

// Renders the file with levels 10%..85% and gamma 2.2 (grey: Saturation -99) and compares with
// ImageMagick's picture of the same operations; returns the largest difference.
int LargestDifference(const Scratch &s, const std::string &file, bool grey) {
  ImageFileIter it(nullptr, nullptr);
  EXPECT_TRUE(LoadImageFile(it, file.c_str(), 0, true, 1)) << file;
  const Arry *image = it.GetArray();
  // 1000 is more than two bytes can differ, so the caller's limit fails too.
  if (!image || !image->Data())
    return 1000;
  DecodeSettings set;
  set.decodeMode = 1;
  set.options = 0x1C;
  set.displayFlags = 0x1C;
  set.gradationType = GradGamma;
  set.gamma = 2.2;
  // Levels 10%..85% as offset and gain: subtract 6553, then multiply by 1 / (0.85 - 0.10) = 1.333,
  // which brings 85% (55704) to about 65535.
  set.baseOffset = static_cast<int16_t>(-0.10 * 65535);
  set.baseGain = 1.0 / 0.75;
  set.displayPercent = grey ? -99 : 0;
  GradationLut lut;
  std::unique_ptr<Dib> dib;
  RenderJob job;
  job.settings = &set;
  job.gradation = &lut;
  job.image = image;
  job.display = &dib;
  EXPECT_TRUE(RenderImage(job));
  const std::string ref = s.File(grey ? "grey.ppm" : "ref.ppm");
  // convert applies its operators from left to right, so levels come first, then gamma, then grey.
  // Depth 8 gives the maximum of 255 that ReadPpm requires.
  EXPECT_TRUE(Shell("convert '" + file + "' -level 10%,85% -gamma 2.2 " +
                    (grey ? "-grayscale Rec601Luma " : "") + "-depth 8 '" + ref + "'"));
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  if (!ReadPpm(ref, w, h, rgb) || !dib || w != dib->width || h != dib->height) {
    ADD_FAILURE() << "reference picture of " << file;
    return 1000;
  }
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t *row = dib->Row(h - 1 - y); // the bitmap is stored bottom-up
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Bitmap bytes run blue, green, red and the PPM's red, green, blue, hence 2 - c on one
        // side only.
        const int ours = row[3 * x + 2 - c];
        const int theirs = rgb[(static_cast<size_t>(y) * w + x) * 3 + c];
        worst = std::max(worst, std::abs(ours - theirs));
      }
  }
  return worst;
}

} // namespace

TEST(RenderImageMagick, LevelsGammaAndGreyMatchConvert) {
  if (!HaveConvert())
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Scratch s;
  const std::string png = s.File("colour.png");
  ASSERT_TRUE(Shell("convert -size 96x64 xc: -sparse-color Bilinear "
                    "'0,0 #FF2000 95,0 #00FF40 0,63 #1040FF 95,63 #FFFFF0' -depth 16 'png48:" +
                    png + "'"));
  // A difference of two byte steps is allowed, since the two programs may round differently.
  EXPECT_LE(LargestDifference(s, png, false), 2);
  EXPECT_LE(LargestDifference(s, png, true), 2);
  const std::string fits = s.File("grey.fits");
  // The brightness runs from top to bottom, so a picture read upside down would miss by far more
  // than the limit, and the unequal sides expose swapped dimensions.
  ASSERT_TRUE(Shell("convert -size 40x70 gradient:white-black -depth 16 '" + fits + "'"));
  EXPECT_LE(LargestDifference(s, fits, false), 2);
  EXPECT_LE(LargestDifference(s, fits, true), 2);
}
