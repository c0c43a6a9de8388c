// Whole diagrams of a plot window: deleting chosen ones into the undo list, ordering them,
// comments with and without an undo step, saving chosen diagrams or templates with their
// comments, and the commands that change every axis of the current diagram.

#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/controls/button.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/window/plot_commands.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "support/dialog_answer.h"
#include "ui/controls/drag_list.h"
#include "ui/dialog/drag_list_dialog.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/edit/txt_edit.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Drives a plot window through the menu commands for whole diagrams and checks the diagram list,
// the undo list and the saved file afterwards. A test adds its diagrams, queues the answers for
// the dialogs it expects, and only then sends the command, because the dialogs open and close
// while the command is still running. Answers for list and comment dialogs come from a Steps
// object in its own block, whose end checks that each expected dialog appeared. Message boxes and
// the file dialog are answered through prompts instead.
class DiagramManagement : public ::testing::Test {
protected:
  void SetUp() override {
    // The undo limit is shared by all windows, so the old value is kept before anything can fail
    // and TearDown puts it back.
    levels_ = DiagramList::MaxUndoLevels();
    DiagramList::SetMaxUndoLevels(10);
    ASSERT_TRUE(w.Create());
  }
  void TearDown() override {
    w.Destroy();
    DiagramList::SetMaxUndoLevels(levels_);
    // The template choice outlives the window; without this reset the save test would leave the
    // box ticked for the tests after it.
    PlotWindow::SetSaveAsTemplateChoice(false);
  }
  // Each title serves twice, as the diagram's own title and as the comment stored with its list
  // entry.
  void AddDiagrams(std::initializer_list<const char *> titles) {
    for (const char *t : titles)
      w.AddDiagram(wintest::LineDiagram(t), 1, t, -1);
  }
  // Reads the diagrams' own titles in list order, not the comments of their entries.
  std::vector<std::string> Titles() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < w.Diagrams().Count(); ++i)
      out.push_back(w.Diagrams().GetAt(i)->title);
    return out;
  }
  // SendMessage returns only after the window has handled the command, so results can be checked
  // on the next line.
  void Command(int id) { w.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0); }

  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  PlotWindow w{nullptr, "Versuch"};
  int32_t levels_ = 0;
};

// Answers the dialogs in turn; each step gets the dialog.
class Steps {
public:
  explicit Steps(std::vector<std::function<void(HDialog &)>> steps)
      : steps_(steps.begin(), steps.end()), answer_([this](HDialog &d) {
          captions.push_back(d.GetCaption());
          // A dialog without a step is cancelled as well as reported, since a modal dialog left
          // open would block the test.
          if (steps_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << d.GetCaption();
            uitest::DialogAnswer::Press(d, IDCANCEL);
            return;
          }
          auto step = steps_.front();
          // The step leaves the queue before it runs, so a dialog opened from within it would get
          // the following step.
          steps_.pop_front();
          step(d);
        }) {}
  // Leaving the block is what detects a dialog that never opened, so results that depend on the
  // answers are checked after it.
  ~Steps() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialogs never came"; }
  std::vector<std::string> captions;

private:
  std::deque<std::function<void(HDialog &)>> steps_;
  // Declared last because its callback uses captions and steps_: both exist before it is built and
  // outlive it.
  uitest::DialogAnswer answer_;
};

// A list choice of positions, then OK.
std::function<void(HDialog &)> Choose(std::vector<int> positions, bool check = false) {
  // Positions and check are captured by value, as the step runs long after Choose has returned.
  return [positions, check](HDialog &d) {
    auto &dialog = dynamic_cast<ListSelDialog &>(d);
    dialog.GetList()->SetSel(-1, false); // the current diagram comes preselected
    for (int p : positions)
      dialog.GetList()->SetSel(p, true);
    if (check)
      if (auto *b = dynamic_cast<Button *>(d.GetControl(kListSelCheckId)))
        b->SetCheck(BST_CHECKED);
    uitest::DialogAnswer::Press(d, IDOK);
  };
}

std::function<void(HDialog &)> Press(int id, const char *typed = nullptr) {
  return [id, typed](HDialog &d) {
    if (typed) {
      auto *e = dynamic_cast<Edit *>(d.GetControl(kCmntFirstEditId));
      ASSERT_NE(e, nullptr);
      // Selects the whole text so that the typed words replace the old comment instead of being
      // inserted into it.
      e->SetSelection(0, -1);
      e->ReplaceSel(typed);
    }
    uitest::DialogAnswer::Press(d, id);
  };
}

TEST_F(DiagramManagement, DeletingTheFirstAndThirdOfFourKeepsTheOthersAndUndoRestoresBoth) {
  AddDiagrams({"Eins", "Zwei", "Drei", "Vier"});
  {
    Steps steps({Choose({0, 2})});
    Command(CM_DELETE_DIAGRAMS);
    EXPECT_EQ(steps.captions, (std::vector<std::string>{"Diagramm(e) löschen:"}));
  }
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Zwei", "Vier"}));
  // Two deleted diagrams take two undo calls.
  ASSERT_TRUE(w.Undo());
  ASSERT_TRUE(w.Undo());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Eins", "Zwei", "Drei", "Vier"}));

  // A single diagram is asked for by a question.
  PlotWindow single(nullptr, "Einzeln");
  ASSERT_TRUE(single.Create());
  single.AddDiagram(wintest::LineDiagram("Allein"), 1, nullptr, -1);
  prompts.AnswerMessageBox(IDYES, "Diagramm löschen ?");
  single.SendMessage(WM_COMMAND, CM_DELETE_DIAGRAMS, 0);
  EXPECT_EQ(single.Diagrams().Count(), 0);
  single.Destroy();
}

TEST_F(DiagramManagement, OrderingMovesDiagramsAndTheCurrentFollows) {
  AddDiagrams({"Eins", "Zwei", "Drei"});
  // Makes "Drei" current, so the star is expected at entry 3 and the move from 2 to 0 must also
  // change the current index.
  w.SetCurrentDiagram(2, -1);
  std::vector<std::string> entries;
  {
    Steps steps({[&](HDialog &d) {
      auto &dialog = dynamic_cast<DragListDialog &>(d);
      for (int i = 0; i < dialog.GetList()->GetCount(); ++i)
        entries.push_back(dialog.GetList()->GetString(i));
      // Drag "Drei" to the top.
      dialog.GetModel()->AddResult(2, 0);
      uitest::DialogAnswer::Press(d, IDOK);
    }});
    Command(CM_SORT_DIAGRAMS);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"1: Eins", "2: Zwei", "3: Drei *"}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Drei", "Eins", "Zwei"}));
  // Had the index stayed at 2, "Zwei" would now be current.
  EXPECT_EQ(w.CurrentIndex(), 0);
}

TEST_F(DiagramManagement, ReplacingACommentIsUndoableAndAFirstCommentIsNot) {
  w.AddDiagram(wintest::LineDiagram("Eins"), 1, nullptr, -1);
  // The baseline is taken after adding, so only the comment commands count.
  const int32_t before = w.UndoList().Count();
  {
    Steps steps({Press(IDOK, "Erster Kommentar")});
    Command(CM_DIAGRAM_COMMENT);
    EXPECT_EQ(steps.captions[0], "Kommentar zu Diagramm 1");
  }
  EXPECT_STREQ(w.Diagrams().EntryAt(0)->title, "Erster Kommentar");
  EXPECT_EQ(w.UndoList().Count(), before);
  {
    Steps steps({Press(IDOK, "Zweiter Kommentar")});
    EXPECT_EQ(w.EditComment(0, false), 1);
  }
  EXPECT_STREQ(w.Diagrams().EntryAt(0)->title, "Zweiter Kommentar");
  EXPECT_EQ(w.UndoList().Count(), before + 1);
  // With one diagram in the list, index 5 is out of range and gives -2 without a dialog.
  EXPECT_EQ(w.EditComment(5, false), -2);
}

TEST_F(DiagramManagement,
       SavingThreeWithAllOkWritesTheRestWithTheirCommentsAndTemplatesWithoutData) {
  AddDiagrams({"Eins", "Zwei", "Drei"});
  const std::string path = (config.Path() / "drei.qgm").string();
  FileDialogResult file;
  file.folder = config.Path().string();
  file.names = {"drei.qgm"};
  prompts.AnswerSaveFile(file);
  {
    // Three diagrams are chosen but only one comment dialog comes: this button keeps "Neu" for the
    // first and lets the others go out with their stored comments.
    Steps steps({Choose({0, 1, 2}), Press(kCmntSkipId, "Neu")});
    Command(CM_SAVE_DIAGRAMS);
    EXPECT_EQ(steps.captions,
              (std::vector<std::string>{"Diagrammauswahl", "Kommentar zu Diagramm 1"}));
  }
  XtdDataFile in;
  // The file calls return null on success.
  ASSERT_EQ(in.Open(path.c_str(), false), nullptr);
  ASSERT_EQ(in.CountEntries(XDF_DIAGRAM), 3u);
  const char *expected[] = {"Neu", "Zwei", "Drei"};
  for (int i = 0; i < 3; ++i) {
    Diagram d;
    char comment[81] = {};
    ASSERT_EQ(in.ReadDiagram(i, d, 255, comment, false), nullptr);
    EXPECT_STREQ(comment, expected[i]);
    EXPECT_EQ(d.curveCount, 1);
  }
  // Closed before the next save, which writes to the same path; the count then drops from 3 to 1,
  // so the old content is replaced.
  in.Close(false);

  // As a template: no curve data; the check box is remembered for the next save.
  prompts.AnswerSaveFile(file);
  {
    Steps steps({Choose({1}, true), Press(IDOK)});
    Command(CM_SAVE_DIAGRAMS);
  }
  EXPECT_TRUE(PlotWindow::SaveAsTemplateChoice());
  ASSERT_EQ(in.Open(path.c_str(), false), nullptr);
  ASSERT_EQ(in.CountEntries(XDF_DIAGRAM), 1u);
  Diagram d;
  ASSERT_EQ(in.ReadDiagram(0, d, 255, nullptr, false), nullptr);
  EXPECT_EQ(d.curveCount, 0);
  EXPECT_STREQ(d.title, "Zwei");
  in.Close(false);
  bool checkedAgain = false;
  {
    Steps steps({[&](HDialog &dlg) {
      auto *b = dynamic_cast<Button *>(dlg.GetControl(kListSelCheckId));
      checkedAgain = b && b->GetCheck() == BST_CHECKED;
      // Cancelling here ends the command before a file is asked for, so no further answer is
      // queued.
      uitest::DialogAnswer::Press(dlg, IDCANCEL);
    }});
    Command(CM_SAVE_DIAGRAMS);
  }
  EXPECT_TRUE(checkedAgain);
}

TEST_F(DiagramManagement, AxisStylesChangeEveryAxisWithOneUndoStep) {
  auto *d = new Diagram(Diag2D);
  plotfile::AddAxes(*d, 2);
  wintest::AddLine(*d, 2, "Messung");
  w.AddDiagram(d, 1, nullptr, -1);
  // Starts with all grids hidden except on the first axis, so a style command that wrongly showed
  // a hidden grid would be noticed.
  for (int g = 0; g < 2; ++g)
    for (int k = 0; k < 2; ++k)
      d->GetAxis(k, g)->grid0 = d->GetAxis(k, g)->grid1 = 0.0;
  d->GetAxis(0, 0)->grid0 = 1.0;
  struct Case {
    int id;
    std::function<bool(const Axis &, int group)> holds;
  };
  // The cases run in this order on one diagram and build on each other: solid expects 1, the
  // starting value, and proves something only because dotted left a negative one; likewise minor
  // clears the flag set just before.
  const Case cases[] = {
      {CM_TICKS_OUTSIDE, [](const Axis &a, int) { return a.tickOutside == 1.0; }},
      {CM_TICKS_CENTRED, [](const Axis &a, int) { return a.tickOutside == 0.5; }},
      // Only a shown grid changes its style.
      {CM_GRID_DASHED,
       [](const Axis &a, int) {
         // The lambda captures nothing, so it finds the first axis through the diagram of the axis
         // it is given.
         return &a == a.diagram->GetAxis(0, 0) ? a.grid0 > 0 && a.grid0 < 1 : a.grid0 == 0;
       }},
      {CM_GRID_DOTTED,
       [](const Axis &a, int) {
         return &a == a.diagram->GetAxis(0, 0) ? a.grid0 < 0 : a.grid0 == 0;
       }},
      {CM_GRID_SOLID,
       [](const Axis &a, int) {
         return &a == a.diagram->GetAxis(0, 0) ? a.grid0 == 1 : a.grid0 == 0;
       }},
      // On and off act on the first group only.
      {CM_GRID_ON,
       [](const Axis &a, int g) {
         return g == 0 ? a.grid0 == -0.01 && a.grid1 == -0.01 : a.grid0 == 0;
       }},
      {CM_GRID_OFF, [](const Axis &a, int) { return a.grid0 == 0 && a.grid1 == 0; }},
      {CM_GRID_NOT_MINOR, [](const Axis &a, int) { return (a.marks & AxisMarkGridOffMinor) != 0; }},
      {CM_GRID_MINOR, [](const Axis &a, int) { return (a.marks & AxisMarkGridOffMinor) == 0; }},
  };
  for (const Case &c : cases) {
    // Counted anew for each case; the nine steps fit within the limit of 10 from SetUp, so the
    // list can still grow.
    const int32_t undo = w.UndoList().Count();
    Command(c.id);
    // The diagram is fetched again after the command instead of trusting the earlier pointer.
    d = w.CurrentDiagram();
    for (int g = 0; g < 2; ++g)
      for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(c.holds(*d->GetAxis(k, g), g)) << c.id << " group " << g << " axis " << k;
    EXPECT_EQ(w.UndoList().Count(), undo + 1) << c.id;
  }
  // Ticks on all axes: an undivided axis takes its partner's type and follows it.
  d->GetAxis(1, 1)->type = AXIS_UNDIVIDED;
  // A link holds an axis id plus one, which leaves 0 for an axis that follows none.
  d->GetAxis(1, 1)->link = 0;
  d->GetAxis(1, 0)->type = AXIS_LOG_EXP;
  Command(CM_TICKS_ALL_AXES);
  const Axis &right = *w.CurrentDiagram()->GetAxis(1, 1);
  EXPECT_EQ(right.type, AXIS_LOG_EXP);
  EXPECT_EQ(right.link, 2); // axis id 1, plus one
  // The following axis shows ticks but no labels of its own.
  EXPECT_EQ(right.marks & AxisMarkLabels, 0);
  EXPECT_NE(right.marks & AxisMarkTicks, 0);
}

} // namespace
