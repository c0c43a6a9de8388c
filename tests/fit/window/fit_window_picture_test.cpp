// The picture checks a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look). A fit window with data, model and difference curves goes to
// ORV_FIT_WINDOW_PNG (default fit_window.png), the dialogs "Fit-Bereich" and "Gewichtung der
// Fitdaten" to ORV_FIT_RANGE_PNG and ORV_FIT_WEIGHTS_PNG (fit_range.png, fit_weights.png), the
// data range "Ausschnitt (Kurvenfit 1)" to ORV_FIT_DATA_RANGE_PNG (fit_data_range.png), the
// program's frame with the fit's menu bar and the parameter dialog docked at the fit window to
// ORV_FIT_MENU_FRAME_PNG (fit_menu_frame.png) and the three popups of the fit's menu to
// ORV_FIT_MENUS_PNG (fit_menus.png).

#include "fit/window/fit_frame.h"

#include "app/client/client_fixture.h"
#include "base/array/arry.h"
#include "datasets/grid/dbl_grid.h"
#include "fit/dialogs/fit_dialog.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_range_dialog.h"
#include "fit/window/fit_sub_dialog.h"
#include "fit/window/fit_weight_dialog.h"
#include "fit/window/fit_window.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "plot/draw/support/draw_fixture.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace platform;

class FitWindowPicture : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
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
  }
  FitFrame *OpenWithModel() {
    Frame()->MoveWindow({0, 0, 900, 640});
    Frame()->Show(SW_SHOW);
    Client()->RunCommand(7495);
    uitest::Pump();
    auto *f = dynamic_cast<FitFrame *>(Client()->GetActiveChild());
    if (!f)
      return nullptr;
    auto model = std::make_unique<FitModel>(FitModelCatalogue::Find(1));
    if (model->LoadDefaults()) {
      model->SetOrder(2);
      model->LoadDefaults();
    }
    model->Values()[0] = 2;
    model->Values()[1] = 1.5;
    model->Values()[2] = -0.12;
    f->SetModel(std::move(model), true);
    f->ShowModelCurve();
    f->ToggleDifferenceCurve();
    uitest::Pump(30);
    return f;
  }
  static void Save(Window &w, const char *variable, const char *fallback) {
    const Rect r = w.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(w, dc));
    const char *path = std::getenv(variable);
    EXPECT_TRUE(dc.SavePng(path ? path : fallback));
  }
  drawtest::ConfigDir config;
};

TEST_F(FitWindowPicture, DISABLED_WritesAFitWindowWithItsCurves) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  f->Show(SW_SHOWMAXIMIZED);
  uitest::Pump(30);
  Save(*Frame(), "ORV_FIT_WINDOW_PNG", "fit_window.png");
}

TEST_F(FitWindowPicture, DISABLED_WritesTheRangeAndWeightDialogs) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  {
    uitest::DialogAnswer answer([&](HDialog &d, int round) {
      if (round != 0)
        return;
      CheckDlgButton(d, kFitRangeAutoId, BST_UNCHECKED);
      CheckDlgButton(d, kFitRangeDefineId, BST_CHECKED);
      d.SendMessage(WM_COMMAND, kFitRangeDefineId, 0);
      uitest::Pump(10);
      Save(d, "ORV_FIT_RANGE_PNG", "fit_range.png");
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    f->SimulationRangeDialog();
  }
  // Shown modeless, as the grid paints itself only outside a nested modal loop.
  f->SetIndividualWeights(f->DataY());
  FitWeightDialog d(*f);
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  d.SendMessage(WM_COMMAND, kFitWeightIndividualId, 0);
  SetDlgItemText(d, kFitWeightFormulaId, "1/(1+abs(FY))");
  d.SendMessage(WM_COMMAND, kFitWeightComputeId, 0);
  uitest::PumpUntil([&] { return !d.Grid()->NotPainted(); }, 3000);
  uitest::Pump(20);
  Save(d, "ORV_FIT_WEIGHTS_PNG", "fit_weights.png");
  d.Destroy(IDCANCEL);
  // The data range, as a Ctrl-drag over X from 2 to 6 opens it.
  const double range[2] = {2, 6};
  f->OpenRangeDialog(range, 0);
  ASSERT_NE(f->RangeDialog(), nullptr);
  uitest::Pump(20);
  Save(*f->RangeDialog(), "ORV_FIT_DATA_RANGE_PNG", "fit_data_range.png");
}

TEST_F(FitWindowPicture, DISABLED_WritesTheFitMenusAndTheDockedParameterDialog) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  f->MoveWindow({10, 10, 560, 420});
  f->OpenParameterDialog(true, false);
  ASSERT_TRUE(f->ParameterDialogOpen());
  uitest::Pump(30);
  // The frame and the dialog at their places on the screen.
  const Rect a = Frame()->GetWindowRect(), b = f->ParameterDialog()->GetWindowRect();
  const int left = std::min(a.left, b.left), top = std::min(a.top, b.top);
  const Size all{std::max(a.right, b.right) - left, std::max(a.bottom, b.bottom) - top};
  MemoryDC whole(all);
  whole.FillRect({0, 0, all.cx, all.cy}, Brush{BS_SOLID, 0x808080});
  for (Window *w : {static_cast<Window *>(Frame()), static_cast<Window *>(f->ParameterDialog())}) {
    const Rect r = w->GetWindowRect();
    MemoryDC part({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(*w, part));
    whole.BitBlt({r.left - left, r.top - top, r.right - left, r.bottom - top}, part, {0, 0});
  }
  const char *path = std::getenv("ORV_FIT_MENU_FRAME_PNG");
  EXPECT_TRUE(whole.SavePng(path ? path : "fit_menu_frame.png"));

  // The popups of menu 9300 side by side, as the fit window's enablers show them.
  auto bar = Menu::Load(kFitMenuWithModel);
  ASSERT_TRUE(bar);
  std::vector<Size> sizes;
  int width = 0, height = 0;
  for (int p = 0; p < bar->GetItemCount(); ++p) {
    sizes.push_back(PopupMenuSize(*bar->GetSubMenu(p), *f));
    width += sizes.back().cx + 8;
    height = std::max(height, sizes.back().cy);
  }
  MemoryDC menus({width, height});
  menus.FillRect({0, 0, width, height}, Brush{BS_SOLID, 0xFFFFFF});
  int x = 0;
  for (int p = 0; p < bar->GetItemCount(); ++p) {
    const Size s = sizes[static_cast<size_t>(p)];
    MemoryDC part(s);
    ASSERT_TRUE(RenderPopupMenu(*bar->GetSubMenu(p), *f, part));
    menus.BitBlt({x, 0, x + s.cx, s.cy}, part, {0, 0});
    x += s.cx + 8;
  }
  path = std::getenv("ORV_FIT_MENUS_PNG");
  EXPECT_TRUE(menus.SavePng(path ? path : "fit_menus.png"));
}

} // namespace
