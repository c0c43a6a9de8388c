/*
 * Feeds TextScanner short texts and checks its state after each step. ReadLine or NextDataLine
 * first fetches a line from a C string or an AsciiFile; the scan calls then move a position along
 * it, so their order matters. ScanNumber also records the decimal character and the line where
 * data were found.
 */
#include "base/text/text_scanner.h"

#include "base/datafile/ascii_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> LinesOf(TextScanner &s) {
  std::vector<std::string> lines;
  while (s.ReadLine())
    lines.emplace_back(s.Line());
  return lines;
}
} // namespace

TEST(TextScanner, MemoryLineEnds) {
  // Here \r\r\n, \n\r and a lone \r each end one line, while \n\n counts as two ends and gives the
  // blank line. The last line needs no end; six lines make the last index 5.
  TextScanner s("a\r\r\nb\n\rc\rd\n\ne");
  EXPECT_EQ(LinesOf(s), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(s.lineIndex, 5);
  s.Rewind();
  EXPECT_EQ(s.lineIndex, -1);
  EXPECT_TRUE(s.ReadLine());
  EXPECT_STREQ(s.Line(), "a");
}

TEST(TextScanner, OverlongMemoryLinesAreCut) {
  const std::string text = std::string(25000, 'x') + "\nend";
  TextScanner s(text.c_str());
  std::vector<size_t> lengths;
  while (s.ReadLine())
    lengths.push_back(std::string(s.Line()).size());
  ASSERT_EQ(lengths.size(), 4u);
  // The rest of a cut line comes back as further lines: 10199 leaves 14801 characters for the next
  // two, and nothing is dropped.
  EXPECT_EQ(lengths[0], 10199u);
  EXPECT_EQ(lengths[0] + lengths[1] + lengths[2], 25000u);
  EXPECT_EQ(lengths[3], 3u);
}

TEST(TextScanner, FileSource) {
  const std::string text = "# header\r\n\r\n  \t\r\n 1.5 2.5\r\n";
  AsciiFile f;
  f.OpenMemory(text.data(), text.size());
  TextScanner s(&f);
  ASSERT_TRUE(s.NextDataLine());
  EXPECT_EQ(s.lineIndex, 0);
  ASSERT_TRUE(s.NextDataLine());
  EXPECT_EQ(s.lineIndex, 3);
  EXPECT_EQ(s.pos, 1);
  double v;
  EXPECT_TRUE(s.ScanNumber(v, 0));
  EXPECT_EQ(v, 1.5);
  EXPECT_EQ(s.dataLine, 3);
  EXPECT_EQ(s.decimal, '.');
  EXPECT_FALSE(s.NextDataLine());
  s.Rewind();
  EXPECT_TRUE(s.ReadLine());
  EXPECT_STREQ(s.Line(), "# header");
}

// Text after the first number counts too: "7 8.5" gives '.' although 7 is the number read. A hint
// of ',' stops the comma from being decimal, so "3,5" still starts with a number but ",5 1" does
// not.
TEST(TextScanner, DecimalCharacterOfALine) {
  struct Case {
    const char *line;
    char hint;
    bool number;
    char decimal; // 0: undecided
  } cases[] = {
      {"3.5, 4.5", 0, true, '.'}, {"3,5 4,5", 0, true, ','}, {"3,5;4,5", 0, true, ','},
      {"3, 4", 0, true, 0},       {"3, 4;", 0, true, ','},   {",5 1", 0, true, ','},
      {"-,5", 0, true, ','},      {",5 1", ',', false, 0},   {"3,5", ',', true, '.'},
      {"1/cm 5", 0, false, 0},    {"1/CM", 0, false, 0},     {"12abc", 0, false, 0},
      {"12_a", 0, false, 0},      {"7 8 9", 0, true, 0},     {"7 8.5", 0, true, '.'},
      {"1,5e3;2", 0, true, ','},  {"1,2,3", 0, true, '.'},   {"1,2.5", 0, true, '.'},
      {"1,5e3 2", 0, true, ','},  {"1 ,2", 0, true, ','},    {"-INF 2,5", 0, true, ','},
      {"x 1", 0, false, 0},       {"", 0, false, 0},         {"3.5.7 1,2", 0, true, '.'},
  };
  for (const Case &c : cases) {
    TextScanner s(c.line);
    s.ReadLine();
    double v = 0;
    EXPECT_EQ(s.ScanNumber(v, c.hint), c.number) << c.line;
    EXPECT_EQ(s.decimal, c.decimal) << c.line;
    EXPECT_EQ(s.dataLine, c.number ? 0 : -1) << c.line;
  }
}

TEST(TextScanner, ScanningSteps) {
  TextScanner s("  Name, value;; 12\t;x,;");
  s.ReadLine();
  EXPECT_EQ(s.TrimSeparators(0), ';');
  EXPECT_STREQ(s.Line(), "  Name, value;; 12\t;x");
  EXPECT_EQ(s.TrimSeparators('.'), '.');
  const ScanKeyword table[] = {{"nam", 1}, {"name", 2}, {"value", 3}, {nullptr, 0}};
  EXPECT_EQ(s.SkipBlanks(), 'N');
  EXPECT_EQ(s.MatchKeyword(table), 2); // "nam" ends inside the word
  EXPECT_EQ(s.MatchKeyword(table), -1);
  EXPECT_EQ(s.SkipSeparators(), 'v');
  EXPECT_EQ(s.MatchKeyword(table), 3);
  EXPECT_EQ(s.SkipSeparators(), '1');
  double v;
  EXPECT_TRUE(s.ScanNumber(v, 0));
  EXPECT_EQ(v, 12);
  EXPECT_EQ(s.SkipSeparators(), 'x');
  // SkipSeparators only looked at 'x'; NextChar consumes it and then keeps returning 0 at the end.
  EXPECT_EQ(s.NextChar(), 'x');
  EXPECT_EQ(s.NextChar(), 0);
  EXPECT_EQ(s.NextChar(), 0);
}
