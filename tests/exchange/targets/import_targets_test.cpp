// The client's import targets: choosing or making the target data set, the question about the
// fields the new data lacks, shared abscissas of a series and the naming of loaded sets.

#include "app/client/client_fixture.h"

#include "app/client/import_request.h"
#include "app/client/target_dialog.h"
#include "base/array/arry.h"
#include "platform/controls/button.h"
#include "platform/dc.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <functional>
#include <string>

using namespace platform;

namespace {

// Packs the list into a one-dimensional ArrDouble array by writing straight into its raw storage,
// so the element type and the double pointer have to stay in step.
Arry Values(std::initializer_list<double> values) {
  Arry a(ArrDouble, static_cast<uint32_t>(values.size()));
  double *p = reinterpret_cast<double *>(a.Data());
  for (double v : values)
    *p++ = v;
  return a;
}

// Reads the raw storage as doubles with no check of type or range: the array must be an ArrDouble
// holding more than i elements.
double At(const Arry &a, int i) { return reinterpret_cast<const double *>(a.Data())[i]; }

// Fixture whose tests all begin with one data set. Fill() gives a set recognisable numbers, and
// AnswerTargetDialog() has to be called before the client call that opens the dialog, because that
// call returns only once the dialog is closed.
class TargetTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    // One empty set to start from.
    Client()->DeleteDataSets(1, Count() - 1);
    ASSERT_EQ(Count(), 1);
  }
  // Fills set index with an X and a Y of n values (and a Z when asked).
  void Fill(int index, double first, bool withZ = false) {
    // Also makes the sets before index: Fill(5, 6) on a single set leaves six.
    ASSERT_TRUE(Client()->EnsureDataSets(index));
    BrelixData *set = Client()->DataSet(index);
    // X starts with first itself, so the first X value tells later which set's data has moved
    // where. Fill(0, 1) gives X = 1, 2 and Y = 10, 11.
    Arry x = Values({first, first + 1}), y = Values({first * 10, first * 10 + 1});
    set->X.Assign(x, 0);
    set->Y.Assign(y, 0);
    if (withZ) {
      // Four values fit the two X by two Y values; noZ has to be cleared along with it for the set
      // to count as having a Z.
      set->Z.Assign(Values({first, first, first, first}), 0);
      set->noZ = 0;
    }
  }
  // The next "Datensatzauswahl" of the client is answered by the script.
  void AnswerTargetDialog(std::function<void(TargetDialog &)> script) {
    script_ = new ProbeChild::View(nullptr, 1);
    // The script is captured by value because the handler runs after AnswerTargetDialog() has
    // returned, when the dialog's own message loop delivers the posted message.
    script_->onMessage = [this, script](const Message &m) -> std::optional<LResult> {
      if (m.msg != uitest::kScriptMessage)
        return std::nullopt;
      for (Window *w : Client()->GetChildren())
        if (auto *d = dynamic_cast<TargetDialog *>(w); d && d->Exists()) {
          EXPECT_EQ(d->GetCaption(), "Datensatzauswahl");
          script(*d);
          return 0;
        }
      ADD_FAILURE() << "no target dialog";
      // Ends the waiting modal loop as if cancelled, so that a missing dialog gives a failed test
      // instead of one that hangs.
      Application::Current()->EndModalLoop(IDCANCEL);
      return 0;
    };
    script_->Create();
    script_->PostMessage(uitest::kScriptMessage);
  }
  static void Choose(TargetDialog &d, int index, bool overwrite) {
    // Selects by the data set index stored with the entry, not by its row; a negative answer means
    // the list has no such entry.
    ASSERT_GE(d.GetList()->SelectValue(index), 0) << index;
    auto *box = dynamic_cast<Button *>(d.GetControl(kTargetCheckId));
    // The dialog can come without the overwrite box; a hidden box is left alone and the overwrite
    // argument then has no effect.
    if (box && box->IsVisibleItself())
      box->SetCheck(overwrite ? BST_CHECKED : BST_UNCHECKED);
    uitest::Click(d, IDOK);
  }
  int Count() const { return static_cast<int>(Client()->DataSetCount()); }

  uitest::Prompts prompts;
  ProbeChild::View *script_ = nullptr;
};

} // namespace

// The cases build on each other, so their order matters: six sets at first, still six after
// overwriting, seven once an empty set goes in at 5, and ten when index 9 calls for sets 7 to 9.
TEST_F(TargetTest, TargetsGivenByIndexAreUsedMadeOrGetRoom) {
  Fill(0, 1);
  Fill(5, 6);
  struct Case {
    int index;
    uint32_t options;
    int result, count;
    double firstXOfSix; // which data moved where
  };
  // Set 1 stays set 1 even when inserting; an occupied set 5 moves up to 6 unless overwriting;
  // an index beyond the last makes the sets up to it.
  for (const Case c : {Case{0, 0, 0, 6, 6}, Case{5, kImportOverwrite, 5, 6, 6}, Case{5, 0, 5, 7, 6},
                       Case{9, 0, 9, 10, 6}}) {
    uint32_t options = c.options;
    EXPECT_EQ(Client()->ChooseTargetDataSet(c.index, &options), c.result) << c.index;
    EXPECT_EQ(Count(), c.count) << c.index;
    // Until the insertion the data beginning with 6 lies in set 5, afterwards in set 6; the count
    // tells which of the two to look at.
    EXPECT_EQ(At(Client()->DataSet(c.count > 6 ? 6 : 5)->X, 0), c.firstXOfSix) << c.index;
  }
  EXPECT_EQ(Client()->DataSet(0)->X.Count(), 2u);
  EXPECT_EQ(Client()->DataSet(5)->X.Count(), 0u); // the inserted one
  EXPECT_EQ(Client()->GetLoadTarget(12, nullptr), 12);
}

TEST_F(TargetTest, DialogMakesANewSetAndRemembersTheOverwriteChoice) {
  Fill(1, 2);
  Client()->lastImported = 2; // set 2 was filled last: preselected
  uint32_t options = 0;
  AnswerTargetDialog([&](TargetDialog &d) {
    // lastImported is the index after the set filled last, so 2 preselects the entry with value 1.
    EXPECT_EQ(d.GetList()->GetValue(), 1);
    EXPECT_EQ(d.GetList()->GetCount(), 2 + kTargetDialogNewSets);
    // Only sets 0 and 1 exist. Choosing 4 makes 2, 3 and 4, which gives the five sets expected
    // below.
    Choose(d, 4, true);
  });
  EXPECT_EQ(Client()->ChooseTargetDataSet(-1, &options), 4);
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(options & kImportOverwrite, kImportOverwrite);
  EXPECT_EQ(Client()->importOptions & kImportOverwrite, kImportOverwrite);

  // Unchecked: the occupied set chosen gets a new one before it; the choice is remembered.
  options = kImportOverwrite;
  AnswerTargetDialog([&](TargetDialog &d) { Choose(d, 1, false); });
  EXPECT_EQ(Client()->ChooseTargetDataSet(-1, &options), 1);
  EXPECT_EQ(Count(), 6);
  EXPECT_EQ(Client()->DataSet(1)->X.Count(), 0u);
  EXPECT_EQ(At(Client()->DataSet(2)->X, 0), 2.0);
  EXPECT_EQ(options & kImportOverwrite, 0u);
  EXPECT_EQ(Client()->importOptions & kImportOverwrite, 0u);

  AnswerTargetDialog([&](TargetDialog &d) { uitest::Click(d, IDCANCEL); });
  // Cancelling returns kImportCancelled and leaves the number of sets alone.
  EXPECT_EQ(Client()->ChooseTargetDataSet(-1, &options), kImportCancelled);
  EXPECT_EQ(Count(), 6);

  ImportRequest request;
  request.Init(Client()->importOptions);
  // A target of -1 means that none has been chosen yet, which Failed() does not count as a
  // failure.
  EXPECT_EQ(request.target, -1);
  EXPECT_FALSE(request.Failed());
}

TEST_F(TargetTest, AskTargetOffersNewSetsOnlyWithFlagOne) {
  Fill(0, 1);
  Fill(1, 2);
  AnswerTargetDialog([&](TargetDialog &d) {
    EXPECT_EQ(d.GetList()->GetCount(), 2);
    EXPECT_FALSE(d.GetControl(kTargetCheckId)->IsVisibleItself());
    Choose(d, 1, false);
  });
  // Without the box nothing is inserted: the set is edited as it is.
  EXPECT_EQ(Client()->AskTargetDataSet("Welcher Datensatz soll bearbeitet werden?", -1, 0, nullptr),
            1);
  EXPECT_EQ(Count(), 2);

  uint32_t options = kImportOverwrite;
  AnswerTargetDialog([&](TargetDialog &d) {
    EXPECT_EQ(d.GetList()->GetCount(), 2 + kTargetDialogNewSets);
    EXPECT_EQ(d.GetList()->GetValue(), 0); // an index above the count preselects set 1
    Choose(d, 0, false);
  });
  // Set 0 is occupied and the box is cleared, so an empty set goes in at 0: two sets become three
  // and the overwrite bit given at the start is gone.
  EXPECT_EQ(Client()->AskTargetDataSet("Ziel:", 7, 3, &options), 0);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Client()->DataSet(0)->X.Count(), 0u);
  EXPECT_EQ(options & kImportOverwrite, 0u);
}

// Only a Y is stored over a set that has an X and perhaps a Z. No keeps the old fields, Yes drops
// them, and Cancel stores nothing.
TEST_F(TargetTest, FieldsTheNewDataLacksAreAskedAbout) {
  struct Case {
    bool withZ;
    int answer;
    const char *question;
    bool stored, xKept, zKept;
  };
  const Case cases[] = {
      {false, IDNO,
       "Das X-Feld von Datensatz 1 ist im neuen Datensatz nicht vorhanden!\nSoll dieses Feld "
       "gelöscht werden?",
       true, true, false},
      {true, IDYES,
       "Das X- und das Z-Feld von Datensatz 1 sind im neuen Datensatz nicht vorhanden!\nSollen "
       "diese Felder gelöscht werden?",
       true, false, false},
      {true, IDCANCEL, "Das X- und das Z-Feld", false, true, true},
  };
  for (const Case &c : cases) {
    Fill(0, 1, c.withZ);
    prompts.AnswerMessageBox(c.answer, c.question);
    ImportRequest request;
    request.Init(0);
    request.target = 0;
    // Three values against the old two, so the length of Y shows whether the new data arrived.
    Arry y = Values({7, 8, 9});
    EXPECT_EQ(Client()->StoreImportedArrays(request, nullptr, &y, nullptr, 0, false, true,
                                            &request.options),
              c.stored);
    const BrelixData *set = Client()->DataSet(0);
    EXPECT_EQ(set->X.Count() == 2, c.xKept) << c.answer;
    // In the first case zKept is false because the set never had a Z, not because one was deleted.
    EXPECT_EQ(set->Z.Count() == 4, c.zKept) << c.answer;
    EXPECT_EQ(set->Y.Count(), c.stored ? 3u : 2u) << c.answer;
    // A loaded set counts as unsaved only when old fields were dropped.
    EXPECT_EQ((set->flags & DsModified) != 0, c.answer == IDYES) << c.answer;
    // Clears the mark left by the Yes case, which would otherwise still be there when the Cancel
    // case expects none.
    Client()->DataSet(0)->SetFlags(false, DsModified);
  }
  EXPECT_EQ(Count(), 1);
}

TEST_F(TargetTest, ASeriesSharesTheFirstAbscissaAndIsNamed) {
  Fill(2, 5); // occupied: the series goes in before it
  ImportRequest request;
  request.Init(0);
  request.target = 2;
  request.fileName = "/tmp/messung/kennlinie.csv";
  Arry x = Values({0, 1, 2});
  for (int k = 0; k < 3; ++k) {
    Arry y = Values({k + 0.5, k + 1.5, k + 2.5});
    // Zero for the first set, which brings its own X. The later ones pass no X but 6, twice the
    // one-based number of the set at index 2 whose X they share.
    const int share = k == 0 ? 0 : 2 * (2 + 1);
    ASSERT_TRUE(Client()->StoreImportedArrays(request, k == 0 ? &x : nullptr, &y, nullptr, share,
                                              false, true, &request.options));
    // Naming moves request.target on to the next set, so it has to follow each store: the target
    // goes from 2 to 3, 4 and 5.
    Client()->NameImportedSet(request, ("U" + std::to_string(k + 1)).c_str(), "t;U1;U2;U3", true);
  }
  EXPECT_EQ(request.target, 5);
  EXPECT_EQ(request.count, 3);
  EXPECT_EQ(Client()->lastImported, 5);
  // Three sets before the series and three new ones; nothing was overwritten.
  ASSERT_EQ(Count(), 6);
  const BrelixData *first = Client()->DataSet(2);
  for (int k = 1; k < 3; ++k) {
    const BrelixData *set = Client()->DataSet(2 + k);
    EXPECT_EQ(set->X.Data(), first->X.Data()) << k; // one block, not a copy
    EXPECT_EQ(At(set->Y, 0), k + 0.5);
  }
  // The comment takes only the file's base name, while FileName() keeps the whole path.
  EXPECT_STREQ(first->comment, "U1 (kennlinie.csv, t;U1;U2;U3)");
  const uint32_t named = DsNewlyLoaded | DsChanged | DsCommentChanged;
  EXPECT_EQ(Client()->DataSet(4)->flags & named, named);
  EXPECT_EQ(first->flags & (DsNewlyLoaded | DsModified), DsNewlyLoaded);
  EXPECT_STREQ(first->FileName(), "/tmp/messung/kennlinie.csv");
  EXPECT_EQ(At(Client()->DataSet(5)->X, 0), 5.0); // the old set moved behind the series
}

TEST_F(TargetTest, NamesAreComposedFromTheirParts) {
  struct Case {
    const char *name, *comment;
    bool withFile;
    const char *expected;
  };
  const std::string longName(100, 'n');
  // Null and empty parts are left out together with their separators, and the brackets go when
  // nothing is left inside. The last case has no expected text: its 100 characters must be cut to
  // 79.
  for (const Case c : {Case{"Bitmap", nullptr, true, "Bitmap (bild.png)"},
                       Case{"U2", "Messung", false, "U2 (Messung)"},
                       Case{nullptr, "Messung", true, "(bild.png, Messung)"},
                       Case{"", nullptr, true, "(bild.png)"}, Case{"Nur", "", false, "Nur"},
                       Case{longName.c_str(), nullptr, false, nullptr}}) {
    ImportRequest request;
    request.Init(0);
    // Set anew for each case because naming moves the target on to 1.
    request.target = 0;
    request.fileName = "daten/bild.png";
    Client()->NameImportedSet(request, c.name, c.comment, c.withFile);
    if (c.expected)
      EXPECT_STREQ(Client()->DataSet(0)->comment, c.expected);
    else
      EXPECT_EQ(std::string(Client()->DataSet(0)->comment), longName.substr(0, 79));
    EXPECT_EQ(request.target, 1);
  }
}

// The result says whether the caller may go on, not whether Z is gone: No returns true and keeps
// Z, and only Cancel returns false.
TEST_F(TargetTest, ExistingZIsDeletedOnlyWhenTheUserAgrees) {
  struct Case {
    int answer;
    bool result, zKept;
  };
  for (const Case c :
       {Case{IDNO, true, true}, Case{IDCANCEL, false, true}, Case{IDYES, true, false}}) {
    Fill(0, 1, true);
    prompts.AnswerMessageBox(c.answer, "Bestehendes Z-Array von Datensatz 1 löschen?");
    EXPECT_EQ(Client()->ConfirmDeleteZ(0, true), c.result) << c.answer;
    EXPECT_EQ(Client()->DataSet(0)->Z.Count() == 4, c.zKept) << c.answer;
    // The mark is expected after all three answers, so it does not tell whether Z was deleted;
    // clearing it makes each turn test its own call.
    EXPECT_TRUE(Client()->DataSet(0)->flags & DsModified);
    Client()->DataSet(0)->SetFlags(false, DsModified);
  }
  // No Z: nothing to ask.
  EXPECT_TRUE(Client()->ConfirmDeleteZ(0, false));
}

TEST_F(TargetTest, ALoadedFieldBecomesANamedDataSet) {
  d3DSet field;
  field.X.Assign(Values({0, 1}), 0);
  field.Y.Assign(Values({0, 1, 2}), 0);
  // Six values for two X by three Y values.
  field.Z.Assign(Values({1, 2, 3, 4, 5, 6}), 0);
  ImportRequest request;
  request.Init(0);
  // Only set 0 exists here, so the import has to make the sets up to index 3 itself.
  request.target = 3;
  request.fileName = "/bilder/mond.png";
  ASSERT_TRUE(Client()->ImportFieldAsDataSets(request, field, "Bitmap"));
  const BrelixData *set = Client()->DataSet(3);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Z.Count(), 6u);
  EXPECT_STREQ(set->comment, "Bitmap (mond.png)");
  EXPECT_EQ(request.target, 4);
}

// GoogleTest skips tests with the DISABLED_ prefix unless told to run them; this one writes a
// picture to look at.
TEST_F(TargetTest, DISABLED_PictureOfTheTargetDialog) {
  Fill(0, 1);
  Fill(1, 2);
  Client()->SetDataSetComment(0, "Kennlinie (diode.csv)");
  AnswerTargetDialog([&](TargetDialog &d) {
    uitest::Pump(10);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    // The environment variable names the output file; without it the picture goes into the working
    // directory.
    const char *path = std::getenv("ORV_TARGET_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : "target_dialog.png"));
    uitest::Click(d, IDCANCEL);
  });
  uint32_t options = 0;
  EXPECT_EQ(Client()->ChooseTargetDataSet(-1, &options), kImportCancelled);
}
