/*
 * Checks C-string helpers: bounded copies, character searches, an integer check, the choice of
 * plural forms and alternatives inside a text, and the reading of printf-like formats. The last
 * two routines work as a pair: CopyFormatText copies plain text up to a conversion and leaves the
 * cursor behind the '%', where ParseFormatSpec takes over.
 */
#include "base/text/text_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(TextRoutines, BoundedCopies) {
  // n is the size of the whole buffer including the terminator, and the result is the number of
  // bytes lost. Copying "abcdef" with n = 4 stores 3 bytes and returns 6 - 3 = 3; appending "xyz"
  // to "ab" stores one more byte and returns 2.
  struct Case {
    const char *start; // present buffer text (for appends), null for copies
    const char *text;
    int n;
    const char *stored;
    int result;
  } cases[] = {
      {nullptr, "abcdef", 4, "abc", 3},   {nullptr, "abcdef", 7, "abcdef", 0},
      {nullptr, "abcdef", 6, "abcde", 1}, {nullptr, nullptr, 4, "", 0},
      {nullptr, "a\xc3\xa4z", 3, "a", 3}, // the two-byte character does not fit whole
      {"ab", "xyz", 4, "abx", 2},         {"ab", "xyz", 6, "abxyz", 0},
      {"ab", nullptr, 4, "ab", 0},        {"abc", "xyz", 4, "abc", 3}, // no room left
  };
  for (const Case &c : cases) {
    char buffer[16];
    // The filler makes a write at buffer[n] visible; the longest start text with its terminator
    // takes 4 bytes and so stays below n.
    std::memset(buffer, '#', sizeof buffer);
    int result;
    if (c.start) {
      std::strcpy(buffer, c.start);
      result = StrAppendN(buffer, c.text, c.n);
    } else {
      result = StrCopyN(buffer, c.text, c.n);
    }
    SCOPED_TRACE(std::string(c.start ? c.start : "") + "+" + (c.text ? c.text : "null"));
    EXPECT_STREQ(buffer, c.stored);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(buffer[c.n], '#') << "wrote past the buffer";
  }
}

TEST(TextRoutines, CopiesIntoNoBufferReportTheLength) {
  EXPECT_EQ(StrCopyN(nullptr, "abcdef", 4), 6);
  char buffer[4] = "ab";
  // A size of 0 counts like a missing buffer: nothing is written, not even a terminator, and the
  // full length is returned as lost.
  EXPECT_EQ(StrCopyN(buffer, "abcdef", 0), 6);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(StrAppendN(nullptr, "xyz", 4), 3);
}

TEST(TextRoutines, CharacterSearches) {
  EXPECT_TRUE(IsEmptyText(nullptr));
  EXPECT_TRUE(IsEmptyText(""));
  EXPECT_FALSE(IsEmptyText(" "));

  EXPECT_TRUE(HasChar("a,b", ','));
  EXPECT_FALSE(HasChar("a,b", ';'));
  EXPECT_FALSE(HasChar("a,b", 0));
  EXPECT_FALSE(HasChar(nullptr, ','));

  EXPECT_EQ(FindChar("a,b", ','), 1);
  EXPECT_EQ(FindChar("a,b", ';'), -1);
  EXPECT_EQ(FindChar("a,b", 0), -1);

  const char *text = "a,b,c,d";
  EXPECT_EQ(FindCharN(text, ',', 1), text + 1);
  // The third argument picks the nth occurrence, counted from 1; the third comma is at offset 5.
  // Zero or less returns the start of the text, and the terminator does not count as a match.
  EXPECT_EQ(FindCharN(text, ',', 3), text + 5);
  EXPECT_EQ(FindCharN(text, ',', 4), nullptr);
  EXPECT_EQ(FindCharN(text, ',', 0), text);
  EXPECT_EQ(FindCharN(text, ',', -2), text);
  EXPECT_EQ(FindCharN(text, 0, 1), nullptr);
  char editable[] = "x;y";
  char *hit = FindCharN(editable, ';', 1);
  ASSERT_EQ(hit, editable + 1);
  *hit = ',';
  EXPECT_STREQ(editable, "x,y");
}

TEST(TextRoutines, CheckIntegerText) {
  // The result is 1 for an integer, 0 for blank or null text and -1 for anything else. A lone sign
  // passes, and one minus may be followed by one plus but not the reverse, so a 1 does not prove
  // that there are digits.
  struct Case {
    const char *text;
    bool allowMinus;
    int result;
  } cases[] = {
      {"  -12  ", true, 1}, {"  -12  ", false, -1}, {"1 2", true, -1},    {"   ", true, 0},
      {"", false, 0},       {nullptr, true, 0},     {"+", false, 1},      {"-", true, 1},
      {"-+7", true, 1},     {"+-7", true, -1},      {"--7", true, -1},    {"12a", true, -1},
      {"007", false, 1},    {"1.5", true, -1},      {"\t42\t", false, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckIntegerText(c.text, c.allowMinus), c.result)
        << (c.text ? c.text : "null") << " allowMinus=" << c.allowMinus;
}

TEST(TextRoutines, SelectPlural) {
  // The delimiters divide the text into a repeating cycle of plain text, singular form and plural
  // form. In "Zeile||n|!" the singular is empty and the plural is "n". The count 1 takes the
  // singular; other counts, 0 included, take the plural.
  struct Case {
    const char *text;
    int count;
    const char *result;
  } cases[] = {
      {"Abbruch wegen Speichermangel nach 1 Zeile||n|!", 1,
       "Abbruch wegen Speichermangel nach 1 Zeile!"},
      {"Abbruch wegen Speichermangel nach 3 Zeile||n|!", 3,
       "Abbruch wegen Speichermangel nach 3 Zeilen!"},
      {"|Eine|5| Bilddatei||en| konnte||n| nicht gel\xc3\xb6scht werden", 5,
       "5 Bilddateien konnten nicht gel\xc3\xb6scht werden"},
      {"|Eine|1| Bilddatei||en| konnte||n| nicht gel\xc3\xb6scht werden", 1,
       "Eine Bilddatei konnte nicht gel\xc3\xb6scht werden"},
      {"2 Eintr|ag|\xc3\xa4ge|", 2, "2 Eintr\xc3\xa4ge"},
      {"0 Eintr|ag|\xc3\xa4ge|", 0, "0 Eintr\xc3\xa4ge"},
      {"ohne Auswahl", 1, "ohne Auswahl"},
      // A missing delimiter loses the rest up to the next one or the end.
      {"a|b", 1, "ab"},
      {"a|b", 2, "a"},
      {"a|b|c", 2, "ac"},
  };
  for (const Case &c : cases) {
    // The routine shortens the text in place, so it needs a writable copy. The std::string keeps
    // its old size, which is why the result is compared as a C string.
    std::string text = c.text;
    EXPECT_EQ(SelectPlural(text.data(), c.count, '|'), text.data());
    EXPECT_STREQ(text.c_str(), c.result) << c.text << " count " << c.count;
  }
  char other[] = "Datei/en/en/";
  EXPECT_STREQ(SelectPlural(other, 4, '/'), "Dateien");
  EXPECT_EQ(SelectPlural(nullptr, 1, '|'), nullptr);
}

TEST(TextRoutines, SelectAlternative) {
  // Alternatives are separated by "%|" and n wraps around their number: 4 of three picks 4 mod 3 =
  // 1, at offset 3. A trailing separator adds no alternative, so 5 of "A%|B%|" gives 5 mod 2 = 1.
  // A doubled percent is plain text, which makes the '|' after it ordinary too. A negative n
  // selects the first.
  struct Case {
    const char *text;
    int n;
    int offset; // of the selected alternative
  } cases[] = {
      {"A%|B%|C", 0, 0}, {"A%|B%|C", 1, 3},   {"A%|B%|C", 2, 6},   {"A%|B%|C", 4, 3},
      {"A%|B%|C", 6, 0}, {"A%|B%|C", -2, 0},  {"A%|B%|", 5, 3},    {"A%|B%|", 1, 3},
      {"A%|B%|", 0, 0},  {"50%%|x%|y", 1, 8}, {"50%%|x%|y", 2, 0}, {"", 3, 0},
      {"single", 7, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SelectAlternative(c.text, c.n) - c.text, c.offset) << c.text << " n=" << c.n;
  EXPECT_EQ(SelectAlternative(nullptr, 1), nullptr);
}

TEST(TextRoutines, CopyFormatText) {
  // The result tells whether a conversion follows. In "50%% von %d" the cursor stops at 10, on the
  // d, after the doubled percent has become one. A lone '%' at the end is copied as text.
  struct Case {
    const char *input;
    const char *output;
    bool conversion;
    int consumed;
  } cases[] = {
      {"50%% von %d", "50% von ", true, 10},
      {"kein Format", "kein Format", false, 11},
      {"Ende %", "Ende %", false, 6},
      {"a\\%d", "a\\%d", false, 4}, // a backslash protects the next character
      {"x\\", "x\\", false, 2},
      {"%5.2f", "", true, 1},
      {"", "", false, 0},
  };
  for (const Case &c : cases) {
    char out[32];
    std::memset(out, '#', sizeof out);
    char *w = out;
    const char *r = c.input;
    EXPECT_EQ(CopyFormatText(w, r), c.conversion) << c.input;
    EXPECT_STREQ(out, c.output) << c.input;
    // The write cursor must rest on the terminator so that the next piece can be appended there.
    EXPECT_EQ(w, out + std::strlen(c.output)) << c.input;
    EXPECT_EQ(r - c.input, c.consumed) << c.input;
  }
}

TEST(TextRoutines, ParseFormatSpec) {
  // With a caret the routine returns the mode letter in lower case and writes a specification for
  // FormatValue: 'e' becomes f, while 'g' stays g. Without one the result is 0. The closing
  // bracket of a scan set is not written.
  struct Case {
    const char *input; // after the '%'
    bool allowCaret;
    const char *written;
    char result;
    int consumed; // the cursor stays on the letter (or the ']')
  } cases[] = {
      {"+08.3^e", true, "%+08.3f", 'e', 6},
      {"^E", true, "%f", 'e', 1},
      {"^g", true, "%g", 'g', 1},
      {"+08.3^e", false, "%+08.3^", 0, 5}, // the caret is not read, so it stands as letter
      {"[0-9]", true, "%[0-9", 0, 4},
      {"5.2__f", true, "%5.2__f", 0, 5},
      {"-#10d rest", false, "%-#10d", 0, 4},
      {"", true, "%", 0, 0},
  };
  for (const Case &c : cases) {
    char out[kFormatSpecRoom];
    const char *r = c.input;
    EXPECT_EQ(ParseFormatSpec(out, r, c.allowCaret), c.result) << c.input;
    EXPECT_STREQ(out, c.written) << c.input;
    EXPECT_EQ(r - c.input, c.consumed) << c.input;
  }
}

TEST(TextRoutines, ParseFormatSpecStaysInsideItsRoom) {
  const std::string flags = std::string(50, '-') + std::string(50, '9') + "." +
                            std::string(50, '9') + std::string(50, '_') + "f";
  const std::string scanSet = "[" + std::string(80, 'a') + "]";
  for (const std::string &input : {flags, scanSet}) {
    // The 8 extra bytes hold filler, so a write just past the permitted room shows up.
    char out[kFormatSpecRoom + 8];
    std::memset(out, '#', sizeof out);
    const char *r = input.c_str();
    ParseFormatSpec(out, r, true);
    EXPECT_LE(std::strlen(out), size_t{kFormatSpecRoom - 1}) << input;
    EXPECT_EQ(out[kFormatSpecRoom], '#') << input;
  }
  // At most 38 characters of a scan set, and the cursor stays where the copy stopped.
  char out[kFormatSpecRoom];
  const char *r = scanSet.c_str();
  ParseFormatSpec(out, r, false);
  // The bracket and 37 letters make 38 characters; the '%' written before them brings the output
  // to 39.
  EXPECT_EQ(std::strlen(out), 39u);
  EXPECT_EQ(r - scanSet.c_str(), 38);
}
