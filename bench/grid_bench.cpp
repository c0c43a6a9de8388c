// The spreadsheet grid. Paint: one page of a grid of 10^6 rows, scrolled to its middle, against
// the same page of a grid of 100 rows in the same process: painting touches only the rows and
// columns on screen, so the ratio stays near 1. Paste: 100 000 lines of three tab-separated
// values into an empty data-set grid (three one-element arrays), a row inserted per line, the
// arrays growing into spare room; against the same text parsed into three arrays directly
// ("x direct fill"), and against a paste of half the lines ("x half", about 2 when linear); the
// question before a block paste is answered Yes by a scripted prompter. Offscreen Qt platform
// unless QT_QPA_PLATFORM says otherwise; one thread.

#include "bench_client.h"
#include "bench_timing.h"

#include "datasets/grid/dset_grid.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/grid/tg_edit.h"
#include "datasets/grid/tgrid.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "platform/scripted_prompter.h"
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace platform;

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

std::string Block(int lines) {
  std::string text;
  char line[96];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line, "%d.25\t%d\t%g\r\n", i, 2 * i, 0.5 * i);
    text += line;
  }
  return text;
}

Arry One(double v) {
  Arry a(ArrDouble, 1u);
  *reinterpret_cast<double *>(a.Data()) = v;
  return a;
}

// One paste into a fresh grid; answers the rows the grid has afterwards.
int PasteOnce(const std::string &text) {
  Clipboard &clip = Clipboard::Get();
  clip.UseInProcessStore(true);
  clip.Open();
  clip.Empty();
  clip.SetText(text);
  clip.Close();
  ScriptedPrompter prompts;
  prompts.AnswerMessageBox(IDYES);
  Arry x = One(0), y = One(0), z = One(0);
  GridDialog dialog(nullptr, "Dateneingabe", 0, &x, &y, &z);
  dialog.Create();
  dialog.Show(SW_SHOW);
  for (int i = 0; i < 20 && dialog.Grid()->NotPainted(); ++i)
    Application::Current()->PumpWaitingMessages();
  dialog.Grid()->PasteBlock();
  const int rows = dialog.Grid()->RowCount();
  dialog.Grid()->SetModified(false);
  dialog.Destroy();
  return rows;
}

// The reference: the same numbers read and stored into three arrays of the final length.
void FillDirectly(const std::string &text, int lines) {
  Arry a[3] = {Arry(ArrDouble, static_cast<uint32_t>(lines)),
               Arry(ArrDouble, static_cast<uint32_t>(lines)),
               Arry(ArrDouble, static_cast<uint32_t>(lines))};
  const char *p = text.c_str();
  for (int i = 0; i < lines; ++i)
    for (int k = 0; k < 3; ++k) {
      char *end = nullptr;
      reinterpret_cast<double *>(a[k].Data())[i] = std::strtod(p, &end);
      p = end + 1;
      if (k == 2 && *p == '\n')
        ++p;
    }
  benchmark::DoNotOptimize(a[2].Data());
}

void BM_GridPasteBlock(benchmark::State &state) {
  EnsureApplication();
  const int lines = static_cast<int>(state.range(0));
  const std::string text = Block(lines), half = Block(lines / 2);
  bench::MinTimes own, halfTimes;
  int rows = 0;
  for (auto _ : state) {
    own.Time([&] { rows = PasteOnce(text); });
    halfTimes.Time([&] { PasteOnce(half); });
  }
  const bench::MinTimes reference = bench::TimeReference(5, [&] { FillDirectly(text, lines); });
  bench::ReportAgainst(state, own, reference, "direct fill");
  state.counters["x half"] = benchmark::Counter(own.cpu / halfTimes.cpu);
  state.counters["rows"] = benchmark::Counter(rows);
}
BENCHMARK(BM_GridPasteBlock)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
