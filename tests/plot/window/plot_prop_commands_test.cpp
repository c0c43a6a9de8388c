// The plot window's commands that open the property dialogs: each opens its dialog on the
// current diagram (or the plot), OK changes it and leaves one undo step; the enablers follow
// the diagrams and curves.

#include "diagram/diagram.h"
#include "platform/command_enabler.h"
#include "platform/controls/button.h"
#include "plot/props/arrange_diagrams.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/curve_dialog.h"
#include "plot/props/font_dialog.h"
#include "plot/props/free_text_dialog.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/plot_layout_dialog.h"
#include "plot/props/polynom_dialog.h"
#include "plot/props/res/axis_resources.h"
#include "plot/props/res/curve_resources.h"
#include "plot/props/res/free_text_resources.h"
#include "plot/props/res/layout_resources.h"
#include "plot/props/res/legend_resources.h"
#include "plot/props/res/polynom_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;

class PlotPropCommands : public ::testing::Test {
protected:
  void SetUp() override {
    levels_ = DiagramList::MaxUndoLevels();
    DiagramList::SetMaxUndoLevels(10);
    ASSERT_TRUE(w.Create());
    w.AddDiagram(wintest::LineDiagram("Erstes"), 1, nullptr, -1);
    w.AddDiagram(wintest::LineDiagram("Zweites"), 1, nullptr, -1);
    w.SetCurrentDiagram(1, -1);
    w.SetChanged(false);
  }
  void TearDown() override { DiagramList::SetMaxUndoLevels(levels_); }
  Diagram &Current() { return *w.Diagrams().GetAt(1); }
  void Command(int id) { w.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0); }
  bool Enabled(int id) {
    CommandEnabler ce(id);
    w.SendMessage(MSG_COMMAND_ENABLE, static_cast<WParam>(id), reinterpret_cast<LParam>(&ce));
    return ce.IsEnabled();
  }

  uitest::Prompts prompts;
  PlotWindow w{nullptr, "Versuch"};
  int32_t levels_ = 0;
};

// Answers the dialog of type D the command opens: records its caption, runs the edits, OK.
template <class D>
std::string Answer(PlotWindow &w, int id, std::function<void(D &)> edits, bool &answered) {
  std::string caption;
  plottest::ModalAnswer<D> answer(w, [&](D &d) {
    caption = d.GetCaption();
    edits(d);
    Click(d, IDOK);
  });
  w.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0);
  answered = answer.Answered();
  return caption;
}

TEST_F(PlotPropCommands, DiagramDialogsOpenOnTheCurrentDiagramAndOkLeavesOneUndoStep) {
  struct Case {
    const char *what;
    int id;
    std::function<std::string(bool &)> run;
    const char *caption;
    std::function<bool(const Diagram &)> changed;
  };
  const Case cases[] = {
      {"size and layout", CM_SIZE_LAYOUT,
       [&](bool &a) {
         return Answer<LageDialog>(
             w, CM_SIZE_LAYOUT, [](LageDialog &l) { Type(l, kLageXId, "0.25"); }, a);
       },
       "Größe und Layout - Versuch, Diagramm 2", [](const Diagram &d) { return d.x == 0.25; }},
      {"labels", CM_LABELS,
       [&](bool &a) {
         return Answer<BeschrDialog>(
             w, CM_LABELS, [](BeschrDialog &b) { Type(b, kBeschrTitleId, "Neuer Titel"); }, a);
       },
       "Beschriftung - Versuch, Diagramm 2",
       [](const Diagram &d) { return std::strcmp(d.title, "Neuer Titel") == 0; }},
      {"legend", CM_LEGEND,
       [&](bool &a) {
         return Answer<LegendeDialog>(
             w, CM_LEGEND, [](LegendeDialog &l) { Type(l, kLegendTitleId, "Messreihe"); }, a);
       },
       "Legende - Versuch, Diagramm 2",
       [](const Diagram &d) { return std::strcmp(d.legendTitle, "Messreihe") == 0; }},
      {"free texts", CM_FREE_TEXTS,
       [&](bool &a) {
         return Answer<TexteDialog>(
             w, CM_FREE_TEXTS, [](TexteDialog &t) { Type(t, kTexteTextFirstId, "Maximum"); }, a);
       },
       "Freie Texte - Versuch, Diagramm 2",
       [](const Diagram &d) { return std::strcmp(d.GetCurve(0)->texts[0].text, "Maximum") == 0; }},
      {"polynomials", CM_POLYNOMIALS,
       [&](bool &a) {
         return Answer<PolynomDialog>(
             w, CM_POLYNOMIALS,
             [](PolynomDialog &p) {
               Type(p, kPolyOrderId, "1");
               Click(p, kPolyComputeId);
             },
             a);
       },
       "Polynom - Versuch, Diagramm 2",
       [](const Diagram &d) { return d.GetCurve(0)->polyOrder == 1; }},
      {"axes", CM_AXES,
       [&](bool &a) {
         return Answer<AchsenDialog>(
             w, CM_AXES, [](AchsenDialog &x) { Type(x, kAxisUpperId, "8"); }, a);
       },
       "Achsenlayout - Versuch, Diagramm 2",
       [](const Diagram &d) { return d.GetAxisById(0)->max == 8; }},
      {"curve display", CM_CURVE_DISPLAY,
       [&](bool &a) {
         return Answer<KurvenDialog>(
             w, CM_CURVE_DISPLAY, [](KurvenDialog &k) { Type(k, kCurveLineWidthId, "250"); }, a);
       },
       "Kurvendarstellung - Versuch, Diagramm 2 - 1. Kurve: Messung",
       [](const Diagram &d) { return d.GetCurve(0)->lineWidth == 250; }},
  };
  for (const Case &c : cases) {
    const int32_t undo = w.UndoList().Count();
    EXPECT_TRUE(Enabled(c.id)) << c.what;
    bool answered = false;
    const std::string caption = c.run(answered);
    EXPECT_TRUE(answered) << c.what;
    EXPECT_EQ(caption, c.caption) << c.what;
    EXPECT_TRUE(c.changed(Current())) << c.what;
    EXPECT_FALSE(c.changed(*w.Diagrams().GetAt(0))) << c.what << ": only the current diagram";
    EXPECT_EQ(w.UndoList().Count(), undo + 1) << c.what;
    EXPECT_TRUE(w.Changed()) << c.what;
  }
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(PlotPropCommands, PageFontAndArrangementWorkOnThePlot) {
  bool answered = false;
  Answer<VorgabeDialog>(
      w, CM_PLOT_LAYOUT,
      [](VorgabeDialog &v) {
        Click(v, kVorgabeSizeGroupId + 3);
        uitest::Pump();
        Type(v, kVorgabeWidthId, "150");
        Type(v, kVorgabeHeightId, "100");
      },
      answered);
  EXPECT_TRUE(answered);
  EXPECT_DOUBLE_EQ(w.PageWidth(), 150);
  EXPECT_DOUBLE_EQ(w.PageHeight(), 100);

  Answer<FontDialog>(
      w, CM_FONT, [](FontDialog &f) { Type(f, kFontSizeId, "20"); }, answered);
  EXPECT_TRUE(answered);
  LogFont font;
  w.GetBaseFont(font, 0);
  EXPECT_EQ(FontPointsFromPixels(font.height), 20);

  SharedArrangeSettings() = ArrangeSettings{};
  const double before = w.Diagrams().GetAt(0)->x;
  plottest::ModalAnswer<ArrangeDialog> arrange(w, [](ArrangeDialog &a) {
    Type(a, kArrangeCountId, "1");
    Click(a, kArrangeRunId);
  });
  Command(CM_ARRANGE);
  EXPECT_TRUE(arrange.Answered());
  EXPECT_NE(w.Diagrams().GetAt(0)->x, before);
  EXPECT_LT(w.Diagrams().GetAt(0)->x, w.Diagrams().GetAt(1)->x);
}

TEST_F(PlotPropCommands, CancelChangesNothingAndTheEnablersFollowDiagramsAndCurves) {
  const Diagram before(Current(), true);
  plottest::ModalAnswer<LageDialog> cancel(w, [](LageDialog &l) {
    Type(l, kLageXId, "0.3");
    Click(l, IDCANCEL);
  });
  Command(CM_SIZE_LAYOUT);
  EXPECT_TRUE(cancel.Answered());
  EXPECT_DOUBLE_EQ(Current().x, before.x);
  EXPECT_EQ(w.UndoList().Count(), 0);
  // The colour scales open the curve dialog on its colour-coding page.
  int page = -1;
  plottest::ModalAnswer<KurvenDialog> scales(w, [&](KurvenDialog &k) {
    page = k.CurrentPage();
    Click(k, IDCANCEL);
  });
  EXPECT_TRUE(Enabled(CM_COLOUR_SCALES));
  Command(CM_COLOUR_SCALES);
  EXPECT_TRUE(scales.Answered());
  EXPECT_EQ(page, 3);
  EXPECT_EQ(w.UndoList().Count(), 0);

  // A current diagram without curves: the curve dialogs are off, the diagram's are on.
  while (Current().curveCount > 0)
    Current().DeleteCurve(0);
  EXPECT_FALSE(Enabled(CM_FREE_TEXTS));
  EXPECT_FALSE(Enabled(CM_POLYNOMIALS));
  EXPECT_FALSE(Enabled(CM_CURVE_DISPLAY));
  EXPECT_TRUE(Enabled(CM_LEGEND));
  EXPECT_TRUE(Enabled(CM_AXES));
  EXPECT_TRUE(Enabled(CM_COLOUR_SCALES));

  // No diagram at all: nothing is enabled and a command opens nothing.
  w.Clear();
  for (int id : {CM_SIZE_LAYOUT, CM_ARRANGE, CM_LABELS, CM_LEGEND, CM_AXES, CM_COLOUR_SCALES,
                 CM_CURVE_DISPLAY})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(w.CmSizeLayout(), 0);
  EXPECT_EQ(w.CmLegend(-1), 0);
  EXPECT_EQ(w.CmPolynomials(0), 0);
  EXPECT_EQ(w.CmAxes(-1, 0), 0);
  EXPECT_EQ(w.CmCurveDisplay(0, 0), 0);
}

} // namespace
