// The whole road from a folder of frames to a stacked image, as a user takes it through the image
// window's menu: the lights listed, master dark and flat computed from the folder, the frames
// aligned by their stars (Ctrl+A), added with sigma clipping (Ctrl+I), the result saved as FITS
// and checked independently (fitsverify; numpy, scipy, astropy and photutils in
// tests/stack/road/). Folders of FITS and of DNG frames, and the variants: frames aligned while
// they are added, a deviation-limit run with a skipped pass, the conversion.

#include "align/autoalign/res/auto_match_resources.h"
#include "base/array/arr_iter.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/files/image_save.h"
#include "image/raw/raw_reader_install.h"
#include "imagewin/convert/res/convert_resources.h"
#include "imagewin/files/save_chooser.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/controls/button.h"
#include "stack/convert/convert_job.h"
#include "stack/imagelist/entry_format.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/stack_job.h"
#include "stack/mastercalc/master_options.h"
#include "stack/options/res/stack_options_resources.h"
#include "stack/road_fixture.h"
#include "support/dialog_answer.h"
#include "support/dng_writer.h"
#include "ui/progress/res/progress_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace roadtest;

namespace {

constexpr int kW = 320, kH = 240, kLights = 12, kDarks = 8, kFlats = 8;
// The float roads' frames (float_road.py).
constexpr int kRoadW = 200, kRoadH = 150, kRoadLights = 15, kRoadFlats = 8;

bool PythonChecksAvailable() {
  return PythonHas("numpy, scipy, astropy.io.fits, photutils.detection");
}

std::vector<uint16_t> ReadWords(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint16_t> v(bytes.size() / 2);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                 static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return v;
}

// The python generator's mosaics as DNG files of an RGGB camera, the raw files removed.
bool MosaicsToDng(const Scratch &s) {
  std::vector<std::string> stems;
  for (const auto &e : std::filesystem::directory_iterator(s.dir))
    if (e.path().extension() == ".raw")
      stems.push_back(e.path().stem().string());
  for (const std::string &stem : stems) {
    SynthDng dng;
    dng.width = kW;
    dng.height = kH;
    dng.white = 65535;
    dng.data = ReadWords(s.File(stem + ".raw"));
    if (dng.data.size() != size_t{kW} * kH || !WriteSynthDng(s.File(stem + ".dng"), dng))
      return false;
    std::filesystem::remove(s.File(stem + ".raw"));
  }
  return stems.size() == kLights + kDarks + kFlats;
}

// The job dialog of this kind that runs, if any.
template <class D> D *Running() {
  D *found = nullptr;
  std::function<void(Window *)> walk = [&](Window *w) {
    for (Window *c : w->GetChildren()) {
      if (auto *d = dynamic_cast<D *>(c); d && d->Exists())
        found = d;
      walk(c);
    }
  };
  walk(Application::Current()->GetMainWindow());
  return found;
}

class RoadTest : public RoadFixture {
protected:
  // The folder of frames: "fits" or "dng".
  bool MakeFolder(const Scratch &s, const std::string &kind) {
    if (!Write(s, "make_frames.py",
               (kind == "fits" ? "fits " : "raw ") + std::to_string(kW) + " " + std::to_string(kH)))
      return false;
    return kind == "fits" || MosaicsToDng(s);
  }

  BitmapView *ListLights(uitest::Prompts &prompts, const Scratch &s, const char *ext) {
    return ListFrames(prompts, s.dir.string(), Names("light", kLights, ext, true));
  }

  // The master flat made of the chosen flats, calibrated already: no dark taken from them.
  static void MakeCalibratedFlat(uitest::Prompts &prompts, BitmapView &v, const std::string &folder,
                                 const std::vector<std::string> &flats) {
    prompts.AnswerOpenFile(Chosen(folder, flats));
    uitest::DialogAnswer answer(
        {DialogStep{"Master-Flat erzeugen", {}, {{kFlatSubtractDarkId, false}}, kFlatOkId}});
    v.RunCommand(18402);
  }

  // Master dark and master flat from the folder, their option dialogs confirmed as they stand.
  static void MakeMasters(uitest::Prompts &prompts, const Scratch &s, BitmapView &v,
                          const char *ext) {
    prompts.AnswerOpenFile(Chosen(s.dir.string(), Names("dark", kDarks, ext)));
    {
      uitest::DialogAnswer answer({DialogStep{"Master-Dark erzeugen", {}, {}, kDarkOkId}});
      v.RunCommand(18282);
    }
    prompts.AnswerOpenFile(Chosen(s.dir.string(), Names("flat", kFlats, ext)));
    {
      uitest::DialogAnswer answer({DialogStep{"Master-Flat erzeugen", {}, {}, kFlatOkId}});
      v.RunCommand(18402);
    }
  }

  // A window of a float road's folder (float_road.py): its lights listed, the master flat made of
  // the flats, the lights aligned, every one of them by its stars. Null when that failed.
  BitmapView *FloatRoad(uitest::Prompts &prompts, const Scratch &s, const char *folder,
                        const char *lights, const std::vector<std::string> &flats) {
    const std::string dir = s.File(folder);
    BitmapView *v = ListFrames(prompts, dir, Names(lights, kRoadLights, "fits", true));
    if (!v || v->List()->Size() != kRoadLights) {
      ADD_FAILURE() << folder << ": lights listed " << (v ? v->List()->Size() : 0);
      return nullptr;
    }
    MakeCalibratedFlat(prompts, *v, dir, flats);
    if (!v->Master(MasterFlat).HasImage()) {
      ADD_FAILURE() << folder << ": no master flat";
      return nullptr;
    }
    AlignAll(*v);
    for (int i = 1; i < kRoadLights; ++i)
      EXPECT_TRUE(v->List()->Entry(i)->flags & ImageListEntry::FlagIdentified)
          << folder << ", light " << i;
    return v;
  }

  // The sigma-clipped stacks of a float road's lights, from f/ and from i/, each folder with its
  // flats; null where a road failed.
  std::array<BitmapView *, 2> StackBothFolders(uitest::Prompts &prompts, const Scratch &s,
                                               const char *lights,
                                               const std::vector<std::string> &floatFlats,
                                               const std::vector<std::string> &wordFlats) {
    std::array<BitmapView *, 2> stacks = {};
    for (int k = 0; k < 2; ++k)
      if (BitmapView *v = FloatRoad(prompts, s, k ? "i" : "f", lights, k ? wordFlats : floatFlats))
        stacks[k] = StackSigmaClipped(*v);
    return stacks;
  }

  // The window's image as a 16-bit FITS file, checked by fitsverify.
  static void SaveFits(uitest::Prompts &prompts, BitmapView &v, const std::string &file) {
    FileDialogResult r;
    r.folder = std::filesystem::path(file).parent_path().string();
    r.names = {std::filesystem::path(file).filename().string()};
    r.filterIndex = 6; // FITS
    prompts.AnswerSaveFile(r);
    ASSERT_GT(v.SaveGraphic(SaveCheckRaw | SaveCheckWhole, 2), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    if (std::system("command -v fitsverify >/dev/null 2>&1") != 0)
      std::printf("fitsverify is not installed: the FITS check is left out\n");
    else
      EXPECT_EQ(std::system(("fitsverify -q -e '" + file + "' >/dev/null 2>&1").c_str()), 0)
          << file;
  }

  // A window (v, or a new one) with the colour frames of make_colour_frames.py listed and, unless
  // v is given, aligned; `args` are the generator's arguments after the frame count (height, row
  // order, named pattern).
  BitmapView *ListColourFrames(uitest::Prompts &prompts, const Scratch &s, const std::string &args,
                               BitmapView *v = nullptr) {
    const bool align = !v;
    constexpr int kFrames = 8;
    if (!Write(s, "make_colour_frames.py", std::to_string(kFrames) + " " + args))
      return nullptr;
    v = ListFrames(prompts, s.dir.string(), Names("osc", kFrames, "fits", true), v);
    if (!v)
      return nullptr;
    if (v->List()->Size() != kFrames) {
      ADD_FAILURE() << "listed " << v->List()->Size();
      return nullptr;
    }
    if (align)
      AlignAll(*v);
    return v;
  }

  // The stacking dialogs of Ctrl+I after the format question: kappa 3, no sigma export.
  static void AnswerStacking(HDialog &d) {
    if (d.GetCaption() == "Bilder überlagern:") {
      uitest::DialogAnswer::Answer(
          d, {"", {{kSoKappaId, "3"}}, {{kSoFirstCheckId + 13, true}}, kSoOkId});
    } else if (d.GetCaption().starts_with("Sigma-Export und Interpolation")) {
      uitest::DialogAnswer::Press(d, IDCANCEL);
    } else if (!dynamic_cast<StackProgressDialog *>(&d)) {
      ADD_FAILURE() << "unexpected dialog " << d.GetCaption();
      uitest::DialogAnswer::Press(d, IDCANCEL);
    }
  }

  // The saved sum is a colour image of three layers that reads back as the window shows it, whose
  // rows run as the frames' did under the row order it declares ("TOP-DOWN" or "none"), and whose
  // sky and stars keep the colours of the scene: stars within 1 %.
  static void CheckColours(const Scratch &s, const std::string &name, const BitmapView &shown,
                           const char *rowOrder) {
    ImageFileIter back(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(back, s.File(name).c_str(), 0, true, 1));
    ASSERT_NE(back.GetArray(), nullptr);
    EXPECT_EQ(back.channels, 3);
    Arr2DIter a, b;
    ASSERT_TRUE(a.Init(back.GetArray()));
    ASSERT_TRUE(shown.CurrentImageConst() && b.Init(shown.CurrentImageConst()));
    ASSERT_EQ(a.cursor[0].count, b.cursor[0].count);
    ASSERT_EQ(a.cursor[1].count, b.cursor[1].count);
    int64_t differing = 0; // the colour words of each pixel
    for (int64_t y = 0; y < a.cursor[1].count; ++y)
      for (int64_t x = 0; x < a.cursor[0].count; ++x)
        differing += std::memcmp(a.address + x * a.cursor[0].step + y * a.cursor[1].step,
                                 b.address + x * b.cursor[0].step + y * b.cursor[1].step, 6) != 0;
    EXPECT_EQ(differing, 0) << "pixels read back otherwise than shown";
    std::string out;
    const std::string check = std::string(kPython) + " '" + Script("check_colours.py") + "' '" +
                              s.dir.string() + "' '" + s.File(name) + "' 0.01 " + rowOrder;
    EXPECT_EQ(RunShell(check, out), 0) << out;
    std::printf("%s", out.c_str());
  }

  // The independent check of a stacked image: "model" or "stars" (and "flipped" when the
  // saved rows run the other way).
  static void Check(const Scratch &s, const std::string &file, const std::string &what) {
    const std::string run = std::string(kPython) + " '" + Script("check_stack.py") + "' '" +
                            s.dir.string() + "' '" + file + "' " + what;
    std::string out;
    EXPECT_EQ(RunShell(run, out), 0) << out;
    std::printf("%s", out.c_str());
  }
};

} // namespace

TEST_F(RoadTest, FitsFolderToSigmaClippedStack) {
  if (!PythonChecksAvailable())
    GTEST_SKIP() << "python3 with numpy, scipy, astropy and photutils is missing for " << kPython
                 << ": the road's independent checks need them";
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(MakeFolder(s, "fits"));
  BitmapView *v = ListLights(prompts, s, "fits");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->List()->Size(), kLights);
  ASSERT_NE(v->CurrentImage(), nullptr);
  MakeMasters(prompts, s, *v, "fits");
  ASSERT_TRUE(v->Master(MasterDark).HasImage());
  ASSERT_TRUE(v->Master(MasterFlat).HasImage());
  AlignAll(*v);
  for (int i = 1; i < kLights; ++i)
    EXPECT_TRUE(v->List()->Entry(i)->flags & ImageListEntry::FlagIdentified) << i;

  BitmapView *result = StackSigmaClipped(*v);
  ASSERT_NE(result, nullptr);
  const std::string h = HistoryOf(*result);
  EXPECT_NE(h.find(" : Stack(12)"), std::string::npos) << h;
  EXPECT_NE(h.find("Sigma-Clipping < 3 Sigma"), std::string::npos) << h;
  SaveFits(prompts, *result, s.File("stack.fits"));
  // Signed sums (the window's negative-sums setting) come out with the list's zero offset added.
  const bool keepNegative = (v->OwnSettings().options & DsOptKeepNegative) != 0;
  Check(s, s.File("stack.fits"),
        "model offset=" + std::to_string(keepNegative ? v->List()->ZeroOffset : 0));
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(RoadTest, FloatFlatsNormalisedToOneTakeOutTheVignetting) {
  // Flats normalised to their mean as float files (0.65 to 1.15), plain and as astropy's RICE_1
  // and HCOMPRESS_1 copies, the lights beside them stored alike: the stack's sky is as bright in
  // the corners as in the centre, as with 16-bit flats. Such flats read as the words 0 and 1 and
  // made a master flat that divided nothing out (corners at 0.65 of the centre).
  if (!PythonChecksAvailable())
    GTEST_SKIP() << "python3 with numpy, scipy, astropy and photutils is missing for " << kPython
                 << ": the road's frames need them";
  for (const char *kind : {"plain", "RICE_1", "HCOMPRESS_1"}) {
    SCOPED_TRACE(kind);
    uitest::Prompts prompts;
    Scratch s;
    ASSERT_TRUE(MakeFolder(s, "fits"));
    std::string out;
    const std::string run = std::string(kPython) + " '" + Script("float_flats.py") + "' '" +
                            s.dir.string() + "' " + kind;
    ASSERT_EQ(RunShell(run, out), 0) << run << "\n" << out;
    BitmapView *v = ListLights(prompts, s, "fits");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->List()->Size(), kLights);
    prompts.AnswerOpenFile(Chosen(s.dir.string(), Names("dark", kDarks, "fits")));
    {
      uitest::DialogAnswer answer({DialogStep{"Master-Dark erzeugen", {}, {}, kDarkOkId}});
      v->RunCommand(18282);
    }
    MakeCalibratedFlat(prompts, *v, s.dir.string(), Names("flat", kFlats, "fits"));
    ASSERT_TRUE(v->Master(MasterFlat).HasImage());
    AlignAll(*v);
    BitmapView *result = StackSigmaClipped(*v);
    ASSERT_NE(result, nullptr);
    const Arry *sum = result->CurrentImageConst();
    ASSERT_NE(sum, nullptr);
    constexpr int kBox = 30, kEdge = 14;
    const double centre = BoxMedian(*sum, (kW - kBox) / 2, (kH - kBox) / 2, kBox, kBox);
    ASSERT_GT(centre, 0);
    for (const auto &[x, y] :
         {std::pair{kEdge, kEdge}, std::pair{kW - kEdge - kBox, kEdge},
          std::pair{kEdge, kH - kEdge - kBox}, std::pair{kW - kEdge - kBox, kH - kEdge - kBox}}) {
      const double corner = BoxMedian(*sum, x, y, kBox, kBox);
      EXPECT_NEAR(corner / centre, 1.0, 0.01) << "corner at " << x << "," << y;
    }
    EXPECT_TRUE(prompts.Failures().empty());
  }
}

// The stack of the float frames against the stack of their words, in each of `layers` words: box
// medians of the centre, the corners and the border band that the shifted frames leave partly
// uncovered agree within max(absolute, relative x the words' median), and the float stack's corners
// are as bright as its centre within 1 %: the vignetting is divided out.
void ExpectLikeWordStack(const BitmapView *floats, const BitmapView *words, int layers,
                         double relative, double absolute) {
  ASSERT_TRUE(floats && words && floats->CurrentImageConst() && words->CurrentImageConst());
  const Arry &f = *floats->CurrentImageConst(), &w = *words->CurrentImageConst();
  for (const Arry *a : {&f, &w}) {
    ASSERT_EQ(a->DimSize(0), uint64_t{kRoadW});
    ASSERT_EQ(a->DimSize(1), uint64_t{kRoadH});
  }
  constexpr int kBox = 30, kEdge = 14, kBand = 4;
  struct Box {
    const char *where;
    int x, y, w, h;
  };
  const Box boxes[] = {
      {"centre", (kRoadW - kBox) / 2, (kRoadH - kBox) / 2, kBox, kBox},
      {"top left", kEdge, kEdge, kBox, kBox},
      {"top right", kRoadW - kEdge - kBox, kEdge, kBox, kBox},
      {"bottom left", kEdge, kRoadH - kEdge - kBox, kBox, kBox},
      {"bottom right", kRoadW - kEdge - kBox, kRoadH - kEdge - kBox, kBox, kBox},
      {"left band", 0, kRoadH / 2 - 20, kBand, 40},
      {"right band", kRoadW - kBand, kRoadH / 2 - 20, kBand, 40},
      {"top band", kRoadW / 2 - 30, 0, 60, kBand},
      {"bottom band", kRoadW / 2 - 30, kRoadH - kBand, 60, kBand},
  };
  for (int c = 0; c < layers; ++c) {
    const Box &m = boxes[0];
    const double centre = BoxMedian(f, m.x, m.y, m.w, m.h, c);
    ASSERT_GT(centre, 0) << "word " << c;
    for (const Box &b : boxes) {
      const double mf = BoxMedian(f, b.x, b.y, b.w, b.h, c),
                   mw = BoxMedian(w, b.x, b.y, b.w, b.h, c);
      EXPECT_NEAR(mf, mw, std::max(absolute, relative * mw)) << b.where << ", word " << c;
      if (b.w == kBox && b.h == kBox) {
        EXPECT_NEAR(mf / centre, 1.0, 0.01) << b.where << ", word " << c;
      }
    }
  }
}

TEST_F(RoadTest, FloatLightsOfUnitDataStackAtTheLevelOfTheirWords) {
  // Lights of 0..1 whose largest value, a hot pixel, runs from 1.02 to 1.40 frame to frame: read
  // at one scale, their stacks (mean and sigma-clipped) are those of the same frames in words, out
  // to the border band. Read at the scale of each frame's largest value, they stacked at 0.83.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(Write(s, "float_road.py", "unit"));
  BitmapView *mean[2] = {}, *clipped[2] = {};
  for (int k = 0; k < 2; ++k) {
    BitmapView *v =
        FloatRoad(prompts, s, k ? "i" : "f", "light", Names("flat", kRoadFlats, "fits"));
    ASSERT_NE(v, nullptr);
    mean[k] = StackSigmaClipped(*v, false);
    clipped[k] = StackSigmaClipped(*v, true);
  }
  {
    SCOPED_TRACE("mean");
    ExpectLikeWordStack(mean[0], mean[1], 1, 0.003, 1.5);
  }
  {
    SCOPED_TRACE("sigma-clipped");
    ExpectLikeWordStack(clipped[0], clipped[1], 1, 0.003, 1.5);
  }
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(RoadTest, FloatLightWithOneBrightPixelStacksWithTheOthers) {
  // One light of 0..1 holds a single pixel of 7.5: one pixel decides nothing, the frame reads as
  // the others do, its stars are found and all 15 frames stack at the level of their words.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(Write(s, "float_road.py", "spike"));
  const auto flats = Names("flat", kRoadFlats, "fits");
  const auto stack = StackBothFolders(prompts, s, "light", flats, flats);
  for (BitmapView *v : stack) {
    ASSERT_NE(v, nullptr);
    StackedAll(v, kRoadLights);
  }
  ExpectLikeWordStack(stack[0], stack[1], 1, 0.003, 1.5);
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(RoadTest, FloatDarksInAduAreSubtractedAsTheirValues) {
  // Bias-subtracted float darks in ADU, 1.5..6.5 without hot pixels (loaded as the master, and
  // made of 8 such frames) and -3..5, applied to lights in ADU: the stack is that of the lights
  // less the dark in words, not black.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(Write(s, "float_road.py", "dark"));
  const char *darks[] = {"master of 1.5..6.5", "made of 8 frames", "master of -3..5"};
  BitmapView *stack[2][3] = {};
  for (int k = 0; k < 2; ++k) {
    const char *folder = k ? "i" : "f";
    BitmapView *v = FloatRoad(prompts, s, folder, "light", Names("flat", kRoadFlats, "fits"));
    ASSERT_NE(v, nullptr);
    const std::string dir = s.File(folder);
    ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/mdark.fits").c_str()));
    stack[k][0] = StackSigmaClipped(*v);
    prompts.AnswerOpenFile(Chosen(dir, Names("dark", 8, "fits")));
    {
      uitest::DialogAnswer answer({DialogStep{"Master-Dark erzeugen", {}, {}, kDarkOkId}});
      v->RunCommand(18282);
    }
    EXPECT_EQ(v->Master(MasterDark).weight, 8);
    stack[k][1] = StackSigmaClipped(*v);
    // Its negatives become 0 unsaid: only values above white are told.
    ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, (dir + "/mdarkneg.fits").c_str()));
    stack[k][2] = StackSigmaClipped(*v);
  }
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(darks[d]);
    ExpectLikeWordStack(stack[0][d], stack[1][d], 1, 0.0, 1.5);
  }
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(RoadTest, FloatFlatWithHotPixelsTakesOutTheVignetting) {
  // Flats normalised to 1 with five hot pixels at 8.1: five pixels decide nothing, the master
  // divides the vignetting out as the flats in words do.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(Write(s, "float_road.py", "hotflat"));
  const auto flats = Names("flat", kRoadFlats, "fits");
  const auto stack = StackBothFolders(prompts, s, "light", flats, flats);
  ExpectLikeWordStack(stack[0], stack[1], 1, 0.003, 1.5);
  EXPECT_TRUE(prompts.Failures().empty());
}

TEST_F(RoadTest, FlatsNormalisedToTheirMeanTakeOutTheVignettingInEveryColour) {
  // Flats normalised to their mean (0.72..1.16): grey ones as float TIFF files (Pillow's), and
  // three-layer float FITS flats under colour lights whose vignetting differs per colour. Read as
  // flats they keep their shape above 1, and correct as their words do in every colour.
  std::string missing;
  if (!FloatRoadWriters(missing))
    GTEST_SKIP() << missing;
  if (!PythonHas("PIL.Image"))
    GTEST_SKIP() << "python3-pil is missing: the float TIFF flats are written by it";
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(Write(s, "float_road.py", "mean"));
  struct Road {
    const char *what, *lights, *flats[2]; // the flats' extension in f/ and i/
    int layers;
  };
  for (const Road &r : {Road{"float TIFF", "light", {"tif", "fits"}, 1},
                        Road{"three-layer FITS", "clight", {"fits", "fits"}, 3}}) {
    SCOPED_TRACE(r.what);
    const char *stem = r.layers == 3 ? "cflat" : "flat";
    const auto stack = StackBothFolders(prompts, s, r.lights, Names(stem, kRoadFlats, r.flats[0]),
                                        Names(stem, kRoadFlats, r.flats[1]));
    ExpectLikeWordStack(stack[0], stack[1], r.layers, 0.003, 1.5);
  }
  EXPECT_TRUE(prompts.Failures().empty());
}

// The same folder stacked with the deviation limit: the second pass is skipped (paused, then
// "&Überspringen") and one more iteration asked on the last mean; the third pass ends the run,
// whose intermediate window is the result. Then the conversion writes the calibrated lights and
// never overwrites them.
TEST_F(RoadTest, DeviationLimitWithASkippedPassAndConversion) {
  if (!PythonChecksAvailable())
    GTEST_SKIP() << "python3 with numpy, scipy, astropy and photutils is missing for " << kPython
                 << ": the road's independent checks need them";
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(MakeFolder(s, "fits"));
  BitmapView *v = ListLights(prompts, s, "fits");
  ASSERT_NE(v, nullptr);
  MakeMasters(prompts, s, *v, "fits");
  AlignAll(*v);

  std::vector<bool> showEnabled;
  {
    uitest::DialogAnswer answer([&](HDialog &d, int) {
      if (d.GetCaption() == "Bilder überlagern:") {
        uitest::DialogAnswer::Answer(
            d, {"", {}, {{kSoFirstCheckId + 13, false}, {kSoFirstCheckId + 14, true}}, kSoOkId});
      } else if (d.GetCaption() == "Streuungs-Clipping:") {
        // After the skip another iteration, after the next pass the end.
        showEnabled.push_back(d.GetControl(kDlShowId)->IsEnabled());
        uitest::DialogAnswer::Answer(d,
                                     {"", {}, {{kDlIterateId, showEnabled.size() == 1}}, kDlOkId});
      } else if (!dynamic_cast<StackProgressDialog *>(&d)) {
        ADD_FAILURE() << "unexpected dialog " << d.GetCaption();
        uitest::DialogAnswer::Press(d, IDCANCEL);
      }
    });
    v->RunCommand(18252);
    BitmapView *run = NewestOther({v});
    ASSERT_NE(run, nullptr);
    const Handle runHandle = run->GetHandle();
    ASSERT_TRUE(uitest::PumpUntil(
        [&] { return run->CurrentStackJob() && run->CurrentStackJob()->rejection.pass >= 1; },
        kWaitMs));
    StackProgressDialog *dialog = Running<StackProgressDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetControl(kProgressFinishId)->GetCaption(), "&Überspringen");
    dialog->ResumeOrPause();
    ASSERT_TRUE(uitest::PumpUntil([&] { return dialog->GetRunningState() == 0; }, kWaitMs));
    uitest::DialogAnswer::Press(*dialog, kProgressFinishId);
    ASSERT_TRUE(
        uitest::PumpUntil([&] { return Window::FromHandle(runHandle) == nullptr; }, kWaitMs));
  }
  // The skipped pass offered no intermediate result; the last one shows in its own window.
  EXPECT_EQ(showEnabled, (std::vector<bool>{false, true}));
  BitmapView *mean = NewestOther({v});
  ASSERT_NE(mean, nullptr);
  const std::string h = HistoryOf(*mean);
  EXPECT_NE(h.find(" : Stack(12)"), std::string::npos) << h;
  EXPECT_NE(h.find("Mittel-Abweichung [-100% ... +10%]"), std::string::npos) << h;
  SaveFits(prompts, *mean, s.File("mean.fits"));
  Check(s, s.File("mean.fits"), "stars");

  // Conversion into a folder of its own: each light calibrated alone, under its own name.
  const std::filesystem::path out = s.dir / "out";
  std::filesystem::create_directory(out);
  const auto convert = [&](bool existing) {
    FileDialogResult target;
    target.folder = out.string();
    target.names = {"x.fits"};
    target.filterIndex = 6;
    prompts.AnswerSaveFile(target);
    // Existing names are refused one by one; Abort ends the job at the first.
    if (existing)
      prompts.AnswerMessageBox(IDABORT, "Eine Datei dieses Namens existiert bereits");
    uitest::DialogAnswer answer({DialogStep{"Bilder konvertieren", {}, {}, kCvOkId}});
    v->RunCommand(18253);
    return uitest::PumpUntil([] { return !Running<CnvProgressDialog>(); }, kWaitMs);
  };
  ASSERT_TRUE(convert(false));
  const auto lights = Names("light", kLights, "fits", true);
  for (const std::string &n : lights)
    EXPECT_TRUE(std::filesystem::exists(out / n)) << n;
  Check(s, out.string(), "converted");
  const auto written = std::filesystem::last_write_time(out / lights[0]);
  ASSERT_TRUE(convert(true));
  EXPECT_EQ(std::filesystem::last_write_time(out / lights[0]), written);
  EXPECT_TRUE(prompts.Failures().empty());
}

// The road on DNG frames of an RGGB camera, then its variant with frames left unaligned, aligned
// by their stars while they are added (option bit 16).
TEST_F(RoadTest, DngFolderToSigmaClippedStacks) {
  if (!PythonChecksAvailable())
    GTEST_SKIP() << "python3 with numpy, scipy, astropy and photutils is missing for " << kPython
                 << ": the road's independent checks need them";
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(MakeFolder(s, "dng"));
  BitmapView *v = ListLights(prompts, s, "dng");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->List()->Size(), kLights);
  MakeMasters(prompts, s, *v, "dng");
  ASSERT_TRUE(v->Master(MasterDark).HasImage());
  ASSERT_TRUE(v->Master(MasterFlat).HasImage());
  AlignAll(*v);
  BitmapView *result = StackSigmaClipped(*v);
  ASSERT_NE(result, nullptr);
  const std::string h = HistoryOf(*result);
  EXPECT_NE(h.find(" : Stack(12)"), std::string::npos) << h;
  EXPECT_NE(h.find("Sigma-Clipping < 3 Sigma"), std::string::npos) << h;
  SaveFits(prompts, *result, s.File("stack.fits"));
  // Raw rows run from the top, FITS rows from the bottom; the mosaics are decoded by bilinear
  // interpolation, which widens the stars.
  Check(s, s.File("stack.fits"), "stars flipped demosaiced");

  // A second window with the lights still unaligned: they are aligned by their stars while they
  // are added (option bit 16), the log shown at the end.
  BitmapView *w = ListLights(prompts, s, "dng");
  ASSERT_NE(w, nullptr);
  MakeMasters(prompts, s, *w, "dng");
  BitmapView *identified = nullptr;
  {
    uitest::DialogAnswer answer(
        {DialogStep{"Bilder überlagern:",
                    {{kSoKappaId, "3"}},
                    {{kSoFirstCheckId + 13, true}, {kSoFirstCheckId + 16, true}},
                    kSoOkId},
         DialogStep{"Bilder automatisch ausrichten:", {}, {}, kAmOkId},
         DialogStep{"Sigma-Export und Interpolation", {}, {}, IDCANCEL},
         DialogStep{"Ausrichtungs-Ergebnis", {}, {}, IDOK}});
    w->RunCommand(18252);
    identified = NewestOther({v, w, result});
    ASSERT_NE(identified, nullptr);
    ASSERT_TRUE(uitest::PumpUntil([&] { return answer.answered == 4; }, kWaitMs));
  }
  for (int i = 1; i < kLights; ++i)
    EXPECT_TRUE(w->List()->Entry(i)->flags & ImageListEntry::FlagIdentified) << i;
  SaveFits(prompts, *identified, s.File("identified.fits"));
  Check(s, s.File("identified.fits"), "stars flipped demosaiced");
  EXPECT_TRUE(prompts.Failures().empty());
}

// Bayer drizzle on the DNG frames: every photosite goes into its own colour and nothing is
// interpolated, so the stars keep the width the bilinear demosaic of the plain stack adds, and the
// channels keep the colour the red and blue photosites saw. The description names the drizzle.
TEST_F(RoadTest, DngFolderBayerDrizzled) {
  if (!PythonChecksAvailable())
    GTEST_SKIP() << "python3 with numpy, scipy, astropy and photutils is missing for " << kPython
                 << ": the road's independent checks need them";
  uitest::Prompts prompts;
  Scratch s;
  ASSERT_TRUE(MakeFolder(s, "dng"));
  BitmapView *v = ListLights(prompts, s, "dng");
  ASSERT_NE(v, nullptr);
  MakeMasters(prompts, s, *v, "dng");
  AlignAll(*v);
  BitmapView *result = nullptr;
  {
    uitest::DialogAnswer answer(
        {DialogStep{"Bilder überlagern:",
                    {{kSoKappaId, "3"}},
                    {{kSoFirstCheckId + 13, true}, {kSoFirstCheckId + 8, true}},
                    kSoOkId},
         DialogStep{"Sigma-Export und Interpolation", {}, {}, IDCANCEL}});
    v->RunCommand(18252);
    result = NewestOther({v});
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !result->CurrentStackJob(); }, kWaitMs));
  }
  const std::string h = HistoryOf(*result);
  EXPECT_NE(h.find(" : Stack(12), Bayer-Drizzle"), std::string::npos) << h;
  // Every frame was taken as a kept mosaic, dark and flat applied by the job.
  constexpr int32_t kMosaic = EntryFormatRaw | EntryFormatMosaic | EntryFormatCorrected;
  ASSERT_EQ(result->List()->Size(), kLights);
  for (int i = 0; i < kLights; ++i)
    EXPECT_EQ(result->List()->Entry(i)->alignment.format & kMosaic, kMosaic) << i;
  SaveFits(prompts, *result, s.File("drizzled.fits"));
  Check(s, s.File("drizzled.fits"), "stars flipped drizzled");
  EXPECT_TRUE(prompts.Failures().empty());
}

// A colour list of one-shot-colour FITS as capture programs write them (the pattern named from
// the first row written), top-down and bottom-up, of even and odd heights: listed, aligned, and
// at Ctrl+I the format question answered "Ja", which opens the format dialog with the files'
// pattern chosen; its OK keeps the mosaic with that pattern. The sigma-clipped sum is a colour
// image whose red, white and blue stars and reddish sky keep their colours, saved as FITS and
// read back.
TEST_F(RoadTest, TopDownBayerFitsToColourStack) {
  if (!PythonChecksAvailable())
    GTEST_SKIP() << "python3 with numpy, scipy, astropy and photutils is missing for " << kPython;
  struct Case {
    const char *order; // "td" ROWORDER = 'TOP-DOWN', "bu" no key
    int height;
  };
  for (const Case c : {Case{"td", 240}, Case{"td", 241}, Case{"bu", 240}, Case{"bu", 241}}) {
    SCOPED_TRACE(std::string(c.order) + " " + std::to_string(c.height));
    uitest::Prompts prompts;
    Scratch s;
    BitmapView *v = ListColourFrames(prompts, s, std::to_string(c.height) + " " + c.order);
    ASSERT_NE(v, nullptr);

    BitmapView *result = nullptr;
    int shownPattern = -1;
    bool bayerFormat = false;
    {
      prompts.AnswerMessageBox(IDYES, "Das Bilddateiformat wurde noch nicht eingestellt:");
      uitest::DialogAnswer answer([&](HDialog &d, int) {
        if (d.GetCaption() == "Einstellungen für Dateiformat und Vorschau") {
          bayerFormat = IsDlgButtonChecked(d, 18550) == BST_CHECKED; // "Bayer-Pattern, 16 Bit"
          for (int i = 0; i < 4; ++i)
            if (IsDlgButtonChecked(d, 18537 + i) == BST_CHECKED)
              shownPattern = i;
          uitest::DialogAnswer::Press(d, IDOK);
        } else {
          AnswerStacking(d);
        }
      });
      v->RunCommand(18252);
      result = NewestOther({v});
      ASSERT_NE(result, nullptr);
      ASSERT_TRUE(uitest::PumpUntil([&] { return !result->CurrentStackJob(); }, kWaitMs));
    }
    EXPECT_TRUE(bayerFormat);
    const uint16_t mode = v->OwnSettings().decodeMode;
    EXPECT_NE(mode & DsModeBayer, 0);
    EXPECT_EQ(mode & DsModePatternMask, v->FileFlags() & DsModePatternMask);
    // The dialog names the pattern as the picture shows it, seen from the top: RGGB from the
    // first stored row, which is the top of a top-down file's picture and the bottom of a
    // bottom-up one's, where an even height turns it.
    EXPECT_EQ(shownPattern, c.order[0] == 't' || c.height % 2 ? 2 : 0);
    SaveFits(prompts, *result, s.File("colour.fits"));
    CheckColours(s, "colour.fits", *result, c.order[0] == 't' ? "TOP-DOWN" : "none");
    EXPECT_TRUE(prompts.Failures().empty());
  }
}

// Bayer data set by hand in the format dialog: the settings' pattern decides over the one the
// files name (here a wrong one), whether it was set before the list was read or before the frames
// are read again, and the format dialog says which pattern the file names.
TEST_F(RoadTest, BayerPatternSetByHandDecidesOverTheFiles) {
  if (!PythonChecksAvailable())
    GTEST_SKIP() << "python3 with numpy, scipy, astropy and photutils is missing for " << kPython;
  // "Bayer-Pattern, 16 Bit" and a pattern button, clicked as a person does; the format's
  // notification enables the pattern's buttons.
  const auto setByHand = [](BitmapView &v, int patternButton) {
    uitest::DialogAnswer answer([patternButton, &v](HDialog &d, int) {
      uitest::Pump(); // whatever the dialog posted to itself while it was set up
      EXPECT_EQ(v.PreviewState(), 0) << "the frame was read again as the dialog opened";
      for (int id : {18550, patternButton}) {
        auto *b = dynamic_cast<Button *>(d.GetControl(id));
        // A person waits until the button can be clicked.
        EXPECT_TRUE(uitest::PumpUntil([b] { return b && b->IsEnabled(); })) << id;
        if (!b || !b->IsEnabled())
          break;
        b->Click();
      }
      uitest::Pump();
      uitest::DialogAnswer::Press(d, IDOK);
    });
    v.RunCommand(18249);
  };
  const auto note = [](BitmapView &v) {
    std::string text;
    uitest::DialogAnswer answer([&](HDialog &d, int) {
      Window *w = d.GetControl(kFdFilePattern);
      text = w && w->IsVisible() ? w->GetCaption() : "";
      uitest::DialogAnswer::Press(d, IDCANCEL);
    });
    v.RunCommand(18249);
    return text;
  };
  constexpr uint16_t kGbRowZero = DsModeBayer | (0 << DsModePatternShift);
  uitest::Prompts prompts;
  Scratch s;
  // The frames are RGGB from their first row, the top of the picture: the window's row 0, the
  // last stored row of an even height, starts GB. The files say GBRG.
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  setByHand(*v, 18537); // "GB": without an image the button is the code of row 0
  ASSERT_EQ(v->OwnSettings().decodeMode & (DsModeBayer | DsModePatternMask), kGbRowZero);
  ASSERT_EQ(ListColourFrames(prompts, s, "240 td GBRG", v), v);
  EXPECT_EQ(v->FileBayerPattern(), 2); // GBRG of the top row, at the bottom row
  EXPECT_EQ(v->OwnSettings().decodeMode & (DsModeBayer | DsModePatternMask), kGbRowZero);
  // Seen from the top the file's pattern is as it names it.
  EXPECT_EQ(note(*v), "Laut Datei: GB");

  // Set by hand over a listed and aligned window (seen from the top "RG"), the frames read again
  // (F5) and added: the colours of the scene.
  Scratch t;
  BitmapView *w = ListColourFrames(prompts, t, "240 td GBRG");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(note(*w), ""); // the settings read grey
  setByHand(*w, 18539);
  ASSERT_EQ(w->OwnSettings().decodeMode & (DsModeBayer | DsModePatternMask), kGbRowZero);
  w->RunCommand(18435);
  EXPECT_EQ(w->OwnSettings().decodeMode & (DsModeBayer | DsModePatternMask), kGbRowZero);
  EXPECT_EQ(note(*w), "Laut Datei: GB");
  BitmapView *result = nullptr;
  {
    uitest::DialogAnswer answer([&](HDialog &d, int) { AnswerStacking(d); });
    w->RunCommand(18252);
    result = NewestOther({v, w});
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !result->CurrentStackJob(); }, kWaitMs));
  }
  SaveFits(prompts, *result, t.File("colour.fits"));
  CheckColours(t, "colour.fits", *result, "TOP-DOWN");
  EXPECT_TRUE(prompts.Failures().empty());
}
