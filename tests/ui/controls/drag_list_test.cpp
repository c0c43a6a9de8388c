/*
 * Drives reorderable lists in a real dialog with synthetic mouse, key and menu input and checks
 * what reaches the model. A change first alters the list and is recorded as a from/to pair in the
 * model's results; the model's own entries stay as they were until Apply carries the records over,
 * which happens at once when the model asks for automatic applying. Before some actions the list
 * sends the model a code through Command, and the answer decides whether the action goes on. Flag
 * bits on the list select the rules for marking, distinguishing and deleting, so many tests change
 * flags between steps and depend on the state left by the step before.
 */
#include "ui/controls/drag_list.h"

#include "drag_list_fixture.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "platform/menu.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using uitest::DragListHost;
using uitest::ListTexts;
using uitest::TextModel;

// The base flags of most tests here. Single bits are added or masked out where a test needs one
// rule to differ, such as kDragCanDelete for the Del key.
constexpr uint32_t kImageList = 0x1C93;

// Copies the first count records into a vector, so that a whole sequence can be compared with ==.
// Apply resets count to 0, so after an applied change this is empty.
std::vector<dragresult> Results(const DragListData &model) {
  std::vector<dragresult> out;
  for (uint64_t k = 0; k < model.results.count; ++k)
    out.push_back(model.results[k]);
  return out;
}

// The mapping has to undo the newest record first, because each record counts positions in the
// list as it stood at that moment. For {0,3} then {0,-1} and position 2: undoing the deletion
// gives 3, undoing the move gives 0.
TEST(DragListData, IndexBeforeChangesWalksTheRecordsBackwards) {
  struct Case {
    const char *what;
    std::vector<dragresult> records;
    int32_t now;
    int32_t before;
  };
  const Case cases[] = {
      {"the moved entry", {{1, 3}}, 3, 1},          {"an entry it jumped over", {{1, 3}}, 1, 2},
      {"an entry behind the move", {{1, 3}}, 0, 0}, {"moved towards the top", {{3, 0}}, 0, 3},
      {"after a deletion", {{1, -1}}, 1, 2},        {"before a deletion", {{2, -1}}, 1, 1},
      {"two moves", {{0, 2}, {2, 0}}, 0, 0},        {"move then deletion", {{0, 3}, {0, -1}}, 2, 0},
  };
  for (const Case &c : cases) {
    TextModel model{};
    for (const dragresult &r : c.records)
      model.AddResult(r.from, r.to);
    EXPECT_EQ(model.IndexBeforeChanges(c.now), c.before) << c.what;
  }
  // Replaying the records on a list of original positions agrees with the mapping.
  TextModel model{};
  // Each value is an entry's original position. The moves turn 0,1,2,3,4,5 into 5,1,4,3,0 with
  // entry 2 deleted, so position 0 must map back to 5.
  std::vector<int> now{0, 1, 2, 3, 4, 5};
  const dragresult moves[] = {{4, 1}, {0, 5}, {2, -1}, {3, 0}, {1, 2}};
  for (const dragresult &r : moves) {
    const int moved = now[static_cast<std::size_t>(r.from)];
    // Erase comes before insert because "to" counts positions in the list without the moved entry;
    // the other order would shift moves towards the end by one.
    now.erase(now.begin() + r.from);
    if (r.to >= 0)
      now.insert(now.begin() + r.to, moved);
    model.AddResult(r.from, r.to);
  }
  for (std::size_t i = 0; i < now.size(); ++i)
    EXPECT_EQ(model.IndexBeforeChanges(static_cast<int32_t>(i)), now[i]) << "position " << i;
}

TEST(DragList, DraggingMovesTheEntryAndRecordsFromTo) {
  struct Case {
    const char *what;
    int from;
    int onto; // a row, or -1 above the first row, -2 below the last
    const char *order;
    dragresult record;
  };
  // The record's target is the entry's final position. B dragged onto D: without B the list is
  // ACD, and inserting at 3 gives ACDB. A drop below the last row ends at 3, not at 4.
  const Case cases[] = {
      {"onto D", 1, 3, "ACDB", {1, 3}},
      {"onto C", 1, 2, "ACBD", {1, 2}},
      {"onto A", 2, 0, "CABD", {2, 0}},
      {"above the first row", 3, -1, "DABC", {3, 0}},
      {"below the last row", 0, -2, "BCDA", {0, 3}},
  };
  for (const Case &c : cases) {
    TextModel model{"A", "B", "C", "D"};
    DragListHost host(model, kImageList);
    ChkDragList &list = host.List();
    Point to;
    if (c.onto >= 0)
      to = host.OnRow(c.onto);
    else
      to = {host.OnRow(0).x, list.GetItemRect(3).bottom + 3 * list.GetItemHeight()};
    if (c.onto == -1) {
      // The frame above the first row: synthetic input reaches only the rows, so the drop
      // notice is sent as the platform sends it.
      host.Press(host.OnRow(c.from), host.OnRow(0));
      // The notice goes to the dialog, the list's parent, and carries its point in screen
      // coordinates, hence the conversion from the list's client area.
      DragListInfo info{DL_DROPPED, list.GetHandle(), list.ClientToScreen({to.x, 0})};
      host.dialog.SendMessage(DL_MESSAGE, kDragListId, reinterpret_cast<LParam>(&info));
      // The button is still down from Press, so it is released here. The check for exactly one
      // record below also shows that this release does not count as a second move.
      SendMouseInput(list, WM_LBUTTONUP, host.OnRow(0));
      uitest::Pump();
    } else {
      host.Drag(host.OnRow(c.from), to);
    }
    EXPECT_EQ(ListTexts(list), c.order) << c.what;
    ASSERT_EQ(Results(model).size(), 1u) << c.what;
    EXPECT_EQ(Results(model)[0], c.record) << c.what;
    EXPECT_TRUE(list.IsModified()) << c.what;
    // -1 means no bar and no entry being dragged; both must be reset, or the next drag would start
    // from stale state.
    EXPECT_EQ(list.GetInsertMark(), -1) << c.what;
    EXPECT_EQ(list.GetDragSource(), -1) << c.what;
    EXPECT_EQ(model.Texts(), "ABCD") << c.what; // nothing applied yet
  }
}

TEST(DragList, TheInsertionBarFollowsTheMouseAndEscapeCancels) {
  TextModel model{"A", "B", "C", "D"};
  DragListHost host(model, kImageList);
  ChkDragList &list = host.List();
  host.Press(host.OnRow(1), host.OnRow(3));
  // The mark counts the gaps between rows from 0 to the number of entries: below row 3 is gap 4,
  // above row 0 is gap 0.
  EXPECT_EQ(list.GetInsertMark(), 4); // below the target when moving down
  EXPECT_TRUE(list.GetFlags() & kDragMoveCursorShown);
  SendMouseInput(list, WM_MOUSEMOVE, host.OnRow(0), MK_LBUTTON);
  EXPECT_EQ(list.GetInsertMark(), 0); // above it when moving up
  list.SetFocus();
  SendKeyInput(VK_ESCAPE, true, &list);
  uitest::Pump();
  EXPECT_EQ(list.GetInsertMark(), -1);
  // The button goes up after Escape has ended the drag, so this release must neither move an entry
  // nor leave a record.
  SendMouseInput(list, WM_LBUTTONUP, host.OnRow(0));
  uitest::Pump();
  EXPECT_EQ(ListTexts(list), "ABCD");
  EXPECT_EQ(model.results.count, 0u);
  EXPECT_FALSE(list.IsModified());
}

TEST(DragList, TheCheckBoxColumnTicksInsteadOfMoving) {
  TextModel model{"A", "B", "C"};
  DragListHost host(model, kImageList);
  ChkDragList &list = host.List();
  ASSERT_GT(list.GetCheckWidth(), 0);
  // Three quarters of the row height, rounded up by the integer division: a height of 18 gives 18
  // - 4 = 14.
  EXPECT_EQ(list.GetCheckWidth(), list.GetItemHeight() - list.GetItemHeight() / 4);
  // Pressing and releasing at one point is a click. The fixture's entries start out marked, so one
  // tick clears the mark.
  host.Drag(host.InChecks(1), host.InChecks(1));
  EXPECT_EQ(list.ItemData(1) & kDragMarked, 0u);
  EXPECT_EQ(ListTexts(list), "ABC");
  // A list without model drags only from there, for ticking.
  TextModel plain{"A", "B", "C"};
  DragListHost ticks(plain, 0x17);
  ticks.Drag(ticks.InChecks(2), ticks.InChecks(2));
  EXPECT_EQ(ticks.List().ItemData(2) & kDragMarked, 0u);
  // The same list ignores a drag that starts on the text: the order stays and no insertion bar is
  // left behind.
  ticks.Drag(ticks.OnRow(0), ticks.OnRow(2));
  EXPECT_EQ(ListTexts(ticks.List()), "ABC");
  EXPECT_EQ(ticks.List().GetInsertMark(), -1);
}

TEST(DragList, MarkAndDistinctionRules) {
  TextModel model{"A", "B", "C", "D"};
  DragListHost host(model, kImageList);
  ChkDragList &list = host.List();
  // Writes the marks as one character per entry, so "xx-x" means that the third entry alone is
  // unmarked.
  auto marks = [&] {
    std::string s;
    for (int i = 0; i < list.GetCount(); ++i)
      s += (list.ItemData(i) & kDragMarked) ? 'x' : '-';
    return s;
  };
  // Only one marked entry (0x20), marks kept (0x40).
  list.SetFlags(kDragReorder | kDragOneMarked);
  // Position -1 addresses all entries. The second argument 0 clears marks, while 2, used further
  // down, flips them.
  list.SetChecks(-1, 0);
  list.ToggleMark(1);
  // Marking entry 3 takes the mark from entry 1. The rule allows no marked entry as well, as the
  // next toggle shows.
  list.ToggleMark(3);
  EXPECT_EQ(marks(), "---x");
  list.ToggleMark(3);
  EXPECT_EQ(marks(), "----");
  list.SetFlags(kDragReorder | kDragKeepMarks);
  list.ToggleMark(2);
  // With marks kept, the second toggle leaves the mark in place. SetChecks is not bound by this:
  // its flip turns "--x-" into "xx-x".
  list.ToggleMark(2);
  EXPECT_EQ(marks(), "--x-");
  list.SetChecks(-1, 2);
  EXPECT_EQ(marks(), "xx-x");
  list.ToggleMark(7); // beyond the list
  EXPECT_EQ(marks(), "xx-x");
  // One distinguished entry, marked ones only (0x02 | 0x08).
  list.SetFlags(kDragReorder | kDragOneDistinguished | kDragDistinguishMarked);
  // Entry 2 has no mark, so the rule refuses it with -2. An accepted toggle returns the position
  // itself, and a position beyond the list returns -1.
  EXPECT_EQ(list.ToggleDistinguished(2), -2);
  EXPECT_EQ(list.ToggleDistinguished(1), 1);
  // With one distinguished entry allowed, entry 3 takes the distinction over from entry 1 and also
  // becomes the selected entry.
  EXPECT_EQ(list.ToggleDistinguished(3), 3);
  EXPECT_EQ(list.ItemData(1) & kDragDistinguished, 0u);
  EXPECT_EQ(list.ItemData(3) & kDragDistinguished, kDragDistinguished);
  EXPECT_EQ(list.GetSelIndex(), 3);
  EXPECT_EQ(list.ToggleDistinguished(4), -1);
  // Toggling it off again, unless 0x04.
  EXPECT_EQ(list.ToggleDistinguished(3), 3);
  EXPECT_EQ(list.ItemData(3) & kDragDistinguished, 0u);
  list.SetFlags(kDragReorder | kDragKeepDistinguished);
  list.ToggleDistinguished(0);
  // The keep flag refuses to take the distinction off again and reports that with -2, like any
  // toggle a rule forbids.
  EXPECT_EQ(list.ToggleDistinguished(0), -2);
  // A double click distinguishes the selected entry.
  list.SetFlags(kDragReorder | kDragOneDistinguished);
  const Point at = host.OnRow(1);
  // The platform reports a double click as press, release, double-click message and a second
  // release; the full sequence is sent so that the list's mouse state ends up released.
  for (std::uint32_t msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    SendMouseInput(list, msg, at);
  uitest::Pump();
  EXPECT_EQ(list.ItemData(1) & kDragDistinguished, kDragDistinguished);
  EXPECT_EQ(list.ItemData(0) & kDragDistinguished, 0u);
}

TEST(DragList, ProtectedEntriesSurviveDeletion) {
  TextModel model{"A", "B", "C", "D", "E"};
  // B and D both lack a mark, but B is distinguished. With the protecting flag, removing the
  // unmarked entries therefore takes D alone and records {3,-1}.
  model.entries[1].data = kDragDistinguished; // unmarked master
  model.entries[3].data = 0;                  // unmarked
  model.entries[4].data = kDragMarked;
  DragListHost host(model, kImageList | kDragProtectDistinguished);
  ChkDragList &list = host.List();
  list.SendMessage(WM_COMMAND, kCmDragRemoveUnmarked, 0);
  uitest::Pump();
  EXPECT_EQ(ListTexts(list), "ABCE");
  EXPECT_EQ(Results(model), (std::vector<dragresult>{{3, -1}}));
  EXPECT_FALSE(list.CanDelete(1));
  EXPECT_FALSE(list.DeleteEntries(1));
  // Marked entries with 0x60.
  list.SetFlags(list.GetFlags() | kDragProtectMarked);
  // A is marked and now protected for that reason. Position 9 lies beyond the list and counts as
  // not deletable.
  EXPECT_FALSE(list.CanDelete(0));
  EXPECT_FALSE(list.CanDelete(9));
  // Clearing the mark of C also lifts its protection, so protection follows the current marks.
  list.SetChecks(2, 0);
  EXPECT_TRUE(list.CanDelete(2));
  // "Alle Einträge entfernen" takes them all, from the last to the first.
  list.SendMessage(WM_COMMAND, kCmDragRemoveAll, 0);
  // This command passes over the protection of marked and distinguished entries, though both flags
  // are still set. Working from the end keeps the positions not yet handled valid, hence the
  // records 3, 2, 1, 0.
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(Results(model), (std::vector<dragresult>{{3, -1}, {3, -1}, {2, -1}, {1, -1}, {0, -1}}));
}

TEST(DragList, KeysMarkAndDeleteAndAutoApplyCarriesEachChangeOver) {
  TextModel model{"A", "B", "C", "D"};
  // With this flag each user action calls Apply at once. That empties the records and leaves the
  // list unmodified, so list and model agree after each step.
  model.flags = kDragDataAutoApply;
  DragListHost host(model, kImageList);
  ChkDragList &list = host.List();
  list.SetSelIndex(1);
  host.Key(VK_SPACE);
  EXPECT_EQ(list.ItemData(1) & kDragMarked, 0u);
  EXPECT_EQ(model.applies, 1);
  EXPECT_EQ(model.entries[1].data & kDragMarked, 0u);
  EXPECT_FALSE(list.IsModified());
  host.Key(VK_DELETE);
  EXPECT_EQ(ListTexts(list), "ACD");
  EXPECT_EQ(model.Texts(), "ACD");
  EXPECT_EQ(model.applies, 2);
  EXPECT_EQ(list.GetSelIndex(), 1); // the same position again
  // The model has received this one code so far: marking with Space and the plain Del key did not
  // ask it for permission.
  EXPECT_EQ(model.codes, (std::vector<uint32_t>{kDragSelAfterDelete}));
  host.Drag(host.OnRow(0), host.OnRow(2));
  EXPECT_EQ(model.Texts(), "CDA");
  EXPECT_EQ(model.applies, 3);
  // Unmarking three entries is one action and leads to one Apply, not to one per entry.
  list.SendMessage(WM_COMMAND, kCmDragUnmarkAll, 0);
  EXPECT_EQ(model.applies, 4);
  EXPECT_EQ(model.entries[0].data & kDragMarked, 0u);
  // Del does nothing without 0x1000.
  list.SetFlags(kImageList & ~kDragCanDelete);
  host.Key(VK_DELETE);
  EXPECT_EQ(ListTexts(list), "CDA");
  EXPECT_EQ(model.applies, 4);
}

TEST(DragList, DeletingWithModifiersAsksTheModel) {
  TextModel model{"A", "B", "C", "D", "E"};
  DragListHost host(model, kImageList);
  ChkDragList &list = host.List();
  static const char kQuestion[] = "Bilddatei löschen?";
  std::vector<std::pair<uint32_t, platform::LResult>> asked;
  // Three kinds of answer matter: 0 keeps the entry, kDragDeletePlainly deletes it without more
  // questions, and a pointer to a text makes the list put that question for each entry.
  model.answer = [&](uint32_t code, platform::LResult arg) -> platform::LResult {
    asked.push_back({code, arg});
    if (code == kDragCtrlDelete)
      return arg == 0 ? 0 : kDragDeletePlainly; // refuses the first entry
    if (code == kDragShiftDelete)
      return reinterpret_cast<platform::LResult>(kQuestion);
    // Here the code itself carries the entry's position next to the question bit; masking the bit
    // out leaves 1 for B and 3 for D.
    if (code & kDragAskDelete) // the per-item question: B and D
      return (code & ~kDragAskDelete) == 1 || (code & ~kDragAskDelete) == 3;
    return 0;
  };
  // Ctrl+Del: a null answer keeps the entry, 1 deletes it plainly.
  list.SetSelIndex(0);
  host.Key(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(ListTexts(list), "ABCDE");
  // E was the last entry, so after its deletion the selection moves to the new last position, 3.
  list.SetSelIndex(4);
  host.Key(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(ListTexts(list), "ABCD");
  EXPECT_EQ(list.GetSelIndex(), 3);
  // Shift+Del (and Ctrl+Shift+Del): a text; every entry is asked from the last to the first.
  asked.clear();
  list.SetSelIndex(2);
  host.Key(VK_DELETE, {VK_SHIFT});
  EXPECT_EQ(ListTexts(list), "AC");
  // One Shift+Del code, four questions for the entries D, C, B, A, and one code for the new
  // selection.
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[0].first, kDragShiftDelete);
  EXPECT_EQ(asked[0].second, 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(asked[static_cast<std::size_t>(1 + i)].first, (3u - i) | kDragAskDelete);
    EXPECT_EQ(asked[static_cast<std::size_t>(1 + i)].second,
              reinterpret_cast<platform::LResult>(kQuestion));
  }
  EXPECT_EQ(asked[5].first, kDragSelAfterDelete);
  EXPECT_EQ(list.GetSelIndex(), 1); // C moved up by one deletion before it
  // Each position is valid at the time of its own deletion: E at 4, then D at 3, then B at 1,
  // which D's removal behind it has not shifted.
  EXPECT_EQ(Results(model), (std::vector<dragresult>{{4, -1}, {3, -1}, {1, -1}}));
  // The menu's 1371 asks with code 4 as well (on the selected entry without 0x80).
  list.SetFlags(kImageList & ~kDragMenuAtMouse);
  asked.clear();
  model.answer = [&](uint32_t code, platform::LResult arg) -> platform::LResult {
    asked.push_back({code, arg});
    return 0;
  };
  // The model sees the menu command first. Its answer 0 lets the command run on to the delete
  // code, where 0 means that nothing is deleted.
  list.SendMessage(WM_COMMAND, kCmDragDeleteCtrlShift, 0);
  EXPECT_EQ(asked.front().first, kDragMenuCommand);
  EXPECT_EQ(asked.back().first, kDragShiftDelete);
  EXPECT_EQ(ListTexts(list), "AC");
}

TEST(DragList, SelectionNoticesAndTheModelEndingTheMouseTracking) {
  TextModel model{"A", "B", "C"};
  int told = -1;
  model.answer = [&](uint32_t code, platform::LResult arg) -> platform::LResult {
    // For this code the argument is the address of an int holding the selected position, unlike
    // the delete codes, which pass the position itself.
    if (code == kDragSelChanged)
      told = *reinterpret_cast<int *>(arg);
    return code == kDragSelChanged; // end the tracking
  };
  DragListHost host(model, kImageList);
  ChkDragList &list = host.List();
  // The notice comes with the press; the model's true answer ends the tracking at the next
  // move, so the drop moves nothing.
  host.Press(host.OnRow(2), host.OnRow(0));
  uitest::Pump();
  EXPECT_EQ(told, 2);
  EXPECT_EQ(list.GetInsertMark(), -1);
  SendMouseInput(list, WM_LBUTTONUP, host.OnRow(0));
  uitest::Pump();
  EXPECT_EQ(ListTexts(list), "ABC");
  // "&Vorschau" off: the model is not told.
  told = -1;
  // The command flips the flag that silences the notices. The selection still changes with the
  // click; just the model no longer hears of it.
  list.SendMessage(WM_COMMAND, kCmDragPreview, 0);
  EXPECT_TRUE(list.GetFlags() & kDragNoSelectionNotes);
  SendMouseInput(list, WM_LBUTTONDOWN, host.OnRow(1));
  SendMouseInput(list, WM_LBUTTONUP, host.OnRow(1));
  uitest::Pump();
  EXPECT_EQ(told, -1);
  EXPECT_EQ(list.GetSelIndex(), 1);
}

TEST(DragList, ContextMenuFromTheModelActsOnTheEntryUnderTheMouse) {
  TextModel model{"A", "B", "C"};
  model.flags = 0x30; // display options 1373 and 1374
  model.answer = [&](uint32_t code, platform::LResult arg) -> platform::LResult {
    // The argument is the menu to fill. The first popup of the loaded menu is copied into it, and
    // the returned value tells the list to show it.
    if (code == kDragFillMenu) {
      *reinterpret_cast<Menu *>(arg) = *Menu::Load(kDragListMenuId)->GetSubMenu(0);
      for (int id = kCmDragOptionFirst; id <= kCmDragOptionLast; ++id)
        reinterpret_cast<Menu *>(arg)->AppendItem(0, id, "Option");
      return kDragMenuOwnerList;
    }
    return 0;
  };
  DragListHost host(model, kImageList | kDragMenuAtMouse);
  ChkDragList &list = host.List();
  list.SetSelIndex(0);
  std::vector<std::pair<int, unsigned>> states;
  // The handler stands in for the user: it reads the item states while the menu is open and
  // returns the command chosen. Setting a handler returns the earlier one, which has to be put
  // back.
  const PopupMenuHandler previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    Menu &menu = s.GetMenu();
    for (int id : {kCmDragDelete, kCmDragDeleteCtrl, kCmDragPreview, 1373, 1374, 1375})
      states.push_back({id, menu.GetState(id, MF_BYCOMMAND)});
    return kCmDragToggleMark;
  });
  // The context menu message carries screen coordinates; row 2 is under the mouse while row 0 is
  // selected, so the result shows which one the command used.
  const Point at = list.ClientToScreen(host.OnRow(2));
  list.SendMessage(WM_CONTEXTMENU, static_cast<WParam>(list.GetHandle()), MakeLParam(at.x, at.y));
  uitest::Pump();
  SetPopupMenuHandler(previous);
  EXPECT_EQ(list.ItemData(2) & kDragMarked, 0u); // the entry under the mouse
  EXPECT_EQ(list.GetSelIndex(), 0);              // 0x80: the selection stays
  ASSERT_EQ(states.size(), 6u);
  EXPECT_EQ(states[0].second & MF_GRAYED, 0u); // 0x800 set
  EXPECT_EQ(states[1].second & MF_GRAYED, 0u); // 0x1000 set
  EXPECT_TRUE(states[2].second & MF_CHECKED);  // preview on
  EXPECT_TRUE(states[3].second & MF_CHECKED);
  EXPECT_TRUE(states[4].second & MF_CHECKED);
  EXPECT_FALSE(states[5].second & MF_CHECKED);
  // A model without a menu shows none.
  model.answer = nullptr;
  int shown = 0;
  const PopupMenuHandler again =
      SetPopupMenuHandler([&](PopupMenuSession &) { return ++shown, 0; });
  list.SendMessage(WM_CONTEXTMENU, static_cast<WParam>(list.GetHandle()), MakeLParam(at.x, at.y));
  SetPopupMenuHandler(again);
  EXPECT_EQ(shown, 0);
}

TEST(DragList, UpdateItemAndPlainAddingMarks) {
  TextModel model{"A", "B"};
  DragListHost host(model, kImageList);
  ChkDragList &list = host.List();
  EXPECT_EQ(list.AddString("C"), 2);
  EXPECT_EQ(list.InsertString("Z", 0), 0);
  // Entries added without data start out marked, whether appended or inserted at the front.
  EXPECT_EQ(list.ItemData(0), kDragMarked);
  EXPECT_EQ(list.ItemData(3), kDragMarked);
  EXPECT_TRUE(list.UpdateItem("Y", 0, kDragDistinguished));
  EXPECT_EQ(ListTexts(list), "YABC");
  EXPECT_EQ(list.ItemData(0), kDragDistinguished);
  // A null text is accepted, so the data can be set alone. The value 0xFFFFFFFF leaves the data as
  // they are, here at 0.
  EXPECT_TRUE(list.UpdateItem(nullptr, 1, 0));
  EXPECT_EQ(list.ItemData(1), 0u);
  EXPECT_TRUE(list.UpdateItem(nullptr, 1, 0xFFFFFFFFu));
  EXPECT_EQ(list.ItemData(1), 0u);
  // The list has four entries, so 4 is the first invalid position.
  EXPECT_FALSE(list.UpdateItem("X", 4, 0));
}

} // namespace

namespace {

TEST(DragList, EditDirectHelpAndThePlainDistinction) {
  TextModel model{"A", "B", "C"};
  int edited = -1;
  model.answer = [&](uint32_t code, platform::LResult arg) -> platform::LResult {
    // The model changes its own text and answers with the refill code. The list shows "b" because
    // it is filled again from the model, not because the edit touched the list.
    if (code == kDragEdited) {
      edited = static_cast<int>(arg);
      model.entries[static_cast<std::size_t>(arg)].text = "b";
      return kDragRefill;
    }
    return 0;
  };
  // Without this bit a menu command acts on the selected entry, so no mouse position is needed.
  DragListHost host(model, kImageList & ~kDragMenuAtMouse);
  ChkDragList &list = host.List();
  list.SetSelIndex(1);
  list.SendMessage(WM_COMMAND, kCmDragEdit, 0);
  EXPECT_EQ(edited, 1);
  EXPECT_EQ(ListTexts(list), "AbC"); // refilled from the model
  // "Direkthilfe": the dialog is asked for the list's help as for a help request of the list.
  uitest::HelpCapture help;
  list.SendMessage(WM_COMMAND, kCmDragDirectHelp, 0);
  ASSERT_EQ(help.sink.Requests().size(), 1u);
  EXPECT_EQ(help.sink.Requests()[0].controlId, kDragListId);
  EXPECT_EQ(help.sink.Requests()[0].TableContext(), 5207);
  // The plain list flips the distinction without rules and selects where it is told.
  list.SetFlags(kImageList | kDragProtectDistinguished | kDragDistinguishMarked);
  list.SetChecks(2, 0);
  // Called through the base class, with the entry and the position to select. Entry 2 is unmarked,
  // which ChkDragList's rule would refuse with -2, yet here it becomes distinguished.
  static_cast<HDragList &>(list).ToggleDistinguished(2, 0);
  EXPECT_EQ(list.ItemData(2), kDragDistinguished);
  EXPECT_EQ(list.GetSelIndex(), 0);
  EXPECT_TRUE(list.IsModified());
}

} // namespace

namespace {

TEST(DragList, TheDistinguishedEntryKeepsItsOwnColours) {
  TextModel model{"A", "B", "C"};
  model.entries[1].data = kDragMarked | kDragDistinguished;
  DragListHost host(model, kImageList);
  ChkDragList &list = host.List();
  // Draws the dialog into memory and reads a pixel near the right edge of the row, where the
  // one-letter texts do not reach, so the result is the background colour. The list's origin is
  // added because the row is measured in the list's own coordinates.
  auto colourOfRow = [&](int row) {
    uitest::Pump();
    const Rect dr = host.dialog.GetClientRect();
    MemoryDC dc({dr.Width(), dr.Height()});
    EXPECT_TRUE(RenderWindow(host.dialog, dc));
    const Rect wr = list.GetWindowRect();
    const Point origin = host.dialog.ScreenToClient({wr.left, wr.top});
    const Rect r = list.GetItemRect(row);
    return dc.GetPixel({origin.x + r.right - 3, origin.y + r.top + r.Height() / 2});
  };
  list.SetSelIndex(0);
  EXPECT_EQ(colourOfRow(1), ChkDragList::kDistinguishedBack);
  EXPECT_EQ(colourOfRow(2), GetSysColor(COLOR_WINDOW));
  // Selecting the distinguished entry gives it a second colour of its own, so it can be told from
  // an ordinary selected row.
  list.SetSelIndex(1);
  EXPECT_EQ(colourOfRow(1), ChkDragList::kDistinguishedSelBack);
  EXPECT_EQ(colourOfRow(0), GetSysColor(COLOR_WINDOW));
}

} // namespace
