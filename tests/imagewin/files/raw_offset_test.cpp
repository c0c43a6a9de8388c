// A list image whose loader clipped negative values: the question with its three answers, the
// offset the loader determines, and the image read again with it. The picture of the question
// is written to ORV_NEGATIVE_VALUES_PNG (default negative_values.png) by the disabled test: run
// with --gtest_also_run_disabled_tests under xvfb-run.

#include "imagewin/view/image_window_fixture.h"
// after the window fixture, which brings the array types the FITS helpers use
#include "image/files/fits_test_util.h"
#include "stack/calib/corr_iter_prepare.h"
#include "ui/dialog/res/input_resources.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using namespace imagewintest;
using imagefiles_test::PixelAt;
using imagefiles_test::TempPath;
using imagefiles_test::WriteFitsFile;

// The first test compares the whole prompt with this for equality, so a changed word, space or
// line break in the question makes it fail.
constexpr const char *kQuestion =
    "Das Bild enthält negative Helligkeitswerte, die abgeschnitten wurden!\nWie soll verfahren "
    "werden?  (Das gewählte Verhalten kann durch Angabe eines neuen Raw-Offsets zurückgesetzt "
    "werden.)";

// A grey 4 x 4 frame of signed samples -8 .. 7.
std::string NegativeFrame(const std::string &name) {
  const std::string path = TempPath(name);
  // k counts the sixteen samples from 0, so k - 8 runs from -8 at k = 0 to 7 at k = 15.
  WriteFitsFile(path, {16, {4, 4}, {}, {}}, [](long long k) { return k - 8.0; });
  return path;
}

// Collects word 0 of the 16 pixels as a set, so samples clipped to the same value collapse into
// one entry and the set's size tells how many survived. The loops are fixed to a 4 x 4 image.
std::set<int> RedValues(const Arry &image) {
  std::set<int> values;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      values.insert(PixelAt(image, x, y).w[0]);
  return values;
}

class RawOffsetTest : public ImageWindowTest {
protected:
  // Opens a window whose list has the one file as its master, but reads nothing yet: a test can
  // still change the settings before ShowMaster loads the image. Returns null if no window opened,
  // so callers assert on it.
  BitmapView *ListOf(const std::string &file) {
    BitmapView *v = OpenEmpty();
    if (v) {
      v->SetViewFlags(kViewFitWindow, true);
      v->List()->AppendEntry(file.c_str());
      // Index 0 is the entry just appended, so the append has to come first.
      v->List()->SetMasterIndex(0);
      v->List()->active = 1;
    }
    return v;
  }
};

TEST_F(RawOffsetTest, IgnoreKeepsTheClippedImageAndAlwaysIgnoreStopsAsking) {
  const std::string file = NegativeFrame("negative.fits");
  BitmapView *v = ListOf(file);
  ASSERT_TRUE(v);
  std::vector<std::string> captions, messages;
  // The handler captures this by reference, so the later assignment changes its answer without a
  // second handler.
  int button = kButtonFirstId; // "&Ignorieren"
  DialogAnswer answer([&](HDialog &d, int) {
    captions.push_back(d.GetCaption());
    messages.push_back(GetDlgItemText(d, kInputPromptId));
    uitest::Click(d, button);
  });
  ASSERT_TRUE(v->ShowMaster(true));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], kQuestion);
  // A path of more than 40 characters is expected as the bare file name, a shorter one in full.
  EXPECT_EQ(captions[0], file.size() > 40 ? std::filesystem::path(file).filename().string() : file);
  // Clipped: -8 .. 0 all read as 0.
  EXPECT_EQ(*RedValues(*v->CurrentImage()).begin(), 0);
  // Nine samples (-8 .. 0) share the 0 and 1 .. 7 stay distinct, which makes eight values.
  EXPECT_EQ(RedValues(*v->CurrentImage()).size(), 8u);
  // The low two bits stay 0 after a plain ignore, so the next read asks again.
  EXPECT_EQ(v->OwnSettings().rawOptions & 3, 0);

  button = kButtonFirstId + 1; // "I&mmer ignorieren"
  ASSERT_TRUE(v->ReloadImage(false));
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(v->OwnSettings().rawOptions & 3, DsRawNoOverflowReport);
  ASSERT_TRUE(v->ReloadImage(false));
  EXPECT_EQ(messages.size(), 2u) << "asked again after \"Immer ignorieren\"";
}

TEST_F(RawOffsetTest, DeterminedOffsetIsProposedAndLiftsEveryPixel) {
  const std::string file = NegativeFrame("negative_offset.fits");
  BitmapView *v = ListOf(file);
  ASSERT_TRUE(v);
  std::string caption, prompt;
  int proposed = -1;
  // n numbers the dialogs from 0: first the question, then the offset input that the third button
  // leads to.
  DialogAnswer answer([&](HDialog &d, int n) {
    if (n == 0) {
      uitest::Click(d, kButtonFirstId + 2); // "&Offset bestimmen"
      return;
    }
    caption = d.GetCaption();
    prompt = GetDlgItemText(d, kInputPromptId);
    proposed = std::atoi(GetDlgItemText(d, kInputEditId).c_str());
    // Typing 10 over the proposed 8 shows that the entered value is applied, not the proposal,
    // which has to be read before this.
    uitest::Type(d, kInputEditId, "10");
    uitest::Click(d, IDOK);
  });
  ASSERT_TRUE(v->ShowMaster(true));
  EXPECT_EQ(answer.answered, 2);
  EXPECT_EQ(caption, "Offset für Raw-Bilder");
  EXPECT_EQ(prompt, "Offset, der zu allen Pixelwerten addiert wird:");
  EXPECT_EQ(proposed, 8);
  // The setting holds the offset with the opposite sign: 10 to be added is stored as -10.
  EXPECT_EQ(v->OwnSettings().zeroOffset, -10.0);
  // -8 .. 7 plus 10: sixteen distinct values from 2 on, none clipped.
  const std::set<int> values = RedValues(*v->CurrentImage());
  EXPECT_EQ(values.size(), 16u);
  EXPECT_EQ(*values.begin(), 2);
  EXPECT_EQ(*values.rbegin(), 17);
}

TEST_F(RawOffsetTest, OffsetAtTheBottomOfTheSignedRangeIsProposedWhole) {
  // One sample at -32768: the loader reports the word 0x8000, that is 32768.
  const std::string path = TempPath("negative_bottom.fits");
  WriteFitsFile(path, {16, {4, 4}, {}, {}}, [](long long k) { return k ? k - 8.0 : -32768.0; });
  const struct {
    double gain;
    int proposed;
    const char *prompt;
  } cases[] = {
      {1.0, 32768, "Offset, der zu allen Pixelwerten addiert wird:"},
      {2.0, 16384,
       "Offset, der zu allen Pixelwerten addiert wird:\n(Achtung: Begrenzung durch Gain > 1 "
       "möglich!)"},
  };
  for (const auto &c : cases) {
    BitmapView *v = ListOf(path);
    ASSERT_TRUE(v);
    // Has to be set before ShowMaster, as the proposal made during the read depends on it.
    v->OwnSettings().levelGain = c.gain;
    std::string prompt;
    int proposed = -1;
    DialogAnswer answer([&](HDialog &d, int n) {
      if (n == 0) {
        uitest::Click(d, kButtonFirstId + 2); // "&Offset bestimmen"
        return;
      }
      prompt = GetDlgItemText(d, kInputPromptId);
      proposed = std::atoi(GetDlgItemText(d, kInputEditId).c_str());
      d.HandleDialogKey(VK_ESCAPE, 0, false);
    });
    v->ShowMaster(true);
    EXPECT_EQ(proposed, c.proposed) << c.gain;
    EXPECT_EQ(prompt, c.prompt) << c.gain;
  }
}

TEST_F(RawOffsetTest, OffsetOfAFitsFrameStaysAsTheFlatPedestal) {
  const std::string file = NegativeFrame("negative_pedestal.fits");
  BitmapView *v = ListOf(file);
  ASSERT_TRUE(v);
  DecodeSettings &s = v->OwnSettings();
  // Set before the read, which applies it; s refers to the window's own settings, so changes to it
  // reach the window directly.
  s.zeroOffset = -10.0;
  s.flatCutoff = 0;
  s.rawOptions = static_cast<uint16_t>(s.rawOptions & ~DsRawNoFlatPedestal);
  ASSERT_TRUE(v->ShowMaster(true)); // -8 .. 7 lifted by 10: nothing clipped, nothing asked
  float factor[3] = {0, 0, 0};
  ASSERT_TRUE(v->RawLevelFactors(factor));
  // With a factor of 1 the offset of 10 is also 10 in image values, which gives the pedestal
  // checked below.
  EXPECT_EQ(factor[0], 1.0f);
  EXPECT_EQ(factor[2], 1.0f);

  // A flat of 20000 and 40000: the sample 12 (4 + offset 10) keeps the offset as its pedestal,
  // 10 + (12 - 10) x 0.5 = 11, where without one it would be 6.
  Arry flat;
  CreateRGB16Image(flat, 4, 4);
  Arr2DIter it;
  it.Init(&flat);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      // Only column 0 has the flat value 20000, where the factor would be 1 and the sample 12
      // would stay 12 with or without a pedestal.
      const uint16_t f = x == 0 ? 20000 : 40000;
      dRGB16::Make(f, f, f).Store(it.Seek(x, y));
    }
  ASSERT_TRUE(v->AssignMaster(MasterFlat, flat, 0, 1));
  s.options |= DsOptApplyFlat;
  CorrIter corr;
  ASSERT_TRUE(InitCorrIter(*v, corr, true, -1));
  EXPECT_EQ(corr.pedestal[0], 10);
  EXPECT_EQ(corr.meanPedestal, 10);
  dRGB16 p = dRGB16::Make(12, 12, 12);
  // Column 1 lies on the flat value 40000, so the factor is 20000 / 40000 = 0.5.
  corr.SeekTo(1, 0);
  corr.CorrectPixel(&p);
  EXPECT_EQ(p.w[0], 11);
}

TEST_F(RawOffsetTest, CancelledQuestionOrOffsetLeavesNoImage) {
  const std::string file = NegativeFrame("negative_cancel.fits");
  // Step 0 closes the question itself; step 1 asks for the offset and then closes the input, where
  // n is 1.
  for (int step : {0, 1}) {
    BitmapView *v = ListOf(file);
    ASSERT_TRUE(v);
    DialogAnswer answer([&](HDialog &d, int n) {
      if (n == 0 && step == 1)
        uitest::Click(d, kButtonFirstId + 2);
      else // Escape: the question or the offset closed without an answer
        d.HandleDialogKey(VK_ESCAPE, 0, false);
    });
    EXPECT_FALSE(v->ShowMaster(true)) << step;
    EXPECT_EQ(v->CurrentImage(), nullptr) << step;
    // A cancelled input must not store the proposed offset either.
    EXPECT_EQ(v->OwnSettings().zeroOffset, 0.0) << step;
  }
}

TEST_F(RawOffsetTest, DISABLED_NegativeValuesQuestionPicture) {
  const std::string file = NegativeFrame("a_rather_long_folder_name_for_the_frames_negative.fits");
  BitmapView *v = ListOf(file);
  ASSERT_TRUE(v);
  const char *path = std::getenv("ORV_NEGATIVE_VALUES_PNG");
  bool written = false;
  DialogAnswer answer([&](HDialog &d, int) {
    // Lets pending window messages run before the dialog is drawn into the bitmap.
    uitest::Pump(20);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    RenderWindow(d, dc);
    written = dc.SavePng(path ? path : "negative_values.png");
    // The click ends the dialog, so the picture has to be saved before it.
    uitest::Click(d, kButtonFirstId);
  });
  v->ShowMaster(true);
  // Stays false if the question never appeared or the PNG could not be saved.
  EXPECT_TRUE(written);
}

} // namespace
