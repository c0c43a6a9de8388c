#include "datasets/model/plot_selection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kIns = DDataHead::kInsert;

// Sets whose comment is their original index; the entries carry index + 10 as colour, so that
// one can see them follow their sets. Sets 1 and 3 are selected.
struct Fixture {
  DDataHead head;
  PlotSelection sel{&head};

  explicit Fixture(uint32_t n) {
    head.InsertNew(0, n);
    sel.Allocate();
    for (uint32_t i = 0; i < n; ++i) {
      head.GetAt(i)->SetComment(std::to_string(i).c_str());
      sel.Entry(i).color = static_cast<uint16_t>(i + 10);
      if (i == 1 || i == 3)
        sel.Entry(i).flags |= PsSelected;
    }
  }

  void Change(uint32_t from, uint32_t to, uint32_t n, bool renumbered) {
    ASSERT_TRUE(head.Rearrange(from, to, n));
    EXPECT_EQ(sel.Rearranged(from, to, n), renumbered) << from << " " << to << " " << n;
    for (uint32_t i = 0; i < head.count; ++i) {
      const BrelixData &set = *head.GetAt(i);
      const uint16_t expected = set.comment[0] ? std::stoi(set.comment) + 10 : 1;
      EXPECT_EQ(sel.Entry(i).color, expected) << "entry " << i;
    }
  }

  // Indices of the entries with the renumbered bit.
  std::string Renumbered() {
    std::string s;
    for (uint32_t i = 0; i < head.count; ++i)
      if (sel.Entry(i).flags & PsRenumbered)
        s += std::to_string(i);
    return s;
  }
};

} // namespace

TEST(PlotSelection, NewEntriesAndGrowthFromTheLayout) {
  DDataHead head;
  head.InsertNew(0, 3);
  PlotSelection sel(&head);
  EXPECT_EQ(sel.size, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_NE(sel.MoveTo(i), nullptr);
    EXPECT_EQ(sel.EntryValue(), 0x00020001u); // flag word 2, colour 1
  }
  BrelixData *fourth = head.InsertNew(3, 1);
  fourth->ShowSymbols(true);
  fourth->colors.colorIndex = 7;
  fourth->EnableDataLabels(true);
  ASSERT_NE(sel.MoveTo(3), nullptr);
  EXPECT_EQ(sel.size, 4u);
  EXPECT_EQ(sel.CurrentEntry()->flags, PsLeftAxis | PsLine | PsSymbols | PsDataLabels);
  EXPECT_EQ(sel.CurrentEntry()->color, 7);

  EXPECT_EQ(sel.MoveTo(4), nullptr);
  EXPECT_EQ(sel.CurrentEntry(), &sel.Entry(0)); // not valid: the first entry
  sel.MoveTo(1);
  sel.SetEntryValue(0x00090005);
  EXPECT_EQ(sel.Entry(1).flags, 9);
  EXPECT_EQ(sel.Entry(1).color, 5);
}

TEST(PlotSelection, SwapMarksMovedSelectedEntries) {
  Fixture f(5);
  f.Change(1, 3, 0, true);
  EXPECT_EQ(f.Renumbered(), "13");
  Fixture g(5);
  g.Change(0, 4, 0, false);
  EXPECT_EQ(g.Renumbered(), "");
}

TEST(PlotSelection, EntriesFollowInsertionDeletionAndMoves) {
  {
    Fixture f(5);
    f.Change(0, kIns, 2, true); // both selected ones move up
    EXPECT_EQ(f.sel.size, 7u);
    EXPECT_EQ(f.Renumbered(), "35");
  }
  {
    Fixture f(5);
    f.Change(4, kIns, 1, false); // nothing selected behind
  }
  {
    Fixture f(5);
    f.Change(0, 0, 2, true); // 3 moves down to 1; 1 is gone
    EXPECT_EQ(f.Renumbered(), "1");
    EXPECT_EQ(f.sel.size, 5u); // the array keeps its length
  }
  {
    Fixture f(5);
    f.Change(3, 3, 2, false); // nothing behind the block
  }
  {
    Fixture f(5);
    f.Change(0, 5, 2, true); // block to the end: 2 3 4 0 1
    EXPECT_EQ(f.Renumbered(), "14");
  }
  {
    Fixture f(5);
    f.Change(3, 0, 2, true); // block to the front: 3 4 0 1 2
    EXPECT_EQ(f.Renumbered(), "03");
  }
}

TEST(PlotSelection, FreshEntriesComeFromTheNewSetsLayouts) {
  Fixture f(3);
  // The selection lags one set behind the list before the insertion.
  f.head.InsertNew(3, 1)->SetComment("3");
  ASSERT_TRUE(f.head.Rearrange(1, kIns, 1));
  EXPECT_TRUE(f.sel.Rearranged(1, kIns, 1));
  EXPECT_EQ(f.sel.size, 5u);
  EXPECT_EQ(f.sel.Entry(1).flags, PsLeftAxis | PsLine);
  EXPECT_EQ(f.sel.Entry(2).color, 11);
  EXPECT_EQ(f.sel.Entry(3).color, 12);
  EXPECT_FALSE(f.sel.Rearranged(4, 9, 3)); // beyond the list: nothing changes
  EXPECT_EQ(f.sel.Entry(3).color, 12);
}

TEST(PlotSelection, SyncCountAndFirstShown) {
  Fixture f(4);
  f.head.GetAt(3)->X.Resize1D(4);
  f.head.GetAt(3)->Y.Resize1D(4);
  f.sel.MoveTo(2);
  EXPECT_EQ(f.sel.FirstShownPlotDim(), 0); // set 1 has no data
  EXPECT_EQ(f.sel.index, 2u);
  f.sel.Entry(1).flags &= ~PsSelected;
  EXPECT_EQ(f.sel.FirstShownPlotDim(), 2);
  EXPECT_EQ(f.sel.CountFlagged(PsSelected), 1);
  EXPECT_EQ(f.sel.CountFlagged(PsLeftAxis), 4);

  // Set 3 is selected and its colour (1) differs from its entry (13).
  EXPECT_TRUE(f.sel.SyncWithLayouts(true));
  EXPECT_EQ(f.sel.Entry(3).color, 1);
  EXPECT_EQ(f.sel.Entry(3).flags, PsLeftAxis | PsLine | PsSelected);
  EXPECT_FALSE(f.sel.SyncWithLayouts(true));
  f.head.GetAt(3)->ShowLine(false);
  EXPECT_FALSE(f.sel.SyncWithLayouts(false));
  EXPECT_EQ(f.sel.Entry(3).flags, PsLeftAxis | PsSelected);

  f.sel.SetFlagOnAll(PsReference, true);
  EXPECT_EQ(f.sel.CountFlagged(PsReference), 4);
  f.sel.SetAllFlagWords(0);
  EXPECT_EQ(f.sel.CountFlagged(0xFFFF), 0);
}

TEST(PlotSelection, CopyTakesTheEntriesThatBothHave) {
  Fixture f(3);
  f.sel.MoveTo(2);
  PlotSelection copy(f.sel);
  EXPECT_EQ(copy.index, 2u);
  EXPECT_EQ(copy.Entry(1).color, 11);
  f.head.InsertNew(3, 2);
  PlotSelection other(&f.head);
  other.Assign(f.sel);
  EXPECT_EQ(other.size, 5u);
  EXPECT_EQ(other.Entry(2).color, 12);
  EXPECT_EQ(other.Entry(4).color, 1);
}
