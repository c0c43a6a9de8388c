/*
 * Checks how sections of the factory file Orvalis.ini are copied into the settings store, and
 * where that file is looked for. Each test gets a temporary folder with a config and a system
 * part, and two environment variables point the program at them. A test writes the ini text, runs
 * the import of one section or of the whole first start, and reads the values back as integers or
 * texts. The environment is shared by the whole process, so its former values are put back after
 * each test.
 */
#include "ui/settings/ini_import.h"

#include "platform/settings_store.h"
#include "support/child_limits.h"
#include "ui/settings/settings_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::SettingsStore;

namespace {

const char kRoot[] = "Software\\Qantrel\\Orvalis";

// Restores an environment variable when the test ends.
class EnvGuard {
public:
  // Copies the value, because a later setenv may invalidate the pointer from getenv. The name is
  // kept only as a pointer and must outlive the guard, as the literals used here do.
  explicit EnvGuard(const char *name) : name_(name) {
    if (const char *v = std::getenv(name))
      old_ = v;
  }
  ~EnvGuard() {
    // An empty optional means the variable was not set at all, which differs from set but empty,
    // so it is removed again.
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

private:
  const char *name_;
  std::optional<std::string> old_;
};

class IniImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the name of the new folder.
    std::string pattern = (fs::temp_directory_path() / "orv-ini-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "config");
    fs::create_directory(dir_ / "system");
    ::setenv("ORVALIS_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ::setenv("ORVALIS_SYSTEM_DIR", (dir_ / "system").c_str(), 1);
  }
  void TearDown() override {
    // With an error code, a removal that fails does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void WriteIni(const std::string &text) {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before an import reads it. An earlier file is replaced.
    std::ofstream(dir_ / "system" / "Orvalis.ini", std::ios::binary) << text;
  }
  static std::string Key(const char *section) { return std::string(kRoot) + "\\" + section; }
  // Gives nothing for a missing value and also for one stored as text; Text does the same for
  // integers. Checking both shows which type the import chose.
  static std::optional<std::uint32_t> Dword(const char *section, const char *name) {
    return SettingsStore().ReadDword(Key(section), name);
  }
  static std::optional<std::string> Text(const char *section, const char *name) {
    return SettingsStore().ReadString(Key(section), name);
  }

  // As members, the guards are built before SetUp changes the variables and destroyed after
  // TearDown, so they hold and restore the outer values.
  EnvGuard configGuard_{"ORVALIS_CONFIG_DIR"};
  EnvGuard systemGuard_{"ORVALIS_SYSTEM_DIR"};
  fs::path dir_;
};

TEST_F(IniImportTest, ValuesBecomeIntegersOrTexts) {
  WriteIni("; factory settings\r\n"
           "[Frame]\r\n"
           "W=800\r\n"
           "A = 12\r\n"
           "B=   -7   \r\n"
           "C=12a\r\n"
           "D=1.5\r\n"
           "E=\r\n"
           "F=-\r\n"
           "G=\"  quoted  \"\r\n"
           "H=+5\r\n"
           "I=-+5\r\n"
           "J=99999999999\r\n"
           "K='single'\r\n"
           "L=a=b\r\n"
           "a=first wins\r\n"
           "no equals sign\r\n");
  ASSERT_TRUE(ImportIniSection("Frame", IniStringNames("Frame")));
  struct Case {
    const char *name;
    std::optional<std::uint32_t> dword;
    std::optional<std::string> text;
  };
  // Signs and digits alone make an integer text: "-+5" is stored as 0, -7 as its unsigned 32-bit
  // pattern, and a number too large stops at 2147483647. Single quotes around a value are dropped,
  // double quotes stay.
  const Case cases[] = {
      {"W", 800u, std::nullopt},
      {"A", 12u, std::nullopt},
      {"B", static_cast<std::uint32_t>(-7), std::nullopt},
      {"C", std::nullopt, "12a"},
      {"D", std::nullopt, "1.5"},
      {"E", std::nullopt, std::nullopt}, // empty: not imported
      {"F", 0u, std::nullopt},           // a lone sign is an integer text
      {"G", std::nullopt, "\"  quoted  \""},
      {"H", 5u, std::nullopt},
      {"I", 0u, std::nullopt},
      {"J", 2147483647u, std::nullopt},
      {"K", std::nullopt, "single"},
      {"L", std::nullopt, "a=b"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Dword("Frame", c.name), c.dword) << c.name;
    EXPECT_EQ(Text("Frame", c.name), c.text) << c.name;
  }
  // Of the 13 names in the table only the empty E is left out. The second "a" and the line without
  // an equals sign add nothing.
  EXPECT_EQ(SettingsStore().Values(Key("Frame"))->size(), 12u);
}

TEST_F(IniImportTest, StringNamesOfASectionStayTexts) {
  WriteIni("[Diag2D]\n"
           "Axis.Pos=10\n"
           "position=5\n"
           "Size=3\n"
           "X.Grid=1\n"
           "x.grid=2\n" // the contained part compares with case
           "Other=3\n"
           "[Plot]\n"
           "PaperWidth=210\n"
           "Width=3\n"
           "[Links]\n"
           "Position=4\n");
  // The list of text names belongs to its section: Position stays text in Diag2D but becomes an
  // integer in Links.
  for (const char *section : {"Diag2D", "Plot", "Links"})
    ASSERT_TRUE(ImportIniSection(section, IniStringNames(section))) << section;
  EXPECT_EQ(Text("Diag2D", "Axis.Pos"), "10");
  EXPECT_EQ(Text("Diag2D", "Position"), "5");
  EXPECT_EQ(Text("Diag2D", "Size"), "3");
  EXPECT_EQ(Text("Diag2D", "X.Grid"), "1");
  EXPECT_EQ(Dword("Diag2D", "x.grid"), std::nullopt); // same name as X.Grid: first wins
  EXPECT_EQ(Dword("Diag2D", "Other"), 3u);
  EXPECT_EQ(Text("Plot", "PaperWidth"), "210");
  EXPECT_EQ(Dword("Plot", "Width"), 3u);
  EXPECT_EQ(Dword("Links", "Position"), 4u);
  EXPECT_EQ(IniStringNames("Diag3D").size(), 5u);
  EXPECT_TRUE(IniStringNames("Frame").empty());
}

TEST_F(IniImportTest, PatternNameMatchesAnyContainingEntry) {
  WriteIni("[Diag3D]\nZ.Position.3=1\nZ.pos=2\n");
  ASSERT_TRUE(ImportIniSection("Diag3D", IniStringNames("Diag3D")));
  EXPECT_EQ(Text("Diag3D", "Z.Position.3"), "1");
  // "Z.pos" does not contain the pattern, so its digits become an integer as usual.
  EXPECT_EQ(Dword("Diag3D", "Z.pos"), 2u);
}

TEST_F(IniImportTest, NothingToImportAnswersFalse) {
  EXPECT_FALSE(ImportIniSection("Frame", {})); // no file
  WriteIni("[Client]\nA=1\n[Empty]\n");
  EXPECT_FALSE(ImportIniSection("Frame", {}));
  EXPECT_FALSE(ImportIniSection("Empty", {}));
  EXPECT_FALSE(ImportIniSection(nullptr, {}));
  // The failed imports above must not leave an empty key behind.
  EXPECT_FALSE(SettingsStore().KeyExists(Key("Frame")));
  EXPECT_TRUE(ImportIniSection("client", {})); // sections compare without case
  EXPECT_EQ(Dword("Client", "A"), 1u);
}

TEST_F(IniImportTest, FirstSectionOfANameCounts) {
  WriteIni("[Edit]\nA=1\n[Other]\nB=2\n[EDIT]\nA=3\nC=4\n");
  ASSERT_TRUE(ImportIniSection("Edit", {}));
  EXPECT_EQ(Dword("Edit", "A"), 1u);
  // The second section of the name is skipped, not merged: C exists only there and stays missing.
  EXPECT_EQ(Dword("Edit", "C"), std::nullopt);
  EXPECT_EQ(Dword("Edit", "B"), std::nullopt);
}

TEST_F(IniImportTest, WindowsTextIsConverted) {
  // F6, DF and 80 are ö, ß and € in Windows-1252. The literal is split before the "e" because that
  // letter is a hex digit and would otherwise be taken into the \xDF escape.
  WriteIni("[Edit]\nTitel=Gr\xF6\xDF"
           "e \x80\n");
  ASSERT_TRUE(ImportIniSection("Edit", {}));
  EXPECT_EQ(Text("Edit", "Titel"), "Größe €");
}

TEST_F(IniImportTest, LongInputIsBounded) {
  // 95 characters and a four-digit number make names of 99, or 100 with the terminator. "Long"
  // takes 5, so 99 names reach 9905 and the final terminator 9906; one more name would need 10006.
  // So 1098 is the last one imported.
  const std::string stem(95, 'e');
  std::string ini = "[Fit]\nLong=" + std::string(5000, 'v') + "\n";
  for (int i = 0; i < 300; ++i)
    ini += stem + std::to_string(1000 + i) + "=t\n";
  WriteIni(ini);
  ASSERT_TRUE(ImportIniSection("Fit", {}));
  EXPECT_EQ(Text("Fit", "Long"), std::string(999, 'v'));
  // The list of names holds 10000 characters, each name with its terminator and a final one:
  // "Long" and 99 names of 99 characters.
  EXPECT_EQ(SettingsStore().Values(Key("Fit"))->size(), 100u);
  EXPECT_EQ(Text("Fit", (stem + "1098").c_str()), "t");
  EXPECT_EQ(Text("Fit", (stem + "1099").c_str()), std::nullopt);
}

TEST_F(IniImportTest, DamagedFilesDoNotBreakTheImport) {
  // The fixed seed gives the same damaged texts in every run, so a failure can be repeated.
  std::mt19937 random(99);
  for (int round = 0; round < 10; ++round) {
    std::string ini = "[Frame]\n";
    for (int i = 0; i < 1000; ++i) {
      // About two thirds of the characters come from this set, which matters to an ini parser; the
      // rest can be any byte, zero included. The size less one leaves out the literal's
      // terminator.
      const char alphabet[] = "[]=;\n\r\t -+0123456789abc\"'";
      ini += random() % 3 ? alphabet[random() % (sizeof alphabet - 1)]
                          : static_cast<char>(random() % 256);
    }
    WriteIni(ini);
    // The answer depends on the random text, so it is not checked; the import only has to return.
    ImportIniSection("Frame", {});
  }
  fs::remove(dir_ / "system" / "Orvalis.ini");
  fs::create_directory(dir_ / "system" / "Orvalis.ini"); // a folder instead of the file
  EXPECT_FALSE(ImportIniSection("Frame", {}));
}

TEST_F(IniImportTest, FirstStartImportsOnceAndMarksTheFrame) {
  WriteIni("[Frame]\nW=800\n[Links]\nxdf=1\n[Plot]\nFontHeight=12\n");
  EXPECT_TRUE(ImportFactorySettings());
  EXPECT_EQ(Dword("Frame", "W"), 800u);
  // The import writes this 0 itself, as the mark that the first start is done.
  EXPECT_EQ(Dword("Frame", "X"), 0u); // the file gave no "X"
  EXPECT_EQ(Dword("Links", "xdf"), 1u);
  EXPECT_EQ(Text("Plot", "FontHeight"), "12");

  // With "X" present nothing is imported again, even from a changed file.
  WriteIni("[Frame]\nW=1024\n[Edit]\nNew=1\n");
  EXPECT_FALSE(ImportFactorySettings());
  EXPECT_EQ(Dword("Frame", "W"), 800u);
  EXPECT_FALSE(SettingsStore().KeyExists(Key("Edit")));
}

// A settings file with a long line of brackets (a value of them, escaped) does not hold up the
// start: the import ends at once and keeps the line.
TEST_F(IniImportTest, FirstStartIsNotHeldUpByALineOfBrackets) {
  WriteIni("[Frame]\nW=800\n[Links]\nxdf=1\n[Plot]\nFontHeight=12\n");
  std::string escaped;
  for (int i = 0; i < (1 << 20); ++i)
    escaped += "\\[";
  // Written straight into the store's file. Frame has no "X" yet, so the import still runs, and it
  // must keep Title and qpr beside the values it adds.
  std::ofstream(dir_ / "config" / "registry.ini", std::ios::binary)
      << "[Frame]\nTitle=sz:" << escaped << "\n[Links]\nqpr=dword:2\n";
  // The child runs this test again from its start: it removes its own copy of the folder.
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{512} << 20, 10, 120), [&] {
    // The import stands first in the chain because && evaluates from left to right and the reads
    // need its results.
    const bool done = ImportFactorySettings() && Dword("Frame", "W") == 800u &&
                      Dword("Frame", "X") == 0u && Dword("Links", "xdf") == 1u &&
                      Dword("Links", "qpr") == 2u && Text("Plot", "FontHeight") == "12" &&
                      Text("Frame", "Title") == std::string(1 << 20, '[');
    std::error_code ec;
    fs::remove_all(dir_, ec);
    return done;
  });
}

TEST_F(IniImportTest, FirstStartTakesXFromTheFile) {
  WriteIni("[Frame]\nX=25\n");
  EXPECT_TRUE(ImportFactorySettings());
  // A value from the file serves as the mark and is not overwritten with 0.
  EXPECT_EQ(Dword("Frame", "X"), 25u);
}

TEST_F(IniImportTest, FirstStartWithoutFactoryFileStillEnds) {
  // True means that the first start was carried out, not that a file was found; the mark alone
  // creates the Frame key.
  EXPECT_TRUE(ImportFactorySettings());
  EXPECT_EQ(Dword("Frame", "X"), 0u);
  EXPECT_EQ(*SettingsStore().SubKeys(kRoot), std::vector<std::string>{"Frame"});
  EXPECT_FALSE(ImportFactorySettings());
}

TEST_F(IniImportTest, FactoryFileLiesInTheSystemFolder) {
  std::string holder;
  EXPECT_EQ(WindowsDirPath(holder, nullptr), nullptr);
  EXPECT_EQ(WindowsDirPath(holder, ""), nullptr);
  EXPECT_STREQ(WindowsDirPath(holder, "/etc/x.ini"), "/etc/x.ini");
  EXPECT_EQ(std::string(WindowsDirPath(holder, "Orvalis.ini")),
            (dir_ / "system" / "Orvalis.ini").string());
  ::setenv("ORVALIS_SYSTEM_DIR", "/opt/orv/", 1);
  EXPECT_STREQ(WindowsDirPath(holder, "Orvalis.ini"), "/opt/orv/Orvalis.ini");
  // The folder "/opt/orv/" has 9 characters. A name of kMaxIniPath is thus 9 too long, while one
  // shorter by 9 fills the limit exactly and is accepted.
  EXPECT_EQ(WindowsDirPath(holder, std::string(kMaxIniPath, 'n').c_str()), nullptr);
  EXPECT_NE(WindowsDirPath(holder, std::string(kMaxIniPath - 9, 'n').c_str()), nullptr);
  ::unsetenv("ORVALIS_SYSTEM_DIR");
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(std::string(WindowsDirPath(holder, "Orvalis.ini")),
            (exe.parent_path().parent_path() / "share" / "orvalis" / "Orvalis.ini").string());
}

// A program in a build tree finds share/orvalis in its own folder, an installed one (bin/ beside
// share/) in the folder above.
TEST_F(IniImportTest, SystemFolderBesideTheProgram) {
  const fs::path build = dir_ / "build", installed = dir_ / "usr";
  fs::create_directories(build / "share" / "orvalis");
  fs::create_directories(installed / "bin");
  fs::create_directories(installed / "share" / "orvalis");
  EXPECT_EQ(SystemDirBeside(build / "orvalis"), (build / "share" / "orvalis").string());
  // The program's own folder "tests" has no share/orvalis, so the folder above it is used.
  EXPECT_EQ(SystemDirBeside(build / "tests" / "app_tests"), (build / "share" / "orvalis").string());
  EXPECT_EQ(SystemDirBeside(installed / "bin" / "orvalis"),
            (installed / "share" / "orvalis").string());
  // Neither there: the installed place, where the messages then look.
  EXPECT_EQ(SystemDirBeside(dir_ / "x" / "y" / "orvalis"),
            (dir_ / "x" / "share" / "orvalis").string());
}

} // namespace
