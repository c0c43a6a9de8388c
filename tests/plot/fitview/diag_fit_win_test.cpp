#include "plot/fitview/diag_fit_win.h"

#include "base/array/arry.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/res/layout_resources.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace platform;
using drawtest::ConfigDir;

// A fit view with data in slots 0 and 3 (static) and model curves in slots 1 and 2 (dynamic).
class View : public DiagFitWin {
public:
  View() : DiagFitWin("Modell") {
    MoveWindow({0, 0, 420, 300}, false);
    EXPECT_TRUE(Create());
    SetOutputStopped(false);
  }
  bool MayRemoveCurve(int, int slot) override { return slot != removalRefused; }
  // Fills slot k with n points of f.
  Curve *Fill(int k, double (*f)(double), int16_t colour, double x0 = 0, double x1 = 1) {
    const int n = 40;
    auto *x = new Arry(ArrDouble, n), *y = new Arry(ArrDouble, n);
    double *px = reinterpret_cast<double *>(x->Data());
    double *py = reinterpret_cast<double *>(y->Data());
    for (int i = 0; i < n; ++i) {
      px[i] = x0 + (x1 - x0) * i / double(n - 1);
      py[i] = f(px[i]);
    }
    return SetSlotCurve(k, x, y, colour, true);
  }
  int removalRefused = -1;
};

double Data(double x) { return 0.2 + 0.5 * x + 0.05 * std::sin(20 * x); }
double Model(double x) { return 0.2 + 0.5 * x; }
double Residual(double x) { return 0.05 * std::sin(20 * x); }
double Second(double x) { return 0.9 - 0.3 * x; }

TEST(DiagFitWin, SlotsMoveBetweenWindowAndDiagram) {
  ConfigDir dir;
  View v;
  EXPECT_EQ(v.StaticMask(), 0x49249249u);
  EXPECT_EQ(v.SlotCurve(0), nullptr);
  Curve *data = v.Fill(0, Data, 1);
  Curve *model = v.Fill(1, Model, 2);
  Curve *second = v.Fill(3, Second, 4);
  EXPECT_EQ(v.SlotState(0), SlotHeld);
  EXPECT_EQ(v.GetDiagram().curveCount, 0);
  EXPECT_EQ(v.ShowSlot(3, true), second);
  EXPECT_EQ(v.ShowSlot(0, true), data);
  v.ShowSlot(1, true);
  // The diagram's curves are the shown slots in slot order.
  ASSERT_EQ(v.GetDiagram().curveCount, 3);
  EXPECT_EQ(v.GetDiagram().GetCurve(0), data);
  EXPECT_EQ(v.GetDiagram().GetCurve(1), model);
  EXPECT_EQ(v.GetDiagram().GetCurve(2), second);
  EXPECT_EQ(v.SlotCurve(1), model);
  v.ShowSlot(1, false);
  EXPECT_EQ(v.SlotState(1), SlotHeld);
  EXPECT_EQ(v.GetDiagram().curveCount, 2);
  EXPECT_EQ(v.SlotCurve(1), model);
  // A new curve replaces the slot's; a shown one leaves the diagram first.
  Curve *replaced = v.Fill(3, Data, 5);
  EXPECT_EQ(v.SlotState(3), SlotHeld);
  EXPECT_EQ(v.GetDiagram().curveCount, 1);
  EXPECT_EQ(replaced->color, 5);
  EXPECT_EQ(replaced->border, -5) << "further colour 3 is the default colour";
  EXPECT_EQ(v.SetSlotCurve(6, nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(v.SlotCurve(6), nullptr);
}

TEST(DiagFitWin, SlotStyles) {
  ConfigDir dir;
  View v;
  v.Fill(1, Model, 2);
  EXPECT_EQ(v.SetSlotStyle(1, 1), 0);
  Curve *c = v.SlotCurve(1);
  EXPECT_EQ(c->symbol, 14);
  EXPECT_EQ(c->symbolSize, 30);
  EXPECT_LT(c->density, 0) << "no line with symbols";
  EXPECT_EQ(v.SetSlotStyle(2, 1), 1);
  EXPECT_EQ(c->symbol, 21);
  EXPECT_EQ(c->symbolSize, 50);
  EXPECT_EQ(v.SetSlotStyle(0, 1), 2);
  EXPECT_EQ(c->symbol, 0);
  EXPECT_GT(c->density, 0);
  EXPECT_EQ(v.SetSlotStyle(7, 1), 0) << "other styles change nothing";
  EXPECT_EQ(v.SetSlotStyle(1, 4), -1);
  EXPECT_EQ(v.SetSlotStyle(1, 6), -1);
}

bool SamePixels(const MemoryDC &a, const MemoryDC &b, int *differing) {
  *differing = 0;
  const Size s = a.GetSize();
  for (int y = 0; y < s.cy; ++y)
    for (int x = 0; x < s.cx; ++x)
      *differing += a.GetPixel({x, y}) != b.GetPixel({x, y});
  return *differing == 0;
}

TEST(DiagFitWin, CachedPaintEqualsDirectPaint) {
  ConfigDir dir;
  View v;
  // Curves apart from each other, from the frame and from grid lines: the direct paint draws
  // the axes over the curves and the curves from the last, the cached one the other way round.
  v.Fill(
      0, [](double x) { return 0.1 + 0.2 * x + 0.03 * std::sin(20 * x); }, 1, 0.1, 0.9);
  v.Fill(
      1, [](double x) { return 0.6 + 0.2 * x; }, 2, 0.1, 0.9);
  v.Fill(
      2, [](double x) { return -0.1 + 0.05 * std::sin(20 * x); }, 3, 0.1, 0.9);
  for (int k : {0, 1, 2})
    v.ShowSlot(k, true);
  Diagram &d = v.GetDiagram();
  d.GetAxisById(0)->SetLimits(0, 1);
  d.GetAxisById(1)->SetLimits(-0.2, 1);
  for (int id : {0, 1})
    d.GetAxisById(id)->SetGridLines(0, 0);
  const Rect r = v.GetClientRect();
  MemoryDC direct({r.Width(), r.Height()}), cached({r.Width(), r.Height()});
  direct.FillRect(r, Brush{BS_SOLID, 0xFFFFFF});
  ASSERT_TRUE(v.PaintFit(direct, r, false));
  EXPECT_FALSE(v.CacheValid()) << "a direct paint makes no cache";
  ASSERT_TRUE(v.PaintFit(cached, r, true));
  EXPECT_TRUE(v.CacheValid());
  int differing = 0;
  EXPECT_TRUE(SamePixels(direct, cached, &differing)) << differing << " pixels differ";
  // The next cached paint draws the model curves over the same cache.
  const MemoryDC *cache = v.Cache();
  MemoryDC again({r.Width(), r.Height()});
  ASSERT_TRUE(v.PaintFit(again, r, true));
  EXPECT_EQ(v.Cache(), cache);
  EXPECT_TRUE(SamePixels(cached, again, &differing)) << differing;
}

TEST(DiagFitWin, DirectPaintReusesTheCacheOfStaticSlotsOnly) {
  ConfigDir dir;
  View v;
  v.Fill(0, Data, 1);
  v.Fill(3, Second, 4);
  v.ShowSlot(0, true);
  v.ShowSlot(3, true);
  v.GetDiagram().AutoScaleAll();
  const Rect r = v.GetClientRect();
  MemoryDC first({r.Width(), r.Height()}), second({r.Width(), r.Height()});
  ASSERT_TRUE(v.PaintFit(first, r, true));
  const MemoryDC *cache = v.Cache();
  ASSERT_NE(cache, nullptr);
  // A direct paint with the data alone copies the cache.
  ASSERT_TRUE(v.PaintFit(second, r, false));
  EXPECT_EQ(v.Cache(), cache);
  EXPECT_TRUE(v.CacheValid());
  // Resizing: the next paint drops the cache and builds one of the new size.
  v.MoveWindow({0, 0, 300, 200}, false);
  const Rect small = v.GetClientRect();
  MemoryDC third({small.Width(), small.Height()});
  ASSERT_TRUE(v.PaintFit(third, small, true));
  ASSERT_NE(v.Cache(), nullptr);
  EXPECT_EQ(v.Cache()->GetSize().cx, small.Width());
  EXPECT_TRUE(v.CacheValid());
  // A change of a static slot invalidates it.
  v.ShowSlot(3, false);
  EXPECT_FALSE(v.CacheValid());
}

TEST(DiagFitWin, StoppedOutputShowsGreyAndTakesNoClicks) {
  ConfigDir dir;
  View v;
  v.SetOutputStopped(true);
  const Rect r = v.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  EXPECT_TRUE(v.PaintFit(dc, r, true));
  EXPECT_EQ(dc.GetPixel({10, 10}), 0xC0C0C0u);
  EXPECT_EQ(v.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0), 0);
  EXPECT_EQ(v.LastDragResult(), -1);
}

TEST(DiagFitWin, DeletingTheDataAreaHidesWhatMayGo) {
  ConfigDir dir;
  View v;
  v.Fill(0, Data, 1);
  v.Fill(1, Model, 2);
  v.Fill(
      2, [](double x) { return 50 + x; }, 3);
  for (int k : {0, 1, 2})
    v.ShowSlot(k, true);
  v.GetDiagram().AutoScaleAll();
  const Rect r = v.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(v.PaintFit(dc, r, true));
  v.removalRefused = 0; // the data stays
  ElementRef area;
  area.Init(ElemDataArea, 0, 0);
  ASSERT_TRUE(v.MarkElement(area, false));
  v.DeleteMarkedCurves();
  EXPECT_EQ(v.SlotState(0), SlotShown);
  EXPECT_EQ(v.SlotState(1), SlotHeld);
  EXPECT_EQ(v.SlotState(2), SlotHeld);
  EXPECT_EQ(v.GetDiagram().curveCount, 1);
  EXPECT_LT(v.GetDiagram().GetAxisById(1)->max, 50) << "the axes were scaled to the data";
  EXPECT_FALSE(v.CacheValid());
}

TEST(DiagFitWin, LayoutChangesFixTheLayout) {
  ConfigDir dir;
  View v;
  EXPECT_FALSE(v.Flags() & DiagFixedLayout);
  v.NotifyChanged(14);
  EXPECT_TRUE(v.Flags() & DiagFixedLayout);
  EXPECT_FALSE(v.Flags() & DiagFixedLimits);
  v.NotifyChanged(521);
  EXPECT_TRUE(v.Flags() & DiagFixedLimits);
}

// An open layout dialog follows the automatic layout of a paint and the rescaling after curves
// were hidden.
TEST(DiagFitWin, OpenDialogsFollowThePaintLayoutAndTheHiddenCurves) {
  ConfigDir dir;
  uitest::Prompts prompts;
  View v;
  v.Fill(0, Data, 1);
  v.Fill(1, Model, 2);
  v.ShowSlot(0, true);
  v.ShowSlot(1, true);
  LageDialog *layout = v.ShowLayoutDialog(true);
  ASSERT_NE(layout, nullptr);
  Diagram &d = v.GetDiagram();
  const auto shownX = [&] { return std::stod(GetDlgItemText(*layout, kLageXId)); };
  d.x = 0.4321;
  v.RefreshToolDialogs();
  ASSERT_NEAR(shownX(), 0.4321, 1e-4);
  const Rect r = v.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(v.PaintFit(dc, r, true));
  ASSERT_NE(d.x, 0.4321) << "the automatic layout places the diagram";
  EXPECT_NEAR(shownX(), d.x, 1e-4);
  d.x = 0.3456;
  ElementRef area;
  area.Init(ElemDataArea, 0, 0);
  ASSERT_TRUE(v.MarkElement(area, false));
  v.DeleteMarkedCurves();
  EXPECT_NEAR(shownX(), 0.3456, 1e-4);
  layout->Destroy();
}

// A change notice of the view stays in the view: its frame is not told of it.
TEST(DiagFitWin, ChangeNoticesDoNotReachTheFrame) {
  ConfigDir dir;
  test::TestWindow frame;
  DiagFitWin v("Modell");
  ASSERT_TRUE(v.SetParent(&frame));
  v.NotifyChanged(2);
  v.NotifyChanged(14);
  EXPECT_EQ(frame.Count(kMsgContentsChanged), 0);
  v.SetParent(nullptr);
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run; a
// fit view with data, model and difference curves is written to ORV_FIT_VIEW_PNG (default
// fit_view.png).
TEST(DiagFitWinPicture, DISABLED_WritesAFitView) {
  ConfigDir dir;
  uitest::Prompts prompts;
  View v;
  v.Fill(0, Data, 1);
  v.SetSlotStyle(1, 0);
  v.Fill(1, Model, 2);
  v.Fill(2, Residual, 3);
  for (int k : {0, 1, 2})
    v.ShowSlot(k, true);
  v.GetDiagram().AutoScaleAll();
  v.Show(SW_SHOW);
  uitest::Pump(20);
  const Rect r = v.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(v.PaintFit(dc, r, true));
  const char *path = std::getenv("ORV_FIT_VIEW_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "fit_view.png"));
}

} // namespace
