/*
 * These tests write containers with XtdDataFile into a temporary directory, compare the raw bytes
 * with hand-built ones, then open the files again and read the entries through the class. The
 * checks on bytes fix the layout: a 1024-byte header holding the first directory slots, then the
 * data in writing order. Header data reaches the disk on Close or destruction, so writers sit in
 * an inner block that ends before the bytes are read. Methods that can fail return null on success
 * and a German message otherwise.
 */
#include "base/datafile/xdf_file.h"
#include "base/text/block_chain.h"
#include "base/text/new_str.h"
#include "base/text/string_list.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Success is a null pointer, from which a std::string must not be built; the substitute lets a
// mismatch print as ordinary text.
std::string Text(const char *text) { return text ? text : "(null)"; }

// The 1024-byte header of a container with the given directory entries.
Bytes Header(uint32_t end, const char *title, std::vector<XdfEntry> entries) {
  // Five 4-byte words, 20 reserved bytes and 80 title bytes put the directory at offset 120. Each
  // slot takes 8 bytes, so (1024 - 120) / 8 = 113 slots fit.
  Bytes h;
  h.u32(0x17A6BB14).u32(0).u32(8).u32(1024).u32(end).zeros(20);
  const size_t n = std::strlen(title);
  // The title may have at most 80 characters and the list at most 113 entries, because both
  // zeros() counts are unsigned differences that would wrap.
  h.str(title, n).zeros(80 - n);
  for (const XdfEntry &e : entries)
    h.u16(e.type).u16(e.aux).u32(e.offset);
  h.zeros(1024 - h.b.size());
  return h;
}
} // namespace

TEST(Xdf, EmptyContainerIs1024Bytes) {
  TempDir dir;
  const std::string name = dir.File("e.xdf");
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, "Leer"), nullptr);
    EXPECT_EQ(f.Close(true), nullptr);
  }
  EXPECT_EQ(ReadAll(name), Header(1024, "Leer", {}).b);
  XtdDataFile f;
  // Create refuses a name that is already taken, and the same object can still open that file
  // afterwards.
  EXPECT_EQ(Text(f.Create(name.c_str(), 0, "x")), "Zieldatei existiert schon");
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  EXPECT_STREQ(f.GetTitle(), "Leer");
  EXPECT_EQ(f.CountEntries(0), 0u);
  // The index of the last slot in the header, not a count of used entries: the slots run from 0 to
  // 112 even in an empty container.
  EXPECT_EQ(f.LastEntry(), 112u);
}

TEST(Xdf, TextsBlobsAndRecordsByteExact) {
  TempDir dir;
  const std::string name = dir.File("t.xdf");
  const unsigned char blob[3] = {7, 8, 9};
  const unsigned char record[6] = {6, 0, 0, 0, 0xAA, 0xBB}; // a 4-byte size prefix of 6
  {
    XtdDataFile f; // the destructor writes the header
    ASSERT_EQ(f.Create(name.c_str(), 0x50726A01, "T"), nullptr);
    ASSERT_EQ(f.WriteText("ab", 5, XDF_STRING), nullptr);  // 3 bytes: padded
    ASSERT_EQ(f.WriteText("abc", 0, XDF_STRING), nullptr); // 4 bytes: no pad
    ASSERT_EQ(f.WriteFileNameEntry("/a/b.xdf", true), nullptr);
    // Blobs get a 4-byte size and no pad byte, so 4 + 3 bytes move the next entry to the odd
    // offset 1055.
    ASSERT_EQ(f.WriteBlob(XDF_INT32, blob, 3, 2), nullptr);
    ASSERT_EQ(f.WriteText("rtf", 0, XDF_RTF), nullptr); // u32 prefix
    // Records of other subsystems: reserve, write, type, size.
    uint32_t entry = 0;
    // NewEntry reserves the slot and hands back its index. WriteMsg adds no prefix of its own, so
    // the caller must set the type and report the 6 bytes by which the end of data moved.
    ASSERT_EQ(f.NewEntry(entry, 0), nullptr);
    ASSERT_EQ(f.WriteMsg(record, 6), nullptr);
    f.SetEntryType(entry, XDF_IMAGE_EDIT);
    f.AddDataSize(6);
  }
  Bytes body;
  body.u16(3).str("ab", 3).u8(0);       // 1024
  body.u16(4).str("abc", 4);            // 1030
  body.u16(9).str("/a/b.xdf", 9).u8(0); // 1036
  body.u32(3).raw(blob, 3);             // 1048
  body.u32(4).str("rtf", 4);            // 1055
  body.raw(record, 6);                  // 1063
  // The first number is the end of data: the last record starts at 1063 and has 6 bytes, which
  // gives 1069.
  Bytes expected = Header(
      1069, "T",
      {{1, 5, 1024}, {1, 0, 1030}, {1, 33057, 1036}, {4, 2, 1048}, {32, 0, 1055}, {40, 0, 1063}});
  // The stamp 0x50726A01 passed to Create lies at bytes 4 to 7, lowest byte first, where Header()
  // put a zero.
  expected.b[4] = 0x01, expected.b[5] = 0x6A, expected.b[6] = 0x72, expected.b[7] = 0x50;
  expected.raw(body.b.data(), body.b.size());
  EXPECT_EQ(ReadAll(name), expected.b);

  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  EXPECT_EQ(f.ContentStamp(), 0x50726A01u);
  NewStr s;
  // The index counts entries of the wanted type, not directory slots. The size includes the
  // terminating zero, hence 4 for "abc".
  ASSERT_EQ(f.ReadString(1, s), nullptr);
  EXPECT_STREQ(s.text, "abc");
  EXPECT_EQ(s.size, 4u);
  bool flag = false;
  ASSERT_EQ(f.ReadFileNameEntry(2, s, flag), nullptr);
  EXPECT_STREQ(s.text, "/a/b.xdf");
  EXPECT_TRUE(flag);
  // Entry 0 is an XDF_STRING too, but its aux value 5 does not mark it as a file name, so the type
  // alone is not enough.
  EXPECT_EQ(Text(f.ReadFileNameEntry(0, s, flag)), "Dateinamenseintrag nicht gefunden!");
  char small[3];
  // The stored text needs 4 bytes; with room for 3 it is cut to two characters and still
  // terminated, without an error.
  ASSERT_EQ(f.ReadTextInto(1, small, sizeof small, XDF_STRING), nullptr);
  EXPECT_STREQ(small, "ab");
  ASSERT_EQ(f.ReadTextEntry(0, s, XDF_RTF), nullptr);
  EXPECT_STREQ(s.text, "rtf");
  uint16_t aux = 0;
  ASSERT_EQ(f.ReadBlob(0, XDF_INT32, s, &aux), nullptr);
  EXPECT_EQ(aux, 2);
  EXPECT_EQ(std::memcmp(s.text, blob, 3), 0);
  BlockChain chain;
  ASSERT_EQ(f.ReadBlockChain(0, XDF_INT32, chain), nullptr);
  EXPECT_EQ(chain.TotalSize(), 3u);
  unsigned char rec[3] = {};
  // ReadRecord demands the exact stored size: 2 is refused for a 3-byte blob, 3 is accepted.
  EXPECT_EQ(Text(f.ReadRecord(0, XDF_INT32, rec, 2)),
            Text(DataFile::ErrorText(DFE_BAD_OBJECT_SIZE)));
  ASSERT_EQ(f.ReadRecord(0, XDF_INT32, rec, 3), nullptr);
  EXPECT_EQ(rec[2], 9);
  // A size-prefixed record larger than the buffer: what fits, the rest skipped.
  unsigned char part[5] = {};
  ASSERT_EQ(f.ReadSizedRecord(0, XDF_IMAGE_EDIT, part, 5, 2), nullptr);
  EXPECT_EQ(part[4], 0xAA);
  unsigned char whole[8] = {};
  // With more room than the record needs, all 6 bytes arrive, the size prefix included.
  ASSERT_EQ(f.ReadSizedRecord(0, XDF_IMAGE_EDIT, whole, 8, 2), nullptr);
  EXPECT_EQ(whole[5], 0xBB);
  EXPECT_EQ(Text(f.SeekEntry(5, XDF_STRING)), Text(DataFile::ErrorText(DFE_UNKNOWN_OBJECT)));
  // Slots 0, 1 and 2 count, as a file name entry is stored with the string type. Type 0 stands for
  // entries of whatever type.
  EXPECT_EQ(f.CountEntries(XDF_STRING), 3u);
  EXPECT_EQ(f.EntryOrdinal(2, 0), 2);
  // Slot 3 holds the XDF_INT32 blob, so it has no position among the strings.
  EXPECT_EQ(f.EntryOrdinal(3, XDF_STRING), -1);
}

TEST(Xdf, TextLengthLimits) {
  TempDir dir;
  const std::string name = dir.File("l.xdf");
  XtdDataFile f;
  ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
  std::string big(65535, 'x');
  // 65535 is the largest length the 2-byte prefix can hold. WriteTextEntry takes the length as
  // given, so no terminating zero is counted here.
  EXPECT_EQ(f.WriteTextEntry(big.data(), big.size(), 0, XDF_STRING), nullptr);
  big.push_back('y');
  EXPECT_EQ(Text(f.WriteTextEntry(big.data(), big.size(), 0, XDF_STRING)),
            "Maximale Stringlänge überschritten");
  EXPECT_EQ(f.CountEntries(0), 1u); // no slot reserved for the refused text
  // Prefix, text and one pad byte, since 65535 is odd; the refused text has not moved the end.
  EXPECT_EQ(f.EndOfData(), 1024u + 2 + 65535 + 1);
}

TEST(Xdf, StringListStoresFirstLinkWordLast) {
  TempDir dir;
  const std::string name = dir.File("s.xdf");
  NewStr list("alpha");
  list.AddEntry("be");
  list.AddEntry("gamma!");
  const uint32_t size = ListByteSize(list.text);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteStrings(list, 0), nullptr);
  }
  Bytes expected;
  // In memory the first link word lies 4 bytes before list.text. The file has the size, then
  // everything from list.text on, and that word at the very end.
  expected.u32(size).raw(list.text, size - 4).raw(list.text - 4, 4);
  if (size & 1)
    expected.u8(0);
  const auto bytes = ReadAll(name);
  EXPECT_EQ(Slice(bytes, 1024, bytes.size() - 1024), expected.b);
  // The list follows its 4-byte size, and its last 4 bytes are the moved link word.
  EXPECT_EQ(U32At(bytes, 1024 + 4 + size - 4), 3u); // "alpha" link: 3 units

  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  NewStr back;
  ASSERT_EQ(f.ReadStrings(0, back), nullptr);
  ASSERT_EQ(CountEntries(back.text), 3);
  EXPECT_STREQ(back.GetEntry(1), "be");
  EXPECT_STREQ(back.GetEntry(2), "gamma!");
  // Reading must put the word back in front of the text, or walking the list from its first entry
  // would fail.
  EXPECT_EQ(ReadLinkWord(back.text - 4), ReadLinkWord(list.text - 4));
  EXPECT_EQ(ReadLinkWord(back.GetEntry(1) - 4), ReadLinkWord(list.GetEntry(1) - 4));
}

// The header has room for 112 data entries plus one link. The next entry turns slot 112 into a
// link to a block of 226 further slots, whose last one is again kept for a link.
TEST(Xdf, DirectoryContinuationAtThe113thEntry) {
  TempDir dir;
  const std::string name = dir.File("c.xdf");
  const unsigned char one = 1;
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    for (int i = 0; i < 112; ++i)
      ASSERT_EQ(f.WriteBlob(XDF_INT16, &one, 1, 0), nullptr);
    const uint32_t end = f.EndOfData();
    // Each blob takes 4 size bytes and 1 data byte.
    EXPECT_EQ(end, 1024u + 112 * 5);
    ASSERT_EQ(f.WriteBlob(XDF_INT16, &one, 1, 0), nullptr);
    EXPECT_EQ(f.Entry(112).type, XDF_DIR_EXTENSION);
    EXPECT_EQ(f.Entry(112).aux, 226);
    EXPECT_EQ(f.Entry(112).offset, end);
    // The new block takes 226 * 8 = 1808 bytes at the old end of data, so the blob that caused it
    // lands behind the block, in slot 113.
    EXPECT_EQ(f.Entry(113).offset, end + 1808);
    // 112 + 226 = 338.
    EXPECT_EQ(f.LastEntry(), 338u);
    for (int i = 113; i < 337; ++i) // entries 114..337
      ASSERT_EQ(f.WriteBlob(XDF_INT16, &one, 1, 0), nullptr);
    // Slots 113 to 337 are full by now. Slot 338 becomes the second link, to a block of 256 slots,
    // and this blob goes to slot 339.
    ASSERT_EQ(f.WriteBlob(XDF_INT16, &one, 1, 7), nullptr); // the 338th data entry
    EXPECT_EQ(f.Entry(338).type, XDF_DIR_EXTENSION);
    EXPECT_EQ(f.Entry(338).aux, 256);
    EXPECT_EQ(f.Entry(339).aux, 7);
  }
  const auto bytes = ReadAll(name);
  const uint32_t link = 1024 + 112 * 5;
  EXPECT_EQ(U16At(bytes, 120 + 8 * 112), 26u);
  // The continuation block holds entries 113.. in the file, its last slot the next link.
  EXPECT_EQ(U16At(bytes, link), 2u);
  EXPECT_EQ(U32At(bytes, link + 4), link + 1808);
  EXPECT_EQ(U16At(bytes, link + 8 * 225), 26u);
  EXPECT_EQ(U16At(bytes, link + 8 * 225 + 2), 256u);

  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), true), nullptr);
  EXPECT_EQ(f.LastEntry(), 338u + 256);
  // The two links are not counted, which is why 338 data entries end at slot 339 and the first
  // free slot is 340.
  EXPECT_EQ(f.CountEntries(XDF_INT16), 338u);
  EXPECT_EQ(f.FirstFreeEntry(), 340u);
  f.SetCurrentEntry(112);
  // Index -1 searches from the current entry on; slot 112 is a link, so the match is slot 113.
  ASSERT_EQ(f.SeekEntry(-1, XDF_INT16), nullptr); // passes the link
  EXPECT_EQ(f.CurrentEntry(), 113u);
  NewStr s;
  uint16_t aux = 0;
  // Ordinal 337 is slot 339, as both links in front of it are passed over.
  ASSERT_EQ(f.ReadBlob(337, XDF_INT16, s, &aux), nullptr);
  EXPECT_EQ(aux, 7);
  // Appending keeps the directory consistent.
  ASSERT_EQ(f.WriteBlob(XDF_INT32, &one, 1, 0), nullptr);
  f.Close(true);
  XtdDataFile g;
  ASSERT_EQ(g.Open(name.c_str(), false), nullptr);
  EXPECT_EQ(g.CountEntries(XDF_INT32), 1u);
}

TEST(Xdf, VersionOneIsUpgradedOnWriting) {
  TempDir dir;
  const std::string name = dir.File("v1.xdf");
  // One text of 2 + 3 + 1 bytes ends at 1030. Changing the first magic byte to 0x13 makes it a
  // version 1 file.
  Bytes file = Header(1030, "", {{1, 0, 1024}});
  file.b[0] = 0x13;
  file.b[20] = 0x55;       // reserved words are zeroed on reading
  file.b[120 + 8 * 5] = 9; // a stale slot behind the first free one
  file.u16(3).str("ab", 3).u8(0);
  WriteAll(name, file.b);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), true), nullptr);
    EXPECT_EQ(f.CountEntries(0), 1u);
    const unsigned char one = 1;
    // The write takes slot 1, and the destructor then stores the header with the newer magic, the
    // cleared reserved bytes and without the stale slot 5.
    ASSERT_EQ(f.WriteBlob(XDF_INT16, &one, 1, 0), nullptr);
  }
  const auto bytes = ReadAll(name);
  EXPECT_EQ(U32At(bytes, 0), 0x17A6BB14u);
  EXPECT_EQ(bytes[20], 0);
  EXPECT_EQ(U16At(bytes, 120 + 8), 2u);
  EXPECT_EQ(U16At(bytes, 120 + 8 * 5), 0u);
  EXPECT_EQ(XdfVersion(0x17A6BB13), 1);
  // A magic that is not recognised gives version 0.
  EXPECT_EQ(XdfVersion(0x17A6BB15), 0);
}

TEST(Xdf, TypeNames) {
  EXPECT_STREQ(XdfTypeName(0), "unbekannt");
  EXPECT_STREQ(XdfTypeName(13), "Array");
  EXPECT_STREQ(XdfTypeName(26), "Erweiterung Inhaltsverzeichnis");
  EXPECT_STREQ(XdfTypeName(42), "Ebenennamen");
  // 42 is the last type with a name; numbers beyond it fall back to the same word as 0.
  EXPECT_STREQ(XdfTypeName(43), "unbekannt");
}
