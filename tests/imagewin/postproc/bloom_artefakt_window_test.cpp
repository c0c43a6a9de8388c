// The anti-blooming correction and the Bayer artefact correction driven through the window:
// the bloom dialog's rows, the fade below a bright pixel, the missing bright pixels, the
// rectangle modes; dialog 18800's preview, channel boxes and Neutral, and the corrected result.
// The picture checks write ORV_POSTPROC_PNG_<name>.png (default postproc_<name>.png): run with
// --gtest_also_run_disabled_tests under xvfb-run.

#include "image/pixels/dib.h"
#include "imagewin/postproc/res/artefakt_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "ui/dialog/res/auto_resources.h"

#include <cstdlib>

namespace {

using namespace imagewintest;

constexpr int kW = 16, kH = 12;

Arry Grey(uint16_t value, int brightX = -1, int brightY = -1) {
  Arry a;
  CreateRGB16Image(a, kW, kH);
  Arr2DIter it;
  it.Init(&a);
  for (int x = 0; x < kW; ++x)
    for (int y = 0; y < kH; ++y)
      dRGB16::Grey(x == brightX && y == brightY ? 60000 : value).Store(it.Seek(x, y));
  return a;
}

// Red 2 % lower at cell position 1 (odd column, even row).
Arry RedChecker() {
  Arry a;
  CreateRGB16Image(a, kW, kH);
  Arr2DIter it;
  it.Init(&a);
  for (int x = 0; x < kW; ++x)
    for (int y = 0; y < kH; ++y)
      dRGB16::Make((x & 1) && !(y & 1) ? 19600 : 20000, 20000, 20000).Store(it.Seek(x, y));
  return a;
}

dRGB16 PixelOf(BitmapView &v, int x, int y) {
  Arr2DIter it;
  it.Init(v.CurrentImage());
  return dRGB16::Load(it.Seek(x, y));
}

std::string PicturePath(const std::string &what) {
  const char *prefix = std::getenv("ORV_POSTPROC_PNG");
  return std::string(prefix ? prefix : "postproc") + "_" + what + ".png";
}

uitest::DialogStep BloomDialog(const char *strength, const char *decay, const char *tolerance) {
  return {"AntiBlooming-Korrektur:",
          {{kAutoEditId, strength}, {kAutoEditId + 1, decay}, {kAutoEditId + 2, tolerance}},
          {{kAutoCheckId + 3, false}}};
}

} // namespace

TEST_F(ImageWindowTest, AntiBloomingFadesBelowABrightPixel) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(Grey(1000, 5, 10));
  ASSERT_NE(v, nullptr);
  {
    DialogAnswer answer(std::vector<uitest::DialogStep>{BloomDialog("100", "4", "15")});
    prompts.AnswerMessageBox(IDNO, "Noch lokale AntiBlooming-Korrekturen");
    v->RunCommand(17855);
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  const int expected[] = {60000, 1075, 1050, 1025, 1000};
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(PixelOf(*v, 5, 10 - k).w[1], expected[k]) << k;
  EXPECT_EQ(PixelOf(*v, 4, 9).w[1], 1000) << "other columns stay";

  // Tolerance 0: nothing is brighter than the maximum.
  {
    DialogAnswer answer(std::vector<uitest::DialogStep>{BloomDialog("100", "4", "0")});
    prompts.AnswerMessageBox(IDOK, "Keine ausreichend hellen Pixel gefunden!");
    v->RunCommand(17855);
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(PixelOf(*v, 5, 9).w[1], 1075);
}

TEST_F(ImageWindowTest, AntiBloomingRectangleModes) {
  uitest::Prompts prompts;
  // The star in the top row; a fainter one in the rectangle sets its level above the sky.
  Arry image = Grey(1000, 3, 11);
  {
    Arr2DIter it;
    it.Init(&image);
    dRGB16::Grey(2000).Store(it.Seek(4, 0));
  }
  BitmapView *v = OpenWith(std::move(image));
  ASSERT_NE(v, nullptr);
  v->RunCommand(17856);
  EXPECT_EQ(v->MouseMode(), 100);
  // A rectangle low in the image: the bright pixel above it starts the correction.
  SubField low;
  low.Reset();
  low.axis[0] = {2, 3, 1};
  low.axis[1] = {0, 4, 1};
  {
    DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"AntiBlooming-Korrektur:",
         {{kAutoEditId, "-200"}, {kAutoEditId + 1, "0"}, {kAutoEditId + 2, "15"}},
         {}}});
    prompts.AnswerMessageBox(IDYES, "Weitere AntiBlooming-Korrekturen");
    v->AntiBlooming(&low, 0);
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(v->MouseMode(), 101);
  EXPECT_EQ(PixelOf(*v, 3, 0).w[0], 800);
  EXPECT_EQ(PixelOf(*v, 3, 5).w[0], 800) << "the walk comes down from the image's top";
  EXPECT_EQ(PixelOf(*v, 5, 0).w[0], 1000);
  // Mode 101 runs again with the same settings, without the dialog, and stays.
  SubField other = low;
  other.axis[0] = {3, 2, 1};
  v->AntiBlooming(&other, 101);
  EXPECT_EQ(PixelOf(*v, 3, 0).w[0], 600);
  EXPECT_EQ(v->MouseMode(), 101);
  v->RunCommand(kCmEndMouseMode);
}

TEST_F(ImageWindowTest, BayerArtefactsPreviewAndResult) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RedChecker());
  ASSERT_NE(v, nullptr);
  const auto redByte = [&](int x, int y) { return v->DisplayDib()->Row(y)[3 * x + 2]; };
  const int before = redByte(0, 0);
  // Cancel: the preview goes, the image stays.
  DialogAnswer cancel([&](HDialog &d, int) {
    EXPECT_TRUE(v->ArtefaktPreviewActive());
    EXPECT_EQ(d.GetControl(18816)->GetCaption(), "1");
    uitest::Click(d, IDCANCEL);
  });
  v->RunCommand(17857);
  EXPECT_FALSE(v->ArtefaktPreviewActive());
  EXPECT_EQ(redByte(0, 0), before);
}

TEST_F(ImageWindowTest, BayerArtefactsCorrectTheImage) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RedChecker());
  ASSERT_NE(v, nullptr);
  int step = 0;
  DialogAnswer ok([&](HDialog &d, int) {
    ASSERT_NE(v->DisplayDib(), nullptr);
    // Unchecking red blanks it in the preview only.
    uitest::Click(d, kArtefaktRedCheckId);
    EXPECT_EQ(v->DisplayDib()->Row(0)[2], 0);
    uitest::Click(d, kArtefaktRedCheckId);
    EXPECT_GT(v->DisplayDib()->Row(0)[2], 0);
    uitest::Click(d, kArtefaktNeutralId);
    uitest::Click(d, kArtefaktNewWindowId); // the result stays in this window
    ++step;
    uitest::Click(d, IDOK);
  });
  v->RunCommand(17857);
  ASSERT_EQ(step, 1);
  // The 2 % step between columns is gone within the display's 8-bit measuring.
  const double even = PixelOf(*v, 2, 4).w[0], odd = PixelOf(*v, 3, 4).w[0];
  EXPECT_NEAR(odd / even, 1.0, 0.012);
  EXPECT_NEAR(PixelOf(*v, 3, 5).w[0] / double(PixelOf(*v, 2, 5).w[0]), 1.0, 0.012);
  EXPECT_NE(std::string(v->History().text ? v->History().text : "").find("Bayer-Artefaktkorrektur"),
            std::string::npos);
}

TEST_F(ImageWindowTest, DISABLED_WritesTheBloomAndArtefaktDialogs) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(240, 160), true);
  ASSERT_NE(v, nullptr);
  const auto save = [](Window &w, const std::string &what) {
    uitest::Pump(10);
    const Rect r = w.GetClientRect();
    MemoryDC dc({std::max(r.Width(), 1), std::max(r.Height(), 1)});
    ASSERT_TRUE(RenderWindow(w, dc));
    EXPECT_TRUE(dc.SavePng(PicturePath(what).c_str())) << what;
  };
  {
    DialogAnswer answer([&](HDialog &d, int) {
      save(d, "antibloom");
      uitest::Click(d, IDCANCEL);
    });
    v->RunCommand(17855);
  }
  DialogAnswer answer([&](HDialog &d, int) {
    uitest::Click(d, kArtefaktRedCheckId + 2); // blue off in the preview
    save(d, "18800");
    save(*v, "18800_preview");
    uitest::Click(d, IDCANCEL);
  });
  v->RunCommand(17857);
}

TEST_F(ImageWindowTest, AntiBloomingWeightsWithTheFlat) {
  uitest::Prompts prompts;
  // Column 5 from the top: 40000, 30000, then sky; the flat halves the top pixel.
  Arry image = Grey(1000), flat = Grey(65535);
  {
    Arr2DIter it;
    it.Init(&image);
    dRGB16::Grey(40000).Store(it.Seek(5, kH - 1));
    dRGB16::Grey(30000).Store(it.Seek(5, kH - 2));
    it.Init(&flat);
    dRGB16::Grey(32768).Store(it.Seek(5, kH - 1));
  }
  BitmapView *v = OpenWith(std::move(image));
  ASSERT_NE(v, nullptr);
  const auto run = [&] {
    DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"AntiBlooming-Korrektur:",
         {{kAutoEditId, "100"}, {kAutoEditId + 1, "0"}, {kAutoEditId + 2, "15"}},
         {{kAutoCheckId + 3, true}}}});
    v->RunCommand(17855);
  };
  // No flat yet: the choice is offered, and cancelling it ends the run before any change.
  prompts.AnswerOpenFile(std::nullopt);
  run();
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(PixelOf(*v, 5, kH - 3).w[0], 1000);

  ASSERT_TRUE(v->AssignMaster(MasterFlat, flat, 0, 1));
  prompts.AnswerMessageBox(IDNO, "Noch lokale AntiBlooming-Korrekturen");
  run();
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(PixelOf(*v, 5, kH - 2).w[0], 30000) << "the weighted 30000 is the brightest";
  EXPECT_EQ(PixelOf(*v, 5, kH - 3).w[0], 1100);
}
