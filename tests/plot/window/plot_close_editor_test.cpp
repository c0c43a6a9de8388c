// The close query of a plot window asks the data editors of its curves first.

#include "plot/window/plot_window.h"

#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "plot/window/support/window_fixture.h"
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
