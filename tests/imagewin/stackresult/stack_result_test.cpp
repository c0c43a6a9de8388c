// The result window's answers to its stacking job: the final image with its description, the
// sigma dialog between passes, intermediate results of deviation-limit runs, the mix settings
// carried back.

#include "../align/align_fixture.h"

#include "imagewin/frame/bitmap_frame.h"
#include "stack/job/stack_job.h"
#include "stack/options/res/stack_options_resources.h"

#include <algorithm>
#include <filesystem>

namespace {

using namespace aligntest;

class StackResultTest : public ImageWindowTest {
protected:
  // A window whose list holds the master and n unmoved, marked frames.
  BitmapView *WithFrames(Scratch &scratch, int n) {
    const auto names = WriteFrames(scratch, std::vector<Injected>(size_t(n)), kW, kH);
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    for (const std::string &name : names)
      v->List()->AppendEntry(name.c_str());
    v->StartList();
    for (int i = 1; i < v->List()->Size(); ++i) {
      ImageListEntry &e = *v->List()->Entry(i);
      e.mismatch = 1;
      e.SetMarked(true);
    }
    Paint(*v);
    return v;
  }
  std::vector<BitmapView *> OtherViews(std::initializer_list<BitmapView *> known) {
    std::vector<BitmapView *> out;
    for (Window *c : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(c); f && f->Exists() && f->View())
        if (std::find(known.begin(), known.end(), f->View()) == known.end())
          out.push_back(f->View());
    return out;
  }
  static std::string HistoryOf(const BitmapView &v) {
    return v.History().text ? v.History().text : "";
  }
  static void CloseAll(uitest::Prompts &prompts, std::initializer_list<BitmapView *> views) {
    for (BitmapView *v : views) {
      prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
      v->Frame()->CloseWindow(0);
    }
    uitest::Pump(5);
  }
  static constexpr int kW = 160, kH = 120;
};

} // namespace

TEST_F(StackResultTest, WithoutClippingTheSumBecomesTheWindowsImage) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 3);
  ASSERT_NE(v, nullptr);
  v->List()->StackOptions = 0x80;
  DialogAnswer answer([](HDialog &d, int) {
    if (d.GetControl(kSoOkId))
      uitest::Click(d, kSoOkId);
  });
  v->RunCommand(18252);
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  const std::string h = HistoryOf(*result);
  EXPECT_NE(h.find(" : Stack(4)"), std::string::npos) << h;
  EXPECT_EQ(h.find("Sigma-Clipping"), std::string::npos) << h;
  EXPECT_EQ(h.find("Mittel-Abweichung"), std::string::npos) << h;
  ASSERT_NE(result->CurrentImage(), nullptr);
  EXPECT_EQ(result->CurrentImage()->DimSize(0), kW);
  // The list is the job's: every added frame marked, none left flagged as added, inactive.
  ASSERT_EQ(result->List()->Size(), 4);
  for (int i = 0; i < 4; ++i) {
    const ImageListEntry &e = *result->List()->Entry(i);
    EXPECT_TRUE(e.IsMarked()) << i;
    EXPECT_FALSE(e.flags & ImageListEntry::FlagAdded) << i;
  }
  EXPECT_FALSE(result->List()->active);
  CloseAll(prompts, {result, v});
}

TEST_F(StackResultTest, HighResolutionSumIsExportedBeforeTheWindowTakesIt) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 2);
  ASSERT_NE(v, nullptr);
  // Once plain, once with the export: the window's image is the same.
  std::vector<uint16_t> plain;
  for (const uint16_t options : {0x80, 0x280}) {
    v->List()->StackOptions = options;
    const std::filesystem::path out = scratch.dir / "sum.fits";
    if (options & 0x200) {
      platform::FileDialogResult chosen;
      chosen.folder = out.parent_path().string();
      chosen.names = {out.filename().string()};
      chosen.filterIndex = 2; // FITS, 32 bits
      prompts.AnswerSaveFile(chosen);
    }
    DialogAnswer answer([](HDialog &d, int) {
      if (d.GetControl(kSoOkId))
        uitest::Click(d, kSoOkId);
    });
    v->RunCommand(18252);
    const auto others = OtherViews({v});
    ASSERT_EQ(others.size(), 1u);
    BitmapView *result = others[0];
    ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
    const Arry *image = result->CurrentImage();
    ASSERT_NE(image, nullptr);
    const auto *p = reinterpret_cast<const uint16_t *>(image->Data());
    // Four 16-bit values per pixel.
    std::vector<uint16_t> pixels(p, p + size_t(image->DimSize(0)) * image->DimSize(1) * 4);
    if (options & 0x200) {
      EXPECT_TRUE(std::filesystem::exists(out));
      EXPECT_GT(std::filesystem::file_size(out), size_t(kW) * kH * 4);
      EXPECT_EQ(pixels, plain);
    } else {
      plain = pixels;
    }
    CloseAll(prompts, {result});
  }
  CloseAll(prompts, {v});
}

TEST_F(StackResultTest, CombinationWithTheMasterAsksAndSendsItsSettingsBack) {
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "Ok" : "cancelled");
    uitest::Prompts prompts;
    Scratch scratch;
    BitmapView *v = WithFrames(scratch, 2);
    ASSERT_NE(v, nullptr);
    v->List()->StackOptions = 0xA0;
    int combineDialogs = 0;
    DialogAnswer answer([&](HDialog &d, int) {
      if (dynamic_cast<StackProgressDialog *>(&d))
        return;
      if (d.GetControl(kSoOkId)) {
        uitest::Click(d, kSoOkId);
      } else if (d.GetControl(kCoOkId)) {
        ++combineDialogs;
        uitest::Type(d, kCoWeightId, "2");
        uitest::Click(d, accept ? kCoOkId : IDCANCEL);
      } else {
        ADD_FAILURE() << "unexpected dialog " << d.GetCaption();
        uitest::Click(d, IDCANCEL);
      }
    });
    v->RunCommand(18252);
    const auto others = OtherViews({v});
    ASSERT_EQ(others.size(), 1u);
    BitmapView *result = others[0];
    const Handle resultView = result->GetHandle();
    ASSERT_TRUE(uitest::PumpUntil(
        [&] { return Window::FromHandle(resultView) == nullptr || !result->CurrentStackJob(); },
        20000));
    EXPECT_EQ(combineDialogs, 1);
    if (accept) {
      EXPECT_DOUBLE_EQ(v->List()->MixWeight, 2.0);
      const std::string h = HistoryOf(*result);
      EXPECT_NE(h.find(" : Mix(40..160, 2)"), std::string::npos) << h;
      CloseAll(prompts, {result, v});
    } else {
      EXPECT_DOUBLE_EQ(v->List()->MixWeight, 5.0);
      ASSERT_TRUE(uitest::PumpUntil([&] { return Window::FromHandle(resultView) == nullptr; }));
      CloseAll(prompts, {v});
    }
  }
}

TEST_F(StackResultTest, SigmaClippingAsksBetweenPassesAndNamesItsLimit) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 4);
  ASSERT_NE(v, nullptr);
  v->List()->StackOptions = 0x2080;
  int sigmaDialogs = 0;
  DialogAnswer answer([&](HDialog &d, int) {
    if (dynamic_cast<StackProgressDialog *>(&d)) // the job's own, modeless
      return;
    if (d.GetControl(kSoOkId)) {
      uitest::Click(d, kSoOkId);
    } else if (d.GetCaption().find("Sigma-Export und Interpolation") == 0) {
      ++sigmaDialogs;
      uitest::Click(d, IDCANCEL);
    } else {
      ADD_FAILURE() << "unexpected dialog " << d.GetCaption();
      uitest::Click(d, IDCANCEL);
    }
  });
  v->RunCommand(18252);
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  EXPECT_EQ(sigmaDialogs, 1);
  const std::string h = HistoryOf(*result);
  EXPECT_NE(h.find(" : Stack(5)"), std::string::npos) << h;
  EXPECT_NE(h.find("Sigma-Clipping < 3 Sigma"), std::string::npos) << h;
  EXPECT_TRUE(OtherViews({v, result}).empty());
  CloseAll(prompts, {result, v});
}

TEST_F(StackResultTest, SigmaDialogOpensInterpolatedAndSigmaImagesUntilBothAreOff) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 4);
  ASSERT_NE(v, nullptr);
  v->List()->StackOptions = 0x2080;
  int sigmaDialogs = 0;
  DialogAnswer answer([&](HDialog &d, int) {
    if (dynamic_cast<StackProgressDialog *>(&d))
      return;
    if (d.GetControl(kSoOkId)) {
      uitest::Click(d, kSoOkId);
      return;
    }
    if (d.GetCaption() == "Sigma-Interpolation:") // its progress
      return;
    ASSERT_EQ(d.GetCaption().find("Sigma-Export und Interpolation"), 0u) << d.GetCaption();
    // First both displays on, then both off again: the run goes on.
    ++sigmaDialogs;
    uitest::Click(d, 1231); // show sigma
    uitest::Click(d, 1234); // interpolate
    uitest::Click(d, IDOK);
  });
  prompts.AnswerMessageBox(IDYES, "Farbwerten interpoliert!");
  v->RunCommand(18252);
  const auto others = OtherViews({v});
  ASSERT_FALSE(others.empty());
  BitmapView *result = others[0];
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  EXPECT_EQ(sigmaDialogs, 2);
  const auto side = OtherViews({v, result});
  ASSERT_EQ(side.size(), 2u);
  std::string histories;
  for (BitmapView *w : side) {
    histories += HistoryOf(*w) + "|";
    ASSERT_NE(w->CurrentImage(), nullptr);
  }
  EXPECT_NE(histories.find("Interpolation Sigma ("), std::string::npos) << histories;
  EXPECT_NE(histories.find("Sigma {\n\r"), std::string::npos) << histories;
  CloseAll(prompts, {side[0], side[1], result, v});
}

TEST_F(StackResultTest, DeviationLimitKeepsTheIntermediateWindowAndClosesItsOwn) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 3);
  ASSERT_NE(v, nullptr);
  v->List()->StackOptions = 0x4080;
  int deviationDialogs = 0;
  size_t windowsAtDialog = 0;
  DialogAnswer answer([&](HDialog &d, int) {
    if (dynamic_cast<StackProgressDialog *>(&d)) // the job's own, modeless
      return;
    if (d.GetControl(kSoOkId)) {
      uitest::Click(d, kSoOkId);
    } else if (d.GetControl(kDlOkId)) {
      ++deviationDialogs;
      windowsAtDialog = OtherViews({v}).size();
      uitest::Click(d, kDlOkId); // no further iteration
    } else {
      uitest::Click(d, IDCANCEL);
    }
  });
  v->RunCommand(18252);
  ASSERT_TRUE(uitest::PumpUntil([&] { return deviationDialogs == 1; }, 20000));
  // The run's own window and, shown automatically before the dialog, the intermediate one.
  EXPECT_EQ(windowsAtDialog, 2u);
  // The run's own window closes without a question.
  ASSERT_TRUE(uitest::PumpUntil([&] { return OtherViews({v}).size() == 1; }, 20000));
  BitmapView *kept = OtherViews({v})[0];
  const std::string h = HistoryOf(*kept);
  EXPECT_NE(h.find("Mittel-Abweichung ["), std::string::npos) << h;
  ASSERT_NE(kept->CurrentImage(), nullptr);
  CloseAll(prompts, {kept, v});
}

TEST_F(StackResultTest, MixSettingsComeBackThroughTheMessage) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  ImageList other;
  other.MixLimitLow = 0x0100;
  other.MixLimitHigh = 0xF000;
  other.MixWeight = 0.25;
  EXPECT_EQ(v->OnStackNotify(0, &other), 0);
  EXPECT_EQ(v->List()->MixLimitLow, 0x0100);
  EXPECT_EQ(v->List()->MixLimitHigh, 0xF000);
  EXPECT_DOUBLE_EQ(v->List()->MixWeight, 0.25);
}
