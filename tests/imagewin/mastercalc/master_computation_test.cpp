// Master darks, flats and hot-pixel corrections computed by an image window from chosen,
// dropped and listed frames, every dialog answered by the test.

#include "imagewin/mastercalc/master_test_support.h"
#include "imagewin/view/image_window_fixture.h"

#include "image/files/image_save.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "platform/controls/button.h"
#include "platform/drop.h"
#include "stack/mastercalc/master_options.h"
#include "ui/dialog/modal_script.h"
#include "ui/progress/progress_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace imagewintest;
using namespace platform;

namespace {

constexpr int kW = 8, kH = 6;

class MasterComputationTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    FlatOptionRecord() = FlatMasterOptions{};
    DarkOptionRecord() = DarkMasterOptions{};
    HotOptionRecord() = HotMasterOptions{};
    RawComputationChoice() = -1;
  }

  // A window showing an image of the frames' size, temperature coefficient 6 degrees.
  BitmapView *Window() {
    BitmapView *v = OpenWith(RampImage(kW, kH));
    if (v)
      v->OwnSettings().tempCoefficient = 6 * 256;
    return v;
  }

  static FileDialogResult Chosen(const mastertest::Scratch &s,
                                 const std::vector<std::string> &names) {
    FileDialogResult r;
    r.folder = s.dir.string();
    r.names = names;
    return r;
  }

  // Every dark frame i reads 1000 + 10 i + x; temperatures alternate 20 and 26 degrees.
  static std::vector<std::string> Darks(const mastertest::Scratch &s, int n = 10) {
    return mastertest::WriteFrames(
        s, "dark", n, kW, kH, [](int i, int x, int) { return uint16_t(1000 + 10 * i + x); },
        [](int i) { return i % 2 ? 26.0 : 20.0; });
  }

  // A dark made of `darks`, then a flat of `flats` with that dark taken from it: the mean flat
  // 3150 + 2x less the dark 1045 + x, in words, or (`atOwnScale`, float flats) proportional to it.
  void ExpectFlatLessTheDark(const mastertest::Scratch &s, const std::vector<std::string> &darks,
                             const std::vector<std::string> &flats, bool atOwnScale = false);

  static uint16_t Word(const Arry &a, int x, int y, int c) {
    Arr2DIter it;
    it.Init(const_cast<Arry *>(&a));
    return dRGB16Word(it.Seek(x, y), c);
  }
};

constexpr const char *kFormatCaption = "Einstellungen für Dateiformat und Vorschau";

// Presses the option dialog's OK (and the format dialog's, when it opens) and lets the job run.
struct OkThenJob {
  int okId;
  std::vector<std::string> captions;
  int jobsShown = 0; // progress windows on the screen while their job ran
  void operator()(HDialog &d, int) {
    captions.push_back(d.GetCaption());
    if (dynamic_cast<ProgressDialog *>(&d))
      jobsShown += d.IsVisible();
    else if (d.GetCaption() == kFormatCaption)
      uitest::DialogAnswer::Press(d, IDOK);
    else if (d.GetControl(okId))
      uitest::Click(d, okId);
  }
};

// The key set to the text in every one of the files.
void SetKey(const mastertest::Scratch &s, const std::vector<std::string> &names, const char *key,
            const char *value) {
  for (const std::string &name : names) {
    fitsfile *f = nullptr;
    int status = 0;
    fits_open_file(&f, s.File(name).c_str(), READWRITE, &status);
    fits_update_key_str(f, key, value, nullptr, &status);
    fits_close_file(f, &status);
  }
}

// The frames of the darks as a one-shot-colour camera writes them: BAYERPAT names the pattern.
std::vector<std::string> BayerDarks(const mastertest::Scratch &s, int n) {
  auto names = mastertest::WriteFrames(
      s, "osc", n, kW, kH, [](int i, int x, int) { return uint16_t(1000 + 10 * i + x); },
      [](int) { return -300.0; });
  SetKey(s, names, "BAYERPAT", "RGGB");
  return names;
}

} // namespace

TEST_F(MasterComputationTest, DarkFromChosenFilesWithMeanTemperature) {
  mastertest::Scratch s;
  const auto names = Darks(s);
  BitmapView *v = Window();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(s, names));
  OkThenJob script{kDarkOkId, {}};
  DialogAnswer answer(std::ref(script));
  v->RunCommand(18282);

  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Darks auswählen");
  EXPECT_EQ(script.captions,
            (std::vector<std::string>{"Master-Dark erzeugen", "Korrekturbild wird berechnet:"}));
  EXPECT_EQ(script.jobsShown, 1);
  const CalibMaster &dark = v->Master(MasterDark);
  ASSERT_TRUE(dark.HasImage());
  EXPECT_EQ(dark.weight, 10);
  EXPECT_STREQ(dark.description.text, "dark0.fits, Stack(10) Teff=23.5°C");
  EXPECT_EQ(std::string(dark.fileName.text), s.File("dark0.fits"));
  EXPECT_FALSE(dark.Has(CalibMaster::Stored));
  for (int x = 0; x < kW; ++x)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(Word(dark.image, x, 2, c), 1045 + x) << x;
  // The mean temperature is stored with the dark (inactive) and the dark is applied.
  EXPECT_EQ(v->OwnSettings().darkTempCode, StoredDarkTemperatureCode(6 * std::log2(1.5) + 20));
  EXPECT_TRUE(v->OwnSettings().options & DsOptApplyDark);
  EXPECT_EQ(v->OwnSettings().tempCoefficient, 6 * 256);

  // Saved under the proposed name with its weight, a second window reads the same pixels.
  const std::string out = s.File("dark_S10.fits");
  prompts.AnswerSaveFile(FileDialogResult{s.dir.string(), {"dark_S10.fits"}, ImgSaveFits});
  ASSERT_TRUE(v->SaveMaster(MasterDark));
  EXPECT_NE(prompts.Records().back().file.initialName.find("dark_S10"), std::string::npos)
      << prompts.Records().back().file.initialName;
  BitmapView *w = Window();
  ASSERT_NE(w, nullptr);
  prompts.AnswerMessageBox(IDYES, "als monochrom statt RAW"); // grey frames, grey dark
  ASSERT_TRUE(w->LoadMasterFile(MasterDark, out.c_str(), true));
  const CalibMaster &loaded = w->Master(MasterDark);
  ASSERT_TRUE(loaded.HasImage());
  for (int x = 0; x < kW; ++x)
    EXPECT_EQ(Word(loaded.image, x, 2, 0), Word(dark.image, x, 2, 0)) << x;
}

void MasterComputationTest::ExpectFlatLessTheDark(const mastertest::Scratch &s,
                                                  const std::vector<std::string> &darks,
                                                  const std::vector<std::string> &flats,
                                                  bool atOwnScale) {
  BitmapView *v = Window();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(s, darks));
  prompts.AnswerOpenFile(Chosen(s, flats));
  OkThenJob dark{kDarkOkId, {}};
  {
    DialogAnswer answer(std::ref(dark));
    v->RunCommand(18282);
  }
  ASSERT_TRUE(v->Master(MasterDark).HasImage());
  // A ramp over eight columns is a handful of levels: the master is told as one.
  prompts.AnswerMessageBox(IDOK, "nur 8 verschiedene Werte");
  bool subtractOffered = false, subtractChecked = false, jobShown = false;
  DialogAnswer answer([&](HDialog &d, int n) {
    if (n == 0) {
      auto *box = dynamic_cast<Button *>(d.GetControl(18896));
      subtractOffered = box && box->IsEnabled();
      subtractChecked = box && box->GetCheck() == BST_CHECKED;
      uitest::Click(d, kFlatOkId);
    } else if (dynamic_cast<ProgressDialog *>(&d)) {
      jobShown = d.IsVisible();
    }
  });
  v->RunCommand(18402);
  EXPECT_TRUE(subtractOffered);
  EXPECT_TRUE(subtractChecked);
  // The second computation of the run shows its progress window as the first did.
  EXPECT_TRUE(jobShown);
  const CalibMaster &flat = v->Master(MasterFlat);
  ASSERT_TRUE(flat.HasImage());
  EXPECT_EQ(flat.weight, 4);
  EXPECT_STREQ(flat.description.text, "flat0.fits, Stack(4) -D");
  // Mean 3150 + 2x less the dark 1045 + x.
  const double k = atOwnScale ? Word(flat.image, 0, 3, 1) / 2105.0 : 1.0;
  for (int x = 0; x < kW; ++x)
    EXPECT_NEAR(Word(flat.image, x, 3, 1), k * (2105 + x), atOwnScale ? 2.0 : 0.0) << x;
  EXPECT_TRUE(v->OwnSettings().options & DsOptApplyFlat);
}

TEST_F(MasterComputationTest, FlatFromChosenFilesLessTheDark) {
  mastertest::Scratch s;
  const auto darks = Darks(s);
  const auto flats = mastertest::WriteFrames(
      s, "flat", 4, kW, kH, [](int i, int x, int) { return uint16_t(3000 + 100 * i + 2 * x); },
      [](int) { return -300.0; });
  ExpectFlatLessTheDark(s, darks, flats);
}

TEST_F(MasterComputationTest, FloatFlatsOfZeroToOneLessTheirDarkShareItsScale) {
  // Raw flats of 0..1 data with a dark of 0..1 taken from them: the flats read at their own
  // scale, the dark read at the lights' is taken at theirs. Taken as its words, the dark was
  // a fifth of what the flats lose.
  mastertest::Scratch s;
  const auto darks = mastertest::WriteFloatFrames(
      s, "dark", 10, kW, kH, [](int i, int x, int) { return (1000 + 10 * i + x + 0.5) / 65534.0; });
  const auto flats = mastertest::WriteFloatFrames(s, "flat", 4, kW, kH, [](int i, int x, int) {
    return (3000 + 100 * i + 2 * x + 0.5) / 65534.0;
  });
  ExpectFlatLessTheDark(s, darks, flats, true);
}

TEST_F(MasterComputationTest, FlatOfFewLevelsIsToldAsCorrectingNextToNothing) {
  // Flats that read as one value or a handful (a uniform frame, or float flats that fell into a
  // few words) make a master that divides (next to) nothing out: the user is told, once, when the
  // master is computed and when it is loaded from a file, not left with a stack that keeps its
  // vignetting. A flat with a shape passes in silence; a colour flat is judged per colour.
  struct Case {
    const char *name;
    int layers;
    std::function<uint16_t(int, int, int)> value; // (layer, x, y), the same in every frame
    const char *told;                             // the start of the message, null for none
    uint16_t cutoff = 0;                          // the window's flat cut-off, 8-bit units
  };
  const auto vignetted = [](int c, int x, int y) {
    return uint16_t(4000 - 100 * c - 15 * (x * x + y * y));
  };
  const Case cases[] = {
      {"one value", 1, [](int, int, int) { return uint16_t(3000); },
       "Das Master-Flat hat überall denselben Wert und korrigiert die Bilder nicht!\n\nBitte die "
       "Flat-Dateien und ihre Werte prüfen."},
      {"three levels", 1, [](int, int x, int) { return uint16_t(3000 + 50 * (x % 3)); },
       "Das Master-Flat hat nur 3 verschiedene Werte und korrigiert die Bilder kaum!\n\nBitte die "
       "Flat-Dateien und ihre Werte prüfen."},
      {"vignetted", 1, vignetted, nullptr},
      {"colour, red of two levels", 3,
       [&](int c, int x, int y) {
         return c == 0 ? uint16_t(3000 + 40 * (y % 2)) : vignetted(c, x, y);
       },
       "Das Master-Flat hat in Rot nur 2 verschiedene Werte und korrigiert diese Farbe kaum!"},
      {"colour with a shape", 3, vignetted, nullptr},
      {"colour, red of one value", 3,
       [&](int c, int x, int y) { return c == 0 ? uint16_t(3000) : vignetted(c, x, y); },
       "Das Master-Flat hat in Rot nur einen Wert und korrigiert diese Farbe kaum!"},
      {"nothing above the cut-off", 1,
       [&](int c, int x, int y) { return uint16_t(vignetted(c, x, y) / 2); },
       "Das Master-Flat hat überall denselben Wert", 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mastertest::Scratch s;
    std::vector<std::string> flats;
    for (int i = 0; i < 3; ++i) {
      flats.push_back("flat" + std::to_string(i) + ".fits");
      ASSERT_TRUE(
          mastertest::WriteFitsLayers(s.File(flats.back()), kW, kH, c.layers, c.value, -300.0));
    }
    BitmapView *v = Window();
    ASSERT_NE(v, nullptr);
    v->OwnSettings().flatCutoff = c.cutoff;
    uitest::Prompts prompts;
    prompts.AnswerOpenFile(Chosen(s, flats));
    if (c.told)
      prompts.AnswerMessageBox(IDOK, c.told);
    {
      DialogAnswer answer([&](HDialog &d, int n) {
        if (n == 0)
          uitest::Click(d, kFlatOkId);
      });
      v->RunCommand(18402);
    }
    ASSERT_TRUE(v->Master(MasterFlat).HasImage());
    // A frame of them loaded as the master flat is the same case.
    BitmapView *w = Window();
    ASSERT_NE(w, nullptr);
    w->OwnSettings().flatCutoff = c.cutoff;
    if (c.told)
      prompts.AnswerMessageBox(IDOK, c.told);
    ASSERT_TRUE(w->LoadMasterFile(MasterFlat, s.File(flats[0]).c_str(), true));
    EXPECT_TRUE(prompts.Failures().empty());
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    std::vector<std::string> captions;
    for (const auto &r : prompts.Records())
      if (r.text.starts_with("Das Master-Flat"))
        captions.push_back(r.caption);
    const std::vector<std::string> told = {"Master-Flat erzeugen:", "Master-Flat geladen:"};
    EXPECT_EQ(captions, c.told ? told : std::vector<std::string>{});
  }
}

TEST_F(MasterComputationTest, HotPixelFilesGoIntoTheDarkSlot) {
  mastertest::Scratch s;
  // A hot pixel at (3, 2) in every frame of an even background.
  const auto names = mastertest::WriteFrames(
      s, "hot", 3, kW, kH,
      [](int, int x, int y) { return uint16_t(x == 3 && y == 2 ? 9000 : 500); },
      [](int) { return -300.0; });
  BitmapView *v = Window();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(s, names));
  OkThenJob script{kHotOkId, {}};
  DialogAnswer answer(std::ref(script));
  v->RunCommand(18297);
  EXPECT_EQ(prompts.Records()[0].caption, "Hotpixels auswählen");
  ASSERT_FALSE(script.captions.empty());
  EXPECT_EQ(script.captions[0], "Hotpixel-Bild berechnen");
  const CalibMaster &dark = v->Master(MasterDark);
  ASSERT_TRUE(dark.HasImage());
  EXPECT_EQ(std::string(dark.description.text)
                .rfind("HotPixel: Schwelle=1, Median, R=1, hot0.fits S(3)", 0),
            0u)
      << dark.description.text;
  EXPECT_EQ(dark.weight, 3);
}

TEST_F(MasterComputationTest, LocalImageTakenDirectlyOrSummedWithoutTemperature) {
  BitmapView *v = Window();
  ASSERT_NE(v, nullptr);
  v->SetImageHistory("Mein Bild");
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDYES, "direkt als Master-Dark");
    v->RunCommand(18283);
    EXPECT_EQ(prompts.Records()[0].caption, "Master-Dark erzeugen");
  }
  EXPECT_TRUE(v->Master(MasterDark).HasImage());
  EXPECT_STREQ(v->Master(MasterDark).description.text, "Mein Bild");

  // "No": the image is summed as one frame; it has no temperature.
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDNO);
  prompts.AnswerMessageBox(IDOK, "nur 7 verschiedene Werte"); // the ramp's columns
  DialogAnswer answer([&](HDialog &d, int) {
    if (!d.GetControl(kFlatOkId))
      return;
    // Not less the dark just taken from the same image.
    if (auto *subtract = dynamic_cast<Button *>(d.GetControl(18896));
        subtract->GetCheck() == BST_CHECKED)
      subtract->Click();
    uitest::Click(d, kFlatOkId);
  });
  v->RunCommand(18403);
  const CalibMaster &flat = v->Master(MasterFlat);
  ASSERT_TRUE(flat.HasImage());
  EXPECT_EQ(flat.weight, 1);
  EXPECT_EQ(std::string(flat.description.text).find("Teff"), std::string::npos);
  // Red and green are equalised to the blue mean, blue stays.
  EXPECT_EQ(Word(flat.image, 5, 0, 2), Word(*v->CurrentImage(), 5, 0, 2));
  EXPECT_STREQ(flat.description.text, "Mein Bild, R * 15.6, G * 21.85");
}

TEST_F(MasterComputationTest, MonochromeFlatWithoutChannelReopensWithChoicesKept) {
  BitmapView *v = Window();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDNO); // not the image as it is
  prompts.AnswerMessageBox(IDOK, "Mindestens ein Farbkanal");
  bool keptMono = false, keptMedian = false;
  DialogAnswer answer([&](HDialog &d, int n) {
    auto box = [&d](int id) { return dynamic_cast<Button *>(d.GetControl(id)); };
    if (n == 0) {
      for (int id : {18893, 18894, 18895})
        if (box(id)->GetCheck() == BST_CHECKED)
          box(id)->Click();
      box(18898)->Click();
      box(18899)->Click();
      uitest::Click(d, kFlatOkId);
    } else {
      keptMono = box(18898)->GetCheck() == BST_CHECKED;
      keptMedian = box(18899)->GetCheck() == BST_CHECKED;
      uitest::Click(d, IDCANCEL);
    }
  });
  EXPECT_FALSE(v->CreateMaster(MasterFlat, false, false));
  EXPECT_TRUE(keptMono);
  EXPECT_TRUE(keptMedian);
  EXPECT_FALSE(v->Master(MasterFlat).HasImage());
  EXPECT_EQ(answer.answered, 2);
}

TEST_F(MasterComputationTest, DroppedDarksBecomeTheListAndTheMaster) {
  mastertest::Scratch s;
  const auto names = Darks(s, 3);
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  v->OwnSettings().tempCoefficient = 6 * 256;
  platform::DroppedFiles drop;
  for (const auto &n : names)
    drop.paths.push_back(s.File(n));
  OkThenJob script{kDarkOkId, {}};
  DialogAnswer answer(std::ref(script));
  v->DropFiles(drop, true, false); // Shift: darks
  EXPECT_EQ(v->List()->Size(), 3);
  ASSERT_TRUE(v->Master(MasterDark).HasImage());
  EXPECT_EQ(v->Master(MasterDark).weight, 3);
  // Frames 20, 26, 20 degrees: 6 log2(4/3) + 20.
  EXPECT_STREQ(v->Master(MasterDark).description.text, "dark0.fits, Stack(3) Teff=22.5°C");
}

TEST_F(MasterComputationTest, CancelledDialogLeavesTheMastersAlone) {
  mastertest::Scratch s;
  const auto names = Darks(s, 2);
  BitmapView *v = Window();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(std::nullopt);
  prompts.AnswerOpenFile(Chosen(s, names));
  EXPECT_FALSE(v->CreateMaster(MasterDark, true, false));
  DialogAnswer answer([](HDialog &d, int) { uitest::Click(d, IDCANCEL); });
  EXPECT_FALSE(v->CreateMaster(MasterDark, true, false));
  EXPECT_FALSE(v->Master(MasterDark).HasImage());
  EXPECT_EQ(v->OwnSettings().darkTempCode, 0);
}

TEST_F(MasterComputationTest, AddingToTheDarkRefusesMinusNAndMixesByWeight) {
  mastertest::Scratch s;
  const auto first = Darks(s, 3);
  // Two more frames reading 2000 + x.
  const auto more = mastertest::WriteFrames(
      s, "more", 2, kW, kH, [](int, int x, int) { return uint16_t(2000 + x); },
      [](int) { return -300.0; });
  BitmapView *v = Window();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(s, first));
  prompts.AnswerOpenFile(Chosen(s, more));
  {
    OkThenJob script{kDarkOkId, {}};
    DialogAnswer answer(std::ref(script));
    v->RunCommand(18282);
  }
  ASSERT_EQ(v->Master(MasterDark).weight, 3);
  std::string weightShown, asked;
  DialogAnswer answer([&](HDialog &d, int n) {
    if (n == 0) {
      weightShown = static_cast<Edit *>(d.GetControl(kDarkWeightId))->GetText();
      uitest::Type(d, kDarkWeightId, "-2"); // minus the number of new frames
      uitest::Click(d, kDarkOkId);
    } else if (d.GetControl(1276)) {
      asked = d.GetCaption();
      uitest::Type(d, 1276, "3");
      uitest::Click(d, IDOK);
    }
  });
  v->RunCommand(18295);
  EXPECT_EQ(weightShown, "3");
  EXPECT_EQ(asked, "Master-Dark berechnen");
  const CalibMaster &dark = v->Master(MasterDark);
  // (2 x (2000 + x) + 3 x (1010 + x)) / 5 with weight (2 + 3) x 3 / 3.
  EXPECT_EQ(Word(dark.image, 4, 1, 0), (2 * 2004 + 3 * 1014) / 5);
  EXPECT_EQ(dark.weight, 5);
  // The old text is cut at its first bracket.
  EXPECT_STREQ(dark.description.text, "dark0.fits, Stack, Stack(5)");
}

TEST_F(MasterComputationTest, SelectionOfferedOnlyWhenMoreThanTheUnmarkedMasterCounts) {
  BitmapView *v = Window();
  ASSERT_NE(v, nullptr);
  ImageList &list = *v->List();
  for (const char *name : {"/nicht/da/a.fits", "/nicht/da/b.fits", "/nicht/da/c.fits"})
    list.AppendEntry(name);
  list.master = 0;
  list.active = 1;
  auto selectionOffered = [&] {
    bool offered = false;
    DialogAnswer answer([&](HDialog &d, int) {
      offered = d.GetControl(18934)->IsEnabled();
      uitest::Click(d, IDCANCEL);
    });
    EXPECT_FALSE(v->CreateMaster(MasterDark, false, false));
    return offered;
  };
  EXPECT_FALSE(selectionOffered()); // only the unmarked master counts
  list.Entry(1)->SetMarked(true);
  EXPECT_TRUE(selectionOffered());

  // Adding to a master needs the master and, from the list, an active list.
  auto enabled = [&](int id) {
    CommandEnabler e(id);
    v->SetFocus();
    RouteCommandEnable(*v->Frame(), e);
    return e.IsEnabled();
  };
  EXPECT_FALSE(enabled(18296));
  EXPECT_FALSE(enabled(18295));
  ASSERT_TRUE(v->AssignMaster(MasterDark, RampImage(kW, kH), 0, 1));
  EXPECT_TRUE(enabled(18296));
  EXPECT_TRUE(enabled(18295));
  list.active = 0;
  EXPECT_FALSE(enabled(18296));
  EXPECT_FALSE(enabled(18415));
}

// Chosen files in an empty window: the format question; "Ja" makes them the window's list and
// opens the format dialog with the files' Bayer pattern chosen, then the dark is computed. "Nein"
// leaves the window empty and asks for no format.
TEST_F(MasterComputationTest, FormatQuestionAdoptsTheFilesAndOpensTheFormatDialog) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Ja" : "Nein");
    mastertest::Scratch s;
    const auto names = BayerDarks(s, 3);
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    uitest::Prompts prompts;
    prompts.AnswerOpenFile(Chosen(s, names));
    prompts.AnswerMessageBox(yes ? IDYES : IDNO,
                             "Das Bilddateiformat wurde noch nicht eingestellt:\n\nSoll die "
                             "Formateinstellung für die ausgewählten Darks aufgerufen werden?");
    bool bayerFormat = false;
    OkThenJob script{kDarkOkId, {}};
    DialogAnswer answer([&](HDialog &d, int step) {
      if (d.GetCaption() == kFormatCaption)
        bayerFormat = IsDlgButtonChecked(d, 18550) == BST_CHECKED; // "Bayer-Pattern, 16 Bit"
      script(d, step);
    });
    v->RunCommand(18282);
    EXPECT_TRUE(prompts.Failures().empty());
    EXPECT_TRUE(v->Master(MasterDark).HasImage());
    // The dialogs the person answers, in order (the job's progress may follow).
    const std::vector<std::string> withDialog{kFormatCaption, "Master-Dark erzeugen"};
    const std::vector<std::string> without{"Master-Dark erzeugen"};
    const std::vector<std::string> &expected = yes ? withDialog : without;
    ASSERT_GE(script.captions.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(script.captions.begin(),
                                       script.captions.begin() + expected.size()),
              expected);
    EXPECT_EQ(v->List()->Size(), yes ? 3 : 0);
    EXPECT_EQ(bayerFormat, yes);
    const uint16_t mode = v->OwnSettings().decodeMode;
    EXPECT_EQ((mode & DsModeBayer) != 0, yes);
    if (yes) {
      EXPECT_EQ(mode & DsModePatternMask, v->FileFlags() & DsModePatternMask);
    }
  }
}

namespace {

// The file's ROWORDER ("" when it has none) and its first plane, FITS row 1 first.
struct StoredFits {
  std::string rowOrder;
  std::vector<uint16_t> rows;
  long width = 0, height = 0;
};
StoredFits ReadStored(const std::string &path) {
  StoredFits out;
  fitsfile *f = nullptr;
  int status = 0;
  if (fits_open_file(&f, path.c_str(), READONLY, &status))
    return out;
  char value[FLEN_VALUE] = "";
  int keyStatus = 0;
  if (!fits_read_key_str(f, "ROWORDER", value, nullptr, &keyStatus))
    out.rowOrder = value;
  long axes[3] = {0, 0, 1};
  int naxis = 0;
  fits_get_img_dim(f, &naxis, &status);
  fits_get_img_size(f, 3, axes, &status);
  out.width = axes[0];
  out.height = axes[1];
  out.rows.resize(static_cast<size_t>(axes[0] * axes[1]));
  int nul = 0;
  fits_read_img(f, TUSHORT, 1, static_cast<LONGLONG>(out.rows.size()), nullptr, out.rows.data(),
                &nul, &status);
  fits_close_file(f, &status);
  if (status)
    out.rows.clear();
  return out;
}

} // namespace

// A master is stored as the frames it was made of: of top-down frames, which stand as their files
// say, a file whose rows run top row first and that says ROWORDER = 'TOP-DOWN'; read back it is
// the same picture and keeps saying so when saved again.
TEST_F(MasterComputationTest, MasterOfTopDownFramesIsSavedSayingItsRowOrder) {
  for (const bool topDown : {true, false}) {
    SCOPED_TRACE(topDown ? "top-down frames" : "bottom-up frames");
    mastertest::Scratch s;
    // Frame i reads 1000 + 10 i + x + 100 y, y counted from the first stored row.
    const auto darks = mastertest::WriteFrames(
        s, "dark", 3, kW, kH,
        [](int i, int x, int y) { return uint16_t(1000 + 10 * i + x + 100 * y); },
        [](int) { return 20.0; });
    const auto flats = mastertest::WriteFrames(
        s, "flat", 2, kW, kH,
        [](int i, int x, int y) { return uint16_t(20000 + 100 * i + 3 * x + 50 * y); },
        [](int) { return -300.0; });
    if (topDown) { // as cameras that write the top row first say
      SetKey(s, darks, "ROWORDER", "TOP-DOWN");
      SetKey(s, flats, "ROWORDER", "TOP-DOWN");
    }
    BitmapView *v = Window(); // shows an image of no file
    ASSERT_NE(v, nullptr);
    uitest::Prompts prompts;
    prompts.AnswerOpenFile(Chosen(s, darks));
    {
      OkThenJob script{kDarkOkId, {}};
      DialogAnswer answer(std::ref(script));
      v->RunCommand(18282);
    }
    prompts.AnswerOpenFile(Chosen(s, flats));
    {
      DialogAnswer answer([&](HDialog &d, int n) {
        if (n == 0) {
          if (auto *box = dynamic_cast<Button *>(d.GetControl(18896)))
            box->SetCheck(BST_UNCHECKED); // the flat as it is, no dark subtracted
          uitest::Click(d, kFlatOkId);
        }
      });
      v->RunCommand(18402);
    }
    const CalibMaster &dark = v->Master(MasterDark);
    const CalibMaster &flat = v->Master(MasterFlat);
    ASSERT_TRUE(dark.HasImage());
    ASSERT_TRUE(flat.HasImage());
    // Row 0 of the master is the bottom row of the frames' picture: their last stored row when
    // the files store the top row first.
    const int firstStored = topDown ? kH - 1 : 0;
    EXPECT_EQ(Word(dark.image, 3, firstStored, 0), 1013);
    EXPECT_EQ(Word(dark.image, 3, kH - 1 - firstStored, 0), 1013 + 100 * (kH - 1));

    const std::string darkOut = s.File("dark_S3.fits"), flatOut = s.File("flat_S2.fits");
    prompts.AnswerSaveFile(FileDialogResult{s.dir.string(), {"dark_S3.fits"}, ImgSaveFits});
    ASSERT_TRUE(v->SaveMaster(MasterDark));
    prompts.AnswerSaveFile(FileDialogResult{s.dir.string(), {"flat_S2.fits"}, ImgSaveFits});
    ASSERT_TRUE(v->SaveMaster(MasterFlat));
    const char *said = topDown ? "TOP-DOWN" : "";
    for (const auto &[path, m] : {std::pair{darkOut, &dark}, std::pair{flatOut, &flat}}) {
      SCOPED_TRACE(path);
      const StoredFits f = ReadStored(path);
      EXPECT_EQ(f.rowOrder, said);
      ASSERT_EQ(f.rows.size(), size_t(kW) * kH);
      // The stored rows run as the frames' did: with the key a reader turns them back.
      for (int y = 0; y < kH; ++y)
        EXPECT_EQ(f.rows[size_t(y) * kW + 3], Word(m->image, 3, topDown ? kH - 1 - y : y, 0)) << y;
    }

    // Read back by another window: the same picture, and saved again the same way.
    BitmapView *w = Window();
    ASSERT_NE(w, nullptr);
    prompts.AnswerMessageBox(IDYES, "als monochrom statt RAW");
    ASSERT_TRUE(w->LoadMasterFile(MasterDark, darkOut.c_str(), true));
    const CalibMaster &loaded = w->Master(MasterDark);
    ASSERT_TRUE(loaded.HasImage());
    for (int y = 0; y < kH; ++y)
      EXPECT_EQ(Word(loaded.image, 3, y, 0), Word(dark.image, 3, y, 0)) << y;
    const std::string again = s.File("again.fits");
    prompts.AnswerSaveFile(FileDialogResult{s.dir.string(), {"again.fits"}, ImgSaveFits});
    ASSERT_TRUE(w->SaveMaster(MasterDark));
    EXPECT_EQ(ReadStored(again).rowOrder, said);
  }
}
