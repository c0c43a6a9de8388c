// Float darks, biases and lists read by what the road knows of them, through the image window as
// a user takes it: lights listed, a master loaded or made, the lights aligned and stacked. Each
// float road is set beside its twin in 16-bit words (tests/stack/road/float_darks.py writes both
// with astropy; fpack makes the compressed copies).

#include "align/autoalign/res/auto_match_resources.h"
#include "image/calib/calib_master.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/pixels/drgb16.h"
#include "image/raw/raw_reader_install.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/imagelist/list_float_scale.h"
#include "stack/mastercalc/master_options.h"
#include "stack/options/res/stack_options_resources.h"
#include "support/dialog_answer.h"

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

using namespace imagewintest;
using namespace platform;
using uitest::DialogStep;

constexpr const char *kPy = "/usr/bin/python3";
constexpr int kLightCount = 15;
constexpr int kJobWaitMs = 600000;

bool Writers(std::string &missing) {
  if (std::system(
          (std::string(kPy) + " -c 'import numpy, astropy.io.fits' >/dev/null 2>&1").c_str()) == 0)
    return true;
  missing = "python3 with numpy and astropy is missing: the frames need them";
  return false;
}

struct Folder {
  std::filesystem::path dir;
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_fdark_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Folder() { std::filesystem::remove_all(dir); }
  std::string Sub(const char *s) const { return (dir / s).string(); }
};

// The frames of a case of float_darks.py.
bool Make(const Folder &f, const char *kind) {
  const std::string run = std::string(kPy) + " '" + ORV_TEST_DATA_DIR +
                          "/../stack/road/float_darks.py' '" + f.dir.string() + "' " + kind +
                          " 2>&1";
  if (std::system(run.c_str()) == 0)
    return true;
  ADD_FAILURE() << run;
  return false;
}

std::vector<std::string> Lights(const char *ext = "fits") {
  std::vector<std::string> names;
  for (int i = 0; i < kLightCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "light%02d.%s", i, ext);
    names.push_back(name);
  }
  return names;
}

FileDialogResult Chosen(const std::string &folder, const std::vector<std::string> &names) {
  FileDialogResult r;
  r.folder = folder;
  r.names = names;
  r.filterIndex = 1;
  return r;
}

// The green words of an image.
std::vector<double> Green(const Arry &a) {
  Arr2DIter it;
  std::vector<double> v;
  if (!it.Init(const_cast<Arry *>(&a)))
    return v;
  for (int64_t y = 0; y < it.cursor[1].count; ++y)
    for (int64_t x = 0; x < it.cursor[0].count; ++x)
      v.push_back(dRGB16Word(it.Seek(x, y), 1));
  return v;
}

double Median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The stack's sky (its median) and its stars' flux (all that lies above the sky), beside those of
// its twin in words: within 1 %, or `absolute` words for a faint sky.
void ExpectLikeTwin(const BitmapView *stack, const BitmapView *twin, double absolute) {
  ASSERT_TRUE(stack && twin && stack->CurrentImageConst() && twin->CurrentImageConst());
  const std::vector<double> a = Green(*stack->CurrentImageConst());
  const std::vector<double> b = Green(*twin->CurrentImageConst());
  ASSERT_EQ(a.size(), b.size());
  const double skyA = Median(a), skyB = Median(b);
  EXPECT_NEAR(skyA, skyB, std::max(absolute, 0.01 * skyB)) << "sky";
  double fluxA = 0, fluxB = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    fluxA += std::max(0.0, a[i] - skyA);
    fluxB += std::max(0.0, b[i] - skyB);
  }
  ASSERT_GT(fluxB, 0);
  EXPECT_NEAR(fluxA / fluxB, 1.0, 0.01) << "star flux";
}

class FloatDarkRoadTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    FlatOptionRecord() = FlatMasterOptions{};
    DarkOptionRecord() = DarkMasterOptions{};
    RawComputationChoice() = -1;
    InstallRawFileReader();
  }

  // A window with the lights of the folder listed (the first is the master), or v's list; `note`:
  // a message box that comes with the listing.
  BitmapView *Listed(uitest::Prompts &prompts, const std::string &folder,
                     const std::vector<std::string> &names, BitmapView *v = nullptr,
                     const char *note = nullptr) {
    if (!v)
      v = OpenEmpty();
    if (!v)
      return nullptr;
    prompts.AnswerOpenFile(Chosen(folder, names));
    if (note)
      prompts.AnswerMessageBox(IDOK, note);
    v->RunCommand(18125);
    uitest::Pump();
    return v;
  }

  static void Align(BitmapView &v) {
    uitest::DialogAnswer answer({DialogStep{"Bilder automatisch ausrichten:", {}, {}, kAmOkId},
                                 DialogStep{"Ausrichtungs-Ergebnis", {}, {}, IDOK}});
    v.RunCommand(18250);
    EXPECT_TRUE(uitest::PumpUntil([&] { return answer.answered == 2; }, kJobWaitMs));
  }

  // Ctrl+I with kappa 3 and sigma clipping: the result window, its job ended.
  BitmapView *Stack(BitmapView &v) {
    uitest::DialogAnswer answer(
        {{"Bilder überlagern:", {{kSoKappaId, "3"}}, {{kSoFirstCheckId + 13, true}}, kSoOkId},
         {"Sigma-Export und Interpolation", {}, {}, IDCANCEL}});
    std::vector<BitmapView *> before = Views();
    v.RunCommand(18252);
    BitmapView *result = nullptr;
    for (BitmapView *w : Views())
      if (std::find(before.begin(), before.end(), w) == before.end())
        result = w;
    if (result) {
      EXPECT_TRUE(uitest::PumpUntil([&] { return !result->CurrentStackJob(); }, kJobWaitMs));
    }
    return result;
  }

  std::vector<BitmapView *> Views() {
    std::vector<BitmapView *> all;
    for (Window *c : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(c); f && f->Exists() && f->View())
        all.push_back(f->View());
    return all;
  }

  static std::string History(const BitmapView &v) {
    return v.History().text ? v.History().text : "";
  }

  static bool StackedAll(const BitmapView *v) {
    const std::string h = v ? History(*v) : "";
    EXPECT_NE(h.find(" : Stack(15)"), std::string::npos) << h;
    return h.find(" : Stack(15)") != std::string::npos;
  }
};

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
  if (!Writers(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Folder f;
  ASSERT_TRUE(Make(f, "darks"));
  const char *masters[] = {"mdark.fits", "mclip.fits", "mhot.fits", "munit.fits"};
  constexpr int kMasters = 4;
  // [lights: words, floats, twin][master, then the one made of frames]
  BitmapView *stacks[3][kMasters + 1] = {};
  for (int k = 0; k < 3; ++k) {
    const std::string dir = f.Sub(k == 1 ? "f" : "i");
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    if (k == 0) {
      // Before any light: read by its own values, said, and read again beside the lights.
      prompts.AnswerMessageBox(IDOK, "noch kein Lichtbild");
      ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/mdark.fits").c_str()));
      EXPECT_TRUE(v->Master(MasterDark).Has(CalibMaster::FloatEarly));
    }
    ASSERT_EQ(Listed(prompts, dir, Lights(), v), v);
    ASSERT_EQ(v->List()->Size(), kLightCount);
    Align(*v);
    for (int m = 0; m < kMasters; ++m) {
      SCOPED_TRACE(masters[m]);
      if (k == 2) {
        ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/w" + masters[m]).c_str()));
      } else if (k == 1 || m > 0) {
        if (m < 3)
          prompts.AnswerMessageBox(IDOK, "als Werte (ADU) gelesen");
        ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/" + masters[m]).c_str()));
      }
      stacks[k][m] = Stack(*v);
      EXPECT_FALSE(v->Master(MasterDark).Has(CalibMaster::FloatEarly));
      StackedAll(stacks[k][m]);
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
    stacks[k][kMasters] = Stack(*v);
    StackedAll(stacks[k][kMasters]);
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
  if (!Writers(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Folder f;
  ASSERT_TRUE(Make(f, "darks"));
  BitmapView *v = Listed(prompts, f.Sub("i"), Lights());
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
    ASSERT_TRUE(LoadUnderLights(it, (f.Sub("i") + "/" + c.file).c_str(), 0, level, how));
    ASSERT_NE(it.GetArray(), nullptr);
    EXPECT_NEAR(ImageWordQuantile(*it.GetArray(), 0.5), c.median, 1);
  }
  // Loaded as the bias beside the dark of the same lights (its scaling 0.5).
  prompts.AnswerMessageBox(IDOK, "als Werte (ADU) gelesen");
  ASSERT_TRUE(v->LoadMasterFile(MasterBias, (f.Sub("i") + "/mbias.fits").c_str(), false));
  EXPECT_NEAR(ImageWordQuantile(v->Master(MasterBias).image, 0.5), 0, 1);
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FloatDarkRoadTest, FaintAduLightsOnBothSidesOfTheLineAllStack) {
  // Faint ADU lights with 0.7 % of their values at 2 or more in some frames and 3.5 % in others,
  // such a frame first: every frame stacks, as the same frames in words do, and so do fpack's
  // lossy copies of them.
  std::string missing;
  if (!Writers(missing))
    GTEST_SKIP() << missing;
  const bool fpack = std::system("command -v fpack >/dev/null 2>&1") == 0;
  uitest::Prompts prompts;
  Folder f;
  ASSERT_TRUE(Make(f, "faint"));
  std::vector<std::string> roads = {"f", "i"};
  if (fpack) {
    const std::string run = "cd '" + f.Sub("f") + "' && fpack -q 4 light*.fits";
    ASSERT_EQ(std::system(run.c_str()), 0);
    roads.push_back("fz");
  }
  std::vector<BitmapView *> stacks;
  for (const std::string &road : roads) {
    SCOPED_TRACE(road);
    const bool packed = road == "fz";
    // The first light alone would read otherwise than its list: the reading is told.
    BitmapView *v =
        Listed(prompts, f.Sub(packed ? "f" : road.c_str()), Lights(packed ? "fits.fz" : "fits"),
               nullptr, road != "i" ? "für die ganze Liste" : nullptr);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->List()->Size(), kLightCount);
    if (road != "i") {
      EXPECT_EQ(v->List()->lights.factor.value_or(0), 1.0);
    }
    Align(*v);
    for (int i = 1; i < kLightCount; ++i)
      EXPECT_TRUE(v->List()->Entry(i)->flags & ImageListEntry::FlagIdentified) << "light " << i;
    stacks.push_back(Stack(*v));
    StackedAll(stacks.back());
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
  if (!Writers(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Folder f;
  ASSERT_TRUE(Make(f, "unit"));
  BitmapView *v = Listed(prompts, f.Sub("f"), Lights(), nullptr, "für die ganze Liste");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->List()->Size(), kLightCount);
  EXPECT_EQ(v->List()->lights.factor.value_or(0), 65534.0);
  for (int i = 0; i < kLightCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(v->LoadListEntry(i, 0, 0));
    ImageFileIter twin(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(twin, (f.Sub("i") + "/" + Lights()[i]).c_str(), 0, true, 1));
    ASSERT_TRUE(v->CurrentImageConst() && twin.GetArray());
    const std::vector<double> a = Green(*v->CurrentImageConst()), b = Green(*twin.GetArray());
    ASSERT_EQ(a.size(), b.size());
    size_t off = 0;
    for (size_t k = 0; k < a.size(); ++k)
      off += std::fabs(a[k] - b[k]) > 1;
    EXPECT_EQ(off, 0u);
  }
  EXPECT_TRUE(prompts.Failures().empty());
}
