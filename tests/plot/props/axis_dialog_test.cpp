/*
 * Runs the axis dialog by script on a small plot and checks which edits reach the diagram, and
 * when. Plot builds the diagram and its owner window, and its Run opens the dialog and plays a
 * script of clicks and typing. The dialog is gone when Run returns, so scripts copy what they saw
 * into locals, and the checks afterwards read the axes and the change codes the owner collected.
 * Expected message boxes have to be queued before the run that raises them.
 */
#include "plot/props/axis_dialog.h"

#include "diagram/axis/axis.h"
#include "diagram/axis/axis_group.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "platform/controls/button.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/tab_control.h"
#include "plot/draw/diag_window.h"
#include "plot/props/element_pickers.h"
#include "plot/props/res/axis_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/props/support/notice_owner.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;

using Owner = plottest::NoticeOwner;

// A diagram with two axis groups (X and Y each, and Z in 3-D) and a curve from 2 to 12.
struct Plot {
  // Ids count three per group even in 2-D, so the second group's X axis is id 3 and id 2 stays
  // unused there.
  explicit Plot(int type = Diag2D) : diagram(new Diagram(type)) {
    for (int g = 0; g < 2; ++g)
      for (int k = 0; k < (type == Diag2D ? 2 : 3); ++k) {
        AxisSpec s;
        s.Init(k, g);
        diagram->AddAxisFromSpec(s);
      }
    // The curve's X range of 2 to 12 differs from the axes' initial limits 0 to 1, so a test can
    // tell limits taken from the data from untouched ones.
    auto *x = new Arry(ArrDouble, 6), *y = new Arry(ArrDouble, 6);
    x->FillLinear(2, 12);
    y->FillLinear(0, 1);
    diagram->AddCurveFromArrays(x, y, nullptr, 1, true, false);
    // Change notices go to this window; the tests read them back from owner.codes.
    diagram->window = &owner;
    diagram->EnableUndo(true);
    EXPECT_TRUE(owner.Create());
  }
  // Dereferences without a check, so the axis must exist; a test that deletes an axis asks
  // GetAxisById itself.
  Axis &AxisAt(int id) { return *diagram->GetAxisById(id); }
  // Opens the dialog on the given axis id and page and returns the code it was closed with, such
  // as IDCANCEL. The script has to end with a click that closes the dialog.
  int Run(int axis, int page, const std::function<void(AchsenDialog &)> &script) {
    uitest::Scripted<AchsenDialog> d(&owner, diagram.get(), axis, page, "Achsenlayout - Plot 1");
    return d.Run(script);
  }
  // Members are destroyed in reverse order: the diagram goes first, while the window it points to
  // still exists, and the prompts last.
  uitest::Prompts prompts;
  Owner owner;
  std::unique_ptr<Diagram> diagram;
};

// Selects the page as a user would, so the dialog may refuse the change; check CurrentPage() where
// that matters.
void ToPage(AchsenDialog &d, int page) {
  dynamic_cast<TabControl *>(d.GetControl(kAxisTabId))->UserSelect(page);
  uitest::Pump();
}

// Maps a stored code to its list entry and back. The mapping is not one to one: 5 shows entry 4,
// which is stored as 8, and -7 falls to entry 5, which is stored as -2.
TEST(AxisDialog, LogDivisionCodes) {
  struct Case {
    int code, entry, back;
  } cases[] = {{-2, 5, -2}, {-1, 0, -1}, {0, 1, 0}, {1, 2, 2}, {2, 2, 2},
               {3, 3, 3},   {4, 4, 8},   {5, 4, 8}, {8, 4, 8}, {-7, 5, -2}};
  for (const Case &c : cases) {
    EXPECT_EQ(LogDivisionEntry(c.code), c.entry) << c.code;
    EXPECT_EQ(LogDivisionCode(LogDivisionEntry(c.code)), c.back) << c.code;
  }
}

// Leaving the page and pressing OK both try to store the limits, so two messages are queued. Each
// refusal keeps the dialog open on page 0, and Cancel then ends it with no notice sent.
TEST(AxisDialog, EqualLimitsAreRefusedAndKeepThePage) {
  Plot p;
  p.prompts.AnswerMessageBox(IDOK, kAxisLimitOrderMessage);
  p.prompts.AnswerMessageBox(IDOK, kAxisLimitOrderMessage);
  int page = -1;
  const int code = p.Run(0, 0, [&](AchsenDialog &d) {
    Type(d, kAxisLowerId, "10");
    Type(d, kAxisUpperId, "10");
    ToPage(d, 1);
    page = d.CurrentPage();
    Click(d, IDOK);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(p.AxisAt(0).min, 0);
  EXPECT_EQ(p.AxisAt(0).max, 1);
  EXPECT_TRUE(p.owner.codes.empty());
}

// Apply with 0 raises the one message and stores nothing. OK with -1 stores, hence a single notice
// with both change bits in it.
TEST(AxisDialog, FactorZeroIsRefusedMinusOneAccepted) {
  Plot p;
  p.prompts.AnswerMessageBox(IDOK);
  p.Run(1, 0, [&](AchsenDialog &d) {
    EXPECT_EQ(d.CurrentAxisId(), 1);
    Type(d, kAxisFactorId, "0");
    Click(d, kCmdApply);
    Type(d, kAxisFactorId, "-1");
    Click(d, IDOK);
  });
  EXPECT_EQ(p.prompts.Records().size(), 1u) << "the edit's own message";
  EXPECT_EQ(p.AxisAt(1).factor, -1);
  EXPECT_EQ(p.owner.codes, (std::vector<int>{ChangeAxis | ChangeLimitsByHand}));
}

TEST(AxisDialog, FollowersOfTheAxisAreNoScalingSource) {
  Plot p;
  // link holds the source's id plus one, and 0 means own scaling, so 1 names axis 0. Offering axis
  // 3 as a source for axis 0 would let the two follow each other.
  p.AxisAt(3).link = 1; // the second X axis follows the first
  std::vector<int> offered;
  p.Run(0, 0, [&](AchsenDialog &d) {
    auto *box = dynamic_cast<AxisLinkBox *>(d.GetControl(kAxisLinkId));
    // The box's values are plain axis ids, without the added one of link; the axis's own id stands
    // for its own scaling.
    for (int i = 0; i < box->GetCount(); ++i)
      offered.push_back(box->ValueAt(i));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(std::count(offered.begin(), offered.end(), 3), 0);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), 0), 1) << "its own scaling";
}

// The limit buttons fill the edits and leave the axis alone. The first run cancels the proposal 2
// to 12, the second stores it with OK.
TEST(AxisDialog, ProposedLimitsLeaveNoTraceOnCancel) {
  Plot p;
  std::string lower, upper;
  p.Run(0, 0, [&](AchsenDialog &d) {
    Click(d, kAxisAutoLimitsId); // rounded: a proposal as well
    EXPECT_EQ(d.CurrentAxis()->max, 1);
    Click(d, kAxisExactLimitsId);
    lower = GetDlgItemText(d, kAxisLowerId);
    upper = GetDlgItemText(d, kAxisUpperId);
    EXPECT_EQ(d.CurrentAxis()->max, 1) << "only the edits show the proposal";
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(lower, "2");
  EXPECT_EQ(upper, "12");
  EXPECT_EQ(p.AxisAt(0).min, 0);
  EXPECT_EQ(p.AxisAt(0).max, 1);

  p.Run(0, 0, [&](AchsenDialog &d) {
    Click(d, kAxisExactLimitsId);
    Click(d, IDOK);
  });
  EXPECT_EQ(p.AxisAt(0).min, 2);
  EXPECT_EQ(p.AxisAt(0).max, 12);
}

// Unlike proposed limits, a new type goes to the axis at once, so Restore and Cancel have to put
// the old one back. Both ways are tried, the second after another type click.
TEST(AxisDialog, TypeChangeUndoneByRestoreAndCancel) {
  Plot p;
  int16_t afterClick = 0, afterRestore = 0;
  p.Run(0, 0, [&](AchsenDialog &d) {
    Click(d, kAxisTypeGroupId + 3);
    uitest::Pump();
    afterClick = d.CurrentAxis()->type;
    Click(d, kCmdRestore);
    afterRestore = d.CurrentAxis()->type;
    Click(d, kAxisTypeGroupId + 1);
    uitest::Pump();
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(afterClick, AXIS_LOG_EXP) << "the type is set at once";
  EXPECT_EQ(afterRestore, AXIS_LINEAR);
  EXPECT_EQ(p.AxisAt(0).type, AXIS_LINEAR);
}

TEST(AxisDialog, LogMinorTickCodeFiveIsStoredAsEight) {
  Plot p;
  p.AxisAt(1).type = AXIS_LOG_EXP;
  // A logarithmic axis needs positive limits, and the initial minimum is 0.
  p.AxisAt(1).min = 1;
  p.AxisAt(1).max = 1000;
  p.AxisAt(1).logDivision = 5;
  std::string shown;
  // The start values are the opposite of what is expected, so a script that never ran would fail
  // the checks.
  bool comboShown = false, minorShown = true;
  p.Run(1, 0, [&](AchsenDialog &d) {
    auto *box = dynamic_cast<ComboBox *>(d.GetControl(kAxisLogDivisionId));
    shown = box->GetString(box->GetSelIndex());
    comboShown = box->IsVisibleItself();
    minorShown = d.GetControl(kAxisMinorId)->IsVisibleItself();
    // Nothing was edited, yet OK writes the code of the entry shown: 5 is displayed as entry 4 and
    // comes back as 8.
    Click(d, IDOK);
  });
  EXPECT_EQ(shown, "1-2-3...9-10");
  EXPECT_TRUE(comboShown);
  EXPECT_FALSE(minorShown);
  EXPECT_EQ(p.AxisAt(1).logDivision, 8);
}

// Choosing a source fills the edits with its limits, while min and link of the axis change only
// with OK. Axis 3 then appears as link 4.
TEST(AxisDialog, ScalingSourcePreviewedUntilStored) {
  Plot p;
  p.AxisAt(3).min = -5;
  p.AxisAt(3).max = 5;
  std::string lower;
  bool lowerEnabled = true;
  p.Run(0, 0, [&](AchsenDialog &d) {
    auto *box = dynamic_cast<AxisLinkBox *>(d.GetControl(kAxisLinkId));
    box->SelectValue(3);
    box->position = -1;
    // Sends the notice a user's choice would cause, with the notification code in the high word
    // and the control id in the low word.
    d.SendMessage(WM_COMMAND, (CBN_SELCHANGE << 16) | kAxisLinkId, 0);
    lower = GetDlgItemText(d, kAxisLowerId);
    EXPECT_EQ(d.CurrentAxis()->min, 0) << "the axis keeps its own scaling";
    EXPECT_EQ(d.CurrentAxis()->link, 0);
    lowerEnabled = d.GetControl(kAxisLowerId)->IsEnabled();
    Click(d, IDOK);
  });
  EXPECT_TRUE(lowerEnabled) << "the stored source is still the axis itself";
  EXPECT_EQ(lower, "-5");
  EXPECT_EQ(p.AxisAt(0).link, 4);
  EXPECT_EQ(p.AxisAt(0).min, -5);
}

TEST(AxisDialog, DeleteAnAxisOfASecondGroup) {
  Plot p;
  // Link 4 names axis 3, the one about to be deleted; the link must fall back to 0 or it would
  // point to an axis that no longer exists.
  p.AxisAt(0).link = 4; // the first X axis follows the second
  p.prompts.AnswerMessageBox(IDYES, "X-Achse der 2. Gruppe löschen?");
  bool enabled = false;
  p.Run(3, 0, [&](AchsenDialog &d) {
    enabled = d.GetControl(kAxisDeleteId)->IsEnabled();
    Click(d, kAxisDeleteId);
    EXPECT_NE(d.CurrentAxisId(), 3);
    // Cancel does not bring the deleted axis back: the deletion took effect when the question was
    // answered with Yes.
    Click(d, IDCANCEL);
  });
  EXPECT_TRUE(enabled);
  EXPECT_EQ(p.diagram->GetAxisById(3), nullptr);
  EXPECT_EQ(p.AxisAt(0).link, 0) << "its follower returns to its own scaling";
  EXPECT_EQ(p.owner.codes, (std::vector<int>{ChangeAxesCreated}));
}

// Changing the axis stores the one shown first. The title therefore survives the later Cancel,
// while the rejected digit count holds the dialog on axis 1.
TEST(AxisDialog, ListChangeStoresTheAxisShown) {
  Plot p;
  p.prompts.AnswerMessageBox(IDOK);
  p.Run(0, 1, [&](AchsenDialog &d) {
    EXPECT_EQ(d.CurrentPage(), 1);
    Type(d, kAxisTitleId, "Zeit in s");
    d.SelectAxis(1);
    EXPECT_EQ(d.CurrentAxisId(), 1);
    Type(d, kAxisDigitsId, "1"); // below 2
    d.SelectAxis(0);
    EXPECT_EQ(d.CurrentAxisId(), 1) << "a rejected store keeps the axis";
    Click(d, IDCANCEL);
  });
  EXPECT_STREQ(p.AxisAt(0).title, "Zeit in s");
}

// Entries made on page 2 must survive the change to page 1, as OK is pressed there. The mark size
// is kept on another scale than its edit shows: 125 becomes a tickSize of 1.0.
TEST(AxisDialog, SettingsOfAllAxes) {
  Plot p;
  p.Run(0, 2, [&](AchsenDialog &d) {
    Type(d, kAxisArrowSizeId, "150");
    Click(d, kAxisArrowFilledId);
    Type(d, kAxisLineWidthId, "200");
    ToPage(d, 1);
    Type(d, kAxisMarkSizeId, "125");
    Click(d, IDOK);
  });
  EXPECT_EQ(p.diagram->axisArrowSize, 150);
  EXPECT_EQ(p.diagram->axisArrowFilled, 0);
  EXPECT_EQ(p.diagram->framePenWidth, 200);
  EXPECT_DOUBLE_EQ(p.diagram->tickSize, 1.0);
}

// Plot adds axes in its constructor, so the diagram is built by hand here. Axis id -1 opens the
// dialog with no current axis.
TEST(AxisDialog, ADiagramWithoutAxesStoresTheCommonSettings) {
  uitest::Prompts prompts;
  plottest::NoticeOwner owner;
  ASSERT_TRUE(owner.Create());
  Diagram d(Diag2D);
  d.window = &owner;
  uitest::Scripted<AchsenDialog> dialog(&owner, &d, -1, 0, "Achsenlayout");
  const int code = dialog.Run([](AchsenDialog &a) {
    EXPECT_EQ(a.CurrentAxis(), nullptr);
    EXPECT_FALSE(a.GetControl(kAxisDeleteId)->IsEnabled());
    // With CurrentAxis() null, this button has no axis to propose limits for, and the dialog must
    // still close with OK.
    Click(a, kAxisAutoLimitsId);
    Click(a, IDOK);
  });
  EXPECT_EQ(code, IDOK);
}

// The columns stand for the directions after the axis's own, counted modulo 3: for Y (1) they are
// (1 + 1) mod 3 = 2, Z, and (1 + 2) mod 3 = 0, X.
TEST(AxisDialog, ColumnHeadsIn3D) {
  Plot p(Diag3D);
  std::string first, second;
  bool shown = false;
  p.Run(1, 2, [&](AchsenDialog &d) {
    first = GetDlgItemText(d, 1783);
    second = GetDlgItemText(d, 1784);
    shown = d.GetControl(kAxisPos1Id)->IsVisibleItself();
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(first, "Z-Richtung");
  EXPECT_EQ(second, "X-Richtung");
  EXPECT_TRUE(shown);
}

// In a top view only the directions across the view can carry marks, labels and positions.
TEST(AxisDialog, TopViewEnablesOnlyTheDirectionsItShows) {
  struct Case {
    int type, axis;
    bool first, second; // (d + 1) mod 3, (d + 2) mod 3
  };
  // A top view does not show Z. For X the sides are Y and Z, so only the first is enabled; for Y
  // they are Z and X, so only the second; for Z they are X and Y, so both.
  for (const Case c : {Case{DiagTopView, 0, true, false}, Case{DiagTopView, 1, false, true},
                       Case{DiagTopView, 2, true, true}, Case{Diag3D, 0, true, true}}) {
    Plot p(c.type);
    bool marks[2] = {}, labels[2] = {}, position[2] = {}, grid[2] = {};
    p.Run(c.axis, 1, [&](AchsenDialog &d) {
      for (int i = 0; i < 2; ++i) {
        // Label controls lie four ids after the mark controls, and the grid controls below are two
        // ids apart per side.
        marks[i] = d.GetControl(kAxisMarksFirstId + i)->IsEnabled();
        labels[i] = d.GetControl(kAxisMarksFirstId + 4 + i)->IsEnabled();
      }
      ToPage(d, 2);
      for (int i = 0; i < 2; ++i) {
        position[i] = d.GetControl(kAxisPos0Id + i)->IsEnabled();
        grid[i] = d.GetControl(kAxisGrid0Id + 2 * i)->IsEnabled();
      }
      Click(d, IDCANCEL);
    });
    const bool want[2] = {c.first, c.second};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " axis " << c.axis << " side " << i);
      EXPECT_EQ(marks[i], want[i]);
      EXPECT_EQ(labels[i], want[i]);
      EXPECT_EQ(position[i], want[i]);
      EXPECT_EQ(grid[i], want[i]);
    }
  }
}

TEST(AxisDialog, StoresOfOneRunAreOneUndoStep) {
  uitest::Prompts prompts;
  // Undo depth is a static setting of DiagramList, set before any step is recorded.
  DiagramList::SetMaxUndoLevels(10);
  Plot p;
  DiagramList list, undo;
  // The list takes the diagram over, so the unique_ptr must let go of it or it would be deleted
  // twice.
  Diagram *d = p.diagram.release();
  list.Insert(d, "", -1);
  list.SetCurrent(0);
  AchsenDialog dialog(&p.owner, d, 0, 0, "Achsenlayout - Plot 1");
  // Has to be in place before the next call, which does not return until the dialog is closed.
  plottest::ModalAnswer<AchsenDialog> answer(p.owner, [](AchsenDialog &a) {
    Type(a, kAxisUpperId, "5");
    Click(a, kCmdApply);
    Type(a, kAxisUpperId, "8");
    Click(a, IDOK);
  });
  EXPECT_EQ(RunPlotPropertyDialog(dialog, list, undo), IDOK);
  EXPECT_EQ(list.GetAt(0)->GetAxisById(0)->max, 8);
  // Apply stored 5 and OK stored 8, but the run counts as one step: undoing it gives the original
  // 1, not 5.
  ASSERT_EQ(undo.Count(), 1);
  ASSERT_TRUE(list.UndoRedo(0, false, undo));
  EXPECT_EQ(list.GetAt(0)->GetAxisById(0)->max, 1);
}

} // namespace
