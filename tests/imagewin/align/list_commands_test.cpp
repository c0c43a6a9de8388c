// The list menu's clean-up and marking commands in the window: the range removal's two numbers
// and its confirmation, the question before unaligned entries go, marking by mismatch and shift
// with the block rows, the match rating's message, and the correction after a resize.

#include "align_fixture.h"

#include "stack/imagelist/list_commands.h"
#include "ui/dialog/res/auto_resources.h"
#include "ui/dialog/res/input_resources.h"

namespace {

using namespace aligntest;

// The tests fill a window's list with entries whose files do not exist, run a menu command and
// compare the list, its marks or the stored settings afterwards. Command feeds the dialogs one
// step each, in the order they open, while message boxes take the answers queued in Prompts
// beforehand. Numbers typed into the dialogs count entries from 1, whereas the list's own indices
// count from 0. Shifts and mismatches are stored in 1/256 pixel.
class ListCommandsTest : public ImageWindowTest {
protected:
  // The image is small because the commands under test work on the entries. Returns null when the
  // window could not be opened.
  BitmapView *WithEntries(int n, int master = 0) {
    BitmapView *v = OpenWith(RampImage(40, 30));
    if (!v)
      return nullptr;
    for (int i = 0; i < n; ++i)
      v->List()->AppendEntry(("/frames/e" + std::to_string(i) + ".fits").c_str());
    v->List()->SetMasterIndex(master);
    return v;
  }
  // Runs a command answering its dialogs in turn.
  void Command(BitmapView &v, int id, std::vector<std::function<void(HDialog &)>> steps) {
    // The counter moves on before the step runs, so a dialog opened from within a step gets the
    // next one.
    size_t k = 0;
    DialogAnswer answer([&](HDialog &d, int) {
      if (k < steps.size())
        steps[k++](d);
      else
        uitest::Click(d, IDCANCEL);
    });
    v.RunCommand(id);
    // Fails when fewer dialogs opened than there are steps. Surplus dialogs are cancelled without
    // a failure, so this is no upper limit.
    EXPECT_EQ(k, steps.size()) << id;
  }
  static std::string Text(HDialog &d, int id) { return d.GetControl(id)->GetCaption(); }
  static std::vector<std::string> Names(const ImageList &list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Size(); ++i)
      out.push_back(list.Entry(i)->name.substr(8)); // without "/frames/"
    return out;
  }
};

} // namespace

TEST_F(ListCommandsTest, RangeOfFourToTwoAsksTheLastFromFourAndConfirms) {
  uitest::Prompts prompts;
  BitmapView *v = WithEntries(5);
  ASSERT_NE(v, nullptr);
  std::string secondShown;
  // Meant for the "3" typed in the second dialog. The refusal leaves that dialog open, which is
  // why the same step goes on to type "5".
  prompts.AnswerMessageBox(IDOK, "(Kleinster erlaubter Wert ist 4)");
  prompts.AnswerMessageBox(IDOK, "Damit werden alle Einträge\n\nvon: /frames/e3.fits\n  bis: "
                                 "/frames/e4.fits\n\nin der momentanen Reihenfolge entfernt.");
  Command(*v, 18147,
          {[](HDialog &d) {
             EXPECT_EQ(d.GetCaption(), "Bereich aus der Bilderliste entfernen");
             uitest::Type(d, kInputEditId, "4");
             uitest::Click(d, IDOK);
           },
           [&](HDialog &d) {
             // Read before anything is typed, to see the proposed value: the first number of the
             // range.
             secondShown = Text(d, kInputEditId);
             uitest::Type(d, kInputEditId, "3"); // below the first: refused
             uitest::Click(d, IDOK);
             uitest::Type(d, kInputEditId, "5");
             uitest::Click(d, IDOK);
           }});
  EXPECT_EQ(secondShown, "4");
  // Positions 4 to 5 are the indices 3 and 4, the two entries the confirmation names.
  EXPECT_EQ(Names(*v->List()), (std::vector<std::string>{"e0.fits", "e1.fits", "e2.fits"}));
}

TEST_F(ListCommandsTest, RangeOverTheMasterKeepsIt) {
  uitest::Prompts prompts;
  BitmapView *v = WithEntries(5, 2);
  ASSERT_NE(v, nullptr);
  prompts.AnswerMessageBox(IDOK, "\nDer Master-Eintrag (Position 3) bleibt erhalten!");
  const auto number = [](const char *n) {
    return [n](HDialog &d) {
      uitest::Type(d, kInputEditId, n);
      uitest::Click(d, IDOK);
    };
  };
  // Positions 2 to 4 are e1, e2 and e3. The master e2 stays, and as e1 before it goes, its index
  // drops from 2 to 1.
  Command(*v, 18147, {number("2"), number("4")});
  EXPECT_EQ(Names(*v->List()), (std::vector<std::string>{"e0.fits", "e2.fits", "e4.fits"}));
  EXPECT_EQ(v->List()->master, 1);
}

TEST_F(ListCommandsTest, UnalignedRemovalAsksInTheRightNumber) {
  struct Case {
    int unaligned;
    const char *question;
  } cases[] = {
      {1, "Soll die Datei des nicht ausgerichteten Bildes in den Papierkorb verschoben werden, "
          "wenn sein Eintrag gelöscht wird?"},
      {3, "Sollen die Dateien der 3 nicht ausgerichteten Bilder in den Papierkorb verschoben "
          "werden, wenn ihre Einträge gelöscht werden?"},
  };
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    BitmapView *v = WithEntries(5);
    ASSERT_NE(v, nullptr);
    // A shift of 256, one pixel, makes an entry count as aligned. With unaligned = 3 just entry 4
    // gets it, so 1, 2 and 3 are left, and the master at 0 is not counted among them.
    for (int i = 1 + c.unaligned; i < 5; ++i)
      v->List()->Entry(i)->alignment.dx = 256;
    // The question is about the files alone. After No the entries still go: 5 - 3 = 2 remain in
    // the second case.
    prompts.AnswerMessageBox(IDNO, c.question);
    v->RunCommand(18149);
    EXPECT_EQ(prompts.Records().at(0).caption,
              "Einträge nicht ausgerichteter Bilder aus der Liste entfernen:");
    EXPECT_EQ(v->List()->Size(), 5 - c.unaligned) << c.unaligned;
  }
}

TEST_F(ListCommandsTest, MarkingByMismatchWithinTheBlockAndByShift) {
  uitest::Prompts prompts;
  BitmapView *v = WithEntries(6);
  ASSERT_NE(v, nullptr);
  ImageList &list = *v->List();
  const uint16_t mismatch[6] = {0, 128, 512, 100, 900, 50}; // 0.5, 2, 0.39, 3.5, 0.2 pixels
  for (int i = 0; i < 6; ++i) {
    list.Entry(i)->mismatch = mismatch[i];
    // Entry 2 starts marked although its 2 pixels exceed the limit of 1, so the test sees the
    // command take a mark away as well as set one.
    list.Entry(i)->SetMarked(i == 2);
  }
  Command(*v, 18163, {[](HDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Einträge der Bilderliste auawählen:");
    uitest::Type(d, kAutoEditId, "1");
    uitest::Click(d, kAutoCheckId + 3); // only a block ...
    // Entries 0 and 5 would pass the limit with 0 and 0.2 pixels. They stay unmarked because the
    // block from 2 to 5 leaves them out.
    uitest::Type(d, kAutoEditId + 4, "2");
    uitest::Type(d, kAutoEditId + 5, "5");
    uitest::Click(d, IDOK);
  }});
  // Indices 1 to 4: marked up to 1 pixel, unmarked above; the rest stays.
  const bool marked[6] = {false, true, false, true, false, false};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(list.Entry(i)->IsMarked(), marked[i]) << i;
  EXPECT_TRUE(list.IsRangeActive());

  list.SetRange(0, 0);
  list.Entry(1)->alignment.dx = 512; // 2 pixels
  // One step above 2 pixels. Together with the 512 of entry 1 it shows that the limit itself still
  // passes: 512 is marked, 513 is not.
  list.Entry(5)->alignment.dx = 513;
  list.MarkByCriteria(33, 0, false);
  Command(*v, 18164, {[](HDialog &d) {
    EXPECT_EQ(Text(d, kInputCheckId), "&Einträge, die das Limit nicht überschreiten, "
                                      "markieren");
    uitest::Type(d, kInputEditId, "2");
    uitest::Click(d, IDOK);
  }});
  EXPECT_TRUE(list.Entry(1)->IsMarked());
  EXPECT_FALSE(list.Entry(5)->IsMarked());
}

TEST_F(ListCommandsTest, BlockRowsAreDisabledWithOneEntry) {
  uitest::Prompts prompts;
  BitmapView *v = WithEntries(1);
  ASSERT_NE(v, nullptr);
  // The block is given valid bounds but switched off, so that confirming the dialog with its block
  // rows disabled must leave it off.
  v->List()->SetRange(1, 1);
  v->List()->StackOptions &= ~ImageList::OptionBlock;
  Command(*v, 18163, {[](HDialog &d) {
    EXPECT_FALSE(d.GetControl(kAutoCheckId + 3)->IsEnabled());
    EXPECT_FALSE(d.GetControl(kAutoEditId + 4)->IsEnabled());
    uitest::Click(d, IDOK);
  }});
  EXPECT_FALSE(v->List()->IsRangeActive());
}

TEST(ListCommands, MatchRatingTexts) {
  struct Case {
    // In the order of the counts: not rated, newly marked, confirmed, deselected, left unmarked.
    // The second case {2, 3, 4, 1, 2, 0} thus reads 3 marked, 4 confirmed, 1 deselected, 2
    // unmarked and 2 not rated. The last count is 0 throughout. Parts with a count of 0 may drop
    // out, as the confirmed ones do in the third case.
    int counts[6];
    // The first flag adds the sentence about deselected entries, the second the block's bounds,
    // here 2 and 9.
    bool deselect, block;
    const char *text;
  } cases[] = {
      {{0, 1, 0, 0, 0, 0}, false, false, "1 Eintrag wurde neu markiert."},
      {{2, 3, 4, 1, 2, 0},
       true,
       true,
       "3 Einträge wurden neu markiert, 4 bestätigt,\n1 Eintrag wurde abgewählt, 2 bleiben "
       "unmarkiert\n  (im Bilderblock von 2 bis 9).\n2 Einträge konnten nicht bewertet werden.."},
      {{1, 0, 0, 2, 1, 0},
       true,
       false,
       "0 Einträge wurden neu markiert,\n2 Einträge wurden abgewählt, 1 Eintrag bleibt "
       "unmarkiert.\n1 Eintrag konnte nicht bewertet werden.."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(listcommands::MatchRatingText(c.counts, c.deselect, c.block, 2, 9), c.text);
}

TEST_F(ListCommandsTest, MatchRatingRunsTheWeightsDialogThenTells) {
  uitest::Prompts prompts;
  BitmapView *v = WithEntries(3);
  ASSERT_NE(v, nullptr);
  // The one entry with match data. The master and entry 2 have none, which gives the two unrated
  // entries in the message.
  ImageListEntry &good = *v->List()->Entry(1);
  good.alignment.transform.order = 1;
  good.alignment.transform.N_match = 20;
  good.alignment.transform.N_ok = 20;
  good.alignment.transform.N_Master = 20;
  good.alignment.transform.sig = 0.1;
  prompts.AnswerMessageBox(IDOK, "1 Eintrag wurde neu markiert,\n0 Einträge wurden abgewählt.\n2 "
                                 "Einträge konnten nicht bewertet werden.");
  Command(*v, 18171, {[](HDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Koeffizienten für die Beiträge zur Match-Bewertung:");
    uitest::Click(d, IDOK);
  }});
  EXPECT_EQ(prompts.Records().at(0).caption, "Match-Bewertung:");
  EXPECT_TRUE(good.IsMarked());
}

TEST_F(ListCommandsTest, WeightsAreStoredOnlyWhenConfirmed) {
  uitest::Prompts prompts;
  BitmapView *v = WithEntries(4);
  ASSERT_NE(v, nullptr);
  // The first pass changes a weight and cancels, so the coefficient must still have its former
  // value of 10.
  Command(*v, 18255, {[](HDialog &d) {
    uitest::Type(d, kAutoEditId + 1, "2.5");
    uitest::Click(d, IDCANCEL);
  }});
  EXPECT_EQ(v->AutoAlignSettings().coefficients[1], 10.0);
  Command(*v, 18255, {[](HDialog &d) {
    uitest::Type(d, kAutoEditId + 1, "2.5");
    uitest::Click(d, kAutoCheckId + 6); // deselect off
    uitest::Click(d, kAutoCheckId + 7); // a block ...
    // The bounds are typed after the block is switched on. RangeLast then holds the 3 as typed,
    // counted from 1.
    uitest::Type(d, kAutoEditId + 8, "2");
    uitest::Type(d, kAutoEditId + 9, "3");
    uitest::Click(d, IDOK);
  }});
  const AlignSettings &s = v->AutoAlignSettings();
  EXPECT_EQ(s.coefficients[1], 2.5);
  EXPECT_FALSE(s.options & AlignSettings::OptUnmarkIfNot);
  EXPECT_TRUE(v->List()->IsRangeActive());
  EXPECT_EQ(v->List()->RangeLast, 3u);
}

TEST_F(ListCommandsTest, ResizeCorrectionHalvesShiftsAndSubFields) {
  uitest::Prompts prompts;
  BitmapView *v = WithEntries(3);
  ASSERT_NE(v, nullptr);
  v->List()->Entry(1)->alignment.dx = 1024;
  v->List()->Entry(2)->alignment.dy = -512;
  // A recorded width no longer fits after a resize. The command is expected to reset it to 0, not
  // to scale it to 50.
  v->List()->Entry(2)->width = 100;
  // Start and count both take the factor 0.5: 10 and 20 become 5 and 10 on the first axis, and the
  // count of 8 becomes 4 on the second.
  SubField area;
  area.axis[0] = {10, 20, 1};
  area.axis[1] = {4, 8, 1};
  v->DefineSubField(0, area, false);
  Command(*v, 18254, {[](HDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Ausrichtungen korrigieren nach Größenänderung");
    uitest::Click(d, IDOK); // 0.5, areas too
  }});
  EXPECT_EQ(v->List()->Entry(1)->alignment.dx, 512);
  EXPECT_EQ(v->List()->Entry(2)->alignment.dy, -256);
  EXPECT_EQ(v->List()->Entry(2)->width, 0);
  const SubField *s = v->GetSubField(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->axis[0].start, 5);
  EXPECT_EQ(s->axis[0].count, 10u);
  EXPECT_EQ(s->axis[1].count, 4u);
}
