// Pasting a block of 100 000 lines of three tab-separated values into an empty data-set grid
// (three one-element arrays): the grid inserts a row per line and the arrays grow into spare
// room, so the paste is linear. Reference in the same run: the same text parsed and written into
// three arrays directly. Counters: the ratio to the reference (target below 20) and the ratio of
// the full paste to a paste of half the lines (about 2 when linear). Offscreen Qt platform; one
// thread; the box that asks before a block paste is answered Yes by a scripted prompter.

#include "bench_timing.h"

#include "datasets/grid/dset_grid.h"
#include "datasets/grid/grid_dialog.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/scripted_prompter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace platform;

void EnsureApplication() {
  if (Application::Current())
    return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static Application *app = new Application("OrvalisBench");
  (void)app;
}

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
