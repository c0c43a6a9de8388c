// The image window's calibrated images: the Debayer commands with their questions, the result
// image, the reduction to the sub-field and the Debayer popups' captions.

#include "image/calibrated/calibrated_image.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/command_enabler.h"
#include "ui/dialog/res/input_resources.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace imagewintest;

// These tests drive the image window's Debayer, result image and sub-field commands as a user
// would: a message carries the command, prepared answers serve its dialogs and message boxes, and
// the window's image, settings and history are then compared. Pixels come from small generators,
// while the settings say separately whether an image counts as a mosaic and with which pattern
// code. Answers must be registered before the command is sent, because the message is handled
// before the call returns. Expected pixels are worked out by hand from the photosite values.
void Command(BitmapView &v, int id) { v.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0); }

// Asks the window for a command's state. The pointer to the local object is valid only because
// SendMessage returns after the handler has run, so text and enabled state are complete when the
// object is copied out.
CommandEnabler Enabler(BitmapView &v, int id) {
  CommandEnabler e(id);
  v.SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&e));
  return e;
}

// A 16-bit mosaic, each photosite's value in word 0 (the other words left 0).
Arry MosaicImage(int w, int h, uint16_t (*value)(int, int)) {
  // Decoding fills the words left 0 here, which is how the tests tell an untouched mosaic from a
  // decoded image.
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      dRGB16::Make(value(x, y), 0, 0).Store(it.Seek(x, y));
  return a;
}

dRGB16 PixelAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

// Marks the image as a mosaic without touching its pixels. The mask removes the old pattern code
// in bits 5 and 6 together with the low mode bits; bit 3 and the bits from 7 up survive. Code 2,
// for example, sets 0x11 | 0x40 = 0x51. The code must be 0 to 3, or it spills into bit 7 and
// above.
void MakeMosaic(BitmapView &v, int code) {
  DecodeSettings &s = v.OwnSettings();
  s.decodeMode = static_cast<uint16_t>((s.decodeMode & ~0x77) | 0x11 | (code << 5));
}

constexpr int kRGGB = 2;

// Red 1000 + x, greens 2000 + y, blue 3000 on an RGGB mosaic.
uint16_t Sites(int x, int y) {
  // Colour 0 is red, 1 is green and the rest blue. Red depends on x alone and green on y alone, so
  // a result taken from the wrong column or row gives a different number: (2,2) holds 1002, (3,2)
  // holds 2002.
  const int c = BayerSiteColour(kRGGB, x, y);
  return static_cast<uint16_t>(c == 0 ? 1000 + x : c == 1 ? 2000 + y : 3000);
}

// On an even area every interpolation between neighbours gives 30000 again, so the tests need no
// kernel weights.
uint16_t Uniform(int, int) { return 30000; }

class CalibratedViewTest : public ImageWindowTest {
protected:
  // The image windows of the client other than the given ones.
  std::vector<BitmapView *> OtherViews(std::initializer_list<BitmapView *> known) {
    // A command does not hand back the window it opens, so new windows are found by excluding the
    // known ones. Frames without a view are left out.
    std::vector<BitmapView *> found;
    for (Window *child : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(child))
        if (BitmapView *view = f->View();
            view && std::find(known.begin(), known.end(), view) == known.end())
          found.push_back(view);
    return found;
  }
};

TEST_F(CalibratedViewTest, ReducedDebayerAsksFactorAndHotPixelsAndShowsTheResult) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(MosaicImage(8, 6, Sites));
  ASSERT_TRUE(v);
  MakeMosaic(*v, kRGGB);
  std::vector<std::string> captions;
  {
    // The command asks twice: run 0 gets the reduction factor 2, run 1 gets 0 for the hot pixels.
    // The block ends this object's life before the cancelling one further down is set up.
    DialogAnswer answer([&](HDialog &d, int run) {
      captions.push_back(d.GetCaption());
      uitest::Type(d, kInputEditId, run == 0 ? "2" : "0");
      uitest::Click(d, IDOK);
    });
    Command(*v, 18440);
    // Stops the test unless both dialogs came, so captions[0] below exists.
    ASSERT_EQ(answer.answered, 2);
  }
  EXPECT_EQ(captions[0], "Bayer-Bild dekodieren");
  const Arry *image = v->CurrentImage();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->DimSize(0), 4u);
  ASSERT_EQ(image->DimSize(1), 3u);
  // The cell at x 2..3, y 2..3: red (2,2), greens (3,2) and (2,3), blue (3,3).
  const dRGB16 p = PixelAt(*image, 1, 1);
  EXPECT_EQ(p.w[0], 1002);
  // The two greens of a cell are averaged in whole numbers: 4005 / 2 = 2002.
  EXPECT_EQ(p.w[1], (2002 + 2003) / 2);
  EXPECT_EQ(p.w[2], 3000);
  // The mosaic flag 0x10 must be gone after decoding while the low mode bit stays, or the result
  // would be treated as a mosaic again.
  EXPECT_EQ(v->OwnSettings().decodeMode & 0x17, 1);
  EXPECT_NE(std::string(v->History().text).find("[2x2]-Debayer, Matrix GB/RG"), std::string::npos)
      << v->History().text;
  // The factor is asked of the class, not of this window, so it is remembered beyond the one
  // command.
  EXPECT_EQ(BitmapView::ReductionFactor(), 2);

  // Cancel in the first dialog ends the command.
  DialogAnswer cancel([&](HDialog &d, int) { uitest::Click(d, IDCANCEL); });
  // The first run cleared the mosaic flag, so the image is marked again. A second reduction by 2
  // would leave 2 columns; 4 shows that nothing was done.
  MakeMosaic(*v, kRGGB);
  Command(*v, 18440);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 4u);
}

TEST_F(CalibratedViewTest, KernelDebayerAsksForANewWindowAndRemovesTheAppliedDark) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(MosaicImage(20, 16, Uniform));
  ASSERT_TRUE(v);
  MakeMosaic(*v, kRGGB);
  prompts.AnswerMessageBox(IDCANCEL, "Dekodiertes Bild in einem neuen Fenster anzeigen?");
  Command(*v, 18444);
  EXPECT_EQ(PixelAt(*v->CurrentImage(), 3, 3).w[1], 0); // unchanged mosaic

  CalibMaster &dark = v->Master(MasterDark);
  CreateRGB16Image(dark.image, 20, 16);
  Arr2DIter it;
  it.Init(&dark.image);
  // The body runs before the first Next, so the first pixel is filled too.
  do
    dRGB16::Grey(1000).Store(it.address);
  while (it.Next());
  v->OwnSettings().options |= DsOptApplyDark;
  prompts.AnswerMessageBox(IDNO, "Dekodiertes Bild in einem neuen Fenster anzeigen?");
  Command(*v, 18444);
  const Arry *image = v->CurrentImage();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->DimSize(0), 20u);
  const dRGB16 p = PixelAt(*image, 10, 7);
  // 30000 less the dark's 1000, in all three colours.
  EXPECT_EQ(p.w[0], 29000);
  EXPECT_EQ(p.w[1], 29000);
  EXPECT_EQ(p.w[2], 29000);
  // The dark is now contained in the pixels. Master and option both have to go, or the same dark
  // would be taken off a second time.
  EXPECT_FALSE(v->Master(MasterDark).HasImage());
  EXPECT_FALSE(v->OwnSettings().options & DsOptApplyDark);
  EXPECT_NE(std::string(v->History().text).find("AHD-Debayer, Matrix GB/RG"), std::string::npos);
}

TEST_F(CalibratedViewTest, NewWindowsTakeResultsWithTheirAreasRebased) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(MosaicImage(24, 20, Uniform));
  ASSERT_TRUE(v);
  MakeMosaic(*v, kRGGB);
  SubField area;
  // Start 5 and length 12 in x, start 2 and length 10 in y: the new window gets 12 x 10 pixels.
  area.axis[0] = {5, 12, 1};
  area.axis[1] = {2, 10, 1};
  v->DefineSubField(0, area, true);
  SubField other;
  other.axis[0] = {6, 3, 1};
  other.axis[1] = {5, 3, 1};
  v->DefineSubField(1, other, false);
  prompts.AnswerMessageBox(IDYES, "Dekodiertes Bild in einem neuen Fenster anzeigen?");
  Command(*v, 18443);
  // Lets waiting messages run before the client's children are searched.
  uitest::Pump();
  const std::vector<BitmapView *> made = OtherViews({v});
  ASSERT_EQ(made.size(), 1u);
  BitmapView *w = made[0];
  const Arry *image = w->CurrentImage();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->DimSize(0), 12u);
  ASSERT_EQ(image->DimSize(1), 10u);
  EXPECT_EQ(PixelAt(*image, 6, 4).w[2], 30000);
  EXPECT_FALSE(w->OwnSettings().decodeMode & 0x10);
  // Areas are counted from the cut's origin: 6 - 5 = 1 in x and 5 - 2 = 3 in y.
  EXPECT_EQ(w->GetSubField(1)->axis[0].start, 1);
  EXPECT_EQ(w->GetSubField(1)->axis[1].start, 3);
  EXPECT_EQ(PixelAt(*v->CurrentImage(), 6, 4).w[2], 0); // this window keeps its mosaic

  // The result image of a mosaic the preview shows undecoded stays a mosaic; its first
  // photosite follows the sub-field's odd column.
  ASSERT_FALSE(v->OwnSettings().options & DsOptModeFlag20);
  prompts.AnswerMessageBox(IDYES, "Ergebnis in einem neuen Fenster anzeigen?");
  Command(*v, 18446);
  uitest::Pump();
  const std::vector<BitmapView *> result = OtherViews({v, w});
  ASSERT_EQ(result.size(), 1u);
  const uint16_t mode = result[0]->OwnSettings().decodeMode;
  EXPECT_TRUE(mode & 0x10);
  // Column 5 is odd and row 2 even, so only the column swap counts and code 2 becomes 3.
  EXPECT_EQ((mode >> 5) & 3, 3);
  EXPECT_EQ(result[0]->CurrentImage()->DimSize(0), 12u);
}

TEST_F(CalibratedViewTest, UnsuitableImagesAreRefused) {
  uitest::Prompts prompts;
  // A single column cannot hold a 2 x 2 cell. Here the refusal comes at once, without the question
  // about a new window.
  BitmapView *v = OpenWith(MosaicImage(1, 12, Uniform));
  ASSERT_TRUE(v);
  prompts.AnswerMessageBox(IDOK, "Die Bilddaten sind nicht für eine Dekodierung geeignet!");
  Command(*v, 18442);
  // No answer left over proves that the box really appeared.
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  // AHD needs ten rows and columns: the question comes, then the refusal.
  BitmapView *w = OpenWith(MosaicImage(12, 8, Uniform));
  ASSERT_TRUE(w);
  MakeMosaic(*w, kRGGB);
  prompts.AnswerMessageBox(IDNO, "Dekodiertes Bild in einem neuen Fenster anzeigen?")
      .AnswerMessageBox(IDOK, "Die Bilddaten sind nicht für eine Dekodierung geeignet!");
  Command(*w, 18444);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(w->CurrentImage()->DimSize(1), 8u);
}

TEST_F(CalibratedViewTest, ReduceToSubFieldCutsImageAndShiftsThePattern) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(40, 30));
  ASSERT_TRUE(v);
  MakeMosaic(*v, 0);
  // Without sub-field 0 there is nothing to reduce to, so the command is off.
  EXPECT_FALSE(Enabler(*v, 18448).IsEnabled());
  SubField area;
  area.axis[0] = {5, 10, 1};
  area.axis[1] = {3, 8, 1};
  v->DefineSubField(0, area, true);
  SubField other;
  other.axis[0] = {7, 4, 1};
  other.axis[1] = {6, 2, 1};
  v->DefineSubField(1, other, false);
  ASSERT_TRUE(Enabler(*v, 18448).IsEnabled());
  Command(*v, 18448);
  const Arry *image = v->CurrentImage();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->DimSize(0), 10u);
  ASSERT_EQ(image->DimSize(1), 8u);
  // The new origin is the old pixel (5,3).
  EXPECT_EQ(PixelAt(*image, 0, 0).w[0], Ramp(5, 3).w[0]);
  EXPECT_EQ(PixelAt(*image, 0, 0).w[1], Ramp(5, 3).w[1]);
  // The area used for the cut now is the whole image and is dropped, which also turns the command
  // off again below.
  EXPECT_FALSE(v->IsSubFieldDefined(0));
  // The other areas moved with the cut, once.
  EXPECT_EQ(v->GetSubField(1)->axis[0].start, 2);
  EXPECT_EQ(v->GetSubField(1)->axis[1].start, 3);
  // An odd origin on both axes turns code 0 into code 3.
  EXPECT_EQ((v->OwnSettings().decodeMode >> 5) & 3, 3);
  EXPECT_TRUE(v->OwnSettings().decodeMode & 0x10);
  EXPECT_FALSE(Enabler(*v, 18448).IsEnabled());
}

TEST_F(CalibratedViewTest, ResultImageReplacesTheImageOrIsCancelled) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(12, 9));
  ASSERT_TRUE(v);
  prompts.AnswerMessageBox(IDCANCEL, "Ergebnis in einem neuen Fenster anzeigen?");
  Command(*v, 18446);
  // Cancel must leave the window without an image of its own; the answer No then puts the result
  // into this same window.
  EXPECT_FALSE(v->HasLocalImage());
  prompts.AnswerMessageBox(IDNO, "Ergebnis in einem neuen Fenster anzeigen?");
  Command(*v, 18446);
  ASSERT_TRUE(v->HasLocalImage());
  EXPECT_EQ(prompts.Records().back().caption, "Bild nach den aktuellen Einstellungen berechnen:");
  const Arry *image = v->CurrentImage();
  ASSERT_EQ(image->DimSize(0), 12u);
  // With the settings as opened the calculation returns the source pixels unchanged.
  EXPECT_EQ(PixelAt(*image, 7, 4).w[0], Ramp(7, 4).w[0]);
  EXPECT_EQ(PixelAt(*image, 7, 4).w[1], Ramp(7, 4).w[1]);
  EXPECT_TRUE(v->OwnSettings().options & 0x2000);
}

TEST_F(CalibratedViewTest, DebayerPopupsNameThePairOfRowsAtTheTop) {
  BitmapView *v = OpenWith(MosaicImage(12, 31, Uniform));
  ASSERT_TRUE(v);
  MakeMosaic(*v, 0);
  // The caption reads from the top row down, while rows count from the bottom. With 31 rows the
  // top one is row 30, which is even; with the 30 rows of the dark below it is row 29, which is
  // odd, so the same code 0 is named the other way round.
  EXPECT_EQ(Enabler(*v, 18439).GetText().value_or(""), "(&De)bayer [GB/RG]");
  EXPECT_TRUE(Enabler(*v, 18439).IsEnabled());
  EXPECT_FALSE(Enabler(*v, 18309).IsEnabled());
  // The dark's command depends on the dark having an image, and its caption follows the dark's own
  // height, not that of the window's image.
  CreateRGB16Image(v->Master(MasterDark).image, 12, 30);
  const CommandEnabler dark = Enabler(*v, 18309);
  EXPECT_TRUE(dark.IsEnabled());
  EXPECT_EQ(dark.GetText().value_or(""), "Deb&ayer [RG/GB]");
}

} // namespace
