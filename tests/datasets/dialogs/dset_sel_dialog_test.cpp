/*
 * Drives the multi-set and the one-set choice dialogs with scripted clicks and checks what they
 * hand back: an index list from the first, a single int from the second. The fixture mixes filled,
 * empty and unsaved sets, so that the marking buttons and the list filter give different results.
 * The last two tests reach the dialogs indirectly, through a client service and a command, and set
 * up their DialogAnswer before the call that opens the dialog.
 */
#include "datasets/dialogs/dset_sel_dialog.h"

#include "datasets/dialogs/dialogs_fixture.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "support/dialog_answer.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/client_request.h"

using namespace platform;
using namespace dstest;
using uitest::Click;
using uitest::Scripted;

namespace {

class DSetSelTest : public DialogsTest {
protected:
  // Sets 0 and 3 are unsaved and set 1 is active, so the initial mark {1} and the unsaved choice
  // {0, 3} cannot be mistaken for each other.
  void SetUp() override {
    DialogsTest::SetUp();
    Curve(0, 3);
    Curve(1, 4);
    Curve(3, 5); // D3 stays empty
    Set(0).flags |= DsModified;
    Set(3).flags |= DsModified;
    Client()->SetActiveDataSet(1);
  }
  static std::vector<int> Of(const IndexList &l) {
    std::vector<int> v;
    for (uint64_t i = 0; i < l.count; ++i)
      v.push_back(l.At(static_cast<int64_t>(i)));
    return v;
  }
};

TEST_F(DSetSelTest, ButtonsMarkLinesAndOkGivesTheSetsInListOrder) {
  struct Case {
    const char *what;
    int button; // 0: none
    std::vector<int> chosen;
  } cases[] = {
      {"the active set at first", 0, {1}},
      {"all", kDSetSelAllId, {}},
      {"the unsaved ones", kDSetSelUnsavedId, {0, 3}},
      {"none", kDSetSelNoneId, {}},
  };
  std::vector<int> all;
  for (int i = 0; i < static_cast<int>(Client()->DataSetCount()); ++i)
    all.push_back(i);
  // Filled in from the client's own count, because kListAllSets lists empty sets too.
  cases[1].chosen = all;
  for (const Case &c : cases) {
    IndexList chosen;
    std::string caption, prompt;
    Scripted<DSetSelDialog> dialog(*Client(), chosen, kListAllSets);
    const int code = dialog.Run([&](DSetSelDialog &d) {
      caption = d.GetCaption();
      prompt = GetDlgItemText(d, kDSetSelPromptId);
      // Button 0 goes straight to OK, which returns the marks the dialog started with.
      if (c.button)
        Click(d, c.button);
      Click(d, IDOK);
    });
    EXPECT_EQ(code, IDOK) << c.what;
    EXPECT_EQ(Of(chosen), c.chosen) << c.what;
    EXPECT_EQ(caption, "Datensätze speichern");
    EXPECT_EQ(prompt, "Datensätze, die gemeinsam in eine Datei gespeichert (oder exportiert) "
                      "werden sollen:");
  }
}

TEST_F(DSetSelTest, ListsTheFilteredSetsAndMarksTheUnsaved) {
  IndexList chosen;
  std::vector<std::string> lines;
  Scripted<DSetSelDialog> dialog(*Client(), chosen, kListAnyData);
  dialog.Run([&](DSetSelDialog &d) {
    for (int p = 0; p < d.List()->GetCount(); ++p)
      lines.push_back(d.List()->GetString(p));
    Click(d, IDCANCEL);
  });
  // An ASSERT, since the next checks index into lines: set 0 is modified and carries " *", set 1
  // does not.
  ASSERT_EQ(lines.size(), 3u); // the empty D3 is left out
  EXPECT_NE(lines[0].find(" *"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find(" *"), std::string::npos) << lines[1];
  EXPECT_EQ(chosen.count, 0u); // cancel gives nothing
}

TEST_F(DSetSelTest, OneSetChoiceStartsOnTheActiveSet) {
  for (bool ok : {true, false}) {
    // 7 is neither expected outcome, so a result left untouched fails on OK (1) and on Cancel
    // (-1).
    int result = 7;
    std::string caption;
    Scripted<DSetSmplSelDialog> dialog(*Client(), result, kListAllSets, "Welcher Datensatz?");
    dialog.Run([&](DSetSmplSelDialog &d) {
      caption = d.GetCaption();
      Click(d, ok ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(caption, "Welcher Datensatz?");
    EXPECT_EQ(result, ok ? 1 : -1);
  }
}

TEST_F(DSetSelTest, TheDataSetServiceAsksForOneSet) {
  uitest::DialogAnswer answer([](HDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Datensatz auswählen");
    SelectLines(d, kDSetSelListId, {3});
    uitest::DialogAnswer::Press(d, IDOK);
  });
  ClientRequest r;
  ASSERT_TRUE(Client()->services.chooseDataSet);
  Client()->services.chooseDataSet(r);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(answer.answered, 1);
}

TEST_F(DSetSelTest, AsystExportChoosesItsSetsInTheDialog) {
  // No file name is given, so the export goes no further than the save prompt recorded below.
  prompts.AnswerSaveFile(std::nullopt);
  uitest::DialogAnswer answer([](HDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Datensätze speichern");
    uitest::DialogAnswer::Press(d, IDOK);
  });
  Client()->SendMessage(WM_COMMAND, CommandWParam(7178), 0);
  EXPECT_EQ(answer.answered, 1);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].kind, PromptKind::SaveFile);
}

} // namespace
