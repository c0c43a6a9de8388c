#include "datasets/model/dset_iterators.h"

#include <gtest/gtest.h>

TEST(DDtIterator, WalksByIndexAndQueriesFlags) {
  DDataHead head;
  head.InsertNew(0, 4);
  head.GetAt(1)->SetFlags(true, DsMarked);
  head.GetAt(3)->SetFlags(true, DsNewlyLoaded | DsModified);

  DDtIterator it(&head);
  EXPECT_EQ(it.index, 0u);
  EXPECT_EQ(it.node, nullptr);
  EXPECT_EQ(it.Current(), head.first);
  EXPECT_EQ(it.Next(), head.GetAt(1));
  EXPECT_EQ(it.node, head.GetAt(1));
  EXPECT_EQ(it.MoveTo(3), head.GetAt(3));
  EXPECT_EQ(it.Next(), nullptr); // past the end
  EXPECT_EQ(it.index, 4u);
  EXPECT_FALSE(it.IsValid());
  EXPECT_EQ(it.Current(), nullptr);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.index, 4u);
  EXPECT_EQ(it.MoveTo(0), head.first); // back: looked up from the first set
  EXPECT_EQ(it.Count(), 4u);

  // A cached node is dropped when the list changes under a jump.
  head.Rearrange(0, 2, 0);
  EXPECT_EQ(it.MoveTo(2), head.GetAt(2));

  DDtQuery q(&head, DsMarked | DsNewlyLoaded);
  int hits = 0;
  for (uint32_t i = 0; i < 5; ++i)
    hits += q.Matches(i);
  EXPECT_EQ(hits, 2);
  EXPECT_FALSE(DDtQuery(&head, DsChanged).Matches(3));
  EXPECT_EQ(DDtIterator(nullptr).Current(), nullptr);
}
