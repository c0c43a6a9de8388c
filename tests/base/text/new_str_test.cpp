/*
 * Exercises a string class that owns a heap buffer: text points to it, and size counts its bytes
 * including the terminating zero. Operations estimate the room they need, keep the buffer while
 * the estimate is below size and otherwise replace it, so many tests check exact sizes and buffer
 * addresses. The estimates are part of the expected behaviour, not just the resulting text.
 * Further tests cover sources inside the string's own buffer, strings without a buffer, cuts
 * inside UTF-8 characters and the transfer of ownership.
 */
#include "base/text/new_str.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {
// The expected text together with the expected buffer size, which may exceed the text length plus
// one.
struct Expect {
  const char *text;
  uint32_t size;
};

// The null check comes first, because comparing the text of a string without a buffer would be
// meaningless; its failure ends only this helper, not the calling test.
void Check(const NewStr &s, Expect e, const char *what) {
  SCOPED_TRACE(what);
  ASSERT_NE(s.text, nullptr);
  EXPECT_STREQ(s.text, e.text);
  EXPECT_EQ(s.size, e.size);
}
} // namespace

TEST(NewStr, ConstructionFormsAndTheirSizes) {
  NewStr none;
  EXPECT_EQ(none.text, nullptr);
  EXPECT_EQ(none.size, 0u);

  // The room is the format's length plus an allowance plus 1: the argument's length for text, 13
  // for a number and 25 for a double. "Datei %s!" with "x.fit" thus gets 9 + 5 + 1 = 15 bytes,
  // although the result needs only 13. In count formats the separator encloses a singular and a
  // plural ending; "||en|" has an empty singular, so 3 gives "Dateien".
  Check(NewStr("abc"), {"abc", 4}, "(text)");
  Check(NewStr(static_cast<const char *>(nullptr)), {"", 1}, "(null)");
  Check(NewStr(10u), {"", 11}, "(n)");
  Check(NewStr("Datei %s!", "x.fit"), {"Datei x.fit!", 9 + 5 + 1}, "(format, text)");
  Check(NewStr("%d Bilder", 12), {"12 Bilder", 9 + 14}, "(format, number)");
  Check(NewStr("%d Datei||en|", 1, '|'), {"1 Datei", 13 + 14}, "(format, count 1)");
  Check(NewStr("%d Datei||en|", 3, '|'), {"3 Dateien", 13 + 14}, "(format, count 3)");
  Check(NewStr("x=%g", 2.5), {"x=2.5", 4 + 26}, "(format, double)");
  Check(NewStr(5u, "%s-%d", "ab", 7), {"ab-7", 5 + 5 + 1}, "(extra, format, values)");
}

TEST(NewStr, FormattedResultsBeyondTheReservedRoomGrowTheBuffer) {
  // Reserved are 5 + 25 + 1 = 31 bytes. The result doesn't fit, so the buffer is replaced by one
  // of exactly 42 + 1.
  NewStr wide("%.40f", 1.0); // 42 characters where 25 are reserved
  EXPECT_EQ(std::string(wide.text), "1." + std::string(40, '0'));
  EXPECT_EQ(wide.size, 43u);

  const std::string longText(300, 'x');
  NewStr s(10u);
  s.Format(0, "%s", longText.c_str());
  EXPECT_EQ(s.text, longText);
  EXPECT_EQ(s.size, 301u);

  const std::string veryLong(2000, 'y'); // past the formatter's local buffer
  s.AppendFormat(1, "%s", veryLong.c_str());
  EXPECT_EQ(s.text, longText + veryLong);
}

TEST(NewStr, AssignReusesTheBufferOnlyWhileTheTextFits) {
  NewStr s(10u);
  char *buffer = s.text;
  // Ten characters and the zero fill the 11 bytes exactly; the eleven characters assigned next
  // need 12.
  s.Assign("0123456789");
  EXPECT_EQ(s.text, buffer);
  EXPECT_EQ(s.size, 11u);
  s.Assign("01234567890");
  EXPECT_NE(s.text, buffer);
  Check(s, {"01234567890", 12}, "longer text");
  s.Assign("ab");
  Check(s, {"ab", 12}, "buffers are never shrunk");
  s.Assign(nullptr);
  Check(s, {"", 12}, "null empties");

  NewStr none;
  // Null empties an existing buffer but does not create one.
  none.Assign(nullptr);
  EXPECT_EQ(none.text, nullptr);

  s.Assign("abcdef");
  // Source and destination overlap, so the copy has to tolerate that.
  s.Assign(s.text + 2); // from its own buffer
  EXPECT_STREQ(s.text, "cdef");
}

// A text of 4 GiB or more has no 32-bit length: it is refused, never cut to its low 32 bits.
// The text is one 2 MiB block of 'a' mapped again and again, so it costs no memory.
TEST(NewStr, ATextOf4GiBOrMoreIsRefusedNotCut) {
  // 2049 blocks make 4 GiB + 2 MiB, so a length cut to 32 bits would look like a harmless 2 MiB
  // and slip through.
  constexpr size_t kBlock = size_t{2} << 20;
  constexpr size_t kBlocks = (size_t{1} << 32) / kBlock + 1; // cut to 32 bits: 2 MiB
  const int fd = memfd_create("text", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kBlock), 0);
  void *block = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(block, MAP_FAILED);
  std::memset(block, 'a', kBlock);
  // The bytes stay in the memory file, so this first mapping is no longer needed; later the block
  // mappings likewise outlive the closed descriptor.
  munmap(block, kBlock);
  const size_t total = kBlocks * kBlock + 4096; // a page of zeros ends the text
  // Reserves the whole address range first. The blocks are then laid over it with MAP_FIXED, so
  // they are contiguous and replace nothing foreign, and the untouched last page supplies the
  // zero.
  auto *text = static_cast<char *>(
      mmap(nullptr, total, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  ASSERT_NE(text, MAP_FAILED);
  bool mapped = true;
  for (size_t i = 0; i < kBlocks && mapped; ++i)
    mapped =
        mmap(text + i * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
  close(fd);
  EXPECT_TRUE(mapped);
  if (mapped) {
    NewStr s("kurz");
    // The refusal must come before the old text is given up: after the exception the string still
    // reads "kurz".
    EXPECT_THROW(s.Assign(text), std::bad_alloc);
    EXPECT_STREQ(s.text, "kurz");
  }
  munmap(text, total);
}

TEST(NewStr, AssignMaxAndAssignReserve) {
  NewStr s;
  // The limit, not the text length, decides about the buffer: 3 >= 0 allocates 3 + 1 bytes, and
  // later 3 < 4 keeps them.
  s.AssignMax("abcdef", 3);
  Check(s, {"abc", 4}, "n >= size: new buffer of n + 1");
  s.AssignMax("xy", 3);
  Check(s, {"xy", 4}, "n < size: reused");
  s.AssignMax("abcdef", 2);
  Check(s, {"ab", 4}, "reused");
  // Unlike Assign, null leaves the text as it was.
  s.AssignMax(nullptr, 2);
  Check(s, {"ab", 4}, "null changes nothing");
  // Two bytes would split the two-byte character after 'a', so it is dropped whole.
  s.AssignMax("a\xc3\xa4", 2);
  Check(s, {"a", 4}, "never half a character");

  NewStr r;
  // 3 characters, 5 spare and the zero make 9. The next call needs 6 + 2 = 8 < 9 and stays in
  // place.
  r.AssignReserve("abc", 5);
  Check(r, {"abc", 9}, "room for 5 more");
  char *buffer = r.text;
  r.AssignReserve("abcdef", 2);
  EXPECT_EQ(r.text, buffer);
  r.AssignReserve("abcdef", 2 + 1);
  Check(r, {"abcdef", 10}, "6 + 3 >= 9 replaces");
  r.AssignReserve(nullptr, 0);
  Check(r, {"", 10}, "null gives empty");
}

TEST(NewStr, FormatSizesFollowTheReservedRoom) {
  NewStr s(10u);
  char *buffer = s.text;
  s.Format(3, "%d", 42); // 2 + 3 < 11
  EXPECT_EQ(s.text, buffer);
  Check(s, {"42", 11}, "fits");
  s.Format(9, "%d", 42); // 2 + 9 >= 11
  Check(s, {"42", 12}, "replaced");

  // The estimate is the format length plus the argument's length, 13 for a number or 60 for a
  // double. "<%s>" with six characters gives 4 + 6 = 10 < 11 and keeps the buffer; with seven, 11
  // >= 11 replaces it by 12 bytes. "n=%d" gives 17, which fits 21 but not 17. "%g" gives 62, which
  // fits 63 but not 62. A null text counts as empty.
  struct Case {
    uint32_t start;
    void (*format)(NewStr &);
    Expect result;
  } cases[] = {
      {10, [](NewStr &t) { t.Format("<%s>", "abcdef"); }, {"<abcdef>", 11}},
      {10, [](NewStr &t) { t.Format("<%s>", "abcdefg"); }, {"<abcdefg>", 12}},
      {10, [](NewStr &t) { t.Format("<%s>", nullptr); }, {"<>", 11}},
      {20, [](NewStr &t) { t.Format("n=%d", -5); }, {"n=-5", 21}},
      {16, [](NewStr &t) { t.Format("n=%d", -5); }, {"n=-5", 18}},
      {63, [](NewStr &t) { t.Format("%g", 1.5); }, {"1.5", 64}},
      {62, [](NewStr &t) { t.Format("%g", 1.5); }, {"1.5", 63}},
      {61, [](NewStr &t) { t.Format("%g", 1.5); }, {"1.5", 63}},
      {0, [](NewStr &t) { t.Format("%.2f", 0.125); }, {"0.12", 4 + 61}},
  };
  for (const Case &c : cases) {
    NewStr t(c.start);
    c.format(t);
    Check(t, c.result, c.result.text);
  }
}

TEST(NewStr, FormatMayReadItsOwnText) {
  NewStr s("abc");
  s.Format(0, "%s%s", s.text, s.text); // grows: the old buffer is read before it is freed
  EXPECT_STREQ(s.text, "abcabc");
  s.Format(0, "[%s]", s.text + 3); // reuses the buffer it reads
  EXPECT_STREQ(s.text, "[abc]");
  // The reserve of 5 + 2 + 5 + 1 bytes exceeds the present 7, so the buffer grows while the
  // argument still points into it; the old text must remain readable until it has been formatted.
  s.AppendFormat("%s", s.text);
  EXPECT_STREQ(s.text, "[abc][abc]");
}

TEST(NewStr, AppendingGrowsThroughReserve) {
  // Each row starts from "ab" in 3 bytes, and the new size is the old length plus the format
  // length, the allowance and 1: "#%d" gives 2 + 3 + 13 + 1. AppendN counts the smaller of n and
  // the text length; with n = 3 it reserves three bytes although only the complete two-byte
  // character is copied. Reserve keeps the buffer for 2 < 3 and replaces it for 3.
  struct Case {
    void (*append)(NewStr &);
    Expect result;
  } cases[] = {
      {[](NewStr &s) { s.AppendFormat(4, "%d", 7); }, {"ab7", 2 + 2 + 4 + 1}},
      {[](NewStr &s) { s.AppendFormat("-%s", "xy"); }, {"ab-xy", 2 + 3 + 2 + 1}},
      {[](NewStr &s) { s.AppendFormat("-%s", nullptr); }, {"ab-", 2 + 3 + 1}},
      {[](NewStr &s) { s.AppendFormat("#%d", 42); }, {"ab#42", 2 + 3 + 13 + 1}},
      {[](NewStr &s) { s.AppendFormat("=%g", 0.5); }, {"ab=0.5", 2 + 3 + 60 + 1}},
      {[](NewStr &s) { s.AppendN("xyz", 2); }, {"abxy", 2 + 2 + 1}},
      {[](NewStr &s) { s.AppendN("xyz", 100); }, {"abxyz", 2 + 3 + 1}},
      {[](NewStr &s) { s.AppendN(nullptr, 2); }, {"ab", 3}},
      {[](NewStr &s) { s.AppendN("\xc3\xa4\xc3\xb6", 3); }, {"ab\xc3\xa4", 2 + 3 + 1}},
      {[](NewStr &s) { s.AppendN(s.text, 10); }, {"abab", 2 + 2 + 1}},
      {[](NewStr &s) { s.Reserve(2); }, {"ab", 3}},
      {[](NewStr &s) { s.Reserve(3); }, {"ab", 4}},
  };
  for (const Case &c : cases) {
    NewStr s("ab");
    c.append(s);
    Check(s, c.result, c.result.text);
  }

  NewStr empty;
  empty.AppendFormat("%d", 5);
  Check(empty, {"5", 2 + 13 + 1}, "append to a string without buffer");
}

TEST(NewStr, AppendCountChoosesInTheAppendedPartOnly) {
  // The bars already in the string must survive: the choice of singular or plural may only scan
  // what was just appended.
  NewStr s("a|b|c| ");
  s.AppendCount("%d Zeile||n|", 2, '|');
  EXPECT_STREQ(s.text, "a|b|c| 2 Zeilen");
  EXPECT_EQ(s.size, 7 + 12 + 13 + 1u);
  s.AppendCount(", %d Datei||en|", 1, '|');
  EXPECT_STREQ(s.text, "a|b|c| 2 Zeilen, 1 Datei");
}

TEST(NewStr, AppendSpaceHandsOutTheTerminator) {
  NewStr s("ab");
  // Grows to 2 + 4 + 1 bytes and returns the position of the old terminator. The caller writes
  // there and must set a new zero itself, as below; a later growth makes the pointer stale.
  char *end = s.AppendSpace(4);
  EXPECT_EQ(s.size, 7u);
  EXPECT_EQ(end, s.text + 2);
  EXPECT_EQ(*end, 0);
  end[0] = 'c';
  end[1] = 0;
  char *buffer = s.text;
  end = s.AppendSpaceEx(3, 10); // 3 + 3 < 7: fits
  EXPECT_EQ(s.text, buffer);
  EXPECT_EQ(end, s.text + 3);
  // 3 + 4 = 7 is not below 7, so the buffer is replaced, and only then are the extra 10 bytes
  // added: 3 + 4 + 10 + 1 = 18.
  end = s.AppendSpaceEx(4, 10); // grows to 3 + 4 + 10
  EXPECT_EQ(s.size, 18u);
  EXPECT_STREQ(s.text, "abc");
  EXPECT_EQ(end, s.text + 3);

  // A string without a buffer gets one and starts out empty.
  NewStr none;
  end = none.AppendSpace(3);
  EXPECT_EQ(end, none.text);
  EXPECT_EQ(none.size, 4u);
}

TEST(NewStr, FindAndReplaceText) {
  // Results count from the start of the string, not from the search position: from 2 the match is
  // at 4. A start past the end, a null pattern and a string without a buffer all give -1.
  const NewStr s("abcabc");
  EXPECT_EQ(s.Find(0, "bc"), 1);
  EXPECT_EQ(s.Find(2, "bc"), 4);
  EXPECT_EQ(s.Find(5, "bc"), -1);
  EXPECT_EQ(s.Find(7, "a"), -1);
  EXPECT_EQ(s.Find(0, "x"), -1);
  EXPECT_EQ(s.Find(0, nullptr), -1);
  EXPECT_EQ(NewStr().Find(0, "a"), -1);

  NewStr t("a-b-c");
  // Only the first match at or after the position is replaced: starting at 2 skips the '-' at 1
  // and changes the one at 3.
  EXPECT_EQ(t.ReplaceText(2, "-", "+"), 3);
  EXPECT_STREQ(t.text, "a-b+c");
  EXPECT_EQ(t.ReplaceText(0, "-", "::"), 1);
  EXPECT_STREQ(t.text, "a::b+c");
  EXPECT_EQ(t.ReplaceText(0, "?", "!"), -1);
  EXPECT_STREQ(t.text, "a::b+c");
}

TEST(NewStr, ReplaceWorksInPlaceOrInAnExactBuffer) {
  // The call returns the position, or -1 with the string unchanged if the range leaves the text,
  // as 5 + 3 > 7 does. The new length decides about the buffer: "XY" for three characters gives 6
  // and stays within 8 bytes, while "1234567" for one gives 13 and takes a buffer of exactly 14.
  // Null or empty text just deletes.
  struct Case {
    int32_t position, length;
    const char *text;
    int32_t result;
    Expect after;
    bool inPlace;
  } cases[] = {
      {2, 3, "XY", 2, {"abXYfg", 8}, true},   {5, 3, "X", -1, {"abcdefg", 8}, true},
      {-1, 1, "X", -1, {"abcdefg", 8}, true}, {0, 0, "++", 0, {"++abcdefg", 10}, false},
      {7, 0, "!", 7, {"abcdefg!", 9}, false}, {0, 7, nullptr, 0, {"", 8}, true},
      {6, 1, "", 6, {"abcdef", 8}, true},     {1, 1, "1234567", 1, {"a1234567cdefg", 14}, false},
  };
  for (const Case &c : cases) {
    NewStr s("abcdefg");
    char *buffer = s.text;
    EXPECT_EQ(s.Replace(c.position, c.length, c.text), c.result);
    Check(s, c.after, c.after.text);
    EXPECT_EQ(s.text == buffer, c.inPlace) << c.after.text;
  }

  NewStr own("abcdef");
  // The result has 5 + 5 characters, more than the buffer holds, so the source must be read before
  // the old buffer is released.
  own.Replace(0, 1, own.text + 1); // the inserted text is the string's own
  EXPECT_STREQ(own.text, "bcdefbcdef");
  NewStr none;
  // A string without a buffer acts as an empty one here, so position 0 is valid.
  EXPECT_EQ(none.Replace(0, 0, "x"), 0);
  Check(none, {"x", 2}, "string without buffer");
}

TEST(NewStr, TrimMidAndReplaceChar) {
  // Flag 1 strips the character at the front, 2 at the end, and 4 removes it everywhere, so
  // "banana" becomes "bnn". A zero character or zero flags change nothing.
  struct TrimCase {
    const char *text;
    int flags;
    char c;
    const char *result;
  } trims[] = {
      {"  ab  ", 3, ' ', "ab"},   {"banana", 4, 'a', "bnn"}, {"  ab  ", 2, ' ', "  ab"},
      {"  ab  ", 1, ' ', "ab  "}, {"aXa", 7, 'a', "X"},      {"aaaa", 3, 'a', ""},
      {"  ab", 3, 0, "  ab"},     {"ab", 0, 'a', "ab"},
  };
  for (const TrimCase &c : trims) {
    NewStr s(c.text);
    s.Trim(c.flags, c.c);
    EXPECT_STREQ(s.text, c.result) << c.text << " flags " << c.flags;
  }

  // A negative position counts from the end: -3 in six characters starts at 3 and gives "de".
  // Before the start it is clamped to 0, a count too large stops at the end, and a count of zero
  // or less gives an empty text. The buffer is kept.
  struct MidCase {
    int32_t position, n;
    const char *result;
  } mids[] = {
      {-3, 2, "de"}, {10, 2, ""}, {1, 100, "bcdef"}, {-10, 2, "ab"},
      {2, 0, ""},    {2, -1, ""}, {6, 1, ""},        {0, 6, "abcdef"},
  };
  for (const MidCase &c : mids) {
    NewStr s("abcdef");
    char *buffer = s.text;
    s.Mid(c.position, c.n);
    EXPECT_STREQ(s.text, c.result) << c.position << "," << c.n;
    EXPECT_EQ(s.text, buffer);
    EXPECT_EQ(s.size, 7u);
  }

  NewStr s("a.b.c");
  EXPECT_EQ(s.ReplaceChar('.', ','), 2);
  EXPECT_STREQ(s.text, "a,b,c");
  // Searching for the zero character is refused, so the terminator can't be overwritten.
  EXPECT_EQ(s.ReplaceChar(0, 'x'), 0);
  NewStr none;
  // Trim returns the string so that calls can be chained; without a buffer these calls do nothing
  // and create none.
  none.Trim(3, ' ').Mid(0, 1);
  EXPECT_EQ(none.ReplaceChar('a', 'b'), 0);
  EXPECT_EQ(none.text, nullptr);
}

TEST(NewStr, OwnershipMovesWithoutDoubleFrees) {
  NewStr a("abc");
  // Detach hands the buffer to the caller, who must release it with FreeBlock; the string is left
  // empty, so its destructor won't free it again.
  char *block = a.Detach();
  EXPECT_EQ(a.text, nullptr);
  EXPECT_EQ(a.size, 0u);
  EXPECT_STREQ(block, "abc");
  NewStr::FreeBlock(block);

  NewStr b("first"), c("second");
  // b gives up its own buffer and takes over c's, leaving c without one. Taking from itself must
  // not free the text it keeps.
  b.Take(c);
  EXPECT_STREQ(b.text, "second");
  EXPECT_EQ(c.text, nullptr);
  b.Take(b);
  EXPECT_STREQ(b.text, "second");

  NewStr copy(b);
  EXPECT_NE(copy.text, b.text);
  EXPECT_STREQ(copy.text, "second");
  copy = copy;
  EXPECT_STREQ(copy.text, "second");
  NewStr moved(std::move(copy));
  EXPECT_EQ(copy.text, nullptr);
  EXPECT_STREQ(moved.text, "second");

  std::vector<NewStr> list;
  // Forty elements make the vector reallocate several times, so each string has to survive being
  // moved to new storage.
  for (int i = 0; i < 40; ++i)
    list.emplace_back("Eintrag %d", i);
  EXPECT_STREQ(list[39].text, "Eintrag 39");

  NewStr raw;
  raw.InitText("init");
  EXPECT_STREQ(raw.text, "init");
  // Free resets text and size as well, so the destructor that runs later finds no stale pointer.
  raw.Free();
  EXPECT_EQ(raw.text, nullptr);
  EXPECT_EQ(raw.size, 0u);
}
