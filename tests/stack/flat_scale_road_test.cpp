// Float flats of every normalisation on every road that reads them, beside the same flats as
// 16-bit words (float_road.py "flats": astropy's plain files, fpack's RICE and HCOMPRESS copies,
// Pillow's float TIFF): the master flat made with and without a dark taken from the frames, and
// loaded as a file, keeps the twin's shape; the stacks with the dark box ticked, as the dialog
// presets it after a master dark, take the vignetting out as the twin's do; a flat opened as a
// picture shows its shape.

#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "platform/controls/button.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/road_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flatroad {

using namespace roadtest;

constexpr int kW = 200, kH = 150, kLights = 15, kFlats = 8;

bool Writers() { return PythonHas("numpy, astropy.io.fits, PIL.Image") && HasCommand("fpack"); }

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
    const double cf = BoxMedian(f, kCentre.x, kCentre.y, kBox, kBox, c);
    const double ct = BoxMedian(twin, kCentre.x, kCentre.y, kBox, kBox, c);
    ASSERT_GT(cf, 0) << "word " << c;
    ASSERT_GT(ct, 0) << "word " << c;
    for (const Box &b : kCorners) {
      const double rf = BoxMedian(f, b.x, b.y, kBox, kBox, c) / cf;
      const double rt = BoxMedian(twin, b.x, b.y, kBox, kBox, c) / ct;
      EXPECT_NEAR(rf / rt, 1.0, within)
          << b.where << ", word " << c << ": " << rf << " against " << rt;
    }
  }
}

class FlatScaleRoadTest : public RoadFixture {
protected:
  // A window with the lights of `sub` listed and a master dark made of its darks; `mosaics`: the
  // lights are mosaics whose files name their pattern, aligned by their stars as the frames read
  // (grey, every photosite) before the window takes the files' pattern.
  BitmapView *LightsWithDark(uitest::Prompts &prompts, const Scratch &d, const char *sub,
                             const char *lights, bool mosaics = false) {
    BitmapView *v = ListFrames(prompts, d.File(sub), Names(lights, kLights, "fits", true));
    if (!v)
      return nullptr;
    if (v->List()->Size() != kLights) {
      ADD_FAILURE() << sub << ": lights listed " << v->List()->Size();
      return nullptr;
    }
    if (mosaics)
      AlignAll(*v);
    if (mosaics && !TakeFilesPattern(prompts, *v)) {
      ADD_FAILURE() << sub << ": the lights' pattern was not taken";
      return nullptr;
    }
    prompts.AnswerOpenFile(Chosen(d.File(sub), Names("dark", 8, "fits")));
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

  // Ctrl+I on a list of mosaics asks for their format: "Ja", the format dialog with the files'
  // pattern confirmed, the stacking dialog then closed. Whether the window reads them as mosaics.
  static bool TakeFilesPattern(uitest::Prompts &prompts, BitmapView &v) {
    prompts.AnswerMessageBox(IDYES, "Das Bilddateiformat wurde noch nicht eingestellt:");
    uitest::DialogAnswer answer(
        {DialogStep{"Einstellungen für Dateiformat und Vorschau", {}, {}, IDOK},
         DialogStep{"Bilder überlagern:", {}, {}, IDCANCEL}});
    v.RunCommand(18252);
    return answer.answered == 2 && (v.OwnSettings().decodeMode & DsModeBayer) != 0;
  }
};

} // namespace flatroad

using namespace flatroad;

TEST_F(FlatScaleRoadTest, MasterFlatsOfEveryNormalisationKeepTheirShapeOnEveryRoad) {
  // Each set of float flats made into a master with the dark box ticked and unticked, and its
  // master loaded as a file, beside the same flats in words: the same corners over centre within
  // 1 % (0.5 % where no dark is taken: a dark of the lights taken from flats that lost theirs
  // already weighs by the twin's own level), and no word clipped at white. Read at the lights'
  // scale with the box ticked, flats normalised to their mean were cut at 1 (corners over centre
  // 0.90); read as their values, flats above 2 in more than 1 % of their pixels fell into the words
  // 0, 1, 2.
  if (!Writers())
    GTEST_SKIP() << "python3 with numpy, astropy and Pillow, or fpack, is missing";
  Scratch d;
  ASSERT_TRUE(Write(d, "float_road.py", "flats"));
  uitest::Prompts prompts;
  BitmapView *v[2] = {LightsWithDark(prompts, d, "f", "light"),
                      LightsWithDark(prompts, d, "i", "light")};
  ASSERT_TRUE(v[0] && v[1]);
  struct Set {
    const char *stem, *ext;
    bool master; // m<stem>.fits
  };
  const Set sets[] = {{"mean", "fits", true},     {"median", "fits", true},
                      {"max", "fits", true},      {"darkest", "fits", true},
                      {"twilight", "fits", true}, {"deep", "fits", true},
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
          MakeFlat(prompts, *v[k], d.File(sub), Names(set.stem, kFlats, k ? "fits" : set.ext),
                   road == 0);
        else
          ASSERT_TRUE(v[k]->LoadMasterFile(
              MasterFlat, (d.File(sub) + "/m" + set.stem + ".fits").c_str(), true));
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
  Scratch d;
  ASSERT_TRUE(Write(d, "float_road.py", "flats"));
  uitest::Prompts prompts;
  struct Road {
    const char *lights, *flats;
    int words;
  };
  for (const Road &r :
       {Road{"light", "mean", 1}, Road{"light", "meanrice", 1}, Road{"clight", "cmean", 3}}) {
    SCOPED_TRACE(r.flats);
    BitmapView *stack[2] = {};
    for (int k = 0; k < 2; ++k) {
      const char *sub = k ? "i" : "f";
      BitmapView *v = LightsWithDark(prompts, d, sub, r.lights);
      ASSERT_NE(v, nullptr);
      MakeFlat(prompts, *v, d.File(sub), Names(r.flats, kFlats, "fits"), true);
      ASSERT_TRUE(v->Master(MasterFlat).HasImage());
      AlignAll(*v);
      stack[k] = StackSigmaClipped(*v);
      ASSERT_NE(stack[k], nullptr);
      StackedAll(stack[k], kLights);
    }
    const Arry &f = *stack[0]->CurrentImageConst(), &t = *stack[1]->CurrentImageConst();
    ExpectShapeOf(f, t, r.words, 0.01);
    for (int c = 0; c < r.words; ++c) {
      const double centre = BoxMedian(f, kCentre.x, kCentre.y, kBox, kBox, c);
      for (const Box &b : kCorners)
        EXPECT_NEAR(BoxMedian(f, b.x, b.y, kBox, kBox, c) / centre, 1.0, 0.01)
            << b.where << ", " << c;
    }
  }
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FlatScaleRoadTest, BayerFloatFlatsTakeTheVignettingOutWithAndWithoutTheDark) {
  // Float mosaic flats normalised to their mean and vignetted per colour, as astropy writes them
  // and as fpack's RICE copies, under RGGB mosaics in ADU: made into the master with the dark box
  // ticked and unticked, each stack takes the vignetting out in every colour (corners over centre
  // within 1 %), stacks every light, and keeps the sky, stars and shape of the stack made with
  // the same flats in words.
  if (!Writers())
    GTEST_SKIP() << "python3 with numpy, astropy and Pillow, or fpack, is missing";
  Scratch d;
  ASSERT_TRUE(Write(d, "float_road.py", "bayer"));
  uitest::Prompts prompts;
  BitmapView *v[2] = {};
  for (int k = 0; k < 2; ++k) {
    v[k] = LightsWithDark(prompts, d, k ? "i" : "f", "light", true);
    ASSERT_NE(v[k], nullptr);
  }
  for (const char *flats : {"bflat", "bflatrice"})
    for (const bool takeDark : {true, false}) {
      SCOPED_TRACE(std::string(flats) + (takeDark ? ", dark ticked" : ", dark unticked"));
      BitmapView *stack[2] = {};
      for (int k = 0; k < 2; ++k) {
        MakeFlat(prompts, *v[k], d.File(k ? "i" : "f"), Names(flats, kFlats, "fits"), takeDark);
        ASSERT_TRUE(v[k]->Master(MasterFlat).HasImage());
        stack[k] = StackSigmaClipped(*v[k]);
        ASSERT_NE(stack[k], nullptr);
        StackedAll(stack[k], kLights);
      }
      ExpectLikeTwin(stack[0], stack[1], 1.5);
      const Arry &f = *stack[0]->CurrentImageConst(), &t = *stack[1]->CurrentImageConst();
      ExpectShapeOf(f, t, 3, 0.01);
      // Read as mosaics: the sky's colours, red over blue 1 / 0.8.
      EXPECT_NEAR(BoxMedian(f, kCentre.x, kCentre.y, kBox, kBox, 0) /
                      BoxMedian(f, kCentre.x, kCentre.y, kBox, kBox, 2),
                  1.25, 0.04);
      for (int c = 0; c < 3; ++c) {
        const double centre = BoxMedian(f, kCentre.x, kCentre.y, kBox, kBox, c);
        for (const Box &b : kCorners)
          EXPECT_NEAR(BoxMedian(f, b.x, b.y, kBox, kBox, c) / centre, 1.0, 0.01)
              << b.where << ", " << c;
      }
    }
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(FlatScaleRoadTest, AFlatNormalisedToItsMeanOpenedAsAPictureShowsItsShape) {
  // Opened alone, a flat normalised to its mean (0.72..1.16) is no picture of 0..1: read with 1
  // as white, half of it was white. In every container it shows the shape of its words.
  if (!Writers())
    GTEST_SKIP() << "python3 with numpy, astropy and Pillow, or fpack, is missing";
  Scratch d;
  ASSERT_TRUE(Write(d, "float_road.py", "flats"));
  ImageFileIter twin(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(twin, (d.File("i") + "/mean0.fits").c_str(), 0, true, 1));
  ASSERT_NE(twin.GetArray(), nullptr);
  for (const char *name : {"mean0.fits", "meanrice0.fits", "meanhc0.fits", "meantif0.tif"}) {
    SCOPED_TRACE(name);
    ImageFileIter it(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(it, (d.File("f") + "/" + name).c_str(), 0, true, 1));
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
