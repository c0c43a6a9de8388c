#include "diagram/coding/color_coding.h"

#include "diagram/palette/color_palette.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ColorCoding Ramp(int32_t start, int32_t end, int32_t turns = 0, double emphasis = 0) {
  ColorCoding c(CodingBrush);
  c.scale.Init(start, end, turns, emphasis);
  return c;
}

Arry Doubles(const std::vector<double> &v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  double *p = reinterpret_cast<double *>(a.Data());
  for (double d : v)
    *p++ = d;
  return a;
}

} // namespace

TEST(ColorHue, PrimaryAndMixedColours) {
  struct Case {
    int32_t colour, hue;
  } cases[] = {
      {kRed, 0},       {0x00FFFF, 128}, {kGreen, 256}, {0xFFFF00, 384},
      {kBlue, 512},    {0xFF00FF, 640}, {0x808080, 0}, {0x0080FF, 64}, // orange: half way to yellow
      {0x8000FF, 703}, // red with blue in the middle
  };
  for (const Case &c : cases)
    EXPECT_EQ(ColorHue(c.colour), c.hue) << std::hex << c.colour;
}

TEST(ColorScale, RedToBluePassesGreen) {
  ColorCoding c = Ramp(kRed, kBlue);
  EXPECT_EQ(c.scale.hueStart, 0);
  EXPECT_EQ(c.scale.hueSpan, 512);
  EXPECT_EQ(c.ColorAt(0), kRed);
  EXPECT_EQ(c.ColorAt(0.25), 0x00FFFF); // yellow
  EXPECT_EQ(c.ColorAt(0.5), kGreen);
  EXPECT_EQ(c.ColorAt(0.75), 0xFFFF00); // cyan
  EXPECT_EQ(c.ColorAt(1), kBlue);
  // Values outside are clamped to the ends.
  EXPECT_EQ(c.ColorAt(-3), kRed);
  EXPECT_EQ(c.ColorAt(7), kBlue);
  EXPECT_EQ(c.ColorAt(kNaN), -5);
}

TEST(ColorScale, TurnsGreyEndsAndDirection) {
  ColorCoding rainbow = Ramp(kRed, kRed, 1);
  EXPECT_EQ(rainbow.scale.hueSpan, 768);
  EXPECT_EQ(rainbow.ColorAt(0.5), 0xFFFF00); // hue 384: half the circle
  ColorCoding back = Ramp(kBlue, kRed, 1);   // -512, then one more turn downwards
  EXPECT_EQ(back.scale.hueSpan, -512 - 768);
  // A grey start takes the end hue: only brightness and saturation change.
  ColorCoding grey = Ramp(0x404040, kBlue);
  EXPECT_EQ(grey.scale.hueStart, 512);
  EXPECT_EQ(grey.scale.hueSpan, 0);
  EXPECT_EQ(grey.ColorAt(0), 0x404040);
  EXPECT_EQ(grey.ColorAt(1), kBlue);
  // A grey end keeps the start hue and turns only by the extra turns.
  EXPECT_EQ(Ramp(kGreen, 0xFFFFFF, 2).scale.hueSpan, 1536);
  EXPECT_EQ(Ramp(kGreen, 0xFFFFFF, 2).scale.hueStart, 256);
}

TEST(ColorScale, EmphasisBendsTheMix) {
  // Within sector 0 the middle channel (green) follows v = p / 128.
  const double x = 32.0 / 512; // hue 32: v = 0.25
  EXPECT_EQ(Ramp(kRed, kBlue).ColorAt(x), 0x0000FF | (63 << 8));
  // Emphasis 100 %: v <= t, w = sqrt(v) = 0.5; v' = 1.5 w - 0.5 v = 0.625.
  EXPECT_EQ(Ramp(kRed, kBlue, 0, 100).ColorAt(x), 0x0000FF | (159 << 8));
  // Emphasis 50 %: w = 0.5 * sqrt(0.5); v' = 0.25 * 0.25 + 0.75 * w.
  const int g = static_cast<int>(std::floor(255 * (0.0625 + 0.75 * 0.5 * std::sqrt(0.5))));
  EXPECT_EQ(Ramp(kRed, kBlue, 0, 50).ColorAt(x), 0x0000FF | (g << 8));
}

TEST(ColorScale, LightingScalesEachChannel) {
  const double half[3] = {0.5, 1.0, 0.25};
  EXPECT_EQ(Ramp(0x40FF80, 0x40FF80).ColorAt(0, half), (0x40 / 4 << 16) | (0xFF << 8) | 0x40);
  const double bright[3] = {4, 4, 4};
  EXPECT_EQ(Ramp(kGreen, kGreen).ColorAt(0, bright), kGreen); // no spill into other channels
}

TEST(ColorCoding, ColourArrays) {
  ColorPalette palette;
  palette.SetDefault();
  ColorCoding c(CodingBrush);
  c.palette = &palette;
  Arry v = Doubles({0, 3, -255, -0x00FF00, 2.9});
  c.values.Swap(v);
  EXPECT_EQ(c.ColorAt(0), -5);
  EXPECT_EQ(c.ColorAt(1.7), static_cast<int32_t>(palette.GetColor(2)));
  EXPECT_EQ(c.ColorAt(2), kRed);
  EXPECT_EQ(c.ColorAt(3), kGreen);
  EXPECT_EQ(c.ColorAt(4), static_cast<int32_t>(palette.GetColor(1)));
  // Past the end the last entry is used; negative values and NaN used to read before the array.
  EXPECT_EQ(c.ColorAt(1e300), static_cast<int32_t>(palette.GetColor(1)));
  EXPECT_EQ(c.ColorAt(-1), -5);
  EXPECT_EQ(c.ColorAt(-1e300), -5);
  EXPECT_EQ(c.ColorAt(kNaN), -5);
  Arry first = Doubles({-255});
  c.values.Swap(first);
  EXPECT_EQ(c.ColorAt(-2.5), kRed);
  EXPECT_EQ(c.ColorAt(-std::numeric_limits<double>::infinity()), kRed);
  // Without a palette, palette entries give the default colour.
  c.palette = nullptr;
  Arry entry = Doubles({4});
  c.values.Swap(entry);
  EXPECT_EQ(c.ColorAt(0), -5);
}

TEST(ColorCoding, GridValuesClampToTheGrid) {
  const uint32_t counts[2] = {3, 2};
  ColorCoding c(CodingPen);
  Arry grid(ArrDouble, 2, counts);
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 2; ++j) {
      const int32_t idx[2] = {i, j};
      *reinterpret_cast<double *>(grid.ElementPtr(idx, 1)) = -(10 * i + j + 1);
    }
  c.values.Swap(grid);
  double v = 0;
  ASSERT_TRUE(c.GridValue(1, 1, v));
  EXPECT_EQ(v, -12);
  ASSERT_TRUE(c.GridValue(99, 99, v));
  EXPECT_EQ(v, -22);
  ASSERT_TRUE(c.GridValue(-4, -4, v));
  EXPECT_EQ(v, -1);
  c.row = 1;
  EXPECT_EQ(c.ColorAt(2.5), 22);
  EXPECT_EQ(c.ColorAt(-9), 2);
  ColorCoding line(CodingPen);
  Arry one = Doubles({1});
  line.values.Swap(one);
  EXPECT_FALSE(line.GridValue(0, 0, v));
}

// The ramp's hues against Octave's rgb2hsv: floor(h * 768) for a table of colours.
TEST(ColorHue, AgreesWithOctave) {
  if (std::system("octave --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "octave not installed";
  const int32_t colours[] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
                             0x3366CC, 0x123456, 0x7F10E0, 0x10E07F, 0xE07F10, 0x0A0B0C,
                             0xC0FFEE, 0x00CC99, 0x9933FF, 0xFF3399, 0x654321, 0x2040A0};
  std::string script = "c = [";
  for (int32_t c : colours) {
    char row[64];
    std::snprintf(row, sizeof row, "%d %d %d; ", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    script += row;
  }
  script += "]; h = rgb2hsv(c / 255)(:, 1); printf('%d\\n', floor(h * 768 + 1e-9));";
  std::string path = (std::filesystem::temp_directory_path() / "orv_hue_XXXXXX").string();
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  const std::string command = std::string("octave --no-gui --quiet ") + path + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<int> hues;
  int h;
  while (std::fscanf(pipe, "%d", &h) == 1)
    hues.push_back(h);
  pclose(pipe);
  unlink(path.c_str());
  ASSERT_EQ(hues.size(), std::size(colours));
  for (size_t i = 0; i < hues.size(); ++i)
    EXPECT_EQ(ColorHue(colours[i]), hues[i] % 768) << std::hex << colours[i];
}
