/*
 * Exercises how an edit control's text, selection and margins are saved into a block chain and
 * read back. A block is a 36-byte little-endian record followed by the text and a zero byte, but
 * the reader also accepts bare text and records of other sizes. A fake control stands in for the
 * window, the helpers turn raw bytes into a chain and back, and the tests compare both the stored
 * bytes and the restored state.
 */
#include "base/datafile/le_bytes.h"
#include "base/text/block_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An edit control as plain state; lengths in bytes (UTF-8), not characters.
struct FakeEdit : EditTextControl {
  std::string text;
  std::pair<int, int> selection{0, 0};
  std::string GetText() override { return text; }
  // Setting the text drops the selection, so a restore must call SetText before SetSelection; in
  // the other order the round-trip test would end with {0, 0}.
  void SetText(std::string_view t) override {
    text = t;
    selection = {0, 0};
  }
  int GetTextLength() override { return static_cast<int>(text.size()); }
  std::pair<int, int> GetSelection() override { return selection; }
  void SetSelection(int start, int end) override { selection = {start, end}; }
};

// Flattens the whole chain into one vector, so tests can address the stored bytes by offset.
std::vector<unsigned char> Bytes(const BlockChain &chain) {
  std::vector<unsigned char> out(chain.TotalSize());
  BlockReader(chain).Read(out.data(), out.size());
  return out;
}

// Appends the bytes as one block. When AppendBlock returns null nothing is copied, which matters
// for the empty case.
void Fill(BlockChain &chain, const std::vector<unsigned char> &bytes) {
  if (unsigned char *p = chain.AppendBlock(bytes.size()))
    std::memcpy(p, bytes.data(), bytes.size());
}

} // namespace

TEST(EditorTextRecord, StoresMarginsTopLeftBottomRightUnits) {
  EditorTextRecord r;
  r.rich = 1;
  r.selStart = 3;
  r.selEnd = 7;
  r.margins[EditorTextRecord::Left] = 2500;
  r.margins[EditorTextRecord::Top] = 2000;
  r.margins[EditorTextRecord::Right] = 1800;
  r.margins[EditorTextRecord::Bottom] = 1500;
  r.margins[EditorTextRecord::Units] = 8;
  unsigned char raw[36];
  r.Store(raw);
  // The mark 0x38AF (14511) and the size are 16-bit; rich, the selection and the margins follow as
  // 32-bit values at offsets 4, 8, 12 and 16. In memory the margins run left, top, right, bottom;
  // stored they run top 0x07D0 = 2000, left 0x09C4 = 2500, bottom 0x05DC = 1500, right 0x0708 =
  // 1800, then units.
  const unsigned char expected[36] = {0xAF, 0x38, 36, 0, 1,    0, 0, 0, 3,    0, 0, 0,
                                      7,    0,    0,  0, 0xD0, 7, 0, 0, 0xC4, 9, 0, 0,
                                      0xDC, 5,    0,  0, 0x08, 7, 0, 0, 8,    0, 0, 0};
  EXPECT_EQ(std::memcmp(raw, expected, 36), 0);
  // Read back, the swap is undone.
  const auto back = EditorTextRecord::Load(raw, 36);
  ASSERT_TRUE(back);
  const int32_t margins[5] = {2500, 2000, 1800, 1500, 8};
  EXPECT_EQ(std::memcmp(back->margins, margins, sizeof margins), 0);
  EXPECT_EQ(back->selEnd, 7);
  EXPECT_TRUE(back->HasMargins());
}

TEST(EditorTextRecord, EditTextRoundTripsTextAndSelection) {
  FakeEdit edit;
  edit.text = "PRINT(6*7)\r\n42\r\n>";
  edit.selection = {2, 5};
  BlockChain chain;
  const EditorTextRecord r = chain.PutEditText(edit);
  EXPECT_EQ(r.rich, 0u);
  const std::vector<unsigned char> bytes = Bytes(chain);
  // 36 record bytes, 17 text bytes and the terminating zero: 54 in all.
  ASSERT_EQ(bytes.size(), 36 + edit.text.size() + 1);
  EXPECT_EQ(GetU16(bytes.data()), 14511);
  EXPECT_EQ(bytes.back(), 0);
  // Offsets 16 to 35 hold the five margins, which stay zero because PutEditText is given only the
  // control.
  for (int i = 16; i < 36; ++i)
    EXPECT_EQ(bytes[i], 0) << i;

  FakeEdit restored;
  // Nonzero start values make it visible that the stored zeros were really taken over.
  int32_t margins[5] = {9, 9, 9, 9, 9};
  const auto got = chain.GetEditText(restored, margins);
  ASSERT_TRUE(got);
  EXPECT_EQ(restored.text, edit.text);
  EXPECT_EQ(restored.selection, (std::pair<int, int>{2, 5}));
  // Size 36 takes the (zero) margins.
  EXPECT_EQ(margins[0], 0);
}

TEST(EditorTextRecord, ReadsBlocksWithoutOrWithShortRecords) {
  struct Case {
    const char *what;
    std::vector<unsigned char> block;
    bool record;
    std::string text;
    std::pair<int, int> selection;
    bool marginsTaken;
  };
  // Builds a record that declares only 20 bytes. Cutting the vector to 20 drops the 77 at offset
  // 16, so "abc" starts exactly where the declared size ends, and the margins have no stored
  // source.
  std::vector<unsigned char> shortSize(36, 0);
  PutU16(shortSize.data(), 14511);
  PutU16(shortSize.data() + 2, 20);
  PutU32(shortSize.data() + 8, 1);
  PutU32(shortSize.data() + 12, 2);
  PutU32(shortSize.data() + 16, 77);
  const std::string tail = "abc";
  shortSize.resize(20);
  shortSize.insert(shortSize.end(), tail.begin(), tail.end());
  shortSize.push_back(0);
  // The declared size of 500 runs past the 10 bytes present. It still counts as a record, but
  // yields empty text and a zero selection.
  std::vector<unsigned char> beyond(10, 0);
  PutU16(beyond.data(), 14511);
  PutU16(beyond.data() + 2, 500);
  // Without a record the caret goes behind the converted text. 'G', 0xF6 is two bytes in the block
  // but three as UTF-8, hence {3, 3}. The mark alone in a three-byte block is likewise read as
  // Windows-1252 text, 0xAF becoming C2 AF.
  const std::vector<Case> cases = {
      {"plain text, caret after it", {'a', 'b', 'c', 0}, false, "abc", {3, 3}, false},
      {"no terminating zero", {'x', 'y'}, false, "xy", {2, 2}, false},
      {"three bytes are never a record",
       {0xAF, 0x38, 0},
       false,
       "\xC2\xAF"
       "8",
       {3, 3},
       false},
      {"Windows-1252 text", {'G', 0xF6, 0}, false, "G\xC3\xB6", {3, 3}, false},
      {"size 20 keeps margins", shortSize, true, "abc", {1, 2}, false},
      {"size beyond the block", beyond, true, "", {0, 0}, false},
      {"empty block", {}, false, "", {0, 0}, false},
  };
  for (const Case &c : cases) {
    BlockChain chain;
    Fill(chain, c.block);
    FakeEdit edit;
    // -5 appears in no stored record, so any change in the array means the margins were written.
    int32_t margins[5] = {-5, -5, -5, -5, -5};
    const auto got = chain.GetEditText(edit, margins);
    EXPECT_EQ(got.has_value(), c.record) << c.what;
    EXPECT_EQ(edit.text, c.text) << c.what;
    EXPECT_EQ(edit.selection, c.selection) << c.what;
    EXPECT_EQ(margins[1] != -5, c.marginsTaken) << c.what;
  }
}
