#pragma once
// The started program with fit windows on a measured curve: data set 0 holds 40 points of a
// parabola with a ripple, and a fit on it gets a polynomial of order 2 with the parabola's values.

#include "app/client/client_fixture.h"
#include "base/array/arry.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_plot_dialogs.h"
#include "plot/draw/support/draw_fixture.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <memory>

namespace fittest {

inline double Parabola(double x) { return 2 + 1.5 * x - 0.12 * x * x; }

class FitPlotFixture : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Frame()->MoveWindow({0, 0, 900, 640});
    FitFrame::PlotTarget() = FitPlotTarget{};
  }
  // Data set index gets n points of the parabola with a ripple, X in steps of 0.25.
  void FillSet(int index, uint32_t n) {
    ASSERT_TRUE(Client()->EnsureDataSets(index + 1));
    BrelixData *set = Client()->DataSet(index);
    set->X = Arry(ArrDouble, n);
    set->Y = Arry(ArrDouble, n);
    auto *x = reinterpret_cast<double *>(set->X.Data());
    auto *y = reinterpret_cast<double *>(set->Y.Data());
    for (uint32_t i = 0; i < n; ++i) {
      x[i] = 0.25 * i;
      y[i] = Parabola(x[i]) + 0.3 * std::sin(7.3 * i);
    }
  }
  // A new fit window on the current data set.
  FitFrame *OpenFit() {
    Client()->RunCommand(7495);
    uitest::Pump();
    return dynamic_cast<FitFrame *>(Client()->GetActiveChild());
  }
  static void SetParabola(FitFrame &f) {
    auto model = std::make_unique<FitModel>(FitModelCatalogue::Find(1));
    if (model->LoadDefaults()) {
      model->SetOrder(2);
      model->LoadDefaults();
    }
    model->Values()[0] = 2;
    model->Values()[1] = 1.5;
    model->Values()[2] = -0.12;
    f.SetModel(std::move(model), true);
  }
  // A fit on data set 0 ("Kennlinie") with the parabola and the comment "Messung A".
  FitFrame *OpenWithModel() {
    FillSet(0, 40);
    Client()->SetDataSetComment(0, "Kennlinie");
    FitFrame *f = OpenFit();
    if (!f)
      return nullptr;
    SetParabola(*f);
    f->SetComment("Messung A");
    uitest::Pump();
    return f;
  }
  drawtest::ConfigDir config;
};

} // namespace fittest
