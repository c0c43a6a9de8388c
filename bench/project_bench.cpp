// A project of three data sets of 10^6 points (X and Y each) saved and opened through the main
// client, against the same arrays written and read through the xdf container alone, in the same
// process. Both write through the safe path (a temporary renamed over the file). Offscreen Qt
// platform unless QT_QPA_PLATFORM says otherwise. BM_ProjectOpenSmall opens sets of 100 points:
// its time is what an open costs beside reading the data (windows, recent lists, settings).

#include "bench_client.h"
#include "bench_timing.h"

#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/xdf_file.h"
#include "platform/scripted_prompter.h"
#include "ui/files/recent_lists.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kPoints = 1000000;
constexpr uint32_t kSmallPoints = 100;
constexpr int kSets = 3;

std::string TempPath(const char *name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

void FillSets(Brelix &c, uint32_t points) {
  c.EnsureDataSets(kSets - 1);
  for (int i = 0; i < kSets; ++i) {
    BrelixData &set = *c.DataSet(i);
    set.X = Arry(ArrDouble, points);
    set.X.FillLinear(0, points - 1);
    set.Y = Arry(ArrDouble, points);
    set.Y.FillLinear(i, i + 0.5 * points);
  }
}

void WriteAlone(Brelix &c, const std::string &file) {
  XtdDataFile f;
  f.ReplaceOnCreate();
  f.Create(file.c_str(), 0, "");
  for (int i = 0; i < kSets; ++i) {
    const BrelixData &set = *c.DataSet(i);
    const Arry *arrays[2] = {&set.X, &set.Y};
    f.WriteDataSet(arrays, 2, true, set.comment, 0);
  }
  f.Close(true);
}

void ReadAlone(const std::string &file, uint32_t points) {
  XtdDataFile f;
  if (const char *error = f.Open(file.c_str(), false)) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), error);
    std::abort();
  }
  for (int i = 0; i < kSets; ++i) {
    d2DSet set;
    set.noZ = 1;
    if (f.ReadDataSetObject(i, set, 2, nullptr, nullptr) || set.Y.Count() != points)
      std::abort();
    benchmark::DoNotOptimize(set.Y.Data());
  }
  f.Close(false);
}

// Puts name on top of every recent list a project carries (lists not yet attached to the
// settings take nothing).
void AddToRecentLists(const std::string &name) {
  RecentLists &recent = RecentLists::Instance();
  for (int g = 0; g < RecentLists::kProjects; ++g)
    for (RecentMenu *list : {&recent.FileMenu(g), &recent.DirMenu(g)})
      list->Add((name + std::to_string(g)).c_str());
}

void BM_ProjectSave(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  platform::ScriptedPrompter prompter;
  FillSets(*client, kPoints);
  const std::string alone = TempPath("orv-project-bench.xdf");
  const std::string project = TempPath("orv-project-bench.qpr");
  const bench::MinTimes reference = bench::TimeReference(5, [&] { WriteAlone(*client, alone); });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] {
      if (!client->SaveProject(project.c_str(), 0))
        state.SkipWithError("save failed");
    });
  bench::ReportAgainst(state, own, reference, "xdfile");
  state.counters["x xdfile wall"] = benchmark::Counter(own.wall / reference.wall);
  state.counters["MB"] =
      benchmark::Counter(static_cast<double>(std::filesystem::file_size(project)) / (1 << 20));
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond)->Iterations(5);

void OpenProject(benchmark::State &state, uint32_t points) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  platform::ScriptedPrompter prompter;
  FillSets(*client, points);
  const std::string alone = TempPath("orv-project-bench.xdf");
  const std::string project = TempPath("orv-project-bench.qpr");
  WriteAlone(*client, alone);
  for (int k = 0; k < 8; ++k)
    AddToRecentLists(TempPath("orv-project-bench-") + std::to_string(k) + "-");
  if (!client->SaveProject(project.c_str(), 0)) {
    state.SkipWithError("save failed");
    return;
  }
  // Reference and open alternate, so that both meet the same state of the machine and of the
  // allocator (fresh pages cost more than the read itself).
  bench::MinTimes reference;
  bench::MinTimes own;
  for (auto _ : state) {
    reference.Time([&] { ReadAlone(alone, points); });
    // What the open must bring back is gone before each run.
    for (int i = 0; i < kSets; ++i)
      client->DataSet(i)->Y.Clear();
    // With 1 the settings hold other recent lists, which the open must put back slot by slot.
    if (state.range(0))
      AddToRecentLists(TempPath("orv-project-bench-other-"));
    own.Time([&] {
      if (!client->OpenProject(project.c_str(), false) ||
          client->DataSet(kSets - 1)->Y.Count() != points)
        state.SkipWithError("open failed");
    });
  }
  bench::ReportAgainst(state, own, reference, "xdfile");
  state.counters["x xdfile wall"] = benchmark::Counter(own.wall / reference.wall);
  std::filesystem::remove(alone);
  std::filesystem::remove(project);
  std::filesystem::remove(TempPath("orv-project-bench.qp~"));
}

void BM_ProjectOpen(benchmark::State &state) { OpenProject(state, kPoints); }
BENCHMARK(BM_ProjectOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_ProjectOpenSmall(benchmark::State &state) { OpenProject(state, kSmallPoints); }
BENCHMARK(BM_ProjectOpenSmall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
