// The spreadsheet grid. Paint: one page of a grid of 10^6 rows, scrolled to its middle, against
// the same page of a grid of 100 rows in the same process: painting touches only the rows and
// columns on screen, so the ratio stays near 1. Offscreen Qt platform unless QT_QPA_PLATFORM
// says otherwise; one thread.

#include "bench_timing.h"

#include "datasets/grid/tg_edit.h"
#include "datasets/grid/tgrid.h"
#include "platform/application.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace platform;

void EnsureApplication() {
  if (Application::Current())
    return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static Application *app = new Application("OrvalisBench");
  (void)app;
}

// Cells made on demand: "row.column", the row with seven digits so that texts of both grids
// are equally long.
class CountingGrid : public TGrid {
public:
  CountingGrid(Window *parent, int rows)
      : TGrid(parent, 100, 0, 1, 0, rows,
              TGF_VSCROLL | TGF_HSCROLL | TGF_COLUMNHEADER | TGF_ROWHEADER) {}
  const void *CellData(int row, int column) override {
    std::snprintf(text_, sizeof text_, "%07d.%d", row, column);
    ++asked;
    return text_;
  }
  void StoreCell(int, int, const void *) override {}
  bool CanAddRow(int &) override { return false; }
  long asked = 0;

private:
  char text_[32];
};

struct PaintedGrid {
  explicit PaintedGrid(int rows) {
    top.MoveWindow({0, 0, 640, 480});
    grid = new CountingGrid(&top, rows);
    grid->MoveWindow({0, 0, 620, 460});
    auto *editor = new TGEdit(&top, 101, "", 0, 0, 70, 19, 200);
    grid->SetColumnEditor(editor, 12, 2);
    top.Create();
    top.Show(SW_SHOW);
    for (int i = 0; i < 3; ++i) {
      UpdateWindow(*grid);
      Application::Current()->PumpWaitingMessages();
    }
    grid->GoToRow(rows / 2, true);
  }
  void Paint(MemoryDC &dc) {
    InvalidateRect(*grid);
    RenderWindow(*grid, dc);
  }
  Window top;
  CountingGrid *grid = nullptr;
};

void BM_GridPaintOnePage(benchmark::State &state) {
  EnsureApplication();
  PaintedGrid big(1000000), small(100);
  const Rect r = big.grid->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  big.Paint(dc);
  small.Paint(dc);
  if (big.grid->RowCount() != 1000000 || big.grid->CurrentRow() != 500000)
    state.SkipWithError("the grid was not laid out");
  const bench::MinTimes referenceTimes = bench::TimeReference(20, [&] { small.Paint(dc); });
  bench::MinTimes times;
  big.grid->asked = 0;
  long pages = 0;
  for (auto _ : state) {
    times.Time([&] { big.Paint(dc); });
    ++pages;
  }
  state.counters["cells_per_page"] = pages ? double(big.grid->asked) / double(pages) : 0;
  bench::ReportAgainst(state, times, referenceTimes, "100_rows");
}
BENCHMARK(BM_GridPaintOnePage)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
