#pragma once
// A settings folder of its own for each test, named by ORVALIS_CONFIG_DIR while it runs.

#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace settingstest {

namespace fs = std::filesystem;
using platform::SettingsHive;
using platform::SettingsStore;
using platform::SettingsType;

inline constexpr char kFrame[] = "Software\\Qantrel\\Orvalis\\Frame";
inline constexpr char kPlot[] = "Software\\Qantrel\\Orvalis\\Plot";
inline constexpr char kRoot[] = "Software\\Qantrel\\Orvalis";

// Each test gets its own settings folder.
class SettingsStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orv-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    if (const char *old = std::getenv("ORVALIS_CONFIG_DIR"))
      oldDir_ = old;
    ::setenv("ORVALIS_CONFIG_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (oldDir_)
      ::setenv("ORVALIS_CONFIG_DIR", oldDir_->c_str(), 1);
    else
      ::unsetenv("ORVALIS_CONFIG_DIR");
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path File() const { return dir_ / "registry.ini"; }
  std::string FileText() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFileText(const std::string &text) const {
    std::ofstream(File(), std::ios::binary) << text;
  }
  // A value as the file holds it, read apart from this thread's own view (nothing of it counts
  // as seen by the program under test).
  std::optional<std::uint32_t> DwordInFile(const std::string &key, const std::string &name) const {
    std::optional<std::uint32_t> v;
    std::thread([&] { v = SettingsStore(File()).ReadDword(key, name); }).join();
    return v;
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::optional<std::string> oldDir_;
};

} // namespace settingstest
