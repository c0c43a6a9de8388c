#pragma once
// Timing of a benchmark against a reference in the same process. The machine may be shared, so
// every figure is the minimum over repeated runs, and the process CPU time is taken beside the
// wall time (a run that lost its core to another process is then still told apart).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

namespace bench {

// Peak resident memory of the process (kB), and its reset.
inline long PeakKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return 0;
}
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Processor seconds of the process so far (all threads).
inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The smallest wall and CPU seconds of the runs timed so far.
struct MinTimes {
  double wall = std::numeric_limits<double>::infinity();
  double cpu = std::numeric_limits<double>::infinity();

  template <class F> void Time(F &&run) {
    const double c0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    wall = std::min(wall, seconds);
    cpu = std::min(cpu, ProcessCpuSeconds() - c0);
  }
};

// Runs the reference `runs` times and returns its minimum times.
template <class F> MinTimes TimeReference(int runs, F &&reference) {
  MinTimes m;
  for (int i = 0; i < runs; ++i)
    m.Time(reference);
  return m;
}

// Counters of a measured loop against its reference: minimum seconds of both and the ratio of
// the CPU minimums.
inline void ReportAgainst(benchmark::State &state, const MinTimes &own, const MinTimes &reference,
                          const char *referenceName) {
  using benchmark::Counter;
  state.counters["min s"] = Counter(own.wall);
  state.counters["min cpu s"] = Counter(own.cpu);
  state.counters[std::string(referenceName) + " cpu s"] = Counter(reference.cpu);
  state.counters[std::string("x ") + referenceName] = Counter(own.cpu / reference.cpu);
}

} // namespace bench
