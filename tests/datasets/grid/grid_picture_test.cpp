// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look); a bare grid with both headers, both scroll bars, a marked row and an open
// editor is written to ORV_GRID_PNG (default grid.png in the current folder).

#include "datasets/grid/support/grid_fixture.h"

#include "platform/dc.h"

#include <cstdlib>

namespace {

using namespace platform;
using namespace gridtest;

TEST(GridPicture, DISABLED_WritesABareGridWithHeadersBarsAndEditor) {
  GridWindow w(TGF_VSCROLL | TGF_HSCROLL | TGF_COLUMNHEADER | TGF_ROWHEADER | TGF_SINGLEMARK |
                   TGF_DRAGCOLUMNS,
               -1, {10, 10, 390, 290}, 8, 69, 19);
  w.grid->SetRowCount(40);
  for (int r = 0; r < 40; ++r)
    for (int c = 1; c <= 8; ++c)
      w.grid->cells[std::pair(r, c)] = std::to_string(r * 10 + c) + ".5";
  w.grid->states[{2, 3}] = kCellAbsent;
  w.grid->ToggleMark(4);
  w.grid->GoToRow(3, true);
  w.grid->SelectColumn(2);
  w.editor->SetText("Eingabe");
  w.editor->SetModified(true);
  w.Paint();
  const Rect r = w.top.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(w.top, dc));
  const char *path = std::getenv("ORV_GRID_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "grid.png"));
}

} // namespace
