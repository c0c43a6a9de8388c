#include "ui/files/recent_profile.h"

#include "app/settings/settings_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class RecentProfileTest : public ::testing::Test {
protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "orv-recent-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("ORVALIS_CONFIG_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("ORVALIS_CONFIG_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static SettingsKey *Section() {
    return new SettingsKey("Software\\Qantrel\\Orvalis", "Test", true);
  }
  static std::vector<std::string> Entries(RecentProfile &list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Has(i))
        out.push_back(list.Entry());
    return out;
  }
  std::filesystem::path dir_;
};

using Names = std::vector<std::string>;

TEST_F(RecentProfileTest, SetupBuildsNamesAndCountKey) {
  RecentProfile list;
  EXPECT_FALSE(list.HasList());
  EXPECT_EQ(list.Count(), 0);
  list.Add("ignored"); // inactive: nothing happens
  list.Setup(Section(), "MRU%dPrj", 40, 1024);
  ASSERT_TRUE(list.HasList());
  EXPECT_EQ(list.CountKey(), "MRUPrjCount");
  EXPECT_EQ(list.Count(), RecentProfile::kMaxEntries); // maximum limited to 25
  list.Setup(Section(), "Recent", 10, 1024);
  EXPECT_EQ(list.KeyFormat(), "Recent%d");
  EXPECT_EQ(list.Count(), 10);
  // A stored count wins over the maximum.
  SettingsKey(("Software\\Qantrel\\Orvalis"), "Test", true).WriteInt("RecentCount", 3);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(RecentProfileTest, AddPutsOnTopAndDropsTheOldest) {
  RecentProfile list;
  list.Setup(Section(), "MRU%dFile", 3, 1024);
  list.Add("a");
  list.Add("b");
  list.Add("");
  EXPECT_EQ(Entries(list), (Names{"b", "a"}));
  list.Add("A"); // equal ignoring case: moves up, no double
  EXPECT_EQ(Entries(list), (Names{"A", "b"}));
  list.Add("c");
  list.Add("d");
  EXPECT_EQ(Entries(list), (Names{"d", "c", "A"}));
  EXPECT_EQ(list.Find("a"), 2);
  EXPECT_EQ(list.Find("x"), -1);
  list.Remove(0);
  EXPECT_EQ(Entries(list), (Names{"c", "A"}));
  EXPECT_FALSE(list.Has(2));
  // Stored values: the list is written at once.
  char text[32];
  ASSERT_TRUE(SettingsKey("Software\\Qantrel\\Orvalis", "Test", true)
                  .ReadString("MRU1File", text, sizeof text, nullptr));
  EXPECT_STREQ(text, "A");
}

TEST_F(RecentProfileTest, LongNamesAreCutToTheListLength) {
  RecentProfile list;
  list.Setup(Section(), "MRU%dFile", 10, 8);
  list.Add("abcdefghijkl");
  ASSERT_TRUE(list.Has(0));
  EXPECT_EQ(list.Entry(), "abcdefgh");
}

TEST_F(RecentProfileTest, DirectoriesCleanAndSort) {
  RecentProfile list;
  list.Setup(Section(), "MRU%dDir", 20, 1024);
  struct Case {
    const char *path;
    bool strip;
    bool added;
    const char *top;
  };
  for (const Case c :
       {Case{"C:\\data\\file.xdf", true, true, "C:\\data"}, Case{"C:\\", false, true, "C:\\"},
        Case{"D:", false, true, "D:\\"}, Case{"\\", false, false, "D:\\"},
        Case{"name", true, false, "D:\\"}, Case{"/home/x/y.fit", true, true, "/home/x"},
        Case{"/tmp/", false, true, "/tmp"}}) {
    EXPECT_EQ(list.AddDirectory(c.path, c.strip), c.added) << c.path;
    ASSERT_TRUE(list.Has(0));
    EXPECT_EQ(list.Entry(), c.top) << c.path;
  }
  list.Clean([](const std::string &s) { return s.find(':') != std::string::npos; });
  EXPECT_EQ(Entries(list), (Names{"/tmp", "/home/x"}));
  list.Add("/Alpha");
  list.Sort();
  EXPECT_EQ(Entries(list), (Names{"/Alpha", "/home/x", "/tmp"}));
}

TEST(RecentCommands, IdRanges) {
  EXPECT_TRUE(IsRecentFileCmd(15900) && IsRecentFileCmd(15912) && !IsRecentFileCmd(15913));
  EXPECT_TRUE(IsRecentDirCmd(15920) && IsRecentDirCmd(15942) && !IsRecentDirCmd(15919));
  EXPECT_TRUE(IsRecentFileCmdB(15950) && IsRecentFileCmdB(15962) && !IsRecentFileCmdB(15963));
}

} // namespace
