// A 10^6-line CSV of four columns (X and three series) through the main client's text import
// (three data sets sharing X) and through the column reader alone, each against a plain
// fgets / strtod loop over the same file in the same run. One thread; offscreen Qt platform
// unless QT_QPA_PLATFORM says otherwise.

#include "app/client/import_request.h"
#include "base/datafile/ascii_file.h"
#include "bench_client.h"
#include "bench_timing.h"
#include "exchange/text/text_import.h"
#include "platform/scripted_prompter.h"
#include "ui/files/fname.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLines = 1000000;

const std::string &CsvFile() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / "orv_text_import_bench.csv").string();
    FILE *f = std::fopen(p.c_str(), "w");
    std::fprintf(f, "t;U1;U2;U3\n");
    for (int i = 0; i < kLines; ++i)
      std::fprintf(f, "%.6f;%.5g;%.5g;%.5g\n", i * 0.001, 1.5 + i * 1e-4, -2.25 * (i % 97),
                   3.125e-3 * (i % 1013));
    std::fclose(f);
    return p;
  }();
  return path;
}

// The yardstick: every line split at ';' and each field converted, into four columns.
double PlainLoop() {
  FILE *f = std::fopen(CsvFile().c_str(), "r");
  std::vector<double> columns[4];
  char line[256];
  std::fgets(line, sizeof line, f);
  while (std::fgets(line, sizeof line, f)) {
    char *p = line;
    for (auto &c : columns) {
      char *end = nullptr;
      c.push_back(std::strtod(p, &end));
      p = *end == ';' ? end + 1 : end;
    }
  }
  std::fclose(f);
  return columns[3].back();
}

void BM_TextImportColumns(benchmark::State &state) {
  CsvFile();
  const bench::MinTimes reference =
      bench::TimeReference(3, [] { benchmark::DoNotOptimize(PlainLoop()); });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([] {
      AsciiFile file;
      file.Open(CsvFile().c_str(), false);
      TextImportOptions options;
      options.Probe(file);
      file.Seek(0);
      file.SkipLines(options.CommentCount());
      std::vector<Arry> arrays;
      benchmark::DoNotOptimize(options.ReadColumns(file, 1, 2, 3, arrays));
      file.Close(false);
    });
  bench::ReportAgainst(state, own, reference, "fgets strtod");
}

void BM_ClientTextImport(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  platform::ScriptedPrompter prompter; // any question fails the run
  CsvFile();
  const bench::MinTimes reference =
      bench::TimeReference(3, [] { benchmark::DoNotOptimize(PlainLoop()); });
  bench::MinTimes own;
  bool ok = true;
  for (auto _ : state) {
    const int first = static_cast<int>(client->DataSetCount());
    own.Time([&] {
      FName name;
      name.Set(CsvFile().c_str(), 0x01);
      ImportRequest request;
      request.Init(0);
      request.target = first;
      request.fileName = CsvFile().c_str();
      TextImportOptions options;
      options.flags = TextNoDialog;
      options.ordinateSets = 3;
      const int fd = ::open(CsvFile().c_str(), O_RDONLY);
      client->ImportTextFile(fd, request, name, &options);
      ::close(fd);
      ok = ok && !request.Failed() && request.count == 3;
    });
    client->DeleteDataSets(first, 3);
  }
  if (!ok)
    state.SkipWithError("import failed");
  bench::ReportAgainst(state, own, reference, "fgets strtod");
}

} // namespace

BENCHMARK(BM_ClientTextImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextImportColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
