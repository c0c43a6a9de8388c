/*
 * Checks the replacement of control characters and backslashes by two-character escapes, with
 * flags choosing which ones. The result goes into a NewStr passed by the caller, and the tests
 * also pin down when its buffer is kept and that it may hold the input itself.
 */
#include "base/text/escape_text.h"

#include "base/text/new_str.h"

#include <gtest/gtest.h>

#include <string>

TEST(EscapeText, EscapesByFlags) {
  struct Case {
    const char *text;
    int flags;
    const char *result;
  } cases[] = {
      {"a\r\nb\rc\td\\e", 15, "a\\nb\\rc\\td\\\\e"},
      {"a\r\nb\rc\td\\e", 0, "a\r\nb\rc\td\\e"},
      {"a\\b\tc\n", kEscapeBackslash, "a\\\\b\tc\n"},
      {"a\tb", kEscapeTab, "a\\tb"},
      {"a\bb", kEscapeBackspace, "a\\b"},
      {"a\bb", kEscapeBackslash, "a\bb"},
      {"x\n\r\r y", kEscapeLineEnds, "x\\n y"}, // CRs after a line feed are swallowed
      {"\r\r\n", kEscapeLineEnds, "\\r\\n"},
      {"\r\n\r\n", kEscapeLineEnds, "\\n\\n"},
      {"end\r", kEscapeLineEnds, "end\\r"},
      {"\xc3\xa4\\", 15, "\xc3\xa4\\\\"},
      {nullptr, 15, ""},
  };
  // A carriage return directly before a line feed merges with it into one \n; any other is written
  // as \r. So CR CR LF gives \r\n.
  for (const Case &c : cases) {
    NewStr out;
    EXPECT_EQ(&EscapeText(c.text, out, c.flags), &out);
    EXPECT_STREQ(out.text, c.result) << (c.text ? c.text : "null") << " flags " << c.flags;
  }
}

TEST(EscapeText, BufferIsReplacedOnlyWhenTwiceTheTextMayNotFit) {
  NewStr out;
  EscapeText("abc", out, 15);
  // Each character can at most double, so 2 * 3 + 1 = 7 bytes are reserved. A buffer is kept only
  // if twice the length is below its size: 6 < 21 keeps the roomy one.
  EXPECT_EQ(out.size, 7u);

  NewStr roomy(20u);
  char *buffer = roomy.text;
  EscapeText("abc", roomy, 15);
  EXPECT_EQ(roomy.text, buffer);
  EXPECT_EQ(roomy.size, 21u);

  NewStr tight(5u); // 2 * 3 >= 6
  EscapeText("abc", tight, 15);
  EXPECT_EQ(tight.size, 7u);
  EXPECT_STREQ(tight.text, "abc");

  const std::string slashes(50, '\\');
  EscapeText(slashes.c_str(), out, 15);
  EXPECT_EQ(std::string(out.text), std::string(100, '\\'));
  EXPECT_EQ(out.size, 101u);
}

TEST(EscapeText, OutputMayBeItsOwnInput) {
  NewStr s(40u);
  s.Assign("a\\b\n");
  // 2 * 4 < 41 keeps the buffer, so the output lands where the input is read; writing straight
  // over it would destroy characters not yet read.
  EscapeText(s.text, s, 15);
  EXPECT_STREQ(s.text, "a\\\\b\\n");
}
