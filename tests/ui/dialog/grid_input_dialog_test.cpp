// The table input dialog: arrays through a working copy (2-D transposed), data sets through a
// data-set grid; OK writes back, Cancel leaves the caller's data alone.

#include "datasets/grid/grid_input_dialog.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "datasets/grid/dbl_grid.h"
#include "datasets/grid/dset_grid.h"
#include "platform/dc.h"
#include "ui/dialog/res/grid_input_resources.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

// Reads element [i][j] of a two-dimensional double array. The second argument of ElementPtr goes
// with the number of indices: 1 for the pair here, 0 for the single index used on the data set
// below.
double At(const Arry &a, int32_t i, int32_t j) {
  const int32_t idx[2] = {i, j};
  return *reinterpret_cast<const double *>(a.ElementPtr(idx, 1));
}

// Each value spells out its own indices as 10 * i + j, so a swapped row and column shows at once:
// [1][2] holds 12, while [0][1] holds 1.
Arry Matrix() {
  const uint32_t counts[2] = {2, 3};
  Arry a(ArrDouble, 2, counts);
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      const int32_t idx[2] = {i, j};
      *reinterpret_cast<double *>(a.ElementPtr(idx, 1)) = 10.0 * i + j;
    }
  return a;
}

} // namespace

TEST(GridInputDialog, TwoDimensionalArrayIsShownTransposedAndStoredBack) {
  Arry a = Matrix();
  {
    GridInputDialog cancelled(nullptr, "Tabelle", "Werte:", a);
    ASSERT_TRUE(cancelled.Create());
    DblGrid &grid = *cancelled.ArrayGrid();
    EXPECT_EQ(grid.ColumnCount(), 2);
    EXPECT_EQ(grid.RowCount(), 3);
    // The cell is addressed as row, column, with rows from 0 and columns from 1. Row 2 of column 2
    // is therefore element [1][2] of the array, which is 12.
    EXPECT_EQ(*static_cast<const double *>(grid.CellData(2, 2)), 12);
    const double v = 99;
    grid.StoreCell(2, 2, &v);
    // Destroy without a preceding CanClose is the Cancel path: the 99 stays in the grid's working
    // copy and is dropped with it.
    cancelled.Destroy();
  }
  EXPECT_EQ(At(a, 1, 2), 12); // Cancel: unchanged
  // The last argument decides the template: 0 gives kGridInput here, and a help text gives
  // kGridInputHelp in the next test.
  GridInputDialog dialog(nullptr, "Tabelle", "Werte:", a, 0);
  EXPECT_EQ(dialog.GetTemplate().id.number, kGridInput);
  ASSERT_TRUE(dialog.Create());
  const double v = 99;
  dialog.ArrayGrid()->StoreCell(2, 2, &v);
  // CanClose is the step that writes back. It has to undo the transposition, so the array must
  // come out as 2 by 3 again, with 99 at [1][2] and the untouched cells unchanged.
  EXPECT_TRUE(dialog.CanClose());
  ASSERT_EQ(a.Rank(), 2);
  EXPECT_EQ(a.DimSize(0), 2u);
  EXPECT_EQ(a.DimSize(1), 3u);
  EXPECT_EQ(At(a, 1, 2), 99);
  EXPECT_EQ(At(a, 0, 1), 1);
  dialog.Destroy();
}

TEST(GridInputDialog, EmptyArrayAndDataSet) {
  Arry empty;
  GridInputDialog one(nullptr, "Tabelle", "Wert:", empty, "Ein Hilfetext");
  EXPECT_EQ(one.GetTemplate().id.number, kGridInputHelp);
  ASSERT_TRUE(one.Create());
  // An empty array still offers one row to type in, and accepting the dialog leaves the array with
  // length 1.
  EXPECT_EQ(one.ArrayGrid()->RowCount(), 1);
  EXPECT_TRUE(one.CanClose());
  EXPECT_EQ(empty.Length(), 1u);
  one.Destroy();

  d2DSet set;
  set.X = Arry(ArrDouble, 2u);
  set.Y = Arry(ArrDouble, 2u);
  // Zeroed so that the later comparison with 0 proves that the edit has not reached the data set
  // yet.
  set.X.SetZero();
  set.Y.SetZero();
  set.noZ = 1;
  GridInputDialog dialog(nullptr, "Datensatz", "Werte:", set);
  ASSERT_TRUE(dialog.Create());
  ASSERT_NE(dialog.DataSetGrid(), nullptr);
  const double v = 3.5;
  // Row 1, column 2: X fills the first column and Y the second, so this is Y[1].
  dialog.DataSetGrid()->StoreCell(1, 2, &v);
  int32_t i = 1;
  EXPECT_EQ(*reinterpret_cast<const double *>(set.Y.ElementPtr(&i, 0)), 0); // a copy until OK
  EXPECT_TRUE(dialog.CanClose());
  EXPECT_EQ(*reinterpret_cast<const double *>(set.Y.ElementPtr(&i, 0)), 3.5);
  dialog.Destroy();
}

// The picture check a person makes (run with --gtest_also_run_disabled_tests, under xvfb-run for
// the real look): a 2-D table, written to ORV_GRIDINPUT_PNG (default grid_input.png).
TEST(GridInputDialogPicture, DISABLED_WritesATable) {
  Arry a = Matrix();
  GridInputDialog dialog(nullptr, "Tabelle bearbeiten", "Gewichte der Stützstellen:", a,
                         "Ein Hilfetext");
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  // The grid must have painted before the window is rendered, or the picture could show an
  // unfinished table; the wait is bounded.
  uitest::PumpUntil([&] { return !dialog.ArrayGrid()->NotPainted(); }, 3000);
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv("ORV_GRIDINPUT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "grid_input.png"));
  dialog.Destroy();
}
