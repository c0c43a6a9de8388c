#include "support/ordinary_user.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A part that ends its child before it returns fails the check, even with an exit code of 0, and
// what it made read-only is as before afterwards; the test's other checks keep the program's
// death-test style. The child runs the test again from its start, with a temporary folder of its
// own: it is told the parent's folder, a new one of a name no other run takes, so that its part
// works there.
TEST(OrdinaryUser, APartEndedEarlyFailsAndLeavesNoModeBehind) {
  constexpr char kParentsFolder[] = "ORV_ORDINARY_USER_TEST_FOLDER";
  const char *given = std::getenv(kParentsFolder);
  std::string made = (fs::temp_directory_path() / "locked-XXXXXX").string();
  if (!given) {
    ASSERT_NE(::mkdtemp(made.data()), nullptr) << made;
  }
  const fs::path folder = given ? fs::path(given) : fs::path(made);
  ::setenv(kParentsFolder, folder.c_str(), 1);
  const fs::path file = folder / "kept.txt";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  std::ofstream(file) << "kept";
  fs::permissions(folder, fs::perms(0750));
  fs::permissions(file, fs::perms(0640));
  struct Ending {
    const char *name;
    void (*end)();
    bool passes;
  };
  const Ending endings[] = {
      {"an exit of its own", [] { std::_Exit(0); }, false},
      {"an abort", [] { std::abort(); }, false},
      {"a crash", [] { std::raise(SIGSEGV); }, false},
      {"a return", [] {}, true},
  };
  for (const Ending &ending : endings) {
    SCOPED_TRACE(ending.name);
    const auto part = [&] {
      const ordinaryuser::FileMode lockedFolder(folder.string(), 0555);
      const ordinaryuser::FileMode lockedFile(file.string(), 0444);
      EXPECT_NE(::access(file.c_str(), W_OK), 0);
      ending.end();
    };
    if (ending.passes)
      EXPECT_AS_ORDINARY_USER(part);
    else
      EXPECT_NONFATAL_FAILURE(EXPECT_AS_ORDINARY_USER(part), "");
    EXPECT_EQ(ModeOf(folder), 0750u);
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(GTEST_FLAG_GET(death_test_style), style);
  }
  ::unsetenv(kParentsFolder);
  std::error_code ec;
  fs::remove_all(folder, ec);
}

} // namespace
