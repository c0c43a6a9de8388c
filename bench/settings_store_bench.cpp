// One settings write (a window place noted at each move) and one read, on a file of the size a
// used program keeps: every write takes the lock, reads the file again and replaces it. And one
// change as ticking an option makes it (a section opened, one value written) on a file of 20 000
// values, beside one plain reading and atomic writing of that file, timed in turn in the same
// loop: "ratio" is the change's time over the plain one's (wall clock, and CPU as "cpu ratio").
// And one write to a file with long lines of brackets.

#include "platform/settings_file.h"
#include "platform/settings_store.h"
#include "ui/settings/settings_key.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr const char *kKey = "Software\\Qantrel\\Orvalis\\Frame";

class SettingsFolder {
public:
  SettingsFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
      dir_ = pattern;
  }
  ~SettingsFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // `sections` sections of `values` recent-file names each, and the sections `more`; 10 x 30
  // is a used program's file, 200 x 100 (about 1.1 MB) a long-used one's.
  std::filesystem::path Filled(int sections = 10, int values = 30, const char *more = kKey) const {
    const std::filesystem::path file = dir_ / "registry.ini";
    platform::SettingsStore store(file);
    const platform::SettingsStore::Batch batch(file);
    for (int k = 0; k < sections; ++k) {
      const std::string key = std::string(kKey) + std::to_string(k);
      store.CreateKey(key);
      for (int v = 0; v < values; ++v)
        store.WriteString(key, "MRU" + std::to_string(v) + "File",
                          "/home/user/nacht/2026-12-16/M42/IMG_0001.CR2");
    }
    store.CreateKey(more);
    return file;
  }
  const std::filesystem::path &Dir() const { return dir_; }

private:
  std::filesystem::path dir_;
};

void BM_SettingsWrite(benchmark::State &state) {
  const SettingsFolder folder;
  platform::SettingsStore store(folder.Filled());
  std::uint32_t x = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(store.WriteDword(kKey, "X", ++x));
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

void BM_SettingsRead(benchmark::State &state) {
  const SettingsFolder folder;
  platform::SettingsStore store(folder.Filled());
  store.WriteDword(kKey, "X", 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(store.ReadDword(kKey, "X"));
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMicrosecond);

// One write to a file with a line of brackets in it, as the store writes a value of them (each
// escaped) or a damaged file holds one: the change should cost what the file's size costs.
void BM_SettingsWriteBesideBrackets(benchmark::State &state) {
  const SettingsFolder folder;
  const std::filesystem::path file = folder.Dir() / "registry.ini";
  std::string line;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    line += "\\[";
  platform::WriteSettingsFileAtomically(file, "[Frame]\nBrackets=sz:" + line + "\nx" +
                                                  std::string(state.range(0), '[') +
                                                  "\n[Plot]\nY=dword:1\n");
  platform::SettingsStore store(file);
  std::uint32_t x = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(store.WriteDword(kKey, "X", ++x));
  state.counters["brackets K"] = static_cast<double>(state.range(0)) / 1024.0;
}
BENCHMARK(BM_SettingsWriteBesideBrackets)
    ->Arg(128 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

struct Clocks {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  static double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  double WallSince() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  }
  double CpuSince() const { return CpuSeconds() - cpu; }
};

void BM_SettingsChangeOfLargeFile(benchmark::State &state) {
  const SettingsFolder folder;
  const std::filesystem::path file = folder.Filled(200, 100, "Software\\Qantrel\\Orvalis\\BmpView");
  ::setenv("ORVALIS_CONFIG_DIR", folder.Dir().c_str(), 1);
  // The plain reading and writing goes to a copy: the change should see its file as this
  // program left it, as it does when no other program writes meanwhile.
  const std::filesystem::path copy = folder.Dir() / "plain.ini";
  std::filesystem::copy_file(file, copy);
  double changeWall = 0, changeCpu = 0, plainWall = 0, plainCpu = 0;
  int tick = 0;
  std::string bytes;
  for (auto _ : state) {
    const Clocks change;
    {
      SettingsKey key("Software\\Qantrel\\Orvalis", "BmpView", true);
      benchmark::DoNotOptimize(key.WriteInt("PixelInfo", ++tick & 1));
    }
    changeWall += change.WallSince();
    changeCpu += change.CpuSince();
    const Clocks plain;
    benchmark::DoNotOptimize(platform::ReadSettingsFile(copy, bytes));
    benchmark::DoNotOptimize(platform::WriteSettingsFileAtomically(copy, bytes));
    plainWall += plain.WallSince();
    plainCpu += plain.CpuSince();
  }
  ::unsetenv("ORVALIS_CONFIG_DIR");
  const double n = static_cast<double>(state.iterations());
  state.counters["file KB"] = static_cast<double>(bytes.size()) / 1024.0;
  state.counters["ms/change"] = 1e3 * changeWall / n;
  state.counters["ms/plain"] = 1e3 * plainWall / n;
  state.counters["ratio"] = changeWall / plainWall;
  state.counters["cpu ratio"] = changeCpu / plainCpu;
}
BENCHMARK(BM_SettingsChangeOfLargeFile)->Unit(benchmark::kMillisecond);

} // namespace
