// The automatic-alignment dialog in the window: the master analysis on request, the warnings
// that open the dialog again, the sub-field with proportionally more stars, the isotropy
// question of the two-stage fit and the find-stars form.

#include "align_fixture.h"

namespace {

using namespace aligntest;

// The tests call AutoMatch directly on a window with a rendered star field and look at its return
// value, the captions of the dialogs shown and the stars found. Run plays one scripted step per
// dialog and cancels whatever opens after the last step, so a dialog that opens again shows up as
// a second caption. In these tests a result of 0 goes with a cancelled last dialog and 1 with an
// accepted one. Message boxes are answered from Prompts, which must be filled before Run.
class AutoMatchTest : public ImageWindowTest {
protected:
  // Returns null when the window could not be opened, so callers assert on it before use.
  BitmapView *Master(int w = 400, int h = 300, int stars = 60) {
    BitmapView *v = OpenWith(synth::Render(w, h, synth::RandomStars(stars, w, h, 5, 20)));
    if (v)
      FieldSettings(v->AutoAlignSettings());
    return v;
  }
  // Runs AutoMatch with one action per dialog shown; the result and the dialogs' captions.
  int Run(BitmapView &v, int mode, std::vector<std::function<void(HDialog &)>> steps) {
    // The captions belong to the latest run, and their number also picks the next step.
    captions.clear();
    DialogAnswer answer([&](HDialog &d, int) {
      if (!dynamic_cast<AutoMatchDialog *>(&d))
        return;
      captions.push_back(d.GetCaption());
      const size_t k = captions.size() - 1;
      if (k < steps.size())
        steps[k](d);
      else
        uitest::Click(d, IDCANCEL);
    });
    return v.AutoMatch(true, mode, nullptr);
  }
  static void Ok(HDialog &d) { uitest::Click(d, kAmOkId); }
  std::vector<std::string> captions;
};

} // namespace

TEST_F(AutoMatchTest, AnalysisOnRequestReportsAndOpensTheDialogAgain) {
  uitest::Prompts prompts;
  BitmapView *v = Master();
  ASSERT_NE(v, nullptr);
  prompts.AnswerMessageBox(IDOK, "In der grünen Farbebene des Masters wurden ");
  // One step for two dialogs: the analysis reopens the dialog, Run cancels it, and the result is
  // 0.
  EXPECT_EQ(Run(*v, 0, {[](HDialog &d) { uitest::Click(d, kAmAnalyseId); }}), 0);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[0], "Bilder automatisch ausrichten:");
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Master ausrichten:");
  const std::string &text = prompts.Records()[0].text;
  // The number in the message is compared with the window's own star list, so the test does not
  // depend on how many stars the detection finds.
  EXPECT_NE(text.find(std::to_string(v->MasterStars().Count()) + " Sterne identifiziert."),
            std::string::npos)
      << text;
  EXPECT_GT(v->MasterStars().Count(), 20);
}

TEST_F(AutoMatchTest, TooFewStarsWarnAndOpenTheDialogAgain) {
  uitest::Prompts prompts;
  BitmapView *v = Master();
  ASSERT_NE(v, nullptr);
  prompts.AnswerMessageBox(IDOK,
                           "Im Masterframe konnten nicht genügend Sterne identifiziert werden!");
  EXPECT_EQ(Run(*v, 0, {[](HDialog &d) {
              // Far more than the 60 stars rendered, so the analysis must fall short.
              uitest::Type(d, kAmMinStarsId, "10000");
              Ok(d);
            }}),
            0);
  EXPECT_EQ(captions.size(), 2u);
  EXPECT_EQ(prompts.Records().at(0).caption, "Achtung:");
}

TEST_F(AutoMatchTest, QuarterSubFieldAnalysesFourTimesTheStarsAndBecomesTheMasterField) {
  uitest::Prompts prompts;
  const int W = 400, H = 300;
  BitmapView *v = Master(W, H, 120);
  ASSERT_NE(v, nullptr);
  // The sub-field covers 200 x 150 of 400 x 300 pixels, a quarter of the area. The limit of 5
  // therefore becomes 5 * 4 = 20 for this analysis, while the stored setting must still be 5
  // afterwards.
  v->AutoAlignSettings().detect.maxStars = 5;
  SubField quarter;
  quarter.axis[0] = {0, W / 2, 1};
  quarter.axis[1] = {0, H / 2, 1};
  v->DefineSubField(2, quarter, true);
  ASSERT_TRUE(v->HasActiveSubField());
  EXPECT_EQ(Run(*v, 0, {[](HDialog &d) {
              uitest::Click(d, kAmFirstCheckId); // "Nur den aktuellen Ausschnitt ..."
              Ok(d);
            }}),
            1);
  EXPECT_EQ(v->MasterStars().Count(), 20);
  EXPECT_EQ(v->AutoAlignSettings().detect.maxStars, 5);
  EXPECT_TRUE(v->AutoAlignSettings().HasMasterField());
  EXPECT_EQ(v->AutoAlignSettings().masterField.axis[0].count, static_cast<uint32_t>(W / 2));
}

TEST_F(AutoMatchTest, TwoStageFitAsksForIsotropyUnlessAnisotropic) {
  struct Case {
    int16_t scaling;
    bool asks;
  } cases[] = {{AlignSettings::ScaleSnap, true}, {AlignSettings::ScaleAnisotropic, false}};
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    BitmapView *v = Master();
    ASSERT_NE(v, nullptr);
    AlignSettings &s = v->AutoAlignSettings();
    s.options |= AlignSettings::OptThirdOrder | AlignSettings::OptLinearThenDistortion;
    s.scaling = c.scaling;
    // No opens the dialog again; Yes accepts.
    if (c.asks) {
      // Answers are used in order: No to the first question brings the dialog back, Yes to the
      // second lets it through. That makes two dialogs and two questions, against one dialog and
      // none for the anisotropic case.
      prompts.AnswerMessageBox(IDNO, "Soll trotzdem isotrop angepasst werden?");
      prompts.AnswerMessageBox(IDYES, "Soll trotzdem isotrop angepasst werden?");
    }
    // Just the low byte of the result is compared here.
    EXPECT_EQ(Run(*v, 0, {Ok, Ok}) & 0xFF, 1) << c.scaling;
    EXPECT_EQ(captions.size(), c.asks ? 2u : 1u) << c.scaling;
    EXPECT_EQ(prompts.Records().size(), c.asks ? 2u : 0u);
  }
}

TEST_F(AutoMatchTest, FindStarsFormDoesNotAnalyse) {
  uitest::Prompts prompts;
  BitmapView *v = Master();
  ASSERT_NE(v, nullptr);
  // OK is accepted with 1, yet the star list stays empty, since this form takes the settings
  // without looking at the image.
  EXPECT_EQ(Run(*v, AutoMatchFindStars, {Ok}), 1);
  EXPECT_EQ(captions.at(0), "Sterne identifizieren");
  EXPECT_EQ(v->MasterStars().Count(), 0);
}
