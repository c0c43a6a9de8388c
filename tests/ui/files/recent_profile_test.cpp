/*
 * Checks a most-recently-used list that keeps its entries as numbered values in a settings
 * section. Setup has to come first, since a list without a section ignores Add and reports no
 * slots. The tests then change the list and compare its filled slots from the top down. Some also
 * look past the object, through a second settings key, the settings file itself or a project file,
 * to prove that changes are stored at once and in the expected form.
 */
#include "ui/files/recent_profile.h"

#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/settings_fixture.h"
#include "support/rename_counter.h"
#include "ui/settings/settings_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

class RecentProfileTest : public settingstest::SettingsStoreTest {
protected:
  // Returns a new key for the same section on each call. The tests hand it straight to Setup and
  // never delete it, and a list that is set up twice gets a fresh key each time.
  static SettingsKey *Section() {
    return new SettingsKey("Software\\Qantrel\\Orvalis", "Test", true);
  }
  // Has(i) must come before Entry(), which takes no index and returns the text of the slot that
  // Has looked at last. Empty slots are skipped, so the result holds names only.
  static std::vector<std::string> Entries(RecentProfile &list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Has(i))
        out.push_back(list.Entry());
    return out;
  }
};

using Names = std::vector<std::string>;

// The count key is the format with %d taken out and "Count" added, so "MRU%dPrj" gives
// "MRUPrjCount". A format without %d gets one at its end, so "Recent" becomes "Recent%d".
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
  // The 3 was written through another key object after Setup had run, so the count must not be
  // fixed at Setup time.
  EXPECT_EQ(list.Count(), 3);
}

// With three slots, adding c and d to A, b gives d, c, A and pushes out b. The empty name is
// ignored and takes no slot.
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
  // Remove closes the gap by moving the later names up, so it is the last slot that becomes empty.
  EXPECT_FALSE(list.Has(2));
  // Stored values: the list is written at once.
  char text[32];
  ASSERT_TRUE(SettingsKey("Software\\Qantrel\\Orvalis", "Test", true)
                  .ReadString("MRU1File", text, sizeof text, nullptr));
  EXPECT_STREQ(text, "A");
}

// The limit is 8 characters, and a name of exactly 8 still fits. A longer one is refused rather
// than cut, because the shortened text would be a different, wrong path.
TEST_F(RecentProfileTest, NamesLongerThanTheListKeepsAreLeftOut) {
  RecentProfile list;
  list.Setup(Section(), "MRU%dFile", 10, 8);
  list.Add("abcdefgh");
  list.Add("abcdefghijkl"); // cut, it would name the file above
  ASSERT_TRUE(list.Has(0));
  EXPECT_EQ(list.Entry(), "abcdefgh");
  EXPECT_FALSE(list.Has(1));
}

// The cases build on each other in one list, so a refused path shows the top left by the case
// before it. With strip set, the last part of the path is cut off; "name" has no folder left and
// is refused. A trailing separator goes, except at a drive root, and "D:" gains one.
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
  // Clean removes the names for which the function returns true, here the three with a drive
  // letter.
  list.Clean([](const std::string &s) { return s.find(':') != std::string::npos; });
  EXPECT_EQ(Entries(list), (Names{"/tmp", "/home/x"}));
  list.Add("/Alpha");
  list.Sort();
  EXPECT_EQ(Entries(list), (Names{"/Alpha", "/home/x", "/tmp"}));
}

// Projects carry the list as one text; loading merges it with the present list.
TEST_F(RecentProfileTest, XdfTextRoundTripAndMerge) {
  const std::string name = (dir_ / "p.xdf").string();
  RecentProfile list;
  list.Setup(Section(), "MRU%dFile", 4, 1024);
  for (const char *n : {"/d/c.xdf", "/d/b.xdf", "/d/a.xdf"})
    list.Add(n);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(list.SaveToXdf(f, 0), nullptr);
    // As other lists are stored: a string list whose first text carries the names, a text
    // with more names than slots, an empty one.
    NewStr other("/e/x.xdf\n/D/C.XDF\n");
    // This is a second string in the same stored list. Loading must use only the first, so this
    // name may not turn up in any result.
    other.AddEntry("/nicht/gelesen.xdf");
    ASSERT_EQ(f.WriteStrings(other, 0), nullptr);
    ASSERT_EQ(f.WriteText("/1\n/2\r\n\n/3\n/4\n/5\n", 0, XDF_STRINGS), nullptr);
    ASSERT_EQ(f.WriteText("", 0, XDF_STRINGS), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  NewStr text;
  ASSERT_EQ(f.ReadBlob(0, XDF_STRINGS, text), nullptr);
  // One name per line, the top entry first, with a line end after the last one too.
  EXPECT_STREQ(text.text, "/d/a.xdf\n/d/b.xdf\n/d/c.xdf\n");

  struct Case {
    const char *what;
    int32_t n;
    bool error;
    Names before, after;
  } cases[] = {
      {"the same names", 0, false, {"/d/x.xdf"}, {"/d/a.xdf", "/d/b.xdf", "/d/c.xdf", "/d/x.xdf"}},
      {"stored first, the rest behind, one of equal name",
       1,
       false,
       {"/d/c.xdf", "/d/q.xdf", "/d/r.xdf", "/d/s.xdf"},
       {"/e/x.xdf", "/D/C.XDF", "/d/q.xdf", "/d/r.xdf"}},
      {"no more than the slots", 2, false, {"/d/q.xdf"}, {"/1", "/2", "/3", "/4"}},
      {"an empty text changes nothing", 3, false, {"/d/q.xdf"}, {"/d/q.xdf"}},
      {"a missing text changes nothing", 4, true, {"/d/q.xdf"}, {"/d/q.xdf"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Four removals empty the list whatever the last case left; removing from an empty list must
    // do no harm.
    for (int i = 0; i < 4; ++i)
      list.Remove(0);
    // Added from last to first, because each Add goes on top; the list then reads in the order
    // given in the case.
    for (auto it = c.before.rbegin(); it != c.before.rend(); ++it)
      list.Add(it->c_str());
    const char *error = list.LoadFromXdf(f, c.n);
    EXPECT_EQ(error != nullptr, c.error);
    EXPECT_EQ(Entries(list), c.after);
  }
}

// Each operation moves many slots: it writes the settings file once, or not at all when the
// list stays as it was.
TEST_F(RecentProfileTest, EachChangeOfTheListIsOneRewrite) {
  RecentProfile list;
  list.Setup(Section(), "MRU%dFile", 6, 1024);
  for (const char *n : {"/f", "/e", "/d", "/c", "/b", "/a"})
    list.Add(n);
  // Created after the list is filled, so the six writes above are not counted.
  uitest::RenameCounter rewrites(dir_, "registry.ini");
  struct Case {
    const char *what;
    std::function<void()> change;
    int rewrites;
    Names after;
  } cases[] = {
      {"add to a full list", [&] { list.Add("/n"); }, 1, {"/n", "/a", "/b", "/c", "/d", "/e"}},
      {"move one up", [&] { list.Add("/D"); }, 1, {"/D", "/n", "/a", "/b", "/c", "/e"}},
      {"the top again", [&] { list.Add("/d"); }, 1, {"/d", "/n", "/a", "/b", "/c", "/e"}},
      {"the same top", [&] { list.Add("/d"); }, 0, {"/d", "/n", "/a", "/b", "/c", "/e"}},
      {"remove the first", [&] { list.Remove(0); }, 1, {"/n", "/a", "/b", "/c", "/e"}},
      {"sort", [&] { list.Sort(); }, 1, {"/a", "/b", "/c", "/e", "/n"}},
      {"sorted already", [&] { list.Sort(); }, 0, {"/a", "/b", "/c", "/e", "/n"}},
      {"clean two",
       [&] { list.Clean([](const std::string &s) { return s < "/c"; }); },
       1,
       {"/c", "/e", "/n"}},
      {"find", [&] { EXPECT_EQ(list.Find("/E"), 1); }, 0, {"/c", "/e", "/n"}},
  };
  // Each case starts from the list the one before it left, so their order matters. Adding "/d"
  // over "/D" is a rewrite because the spelling changes; adding "/d" once more changes nothing and
  // writes nothing.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(rewrites.Take(), c.rewrites);
    EXPECT_EQ(Entries(list), c.after);
  }
  // Every slot as writing them one by one left it.
  std::ifstream in(dir_ / "registry.ini", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Slots that became free stay in the file as empty values instead of being deleted. No count
  // value appears, as neither Setup nor the changes store one.
  EXPECT_EQ(text, "; Orvalis settings\n\n[Test]\nMRU0File=sz:/c\nMRU1File=sz:/e\nMRU2File=sz:/n\n"
                  "MRU3File=sz:\nMRU4File=sz:\nMRU5File=sz:\n");
}

// The ranges reach past the slots to the extra menu items: 20 folder slots from 15920 end at
// 15939, and 15940 to 15942 are still folder commands.
TEST(RecentCommands, IdRanges) {
  EXPECT_TRUE(IsRecentFileCmd(15900) && IsRecentFileCmd(15912) && !IsRecentFileCmd(15913));
  EXPECT_TRUE(IsRecentDirCmd(15920) && IsRecentDirCmd(15942) && !IsRecentDirCmd(15919));
  EXPECT_TRUE(IsRecentFileCmdB(15950) && IsRecentFileCmdB(15962) && !IsRecentFileCmdB(15963));
}

} // namespace
