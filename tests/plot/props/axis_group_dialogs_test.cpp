// The axis-group dialog and the curve assignment: which axes can be created and deleted, new
// groups, removed groups, the group masks written, the colour carried over to axis texts, and
// both dialogs from the plot window and the axis dialog with undo.

#include "plot/props/axis_group_dialogs.h"

#include "diagram/axis/axis.h"
#include "diagram/axis/axis_group.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/controls/list_box.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/res/axis_group_resources.h"
#include "plot/props/res/axis_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace platform;
using uitest::Click;

// A colour code at the start is replaced, not stacked. Before a number a separator follows the
// code, since colour 5 directly before "5 Volt" would read as colour 55; "Volt" needs none.
TEST(ColouredAxisText, ReplacesALeadingCodeAndSeparatesNumbers) {
  struct Case {
    const char *text;
    int colour;
    const char *expected;
  } cases[] = {
      {"\\c3\\ 5 Volt", 5, "\\c5\\ 5 Volt"},
      {"Volt", 5, "\\c5Volt"},
      {"\\c12Strom", 4, "\\c4Strom"},
      {"%!", 2, "\\c2\\ %!"},
      {"", 7, "\\c7"},
      {"\\cX", 1, "\\c1\\cX"}, // no digits: no colour code
  };
  for (const Case &c : cases)
    EXPECT_EQ(ColouredAxisText(c.text, c.colour, 256), c.expected) << c.text;
  // The result keeps within its field, cut at a character boundary.
  const std::string longText(77, 'a');
  // A field of 80 holds 79 bytes and the terminating zero. The code takes 3, which leaves 76 of
  // the 77 letters, and the two-byte "ä" drops out whole.
  EXPECT_EQ(ColouredAxisText((longText + "ä").c_str(), 3, 80), "\\c3" + longText.substr(0, 76));
}

// The id must belong to the dialog, as the control is used without a check.
bool Enabled(HDialog &d, int id) { return d.GetControl(id)->IsEnabled(); }

// Gives each test a plot window with one line diagram in a single axis group. The undo depth is
// static and outlives the window, so SetUp saves it and TearDown puts it back for the tests that
// follow.
class AxisGroupDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    levels_ = DiagramList::MaxUndoLevels();
    DiagramList::SetMaxUndoLevels(10);
    ASSERT_TRUE(w.Create());
    w.AddDiagram(wintest::LineDiagram("Erstes"), 1, nullptr, -1);
    w.SetCurrentDiagram(0, -1);
  }
  void TearDown() override { DiagramList::SetMaxUndoLevels(levels_); }
  // Looks the diagram up in the window's list at each call, so no pointer is kept that an undo
  // could leave behind.
  Diagram &D() { return *w.Diagrams().GetAt(0); }
  // The control must be a ListBox: a failed cast gives null, which is dereferenced here.
  ListBox &List(HDialog &d, int id) { return *dynamic_cast<ListBox *>(d.GetControl(id)); }

  uitest::Prompts prompts;
  PlotWindow w{nullptr, "Versuch"};
  int32_t levels_ = 0;
};

// Creates, deletes and creates again within one dialog run, then checks that a single undo takes
// all of it back.
TEST_F(AxisGroupDialogs, CreatesAxesInANewGroupAndDeletesTheGroupWithItsLastAxis) {
  ASSERT_EQ(D().GroupCount(), 1);
  std::string caption, newEntry;
  bool deleteX = true, createZ = true, createX = false, deleteXLater = false;
  int entries = 0;
  plottest::ModalAnswer<NewAxisDialog> answer(w, [&](NewAxisDialog &d) {
    caption = d.GetCaption();
    ListBox &list = List(d, kNewAxisGroupListId);
    entries = list.GetCount();
    newEntry = list.GetString(1);
    deleteX = Enabled(d, kNewAxisDeleteFirstId);
    createZ = Enabled(d, kNewAxisCreateFirstId + 2);
    list.SetSelIndex(1);
    // The selection was set by code, so the notice of a user's choice is sent by hand to make the
    // dialog update its buttons for the new group.
    d.SendMessage(WM_COMMAND, MakeWParam(kNewAxisGroupListId, LBN_SELCHANGE), 0);
    createX = Enabled(d, kNewAxisCreateFirstId);
    // Entry 1 was "Neue Achsengruppe"; creating an axis turns it into the second group and moves
    // the new entry to index 2.
    Click(d, kNewAxisCreateFirstId);
    EXPECT_EQ(list.GetCount(), 3) << "the new group and a new entry";
    EXPECT_EQ(list.GetString(1), "2. Achsengruppe");
    EXPECT_EQ(d.CurrentGroup(), 1);
    deleteXLater = Enabled(d, kNewAxisDeleteFirstId);
    // No keeps the axis; Yes deletes it, and the emptied group with it.
    prompts.AnswerMessageBox(IDNO, "X-Achse der 2. Gruppe löschen?");
    Click(d, kNewAxisDeleteFirstId);
    EXPECT_EQ(D().GroupCount(), 2);
    prompts.AnswerMessageBox(IDYES, "X-Achse der 2. Gruppe löschen?");
    Click(d, kNewAxisDeleteFirstId);
    EXPECT_EQ(list.GetCount(), 2);
    Click(d, kNewAxisCreateFirstId + 1); // Y in "Neue Achsengruppe" again
    Click(d, IDOK);
  });
  w.CmAxisGroups();
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(caption, "Achsenverwaltung - Versuch");
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(newEntry, "Neue Achsengruppe");
  EXPECT_FALSE(deleteX) << "the only X axis";
  EXPECT_FALSE(createZ) << "no Z axis in a 2-D diagram";
  EXPECT_TRUE(createX);
  EXPECT_TRUE(deleteXLater) << "group 1 still has an X axis";
  ASSERT_EQ(D().GroupCount(), 2);
  // Arguments are direction, then group, both from 0: the second group ends with a Y axis and no X
  // axis.
  const Axis *y = D().GetAxis(1, 1);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(D().GetAxis(0, 1), nullptr);
  EXPECT_LE(y->min, 0.2) << "fitted to the curve's Y values";
  EXPECT_GE(y->max, 0.8);
  EXPECT_EQ(w.UndoList().Count(), 1);
  ASSERT_TRUE(w.Undo());
  EXPECT_EQ(w.Diagrams().GetAt(0)->GroupCount(), 1);
}

// Assigns two curves in one dialog run, one to the second group with coloured titles and one to no
// group, and checks masks, titles and undo.
TEST_F(AxisGroupDialogs, AssignsTheSelectedGroupsAndCarriesTheColourToAxisTexts) {
  plotfile::AddAxes(D(), 1); // group 1 beside group 0
  AxisSpecRange spec;
  spec.Init(0, 1);
  D().AddAxisCopy(spec);
  spec.Init(1, 1);
  D().AddAxisCopy(spec);
  wintest::AddLine(D(), 5, "Zweite");
  wintest::AddLine(D(), 0, "Dritte");
  D().GetAxis(1, 1)->SetTitle("\\c3\\ 5 Volt");
  D().GetAxis(0, 1)->SetTitle("Zeit");
  bool groupsFollowCurves = false;
  plottest::ModalAnswer<ZuordnDialog> answer(w, [&](ZuordnDialog &d) {
    ListBox &curves = List(d, kAssignCurveListId), &groups = List(d, kAssignGroupListId);
    EXPECT_EQ(groups.GetCount(), 2);
    EXPECT_TRUE(groups.GetSel(0)) << "starts at group 1";
    // The second curve (colour 5) goes to group 2 alone, titles coloured.
    curves.SetSel(1, true);
    d.SendMessage(WM_COMMAND, MakeWParam(kAssignCurveListId, LBN_SELCHANGE), 0);
    // Selecting the curve must make the group list show its present mask, which is group 1 alone.
    groupsFollowCurves = groups.GetSel(0) && !groups.GetSel(1);
    groups.SetSel(0, false);
    groups.SetSel(1, true);
    Click(d, kAssignTitlesId);
    Click(d, kAssignButtonId);
    // The third (colour 0) to no group: no text changes.
    curves.SetSel(1, false);
    curves.SetSel(2, true);
    // Index -1 addresses the whole list, so this clears the selection of all groups.
    groups.SetSel(-1, false);
    Click(d, kAssignButtonId);
    Click(d, IDOK);
  });
  w.CmAssignCurves();
  ASSERT_TRUE(answer.Answered());
  EXPECT_TRUE(groupsFollowCurves);
  // The mask has one bit per group: the first group gives 1, the second 2, and no group 0.
  EXPECT_EQ(D().GetCurve(0)->groupMask, 1);
  EXPECT_EQ(D().GetCurve(1)->groupMask, 2);
  EXPECT_EQ(D().GetCurve(2)->groupMask, 0);
  // The old code 3 gives way to the curve's colour 5, and the separator before the number stays.
  EXPECT_STREQ(D().GetAxis(1, 1)->title, "\\c5\\ 5 Volt");
  EXPECT_STREQ(D().GetAxis(0, 1)->title, "\\c5Zeit");
  EXPECT_STREQ(D().GetAxis(1, 0)->title, "") << "group 1 was not chosen";
  // Both assignments belong to one dialog run, so one undo restores masks and titles together.
  EXPECT_EQ(w.UndoList().Count(), 1);
  ASSERT_TRUE(w.Undo());
  EXPECT_EQ(w.Diagrams().GetAt(0)->GetCurve(1)->groupMask, 1);
  EXPECT_STREQ(w.Diagrams().GetAt(0)->GetAxis(1, 1)->title, "\\c3\\ 5 Volt");
}

TEST_F(AxisGroupDialogs, LabelsTakeTheColourOnlyOnOrdinatesWhenAsked) {
  // Gives the X axis a format of its own, so that the check below can show it was left alone.
  D().GetAxis(0, 0)->SetLabelFormat("%.1f");
  plottest::ModalAnswer<ZuordnDialog> answer(w, [&](ZuordnDialog &d) {
    List(d, kAssignCurveListId).SetSel(0, true);
    Click(d, kAssignLabelsId);
    Click(d, kAssignOrdinatesOnlyId);
    Click(d, kAssignButtonId);
    Click(d, IDOK);
  });
  w.CmAssignCurves();
  ASSERT_TRUE(answer.Answered());
  // The Y axis takes the curve's colour 2 in front of "%!", and its free format is switched on,
  // without which the text would not be in use.
  EXPECT_STREQ(D().GetAxis(1, 0)->freeFormat, "\\c2\\ %!");
  EXPECT_EQ(D().GetAxis(1, 0)->freeFormatOn, 1);
  EXPECT_STREQ(D().GetAxis(0, 0)->freeFormat, "%.1f") << "not an ordinate";
}

// Opens the group dialog from within the axis dialog. The new axis must appear in the outer list,
// and assigning becomes possible once there is a second group.
TEST_F(AxisGroupDialogs, TheAxisDialogOpensBothAndShowsTheNewAxes) {
  bool assignEnabled = true, assignLater = false;
  int axesAfter = 0;
  plottest::ModalAnswer<AchsenDialog> answer(w, [&](AchsenDialog &a) {
    assignEnabled = Enabled(a, kAxisAssignId);
    // The inner answer is registered with the axis dialog as owner and before the click below,
    // which returns only after the inner dialog has closed.
    plottest::ModalAnswer<NewAxisDialog> groups(a, [this](NewAxisDialog &n) {
      List(n, kNewAxisGroupListId).SetSelIndex(1);
      n.SendMessage(WM_COMMAND, MakeWParam(kNewAxisGroupListId, LBN_SELCHANGE), 0);
      Click(n, kNewAxisCreateFirstId + 1);
      Click(n, IDOK);
    });
    Click(a, kAxisNewAxesId);
    EXPECT_TRUE(groups.Answered());
    axesAfter = List(a, kAxisListId).GetCount();
    assignLater = Enabled(a, kAxisAssignId);
    Click(a, IDOK);
  });
  w.CmAxes(-1, 0);
  ASSERT_TRUE(answer.Answered());
  EXPECT_FALSE(assignEnabled) << "one group";
  // X and Y of the first group and the new Y of the second.
  EXPECT_EQ(axesAfter, 3);
  EXPECT_TRUE(assignLater);
}

} // namespace
