// The data-entry window in the started program: opening and bringing forward, titles, typing
// cell after cell by keys, taking data over into shared arrays, dropped data sets, its project
// words and saved arrays, and the client's notices.

#include "datasets/grid/dset_grid.h"
#include "datasets/grid/dset_grid_settings.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/grid/grid_frame.h"
#include "datasets/grid/tg_double_edit.h"

#include "app/project/project_records.h"
#include "app/shell/shell_fixture.h"
#include "base/datafile/xdf_file.h"
#include "platform/keyboard.h"
#include "support/key_input.h"
#include "support/ok_dialog.h"
#include "support/test_window.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/client_request.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

void Fill(Arry &a, const std::vector<double> &v) {
  a = Arry(ArrDouble, static_cast<uint32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i)
    reinterpret_cast<double *>(a.Data())[i] = v[i];
}

std::vector<double> Values(const Arry &a) {
  std::vector<double> v;
  for (int32_t i = 0; i < static_cast<int32_t>(a.Length()); ++i)
    v.push_back(*reinterpret_cast<const double *>(a.ElementPtr(&i, 0)));
  return v;
}

class GridFrameTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    ASSERT_TRUE(Client()->EnsureDataSets(3));
    for (int i = 0; i < 3; ++i) {
      BrelixData *set = Client()->DataSet(i);
      Fill(set->X, {1, 2, 3});
      Fill(set->Y, {10.0 * (i + 1), 20, 30});
      set->noZ = 1;
    }
  }
  GridFrame *Open(int index) {
    auto *frame = dynamic_cast<GridFrame *>(Client()->OpenGridFrame(index));
    uitest::Pump();
    return frame;
  }
  int GridWindows() {
    int n = 0;
    Client()->ForEachChild([&n](DMDIChild &c) { n += dynamic_cast<GridFrame *>(&c) != nullptr; });
    return n;
  }
  uitest::Prompts prompts;
};

} // namespace

TEST_F(GridFrameTest, OpensOncePerDataSetWithItsTitle) {
  Client()->DataSet(2)->SetComment("a\r\nb");
  GridFrame *frame = Open(2);
  ASSERT_NE(frame, nullptr);
  EXPECT_GE(frame->GetWindowId(), 5102);
  EXPECT_LE(frame->GetWindowId(), 5201);
  EXPECT_EQ(frame->GetCaption(), "DS3: ab");
  EXPECT_EQ(Client()->DataSet(2)->editor, frame);
  EXPECT_EQ(Open(2), frame);
  EXPECT_EQ(GridWindows(), 1);
  EXPECT_EQ(Open(0)->GetCaption(), "Datensatz 1");
  EXPECT_EQ(GridWindows(), 2);
  // The command language's request 16 opens the window of its data set.
  EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, kRequestOpenGrid, 1), kRequestHandledByGrid);
  EXPECT_NE(Client()->DataSet(1)->editor, nullptr);
  EXPECT_EQ(GridWindows(), 3);
  // The grid works on copies until the data are taken over.
  DSetGrid &grid = *frame->Dialog()->Grid();
  const double v = 99;
  grid.StoreCell(1, 2, &v);
  EXPECT_EQ(Values(Client()->DataSet(2)->Y)[1], 20);
  EXPECT_TRUE(frame->Dialog()->TakeOver());
  EXPECT_EQ(Values(Client()->DataSet(2)->Y)[1], 99);
  EXPECT_TRUE(Client()->DataSet(2)->flags & DsModified);
  // Closing unlinks the data set.
  frame->CloseWindow();
  uitest::Pump();
  EXPECT_EQ(Client()->DataSet(2)->editor, nullptr);
}

// Keys go where the keyboard focus is when each is struck, as a person types them: the editor
// that Down, Return or Tab moved on to takes the numbers typed next.
TEST_F(GridFrameTest, NumbersTypedCellAfterCellByKeysLandInTheirCells) {
  Frame()->Show(SW_SHOWNORMAL);
  BrelixData &set = *Client()->DataSet(0);
  Fill(set.X, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  Fill(set.Y, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109});
  GridFrame *frame = Open(0);
  ASSERT_NE(frame, nullptr);
  DSetGrid &grid = *frame->Dialog()->Grid();
  ASSERT_TRUE(uitest::PumpUntil([&] { return !grid.NotPainted(); }, 3000));
  grid.GoToCell(0, 1); // Y[0]
  grid.Editor()->SetFocus();
  uitest::Pump();
  // Down stays in the column; Return and Tab go on to the next column, from Y to the next row.
  const struct {
    const char *text;
    int move;
  } typed[] = {{"11", VK_DOWN},   {"22", VK_DOWN},   {"33", VK_DOWN},
               {"44", VK_RETURN}, {"55", VK_RETURN}, {"66", VK_RETURN},
               {"77", VK_TAB},    {"88", VK_TAB},    {"99", VK_TAB}};
  for (const auto &t : typed) {
    for (const char *c = t.text; *c; ++c) {
      uitest::TypeKey(VirtualKeyOfChar(static_cast<unsigned char>(*c)));
      uitest::Pump();
    }
    uitest::TypeKey(t.move);
    uitest::Pump();
  }
  EXPECT_EQ(grid.CurrentRow(), 6);
  EXPECT_EQ(grid.CurrentColumn(), 2);
  EXPECT_EQ(Window::GetFocus(), static_cast<Window *>(grid.Editor()));
  ASSERT_TRUE(frame->Dialog()->TakeOver());
  EXPECT_EQ(Values(set.X), (std::vector<double>{0, 1, 2, 3, 55, 77, 99, 7, 8, 9}));
  EXPECT_EQ(Values(set.Y), (std::vector<double>{11, 22, 33, 44, 66, 88, 106, 107, 108, 109}));
  frame->CloseWindow();
  uitest::Pump();
}

TEST_F(GridFrameTest, TakeOverIntoSharedArrays) {
  // Set 0's Y views set 1's block.
  BrelixData &a = *Client()->DataSet(0), &b = *Client()->DataSet(1);
  a.Y.Assign(b.Y, Arry::CopyShare);
  ASSERT_TRUE(a.Y.IsShared());
  for (int answer : {IDYES, IDNO}) {
    GridFrame *frame = Open(0);
    ASSERT_NE(frame, nullptr);
    const double v = answer == IDYES ? 7 : 8;
    frame->Dialog()->Grid()->StoreCell(0, 2, &v);
    prompts.AnswerMessageBox(answer, "Ein Feld des bearbeiteten Datensatzes hat gemeinsame Daten "
                                     "mit einem anderen Feld\r\n\r\nSollen die referenzierten "
                                     "Daten überschrieben werden anstatt neue Felder zu "
                                     "erzeugen?");
    EXPECT_TRUE(frame->Dialog()->TakeOver());
    EXPECT_EQ(Values(a.Y)[0], v);
    EXPECT_EQ(Values(b.Y)[0], 7) << answer; // Yes wrote through, No gave set 0 its own copy
    if (answer == IDNO) {
      EXPECT_FALSE(a.Y.IsShared());
    }
    frame->CloseWindow();
    uitest::Pump();
  }
  // Cancel changes nothing and leaves the grid modified.
  a.Y.Assign(b.Y, Arry::CopyShare);
  GridFrame *frame = Open(0);
  const double v = 5;
  frame->Dialog()->Grid()->StoreCell(0, 2, &v);
  prompts.AnswerMessageBox(IDCANCEL);
  EXPECT_FALSE(frame->Dialog()->TakeOver());
  EXPECT_EQ(Values(b.Y)[0], 7);
  EXPECT_TRUE(frame->Dialog()->Grid()->IsModified());
  frame->Dialog()->ClearModified();
}

TEST_F(GridFrameTest, DroppedDataSets) {
  GridFrame *frame = Open(0);
  ASSERT_NE(frame, nullptr);
  DragDropRecord record;
  record.dragged.Add(1);
  record.dragged.Add(2);
  EXPECT_EQ(frame->SendMessage(kMsgDropTargetQuery, 0, reinterpret_cast<LParam>(&record)), 1);
  prompts.AnswerMessageBox(IDOK, "Dateneingaben können nur einen Datensatz aufnehmen!");
  EXPECT_EQ(frame->SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record)), 1);
  EXPECT_EQ(Client()->DataSet(1)->editor, frame);
  EXPECT_EQ(Client()->DataSet(0)->editor, nullptr);
  EXPECT_EQ(frame->GetCaption(), "Datensatz 2");
  // A data set edited elsewhere is refused.
  GridFrame *other = Open(2);
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(frame->SwitchDataSet(2), "Der ausgewählte Datensatz wird schon bearbeitet!");
  EXPECT_STREQ(frame->SwitchDataSet(50), "Übergebenen Datensatz nicht gefunden!");
}

TEST_F(GridFrameTest, ProjectWords) {
  GridFrame *frame = Open(1);
  ASSERT_NE(frame, nullptr);
  DSetGrid &grid = *frame->Dialog()->Grid();
  grid.SetPrecision(-3);
  grid.upperLimit = 25;
  uint16_t version[2] = {};
  int32_t words[ProjectWindowRecord::kExtra] = {};
  frame->GetSaveInfo(version, words, ProjectWindowRecord::kExtra);
  EXPECT_EQ(version[0], 0);
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[8], -3);
  const double v = 4;
  grid.StoreCell(0, 1, &v);
  frame->GetSaveInfo(version, words, ProjectWindowRecord::kExtra);
  EXPECT_EQ(version[0], 1);
  EXPECT_TRUE(words[1] & DSetGridSettings::kModified);
  frame->Dialog()->ClearModified();
  frame->CloseWindow();
  uitest::Pump();

  // Restored without saved arrays: the data set itself, with the stored settings.
  ProjectWindowRecord record;
  record.width = 300;
  record.height = 300;
  EXPECT_TRUE(words[1] & kGridSyncBit); // changed here, not yet in step
  words[1] &= ~(DSetGridSettings::kModified | kGridSyncBit);
  std::copy(words, words + 10, record.extra);
  xdfile none;
  DMDIChild *made = nullptr;
  EXPECT_EQ(Client()->RestoreGridFrame(record, none, 5150, &made), nullptr);
  auto *restored = dynamic_cast<GridFrame *>(made);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetWindowId(), 5150);
  EXPECT_EQ(restored->Dialog()->Grid()->Precision(), -3);
  EXPECT_EQ(restored->Dialog()->Grid()->upperLimit, 25);
  EXPECT_EQ(Client()->DataSet(1)->editor, restored);
  // A second one for the same data set is not made.
  EXPECT_EQ(Client()->RestoreGridFrame(record, none, 5151, &made), nullptr);
  EXPECT_EQ(made, nullptr);
  record.extra[0] = 77;
  EXPECT_STREQ(Client()->RestoreGridFrame(record, none, 5152, &made),
               "Formatfehler: Ungültiger Datensatzindex!");
}

TEST_F(GridFrameTest, RestoresItsSavedArraysWhenTheyWereNotTakenOver) {
  GridFrame *frame = Open(1);
  ASSERT_NE(frame, nullptr);
  const double v = 4;
  frame->Dialog()->Grid()->StoreCell(0, 1, &v);
  uint16_t version[2] = {};
  int32_t words[ProjectWindowRecord::kExtra] = {};
  frame->GetSaveInfo(version, words, ProjectWindowRecord::kExtra);
  const std::string project = (dir_ / "p.xdf").string();
  {
    xdfile file;
    ASSERT_EQ(file.Create(project.c_str(), 0x50726A01, "P"), nullptr);
    ASSERT_EQ(frame->SaveData(file), nullptr);
  }
  frame->Dialog()->ClearModified();
  frame->CloseWindow();
  uitest::Pump();

  ProjectWindowRecord record;
  record.width = 300;
  record.height = 300;
  struct Case {
    int32_t flags; // modified and sync bits of the stored words
    bool modified;
    int sync; // out of step (1) or in step (0)
  };
  const Case cases[] = {
      {DSetGridSettings::kModified | static_cast<int32_t>(kGridSyncBit), true, 1},
      {DSetGridSettings::kModified, true, 0},
      {static_cast<int32_t>(kGridSyncBit), false, 1},
  };
  int id = 5160;
  for (const Case &c : cases) {
    std::copy(words, words + 10, record.extra);
    record.extra[1] = (words[1] & ~(DSetGridSettings::kModified | kGridSyncBit)) | c.flags;
    xdfile file;
    ASSERT_EQ(file.Open(project.c_str(), false), nullptr);
    DMDIChild *made = nullptr;
    EXPECT_EQ(Client()->RestoreGridFrame(record, file, id++, &made), nullptr);
    auto *restored = dynamic_cast<GridFrame *>(made);
    ASSERT_NE(restored, nullptr) << c.flags;
    // The grid shows the saved arrays; the data set keeps its own until a take-over.
    EXPECT_EQ(Values(*restored->Dialog()->Grid()->arrays[0]), (std::vector<double>{4, 2, 3}))
        << c.flags;
    EXPECT_EQ(Values(Client()->DataSet(1)->X), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(restored->StateQuery(-1), c.modified) << c.flags;
    EXPECT_EQ(restored->Dialog()->SyncState(), c.sync) << c.flags;
    restored->Dialog()->ClearModified();
    restored->CloseWindow();
    uitest::Pump();
  }
  // A project that lacks the arrays it promises restores nothing and says why.
  xdfile file;
  ASSERT_EQ(file.Open(project.c_str(), false), nullptr);
  d2DSet taken;
  ASSERT_EQ(file.ReadDataSetObject(-1, taken, 3, nullptr, nullptr), nullptr);
  DMDIChild *made = nullptr;
  EXPECT_NE(Client()->RestoreGridFrame(record, file, id, &made), nullptr);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(Client()->DataSet(1)->editor, nullptr);
}

TEST_F(GridFrameTest, AnswersTheClientsNotices) {
  GridFrame *frame = Open(1);
  ASSERT_NE(frame, nullptr);
  const auto self = reinterpret_cast<LParam>(frame);
  constexpr const char *kChanged =
      "Der bearbeitete Datensatz wurde geändert!\nNeue Daten in das Eingabefenster übernehmen?";
  // Notices for another window are only acknowledged.
  EXPECT_EQ(frame->SendMessage(kMsgGridNotice, 0, 0), 1000);
  EXPECT_EQ(frame->Dialog()->SyncState(), 0);

  // Kind 0 without the focus waits for it, then asks; Yes loads the data set's new values.
  GridFrame *other = Open(0);
  ASSERT_NE(other, nullptr);
  other->SetFocus();
  uitest::Pump();
  Fill(Client()->DataSet(1)->X, {5, 6, 7});
  const size_t asked = prompts.Records().size();
  EXPECT_EQ(frame->SendMessage(kMsgGridNotice, 0, self), 1000);
  EXPECT_EQ(frame->Dialog()->SyncState(), -9);
  EXPECT_EQ(prompts.Records().size(), asked);
  prompts.AnswerMessageBox(IDYES, kChanged);
  frame->SetFocus();
  uitest::Pump();
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(Values(*frame->Dialog()->Grid()->arrays[0]), (std::vector<double>{5, 6, 7}));
  EXPECT_EQ(frame->Dialog()->SyncState(), 0);

  // With the focus it asks at once; No leaves the grid out of step.
  prompts.AnswerMessageBox(IDNO, kChanged);
  EXPECT_EQ(frame->SendMessage(kMsgGridNotice, 0, self), 1000);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_NE(frame->Dialog()->SyncState(), 0);
  // Only a grid in step is asked again.
  const size_t before = prompts.Records().size();
  EXPECT_EQ(frame->SendMessage(kMsgGridNotice, 0, self), 1000);
  EXPECT_EQ(prompts.Records().size(), before);

  // Kind 2: a modified grid asks for the take-over before the save; Cancel stops the save.
  const double v = 9;
  frame->Dialog()->Grid()->StoreCell(0, 1, &v);
  prompts.AnswerMessageBox(IDCANCEL, "Dateneingaben vor dem Speichern in den Datensatz "
                                     "übertragen?");
  EXPECT_EQ(frame->SendMessage(kMsgGridNotice, 2, self), 1001);
  prompts.AnswerMessageBox(IDNO);
  EXPECT_EQ(frame->SendMessage(kMsgGridNotice, 2, self), 1000);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);

  // Kind 1 closes the modified window without a question.
  const size_t quiet = prompts.Records().size();
  EXPECT_EQ(frame->SendMessage(kMsgGridNotice, 1, self), 1000);
  uitest::Pump();
  EXPECT_EQ(prompts.Records().size(), quiet);
  EXPECT_EQ(Client()->DataSet(1)->editor, nullptr);
  other->CloseWindow();
  uitest::Pump();
}

TEST_F(GridFrameTest, ChangesMadeAroundAModalDialogAreOfferedWhenItCloses) {
  // As Filter > Mittelwert does from the grid's menu: its dialog ends and the data set changes,
  // or a command changes it while a dialog is open.
  Frame()->Show(SW_SHOWNORMAL);
  for (const bool whileOpen : {false, true}) {
    SCOPED_TRACE(whileOpen ? "changed while the dialog is open" : "changed after the dialog");
    GridFrame *frame = Open(1);
    ASSERT_NE(frame, nullptr);
    frame->SetFocus();
    uitest::Pump();
    const double first = whileOpen ? 8 : 5;
    auto change = [&] {
      Fill(Client()->DataSet(1)->X, {first, 6, 7});
      Client()->DataSetChanged(1, false);
    };
    auto &dialog = *new platform::Dialog(frame, test::OkDialogSpec()); // the grid owns the object
    test::TestWindow helper;
    ASSERT_TRUE(helper.Create());
    helper.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != WM_USER + 1)
        return std::nullopt;
      if (whileOpen)
        change();
      dialog.EndDialog(IDOK);
      return 0;
    };
    helper.PostMessage(WM_USER + 1);
    prompts.AnswerMessageBox(IDYES, "Der bearbeitete Datensatz wurde geändert!\nNeue Daten in "
                                    "das Eingabefenster übernehmen?");
    ASSERT_EQ(dialog.Execute(), IDOK);
    if (!whileOpen)
      change();
    uitest::Pump();
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    EXPECT_EQ(Values(*frame->Dialog()->Grid()->arrays[0]), (std::vector<double>{first, 6, 7}));
    EXPECT_EQ(frame->Dialog()->SyncState(), 0);
    EXPECT_EQ(frame->GetCaption(), "Datensatz 2");
    EXPECT_EQ(Client()->GetActiveChild(), frame);
    prompts.Clear();
    frame->CloseWindow();
    uitest::Pump();
  }
}
