// The picture checks a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look). A plot window with a 2-D diagram (legend, marked curve) over a 3-D one
// shown as an outline goes to ORV_PLOT_WINDOW_PNG (default plot_window.png); a single-diagram
// window with the popup of its marked element to ORV_DIAG_PRN_WIN_PNG (default
// diag_prn_win.png).

#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "platform/paint.h"
#include "plot/draw/drag_tracker.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace platform;

const char *PathOr(const char *variable, const char *fallback) {
  const char *p = std::getenv(variable);
  return p ? p : fallback;
}

TEST(PlotWindowPicture, DISABLED_TwoDimensionalDiagramWithLegendAndMarkedCurveOverAnOutline) {
  drawtest::ConfigDir config;
  wintest::MainWindow main; // an A4 printer: the printable area shows
  main.PrintTo(wintest::TempPath("orv_picture.pdf"), 2100, 2970);
  PlotWindow w(nullptr, "Messreihe");
  Diagram *flat = wintest::LineDiagram("Kennlinie \\b1");
  flat->legendShown = 1;
  std::strcpy(flat->legendTitle, "Legende");
  std::strcpy(flat->caption, "Spannung / V");
  Curve *second = wintest::AddLine(*flat, 4, "Referenz");
  second->SetSymbol(3, 150);
  flat->SetPosition(0.1, 0.12);
  flat->SetSize(0.5, 0.6, 0);
  flat->AutoScaleAll(1);
  std::unique_ptr<Diagram> space = plotfile::MakeDiagram3D();
  space->SetPosition(0.66, 0.5);
  space->SetSize(0.18, 0.22, 0.12);
  w.AddDiagram(flat, 1, nullptr, -1);
  w.AddDiagram(space.release(), 1, nullptr, -1);
  w.SetOutlineMode(1);
  w.SetWindowPos(0, 0, 0, 891, 630, SWP_NOZORDER);
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  InvalidateRect(w, nullptr, true);
  UpdateWindow(w);
  uitest::Pump(10);
  ElementRef curve;
  flat->MakeRef(&curve, ElemCurve, 0, 0);
  ASSERT_TRUE(w.MarkElement(curve, true));
  InvalidateRect(w, nullptr, false);
  uitest::Pump(10);

  const Rect r = w.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(w, dc));
  EXPECT_TRUE(dc.SavePng(PathOr("ORV_PLOT_WINDOW_PNG", "plot_window.png")));
  w.Tracker().Reset();
  w.Destroy();
}

TEST(DiagPrnWinPicture, DISABLED_DiagramWindowWithThePopupOfTheMarkedElement) {
  drawtest::ConfigDir config;
  DiagPrnWin w(nullptr, "Datenansicht");
  Diagram &d = w.GetDiagram();
  wintest::AddLine(d, 2, "Messung");
  d.legendShown = 1;
  std::strcpy(d.title, "Datensatz 3");
  d.GetAxis(0, 0)->SetTitle("Zeit / s");
  d.GetAxis(1, 0)->SetTitle("Strom / mA");
  w.SetWindowPos(0, 0, 0, 640, 440, SWP_NOZORDER);
  ASSERT_TRUE(w.Create());
  w.SetOutputStopped(false); // the data window does this once it has data
  ASSERT_TRUE(w.AutoScale(false));
  w.Show(SW_SHOW);
  InvalidateRect(w, nullptr, true);
  UpdateWindow(w);
  uitest::Pump(10);
  ElementRef legend;
  d.MakeRef(&legend, ElemLegend, 0, 0);
  ASSERT_TRUE(w.MarkElement(legend, true));
  InvalidateRect(w, nullptr, false);
  uitest::Pump(10);
  std::string name;
  Menu *popup = w.BuildObjectMenu(name);
  ASSERT_NE(popup, nullptr);

  const Rect r = w.GetClientRect();
  MemoryDC window({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(w, window));
  const Size ps = PopupMenuSize(*popup, w);
  MemoryDC menu(ps);
  ASSERT_TRUE(RenderPopupMenu(*popup, w, menu));
  // The popup where a right click on the legend would open it.
  MemoryDC dc({r.Width(), r.Height()});
  dc.BitBlt({0, 0, r.Width(), r.Height()}, window, {0, 0});
  Point at;
  PageRect box;
  ASSERT_TRUE(d.LegendRect(box));
  ASSERT_TRUE(w.PageToDevice((box.x0 + box.x1) / 2, box.y0, at));
  at.x = std::min(at.x, r.Width() - ps.cx - 4);
  dc.BitBlt({at.x, at.y, at.x + ps.cx, at.y + ps.cy}, menu, {0, 0});
  EXPECT_TRUE(dc.SavePng(PathOr("ORV_DIAG_PRN_WIN_PNG", "diag_prn_win.png")));
  w.Tracker().Reset();
  w.Destroy();
}

} // namespace
