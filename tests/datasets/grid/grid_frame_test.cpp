// The data-entry window in the started program: opening and bringing forward, titles, taking
// data over into shared arrays, dropped data sets, and its project words.

#include "datasets/grid/dset_grid.h"
#include "datasets/grid/dset_grid_settings.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/grid/grid_frame.h"

#include "app/project/project_records.h"
#include "app/shell/shell_fixture.h"
#include "app/shell/shell_ids.h"
#include "ui/dialog/client_request.h"
#include "base/datafile/xdf_file.h"
#include "ui/controls/dset_list.h"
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
