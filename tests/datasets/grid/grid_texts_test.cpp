// The number editor's texts (digits convention, comma rule, range check) and the grid's
// settings record.

#include "datasets/grid/dset_grid_data.h"
#include "datasets/grid/dset_grid_settings.h"
#include "datasets/grid/tg_double_edit_text.h"

#include "base/text/float_specials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// Positive user digits count significant places and negative ones count decimals; the sign flips
// on the way into the editor. A user's 4 becomes -4 and "%.4lg", turning 1234.5678 into 1235,
// while -2 becomes 2 and "%.2lf", giving 1234.57.
TEST(GridNumberText, UserDigitsConvention) {
  // The editor holds -u of the user's digits u.
  struct Case {
    int user;
    double value;
    const char *shown;
  } cases[] = {
      {0, 2.25, "2"},  {4, 1234.5678, "1235"}, {-2, 1234.5678, "1234.57"},
      {6, 0.1, "0.1"}, {-3, -1.5, "-1.500"},   {6, 1e300, "1e+300"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatWithDigits(DigitsFormat(-c.user), c.value), c.shown) << c.user;
  EXPECT_EQ(DigitsFormat(-6), "%.6lg");
  EXPECT_EQ(DigitsFormat(3), "%.3lf");
}

TEST(GridNumberText, LongFixedPointTextsAreWhole) {
  // An unlimited bound in fixed point runs to hundreds of characters.
  const std::string text = FormatWithDigits(DigitsFormat(13), kGridUnlimited);
  // The largest double has 309 digits before the point, then come the point itself and 13
  // decimals: 323 characters. A fixed buffer of ordinary size would cut this short.
  EXPECT_EQ(text.size(), 309u + 1 + 13);
  EXPECT_EQ(text.substr(0, 7), "1797693");
  const std::string message = RangeMessage(DigitsFormat(13), -kGridUnlimited, kGridUnlimited);
  const std::string start = "Die Eingabe liegt außerhalb des zulässigen Wertebereichs von -";
  EXPECT_EQ(message.substr(0, start.size()), start);
  // The closing mark comes after both long bounds, so finding it shows that neither was truncated.
  EXPECT_EQ(message.back(), '!');
  EXPECT_NE(message.find(" bis 1797693"), std::string::npos);
  // NaN has a four-character text of its own, not the three letters printf would give.
  EXPECT_EQ(FormatWithDigits("%.6lg", QuietNan()).size(), 4u);
}

TEST(GridNumberText, CommaRule) {
  // A parser that knows only the decimal point, as the interpreter does.
  int calls = 0;
  CellParser parse = [&calls](const char *text, double &value) -> const char * {
    ++calls;
    char *end = nullptr;
    value = std::strtod(text, &end);
    // The whole text must be consumed, otherwise "1,5" would pass as 1, since strtod stops at the
    // comma. It can succeed only when ParseCellText hands it over with a point. "1,5.0" fails
    // either way: with the comma replaced, strtod stops at the second point.
    return end != text && *end == 0 ? nullptr : "Syntaxfehler";
  };
  struct Case {
    const char *text;
    bool ok;
    double value;
  } cases[] = {
      {"1,5", true, 1.5}, {"1.5", true, 1.5},         {"1,5.0", false, 0},
      {"a,b", false, 0},  {"+NAN", true, QuietNan()}, {"x", false, 0},
  };
  for (const Case &c : cases) {
    double v = 0;
    const char *error = ParseCellText(c.text, parse, v);
    EXPECT_EQ(error == nullptr, c.ok) << c.text;
    if (c.ok) {
      // NaN never equals itself, so it needs its own check.
      if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(v)) << c.text;
      } else {
        EXPECT_EQ(v, c.value) << c.text;
      }
    }
  }
}

// The last argument admits special values. NaN then passes whatever the bounds, but an infinity
// also needs an unlimited bound on its own side: -INFINITY passes with an upper bound of 0 because
// the lower one is unlimited.
TEST(GridNumberText, RangeRules) {
  const double nan = QuietNan();
  EXPECT_TRUE(ValueInRange(5, 0, 10, false));
  EXPECT_FALSE(ValueInRange(11, 0, 10, true)); // a finite bound holds even with specials
  EXPECT_FALSE(ValueInRange(nan, 0, 10, false));
  EXPECT_TRUE(ValueInRange(nan, 0, 10, true));
  EXPECT_FALSE(ValueInRange(INFINITY, -kGridUnlimited, kGridUnlimited, false));
  EXPECT_TRUE(ValueInRange(INFINITY, -kGridUnlimited, kGridUnlimited, true));
  EXPECT_TRUE(ValueInRange(-INFINITY, -kGridUnlimited, 0, true));
}

TEST(DSetGridSettingsRecord, BytesAndClamping) {
  DSetGridSettings r;
  r.owner = 7;
  r.flags = DSetGridSettings::kRowWise | 0x10000000;
  r.SetRowHeight(21);
  r.SetFont(-13, 700);
  r.row = 4;
  r.columnIndex = 2;
  r.upperLimit = 2.5;
  r.lowerLimit = -1;
  r.digits = -3;
  r.columnWidth = 90;
  unsigned char bytes[DSetGridSettings::kBytes];
  r.ToBytes(bytes);
  EXPECT_EQ(bytes[0], 7);
  // The weight 700 is 0x2BC. Its top digit 2 shares this byte with the 0x10 of bit 28, giving
  // 0x12.
  EXPECT_EQ(bytes[4 + 3], 0x12); // owner bit 28 and the top of the weight
  DSetGridSettings back;
  back.FromBytes(bytes);
  EXPECT_EQ(back.RowHeight(), 21u);
  EXPECT_EQ(back.FontHeight(), -13);
  // Dropping the low four bits turns 0x2BC into 0x2B0, which is 688.
  EXPECT_EQ(back.FontWeight(), 688); // the weight keeps bits 4-11
  EXPECT_EQ(back.upperLimit, 2.5);
  EXPECT_EQ(back.lowerLimit, -1);
  EXPECT_EQ(back.digits, -3);
  EXPECT_EQ(back.columnWidth, 90);
  // The mask leaves out the packed fields and shows that the row-wise bit and bit 28 survived
  // beside them.
  EXPECT_EQ(back.flags & 0xF0000001u, 0x10000001u);

  DSetGridSettings hostile;
  hostile.digits = 1000;
  hostile.row = -5;
  hostile.columnIndex = 99;
  hostile.columnWidth = 1 << 30;
  hostile.upperLimit = QuietNan();
  // Out-of-range fields move to the nearest allowed value: with 3 columns the index 99 becomes 2,
  // the last one counted from 0, and the width stops at 400.
  hostile.Clamp(10, 3, 400);
  EXPECT_EQ(hostile.digits, 13);
  EXPECT_EQ(hostile.row, 0);
  EXPECT_EQ(hostile.columnIndex, 2);
  EXPECT_EQ(hostile.columnWidth, 400);
  // NaN has no nearest bound, as every ordering comparison with it is false, so the limit falls
  // back to unlimited.
  EXPECT_EQ(hostile.upperLimit, kGridUnlimited);
}
