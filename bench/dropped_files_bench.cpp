// A drop of a folder tree of 100 000 files (100 folders of 1000, made once in a temporary folder)
// into a file list: the scan that counts, the one reservation and the walk that adds the names.
// Measured against plain recursive walks that collect the same paths, timed in the same run:
// std::filesystem's recursive iterator ("x fs walk") and nftw ("x nftw"). The drop walks the
// tree twice by design (count, then add), so about 2x a single walk is the expectation.

#include "bench_timing.h"
#include "platform/drop.h"
#include "ui/files/dropped_files.h"

#include <benchmark/benchmark.h>
#include <ftw.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

// Named after the process and removed at exit.
const fs::path &Tree() {
  struct Made {
    fs::path root;
    Made() {
      root = fs::temp_directory_path() /
             ("orv_drop_bench_" + std::to_string(static_cast<long>(getpid())));
      for (int d = 0; d < kFolders; ++d) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "nacht%03d", d);
        fs::create_directories(root / folder);
        for (int f = 0; f < kFilesPerFolder; ++f) {
          char name[32];
          std::snprintf(name, sizeof name, "bild%05d.fit", f);
          if (FILE *out = std::fopen((root / folder / name).c_str(), "w"))
            std::fclose(out);
        }
      }
    }
    ~Made() {
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  };
  static Made tree;
  return tree.root;
}

std::vector<std::string> FsWalk(const fs::path &root) {
  std::vector<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      names.push_back(entry.path().string());
  return names;
}

std::vector<std::string> *g_nftwNames = nullptr;

int TakeFile(const char *path, const struct stat *, int type, FTW *) {
  if (type == FTW_F)
    g_nftwNames->push_back(path);
  return 0;
}

std::vector<std::string> NftwWalk(const fs::path &root) {
  std::vector<std::string> names;
  g_nftwNames = &names;
  nftw(root.c_str(), TakeFile, 32, FTW_PHYS);
  g_nftwNames = nullptr;
  return names;
}

void BM_DropFolderTree(benchmark::State &state) {
  const fs::path &root = Tree();
  platform::DroppedFiles drop;
  drop.paths = {root.string()};
  auto own = [&] {
    DroppedFiles list;
    list.SetFromDrop(&drop, 1);
    benchmark::DoNotOptimize(list.Count());
    if (list.Count() != kFolders * kFilesPerFolder)
      state.SkipWithError("the drop missed files");
  };
  auto fsWalk = [&] { benchmark::DoNotOptimize(FsWalk(root).size()); };
  auto nftwWalk = [&] { benchmark::DoNotOptimize(NftwWalk(root).size()); };
  own(); // the tree's folders are in the cache for every contender
  const bench::MinTimes fsTimes = bench::TimeReference(5, fsWalk);
  const bench::MinTimes nftwTimes = bench::TimeReference(5, nftwWalk);
  bench::MinTimes times;
  for (auto _ : state)
    times.Time(own);
  bench::ReportAgainst(state, times, nftwTimes, "nftw");
  bench::ReportAgainst(state, times, fsTimes, "fs walk");
}
BENCHMARK(BM_DropFolderTree)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
