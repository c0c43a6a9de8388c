// A 10^6-line text file of two columns through the general import of the menus (identified
// by its contents, then the client's text import with the remembered options) against the
// client's text import called directly on the same file in the same run: the menu's path must
// add no copy. One thread; offscreen Qt platform unless QT_QPA_PLATFORM says otherwise.
// Also against numpy.loadtxt of the same file (the CPU time of the call inside the Python
// process, runs alternated with ours): "x loadtxt"; left out with a message where /usr/bin/python3
// has no numpy.

#include "app/client/import_request.h"
#include "bench_client.h"
#include "bench_timing.h"
#include "exchange/text/client_text_import.h"
#include "exchange/text/text_import.h"
#include "platform/scripted_prompter.h"
#include "ui/files/fname.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLines = 1000000;

const std::string &TwoColumns() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / "orv_general_import_bench.txt").string();
    FILE *f = std::fopen(p.c_str(), "w");
    for (int i = 0; i < kLines; ++i)
      std::fprintf(f, "%.6f %.6g\n", i * 0.001, 1.5 + (i % 977) * 1e-3);
    std::fclose(f);
    return p;
  }();
  return path;
}

TextImportOptions Columns() {
  TextImportOptions o;
  o.flags = TextNoDialog;
  o.layout = TextColumns;
  o.x = 1;
  o.y = 2;
  o.ordinateSets = 1;
  return o;
}

void DirectImport(Brelix &client, int target) {
  FName name;
  name.Set(TwoColumns().c_str(), 0x01);
  ImportRequest request;
  request.Init(0);
  request.target = target;
  request.fileName = TwoColumns().c_str();
  TextImportOptions options = Columns();
  const int fd = ::open(TwoColumns().c_str(), O_RDONLY);
  client.ImportTextFile(fd, request, name, &options);
  ::close(fd);
}

// CPU seconds of one numpy.loadtxt of the file, timed inside Python; negative without numpy.
double NumpyLoadtxtSeconds() {
  const std::string command =
      "/usr/bin/python3 -c \"import resource, sys, numpy\n"
      "def cpu():\n r = resource.getrusage(resource.RUSAGE_SELF)\n return r.ru_utime + r.ru_stime\n"
      "c = cpu(); numpy.loadtxt(sys.argv[1]); print(cpu() - c)\" '" +
      TwoColumns() + "' 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  if (!p)
    return -1;
  double seconds = -1;
  if (std::fscanf(p, "%lf", &seconds) != 1)
    seconds = -1;
  return pclose(p) == 0 ? seconds : -1;
}

void BM_MenuTextImport(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  platform::ScriptedPrompter prompter; // any question fails the run
  TwoColumns();
  // The menu reads with the remembered options, set here to need no dialog.
  ClientTextImportOptions() = Columns();
  const int first = static_cast<int>(client->DataSetCount());
  bench::MinTimes reference;
  for (int i = 0; i < 3; ++i) {
    reference.Time([&] { DirectImport(*client, first); });
    client->DeleteDataSets(first, 1);
  }
  bench::MinTimes own, numpy;
  bool ok = true;
  for (auto _ : state) {
    numpy.cpu = std::min(numpy.cpu, NumpyLoadtxtSeconds());
    own.Time([&] {
      ImportRequest request;
      request.Init(0);
      request.target = first;
      request.fileName = TwoColumns().c_str();
      client->ImportFile(Brelix::kDetectMode, request);
      ok = ok && !request.Failed() && request.count == 1;
    });
    client->DeleteDataSets(first, 1);
  }
  if (!ok)
    state.SkipWithError("import failed");
  bench::ReportAgainst(state, own, reference, "ImportTextFile");
  if (numpy.cpu > 0 && numpy.cpu < 1e9) {
    state.counters["loadtxt cpu s"] = numpy.cpu;
    state.counters["x loadtxt"] = own.cpu / numpy.cpu;
  } else {
    state.SetLabel("no numpy in /usr/bin/python3: no loadtxt reference");
  }
}

} // namespace

BENCHMARK(BM_MenuTextImport)->Unit(benchmark::kMillisecond)->Iterations(3);
