#pragma once
// The files of a test whose checks run in limited children (support/child_limits.h). Each child
// runs the test again up to its check, and would make every large file before it again: here they
// are made once, by the test itself, in a folder of its own (mkdtemp), which its children find
// where the environment says. The folder goes at the end of the test.
//
//   const testlimits::MadeOnce files;
//   const std::string big = files.Make("big.png", [](const std::string &p) { WritePng(p); });
//   EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] { return Load(big); });

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace testlimits {

class MadeOnce {
public:
  MadeOnce() : inChild_(std::getenv(kFolder) != nullptr) {
    if (inChild_) {
      folder_ = std::getenv(kFolder);
      return;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orv_made_once_XXXXXX").string();
    if (mkdtemp(pattern.data()))
      folder_ = pattern;
    setenv(kFolder, folder_.c_str(), 1);
  }
  ~MadeOnce() {
    if (inChild_)
      return;
    unsetenv(kFolder);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  MadeOnce(const MadeOnce &) = delete;
  MadeOnce &operator=(const MadeOnce &) = delete;

  // Whether the files are this process's to make: false in a child.
  bool Makes() const { return !inChild_; }
  std::string Path(const std::string &name) const { return folder_ + "/" + name; }
  // The file's path; make(path) writes it, in the test itself only.
  std::string Make(const std::string &name,
                   const std::function<void(const std::string &)> &make) const {
    const std::string path = Path(name);
    if (Makes())
      make(path);
    return path;
  }

private:
  static constexpr const char *kFolder = "ORV_TEST_FILES_MADE_ONCE";
  bool inChild_;
  std::string folder_;
};

} // namespace testlimits
