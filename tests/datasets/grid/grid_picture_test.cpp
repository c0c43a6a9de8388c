// The picture checks a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look). Writes the data-entry window on a 4 x 3 grid set (ORV_GRID3D_PNG), on X(3)
// and Y(5) with red, green and magenta cells (ORV_GRID1D_PNG), the captioned data-entry dialog
// (ORV_GRIDDIALOG_PNG) and the grid's context menu (ORV_GRIDMENU_PNG); defaults in the current
// folder.

#include "datasets/grid/dset_grid.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/grid/grid_frame.h"

#include "app/shell/shell_fixture.h"
#include "base/text/float_specials.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

void Fill(Arry &a, const std::vector<double> &v) {
  a = Arry(ArrDouble, static_cast<uint32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i)
    reinterpret_cast<double *>(a.Data())[i] = v[i];
}

// Renders the client area into a bitmap of the same size and writes it to the path in the
// environment variable, or to the fallback name when that is unset. False means that rendering or
// writing failed.
bool Save(Window &w, const char *variable, const char *fallback) {
  const Rect r = w.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  if (!RenderWindow(w, dc))
    return false;
  const char *path = std::getenv(variable);
  return dc.SavePng(path ? path : fallback);
}

class GridPicture : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    Frame()->Show(SW_SHOW);
    ASSERT_TRUE(Client()->EnsureDataSets(2));
  }
  // Returns null if no data-entry window came up, which the callers assert. Otherwise it pumps
  // messages until the grid has painted, for 3 seconds at most, because a picture taken earlier
  // would lack the cells.
  GridFrame *Open(int index) {
    auto *frame = dynamic_cast<GridFrame *>(Client()->OpenGridFrame(index));
    if (frame) {
      uitest::PumpUntil([frame] { return !frame->Dialog()->Grid()->NotPainted(); }, 3000);
      uitest::Pump(20);
    }
    return frame;
  }
};

} // namespace

// The DISABLED_ prefix keeps googletest from running this in a normal pass. The arrays are filled
// before the window opens, since the grid works on copies of them.
TEST_F(GridPicture, DISABLED_SurfaceSet) {
  BrelixData &set = *Client()->DataSet(0);
  Fill(set.X, {0, 0.5, 1, 1.5});
  Fill(set.Y, {10, 20, 30});
  DimSpec spec;
  spec.Set2D(4, 3);
  set.Z = Arry(ArrDouble, spec);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) {
      // The X index comes first, matching Set2D(4, 3). Values rise by 1.25 along X and by 1 along
      // Y, so the last cell (3, 2) holds 3.75 + 2 = 5.75 and swapped axes show up in the picture.
      const int32_t idx[2] = {i, j};
      *reinterpret_cast<double *>(set.Z.ElementPtr(idx, 1)) = 1.25 * i + j;
    }
  set.noZ = 0;
  set.SetComment("Fläche 4 x 3");
  GridFrame *frame = Open(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(Save(*frame, "ORV_GRID3D_PNG", "grid_frame_3d.png"));
}

TEST_F(GridPicture, DISABLED_ColouredCells) {
  BrelixData &set = *Client()->DataSet(1);
  Fill(set.X, {1, -2, 3});
  Fill(set.Y, {0.5, 12, QuietNan(), -4, 7});
  set.noZ = 1;
  GridFrame *frame = Open(1);
  ASSERT_NE(frame, nullptr);
  DSetGrid &grid = *frame->Dialog()->Grid();
  // The limit is a plain field set after the first paint, so the cells take their new colours only
  // with the redraw and pump that follow. 10 lies between the 7 and the 12 in Y.
  grid.upperLimit = 10; // 12 green, -2 and -4 red, NaN magenta
  grid.Redraw();
  uitest::Pump(20);
  EXPECT_TRUE(Save(*frame, "ORV_GRID1D_PNG", "grid_frame_1d.png"));
}

TEST_F(GridPicture, DISABLED_CaptionedDialogAndContextMenu) {
  Arry x, y;
  Fill(x, {1, 2, 3, 4, 5, 6});
  Fill(y, {1, 4, 9, 16, 25, 36});
  // This dialog edits two loose arrays instead of a data set. It receives their addresses, so x
  // and y are declared first and outlive it.
  GridDialog dialog(Frame(), "Kurvendaten bearbeiten", kMsgGridOwner, &x, &y, nullptr);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  uitest::PumpUntil([&] { return !dialog.Grid()->NotPainted(); }, 3000);
  uitest::Pump(20);
  EXPECT_TRUE(Save(dialog, "ORV_GRIDDIALOG_PNG", "grid_dialog.png"));

  // Stays false if the handler is never called, so the final check also catches a menu that did
  // not open.
  bool rendered = false;
  // Takes the place of the interactive menu, which would wait for a person: the handler draws the
  // menu into a bitmap of its measured size and returns at once.
  PopupMenuHandler previous = SetPopupMenuHandler([&](PopupMenuSession &session) {
    Menu &menu = session.GetMenu();
    Window &owner = *session.GetOwner();
    const Size size = PopupMenuSize(menu, owner);
    MemoryDC dc(size);
    rendered = RenderPopupMenu(menu, owner, dc);
    const char *path = std::getenv("ORV_GRIDMENU_PNG");
    // The file is written only after a successful render.
    rendered = rendered && dc.SavePng(path ? path : "grid_menu.png");
    return 0;
  });
  dialog.Grid()->ShowContextMenu({100, 100}, nullptr);
  // The handler refers to locals of this test, so it must be replaced before they go out of scope.
  SetPopupMenuHandler(previous);
  EXPECT_TRUE(rendered);
  dialog.Destroy();
}
