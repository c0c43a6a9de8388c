/*
 * Checks NewStr as a list of texts held in one buffer. A 4-byte link word stands before each text
 * and gives the distance to the next link word in 4-byte units, with 0 marking the last entry. The
 * text member points behind the first link word, so the string functions see just the first entry,
 * while GetEntry, AddEntry and the list copies follow the links. Edits to the first text must
 * therefore respect the link word behind it.
 */
#include "base/text/new_str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<std::string> Entries(const NewStr &s) {
  std::vector<std::string> out;
  for (int i = 0; const char *e = s.GetEntry(i); ++i)
    out.emplace_back(e);
  return out;
}

// The first text goes through the constructor and the others through AddEntry, so texts must hold
// at least one element.
NewStr MakeList(std::initializer_list<const char *> texts) {
  auto it = texts.begin();
  NewStr s(*it);
  for (++it; it != texts.end(); ++it)
    s.AddEntry(*it);
  return s;
}

using Texts = std::vector<std::string>;
} // namespace

TEST(StringList, EntriesAreLinkedIn4ByteUnits) {
  NewStr s("");
  s.AddEntry("abcde");
  // The empty first text is padded to 4 bytes and followed by a link word, so the new text starts
  // at offset 8: 8 + 5 + terminator + 1 spare = 15. The next starts at 20, giving 20 + 1 + 1 + 1 =
  // 23. The size leaves out the link word before the first text.
  EXPECT_EQ(s.size, 15u);
  s.AddEntry("x");
  EXPECT_EQ(s.size, 23u);

  EXPECT_EQ(ReadLinkWord(s.text - 4), 2u);
  EXPECT_EQ(ReadLinkWord(s.text + 4), 3u);
  EXPECT_EQ(ReadLinkWord(s.text + 16), 0u);
  const char *last = nullptr;
  EXPECT_EQ(CountEntries(s.text, &last), 3);
  // CountEntries hands back the last entry's link word, not its text, which begins 4 bytes later.
  EXPECT_EQ(last, s.text + 16);
  EXPECT_STREQ(s.GetEntry(1), "abcde");
  EXPECT_STREQ(s.GetEntry(2), "x");
  EXPECT_EQ(s.GetEntry(3), nullptr);
  EXPECT_EQ(s.GetEntry(-1), nullptr);
  EXPECT_EQ(ListByteSize(s.text), 26u);

  // The buffer is the stored layout: little-endian links, zero filler.
  const unsigned char expected[26] = {2,   0,   0,   0,   0, 0, 0, 0, 3, 0, 0, 0,   'a',
                                      'b', 'c', 'd', 'e', 0, 0, 0, 0, 0, 0, 0, 'x', 0};
  EXPECT_EQ(std::memcmp(s.text - 4, expected, sizeof expected), 0);
}

TEST(StringList, LinkWordsAndTheirHelpers) {
  struct Case {
    uint32_t length, link;
  } cases[] = {{0, 2}, {3, 2}, {4, 3}, {5, 3}, {7, 3}, {8, 4}, {100, 27}};
  // A link covers its own word plus the text and terminator rounded up to 4 bytes: length 3 needs
  // 1 + 1 = 2 units, length 4 already needs 1 + 2 = 3.
  for (const Case &c : cases)
    EXPECT_EQ(EntryLink(c.length), c.link) << c.length;

  char word[4];
  WriteLinkWord(word, 0x01020304u);
  EXPECT_EQ(word[0], 4);
  EXPECT_EQ(word[3], 1);
  EXPECT_EQ(ReadLinkWord(word), 0x01020304u);

  EXPECT_EQ(CountEntries(nullptr), 0);
  EXPECT_EQ(ListByteSize(nullptr), 0u);
  NewStr one("abc");
  EXPECT_EQ(CountEntries(one.text), 1);
  EXPECT_EQ(ListByteSize(one.text), 8u);
  EXPECT_EQ(NewStr().GetEntry(0), nullptr);
}

TEST(StringList, AddEntryGrowsToTheNeededSizeOrFillsInPlace) {
  NewStr s("ab");
  s.AddEntry("cd", 10);
  EXPECT_EQ(s.size, 8u + 2 + 1 + 1 + 10);
  char *buffer = s.text;
  s.AddEntry("e");
  EXPECT_EQ(s.text, buffer);
  s.AddEntry(nullptr);
  EXPECT_EQ(Entries(s), (Texts{"ab", "cd", "e", ""}));

  NewStr none;
  none.AddEntry("abc", 5);
  EXPECT_EQ(none.size, 9u);
  EXPECT_EQ(Entries(none), (Texts{"abc"}));

  NewStr self = MakeList({"one", "two"});
  self.AddEntry(self.text); // from its own, replaced buffer
  self.AddEntry(self.GetEntry(1));
  EXPECT_EQ(Entries(self), (Texts{"one", "two", "one", "two"}));
}

TEST(StringList, AddEntriesAppendsAWholeList) {
  NewStr a = MakeList({"a", "bb"});
  const NewStr b = MakeList({"ccc", "d"});
  EXPECT_EQ(a.size, 12u);
  EXPECT_EQ(ListByteSize(b.text), 14u);
  a.AddEntries(b.text);
  EXPECT_EQ(Entries(a), (Texts{"a", "bb", "ccc", "d"}));
  // The old list, padded to 16 bytes, loses the 4 of its leading link word, which size does not
  // count; the 14 bytes of b and 1 spare byte follow, 27 in sum.
  EXPECT_EQ(a.size, 16u - 4 + 14 + 1);
  EXPECT_EQ(ListByteSize(a.text), 16u + 14);

  a.AddEntries(nullptr);
  EXPECT_EQ(CountEntries(a.text), 4);

  NewStr c = MakeList({"x", "y"});
  c.AddEntries(c.text);
  EXPECT_EQ(Entries(c), (Texts{"x", "y", "x", "y"}));

  NewStr roomy(40u);
  roomy.Assign("p");
  char *buffer = roomy.text;
  roomy.AddEntries(b.text);
  EXPECT_EQ(roomy.text, buffer);
  EXPECT_EQ(Entries(roomy), (Texts{"p", "ccc", "d"}));

  NewStr none;
  none.AddEntries(b.text);
  EXPECT_EQ(none.size, 10u);
  EXPECT_EQ(Entries(none), (Texts{"ccc", "d"}));
}

TEST(StringList, CopyListAndAssignList) {
  const NewStr list = MakeList({"eins", "zwei", "drei"});
  NewStr copy("old");
  copy.CopyList(list);
  EXPECT_NE(copy.text, list.text);
  EXPECT_EQ(copy.size, list.size);
  EXPECT_EQ(Entries(copy), (Texts{"eins", "zwei", "drei"}));
  NewStr assigned = list; // copies carry every entry
  EXPECT_EQ(Entries(assigned), (Texts{"eins", "zwei", "drei"}));
  copy.CopyList(NewStr());
  EXPECT_EQ(copy.text, nullptr);

  NewStr tail;
  // A pointer to a later entry is itself a valid list, since its own link word lies just before
  // it.
  tail.AssignList(list.GetEntry(1));
  EXPECT_EQ(tail.size, ListByteSize(list.GetEntry(1)) - 4);
  EXPECT_EQ(Entries(tail), (Texts{"zwei", "drei"}));
  tail.AssignList(tail.text); // its own list
  EXPECT_EQ(Entries(tail), (Texts{"zwei", "drei"}));
  tail.AssignList(nullptr);
  EXPECT_EQ(tail.text, nullptr);
}

TEST(StringList, ReserveKeepsOnlyTheFirstEntry) {
  NewStr list = MakeList({"a", "b", "c"});
  list.Reserve(list.size);
  EXPECT_EQ(Entries(list), (Texts{"a"}));
}

TEST(StringList, EditingTheFirstTextKeepsTheListSound) {
  NewStr shorter = MakeList({"abc", "def"});
  shorter.Mid(1, 1);
  shorter.Trim(3, 'x');
  EXPECT_EQ(Entries(shorter), (Texts{"b", "def"}));

  // Growing in place over the next link word would make the list point into text.
  struct Case {
    void (*edit)(NewStr &);
    const char *first;
  } cases[] = {
      {[](NewStr &s) { s.Assign("abcdefgh"); }, "abcdefgh"},
      {[](NewStr &s) { s.Replace(0, 0, "0123456"); }, "0123456a"},
      {[](NewStr &s) { s.AppendN("XYZWVU", 6); }, "aXYZWVU"},
      {[](NewStr &s) { s.Format(0, "%d", 12345678); }, "12345678"},
  };
  for (const Case &c : cases) {
    // The text "a" owns 4 bytes before the next link word, but each edit needs 8 or 9. The 23-byte
    // buffer has room for that, so the edit stays in place and the overrun entries must be
    // dropped.
    NewStr s = MakeList({"a", "bbbbbb", "c"});
    char *buffer = s.text;
    c.edit(s);
    ASSERT_EQ(s.text, buffer) << c.first; // the edits above fit in the buffer
    EXPECT_EQ(Entries(s), (Texts{c.first})) << c.first;
  }

  NewStr fits = MakeList({"a", "bbbbbb"});
  fits.Assign("xyz"); // still inside the first entry's 8 bytes
  EXPECT_EQ(Entries(fits), (Texts{"xyz", "bbbbbb"}));
}

TEST(StringList, DamagedLinksNeverLeadOutOfTheBuffer) {
  NewStr s = MakeList({"a", "b", "c"});
  // 0x40000000 units are 2^32 bytes, which would wrap to 0 in 32-bit arithmetic and make the entry
  // link to itself.
  WriteLinkWord(s.text + 4, 0x40000000u); // the second entry's link points far away
  EXPECT_STREQ(s.GetEntry(1), "b");
  EXPECT_EQ(s.GetEntry(2), nullptr);
  s.AddEntry("d"); // appended after the last entry that lies in the buffer
  EXPECT_EQ(Entries(s), (Texts{"a", "b", "d"}));

  NewStr unterminated = MakeList({"a", "b"});
  // Offset 8 is where the second text starts; with no terminator left before the buffer's end, the
  // entry must count as missing.
  std::memset(unterminated.text + 8, 'z', unterminated.size - 8);
  EXPECT_EQ(unterminated.GetEntry(1), nullptr);
}
