/*
 * Checks how a numbered pattern or a table of texts turns an index into a title. Each test sets a
 * source on a CaptionTemplate and reads titles through Text. The two sources exclude each other:
 * setting one drops the other, and a refused pattern leaves neither in place. Text hands out a
 * bare pointer, for patterns into an area the next call reuses and for tables to the caller's own
 * string, so the life of a title depends on its source.
 */
#include "ui/controls/caption_template.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(CaptionTemplate, PatternsNumberTitlesByTheirOffset) {
  struct Case {
    const char *pattern;
    int32_t index;
    const char *title;
  };
  // The number between '%' and 'd' is an offset added to the index, not a field width: "%1d" with
  // index 11 gives 12 and "%-1d" with index 0 gives -1. Leading zeros pad nothing, so "%0007d"
  // with index 1 gives "8".
  const Case cases[] = {
      {" Gw. %1d ", 0, " Gw. 1 "},
      {" Gw. %1d ", 11, " Gw. 12 "},
      {"a%0d", 10, "a10"},
      {"%d", 0, "0"},
      {"%d", 7, "7"},
      {"%1d", 0, "1"},
      {" %1d ", 4, " 5 "},
      {"X%-1d", 0, "X-1"},
      {"%-1d", 2, "1"},
      {"%-d", 3, "3"},
      {"Wort %2d", 0, "Wort 2"},
      {"%0007d", 1, "8"},
      {"Zeile %d/Gw.", 3, "Zeile 3/Gw."},
      {"Größe %1d", 1, "Größe 2"},
      {"\\%x%1d", 0, "\\%x1"}, // a protected '%' is no field and stays as it is
      {"%1d\\", 0, "1\\"},     // a backslash at the end stands alone
      {"\\\\%1d", 0, "\\\\1"},
  };
  for (const Case &c : cases) {
    CaptionTemplate t;
    t.SetPattern(c.pattern);
    EXPECT_TRUE(t.HasPattern()) << c.pattern;
    EXPECT_FALSE(t.HasTableOnly()) << c.pattern;
    EXPECT_STREQ(t.Text(c.index), c.title) << c.pattern << " index " << c.index;
  }
}

TEST(CaptionTemplate, RefusedPatternsGiveEmptyTitles) {
  // This one holds a valid field, so length is the sole reason to refuse it. The next string has 3
  // + (limit - 3) bytes, exactly the limit.
  const std::string overlong =
      "Spalte %1d " + std::string(CaptionTemplate::kMaxCaptionPattern, 'x');
  const std::string longest = "%1d" + std::string(CaptionTemplate::kMaxCaptionPattern - 3, 'x');
  struct Case {
    std::string what;
    std::string pattern;
  };
  const Case cases[] = {
      {"no field", "X"},
      {"empty", ""},
      {"two fields", "%1d-%2d"},
      {"string conversion", "%s"},
      {"count conversion", "%n"},
      {"width and string", "%5s"},
      {"digits then other letter", "%1x"},
      {"plus sign", "%+1d"},
      {"percent at the end", "a%"},
      {"doubled percent", "%%d"},
      {"field and stray percent", "%d %"},
      {"protected percent only", "\\%d"},
      {"offset beyond 32 bits", "%2147483648d"},
      {"offset far beyond", "%99999999999999999999999d"},
      {"negative beyond 32 bits", "%-2147483649d"},
      {"overlong", overlong},
      {"invalid UTF-8", "Gr\xF6\xDF"
                        "e %1d"},
      {"overlong UTF-8 form", "\xC0\xA5"
                              "1d"},
      {"cut UTF-8", "%1d \xC3"},
  };
  for (const Case &c : cases) {
    CaptionTemplate t;
    // A good pattern goes in first, so a refusal has to clear the earlier state and not leave the
    // old titles in use.
    t.SetPattern("vorher %1d");
    t.SetPattern(c.pattern.c_str());
    EXPECT_FALSE(t.HasPattern()) << c.what;
    EXPECT_FALSE(t.HasTableOnly()) << c.what;
    for (int32_t index : {0, 1, 100, INT_MIN, INT_MAX})
      EXPECT_STREQ(t.Text(index), "") << c.what;
  }
  CaptionTemplate t;
  t.SetPattern(longest.c_str());
  EXPECT_TRUE(t.HasPattern()) << "the longest pattern taken";
  EXPECT_EQ(std::string(t.Text(9)), "10" + longest.substr(3));
  t.SetPattern(nullptr);
  EXPECT_FALSE(t.HasPattern());
  EXPECT_STREQ(t.Text(0), "");
}

TEST(CaptionTemplate, ExtremeIndexAndOffsetAreWrittenInFull) {
  struct Case {
    const char *pattern;
    int32_t index;
    const char *title;
  };
  // The sums leave the 32-bit range: INT_MAX + 2147483647 is 4294967294, so index and offset have
  // to be added in a wider type.
  const Case cases[] = {
      {"%d", INT_MIN, "-2147483648"},          {"%d", INT_MAX, "2147483647"},
      {"%1d", INT_MAX, "2147483648"},          {"%-1d", INT_MIN, "-2147483649"},
      {"%2147483647d", INT_MAX, "4294967294"}, {"%-2147483648d", INT_MIN, "-4294967296"},
      {"%-2147483648d", INT_MAX, "-1"},        {"(%-2147483648d)", INT_MIN, "(-4294967296)"},
  };
  for (const Case &c : cases) {
    CaptionTemplate t;
    t.SetPattern(c.pattern);
    ASSERT_TRUE(t.HasPattern()) << c.pattern;
    EXPECT_STREQ(t.Text(c.index), c.title) << c.pattern << " index " << c.index;
  }
}

TEST(CaptionTemplate, TextsShareOneAreaThatTheNextCallOverwrites) {
  CaptionTemplate t;
  t.SetPattern("a%0d");
  const char *first = t.Text(10);
  EXPECT_STREQ(first, "a10");
  const char *second = t.Text(2);
  // The address is the same, so a caller who needs two titles at once has to copy the first.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "a2");
}

TEST(CaptionTemplate, TableTextsAreTheEntriesThemselves) {
  static const char *const table[] = {"Länge", "Breite", nullptr};
  CaptionTemplate t;
  t.SetPattern("X%1d");
  t.SetTable(table);
  EXPECT_FALSE(t.HasPattern());
  EXPECT_TRUE(t.HasTableOnly());
  // Addresses are compared here, not texts: the table must outlive its use by the template.
  EXPECT_EQ(t.Text(0), table[0]);
  EXPECT_EQ(t.Text(1), table[1]);
  EXPECT_STREQ(t.Text(2), ""); // an empty slot gives the empty text, never null
  EXPECT_STREQ(t.Text(-1), "");

  t.Clear();
  EXPECT_FALSE(t.HasTableOnly());
  EXPECT_STREQ(t.Text(0), "");
  EXPECT_STREQ(table[0], "Länge"); // the caller's table is untouched
  t.Clear();
  EXPECT_STREQ(t.Text(0), "");

  // The reverse order of the sources: now the pattern displaces the table.
  t.SetTable(table);
  t.SetPattern("%1d");
  EXPECT_TRUE(t.HasPattern());
  EXPECT_FALSE(t.HasTableOnly());
  EXPECT_STREQ(t.Text(0), "1");
  t.SetPattern("kein Feld");
  EXPECT_FALSE(t.HasTableOnly()); // a new pattern drops the table even when it is refused
}

} // namespace
