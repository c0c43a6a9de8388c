/*
 * Checks the list that holds a plot's diagrams and a second list of the same type that serves as
 * its undo history. The diagrams carry a number in x, so a test can tell which state is in the
 * plot. An edit takes a snapshot, changes the diagram and pushes the change into the history,
 * newest entry at index 0; UndoRedo then exchanges whole Diagram objects between the two lists.
 * Further tests cover index bookkeeping, deletion, the entry limit and switched-off undo.
 */
#include "diagram/list/diagram_list.h"

#include "diagram/diagram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Diagrams told apart by their x position.
Diagram *Make(double state) {
  auto *d = new Diagram(Diag2D);
  d->x = state;
  return d;
}

double State(const DiagramList &plot, int i = 0) { return plot.GetAt(i)->x; }

// A dialog's edit: snapshot, change, push.
void Edit(DiagramList &plot, DiagramList &undo, int i, double state) {
  Diagram *d = plot.GetAt(i);
  // The snapshot has to come before the assignment, since undo returns to the state it holds.
  d->TakeUndoSnapshot();
  d->x = state;
  plot.PushChange(d, undo);
}

class DiagramListTest : public ::testing::Test {
protected:
  // The limit is static and so outlives a test; setting it before and after keeps the 3, 0 or 5
  // levels of one test from reaching the next.
  void SetUp() override { DiagramList::SetMaxUndoLevels(10); }
  void TearDown() override { DiagramList::SetMaxUndoLevels(10); }
  DiagramList plot, undo;
};

TEST_F(DiagramListTest, IndexesFollowTakeDeleteAndMove) {
  // Every row starts from three diagrams with x 0, 1 and 2; -1 means no index. Moving 0 to 2 with
  // current 0 and marked 1 gives the order 1, 2, 0: the current index follows its diagram to 2 and
  // the marked one slips to 0. Deleting the marked diagram clears the mark, while deleting the
  // current last one makes the new last one current.
  struct Case {
    const char *what;
    int op; // 0 take, 1 delete, 2 move from a to b
    int a, b;
    int current, marked;
    int wantCurrent, wantMarked;
  } cases[] = {
      {"take 0, current 2", 0, 0, 0, 2, -1, 1, -1},
      {"delete the current last", 1, 2, 0, 2, -1, 1, -1},
      {"delete the marked", 1, 2, 0, 0, 2, 0, -1},
      {"delete below the marked", 1, 0, 0, 0, 2, 0, 1},
      {"delete above both", 1, 2, 0, 1, 1, 1, 1},
      {"move the current forward", 2, 0, 2, 0, 1, 2, 0},
      {"move the current back", 2, 2, 0, 2, 0, 0, 1},
      {"move past the marked", 2, 0, 1, 2, 1, 2, 0},
      {"move beyond the end", 2, 0, 7, 0, -1, 2, -1},
  };
  for (const Case &c : cases) {
    DiagramList list;
    for (int i = 0; i < 3; ++i)
      list.Insert(Make(i), "D", -1);
    list.SetCurrent(c.current);
    list.SetMarked(c.marked);
    if (c.op == 0) {
      Diagram *d = list.Take(c.a);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->x, c.a) << c.what;
      delete d;
    } else if (c.op == 1) {
      list.Delete(c.a);
    } else {
      // A target past the end still succeeds: 7 is cut to the last index, 2.
      ASSERT_TRUE(list.Move(c.a, c.b)) << c.what;
    }
    EXPECT_EQ(list.CurrentIndex(), c.wantCurrent) << c.what;
    EXPECT_EQ(list.MarkedIndex(), c.wantMarked) << c.what;
  }
  DiagramList list;
  list.Insert(Make(0), "a", -1);
  list.Insert(Make(1), "b", 0);
  EXPECT_EQ(list.GetAt(0)->x, 1);
  EXPECT_EQ(list.SetCurrent(5), -1);
  EXPECT_EQ(list.SetCurrent(1), 1);
  EXPECT_EQ(list.SetCurrent(-1), 1);
  EXPECT_FALSE(list.Move(1, 1));
  EXPECT_FALSE(list.Move(4, 0));
  EXPECT_EQ(list.GetAt(2), nullptr);
  EXPECT_EQ(list.Take(2), nullptr);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.CurrentIndex(), -1);
}

TEST_F(DiagramListTest, UndoAndRedoExchangeWholeDiagrams) {
  plot.Insert(Make(0), "Erstes", -1);
  Diagram *original = plot.GetAt(0);
  Edit(plot, undo, 0, 1);
  Edit(plot, undo, 0, 2);
  ASSERT_EQ(undo.Count(), 2);
  EXPECT_EQ(undo.FindUndo(original, 1), 0);
  EXPECT_EQ(undo.FindUndo(original, 0), -1);

  // The rows run on from one another, starting at state 2. A refused step must leave the state as
  // it was.
  const struct Step {
    bool redo;
    bool ok;
    double state;
  } steps[] = {
      {false, true, 1}, {false, true, 0}, {false, false, 0}, // nothing older
      {true, true, 1},  {true, true, 2},  {true, false, 2},  // nothing newer
      {false, true, 1},
  };
  for (const Step &s : steps) {
    EXPECT_EQ(plot.UndoRedo(-1, s.redo, undo), s.ok) << s.redo << " " << s.state;
    EXPECT_EQ(State(plot), s.state);
  }
  // The edited object itself went back and forth, never a copy of it.
  EXPECT_EQ(plot.UndoRedo(0, true, undo), true);
  EXPECT_EQ(plot.GetAt(0), original);
  EXPECT_FALSE(plot.UndoRedo(3, false, undo));
}

TEST_F(DiagramListTest, NewEditAfterUndoDropsTheRedoChainAndRetargets) {
  plot.Insert(Make(0), "A", -1);
  Edit(plot, undo, 0, 1);
  Edit(plot, undo, 0, 2);
  Edit(plot, undo, 0, 3);
  ASSERT_TRUE(plot.UndoRedo(0, false, undo)); // 2
  ASSERT_TRUE(plot.UndoRedo(0, false, undo)); // 1
  Edit(plot, undo, 0, 5);
  // The redo entries of edits 2 and 3 are gone; the entry of edit 1 names the new snapshot.
  ASSERT_EQ(undo.Count(), 2);
  EXPECT_EQ(undo.UndoAt(0)->kind, UndoChange);
  EXPECT_EQ(undo.UndoAt(1)->kind, UndoChange);
  // Undo puts the snapshot object itself into the plot. The older entry must therefore point at
  // that object, or the second undo below would find nothing for the diagram then in place.
  EXPECT_EQ(undo.UndoAt(1)->target, undo.UndoAt(0)->snapshot);
  EXPECT_FALSE(plot.UndoRedo(0, true, undo));
  ASSERT_TRUE(plot.UndoRedo(0, false, undo));
  EXPECT_EQ(State(plot), 1);
  ASSERT_TRUE(plot.UndoRedo(0, false, undo));
  EXPECT_EQ(State(plot), 0);
  ASSERT_TRUE(plot.UndoRedo(0, true, undo));
  ASSERT_TRUE(plot.UndoRedo(0, true, undo));
  EXPECT_EQ(State(plot), 5);
}

TEST_F(DiagramListTest, EntriesOfOtherDiagramsAndTitles) {
  plot.Insert(Make(0), "Links", -1);
  plot.Insert(Make(10), "Rechts", -1);
  Edit(plot, undo, 0, 1);
  Edit(plot, undo, 1, 11);
  plot.GetAt(0)->TakeUndoSnapshot();
  plot.GetAt(0)->x = 2;
  plot.GetAt(1)->TakeUndoSnapshot();
  plot.GetAt(1)->x = 12;
  // Pushes the pending snapshots in list order, so the one of "Rechts" ends up newest, at index 0.
  plot.PushAllChanges(undo);
  ASSERT_EQ(undo.Count(), 4);
  EXPECT_STREQ(undo.UndoAt(0)->title, "Rechts");
  ASSERT_TRUE(plot.UndoRedo(1, false, undo));
  EXPECT_EQ(State(plot, 1), 11);
  EXPECT_EQ(State(plot, 0), 2);
  ASSERT_TRUE(plot.UndoRedo(0, false, undo));
  ASSERT_TRUE(plot.UndoRedo(0, false, undo));
  EXPECT_EQ(State(plot, 0), 0);
  EXPECT_EQ(State(plot, 1), 11);

  // Titles travel with the objects, cut to 79 bytes.
  plot.EntryAt(1)->SetTitle(std::string(100, 'x').c_str());
  EXPECT_EQ(std::string(plot.EntryAt(1)->title).size(), 79u);
  // The undo swaps in the older object with its own title; the 79-byte title leaves the plot with
  // the edited object.
  ASSERT_TRUE(plot.UndoRedo(1, false, undo));
  EXPECT_STREQ(plot.EntryAt(1)->title, "Rechts");

  // An entry marked not undoable is left alone.
  plot.EntryAt(1)->undoable = 0;
  EXPECT_FALSE(plot.UndoRedo(1, true, undo));
  EXPECT_EQ(State(plot, 1), 10);
}

TEST_F(DiagramListTest, DeletedDiagramBlocksUndoAndIsRestored) {
  plot.Insert(Make(0), "A", -1);
  plot.Insert(Make(7), "B", -1);
  Edit(plot, undo, 0, 1);
  Diagram *b = plot.Take(1);
  undo.PushDeleted(b, "B", 1);
  Diagram *a = plot.GetAt(0);
  // The deletion is newer than the edit of A. Mode 1 therefore finds nothing, while modes 2 and 3
  // return the deletion at index 0.
  EXPECT_EQ(undo.FindUndo(a, 1), -1);
  EXPECT_EQ(undo.FindUndo(a, 2), 0);
  EXPECT_EQ(undo.FindUndo(a, 3), 0);
  EXPECT_FALSE(plot.UndoRedo(0, false, undo));
  EXPECT_EQ(State(plot), 1);
  // The window restores the deleted diagram instead.
  const int k = undo.FindUndo(a, 2);
  // Position and title are read first because TakeUndoEntry removes the entry from the list.
  const int position = undo.UndoAt(k)->position;
  const std::string title = undo.UndoAt(k)->title;
  plot.Insert(undo.TakeUndoEntry(k), title.c_str(), position);
  EXPECT_EQ(State(plot, 1), 7);
  EXPECT_EQ(undo.FindUndo(a, 1), 0);
  EXPECT_TRUE(plot.UndoRedo(0, false, undo));
  EXPECT_EQ(State(plot), 0);
  // A redo search passes over deleted entries.
  undo.PushDeleted(plot.Take(1), "B", 1);
  EXPECT_TRUE(plot.UndoRedo(0, true, undo));
  EXPECT_EQ(State(plot), 1);
}

TEST_F(DiagramListTest, LimitTrimsTheOldestEntries) {
  DiagramList::SetMaxUndoLevels(3);
  plot.Insert(Make(0), "A", -1);
  for (int k = 1; k <= 4; ++k)
    Edit(plot, undo, 0, k);
  // Four edits push the states 0, 1, 2 and 3; the limit of 3 drops the 0.
  ASSERT_EQ(undo.Count(), 3);
  for (double state : {3, 2, 1}) {
    ASSERT_TRUE(plot.UndoRedo(0, false, undo));
    EXPECT_EQ(State(plot), state);
  }
  EXPECT_FALSE(plot.UndoRedo(0, false, undo)); // the state 0 went with the oldest entry
  // A copy before a change without dialog: the redo chain of the three undone edits goes.
  undo.PushCopy(plot.EntryAt(0));
  EXPECT_EQ(undo.Count(), 1);
  // The copy holds state 1, reached after three undos, and is an object of its own, so the plot's
  // diagram stays in place.
  EXPECT_EQ(undo.UndoAt(0)->snapshot->x, 1);
  EXPECT_NE(undo.UndoAt(0)->snapshot, plot.GetAt(0));
}

TEST_F(DiagramListTest, UndoLevelsZeroDisablesUndo) {
  DiagramList::SetMaxUndoLevels(0);
  plot.Insert(Make(0), "A", -1);
  plot.Insert(Make(1), "B", -1);
  Diagram *a = plot.GetAt(0);
  a->TakeUndoSnapshot(); // pending before the setting took effect
  plot.ResetUndo();
  // The pending snapshot has given way to a marker pointer, and TakeUndoSnapshot refuses from then
  // on.
  EXPECT_EQ(a->undoSnapshot, Diagram::UndoDisabled());
  EXPECT_FALSE(a->TakeUndoSnapshot());
  undo.PushDeleted(plot.Take(1), "B", 1); // deleted at once
  undo.PushCopy(plot.EntryAt(0));
  plot.PushChange(a, undo);
  EXPECT_EQ(undo.Count(), 0);
  EXPECT_EQ(undo.FindUndo(a, 2), -1);
  EXPECT_EQ(undo.FindUndo(a, 3), -1);

  DiagramList::SetMaxUndoLevels(5);
  // Clears the marker to null, after which edits can take snapshots again.
  plot.ResetUndo();
  EXPECT_EQ(a->undoSnapshot, nullptr);
  Edit(plot, undo, 0, 4);
  EXPECT_EQ(undo.Count(), 1);
}

// Runs without the fixture, so it saves and restores the limit itself.
TEST(DiagramListSetting, ZeroLevelsTurnUndoOff) {
  const int32_t old = DiagramList::MaxUndoLevels();
  DiagramList::SetMaxUndoLevels(0);
  EXPECT_FALSE(DiagramList::UndoEnabled());
  DiagramList::SetMaxUndoLevels(old);
  EXPECT_EQ(DiagramList::UndoEnabled(), old > 0);
}

} // namespace
