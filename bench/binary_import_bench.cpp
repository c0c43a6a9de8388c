// A 100 MB run of 16-bit integers read through RandomImport::Read against fread of the same
// file with the same conversion, in the same process (single thread; the file is in the page
// cache after the first run).

#include "base/array/arry.h"
#include "base/datafile/binary_layout.h"
#include "base/datafile/random_file.h"

#include "bench_timing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kValues = 50u * 1000 * 1000; // 100 MB of int16

const std::string &RunFile() {
  static const std::string name = [] {
    std::string pattern = "/tmp/orv_binary_bench_XXXXXX";
    const int fd = mkstemp(pattern.data());
    std::vector<int16_t> values(kValues);
    for (size_t i = 0; i < kValues; ++i)
      values[i] = static_cast<int16_t>(i * 7919);
    const ssize_t written = write(fd, values.data(), values.size() * 2);
    close(fd);
    if (written != static_cast<ssize_t>(values.size() * 2))
      std::abort();
    return pattern;
  }();
  return name;
}

// fread in 1 MB pieces, converted value by value into an existing double array.
void FreadRun(std::vector<double> &out) {
  FILE *f = std::fopen(RunFile().c_str(), "rb");
  std::vector<int16_t> buffer(1 << 19);
  size_t done = 0;
  while (size_t n = std::fread(buffer.data(), 2, buffer.size(), f)) {
    for (size_t i = 0; i < n; ++i)
      out[done + i] = buffer[i];
    done += n;
  }
  std::fclose(f);
}

void BM_RandomImportInt16(benchmark::State &state) {
  std::vector<double> reference(kValues);
  FreadRun(reference); // pages of the file and of the target in place for every contender
  const bench::MinTimes freadTimes = bench::TimeReference(3, [&] { FreadRun(reference); });
  BinaryLayout layout = DefaultBinaryLayout;
  layout.type = 1;
  // Both write into memory that exists already: a longer array keeps its block.
  Arry values(ArrDouble, static_cast<uint32_t>(kValues));
  values.SetZero();
  bench::MinTimes times;
  for (auto _ : state) {
    times.Time([&] {
      RandomImport file;
      if (file.Open(RunFile().c_str(), false) || file.Read(values, layout))
        state.SkipWithError("read failed");
      benchmark::DoNotOptimize(values.Data());
    });
  }
  bench::ReportAgainst(state, times, freadTimes, "fread");
}
BENCHMARK(BM_RandomImportInt16)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
