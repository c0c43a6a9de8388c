/*
 * Drives SettingsKey through writes and reads and checks the outcome twice: through the key itself
 * and directly in the SettingsStore below it, so an error that cancels out between writing and
 * reading still shows. Most tests open the same section, write values, then compare the stored
 * form with what comes back. The free functions FormatValueName, ParseIntList and ParseDoubleList
 * are also called directly, with tables of edge cases. The last two tests work as a pair: one
 * turns the test binary into a program that obeys text orders, the other starts two such programs
 * and steers the sequence of their reads and writes.
 */
#include "ui/settings/settings_key.h"

#include "platform/settings_fixture.h"
#include "platform/settings_programs.h"
#include "platform/settings_store.h"
#include "ui/files/fname.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kRoot[] = "Software\\Qantrel\\Orvalis";
// Has to stay kRoot plus "\\Test": the tests open the key from the two parts, while the direct
// store reads use this joined path.
const char kSection[] = "Software\\Qantrel\\Orvalis\\Test";

class SettingsKeyTest : public settingstest::SettingsStoreTest {
protected:
  // What the store holds, seen without SettingsKey.
  std::optional<std::string> StoredText(const char *name) {
    return platform::SettingsStore().ReadString(kSection, name);
  }
  // Yields nullopt when the value is not in the default hive, which the machine-wide case below
  // relies on.
  std::optional<std::uint32_t> StoredDword(const char *name) {
    return platform::SettingsStore().ReadDword(kSection, name);
  }
};

TEST_F(SettingsKeyTest, OpensOrCreatesItsSection) {
  {
    // The inner block destroys the key before the store is asked, so the section has to outlast
    // the key although no value was written to it.
    SettingsKey key(kRoot, "Test", true);
    EXPECT_TRUE(key.IsOpen());
    EXPECT_STREQ(key.Name(), kSection);
  }
  EXPECT_TRUE(platform::SettingsStore().KeyExists(kSection));

  // An empty section name opens the root itself, with no trailing backslash in Name().
  SettingsKey root(kRoot, "", true);
  EXPECT_STREQ(root.Name(), kRoot);
  EXPECT_TRUE(root.WriteInt("AtRoot", 1));
  EXPECT_EQ(platform::SettingsStore().ReadDword(kRoot, "AtRoot"), 1u);

  // The last argument picks the hive: false writes to LocalMachine, so "M" must be absent from the
  // default store and present in the other.
  SettingsKey machine(kRoot, "Test", false);
  EXPECT_TRUE(machine.WriteInt("M", 3));
  EXPECT_EQ(StoredDword("M"), std::nullopt);
  EXPECT_EQ(platform::SettingsStore(platform::SettingsHive::LocalMachine).ReadDword(kSection, "M"),
            3u);

  // A key that cannot be opened gives defaults and takes nothing.
  SettingsKey foreign("Software\\Elsewhere", "Test", true);
  EXPECT_FALSE(foreign.IsOpen());
  EXPECT_EQ(foreign.ReadInt("X", 42), 42);
  EXPECT_FALSE(foreign.WriteInt("X", 1));
  char text[8];
  // A failed read returns false but still fills the buffer with the default, so callers can use
  // the text without looking at the result.
  EXPECT_FALSE(foreign.ReadString("X", text, sizeof text, "def"));
  EXPECT_STREQ(text, "def");
}

TEST_F(SettingsKeyTest, IntegersReadBackAndOtherTypesGiveTheDefault) {
  SettingsKey key(kRoot, "Test", true);
  ASSERT_TRUE(key.WriteInt("Neg", -7));
  ASSERT_TRUE(key.WriteInt("Max", INT_MAX));
  ASSERT_TRUE(key.WriteString("Text", "12"));
  // Negative numbers are stored as their 32-bit two's complement: -7 becomes 2^32 - 7 = 0xFFFFFFF9
  // and is turned back on reading.
  EXPECT_EQ(StoredDword("Neg"), 0xFFFFFFF9u);
  EXPECT_EQ(key.ReadInt("Neg", 0), -7);
  // Value names are matched without regard to case.
  EXPECT_EQ(key.ReadInt("neg", 0), -7);
  EXPECT_EQ(key.ReadInt("Max", 0), INT_MAX);
  // The text "12" is not converted to a number; a value of another type counts as missing and
  // gives 5.
  EXPECT_EQ(key.ReadInt("Text", 5), 5);
  EXPECT_EQ(key.ReadInt("Missing", -123456), -123456);
  // A null name is the section's default value.
  ASSERT_TRUE(key.WriteInt(nullptr, 9));
  EXPECT_EQ(StoredDword(""), 9u);
  EXPECT_EQ(key.ReadInt(nullptr, 0), 9);
}

// The index serves one integer conversion; everything else is copied as it stands. In "%s%d" with
// 7 the "%s" stays literal and "%d" takes the index, giving "%s7". Results are cut to the buffer:
// "%999d" would put 998 blanks before its digit, so the 207 characters kept are all blanks.
TEST_F(SettingsKeyTest, ValueNamesAreFormattedBounded) {
  struct Case {
    const char *pattern;
    int index;
    std::string name;
  };
  // The table below keeps a pointer into this string, so it has to be declared first and stay
  // unchanged while the cases run.
  const std::string longPattern = std::string(300, 'n') + "%d";
  const Case cases[] = {
      {"MRU%dFile", 3, "MRU3File"},
      {"RGB%d", 16, "RGB16"},
      {"File%02d", 5, "File05"},
      {"%ld", -4, "-4"},
      {"%u", -1, "4294967295"},
      {"%x", 255, "ff"},
      {"100%%%d", 1, "100%1"},
      {"%s%d", 7, "%s7"},   // no text argument is ever read
      {"%d-%d", 1, "1-%d"}, // only one index
      {"end%", 1, "end%"},
      {"%999d", 1, std::string(207, ' ')},
      {"%.0300d", 1, std::string(207, '0')},
      {"%-5d|", 42, "42   |"},
      {longPattern.c_str(), 1, std::string(207, 'n')},
  };
  for (const Case &c : cases) {
    char name[SettingsKey::kNameRoom];
    ASSERT_TRUE(FormatValueName(name, sizeof name, c.pattern, c.index)) << c.pattern;
    EXPECT_EQ(std::string(name), c.name) << c.pattern;
  }
  // A null pattern is refused, and the buffer is emptied so that no uninitialised characters are
  // left to read.
  char name[4];
  EXPECT_FALSE(FormatValueName(name, sizeof name, nullptr, 1));
  EXPECT_STREQ(name, "");

  SettingsKey key(kRoot, "Test", true);
  ASSERT_TRUE(key.WriteIntF("MRU%dFile", 3, 11));
  ASSERT_TRUE(key.WriteStringF("MRU%dName", 3, "x.xdf"));
  EXPECT_EQ(StoredDword("MRU3File"), 11u);
  EXPECT_EQ(StoredText("MRU3Name"), "x.xdf");
  EXPECT_EQ(key.ReadIntF("MRU%dFile", 3, 0), 11);
  EXPECT_EQ(key.ReadIntF("MRU%dFile", 4, -1), -1);
  char text[16];
  EXPECT_TRUE(key.ReadStringF("MRU%dName", 3, text, sizeof text, ""));
  EXPECT_STREQ(text, "x.xdf");
  // A null pattern makes the formatted variants fail, unlike a null name in ReadInt and WriteInt,
  // which addresses the section's default value. The default still replaces the "x.xdf" left in
  // the buffer.
  EXPECT_FALSE(key.ReadStringF(nullptr, 3, text, sizeof text, "none"));
  EXPECT_STREQ(text, "none");
  EXPECT_FALSE(key.WriteIntF(nullptr, 3, 1));
}

TEST_F(SettingsKeyTest, NamePatternIsKept) {
  SettingsKey key(kRoot, "Test", true);
  EXPECT_EQ(key.NamePattern(), nullptr);
  key.SetNamePattern("MRU%dFile");
  EXPECT_STREQ(key.NamePattern(), "MRU%dFile");
  // Both setters change the same pattern, so the later call wins; null clears it.
  key.SetIndexFormat("Dir%d");
  EXPECT_STREQ(key.NamePattern(), "Dir%d");
  key.SetNamePattern(nullptr);
  EXPECT_EQ(key.NamePattern(), nullptr);
}

// The size counts the terminator: "abcdef" needs 7. With 6 the stored text is not cut but replaced
// by the default, and only the default may be shortened, as "default" becomes "de" in 3 bytes.
TEST_F(SettingsKeyTest, StringReadsFitTheBufferOrGiveTheDefault) {
  SettingsKey key(kRoot, "Test", true);
  ASSERT_TRUE(key.WriteString("Name", "abcdef"));
  ASSERT_TRUE(key.WriteInt("Number", 1));
  struct Case {
    const char *name;
    int size;
    const char *def;
    bool read;
    std::string text;
  };
  const Case cases[] = {
      {"Name", 7, "d", true, "abcdef"}, // exactly room for text and terminator
      {"name", 64, "d", true, "abcdef"},
      {"Name", 6, "xy", false, "xy"},      // one byte short: the default
      {"Name", 3, "default", false, "de"}, // the default is cut to fit
      {"Name", 3, nullptr, false, ""},
      {"Missing", 8, "fallback", false, "fallbac"},
      {"Number", 8, "text", false, "text"}, // a DWORD is no text
  };
  for (const Case &c : cases) {
    // The filler reveals a read that leaves the buffer alone; even a null default has to write an
    // empty text over it.
    char buffer[64] = "untouched";
    EXPECT_EQ(key.ReadString(c.name, buffer, c.size, c.def), c.read) << c.name << c.size;
    EXPECT_EQ(std::string(buffer), c.text) << c.name << c.size;
  }
  // A single byte holds just the terminator, so the default "d" shrinks to nothing.
  char one[1] = {'x'};
  EXPECT_FALSE(key.ReadString("Name", one, 1, "d"));
  EXPECT_EQ(one[0], 0);
  EXPECT_FALSE(key.ReadString("Name", nullptr, 8, "d"));
}

// A space, tab or newline at either end causes quotes to be added on writing. Reading does not
// take them off, and a text that already begins and ends with quotes gets no second pair, so
// writing back what was read leaves the stored form unchanged. Null is stored as the empty text.
TEST_F(SettingsKeyTest, TextsWithBlanksAtTheEndsAreQuoted) {
  struct Case {
    const char *text;
    const char *stored;
  };
  const Case cases[] = {
      {" lead", "\" lead\""},
      {"trail\t", "\"trail\t\""},
      {"\nboth ", "\"\nboth \""},
      {"in side", "in side"},
      {"", ""},
      {"\"q\"", "\"q\""},
      {nullptr, ""},
  };
  SettingsKey key(kRoot, "Test", true);
  for (const Case &c : cases) {
    ASSERT_TRUE(key.WriteString("T", c.text));
    EXPECT_EQ(StoredText("T"), c.stored);
    char back[64];
    EXPECT_TRUE(key.ReadString("T", back, sizeof back, "d"));
    EXPECT_STREQ(back, c.stored); // quotes stay part of the text
  }
}

TEST_F(SettingsKeyTest, IntListsJoinWithCommasAndParseUpToTheFirstBadItem) {
  SettingsKey key(kRoot, "Test", true);
  const int written[] = {1, -2, 30};
  ASSERT_TRUE(key.WriteIntList("L", written, 3));
  EXPECT_EQ(StoredText("L"), "1,-2,30");
  int values[4] = {};
  EXPECT_EQ(key.ReadIntList("L", values, 2), 2);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], -2);
  // Still the initial zero: with a count of 2 the third stored number is not written to the array.
  EXPECT_EQ(values[2], 0);
  EXPECT_EQ(key.ReadIntList("Missing", values, 4), 0);
  ASSERT_TRUE(key.WriteIntListF("RGB%d", 2, written, 3));
  EXPECT_EQ(StoredText("RGB2"), "1,-2,30");
  EXPECT_EQ(key.ReadIntListF("RGB%d", 2, values, 4), 3);
  EXPECT_EQ(values[2], 30);
  ASSERT_TRUE(key.WriteInt("Dword", 5));
  EXPECT_EQ(key.ReadIntList("Dword", values, 4), 0);

  // Parsing ends at the first item that does not start with a number and returns how many came
  // before it: "1,x,3" gives one value, while "1x,2" gives 1, skips the "x" and goes on to 2. A
  // trailing comma adds no item, and numbers beyond the int range are clamped to INT_MAX or
  // INT_MIN.
  struct Case {
    const char *text;
    std::vector<int> values;
  };
  const Case cases[] = {
      {"1,x,3", {1}},
      {"", {}},
      {"x", {}},
      {" 5, 6", {5, 6}}, // blanks after a comma belong to the next item
      {"1,,2", {1}},
      {"1x,2", {1, 2}}, // what follows a number up to the comma is ignored
      {"1 2,3", {1, 3}},
      {"+7,-0,", {7, 0}},
      {"99999999999,-99999999999", {INT_MAX, INT_MIN}},
      {"1,2,3,4,5,6", {1, 2, 3, 4}}, // up to count
  };
  for (const Case &c : cases) {
    int parsed[4] = {};
    ASSERT_EQ(ParseIntList(c.text, parsed, 4), static_cast<int>(c.values.size())) << c.text;
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(parsed[i], c.values[i]) << c.text;
  }
  EXPECT_EQ(ParseIntList("1,2", values, 0), 0);
  EXPECT_EQ(ParseIntList(nullptr, values, 4), 0);
}

TEST_F(SettingsKeyTest, DoubleListsUseShortestGeneralFormat) {
  SettingsKey key(kRoot, "Test", true);
  const double written[] = {1.5, -0.25, 1e-10, 3.14159265, 1e300};
  ASSERT_TRUE(key.WriteDoubleList("D", written, 5));
  // Six significant digits are kept, so 3.14159265 comes back as 3.14159; values needing more
  // digits do not survive a round trip.
  EXPECT_EQ(StoredText("D"), "1.5,-0.25,1e-10,3.14159,1e+300");
  double values[5] = {};
  EXPECT_EQ(key.ReadDoubleList("D", values, 5), 5);
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(values[2], 1e-10);
  EXPECT_EQ(values[3], 3.14159);
  ASSERT_TRUE(key.WriteDoubleListF("Pos%d", 1, written, 2));
  EXPECT_EQ(key.ReadDoubleListF("Pos%d", 1, values, 5), 2);
  EXPECT_EQ(values[1], -0.25);

  ASSERT_TRUE(key.WriteDouble("One", 0.1));
  EXPECT_EQ(StoredText("One"), "0.1");
  EXPECT_EQ(key.ReadDouble("One", 7), 0.1);
  EXPECT_EQ(key.ReadDouble("Missing", 7), 7);
  ASSERT_TRUE(key.WriteString("Bad", "x,1"));
  EXPECT_EQ(key.ReadDouble("Bad", 7), 7);
  ASSERT_TRUE(key.WriteString("Pair", "2.5e3, -1"));
  // ReadDouble takes the first item of a list: "2.5e3, -1" gives 2500, whereas "x,1" above fails
  // at its first item and gives the default.
  EXPECT_EQ(key.ReadDouble("Pair", 7), 2500);

  double parsed[3];
  EXPECT_EQ(ParseDoubleList("1.5,abc,2", parsed, 3), 1);
  EXPECT_EQ(ParseDoubleList("inf,-nan", parsed, 3), 2);
  EXPECT_TRUE(std::isinf(parsed[0]));
  EXPECT_TRUE(std::isnan(parsed[1]));
}

// A list that is too long is shortened at an item boundary, and the write still reports success.
// Seventeen items of 11 characters with 16 commas make 203; another comma and item would make 215,
// over the limit of 207.
TEST_F(SettingsKeyTest, LongListsKeepWholeItemsAndReadBack) {
  SettingsKey key(kRoot, "Test", true);
  std::vector<int> many(30, INT_MIN); // 11 characters each
  ASSERT_TRUE(key.WriteIntList("L", many.data(), 30));
  const std::string stored = *StoredText("L");
  EXPECT_LE(stored.size(), 207u);
  EXPECT_EQ(stored.size(), 17u * 11 + 16); // 18 items would not fit
  EXPECT_NE(stored.back(), ',');
  std::vector<int> back(30, 0);
  EXPECT_EQ(key.ReadIntList("L", back.data(), 30), 17);
  EXPECT_EQ(back[16], INT_MIN);

  std::vector<double> reals(40, -1.23456e-100); // 13 characters each
  ASSERT_TRUE(key.WriteDoubleList("R", reals.data(), 40));
  // Fourteen items with 13 commas make 195 characters; a fifteenth would need 14 more and reach
  // 209.
  EXPECT_EQ(StoredText("R")->size(), 14u * 13 + 13);
  EXPECT_EQ(key.ReadDoubleList("R", reals.data(), 40), 14);

  // A text longer than any list the settings write reads as no list at all.
  ASSERT_TRUE(key.WriteString("Huge", (std::string(210, '1')).c_str()));
  // If accepted, the 210 digits would parse as one number clamped to INT_MAX; the count of 0 shows
  // the text is refused before parsing.
  EXPECT_EQ(key.ReadIntList("Huge", back.data(), 30), 0);
}

// A folder may have up to 259 characters. An empty, missing or longer text returns false and
// leaves the name as it was, so a caller can preset its own fallback.
TEST_F(SettingsKeyTest, ReadFolderSetsTheNameOfANonEmptyText) {
  SettingsKey key(kRoot, "Test", true);
  ASSERT_TRUE(key.WriteString("Folder", "/data/night 1"));
  ASSERT_TRUE(key.WriteString("Empty", ""));
  ASSERT_TRUE(key.WriteString("TooLong", std::string(260, 'f').c_str()));
  ASSERT_TRUE(key.WriteString("Fits", std::string(259, 'f').c_str()));
  struct Case {
    const char *name;
    bool read;
    std::string text;
  };
  const Case cases[] = {
      {"Folder", true, "/data/night 1"},     {"Empty", false, "before"},
      {"Missing", false, "before"},          {"TooLong", false, "before"},
      {"Fits", true, std::string(259, 'f')},
  };
  for (const Case &c : cases) {
    FName name;
    name.Set("before", 0);
    EXPECT_EQ(key.ReadFolder(c.name, name), c.read) << c.name;
    EXPECT_EQ(std::string(name.Text()), c.text) << c.name;
  }
}

// An empty or missing "WorkDir" passes on to "RcntDir", but a single "-" stops the search: the
// call returns false and keeps the name even though a recent folder is stored. "--" is taken as an
// ordinary folder.
TEST_F(SettingsKeyTest, ReadWorkDirFallsBackToTheRecentFolder) {
  struct Case {
    const char *workDir; // null: missing
    const char *recentDir;
    bool read;
    std::string text;
  };
  const Case cases[] = {
      {"-", "/recent", false, "before"},   {"/work", "/recent", true, "/work"},
      {"", "/recent", true, "/recent"},    {nullptr, "/recent", true, "/recent"},
      {nullptr, nullptr, false, "before"}, {"", "", false, "before"},
      {"--", nullptr, true, "--"},
  };
  for (const Case &c : cases) {
    // Removes what the previous row wrote, since rows with null write nothing and would otherwise
    // see old values. It comes before the key is opened, because opening creates the section
    // again.
    platform::SettingsStore().DeleteKey(kSection);
    SettingsKey key(kRoot, "Test", true);
    if (c.workDir) {
      ASSERT_TRUE(key.WriteString("WorkDir", c.workDir));
    }
    if (c.recentDir) {
      ASSERT_TRUE(key.WriteString("RcntDir", c.recentDir));
    }
    FName name;
    name.Set("before", 0);
    EXPECT_EQ(key.ReadWorkDir(name), c.read) << (c.workDir ? c.workDir : "(none)");
    EXPECT_EQ(std::string(name.Text()), c.text) << (c.workDir ? c.workDir : "(none)");
  }
}

TEST_F(SettingsKeyTest, WriteRecentDirStoresTheFolderOrTheCurrentOne) {
  SettingsKey key(kRoot, "Test", true);
  ASSERT_TRUE(key.WriteRecentDir("/data/x"));
  EXPECT_EQ(StoredText("RcntDir"), "/data/x");
  ASSERT_TRUE(key.WriteRecentDir(" /lead"));
  EXPECT_EQ(StoredText("RcntDir"), "\" /lead\"");

  // The current folder belongs to the whole process, so it is noted here and put back below; once
  // "gone" is removed it could no longer be asked for.
  const fs::path before = fs::current_path();
  const fs::path gone = dir_ / "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  ASSERT_TRUE(key.WriteRecentDir(""));
  EXPECT_EQ(StoredText("RcntDir"), gone.string());
  ASSERT_TRUE(key.WriteRecentDir(nullptr));
  EXPECT_EQ(StoredText("RcntDir"), gone.string());
  // A current folder that no longer exists cannot be read.
  fs::remove(gone);
  EXPECT_FALSE(key.WriteRecentDir(""));
  fs::current_path(before);
  // The failed write left the earlier entry in place.
  EXPECT_EQ(StoredText("RcntDir"), gone.string());
}

// Two keys open on one section must not hold on to stale values: each write shows at once through
// the other key and through one opened later.
TEST_F(SettingsKeyTest, KeysSeeEachOthersWrites) {
  SettingsKey first(kRoot, "Test", true);
  SettingsKey second(kRoot, "Test", true);
  ASSERT_TRUE(first.WriteInt("A", 1));
  EXPECT_EQ(second.ReadInt("A", 0), 1);
  ASSERT_TRUE(second.WriteInt("B", 2));
  ASSERT_TRUE(first.WriteInt("C", 3));
  EXPECT_EQ(SettingsKey(kRoot, "Test", true).ReadInt("B", 0), 2);
}

// Run only as another program. Orders "readint Section Name Default", "writeint Section Name
// Value", the same for "text" ("-" stands for the empty text) and "double", each through a key
// of its own as the windows use them.
TEST(SettingsKeyProgram, DISABLED_FollowsOrders) {
  // Words are split at blanks, so names and values in an order cannot contain any. The numeric
  // verbs need a real number as value, because "-" is emptied and std::stoi and std::stod throw on
  // an empty text.
  settingstest::FollowOrders([](const std::string &line) -> std::string {
    std::istringstream words(line);
    std::string verb, section, name, value;
    words >> verb >> section >> name >> value;
    if (value == "-")
      value.clear();
    SettingsKey key(kRoot, section.c_str(), true);
    if (verb == "readint")
      return std::to_string(key.ReadInt(name.c_str(), std::stoi(value)));
    if (verb == "writeint")
      return key.WriteInt(name.c_str(), std::stoi(value)) ? "ok" : "failed";
    if (verb == "readtext") {
      char text[64];
      // The result is not needed, as a failed read has put the default into the buffer.
      key.ReadString(name.c_str(), text, sizeof text, value.c_str());
      return *text ? text : "-";
    }
    if (verb == "writetext")
      return key.WriteString(name.c_str(), value.c_str()) ? "ok" : "failed";
    // std::to_string prints six decimals, which is why a stored 2 is expected as "2.000000" by the
    // test below.
    if (verb == "readdouble")
      return std::to_string(key.ReadDouble(name.c_str(), std::stod(value)));
    if (verb == "writedouble")
      return key.WriteDouble(name.c_str(), std::stod(value)) ? "ok" : "failed";
    return "unknown";
  });
}

// Two programs start on settings without the value. One changes it; the other, which read it
// as missing, writes its default back at its end: that is no change, the first one's stays.
TEST_F(SettingsKeyTest, ADefaultWrittenBackKeepsAnotherProgramsChange) {
  // In the first row both programs read PixelInfo as 0 by default, one writes 1, the other writes
  // 0 back, and 1 has to remain. Each order opens a new key, so the write-back comes through a
  // different SettingsKey than the read it belongs to.
  struct Case {
    const char *read, *change, *writeBack, *kept;
  };
  const Case cases[] = {
      {"readint BmpView PixelInfo 0", "writeint BmpView PixelInfo 1",
       "writeint BmpView PixelInfo 0", "1"},
      {"readtext BmpView WorkDir -", "writetext BmpView WorkDir /daten",
       "writetext BmpView WorkDir -", "/daten"},
      {"readdouble Plot Scale 1.5", "writedouble Plot Scale 2", "writedouble Plot Scale 1.5",
       "2.000000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.read);
    // Replaces the settings before either program starts, so the value is missing again for each
    // row while the file holds an unrelated entry.
    WriteFileText("[BmpView]\nJPGQuality=dword:85\n");
    // The name has to match the order-following test above; renaming that test means changing both
    // lines here.
    settingstest::OtherProgram ticks("SettingsKeyProgram.DISABLED_FollowsOrders");
    settingstest::OtherProgram closes("SettingsKeyProgram.DISABLED_FollowsOrders");
    // This read must come before the change, otherwise the program would see the new value and its
    // later write would be a real change.
    const std::string missing = closes.Do(c.read);
    EXPECT_EQ(ticks.Do(c.read), missing);
    EXPECT_EQ(ticks.Do(c.change), "ok");
    // The write-back reports success even though the stored value stays as the other program left
    // it.
    EXPECT_EQ(closes.Do(c.writeBack), "ok");
    // Ended before the last read, so the check also covers whatever the program does to the
    // settings on its way out.
    EXPECT_TRUE(closes.End());
    EXPECT_EQ(ticks.Do(c.read), c.kept);
    EXPECT_TRUE(ticks.End());
  }
}

} // namespace
