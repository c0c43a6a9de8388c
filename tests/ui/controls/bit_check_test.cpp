#include "ui/controls/list_controls_dialog.h"

#include "ui/support/ui_fixture.h"

namespace {

using namespace listtest;

Button &Box(ListsDialog &d, int k) { return *d.GetControlAs<Button>(kFirstBit + k); }

std::vector<int> Checks(ListsDialog &d) {
  return {Box(d, 0).GetCheck(), Box(d, 1).GetCheck(), Box(d, 2).GetCheck()};
}

TEST(BitCheck, BoxesShowTheMaskBitsInOrderAndStoreKeepsTheOtherBits) {
  uint16_t word = 0x8006; // bits 1, 2 and 15; mask 0x0B shows bits 0, 1 and 3
  ListsDialog d(nullptr, {.bits = &word});
  ASSERT_TRUE(d.Create());
  BitCheck &run = *d.checks;
  EXPECT_EQ(Checks(d), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(run.GetBits(), 0x02u);
  EXPECT_FALSE(run.GetOptions() & kBitCheck32Bit);

  // Bit 3 is box 302; bit 2 has no box.
  run.CheckBit(3, 1);
  EXPECT_EQ(Box(d, 2).GetCheck(), BST_CHECKED);
  EXPECT_TRUE(run.IsBitChecked(3));
  run.EnableBit(2, false);
  run.CheckBit(2, 1);
  run.CheckBit(-1, 1);
  run.CheckBit(40, 1);
  EXPECT_FALSE(run.IsBitChecked(2));
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(Box(d, k).IsEnabled()) << k;
  run.EnableBit(3, false);
  EXPECT_FALSE(Box(d, 2).IsEnabled());

  // The user ticks box 300; only Store writes, and the bits outside the mask stay.
  Box(d, 0).Click();
  EXPECT_EQ(d.CodesFrom(kFirstBit), std::vector<int>{BN_CLICKED});
  EXPECT_EQ(word, 0x8006);
  run.Store();
  EXPECT_EQ(word, 0x800F);

  // An indeterminate box counts as unchecked.
  Box(d, 2).SetCheck(BST_INDETERMINATE);
  EXPECT_FALSE(run.IsBitChecked(3));
  run.Store();
  EXPECT_EQ(word, 0x8007);

  // Only the box of the lowest common bit answers.
  run.SetBits(0x08);
  EXPECT_EQ(Checks(d), (std::vector<int>{0, 0, 1}));
  EXPECT_FALSE(run.IsFlagChecked(0x0A)); // bit 1: box 301
  EXPECT_TRUE(run.IsFlagChecked(0x0C));  // bit 3: box 302
  EXPECT_FALSE(run.IsFlagChecked(0x04)); // no common bit

  // Binding shows the new word at once and unbinding leaves the boxes.
  uint16_t other = 0x0001;
  run.Bind(&other);
  EXPECT_EQ(Checks(d), (std::vector<int>{1, 0, 0}));
  run.Bind(static_cast<uint16_t *>(nullptr));
  run.Store(); // unbound: nothing
  EXPECT_EQ(Checks(d), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(other, 0x0001);
  EXPECT_EQ(word, 0x8007);
  d.Destroy(IDCANCEL);
}

TEST(BitCheck, EnableBitsShowsEnabledBoxesOnlyWhenAsked) {
  ListsDialog d(nullptr);
  ASSERT_TRUE(d.Create());
  BitCheck &run = *d.checks;
  ShowDlgItem(d, kFirstBit, false);
  ShowDlgItem(d, kFirstBit + 1, false);
  run.EnableBits(0x02); // box 301 enabled, 300 and 302 disabled
  EXPECT_FALSE(Box(d, 1).IsVisibleItself());
  run.SetOptions(run.GetOptions() | kBitCheckEnableShows);
  run.EnableBits(0x02);
  EXPECT_TRUE(Box(d, 1).IsVisibleItself());
  EXPECT_TRUE(Box(d, 1).IsEnabled());
  EXPECT_FALSE(Box(d, 0).IsVisibleItself()); // disabled, not shown
  EXPECT_FALSE(Box(d, 0).IsEnabled());
  EXPECT_TRUE(Box(d, 2).IsVisibleItself());
  EXPECT_FALSE(Box(d, 2).IsEnabled());
  d.Destroy(IDCANCEL);
}

TEST(BitCheck, HighMaskBitsSignExtensionAndBit31) {
  {
    // Bits 0, 15 and 16 on a 16-bit word: bit 15 stands for 16 too, which cannot be stored.
    uint16_t word = 0x8000;
    ListsDialog d(nullptr, {.mask = 0x00018001u, .bits = &word});
    ASSERT_TRUE(d.Create());
    EXPECT_EQ(Checks(d), (std::vector<int>{0, 1, 1}));
    Box(d, 1).SetCheck(BST_UNCHECKED);
    d.checks->Store();
    EXPECT_EQ(word, 0x0000);
    d.Destroy(IDCANCEL);
  }
  {
    uint32_t word = 0x80000100u;
    ListsDialog d(nullptr, {.mask = 0x80000003u, .bits32 = &word});
    ASSERT_TRUE(d.Create());
    EXPECT_TRUE(d.checks->GetOptions() & kBitCheck32Bit);
    EXPECT_EQ(Checks(d), (std::vector<int>{0, 0, 1})); // bit 31's box is the last
    EXPECT_TRUE(d.checks->IsBitChecked(31));
    d.checks->CheckBit(31, 0);
    d.checks->CheckBit(0, 1);
    d.checks->Store();
    EXPECT_EQ(word, 0x00000101u);
    d.Destroy(IDCANCEL);
  }
}

TEST(V16Check, StoreWritesOneOrZeroAndCheck16ReadsTheState) {
  int16_t flag = 7;
  ListsDialog d(nullptr, {.autoScale = &flag});
  ASSERT_TRUE(d.Create());
  V16Check &box = *d.check16;
  EXPECT_TRUE(box.IsChecked());
  box.Store();
  EXPECT_EQ(flag, 1);
  box.Click(); // the user unticks it
  EXPECT_EQ(box.GetFlag(), 0);
  EXPECT_EQ(flag, 1);
  box.Store();
  EXPECT_EQ(flag, 0);
  int16_t other = -5;
  box.Bind(&other);
  EXPECT_TRUE(box.IsChecked());
  box.Uncheck();
  EXPECT_EQ(box.SendMessage(BM_GETCHECK), BST_UNCHECKED);
  box.SetChecked(2);
  EXPECT_EQ(box.GetFlag(), 1);
  box.Store();
  EXPECT_EQ(other, 1);
  d.Destroy(IDCANCEL);
}

} // namespace
