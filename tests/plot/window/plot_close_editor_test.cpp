// The close query of a plot window asks the data editors of its curves first.

#include "plot/window/plot_window.h"

#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "plot/window/support/window_fixture.h"
#include "support/cleared_plot_hooks.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(PlotClose, ACurvesDataEditorDecidesFirst) {
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  struct Editor : Window {
    bool allow = false;
    int asked = 0;
    bool CanClose() override {
      ++asked;
      return allow;
    }
  } editor;
  PlotWindow w(nullptr, "Mit Dateneingabe");
  w.AddDiagram(wintest::LineDiagram(), 1, nullptr, -1);
  Curve *curve = w.Diagrams().GetAt(0)->curves;
  ASSERT_NE(curve, nullptr);
  curve->editor = static_cast<Window *>(&editor);
  w.SetModified(true);
  EXPECT_FALSE(w.CanClose()); // refused before the save question
  EXPECT_EQ(editor.asked, 1);
  EXPECT_TRUE(prompts.Records().empty());
  editor.allow = true;
  w.SetModified(false);
  EXPECT_TRUE(w.CanClose());
  curve->editor = nullptr;
}

// Removing a diagram or clearing the plot closes the data editors of its curves (they work on
// the curves' arrays), without asking.
TEST(PlotClose, RemovingAndClearingCloseTheCurvesEditors) {
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  ClearedPlotHooks hooks;
  static int closed = 0;
  struct Editor : Window {
    ~Editor() override { ++closed; }
  };
  ThePlotGridHooks().isEditor = [](Window *) { return true; };
  PlotWindow w(nullptr, "Mit Dateneingabe");
  for (int i = 0; i < 3; ++i) {
    w.AddDiagram(wintest::LineDiagram(), 1, nullptr, -1);
    w.Diagrams().GetAt(i)->curves->editor = static_cast<Window *>(new Editor);
  }
  w.RemoveDiagram(1, true);
  EXPECT_EQ(closed, 1);
  w.Clear();
  EXPECT_EQ(closed, 3);
  EXPECT_TRUE(prompts.Records().empty());
}
