// A plot built by command-file statements: an axis whose range nothing has set takes the data of
// the curves added to it, a range given by SETAXIS stays, and the project gives both back.

#include "app/cmdwin/cmd_frame.h"
#include "app/mdi/dmdi_child.h"
#include "app/shell/shell_fixture.h"
#include "base/array/arry.h"
#include "datasets/model/brelix_data.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "plot/window/plot_window.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using namespace platform;

namespace {

Arry Values(std::initializer_list<double> v) {
  const std::vector<double> values(v);
  Arry a(ArrDouble, static_cast<uint32_t>(values.size()));
  std::memcpy(a.Data(), values.data(), values.size() * sizeof(double));
  return a;
}

class PlotScriptAxesTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    commands = Client()->OpenCommandWindow(false, nullptr);
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(Client()->EnsureDataSets(4));
  }
  void SetData(int index, std::initializer_list<double> x, std::initializer_list<double> y) {
    BrelixData *set = Client()->DataSet(index);
    ASSERT_NE(set, nullptr);
    set->X = Values(x);
    set->Y = Values(y);
  }
  void Run(const char *text) {
    commands->RunText(text, false);
    uitest::Pump();
  }
  // Diagram 1 of the only plot window.
  Diagram *PlotDiagram() {
    DMDIChild *frame = nullptr;
    Client()->ForEachChild([&](DMDIChild &w) {
      if (dynamic_cast<PlotWindow *>(w.GetClientWindow()))
        frame = &w;
    });
    auto *plot = frame ? dynamic_cast<PlotWindow *>(frame->GetClientWindow()) : nullptr;
    return plot && plot->Diagrams().Count() > 0 ? plot->Diagrams().GetAt(0) : nullptr;
  }
  static std::vector<double> Range(const Diagram &d, int id) {
    const Axis *a = d.GetAxisById(id);
    return a ? std::vector<double>{a->min, a->max} : std::vector<double>{};
  }

  CmdFrame *commands = nullptr;
};

TEST_F(PlotScriptAxesTest, OpenAxesTakeTheCurvesAndSetRangesStay) {
  SetData(2, {0, 5, 10, 20}, {0.3, 2, 4, 6});
  SetData(3, {-4, 0, 4}, {5, 9, 12});
  Run("HANDLE P = PLOT()\nP.ADDDIAG(2)\nP.ADDCURVE(3)\nP.SETAXIS(0, 0, 0, 25)");
  Diagram *d = PlotDiagram();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->curveCount, 1);
  EXPECT_EQ(Range(*d, 0), (std::vector<double>{0, 25}));
  const std::vector<double> y = Range(*d, 1);
  ASSERT_EQ(y.size(), 2u);
  EXPECT_LE(y[0], 0.3);
  EXPECT_GE(y[1], 6.0);
  EXPECT_LT(y[1], 7.0);

  // A second curve widens the open Y axis; X keeps the range the statement gave it.
  Run("P.ADDCURVE(4)");
  ASSERT_EQ(d->curveCount, 2);
  EXPECT_EQ(Range(*d, 0), (std::vector<double>{0, 25}));
  EXPECT_GE(Range(*d, 1)[1], 12.0);
  // Y given by a statement before a curve: the curve leaves it alone.
  Run("P.SETAXIS(1, 0, 0, 3)\nP.ADDCURVE(3)");
  EXPECT_EQ(Range(*d, 1), (std::vector<double>{0, 3}));
  const std::vector<double> saved = Range(*d, 1), savedX = Range(*d, 0);

  const std::string file = (dir_ / "plot.qpr").string();
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  uitest::Pump();
  d = PlotDiagram();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Range(*d, 0), savedX);
  EXPECT_EQ(Range(*d, 1), saved);
}

} // namespace
