// Results handed to this or a new window, whole edits copied, the stacking result, and the local
// image of a stored edit.

#include "base/datafile/xdf_file.h"
#include "image/files/fits_writer.h"
#include "image/files/image_writers.h"
#include "imagewin/files/save_chooser.h"
#include "imagewin/postproc/polynom_surface.h"
#include "imagewin/postproc/res/correction_resources.h"
#include "imagewin/postproc/res/transform_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/accum/work_image.h"

#include "base/datafile/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace imagewintest;

// Exact comparison with no tolerance: both arrays must have rank 2 and equal sizes, then pixels
// are compared by their packed RGB bits. Any other rank gives false, so two empty arrays count as
// different. The element type is not checked; both sides are read as dRGB16, so pass only arrays
// of that kind.
bool SamePixels(const Arry &a, const Arry &b) {
  if (a.Rank() != 2 || b.Rank() != 2 || a.DimSize(0) != b.DimSize(0) ||
      a.DimSize(1) != b.DimSize(1))
    return false;
  // One iterator per array, because a Seek positions only its own iterator; i stays on a and j on
  // b.
  Arr2DIter i, j;
  i.Init(&a);
  j.Init(&b);
  for (uint32_t x = 0; x < a.DimSize(0); ++x)
    for (uint32_t y = 0; y < a.DimSize(1); ++y)
      if (dRGB16::Load(i.Seek(x, y)).Bits() != dRGB16::Load(j.Seek(x, y)).Bits())
        return false;
  return true;
}

class ResultWindowsTest : public ImageWindowTest {
protected:
  // The image windows of the client, in creation order.
  std::vector<BitmapView *> Views() {
    // A snapshot of plain pointers that the client's windows still own. Call it again after a
    // window has opened or closed; children that are not a BitmapFrame fail the cast and are
    // skipped.
    std::vector<BitmapView *> out;
    for (Window *w : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(w))
        out.push_back(f->View());
    return out;
  }
  TempDir dir;
};

// Gives the source window a distinct value for each thing that should travel, hands over a result,
// and reads the values back from the new window. The source must come out unchanged, which its
// width of 20 shows.
TEST_F(ResultWindowsTest, NewEditWindowTakesViewValuesAndResult) {
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_TRUE(v);
  v->ImageFileName().Set("/data/bilder/m31.png", 0x01);
  v->CorrectionFolder().Set("/data/darks/d.png", 0x01);
  v->ApplyZoom(512);
  SubField s;
  // The first number is the start, the second the extent: 5 by 4 pixels from (2, 3), the same size
  // as the result delivered below.
  s.axis[0] = {2, 5, 1};
  s.axis[1] = {3, 4, 1};
  v->DefineSubField(2, s, false);
  SubField r;
  r.axis[0] = {1, 2, 1};
  r.axis[1] = {1, 2, 1};
  v->AddRegion(r);
  DecodeSettings settings = v->OwnSettings();
  // The mode is 0x51. In the new window bit 0x10 must be gone, while the bits under 0x60 must
  // still read 0x40, so the mode is neither copied whole nor reset.
  settings.decodeMode = 0x10 | 0x40 | 1;
  settings.options |= 0x20; // pattern chosen by hand

  Arry result = RampImage(5, 4);
  // A second ramp of the same size, so the comparison does not depend on what the call leaves in
  // result.
  const Arry expected = RampImage(5, 4);
  BitmapView *n = v->ResultToNewWindow(result, "Ergebnis", &settings);
  ASSERT_TRUE(n);
  ASSERT_NE(n, v);
  EXPECT_STREQ(n->ImageFileName().Text(), "/data/bilder/m31.png");
  EXPECT_STREQ(n->CorrectionFolder().Text(), "/data/darks/d.png");
  EXPECT_EQ(n->Zoom(), 512);
  EXPECT_EQ(n->GetSubField(2)->axis[0].start, 2);
  EXPECT_EQ(n->RegionList().DimSize(1), 1u);
  EXPECT_EQ(n->OwnSettings().decodeMode & 0x10, 0) << "a hand-chosen pattern is not carried";
  EXPECT_EQ(n->OwnSettings().decodeMode & 0x60, 0x40);
  EXPECT_STREQ(n->History().text, "Ergebnis");
  EXPECT_TRUE(n->HasLocalImage());
  ASSERT_NE(n->CurrentImage(), nullptr);
  EXPECT_TRUE(SamePixels(*n->CurrentImage(), expected));
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 20u) << "the source window keeps its image";

  // An empty result is refused and its window goes again.
  Arry empty;
  // Counted while v and n are both open, so the number must be the same again once the refused
  // window has gone.
  const size_t before = Views().size();
  EXPECT_EQ(v->ResultToNewWindow(empty, "leer", nullptr), nullptr);
  // Lets the messages that close the refused window run before the windows are counted.
  uitest::Pump(10);
  EXPECT_EQ(Views().size(), before);
}

// Delivers twice from one window: first into the window itself with settings reset, then into a
// new window with settings kept. The returned pointer tells which window took the result.
TEST_F(ResultWindowsTest, DeliverResultIntoThisWindow) {
  BitmapView *v = OpenWith(RampImage(30, 20));
  ASSERT_TRUE(v);
  v->SetImageHistory("M 42");
  // A reference, not a copy: the checks below read the live settings after the delivery, and
  // setting gamma through it later changes the window itself.
  DecodeSettings &s = v->OwnSettings();
  s.gamma = 2.2;
  s.options |= DsOptApplyDark;
  v->Master(MasterDark).image = RampImage(30, 20);
  v->Master(MasterDark).flags = CalibMaster::Raw;
  SubField area;
  // An 8 by 6 area starting at (10, 5), matching the result's size. Pixel (0, 0) of the result
  // stands for (10, 5) of the source, so both starts have to become 0 after the delivery.
  area.axis[0] = {10, 8, 1};
  area.axis[1] = {5, 6, 1};
  v->DefineSubField(2, area, true);

  Arry result = RampImage(8, 6);
  EXPECT_EQ(v->DeliverResult(result, " - geglättet", false, false, true), v);
  EXPECT_TRUE(v->HasLocalImage());
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 8u);
  EXPECT_EQ(s.options & DsOptApplyDark, 0) << "a raw dark does not fit a result";
  EXPECT_EQ(s.gamma, 1.0) << "settings back to their defaults";
  EXPECT_EQ(s.options & 0x2000, 0x2000);
  EXPECT_EQ(s.decodeMode & DsModeMask, 1);
  // The kept sub-field now starts at the result's origin.
  EXPECT_EQ(v->ActiveSubFieldIndex(), 2);
  EXPECT_EQ(v->GetSubField(2)->axis[0].start, 0);
  EXPECT_EQ(v->GetSubField(2)->axis[1].start, 0);
  // Searched for rather than compared whole: the earlier history and the added text must both be
  // present, whatever stands between them.
  EXPECT_NE(std::string(v->History().text).find("M 42"), std::string::npos);
  EXPECT_NE(std::string(v->History().text).find("geglättet"), std::string::npos);

  // Kept settings stay; a new window gets the result.
  s.gamma = 1.8;
  // A size other than the first result's 8 by 6, so the final width check on v shows that this one
  // went only to the new window.
  Arry second = RampImage(4, 4);
  BitmapView *n = v->DeliverResult(second, "neu", true, true, false);
  ASSERT_TRUE(n);
  ASSERT_NE(n, v);
  EXPECT_EQ(n->OwnSettings().gamma, 1.8);
  EXPECT_EQ(n->OwnSettings().options & 0x2000, 0x2000);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 8u);
}

// Sets up three masters that differ in whether their image is in memory and whether their file
// exists, because the copy treats each case differently. All of it must be in place before
// DuplicateEdit runs.
TEST_F(ResultWindowsTest, CopiedEditKeepsMastersFilesAndList) {
  BitmapView *v = OpenWith(RampImage(16, 12));
  ASSERT_TRUE(v);
  Arry local = RampImage(16, 12);
  v->UseLocalImage(local, false);
  v->SetImageHistory("Bearbeitung");
  const std::string darkFile = (dir.path / "dark.png").string();
  // The writers return an error text, so null means success. The file has to exist before the copy
  // is made, or the dark would fall into the same case as the flat.
  ASSERT_EQ(WritePng(darkFile.c_str(), RampImage(16, 12), true, false, false), nullptr);
  // Dark stored aside in a file that exists: only its name is copied (read again from it).
  CalibMaster &dark = v->Master(MasterDark);
  dark.image = RampImage(16, 12);
  dark.flags = CalibMaster::Stored;
  dark.fileName.Assign(darkFile.c_str());
  dark.weight = 7;
  // Flat stored aside in a file that is gone: copied, no longer marked stored.
  CalibMaster &flat = v->Master(MasterFlat);
  flat.image = RampImage(16, 12);
  flat.flags = CalibMaster::Stored;
  // This name is never written to the temporary folder, so the image in memory is the only source
  // the copy has.
  flat.fileName.Assign((dir.path / "gone.png").string().c_str());
  flat.description.Assign("Flat 3");
  // Bias stored aside: pending in the copy.
  CalibMaster &bias = v->Master(MasterBias);
  // No image is set here, only the mark and the file name, so there is nothing in memory to copy.
  bias.flags = CalibMaster::Stored;
  bias.fileName.Assign(darkFile.c_str());
  v->List()->AppendEntry("/nowhere/a.png");
  v->List()->AppendEntry("/nowhere/b.png");

  uitest::Prompts prompts;
  BitmapView *n = v->DuplicateEdit(nullptr);
  ASSERT_TRUE(n);
  EXPECT_STREQ(n->History().text, "Bearbeitung");
  ASSERT_TRUE(n->HasLocalImage());
  EXPECT_TRUE(SamePixels(*n->CurrentImage(), *v->CurrentImage()));
  EXPECT_EQ(n->List()->Size(), 2);
  EXPECT_EQ(n->Master(MasterDark).weight, 7);
  EXPECT_STREQ(n->Master(MasterDark).fileName.text, darkFile.c_str());
  // Not copied but read again from its file.
  ASSERT_TRUE(n->Master(MasterDark).HasImage());
  // The original still holds its buffer, so differing addresses prove separate storage and not a
  // reused block.
  EXPECT_NE(n->Master(MasterDark).image.Data(), v->Master(MasterDark).image.Data());
  EXPECT_TRUE(n->Master(MasterFlat).HasImage());
  EXPECT_EQ(n->Master(MasterFlat).flags & CalibMaster::Stored, 0u);
  EXPECT_STREQ(n->Master(MasterFlat).description.text, "Flat 3");
  EXPECT_TRUE(n->Master(MasterBias).flags & CalibMaster::Pending);
  EXPECT_FALSE(n->EditBound());
  EXPECT_TRUE(n->Frame()->StateQuery(-1));
  // Independent copies: changing the copy leaves the original.
  n->List()->Clear();
  EXPECT_EQ(v->List()->Size(), 2);
}

// A copied edit of a grey file's result is grey as its source is; a colour result stays colour.
TEST_F(ResultWindowsTest, ACopiedEditKeepsTheGreyMark) {
  const std::string grey = (dir.path / "grau.fits").string();
  ASSERT_EQ(WriteFitsRGB16(grey.c_str(), UniformImage(16, 12, 900, 900, 900), false, FitsModeGrey,
                           nullptr),
            nullptr);
  for (const bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "colour result" : "grey result");
    BitmapView *v = OpenEmpty();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->OpenImage(grey.c_str()), 0);
    uitest::Prompts prompts;
    // Queued ahead of the call that raises the message, since the box is answered while that call
    // runs.
    prompts.AnswerMessageBox(IDOK, "Die Bilderliste wurde deaktiviert!");
    // Equal channels (500, 500, 500) make the grey result, unequal ones (900, 800, 700) the colour
    // one. The source file is grey in both rounds, so only the result's pixels differ.
    Arry result =
        colour ? UniformImage(16, 12, 900, 800, 700) : UniformImage(16, 12, 500, 500, 500);
    ASSERT_TRUE(v->UseLocalImage(result, false, true));
    // Checked on the source first, so that a wrong mark there is not mistaken for a fault of the
    // copying.
    ASSERT_EQ(v->HoldsGreyData(), !colour);
    BitmapView *n = v->DuplicateEdit(nullptr);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->HoldsGreyData(), !colour);
  }
}

// An image without data must be refused with a message and a false return. After that one work
// image is taken twice with different weights, and the decoding mode must come out as 1 both
// times.
TEST_F(ResultWindowsTest, StackResultBecomesTheLocalImage) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  uitest::Prompts prompts;
  WorkImage empty;
  prompts.AnswerMessageBox(IDOK, "Das Bild enthält keine Daten!");
  EXPECT_FALSE(v->TakeStackResult(empty, 0, 1.0));
  EXPECT_EQ(prompts.Records().back().caption, "Fehler bei der Bilderzeugung:");

  WorkImage work;
  work.AllocatePlain(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      HiResPixel &p = work.At(x, y);
      // Each colour word is x + 1 times the weight word: column 0 holds 65536 and column 5 holds
      // 393216, against a weight of 65536.
      p.r = p.g = p.b = (x + 1) << 16;
      p.w = 1 << 16;
    }
  work.frames = 1;
  ASSERT_TRUE(v->TakeStackResult(work, 0, 1.0));
  EXPECT_TRUE(v->HasLocalImage());
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 6u);
  EXPECT_EQ(v->OwnSettings().options & 0x2000, 0x2000);
  EXPECT_EQ(v->OwnSettings().decodeMode & DsModeMask, 1);

  // Heavy weights fill the fourth word: read as plain numbers the pixels would look like
  // another value scale, but a result is 16-bit colour data.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      work.At(x, y).w = 0x5000;
  // The loop above replaced only the weights; the colour words are still those of the first round.
  ASSERT_TRUE(v->TakeStackResult(work, 0, 1.0));
  EXPECT_EQ(v->OwnSettings().decodeMode & DsModeMask, 1);
  // Works on a copy so that the image v is showing is not itself handed to the new window.
  Arry copy;
  copy.CopyFrom(*v->CurrentImage(), 0);
  // Neither text nor settings are passed, so the mode expected below cannot come from an argument.
  BitmapView *w = v->ResultToNewWindow(copy, nullptr, nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->OwnSettings().decodeMode & DsModeMask, 1);
}

// Reads in binary so that no bytes are translated. A file that cannot be opened gives an empty
// string, so two missing files would compare equal; callers must make sure the file was written.
std::string FileBytes(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A result window starts with the file name of the window it came from. Its first "... speichern
// unter" proposes a new name beside that file, never the file itself (which a save under the
// proposal would replace), for Strg+T and the background correction into a new window.
TEST_F(ResultWindowsTest, FirstSaveAsOfAResultWindowNeverProposesItsSourceFile) {
  struct Kind {
    const char *what;
    // Runs one command on the given view, which must leave a new result window as the newest one.
    std::function<void(BitmapView &)> make;
  };
  const Kind kinds[] = {
      {"Strg+T",
       [](BitmapView &v) {
         // The answer must exist before the command opens its dialog and must outlive it, so it is
         // a local declared ahead of RunCommand.
         DialogAnswer answer(std::vector<uitest::DialogStep>{{"Bildtransformationen",
                                                              {{kTrScaleId, "1"},
                                                               {kTrRotationId, "90"},
                                                               {kTrMedianRadiusId, "0"},
                                                               {kTrMedianCountId, "0"},
                                                               {kTrMeanRadiusId, "0"},
                                                               {kTrRedShiftId, "0"},
                                                               {kTrBlueShiftId, "0"}},
                                                              {{kTrFirstCheckId + 0, true},
                                                               {kTrFirstCheckId + 1, false},
                                                               {kTrFirstCheckId + 3, false},
                                                               {kTrFirstCheckId + 4, false},
                                                               {kTrFirstCheckId + 5, false},
                                                               {kTrFirstCheckId + 6, false}},
                                                              IDOK}});
         v.RunCommand(18438);
       }},
      {"Untergrund",
       [](BitmapView &v) {
         // Assigned before the dialog opens so that it starts from fixed values; members not named
         // here take their defaults.
         PolynomRecord(false) = PolynomSettings{.bits = 0x202};
         DialogAnswer answer(std::vector<uitest::DialogStep>{
             {"Ausleuchtungs/Untergrundkorrektur",
              {{kPolyOrderId, "1"}, {kPolyLimitId, "256"}, {kPolyTileId, "0"}},
              {{kPolyFirstCheckId + 1, true}, {kPolyFirstCheckId + 9, false}},
              kPolyOkId}});
         v.RunCommand(17851);
       }},
  };
  // A grey sky with a slope, as a FITS file of its own.
  Arry sky;
  CreateRGB16Image(sky, 64, 48);
  Arr2DIter it;
  it.Init(&sky);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 48; ++y)
      dRGB16::Grey(uint16_t(1000 + 6 * x + 4 * y + (x * 7 + y * 13) % 9)).Store(it.Seek(x, y));
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.what);
    const std::string source = (dir.path / "trap8.fits").string();
    // Both rounds use the same name, so the file of the previous round is removed first; a missing
    // file is no error here.
    std::filesystem::remove(source);
    ASSERT_EQ(WriteFitsRGB16(source.c_str(), sky, false, FitsModeGrey, nullptr), nullptr);
    // Taken before any command runs, as the reference for the check that saving left the source
    // alone.
    const std::string before = FileBytes(source);
    uitest::Prompts prompts;
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->OpenImage(source.c_str()), 0);
    kind.make(*v);
    uitest::Pump();
    const std::vector<BitmapView *> views = Views();
    ASSERT_GE(views.size(), 2u);
    // Views are in creation order, so the last one is the window the command has just made.
    BitmapView *w = views.back();
    ASSERT_NE(w, v);
    ASSERT_TRUE(w->HasLocalImage());

    // The proposal, the dialog cancelled; then the proposal taken as it stands.
    prompts.AnswerSaveFile(std::nullopt);
    EXPECT_EQ(w->SaveGraphic(SaveCheckRaw | SaveCheckWhole, 2), 0);
    // Calling back() on an empty list is undefined, so the test has to stop here if no dialog was
    // recorded.
    ASSERT_FALSE(prompts.Records().empty());
    const std::filesystem::path proposed = prompts.Records().back().file.initialName;
    EXPECT_EQ(proposed.parent_path(), dir.path);
    // For trap8.fits the proposal gets both an added suffix and another extension, in the same
    // folder.
    EXPECT_EQ(proposed.filename(), "trap8_bearbeitet.png");
    FileDialogResult taken;
    taken.folder = proposed.parent_path().string();
    taken.names = {proposed.filename().string()};
    prompts.AnswerSaveFile(taken);
    EXPECT_GT(w->SaveGraphic(SaveCheckRaw | SaveCheckWhole, 2), 0);
    EXPECT_TRUE(std::filesystem::exists(proposed));
    EXPECT_EQ(FileBytes(source), before) << "the source file was written";
    EXPECT_TRUE(prompts.Failures().empty());

    // Both windows have to go before the next round, which opens its own pair and picks the newest
    // again.
    for (BitmapView *view : {w, v}) {
      view->Frame()->StateQuery(0);
      view->Frame()->Destroy();
    }
    uitest::Pump();
    // A leftover file would satisfy the existence check in the next round even if nothing had been
    // saved.
    std::filesystem::remove(proposed);
  }
}

// Writes two edits into one file, the first with a local image and the second without, then reads
// them by index. This covers a good read, an edit without an image, and an index past the end.
TEST_F(ResultWindowsTest, LocalImageOfAStoredEdit) {
  BitmapView *v = OpenWith(RampImage(9, 7));
  ASSERT_TRUE(v);
  Arry local = RampImage(9, 7);
  v->UseLocalImage(local, false);
  v->Master(MasterDark).image = RampImage(9, 7);
  v->SetImageHistory("gespeichert");
  BitmapView *plain = OpenEmpty();
  ASSERT_TRUE(plain);
  plain->SetImageHistory("ohne Bild");

  const std::string name = (dir.path / "edits.qim").string();
  {
    // The inner scope ends this object after closing it, before the same file is opened again for
    // reading.
    XtdDataFile file;
    ASSERT_EQ(file.Create(name.c_str(), 0, ""), nullptr);
    // The order of writing fixes the indices used below: v becomes 0 and plain becomes 1.
    ASSERT_EQ(v->WriteEdit(file, false), nullptr);
    ASSERT_EQ(plain->WriteEdit(file, false), nullptr);
    file.Close(true);
  }
  XtdDataFile file;
  ASSERT_EQ(file.Open(name.c_str(), false), nullptr);
  Arry read;
  NewStr text;
  ASSERT_EQ(BitmapView::ReadLocalImage(file, 0, read, &text), nullptr);
  EXPECT_TRUE(SamePixels(read, *v->CurrentImage()));
  EXPECT_STREQ(text.text, "gespeichert");
  Arry none;
  // The text pointer may be null when the history is not wanted. The failure comes back as a
  // message, and the array keeps rank 0.
  EXPECT_STREQ(BitmapView::ReadLocalImage(file, 1, none, nullptr),
               "Die Bildbearbeitung enthält kein lokales Bild!");
  EXPECT_EQ(none.Rank(), 0);
  // Only indices 0 and 1 exist, so 5 must give the index message rather than the one about a
  // missing image.
  EXPECT_STREQ(BitmapView::ReadLocalImage(file, 5, none, nullptr), "Ungültiger Objektindex!");
  file.Close(false);
}

} // namespace
