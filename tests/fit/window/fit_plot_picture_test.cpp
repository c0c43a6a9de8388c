// Picture checks of fit plots and the fit window's menus (run with
// --gtest_also_run_disabled_tests, under xvfb-run for the real look): the frame's menus 9300 and
// 9301 with each popup drawn open (ORV_FIT_MENU_PNG, default fit_menu_%d.png), the context menus
// 9304 and 9305 (fit_context_9304.png, fit_context_9305.png), "Fit plotten" (fit_plot_select.png),
// "Anzeigeoptionen für Fit-Parameter" (fit_plot_options.png) and a fit plot (fit_plot.png).

#include "fit/window/fit_frame.h"

#include "app/client/client_fixture.h"
#include "base/array/arry.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_plot_dialogs.h"
#include "fit/window/fit_window.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/window/framed_plot_window.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace platform;

class FitPlotPicture : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Frame()->MoveWindow({0, 0, 900, 640});
    Frame()->Show(SW_SHOW);
    ASSERT_TRUE(Client()->EnsureDataSets(1));
    BrelixData *set = Client()->DataSet(0);
    set->X = Arry(ArrDouble, 40u);
    set->Y = Arry(ArrDouble, 40u);
    auto *x = reinterpret_cast<double *>(set->X.Data());
    auto *y = reinterpret_cast<double *>(set->Y.Data());
    for (int i = 0; i < 40; ++i) {
      x[i] = 0.25 * i;
      y[i] = 2 + 1.5 * x[i] - 0.12 * x[i] * x[i] + 0.3 * std::sin(7.3 * i);
    }
    Client()->SetDataSetComment(0, "Kennlinie");
    Client()->RunCommand(7495);
    uitest::Pump();
    fit = dynamic_cast<FitFrame *>(Client()->GetActiveChild());
    ASSERT_NE(fit, nullptr);
    fit->Show(SW_SHOWMAXIMIZED);
    uitest::Pump(20);
  }
  void SetModel() {
    auto model = std::make_unique<FitModel>(FitModelCatalogue::Find(1));
    if (model->LoadDefaults()) {
      model->SetOrder(2);
      model->LoadDefaults();
    }
    model->Values()[0] = 2;
    model->Values()[1] = 1.5;
    model->Values()[2] = -0.12;
    fit->SetModel(std::move(model), true);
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
  // Draws menu at (x, y) into dc with its popups open beside it, one below the other.
  void DrawOpen(MemoryDC &dc, Menu &menu, Window &owner, int x, int y) {
    const Size size = PopupMenuSize(menu, owner);
    ASSERT_GT(size.cx, 0);
    MemoryDC popup(size);
    ASSERT_TRUE(RenderPopupMenu(menu, owner, popup));
    dc.BitBlt({x, y, x + size.cx, y + size.cy}, popup, {0, 0});
    int below = y;
    for (const Menu::Item &item : menu.Items())
      if (item.popup) {
        Menu sub(*item.popup);
        DrawOpen(dc, sub, owner, x + size.cx - 4, below);
        below += PopupMenuSize(sub, owner).cy + 4;
      }
  }
  // The main frame with menu drawn open at (x, y).
  void WriteWithPopup(Menu &menu, int x, int y, const std::string &path) {
    const Rect r = Frame()->GetClientRect();
    MemoryDC frameDC({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(*Frame(), frameDC));
    MemoryDC dc({r.Width() + 520, r.Height()});
    dc.FillRect({0, 0, r.Width() + 520, r.Height()}, Brush{});
    dc.BitBlt({0, 0, r.Width(), r.Height()}, frameDC, {0, 0});
    DrawOpen(dc, menu, *fit, x, y);
    EXPECT_TRUE(dc.SavePng(path));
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
  drawtest::ConfigDir config;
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

} // namespace
