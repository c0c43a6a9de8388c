// The interpreter on a loop body: S += A[I] * 2 over a million elements, one statement run per
// element as the block runner does it (the statement is parsed once and taken from the cache);
// and command-file loops run by the block runner.

#include "base/array/arry.h"
#include "script/script_run.h"
#include "script/script_values.h"
#include "script/session/script_session.h"
#include "script/symbol_table.h"

#include "bench_timing.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

void SetUpVariables(uint32_t n) {
  SymbolTable::ClearAll();
  RunScriptLine("VAR S = 0, I = 0, A", nullptr, nullptr, nullptr, false);
  ScriptValue &slot = SymbolTable::At(SymbolTable::Find("A", symtab::kUis, symtab::kUie)).value;
  slot.ReleaseStorage();
  Arry *a = new Arry(ArrDouble, n);
  a->FillLinear(0, n - 1);
  slot.kind = SvArrayVar;
  SvPut<Arry *>(slot, a);
}

void BM_ScriptLoopBody(benchmark::State &state) {
  constexpr uint32_t n = 1000000;
  SetUpVariables(n);
  for (auto _ : state) {
    RunScriptLine("S = 0, I = 0", nullptr, nullptr, nullptr, false);
    for (uint32_t i = 0; i < n; ++i) {
      RunScriptLine("S += A[I] * 2", nullptr, nullptr, nullptr, false);
      RunScriptLine("I += 1", nullptr, nullptr, nullptr, false);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  SymbolTable::ClearAll();
}
BENCHMARK(BM_ScriptLoopBody)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same body as one statement per element (index advanced in the statement itself).
void BM_ScriptOneStatement(benchmark::State &state) {
  constexpr uint32_t n = 1000000;
  SetUpVariables(n);
  for (auto _ : state) {
    RunScriptLine("S = 0, I = 0", nullptr, nullptr, nullptr, false);
    for (uint32_t i = 0; i < n; ++i)
      RunScriptLine("S += A[I] * 2, I += 1", nullptr, nullptr, nullptr, false);
  }
  state.SetItemsProcessed(state.iterations() * n);
  SymbolTable::ClearAll();
}
BENCHMARK(BM_ScriptOneStatement)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// ---- command-file loops ----
// The block runner against the statements of its loop body run alone, and the driver process
// against CPython's same loops (a while loop, a counting loop and a loop over an array's
// elements; both as whole processes, start-up included).

namespace {

constexpr int kLoopPasses = 1000000;

std::string WhileLoopText(int passes) {
  return "VAR S, I\nwhile (I < " + std::to_string(passes) + ") { S += I * 0.5; I += 1 }\n";
}

void BM_CommandFileLoopPerPass(benchmark::State &state) {
  constexpr int n = 200000;
  const std::string text = WhileLoopText(n);
  ScriptSession session;
  auto statements = [] {
    RunScriptLine("S = 0, I = 0", nullptr, nullptr, nullptr, false);
    for (int i = 0; i < n; ++i) {
      RunScriptLine("S += I * 0.5", nullptr, nullptr, nullptr, false);
      RunScriptLine("I += 1", nullptr, nullptr, nullptr, false);
    }
  };
  SymbolTable::ClearAll();
  RunScriptLine("VAR S, I", nullptr, nullptr, nullptr, false);
  const bench::MinTimes reference = bench::TimeReference(3, statements);
  bench::MinTimes own;
  for (auto _ : state) {
    SymbolTable::ClearAll();
    own.Time([&] { session.RunText(text.c_str(), true); });
  }
  bench::ReportAgainst(state, own, reference, "statements");
  // What the runner adds per pass, as a share of the statements' own cost.
  state.counters["runner/statements"] = (own.cpu - reference.cpu) / reference.cpu;
  state.counters["ns/pass"] = 1e9 * own.cpu / n;
  SymbolTable::ClearAll();
}
BENCHMARK(BM_CommandFileLoopPerPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// CPU seconds (user and system) of a child process; negative when it could not run or failed.
double ChildCpuSeconds(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  auto seconds = [](const timeval &t) { return t.tv_sec + 1e-6 * t.tv_usec; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The driver beside this benchmark program (build/tests/run_command_file).
std::string DriverPath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path() / "tests" / "run_command_file").string();
}

struct TempFile {
  std::filesystem::path path;
  TempFile(const char *name, const std::string &text)
      : path(std::filesystem::temp_directory_path() / name) {
    std::ofstream(path) << text;
  }
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// Minimum CPU seconds of a few runs; negative when a run failed.
double MinChildCpu(const std::vector<std::string> &args, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const double s = ChildCpuSeconds(args);
    if (s < 0)
      return s;
    best = std::min(best, s);
  }
  return best;
}

// Runs a command file and CPython's same loop as whole processes (minimum CPU seconds of three
// runs each) and reports the ratio; with startUp, also the CPU seconds of a one-line file.
void CommandFileAgainstPython(benchmark::State &state, const std::string &commands,
                              const std::string &pythonText, bool startUp) {
  const std::string driver = DriverPath();
  const std::string python = "/usr/bin/python3";
  if (!std::filesystem::exists(driver) || !std::filesystem::exists(python)) {
    state.SkipWithError("run_command_file or python3 missing");
    return;
  }
  const TempFile loop("orv-bench-loop.qcm", commands);
  const TempFile oneLine("orv-bench-one.qcm", "VAR S\n");
  const TempFile py("orv-bench-loop.py", pythonText);
  const double reference = MinChildCpu({python, py.path.string()}, 3);
  double own = 0, oneLineCpu = 0;
  for (auto _ : state) {
    own = MinChildCpu({driver, loop.path.string()}, 3);
    if (startUp)
      oneLineCpu = MinChildCpu({driver, oneLine.path.string()}, 3);
  }
  if (own < 0 || oneLineCpu < 0 || reference < 0) {
    state.SkipWithError("a child process failed");
    return;
  }
  state.counters["min cpu s"] = own;
  state.counters["python cpu s"] = reference;
  state.counters["x python"] = own / reference;
  if (startUp)
    state.counters["start-up cpu s"] = oneLineCpu;
}

void BM_CommandFileProcess(benchmark::State &state) {
  const std::string n = std::to_string(kLoopPasses);
  CommandFileAgainstPython(state, WhileLoopText(kLoopPasses),
                           "S = 0.0\nI = 0\nwhile I < " + n + ":\n    S += I * 0.5\n    I += 1\n",
                           true);
}
BENCHMARK(BM_CommandFileProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

// The for-style counting loop: the loop statement counts, the body uses the count.
void BM_CommandFileCountingLoop(benchmark::State &state) {
  const std::string n = std::to_string(kLoopPasses);
  CommandFileAgainstPython(state,
                           "VAR S, J, EL, AR = MATRIX(" + n + ", 1)\n"
                           "AR.FOREACH(EL, J) { S += J * 0.5 }\n",
                           "S = 0.0\nfor J in range(" + n + "):\n    S += J * 0.5\n", false);
}
BENCHMARK(BM_CommandFileCountingLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

// A loop over an array's elements (made as a ramp first, in both).
void BM_CommandFileElementLoop(benchmark::State &state) {
  const std::string n = std::to_string(kLoopPasses);
  const std::string last = std::to_string(kLoopPasses - 1);
  CommandFileAgainstPython(state,
                           "VAR S, EL, AR = MATRIX(" + n + ", 1)\nAR.FILL(0, " + last +
                               ")\nAR.FOREACH(EL) { S += EL * 0.5 }\n",
                           "A = [float(i) for i in range(" + n +
                               ")]\nS = 0.0\nfor EL in A:\n    S += EL * 0.5\n",
                           false);
}
BENCHMARK(BM_CommandFileElementLoop)->Unit(benchmark::kMillisecond)->Iterations(1);


} // namespace
