/*
 * Checks the palette's lookup and assignment of colours, and the scaling and clamping of packed
 * colour values.
 */
#include "diagram/palette/color_palette.h"

#include <gtest/gtest.h>

TEST(ColorPalette, StandardColoursAndIndexing) {
  ColorPalette p;
  p.SetDefault();
  EXPECT_EQ(p.GetColor(0), 0x000000u);
  EXPECT_EQ(p.GetColor(1), 0x0000FFu);
  EXPECT_EQ(p.GetColor(4), 0x00E0FFu);
  EXPECT_EQ(p.GetColor(12), 0x00A0D0u);
  EXPECT_EQ(p.GetColor(15), 0x8080FFu);
  EXPECT_EQ(p.GetColor(-1), kDefaultColour);
  EXPECT_EQ(p.GetColor(17), p.GetColor(1)); // wraps around

  // Reading index 17 wraps to 1, but writing does not wrap: indexes 16 and -1 leave the palette
  // unchanged.
  const ColorPalette before = p;
  p.SetColor(16, 0x123456);
  p.SetColor(-1, 0x123456);
  EXPECT_EQ(p, before);
  // Channels are clamped to 0 .. 255 and red is the low byte: 300, -4, 128 become FF, 00, 80.
  p.SetRGB(15, 300, -4, 128);
  EXPECT_EQ(p.GetColor(15), 0x8000FFu);
  EXPECT_NE(p, before); // only entry 15 differs
}

TEST(ColorPalette, ScaleColor) {
  struct Case {
    uint32_t colour;
    double factor;
    uint32_t result;
  };
  // Each channel is scaled on its own: at 0.5, 0x12, 0x34, 0x56 become 0x09, 0x1A, 0x2B.
  const Case cases[] = {
      {0x0000FF, 0.625, 0x0000A0}, // 159.375 rounds up to 160
      {0x808080, 2.0, 0xFFFFFF},   // clamped
      {kDefaultColour, 0.5, kDefaultColour},
      {kDefaultColour, 2.0, kDefaultColour},
      {0xFF123456, 1.0, 0xFF123456}, // factor 1: unchanged
      {0xFF123456, 0.5, 0x091A2B},   // the high byte is dropped
      {0x0000FF, -1.0, 0x000000},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ScaleColor(c.colour, c.factor), c.result) << std::hex << c.colour << " " << c.factor;
  EXPECT_EQ(MakeClampedRGB(300, -4, 128), 0x8000FFu);
}
