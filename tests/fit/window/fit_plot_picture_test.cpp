// Picture checks of fit plots and the fit window's menus (run with
// --gtest_also_run_disabled_tests, under xvfb-run for the real look): the frame's menus 9300 and
// 9301 with each popup drawn open (ORV_FIT_MENU_PNG, default fit_menu_%d.png), the context menus
// 9304 and 9305 (fit_context_9304.png, fit_context_9305.png), "Fit plotten" (fit_plot_select.png),
// "Anzeigeoptionen für Fit-Parameter" (fit_plot_options.png), a fit plot (fit_plot.png) and the
// fit plot of a model curve that starts high, whose parameter text stands above the diagram
// (fit_plot_falling.png).

#include "fit/window/fit_plot_fixture.h"

#include "fit/window/fit_window.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "plot/window/framed_plot_window.h"
#include "support/dialog_answer.h"
#include "support/menu_picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace platform;

class FitPlotPicture : public fittest::FitPlotFixture {
protected:
  void SetUp() override {
    FitPlotFixture::SetUp();
    Frame()->Show(SW_SHOW);
    FillSet(0, 40);
    Client()->SetDataSetComment(0, "Kennlinie");
    fit = OpenFit();
    ASSERT_NE(fit, nullptr);
    fit->Show(SW_SHOWMAXIMIZED);
    uitest::Pump(20);
  }
  void SetModel() {
    SetParabola(*fit);
    fit->ShowModelCurve();
    uitest::Pump(30);
  }
  static std::string Path(const char *variable, const char *fallback) {
    const char *p = std::getenv(variable);
    return p ? p : fallback;
  }
  static void Save(Window &w, const std::string &path) {
    const Rect r = w.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(w, dc));
    EXPECT_TRUE(dc.SavePng(path));
  }
  // The main frame with menu drawn open at (x, y), enabled as the menu bar shows it.
  void WriteWithPopup(Menu &menu, int x, int y, const std::string &path) {
    uitest::WriteFrameWithMenu(*Frame(), menu, *Frame(), x, y, path);
  }
  // One picture per popup of the menu.
  void WriteMenu(int id, int &n) {
    std::unique_ptr<Menu> bar = Menu::Load(id);
    ASSERT_NE(bar, nullptr);
    const std::string pattern = Path("ORV_FIT_MENU_PNG", "fit_menu_%d.png");
    int x = 4;
    for (const Menu::Item &item : bar->Items()) {
      if (!item.popup)
        continue;
      Menu popup(*item.popup);
      char path[512];
      std::snprintf(path, sizeof path, pattern.c_str(), n++);
      WriteWithPopup(popup, x, 20, path);
      x += 90;
    }
  }

  FitFrame *fit = nullptr;
};

TEST_F(FitPlotPicture, DISABLED_WritesTheMenusWithEachPopupOpen) {
  int n = 0;
  WriteMenu(kFitMenuNoModel, n);
  std::unique_ptr<Menu> context = Menu::Load(kFitPopupNoModel);
  ASSERT_NE(context, nullptr);
  Menu noModel(*context->GetSubMenu(0));
  WriteWithPopup(noModel, 200, 150, Path("ORV_FIT_CONTEXT_9304_PNG", "fit_context_9304.png"));
  SetModel();
  WriteMenu(kFitMenuWithModel, n);
  EXPECT_EQ(n, 5);
  context = Menu::Load(kFitPopupWithModel);
  ASSERT_NE(context, nullptr);
  Menu withModel(*context->GetSubMenu(0));
  WriteWithPopup(withModel, 200, 150, Path("ORV_FIT_CONTEXT_9305_PNG", "fit_context_9305.png"));
}

TEST_F(FitPlotPicture, DISABLED_WritesTheTwoPlotDialogsAndAFitPlot) {
  SetModel();
  fit->SetComment("Messung A");
  fit->Block().plotOptions = kFitPlotShowParameters;
  FitPlotTarget &t = FitFrame::PlotTarget();
  t = FitPlotTarget{};
  t.choice = kFitPlotAll;
  {
    uitest::DialogAnswer answer([&](HDialog &d, int round) {
      if (round != 0)
        return;
      uitest::Pump(10);
      Save(d, Path("ORV_FIT_PLOT_SELECT_PNG", "fit_plot_select.png"));
      uitest::DialogAnswer::Press(d, IDOK);
    });
    ASSERT_TRUE(fit->FitPlotDialog());
  }
  {
    uitest::DialogAnswer answer([&](HDialog &d, int round) {
      if (round != 0)
        return;
      uitest::DialogAnswer::Press(d, kFitPOptColumnId);
      uitest::Pump(10);
      Save(d, Path("ORV_FIT_PLOT_OPTIONS_PNG", "fit_plot_options.png"));
      uitest::DialogAnswer::Press(d, IDCANCEL);
    });
    fit->PlotOptionsDialog();
  }
  auto *frame = dynamic_cast<DMDIChild *>(Client()->FindChildById(t.plot));
  ASSERT_NE(frame, nullptr);
  frame->Show(SW_SHOWMAXIMIZED);
  uitest::Pump(30);
  Save(*Frame(), Path("ORV_FIT_PLOT_PNG", "fit_plot.png"));
}

TEST_F(FitPlotPicture, DISABLED_WritesAFitPlotOfACurveThatStartsHigh) {
  SetParabola(*fit);
  fit->Model()->Values()[0] = 8;
  fit->Model()->Values()[1] = -0.3;
  fit->Model()->Values()[2] = -0.02;
  fit->ShowModelCurve();
  uitest::Pump(30);
  fit->Block().plotOptions = kFitPlotShowParameters;
  FitPlotTarget &t = FitFrame::PlotTarget();
  t = FitPlotTarget{};
  t.choice = kFitPlotModel | kFitPlotData;
  ASSERT_EQ(fit->FitPlot(t), 1);
  auto *frame = dynamic_cast<DMDIChild *>(Client()->FindChildById(t.plot));
  ASSERT_NE(frame, nullptr);
  frame->Show(SW_SHOWMAXIMIZED);
  uitest::Pump(30);
  Save(*Frame(), Path("ORV_FIT_PLOT_FALLING_PNG", "fit_plot_falling.png"));
}

} // namespace
