/*
 * Checks how the client's list of data sets reacts to inserting, deleting, moving, commenting and
 * selecting, and what open windows hear of it. The tests act through Client() and read the outcome
 * from the list itself and, in several of them, from what two probe windows recorded. Indexes
 * start at 0 and the list holds three sets after Start(). EnsureDataSets(n) takes the highest
 * index wanted, so 18 gives 19 sets. Probes record from their opening onward and therefore have to
 * be open before the change.
 */
#include "client_fixture.h"

#include "diagram/palette/color_palette.h"
#include "support/child_limits.h"
#include "support/test_window.h"
#include "ui/dialog/client_request.h"

#include <string>
#include <tuple>

using namespace platform;

namespace {
// What a data view and a plot are told about the data sets.
struct Notices {
  ProbeChild *view = nullptr;
  ProbeChild *plot = nullptr;
  // Filters everything the view has recorded since it opened; nothing is cleared between calls, so
  // a later count includes earlier shifts.
  std::vector<std::tuple<int, int, int>> Shifted() const {
    std::vector<std::tuple<int, int, int>> list;
    for (const ChildQuery &q : view->notices)
      if (q.code == kNoticeIndexShift)
        list.emplace_back(q.value, q.arg, q.arg2);
    return list;
  }
  int Removed() const {
    int n = 0;
    // The plot hears of deletions in its inner window, where wParam 14 arrives once per deleted
    // set.
    for (const Message &m : plot->ViewGot(kMsgDataSetNotice))
      n += m.wParam == 14;
    return n;
  }
  int Refreshes() const { return static_cast<int>(view->notices.size()); }
};
} // namespace

TEST_F(ClientTest, InsertedDataSetsGetTheirDefaultLayout) {
  Start();
  Notices notes{Open(101), Open(15303)};
  ASSERT_TRUE(Client()->InsertDataSets(0, 1));
  EXPECT_EQ(Client()->DataSet(0)->colors.colorIndex, 2);
  EXPECT_EQ(Client()->DataSet(0)->symbol, -4);
  ASSERT_EQ(notes.Shifted().size(), 1u);
  EXPECT_EQ(notes.Shifted()[0], std::make_tuple(0, -1, 1));
  EXPECT_TRUE(Client()->IsModified());

  // Cleared first, so that the check below shows that appending does not set the flag.
  Client()->SetModified(false);
  ASSERT_TRUE(Client()->InsertDataSets(4, 1)); // appended: nobody's references move
  EXPECT_EQ(notes.Shifted().size(), 1u);
  EXPECT_FALSE(Client()->IsModified());
  // Five sets allow positions 0 to 5; 6 would leave a gap.
  EXPECT_FALSE(Client()->InsertDataSets(6, 1));

  ASSERT_TRUE(Client()->EnsureDataSets(18));
  struct Case {
    int index, colour, symbol;
  };
  // The colour is index mod 15 + 2: 4 gives 6, 15 wraps to 2, 18 gives 5. The symbol does not wrap
  // at 15 but is back at -4 for index 18.
  for (const Case c : {Case{4, 6, -8}, Case{15, 2, -22}, Case{18, 5, -4}}) {
    EXPECT_EQ(Client()->DataSet(c.index)->colors.colorIndex, c.colour) << c.index;
    EXPECT_EQ(Client()->DataSet(c.index)->symbol, c.symbol) << c.index;
  }
  // Colours from palette entry b mod 15 + 1, shaded; the addition stays in its channel.
  const uint32_t c = Client()->palette.GetColor(1);
  const BrelixData *set = Client()->DataSet(0);
  EXPECT_EQ(static_cast<uint32_t>(set->colors.lowerLines), ScaleColor(c, 0.625));
  const uint32_t quarter = ScaleColor(c, 0.25);
  // Each byte is added modulo 256 on its own, so no carry reaches the next channel: 0x20 becomes
  // 0xA0.
  for (int shift = 0; shift < 24; shift += 8)
    EXPECT_EQ((static_cast<uint32_t>(set->colors.upperSide) >> shift) & 0xFF,
              (((quarter >> shift) & 0xFF) + 0x80) & 0xFF);
}

TEST_F(ClientTest, DeletingKeepsOneDataSetAndMovesTheActiveOne) {
  Start();
  Notices notes{Open(101), Open(15303)};
  EXPECT_FALSE(Client()->DeleteDataSets(3, 1));
  EXPECT_FALSE(Client()->DeleteDataSets(0, 0));
  // A count past the end is cut, and one of the three sets stays, hence two removals.
  ASSERT_TRUE(Client()->DeleteDataSets(0, 10));
  EXPECT_EQ(Client()->DataSetCount(), 1u);
  EXPECT_EQ(notes.Removed(), 2);
  EXPECT_FALSE(Client()->DeleteDataSets(0, 1)); // the last one stays

  ASSERT_TRUE(Client()->EnsureDataSets(2));
  platform::test::TestWindow title;
  Client()->SetDataSetTitleWindow(title.GetHandle());
  ASSERT_TRUE(Client()->SetActiveDataSet(2));
  EXPECT_EQ(title.GetCaption(), "3. Datensatz");
  Client()->SetDataSetComment(2, "dritter");
  // Active set 2 slides to index 1; its comment and the caption, which counts from one, have to
  // follow.
  ASSERT_TRUE(Client()->DeleteDataSets(1, 1));
  EXPECT_EQ(Client()->ActiveDataSet(), 1);
  EXPECT_EQ(title.GetCaption(), "2. Datensatz");
  EXPECT_STREQ(Client()->DataSet(1)->comment, "dritter");
  // The window is a local that dies before the fixture is torn down, so the client gives up its
  // handle first.
  Client()->SetDataSetTitleWindow(0);
}

TEST_F(ClientTest, MovingDataSetsKeepsTheirContent) {
  Start();
  for (int i = 0; i < 3; ++i)
    Client()->SetDataSetComment(i, std::to_string(i).c_str());
  Client()->SetModified(false);
  // The target is a position in the list before the move: 0, 1, 2 becomes 1, 2, 0.
  ASSERT_TRUE(Client()->MoveDataSets(0, 3, 1));
  EXPECT_STREQ(Client()->DataSet(0)->comment, "1");
  EXPECT_STREQ(Client()->DataSet(2)->comment, "0");
  EXPECT_TRUE(Client()->IsModified());
  EXPECT_FALSE(Client()->MoveDataSets(5, 0, 1));
  EXPECT_FALSE(Client()->SetActiveDataSet(3));
}

TEST_F(ClientTest, CommentsChangeOnlyWhenDifferentAndStayWithin79) {
  Start();
  Notices notes{Open(101), Open(15303)};
  EXPECT_EQ(Client()->SetDataSetComment(0, "Messung"), 1);
  const int refreshes = notes.Refreshes();
  EXPECT_GT(refreshes, 0); // the layout notice of flag 256
  EXPECT_EQ(Client()->SetDataSetComment(0, "Messung"), 0);
  EXPECT_EQ(notes.Refreshes(), refreshes);
  EXPECT_EQ(Client()->SetDataSetComment(1, nullptr), 0); // already empty

  const std::string c76(76, 'a');
  // The separator takes two characters: 76 + 2 leaves room for one of the 79, while 77 + 2 leaves
  // none and the append changes nothing.
  Client()->SetDataSetComment(0, c76.c_str());
  EXPECT_EQ(Client()->AppendDataSetComment(0, "xyz"), 1);
  EXPECT_EQ(std::string(Client()->DataSet(0)->comment), c76 + ", x");
  const std::string c77(77, 'b');
  Client()->SetDataSetComment(0, c77.c_str());
  EXPECT_EQ(Client()->AppendDataSetComment(0, "xyz"), 0);
  EXPECT_EQ(Client()->AppendDataSetComment(5, "xyz"), 0);

  EXPECT_EQ(Client()->SetDataSetModified(0, true), 1);
  EXPECT_EQ(Client()->SetDataSetModified(0, true), 0);
  // The result counts real changes: set 0 is already marked, so only set 1 adds to it.
  EXPECT_EQ(Client()->SetDataSetsModified({0, 1}, true), 1);
}

TEST_F(ClientTest, AltDigitsSelectDataSetsWithinTheList) {
  Start();
  Client()->EnsureDataSets(6);
  struct Case {
    int command, before, after;
  };
  // With seven sets, 7012 picks index 2, 7019 goes to the last one, 7020 steps back and stops at
  // 0, and 7021 stays put at the end.
  const Case cases[] = {{7019, 0, 6}, {7020, 0, 0}, {7021, 6, 6}, {7012, 0, 2}, {7020, 2, 1}};
  for (const Case &c : cases) {
    Client()->SetActiveDataSet(c.before);
    Client()->SendMessage(WM_COMMAND, CommandWParam(c.command), 0);
    EXPECT_EQ(Client()->ActiveDataSet(), c.after) << c.command;
  }
  Client()->DeleteDataSets(4, 3);
  Client()->SetActiveDataSet(1);
  Client()->SendMessage(WM_COMMAND, CommandWParam(7018), 0); // Alt+9 with 4 data sets
  EXPECT_EQ(Client()->ActiveDataSet(), 1);
}

// Data sets that memory cannot hold are not made at all: the list stays as it was and the
// memory is free again for what comes next.
TEST_F(ClientTest, DataSetsThatMemoryCannotHoldAreNotMadeAtAll) {
#if defined(ORV_TEST_UNDER_ASAN)
  GTEST_SKIP() << "the sanitizer's allocator gives the memory instead of failing";
#endif
  Start();
  // A million sets would have to fit in 200 MiB, about 209 bytes apiece. The smaller request then
  // runs in the same process, after the failed one.
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryRunsOutAt(200u << 20), [&] {
    const bool made = Client()->EnsureDataSets(999999);
    return !made && Client()->DataSetCount() == 3 && Client()->EnsureDataSets(100000);
  });
}

// A long list goes in one walk: the right sets go, each told to the plots.
TEST_F(ClientTest, ManyDataSetsGoInOneWalk) {
  Start();
  Notices notes{Open(101), Open(15303)};
  ASSERT_TRUE(Client()->EnsureDataSets(99999));
  for (int i : {9, 10, 99989, 99990})
    Client()->SetDataSetComment(i, std::to_string(i).c_str());
  // Indexes 10 to 99989 go, so 20 of 100000 sets stay and the former 99990 lands at 10, right
  // behind 9.
  ASSERT_TRUE(Client()->DeleteDataSets(10, 99980));
  ASSERT_EQ(Client()->DataSetCount(), 20u);
  EXPECT_EQ(notes.Removed(), 99980);
  EXPECT_STREQ(Client()->DataSet(9)->comment, "9");
  EXPECT_STREQ(Client()->DataSet(10)->comment, "99990");
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(Client()->DataSet(i)->flags & DsChanged, 0u) << i;
}
