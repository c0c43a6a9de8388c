/*
 * Checks how plot and diagram defaults travel to and from the settings store. Keys are written
 * through a Section and loaded into a DiagWindow or a new Diagram, or the present state is stored
 * and then read back key by key. Each test sets up a ConfigDir before it opens a Section or makes
 * a window. The undo depth is process-wide and read once, so the test that changes it resets it at
 * its start and end.
 */
#include "plot/settings/plot_profile.h"

#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "platform/controls/button.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/props/new_diagram.h"
#include "plot/props/support/modal_answer.h"
#include "ui/dialog/button_dialog.h"
#include "ui/settings/settings_key.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using drawtest::ConfigDir;

struct Section {
  explicit Section(const char *name) : key(platform::kSettingsRoot, name, true) {}
  SettingsKey key;
};

// Returns "(none)" for a missing entry, which keeps it apart from an entry that holds an empty
// text.
std::string ReadText(SettingsKey &key, const char *name) {
  char text[256];
  return key.ReadString(name, text, sizeof text, "") ? text : "(none)";
}

TEST(PlotProfile, PaperColourFallsBackToThePaletteNumber) {
  ConfigDir dir;
  DiagWindow w(nullptr, "Plot");
  {
    // This Section goes out of scope before the key is opened again for loading.
    Section s(kPlotSection);
    s.key.WriteInt("PaperColor", 3);
  }
  Section s(kPlotSection);
  LoadPlotSettings(&s.key, w);
  EXPECT_EQ(w.PaperColor(), w.PaletteColor(3));
  // Without this check the test would also pass if both calls gave no colour at all.
  EXPECT_NE(w.PaperColor(), kNoColour);
  // The colour value wins over the palette number.
  s.key.WriteInt("PaperColorVal", 0x123456);
  LoadPlotSettings(&s.key, w);
  EXPECT_EQ(w.PaperColor(), 0x123456);
}

TEST(PlotProfile, FontHeightIsKeptInTenthsAndWrittenBack) {
  ConfigDir dir;
  DiagWindow w(nullptr, "Plot");
  Section s(kPlotSection);
  s.key.WriteDouble("FontHeight", 10.25);
  // The quotes protect the outer blanks of the name. Loading removes the quotes but keeps the
  // blanks, and writing puts the quotes back.
  s.key.WriteString("fFaceName", "\" Liberation Sans \"");
  s.key.WriteInt("fWeight", 700);
  LoadPlotSettings(&s.key, w);
  LogFont font;
  w.GetBaseFont(font, 2);
  // 10.25 is 102.5 tenths and is rounded up to 103, so the value written back below is 10.3 and
  // not 10.25.
  EXPECT_EQ(font.height, 103);
  EXPECT_EQ(font.weight, 700);
  EXPECT_STREQ(font.faceName, " Liberation Sans ");
  EXPECT_FALSE(w.Changed()) << "loading defaults is no edit of the plot";

  // A second section, so the values read below come from the writing and not from the input above.
  Section out("PlotOut");
  ASSERT_TRUE(WritePlotSettings(out.key, w));
  EXPECT_DOUBLE_EQ(out.key.ReadDouble("FontHeight", 0), 10.3);
  EXPECT_EQ(ReadText(out.key, "fFaceName"), "\" Liberation Sans \"");
  EXPECT_EQ(out.key.ReadInt("fWeight", 0), 700);
}

TEST(PlotProfile, AbsurdValuesKeepTheDefaults) {
  struct Case {
    const char *name;
    double value;
  } cases[] = {
      {"PaperWidth", 0},    {"PaperWidth", 1e9}, {"PaperHeight", -210},
      {"PaperHeight", NAN}, {"FontHeight", 0},   {"FontHeight", 99999},
      {"FNamePrnPos", 9},   {"fWeight", 5000},   {"fItalic", 300},
  };
  // A fresh ConfigDir and window for each case keep one bad value from hiding behind another.
  for (const Case &c : cases) {
    ConfigDir dir;
    DiagWindow w(nullptr, "Plot");
    Section s(kPlotSection);
    // rfind at position 0 tests for the prefix "Paper". Those entries and FontHeight are stored as
    // doubles, so NAN and 1e9 do not reach the cast to int, which is undefined for NAN.
    if (std::string(c.name).rfind("Paper", 0) == 0 || std::string(c.name) == "FontHeight")
      s.key.WriteDouble(c.name, c.value);
    else
      s.key.WriteInt(c.name, static_cast<int>(c.value));
    LoadPlotSettings(&s.key, w);
    LogFont font;
    w.GetBaseFont(font, 2);
    // Checks all six settings in each case, since a bad entry must not disturb its neighbours
    // either. The font height 120 is in tenths.
    EXPECT_EQ(w.PageWidth(), 297) << c.name << " " << c.value;
    EXPECT_EQ(w.PageHeight(), 210) << c.name;
    EXPECT_EQ(font.height, 120) << c.name;
    EXPECT_EQ(font.weight, 400) << c.name;
    EXPECT_EQ(font.italic, 0) << c.name;
    EXPECT_EQ(w.FileNamePosition(), 1) << c.name;
  }
  // Sane values are taken; a missing section changes nothing.
  ConfigDir dir;
  DiagWindow w(nullptr, "Plot");
  Section s(kPlotSection);
  s.key.WriteDouble("PaperWidth", 420);
  s.key.WriteInt("FNamePrnPos", 4);
  LoadPlotSettings(nullptr, w);
  EXPECT_EQ(w.PageWidth(), 297);
  LoadPlotSettings(&s.key, w);
  EXPECT_EQ(w.PageWidth(), 420);
  EXPECT_EQ(w.FileNamePosition(), 4);
}

TEST(PlotProfile, UndoDepthIsReadOnceAndOnlyWithinRange) {
  ConfigDir dir;
  // The depth may have been read earlier in the same process, which would make the first load
  // below do nothing.
  ForgetUndoDepth();
  DiagramList::SetMaxUndoLevels(10);
  Section s(kPlotWinSection);
  s.key.WriteInt("MaxUndoLevels", 500);
  // 500 is refused and the depth in force, 10, comes back. The attempt still counts as the one
  // read, so the 4 written next has no effect until ForgetUndoDepth.
  EXPECT_EQ(LoadUndoDepthOnce(&s.key), 10);
  // A second plot window does not read it again.
  s.key.WriteInt("MaxUndoLevels", 4);
  EXPECT_EQ(LoadUndoDepthOnce(&s.key), 10);
  ForgetUndoDepth();
  EXPECT_EQ(LoadUndoDepthOnce(&s.key), 4);
  // The depth in force is what every closing window writes.
  DiagramList::SetMaxUndoLevels(7);
  PlotWinSettings view;
  view.aspectMode = 3;
  // Writes the static depth 7, not the 4 that was loaded from this key.
  ASSERT_TRUE(WritePlotWinSettings(s.key, view));
  EXPECT_EQ(s.key.ReadInt("MaxUndoLevels", 0), 7);
  PlotWinSettings back;
  // Set after the writing, which could otherwise replace it; reading then gives 15 instead of 64.
  s.key.WriteInt("TemplateRules", 64);
  ReadPlotWinSettings(s.key, back);
  EXPECT_EQ(back.aspectMode, 3);
  EXPECT_EQ(back.templateRules, 15);
  ForgetUndoDepth();
  DiagramList::SetMaxUndoLevels(10);
}

TEST(PlotProfile, DiagramDefaultsNumberTheAxesByPlace) {
  ConfigDir dir;
  // The cast gives the null pointer a type, as the function also accepts a window in this place.
  std::unique_ptr<Diagram> d(
      NewDiagramFromProfile(Diag2D, NewDiagramStandard, static_cast<SettingsKey *>(nullptr)));
  ASSERT_NE(d, nullptr);
  // The index counts three directions per group: 1 * 3 + 1 = 4. The keys count just X and Y per
  // group, so the same axis is Axis4 there.
  d->DeleteAxis(4); // Y of the second group
  Section s(kDiag2DSection);
  ASSERT_TRUE(WriteDiagramDefaults(s.key, *d));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_GE(s.key.ReadIntF("Axis%d.Type", n, -9), 0) << n;
    char name[32];
    EXPECT_TRUE(s.key.ReadStringF("Axis%d.Name", n, name, sizeof name, nullptr)) << n;
  }
  // A deleted axis leaves a mark, type -1 without a name. A place beyond the last has no entry, so
  // the default -9 returns.
  EXPECT_EQ(s.key.ReadInt("Axis4.Type", -9), -1);
  char name[32];
  EXPECT_FALSE(s.key.ReadString("Axis4.Name", name, sizeof name, nullptr));
  EXPECT_EQ(s.key.ReadInt("Axis5.Type", -9), -9);
  EXPECT_EQ(s.key.ReadInt("Axis3.Link", -9), 1);
  double size[3];
  // A 2D diagram stores two sizes although the buffer has room for three, and it writes no angle.
  EXPECT_EQ(s.key.ReadDoubleList("Size", size, 3), 2);
  EXPECT_EQ(s.key.ReadDouble("Angle", -1), -1);
}

TEST(PlotProfile, TopViewDefaultsComeBackFromDiag3D) {
  ConfigDir dir;
  uitest::Prompts prompts;
  DiagWindow w(nullptr, "Plot");
  ASSERT_TRUE(w.Create());
  std::unique_ptr<Diagram> d(new Diagram(DiagTopView));
  d->SetPosition(0.21, 0.22);
  d->SetSize(0.5, 0.4, 0.25);
  d->SetAngle(33);
  // Must exist before StorePlotDefaults, which does not return until its dialog has been answered.
  plottest::ModalAnswer<ButtonDialog> answer(w, [](ButtonDialog &b) {
    static_cast<platform::Button *>(b.GetControl(1287))->Click(); // "Diagrammvorgaben"
  });
  EXPECT_EQ(StorePlotDefaults(w, d.get(), 1), 2);
  EXPECT_TRUE(answer.Answered());
  Section plot(kPlotSection);
  EXPECT_EQ(ReadText(plot.key, "fFaceName"), "(none)") << "choice 2 leaves \"Plot\" alone";

  std::unique_ptr<Diagram> back(NewDiagramFromProfile(DiagTopView, NewDiagramStandard, &w));
  ASSERT_NE(back, nullptr);
  EXPECT_DOUBLE_EQ(back->x, 0.21);
  EXPECT_DOUBLE_EQ(back->y, 0.22);
  EXPECT_DOUBLE_EQ(back->width, 0.5);
  EXPECT_DOUBLE_EQ(back->depth, 0.25);
  EXPECT_DOUBLE_EQ(back->angle, 33);
  // The 2D section stays empty, so the top view's values cannot have come from there.
  Section flat(kDiag2DSection);
  EXPECT_EQ(ReadText(flat.key, "Position"), "(none)");
}

TEST(PlotProfile, WithoutDiagramsOnlyThePlotSectionIsStored) {
  ConfigDir dir;
  uitest::Prompts prompts; // no dialog may open
  DiagWindow w(nullptr, "Plot");
  w.SetPageSize(420, 297);
  // With no diagram there is nothing to choose, and the result is 1 where the test above got 2 for
  // the diagram defaults.
  EXPECT_EQ(StorePlotDefaults(w, nullptr, 0), 1);
  Section s(kPlotSection);
  EXPECT_EQ(s.key.ReadDouble("PaperWidth", 0), 420);
  EXPECT_EQ(s.key.ReadInt("fQuality", -1), 2);
  EXPECT_NE(ReadText(s.key, "RGB1"), "(none)");
}

} // namespace
