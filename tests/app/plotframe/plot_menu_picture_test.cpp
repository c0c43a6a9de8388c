// Picture checks of the plot frame's menu (run with --gtest_also_run_disabled_tests, under
// xvfb-run for the real look): the main frame with a plot frame, one picture per popup of menu
// 6800 drawn open below the menu bar (ORV_PLOT_MENU_PNG, default plot_menu_%d.png), and the
// context menu with a marked curve (ORV_PLOT_CONTEXT_PNG, default plot_context_menu.png).

#include "app/client/client_fixture.h"
#include "app/mdi/window_ids.h"
#include "app/plotframe/plot_frame.h"
#include "diagram/diagram.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "plot/window/framed_plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "support/menu_picture.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace platform;

class PlotMenuPicture : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Frame()->MoveWindow({0, 0, 900, 640});
    Frame()->Show(SW_SHOW);
    plot = new FramedPlotWindow("Messreihe");
    Diagram *d = wintest::LineDiagram("Kennlinie");
    wintest::AddLine(*d, 4, "Referenz")->SetSymbol(3, 150);
    d->SetPosition(0.12, 0.14);
    d->SetSize(0.6, 0.62, 0);
    d->AutoScaleAll(1);
    plot->AddDiagram(d, 1, nullptr, -1);
    Diagram *residues = wintest::LineDiagram("Residuen");
    residues->SetPosition(0.78, 0.6);
    residues->SetSize(0.18, 0.25, 0);
    plot->AddDiagram(residues, 1, nullptr, -1);
    plot->SetCurrentDiagram(0, -1);
    frame = new PlotFrame(Client(), "Plot 1", *plot, &counter);
    ASSERT_TRUE(frame->CreateShown(640, 460, 0));
    frame->Show(SW_SHOWMAXIMIZED);
    uitest::Pump(30);
  }
  // The frame's client area with menu drawn open at x below the menu bar.
  void WriteWithPopup(Menu &menu, Window &owner, int x, const std::string &path) {
    uitest::WriteFrameWithMenu(*Frame(), menu, owner, x, 20, path);
  }

  FramedPlotWindow *plot = nullptr;
  PlotFrame *frame = nullptr;
  drawtest::ConfigDir config;
  int32_t counter = WindowIdBase(15302);
};

TEST_F(PlotMenuPicture, DISABLED_WritesThePlotFrameWithEachPopupOpen) {
  const MenuDescr *descr = frame->GetMenuDescr();
  ASSERT_NE(descr, nullptr);
  const char *pattern = std::getenv("ORV_PLOT_MENU_PNG");
  int n = 0, x = 4;
  for (const Menu::Item &item : descr->GetMenu().Items()) {
    if (!item.popup)
      continue;
    Menu popup(*item.popup);
    char path[512];
    std::snprintf(path, sizeof path, pattern ? pattern : "plot_menu_%d.png", n++);
    // Enabled as the menu bar shows it: through the main frame, the plot frame and the plot.
    WriteWithPopup(popup, *Frame(), x, path);
    x += 90;
  }
  EXPECT_GE(n, 7);
}

TEST_F(PlotMenuPicture, DISABLED_WritesTheContextMenuOfAMarkedCurve) {
  ElementRef r;
  r.Init(ElemCurve, 1, 0);
  ASSERT_TRUE(plot->CurrentDiagram()->MakeRef(&r, ElemCurve, 1, 0));
  ASSERT_TRUE(plot->MarkElement(r, true));
  std::unique_ptr<Menu> menu = plot->BuildContextMenu({200, 150});
  const char *path = std::getenv("ORV_PLOT_CONTEXT_PNG");
  WriteWithPopup(*menu, *plot, 200, path ? path : "plot_context_menu.png");
}

} // namespace
