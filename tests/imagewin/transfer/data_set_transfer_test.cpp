// Image windows and data sets: the image, the raw image and the masters into data sets, a data
// set's field as master, the gradation curve both ways, the shown data set and the chooser of
// image windows, each through the dialogs a user answers.

#include "app/client/target_dialog.h"
#include "image/calib/calib_master.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"
#include "imagewin/transfer/transfer_fixture.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/sel_dialogs.h"

#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace transfertest;
using imagewintest::Ramp;
using imagewintest::RampImage;

// Drives transfers between image windows and the client's data sets, then reads back the fields,
// axes, comments and curves they leave. A test prepares a window or a set, makes the call, and
// looks the result up by its index; where a dialog comes up, the call runs inside Answering with a
// script. The client holds the sets for the whole test, so one transfer can feed the next. PixelAt
// and ValueAt read one position as 16-bit colour or as double without checking the element type,
// and Packed gives the number expected in the double form.
dRGB16 PixelAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

// Copies the bytes out instead of casting the address, so the read does not depend on the
// pointer's type or alignment. The array must hold doubles.
double ValueAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  double v;
  std::memcpy(&v, it.Seek(x, y), sizeof v);
  return v;
}

// Keeps the high byte of each word, w[0] lowest: the words 0x12FF, 0x3400, 0x56AB give 18 + 256 x
// 52 + 65536 x 86 = 5649426.
double Packed(const dRGB16 &p) {
  return (p.w[0] >> 8) + 256.0 * (p.w[1] >> 8) + 65536.0 * (p.w[2] >> 8);
}

// Returns a copy in memory order, which stays valid when the array is replaced later. An empty
// array gives an empty vector.
std::vector<double> Values(const Arry &a) {
  const double *p = reinterpret_cast<const double *>(a.Data());
  return std::vector<double>(p, p + a.Count());
}

class DataSetTransferTest : public TransferTest {
protected:
  // "Datensatzauswahl" answered with the index, or cancelled for -1.
  static std::function<void(HDialog &, int)> Choose(int index) {
    // The index is captured by value because the script runs after Choose has returned.
    return [index](HDialog &d, int) {
      // The cast to a reference throws if another kind of dialog comes up, so a wrong dialog
      // cannot be answered by mistake.
      auto &target = dynamic_cast<TargetDialog &>(d);
      if (index < 0) {
        uitest::Click(d, IDCANCEL);
        return;
      }
      // The entry is found by its value, the data set index, not by its place in the list. A
      // failed ASSERT leaves only this lambda, before OK is clicked.
      ASSERT_GE(target.GetList()->SelectValue(index), 0) << index;
      uitest::Click(d, IDOK);
    };
  }
  // Puts the field into set number index and marks it as present. Callers that want a set without
  // a field pass an empty array and set noZ to 1 afterwards. EXPECT is used because ASSERT cannot
  // stand in a function that returns a value.
  BrelixData *SetWithField(int index, Arry field) {
    EXPECT_TRUE(Client()->EnsureDataSets(index));
    BrelixData *set = Client()->DataSet(index);
    set->Z = std::move(field);
    set->noZ = 0;
    return set;
  }
};

TEST_F(DataSetTransferTest, RawImageOfTheSubFieldGoesIntoANewDataSet) {
  BitmapView *v = OpenImage(RampImage(20, 12));
  ASSERT_TRUE(v);
  v->Description().Assign("M 42");
  SubField area;
  // Start, then count: columns 3 to 7 and, on the next axis, rows 2 to 5 counted from the bottom.
  area.axis[0] = {3, 5, 1};
  area.axis[1] = {2, 4, 1};
  v->DefineSubField(0, area, true);
  const int count = static_cast<int>(Client()->DataSetCount());
  for (const bool eight : {false, true}) {
    SCOPED_TRACE(eight);
    // Counted again in each pass: the index one past the last set asks for a new one, so the two
    // formats land in different sets.
    const int target = static_cast<int>(Client()->DataSetCount());
    bool done = false;
    Answering(
        Choose(target), [&] { done = v->ExportImageToDataSet(eight ? 1 : 0); }, 1);
    ASSERT_TRUE(done);
    const BrelixData *set = Client()->DataSet(target);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->Z.Rank(), 2);
    EXPECT_EQ(set->Z.DimSize(0), 5u);
    EXPECT_EQ(set->Z.DimSize(1), 4u);
    // The four corners of the 5 x 4 field; its corner 4,3 must hold image pixel 7,5.
    for (const auto &[x, y] : {std::pair{0, 0}, {4, 0}, {0, 3}, {4, 3}}) {
      const dRGB16 source = Ramp(3 + x, 2 + y);
      if (eight)
        EXPECT_EQ(ValueAt(set->Z, x, y), Packed(source)) << x << "," << y;
      else
        EXPECT_EQ(PixelAt(set->Z, x, y).w[1], source.w[1]) << x << "," << y;
    }
    // The axes count from 0, not from the sub-field's start in the image.
    EXPECT_EQ(Values(set->X), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values(set->Y), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(set->noZ, 0);
    // The sub-field text, a blank, the description.
    EXPECT_STREQ(set->comment, "Sub(3,6  5x4) M 42");
  }
  EXPECT_EQ(static_cast<int>(Client()->DataSetCount()), count + 2);
}

TEST_F(DataSetTransferTest, RawImageIntoTheShownDataSetWithoutSubFieldChangesNothing) {
  BrelixData *set = SetWithField(0, RampImage(6, 4));
  set->SetComment("eigener Kommentar");
  BitmapView *v = OpenImage();
  // The window now shows the very set that is chosen as target below, so source and target are the
  // same.
  ASSERT_TRUE(v->SelectShownDataSet(0));
  v->Refresh();
  uitest::Pump();
  // The address is kept, not the contents: an equal address afterwards shows that the field's
  // storage was not replaced.
  const char *before = set->Z.Data();
  bool done = false;
  Answering(
      Choose(0), [&] { done = v->ExportImageToDataSet(0); }, 1);
  // Having nothing to do still counts as success, and the chooser has been answered all the same.
  EXPECT_TRUE(done);
  EXPECT_EQ(set->Z.Data(), before);
  EXPECT_STREQ(set->comment, "eigener Kommentar");
  // The axes stay empty too, although an export into another set fills them.
  EXPECT_EQ(set->X.Count(), 0u);
}

TEST_F(DataSetTransferTest, RenderedImageKeepsItsRowsInPlace) {
  BitmapView *v = OpenImage(RampImage(16, 10));
  ASSERT_TRUE(v);
  v->UpdateDisplay(); // as the next paint would: the display bitmap exists
  ASSERT_NE(v->DisplayDib(), nullptr);
  // Taken once, before the loop: the first pass creates the set and the second overwrites it with
  // the other number format.
  const int target = static_cast<int>(Client()->DataSetCount());
  // Bit 2 asks for the rendered image, bit 1 for packed numbers instead of 48-bit pixels.
  for (const uint32_t flags : {2u, 3u}) {
    SCOPED_TRACE(flags);
    bool done = false;
    Answering(
        Choose(target), [&] { done = v->ExportImageToDataSet(flags); }, 1);
    ASSERT_TRUE(done);
    const Arry &z = Client()->DataSet(target)->Z;
    ASSERT_EQ(z.DimSize(0), 16u);
    ASSERT_EQ(z.DimSize(1), 10u);
    // Plain settings show the pixels as they are: the top right corner stays there.
    const dRGB16 corner = Ramp(15, 9);
    // Position 15,9 is the last column and the last row of 16 x 10. If the rows were turned over,
    // it would hold the pixel of row 0.
    if (flags & 1)
      EXPECT_EQ(ValueAt(z, 15, 9), Packed(corner));
    else
      EXPECT_EQ(PixelAt(z, 15, 9).w[1] >> 8, corner.w[1] >> 8);
  }
}

TEST_F(DataSetTransferTest, MastersGoOutWithTheirDescriptionAndComeBackNamedByTheirDataSet) {
  BitmapView *v = OpenImage(RampImage(8, 6));
  ASSERT_TRUE(v);
  CalibMaster &dark = v->Master(MasterDark);
  dark.image = RampImage(8, 6);
  dark.description.Assign("Dark 30 s");
  // The master out as 8-bit packed numbers.
  const int target = static_cast<int>(Client()->DataSetCount());
  bool done = false;
  // 4 stands for the dark master, 8 for the flat master; bit 1 again asks for packed numbers.
  Answering(
      Choose(target), [&] { done = v->ExportImageToDataSet(4 | 1); }, 1);
  ASSERT_TRUE(done);
  const BrelixData *set = Client()->DataSet(target);
  EXPECT_STREQ(set->comment, "Dark 30 s");
  EXPECT_EQ(ValueAt(set->Z, 7, 5), Packed(Ramp(7, 5)));

  // An empty flat master gives nothing, after the question.
  Answering(
      Choose(target), [&] { done = v->ExportImageToDataSet(8); }, 1);
  // The variable was true from the export before, so false can only come from this call.
  EXPECT_FALSE(done);

  // The first data set back as dark master: packed numbers become 16-bit pixels.
  SetWithField(0, Arry());
  Client()->DataSet(0)->Z.Assign(set->Z, 0);
  // The image and the option bit are cleared first; otherwise the checks below would pass without
  // any import.
  dark.ClearImage();
  v->OwnSettings().options &= ~DsOptApplyDark;
  EXPECT_TRUE(v->ImportMasterFromDataSet(4, 0));
  // The name counts data sets from 1, so index 0 reads "Datensatz 1".
  EXPECT_STREQ(dark.description.text, "Master-Dunkel aus Datensatz 1");
  EXPECT_TRUE(v->OwnSettings().options & DsOptApplyDark);
  ASSERT_TRUE(dark.HasImage());
  // Packing kept only the high bytes, so the low byte comes back as 0 and the expected word is
  // masked with 0xFF00.
  EXPECT_EQ(PixelAt(dark.image, 7, 5).w[0], Ramp(7, 5).w[0] & 0xFF00);

  // Through the menu: the flat from the chosen set.
  Answering(
      Choose(target), [&] { v->RunCommand(18413); }, 1);
  EXPECT_STREQ(v->Master(MasterFlat).description.text,
               ("Master-Hell aus Datensatz " + std::to_string(target + 1)).c_str());
}

TEST_F(DataSetTransferTest, UnusableOrCancelledDataSetsLeaveTheMasterAlone) {
  BitmapView *v = OpenImage(RampImage(8, 6));
  ASSERT_TRUE(v);
  BrelixData *curve = SetWithField(0, Arry());
  // X values alone with noZ set make this set a curve, which has nothing to offer as an image.
  curve->X = Arry(ArrDouble, 4u);
  curve->noZ = 1;
  SetWithField(1, RampImage(8, 6));
  v->Master(MasterFlat).description.Assign("alt");

  // A set without a field, and one that does not exist (a stale index of a drop).
  for (const int index : {0, 1 << 30}) {
    prompts.AnswerMessageBox(
        IDOK, "Der ausgewählte Datensatz kann nicht als Master-Hell verwendet werden!");
    EXPECT_FALSE(v->ImportMasterFromDataSet(8, index));
  }
  // Starts as true so that the false below proves the call has run and reported the cancel.
  bool done = true;
  // Index -1 makes the import ask for the set itself.
  Answering(
      Choose(-1), [&] { done = v->ImportMasterFromDataSet(8, -1); }, 1);
  EXPECT_FALSE(done);
  EXPECT_STREQ(v->Master(MasterFlat).description.text, "alt");
  EXPECT_FALSE(v->Master(MasterFlat).HasImage());
}

// Exports a curve, then brings it back from the same set with changed Y values. The cases build on
// each other: the first is taken, and the later ones must leave its curve standing.
TEST_F(DataSetTransferTest, GradationCurveRoundTripAndRefusals) {
  BitmapView *v = OpenImage(RampImage(8, 6));
  ASSERT_TRUE(v);
  Arry x(ArrDouble, 3u), y(ArrDouble, 3u);
  const double xs[] = {0, 0.5, 1}, ys[] = {0, 0.7, 1};
  std::memcpy(x.Data(), xs, sizeof xs);
  std::memcpy(y.Data(), ys, sizeof ys);
  // Null means the curve was accepted.
  ASSERT_EQ(v->OwnSettings().SetCurve(x, y, true), nullptr);

  const int target = static_cast<int>(Client()->DataSetCount());
  bool done = false;
  Answering(
      Choose(target), [&] { done = v->ExportGradation(); }, 1);
  ASSERT_TRUE(done);
  BrelixData *set = Client()->DataSet(target);
  EXPECT_EQ(Values(set->Y), (std::vector<double>{0, 0.7, 1}));
  // A curve has no field, so the export marks the set accordingly.
  EXPECT_EQ(set->noZ, 1);
  EXPECT_EQ(std::string(set->comment), "Gradation - " + v->Frame()->GetCaption());

  struct Case {
    const char *what;
    std::vector<double> y;
    // Decides both expectations: with a text a message box is prepared and the import must fail,
    // without one it must succeed.
    const char *refusal; // null: taken
  };
  const Case cases[] = {
      {"taken", {0, 0.2, 1}, nullptr},
      {"outside 0..1",
       {0, 1.5, 1},
       "Die Daten enthalten Werte außerhalb des für Gradationskurven zulässigen Bereichs (0...1)!"},
      {"no curve", {0, 1}, "Die Daten haben keine geeignete Form für eine Gradationskurve"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Arry ny(ArrDouble, static_cast<uint32_t>(c.y.size()));
    std::memcpy(ny.Data(), c.y.data(), c.y.size() * sizeof(double));
    // Only Y is replaced; X keeps the three points of the export, so the two values of the last
    // case do not match it.
    set->Y = std::move(ny);
    if (c.refusal)
      prompts.AnswerMessageBox(IDOK, c.refusal);
    Answering(
        Choose(target), [&] { done = v->ImportGradation(); }, 1);
    EXPECT_EQ(done, c.refusal == nullptr);
    // The first case puts 0.2 in place of 0.7, and 1.5 must not get in afterwards. This check
    // therefore needs the accepted case to run first.
    EXPECT_EQ(Values(v->OwnSettings().curve.Y)[1], 0.2); // a refusal keeps the curve
  }
  EXPECT_EQ(v->OwnSettings().gradationType, GradFreeSpline);
}

TEST_F(DataSetTransferTest, ShownDataSetIsChosenOnlyWithAField) {
  BitmapView *v = OpenImage();
  ASSERT_TRUE(v);
  BrelixData *curve = SetWithField(0, Arry());
  curve->X = Arry(ArrDouble, 4u);
  curve->noZ = 1;
  BrelixData *picture = SetWithField(1, RampImage(6, 4));
  picture->SetFileName("/daten/nacht/m42.fits");

  prompts.AnswerMessageBox(IDOK,
                           "Der ausgewählte Datensatz kann nicht als Bitmap angezeigt werden!");
  EXPECT_FALSE(v->SelectShownDataSet(0));
  // A refused choice leaves neither a shown set nor a name.
  EXPECT_EQ(v->ShownDataSet(), nullptr);
  EXPECT_EQ(v->ShownDataSetName(), nullptr);

  bool done = false;
  Answering(
      Choose(1), [&] { done = v->SelectShownDataSet(-1); }, 1);
  ASSERT_TRUE(done);
  EXPECT_EQ(v->ShownDataSet(), picture);
  EXPECT_STREQ(v->ShownDataSetName(), "m42.fits"); // no name: the file's name part
  // The comment goes before the file name and is picked up without choosing the set again.
  picture->SetComment("Orion");
  EXPECT_STREQ(v->ShownDataSetName(), "Orion");
  EXPECT_EQ(v->RawFlags(), 0u);
}

TEST_F(DataSetTransferTest, PackedFieldBecomesABitmapWithItsRowsInPlace) {
  Arry field(ArrDouble, 2, std::array<uint32_t, 2>{3, 2}.data());
  double *v = reinterpret_cast<double *>(field.Data());
  // Red is 0x10 x i, green stays 0x20 and blue is 0x30 + i, so every element differs and a
  // mixed-up order shows.
  for (int i = 0; i < 6; ++i)
    v[i] = 0x10 * i + 256.0 * 0x20 + 65536.0 * (0x30 + i);
  v[5] = -7; // no colour: black
  SetWithField(0, std::move(field));
  std::unique_ptr<::Dib> dib = Client()->DataSetToDib(0);
  ASSERT_TRUE(dib);
  ASSERT_EQ(dib->width, 3);
  ASSERT_EQ(dib->height, 2);
  // Columns lie whole in memory: x 1, y 1 is element 1 x 2 + 1.
  const uint8_t *p = dib->Row(1) + 3 * 1;
  // Element 3 has red 0x10 x 3 = 0x30 and blue 0x33. The bitmap stores three bytes a pixel, blue
  // first.
  EXPECT_EQ(p[2], 0x30); // red
  EXPECT_EQ(p[1], 0x20);
  EXPECT_EQ(p[0], 0x33); // blue
  // Element 5, the negative one, lies at x 2, y 1; its red byte must be 0.
  EXPECT_EQ(dib->Row(1)[3 * 2 + 2], 0);
  SetWithField(1, Arry());
  EXPECT_EQ(Client()->DataSetToDib(1), nullptr);
}

TEST_F(DataSetTransferTest, ImageWindowChooserRefusesThisWindowAndAsksAgain) {
  BitmapView *a = OpenImage(RampImage(8, 6));
  BitmapView *b = OpenImage(RampImage(8, 6));
  ASSERT_TRUE(a && b);
  Client()->OpenCommandWindow(false, nullptr); // a window of another kind, not offered
  uitest::Pump();
  const int32_t idA = a->Frame()->GetWindowId(), idB = b->Frame()->GetWindowId();
  std::vector<std::vector<int>> offered;
  std::vector<int> preselected;
  std::string caption;
  // Notes what the dialog offers before touching it, then picks window a in the first round and b
  // in the second.
  auto script = [&](HDialog &d, int n) {
    auto &chooser = dynamic_cast<ChildSelDialog &>(d);
    IdxListBox &list = *chooser.GetList();
    std::vector<int> values;
    for (int i = 0; i < list.GetCount(); ++i)
      values.push_back(list.ValueAt(i));
    offered.push_back(values);
    // Must be read before SelectValue below changes the selection.
    preselected.push_back(list.GetValue());
    caption = d.GetCaption();
    list.SelectValue(n == 0 ? idA : idB);
    uitest::Click(d, IDOK);
  };
  prompts.AnswerMessageBox(IDOK, "Dieses Bildfenster kann nicht gewählt werden!");
  BitmapView *chosen = nullptr;
  // False forbids the asking window itself, hence two rounds: the refused choice and the second
  // one.
  Answering(
      script, [&] { chosen = a->ChooseImageWindow("Mittelwertbild wählen", false); }, 2);
  EXPECT_EQ(chosen, b);
  ASSERT_EQ(offered.size(), 2u);
  // Image windows only (the start-up may have opened an empty one).
  EXPECT_THAT(offered[0], testing::IsSupersetOf({idA, idB}));
  EXPECT_THAT(offered[0], testing::Each(testing::AllOf(testing::Ge(20302), testing::Le(25301))));
  // The asking window is preselected even though it may not be chosen here.
  EXPECT_EQ(preselected[0], idA);
  EXPECT_EQ(caption, "Mittelwertbild wählen");
  EXPECT_EQ(prompts.Records().back().caption, "Achtung:");

  // Allowed: this window itself; cancelled: none.
  Answering([&](HDialog &d, int) { uitest::Click(d, IDOK); },
            [&] { chosen = a->ChooseImageWindow("Bild wählen", true); }, 1);
  EXPECT_EQ(chosen, a);
  // The variable still holds a from the call before, so null is the cancelled chooser's own
  // answer.
  Answering([&](HDialog &d, int) { uitest::Click(d, IDCANCEL); },
            [&] { chosen = a->ChooseImageWindow("Bild wählen", true); }, 1);
  EXPECT_EQ(chosen, nullptr);
}

} // namespace
