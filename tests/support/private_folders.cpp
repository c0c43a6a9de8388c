// Every test program keeps its settings, the file dialogs' history and its temporary files in a
// folder of its own, removed when the program ends (also after failed tests), so a run of the
// suite leaves the user's home and the temporary folder as it found them. Tests that name their
// own folders (ORVALIS_CONFIG_DIR, mkdtemp) still do; those folders now lie inside this one.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

class PrivateFolders {
public:
  PrivateFolders() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/orv-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      return;
    root_ = pattern;
    // Readable by others: tests that drop to another user still reach their files.
    ::chmod(pattern.c_str(), 0755);
    owner_ = ::getpid();
    const std::filesystem::path home = root_ / "home", temp = root_ / "tmp", run = root_ / "run";
    std::error_code ec;
    std::filesystem::create_directories(home / ".config", ec);
    std::filesystem::create_directory(temp, ec);
    std::filesystem::create_directory(run, ec);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all, ec);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TMPDIR", temp.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  }
  ~PrivateFolders() {
    // A forked child that exits normally must not take its parent's folder with it.
    if (root_.empty() || ::getpid() != owner_)
      return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

private:
  std::filesystem::path root_;
  pid_t owner_ = 0;
};

// Before any other static object of the program reads the environment.
__attribute__((init_priority(101))) PrivateFolders folders;

} // namespace
