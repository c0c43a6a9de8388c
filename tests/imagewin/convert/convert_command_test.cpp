// The image window's conversion command: the options accepted, the folder and format chosen,
// one file per image written by the modeless run, which is on screen with its progress; the
// type chosen in the real file dialog decides the format; a Bayer image saved undecoded at
// another scale is refused and the dialog comes again; a cancelled save dialog starts nothing.

#include "../../ui/dialog/modal_script.h"
#include "../align/align_fixture.h"

#include "image/decode/decode_settings.h"
#include "image/files/image_save.h"
#include "imagewin/convert/res/convert_resources.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/prompt/timer_steps.h"
#include "platform/qt_prompter.h"
#include "stack/convert/convert_job.h"
#include "support/fits_header.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace aligntest;

class ConvertCommandTest : public FramesWindowTest {
protected:
  BitmapView *WithFrames(Scratch &scratch, int frames) {
    BitmapView *v = FramesWindowTest::WithFrames(
        scratch, std::vector<Injected>(static_cast<size_t>(frames)), kW, kH, 20);
    if (v)
      Paint(*v);
    return v;
  }
  // The conversion run, made in the main window.
  static CnvProgressDialog *Running() {
    Application *app = Application::Current();
    Window *main = app ? app->GetMainWindow() : nullptr;
    if (!main)
      return nullptr;
    for (Window *w : main->GetChildren())
      if (auto *d = dynamic_cast<CnvProgressDialog *>(w); d && d->Exists())
        return d;
    return nullptr;
  }
  static int FilesIn(const std::filesystem::path &dir) {
    int n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir))
      ++n;
    return n;
  }
  // Converts the window's list into out as 16-bit FITS.
  void ConvertToFits(uitest::Prompts &prompts, BitmapView &v, const std::filesystem::path &out,
                     int files) {
    std::filesystem::create_directory(out);
    prompts.AnswerSaveFile(FileDialogResult{out.string(), {"x.fits"}, kFitsFilter});
    DialogAnswer answer([](HDialog &d, int) {
      if (d.GetControl(kCvOkId))
        uitest::Click(d, kCvOkId);
    });
    v.RunCommand(18253);
    EXPECT_TRUE(
        uitest::PumpUntil([&] { return Running() == nullptr && FilesIn(out) == files; }, 20000));
  }
  static constexpr int kW = 64, kH = 48;
  static constexpr int kFitsFilter = 6;
};

} // namespace

TEST_F(ConvertCommandTest, WritesEveryImageOfTheListIntoTheChosenFolder) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 3);
  ASSERT_NE(v, nullptr);
  const std::filesystem::path out = scratch.dir / "out";
  std::filesystem::create_directory(out);
  const std::string own = scratch.File("frame0.fits");
  v->ImageFileName().Set(own.c_str(), 0);
  prompts.AnswerSaveFile(FileDialogResult{out.string(), {"egal.fits"}, kFitsFilter});
  DialogAnswer answer([](HDialog &d, int) {
    if (d.GetControl(kCvOkId))
      uitest::Click(d, kCvOkId);
  });
  v->RunCommand(18253);
  EXPECT_NE(Running(), nullptr);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Running() == nullptr && FilesIn(out) == 4; }, 20000));
  // Unset options: unmarked and unaligned images are converted too.
  EXPECT_EQ(v->List()->StackOptions, 0x1084);
  // The name typed for the target stands in for the sources' names only: the window keeps its
  // own file name.
  EXPECT_STREQ(v->ImageFileName().Text(), own.c_str());
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(std::filesystem::exists(out / ("frame" + std::to_string(k) + ".fits"))) << k;
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(ConvertCommandTest, UndecodedBayerAtAnotherScaleIsRefusedAndCancelStartsNothing) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 1);
  ASSERT_NE(v, nullptr);
  v->OwnSettings().decodeMode |= DsModeBayer;
  ASSERT_TRUE(v->EffectiveMode() & DsModeBayer);
  prompts.AnswerMessageBox(IDOK, "Bayer-Bilder können nur mit Skalierungsfaktor eins erzeugt");
  prompts.AnswerSaveFile(std::nullopt);
  DialogAnswer answer([](HDialog &d, int n) {
    if (!d.GetControl(kCvOkId))
      return;
    if (n == 0) {
      uitest::Click(d, kCvFirstCheckId + 8);     // save undecoded
      uitest::Click(d, kCvScaleGroupId + 1 + 1); // 2x
    }
    // Accepted again without the box: 2x alone is allowed, the save dialog is cancelled.
    if (n == 1)
      uitest::Click(d, kCvFirstCheckId + 8);
    uitest::Click(d, kCvOkId);
  });
  v->RunCommand(18253);
  uitest::Pump(10);
  EXPECT_EQ(answer.answered, 2);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(Running(), nullptr);
  EXPECT_EQ(v->List()->StackScaling, 1);
}

TEST_F(ConvertCommandTest, ValuesAreShownAndStoredByTheAdditionsRules) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 3);
  ASSERT_NE(v, nullptr);
  ImageList &list = *v->List();
  // A block beyond the list, and words the conversion does not show.
  list.RangeFirst = 3;
  list.RangeLast = 9;
  list.clipKappa = 299;
  list.clipUpper = -250;
  list.VarianceClipLow = 3333;
  list.NormalGain = 0.7f;
  std::string shownFirst, shownLast;
  prompts.AnswerSaveFile(std::nullopt);
  DialogAnswer answer([&](HDialog &d, int) {
    if (!d.GetControl(kCvOkId))
      return;
    shownFirst = d.GetControl(kCvBlockFirstId)->GetCaption();
    shownLast = d.GetControl(kCvBlockLastId)->GetCaption();
    uitest::Type(d, kCvBackDeviationId, "1.999");
    uitest::Type(d, kCvBackIntensityId, "255.9961");
    uitest::Type(d, kCvSelectLimitId, "0.5");
    uitest::Type(d, kCvBlockFirstId, "2");
    uitest::Click(d, kCvOkId);
  });
  v->RunCommand(18253);
  uitest::Pump(10);
  EXPECT_EQ(answer.answered, 1);
  EXPECT_EQ(shownFirst, "1");
  EXPECT_EQ(shownLast, "4");
  // Brightness x 256, truncated, at most 65535.
  EXPECT_EQ(list.Dark_Difference_Limit, 511);
  EXPECT_EQ(list.Dark_Intensity_Limit, 65535);
  EXPECT_FLOAT_EQ(list.SelectLimit, 0.5f);
  EXPECT_EQ(list.RangeFirst, 2u);
  EXPECT_EQ(list.RangeLast, 4u);
  EXPECT_EQ(list.clipKappa, 299);
  EXPECT_EQ(list.clipUpper, -250);
  EXPECT_EQ(list.VarianceClipLow, 3333);
  EXPECT_FLOAT_EQ(list.NormalGain, 0.7f);
}

TEST_F(ConvertCommandTest, DISABLED_PictureOfTheOptions) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 2);
  ASSERT_NE(v, nullptr);
  v->OwnSettings().decodeMode |= DsModeBayer;
  const char *path = std::getenv("ORV_CONVERT_OPTIONS_PNG");
  DialogAnswer answer([&](HDialog &d, int) {
    if (!d.GetControl(kCvOkId))
      return;
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    EXPECT_TRUE(RenderWindow(d, dc));
    EXPECT_TRUE(dc.SavePng(path ? path : "convert_options.png"));
    d.CloseModeless(IDCANCEL);
  });
  v->RunCommand(18253);
  uitest::Pump(10);
  EXPECT_EQ(answer.answered, 1);
}

// Grey frames are converted into grey FITS files (one plane), colour frames keep their three.
TEST_F(ConvertCommandTest, GreyFramesGiveGreyFilesAndColourFramesColourOnes) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *grey = WithFrames(scratch, 2);
  ASSERT_NE(grey, nullptr);
  ConvertToFits(prompts, *grey, scratch.dir / "grey", 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(testfits::IntKey(scratch.dir / "grey" / ("frame" + std::to_string(k) + ".fits"),
                               "NAXIS"),
              2)
        << k;

  BitmapView *colour = OpenEmpty();
  ASSERT_NE(colour, nullptr);
  for (int k = 0; k < 2; ++k) {
    const std::string name = scratch.File("colour" + std::to_string(k) + ".fits");
    ASSERT_EQ(WriteFitsRGB16(name.c_str(), RampImage(kW, kH), false, 0, nullptr), nullptr);
    colour->List()->AppendEntry(name.c_str());
  }
  colour->StartList();
  Paint(*colour);
  ConvertToFits(prompts, *colour, scratch.dir / "colour", 2);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(testfits::IntKey(scratch.dir / "colour" / ("colour" + std::to_string(k) + ".fits"),
                               "NAXIS"),
              3)
        << k;
}

// The run is on screen from its start, before its first image, and its bar and status line
// follow every image converted.
TEST_F(ConvertCommandTest, TheRunIsShownWithItsProgressWhileItConverts) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 4);
  ASSERT_NE(v, nullptr);
  const std::filesystem::path out = scratch.dir / "out";
  std::filesystem::create_directory(out);
  prompts.AnswerSaveFile(FileDialogResult{out.string(), {"x.fits"}, kFitsFilter});
  DialogAnswer answer([](HDialog &d, int) {
    if (d.GetControl(kCvOkId))
      uitest::Click(d, kCvOkId);
  });
  v->RunCommand(18253);
  CnvProgressDialog *run = Running();
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->IsVisible());
  EXPECT_EQ(run->ConvertedCount(), 0);
  EXPECT_EQ(run->GetCaption(), "Bild-Konvertierung wird ausgeführt:");
  // What the run shows after each image, while it is open.
  std::vector<int> positions;
  std::vector<std::string> texts;
  ASSERT_TRUE(uitest::PumpUntil([&] {
    CnvProgressDialog *r = Running();
    if (!r)
      return true;
    const int done = r->ConvertedCount();
    if (done > 0 && (positions.empty() || positions.back() != done) && r->IsVisible()) {
      positions.push_back(r->GetBar()->GetPosition());
      texts.push_back(GetDlgItemText(*r, kProgressTextId));
    }
    return false;
  }));
  EXPECT_EQ(FilesIn(out), 5);
  ASSERT_GE(positions.size(), 2u) << "the run was not seen between its images";
  for (size_t i = 0; i < positions.size(); ++i) {
    EXPECT_GT(positions[i], i == 0 ? 0 : positions[i - 1]);
    EXPECT_EQ(texts[i], std::to_string(positions[i]) + " von 5 Bildern konvertiert");
  }
}

// The format is the type chosen in the real file dialog, also for a name typed without
// extension.
TEST_F(ConvertCommandTest, TheTypeChosenInTheFileDialogDecidesTheFormat) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 1);
  ASSERT_NE(v, nullptr);
  const std::filesystem::path out = scratch.dir / "out";
  std::filesystem::create_directory(out);
  v->ImageFileName().Set((out / "frame.png").c_str(), 0);
  DialogAnswer answer([](HDialog &d, int) {
    if (d.GetControl(kCvOkId))
      uitest::Click(d, kCvOkId);
  });
  QtPrompter qt;
  Answerer answerer;
  answerer.steps = {[] { return QtPrompter::ViewOpenDialog().has_value(); },
                    [] { return QtPrompter::ChooseFileType(kFitsFilter); },
                    [] { return QtPrompter::TypeFileName("konvert"); },
                    [] { return QtPrompter::AcceptOpenDialog(); }};
  Prompter *scripted = SetPrompter(&qt);
  v->RunCommand(18253);
  SetPrompter(scripted);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Running() == nullptr; }));
  for (int k = 0; k < 2; ++k) {
    const std::filesystem::path file = out / ("frame" + std::to_string(k) + ".fits");
    ASSERT_TRUE(std::filesystem::exists(file)) << k;
    EXPECT_EQ(testfits::IntKey(file, "NAXIS"), 2) << k;
  }
  EXPECT_EQ(FilesIn(out), 2);
}
