/*
 * Checks the curve object: its defaults, its exchange with layouts, chained texts, shared data,
 * grid sections, template steps, value ranges and its stored block. Most curves get heap arrays
 * from Values or Grid together with a true flag, which hands the arrays over to the curve's data.
 * That data is counted by reference and may be held by several curves. Several tests run a
 * sequence on one curve, so their later checks depend on the state left by earlier calls.
 */
#include "diagram/curve.h"
#include "diagram/curve_layout.h"

#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using plotfile::Grid;
using plotfile::Values;

namespace {

// The conversion makes a double copy whatever the element type of the array. The values are copied
// on into the vector before that temporary array goes away.
std::vector<double> Doubles(const Arry &a) {
  Arry c(a, ArrDouble, 0);
  const auto *p = reinterpret_cast<const double *>(c.FirstElementPtr());
  return std::vector<double>(p, p + c.Count());
}

} // namespace

TEST(Curve, DefaultsDependOnTheDiagramType) {
  Curve c2(2), c3(3);
  EXPECT_DOUBLE_EQ(c2.refX, 1.1);
  EXPECT_DOUBLE_EQ(c3.refX, 1.0);
  EXPECT_EQ(c2.symbol, 0);
  EXPECT_EQ(c2.symbolSize, 100);
  EXPECT_STREQ(c2.legend, "");
  for (const CurveText &t : c2.texts) {
    EXPECT_DOUBLE_EQ(t.x, 0.05);
    EXPECT_DOUBLE_EQ(t.y, 0.05);
  }
  EXPECT_EQ(c2.steepestSlope, 9000);
  EXPECT_EQ(c2.refFields, -128); // 128 fields with a frame
  EXPECT_EQ(c2.version, 12);
  EXPECT_EQ(c2.channels[0].mode, ChannelOpposite);
  EXPECT_EQ(c2.channels[1].mode, ChannelOff);
}

TEST(Curve, LegacySymbolCodesConvert) {
  Curve c;
  c.SetSymbol(2, 300);
  EXPECT_EQ(c.symbol, 4);
  EXPECT_EQ(c.symbolSize, 100);
  c.symbolSize = 90;
  c.SetSymbol(13, 0);
  EXPECT_EQ(c.symbol, 14);
  EXPECT_EQ(c.symbolSize, 60);
  // Code 7 is stored as it is, unlike 2 and 13, which became 4 and 14. A size of -1 keeps the 60
  // from the call before.
  c.SetSymbol(7, -1);
  EXPECT_EQ(c.symbol, 7);
  EXPECT_EQ(c.symbolSize, 60);
}

TEST(Curve, CodingTargetsAreStoredPermuted) {
  Curve c;
  c.SetCodingTargets(CodeLines);
  // The member holds a permuted form, so 3 here means lines and 1 means areas. Code that wants the
  // logical flags has to go through CodingTargets.
  EXPECT_EQ(c.codingTargets, 3);
  EXPECT_EQ(c.CodingTargets(), CodeLines);
  c.codingTargets = 1;
  EXPECT_EQ(c.CodingTargets(), CodeAreas);
  // Layout -> curve -> layout keeps the logical targets.
  CurveLayout layout;
  // Layouts keep the logical flags. ApplyLayout permutes them and TakeFromCurve must undo it; if
  // only one of the two converted, the last check would fail.
  layout.colors.targets = CodeLines | CodeBars;
  c.ApplyLayout(layout);
  EXPECT_EQ(c.codingTargets, 3 | 8);
  CurveLayout back;
  back.TakeFromCurve(c);
  EXPECT_EQ(back.colors.targets, CodeLines | CodeBars);
}

TEST(Curve, FreshLayoutAppliedGivesItsDefaults) {
  Curve c;
  CurveLayoutX layout;
  c.ApplyLayout(layout);
  EXPECT_EQ(c.symbol, -4);
  EXPECT_GT(c.density, 0);
  EXPECT_EQ(c.pattern, -1111);
  EXPECT_EQ(c.color, 1);
  EXPECT_EQ(c.opaque, 1);
  EXPECT_EQ(c.lineMode3D, 3);
  ColorReferenceSettings ref;
  c.GetColorReference(ref);
  EXPECT_EQ(ref.flags, RefShown | RefFrame | RefLabelled);
  EXPECT_EQ(c.steepestSlope, 9000);
  // A marker other than -1 takes colour 2.
  layout.colors.marker = 0;
  // An index of 9 is set so that the resulting 2 can only come from the marker rule, which
  // overrides the index.
  layout.colors.colorIndex = 9;
  c.ApplyLayout(layout);
  EXPECT_EQ(c.color, 2);
}

TEST(Curve, LayoutFromCurveCopiesItsDataLabels) {
  Curve c;
  CurveLayoutX plain(c);
  // A curve without labels gives a layout without a record, not one that is switched off.
  EXPECT_EQ(plain.DataLabels(), nullptr);
  DataLabelSettings labels;
  labels.interval = 3;
  labels.angle = 45;
  c.SetDataLabels(labels);
  CurveLayoutX with(c);
  ASSERT_NE(with.DataLabels(), nullptr);
  EXPECT_EQ(with.DataLabels()->interval, 3);
  EXPECT_EQ(with.DataLabels()->angle, 45);
}

TEST(Curve, LongTextsContinueInTheFollowingTexts) {
  Curve c;
  const std::string long600(600, 'a');
  // Each text holds 255 characters, so 600 are split into 255 + 255 + 90 and nothing is lost.
  EXPECT_EQ(c.SetTextString(0, long600.c_str()), 0);
  EXPECT_EQ(std::string(c.texts[0].text).size(), 255u);
  EXPECT_EQ(std::string(c.texts[1].text).size(), 255u);
  EXPECT_EQ(std::string(c.texts[2].text).size(), 90u);
  // One bit per text, starting at 0x100 for text 0, marks a continuation. Texts 1 and 2 give 0x200
  // + 0x400, and the head of the chain has no mark.
  EXPECT_EQ(c.textFlags & 0x700, 0x600);
  std::string all;
  EXPECT_EQ(c.GetText(0, all), 3);
  EXPECT_EQ(all, long600);

  // A shorter text must empty the old continuations and clear their marks, or GetText would append
  // the remains.
  EXPECT_EQ(c.SetTextString(0, "zehn Zeich"), 0);
  EXPECT_STREQ(c.texts[1].text, "");
  EXPECT_STREQ(c.texts[2].text, "");
  EXPECT_EQ(c.textFlags & 0x700, 0);

  // A text of its own stops the chain; the rest is reported lost.
  c.SetTextString(1, "eigen");
  // Text 1 has content and no continuation mark, so it is not overwritten. Only 255 characters
  // fit, and the other 345 are the return value.
  EXPECT_EQ(c.SetTextString(0, long600.c_str()), 600 - 255);
  EXPECT_STREQ(c.texts[1].text, "eigen");

  // Moving a chained text moves the head of its chain.
  c.SetTextString(1, "");
  c.SetTextString(0, long600.c_str());
  c.MoveText(2, 0.1, 0.2);
  // The shift is added to the head's default position: 0.05 + 0.1 and 0.05 + 0.2.
  EXPECT_DOUBLE_EQ(c.texts[0].x, 0.15);
  EXPECT_DOUBLE_EQ(c.texts[0].y, 0.25);
}

TEST(Curve, LegendEscapesFilePathsInMode2) {
  struct Case {
    const char *text;
    int mode;
    const char *stored;
  } cases[] = {
      {"C:\\Daten\\a.dat", 2, "C:\\\\Daten\\\\a.dat"},
      {":\\Daten", 2, ":\\Daten"},
      {"x:\\-y", 2, "x:\\-y"},
      {"a\\b", 1, "a\\\\b"},
      {"a\\b", 0, "a\\b"},
  };
  // Mode 1 doubles the backslash anywhere and mode 0 nowhere. Mode 2 does so for a drive path, but
  // leaves a text with no letter before the colon, or with a minus sign after the backslash, as it
  // is.
  for (const Case &k : cases) {
    Curve c;
    c.SetLegendText(k.text, k.mode);
    EXPECT_STREQ(c.legend, k.stored) << k.text;
  }
  Curve c;
  // The legend holds 255 characters; the return value is the number cut off, 300 - 255.
  EXPECT_EQ(c.SetLegendText(std::string(300, 'x').c_str(), 0), 45);
}

TEST(Curve, SharedCurveDataLivesUntilItsLastHolder) {
  auto *first = new Curve(2, Values({1, 2}), Values({3, 4}), nullptr, true);
  CurveData *shared = first->data;
  // The second curve takes over the same data object and only raises its count. Deleting the first
  // then lowers the count and must leave the arrays alone.
  auto *second = new Curve(*first, true);
  EXPECT_EQ(second->data, shared);
  EXPECT_EQ(shared->refCount, 2);
  delete first;
  ASSERT_TRUE(second->IsValid());
  EXPECT_EQ(Doubles(*second->GetDataArray(1)), (std::vector<double>{3, 4}));
  delete second; // frees the owned arrays once (the sanitizer build checks)

  // Borrowed arrays stay with their owner.
  Arry x(ArrDouble, 2u), y(ArrDouble, 2u);
  {
    // The false flag means the curve only borrows x and y, which are locals here. Freeing them in
    // its destructor would be an error.
    Curve c(2, &x, &y, nullptr, false);
    EXPECT_TRUE(c.IsValid());
  }
  EXPECT_TRUE(x.Dims());
}

TEST(Curve, KeepsAttributesOnlyForTheSameShape) {
  Curve c(3, Values({0, 1}), Values({0, 1, 2}), Grid(2, 3), true);
  // One attribute value per grid node, so the array fits only as long as the grid stays 2 by 3.
  c.SetChannelArray(5, Grid(2, 3), true);
  // Another grid: kept.
  c.SetData(Values({0, 1}), Values({0, 1, 2}), Grid(2, 3), true, true);
  EXPECT_EQ(c.channels[5].mode, ChannelArray);
  // A point list replaces the grid: cleared.
  c.SetData(Values({0, 1}), Values({0, 1}), Values({5, 6}), true, true);
  EXPECT_EQ(c.channels[5].mode, ChannelOff);
  EXPECT_EQ(c.channels[5].array, nullptr);
  EXPECT_EQ(c.kind, 3);
}

TEST(Curve, SectionsOfAGrid) {
  // 3 X nodes, 4 Y nodes at 0, 10, 20, 30; z(x, y) = 10 x + y.
  const uint32_t counts[2] = {3, 4};
  // The curve takes ownership of z below, so the test must not delete it.
  auto *z = new Arry(ArrDouble, 2, counts);
  auto *p = reinterpret_cast<double *>(z->FirstElementPtr());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      p[i * 4 + j] = 10 * i + j;
  Curve c(2, Values({0, 1, 2}), Values({0, 10, 20, 30}), z, true);
  Arry out;
  c.SetSection(-2, 0.25);
  // The position lies between the first two sections, at 0.25 * 0 + 0.75 * 10 = 7.5. The z values
  // blend with the same weights, which adds 0.75 to 10 * i.
  EXPECT_DOUBLE_EQ(c.SectionPosition(), 7.5);
  ASSERT_TRUE(c.GetCoordinates2D(out, 1));
  const std::vector<double> blended = Doubles(out);
  ASSERT_EQ(blended.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(blended[i], 10 * i + 0.75, 1e-12);

  // Section 7 does not exist, and the last one, 3 at y = 30, is used instead.
  c.SetSection(7, 0);
  ASSERT_TRUE(c.GetCoordinates2D(out, 1));
  EXPECT_EQ(Doubles(out), (std::vector<double>{3, 13, 23}));
  EXPECT_DOUBLE_EQ(c.SectionPosition(), 30);

  // All sections, last first.
  c.SetSection(-3, 0);
  c.StartSections(2);
  // StartSections already selects the first section to draw, so it is recorded before NextSection
  // is called. NextSection returns false once no section is left.
  std::vector<int32_t> order{c.currentSection};
  while (c.NextSection())
    order.push_back(c.currentSection);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1, 0}));
  c.StartSections(3);
  EXPECT_EQ(c.currentSection, 0);
}

TEST(Curve, TemplateVariationSteps) {
  struct Case {
    int16_t code;
    int16_t next;
    bool carried;
  } patterns[] = {{1111, 1165, false}, {1192, 6529, false}, {92, 29, true}, {1100, 1100, false}};
  // A true result means that the step wrapped round to the start of its series, as from 92 to 29.
  // Code 1100 has no successor and stays.
  for (const Case &k : patterns) {
    Curve c;
    c.pattern = k.code;
    EXPECT_EQ(c.NextPattern(), k.carried) << k.code;
    EXPECT_EQ(c.pattern, k.next) << k.code;
  }
  Curve c;
  c.pattern = 11;
  c.lineWidth = 250;
  EXPECT_TRUE(c.NextLineWidth());
  EXPECT_EQ(c.lineWidth, 100);
  c.lineWidth = 200;
  EXPECT_FALSE(c.NextLineWidth());
  EXPECT_EQ(c.lineWidth, 250);
  c.symbol = 24;
  // The flag decides where the series ends: without it 24 wraps to 4, with it the series goes on
  // to 33.
  EXPECT_TRUE(c.NextSymbol(false));
  EXPECT_EQ(c.symbol, 4);
  c.symbol = 24;
  EXPECT_FALSE(c.NextSymbol(true));
  EXPECT_EQ(c.symbol, 33);
  c.color = 16;
  EXPECT_TRUE(c.NextColor(1));
  EXPECT_EQ(c.color, 1);
}

TEST(Curve, DataRangeOfLogarithmicNonPositiveValuesIsMinus308) {
  Curve c(2, Values({0, 1, 2}), Values({-1, 0, -5}), nullptr, true);
  double range[2];
  // On the logarithmic scale values of zero or below have no logarithm, so all three points count
  // as -308 and both limits agree.
  ASSERT_TRUE(c.DataRange(1, 2, range, false, 2));
  EXPECT_EQ(range[0], -308);
  EXPECT_EQ(range[1], -308);
  ASSERT_TRUE(c.DataRange(1, 2, range, false, 0));
  // The maximum comes first and the minimum second.
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[1], -5);
  Curve all(2, Values({0, 1}), Values({NAN, NAN}), nullptr, true);
  // With nothing but NaN there is no range. The call returns false, and the array is not to be
  // used then.
  EXPECT_FALSE(all.DataRange(1, 2, range, false, 0));
}

TEST(Curve, BlockRoundTripsByteForByte) {
  Curve c(3);
  c.SetText(1, 0.2, 0.3, "Text zwei");
  c.SetLegendText("Legende", 0);
  c.polyCoeff[10] = 1.5;
  c.reserved1714[2] = 7;
  unsigned char a[Curve::kBlockSize], b[Curve::kBlockSize];
  c.WriteBlock(a);
  // d starts with defaults, so whatever it writes beyond them must have come from the block. The
  // reserved bytes set above have to survive as well.
  Curve d;
  d.ReadBlock(a);
  d.WriteBlock(b);
  EXPECT_EQ(std::vector<unsigned char>(a, a + sizeof a),
            std::vector<unsigned char>(b, b + sizeof b));
}
