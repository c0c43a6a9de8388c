// Float flats of every normalisation on every road that reads them, beside the same flats as
// 16-bit words (float_road.py "flats": astropy's plain files, fpack's RICE and HCOMPRESS copies,
// Pillow's float TIFF): the master flat made with and without a dark taken from the frames, and
// loaded as a file, keeps the twin's shape; the stacks with the dark box ticked, as the dialog
// presets it after a master dark, take the vignetting out as the twin's do; a flat opened as a
// picture shows its shape.

#include "align/autoalign/res/auto_match_resources.h"
#include "base/array/arr_iter.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/controls/button.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/mastercalc/master_options.h"
#include "stack/options/res/stack_options_resources.h"
#include "support/dialog_answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace imagewintest;
using namespace platform;
using uitest::DialogStep;

namespace flatroad {

constexpr const char *kPython = "/usr/bin/python3";
constexpr int kW = 200, kH = 150, kLights = 15, kFlats = 8;
constexpr int kWaitMs = 600000;

bool Writers() {
  const std::string probe = std::string(kPython) +
                            " -c 'import numpy, astropy.io.fits, PIL.Image' >/dev/null 2>&1 && "
                            "command -v fpack >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// The folder of float_road.py "flats", removed at the end (ORV_KEEP_ROAD keeps it).
struct Folder {
  std::filesystem::path dir;
  bool made = false;
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_flatroad_XXXXXX").string();
    dir = mkdtemp(t.data());
    const std::string run = std::string(kPython) + " '" + ORV_TEST_DATA_DIR +
                            "/../stack/road/float_road.py' '" + dir.string() + "' flats 2>&1";
    made = std::system(run.c_str()) == 0;
  }
  ~Folder() {
    if (std::getenv("ORV_KEEP_ROAD"))
      std::printf("frames kept in %s\n", dir.c_str());
    else
      std::filesystem::remove_all(dir);
  }
  std::string In(const char *sub) const { return (dir / sub).string(); }
};

std::vector<std::string> Names(const std::string &stem, int n, const char *ext, bool two = false) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, two ? "%s%02d.%s" : "%s%d.%s", stem.c_str(), i, ext);
    names.push_back(name);
  }
  return names;
}

// The median of word `word` over a box of the image.
double Median(const Arry &a, int x0, int y0, int w, int h, int word) {
  Arr2DIter it;
  std::vector<uint16_t> v;
  if (!it.Init(const_cast<Arry *>(&a)))
    return 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      v.push_back(dRGB16Word(it.Seek(x, y), word));
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

struct Box {
  const char *where;
  int x, y;
};
constexpr int kBox = 30, kEdge = 14;
constexpr Box kCentre{"centre", (kW - kBox) / 2, (kH - kBox) / 2};
constexpr Box kCorners[] = {{"top left", kEdge, kEdge},
                            {"top right", kW - kEdge - kBox, kEdge},
                            {"bottom left", kEdge, kH - kEdge - kBox},
                            {"bottom right", kW - kEdge - kBox, kH - kEdge - kBox}};

// Corners over centre of `f` within `within` of those of `twin`, in each word.
void ExpectShapeOf(const Arry &f, const Arry &twin, int words, double within) {
  for (int c = 0; c < words; ++c) {
    const double cf = Median(f, kCentre.x, kCentre.y, kBox, kBox, c);
    const double ct = Median(twin, kCentre.x, kCentre.y, kBox, kBox, c);
    ASSERT_GT(cf, 0) << "word " << c;
    ASSERT_GT(ct, 0) << "word " << c;
    for (const Box &b : kCorners) {
      const double rf = Median(f, b.x, b.y, kBox, kBox, c) / cf;
      const double rt = Median(twin, b.x, b.y, kBox, kBox, c) / ct;
      EXPECT_NEAR(rf / rt, 1.0, within) << b.where << ", word " << c << ": " << rf << " against " << rt;
    }
  }
}

class FlatScaleRoadTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    FlatOptionRecord() = FlatMasterOptions{};
    DarkOptionRecord() = DarkMasterOptions{};
    RawComputationChoice() = -1;
  }

  static FileDialogResult Chosen(const std::string &folder, const std::vector<std::string> &names) {
    FileDialogResult r;
    r.folder = folder;
    r.names = names;
    r.filterIndex = 1;
    return r;
  }

  // A window with the lights of `sub` listed and a master dark made of its darks.
  BitmapView *LightsWithDark(uitest::Prompts &prompts, const Folder &d, const char *sub,
                             const char *lights) {
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    prompts.AnswerOpenFile(Chosen(d.In(sub), Names(lights, kLights, "fits", true)));
    v->RunCommand(18125);
    uitest::Pump();
    if (v->List()->Size() != kLights) {
      ADD_FAILURE() << sub << ": lights listed " << v->List()->Size();
      return nullptr;
    }
    prompts.AnswerOpenFile(Chosen(d.In(sub), Names("dark", 8, "fits")));
    uitest::DialogAnswer answer({DialogStep{"Master-Dark erzeugen", {}, {}, kDarkOkId}});
    v->RunCommand(18282);
    if (!v->Master(MasterDark).HasImage()) {
      ADD_FAILURE() << sub << ": no master dark";
      return nullptr;
    }
    return v;
  }

  // "Master-Flat erzeugen" of the flats, the dark box as the dialog presets it (ticked after a
  // master dark: `ticked` is what the test expects to see there) or unticked.
  static void MakeFlat(uitest::Prompts &prompts, BitmapView &v, const std::string &folder,
                       const std::vector<std::string> &flats, bool takeDark) {
    prompts.AnswerOpenFile(Chosen(folder, flats));
    bool preset = false;
    uitest::DialogAnswer answer([&](HDialog &dlg, int n) {
      if (n != 0)
        return;
      auto *box = dynamic_cast<Button *>(dlg.GetControl(kFlatSubtractDarkId));
      preset = box && box->GetCheck() == BST_CHECKED;
      if (box && !takeDark)
        box->SetCheck(BST_UNCHECKED);
      uitest::Click(dlg, kFlatOkId);
    });
    v.RunCommand(18402);
    EXPECT_TRUE(preset) << "the dark box is ticked after a master dark";
  }

  static void AlignAll(BitmapView &v) {
    uitest::DialogAnswer answer({DialogStep{"Bilder automatisch ausrichten:", {}, {}, kAmOkId},
                                 DialogStep{"Ausrichtungs-Ergebnis", {}, {}, IDOK}});
    v.RunCommand(18250);
    EXPECT_TRUE(uitest::PumpUntil([&] { return answer.answered == 2; }, kWaitMs));
  }

  // Ctrl+I, kappa 3 with sigma clipping: the result window, its job ended.
  BitmapView *Stack(BitmapView &v) {
    uitest::DialogAnswer answer(
        {{"Bilder überlagern:", {{kSoKappaId, "3"}}, {{kSoFirstCheckId + 13, true}}, kSoOkId},
         {"Sigma-Export und Interpolation", {}, {}, IDCANCEL}});
    v.RunCommand(18252);
    BitmapView *result = nullptr;
    for (Window *c : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(c); f && f->Exists() && f->View() && f->View() != &v)
        result = f->View();
    if (result)
      EXPECT_TRUE(uitest::PumpUntil([&] { return !result->CurrentStackJob(); }, kWaitMs));
    return result;
  }
};

} // namespace flatroad

using namespace flatroad;

TEST_F(FlatScaleRoadTest, MasterFlatsOfEveryNormalisationKeepTheirShapeOnEveryRoad) {
  // Each set of float flats made into a master with the dark box ticked and unticked, and its
  // master loaded as a file, beside the same flats in words: the same corners over centre within
  // 1 % (0.5 % where no dark is taken: a dark of the lights taken from flats that lost theirs
  // already weighs by the twin's own level), and no word clipped at white. Read at the lights' scale with the box ticked, flats
  // normalised to their mean were cut at 1 (corners over centre 0.90); read as their values,
  // flats above 2 in more than 1 % of their pixels fell into the words 0, 1, 2.
  if (!Writers())
    GTEST_SKIP() << "python3 with numpy, astropy and Pillow, or fpack, is missing";
  Folder d;
  ASSERT_TRUE(d.made);
  uitest::Prompts prompts;
  BitmapView *v[2] = {LightsWithDark(prompts, d, "f", "light"), LightsWithDark(prompts, d, "i", "light")};
  ASSERT_TRUE(v[0] && v[1]);
  struct Set {
    const char *stem, *ext;
    bool master; // m<stem>.fits
  };
  const Set sets[] = {{"mean", "fits", true},     {"median", "fits", true}, {"max", "fits", true},
                      {"darkest", "fits", true},  {"twilight", "fits", true}, {"deep", "fits", true},
                      {"adu", "fits", true},      {"meanrice", "fits", false},
                      {"meanhc", "fits", false},  {"meantif", "tif", false}};
  for (const Set &set : sets) {
    for (int road = 0; road < 3; ++road) {
      if (road == 2 && !set.master)
        continue;
      SCOPED_TRACE(std::string(set.stem) + (road == 0   ? ", dark ticked"
                                            : road == 1 ? ", dark unticked"
                                                        : ", master loaded"));
      Arry master[2];
      for (int k = 0; k < 2; ++k) {
        const char *sub = k ? "i" : "f";
        if (road < 2)
          MakeFlat(prompts, *v[k], d.In(sub),
                   Names(set.stem, kFlats, k ? "fits" : set.ext), road == 0);
        else
          ASSERT_TRUE(v[k]->LoadMasterFile(
              MasterFlat, (d.In(sub) + "/m" + set.stem + ".fits").c_str(), true));
        ASSERT_TRUE(v[k]->Master(MasterFlat).HasImage());
        master[k].CopyFrom(v[k]->Master(MasterFlat).image, 0);
      }
      ExpectShapeOf(master[0], master[1], 1, road == 0 ? 0.01 : 0.005);
      Arr2DIter it;
      ASSERT_TRUE(it.Init(&master[0]));
      int64_t white = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          white += dRGB16Word(it.Seek(x, y), 0) == 65535;
      EXPECT_EQ(white, 0);
    }
  }
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FlatScaleRoadTest, StacksWithTheDarkBoxTickedTakeTheVignettingOutAsTheirTwins) {
  // Flats normalised to their mean, grey (plain and fpack's RICE copy) and three-layer, made into
  // the master with the dark box ticked as the dialog presets it: the stack's corners are as
  // bright as its centre within 1 %, every light is stacked and the sky and stars agree with the
  // stack of the twin within 1 %.
  if (!Writers())
    GTEST_SKIP() << "python3 with numpy, astropy and Pillow, or fpack, is missing";
  Folder d;
  ASSERT_TRUE(d.made);
  uitest::Prompts prompts;
  struct Road {
    const char *lights, *flats;
    int words;
  };
  for (const Road &r : {Road{"light", "mean", 1}, Road{"light", "meanrice", 1},
                        Road{"clight", "cmean", 3}}) {
    SCOPED_TRACE(r.flats);
    BitmapView *stack[2] = {};
    for (int k = 0; k < 2; ++k) {
      const char *sub = k ? "i" : "f";
      BitmapView *v = LightsWithDark(prompts, d, sub, r.lights);
      ASSERT_NE(v, nullptr);
      MakeFlat(prompts, *v, d.In(sub), Names(r.flats, kFlats, "fits"), true);
      ASSERT_TRUE(v->Master(MasterFlat).HasImage());
      AlignAll(*v);
      stack[k] = Stack(*v);
      ASSERT_NE(stack[k], nullptr);
      const std::string h = stack[k]->History().text ? stack[k]->History().text : "";
      EXPECT_NE(h.find(" : Stack(15)"), std::string::npos) << h;
    }
    const Arry &f = *stack[0]->CurrentImageConst(), &t = *stack[1]->CurrentImageConst();
    ExpectShapeOf(f, t, r.words, 0.01);
    for (int c = 0; c < r.words; ++c) {
      const double centre = Median(f, kCentre.x, kCentre.y, kBox, kBox, c);
      for (const Box &b : kCorners)
        EXPECT_NEAR(Median(f, b.x, b.y, kBox, kBox, c) / centre, 1.0, 0.01) << b.where << ", " << c;
    }
  }
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FlatScaleRoadTest, AFlatNormalisedToItsMeanOpenedAsAPictureShowsItsShape) {
  // Opened alone, a flat normalised to its mean (0.72..1.16) is no picture of 0..1: read with 1
  // as white, half of it was white. In every container it shows the shape of its words.
  if (!Writers())
    GTEST_SKIP() << "python3 with numpy, astropy and Pillow, or fpack, is missing";
  Folder d;
  ASSERT_TRUE(d.made);
  ImageFileIter twin(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(twin, (d.In("i") + "/mean0.fits").c_str(), 0, true, 1));
  ASSERT_NE(twin.GetArray(), nullptr);
  for (const char *name : {"mean0.fits", "meanrice0.fits", "meanhc0.fits", "meantif0.tif"}) {
    SCOPED_TRACE(name);
    ImageFileIter it(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(it, (d.In("f") + "/" + name).c_str(), 0, true, 1));
    ASSERT_NE(it.GetArray(), nullptr);
    EXPECT_FALSE(it.HasMessage()) << (it.error.text ? it.error.text : "");
    ExpectShapeOf(*it.GetArray(), *twin.GetArray(), 1, 0.005);
    Arr2DIter a;
    ASSERT_TRUE(a.Init(it.GetArray()));
    int64_t white = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        white += dRGB16Word(a.Seek(x, y), 0) == 65535;
    EXPECT_EQ(white, 0);
  }
}
