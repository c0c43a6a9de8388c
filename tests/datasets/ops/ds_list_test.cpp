// "Daten&sätze": new, delete and move through their dialogs, with the refusals and questions.

#include "datasets/ops/ops_fixture.h"

#include <filesystem>

using namespace opstest;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

namespace {

class ListTest : public OpsTest {
protected:
  int Count() { return static_cast<int>(Client()->DataSetCount()); }
  // Rows of the generated dialogs: edits 1221 + row, check boxes 1231 + row.
  void AnswerRows(std::vector<const char *> values, bool check = false) {
    Answer([=](HDialog &d) {
      for (size_t i = 0; i < values.size(); ++i)
        if (values[i])
          uitest::Type(d, 1221 + static_cast<int>(i), values[i]);
      if (check)
        uitest::Click(d, 1233);
      uitest::Click(d, IDOK);
    });
  }
};

} // namespace

TEST_F(ListTest, MoveProposesATargetItTakesAndRefusesOneInsideOrBehindTheBlock) {
  for (int i = 0; i < 3; ++i)
    Client()->SetDataSetComment(i, std::string(1, static_cast<char>('A' + i)).c_str());
  // The menu's block 1 .. 1 goes behind set 2 as proposed.
  Answer([](HDialog &d) {
    EXPECT_EQ(EditText(d, 1221), "1");
    EXPECT_EQ(EditText(d, 1222), "1");
    EXPECT_EQ(EditText(d, 1223), "3");
    uitest::Click(d, IDOK);
  });
  Command(7191);
  EXPECT_STREQ(Set(0).comment, "B");
  EXPECT_STREQ(Set(1).comment, "A");
  // Right behind the block is refused; the dialog comes again with the block as entered and a
  // target it takes: behind the next set, or in front when the block ends with the last set.
  struct Case {
    const char *first, *last, *refused, *proposed;
    const char *order; // the comments after OK on the proposal
  } cases[] = {
      {"2", "2", "3", "4", "BCA"},
      {"2", "3", "4", "1", "CAB"},
  };
  for (const Case &k : cases) {
    AnswerRows({k.first, k.last, k.refused});
    prompts.AnswerMessageBox(IDOK,
                             "Das Ziel darf nicht innerhalb des zu verschiebenden Blocks liegen");
    Answer([&k](HDialog &d) {
      EXPECT_EQ(EditText(d, 1221), k.first);
      EXPECT_EQ(EditText(d, 1223), k.proposed);
      uitest::Click(d, IDOK);
    });
    Command(7191);
    std::string order;
    for (int i = 0; i < 3; ++i)
      order += Set(i).comment;
    EXPECT_EQ(order, k.order) << k.first << ".." << k.last;
  }
  // Block ends in reverse order: 3 .. 1 is 1 .. 3, moved to the end of five sets.
  Client()->EnsureDataSets(4);
  AnswerRows({"3", "1", "6"});
  Command(7191);
  EXPECT_STREQ(Set(0).comment, "");
  EXPECT_STREQ(Set(2).comment, "C");
  EXPECT_STREQ(Set(3).comment, "A");
  EXPECT_STREQ(Set(4).comment, "B");
}

TEST_F(ListTest, NewSetsAskAboveTenThousandAndStopAtAMillion) {
  const int before = Count();
  AnswerRows({"20000", nullptr});
  prompts.AnswerMessageBox(IDNO, "Mehr als 10000 Datensätze erzeugen?");
  AnswerCancel(); // shown again after No
  Command(7189);
  EXPECT_EQ(Count(), before);
  AnswerRows({"20000", nullptr}, true);
  Command(7189); // the check box allows it without asking
  EXPECT_EQ(Count(), before + 20000);
  // More than a million sets in all would exhaust memory before any allocation failed.
  AnswerRows({"990000"}, true);
  prompts.AnswerMessageBox(IDOK, "Zu viele Datensätze!");
  AnswerCancel();
  Command(7189);
  EXPECT_EQ(Count(), before + 20000);
  // Inserted before the chosen set.
  Client()->SetDataSetComment(0, "first");
  AnswerRows({"2", "1"});
  Command(7189);
  EXPECT_STREQ(Set(2).comment, "first");
}

TEST_F(ListTest, Delete) {
  // The menu starts at the first trailing empty set and asks for start and count.
  Fill(0, {1}, {1});
  Fill(1, {1}, {1});
  Client()->EnsureDataSets(4);
  Answer([](HDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Datensätze löschen");
    EXPECT_EQ(EditText(d, 1277), "3");
    uitest::Click(d, IDOK);
  });
  AnswerValue("2", 1277);
  Command(7190);
  EXPECT_EQ(Count(), 3);
  // One empty set goes without a question; one with data asks.
  EXPECT_EQ(Client()->AskDeleteDataSets(2, 0), 1);
  prompts.AnswerMessageBox(IDNO, "Datensatz 2 löschen?");
  EXPECT_EQ(Client()->AskDeleteDataSets(1, 0), -1);
  prompts.AnswerMessageBox(IDYES, "Datensatz 2 löschen?");
  EXPECT_EQ(Client()->AskDeleteDataSets(1, 0), 1);
  prompts.AnswerMessageBox(IDOK, "Mindestens ein Datensatz muss erhalten bleiben!");
  EXPECT_EQ(Client()->AskDeleteDataSets(0, 1), -1);
  EXPECT_EQ(Count(), 1);
}

TEST_F(ListTest, ClearAssignSwapAndFileNames) {
  Fill(1, {1, 2}, {3, 4});
  Set(1).Z = Values({5, 6});
  Set(1).noZ = 0;
  Client()->SetDataSetComment(1, "Quelle");
  Set(1).SetFileName("/daten/quelle.xdf");
  // All three arrays shared, with comment and file name.
  Client()->AssignArrays(0, 1, 7, -1, Arry::CopyShare);
  EXPECT_EQ(Read(Set(0).Z), (std::vector<double>{5, 6}));
  EXPECT_TRUE(Set(0).X.SameData(Set(1).X));
  EXPECT_STREQ(Set(0).comment, "Quelle");
  EXPECT_STREQ(Set(0).FileName(), "/daten/quelle.xdf");
  EXPECT_TRUE(Modified(0));
  // One array into another: source Y into target X, copied.
  Client()->AssignArrays(2, 1, 1, 0, 0);
  EXPECT_EQ(Read(Set(2).X), (std::vector<double>{3, 4}));
  EXPECT_FALSE(Set(2).X.SameData(Set(1).Y));
  // Exchange and clearing.
  Client()->SwapDataSets(0, 2);
  EXPECT_STREQ(Set(2).comment, "Quelle");
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{3, 4}));
  Client()->ClearDataSet(2);
  EXPECT_EQ(Set(2).X.Count(), 0u);
  EXPECT_STREQ(Set(2).comment, "");
  // File names: the listed sets get the name and the mark, the others lose the mark.
  Set(1).SetFlags(true, DsMarked);
  EXPECT_EQ(Client()->SetFileNames({0, 2, 7}, "/daten/neu.xdf"), 2);
  EXPECT_STREQ(Set(0).FileName(), "/daten/neu.xdf");
  EXPECT_TRUE(Set(2).flags & DsMarked);
  EXPECT_FALSE(Set(1).flags & DsMarked);
}

TEST_F(ListTest, RecentFolderOpensTheImportDialogThere) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  Client()->recentDirs.Add(folder.c_str());
  const std::string before = Client()->importName.Text();
  prompts.AnswerOpenFile(std::nullopt);
  Command(15920);
  ASSERT_FALSE(prompts.Records().empty());
  const platform::PromptRecord &r = prompts.Records().back();
  EXPECT_EQ(r.kind, platform::PromptKind::OpenFile);
  EXPECT_EQ(r.file.title, "Datei-Import");
  EXPECT_EQ(r.file.initialDir, folder);
  EXPECT_EQ(Client()->importName.Text(), before); // cancelled: the import name as it was
}
