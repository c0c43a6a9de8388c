/*
 * Drives the plot selection dialog with scripted clicks and list selections and checks what
 * reaches the plot maker passed to it. Recorder() supplies that plot maker: it stores its calls in
 * the fixture's calls vector and returns no window, so no plot is built. Answers to message boxes
 * have to be queued in prompts before the dialog runs. State that exists only while the dialog is
 * open is copied into locals inside the script and checked after Run returns.
 */
#include "datasets/dialogs/pauswahl_dialog.h"

#include "datasets/dialogs/dialogs_fixture.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "plot/control/diag_control.h"

using namespace platform;
using namespace dstest;
using uitest::Click;
using uitest::Scripted;

namespace {

// One call of the plot maker: the data sets marked, their flag words, the target and mode.
struct PlotCall {
  // Holds data set indices, not list lines: the third list line stands for set 3, because index 2
  // has no curve.
  std::vector<int> marked;
  // Holds one word for every entry passed, marked or not, so it can be longer than marked.
  std::vector<uint16_t> flags;
  int target[2];
  int mode;
};

class PAuswahlTest : public DialogsTest {
protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // Index 2 is left without a curve on purpose. It makes list lines and data set indices differ,
    // so a mix-up of the two shows in the tests.
    Curve(0, 5);
    Curve(1, 6);
    Curve(3, 7);
  }
  // The returned function captures this and writes to calls, so it may only be used while the
  // fixture lives.
  PlotIntoFunction Recorder() {
    return [this](PlotSelection &entries, int target[2], Window *owner, ColorPalette &,
                  int mode) -> Window * {
      EXPECT_NE(owner, nullptr);
      // The target is copied by value, since the array belongs to the caller and the record is
      // read after the dialog has closed.
      PlotCall call{{}, {}, {target[0], target[1]}, mode};
      for (uint32_t i = 0; i < entries.size; ++i) {
        if (entries.Entry(i).flags & PsSelected)
          call.marked.push_back(static_cast<int>(i));
        call.flags.push_back(entries.Entry(i).flags);
      }
      calls.push_back(call);
      return nullptr;
    };
  }
  std::vector<PlotCall> calls;
};

TEST_F(PAuswahlTest, ApplyPlotsTheMarkedSetsThenStartsAfresh) {
  int32_t touched = 0;
  int markBox = -1;
  std::vector<int> promptsAfterSecondApply;
  // Only the third Apply uses this answer; the first has marks and the second asks nothing.
  prompts.AnswerMessageBox(IDYES,
                           "Es sind keine Datensätze markiert - ausgewählte Datensätze plotten?");
  Scripted<PAuswahlDialog> dialog(*Client(), Recorder());
  dialog.Run([&](PAuswahlDialog &d) {
    SelectLines(d, kPAuswahlListId, {0, 2}); // D1 and D4
    Click(d, kPAuswahlMarkId);
    Click(d, kCmdApply);
    touched = d.Touched();
    markBox = CheckOf(d, kPAuswahlMarkId);
    // Read before the next click, because it shows that Apply itself drops the marks once the plot
    // is made.
    EXPECT_EQ(d.Entries().CountFlagged(PsSelected), 0);
    Click(d, kCmdApply); // at once again: nothing marked, no question
    // Counting the prompts here, in the middle of the script, proves that the second Apply was
    // silent; the final count of one could not tell which Apply asked.
    promptsAfterSecondApply.push_back(static_cast<int>(prompts.Records().size()));
    SelectLines(d, kPAuswahlListId, {1}); // now the list was touched
    Click(d, kCmdApply);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(touched, -1);
  EXPECT_EQ(markBox, BST_UNCHECKED);
  EXPECT_EQ(promptsAfterSecondApply, (std::vector<int>{0}));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].marked, (std::vector<int>{0, 3}));
  EXPECT_EQ(calls[0].target[0], 0); // "<Neuen Plot erzeugen>"
  EXPECT_EQ(calls[0].target[1], 0);
  EXPECT_EQ(calls[0].mode, 0);
  EXPECT_TRUE(calls[1].marked.empty());
  EXPECT_EQ(calls[2].marked, (std::vector<int>{1}));
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Datensatzauswahl:");
}

TEST_F(PAuswahlTest, OptionsSetTheEntryBitsAndResetClearsThem) {
  std::vector<uint16_t> steps;
  int copyAtFirst = -1;
  Scripted<PAuswahlDialog> dialog(*Client(), Recorder());
  dialog.Run([&](PAuswahlDialog &d) {
    SelectLines(d, kPAuswahlListId, {1}); // D2
    copyAtFirst = CheckOf(d, kPAuswahlCopyId);
    // Takes a snapshot after a click, so that steps shows the effect of that single click on set
    // 1.
    auto flags = [&] { steps.push_back(d.Entries().Entry(1).flags); };
    Click(d, kPAuswahlCopyId); // refer to the data
    flags();
    Click(d, kPAuswahlNewAxisId);
    flags();
    Click(d, kPAuswahlLeftId);
    flags();
    Click(d, kPAuswahlMarkId);
    flags();
    Click(d, kCmdRestore);
    flags();
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(copyAtFirst, BST_CHECKED);
  // The copy box starts checked, so the first click unchecks it and adds PsReference. The new axis
  // then removes PsLeftAxis, the left axis brings it back, marking adds PsSelected, and the reset
  // leaves PsLeftAxis alone.
  EXPECT_EQ(steps,
            (std::vector<uint16_t>{PsLeftAxis | PsReference, PsReference, PsLeftAxis | PsReference,
                                   PsLeftAxis | PsReference | PsSelected, PsLeftAxis}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(PAuswahlTest, DifferingCopyOptionsShowTheThirdStateAndAClickSetsAll) {
  int mixed = -1, after = -1;
  std::vector<uint16_t> flags;
  Scripted<PAuswahlDialog> dialog(*Client(), Recorder());
  dialog.Run([&](PAuswahlDialog &d) {
    SelectLines(d, kPAuswahlListId, {1});
    Click(d, kPAuswahlCopyId); // D2 refers to its data, D1 still copies
    SelectLines(d, kPAuswahlListId, {0, 1});
    mixed = CheckOf(d, kPAuswahlCopyId);
    // A click on the mixed state goes to checked, not unchecked, so PsReference is cleared in both
    // entries and both copy their data.
    Click(d, kPAuswahlCopyId);
    after = CheckOf(d, kPAuswahlCopyId);
    flags = {d.Entries().Entry(0).flags, d.Entries().Entry(1).flags};
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(mixed, BST_INDETERMINATE);
  EXPECT_EQ(after, BST_CHECKED);
  EXPECT_EQ(flags, (std::vector<uint16_t>{PsLeftAxis, PsLeftAxis}));
}

TEST_F(PAuswahlTest, EntriesStartInTheColoursOfTheDataSets) {
  // The colour has to be set before the dialog is made, since the test expects the entries to take
  // it over at the start.
  Set(1).colors.colorIndex = 5;
  std::string shown;
  int32_t maxPoints = 0;
  Scripted<PAuswahlDialog> dialog(*Client(), Recorder());
  dialog.Run([&](PAuswahlDialog &d) {
    maxPoints = d.Preview()->MaxPoints();
    SelectLines(d, kPAuswahlListId, {1});
    shown = GetDlgItemText(d, kPAuswahlColourId);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(shown, "5");
  EXPECT_EQ(maxPoints, Client()->PreviewLimit() / 4);
}

TEST_F(PAuswahlTest, OkAsItOpensPlotsTheHighlightedLineWithoutAQuestion) {
  // The first drawable set is highlighted at the start; OK (or "Übernehmen" after a reset)
  // plots the highlighted lines rather than an empty plot.
  int box = -1;
  Scripted<PAuswahlDialog> dialog(*Client(), Recorder());
  EXPECT_EQ(dialog.Run([&](PAuswahlDialog &d) {
    Click(d, kCmdApply);
    Click(d, kCmdRestore);
    SelectLines(d, kPAuswahlListId, {1, 2});
    Click(d, kCmdRestore); // untouched again, D2 and D4 still highlighted
    Click(d, kCmdApply);
    SelectLines(d, kPAuswahlListId, {0});
    // Highlighting a line does not mark it; the box stays unchecked although the line would be
    // plotted.
    box = CheckOf(d, kPAuswahlMarkId);
    Click(d, kCmdRestore);
    Click(d, IDOK);
  }),
            IDOK);
  EXPECT_TRUE(prompts.Records().empty());
  EXPECT_EQ(box, BST_UNCHECKED);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].marked, (std::vector<int>{0}));
  EXPECT_EQ(calls[1].marked, (std::vector<int>{1, 3}));
  EXPECT_EQ(calls[2].marked, (std::vector<int>{0}));
}

TEST_F(PAuswahlTest, OkWithoutMarksAsksBeforeItCloses) {
  prompts.AnswerMessageBox(
      IDNO, "Es ist kein Datensatz zum Plotten ausgewählt - Auswahl trotzdem abschließen?");
  bool open = false;
  Scripted<PAuswahlDialog> dialog(*Client(), Recorder());
  dialog.Run([&](PAuswahlDialog &d) {
    Click(d, kCmdApply); // the highlighted set, then touched -1: nothing marked
    Click(d, IDOK);
    // Exists() is read before Cancel, as afterwards the dialog would be gone whatever the answer
    // had done.
    open = d.Exists();
    Click(d, IDCANCEL);
  });
  EXPECT_TRUE(open);
  // The one call comes from Apply; the refused OK must not plot.
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PAuswahlTest, LoadingAPlotFileAsksToDropTheMarks) {
  for (int answer : {IDNO, IDYES}) {
    // The fixture lives through both rounds, so the calls and prompts of the IDNO round must be
    // cleared before the IDYES round is counted.
    calls.clear();
    prompts.Clear();
    prompts.AnswerMessageBox(answer, "Aktuelle Auswahl ignorieren und Plot aus einer Datei laden?");
    Scripted<PAuswahlDialog> dialog(*Client(), Recorder());
    dialog.Run([&](PAuswahlDialog &d) {
      Click(d, kPAuswahlMarkId);
      Click(d, kPAuswahlFileId);
      Click(d, IDCANCEL);
    });
    // Must stop the test on a wrong count, because calls[0] is read next.
    ASSERT_EQ(calls.size(), answer == IDYES ? 1u : 0u);
    if (answer == IDYES) {
      EXPECT_EQ(calls[0].mode, 1);
    }
  }
}

TEST_F(PAuswahlTest, NoDrawableDataSetMakesAnEmptyPlotAndEnds) {
  // A set with an empty Y is not drawable, so this leaves the dialog nothing to list.
  for (int i : {0, 1, 3})
    Set(i).Y = Arry();
  prompts.AnswerMessageBox(IDOK, "Kein Datensatz ist für die grafische Darstellung geeignet!");
  Scripted<PAuswahlDialog> dialog(*Client(), Recorder());
  // No script is needed: the dialog ends by itself with IDCANCEL, after asking the plot maker for
  // an empty plot in mode 0.
  EXPECT_EQ(dialog.RunModal(), IDCANCEL);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].marked.empty());
  EXPECT_EQ(calls[0].mode, 0);
}

} // namespace
