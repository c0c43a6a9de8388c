/*
 * Runs the modal selection dialog over a FakeView, which stands in for a data view and records
 * what it is handed. A test sets the entries of the view, passes Run a script that clicks and
 * reads controls while the dialog is open, and inspects the view afterwards. The dialog edits its
 * own copy of the entries; OK and Apply hand it over through ApplySelection, while cancel leaves
 * the view alone. List positions are not data set indices: with D3 empty, positions 0, 1 and 2
 * stand for the indices 0, 1 and 3.
 */
#include "datasets/dialogs/diagr_dialog.h"

#include "datasets/dialogs/dialogs_fixture.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "plot/control/diag_control.h"
#include "ui/controls/dset_list.h"

using namespace platform;
using namespace dstest;
using uitest::Click;
using uitest::Scripted;

namespace {

class DiagrDialogTest : public DialogsTest {
protected:
  // D1, D2 and D4 can be drawn; D3 is empty and never listed.
  void SetUp() override {
    // Must come first: it starts the client that Curve fills.
    DialogsTest::SetUp();
    Curve(0, 5);
    Curve(1, 6);
    Curve(3, 7);
  }
  PlotEntry &Entry(FakeView &v, int i) { return v.selection.Entry(static_cast<uint32_t>(i)); }
};

TEST_F(DiagrDialogTest, DifferingLinesShowTheThirdStateAndAClickSetsAll) {
  FakeView view(*Client());
  view.own = true;
  // Lines are on, off, on and symbols off, off, on, so with all three selected both boxes have to
  // show the third state.
  Entry(view, 0).flags = PsLine;
  Entry(view, 1).flags = 0;
  Entry(view, 3).flags = PsLine | PsSymbols;
  int lineBefore = -1, symbolBefore = -1, lineAfter = -1;
  std::vector<uint16_t> flags;
  Scripted<DiagrDialog> dialog(view, *Client());
  const int code = dialog.Run([&](DiagrDialog &d) {
    Click(d, kDiagrAllId);
    lineBefore = CheckOf(d, kDiagrLineId);
    symbolBefore = CheckOf(d, kDiagrSymbolId);
    // From the third state a click leads to checked and sets the bit in every selected entry, also
    // where it was set already.
    Click(d, kDiagrLineId);
    lineAfter = CheckOf(d, kDiagrLineId);
    // Read from the dialog's working copy, because cancel discards it and the view never sees
    // these flags.
    for (int i : {0, 1, 3})
      flags.push_back(d.Entries().Entry(i).flags);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(lineBefore, BST_INDETERMINATE);
  EXPECT_EQ(symbolBefore, BST_INDETERMINATE);
  EXPECT_EQ(lineAfter, BST_CHECKED);
  for (uint16_t f : flags)
    EXPECT_TRUE(f & PsLine) << f;
  EXPECT_EQ(flags[2], PsLine | PsSymbols); // the other bits stay
  EXPECT_EQ(view.applies, 0);              // cancel changes the view not
  EXPECT_EQ(Entry(view, 1).flags, 0);
}

TEST_F(DiagrDialogTest, AltDigitPicksALineOfTheList) {
  FakeView view(*Client());
  std::vector<int> lines;
  Scripted<DiagrDialog> dialog(view, *Client());
  dialog.Run([&](DiagrDialog &d) {
    EXPECT_EQ(GetDlgItemText(d, kKeyLabelStaticId).substr(0, 2), "&1");
    d.SendMessage(WM_COMMAND, CommandWParam(kCmdKeyListFirst + 2), 0); // Alt+3
    lines = SelectedLines(d, kDiagrListId);
    EXPECT_EQ(d.Touched(), 1);
    Click(d, IDOK);
  });
  // The third line is D4, index 3. D1, the line selected at first, is missing here, so the key
  // replaces the selection instead of adding to it.
  EXPECT_EQ(view.Shown(), (std::vector<int>{3}));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), 2);
}

TEST_F(DiagrDialogTest, OkInAnEmptyViewShowsTheSelectedLinesWithoutAQuestion) {
  FakeView view(*Client());
  Scripted<DiagrDialog> dialog(view, *Client());
  const int code = dialog.Run([&](DiagrDialog &d) {
    SelectLines(d, kDiagrListId, {1, 2}); // D2 and D4
    Click(d, IDOK);
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(view.applies, 1);
  EXPECT_EQ(view.Shown(), (std::vector<int>{1, 3}));
  // With nothing shown before and nothing marked, the selected lines are taken as the answer. The
  // next test starts from a view that shows a set, and there the dialog has to ask.
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(DiagrDialogTest, TouchedListInAShowingViewAsksWhatToShow) {
  struct Case {
    const char *what;
    int answer;
    int code;
    // What the view shows at the end: unchanged after cancel, nothing after no, and D2 after yes.
    std::vector<int> shown;
  } cases[] = {
      {"cancel keeps the dialog", IDCANCEL, IDCANCEL, {0}},
      {"no applies without marking", IDNO, IDOK, {}},
      {"yes marks the selected lines", IDYES, IDOK, {1}},
  };
  for (const Case &c : cases) {
    FakeView view(*Client());
    Entry(view, 0).flags = PsSelected;
    prompts.Clear();
    prompts.AnswerMessageBox(
        c.answer, "Es sind keine Datensätze markiert - ausgewählte Datensätze anzeigen?");
    bool openAfterOk = false;
    Scripted<DiagrDialog> dialog(view, *Client());
    const int code = dialog.Run([&](DiagrDialog &d) {
      Click(d, kDiagrMarkId);            // D1, selected at first, no longer marked
      SelectLines(d, kDiagrListId, {1}); // then D2 chosen, not marked
      Click(d, IDOK);
      // Has to be read inside the script, since after Run the dialog is closed in every case.
      openAfterOk = d.Exists();
      // Answering the box with cancel leaves the dialog running, so the script must close it; that
      // is why the expected code is IDCANCEL.
      if (openAfterOk)
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(openAfterOk, c.code == IDCANCEL) << c.what;
    EXPECT_EQ(view.Shown(), c.shown) << c.what;
    ASSERT_EQ(prompts.Records().size(), 1u) << c.what;
    EXPECT_EQ(prompts.Records()[0].caption, "Datensatzauswahl:");
  }
}

TEST_F(DiagrDialogTest, ClosingWithNothingMarkedAsksFirst) {
  // No returns to the dialog and the view keeps D1; yes applies the empty selection.
  for (int answer : {IDNO, IDYES}) {
    FakeView view(*Client());
    Entry(view, 0).flags = PsSelected;
    prompts.Clear();
    prompts.AnswerMessageBox(
        answer, "Es ist kein Datensatz zur Anzeige markiert - Auswahl trotzdem abschließen?");
    bool open = false;
    Scripted<DiagrDialog> dialog(view, *Client());
    dialog.Run([&](DiagrDialog &d) {
      // D1 is selected at first: unmarking it leaves nothing to show.
      Click(d, kDiagrMarkId);
      // Changing a mark does not count as touching the list, so this question differs from the one
      // about selected lines in the test before.
      EXPECT_EQ(d.Touched(), 0);
      Click(d, IDOK);
      open = d.Exists();
      if (open)
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(open, answer == IDNO);
    EXPECT_EQ(view.applies, answer == IDYES ? 1 : 0);
    EXPECT_EQ(view.Shown().empty(), answer == IDYES);
  }
}

TEST_F(DiagrDialogTest, LeavingOwnSettingsShowsTheLayoutsOfTheDataSets) {
  Set(0).line.density = 1; // line on, symbols off
  Set(0).symbol = -4;
  Set(0).colors.colorIndex = 6;
  FakeView view(*Client());
  view.own = true;
  Entry(view, 0).flags = PsSelected | PsSymbols; // the view's own: symbols, no line
  Entry(view, 0).color = 3;
  // Changes one colour of the view's palette, so the later comparison with the client's palette
  // would notice if the dialog went on using this one.
  view.palette.SetColor(0, 0x123456);
  int ownBox = -1;
  std::vector<int> before, after;
  int16_t colourAfter = 0;
  Scripted<DiagrDialog> dialog(view, *Client());
  dialog.Run([&](DiagrDialog &d) {
    ownBox = CheckOf(d, kDiagrOwnId);
    before = {CheckOf(d, kDiagrLineId), CheckOf(d, kDiagrSymbolId)};
    Click(d, kDiagrOwnId);
    // Line and symbol now come from the data set, and the colour goes from 3 to 6. The mark is no
    // layout setting and must stay.
    after = {CheckOf(d, kDiagrLineId), CheckOf(d, kDiagrSymbolId), CheckOf(d, kDiagrMarkId)};
    colourAfter = d.Entries().Entry(0).color;
    EXPECT_EQ(d.WorkingPalette(), Client()->palette);
    Click(d, IDOK);
  });
  EXPECT_EQ(ownBox, BST_CHECKED);
  EXPECT_EQ(before, (std::vector<int>{BST_UNCHECKED, BST_CHECKED}));
  EXPECT_EQ(after, (std::vector<int>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  EXPECT_EQ(colourAfter, 6);
  EXPECT_FALSE(view.own);
  EXPECT_EQ(view.Shown(), (std::vector<int>{0})); // the mark survives the switch
}

TEST_F(DiagrDialogTest, HelpersSelectTheLinesOfTheRightDataSets) {
  FakeView view(*Client());
  Entry(view, 3).flags = PsSelected; // D4: the third line, after the unlisted D3
  std::vector<int> shown, marked, inverted, all;
  Scripted<DiagrDialog> dialog(view, *Client());
  dialog.Run([&](DiagrDialog &d) {
    Click(d, kDiagrShownId);
    shown = SelectedLines(d, kDiagrListId);
    // Narrows the selection to D1, so that the next click marks D1 alone; D4 keeps its mark, and
    // the marked lines become 0 and 2.
    SelectLines(d, kDiagrListId, {0});
    Click(d, kDiagrMarkId); // D1 marked too
    Click(d, kDiagrMarkedId);
    marked = SelectedLines(d, kDiagrListId);
    // With only position 2 selected, inverting has to leave 0 and 1.
    SelectLines(d, kDiagrListId, {2});
    Click(d, kDiagrInvertId);
    inverted = SelectedLines(d, kDiagrListId);
    Click(d, kDiagrAllId);
    all = SelectedLines(d, kDiagrListId);
    EXPECT_EQ(d.Touched(), 1);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(shown, (std::vector<int>{2}));
  EXPECT_EQ(marked, (std::vector<int>{0, 2}));
  EXPECT_EQ(inverted, (std::vector<int>{0, 1}));
  EXPECT_EQ(all, (std::vector<int>{0, 1, 2}));
}

TEST_F(DiagrDialogTest, PreviewShowsOneDataSetAtHalfThePointLimit) {
  FakeView view(*Client());
  struct Seen {
    int32_t maxPoints, paper;
    int diagrams;
  };
  std::vector<Seen> seen;
  Scripted<DiagrDialog> dialog(view, *Client());
  dialog.Run([&](DiagrDialog &d) {
    auto look = [&] {
      seen.push_back({d.Preview()->MaxPoints(), d.Preview()->PaperColor(),
                      static_cast<int>(d.Preview()->Diagrams().Count())});
    };
    look(); // the first line, selected at set-up
    // A second selected line empties the preview: no diagram is left and the paper colour becomes
    // kNoColour.
    SelectLines(d, kDiagrListId, {0, 1});
    look();
    Click(d, IDCANCEL);
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].maxPoints, Client()->PreviewLimit() / 2);
  EXPECT_EQ(seen[0].paper, 0xFFFFFF);
  EXPECT_EQ(seen[0].diagrams, 1);
  EXPECT_EQ(seen[1].paper, kNoColour);
  EXPECT_EQ(seen[1].diagrams, 0);
}

TEST_F(DiagrDialogTest, ApplyKeepsTheDialogAndResetTakesTheViewAgain) {
  FakeView view(*Client());
  std::vector<int> afterApply;
  // A start value that masking with PsSelected cannot produce, so the 0 expected later proves that
  // the script got that far.
  uint16_t afterReset = 0xFFFF;
  Scripted<DiagrDialog> dialog(view, *Client());
  dialog.Run([&](DiagrDialog &d) {
    Click(d, kDiagrMarkId); // D1 marked
    Click(d, kCmdApply);
    EXPECT_TRUE(d.Exists());
    afterApply = view.Shown();
    SelectLines(d, kDiagrListId, {1});
    Click(d, kDiagrMarkId); // D2 marked in the dialog only
    // Takes the entries from the view again. D1 was applied before and keeps its mark there; D2
    // was marked in the dialog only and loses it.
    Click(d, kCmdRestore);
    afterReset = d.Entries().Entry(1).flags & PsSelected;
    EXPECT_EQ(d.Touched(), 0);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(afterApply, (std::vector<int>{0}));
  EXPECT_EQ(afterReset, 0);
  // Only Apply handed anything over, neither the reset nor the cancel.
  EXPECT_EQ(view.applies, 1);
}

TEST_F(DiagrDialogTest, AnInvalidColourUndoesTheListChange) {
  FakeView view(*Client());
  prompts.AnswerMessageBox(IDOK);
  std::vector<int> lines;
  Scripted<DiagrDialog> dialog(view, *Client());
  dialog.Run([&](DiagrDialog &d) {
    uitest::Type(d, kDiagrColourId, "x");
    // Leaving D1 means taking in its colour first. "x" fails, a box appears, and the list goes
    // back to position 0.
    SelectLines(d, kDiagrListId, {2});
    lines = SelectedLines(d, kDiagrListId);
    uitest::Type(d, kDiagrColourId, "9");
    Click(d, IDOK);
  });
  EXPECT_EQ(lines, (std::vector<int>{0}));
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(view.applies, 1);
  // The 9 lands on D1, which shows that the selection really returned there and not just its
  // display.
  EXPECT_EQ(view.selection.Entry(0).color, 9);
}

TEST_F(DiagrDialogTest, NoDrawableDataSetEndsTheDialog) {
  for (int i : {0, 1, 3})
    Set(i).X = Arry();
  FakeView view(*Client());
  prompts.AnswerMessageBox(IDOK, "Kein Datensatz ist für die grafische Darstellung geeignet!");
  Scripted<DiagrDialog> dialog(view, *Client());
  // No script is needed: the dialog gives its message and ends itself with IDCANCEL.
  EXPECT_EQ(dialog.RunModal(), IDCANCEL);
  EXPECT_EQ(view.applies, 0);
}

} // namespace
