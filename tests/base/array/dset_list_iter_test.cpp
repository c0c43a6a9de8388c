#include "base/array/dset_list_iter.h"

#include <gtest/gtest.h>

namespace {
struct Node : DSetLink {
  Node *next = nullptr;
  mutable int visits = 0;
  DSetLink *NextDSet() const override {
    ++visits;
    return next;
  }
};
} // namespace

TEST(DSetListIter, SeekWalksForwardOrRestartsAtTheFirst) {
  Node n[4];
  for (int i = 0; i < 3; ++i)
    n[i].next = &n[i + 1];
  DSetListIter it(&n[0]);
  EXPECT_EQ(it.Seek(0), &n[0]);
  EXPECT_EQ(it.Seek(2), &n[2]);
  EXPECT_EQ(it.index, 2);
  // Forward from the current data set: the first two are not walked again.
  n[0].visits = n[1].visits = 0;
  EXPECT_EQ(it.Seek(3), &n[3]);
  EXPECT_EQ(n[0].visits + n[1].visits, 0);
  // Backwards: from the first.
  EXPECT_EQ(it.Seek(1), &n[1]);
  EXPECT_EQ(n[0].visits, 1);
  EXPECT_EQ(it.Seek(-1), nullptr);
  EXPECT_EQ(it.index, 1);
  EXPECT_EQ(it.current, &n[1]);
  // Past the end: null, and the cursor stands past the last data set.
  EXPECT_EQ(it.Seek(6), nullptr);
  EXPECT_EQ(it.current, nullptr);
  EXPECT_EQ(it.index, 4);
  EXPECT_EQ(it.Seek(5), nullptr);
  EXPECT_EQ(it.Seek(3), &n[3]);
  DSetListIter none;
  EXPECT_EQ(none.Seek(0), nullptr);
  EXPECT_EQ(none.Seek(2), nullptr);
}
