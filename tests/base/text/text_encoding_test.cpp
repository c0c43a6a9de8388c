/*
 * Checks that text is brought to UTF-8 and can be shortened without splitting a character. Input
 * that is valid UTF-8 passes unchanged; otherwise its bytes are read as Windows-1252.
 */
#include "base/text/text_encoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, Utf8PassesWindows1252IsConverted) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"}, // valid UTF-8 stays
      {"Gr\xF6\xDF" "e", "Gr\xC3\xB6\xC3\x9F" "e"},          // cp1252 ö ß
      {"\x80 5", "\xE2\x82\xAC 5"},                           // euro sign
      {"\xC3", "\xC3\x83"},                                   // cut sequence: not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},       // surrogate: not UTF-8
  };
  // The surrogate case shows the fallback working byte by byte: ED, A0 and 80 become three
  // separate characters.
  for (const Case &c : cases)
    EXPECT_EQ(ToUtf8(c.in), c.out) << c.in;
}

TEST(TextEncoding, CutsFallOnCharacterBoundaries) {
  const std::string text = "a\xC3\xBC\xE2\x82\xAC"; // a, ü (2 bytes), € (3 bytes)
  struct Case {
    std::size_t room, fit;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {100, 6}};
  // With room 4 or 5 the euro sign, which ends at byte 6, does not fit, so the cut falls back to
  // 3.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.room);
    EXPECT_EQ(Utf8FitLength(text, c.room), c.fit);
    std::string cut = text;
    CutUtf8(cut, c.room);
    EXPECT_EQ(cut, text.substr(0, c.fit));
  }
}
