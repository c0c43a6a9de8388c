// One settings write (a window place noted at each move) and one read, on a file of the size a
// used program keeps: every write takes the lock, reads the file again and replaces it.

#include "platform/settings_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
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
  // A store of 300 values in 10 sections.
  std::filesystem::path Filled() const {
    const std::filesystem::path file = dir_ / "registry.ini";
    platform::SettingsStore store(file);
    const platform::SettingsStore::Batch batch(file);
    for (int k = 0; k < 10; ++k) {
      const std::string key = std::string(kKey) + std::to_string(k);
      store.CreateKey(key);
      for (int v = 0; v < 30; ++v)
        store.WriteString(key, "MRU" + std::to_string(v) + "File", "/home/user/nacht/IMG_0001.CR2");
    }
    store.CreateKey(kKey);
    return file;
  }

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

} // namespace
