/*
 * Checks the axis record outside of tick building: how codes and switches change its fields, how
 * values map to fractions, display units and page positions, and what passes from one axis to
 * another. Tests start from a freshly initialised axis, change fields or call setters, and compare
 * the fields and results afterwards. Many of them reuse one axis for several steps, so an expected
 * value often depends on the calls above it and the statements cannot be reordered freely. Exact
 * comparison is used where the arithmetic gives an exact double, a tolerance elsewhere.
 */
#include "base/array/arry.h"
#include "diagram/axis/axis.h"
#include "diagram/axis/axis_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

Axis NewAxis() {
  Axis a;
  a.Init(nullptr);
  return a;
}

// An axis laid out as the given kind (0 X, 1 Y, 2 Z) of a diagram type.
Axis LaidOut(int32_t diagramType, uint32_t kind, double tickOutside = 0) {
  Axis a = NewAxis();
  // Has to be set before SetLayout: the first layout picks the default mark directions, and in
  // diagram type 3 these depend on tickOutside.
  a.tickOutside = tickOutside;
  // Diagram type and kind travel in one number, the type above the low 12 bits: type 3, kind 1 is
  // 3 * 4096 + 1 = 12289.
  a.SetLayout(static_cast<uint32_t>(diagramType) * 4096 + kind, 0.5, 0, 0);
  return a;
}

Arry Doubles(std::initializer_list<double> values) {
  Arry a(ArrDouble, static_cast<uint32_t>(values.size()));
  double *p = reinterpret_cast<double *>(a.Data());
  for (double v : values)
    *p++ = v;
  return a;
}

// The index is not checked and the array must hold doubles, as those made by Doubles do.
double At(const Arry &a, int i) { return reinterpret_cast<const double *>(a.Data())[i]; }

} // namespace

TEST(Axis, InitKeepsPositionsAnglesNameAndId) {
  Axis a;
  a.pos0 = 0.7;
  a.dirAngle = 1.2;
  a.id = 4;
  a.SetName("Rechte Achse");
  a.min = 5;
  a.SetTitle("alt");
  a.lineFlags = 7;
  // Everything set above serves one of two groups: pos0, dirAngle, id and name must survive Init,
  // while min, title and lineFlags must fall back to their defaults.
  a.Init(nullptr);
  EXPECT_EQ(a.pos0, 0.7);
  EXPECT_EQ(a.dirAngle, 1.2);
  EXPECT_EQ(a.id, 4u);
  EXPECT_STREQ(a.name, "Rechte Achse");
  EXPECT_EQ(a.min, 0);
  EXPECT_STREQ(a.title, "");
  EXPECT_EQ(a.lineFlags, 0);
  EXPECT_EQ(a.marks, 0x8033);
  EXPECT_EQ(a.diagramType, 2);
}

// Codes 1 and 2 share a type and differ only in logData, as do 3 and 4. Code -2 is -1 with the
// line switched off; that lives in lineFlags alone, so TypeCode reports -1 for both.
TEST(Axis, TypeCodesMapBothWays) {
  struct Case {
    int32_t code;
    int16_t type;
    int16_t logData;
    bool noLine;
    int32_t back; // TypeCode afterwards
  } cases[] = {
      {-2, 1, 1, true, -1}, {-1, 1, 1, false, -1}, {0, 2, 1, false, 0}, {1, 3, 1, false, 1},
      {2, 3, 0, false, 2},  {3, 4, 1, false, 3},   {4, 4, 0, false, 4},
  };
  for (const Case &c : cases) {
    Axis a = NewAxis();
    a.SetTypeCode(c.code);
    EXPECT_EQ(a.type, c.type) << c.code;
    EXPECT_EQ(a.logData, c.logData) << c.code;
    EXPECT_EQ((a.lineFlags & AxisNoLine) != 0, c.noLine) << c.code;
    EXPECT_EQ(a.TypeCode(), c.back) << c.code;
  }
  Axis a = NewAxis();
  a.SetTypeCode(9);
  EXPECT_EQ(a.type, AXIS_LINEAR);
  // Leaving the hidden state for a divided type draws the line again; undivided keeps it off.
  a.SetType(0, -1);
  a.SetType(AXIS_UNDIVIDED, -1);
  EXPECT_EQ(a.lineFlags & AxisNoLine, AxisNoLine);
  a.SetType(AXIS_LOG_PLAIN, -1);
  EXPECT_EQ(a.lineFlags & AxisNoLine, 0);
  EXPECT_EQ(a.logData, 1); // negative keeps it
  EXPECT_TRUE(a.IsLogData());
  a.SetType(AXIS_LINEAR, 0);
  EXPECT_FALSE(a.IsLogData());
}

TEST(Axis, MarkSwitches) {
  // The steps build on each other. Bits 0 and 1 are the ticks of the two directions, bits 4 and 5
  // their labels; SetMarks takes one switch per direction, so (0, 2) leaves 0x0002 | 0x0020.
  Axis a = NewAxis();
  a.SetMarks(0, 2);
  EXPECT_EQ(a.marks, 0x0022);
  a.SetMarks(1, 0);
  EXPECT_EQ(a.marks, 0x0011);
  a.SetMarksAtMinor(0, 1);
  EXPECT_EQ(a.marks, 0x0015);
  a.SetMarksAtMinor(1, 0);
  EXPECT_EQ(a.marks, 0x0019);
  // A count of -1 turns the labels off, here by clearing 0x0010, while lower values such as -2
  // below change no count. Large counts are capped at 32767, the top of the 16-bit range.
  a.SetLabelCount(-1);
  EXPECT_EQ(a.marks, 0x0009);
  a.SetLabelCount(70000);
  EXPECT_EQ(a.unlabelledTicks, 32767);
  a.SetLabelCount(-2);
  EXPECT_EQ(a.unlabelledTicks, 32767);
  // Each bit of the second argument selects a pair of bits that takes the direction mask 2: 1
  // gives 0x0002, 64 gives 0x0080 and 4096 gives 0x2000. Bit 0x0008 belongs to a pair not selected
  // and stays, which makes 0x208A.
  a.SetMarkGroups(2, 1 | 64 | 4096);
  EXPECT_EQ(a.marks, 0x208A);
  EXPECT_FALSE(a.LabelsShown());
  a.SetMarks(1, -1);
  EXPECT_TRUE(a.LabelsShown());
  // An undivided axis shows no labels even though SetMarks has just switched them on.
  a.SetType(AXIS_UNDIVIDED, -1);
  EXPECT_FALSE(a.LabelsShown());
}

// The sign of a grid value carries the line kind: code 2 makes it negative, code 3 positive. The
// magnitude is kept when usable, as 0.3 is, and otherwise becomes 0.01, as for 0.0005, 0.7 or 1.
// Adding 0x1000 leaves a grid of 0 switched off; codes such as 7 and -1 change nothing.
TEST(Axis, GridCodes) {
  struct Case {
    double current;
    int32_t code;
    double want;
  } cases[] = {
      {0.3, 0, 0},         {0, 1, 1},      {0.3, 2, -0.3}, {0.0005, 2, -0.01},
      {-0.7, 2, -0.01},    {-0.3, 3, 0.3}, {1, 3, 0.01},   {0, 0x1002, 0},
      {0.2, 0x1002, -0.2}, {0.4, 7, 0.4},  {0.4, -1, 0.4},
  };
  for (const Case &c : cases) {
    Axis a = NewAxis();
    a.grid0 = c.current;
    a.grid1 = c.current;
    a.SetGridLines(c.code, -1);
    EXPECT_DOUBLE_EQ(a.grid0, c.want) << c.current << " " << c.code;
    EXPECT_EQ(a.grid1, c.current);
  }
}

TEST(Axis, DirectionsByDiagramType) {
  struct Case {
    int32_t type;
    uint32_t kind;
    double outside;
    uint32_t both;     // DirectionMask(-1)
    uint32_t defaults; // DefaultDirections
  } cases[] = {
      {2, 0, 0, 1, 3}, {2, 1, 0, 1, 3}, {4, 0, 0, 1, 3}, {4, 1, 0, 2, 3}, {4, 2, 0, 3, 3},
      {3, 0, 0, 3, 1}, {3, 0, 1, 3, 2}, {3, 1, 0, 3, 2}, {3, 2, 0, 3, 2}, {3, 2, 1, 3, 1},
  };
  for (const Case &c : cases) {
    const Axis a = LaidOut(c.type, c.kind, c.outside);
    EXPECT_EQ(a.DirectionMask(-1), c.both) << c.type << " " << c.kind;
    EXPECT_EQ(a.DirectionMask(0), c.both & 1) << c.type << " " << c.kind;
    EXPECT_EQ(a.DirectionMask(1), c.both & 2) << c.type << " " << c.kind;
    EXPECT_EQ(a.DefaultDirections(), c.defaults) << c.type << " " << c.kind;
    // The first layout puts ticks and labels into the default directions.
    EXPECT_EQ(a.marks, c.defaults | c.defaults << 4) << c.type << " " << c.kind;
  }
  // Later layouts keep chosen marks.
  Axis a = LaidOut(3, 0);
  a.SetMarks(1, 1);
  a.SetLayout(3 * 4096 + 3, 0.5, 0, 0);
  EXPECT_EQ(a.marks, 0x0033);
  EXPECT_EQ(a.id, 3u);
  EXPECT_TRUE(a.MarkEnabled(AxisMarkTicks & 1, 1));
  // Its marks are 0x33, so the tick bit of direction 1 is set; MarkEnabled must also respect
  // DirectionMask, which is 1 here.
  const Axis flat = LaidOut(2, 1);
  EXPECT_TRUE(flat.MarkEnabled(1, 0));
  EXPECT_FALSE(flat.MarkEnabled(1, 1)); // a direction 2-D does not have
}

TEST(Axis, ValueMappings) {
  Axis a = NewAxis();
  a.SetLimits(2, 6);
  EXPECT_EQ(a.ToFraction(3), 0.25);
  EXPECT_EQ(a.FromFraction(0.25), 3);
  EXPECT_EQ(a.SignedSpan(), 4);
  a.reversed = 1;
  EXPECT_EQ(a.ToFraction(3), 0.75);
  EXPECT_EQ(a.FromFraction(0.75), 3);
  EXPECT_EQ(a.SignedSpan(), -4);
  a.reversed = 0;
  a.factor = 10;
  a.offset = 1;
  EXPECT_EQ(a.ToDisplay(3), 31);
  EXPECT_EQ(a.FromDisplay(31), 3);
  EXPECT_EQ(a.DisplayFromFraction(0.5), 41);
  // The tolerance is 1e-7 of the span: 4 * 1e-7 in data units, and ten times that in display units
  // because of the factor.
  EXPECT_NEAR(a.ZeroTolerance(false), 4e-7, 1e-20);
  EXPECT_NEAR(a.ZeroTolerance(true), 4e-6, 1e-19);

  a.length = 0.8;
  a.originX = 0.1;
  a.originY = 0.3;
  a.id = 0;
  // (0.5 - 0.1) / 0.8 is half the axis length, and the middle of 2..6 is 4.
  EXPECT_DOUBLE_EQ(a.PageToValue(0.5), 4);
  a.id = 4; // a Y axis measures from the origin's y
  EXPECT_DOUBLE_EQ(a.PageToValue(0.7), 4);
  // A length this close to zero cannot serve as a divisor, so the result is 0.
  a.length = 5e-9;
  EXPECT_EQ(a.PageToValue(0.7), 0);
  a.length = 0.8;
  EXPECT_DOUBLE_EQ(a.ToLength(4), 0.4);

  Arry values = Doubles({2, 3, 6});
  a.ValuesToFractions(values);
  EXPECT_EQ(At(values, 1), 0.25);
  a.FractionsToValues(values);
  EXPECT_EQ(At(values, 2), 6);
  // The array holds 2, 3, 6 again after the round trip, so the reversed fractions are 1, 0.75 and
  // 0.
  a.reversed = 1;
  a.ValuesToFractions(values);
  EXPECT_EQ(At(values, 0), 1);
  EXPECT_EQ(At(values, 1), 0.75);
  a.FractionsToValues(values);
  EXPECT_EQ(At(values, 1), 3);
}

TEST(Axis, LogarithmicData) {
  Axis a = NewAxis();
  a.SetType(AXIS_LOG_EXP, 1);
  // On a logarithmic axis the limits are stored as exponents; GetLimits hands out 10^-1 and 10^2.
  a.SetLimits(-1, 2);
  double limits[2];
  a.GetLimits(limits);
  EXPECT_NEAR(limits[0], 0.1, 1e-15);
  EXPECT_NEAR(limits[1], 100, 1e-12);
  EXPECT_NEAR(a.Unlog(3), 1000, 1e-9);
  a.logData = 0;
  EXPECT_EQ(a.Unlog(3), 3);

  // The second argument is a bit number and the third the mask: bit 1 is set in 2, so the
  // logarithm is taken. Values without a logarithm give -308 instead of an infinity.
  EXPECT_EQ(LogIfMasked(100, 1, 2), 2);
  EXPECT_EQ(LogIfMasked(100, 0, 2), 100);
  EXPECT_EQ(LogIfMasked(-1, 1, 2), -308);
  EXPECT_NEAR(ExpIfMasked(2, 2, 4), 100, 1e-11);
  EXPECT_EQ(ExpIfMasked(2, 1, 4), 2);
  double x = 1000;
  EXPECT_TRUE(LogInPlace(x, 1));
  EXPECT_NEAR(x, 3, 1e-15);
  x = 0;
  EXPECT_FALSE(LogInPlace(x, 4));
  EXPECT_EQ(x, -308);
  // With a flag of 0 no logarithm is wanted, so a negative number passes unchanged and counts as
  // success.
  x = -5;
  EXPECT_TRUE(LogInPlace(x, 0));
  EXPECT_EQ(x, -5);

  Arry values = Doubles({100, 0, -3, NAN});
  // Unlike the scalar functions, the array version marks zero and negative values with -INFINITY,
  // and NaN stays NaN.
  LogArrayIfMasked(values, 0, 1);
  EXPECT_EQ(At(values, 0), 2);
  EXPECT_EQ(At(values, 1), -INFINITY);
  EXPECT_EQ(At(values, 2), -INFINITY);
  EXPECT_TRUE(std::isnan(At(values, 3)));
  Arry exps = Doubles({2, -1});
  ExpArrayIfMasked(exps, 1, 1); // bit 1 not set: unchanged
  EXPECT_EQ(At(exps, 0), 2);
  ExpArrayIfMasked(exps, 0, 1);
  EXPECT_NEAR(At(exps, 0), 100, 1e-11);
  EXPECT_NEAR(At(exps, 1), 0.1, 1e-15);
}

TEST(Axis, TextFieldsAreCutAtCharacterBoundaries) {
  Axis a = NewAxis();
  a.SetName("Ä-Achse der Wellenlänge");
  EXPECT_EQ(std::string(a.name), "Ä-Achse der We"); // 15 bytes
  a.SetName("ÄÄÄÄÄÄÄÄ");                            // 16 bytes: the last character does not fit
  EXPECT_EQ(std::string(a.name), "ÄÄÄÄÄÄÄ");
  const std::string longTitle(300, 'x');
  a.SetTitle(longTitle.c_str());
  EXPECT_EQ(std::strlen(a.title), 255u);
  a.SetTitle(nullptr);
  EXPECT_STREQ(a.title, "");
  a.SetLabelFormat("%.2f");
  EXPECT_EQ(a.freeFormatOn, 1);
  // A null format only switches the free format off; its text is kept.
  a.SetLabelFormat(nullptr);
  EXPECT_EQ(a.freeFormatOn, 0);
  EXPECT_STREQ(a.freeFormat, "%.2f");
  a.InitNamed(nullptr, 1.05, "Sehr lange Achsenbezeichnung");
  EXPECT_EQ(a.pos0, 1.05);
  EXPECT_EQ(std::string(a.name), "Sehr lange Achs");
}

TEST(Axis, PropertiesAndScalingFromAnotherAxis) {
  Axis source = NewAxis();
  source.SetType(AXIS_LOG_EXP, 0);
  source.SetLimits(1, 4);
  source.step = 1;
  source.minorCount = 3;
  source.logDivision = 2;
  source.reversed = 1;
  source.SetTitle("Quelle");
  source.SetName("Y3-Achse");
  source.pos0 = 0.9;
  source.pos1 = 0.8;
  source.dirAngle = 1.5;
  source.lineAngle = 1.4;
  source.version = 7;
  source.grid1 = 0.2;
  source.reserved0[0] = 5;
  source.marksFixed = 1;

  Axis target = NewAxis();
  target.pos0 = 0.1;
  target.pos1 = 0.2;
  // Takes over scaling, texts, grid and marksFixed, but the target keeps its own positions,
  // angles, version and reserved fields.
  target.TakeProperties(source);
  EXPECT_EQ(target.type, AXIS_LOG_EXP);
  EXPECT_EQ(target.max, 4);
  EXPECT_STREQ(target.title, "Quelle");
  EXPECT_STREQ(target.name, "Y3-Achse");
  EXPECT_EQ(target.grid1, 0.2);
  EXPECT_EQ(target.marksFixed, 1);
  EXPECT_EQ(target.pos0, 0.1);
  EXPECT_EQ(target.pos1, 0.2);
  EXPECT_EQ(target.dirAngle, 0);
  EXPECT_EQ(target.version, 3);
  EXPECT_EQ(target.reserved0[0], 0);

  // The followed type wins only between linear and logarithmic. Two logarithmic types keep the own
  // one (4 with 3 stays 4), and so does any pair with an undivided axis; the limits and tickStart
  // are copied regardless.
  struct Case {
    int16_t own, other, want;
  } cases[] = {{2, 3, 3}, {2, 4, 4}, {3, 2, 2}, {4, 3, 4}, {1, 3, 1}, {1, 2, 1}, {3, 1, 3}};
  for (const Case &c : cases) {
    Axis linked = NewAxis();
    Axis followed = NewAxis();
    linked.type = c.own;
    followed.type = c.other;
    followed.SetLimits(-3, 9);
    followed.tickStart = 0.5;
    linked.CopyScaling(followed);
    EXPECT_EQ(linked.type, c.want) << c.own << " " << c.other;
    EXPECT_EQ(linked.min, -3);
    EXPECT_EQ(linked.tickStart, 0.5);
  }
}

TEST(Axis, FromDescriptions) {
  AxisSpec spec;
  spec.Init(1, 2);
  spec.type = 0;
  spec.link = 3;
  spec.grid = 0.5;
  Axis a;
  // Init keeps the id, whereas building from a description resets it to 0.
  a.id = 9;
  a.InitFromSpec(nullptr, spec);
  EXPECT_EQ(a.id, 0u);
  EXPECT_EQ(a.type, AXIS_UNDIVIDED);
  EXPECT_EQ(a.lineFlags & AxisNoLine, AxisNoLine);
  EXPECT_STREQ(a.name, "Y3-Achse");
  EXPECT_EQ(a.pos0, spec.pos);
  EXPECT_EQ(a.link, 3);
  EXPECT_EQ(a.grid0, 0.5);

  AxisSpecRange range;
  range.Init(2, 1);
  range.SetGrid(0.1, 0.2);
  Axis z;
  z.InitFromSpecRange(nullptr, range);
  EXPECT_EQ(z.pos0, 0);
  EXPECT_EQ(z.pos1, 1);
  EXPECT_EQ(z.grid0, 0.1);
  EXPECT_EQ(z.grid1, 0.2);
}

TEST(Axis, MoveTitleByTextHeights) {
  Axis a = NewAxis();
  a.side = 1;
  // The shift is converted to text heights, 0.02 / 0.04 = 0.5, and multiplied by side: the gap
  // goes from 1.0 to 1.5, and back again with side -1.
  EXPECT_EQ(a.MoveTitle(0.02, 0.04), 1);
  EXPECT_DOUBLE_EQ(a.titleGap, 1.5);
  a.side = -1;
  EXPECT_EQ(a.MoveTitle(0.02, 0.04), -1);
  EXPECT_DOUBLE_EQ(a.titleGap, 1.0);
  a.MoveTitle(0.02, 0); // no text height measured yet
  EXPECT_DOUBLE_EQ(a.titleGap, 1.0);
}
