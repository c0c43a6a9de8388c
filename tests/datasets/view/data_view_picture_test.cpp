// The picture checks a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look). Writes a data view of three curves titled "Datenansicht D1 - D3"
// (ORV_DATAVIEW2D_PNG) and the same view switched to 3-D by a grid set (ORV_DATAVIEW3D_PNG);
// defaults in the current folder.

#include "datasets/view/data_frame.h"
#include "datasets/view/data_window.h"

#include "app/shell/shell_fixture.h"
#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace platform;

namespace {

// Draws the window into a bitmap of its own size and saves that as PNG, under the path in the
// environment variable or else the fallback. Returns false when drawing or saving fails.
bool Save(Window &w, const char *variable, const char *fallback) {
  const Rect r = w.GetWindowRect();
  MemoryDC dc({r.Width(), r.Height()});
  if (!RenderWindow(w, dc))
    return false;
  const char *path = std::getenv(variable);
  return dc.SavePng(path ? path : fallback);
}

// Prepares three curves in sets 0 to 2 and a grid in set 3, then opens a data frame on the curves.
// A fatal assertion in SetUp keeps the test body from running, so the tests can use frame_ without
// checking it.
class DataViewPicture : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    Frame()->Show(SW_SHOW);
    Brelix &c = *Client();
    ASSERT_TRUE(c.EnsureDataSets(4));
    const char *names[] = {"Sinus", "Kosinus", "Gedämpft"};
    for (int k = 0; k < 3; ++k) {
      BrelixData &s = *c.DataSet(k);
      s.X = Arry(ArrDouble, 60);
      s.Y = Arry(ArrDouble, 60);
      for (int i = 0; i < 60; ++i) {
        const double x = i * 0.1;
        reinterpret_cast<double *>(s.X.Data())[i] = x;
        reinterpret_cast<double *>(s.Y.Data())[i] = k == 0   ? std::sin(x)
                                                    : k == 1 ? std::cos(x)
                                                             : std::exp(-0.4 * x) * std::sin(3 * x);
      }
      s.noZ = 1;
      s.SetComment(names[k]);
    }
    BrelixData &g = *c.DataSet(3);
    g.X = Arry(ArrDouble, 20);
    g.Y = Arry(ArrDouble, 15);
    g.X.FillLinear(-2, 2);
    g.Y.FillLinear(-1.5, 1.5);
    const uint32_t counts[2] = {20, 15};
    g.Z = Arry(ArrDouble, 2, counts);
    for (int j = 0; j < 15; ++j)
      for (int i = 0; i < 20; ++i) {
        // The same coordinates as the linear fills of X and Y above: 20 points make 19 steps from
        // -2 to 2, and 15 points make 14 steps from -1.5 to 1.5.
        const double x = -2 + 4.0 * i / 19, y = -1.5 + 3.0 * j / 14;
        const int32_t at[2] = {i, j};
        *reinterpret_cast<double *>(g.Z.ElementPtr(at, 1)) = std::exp(-(x * x + y * y));
      }
    g.noZ = 0;
    g.SetComment("Gauß");
    // Only the three curves get the mark that selects the sets for the frame; the grid stays out
    // until a test selects it.
    for (int i = 0; i < 4; ++i)
      c.DataSet(i)->SetFlags(i < 3, DsMarked);
    frame_ = dynamic_cast<DataFrame *>(c.OpenDataFrame(static_cast<int32_t>(DsMarked)));
    ASSERT_NE(frame_, nullptr);
    uitest::Pump(20);
  }
  DataFrame *frame_ = nullptr;
};

} // namespace

TEST_F(DataViewPicture, DISABLED_ThreeCurves) {
  EXPECT_EQ(frame_->GetCaption(), "Datenansicht D1 - D3");
  uitest::Pump(10);
  EXPECT_TRUE(Save(*frame_, "ORV_DATAVIEW2D_PNG", "data_view_2d.png"));
}

TEST_F(DataViewPicture, DISABLED_SwitchedTo3DByAGrid) {
  const int32_t grid[] = {3};
  // Selects one set, index 3, the grid; the diagram type must then follow from the data.
  frame_->View().SelectDataSets(grid, 1, 1010);
  EXPECT_EQ(frame_->View().GetDiagram().type, Diag3D);
  uitest::Pump(10);
  EXPECT_TRUE(Save(*frame_, "ORV_DATAVIEW3D_PNG", "data_view_3d.png"));
}
