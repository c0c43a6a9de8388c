// The result window's answers to its stacking job: the final image with its description, the
// sigma dialog between passes, intermediate results of deviation-limit runs, rejection maps, the
// refusal to clip a mixed raw addition, the window layer of the result, the mix settings
// carried back.

#include "../align/align_fixture.h"

#include "image/decode/decode_settings.h"
#include "imagewin/files/save_chooser.h"
#include "imagewin/frame/bitmap_frame.h"
#include "stack/job/stack_job.h"
#include "stack/options/res/stack_options_resources.h"
#include "stack/options/stack_options_dialog.h"
#include "support/fits_header.h"
#include "ui/shell/child_messages.h"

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
    MarkFramesAligned(*v->List());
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
  // Ctrl+I with the options confirmed as they stand, the questions between passes cancelled;
  // the result window once its job is done, else null.
  BitmapView *Stacked(BitmapView &v) {
    DialogAnswer answer([](HDialog &d, int) {
      if (!dynamic_cast<StackProgressDialog *>(&d)) // the job's own, modeless
        uitest::Click(d, d.GetControl(kSoOkId) ? kSoOkId : IDCANCEL);
    });
    v.RunCommand(18252);
    const auto others = OtherViews({&v});
    if (others.size() != 1)
      return nullptr;
    BitmapView *result = others[0];
    return uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000)
               ? result
               : nullptr;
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
  // A window whose list holds the master and n unmoved, marked frames of one star field; frame
  // hot (1..n) carries a bright outlier at (x, y).
  BitmapView *WithOutlier(Scratch &scratch, int n, int hot, int x, int y) {
    const auto field = synth::RandomStars(40, kW, kH, 17, 12);
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    for (int k = 0; k <= n; ++k) {
      Arry image = synth::Render(kW, kH, field, {1000, true, 0, static_cast<uint32_t>(k + 1)});
      if (k == hot) {
        dRGB16 p;
        p.w[0] = p.w[1] = p.w[2] = kOutlier;
        p.Store(synth::PixelAt(image, x, y));
      }
      const std::string name = scratch.File("frame" + std::to_string(k) + ".fits");
      EXPECT_EQ(WriteFitsRGB16(name.c_str(), image, false, FitsModeGrey, nullptr), nullptr);
      v->List()->AppendEntry(name.c_str());
    }
    v->StartList();
    MarkFramesAligned(*v->List());
    Paint(*v);
    return v;
  }
  static constexpr int kW = 160, kH = 120;
  static constexpr uint16_t kOutlier = 64000;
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
  EXPECT_EQ(h.find("Debayer"), std::string::npos) << h;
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

// The result window of a stack that was listed from its frames, as "Bilder auswählen" leaves
// the image name at the first frame: neither the export of the sum nor the first "... speichern
// unter" proposes a frame, where a save under the proposal would replace it.
TEST_F(StackResultTest, NoSaveOfTheResultProposesAFrame) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 2);
  ASSERT_NE(v, nullptr);
  const std::string frame = v->List()->Name(0);
  v->ImageFileName().Set(frame.c_str(), 0x01);
  v->List()->StackOptions = 0x280; // with the export of the sum
  prompts.AnswerSaveFile(std::nullopt);
  DialogAnswer answer([](HDialog &d, int) {
    if (d.GetControl(kSoOkId))
      uitest::Click(d, kSoOkId);
  });
  v->RunCommand(18252);
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  ASSERT_EQ(prompts.Records().size(), 1u);
  const std::filesystem::path exported = prompts.Records()[0].file.initialName;
  EXPECT_EQ(exported.parent_path(), scratch.dir);
  EXPECT_EQ(exported.filename(), "frame0_bearbeitet.tif");

  prompts.AnswerSaveFile(std::nullopt);
  EXPECT_EQ(result->SaveGraphic(SaveCheckRaw | SaveCheckWhole, 2), 0);
  ASSERT_EQ(prompts.Records().size(), 2u);
  const std::filesystem::path saved = prompts.Records()[1].file.initialName;
  EXPECT_EQ(saved.parent_path(), scratch.dir);
  EXPECT_EQ(saved.filename(), "frame0_bearbeitet.png");
  CloseAll(prompts, {result, v});
}

// Grey frames stack to a grey result: its image data saved as FITS and the exported sum have one
// plane of brightness; colour frames keep three.
TEST_F(StackResultTest, GreyFramesStackToAGreyResult) {
  for (const bool grey : {true, false}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    uitest::Prompts prompts;
    Scratch scratch;
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    const auto field = synth::RandomStars(40, kW, kH, 17, 12);
    for (int k = 0; k < 3; ++k) {
      const Arry image =
          synth::Render(kW, kH, field, {1000, true, 0, static_cast<uint32_t>(k + 1)});
      const std::string name = scratch.File("frame" + std::to_string(k) + ".fits");
      ASSERT_EQ(WriteFitsRGB16(name.c_str(), image, false, grey ? FitsModeGrey : 0, nullptr),
                nullptr);
      v->List()->AppendEntry(name.c_str());
    }
    v->StartList();
    MarkFramesAligned(*v->List());
    Paint(*v);
    v->List()->StackOptions = 0x280; // with the 32-bit export
    const std::filesystem::path sum = scratch.dir / "sum.fits";
    prompts.AnswerSaveFile(
        platform::FileDialogResult{sum.parent_path().string(), {sum.filename().string()}, 2});
    BitmapView *result = Stacked(*v);
    ASSERT_NE(result, nullptr);
    // The exported sum carries the weights as its last plane.
    EXPECT_EQ(testfits::IntKey(sum, "NAXIS3"), grey ? 2 : 4);
    const std::filesystem::path saved = scratch.dir / "stack.fits";
    prompts.AnswerSaveFile(
        platform::FileDialogResult{saved.parent_path().string(), {saved.filename().string()}, 6});
    ASSERT_GT(result->SaveGraphic(SaveCheckRaw | SaveCheckWhole, 2), 0);
    EXPECT_EQ(testfits::IntKey(saved, "NAXIS"), grey ? 2 : 3);
    CloseAll(prompts, {result, v});
  }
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

// A source without history hands its file name on as the history; the limits of the run follow
// it on a line of their own, in the description and in the title.
TEST_F(StackResultTest, LimitsFollowAFileNameHistoryOnALineOfTheirOwn) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 4);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->History().text == nullptr || *v->History().text == 0);
  v->ImageFileName().Set(scratch.File("kal.fits").c_str(), 0);
  v->List()->StackOptions = 0x2080;
  BitmapView *result = Stacked(*v);
  ASSERT_NE(result, nullptr);
  const std::string h = HistoryOf(*result);
  EXPECT_NE(h.find("kal.fits\r\nSigma-Clipping < 3 Sigma\r\n"), std::string::npos) << h;
  const std::string title = result->Frame()->GetCaption();
  EXPECT_NE(title.find("kal.fits Sigma-Clipping < 3 Sigma"), std::string::npos) << title;
  CloseAll(prompts, {result, v});
}

// The selection line names the limit and which frames it chose from, parentheses closed.
TEST_F(StackResultTest, SelectionLineSaysWhichFramesWereChosenFrom) {
  const struct {
    uint16_t options;
    const char *line;
  } cases[] = {
      {0x0082, "\r\nAuswahl: Limit = 1\r\n"},
      {0x0086, "\r\nAuswahl: Limit = 1 (aus allen ausgerichteten)\r\n"},
      {0x1086, "\r\nAuswahl: Limit = 1 (aus allen)\r\n"},
      {0x0084, "\r\nAuswahl: Alle ausgerichtete\r\n"},
      {0x1084, "\r\nAuswahl: Alle\r\n"},
  };
  for (const auto &c : cases) {
    uitest::Prompts prompts;
    Scratch scratch;
    BitmapView *v = WithFrames(scratch, 2);
    ASSERT_NE(v, nullptr);
    v->List()->StackOptions = c.options;
    v->List()->Dark_Difference_Limit = 0;
    BitmapView *result = Stacked(*v);
    ASSERT_NE(result, nullptr) << c.options;
    const std::string h = HistoryOf(*result);
    EXPECT_NE(h.find(c.line), std::string::npos) << c.options << ": " << h;
    CloseAll(prompts, {result, v});
  }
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

TEST_F(StackResultTest, RejectionMapsOpenAfterEveryClippingPass) {
  // Sigma clipping ends after pass 1: one map, without a pass number. A deviation limit run
  // iterated once more opens a map after pass 1 and one numbered after pass 2.
  struct Case {
    const char *name;
    uint16_t options;
    int maps;
  };
  for (const Case &c : {Case{"sigma", 0x2080, 1}, Case{"deviation limit", 0x4080, 2}}) {
    SCOPED_TRACE(c.name);
    uitest::Prompts prompts;
    Scratch scratch;
    constexpr int kHot = 2, kX = 37, kY = 81;
    BitmapView *v = WithOutlier(scratch, 5, kHot, kX, kY);
    ASSERT_NE(v, nullptr);
    v->List()->StackOptions = c.options;
    v->List()->clipKappa = 150;
    v->List()->clipUpper = 2000; // +20 %
    int deviationDialogs = 0;
    DialogAnswer answer([&](HDialog &d, int) {
      if (dynamic_cast<StackProgressDialog *>(&d))
        return;
      if (d.GetControl(kSoOkId)) {
        uitest::Click(d, kSoFirstCheckId + 19); // rejection map
        uitest::Click(d, kSoOkId);
      } else if (d.GetControl(kDlOkId)) {
        // One more iteration after pass 1, none after pass 2.
        if (++deviationDialogs <= 2)
          uitest::Click(d, kDlIterateId);
        uitest::Click(d, kDlOkId);
      } else {
        uitest::Click(d, IDCANCEL); // the sigma export
      }
    });
    v->RunCommand(18252);
    ProgramStackOptions() &= ~(1u << 19); // kept for the program run: not for the next test
    ASSERT_TRUE(uitest::PumpUntil(
        [&] {
          for (BitmapView *w : OtherViews({v}))
            if (w->CurrentStackJob())
              return false;
          return true;
        },
        20000));
    uitest::Pump(10);
    std::vector<BitmapView *> maps;
    std::vector<BitmapView *> all = OtherViews({v});
    for (BitmapView *w : all)
      if (HistoryOf(*w).rfind("Rejection-Map ", 0) == 0)
        maps.push_back(w);
    ASSERT_EQ(maps.size(), size_t(c.maps));
    for (size_t m = 0; m < maps.size(); ++m) {
      const std::string h = HistoryOf(*maps[m]);
      // The first map has no pass number, a later one names its pass.
      if (m == 0)
        EXPECT_EQ(h.rfind("Rejection-Map frame0.fits : Stack(6)", 0), 0u) << h;
      else
        EXPECT_EQ(h.rfind("Rejection-Map  2: frame0.fits", 0), 0u) << h;
      EXPECT_NE(h.find(c.options & 0x2000 ? "Sigma-Clipping < 1.5 Sigma\r\n"
                                          : "Mittel-Abweichung [-100% ... +20%]\r\n"),
                std::string::npos)
          << h;
      EXPECT_NE(h.find("Im Pixelgewicht steht der Index des Frames"), std::string::npos) << h;
      EXPECT_EQ(maps[m]->List()->Size(), 6);
      EXPECT_FALSE(maps[m]->List()->active);
      // The outlier was rejected: its value, and in the weight 1 + the frame's list index.
      const Arry *map = maps[m]->CurrentImage();
      ASSERT_NE(map, nullptr);
      ASSERT_EQ(map->DimSize(0), uint32_t(kW));
      const dRGB16 p = dRGB16::Load(synth::PixelAt(*map, kX, kY));
      EXPECT_GE(p.w[0], kOutlier - 2000) << m;
      EXPECT_EQ(p.w[3], kHot + 1) << m;
    }
    for (BitmapView *w : all) {
      prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
      w->Frame()->CloseWindow(0);
    }
    CloseAll(prompts, {v});
  }
}

TEST_F(StackResultTest, MixedBayerAndRawAdditionIsNotClipped) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 4);
  ASSERT_NE(v, nullptr);
  DecodeSettings &s = v->OwnSettings();
  s.decodeMode = static_cast<uint16_t>(s.decodeMode | DsModeBayer);
  s.options |= DsOptModeFlag20;
  // Raw frames whose entries name no pattern are added as colour after the drizzled ones.
  v->List()->Entry(2)->alignment.format = 1;
  v->List()->StackOptions = 0x2180; // sigma clipping, Bayer drizzle
  DialogAnswer answer([&](HDialog &d, int) {
    if (dynamic_cast<StackProgressDialog *>(&d))
      return;
    if (d.GetControl(kSoOkId)) {
      uitest::Click(d, kSoOkId);
    } else {
      ADD_FAILURE() << "unexpected dialog " << d.GetCaption();
      uitest::Click(d, IDCANCEL);
    }
  });
  prompts.AnswerMessageBox(IDOK, "Bei gemischter Addition von RGB- und Bayer-Bildern kann kein "
                                 "Sigma-Clipping durchgeführt werden!");
  v->RunCommand(18252);
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  // The sum of the first pass is the result.
  const std::string h = HistoryOf(*result);
  EXPECT_NE(h.find(" : Stack(5)"), std::string::npos) << h;
  EXPECT_EQ(h.find("Sigma-Clipping"), std::string::npos) << h;
  ASSERT_NE(result->CurrentImage(), nullptr);
  CloseAll(prompts, {result, v});
}

TEST_F(StackResultTest, FinishedResultIsShownInTheLayerCurrentThen) {
  int currentLayer = 2;
  const auto previous = client->onMessage;
  // The client answers the current layer while the test runs, also when it ends early.
  struct Restore {
    test::Recording<MdiClient> *client;
    test::Recording<MdiClient>::Handler previous;
    ~Restore() { client->onMessage = previous; }
  } restore{client, previous};
  client->onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kMsgLayer && m.wParam == 0 && m.lParam) {
      *reinterpret_cast<int32_t *>(m.lParam) = currentLayer;
      return 0;
    }
    return previous(m);
  };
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
  BitmapFrame *f = result->Frame();
  // The user hides the running window and moves on to another layer.
  f->SendMessage(kMsgHideShow, 1, 0);
  ASSERT_FALSE(f->IsVisible());
  currentLayer = 6;
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  EXPECT_TRUE(f->IsVisible());
  EXPECT_FALSE(f->GetState() & DMDIChild::Hidden);
  EXPECT_TRUE(f->GetLayerMask() & (1u << 6));
  CloseAll(prompts, {result, v});
}

TEST_F(StackResultTest, DrizzleOverFewCellPositionsWarnsOfItsQuality) {
  // Whole-pixel shifts put the photosites of six frames and the master on the four cells of the
  // mosaic: four on the first, one on each other; the rarest against the most: 25 %.
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 6);
  ASSERT_NE(v, nullptr);
  DecodeSettings &s = v->OwnSettings();
  s.decodeMode = static_cast<uint16_t>(s.decodeMode | DsModeBayer);
  s.options |= DsOptModeFlag20;
  const int shifts[6][2] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}, {2, 0}, {0, -2}};
  for (int k = 0; k < 6; ++k) {
    ImageAlignment &a = v->List()->Entry(k + 1)->alignment;
    a.dx = static_cast<float>(shifts[k][0] * 256);
    a.dy = static_cast<float>(shifts[k][1] * 256);
  }
  v->List()->StackOptions = 0x180; // Bayer drizzle
  DialogAnswer answer([](HDialog &d, int) {
    if (d.GetControl(kSoOkId))
      uitest::Click(d, kSoOkId);
  });
  prompts.AnswerMessageBox(IDOK, "Achtung: Die Drizzle-Korrektur der 7 Bilder ohne Interpolation\n"
                                 "    ist von eingeschränkter Qualität (25%)!");
  v->RunCommand(18252);
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(prompts.Records().back().caption, "Bayer-Drizzling:");
  CloseAll(prompts, {result, v});
}
