/*
 * Drives the subrange dialog through the running client and checks which part of each array stays
 * in view. A test fills data sets with curves or surfaces, opens the dialog by command, direct
 * call, request message or view walk, enters bounds and clicks OK, then compares start and count
 * of X, Y and Z. Message boxes are answered by the prompter, whose records also show whether a
 * question came up at all. The client keeps the dialog object after its window has closed, so
 * having a dialog and having it open are separate questions.
 */
#include "datasets/dialogs/brelix_sub_dialog.h"

#include "datasets/dialogs/dialogs_fixture.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "platform/command_enabler.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/res/range_resources.h"

using namespace platform;
using namespace dstest;
using uitest::Click;
using uitest::Type;

namespace {

struct View {
  uint32_t start, count;
  bool operator==(const View &) const = default;
};
View ViewOf(const Arry &a, int dim = 0) { return {a.Dim(dim).start, a.Dim(dim).count}; }
// Lets a failed comparison print start and count instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const View &v) {
  return os << "{" << v.start << ", " << v.count << "}";
}

class SubDialogTest : public DialogsTest {
protected:
  BrelixSubDialog *Dialog() { return Client()->SubrangeDialog(); }
  bool Open() { return Dialog() && Dialog()->Exists(); }
  // Asks the client for the check state of the menu command; -1 means that it set none, which
  // stays distinct from BST_UNCHECKED.
  int Checked7186() {
    CommandEnabler ce(7186);
    Client()->EnableCommand(ce);
    return ce.GetCheck().value_or(-1);
  }
  // The data sets a view shows, with entry bit 0.
  PlotSelection Shown(const std::vector<int> &sets) {
    PlotSelection s(&Client()->dataSets);
    for (int i : sets)
      s.Entry(static_cast<uint32_t>(i)).flags |= PsSelected;
    return s;
  }
};

TEST_F(SubDialogTest, MenuCommandOpensAndClosesTheDialog) {
  Curve(0, 5);
  Curve(1, 5);
  Client()->SetActiveDataSet(1);
  Frame()->SendMessage(WM_COMMAND, CommandWParam(7186), 0); // as the main menu sends it
  ASSERT_TRUE(Open());
  BrelixSubDialog *first = Dialog();
  EXPECT_EQ(first->GetCaption(), "Ausschnitte von Datensätzen definieren");
  EXPECT_EQ(first->DataSetIndex(), 1);
  EXPECT_EQ(first->Mode(), 1);
  EXPECT_EQ(GetDlgItemText(*first, kSubArrayNameId), "X-Daten");
  EXPECT_EQ(GetDlgItemText(*first, IDOK), "OK");
  EXPECT_FALSE(first->GetControl(kSubSkipId)->IsVisibleItself());
  EXPECT_EQ(Checked7186(), BST_CHECKED);
  // The same command closes an open dialog. From here on it goes straight to the client, without
  // the frame in between.
  Client()->SendMessage(WM_COMMAND, CommandWParam(7186), 0);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Dialog(), first); // kept for the next time
  EXPECT_EQ(Checked7186(), BST_UNCHECKED);
  Client()->SendMessage(WM_COMMAND, CommandWParam(7186), 0);
  EXPECT_TRUE(Open());
  EXPECT_EQ(Dialog(), first);
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(SubDialogTest, TheOpenDialogFollowsTheFrame) {
  Curve(0, 5);
  Client()->OpenSubrangeDialog(0, 0, 1, nullptr, nullptr);
  ASSERT_TRUE(Open());
  const Rect before = Dialog()->GetWindowRect();
  // The arguments are a shift, not a position, so the checks compare differences.
  Client()->services.moveDataSetDialogs(30, -20);
  uitest::Pump();
  const Rect after = Dialog()->GetWindowRect();
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, -20);
  EXPECT_EQ(after.Width(), before.Width());
}

TEST_F(SubDialogTest, OkCutsXAndYAlike) {
  Curve(0, 10);
  Client()->OpenSubrangeDialog(0, 0, 1, nullptr, nullptr);
  ASSERT_TRUE(Open());
  // Bounds are element indices from zero, both included: 2 to 5 makes four elements, the view {2,
  // 4}.
  Type(*Dialog(), kRangeFirstId, "2");
  Type(*Dialog(), kRangeLastId, "5");
  Click(*Dialog(), IDOK);
  EXPECT_FALSE(Open());
  EXPECT_EQ(ViewOf(Set(0).X), (View{2, 4}));
  EXPECT_EQ(ViewOf(Set(0).Y), (View{2, 4}));
}

TEST_F(SubDialogTest, ChoosingAnotherSetAppliesTheRangeFirst) {
  Curve(0, 10);
  Curve(1, 8);
  Client()->OpenSubrangeDialog(0, 0, 1, nullptr, nullptr);
  ASSERT_TRUE(Open());
  Type(*Dialog(), kRangeFirstId, "2");
  // Alt+2: the second data set of the combo.
  Dialog()->SendMessage(WM_COMMAND, CommandWParam(kCmdKeyListFirst + 1), 0);
  EXPECT_EQ(Dialog()->DataSetIndex(), 1);
  // Only the first bound was typed; the last stayed at 9, so elements 2 to 9 give a count of 8.
  EXPECT_EQ(ViewOf(Set(0).X), (View{2, 8}));
  EXPECT_EQ(GetDlgItemText(*Dialog(), kRangeLastId), "7");
  // Entries that fail keep the data set.
  prompts.AnswerMessageBox(IDOK);
  Type(*Dialog(), kRangeStepId, "x");
  Dialog()->SendMessage(WM_COMMAND, CommandWParam(kCmdKeyListFirst), 0);
  EXPECT_EQ(Dialog()->DataSetIndex(), 1);
  // The combo has to go back too, or it would name a set other than the one being edited.
  EXPECT_EQ(Dialog()->Combo()->GetValue(), 1);
  EXPECT_EQ(prompts.Records().size(), 1u);
}

TEST_F(SubDialogTest, RequestWithRangeSetsTheBounds) {
  Curve(0, 3);
  Curve(1, 10);
  // These are values of X, not indices, and the larger one comes first. X holds 0 to 9, so 3, 4, 5
  // and 6 lie between the bounds, which gives start 3 and count 4.
  const double bounds[2] = {6.5, 2.5};
  ClientRequest r;
  r.kind = ~1; // data set 2, mode 1
  r.code = 0;
  r.b.SetPtr("Ausschnitt von D2");
  r.c.SetPtr(bounds);
  EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, kRequestSubDialogValues,
                                  reinterpret_cast<LParam>(&r)),
            kRequestHandled);
  ASSERT_TRUE(Open());
  EXPECT_EQ(Dialog()->GetCaption(), "Ausschnitt von D2");
  EXPECT_EQ(Dialog()->Mode(), 1);
  EXPECT_EQ(Dialog()->DataSetIndex(), 1);
  Click(*Dialog(), IDOK);
  EXPECT_EQ(ViewOf(Set(1).X), (View{3, 4})); // the elements 3 ... 6
  EXPECT_EQ(ViewOf(Set(1).Y), (View{3, 4}));
  EXPECT_EQ(ViewOf(Set(0).X), (View{0, 3}));
}

TEST_F(SubDialogTest, OnlyAGridOffersItsYArray) {
  Curve(0, 6);
  Surface(1, 6, 5);
  struct Case {
    int set;
    const char *name;
    int choice;
    bool swap;
  } cases[] = {{0, "X-Daten", 0, false}, {1, "Y-Daten", 1, true}};
  for (const Case &c : cases) {
    // Both cases ask for array 1. The curve falls back to X, choice 0, and only the surface gets
    // Y. The second call finds the dialog of the first still open and has to switch it over.
    Client()->OpenSubrangeDialog(c.set, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(Open());
    EXPECT_EQ(GetDlgItemText(*Dialog(), kSubArrayNameId), c.name);
    EXPECT_EQ(Dialog()->ArrayChoice(), c.choice);
    EXPECT_EQ(Dialog()->GetControl(kSubSwapId)->IsEnabled(), c.swap);
  }
  // Y of the grid: Z follows along its second dimension, X stays.
  Type(*Dialog(), kRangeFirstId, "1");
  Type(*Dialog(), kRangeLastId, "2");
  Click(*Dialog(), IDOK);
  EXPECT_EQ(ViewOf(Set(1).Y), (View{1, 2}));
  EXPECT_EQ(ViewOf(Set(1).Z, 1), (View{1, 2}));
  EXPECT_EQ(ViewOf(Set(1).X), (View{0, 6}));
  EXPECT_EQ(ViewOf(Set(1).Z, 0), (View{0, 6}));
}

TEST_F(SubDialogTest, AShorterSecondArrayAsksWhetherToReduce) {
  for (int answer : {IDNO, IDYES}) {
    Set(0).X = Ramp(10);
    Set(0).X.SetRangeDim(0, 6, 1, 0); // six shown of ten
    Set(0).Y = Ramp(6, 10);
    prompts.Clear();
    prompts.AnswerMessageBox(answer, "Die maximale Größe des zweiten Feldes ist kleiner");
    Client()->OpenSubrangeDialog(0, 0, 1, nullptr, nullptr);
    ASSERT_TRUE(Open());
    // Element 9 exists among the ten stored values of X but not among the six of Y, which is what
    // raises the question.
    Type(*Dialog(), kRangeLastId, "9");
    Click(*Dialog(), IDOK);
    EXPECT_FALSE(Open());
    // Yes trims X to the six elements Y can match; no leaves X at ten against six in Y.
    EXPECT_EQ(ViewOf(Set(0).X), (View{0, answer == IDYES ? 6u : 10u}));
    EXPECT_EQ(ViewOf(Set(0).Y), (View{0, 6}));
    ASSERT_EQ(prompts.Records().size(), 1u);
    EXPECT_EQ(prompts.Records()[0].caption, "Datensatzausschnitt ändern:");
  }
}

TEST_F(SubDialogTest, AViewWalkCutsXThenYOfEveryShownSet) {
  struct Case {
    const char *what;
    bool skipFirst;
    View firstX;
  } cases[] = {{"all", false, {2, 4}}, {"the first skipped on X", true, {0, 10}}};
  for (const Case &c : cases) {
    Surface(0, 10, 8);
    Curve(1, 4); // not shown
    Surface(2, 10, 8);
    PlotSelection shown = Shown({0, 2});
    // Value ranges, looked up in each axis: X counts from 0, so 2 to 5 are elements 2 to 5, {2,
    // 4}. Y of a surface counts from 100, so 102 to 104 are elements 2 to 4, {2, 3}.
    const double xRange[2] = {2, 5}, yRange[2] = {102, 104};
    Client()->SubrangeFromView(shown, 3, "Ausschnitt in Datenansicht", xRange, yRange);
    ASSERT_TRUE(Open()) << c.what;
    EXPECT_EQ(Dialog()->Mode(), -2);
    EXPECT_EQ(GetDlgItemText(*Dialog(), IDOK), "Alle übernehmen");
    EXPECT_TRUE(Dialog()->GetControl(kSubSkipId)->IsVisibleItself());
    EXPECT_FALSE(Dialog()->GetControl(kSubSwapId)->IsEnabled());
    if (c.skipFirst) {
      Click(*Dialog(), kSubSkipId);
      // Skipping goes from set 0 to set 2, since set 1 is not part of the view's selection.
      EXPECT_EQ(Dialog()->DataSetIndex(), 2);
    }
    // One click finishes the walk: X of the sets still to come, then Y of all shown sets.
    Click(*Dialog(), IDOK);
    EXPECT_FALSE(Open()) << c.what;
    // The dialog object stays, but its walk mode of -2 must not.
    EXPECT_EQ(Dialog()->Mode(), 1);
    EXPECT_EQ(ViewOf(Set(0).X), c.firstX) << c.what;
    EXPECT_EQ(ViewOf(Set(0).Z, 0), c.firstX) << c.what;
    // The skip counted for X alone: Y of set 0 is cut all the same, and Z follows along its second
    // dimension.
    for (int i : {0, 2}) {
      EXPECT_EQ(ViewOf(Set(i).Y), (View{2, 3})) << c.what << " D" << i + 1;
      EXPECT_EQ(ViewOf(Set(i).Z, 1), (View{2, 3})) << c.what << " D" << i + 1;
    }
    EXPECT_EQ(ViewOf(Set(2).X), (View{2, 4})) << c.what;
    EXPECT_EQ(ViewOf(Set(1).X), (View{0, 4})) << c.what;
  }
}

// A data set whose entries fail the check: the walk stops there and the dialog stays on it.
class RefusingSubDialog : public BrelixSubDialog {
public:
  using BrelixSubDialog::BrelixSubDialog;
  bool CheckInput() override {
    ++checks;
    return DataSetIndex() != refused && BrelixSubDialog::CheckInput();
  }
  // Index of the data set whose check fails; -1 matches no set and so lifts the refusal.
  int refused = 1;
  int checks = 0;
};

TEST_F(SubDialogTest, AFailedCheckEndsTheWalkOnThatSet) {
  for (int i : {0, 1, 2})
    Curve(i, 10);
  PlotSelection shown = Shown({0, 1, 2});
  const double range[2] = {3, 6};
  auto *d = new RefusingSubDialog(*Client(), 0, 0, -1, "Ausschnitt", range);
  d->TakeViewSelection(shown);
  ASSERT_TRUE(d->Create());
  Click(*d, IDOK);
  EXPECT_TRUE(d->Exists());
  EXPECT_EQ(d->DataSetIndex(), 1);
  EXPECT_EQ(d->Mode(), -1);
  // One check passed for set 0 and one failed for set 1; set 2 was never reached.
  EXPECT_EQ(d->checks, 2); // no repeated check of the refused set
  EXPECT_EQ(ViewOf(Set(0).X), (View{3, 4}));
  EXPECT_EQ(ViewOf(Set(1).X), (View{0, 10}));
  EXPECT_EQ(ViewOf(Set(2).X), (View{0, 10}));
  // Once the entries pass, the walk goes on from there.
  d->refused = -1;
  Click(*d, IDOK);
  EXPECT_FALSE(d->Exists());
  for (int i : {1, 2})
    EXPECT_EQ(ViewOf(Set(i).X), (View{3, 4})) << i;
}

TEST_F(SubDialogTest, NoUsableDataSetEndsTheDialog) {
  // The answer must be in place before the command, which brings up the box.
  prompts.AnswerMessageBox(IDOK, "Kein Datensatz ist für die Ausschnittverwaltung geeignet!");
  Client()->SendMessage(WM_COMMAND, CommandWParam(7186), 0);
  uitest::Pump();
  EXPECT_FALSE(Open());
  EXPECT_EQ(prompts.Records().size(), 1u);
}

TEST_F(SubDialogTest, ALostDataSetMovesTheDialogOnOrEndsIt) {
  Curve(0, 5);
  Curve(2, 7);
  Client()->OpenSubrangeDialog(0, 0, 1, nullptr, nullptr);
  ASSERT_TRUE(Open());
  Set(0).X = Arry();
  Client()->services.tellDataSetDialogs(0x10);
  // Set 1 exists but was never filled, so the next usable one is set 2, whose seven elements make
  // 6 the last index.
  EXPECT_EQ(Dialog()->DataSetIndex(), 2);
  EXPECT_EQ(GetDlgItemText(*Dialog(), kRangeLastId), "6");
  Set(2).X = Arry();
  Client()->services.tellDataSetDialogs(0x30);
  uitest::Pump();
  EXPECT_FALSE(Open());
}

} // namespace
