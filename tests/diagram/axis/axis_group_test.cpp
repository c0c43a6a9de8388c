/*
 * Checks the naming and placing of coordinate axes and the linked list of axis groups that holds
 * them. An axis is addressed by an axis index and a group number, joined as id = group * 3 + axis.
 * The first tests compare what an id yields (name, position, grid, type, link) with fixed tables.
 * The list tests insert, remove and replace while following who owns the group or axis, and the
 * last test covers the id and index arithmetic.
 */
#include "diagram/axis/axis_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A group whose X axis carries a marker position, to tell groups apart.
AxisGroup *MarkedGroup(double marker) {
  // The caller hands this raw pointer to Insert; from then on the list owns the group until Remove
  // returns it as a unique_ptr.
  auto *g = new AxisGroup;
  g->x = std::make_unique<Axis>();
  g->x->pos0 = marker;
  return g;
}

// Follows next from the head, so it checks the links themselves and not just the count; a group
// without an X axis shows up as -1.
std::vector<double> Markers(const AxisGroupList &list) {
  std::vector<double> v;
  for (const AxisGroup *g = list.head; g; g = g->next)
    v.push_back(g->x ? g->x->pos0 : -1);
  return v;
}

} // namespace

TEST(AxisSpec, NamesPositionsAndDefaults) {
  // Even groups step outwards from the low side by 0.05 (group 2 at -0.05, group 4 at -0.1), odd
  // groups from the high side (group 3 at 1.05, group 5 at 1.1). An axis index of 7 is named as Z
  // but still counts in full in the id: 4 * 3 + 7 = 19.
  struct Case {
    int axis, group;
    const char *name;
    double pos;
    double grid;
  } cases[] = {
      {2, 3, "Z4-Achse", 1.05, 0}, {0, 2, "X3-Achse", -0.05, 0}, {0, 0, "X1-Achse", 0, -0.01},
      {1, 1, "Y2-Achse", 1, 0},    {1, 5, "Y6-Achse", 1.1, 0},   {7, 4, "Z5-Achse", -0.1, 0},
  };
  for (const Case &c : cases) {
    AxisSpec s;
    s.Init(c.axis, c.group);
    EXPECT_STREQ(s.name, c.name);
    EXPECT_NEAR(s.pos, c.pos, 1e-15) << c.name;
    EXPECT_EQ(s.grid, c.grid) << c.name;
    EXPECT_EQ(s.type, AXIS_LINEAR) << c.name;
    EXPECT_EQ(s.link, 0) << c.name;
    EXPECT_EQ(s.id, static_cast<uint32_t>(c.group * 3 + c.axis)) << c.name;
  }

  // InitDefault differs from Init in groups 0 and 1: the names carry no number, and group 1 gets
  // type 1 and link = axis + 1, its partner in group 0. From group 2 on the numbered names return.
  struct DefaultCase {
    int axis, group;
    const char *name;
    int32_t type, link;
  } defaults[] = {
      {0, 0, "X-Achse", 2, 0},     {1, 0, "Y-Achse", 2, 0},      {2, 0, "Y-Achse", 2, 0},
      {0, 1, "Obere Achse", 1, 1}, {1, 1, "Rechte Achse", 1, 2}, {2, 1, "Rechte Achse", 1, 3},
      {1, 2, "Y3-Achse", 2, 0},
  };
  for (const DefaultCase &c : defaults) {
    AxisSpec s;
    s.InitDefault(c.axis, c.group);
    EXPECT_STREQ(s.name, c.name);
    EXPECT_EQ(s.type, c.type) << c.name;
    EXPECT_EQ(s.link, c.link) << c.name;
  }
  // The longest name tried here has 14 characters, so kNameRoom must hold 15 bytes with the
  // terminator.
  char name[AxisSpec::kNameRoom];
  DefaultAxisName(name, 2, 999999);
  EXPECT_STREQ(name, "Z1000000-Achse");
}

TEST(AxisSpec, ThreeDimensionalPositions) {
  // Indexed by group % 4, then axis, giving pos and pos2: the four edges parallel to an axis
  // repeat from group 4 on.
  const double table[4][3][2] = {
      {{0, 0}, {0, 1}, {0, 0}},
      {{1, 0}, {0, 0}, {0, 1}},
      {{1, 1}, {1, 0}, {1, 1}},
      {{0, 1}, {1, 1}, {1, 0}},
  };
  for (int group = 0; group < 8; ++group)
    for (int axis = 0; axis < 3; ++axis) {
      AxisSpecRange s;
      // Set beforehand to show that Init clears the second grid value as well.
      s.grid2 = 5;
      s.Init(axis, group);
      EXPECT_EQ(s.pos, table[group % 4][axis][0]) << group << " " << axis;
      EXPECT_EQ(s.pos2, table[group % 4][axis][1]) << group << " " << axis;
      EXPECT_EQ(s.grid, 0);
      EXPECT_EQ(s.grid2, 0);
    }
  AxisSpecRange s;
  // 7 = 2 * 3 + 1 is axis 1 of group 2, hence the Y3 name and the positions 1 and 0 from
  // table[2][1].
  s.InitFromId(7);
  EXPECT_STREQ(s.name, "Y3-Achse");
  EXPECT_EQ(s.pos, 1);
  EXPECT_EQ(s.pos2, 0);
  s.SetPos(0.25, 0.5);
  s.SetGrid(-0.01, 1);
  EXPECT_EQ(s.pos2, 0.5);
  EXPECT_EQ(s.grid, -0.01);
}

TEST(AxisGroupList, InsertRemoveAndLookup) {
  AxisGroupList list;
  // Insert returns the new count, or -1 for a null group, which leaves the list as it was.
  EXPECT_EQ(list.Insert(nullptr, 0), -1);
  EXPECT_EQ(list.Insert(MarkedGroup(1), 0), 1);
  EXPECT_EQ(list.Insert(MarkedGroup(2), 1), 2);  // pos = count appends
  EXPECT_EQ(list.Insert(MarkedGroup(0), 0), 3);  // pos 0: new head
  EXPECT_EQ(list.Insert(MarkedGroup(9), -1), 4); // outside: appended
  EXPECT_EQ(list.Insert(MarkedGroup(8), 17), 5);
  EXPECT_EQ(list.Insert(MarkedGroup(5), 2), 6);
  EXPECT_EQ(Markers(list), (std::vector<double>{0, 1, 5, 2, 9, 8}));

  EXPECT_EQ(list.GetGroup(-1), nullptr);
  EXPECT_EQ(list.GetGroup(6), nullptr);
  EXPECT_EQ(list.GetGroup(2)->x->pos0, 5);
  EXPECT_TRUE(list.Exists(5));
  EXPECT_FALSE(list.Exists(6));
  EXPECT_FALSE(list.Exists(-1));

  // Remove hands ownership back and cuts the group's next pointer, so the returned group no longer
  // leads into the list.
  std::unique_ptr<AxisGroup> removed = list.Remove(2);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->x->pos0, 5); // the axes stay with the group
  EXPECT_EQ(removed->next, nullptr);
  EXPECT_EQ(list.count, 5);
  // Five groups are left, so the valid positions are 0 to 4 and position 5 yields null without
  // changing the list.
  EXPECT_EQ(list.Remove(5), nullptr);
  list.Delete(0);
  EXPECT_EQ(Markers(list), (std::vector<double>{1, 2, 9, 8}));
  // Removes the tail; the list then ends at the group marked 9.
  list.Delete(3);
  EXPECT_EQ(Markers(list), (std::vector<double>{1, 2, 9}));
  list.Clear();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
}

TEST(AxisGroupList, GroupsOwnTheirAxes) {
  AxisGroup g;
  EXPECT_TRUE(g.IsEmpty());
  // The slots are 0 to 2; the group takes ownership of the axis passed in.
  g.ReplaceAxis(2, std::make_unique<Axis>());
  EXPECT_FALSE(g.IsEmpty());
  EXPECT_NE(g.Get(2), nullptr);
  EXPECT_EQ(g.Get(3), nullptr);
  auto y = std::make_unique<Axis>();
  y->min = -4;
  g.ReplaceAxis(1, std::move(y));
  g.ReplaceAxis(5, std::make_unique<Axis>()); // no such slot: the axis is dropped
  EXPECT_EQ(g.Get(1)->min, -4);
  g.DeleteAxis(2);
  g.DeleteAxis(1);
  // An index outside the slots is ignored.
  g.DeleteAxis(-1);
  EXPECT_TRUE(g.IsEmpty());
}

TEST(AxisGroupList, IdStepping) {
  std::vector<uint32_t> flat, solid;
  // With two dimensions the ids of the third axis are skipped, so 1 is followed by 3; with three
  // dimensions each id is visited.
  for (uint32_t id = 0; id < 9; id = NextAxisId(id, 2))
    flat.push_back(id);
  for (uint32_t id = 0; id < 5; id = NextAxisId(id, 3))
    solid.push_back(id);
  EXPECT_EQ(flat, (std::vector<uint32_t>{0, 1, 3, 4, 6, 7}));
  EXPECT_EQ(solid, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(RotateIndex(3, 4, 5), 2);
  EXPECT_EQ(RotateIndex(0, -1, 5), 4);
  // Negative steps of more than one turn wrap too: 1 - 13 = -12, and -12 + 15 = 3.
  EXPECT_EQ(RotateIndex(1, -13, 5), 3);
  EXPECT_EQ(CycleCounter(3, 5), 4);
  EXPECT_EQ(CycleCounter(4, 5), 0);
}
