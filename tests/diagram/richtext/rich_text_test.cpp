/*
 * Checks how text with backslash codes is cut into runs, placed, coloured and measured. Fixture
 * tests draw through a diagram into a metafile, and the recorded operations are then replayed to
 * learn which run came out where and in which font. A test that draws several times moves a mark
 * forward, so that the replay covers the last drawing only. The tests without the fixture call the
 * readers for code numbers, arrow arguments, brackets and label positions directly, mostly from
 * tables of input and expected result.
 */
#include "diagram/richtext/rich_text.h"

#include "diagram/diagram.h"
#include "diagram/label_code.h"
#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"
#include "script/script_run.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace platform;

// A text run as it reached the device: where, in which font.
struct Piece {
  std::string text;
  // Device pixels of the last move before the run, with y growing downwards.
  int x = 0, y = 0;
  // The height is stored without its sign; the escapement is in tenths of a degree, so 90 degrees
  // reads 900.
  int height = 0, escapement = 0, charset = 0, weight = 0;
};

// Holds a window, a 600 by 400 metafile device and a 2-D diagram, made anew for each test by the
// framework. The diagram only borrows the window: SetUp attaches it and TearDown takes it away
// again.
class RichText : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(drawtest::BeginPass(w, dc, 600, 400));
    d.window = &w;
    d.aspect = w.Aspect();
    d.SetFontSize(1, 12);
  }
  void TearDown() override {
    // The diagram lets go of the window before the pass on it is closed.
    d.window = nullptr;
    drawtest::EndPass(w);
  }

  // A style with default values apart from its anchor, which is given as fractions of the page and
  // not of the diagram.
  static TextStyle At(double x, double y) {
    TextStyle s;
    s.SetAbsolute(x, y);
    return s;
  }

  // A text record is read for its string only, so position and font are followed through the move
  // and font records before it. The replay starts at the mark with zeros and weight 400: a font
  // chosen before the mark and not selected again afterwards would show up with height 0.
  std::vector<Piece> Pieces() {
    std::vector<Piece> out;
    int x = 0, y = 0, height = 0, escapement = 0, charset = 0, weight = 400;
    const Metafile m = dc.GetMetafile();
    const auto &records = m.Records();
    for (size_t i = mark_; i < records.size(); ++i) {
      const MetaRecord &r = records[i];
      if (r.op == MetaOp::MoveTo) {
        x = r.v[0], y = r.v[1];
      } else if (r.op == MetaOp::SelectFont) {
        height = r.v[0], weight = r.v[1], escapement = r.v[5], charset = r.v[6];
      } else if (r.op == MetaOp::TextOut) {
        out.push_back({r.text, x, y, std::abs(height), escapement, charset, weight});
      }
    }
    return out;
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const Piece &p : Pieces())
      out.push_back(p.text);
    return out;
  }

  // Later checks see only what is drawn from now on.
  void Restart() { mark_ = dc.GetMetafile().Records().size(); }

  // Converts a horizontal page position to pixels for comparison with Piece::x. The 0.5 merely
  // fills the vertical coordinate, whose result is dropped.
  int DeviceX(double px) {
    Point p;
    EXPECT_TRUE(w.PageToDevice(px, 0.5, p));
    return p.x;
  }

  DiagWindow w{nullptr, "Test"};
  MetafileDC dc{{600, 400}};
  Diagram d{Diag2D};
  // Index of the first record the replay looks at. Only Pieces and Texts respect it; checks that
  // search the metafile themselves see everything since the start of the test.
  size_t mark_ = 0;
};

using TextList = std::vector<std::string>;

TEST_F(RichText, SuperscriptIsRaisedSmallerAndInsideTheBox) {
  PageRect plain, raised;
  ASSERT_TRUE(d.DrawRichText("m", At(0.2, 0.5), false, &plain));
  ASSERT_TRUE(d.DrawRichText("m\\^2\\v", At(0.2, 0.5), false, &raised));
  const auto p = Pieces();
  // Piece 0 is the plain m; pieces 1 and 2 are the m and the raised 2 of the second text, since
  // nothing was restarted between the two.
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].text, "2");
  EXPECT_LT(p[2].y, p[1].y);           // raised (device y grows downwards)
  EXPECT_LT(p[2].height, p[1].height); // smaller
  EXPECT_GT(p[2].x, p[1].x);
  EXPECT_GT(raised.y1, plain.y1);
  EXPECT_GT(raised.x1, plain.x1);
  // The lower edge stays exactly where it was: a raised part may extend the box upwards and to the
  // right only.
  EXPECT_DOUBLE_EQ(raised.y0, plain.y0);
  // Afterwards the drawing layer is back at size 1, angle 0, plain and the normal set.
  EXPECT_EQ(w.TextAngle(), 0);
  EXPECT_EQ(w.FontStyle(), 0u);
}

TEST_F(RichText, GreekAndSymbolCodesGiveTheirCharacters) {
  // The Greek code takes one letter, so "\\gabc" becomes an alpha in the Greek set and "bc " back
  // in the normal one. Zeta and Omega stay separate runs although they share a character set,
  // while symbols join the run around them.
  ASSERT_TRUE(d.DrawRichText("\\gabc \\gz\\gW \\m+1\\mx\\m%\\mq", At(0.1, 0.5), false, nullptr));
  const auto p = Pieces();
  ASSERT_EQ(p.size(), 5u);
  // Windows-1253 codes in the Greek set: alpha 0xE1, zeta 0xE6, Omega 0xD9.
  EXPECT_EQ(p[0].text, "\xC3\xA1");
  EXPECT_EQ(p[0].charset, GREEK_CHARSET);
  EXPECT_EQ(p[1].text, "bc ");
  EXPECT_EQ(p[1].charset, 0);
  EXPECT_EQ(p[2].text, "\xC3\xA6");
  EXPECT_EQ(p[3].text, "\xC3\x99");
  EXPECT_EQ(p[3].charset, GREEK_CHARSET);
  // Symbols in the current font; an unknown one stays as it is.
  EXPECT_EQ(p[4].text, " \xC2\xB1"
                       "1\xC3\x97\xE2\x80\xB0q");
  EXPECT_EQ(p[4].charset, 0);
}

TEST_F(RichText, CodesCommentsAndTheOldBackspaceForms) {
  // The piece lists also fix where runs are cut: bold and size codes start a new run, whereas
  // comments and unknown codes disappear and the text on both sides joins into one.
  const struct {
    const char *text;
    TextList pieces;
  } cases[] = {
      {"a\\{ein Kommentar\\}b", {"ab"}},
      {"a\\\\b\\q\\}c\\ d", {"a\\bcd"}}, // "\}" alone and unknown codes vanish
      {"a\\bb\\bc", {"a", "b", "c"}},
      {"x\b3y\b1z", {"x", "y", "z"}},
      {"(\\c(1+a", {"((1+a"}}, // an unclosed expression stays as text
      {"tail\\", {"tail"}},
  };
  for (const auto &c : cases) {
    Restart();
    d.DrawRichText(c.text, At(0.1, 0.5), false, nullptr);
    EXPECT_EQ(Texts(), c.pieces) << c.text;
  }
  EXPECT_TRUE(IsCommentOnly(nullptr));
  EXPECT_TRUE(IsCommentOnly(""));
  // An unclosed comment reaches to the end of the text, so nothing visible remains here.
  EXPECT_TRUE(IsCommentOnly("\\{nur\\}\\{Kommentar"));
  EXPECT_FALSE(IsCommentOnly("\\{x\\}a"));
  // A text with nothing but a comment counts as not drawn.
  EXPECT_FALSE(d.DrawRichText("\\{x\\}", At(0.1, 0.5), false, nullptr));
}

TEST_F(RichText, BoldTogglesAndBackspaceSizes) {
  d.DrawRichText("a\\bb\\bc", At(0.1, 0.5), false, nullptr);
  auto p = Pieces();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].weight, 700);
  EXPECT_EQ(p[2].weight, 400);
  Restart();
  // In this older form a real backspace character comes before a digit. Size 3 enlarges y, and
  // size 1 must bring z back to exactly the height of x.
  d.DrawRichText("x\b3y\b1z", At(0.1, 0.5), false, nullptr);
  p = Pieces();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_GT(p[1].height, p[0].height);
  EXPECT_EQ(p[2].height, p[0].height);
}

TEST_F(RichText, RunsHoldAtMost127CharactersAndNeverSplitOne) {
  // The mix of two-byte and one-byte characters makes a limit counted in bytes differ from one
  // counted in characters. With 300 characters, at least three runs are needed.
  std::string text;
  for (int i = 0; i < 150; ++i)
    text += "\xC3\xA4x"; // 300 characters, 450 bytes
  d.DrawRichText(text.c_str(), At(0.05, 0.5), false, nullptr);
  std::string joined;
  for (const Piece &p : Pieces()) {
    int chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; leaving them out counts characters instead
    // of bytes.
    for (char c : p.text)
      chars += (c & 0xC0) != 0x80;
    EXPECT_LE(chars, 127);
    // A run that began with a continuation byte would mean a character was cut in two.
    EXPECT_NE(static_cast<unsigned char>(p.text[0]) & 0xC0, 0x80u);
    joined += p.text;
  }
  // Joined again, the runs must give the input, so no character is lost or doubled at a cut.
  EXPECT_EQ(joined, text);
}

TEST_F(RichText, ShiftsReturnExactlyToTheBaseline) {
  // The pieces are the letters a to g. Both b and c are raised, each above the one before, and f
  // is lowered; e and g follow the code that ends the shift.
  d.DrawRichText("a\\^b\\^c\\s\\s\\,d\\.e\\_f\\.g", At(0.1, 0.5), false, nullptr);
  const auto p = Pieces();
  ASSERT_EQ(p.size(), 7u);
  EXPECT_LT(p[2].y, p[1].y);
  EXPECT_LT(p[1].y, p[0].y);
  // Compared exactly and not within a pixel, so that rounding left over from nested shifts would
  // be noticed.
  EXPECT_EQ(p[4].y, p[0].y);
  EXPECT_EQ(p[4].height, p[0].height);
  EXPECT_GT(p[5].y, p[0].y);
  EXPECT_EQ(p[6].y, p[0].y);
}

TEST_F(RichText, LineBreaksAndLineSpacingZero) {
  TextStyle s = At(0.3, 0.5);
  s.lineSpacing = 0;
  // Spacing 0 ends the text at its first line break; the call still succeeds because the first
  // line is drawn.
  EXPECT_TRUE(d.DrawRichText("eins\\nzwei", s, false, nullptr));
  EXPECT_EQ(Texts(), (TextList{"eins"}));
  Restart();
  s.lineSpacing = 1;
  // Both orders of carriage return and line feed count as a single break, which gives three lines
  // and not five.
  d.DrawRichText("eins\r\nzwei\n\rdrei\\ l", s, false, nullptr);
  const auto p = Pieces();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].x, p[0].x);
  EXPECT_GT(p[1].y, p[0].y);
  EXPECT_EQ(p[2].y - p[1].y, p[1].y - p[0].y);
  // Counts the distance from the first line to the last in line heights, so three lines give 2 and
  // a single line gives 0.
  EXPECT_DOUBLE_EQ(d.TextBlockHeight("eins\r\nzwei\n\rdrei"), 2);
  // The first break adds 1; the spacing code then makes the next one add 2, together 3.
  EXPECT_DOUBLE_EQ(d.TextBlockHeight("a\\nb\\l(2)\\nc"), 3);
  // A break inside a comment adds nothing.
  EXPECT_DOUBLE_EQ(d.TextBlockHeight("\\{x\\ny\\}a"), 0);
}

TEST_F(RichText, AlignmentMovesTheStartAndTheFirstBaseline) {
  // With false only the first line is measured, with true the widest of all lines.
  const double width = d.TextLineWidth("Achse\\nlange zweite Zeile", false, 1);
  EXPECT_NEAR(width, d.TextWidth("Achse"), 1e-12);
  EXPECT_GT(d.TextLineWidth("Achse\\nlange zweite Zeile", true, 1), width);
  int y[3] = {};
  for (int align : {0, 1, 2}) {
    Restart();
    TextStyle s = At(0.5, 0.5);
    s.align = align;
    d.DrawRichText("Achse", s, false, nullptr);
    const auto p = Pieces();
    ASSERT_EQ(p.size(), 1u);
    // The start moves left by half the width per step: not at all for 0, half the width for 1, the
    // full width for 2.
    EXPECT_NEAR(p[0].x, DeviceX(0.5 - width * align / 2), 1) << align;
    y[align] = p[0].y;
  }
  EXPECT_EQ(y[1], y[0]);
  // Vertical: 0x30 hangs the text below the anchor, 0x40 puts the last line on it.
  int hang = 0, top = 0;
  // The anchor is the one used above, so y[0] serves as the row of a text without vertical
  // alignment.
  for (int v : {0x30, 0x40}) {
    Restart();
    TextStyle s = At(0.5, 0.5);
    s.align = v;
    d.DrawRichText("a\\nb", s, false, nullptr);
    const auto p = Pieces();
    ASSERT_EQ(p.size(), 2u);
    (v == 0x30 ? hang : top) = p[0].y;
    if (v == 0x40) {
      // The second line takes the row a single line would have had, and the first therefore lies
      // above it.
      EXPECT_NEAR(p[1].y, y[0], 1);
    }
  }
  EXPECT_GT(hang, y[0]);
  EXPECT_LT(top, y[0]);
  // The centring code inside the text applies to its line.
  Restart();
  // The style itself asks for alignment 0, so the shift to the left can come only from the code.
  d.DrawRichText("\\a1Achse", At(0.5, 0.5), false, nullptr);
  EXPECT_NEAR(Pieces().at(0).x, DeviceX(0.5 - width / 2), 1);
  // A code number beyond the integers is clamped to the largest one first.
  for (const char *huge : {"\\a99999999999999999999Achse", "\\a(1e300)Achse"}) {
    Restart();
    // The reference is drawn anew from the largest 32-bit integer instead of being written down as
    // a position: the test asks only that both huge numbers end up like it.
    d.DrawRichText("\\a2147483647Achse", At(0.5, 0.5), false, nullptr);
    const int clamped = Pieces().at(0).x;
    Restart();
    d.DrawRichText(huge, At(0.5, 0.5), false, nullptr);
    EXPECT_EQ(Pieces().at(0).x, clamped) << huge;
  }
}

TEST_F(RichText, DirectionCodeTurnsTheRestAndContinues) {
  // A direction code without a number returns to angle 0. The text goes on where the turned run
  // ended, so ef starts directly above the start of cd.
  d.DrawRichText("ab\\/90cd\\/ef", At(0.2, 0.5), false, nullptr);
  const auto p = Pieces();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].escapement, 0);
  EXPECT_EQ(p[1].escapement, 900);
  EXPECT_EQ(p[2].escapement, 0);
  EXPECT_NEAR(p[1].x, DeviceX(0.2 + d.TextWidth("ab")), 1);
  EXPECT_EQ(p[1].y, p[0].y);
  EXPECT_EQ(p[2].x, p[1].x);
  EXPECT_LT(p[2].y, p[1].y - 3); // up by the width of "cd"
}

TEST_F(RichText, ArrowCodeDrawsALineWithAHeadAndTheTextContinues) {
  ASSERT_TRUE(d.DrawRichText("a\\>(,1)b", At(0.2, 0.5), false, nullptr));
  w.Flush();
  const Metafile m = dc.GetMetafile();
  const auto p = Pieces();
  ASSERT_EQ(p.size(), 2u);
  // The arrow length is given in line heights and converted with the vertical scale, although this
  // arrow runs horizontally.
  const int lineLength = static_cast<int>(std::lround(d.lineHeight * w.ScaleY()));
  // The start of the first piece cancels out: b is expected at the end of a plus the arrow's
  // length.
  EXPECT_NEAR(p[1].x - p[0].x, DeviceX(0.2 + d.TextWidth("a")) - p[0].x + lineLength, 1);
  EXPECT_EQ(p[1].y, p[0].y);
  EXPECT_EQ(drawtest::Count(m, MetaOp::Polygon), 1); // one head, at the end
  const auto heads = drawtest::Of(m, MetaOp::Polygon);
  EXPECT_NEAR(heads[0].v[0], p[1].x, 1); // its tip
  EXPECT_GE(drawtest::Count(m, MetaOp::LineTo) + drawtest::Count(m, MetaOp::Polyline), 1);

  // Flag 8: the text continues where the command stood; 4 | 1: a head at the start only.
  Restart();
  // 13 is 8 + 4 + 1. As the text does not move on, b starts right after a and the head's tip lies
  // at the same place.
  d.DrawRichText("a\\>(13,2,0)b", At(0.2, 0.5), false, nullptr);
  const auto q = Pieces();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[1].x, DeviceX(0.2 + d.TextWidth("a")), 1);
  // Searches the whole metafile regardless of the mark, so the new head has index 1.
  const auto startHead = drawtest::Of(dc.GetMetafile(), MetaOp::Polygon);
  ASSERT_EQ(startHead.size(), 2u); // the first text's head and this one
  EXPECT_NEAR(startHead[1].v[0], q[1].x, 1);
}

TEST_F(RichText, ColourMinusFiveDrawsNothing) {
  TextStyle s = At(0.2, 0.5);
  s.color = -5;
  // Filled with values beforehand, so that an empty box afterwards proves it was overwritten and
  // not just left alone.
  PageRect box{1, 2, 3, 4};
  EXPECT_FALSE(d.DrawRichText("sichtbar?", s, true, &box));
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(box.Width(), 0);
  EXPECT_EQ(box.Height(), 0);
}

TEST_F(RichText, CollectMergesTheBoxIntoTheExtent) {
  // The text starts left of this extent and lies above it. Left and upper edge must grow to the
  // text's box, while the right edge stays at 0.6.
  d.extent = {0.4, 0.4, 0.6, 0.6};
  PageRect box;
  ASSERT_TRUE(d.DrawRichText("Titel", At(0.1, 0.8), true, &box));
  EXPECT_DOUBLE_EQ(d.extent.x0, 0.1);
  EXPECT_DOUBLE_EQ(d.extent.y1, box.y1);
  EXPECT_DOUBLE_EQ(d.extent.x1, 0.6);
}

TEST_F(RichText, ColourCodesAndRelativeAnchors) {
  d.x = 0.2, d.y = 0.1, d.width = 0.5, d.height = 0.5;
  TextStyle s;
  // Relative to the diagram, the anchor is 0.2 + 0.5 * 0.5 = 0.45 of the page width.
  s.SetRelative(0.5, 0.5);
  d.DrawRichText("a\\c2b\\C255c", s, false, nullptr);
  const auto p = Pieces();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[0].x, DeviceX(0.45), 1);
  std::vector<int> colours;
  const Metafile m = dc.GetMetafile();
  for (const MetaRecord &r : m.Records())
    if (r.op == MetaOp::SetTextColor)
      colours.push_back(r.v[0]);
  // Stops here if no colour was recorded, because back() on an empty vector is undefined.
  ASSERT_FALSE(colours.empty());
  // The capital code gives the colour value itself; the small one gives a palette index, which has
  // to be looked up before comparing.
  EXPECT_EQ(colours.back(), 255);
  EXPECT_NE(std::find(colours.begin(), colours.end(), w.PaletteColor(2)), colours.end());
}

TEST_F(RichText, RepeatedSizeCodesStayBounded) {
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "\\+";
  text += "x";
  // Read before drawing, as the measure for the limit below.
  const int normal = w.FontHeight();
  d.DrawRichText(text.c_str(), At(0.1, 0.5), false, nullptr);
  const auto p = Pieces();
  ASSERT_EQ(p.size(), 1u);
  // However many enlarging codes come in a row, the font may grow to 64 times the normal height at
  // most; the 1 allows for rounding.
  EXPECT_LE(p[0].height, normal * 64 + 1);
}

// The pointer is moved past what was read, even when the value is unusable. A closed but faulty
// expression such as "(1 +)" is skipped as a whole, 5 characters, while an unclosed one leaves the
// pointer where it was. Fractions are cut off: 12.7 gives 12.
TEST(RichTextCodes, ReadCodeNumber) {
  const struct {
    const char *text;
    bool negative;
    int32_t value;
    int consumed;
  } cases[] = {
      {"12.7x", false, 12, 4},
      {"(2*3)y", false, 6, 5},
      {"-5", true, -5, 2},
      {"-5", false, kNoCodeNumber, 0},
      {"x", false, kNoCodeNumber, 0},
      {"(3", false, kNoCodeNumber, 0},
      {"(1 +)z", false, kNoCodeNumber, 5},
      {"99999999999", false, kNoCodeNumber, 11},
      {"(1/0)", false, kNoCodeNumber, 5},
  };
  for (const auto &c : cases) {
    const char *p = c.text;
    EXPECT_EQ(ReadCodeNumber(p, c.negative, nullptr, nullptr), c.value) << c.text;
    EXPECT_EQ(p - c.text, c.consumed) << c.text;
  }
  const char *p = "2.5";
  double v = 0;
  // With a place for a double, the number arrives there with its fraction, and the return value is
  // 1 instead of the number.
  EXPECT_EQ(ReadCodeNumber(p, false, nullptr, &v), 1);
  EXPECT_DOUBLE_EQ(v, 2.5);
}

// Code numbers are expressions from files: a costly one fails at once.
TEST(RichTextCodes, CostlyCodeNumbersEndQuickly) {
  // The child process may use 200 MiB. A matrix of 500 million elements does not fit even at one
  // byte each, so the expression has to fail without ending the process, and the pointer must
  // still stand behind the closing bracket.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), [] {
    const char *p = "(ARRSUM(MATRIX(500000000,1)))x";
    const int32_t value = ReadCodeNumber(p, false, nullptr, nullptr);
    return value == kNoCodeNumber && *p == 'x';
  });
}

TEST(RichTextCodes, ArrowArgumentsFindClosingAndSkipTextCode) {
  double a[3];
  const char *p = "(,1)b";
  // An omitted first argument becomes 3 and a missing third one 0; the pointer ends behind the
  // bracket.
  ASSERT_TRUE(ReadArrowArgs(a, p, nullptr));
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[2], 0);
  EXPECT_STREQ(p, "b");
  // Arguments are full expressions, so brackets inside one do not end the list: (1+1)*2 gives 4.
  p = "(2+16, (1+1)*2, -0.5)";
  ASSERT_TRUE(ReadArrowArgs(a, p, nullptr));
  EXPECT_EQ(a[0], 18);
  EXPECT_EQ(a[1], 4);
  EXPECT_EQ(a[2], -0.5);
  // No bracket at all, an unclosed list and a faulty expression in the middle are each refused.
  for (const char *bad : {"x", "(1,2", "(1,+,2)"}) {
    p = bad;
    EXPECT_FALSE(ReadArrowArgs(a, p, nullptr)) << bad;
  }

  const char *t = "(a(b)c)d";
  // The search starts behind the opening bracket. The inner pair is passed over, and the last
  // bracket before d is found.
  EXPECT_EQ(FindClosing(t + 1, '('), t + 6);
  t = "[a(]b]";
  // Only brackets of the requested kind are counted, so the open round one does not hide the first
  // square one.
  EXPECT_EQ(FindClosing(t + 1, '['), t + 3);
  t = "a,b";
  EXPECT_EQ(FindClosing(t, ','), t + 1);
  // Starting on the opening sign itself, two are opened and just one is closed, hence no result.
  EXPECT_EQ(FindClosing("<a<b>", '<'), nullptr);

  // The pointer starts behind the backslash and ends behind the code with its number: "c(1+2)" has
  // 6 characters. An unknown letter is not skipped at all.
  const struct {
    const char *code;
    int length;
  } codes[] = {{"b", 1}, {" x", 1}, {"c(1+2)x", 6}, {"l12x", 3}, {"/", 1}, {"q", 0}, {"C3", 0}};
  for (const auto &c : codes)
    EXPECT_EQ(SkipTextCode(c.code) - c.code, c.length) << c.code;
}

TEST(RichTextCodes, StylesAndLabelPositions) {
  Diagram d(Diag2D);
  d.labelColour = 0x123456;
  d.lineSpacing = 1.5;
  TextStyle s;
  // A value other than the default, to show that InitFromDiagram resets the alignment too.
  s.align = 7;
  s.InitFromDiagram(d);
  EXPECT_EQ(s.color, 0x123456);
  EXPECT_EQ(s.lineSpacing, 1.5);
  EXPECT_EQ(s.align, 0);
  EXPECT_EQ(s.size, 1.0);
  s.SetAngleDegrees(90);
  EXPECT_DOUBLE_EQ(s.angle, std::numbers::pi / 2);
  // The horizontal and the vertical part are translated separately: 0x41 keeps its 1 and turns
  // 0x40 into 0x60. Both bits of a part set together, as in 3 or 0x60, give 0.
  const int32_t table[][2] = {{1, 1},       {2, 2},       {3, 0},   {0x20, 0x30},
                              {0x41, 0x61}, {0x82, 0x42}, {0x60, 0}};
  for (const auto &row : table)
    EXPECT_EQ(AlignmentFromLabelCode(row[0]), row[1]) << row[0];
  d.x = 0.2, d.y = 0.1, d.width = 0.5, d.height = 0.4;
  PagePoint pt{0.5, 0.5, 0};
  pt.Resolve(d);
  // The first call sets absolute to 1. Applied again to 0.45, the conversion would give 0.2 + 0.45
  // * 0.5 = 0.425.
  pt.Resolve(d); // once only
  EXPECT_DOUBLE_EQ(pt.x, 0.45);
  EXPECT_DOUBLE_EQ(pt.y, 0.3);
  EXPECT_EQ(pt.absolute, 1);
}

TEST_F(RichText, NumbersInTextsCannotChangeVariables) {
  ASSERT_EQ(RunScriptLine("VAR RTA = 1", nullptr, nullptr, nullptr, false), 0)
      << LastScriptMessage();
  // Tries to assign through a colour, a line spacing and an arrow argument, since each of these
  // evaluates an expression from the text.
  d.DrawRichText("x\\c(ASSIGN(RTA, 5))y\\l(RTA.SET(3))z\\>(ASSIGN(RTA,7),1,0)", At(0.1, 0.5), false,
                 nullptr);
  double v = 0;
  // A null result means the expression was evaluated; the variable must still hold the 1 from its
  // declaration.
  ASSERT_EQ(EvalTextExpression("RTA", nullptr, &v, 0), nullptr);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(Texts(), (TextList{"xyz"}));
}

} // namespace
