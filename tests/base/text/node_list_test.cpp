/*
 * Checks a list of linked nodes that is addressed by index: inserting, removing and moving return
 * the resulting index or node, and -1 or null when nothing was done. The fixture starts each test
 * with A, B, C, and Names turns the present order into a string to compare.
 */
#include "base/text/node_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct Named : ListNode {
  explicit Named(char n) : name(n) {}
  char name;
};

std::string Names(const NodeList &list) {
  std::string s;
  for (int64_t i = 0; i < static_cast<int64_t>(list.Count()); ++i)
    s += static_cast<Named *>(list.GetNode(i))->name;
  return s;
}

class NodeListAbc : public ::testing::Test {
protected:
  void SetUp() override {
    for (Named *n : {&a, &b, &c})
      list.Insert(n, -1);
  }
  // The nodes are fixture members, not heap objects, so the list must not delete them. They are
  // declared before the list and therefore outlive it.
  Named a{'A'}, b{'B'}, c{'C'}, d{'D'};
  NodeList list;
};
} // namespace

TEST_F(NodeListAbc, Insert) {
  EXPECT_EQ(Names(list), "ABC");
  EXPECT_EQ(list.Insert(&d, -1), 3);
  EXPECT_EQ(Names(list), "ABCD");
  EXPECT_EQ(list.Insert(nullptr, 0), -1);
  EXPECT_EQ(list.Count(), 4u);

  NodeList other;
  Named x{'x'}, y{'y'}, z{'z'};
  EXPECT_EQ(other.Insert(&x, 5), 0); // beyond the count: appended
  EXPECT_EQ(other.Insert(&y, 0), 0);
  EXPECT_EQ(other.Insert(&z, 1), 1);
  EXPECT_EQ(Names(other), "yzx");
}

TEST_F(NodeListAbc, RemoveHandsTheNodeBack) {
  EXPECT_EQ(list.Remove(2), &c);
  EXPECT_EQ(Names(list), "AB");
  EXPECT_EQ(list.GetNode(2), nullptr);
  EXPECT_EQ(list.Remove(2), nullptr);
  EXPECT_EQ(list.Remove(-1), nullptr);
  EXPECT_EQ(list.Remove(0), &a);
  EXPECT_EQ(Names(list), "B");
  EXPECT_EQ(list.Insert(&c, 1), 1);
  EXPECT_EQ(Names(list), "BC");
}

TEST_F(NodeListAbc, Move) {
  // The second argument is the node's final index, counted after it has been taken out: A leaves
  // BC and lands at 2, giving BCA.
  EXPECT_EQ(list.Move(0, 2), 2);
  EXPECT_EQ(Names(list), "BCA");
  EXPECT_EQ(list.Move(1, 1), -1);
  EXPECT_EQ(list.Move(3, 0), -1);
  EXPECT_EQ(list.Move(2, 0), 0);
  EXPECT_EQ(Names(list), "ABC");
  EXPECT_EQ(list.Move(0, 99), 2); // beyond the end: the last place
  EXPECT_EQ(Names(list), "BCA");
  EXPECT_EQ(list.Move(1, 0), 0);
  EXPECT_EQ(Names(list), "CBA");
  EXPECT_EQ(list.Move(2, -1), -1); // already last
  EXPECT_EQ(list.Count(), 3u);

  NodeList empty;
  EXPECT_EQ(empty.Move(0, 0), -1);
  EXPECT_EQ(empty.GetNode(0), nullptr);
}
