/*
 * Supplies tests with an empty folder that lives as long as its Scratch object, and with a ready
 * answer for a file dialog. The helpers take bare names and place them in that folder.
 */
#pragma once
// A scratch folder per test (and per process, so a limited child has its own), file bytes, and
// the answer of a file dialog.

#include "platform/prompter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace uitest {

struct Scratch {
  // Needs a running test, whose name becomes part of the path. Two objects alive at once in one
  // test would share the folder, and the second would empty it.
  Scratch() {
    path = std::filesystem::temp_directory_path() /
           ("ui_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Scratch() { std::filesystem::remove_all(path); }
  std::string File(const std::string &name) const { return (path / name).string(); }
  void Write(const std::string &name, const std::string &content = "x") const {
    std::ofstream(File(name), std::ios::binary) << content;
  }
  // A missing file reads as "" just like an empty one; Has tells them apart.
  std::string Read(const std::string &name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Has(const std::string &name) const { return std::filesystem::exists(File(name)); }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(path))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::filesystem::path path;
};

inline platform::FileDialogResult Chosen(const std::string &folder, std::vector<std::string> names,
                                         int filter = 1) {
  platform::FileDialogResult r;
  r.folder = folder;
  r.names = std::move(names);
  r.filterIndex = filter;
  return r;
}

} // namespace uitest
