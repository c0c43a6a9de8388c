// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the test page in a diagram window with a rubber band and a marked
// outline is written to ORV_DIAG_PAGE_PNG (default diag_page.png in the current folder).

#include "platform/dc.h"
#include "platform/paint.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/drag_tracker.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/draw/support/test_page.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <cstdlib>

namespace {

using namespace platform;

class PageWindow : public DiagWindow {
public:
  PageWindow() : DiagWindow(nullptr, "Testseite") {}
  std::optional<LResult> Respond(const Message &m) override {
    if (PaintDC *dc = PaintDCOf(m); dc && m.msg == WM_PAINT) {
      SetOutputDC(dc);
      if (MapPage(GetClientRect()))
        drawtest::DrawTestPage(*this);
      drawtest::EndPass(*this);
      return 0;
    }
    return DiagWindow::Respond(m);
  }
};

TEST(DiagPagePicture, DISABLED_WritesTheTestPageWithABandAndAMarkedOutline) {
  drawtest::ConfigDir config;
  PageWindow w;
  w.SetWindowPos(0, 0, 0, 891, 630, SWP_NOZORDER);
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  uitest::Pump(10);
  w.MapPage(w.GetClientRect());

  // A marked curve-like element: its outline of small boxes along a sine.
  DragTracker &marked = w.Tracker();
  ASSERT_TRUE(marked.Begin(w));
  OutlinePoints &o = marked.Outline();
  o.BeginAt({100, 250}, 3, 200);
  for (int i = 1; i < 200; ++i)
    o.Add({i * 3, static_cast<int>(std::lround(-30 * std::sin(i * 0.05)))});
  marked.Mark({32, 0, 0, kMoveX | kMoveY});
  marked.DrawOutline();
  // A rubber band over the bars.
  DragTracker band;
  ASSERT_TRUE(band.Begin(w));
  band.Press({200, 420}, kNoDepthSlope);
  band.Move(MK_LBUTTON, {520, 560});
  InvalidateRect(w, nullptr, false);
  uitest::Pump(20);

  const Rect r = w.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(w, dc));
  const char *path = std::getenv("ORV_DIAG_PAGE_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "diag_page.png"));
  band.Reset();
  w.Destroy();
}

} // namespace
