// Float darks, biases and lists read by what the road knows of them, through the image window as
// a user takes it: lights listed, a master loaded or made, the lights aligned and stacked. Each
// float road is set beside its twin in 16-bit words (tests/stack/road/float_darks.py writes both
// with astropy; fpack makes the compressed copies).

#include "image/calib/calib_master.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/imagelist/list_float_scale.h"
#include "stack/road_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace float_dark_road {

using namespace roadtest;

constexpr int kLightCount = 15;
// Frames of a camera's size (6 MP), fewer of them.
constexpr int kCameraW = 3000, kCameraH = 2000, kCameraLights = 8;

std::vector<std::string> Lights(const char *ext = "fits", int n = kLightCount) {
  return Names("light", n, ext, true);
}

std::string CameraSize() {
  return std::to_string(kCameraW) + " " + std::to_string(kCameraH) + " " +
         std::to_string(kCameraLights);
}

class FloatDarkRoadTest : public RoadFixture {};

} // namespace float_dark_road

using float_dark_road::FloatDarkRoadTest;
using namespace float_dark_road;

TEST_F(FloatDarkRoadTest, FloatDarksInAduAndOfZeroToOneLieUnderTheirLights) {
  // Bias-subtracted ADU masters whose values nearly all lie under 2 (plain, clipped at 0.95, with
  // 0.5 % hot pixels), a master made of 20 float dark frames of read noise 0.3 ADU, and a 0..1
  // master as other programs write it: beside 16-bit lights and float lights in ADU each stacks
  // as the same master in words does. One master is loaded before any light and read again when
  // the lights come.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Scratch f;
  ASSERT_TRUE(Write(f, "float_darks.py", "darks"));
  const char *masters[] = {"mdark.fits", "mclip.fits", "mhot.fits", "munit.fits"};
  constexpr int kMasters = 4;
  // [lights: words, floats, twin][master, then the one made of frames]
  BitmapView *stacks[3][kMasters + 1] = {};
  for (int k = 0; k < 3; ++k) {
    const std::string dir = f.File(k == 1 ? "f" : "i");
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    if (k == 0) {
      // Before any light: read by its own values, said, and read again beside the lights.
      prompts.AnswerMessageBox(IDOK, "noch kein Lichtbild");
      ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/mdark.fits").c_str()));
      EXPECT_TRUE(v->Master(MasterDark).Has(CalibMaster::FloatEarly));
    }
    ASSERT_EQ(ListFrames(prompts, dir, Lights(), v), v);
    ASSERT_EQ(v->List()->Size(), kLightCount);
    AlignAll(*v);
    for (int m = 0; m < kMasters; ++m) {
      SCOPED_TRACE(masters[m]);
      if (k == 2) {
        ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/w" + masters[m]).c_str()));
      } else if (k == 1 || m > 0) {
        if (m < 3)
          prompts.AnswerMessageBox(IDOK, "als Werte (ADU) gelesen");
        ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/" + masters[m]).c_str()));
      }
      stacks[k][m] = StackSigmaClipped(*v);
      EXPECT_FALSE(v->Master(MasterDark).Has(CalibMaster::FloatEarly));
      StackedAll(stacks[k][m], kLightCount);
    }
    std::vector<std::string> frames;
    for (int i = 0; i < 20; ++i)
      frames.push_back((k == 2 ? "wdk" : "dk") + std::string(i < 10 ? "0" : "") +
                       std::to_string(i) + ".fits");
    prompts.AnswerOpenFile(Chosen(dir, frames));
    if (k != 2)
      prompts.AnswerMessageBox(IDOK, "als Werte (ADU) gelesen");
    {
      uitest::DialogAnswer answer({DialogStep{"Master-Dark erzeugen", {}, {}, kDarkOkId}});
      v->RunCommand(18282);
    }
    EXPECT_EQ(v->Master(MasterDark).weight, 20);
    stacks[k][kMasters] = StackSigmaClipped(*v);
    StackedAll(stacks[k][kMasters], kLightCount);
  }
  for (int k = 0; k < 2; ++k)
    for (int m = 0; m <= kMasters; ++m) {
      SCOPED_TRACE(std::string(k ? "float lights, " : "16-bit lights, ") +
                   (m < kMasters ? masters[m] : "made of 20 frames"));
      ExpectLikeTwin(stacks[k][m], stacks[2][m], 1.5);
    }
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FloatDarkRoadTest, FloatBiasInAduNearZeroIsReadAsItsValues) {
  // A float master bias of 0.2 +- 0.4 ADU beside lights of 520 ADU: read as values (its words 0
  // and 1), not as 0..1 data (13 000 words); a 0..1 master read beside the same lights is taken
  // at 0..1 (20 ADU).
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Scratch f;
  ASSERT_TRUE(Write(f, "float_darks.py", "darks"));
  BitmapView *v = ListFrames(prompts, f.File("i"), Lights());
  ASSERT_NE(v, nullptr);
  const double level = v->LightsLevel();
  EXPECT_NEAR(level, 520, 10);
  const struct {
    const char *file;
    double median;
  } cases[] = {{"mbias.fits", 0}, {"munit.fits", 20}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    ImageFileIter it(nullptr, nullptr);
    UnderLights how = UnderLights::NotFloat;
    ASSERT_TRUE(LoadUnderLights(it, (f.File("i") + "/" + c.file).c_str(), 0, level, how));
    ASSERT_NE(it.GetArray(), nullptr);
    EXPECT_NEAR(ImageWordQuantile(*it.GetArray(), 0.5), c.median, 1);
  }
  // Loaded as the bias beside the dark of the same lights (its scaling 0.5).
  prompts.AnswerMessageBox(IDOK, "als Werte (ADU) gelesen");
  ASSERT_TRUE(v->LoadMasterFile(MasterBias, (f.File("i") + "/mbias.fits").c_str(), false));
  EXPECT_NEAR(ImageWordQuantile(v->Master(MasterBias).image, 0.5), 0, 1);
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FloatDarkRoadTest, FaintAduLightsOnBothSidesOfTheLineAllStack) {
  // Faint ADU lights with 0.7 % of their values at 2 or more in some frames and 3.5 % in others,
  // such a frame first: every frame stacks, as the same frames in words do, and so do fpack's
  // lossy copies of them.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  const bool fpack = HasCommand("fpack");
  uitest::Prompts prompts;
  Scratch f;
  ASSERT_TRUE(Write(f, "float_darks.py", "faint"));
  std::vector<std::string> roads = {"f", "i"};
  if (fpack) {
    const std::string run = "cd '" + f.File("f") + "' && fpack -q 4 light*.fits";
    ASSERT_EQ(std::system(run.c_str()), 0);
    roads.push_back("fz");
  }
  std::vector<BitmapView *> stacks;
  for (const std::string &road : roads) {
    SCOPED_TRACE(road);
    const bool packed = road == "fz";
    // The first light alone would read otherwise than its list: the reading is told.
    BitmapView *v = ListFrames(prompts, f.File(packed ? "f" : road.c_str()),
                               Lights(packed ? "fits.fz" : "fits"), nullptr,
                               road != "i" ? "für die ganze Liste" : nullptr);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->List()->Size(), kLightCount);
    if (road != "i") {
      EXPECT_EQ(v->List()->lights.factor.value_or(0), 1.0);
    }
    AlignAll(*v);
    for (int i = 1; i < kLightCount; ++i)
      EXPECT_TRUE(v->List()->Entry(i)->flags & ImageListEntry::FlagIdentified) << "light " << i;
    stacks.push_back(StackSigmaClipped(*v));
    StackedAll(stacks.back(), kLightCount);
  }
  ExpectLikeTwin(stacks[0], stacks[1], 1.5);
  if (stacks.size() > 2)
    ExpectLikeTwin(stacks[2], stacks[1], 1.5);
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FloatDarkRoadTest, UnitLightsOnBothSidesOfTheLineReadAtTheListsScale) {
  // 0..1 lights with the vignetting divided out, 0.6-1.4 % of their values at 2 or more, the
  // first at 1.4 %: every light of the list reads as 0..1 data, as its twin in words.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Scratch f;
  ASSERT_TRUE(Write(f, "float_darks.py", "unit"));
  BitmapView *v = ListFrames(prompts, f.File("f"), Lights(), nullptr, "für die ganze Liste");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->List()->Size(), kLightCount);
  EXPECT_EQ(v->List()->lights.factor.value_or(0), 65534.0);
  for (int i = 0; i < kLightCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(v->LoadListEntry(i, 0, 0));
    ImageFileIter twin(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(twin, (f.File("i") + "/" + Lights()[i]).c_str(), 0, true, 1));
    ASSERT_TRUE(v->CurrentImageConst() && twin.GetArray());
    const std::vector<double> a = Layer(*v->CurrentImageConst()), b = Layer(*twin.GetArray());
    ASSERT_EQ(a.size(), b.size());
    size_t off = 0;
    for (size_t k = 0; k < a.size(); ++k)
      off += std::fabs(a[k] - b[k]) > 1;
    EXPECT_EQ(off, 0u);
  }
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FloatDarkRoadTest, FloatBiasNearZeroTakesItsShareOfTheScaledDarkAsItsWords) {
  // 16-bit lights of a camera's size, a master dark of 20.3 ADU scaled by 0.5 ("Skalierung") and
  // a float master bias of 0.2 +- 0.4 ADU, which takes the other half: read as its values it
  // stacks as its words do. Read as 0..1 data it lay at 13 000 words and the sky went black.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Scratch f;
  ASSERT_TRUE(Write(f, "float_darks.py", "bias " + CameraSize()));
  const std::string dir = f.File("i");
  BitmapView *v = ListFrames(prompts, dir, Lights("fits", kCameraLights));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->List()->Size(), kCameraLights);
  AlignAll(*v);
  for (int i = 1; i < kCameraLights; ++i)
    EXPECT_TRUE(v->List()->Entry(i)->flags & ImageListEntry::FlagIdentified) << "light " << i;
  ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/wdark20.fits").c_str()));
  v->OwnSettings().darkScale = 0.5;
  BitmapView *stack[2] = {};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k ? "bias in words" : "float bias");
    if (k == 0)
      prompts.AnswerMessageBox(IDOK, "als Werte (ADU) gelesen");
    ASSERT_TRUE(v->LoadMasterWithTemperature(MasterBias,
                                             (dir + (k ? "/wmbias.fits" : "/mbias.fits")).c_str()));
    ASSERT_EQ(v->OwnSettings().darkScale, 0.5);
    EXPECT_NEAR(ImageWordQuantile(v->Master(MasterBias).image, 0.5), 0, 1);
    stack[k] = StackSigmaClipped(*v);
    StackedAll(stack[k], kCameraLights);
  }
  ExpectLikeTwin(stack[0], stack[1], 1.5);
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FloatDarkRoadTest, UnitLightsOnBothSidesOfTheLineStackAsTheirTwin) {
  // 0..1 lights calibrated elsewhere, 0.64-1.40 % of their values at 2 or more, listed, aligned
  // and stacked: every light is stacked, the sky and the stars as those of the same lights in
  // words; at 1000 x 700 and at a camera's size.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  struct Size {
    std::string args;
    int lights;
  };
  for (const Size &size : {Size{"", kLightCount}, Size{CameraSize(), kCameraLights}}) {
    SCOPED_TRACE(size.lights);
    uitest::Prompts prompts;
    Scratch f;
    ASSERT_TRUE(Write(f, "float_darks.py", "unit " + size.args));
    BitmapView *stack[2] = {};
    for (int k = 0; k < 2; ++k) {
      BitmapView *v = ListFrames(prompts, f.File(k ? "i" : "f"), Lights("fits", size.lights),
                                 nullptr, k ? nullptr : "für die ganze Liste");
      ASSERT_NE(v, nullptr);
      ASSERT_EQ(v->List()->Size(), size.lights);
      AlignAll(*v);
      for (int i = 1; i < size.lights; ++i)
        EXPECT_TRUE(v->List()->Entry(i)->flags & ImageListEntry::FlagIdentified)
            << (k ? "twin" : "float") << " light " << i;
      stack[k] = StackSigmaClipped(*v);
      StackedAll(stack[k], size.lights);
    }
    ExpectLikeTwin(stack[0], stack[1], 1.5);
    EXPECT_TRUE(prompts.Failures().empty());
  }
}
