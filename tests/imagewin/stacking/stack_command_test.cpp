// Ctrl+I in the image window: the command's conditions, the result window that runs and holds
// the job, frames aligned by their stars while they are added, windows closed during a run, and
// the drizzling of Bayer frames.

#include "../align/align_fixture.h"

#include "image/decode/decode_settings.h"
#include "imagewin/frame/bitmap_frame.h"
#include "stack/job/stack_job.h"
#include "stack/options/res/stack_options_resources.h"
#include "ui/dialog/sel_dialogs.h"
#include "ui/edit/txt_edit.h"

#include <fitsio.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

using namespace aligntest;

class StackCommandTest : public FramesWindowTest {
protected:
  // A window whose list holds the master and the frames (written with the transforms).
  BitmapView *WithFrames(Scratch &scratch, const std::vector<Injected> &frames, bool aligned,
                         const std::vector<bool> &topDown = {}) {
    BitmapView *v = FramesWindowTest::WithFrames(scratch, frames, kW, kH, 160, topDown);
    if (!v)
      return nullptr;
    if (aligned)
      MarkFramesAligned(*v->List());
    Paint(*v);
    return v;
  }
  // The image windows of the client other than these.
  std::vector<BitmapView *> OtherViews(std::initializer_list<BitmapView *> known) {
    std::vector<BitmapView *> out;
    for (Window *c : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(c); f && f->Exists() && f->View())
        if (std::find(known.begin(), known.end(), f->View()) == known.end())
          out.push_back(f->View());
    return out;
  }
  // Ctrl+I with the options dialog accepted as it stands.
  static void StackAccepting(BitmapView &v) {
    DialogAnswer answer([](HDialog &d, int) {
      if (d.GetControl(kSoOkId))
        uitest::Click(d, kSoOkId);
    });
    v.RunCommand(18252);
  }
  // The window's image as a Bayer mosaic (RG/GB in its first row pair), decoded while stacked.
  static void BayerSource(BitmapView &v) {
    DecodeSettings &s = v.OwnSettings();
    s.decodeMode = static_cast<uint16_t>((s.decodeMode & ~DsModePatternMask) | DsModeBayer |
                                         (2 << DsModePatternShift));
    s.options |= DsOptModeFlag20;
  }
  static std::string HistoryOf(const BitmapView &v) {
    return v.History().text ? v.History().text : "";
  }
  // Ctrl+I on a list left unaligned, every dialog accepted: each frame is aligned by its stars
  // while it is added, within 0.05 pixel of its truth. The alignment's log and the history of the
  // sum's window.
  void StackAligningWhileAdded(BitmapView &v, const std::vector<Injected> &truth, std::string &log,
                               std::string &history) {
    DialogAnswer answer([&](HDialog &d, int) {
      if (dynamic_cast<AutoMatchDialog *>(&d)) {
        uitest::Click(d, kAmOkId);
      } else if (d.GetControl(kSoOkId)) {
        uitest::Click(d, kSoOkId);
      } else if (auto *c = dynamic_cast<CmntDialog *>(&d)) {
        log = c->Field(0) ? c->Field(0)->GetText() : "";
        uitest::Click(d, IDOK);
      }
    });
    v.RunCommand(18252);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !log.empty(); }, 60000));
    for (size_t k = 0; k < truth.size(); ++k) {
      const ImageListEntry &e = *v.List()->Entry(static_cast<int>(k + 1));
      EXPECT_TRUE(e.flags & ImageListEntry::FlagIdentified) << k;
      EXPECT_LT(RmsError(e, truth[k], kW, kH), 0.05) << k;
    }
    const auto others = OtherViews({&v});
    ASSERT_EQ(others.size(), 1u);
    BitmapView *result = others[0];
    ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
    history = HistoryOf(*result);
  }
  static constexpr int kW = 320, kH = 240;
};

const std::vector<Injected> &Unmoved(int n) {
  static std::vector<Injected> frames;
  frames.assign(static_cast<size_t>(n), Injected{});
  return frames;
}

} // namespace

TEST_F(StackCommandTest, DoesNothingWithoutImageOrFrames) {
  uitest::Prompts prompts;
  BitmapView *empty = OpenEmpty();
  ASSERT_NE(empty, nullptr);
  empty->RunCommand(18252);
  Scratch scratch;
  BitmapView *onlyMaster = WithFrames(scratch, {}, true);
  ASSERT_NE(onlyMaster, nullptr);
  ASSERT_NE(onlyMaster->CurrentImage(), nullptr);
  onlyMaster->RunCommand(18252);
  uitest::Pump(10);
  EXPECT_TRUE(OtherViews({empty, onlyMaster}).empty());
  EXPECT_EQ(onlyMaster->CurrentStackJob(), nullptr);
}

TEST_F(StackCommandTest, ResultWindowRunsAndHoldsTheJob) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, Unmoved(4), true);
  ASSERT_NE(v, nullptr);
  v->List()->StackOptions = 0x80;
  // The master entry loses an old alignment before the run.
  v->List()->Entry(0)->alignment.dx = 512;
  StackAccepting(*v);
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  EXPECT_EQ(v->CurrentStackJob(), nullptr); // handed over
  ASSERT_NE(result->CurrentStackJob(), nullptr);
  EXPECT_EQ(result->CurrentStackJob()->sourceWindow, v->GetHandle());
  // The window holds the job until it has taken the result.
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  const std::string history = result->History().text ? result->History().text : "";
  EXPECT_NE(history.find(" : Stack(5)"), std::string::npos) << history;
  EXPECT_TRUE(v->List()->Entry(0)->alignment.IsIdentity());
  ASSERT_NE(result->CurrentImage(), nullptr);
  EXPECT_EQ(result->CurrentImage()->DimSize(0), kW);
}

TEST_F(StackCommandTest, UnalignedFramesAreAlignedByTheirStarsWhileAdded) {
  uitest::Prompts prompts;
  Scratch scratch;
  const std::vector<Injected> truth(TwelveFrames().begin(), TwelveFrames().begin() + 4);
  BitmapView *v = WithFrames(scratch, truth, false);
  ASSERT_NE(v, nullptr);
  // Unset options: automatic alignment is part of the default.
  ASSERT_EQ(v->List()->StackOptions, ImageList::OptionUnset);
  std::string log, history;
  StackAligningWhileAdded(*v, truth, log, history);
  EXPECT_NE(log.find("frame1.fits: "), std::string::npos) << log;
  EXPECT_NE(log.find(" matches, sigma="), std::string::npos) << log;
  EXPECT_NE(history.find(" : Stack(5)"), std::string::npos) << history;
}

// A list of one sky whose files store their rows either way, as capture programs and other
// software write them: every frame stands as its file says, so every one is aligned by its stars
// and every one is added (not only those whose rows run as the master's do).
TEST_F(StackCommandTest, FramesOfBothRowOrdersAreAlignedAndAddedEveryOne) {
  uitest::Prompts prompts;
  Scratch scratch;
  const std::vector<Injected> truth(TwelveFrames().begin(), TwelveFrames().begin() + 6);
  // The master and every other frame top-down.
  const std::vector<bool> topDown = {true, false, true, false, true, false, true};
  BitmapView *v = WithFrames(scratch, truth, false, topDown);
  ASSERT_NE(v, nullptr);
  std::string log, history;
  StackAligningWhileAdded(*v, truth, log, history);
  EXPECT_NE(history.find(" : Stack(7)"), std::string::npos) << history;
}

TEST_F(StackCommandTest, ClosingAWindowDuringTheRunEndsTheJobFirst) {
  for (const bool closeSource : {false, true}) {
    SCOPED_TRACE(closeSource ? "source window" : "result window");
    uitest::Prompts prompts;
    Scratch scratch;
    BitmapView *v = WithFrames(scratch, Unmoved(30), true);
    ASSERT_NE(v, nullptr);
    v->List()->StackOptions = 0x80;
    StackAccepting(*v);
    const auto others = OtherViews({v});
    ASSERT_EQ(others.size(), 1u);
    BitmapView *result = others[0];
    StackProgressDialog *d = result->RunningStackDialog();
    ASSERT_NE(d, nullptr);
    const Handle dialog = d->GetHandle();
    ASSERT_TRUE(uitest::PumpUntil(
        [&] { return result->CurrentStackJob()->accumulator.frames >= 2; }, 20000));
    BitmapView *closed = closeSource ? v : result;
    const Handle closedView = closed->GetHandle();
    prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
    closed->Frame()->CloseWindow(0);
    // At once, not at the job's next step.
    EXPECT_EQ(Window::FromHandle(dialog), nullptr);
    uitest::Pump(10);
    EXPECT_EQ(Window::FromHandle(closedView), nullptr);
    if (closeSource) {
      // The cancelled run closes its result window without a question.
      const Handle resultView = result->GetHandle();
      ASSERT_TRUE(uitest::PumpUntil([&] { return Window::FromHandle(resultView) == nullptr; }));
    } else {
      prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
      v->Frame()->CloseWindow(0);
    }
    uitest::Pump(10);
  }
}

TEST_F(StackCommandTest, StartMeanNotChosenAsksWhetherToGoOnWithoutClipping) {
  for (const int reply : {IDYES, IDNO}) {
    SCOPED_TRACE(reply == IDYES ? "yes" : "no");
    uitest::Prompts prompts;
    Scratch scratch;
    BitmapView *v = WithFrames(scratch, Unmoved(3), true);
    ASSERT_NE(v, nullptr);
    v->List()->StackOptions = 0x4080;
    int choosers = 0;
    DialogAnswer answer([&](HDialog &d, int) {
      if (dynamic_cast<ChildSelDialog *>(&d))
        ++choosers;
      uitest::Click(d, IDCANCEL);
    });
    prompts.AnswerMessageBox(reply, "Ohne Streuungs-Clipping fortfahren?");
    Arry image;
    image.Assign(*v->CurrentImage(), 0);
    BitmapView *result = v->StackSetup(image, 0x4080 | StackOptStartMean);
    EXPECT_EQ(choosers, 1);
    EXPECT_EQ(prompts.Records().back().caption, "Streuungs-Clipping:");
    if (reply == IDYES) {
      ASSERT_NE(result, nullptr);
      StackJob *job = result->CurrentStackJob();
      ASSERT_NE(job, nullptr);
      EXPECT_EQ(job->rejection.pass, -1); // no clipping
      EXPECT_FALSE(job->Options() & StackOptDeviation);
      ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }));
      const std::string history = result->History().text ? result->History().text : "";
      EXPECT_NE(history.find(" : Stack(4)"), std::string::npos) << history;
      prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
      result->Frame()->CloseWindow(0);
    } else {
      EXPECT_EQ(result, nullptr);
      // The result window closes itself.
      uitest::Pump(10);
      EXPECT_TRUE(OtherViews({v}).empty());
    }
    prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
    v->Frame()->CloseWindow(0);
    uitest::Pump(5);
  }
}

TEST_F(StackCommandTest, BayerDrizzleAddsDeferredRawFramesAfterTheRestAndNamesTheDecoding) {
  // Raw frames whose entries name no Bayer pattern cannot be drizzled: they wait until the
  // others are in, then come as colour images. The description names the drizzle and, when the
  // window debayers its mosaics, the decoding.
  struct Case {
    const char *name;
    bool debayer, withRaw;
  };
  for (const Case &c : {Case{"mosaics only", true, false}, Case{"two raw frames", true, true},
                        Case{"mosaics kept", false, false}}) {
    SCOPED_TRACE(c.name);
    uitest::Prompts prompts;
    Scratch scratch;
    BitmapView *v = WithFrames(scratch, Unmoved(4), true);
    ASSERT_NE(v, nullptr);
    BayerSource(*v);
    if (!c.debayer)
      v->OwnSettings().options &= static_cast<uint16_t>(~DsOptModeFlag20);
    if (c.withRaw)
      for (const int k : {1, 3})
        v->List()->Entry(k)->alignment.format = 1;
    v->List()->StackOptions = 0x180; // Bayer drizzle, limited interpolation
    StackAccepting(*v);
    const auto others = OtherViews({v});
    ASSERT_EQ(others.size(), 1u);
    BitmapView *result = others[0];
    ASSERT_NE(result->CurrentStackJob(), nullptr);
    EXPECT_TRUE(result->CurrentStackJob()->DrizzleMode());
    // The run's window shows the source's mosaic as the source does, the finished sum in colour.
    EXPECT_TRUE(result->CarriesBayerData());
    ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
    EXPECT_FALSE(result->CarriesBayerData());
    const std::string h = HistoryOf(*result);
    EXPECT_NE(h.find(" : Stack(5), Bayer-Drizzle"), std::string::npos) << h;
    // The pattern as the picture's top row pair shows it (an even number of rows).
    EXPECT_EQ(h.find("\r\nDebayer, Matrix GB/RG\r\n") != std::string::npos, c.debayer) << h;
    prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
    result->Frame()->CloseWindow(0);
    prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
    v->Frame()->CloseWindow(0);
    uitest::Pump(5);
  }
}

TEST_F(StackCommandTest, ShrunkBayerFrameMakesEveryDrizzleFrameCarryChannelWeights) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, Unmoved(3), true);
  ASSERT_NE(v, nullptr);
  BayerSource(*v);
  v->List()->Entry(2)->alignment.scale = 0.9f;
  v->List()->StackOptions = 0x180;
  prompts.AnswerMessageBox(IDOK, "Mindestens ein Bayer-Bild wird auf weniger als 95% verkleinert");
  StackAccepting(*v);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(prompts.Records().back().caption, "Bayer-Drizzling:");
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  ASSERT_NE(result->CurrentStackJob(), nullptr);
  EXPECT_TRUE(result->CurrentStackJob()->accumulator.clipping);
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  EXPECT_NE(HistoryOf(*result).find(" : Stack(4)"), std::string::npos) << HistoryOf(*result);
  prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
  result->Frame()->CloseWindow(0);
  prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
  v->Frame()->CloseWindow(0);
  uitest::Pump(5);
}

TEST_F(StackCommandTest, CombinationDecodesAMosaicMasterInColour) {
  // Mosaic frames whose colour sites hold 2000, 5000 and 8000: all of them below the mix's lower
  // limit, so the combination takes the master alone (divided by the mix weight 5). Decoded by
  // its pattern the master is one colour everywhere; taken as grey it would repeat its sites.
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  for (int k = 0; k < 3; ++k) {
    Arry image;
    CreateRGB16Image(image, kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        dRGB16::Grey(static_cast<uint16_t>(2000 + 3000 * ((x & 1) + (y & 1))))
            .Store(synth::PixelAt(image, x, y));
    const std::string name = scratch.File("mosaic" + std::to_string(k) + ".fits");
    ASSERT_EQ(WriteFitsRGB16(name.c_str(), image, false, FitsModeGrey, nullptr), nullptr);
    v->List()->AppendEntry(name.c_str());
  }
  v->StartList();
  MarkFramesAligned(*v->List());
  BayerSource(*v);
  v->List()->StackOptions = 0x20; // combined with the master
  DialogAnswer answer([&](HDialog &d, int) {
    if (dynamic_cast<StackProgressDialog *>(&d))
      return;
    if (d.GetControl(kSoOkId))
      uitest::Click(d, kSoOkId);
    else if (d.GetControl(kCoOkId))
      uitest::Click(d, kCoOkId);
  });
  v->RunCommand(18252);
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  const Arry *image = result->CurrentImage();
  ASSERT_NE(image, nullptr);
  const auto at = [&](int x, int y) {
    std::array<int, 3> c{};
    for (int k = 0; k < 3; ++k)
      c[k] = dRGB16Word(synth::PixelAt(*image, x, y), k);
    return c;
  };
  const std::array<int, 3> first = at(20, 20);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  for (const auto &[x, y] : {std::pair{21, 20}, std::pair{20, 21}, std::pair{21, 21}})
    EXPECT_EQ(at(x, y), first) << x << ", " << y;
  prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
  result->Frame()->CloseWindow(0);
  prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
  v->Frame()->CloseWindow(0);
  uitest::Pump(5);
}

// A colour list: Bayer FITS frames decoded while they are read. Its master stacked alone (the
// other frame is unaligned) is a colour image like any stack of the list, not one grey layer.
TEST_F(StackCommandTest, MasterAloneOfAColourListStacksInColour) {
  uitest::Prompts prompts;
  Scratch scratch;
  constexpr int w = 64, h = 48;
  for (const char *n : {"osc0.fits", "osc1.fits"}) {
    fitsfile *f = nullptr;
    int st = 0;
    fits_create_file(&f, ("!" + (scratch.dir / n).string()).c_str(), &st);
    long axes[2] = {w, h};
    fits_create_img(f, USHORT_IMG, 2, axes, &st);
    fits_update_key_str(f, "BAYERPAT", "RGGB", nullptr, &st);
    std::vector<uint16_t> mosaic(size_t{w} * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        mosaic[size_t(y) * w + x] = (y & 1) ? ((x & 1) ? 800 : 1000) : ((x & 1) ? 1000 : 1300);
    fits_write_img(f, TUSHORT, 1, static_cast<LONGLONG>(mosaic.size()), mosaic.data(), &st);
    fits_close_file(f, &st);
    ASSERT_EQ(st, 0);
  }
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  v->OwnSettings().decodingChoice = 2; // bilinear while read
  ASSERT_EQ(v->OpenImage((scratch.dir / "osc0.fits").string().c_str()), 0);
  v->List()->AppendEntry((scratch.dir / "osc1.fits").string().c_str());
  v->List()->StackOptions = 0x80; // no alignment by stars
  EXPECT_FALSE(v->HoldsGreyData());
  {
    // Plain adding: no alignment by stars, no clipping (the program keeps some choices).
    DialogAnswer answer([](HDialog &d, int) {
      if (d.GetControl(kSoOkId))
        DialogAnswer::Answer(d, {"",
                                 {},
                                 {{kSoFirstCheckId + 13, false},
                                  {kSoFirstCheckId + 14, false},
                                  {kSoFirstCheckId + 16, false}},
                                 kSoOkId});
      else if (!dynamic_cast<StackProgressDialog *>(&d))
        DialogAnswer::Press(d, IDCANCEL);
    });
    v->RunCommand(18252);
  }
  const auto others = OtherViews({v});
  ASSERT_EQ(others.size(), 1u);
  BitmapView *result = others[0];
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->CurrentStackJob() == nullptr; }, 20000));
  ASSERT_NE(result->CurrentImage(), nullptr);
  EXPECT_FALSE(result->HoldsGreyData());
  Arr2DIter it;
  it.Init(const_cast<Arry *>(result->CurrentImage()));
  const dRGB16 p = dRGB16::Load(it.Seek(w / 2, h / 2));
  EXPECT_NEAR(p.w[0], 1300, 2);
  EXPECT_NEAR(p.w[1], 1000, 2);
  EXPECT_NEAR(p.w[2], 800, 2);
}
