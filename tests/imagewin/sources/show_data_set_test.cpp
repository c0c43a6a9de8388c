// A data set of the main client as the window's image: by number with the value scale and Bayer
// options, replacing a local image and switching the list off, and dragged from a data-set list
// (refused as images, taken as dark master with Shift, only the first of several).

#include "imagewin/transfer/transfer_fixture.h"
#include "ui/controls/dset_list.h"
#include "ui/shell/child_messages.h"

namespace {

using namespace transfertest;
using imagewintest::RampImage;

constexpr const char *kNotABitmap =
    "Der ausgewählte Datensatz kann nicht als Bitmap angezeigt werden!";

class ShowDataSetTest : public TransferTest {
protected:
  BrelixData *SetWithField(int index, Arry field) {
    EXPECT_TRUE(Client()->EnsureDataSets(index));
    BrelixData *set = Client()->DataSet(index);
    set->Z = std::move(field);
    set->noZ = 0;
    return set;
  }
};

TEST_F(ShowDataSetTest, ValueScaleAndBayerOptions) {
  SetWithField(0, RampImage(12, 9));
  struct Case {
    int scale, bayer;
    uint16_t mode;    // decoding mode, low seven bits
    uint16_t options; // hand-chosen pattern 0x20, balance 0x40
  } cases[] = {
      {-1, -1, 1, 0},             // guessed: 16-bit colour; Bayer unchanged
      {2, 0, 2, 0},               // grey, Bayer off
      {1, 3, 0x10 | 0x40 | 1, 0}, // Bayer pattern 2
      {1, 0x104, 0x10 | 0x60 | 1, 0x20},
      {1, 0x10001, 0x10 | 1, 0x40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.bayer);
    BitmapView *v = OpenImage();
    ASSERT_TRUE(v);
    v->OwnSettings().options = 0x1C;
    v->SetImageHistory("alt");
    ASSERT_TRUE(v->ShowDataSet(0, c.scale, c.bayer));
    EXPECT_EQ(v->DataSetNumber(), 0);
    ASSERT_NE(v->CurrentImage(), nullptr);
    EXPECT_EQ(v->CurrentImage()->DimSize(0), 12u);
    EXPECT_EQ(v->OwnSettings().decodeMode & 0x77, c.mode);
    EXPECT_EQ(v->OwnSettings().options & 0x60, c.options);
    EXPECT_STREQ(v->History().text, "");
  }
}

TEST_F(ShowDataSetTest, ReplacesTheLocalImageAndSwitchesTheListOff) {
  SetWithField(0, RampImage(6, 5));
  const uint32_t counts[1] = {10};
  SetWithField(1, Arry(ArrDouble, 1, counts));
  BitmapView *v = OpenImage(RampImage(8, 8));
  ASSERT_TRUE(v);
  Arry local = RampImage(3, 3);
  v->UseLocalImage(local, false);
  v->List()->AppendEntry("/nowhere/a.png");
  v->List()->active = 1;

  // A data set without a two-dimensional field changes nothing.
  prompts.AnswerMessageBox(IDOK, kNotABitmap);
  EXPECT_FALSE(v->ShowDataSet(1, -1, -1));
  EXPECT_LT(v->DataSetNumber(), 0);
  EXPECT_TRUE(v->HasLocalImage());
  EXPECT_TRUE(v->List()->active);

  prompts.AnswerMessageBox(IDOK, "Achtung: Die Bilderliste wurde deaktiviert!");
  ASSERT_TRUE(v->ShowDataSet(0, -1, -1));
  EXPECT_EQ(prompts.Records().back().caption, "Bearbeitetes Bild lokal verwenden");
  EXPECT_FALSE(v->HasLocalImage());
  EXPECT_FALSE(v->List()->active);
  EXPECT_EQ(v->DataSetNumber(), 0);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 6u);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(ShowDataSetTest, DraggedDataSets) {
  SetWithField(2, RampImage(7, 4));
  SetWithField(4, RampImage(5, 5));
  BitmapView *v = OpenImage();
  ASSERT_TRUE(v);
  DragDropRecord record;
  auto drop = [&](WParam kind) {
    return v->SendMessage(kMsgDropTargetQuery, kind, reinterpret_cast<LParam>(&record));
  };
  EXPECT_EQ(drop(0), 1);
  EXPECT_EQ(drop(2), kDropRefused);
  EXPECT_EQ(drop(1), 1); // nothing dragged

  record.dragged.Add(2);
  record.keys = MK_CONTROL;
  prompts.AnswerMessageBox(IDOK, "Datensätze können nicht mit anderen Bildern verrechnet werden!");
  EXPECT_EQ(drop(1), kDropRefused);
  EXPECT_LT(v->DataSetNumber(), 0);

  record.keys = 0;
  record.dragged.Add(4);
  prompts.AnswerMessageBox(IDOK, "Nur der erste Datensatz wurde verwendet");
  EXPECT_EQ(drop(1), 1);
  EXPECT_EQ(v->DataSetNumber(), 2);
  ASSERT_NE(v->CurrentImage(), nullptr);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 7u);

  // With Shift the first data set becomes the dark master instead.
  BitmapView *w = OpenImage(RampImage(5, 5));
  record.dragged = IndexList();
  record.dragged.Add(4);
  record.keys = MK_SHIFT;
  EXPECT_EQ(w->SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record)), 1);
  EXPECT_TRUE(w->Master(MasterDark).HasImage());
  EXPECT_STREQ(w->Master(MasterDark).description.text, "Master-Dunkel aus Datensatz 5");
  EXPECT_LT(w->DataSetNumber(), 0);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

} // namespace
