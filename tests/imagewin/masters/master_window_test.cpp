// The image window's masters: fitting them to the shown image, taking values as pixels, files
// ("auslagern" with the weight in the name, reloading, the pending bias), the clipboard, the
// crop dialogs with their Bayer bookkeeping, and the menu commands' enabling.
// The picture checks of the two crop dialogs write ORV_CROP_DIALOG_PNG and
// ORV_CROP_CHANGE_PNG (defaults crop_dialog.png, crop_change_dialog.png): run with
// --gtest_also_run_disabled_tests under xvfb-run.

#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "image/calib/bad_pixel_list.h"
#include "image/decode/load_context.h"
#include "image/files/image_save.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/command_enabler.h"
#include "stack/calib/corr_iter_prepare.h"
#include "ui/dialog/res/auto_resources.h"
#include "ui/dialog/res/input_resources.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace imagewintest;

Arry Uniform(int w, int h, uint16_t r, uint16_t g, uint16_t b) {
  return UniformImage(w, h, r, g, b);
}

// Loads the value at once, so the returned pixel is a snapshot that later writes to the array do
// not touch. Row 0 is the bottom row of the picture; in a 4-row image the top left pixel is (0,
// 3).
dRGB16 Pixel(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

// A description or file name that was never set has a null text, from which no std::string may be
// built; it reads as "" here.
std::string Text(const NewStr &s) { return s.text ? s.text : ""; }

// Asks the window for a command's state through a message. SendMessage returns only after the
// handler has run, so a pointer to the local enabler is enough, and the caller gets a filled-in
// copy.
CommandEnabler Enabler(BitmapView &v, int id) {
  CommandEnabler e(id);
  v.SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&e));
  return e;
}

// Splits the path at its last slash, the way a file dialog reports a choice:
// "/tmp/x/dark_S20.fits" gives the folder "/tmp/x" and the single name "dark_S20.fits". Callers
// pass a full path.
FileDialogResult Chosen(const std::string &path, int filter = 1) {
  FileDialogResult r;
  const size_t slash = path.rfind('/');
  r.folder = path.substr(0, slash);
  r.names = {path.substr(slash + 1)};
  r.filterIndex = filter;
  return r;
}

// mkdtemp replaces the X's in place, which is why the template sits in a writable string. A test's
// Scratch is destroyed when the test body ends, which is before TearDown, so the folder is already
// gone while the windows are being cleared away.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_masters_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

// The window's margins as if its image had been read from a file with that crop.
void ReadWithCrop(BitmapView &v, int w, int h, CropRecord crop) {
  // No file is read: the iterator only carries numbers into NoteLoadedFrame. w and h are the size
  // before cropping, so 80 x 60 with margins of 20, 20, 15 and 15 belongs to a shown image of 40 x
  // 30.
  ImageFileIter it(nullptr, nullptr);
  it.width = w;
  it.height = h;
  it.cropLeft = crop.left;
  it.cropRight = crop.right;
  it.cropTop = crop.top;
  it.cropBottom = crop.bottom;
  v.NoteLoadedFrame(it);
}

// Keeps a list of the windows made through Open so that TearDown can clear their state. The list
// holds plain pointers that TearDown follows, so a test must not destroy such a window itself.
class MasterWindowTest : public ImageWindowTest {
protected:
  void TearDown() override {
    // This has to come before the base class's TearDown, while the windows are still there to be
    // told that they hold no changes.
    for (BitmapView *v : opened)
      if (v->Frame())
        v->Frame()->StateQuery(0); // nothing to save
    ImageWindowTest::TearDown();
  }
  // A failed open is handed back as null but not listed, so the loop in TearDown needs no null
  // check for the window; the test itself must assert on the result.
  BitmapView *Open(Arry image) {
    BitmapView *v = OpenWith(std::move(image));
    if (v)
      opened.push_back(v);
    return v;
  }
  std::vector<BitmapView *> opened;
};

TEST_F(MasterWindowTest, FlatOfAnotherSizeIsScaledAndItsOverhangCut) {
  // 2000 x 1500 for 3000 x 2000 at a tenth: s = 1.5, 300 x 225 cut by 12 rows at the bottom.
  BitmapView *v = Open(Uniform(300, 200, 1000, 1000, 1000));
  ASSERT_NE(v, nullptr);
  CalibMaster &flat = v->Master(MasterFlat);
  Arry source = Uniform(200, 150, 30000, 30000, 30000);
  Arr2DIter it;
  it.Init(&source);
  // Green rises by 100 per row, so a green value tells which source row a pixel came from: 800
  // means row 8. Red stays at 30000 to show that scaling leaves an even area unchanged.
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 150; ++y)
      dRGB16::Make(30000, static_cast<uint16_t>(100 * y), 30000).Store(it.Seek(x, y));
  ASSERT_TRUE(v->AssignMaster(MasterFlat, source, 0, 1));
  flat.description.Assign("flat.fits");
  uitest::Prompts prompts;
  // Answers are queued in the order in which the boxes are expected, and before the call, because
  // FitMasterToImage does not return until they are answered.
  prompts.AnswerMessageBox(IDYES, "Soll seine Größe angepasst (skaliert) werden?");
  prompts.AnswerMessageBox(IDOK, "Das Seitenverhältnis wurde durch Abschneiden");
  // The return value tells the outcomes apart: -1 here, where the master was changed to fit, and 1
  // in the next test, where it was switched off instead.
  EXPECT_EQ(v->FitMasterToImage(MasterFlat), -1);
  ASSERT_EQ(prompts.Records().size(), 2u);
  EXPECT_EQ(prompts.Records()[0].caption, "Fehler mit dem Master-Flat");
  EXPECT_EQ(prompts.Records()[1].caption, "Skalierunng des Master-Flats");
  EXPECT_EQ(flat.image.DimSize(0), 300u);
  EXPECT_EQ(flat.image.DimSize(1), 200u);
  // Row 0 is scaled row 12, which the working image samples about the centres, at row
  // (12 - 225 / 2) / 1.5 + 150 / 2 = 8 of the flat.
  EXPECT_NEAR(Pixel(flat.image, 150, 0).w[1], 800, 2);
  EXPECT_EQ(Pixel(flat.image, 150, 100).w[0], 30000);
  EXPECT_EQ(Text(flat.description), "Scl 1.5, Y-Sub, flat.fits");
}

TEST_F(MasterWindowTest, MasterNoLargerThanTheMarginsIsSwitchedOffNotScaled) {
  BitmapView *v = Open(Uniform(40, 30, 1000, 1000, 1000));
  ASSERT_NE(v, nullptr);
  // The margins add up to 40 columns and 30 rows. The 30 x 20 flat assigned below exceeds neither
  // sum, so nothing would be left of it after cropping.
  ReadWithCrop(*v, 80, 60, {20, 20, 15, 15});
  ASSERT_TRUE(v->AssignMaster(MasterFlat, Uniform(30, 20, 30000, 30000, 30000), 0, 1));
  ASSERT_TRUE(v->EnableMaster(MasterFlat, 1));
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDYES, "Soll es abgeschaltet werden?");
  EXPECT_EQ(v->FitMasterToImage(MasterFlat), 1);
  EXPECT_FALSE(v->OwnSettings().options & DsOptApplyFlat);
  // The flat keeps its own 30 columns: switching it off clears the option bit and leaves the
  // pixels alone.
  EXPECT_EQ(v->Master(MasterFlat).image.DimSize(0), 30u);
}

TEST_F(MasterWindowTest, BayerFlatOneRowTallerIsCutAtTheTop) {
  BitmapView *v = Open(Uniform(40, 30, 1000, 1000, 1000));
  ASSERT_NE(v, nullptr);
  v->OwnSettings().decodeMode = 0x11;
  ASSERT_TRUE(v->AssignMaster(MasterFlat, Uniform(40, 31, 30000, 30000, 30000), 0, 1));
  uitest::Prompts prompts; // no question
  EXPECT_EQ(v->FitMasterToImage(MasterFlat), -1);
  const CalibMaster &flat = v->Master(MasterFlat);
  // One row goes, 31 - 30 = 1. The description counts it in the third number, which is the top
  // margin, in the same order as a CropRecord: left, right, top, bottom.
  EXPECT_EQ(flat.image.DimSize(1), 30u);
  EXPECT_EQ(flat.image.Dim(1).start, 0u); // rows count from the bottom: the top row went
  EXPECT_NE(Text(flat.description).find(", Crop(0, 0, 1, 0)"), std::string::npos);
}

TEST_F(MasterWindowTest, TakenValuesBecomePixels) {
  BitmapView *v = Open(Uniform(4, 2, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  // Grey values are multiplied by 256: 200 becomes 51200 and 255 becomes 65280. A packed colour
  // has red in its lowest byte, so 0x030201 gives 0x0100, 0x0200, 0x0300. 1e9 is above the largest
  // packed colour and is clipped to white; cutting off its upper bits would give unequal channels
  // instead.
  struct Case {
    double value;
    uint16_t r, g, b;
  } cases[] = {{200, 51200, 51200, 51200},
               {255, 65280, 65280, 65280},
               {0x030201 + 0.0, 0x0100, 0x0200, 0x0300},
               {1e9, 0xFF00, 0xFF00, 0xFF00}};
  for (const Case &c : cases) {
    // The array is 2 x 1 although the window shows 4 x 2. AssignMaster takes it all the same,
    // since fitting a master to the image is a separate step.
    const uint32_t counts[2] = {2, 1};
    Arry values(ArrDouble, 2, counts);
    // One value decides the scale: grey 0..255, or packed colours above.
    const double other = c.value > 255 ? 300.0 : 100.0;
    // The elements are doubles and not pixels, so they are copied in as 8 raw bytes instead of
    // being stored through dRGB16.
    Arr2DIter it;
    it.Init(&values);
    std::memcpy(it.Seek(0, 0), &c.value, 8);
    std::memcpy(it.Seek(1, 0), &other, 8);
    ASSERT_TRUE(v->AssignMaster(MasterDark, values, 0, -1));
    const dRGB16 p = Pixel(v->Master(MasterDark).image, 0, 0);
    EXPECT_EQ(p.w[0], c.r) << c.value;
    EXPECT_EQ(p.w[1], c.g) << c.value;
    EXPECT_EQ(p.w[2], c.b) << c.value;
  }
}

TEST_F(MasterWindowTest, AJobSharesTheMastersUntilTheWindowChangesThem) {
  BitmapView *v = Open(Uniform(64, 48, 1000, 1000, 1000));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->AssignMaster(MasterFlat, Uniform(64, 48, 30000, 30000, 30000), 0, 1));
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(64, 48, 200, 200, 200), 0, 1));
  // Both masters must be switched on before the job is set up, as the CorrDarkFlat mode checked
  // below stands for the two together.
  v->OwnSettings().options |= DsOptApplyDark | DsOptApplyFlat;
  CorrIterCopy job;
  InitCorrIterCopy(*v, job, 0);
  ASSERT_EQ(job.mode, CorrDarkFlat);
  // No copy of either master: the job holds the window's pixels.
  EXPECT_TRUE(job.flatCopy.IsShared());
  EXPECT_TRUE(job.darkRecord.dark.image.SameData(v->DarkRecord().dark.image));
  // The window changes its masters in place; the job keeps what it was given.
  for (int kind : {MasterFlat, MasterDark}) {
    // A reference to the window's own array, not a copy: a copy would itself share the pixels, and
    // the write would then land in the copy and prove nothing about the window.
    Arry &pixels = v->Master(kind).image;
    Arr2DIter it;
    it.Init(&pixels);
    dRGB16::Make(7, 8, 9).Store(it.Seek(5, 6));
  }
  EXPECT_EQ(Pixel(v->Master(MasterFlat).image, 5, 6).w[0], 7);
  EXPECT_EQ(Pixel(v->Master(MasterDark).image, 5, 6).w[1], 8);
  // The job is now the sole holder of the old pixels, so the writes gave the window separate
  // storage. Had they gone into the shared pixels, the job would read 7 and 8 below instead of
  // 30000 and 200.
  EXPECT_FALSE(job.flatCopy.IsShared());
  EXPECT_FALSE(job.darkRecord.dark.image.IsShared());
  EXPECT_EQ(Pixel(job.flatCopy, 5, 6).w[0], 30000);
  EXPECT_EQ(Pixel(job.darkRecord.dark.image, 5, 6).w[1], 200);
}

TEST_F(MasterWindowTest, DeletingBadPixelsWithACropAsksAndCancelKeepsThem) {
  BitmapView *v = Open(Uniform(60, 40, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  // Setting margins is enough to give the window a bad pixel master with an image. The crop goes
  // when that master is deleted, which is why deleting it raises the question about alignment and
  // sub-fields.
  ASSERT_TRUE(v->SetCropRecord({10, 10, 10, 10}));
  SubField area;
  area.axis[0] = {5, 10, 1};
  area.axis[1] = {5, 10, 1};
  v->DefineSubField(2, area, false);
  std::vector<std::string> captions;
  // The callback runs for each dialog that opens, so the number of captions also proves that there
  // was exactly one question.
  DialogAnswer answer([&](HDialog &d, int) {
    captions.push_back(d.GetCaption());
    uitest::Click(d, IDCANCEL);
  });
  v->DeleteMaster(MasterBadpixel);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], "Ausrichtung und Ausschnitte korrigieren nach Crop-Änderung:");
  EXPECT_EQ(v->GetCropRecord(), (CropRecord{10, 10, 10, 10}));
  EXPECT_TRUE(v->Master(MasterBadpixel).HasImage());
}

// A window without an image of its own (nothing read with the crop) still drops its list.
TEST_F(MasterWindowTest, BadPixelsOfAWindowWithoutImageAreDeleted) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->SetCropRecord({4, 4, 2, 2}));
  ASSERT_TRUE(v->Master(MasterBadpixel).HasImage());
  // Should the question come up after all, it would be cancelled and the list kept, as in the test
  // above. The empty master below therefore shows that no cancel took effect.
  DialogAnswer answer([](HDialog &d, int) { uitest::Click(d, IDCANCEL); });
  v->DeleteMaster(MasterBadpixel);
  EXPECT_FALSE(v->Master(MasterBadpixel).HasImage());
  EXPECT_EQ(v->GetCropRecord(), CropRecord{});
}

TEST_F(MasterWindowTest, CropFromSubFieldSetsMarginsBayerBitsAndMovesTheSubField) {
  BitmapView *v = Open(Uniform(200, 160, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  v->OwnSettings().decodeMode = 0x11;
  SubField area;
  // The entries are start, count and step: 80 columns from column 21, and below 61 rows from row
  // 11, counted from the bottom.
  area.axis[0] = {21, 80, 1};
  area.axis[1] = {11, 61, 1};
  v->DefineSubField(2, area, true);
  std::vector<std::string> shown;
  DialogAnswer answer([&](HDialog &d, int run) {
    // Only the first dialog is the crop dialog with the four margin fields; the second has other
    // contents and is just confirmed.
    if (run == 0)
      for (int k = 0; k < 4; ++k)
        shown.push_back(d.GetControl(kAutoEditId + k)->GetCaption());
    uitest::Click(d, IDOK);
  });
  v->CropDialog(true);
  EXPECT_EQ(answer.answered, 2); // the crop, then the sub-fields' question
  // Left 21, right 200 - 80 - 21, top 160 - 61 - 11, bottom 11.
  EXPECT_EQ(shown, (std::vector<std::string>{"21", "99", "88", "11"}));
  // 88 + 11 = 99 rows are removed, an odd number, while the 21 + 99 = 120 columns are even. This
  // is what the mode bits checked next depend on.
  EXPECT_EQ(v->GetCropRecord(), (CropRecord{21, 99, 88, 11}));
  // Odd left and bottom changes flip the pattern's bits, the odd height change the row flag.
  EXPECT_EQ(v->OwnSettings().decodeMode, 0x11 | 0x20 | 0x40 | 0x100);
  // The sub-field keeps showing the same part: it now starts at the image origin.
  EXPECT_EQ(v->GetSubField(2)->axis[0].start, 0);
  EXPECT_EQ(v->GetSubField(2)->axis[1].start, 0);
}

TEST_F(MasterWindowTest, SavedMasterTakesItsWeightIntoTheNameAndLoadsAgain) {
  Scratch s;
  BitmapView *v = Open(Uniform(8, 6, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  CalibMaster &dark = v->Master(MasterDark);
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(8, 6, 100, 200, 300), 0, 1));
  dark.weight = 20;
  dark.description.Assign("Stack(20)");
  // The correction folder entry supplies the base of the proposed name: "dark" with the weight 20
  // becomes "dark_S20".
  v->CorrectionFolder().Set(s.File("dark.fits").c_str(), 0x01);
  const std::string out = s.File("dark_S20.fits");
  uitest::Prompts prompts;
  // The filter index carries the file format of the save, so it has to be ImgSaveFits here and not
  // the default of 1.
  prompts.AnswerSaveFile(Chosen(out, ImgSaveFits));
  ASSERT_TRUE(v->SaveMaster(MasterDark));
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_NE(prompts.Records()[0].file.initialName.find("dark_S20"), std::string::npos)
      << prompts.Records()[0].file.initialName;
  EXPECT_TRUE(dark.Has(CalibMaster::Stored));
  EXPECT_EQ(Text(dark.fileName), out);
  ASSERT_TRUE(std::filesystem::exists(out));
  // fitsverify is an optional tool. Where the shell does not find it, the format check is skipped
  // and the test goes on. The path is quoted because it passes through a shell.
  if (std::system("command -v fitsverify >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("fitsverify -q -e '" + out + "' >/dev/null 2>&1").c_str()), 0);
  }

  // A second window reads it as its dark: stored, named after the file, switched on.
  BitmapView *w = Open(Uniform(8, 6, 0, 0, 0));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->LoadMasterFile(MasterDark, out.c_str(), true));
  const CalibMaster &read = w->Master(MasterDark);
  EXPECT_TRUE(read.Has(CalibMaster::Stored));
  EXPECT_EQ(Text(read.description), "dark_S20.fits");
  EXPECT_TRUE(w->OwnSettings().options & DsOptApplyDark);
  // The channels were given different values, so a swap of red and blue on the way through the
  // file would show here.
  const dRGB16 p = Pixel(read.image, 3, 2);
  EXPECT_EQ(p.w[0], 100);
  EXPECT_EQ(p.w[2], 300);
}

TEST_F(MasterWindowTest, DamagedMasterFileChangesNothing) {
  Scratch s;
  BitmapView *v = Open(Uniform(8, 6, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(8, 6, 100, 100, 100), 0, 1));
  const std::string bad = s.File("kaputt.fits");
  std::FILE *f = std::fopen(bad.c_str(), "wb");
  // A lone piece of a first header card, far short of the 2880-byte block that FITS files are
  // built from. The file is closed before loading so that the text has left the stdio buffer.
  std::fputs("SIMPLE  =                    T", f);
  std::fclose(f);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "kaputt.fits");
  EXPECT_FALSE(v->LoadMasterFile(MasterDark, bad.c_str(), true));
  // The dark from before the failed load is still in place and does not count as stored, so the
  // load must not touch the master until the file has been read.
  EXPECT_EQ(Pixel(v->Master(MasterDark).image, 0, 0).w[0], 100);
  EXPECT_FALSE(v->Master(MasterDark).Has(CalibMaster::Stored));
}

TEST_F(MasterWindowTest, BiasForAnUnusedDarkIsLoadedOnFirstUse) {
  Scratch s;
  BitmapView *v = Open(Uniform(8, 6, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  // A bias file to choose.
  ASSERT_EQ(SaveImageFile(ImgSaveFits, s.File("bias.fits").c_str(), Uniform(8, 6, 50, 50, 50),
                          false, 85, 0, nullptr),
            nullptr);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(s.File("bias.fits")));
  // No dark has been assigned yet, so choosing the bias only notes its file name and marks it
  // pending. The bias reference below follows the window's master and sees the later load without
  // being fetched again.
  v->SendMessage(WM_COMMAND, 18331, 0);
  const CalibMaster &bias = v->Master(MasterBias);
  EXPECT_TRUE(bias.IsPending());
  EXPECT_FALSE(bias.HasImage());
  EXPECT_EQ(Text(bias.fileName), s.File("bias.fits"));
  // The dark is there now: the bias check reads the file.
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(8, 6, 100, 100, 100), 0, 1));
  EXPECT_TRUE(v->CheckBias());
  EXPECT_TRUE(bias.HasImage());
  EXPECT_FALSE(bias.IsPending());
}

TEST_F(MasterWindowTest, PasteIntoSubFieldMakesAWhiteFlatAroundIt) {
  BitmapView *v = Open(Uniform(20, 10, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  SubField area;
  // The sub-field covers columns 4 to 7 and rows 2 to 4. A part of 5 x 3 is one column too wide
  // for it, one of 4 x 3 fits exactly.
  area.axis[0] = {4, 4, 1};
  area.axis[1] = {2, 3, 1};
  v->DefineSubField(2, area, true);
  // A failing ASSERT in here leaves only the lambda, and the test would go on to paste whatever
  // the clipboard then holds.
  auto put = [&](int w, int h) {
    Arry part = Uniform(w, h, 20000, 20000, 20000);
    XtdClipbdFile clip;
    ASSERT_EQ(clip.WriteArray(part, false, 0), nullptr);
    ASSERT_EQ(clip.PutOnClipboard(v, nullptr, CLIP_ARRAY), nullptr);
  };
  uitest::Prompts prompts;
  put(5, 3);
  prompts.AnswerMessageBox(IDOK, "Das einzufügende Bild passt nicht zum aktuellen Ausschnitt!");
  EXPECT_FALSE(v->PasteMaster(MasterFlat, true));
  EXPECT_FALSE(v->Master(MasterFlat).HasImage());

  put(4, 3);
  ASSERT_TRUE(v->PasteMaster(MasterFlat, true));
  const CalibMaster &flat = v->Master(MasterFlat);
  ASSERT_EQ(flat.image.DimSize(0), 20u);
  // White surrounds the pasted part: (5, 3) lies inside it, and (8, 3) is the first column to its
  // right, 4 + 4 = 8.
  EXPECT_EQ(Pixel(flat.image, 0, 0).w[0], 65535);
  EXPECT_EQ(Pixel(flat.image, 5, 3).w[0], 20000);
  EXPECT_EQ(Pixel(flat.image, 8, 3).w[0], 65535);
  EXPECT_EQ(Text(flat.description), "Master-Flat aus Zwischenablage");
  EXPECT_TRUE(v->OwnSettings().options & DsOptApplyFlat);
}

TEST_F(MasterWindowTest, CopiedDarkPastesAsFlatWithItsText) {
  BitmapView *v = Open(Uniform(6, 4, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(6, 4, 7, 8, 9), 0, 1));
  v->Master(MasterDark).description.Assign("Dunkel 300s");
  ASSERT_TRUE(v->CopyMaster(MasterDark, 2));
  ASSERT_TRUE(v->PasteMaster(MasterFlat, false));
  const CalibMaster &flat = v->Master(MasterFlat);
  EXPECT_EQ(Pixel(flat.image, 5, 3).w[2], 9);
  // The text travels with the copied master. In the test above, where a bare array was on the
  // clipboard, the flat got a standard description instead.
  EXPECT_EQ(Text(flat.description), "Dunkel 300s");
  EXPECT_FALSE(flat.Has(CalibMaster::Raw));
}

TEST_F(MasterWindowTest, DarkCopiedAsBitmapPastesAsFlatTheRightWayUp) {
  BitmapView *v = Open(Uniform(6, 4, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  // The low byte of each value is zero, so nothing is lost in a bitmap with 8 bits per channel:
  // 0x4000 becomes 0x40 and comes back as 0x4000. The marked pixel is 0xFF00 for the same reason.
  Arry dark = Uniform(6, 4, 0x4000, 0x8000, 0xC000);
  Arr2DIter it;
  it.Init(&dark);
  dRGB16::Make(0xFF00, 0, 0).Store(it.Seek(0, 3)); // top left is red
  ASSERT_TRUE(v->AssignMaster(MasterDark, dark, 0, 1));
  v->SendMessage(WM_COMMAND, 18286, 0);
  ASSERT_TRUE(v->PasteMaster(MasterFlat, false));
  const CalibMaster &flat = v->Master(MasterFlat);
  ASSERT_EQ(flat.image.DimSize(1), 4u);
  // If the rows were turned over, the plain colour would stand here, with 0x4000 in red and 0x8000
  // in green.
  EXPECT_EQ(Pixel(flat.image, 0, 3).w[0], 0xFF00);
  EXPECT_EQ(Pixel(flat.image, 0, 3).w[1], 0);
  EXPECT_EQ(Pixel(flat.image, 2, 1).w[1], 0x8000);
}

TEST_F(MasterWindowTest, CommandsFollowTheMasters) {
  BitmapView *v = Open(Uniform(6, 4, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  // Without a dark there is nothing to delete, so 18285 is disabled, and the switch 18281 carries
  // no check mark.
  EXPECT_FALSE(Enabler(*v, 18285).IsEnabled());
  EXPECT_EQ(Enabler(*v, 18281).GetCheck(), BST_UNCHECKED);
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(6, 4, 7, 7, 7), 0, 1));
  v->SetMaster(MasterDark, "d", 0, 3);
  EXPECT_TRUE(Enabler(*v, 18285).IsEnabled());
  EXPECT_EQ(Enabler(*v, 18281).GetCheck(), BST_CHECKED);
  // Keeping evaluations needs a stored master.
  EXPECT_FALSE(Enabler(*v, 18328).IsEnabled());
  // The flag is set by hand to stand for a saved file; it is all that the enabling of 18328 was
  // still waiting for.
  v->Master(MasterDark).Set(CalibMaster::Stored, true);
  EXPECT_TRUE(Enabler(*v, 18328).IsEnabled());
  v->SendMessage(WM_COMMAND, 18328, 0);
  EXPECT_EQ(Enabler(*v, 18328).GetCheck(), BST_CHECKED);
  // Ctrl+D switches it off and on.
  v->SendMessage(WM_COMMAND, 18281, 0);
  EXPECT_FALSE(v->OwnSettings().options & DsOptApplyDark);
  v->SendMessage(WM_COMMAND, 18285, 0);
  EXPECT_FALSE(v->Master(MasterDark).HasImage());
}

TEST_F(MasterWindowTest, RawDarkDecodingAsksFactorAndHotPixelsInTheirRanges) {
  BitmapView *v = Open(Uniform(60, 40, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  v->OwnSettings().decodeMode = 0x11;
  CalibMaster &dark = v->Master(MasterDark);
  // "Verkleinert...": factors 2 .. the smaller side, from the last one used; then n in
  // 0 .. the green sites of a block (3 x 3: 5).
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(60, 40, 800, 800, 800), 0, 1));
  dark.Set(CalibMaster::Raw, true);
  dark.description.Assign("dark");
  std::vector<std::string> asked;
  DialogAnswer answer([&](HDialog &d, int run) {
    // The field is read before anything is typed, so the list records the value each dialog
    // proposes: 2 for the factor and 0 for the hot pixels.
    asked.push_back(d.GetCaption() + ": " + d.GetControl(kInputEditId)->GetCaption());
    uitest::Type(d, kInputEditId, run == 0 ? "3" : "5");
    uitest::Click(d, IDOK);
  });
  uitest::Prompts prompts;
  // The decoded dark does not fit the undecoded picture: kept, but not applied.
  prompts.AnswerMessageBox(IDNO, "Das Master-Dark passt nicht zum angezeigten Bild!");
  v->SendMessage(WM_COMMAND, 18310, 0);
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Bayer-Darkframe dekodieren: 2");
  EXPECT_EQ(asked[1], "Bayer-Bild dekodieren: 0");
  // Factor 3 turns 60 x 40 into 20 x 13: 40 / 3 leaves one row over, and it is dropped.
  EXPECT_EQ(dark.image.DimSize(0), 20u);
  EXPECT_EQ(dark.image.DimSize(1), 13u);
  EXPECT_FALSE(dark.Has(CalibMaster::Raw));
  // Searching backwards from position 0 can match only at the start, so this checks that the old
  // text is kept as a prefix and the decoding is noted after it.
  EXPECT_EQ(Text(dark.description).rfind("dark, ", 0), 0u) << Text(dark.description);
  EXPECT_TRUE(v->OwnSettings().options & DsOptApplyDark);

  // Interpolations ask nothing and keep the size; a dark one pixel wide is left alone.
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(60, 40, 800, 800, 800), 0, 1));
  v->SendMessage(WM_COMMAND, 18312, 0);
  EXPECT_EQ(dark.image.DimSize(0), 60u);
  // The factor runs from 2 up to the smaller side. With a side of 1 that range is empty, and the
  // dark keeps its description.
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(1, 40, 800, 800, 800), 0, 1));
  dark.description.Assign("schmal");
  v->SendMessage(WM_COMMAND, 18310, 0);
  EXPECT_EQ(Text(dark.description), "schmal");
}

TEST_F(MasterWindowTest, StoredMasterMovedWithTheEditIsFoundBesideIt) {
  Scratch s;
  BitmapView *v = Open(Uniform(8, 6, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  const std::string moved = s.File("dark_S5.fits");
  ASSERT_EQ(
      SaveImageFile(ImgSaveFits, moved.c_str(), Uniform(8, 6, 70, 70, 70), false, 85, 0, nullptr),
      nullptr);
  CalibMaster &dark = v->Master(MasterDark);
  dark.fileName.Assign("/nirgends/alt/dark_S5.fits");
  // The plain assignment replaces all flags at once, so nothing from an earlier state, such as
  // Reloading, remains.
  dark.flags = CalibMaster::Stored;
  dark.weight = 5;
  uitest::Prompts prompts; // found without a question
  // The recorded folder does not exist, so the file is looked for under its own name,
  // dark_S5.fits, in the folder of the edit file. nacht.qim is never created; only its path
  // counts. On success the master's file name becomes the place where it was found.
  EXPECT_TRUE(v->ReloadMasterFile(MasterDark, s.File("nacht.qim").c_str(), "Stack(5)"));
  EXPECT_EQ(Pixel(dark.image, 2, 2).w[0], 70);
  EXPECT_EQ(Text(dark.fileName), moved);
  EXPECT_EQ(Text(dark.description), "Stack(5)");
  EXPECT_EQ(dark.weight, 5);
  EXPECT_FALSE(dark.Has(CalibMaster::Reloading));

  // Nowhere to be found: the box names it, the file dialog is cancelled, the master goes.
  dark.fileName.Assign("/nirgends/alt/weg.fits");
  dark.flags = CalibMaster::Stored;
  prompts.AnswerMessageBox(IDOK, "Die eingetragene Master-Dark Datei konnte nicht gefunden");
  // An empty optional stands for a cancelled file dialog. Without a replacement the load fails,
  // and the dark is dropped and switched off.
  prompts.AnswerOpenFile(std::nullopt);
  EXPECT_FALSE(v->ReloadMasterFile(MasterDark, s.File("nacht.qim").c_str(), nullptr));
  EXPECT_FALSE(dark.HasImage());
  EXPECT_FALSE(v->OwnSettings().options & DsOptApplyDark);
}

TEST_F(MasterWindowTest, NewBadPixelsAskToInterpolateDarkAndFlatApart) {
  Scratch s;
  BitmapView *v = Open(Uniform(12, 10, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(12, 10, 100, 100, 100), 0, 1));
  ASSERT_TRUE(v->AssignMaster(MasterFlat, Uniform(12, 10, 30000, 30000, 30000), 0, 1));
  // One hot pixel in the dark at (5, 5) from the top.
  Arr2DIter it;
  it.Init(&v->Master(MasterDark).image);
  // The list counts rows from the top and the array from the bottom: row 5 of 10 is stored at 10 -
  // 1 - 5 = 4.
  dRGB16::Make(9000, 9000, 9000).Store(it.Seek(5, 10 - 1 - 5));
  const std::string list = s.File("bad.txt");
  std::FILE *f = std::fopen(list.c_str(), "w");
  std::fputs("5 5\n", f);
  std::fclose(f);
  uitest::Prompts prompts;
  // The question about the dark comes before the one about the flat, and each has its own answer:
  // the dark is repaired although the flat is declined.
  prompts.AnswerMessageBox(IDYES, "Soll das Master-Dark (und ggf. -Bias)");
  prompts.AnswerMessageBox(IDNO, "Soll das Master-Flat");
  ASSERT_TRUE(v->LoadMaster(MasterBadpixel, list.c_str(), true));
  EXPECT_EQ(BadPixelCount(&v->Master(MasterBadpixel).image), 1);
  // The neighbours of the hot pixel are all 100, so interpolating gives exactly 100 in place of
  // 9000.
  EXPECT_EQ(Pixel(v->Master(MasterDark).image, 5, 4).w[0], 100);
}

TEST_F(MasterWindowTest, ColourBiasBesideARawDarkIsAskedAbout) {
  BitmapView *v = Open(Uniform(8, 6, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(8, 6, 100, 100, 100), 0, 1));
  v->Master(MasterDark).Set(CalibMaster::Raw, true);
  // Unequal channels are what makes this bias look like a colour image. Answering no removes it,
  // so CheckBias reports false.
  ASSERT_TRUE(v->AssignMaster(MasterBias, Uniform(8, 6, 10, 20, 30), 0, 1));
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDNO, "Das Bias scheint ein Farbbild zu sein");
  EXPECT_FALSE(v->CheckBias());
  EXPECT_FALSE(v->Master(MasterBias).HasImage());
  // A bias of another size than the dark is dropped with an error.
  ASSERT_TRUE(v->AssignMaster(MasterBias, Uniform(4, 6, 10, 10, 10), 0, 1));
  prompts.AnswerMessageBox(IDOK, "Bias und Dark müssen dieselbe Größe haben!");
  EXPECT_FALSE(v->CheckBias());
  EXPECT_FALSE(v->Master(MasterBias).HasImage());
}

TEST_F(MasterWindowTest, ReadingAnEntryTakesBadPixelsAndOnlyAnAskedRawDark) {
  BitmapView *v = Open(Uniform(8, 6, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  // The margin provides the bad pixel master with its image, to which the iterator must point
  // below.
  ASSERT_TRUE(v->SetCropRecord({1, 0, 0, 0}));
  ASSERT_TRUE(v->AssignMaster(MasterDark, Uniform(8, 6, 100, 100, 100), 0, 1));
  ASSERT_TRUE(v->EnableMaster(MasterDark, 1));
  ImageFileIter it(&v->OwnSettings(), nullptr);
  it.decoding.rawOptions = 0; // no raw dark asked for
  EXPECT_TRUE(v->PrepareEntryRead(it));
  // The addresses are compared: the iterator refers to the window's own list and not to a copy, so
  // the master has to stay in place while the entry is being read.
  EXPECT_EQ(it.badPixelData, &v->Master(MasterBadpixel).image);
  EXPECT_EQ(it.rawDarks, nullptr);
}

TEST_F(MasterWindowTest, ToolsGetABlackDarkOfTheImagesLayout) {
  BitmapView *v = Open(Uniform(8, 6, 500, 500, 500));
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts; // nothing to ask without a dark
  // The black dark is made on demand in the size of the shown image. The caller gets a pointer to
  // it and does not free it.
  Arry *dark = v->DarkForCorrection(nullptr, true);
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->DimSize(0), 8u);
  EXPECT_EQ(Pixel(*dark, 3, 3).w[0], 0);
  // The fourth word of a pixel holds a tag and no colour, so black pixels still need it set.
  EXPECT_EQ(Pixel(*dark, 3, 3).w[3], dRGB16PlainTag);
  EXPECT_FALSE(v->OwnSettings().rawOptions & DsRawSubtractDark);

  // An applied raw dark is only replaced when the user agrees.
  v->OwnSettings().rawOptions |= DsRawSubtractDark;
  ASSERT_TRUE(v->EnableMaster(MasterDark, 1));
  prompts.AnswerMessageBox(IDNO, "Das vorhandene Raw-Dark des Bildes muss gelöscht werden.");
  // Null means that the user refused. The caller has to stop then, and the raw dark option is left
  // as it was.
  EXPECT_EQ(v->DarkForCorrection(nullptr, true), nullptr);
  EXPECT_TRUE(v->OwnSettings().rawOptions & DsRawSubtractDark);
}

TEST_F(MasterWindowTest, DISABLED_WritesTheCropDialogs) {
  BitmapView *v = Open(Uniform(200, 160, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  SubField area;
  area.axis[0] = {21, 80, 1};
  area.axis[1] = {11, 61, 1};
  v->DefineSubField(2, area, true);
  DialogAnswer answer([&](HDialog &d, int run) {
    // The messages are pumped first so that the dialog has been laid out and painted before it is
    // rendered into the picture.
    uitest::Pump(10);
    const Rect r = d.GetWindowRect();
    MemoryDC dc({r.Width(), r.Height()});
    EXPECT_TRUE(RenderWindow(d, dc));
    const char *name = run == 0 ? "ORV_CROP_DIALOG_PNG" : "ORV_CROP_CHANGE_PNG";
    const char *path = std::getenv(name);
    EXPECT_TRUE(dc.SavePng(path ? path : run == 0 ? "crop_dialog.png" : "crop_change_dialog.png"));
    // The crop dialog has to be confirmed, since only then does the second dialog appear; that one
    // can be cancelled once its picture is written.
    uitest::Click(d, run == 0 ? IDOK : IDCANCEL);
  });
  v->CropDialog(true);
  EXPECT_EQ(answer.answered, 2);
}

} // namespace
