#include "datasets/model/data_head.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A list of n sets whose comments are their original indices.
void Fill(DDataHead &head, uint32_t n) {
  head.InsertNew(0, n);
  for (uint32_t i = 0; i < n; ++i)
    head.GetAt(i)->SetComment(std::to_string(i).c_str());
}

// The comments in list order ("_" for a set without one); checks that count matches the chain.
std::string Order(const DDataHead &head) {
  std::string s;
  uint32_t n = 0;
  for (const BrelixData *set = head.first; set; set = set->next, ++n)
    s += std::string(s.empty() ? "" : " ") + (set->comment[0] ? set->comment : "_");
  EXPECT_EQ(n, head.count);
  return s;
}

} // namespace

TEST(DDataHead, GetAtOutOfRangeIsNull) {
  DDataHead head;
  EXPECT_EQ(head.GetAt(0), nullptr);
  Fill(head, 3);
  EXPECT_STREQ(head.GetAt(2)->comment, "2");
  EXPECT_EQ(head.GetAt(3), nullptr);
  EXPECT_EQ(head.GetAt(static_cast<uint32_t>(-1)), nullptr);
}

TEST(DDataHead, InsertNewMakesEmptyDefaultSets) {
  DDataHead head;
  Fill(head, 3);
  BrelixData *made = head.InsertNew(3, 2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, head.GetAt(3)); // the first of the new block
  EXPECT_EQ(Order(head), "0 1 2 _ _");
  const BrelixData &s = *head.GetAt(4);
  EXPECT_EQ(s.X.Dims(), nullptr);
  EXPECT_EQ(s.Y.Dims(), nullptr);
  EXPECT_EQ(s.Z.Dims(), nullptr);
  EXPECT_EQ(s.noZ, 0);
  EXPECT_EQ(s.flags, 0u);
  EXPECT_EQ(s.editor, nullptr);
  EXPECT_EQ(s.FileName(), nullptr);
  EXPECT_EQ(s.symbol, -4);
  EXPECT_EQ(s.DataLabels(), nullptr);

  EXPECT_EQ(head.InsertNew(6, 1), nullptr);
  EXPECT_EQ(Order(head), "0 1 2 _ _");

  ASSERT_NE(head.InsertNew(1, 1), nullptr);
  EXPECT_EQ(Order(head), "0 _ 1 2 _ _");
}

TEST(DDataHead, RearrangeFollowsItsRules) {
  struct Case {
    uint32_t from, to, n;
    bool result;
    const char *order;
  };
  const uint32_t ins = DDataHead::kInsert;
  const Case cases[] = {
      {2, 2, 3, true, "0 1 5"},             // delete
      {4, 4, 5, false, "0 1 2 3 4 5"},      // block beyond the end
      {2, 5, 3, false, "0 1 2 3 4 5"},      // no change
      {2, 4, 3, false, "0 1 2 3 4 5"},      // target inside the block
      {0, 7, 1, false, "0 1 2 3 4 5"},      // target beyond the end
      {4, 1, 0, true, "0 4 2 3 1 5"},       // swap
      {1, 2, 0, true, "0 2 1 3 4 5"},       // neighbours
      {2, 1, 0, true, "0 2 1 3 4 5"},       // neighbours, given the other way round
      {0, 5, 0, true, "5 1 2 3 4 0"},       // first and last
      {6, 0, 0, false, "0 1 2 3 4 5"},      // swap with count
      {0, 6, 2, true, "2 3 4 5 0 1"},       // block to the end, kept in order
      {3, 1, 2, true, "0 3 4 1 2 5"},       // block backwards
      {1, 5, 2, true, "0 3 4 1 2 5"},       // block forwards
      {2, ins, 2, true, "0 1 _ _ 2 3 4 5"}, // insertion
      {6, ins, 1, true, "0 1 2 3 4 5 _"},   // insertion at the end
      {7, ins, 1, false, "0 1 2 3 4 5"},    // insertion beyond the end
  };
  for (const Case &c : cases) {
    DDataHead head;
    Fill(head, 6);
    EXPECT_EQ(head.Rearrange(c.from, c.to, c.n), c.result) << c.from << " " << c.to << " " << c.n;
    EXPECT_EQ(Order(head), c.order) << c.from << " " << c.to << " " << c.n;
  }
}

TEST(DDataHead, DeleteCutsToTheListAndClearEmptiesIt) {
  DDataHead head;
  Fill(head, 5);
  EXPECT_EQ(head.Delete(5, 1), 0u);
  EXPECT_EQ(head.Delete(3, 10), 2u);
  EXPECT_EQ(Order(head), "0 1 2");
  EXPECT_EQ(head.Delete(0, 1), 1u);
  EXPECT_EQ(Order(head), "1 2");
  head.Clear();
  EXPECT_EQ(head.first, nullptr);
  EXPECT_EQ(head.count, 0u);
}

TEST(DDataHead, FindByEditor) {
  DDataHead head;
  Fill(head, 3);
  auto *window = reinterpret_cast<GridFrame *>(&head); // only compared, never used
  uint32_t index = 99;
  EXPECT_EQ(head.FindByEditor(window, index), nullptr);
  EXPECT_EQ(index, 3u);
  head.GetAt(1)->editor = window;
  EXPECT_EQ(head.FindByEditor(window, index), head.GetAt(1));
  EXPECT_EQ(index, 1u);
}

TEST(DSetMarking, ChangedBitReachesSetsSharingAnArray) {
  DDataHead head;
  Fill(head, 4);
  BrelixData &a = *head.GetAt(0);
  a.X.Resize1D(5);
  a.Y.Resize1D(5);
  head.GetAt(2)->Y.Assign(a.X, Arry::CopyShare);
  head.GetAt(3)->X.Resize1D(5); // same shape, own data

  auto changed = [&] {
    std::string s;
    for (const BrelixData *set = head.first; set; set = set->next)
      s += (set->flags & DsChanged) ? '1' : '0';
    return s;
  };
  DSetListIter it(head.first);
  EXPECT_TRUE(DSetMarkChanged(it, 0, false));
  EXPECT_EQ(changed(), "1000");
  EXPECT_TRUE(DSetMarkChanged(it, 0, true));
  EXPECT_EQ(changed(), "1010");
  EXPECT_FALSE(DSetMarkChanged(it, 4, true));
  EXPECT_FALSE(DSetMarkChanged(it, -1, true));

  for (BrelixData *set = head.first; set; set = set->next)
    set->SetFlags(false, DsChanged);
  // The object itself: only its owner.
  EXPECT_TRUE(DSetMarkArrayUsers(it, &head.GetAt(3)->X, true)); // not shared
  EXPECT_EQ(changed(), "0001");
  EXPECT_EQ(it.index, 0);
  // By sharing: every set viewing the block.
  EXPECT_TRUE(DSetMarkArrayUsers(it, &head.GetAt(2)->Y, true));
  EXPECT_EQ(changed(), "1011");
  const Arry foreign(ArrDouble, 3u);
  EXPECT_FALSE(DSetMarkArrayUsers(it, &foreign, false));
}
