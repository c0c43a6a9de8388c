// The scratch settings folder of the image-window tests is gone when the test program ends: a
// fresh run of this program makes it, prints its name and exits normally.

#include "imagewin/view/image_window_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char *kMarker = "SCRATCH=";

// Run only as the child of the test below.
TEST(ScratchSettings, DISABLED_ChildMakesTheFolder) {
  const std::string &dir = imagewintest::ScratchSettingsDir();
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  std::printf("%s%s\n", kMarker, dir.c_str());
  std::fflush(stdout);
}

TEST(ScratchSettings, FolderIsRemovedWhenTheProgramEnds) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=ScratchSettings.DISABLED_ChildMakesTheFolder 2>&1";
  FILE *pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  const int raw = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(raw)) << out;
  EXPECT_EQ(WEXITSTATUS(raw), 0) << out;
  const size_t at = out.find(kMarker);
  ASSERT_NE(at, std::string::npos) << out;
  const size_t from = at + std::char_traits<char>::length(kMarker);
  const std::string dir = out.substr(from, out.find('\n', from) - from);
  ASSERT_EQ(std::filesystem::path(dir).filename().string().rfind("orv_imagewin_settings_", 0), 0u)
      << dir;
  EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
}

} // namespace
