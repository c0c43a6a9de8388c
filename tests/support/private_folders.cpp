// Every test program keeps its settings, the file dialogs' history and its temporary files in a
// folder of its own, removed when the program ends (also after failed tests), so a run of the
// suite leaves the user's home and the temporary folder as it found them. Tests that name their
// own folders (ORVALIS_CONFIG_DIR, mkdtemp) still do; those folders now lie inside this one.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// The running processes other than this one whose environment points into folder: what the tests
// started (an office, its helpers) and what may still be ending.
std::vector<pid_t> ProcessesUsing(const std::filesystem::path &folder) {
  const std::string needle = "TMPDIR=" + folder.string() + "/";
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == ::getpid())
      continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at < env.size();) {
      if (env.compare(at, needle.size(), needle) == 0) {
        found.push_back(pid);
        break;
      }
      const size_t end = env.find('\0', at);
      if (end == std::string::npos)
        break;
      at = end + 1;
    }
  }
  return found;
}

// Waits a while for them to end, then ends them: a process still writing there would make the
// folder again after it went.
void EndProcessesUsing(const std::filesystem::path &folder) {
  using Clock = std::chrono::steady_clock;
  const auto wait = [&](std::chrono::seconds most) {
    const auto until = Clock::now() + most;
    while (!ProcessesUsing(folder).empty() && Clock::now() < until)
      ::usleep(50000);
  };
  wait(std::chrono::seconds(15));
  for (const pid_t pid : ProcessesUsing(folder))
    ::kill(pid, SIGKILL);
  wait(std::chrono::seconds(2));
}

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
    EndProcessesUsing(root_);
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
