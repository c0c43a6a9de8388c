// A command file printing many lines of output, run through the command window (its edit
// control, trimming and pumping included) against the same file in a headless session, in the
// same process. Arguments: the number of characters printed. Offscreen Qt platform unless
// QT_QPA_PLATFORM says otherwise.

#include "bench_client.h"
#include "bench_timing.h"

#include "app/client/brelix.h"
#include "app/cmdwin/cmd_frame.h"
#include "platform/scripted_prompter.h"
#include "script/session/script_session.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kLineLength = 100; // characters of one printed line, its line break included

// A file whose loop prints lines of kLineLength characters until chars are printed.
std::string WriteCommandFile(int64_t chars) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("orv-cmdwin-bench-" + std::to_string(chars) + ".qcm"))
                               .string();
  std::ofstream f(path, std::ios::binary);
  f << "VAR I = 0\nWHILE (I < " << chars / kLineLength << ") {\n.."
    << std::string(kLineLength - 2, 'x') << "\nI += 1\n}\n";
  return path;
}

void BM_CommandWindowOutput(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  platform::ScriptedPrompter prompter;
  const int64_t chars = state.range(0);
  const std::string file = WriteCommandFile(chars);
  CmdFrame *frame = client->GetCommandWindow();
  if (!frame) {
    state.SkipWithError("no command window");
    return;
  }
  const bench::MinTimes headless = bench::TimeReference(3, [&] {
    ScriptSession session;
    size_t printed = 0;
    session.SetOutput([&](std::string_view text) { printed += text.size(); });
    if (session.OpenCommandFile(file.c_str()))
      session.RunReader(true, true);
    benchmark::DoNotOptimize(printed);
  });
  bench::MinTimes window;
  for (auto _ : state)
    window.Time([&] { frame->RunCommandFile(file.c_str(), true, true); });
  bench::ReportAgainst(state, window, headless, "headless");
  state.counters["chars"] = benchmark::Counter(static_cast<double>(chars));
  std::filesystem::remove(file);
}
BENCHMARK(BM_CommandWindowOutput)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
