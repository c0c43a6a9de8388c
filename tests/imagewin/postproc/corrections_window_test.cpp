// The image corrections driven through the window: dialog 19060's checks in their order, Ctrl+U
// installing a fitted Dark, the image-wide reflex correction, the peak analysis of a clicked
// star, and the background removed by rectangle and by brush (also at the image's edge); what a
// background result of a grey file saves, in its window and in a new one.
// The picture checks write ORV_CORRECTIONS_PNG_<name>.png (default corrections_<name>.png): run
// with --gtest_also_run_disabled_tests under xvfb-run.

#include "image/files/fits_writer.h"
#include "imagewin/files/save_chooser.h"
#include "imagewin/postproc/polynom_surface.h"
#include "imagewin/postproc/res/correction_resources.h"
#include "imagewin/postproc/stray_light.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/accum/frame_prep.h"
#include "image/calib/calib_master.h"

#include "base/compute/progress_info.h"
#include "base/datafile/support/temp_dir.h"
#include "support/fits_header.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using namespace imagewintest;

constexpr int kCw = 160, kCh = 120;

// A grey w x h image of value(x, y).
template <class F> Arry GreyImage(int w, int h, F value) {
  Arry a;
  CreateRGB16Image(a, uint32_t(w), uint32_t(h));
  PixelGrid g;
  g.Init(&a);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      auto *p = reinterpret_cast<uint16_t *>(g.At(x, y));
      p[0] = p[1] = p[2] = uint16_t(value(x, y));
    }
  return a;
}

// A gently tilted sky of about 2000 with one star at (60, 50).
Arry CorrectionSky() {
  return GreyImage(kCw, kCh, [](int x, int y) {
    const double r2 = (x - 60.3) * (x - 60.3) + (y - 50.6) * (y - 50.6);
    return 2000 + 4 * x + 2 * y + 30000 * std::exp(-r2 / 3.0);
  });
}

uint16_t DarkWord(BitmapView &v, int x, int y, int c) {
  PixelGrid g;
  g.Init(&v.Master(MasterDark).image);
  return reinterpret_cast<const uint16_t *>(g.At(x, y))[c];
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

constexpr int kGw = 120, kGh = 80;
constexpr int kLane = 50; // the faint dark lane: columns 50 to 53

// A grey file of a steep sky with a little noise and a dark lane 25 below the sky.
std::string GreySkyFits(const TempDir &dir) {
  const Arry a = GreyImage(kGw, kGh, [](int x, int y) {
    const int lane = x >= kLane && x < kLane + 4 ? 25 : 0;
    return 1000 + 6 * x + 4 * y + ((x * 7 + y * 13) % 9 - 4) * 5 - lane;
  });
  const std::string name = dir.File("himmel.fits");
  EXPECT_EQ(WriteFitsRGB16(name.c_str(), a, false, FitsModeGrey, nullptr), nullptr);
  return name;
}

// Word 0 of every pixel, row after row as a FITS file stores them.
std::vector<double> FirstWords(const Arry &a) {
  PixelGrid g;
  g.Init(const_cast<Arry *>(&a));
  std::vector<double> words;
  for (int y = 0; y < int(a.DimSize(1)); ++y)
    for (int x = 0; x < int(a.DimSize(0)); ++x)
      words.push_back(reinterpret_cast<const uint16_t *>(g.At(x, y))[0]);
  return words;
}

class CorrectionsWindowTest : public ImageWindowTest {
protected:
  BitmapView *OtherView(const BitmapView *known) {
    for (Window *child : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(child))
        if (f->View() && f->View() != known)
          return f->View();
    return nullptr;
  }
  BitmapView *OpenSky() {
    BitmapView *v = OpenWith(CorrectionSky());
    if (v)
      v->SetViewFlags(kViewZoomToWindow, false);
    return v;
  }
  const std::string Caption19060 = "Ausleuchtungs/Untergrundkorrektur";
};

} // namespace

TEST_F(CorrectionsWindowTest, PolynomDialogChecksComeInTheirOrder) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, std::string>> texts;
    std::vector<int> checks; // option bits ticked
    bool subField, regions;
    const char *message;
    int button; // the answer to the message
  } cases[] = {
      {"radial of order 1",
       {{kPolyOrderId, "1"}},
       {6},
       false,
       false,
       "Radial-symmetrische Polynome müssen von mindestens zweiter Ordnung sein!",
       IDCANCEL},
      {"radial in tiles",
       {{kPolyOrderId, "2"}, {kPolyTileId, "64"}},
       {6},
       false,
       false,
       "Radial-symmetrische Polynome können nicht abschittsweise berechnet werden!",
       IDCANCEL},
      {"nothing chosen",
       {{kPolyOrderId, "-1"}},
       {},
       false,
       false,
       "Es wurde keine der Korrekturfunktionen ausgewählt!",
       IDCANCEL},
      {"tiles outside the sub-field",
       {{kPolyOrderId, "1"}, {kPolyTileId, "32"}},
       {2, 3},
       true,
       false,
       "Abschittsweise berechnete Polynome können nicht außerhalb",
       IDCANCEL},
      {"both region options",
       {{kPolyOrderId, "1"}},
       {10, 11},
       false,
       true,
       "Die Pixelauswahl nach der Bereichsliste ist widersprüchlich!",
       IDCANCEL},
      {"inner tile too small",
       {{kPolyOrderId, "8"}, {kPolyTileId, "8"}},
       {},
       false,
       false,
       "Die innere Kachelgröße muss die Polynomordnung übertreffen!",
       IDCANCEL},
      {"many tiles",
       {{kPolyOrderId, "0"}, {kPolyTileId, "2"}},
       {},
       false,
       false,
       "Achtung: Große Kachelzahlen führen zu sehr langen Berechnungsdauern!",
       IDCANCEL},
  };
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    BitmapView *v = OpenSky();
    ASSERT_NE(v, nullptr);
    if (c.subField)
      v->DefineSubField(2, Area(10, 10, 100, 80), true);
    if (c.regions)
      v->AddRegion(Area(5, 5, 20, 20));
    PolynomRecord(false) = PolynomSettings{.bits = 0};
    uitest::DialogStep step{Caption19060, c.texts, {}, kPolyOkId};
    step.texts.push_back({kPolyTileId, c.texts.size() > 1 ? c.texts[1].second : "0"});
    for (int bit : c.checks)
      step.checks.push_back({kPolyFirstCheckId + bit, true});
    prompts.AnswerMessageBox(c.button, c.message);
    {
      DialogAnswer answer(std::vector<uitest::DialogStep>{step});
      v->RunCommand(17851);
    }
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << c.what;
    EXPECT_FALSE(v->Master(MasterDark).HasImage()) << c.what;
    v->Frame()->Destroy();
    uitest::Pump();
  }
}

TEST_F(CorrectionsWindowTest, AfterTheOrderMessageTheDialogComesBackWithTheSameValues) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  PolynomRecord(false) = PolynomSettings{.bits = 0};
  prompts.AnswerMessageBox(IDOK, "mindestens zweiter Ordnung");
  std::string secondOrder;
  bool secondRadial = false;
  DialogAnswer answer([&](HDialog &d, int n) {
    if (n == 0) {
      uitest::DialogAnswer::Answer(
          d, {"", {{kPolyOrderId, "1"}}, {{kPolyFirstCheckId + 6, true}}, kPolyOkId});
      return;
    }
    secondOrder = d.GetControl(kPolyOrderId)->GetCaption();
    secondRadial =
        dynamic_cast<Button *>(d.GetControl(kPolyFirstCheckId + 6))->GetCheck() == BST_CHECKED;
    uitest::Click(d, IDCANCEL);
  });
  v->RunCommand(17851);
  EXPECT_EQ(secondOrder, "1");
  EXPECT_TRUE(secondRadial);
}

TEST_F(CorrectionsWindowTest, CtrlUInstallsTheFittedBackgroundAsDark) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  PolynomRecord(false) = PolynomSettings{.bits = 0x202};
  DialogAnswer answer(std::vector<uitest::DialogStep>{
      {Caption19060,
       {{kPolyOrderId, "1"}, {kPolyLimitId, "11.3"}, {kPolyTileId, "0"}},
       {{kPolyFirstCheckId + 1, false}, {kPolyFirstCheckId + 9, false}},
       kPolyOkId}});
  v->RunCommand(17851);
  const CalibMaster &dark = v->Master(MasterDark);
  ASSERT_TRUE(dark.HasImage());
  EXPECT_TRUE(v->ActiveSettings().options & DsOptApplyDark);
  EXPECT_EQ(std::string(dark.description.text).rfind("Dark aus Polynom-Fit: Poly(1)", 0), 0u)
      << dark.description.text;
  // The plane 2000 + 4x + 2y comes back; the star was above the limit.
  for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {100, 100}, {60, 50}})
    EXPECT_NEAR(DarkWord(*v, x, y, 1), 2000 + 4 * x + 2 * y, 1.0) << x << ", " << y;
  EXPECT_NE(std::string(v->Description().text).find("Dark zur Untergrundkorrektur berechnet:"),
            std::string::npos);
}

TEST_F(CorrectionsWindowTest, SubFieldOfTheWholeImageIsFittedAndExtendedOnRequest) {
  struct Case {
    const char *what;
    bool extend;
  } cases[] = {{"only the sub-field", false}, {"extended to the whole image", true}};
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    BitmapView *v = OpenSky();
    ASSERT_NE(v, nullptr);
    v->DefineSubField(2, Area(20, 20, 80, 60), true);
    PolynomRecord(false) = PolynomSettings{.bits = 0};
    DialogAnswer answer(std::vector<uitest::DialogStep>{
        {Caption19060,
         {{kPolyOrderId, "1"}, {kPolyLimitId, "11.3"}, {kPolyTileId, "0"}},
         {{kPolyFirstCheckId + 2, true}, {kPolyFirstCheckId + 3, c.extend}},
         kPolyOkId}});
    v->RunCommand(17851);
    ASSERT_TRUE(v->Master(MasterDark).HasImage()) << c.what;
    EXPECT_NEAR(DarkWord(*v, 30, 30, 0), 2000 + 4 * 30 + 2 * 30, 1.0) << c.what;
    EXPECT_NEAR(DarkWord(*v, 5, 110, 2), c.extend ? 2000 + 4 * 5 + 2 * 110 : 0, 1.0) << c.what;
    v->Frame()->Destroy();
    uitest::Pump();
  }
}

// Ctrl+U on a grey file shown at level 4 shows the sky removed. Saved without raw data the file
// holds what the window shows; with raw data the image the window holds (the rendered input, its
// fitted background kept as the Dark), grey in one plane. The "Untergrundkorrektur" pedestal keeps
// in the result image what lies below the sky, and that result is grey too.
TEST_F(CorrectionsWindowTest, BackgroundResultOfAGreyFileSavesWhatTheWindowHolds) {
  for (const bool newWindow : {false, true}) {
    SCOPED_TRACE(newWindow ? "new window" : "same window");
    uitest::Prompts prompts;
    TempDir dir;
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->OpenImage(GreySkyFits(dir).c_str()), 0);
    v->OwnSettings().baseGain = 4; // "&Pegel"
    PolynomRecord(false) = PolynomSettings{.bits = 0x202};
    if (!newWindow)
      prompts.AnswerMessageBox(IDOK, "Die Bilderliste wurde deaktiviert!");
    {
      DialogAnswer answer(std::vector<uitest::DialogStep>{
          {Caption19060,
           {{kPolyOrderId, "1"}, {kPolyLimitId, "256"}, {kPolyTileId, "0"}},
           {{kPolyFirstCheckId + 1, newWindow}, {kPolyFirstCheckId + 9, false}},
           kPolyOkId}});
      v->RunCommand(17851);
    }
    BitmapView *w = newWindow ? OtherView(v) : v;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Master(MasterDark).HasImage());
    const auto save = [&](uint32_t checks, const char *name) {
      prompts.AnswerSaveFile(FileDialogResult{dir.path.string(), {name}, 6});
      EXPECT_GT(w->SaveGraphic(checks, 2), 0) << name;
      return dir.path / name;
    };

    const auto shown = save(0, "gezeigt.fits");
    const std::unique_ptr<Arry> rendered = w->RenderImage(0);
    ASSERT_NE(rendered, nullptr);
    const std::vector<double> plane = testfits::FirstPlane(shown);
    EXPECT_EQ(plane, FirstWords(*rendered));
    ASSERT_FALSE(plane.empty());
    // The gradient spans 4 x 1030 in the input; what is left is the noise.
    EXPECT_LT(*std::max_element(plane.begin(), plane.end()), 200);

    const auto raw = save(SaveCheckRaw, "roh.fits");
    EXPECT_EQ(testfits::IntKey(raw, "NAXIS"), 2);
    ASSERT_NE(w->CurrentImageConst(), nullptr);
    EXPECT_EQ(testfits::FirstPlane(raw), FirstWords(*w->CurrentImageConst()));

    w->OwnSettings().baseOffset = 1000; // "&Untergrundkorrektur", with negative sums kept
    prompts.AnswerMessageBox(IDNO, "Ergebnis in einem neuen Fenster anzeigen?");
    w->RunCommand(18446);
    ASSERT_NE(w->CurrentImageConst(), nullptr);
    const std::vector<double> result = FirstWords(*w->CurrentImageConst());
    EXPECT_GT(*std::min_element(result.begin(), result.end()), 0);
    double lane = 0, sky = 0;
    for (int y = 0; y < kGh; ++y) {
      for (int x = kLane; x < kLane + 4; ++x)
        lane += result[size_t(y * kGw + x)] / (4 * kGh);
      for (int x = kLane + 10; x < kLane + 14; ++x)
        sky += result[size_t(y * kGw + x)] / (4 * kGh);
    }
    EXPECT_NEAR(sky - lane, 4 * 25, 20);
    EXPECT_EQ(testfits::IntKey(save(SaveCheckRaw, "ergebnis.fits"), "NAXIS"), 2);
    for (BitmapView *view : newWindow ? std::vector<BitmapView *>{v, w} : std::vector{v}) {
      view->Frame()->StateQuery(0);
      view->Frame()->Destroy();
    }
    uitest::Pump();
  }
}

TEST_F(CorrectionsWindowTest, EverySampleRejectedEndsInTheFitMessage) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  PolynomRecord(false) = PolynomSettings{.bits = 0};
  prompts.AnswerMessageBox(IDOK, "Der Polynomfit konnte nicht durchgeführt werden!");
  DialogAnswer answer(std::vector<uitest::DialogStep>{
      {Caption19060,
       {{kPolyOrderId, "2"}, {kPolyLimitId, "0.004"}, {kPolyTileId, "0"}},
       {},
       kPolyOkId}});
  v->RunCommand(17851);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(prompts.Records().back().caption, "Fehler bei der Polynomanpassung:");
  EXPECT_FALSE(v->Master(MasterDark).HasImage());
}

TEST_F(CorrectionsWindowTest, ImageWideReflexAddsADiscAroundTheStar) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  ReflexRecord(false) = ReflexParams{};
  ReflexRecord(false).lowerLimit = 100; // only the star's core counts
  ReflexRecord(false).angle = 0;
  DialogAnswer answer(std::vector<uitest::DialogStep>{{"Reflex-Korrektur:", {}, {}, IDOK}});
  v->RunCommand(17853);
  const CalibMaster &dark = v->Master(MasterDark);
  ASSERT_TRUE(dark.HasImage());
  EXPECT_TRUE(v->ActiveSettings().options & DsOptApplyDark);
  EXPECT_GT(DarkWord(*v, 60, 50, 0), 0);
  EXPECT_GT(DarkWord(*v, 75, 50, 2), 0);
  EXPECT_EQ(DarkWord(*v, 90, 50, 0), 0); // beyond the radius of 20
  EXPECT_STREQ(dark.description.text, "Reflex(r=20,w=0,s=0.01,R*1,G*1,Limit=100)");
}

TEST_F(CorrectionsWindowTest, PeakAnalysisReportsTheClickedStar) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  v->RunCommand(18434);
  EXPECT_EQ(v->MouseMode(), 16);
  prompts.AnswerMessageBox(IDNO, "Intensität");
  // View rows count from the top: image row 50 is view row 69.
  SendMouseInput(*v, WM_LBUTTONDOWN, {60, 69}, MK_LBUTTON);
  SendMouseInput(*v, WM_LBUTTONUP, {60, 69}, 0);
  uitest::Pump();
  ASSERT_FALSE(prompts.Records().empty());
  const PromptRecord &r = prompts.Records().back();
  EXPECT_EQ(r.caption, "Peak-Fit mit Gaussfunktion I*e^((r-r0)²/b²) + Io");
  EXPECT_NE(r.text.find("\nR:   60.3  50.6"), std::string::npos) << r.text;
  EXPECT_EQ(v->MouseMode(), kMouseNone);
}

TEST_F(CorrectionsWindowTest, BackgroundByRectangleAndBrushUpToTheEdge) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  // Limit 12 (3072), residual 4 (1024) everywhere, brush radius 3.
  DialogAnswer answer(std::vector<uitest::DialogStep>{
      {"Untergrund manuell korrigieren:",
       {{1221, "12"}, {1222, "4"}, {1223, "4"}, {1224, "4"}, {1225, "3"}},
       {},
       IDOK}});
  v->RunCommand(17852);
  ASSERT_EQ(v->MouseMode(), 32);
  // A rectangle over the star: the sky becomes pixel - 1024, the star's core stays.
  const SubField rectangle = Area(50, 40, 20, 20);
  v->ManualBackground(false, &rectangle);
  EXPECT_EQ(DarkWord(*v, 51, 41, 0), 2000 + 4 * 51 + 2 * 41 - 1024);
  EXPECT_EQ(DarkWord(*v, 60, 51, 0), 0);
  EXPECT_EQ(DarkWord(*v, 80, 41, 0), 0); // outside the rectangle
  EXPECT_TRUE(v->ActiveSettings().options & DsOptApplyDark);
  EXPECT_EQ(v->MouseMode(), 32);
  // The brush at the corner: the quarter disc inside the image, nothing beyond.
  v->BrushStroke({0, 0});
  EXPECT_EQ(v->MouseMode(), 33);
  EXPECT_EQ(DarkWord(*v, 0, 0, 1), 2000 - 1024);
  EXPECT_EQ(DarkWord(*v, 3, 0, 1), 2000 + 12 - 1024);
  EXPECT_EQ(DarkWord(*v, 2, 2, 1), 2000 + 12 - 1024);
  EXPECT_EQ(DarkWord(*v, 3, 3, 1), 0); // outside the disc
  v->BrushStroke({kCw - 1, kCh - 1});
  EXPECT_EQ(DarkWord(*v, kCw - 1, kCh - 1, 2), 2000 + 4 * (kCw - 1) + 2 * (kCh - 1) - 1024);
  // Radius 0 touches the pixel alone; a pixel darker than its residual is left.
  v->BrushSettings().radius = 0;
  v->BrushSettings().residual[0] = 100;
  v->BrushStroke({10, 100});
  EXPECT_EQ(DarkWord(*v, 10, 100, 0), 0);
  EXPECT_EQ(DarkWord(*v, 11, 100, 0), 0);
}

TEST_F(CorrectionsWindowTest, ClickedPeakIsCorrectedAndTheNextOneAwaited) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  ReflexRecord(false) = ReflexParams{};
  ReflexRecord(false).angle = 0;
  ReflexRecord(false).radius = 8;
  ReflexRecord(false).extrapolatedOnly = 0; // the star is not clipped: all of its light counts
  // The command's dialog, then once more after the click (the ask-again box stays ticked).
  DialogAnswer answer(std::vector<uitest::DialogStep>{{"Reflex-Korrektur:", {}, {}, IDOK},
                                                      {"Reflex-Korrektur:", {}, {}, IDOK}});
  v->RunCommand(17854);
  ASSERT_EQ(v->MouseMode(), 17);
  prompts.AnswerMessageBox(IDYES, "Peak korrigieren?");
  v->PeakReflexCorrection(Area(60, 50, 1, 1), v->MouseMode());
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_NE(prompts.Records().back().text.find("\nR:   60.3  50.6"), std::string::npos);
  EXPECT_EQ(prompts.Records().back().caption, "Peak-Analyse mit Gauss-Fit I*e^((r-r0)²/b²) + Io");
  ASSERT_TRUE(v->Master(MasterDark).HasImage());
  EXPECT_GT(DarkWord(*v, 64, 50, 1), 0) << prompts.Records().back().text;
  EXPECT_EQ(v->MouseMode(), 18);
}

// A progress that records what the peak fits report and closes after a number of checks.
class PeakProgress : public ProgressInfo {
public:
  explicit PeakProgress(int checksBeforeClose) : left_(checksBeforeClose) {}
  void Start() override {}
  bool Aborted() override { return left_-- == 0; }
  void SetRange(int64_t low, int64_t high) override { range = {low, high}; }
  void SetPos(int64_t pos) override { positions.push_back(pos); }
  void Update(int64_t) override {}
  std::pair<int64_t, int64_t> range{-1, -1};
  std::vector<int64_t> positions;

private:
  int left_;
};

TEST_F(CorrectionsWindowTest, PeakFitsShowPerCentAndClosingTheProgressDropsTheReport) {
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  ReflexRecord(false) = ReflexParams{};
  ReflexRecord(false).angle = 0;
  ReflexRecord(false).radius = 8;
  StrayAccumulator acc;
  int32_t area[4];
  std::string report;
  PeakProgress running(-1);
  EXPECT_TRUE(v->PeakFitsReport(Area(60, 50, 1, 1), 17, report, &acc, area, &running));
  EXPECT_EQ(running.GetStatusTemplate(), std::string("%d Prozent berechnet"));
  EXPECT_EQ(running.range, (std::pair<int64_t, int64_t>{0, 100}));
  ASSERT_FALSE(running.positions.empty());
  EXPECT_TRUE(std::is_sorted(running.positions.begin(), running.positions.end()));
  EXPECT_EQ(running.positions.back(), 100);
  EXPECT_NE(report.find("\nR:"), std::string::npos);

  // Closed after the first fit: no report, so nothing is asked and nothing corrected.
  PeakProgress closed(1);
  EXPECT_FALSE(v->PeakFitsReport(Area(60, 50, 1, 1), 17, report, &acc, area, &closed));
  EXPECT_TRUE(report.empty());
}

TEST_F(CorrectionsWindowTest, CtrlDragBrushesAndReturnsToTheAreaMode) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  ManualBackgroundSettings &s = BitmapView::BrushSettings();
  s = ManualBackgroundSettings{12, {4, 4, 4}, 2, 0};
  v->SetMouseMode(32);
  // View rows count from the top: image row 100 is view row 19.
  SendMouseInput(*v, WM_LBUTTONDOWN, {10, 19}, MK_LBUTTON | MK_CONTROL);
  SendMouseInput(*v, WM_MOUSEMOVE, {12, 19}, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(v->MouseMode(), 33);
  SendMouseInput(*v, WM_MOUSEMOVE, {20, 19}, MK_LBUTTON);
  SendMouseInput(*v, WM_LBUTTONUP, {20, 19}, 0);
  uitest::Pump();
  EXPECT_EQ(v->MouseMode(), 32);
  EXPECT_EQ(DarkWord(*v, 12, 100, 0), 2000 + 4 * 12 + 2 * 100 - 1024);
  EXPECT_EQ(DarkWord(*v, 20, 101, 0), 2000 + 4 * 20 + 2 * 101 - 1024);
  EXPECT_EQ(DarkWord(*v, 16, 100, 0), 0); // the pointer jumped over it
  EXPECT_TRUE(v->ActiveSettings().options & DsOptApplyDark);
}

TEST_F(CorrectionsWindowTest, DISABLED_WritesTheCorrectionDialogs) {
  uitest::Prompts prompts;
  BitmapView *v = OpenSky();
  ASSERT_NE(v, nullptr);
  v->AddRegion(Area(5, 5, 20, 20));
  v->DefineSubField(2, Area(10, 10, 100, 80), true);
  WriteCommandDialogs(
      *v, "ORV_CORRECTIONS_PNG", "corrections",
      {{17851, "19060"}, {17853, "reflex"}, {17859, "halo_peak"}, {17852, "brush"}});
}
