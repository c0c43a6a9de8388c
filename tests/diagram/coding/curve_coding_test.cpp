/*
 * Checks how a curve's colour settings end up in a ColorCoding. BuildColorCoding supplies either
 * the two-colour ramp or the values of a channel array, and PrepareColorCoding also decides which
 * of the pen and brush bits stay set for one kind of element. Results are read back through
 * ColorAt and mode, where mode 0 means that nothing is coded.
 */
#include "diagram/coding/curve_coding.h"

#include "diagram/coding/color_coding.h"
#include "diagram/curve_layout_records.h"
#include "diagram/diagram.h"
#include "diagram/palette/color_palette.h"

#include <gtest/gtest.h>

namespace {

// Red sits in the lowest byte and blue in the third, so a plain red is 255 as a number.
constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000;

Arry *Doubles(std::initializer_list<double> v) {
  auto *a = new Arry(ArrDouble, static_cast<uint32_t>(v.size()));
  double *p = reinterpret_cast<double *>(a->Data());
  for (double d : v)
    *p++ = d;
  return a;
}

} // namespace

TEST(CurveCoding, RampFromTheScaleColours) {
  Diagram diagram(Diag2D);
  Curve curve(Diag2D);
  curve.SetColorCoding(CodeSymbols, 0, kRed, kBlue, 0, 0);
  ColorCoding coding;
  BuildColorCoding(diagram, coding, curve, nullptr);
  EXPECT_EQ(coding.ColorAt(0), kRed);
  EXPECT_EQ(coding.ColorAt(1), kBlue);

  // A reversed Y axis exchanges the ends, except for the vertical position (source 0).
  diagram.PutAxis(0, 0, new Axis);
  diagram.PutAxis(1, 0, new Axis);
  Axis *y = diagram.GetAxis(1, 0);
  ASSERT_NE(y, nullptr);
  y->reversed = 1;
  BuildColorCoding(diagram, coding, curve, nullptr);
  EXPECT_EQ(coding.ColorAt(0), kRed);
  // With any source but the vertical position the reversed Y axis counts: the same curve now
  // starts at blue.
  curve.colorSource = 6;
  BuildColorCoding(diagram, coding, curve, nullptr);
  EXPECT_EQ(coding.ColorAt(0), kBlue);
  EXPECT_EQ(coding.ColorAt(1), kRed);
}

TEST(CurveCoding, ChannelArraysAndMissingChannels) {
  Diagram diagram(Diag2D);
  Curve curve(Diag2D);
  ColorPalette palette;
  palette.SetDefault();
  curve.SetColorCoding(CodeSymbols, 0, kRed, kBlue, 0, 0);
  curve.colorSource = 8; // channel 1 (+X)
  ColorCoding coding(CodingBrush);
  BuildColorCoding(diagram, coding, curve, &palette);
  EXPECT_EQ(coding.mode, 0); // no array: coding off

  // Entry 0 gives the default colour -5, 2 the palette entry 1, and -255 the literal colour 255,
  // which is red.
  curve.SetChannelArray(1, Doubles({0, 2, -255}), true);
  // The build without an array cleared the mode, so the brush bit has to be set again before the
  // next one.
  coding.mode = CodingBrush;
  BuildColorCoding(diagram, coding, curve, &palette);
  EXPECT_EQ(coding.mode, CodingBrush);
  EXPECT_EQ(coding.ColorAt(0), -5);
  EXPECT_EQ(coding.ColorAt(1), static_cast<int32_t>(palette.GetColor(1)));
  EXPECT_EQ(coding.ColorAt(2), kRed);

  // Source 8 is channel 1, so 13 would be channel 6, while the channels end at 5.
  curve.colorSource = 13; // beyond the six channels
  BuildColorCoding(diagram, coding, curve, &palette);
  EXPECT_EQ(coding.mode, 0);
}

TEST(CurveCoding, ModeBitsPerElement) {
  Diagram diagram(Diag2D);
  Curve curve(Diag2D);
  curve.SetColorCoding(CodeSymbols | CodeBars, 0, kRed, kBlue, 0, 0);
  struct Case {
    int16_t symbol;
    int32_t border;
    int16_t bars;
    int32_t element;
    uint8_t mode;
  } cases[] = {
      {3, 0, 0, CodeSymbols, CodingPen},                 // outline symbol: the pen
      {13, 0, 0, CodeSymbols, CodingBrush},              // filled with its own border
      {13, -5, 0, CodeSymbols, CodingBrush | CodingPen}, // filled without border colour
      {0, 0, 0, CodeSymbols, 0},                         // no symbols drawn
      {0, -5, 1, CodeBars, CodingBrush | CodingPen},
      {0, 0x123456, 1, CodeBars, CodingBrush},
      {0, 0, 0, CodeBars, 0}, // bars off
  };
  for (const Case &c : cases) {
    curve.symbol = c.symbol;
    curve.border = c.border;
    curve.barsDrawn = c.bars;
    // Both bits are offered each time, so a missing bit in the result was removed by the call.
    ColorCoding coding(CodingBrush | CodingPen);
    PrepareColorCoding(diagram, coding, curve, c.element, nullptr);
    EXPECT_EQ(coding.mode, c.mode) << c.symbol << " " << c.border << " " << c.element;
  }
  // Lines are not a target here: nothing is coded.
  curve.symbol = 3;
  // Symbol 3 alone would keep the pen bit; the mode drops to 0 because symbols are no longer a
  // target.
  curve.SetCodingTargets(CodeBars);
  ColorCoding coding(CodingPen);
  PrepareColorCoding(diagram, coding, curve, CodeSymbols, nullptr);
  EXPECT_EQ(coding.mode, 0);
}
