// Strg+T, the Bayer encoding, the bad-pixel map, the border fade and the weight commands driven
// through the image window's menu commands and their dialogs: quarter turns and flips against
// ImageMagick on the same PNG, 2 x 2 binning against its box scaling, resampling, colour shift,
// the refusals, tiny images, and the texts of every dialog and message.
// The picture checks write ORV_TRANSFORM_PNG_<name>.png (default transform_<name>.png): run with
// --gtest_also_run_disabled_tests under xvfb-run.

#include "image/calib/bad_pixel_list.h"
#include "image/calib/calib_master.h"
#include "image/decode/load_context.h"
#include "image/edit/image_edit_ops.h"
#include "image/files/fits_writer.h"
#include "image/files/image_file_read.h"
#include "image/files/image_writers.h"
#include "imagewin/files/save_chooser.h"
#include "imagewin/postproc/res/transform_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "ui/dialog/res/auto_resources.h"
#include "ui/dialog/res/input_resources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/fits_header.h"

namespace {

using namespace imagewintest;

constexpr const char *kTransformCaption = "Bildtransformationen";

dRGB16 PixelAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

// Every pixel different: red by column, green by row, blue by both.
Arry Distinct(int w, int h) {
  Arry a;
  CreateRGB16Image(a, uint32_t(w), uint32_t(h));
  Arr2DIter it;
  it.Init(&a);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      dRGB16::Make(uint16_t(1000 + 997 * x), uint16_t(500 + 1301 * y),
                   uint16_t(300 + 53 * (x + w * y)))
          .Store(it.Seek(x, y));
  return a;
}

Arry Uniform(int w, int h, uint16_t v) {
  Arry a;
  CreateRGB16Image(a, uint32_t(w), uint32_t(h));
  Arr2DIter it;
  it.Init(&a);
  do
    dRGB16::Grey(v).Store(it.address);
  while (it.Next());
  return a;
}

// The largest channel difference of two images of one size; -1 for different sizes.
int Difference(const Arry &a, const Arry &b) {
  if (a.DimSize(0) != b.DimSize(0) || a.DimSize(1) != b.DimSize(1))
    return -1;
  int most = 0;
  for (int x = 0; x < int(a.DimSize(0)); ++x)
    for (int y = 0; y < int(a.DimSize(1)); ++y)
      for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(PixelAt(a, x, y).w[c]) - PixelAt(b, x, y).w[c]));
  return most;
}

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_transform_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const char *n) const { return (dir / n).string(); }
};

bool HaveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

Arry ReadPng(const std::string &name) {
  ImageFileIter it(nullptr, nullptr);
  Arry out;
  if (LoadImageFile(it, name.c_str(), 0, true, 1))
    if (const Arry *a = it.GetArray())
      out.CopyFrom(*a, 0);
  return out;
}

SubField Area(int x, int y, int w, int h) {
  SubField s;
  s.Reset();
  s.axis[0].start = x;
  s.axis[0].count = uint32_t(w);
  s.axis[1].start = y;
  s.axis[1].count = uint32_t(h);
  return s;
}

// The dialog's values; every edit is typed and every enabled box set, so that no choice of an
// earlier test carries over.
struct TransformInput {
  std::string scale = "1", rotation = "0", median = "0", count = "0", mean = "0";
  std::string direction = "90", red = "0", blue = "0";
  bool sum = false, flipH = false, flipV = false, newWindow = false, preview = false;
  bool before = false; // only enabled (and set) for images that are no mosaic
  int choice = -1;     // radio button, for mosaics
};

uitest::DialogStep TransformStep(const TransformInput &in) {
  uitest::DialogStep step{kTransformCaption,
                          {{kTrScaleId, in.scale},
                           {kTrRotationId, in.rotation},
                           {kTrMedianRadiusId, in.median},
                           {kTrMedianCountId, in.count},
                           {kTrMeanRadiusId, in.mean},
                           {kTrDirectionId, in.direction},
                           {kTrRedShiftId, in.red},
                           {kTrBlueShiftId, in.blue}},
                          {{kTrFirstCheckId + 0, in.newWindow},
                           {kTrFirstCheckId + 1, in.preview},
                           {kTrFirstCheckId + 3, in.flipH},
                           {kTrFirstCheckId + 4, in.flipV},
                           {kTrFirstCheckId + 5, in.sum}},
                          IDOK};
  if (in.choice >= 0)
    step.checks.push_back({kTrDecodeGroupId + 1 + in.choice, true});
  else
    step.checks.push_back({kTrFirstCheckId + 6, in.before});
  return step;
}

class TransformWindowTest : public ImageWindowTest {
protected:
  // Strg+T with the input; the image the window shows afterwards.
  const Arry *Transform(BitmapView &v, const TransformInput &in) {
    {
      DialogAnswer answer(std::vector<uitest::DialogStep>{TransformStep(in)});
      v.RunCommand(18438);
    }
    uitest::Pump();
    return v.CurrentImage();
  }
  std::vector<BitmapView *> OtherViews(BitmapView *known) {
    std::vector<BitmapView *> found;
    for (Window *child : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(child))
        if (BitmapView *view = f->View(); view && view != known)
          found.push_back(view);
    return found;
  }
};

} // namespace

TEST_F(TransformWindowTest, QuarterTurnsAndFlipsEqualImageMagick) {
  if (!HaveConvert())
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Scratch s;
  const Arry source = Distinct(7, 5);
  const std::string in = s.File("in.png");
  ASSERT_EQ(WritePng(in.c_str(), source, true, false, false), nullptr);
  struct Case {
    const char *what;
    TransformInput input;
    const char *magick; // ImageMagick turns clockwise for positive angles
  } cases[] = {
      {"90", {.rotation = "90"}, "-rotate -90"},
      {"-90", {.rotation = "-90"}, "-rotate 90"},
      {"180", {.rotation = "180"}, "-rotate 180"},
      {"270", {.rotation = "270"}, "-rotate 90"},
      {"horizontal", {.flipH = true}, "-flop"},
      {"vertical", {.flipV = true}, "-flip"},
      {"90 and both", {.rotation = "90", .flipH = true, .flipV = true}, "-rotate -90 -flop -flip"},
  };
  uitest::Prompts prompts;
  for (const Case &c : cases) {
    const std::string out = s.File("out.png");
    ASSERT_EQ(std::system(("convert '" + in + "' " + c.magick + " '" + out + "'").c_str()), 0);
    const Arry expected = ReadPng(out);
    ASSERT_TRUE(expected.Data()) << c.what;
    BitmapView *v = OpenWith(Distinct(7, 5));
    ASSERT_TRUE(v);
    const Arry *made = Transform(*v, c.input);
    ASSERT_TRUE(made) << c.what;
    EXPECT_EQ(Difference(*made, expected), 0) << c.what;
  }
}

TEST_F(TransformWindowTest, BinningEqualsBoxScalingAndSumsWithTheFlag) {
  if (!HaveConvert())
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Scratch s;
  const std::string in = s.File("in.png"), out = s.File("half.png");
  ASSERT_EQ(WritePng(in.c_str(), Distinct(8, 6), true, false, false), nullptr);
  ASSERT_EQ(std::system(("convert '" + in + "' -scale 50% '" + out + "'").c_str()), 0);
  const Arry expected = ReadPng(out);
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(Distinct(8, 6));
  ASSERT_TRUE(v);
  const Arry *made = Transform(*v, {.scale = "0.5"});
  ASSERT_TRUE(made);
  const int d = Difference(*made, expected);
  EXPECT_GE(d, 0);
  EXPECT_LE(d, 1);
  EXPECT_NE(v->History().text ? std::string(v->History().text).find(" x 1/2") : std::string::npos,
            std::string::npos);

  BitmapView *w = OpenWith(Uniform(8, 6, 1000));
  made = Transform(*w, {.scale = "0.5", .sum = true});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->DimSize(0), 4u);
  EXPECT_EQ(PixelAt(*made, 1, 1).w[0], 4000);
  EXPECT_NE(std::string(w->History().text).find("Sum(2x2)"), std::string::npos)
      << w->History().text;
}

TEST_F(TransformWindowTest, ResamplesScalesTurnsAndShiftsColourPlanes) {
  uitest::Prompts prompts;
  // 0.4 is no integer reduction: resampled to floor(20 x 0.4).
  BitmapView *v = OpenWith(Uniform(20, 10, 1000));
  const Arry *made = Transform(*v, {.scale = "0.4"});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->DimSize(0), 8u);
  EXPECT_EQ(made->DimSize(1), 4u);
  EXPECT_NEAR(PixelAt(*made, 4, 2).w[0], 1000, 2);
  EXPECT_NE(std::string(v->History().text).find(" / 2.5"), std::string::npos);

  // 45 degrees: a square of side 40 on a canvas of ceil(1.41421 x 40 - 0.01), into a new window.
  BitmapView *w = OpenWith(Uniform(40, 40, 1000));
  Transform(*w, {.rotation = "45", .newWindow = true});
  std::vector<BitmapView *> made45 = OtherViews(nullptr);
  BitmapView *turned = nullptr;
  for (BitmapView *o : made45)
    if (o != v && o != w)
      turned = o;
  ASSERT_TRUE(turned);
  const Arry *t = turned->CurrentImage();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->DimSize(0), 57u);
  EXPECT_EQ(t->DimSize(1), 57u);
  EXPECT_NEAR(PixelAt(*t, 28, 28).w[1], 1000, 2);
  EXPECT_EQ(PixelAt(*t, 0, 0).w[1], 0);
  EXPECT_EQ(PixelAt(*t, 56, 56).w[1], 0);
  EXPECT_NE(std::string(turned->History().text).find("Rot. 45°"), std::string::npos);

  // Red shifted by one pixel at 90 degrees: the red line moves one row up, green stays.
  Arry lines = Uniform(12, 20, 0);
  for (int x = 0; x < 12; ++x) {
    Arr2DIter it;
    it.Init(&lines);
    dRGB16::Make(20000, 20000, 0).Store(it.Seek(x, 10));
  }
  BitmapView *c = OpenWith(std::move(lines));
  made = Transform(*c, {.red = "1"});
  ASSERT_TRUE(made);
  EXPECT_NEAR(PixelAt(*made, 6, 11).w[0], 20000, 2);
  EXPECT_LE(PixelAt(*made, 6, 10).w[0], 2);
  EXPECT_NEAR(PixelAt(*made, 6, 10).w[1], 20000, 2);
  EXPECT_NE(std::string(c->History().text).find("Farbshift: 90° R=1 B=0"), std::string::npos)
      << c->History().text;
}

// Strg+T on a grey file gives a grey result, saved with its raw data in one plane, in this window
// and in a new one; a result whose planes differ (shifted colour planes), and one of a colour
// file, keep three. The grey file itself saves grey, a colour data set shown in its place not.
TEST_F(TransformWindowTest, ResultsOfAGreyFileStayGrey) {
  Scratch s;
  const std::string grey = s.File("grau.fits"), colour = s.File("farbe.fits");
  ASSERT_EQ(WriteFitsRGB16(grey.c_str(), Uniform(12, 8, 3000), false, FitsModeGrey, nullptr),
            nullptr);
  ASSERT_EQ(WriteFitsRGB16(colour.c_str(), Distinct(12, 8), false, 0, nullptr), nullptr);
  struct Case {
    const char *what;
    const std::string &file;
    bool transform;
    TransformInput input;
    int planes, width;
  } cases[] = {
      {"the grey file", grey, false, {}, 2, 12},
      {"turned", grey, true, {.rotation = "90"}, 2, 8},
      {"turned into a new window", grey, true, {.rotation = "90", .newWindow = true}, 2, 8},
      {"colour planes shifted", grey, true, {.red = "1"}, 3, 12},
      {"a colour file turned", colour, true, {.rotation = "90", .newWindow = true}, 3, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uitest::Prompts prompts;
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->OpenImage(c.file.c_str()), 0);
    PlainSettings(v->OwnSettings());
    BitmapView *shown = v;
    if (c.transform) {
      if (!c.input.newWindow)
        prompts.AnswerMessageBox(IDOK, "Die Bilderliste wurde deaktiviert!");
      Transform(*v, c.input);
      if (c.input.newWindow) {
        const std::vector<BitmapView *> made = OtherViews(v);
        ASSERT_EQ(made.size(), 1u);
        shown = made[0];
      }
    }
    const std::string out = s.File("gespeichert.fits");
    prompts.AnswerSaveFile(FileDialogResult{s.dir.string(), {"gespeichert.fits"}, 6});
    ASSERT_GT(shown->SaveGraphic(SaveCheckRaw, 2), 0);
    EXPECT_EQ(testfits::IntKey(out, "NAXIS"), c.planes);
    EXPECT_EQ(testfits::IntKey(out, "NAXIS1"), c.width);
    for (BitmapView *view : shown == v ? std::vector{v} : std::vector{shown, v}) {
      view->Frame()->StateQuery(0);
      view->Frame()->Destroy();
    }
    uitest::Pump();
  }
  // A colour data set shown in the grey file's window keeps its three planes.
  uitest::Prompts prompts;
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->OpenImage(grey.c_str()), 0);
  Arry field = Distinct(12, 8);
  dataSetZ = &field;
  ASSERT_TRUE(v->SelectShownDataSet(0));
  prompts.AnswerSaveFile(FileDialogResult{s.dir.string(), {"datensatz.fits"}, 6});
  ASSERT_GT(v->SaveGraphic(SaveCheckRaw, 2), 0);
  EXPECT_EQ(testfits::IntKey(s.File("datensatz.fits"), "NAXIS"), 3);
  dataSetZ = nullptr;
}

TEST_F(TransformWindowTest, RefusalsAndTheMosaicQuestion) {
  uitest::Prompts prompts;
  // Below one pixel.
  BitmapView *v = OpenWith(Uniform(3, 3, 1000));
  prompts.AnswerMessageBox(IDOK, "Das Ergebnisbild wäre kleiner als ein Pixel!");
  const Arry *made = Transform(*v, {.scale = "0.3"});
  EXPECT_EQ(made->DimSize(0), 3u);
  // Beyond memory: 1000 x 1000 enlarged 100 times would need 160 GB of sums.
  BitmapView *big = OpenWith(Uniform(1000, 1000, 1000));
  prompts.AnswerMessageBox(IDOK, "Nicht ausreichend Speicher verfügbar!");
  made = Transform(*big, {.scale = "100"});
  EXPECT_EQ(made->DimSize(0), 1000u);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);

  // An undecoded mosaic cannot be scaled correctly: Cancel leaves it, No asks again.
  BitmapView *m = OpenWith(Uniform(8, 8, 1000));
  DecodeSettings &s = m->OwnSettings();
  s.decodeMode = static_cast<uint16_t>((s.decodeMode & ~0x77) | 0x11 | (2 << 5));
  const std::string question = "Undekodierte Bayer-Bilder können nicht korrekt skaliert";
  prompts.AnswerMessageBox(IDNO, question).AnswerMessageBox(IDCANCEL, question);
  {
    TransformInput in{.scale = "0.5", .choice = 0};
    DialogAnswer answer(std::vector<uitest::DialogStep>{TransformStep(in), TransformStep(in)});
    m->RunCommand(18438);
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(m->CurrentImage()->DimSize(0), 8u);
}

TEST_F(TransformWindowTest, KeptMosaicTurnsWithItsPhase) {
  uitest::Prompts prompts;
  BitmapView *m = OpenWith(Uniform(6, 4, 1000));
  DecodeSettings &s = m->OwnSettings();
  s.decodeMode = static_cast<uint16_t>((s.decodeMode & ~0x77) | 0x11 | (1 << 5)); // BGGR
  s.decodeMode |= 0x400; // the preview passes the mosaic through
  const Arry *made = Transform(*m, {.rotation = "90", .choice = 0});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->DimSize(0), 4u);
  EXPECT_EQ(made->DimSize(1), 6u);
  const uint16_t mode = m->OwnSettings().decodeMode;
  EXPECT_TRUE(mode & 0x10);
  const BayerPhase p = BayerPhaseAfterTransform(BayerPhase::FromCode(1), 90, 0, 4, 6);
  EXPECT_EQ((mode >> 5) & 3, p.x | (p.y << 1));
}

TEST_F(TransformWindowTest, TinyImagesNeverReadOutside) {
  uitest::Prompts prompts;
  const TransformInput inputs[] = {
      {.rotation = "45"},
      {.rotation = "90"},
      {.scale = "0.5"},
      {.scale = "2"},
      {.red = "1", .blue = "-1"},
      {.flipH = true, .flipV = true},
      {.median = "3", .mean = "2"},
      {.scale = "0.5", .rotation = "30", .sum = true},
  };
  for (const auto &[w, h] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 3}})
    for (const TransformInput &in : inputs) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " scale " + in.scale + " rot " +
                   in.rotation + " median " + in.median);
      BitmapView *v = OpenWith(Uniform(w, h, 5000));
      ASSERT_TRUE(v);
      const Arry *made = Transform(*v, in);
      ASSERT_TRUE(made);
      EXPECT_GE(made->DimSize(0), 1u);
      EXPECT_GE(made->DimSize(1), 1u);
    }
}

TEST_F(TransformWindowTest, BayerEncodingStoresTheCodeOfRowZero) {
  uitest::Prompts prompts;
  struct Case {
    int rows, index, code;
  } cases[] = {{1000, 2, 0}, {999, 2, 2}, {10, 0, 2}};
  for (const Case &c : cases) {
    BitmapView *v = OpenWith(Uniform(4, c.rows, 1000));
    ASSERT_TRUE(v);
    bool warned = false;
    {
      DialogAnswer answer([&](HDialog &d) {
        EXPECT_EQ(d.GetCaption(), "Bayer-Bild aus RGB rekonstruieren");
        warned = d.GetControl(kBayerOddRowsId)->IsVisible();
        EXPECT_TRUE(d.GetControl(kBayerNewWindowId)->IsVisibleItself());
        uitest::Click(d, kBayerGroupId + 1 + c.index);
        if (auto *b = dynamic_cast<platform::Button *>(d.GetControl(kBayerNewWindowId)))
          if (b->GetCheck() == platform::BST_CHECKED)
            b->Click();
        uitest::Click(d, IDOK);
      });
      v->RunCommand(18445);
    }
    EXPECT_EQ(warned, (c.rows & 1) != 0) << c.rows;
    const uint16_t mode = v->OwnSettings().decodeMode;
    EXPECT_TRUE(mode & 0x10) << c.rows;
    EXPECT_EQ((mode >> 5) & 3, c.code) << c.rows;
    const std::string history = v->History().text ? v->History().text : "";
    EXPECT_NE(
        history.find("Bayer-kodiert (" + std::string(c.index == 2 ? "RG/GB" : "GB/RG") + ")."),
        std::string::npos)
        << history;
  }
  // A mosaic already, and an image of one column.
  BitmapView *m = OpenWith(Uniform(4, 4, 1000));
  m->OwnSettings().decodeMode |= 0x10;
  prompts.AnswerMessageBox(IDOK, "Das Bild ist bereits Bayer-kodiert!");
  m->RunCommand(18445);
  BitmapView *thin = OpenWith(Uniform(1, 8, 1000));
  prompts.AnswerMessageBox(IDOK, "Die Bilddaten sind nicht für eine Bayer-Kodierung geeignet!");
  thin->RunCommand(18445);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(TransformWindowTest, BadPixelMapInANewWindow) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(Uniform(8, 10, 1000));
  BadPixelEntry entries[] = {{3, 4, 5}};
  BadPixelList view;
  BadPixelList::Build(view, entries, 1, nullptr, 10, v->Master(MasterBadpixel).image);
  {
    DialogAnswer answer([&](HDialog &d) {
      EXPECT_EQ(d.GetCaption(), "Badpixeldaten (des aktuellen Ausschnitts) visualisieren");
      uitest::Type(d, kInputEditId, "2");
      uitest::Click(d, kInputCheckId);
      uitest::Click(d, IDOK);
    });
    v->RunCommand(18341);
  }
  std::vector<BitmapView *> others = OtherViews(v);
  ASSERT_EQ(others.size(), 1u);
  const Arry *map = others[0]->CurrentImage();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->DimSize(0), 4u);
  EXPECT_EQ(map->DimSize(1), 5u);
  EXPECT_EQ(PixelAt(*map, 1, 2).w[0], 16383);
  EXPECT_EQ(PixelAt(*map, 1, 2).w[2], 16383);
  EXPECT_NE(std::string(others[0]->History().text).find("(Mittelwerte)"), std::string::npos);
}

TEST_F(TransformWindowTest, BorderFadeOnTheRawImage) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(Uniform(60, 50, 21000));
  ASSERT_TRUE(v);
  {
    DialogAnswer answer([&](HDialog &d) {
      EXPECT_EQ(d.GetCaption(), "Randabblendung");
      uitest::Type(d, kAutoEditId + 0, "20");
      uitest::Type(d, kAutoEditId + 2, "0");
      uitest::Type(d, kAutoEditId + 4, "255.99");
      const auto set = [&](int row, bool on) {
        auto *b = dynamic_cast<platform::Button *>(d.GetControl(kAutoCheckId + row));
        ASSERT_TRUE(b) << row;
        if ((b->GetCheck() == platform::BST_CHECKED) != on)
          b->Click();
      };
      set(5, true);                                              // raw data
      set(7, false);                                             // this window
      EXPECT_FALSE(d.GetControl(kAutoCheckId + 1)->IsEnabled()); // no sub-field
      uitest::Click(d, IDOK);
    });
    v->RunCommand(18447);
  }
  const Arry *made = v->CurrentImage();
  ASSERT_TRUE(made);
  EXPECT_EQ(PixelAt(*made, 30, 0).w[0], 1000);
  EXPECT_EQ(PixelAt(*made, 30, 19).w[0], 20000);
  EXPECT_EQ(PixelAt(*made, 30, 20).w[0], 21000);
  EXPECT_EQ(PixelAt(*made, 59, 25).w[0], 1000);
  EXPECT_NE(std::string(v->History().text).find("Randabblendung 20 Pixel"), std::string::npos)
      << v->History().text;
}

TEST_F(TransformWindowTest, WeightCommandsKeepTheImageWeighted) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(Uniform(20, 10, 1000));
  ASSERT_TRUE(v);
  const auto answerValue = [](const char *caption, const char *value) {
    return [caption, value](HDialog &d) {
      EXPECT_EQ(d.GetCaption(), caption);
      uitest::Type(d, kInputEditId, value);
      if (auto *b = dynamic_cast<platform::Button *>(d.GetControl(kInputCheckId)))
        if (b->GetCheck() == platform::BST_CHECKED)
          b->Click();
      uitest::Click(d, IDOK);
    };
  };
  // A constant on the sub-field of an image without weights, answered No: the rest keeps the
  // plain tag, the first pixel 0xBF8C so that the image still counts as weighted.
  v->DefineSubField(0, Area(5, 2, 10, 6), true);
  prompts.AnswerMessageBox(IDNO, "inkonsistenter Zustand");
  {
    DialogAnswer answer(answerValue("Pixelgewichtung im aktuellen Ausschnitt", "7"));
    v->RunCommand(17985);
  }
  const Arry *made = v->CurrentImage();
  ASSERT_TRUE(made);
  EXPECT_TRUE(v->HasWeights());
  EXPECT_EQ(PixelAt(*made, 6, 3).w[3], 7);
  EXPECT_EQ(PixelAt(*made, 0, 0).w[3], 0xBF8C);
  EXPECT_EQ(PixelAt(*made, 19, 9).w[3], dRGB16PlainTag);
  EXPECT_NE(std::string(v->History().text).find("Gewicht = 7 im "), std::string::npos)
      << v->History().text;
  // Outside the sub-field: scaled by 3 there only.
  {
    DialogAnswer answer(answerValue("Pixelgewichtung außerhalb des aktuellen Ausschnitts", "3"));
    v->RunCommand(17972);
  }
  made = v->CurrentImage();
  EXPECT_EQ(PixelAt(*made, 6, 3).w[3], 7);
  EXPECT_EQ(PixelAt(*made, 1, 1).w[3], std::min(65535, 3 * dRGB16PlainTag));
  // Removed on the whole image (answer Yes): every pixel plain, the flag gone.
  prompts.AnswerMessageBox(IDYES, "inkonsistenter Zustand");
  v->RunCommand(17991);
  made = v->CurrentImage();
  EXPECT_FALSE(v->HasWeights());
  EXPECT_EQ(PixelAt(*made, 6, 3).w[3], dRGB16PlainTag);
  EXPECT_EQ(PixelAt(*made, 0, 0).w[3], dRGB16PlainTag);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(TransformWindowTest, DISABLED_WritesTheDialogs) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(Uniform(40, 31, 1000));
  ASSERT_TRUE(v);
  v->DefineSubField(0, Area(5, 2, 20, 15), true);
  WriteCommandDialogs(*v, "ORV_TRANSFORM_PNG", "transform",
                      {{18438, "19000"}, {18445, "18630"}, {18447, "fade"}, {17989, "weight"}});
}

TEST_F(TransformWindowTest, ScriptSaveAsBayerKeepsTheCodeOfRowZero) {
  // The script names the code of array row 0; the saved mosaic has red where that code puts it.
  Scratch s;
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(Uniform(4, 6, 0));
  ASSERT_TRUE(v);
  {
    Arry image;
    CreateRGB16Image(image, 4, 6);
    Arr2DIter it;
    it.Init(&image);
    do
      dRGB16::Make(40000, 20000, 10000).Store(it.address);
    while (it.Next());
    v->SetImage(std::move(image));
  }
  BitmapView::ScriptSave request;
  request.format = 1; // PNG, 16 bits
  request.bayer = 2;  // RGGB from row 0
  const std::string out = s.File("bayer.png");
  ASSERT_GT(v->ScriptSaveImage(out.c_str(), request), 0);
  const Arry read = ReadPng(out);
  ASSERT_TRUE(read.Data());
  const int red = PixelAt(read, 0, 0).w[0], blue = PixelAt(read, 1, 1).w[0];
  EXPECT_GT(red, blue);
  EXPECT_EQ(PixelAt(read, 1, 0).w[0], PixelAt(read, 0, 1).w[0]);
}

TEST_F(TransformWindowTest, MosaicsAreDecodedOnBothPathsAndPreviewsApply) {
  uitest::Prompts prompts;
  struct Case {
    const char *what;
    TransformInput input;
    uint32_t width, height;
  } cases[] = {
      {"bilinear, quarter turn", {.rotation = "90", .choice = 1}, 10, 12},
      {"superpixels", {.scale = "0.5", .choice = 1}, 6, 5},
      {"AHD, resampled", {.rotation = "45", .choice = 2}, 0, 0},
  };
  for (const Case &c : cases) {
    // AHD needs ten rows and columns.
    BitmapView *m = OpenWith(Uniform(12, 10, 3000));
    DecodeSettings &s = m->OwnSettings();
    s.decodeMode = static_cast<uint16_t>((s.decodeMode & ~0x77) | 0x11 | (2 << 5));
    const Arry *made = Transform(*m, c.input);
    ASSERT_TRUE(made) << c.what;
    if (c.width) {
      EXPECT_EQ(made->DimSize(0), c.width) << c.what;
      EXPECT_EQ(made->DimSize(1), c.height) << c.what;
    }
    EXPECT_FALSE(m->OwnSettings().decodeMode & 0x10) << c.what;
    EXPECT_NE(std::string(m->History().text).find("Debayer"), std::string::npos)
        << c.what << ": " << m->History().text;
  }
  // The preview settings after the transformation: the window shows the rendered pixels with
  // neutral settings.
  BitmapView *v = OpenWith(Uniform(10, 10, 2000));
  const Arry *made = Transform(*v, {.flipH = true, .preview = true});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->DimSize(0), 10u);
  EXPECT_EQ(v->OwnSettings().decodeMode & 7, 1);
  EXPECT_NE(std::string(v->History().text).find("Flip(H)"), std::string::npos);
}
