#include "platform/settings_changes.h"
#include "platform/settings_file.h"
#include "platform/settings_fixture.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace settingstest;

namespace {

TEST_F(SettingsStoreTest, FileLiesInTheConfigFolder) {
  EXPECT_EQ(SettingsStore::FileOf(SettingsHive::CurrentUser), File());
  EXPECT_EQ(SettingsStore::FileOf(SettingsHive::LocalMachine), dir_ / "machine.ini");
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kFrame));
  EXPECT_TRUE(fs::exists(File()));
  EXPECT_FALSE(fs::exists(dir_ / "machine.ini"));
  // The settings name private files and folders: only the owner reads a new file, and a mode
  // the user gave the file survives the next write.
  EXPECT_EQ(fs::status(File()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(store.WriteDword(kFrame, "X", 1));
  EXPECT_EQ(fs::status(File()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SettingsStoreTest, FolderFollowsXdgWithoutOverride) {
  const char *oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> savedXdg =
      oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  const char *oldHome = std::getenv("HOME");
  const std::optional<std::string> savedHome =
      oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
  ::unsetenv("ORVALIS_CONFIG_DIR");
  ::setenv("XDG_CONFIG_HOME", "/xdg/conf", 1);
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(SettingsStore::FileOf(SettingsHive::CurrentUser),
            fs::path("/xdg/conf/Qantrel/Orvalis/registry.ini"));
  ::setenv("XDG_CONFIG_HOME", "relative/conf", 1); // not valid: the default takes over
  EXPECT_EQ(SettingsStore::ConfigDir(), fs::path("/home/someone/.config/Qantrel/Orvalis"));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsStore::ConfigDir(), fs::path("/home/someone/.config/Qantrel/Orvalis"));
  if (savedXdg)
    ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
  if (savedHome)
    ::setenv("HOME", savedHome->c_str(), 1);
  else
    ::unsetenv("HOME");
}

TEST_F(SettingsStoreTest, TypesAreKeptApart) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kFrame));
  ASSERT_TRUE(store.WriteDword(kFrame, "X", 12));
  EXPECT_EQ(store.ReadDword(kFrame, "X"), 12u);
  EXPECT_EQ(store.ReadString(kFrame, "X"), std::nullopt);
  EXPECT_EQ(store.ReadBinary(kFrame, "X"), std::nullopt);
  EXPECT_EQ(store.TypeOf(kFrame, "X"), SettingsType::Dword);

  // A write of another type replaces the value.
  ASSERT_TRUE(store.WriteString(kFrame, "X", "12"));
  EXPECT_EQ(store.ReadDword(kFrame, "X"), std::nullopt);
  EXPECT_EQ(store.ReadString(kFrame, "X"), "12");

  const std::vector<std::uint8_t> bytes = {0, 1, 0xFF};
  ASSERT_TRUE(store.WriteBinary(kFrame, "X", bytes));
  EXPECT_EQ(store.ReadString(kFrame, "X"), std::nullopt);
  EXPECT_EQ(store.ReadBinary(kFrame, "X"), bytes);
  EXPECT_EQ(store.TypeOf(kFrame, "X"), SettingsType::Binary);
  EXPECT_EQ(store.TypeOf(kFrame, "Y"), std::nullopt);
}

TEST_F(SettingsStoreTest, NamesIgnoreCaseAndKeepTheirSpelling) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey("software\\QANTREL\\orvalis\\PlotWin\\Größe"));
  EXPECT_FALSE(store.KeyExists("Software\\Qantrel\\Orvalis\\plotwin\\GRÖSSE"));
  ASSERT_TRUE(store.WriteDword("Software\\Qantrel\\Orvalis\\plotwin\\GRÖßE", "PaperWidth", 1));
  ASSERT_TRUE(store.WriteDword("Software\\Qantrel\\Orvalis\\PLOTWIN\\größe", "paperwidth", 2));
  EXPECT_EQ(store.ReadDword("Software\\Qantrel\\Orvalis\\PlotWin\\Größe", "PAPERWIDTH"), 2u);
  EXPECT_EQ(*store.SubKeys(kRoot), std::vector<std::string>{"PlotWin"});
  EXPECT_EQ(*store.SubKeys("Software\\Qantrel\\Orvalis\\PlotWin"),
            std::vector<std::string>{"Größe"});
  const auto values = store.Values("Software\\Qantrel\\Orvalis\\plotwin\\größe");
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].name, "PaperWidth");
}

TEST_F(SettingsStoreTest, SubKeysAndValuesAreEnumerated) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(std::string(kPlot) + "\\b"));
  ASSERT_TRUE(store.CreateKey(std::string(kPlot) + "\\A\\deeper"));
  ASSERT_TRUE(store.WriteString(kPlot, "Zeta", "z"));
  ASSERT_TRUE(store.WriteDword(kPlot, "alpha", 1));
  ASSERT_TRUE(store.WriteBinary(kPlot, "Mid", std::vector<std::uint8_t>{1}));

  EXPECT_EQ(*store.SubKeys(kPlot), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(*store.SubKeys(std::string(kPlot) + "\\b"), std::vector<std::string>{});
  const auto values = *store.Values(kPlot);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].name, "alpha");
  EXPECT_EQ(values[0].type, SettingsType::Dword);
  EXPECT_EQ(values[1].name, "Mid");
  EXPECT_EQ(values[1].type, SettingsType::Binary);
  EXPECT_EQ(values[2].name, "Zeta");
  EXPECT_EQ(values[2].type, SettingsType::String);
  EXPECT_EQ(store.SubKeys("Software\\Qantrel\\Orvalis\\Missing"), std::nullopt);
  EXPECT_EQ(store.Values("Software\\Qantrel\\Orvalis\\Missing"), std::nullopt);
}

TEST_F(SettingsStoreTest, KeysAndWritesStayBelowTheRoot) {
  SettingsStore store;
  EXPECT_FALSE(store.KeyExists(kFrame));
  EXPECT_TRUE(store.KeyExists(kRoot));
  // A write makes its key, with the keys above it.
  EXPECT_TRUE(store.WriteDword(std::string(kPlot) + "\\Sub", "X", 1));
  EXPECT_EQ(*store.SubKeys(kRoot), std::vector<std::string>{"Plot"});
  EXPECT_EQ(SettingsStore().ReadDword(std::string(kPlot) + "\\Sub", "X"), 1u);
  EXPECT_FALSE(store.WriteDword("Software\\Other\\Orvalis", "X", 1));
  EXPECT_FALSE(store.CreateKey("Software\\Other\\Orvalis"));
  EXPECT_FALSE(store.CreateKey("Software\\Qantrel"));
  EXPECT_FALSE(store.CreateKey(std::string(kRoot) + "\\" + std::string(256, 'k')));
  EXPECT_TRUE(store.CreateKey(std::string(kRoot) + "\\" + std::string(255, 'k')));
  // Empty parts of a path are ignored.
  EXPECT_TRUE(store.CreateKey("\\Software\\\\Qantrel\\Orvalis\\Frame\\"));
  EXPECT_TRUE(store.WriteDword(kFrame, "X", 1));
}

TEST_F(SettingsStoreTest, DefaultValueIsTheEmptyName) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kFrame));
  ASSERT_TRUE(store.WriteString(kFrame, "", "standard"));
  ASSERT_TRUE(store.WriteString(kFrame, "@", "named at"));
  SettingsStore again;
  EXPECT_EQ(again.ReadString(kFrame, ""), "standard");
  EXPECT_EQ(again.ReadString(kFrame, "@"), "named at");
  EXPECT_TRUE(again.DeleteValue(kFrame, ""));
  EXPECT_EQ(again.ReadString(kFrame, ""), std::nullopt);
  EXPECT_EQ(again.ReadString(kFrame, "@"), "named at");
}

TEST_F(SettingsStoreTest, DeletesValuesAndKeysWithEverythingBelow) {
  SettingsStore store;
  const std::string deep = std::string(kPlot) + "\\Sub\\Deeper";
  ASSERT_TRUE(store.CreateKey(deep));
  ASSERT_TRUE(store.CreateKey(kFrame));
  ASSERT_TRUE(store.WriteDword(deep, "V", 1));
  ASSERT_TRUE(store.WriteDword(kPlot, "W", 2));
  ASSERT_TRUE(store.WriteDword(kFrame, "X", 3));

  EXPECT_TRUE(store.DeleteValue(kPlot, "w"));
  EXPECT_FALSE(store.DeleteValue(kPlot, "w"));
  EXPECT_EQ(store.ReadDword(kPlot, "W"), std::nullopt);

  EXPECT_TRUE(store.DeleteKey("Software\\Qantrel\\Orvalis\\PLOT"));
  EXPECT_FALSE(store.KeyExists(deep));
  EXPECT_FALSE(store.KeyExists(kPlot));
  EXPECT_FALSE(store.DeleteKey(kPlot));
  EXPECT_FALSE(store.DeleteKey(kRoot));
  EXPECT_EQ(SettingsStore().ReadDword(kFrame, "X"), 3u);
  EXPECT_EQ(*SettingsStore().SubKeys(kRoot), std::vector<std::string>{"Frame"});
  // A key made again starts empty.
  ASSERT_TRUE(store.CreateKey(deep));
  EXPECT_EQ(store.ReadDword(deep, "V"), std::nullopt);
}

TEST_F(SettingsStoreTest, EverythingSurvivesTheFile) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i)
    allBytes += static_cast<char>(i);
  struct Case {
    std::string key; // below the root
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"Frame", "plain", "C:\\Programme\\Orvalis\\daten.xdf"},
      {"Frame", "line\nbreak", "a\r\nb\tc"},
      {"Frame", "equals=sign", "x=y=z"},
      {"Frame", "[bracket]", "[not a header]"},
      {"Frame", ";comment", "#not a comment; really"},
      {"Frame", " blanks ", "  both ends  "},
      {"Frame", "empty", ""},
      {"Frame", "umlaut Größe", "Öffnen äöü ß"},
      {"Frame", "bytes", allBytes},
      {"Frame", "\\x41", "\\x41 \\n \\"},
      {"Odd/Key [1]=2", "@", "named at"},
      {"Odd/Key [1]=2\\ sub ", "", "default value"},
      {"#key;", "name", "value"},
  };
  {
    SettingsStore store;
    for (const Case &c : cases) {
      const std::string key = std::string(kRoot) + "\\" + c.key;
      ASSERT_TRUE(store.CreateKey(key)) << c.key;
      ASSERT_TRUE(store.WriteString(key, c.name, c.text)) << c.name;
    }
    ASSERT_TRUE(store.CreateKey(kPlot));
    ASSERT_TRUE(store.WriteDword(kPlot, "max", 0xFFFFFFFFu));
    ASSERT_TRUE(store.WriteDword(kPlot, "min", 0x80000000u));
    std::vector<std::uint8_t> blob(allBytes.begin(), allBytes.end());
    ASSERT_TRUE(store.WriteBinary(kPlot, "blob", blob));
    ASSERT_TRUE(store.WriteBinary(kPlot, "none", {}));
  }
  SettingsStore store;
  for (const Case &c : cases) {
    EXPECT_EQ(store.ReadString(std::string(kRoot) + "\\" + c.key, c.name), c.text) << c.name;
  }
  EXPECT_EQ(store.ReadDword(kPlot, "max"), 0xFFFFFFFFu);
  EXPECT_EQ(store.ReadDword(kPlot, "min"), 0x80000000u);
  EXPECT_EQ(store.ReadBinary(kPlot, "blob"),
            std::vector<std::uint8_t>(allBytes.begin(), allBytes.end()));
  EXPECT_EQ(store.ReadBinary(kPlot, "none"), std::vector<std::uint8_t>{});
  EXPECT_EQ(*store.SubKeys(std::string(kRoot) + "\\Odd/Key [1]=2"),
            std::vector<std::string>{" sub "});
  // Every line of the file is one line: nothing a value holds breaks it.
  for (char c : FileText())
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
}

TEST_F(SettingsStoreTest, FileIsReadableText) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kFrame));
  ASSERT_TRUE(store.WriteDword(kFrame, "X", static_cast<std::uint32_t>(-8)));
  ASSERT_TRUE(store.WriteString(kFrame, "Title", "a=b"));
  ASSERT_TRUE(store.CreateKey(std::string(kRoot) + "\\Toolbars\\Bar1"));
  ASSERT_TRUE(store.WriteBinary(std::string(kRoot) + "\\Toolbars\\Bar1", "",
                                std::vector<std::uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ(FileText(), "; Orvalis settings\n\n"
                        "[Frame]\n"
                        "X=dword:-8\n"
                        "Title=sz:a\\=b\n"
                        "\n"
                        "[Toolbars/Bar1]\n"
                        "@=hex:0aff\n");
}

TEST_F(SettingsStoreTest, HandEditedLinesAreRead) {
  WriteFileText("\xEF\xBB\xBF# edited by hand\r\n"
                "  [Frame]  \r\n"
                "  X = dword:0x10  \r\n"
                "Y=dword:4294967295\n"
                "Title = sz:Hallo Welt\n"
                "Data = hex:0A, 0b ,FF\n");
  SettingsStore store;
  EXPECT_EQ(store.ReadDword(kFrame, "X"), 16u);
  EXPECT_EQ(store.ReadDword(kFrame, "Y"), 0xFFFFFFFFu);
  EXPECT_EQ(store.ReadString(kFrame, "Title"), "Hallo Welt");
  EXPECT_EQ(store.ReadBinary(kFrame, "Data"), (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF}));
}

// A line is a key's header when its first character past blanks (and past the byte-order mark
// on the first line) is a '[', whatever follows; a change finds its key's lines as the parser
// takes them.
TEST(SettingsText, AHeaderIsALineThatStartsWithABracket) {
  struct Case {
    const char *name;
    std::string text, changed; // after X=dword:5 written to [Frame]
  };
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"plain", "[Frame]\nA=dword:1\n", "[Frame]\nA=dword:1\nX=dword:5\n"},
      {"blanks before", " \t[Frame]\nA=dword:1\n", " \t[Frame]\nA=dword:1\nX=dword:5\n"},
      {"byte-order mark", bom + " [Frame]\nA=dword:1", bom + " [Frame]\nA=dword:1\nX=dword:5"},
      {"header without its line end", "[Plot]\nA=dword:1\n[Frame]",
       "[Plot]\nA=dword:1\n[Frame]\nX=dword:5"},
      {"text before the bracket", "x[Frame]\nA=dword:1\n",
       "x[Frame]\nA=dword:1\n\n[Frame]\nX=dword:5\n"},
      {"carriage return before", "\r[Frame]\nA=dword:1\n",
       "\r[Frame]\nA=dword:1\n\n[Frame]\nX=dword:5\n"},
      {"brackets in values and comments",
       "[Plot]\nV=sz:\\[Frame]\nW=sz:a[Frame]\n;[Frame]\n# [Frame]\n =[Frame]\n\t[Frame]\r\n"
       "A=dword:1\r\n",
       "[Plot]\nV=sz:\\[Frame]\nW=sz:a[Frame]\n;[Frame]\n# [Frame]\n =[Frame]\n\t[Frame]\r\n"
       "A=dword:1\r\nX=dword:5\n"},
      {"a broken header ends the key", "[Frame]\nA=dword:1\n[[[[\nB=dword:2\n",
       "[Frame]\nA=dword:1\nX=dword:5\n[[[[\nB=dword:2\n"},
      {"brackets behind a header", "[Frame]\nA=dword:1\n [Plot][[\nB=dword:2\n",
       "[Frame]\nA=dword:1\nX=dword:5\n [Plot][[\nB=dword:2\n"},
  };
  platform::SettingsChange change{platform::SettingsChange::SetValue, {"Frame"}, "X", {}};
  change.value.name = "X";
  change.value.type = SettingsType::Dword;
  change.value.dword = 5;
  for (const Case &c : cases) {
    std::string text = c.text;
    platform::EditSettingsText(text, change);
    EXPECT_EQ(text, c.changed) << c.name;
    // The parser reads the change where it was made.
    SettingsStore::Tree tree;
    platform::ParseSettingsText(text, tree);
    const auto frame = tree.root.keys.find("frame");
    ASSERT_NE(frame, tree.root.keys.end()) << c.name;
    const auto x = frame->second->values.find("x");
    ASSERT_NE(x, frame->second->values.end()) << c.name;
    EXPECT_EQ(x->second.dword, 5u) << c.name;
  }
}

// Long lines of brackets (a value of them, which the store writes escaped, or lines a damaged
// file holds) cost a change no more than reading them, and the keys behind them are found.
TEST_F(SettingsStoreTest, LinesOfBracketsCostAChangeNoMoreThanReadingThem) {
  const std::string brackets(1 << 20, '[');
  std::string escaped;
  for (std::size_t i = 0; i < brackets.size(); ++i)
    escaped += i % 3 ? "\\[" : "[";
  WriteFileText("[Frame]\nX=dword:1\nEscaped=sz:" + escaped + "\nx" + brackets + "\n" +
                "[Trash]\n " + brackets + "\nLost=dword:1\n[Plot]\nY=dword:2\n");
  // The child runs this test again from its start: it removes its own copy of the folder.
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{512} << 20, 10, 120), [&] {
    SettingsStore store;
    bool done = store.WriteDword(kFrame, "X", 3) && store.WriteDword(kPlot, "Y", 4) &&
                store.WriteString(kFrame, "Brackets", brackets) &&
                store.DeleteKey(std::string(kRoot) + "\\Trash") && store.WriteDword(kPlot, "Z", 5);
    SettingsStore again;
    done = done && again.ReadDword(kFrame, "X") == 3u && again.ReadDword(kPlot, "Y") == 4u &&
           again.ReadDword(kPlot, "Z") == 5u && again.ReadString(kFrame, "Brackets") == brackets &&
           again.ReadString(kFrame, "Escaped")->size() == brackets.size() &&
           *again.SubKeys(kRoot) == (std::vector<std::string>{"Frame", "Plot"}) &&
           FileText().find(" " + brackets + "\nLost=dword:1\n") != std::string::npos;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    return done;
  });
}

TEST_F(SettingsStoreTest, DamagedLinesAreSkipped) {
  std::string deepHeader = "[";
  for (int i = 0; i < 600; ++i)
    deepHeader += i ? "/k" : "k";
  deepHeader += "]\nDeep=dword:1\n";
  WriteFileText("Orphan=dword:1\n" // before any key
                "[Frame]\n"
                "Good=dword:5\n"
                "NoType=5\n"
                "BadType=float:1.5\n"
                "Big=dword:4294967296\n"
                "Neg=dword:-2147483649\n"
                "Junk=dword:12abc\n"
                "Odd=hex:abc\n"
                "NotHex=hex:zz\n"
                "=sz:nameless\n"
                "just text\n"
                "Cut=sz:ends in \\\n"
                "[Broken\n"
                "InBroken=dword:1\n"
                "[Frame//Empty]\n"
                "InEmpty=dword:1\n" +
                deepHeader +
                "[Frame]\n"
                "Later=sz:" +
                std::string(1 << 20, 'v') + "\n" + std::string("\0\0\xff\xfe garbage\n", 13) +
                "Tail=dword:7");
  SettingsStore store;
  EXPECT_EQ(store.ReadDword(kFrame, "Good"), 5u);
  EXPECT_EQ(store.ReadDword(kFrame, "Tail"), 7u);
  EXPECT_EQ(store.ReadString(kFrame, "Later")->size(), 1u << 20);
  EXPECT_EQ(store.ReadString(kFrame, "Cut"), "ends in ");
  for (const char *skipped : {"NoType", "BadType", "Big", "Neg", "Junk", "Odd", "NotHex",
                              "InBroken", "InEmpty", "Orphan", ""})
    EXPECT_EQ(store.TypeOf(kFrame, skipped), std::nullopt) << skipped;
  EXPECT_EQ(store.TypeOf(kRoot, "Orphan"), std::nullopt);
  EXPECT_EQ(*store.SubKeys(kRoot), std::vector<std::string>{"Frame"});
  // The next write changes its own line only: what was skipped stays for whoever wrote it.
  ASSERT_TRUE(store.WriteDword(kFrame, "Good", 6));
  EXPECT_NE(FileText().find("garbage"), std::string::npos);
  EXPECT_NE(FileText().find("InBroken=dword:1"), std::string::npos);
  SettingsStore again;
  EXPECT_EQ(again.ReadDword(kFrame, "Good"), 6u);
  EXPECT_EQ(again.ReadDword(kFrame, "Tail"), 7u);
}

TEST_F(SettingsStoreTest, RandomBytesNeverBreakTheStore) {
  std::mt19937 random(1234);
  for (int round = 0; round < 50; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 4000);
    const char alphabet[] = "[]/\\=@:;#\n\r\t xsdwordhexz0123456789";
    for (int i = 0; i < length; ++i) {
      text += random() % 4 ? alphabet[random() % (sizeof alphabet - 1)]
                           : static_cast<char>(random() % 256);
    }
    WriteFileText(text);
    SettingsStore store;
    ASSERT_TRUE(store.KeyExists(kRoot));
    const auto keys = store.SubKeys(kRoot);
    ASSERT_TRUE(keys);
    // Whatever was read survives a write and a new read unchanged.
    ASSERT_TRUE(store.CreateKey(kFrame));
    ASSERT_TRUE(store.WriteDword(kFrame, "Marker", static_cast<std::uint32_t>(round)));
    SettingsStore again;
    EXPECT_EQ(again.ReadDword(kFrame, "Marker"), static_cast<std::uint32_t>(round));
    for (const std::string &k : *keys)
      EXPECT_TRUE(again.KeyExists(std::string(kRoot) + "\\" + k));
  }
}

TEST_F(SettingsStoreTest, UnusableFileIsNeitherReadNorReplaced) {
  fs::create_directory(File()); // a folder where the file should be
  SettingsStore store;
  EXPECT_FALSE(store.CreateKey(kFrame));
  EXPECT_FALSE(store.KeyExists(kRoot));
  EXPECT_TRUE(fs::is_directory(File()));
  fs::remove(File());

  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0); // must not block
  EXPECT_FALSE(store.CreateKey(kFrame));
  EXPECT_EQ(store.ReadDword(kFrame, "X"), std::nullopt);
  EXPECT_TRUE(fs::is_fifo(File()));
}

// Keeps writes of this process below a file size, as a full disk would.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(SettingsStoreTest, FailedWriteLeavesTheOldFile) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kFrame));
  ASSERT_TRUE(store.WriteDword(kFrame, "X", 1));
  const std::string before = FileText();
  {
    FileSizeLimit limit(before.size() + 100);
    EXPECT_FALSE(store.WriteString(kFrame, "Long", std::string(10000, 'l')));
  }
  EXPECT_EQ(FileText(), before);
  // No temporary left, only the lock that writers take.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));
  // The failed value is not seen, neither by this store nor by a new one.
  EXPECT_EQ(store.ReadString(kFrame, "Long"), std::nullopt);
  EXPECT_EQ(SettingsStore().ReadString(kFrame, "Long"), std::nullopt);
  EXPECT_EQ(store.ReadDword(kFrame, "X"), 1u);
  EXPECT_TRUE(store.WriteDword(kFrame, "X", 2));
  EXPECT_EQ(SettingsStore().ReadDword(kFrame, "X"), 2u);
}

TEST_F(SettingsStoreTest, UnchangedWriteLeavesTheFileAlone) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kFrame));
  ASSERT_TRUE(store.WriteString(kFrame, "Name", "a"));
  ASSERT_TRUE(store.WriteDword(kFrame, "N", 7));
  // A second link holds the file: a rewrite puts a new file in its place, with one link.
  const fs::path held = dir_ / "held.ini";
  fs::create_hard_link(File(), held);
  const auto links = [&] { return fs::hard_link_count(File()); };
  ASSERT_EQ(links(), 2u);
  EXPECT_TRUE(store.WriteString(kFrame, "NAME", "a"));
  EXPECT_TRUE(store.WriteDword(kFrame, "n", 7));
  EXPECT_TRUE(store.CreateKey(kFrame));
  EXPECT_EQ(links(), 2u);
  // A value of another type, or a new one, is a change.
  EXPECT_TRUE(store.WriteString(kFrame, "N", "7"));
  EXPECT_EQ(links(), 1u);
  EXPECT_EQ(SettingsStore().ReadString(kFrame, "N"), "7");
  // A hand-edited line holding the value already stays as it is.
  WriteFileText("[Frame]\nName = sz:a\nN = dword:0x7\n");
  const std::string edited = FileText();
  EXPECT_TRUE(store.WriteString(kFrame, "Name", "a"));
  EXPECT_TRUE(store.WriteDword(kFrame, "N", 7));
  EXPECT_EQ(FileText(), edited);
  EXPECT_EQ(SettingsStore().ReadString(kFrame, "Name"), "a");
}

// A change rewrites its own line only: comments, blank lines, lines the store cannot read and
// the layout of every other line stay, whatever the change.
TEST_F(SettingsStoreTest, AHandEditedFileKeepsEveryLineNotChanged) {
  WriteFileText("\xEF\xBB\xBF# by hand\r\n"
                "[Frame]\r\n"
                "  X = dword:0x10  \r\n"
                "; the window's place\n"
                "Broken line\n"
                "Y=dword:nonsense\n"
                "Old=dword:3\n"
                "W = dword:640\n"
                "\n"
                "[Trash]\n"
                "; all of this goes\n"
                "A=dword:1\n"
                "[Plot/]\n"
                "Z=dword:1\n"
                "# end");
  SettingsStore store;
  EXPECT_TRUE(store.WriteDword(kFrame, "x", 17));
  EXPECT_TRUE(store.DeleteValue(kFrame, "Old"));
  EXPECT_TRUE(store.WriteDword(kFrame, "New", 1));
  EXPECT_TRUE(store.DeleteKey(std::string(kRoot) + "\\Trash"));
  EXPECT_TRUE(store.CreateKey(kPlot));
  EXPECT_TRUE(store.WriteString(kRoot, "Top", "t"));
  EXPECT_EQ(FileText(), "\xEF\xBB\xBF# by hand\r\n"
                        "[Frame]\r\n"
                        "X=dword:17\r\n"
                        "; the window's place\n"
                        "Broken line\n"
                        "Y=dword:nonsense\n"
                        "W = dword:640\n"
                        "New=dword:1\n"
                        "\n"
                        "[Plot/]\n"
                        "Z=dword:1\n"
                        "# end\n"
                        "\n"
                        "[Plot]\n"
                        "\n"
                        "[]\n"
                        "Top=sz:t\n");
}

// A value that a hand-edited file holds twice reads as its last line; a change rewrites that
// line, in the spelling it has there, and a deletion takes every line of it.
TEST_F(SettingsStoreTest, AValueHeldTwiceChangesOnTheLineThatIsRead) {
  struct Case {
    const char *name;
    std::string text, written, deleted;
  };
  const Case cases[] = {
      {"twice in one section", "[Frame]\nX=dword:1\n; hand\nx = dword:2\nY=dword:0\n",
       "[Frame]\nX=dword:1\n; hand\nx=dword:7\nY=dword:0\n", "[Frame]\n; hand\nY=dword:0\n"},
      {"in two sections of the key", "[Frame]\nX=dword:1\n[Plot]\nX=dword:5\n[frame]\nX=sz:zwei\n",
       "[Frame]\nX=dword:1\n[Plot]\nX=dword:5\n[frame]\nX=dword:7\n",
       "[Frame]\n[Plot]\nX=dword:5\n[frame]\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(c.text);
    SettingsStore store;
    EXPECT_NE(store.ReadDword(kFrame, "X"), 1u);
    ASSERT_TRUE(store.WriteDword(kFrame, "X", 7));
    EXPECT_EQ(FileText(), c.written);
    EXPECT_EQ(DwordInFile(kFrame, "X"), 7u);
    ASSERT_TRUE(store.DeleteValue(kFrame, "X"));
    EXPECT_EQ(FileText(), c.deleted);
  }
}

// A key erased takes everything below it and nothing above: a parent that had no header of its
// own keeps being a key, spelled as before.
TEST_F(SettingsStoreTest, AKeyErasedKeepsItsParent) {
  struct Case {
    const char *name;
    std::string text;
    std::string erased;                  // below the root
    std::vector<std::string> keys, gone; // below the root, afterwards
    std::vector<std::string> rootKeys;
  };
  const Case cases[] = {
      {"parent only in the key's header",
       "[plot/Sub]\nV=dword:1\n",
       "Plot\\Sub",
       {"plot"},
       {"plot\\Sub"},
       {"plot"}},
      {"parent of a deeper key",
       "[Plot/B/C]\n[Frame]\n",
       "Plot\\B\\C",
       {"Plot\\B", "Plot", "Frame"},
       {"Plot\\B\\C"},
       {"Frame", "Plot"}},
      {"parent with another child",
       "[Plot/A]\n[Plot/B/C]\nV=dword:1\n",
       "Plot\\B",
       {"Plot\\A"},
       {"Plot\\B", "Plot\\B\\C"},
       {"Plot"}},
      {"below the root", "[Frame]\nX=dword:1\n[Plot]\n", "Frame", {"Plot"}, {"Frame"}, {"Plot"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(c.text);
    ASSERT_TRUE(SettingsStore().DeleteKey(std::string(kRoot) + "\\" + c.erased));
    std::thread([&] { // a reading of the file alone
      SettingsStore after;
      for (const std::string &key : c.keys)
        EXPECT_TRUE(after.KeyExists(std::string(kRoot) + "\\" + key)) << key;
      for (const std::string &key : c.gone)
        EXPECT_FALSE(after.KeyExists(std::string(kRoot) + "\\" + key)) << key;
      EXPECT_EQ(after.SubKeys(kRoot), c.rootKeys);
    })
        .join();
  }
}

// A value with brackets, as the store writes it (escaped, past the line's start), is no header: a
// change finds every line of its key, and a key erased leaves none of its values to the key above
// it.
TEST_F(SettingsStoreTest, AValueWithBracketsKeepsItsLinesInItsKey) {
  const std::string root = kRoot;
  const std::string plot = root + " [Plot]\n" + kPlot + " | Y = dword 2\n";
  const std::string frame = root + " [Frame]\n";
  const std::string brackets = std::string(kFrame) + " | V = text a[b] [c\n";
  struct Case {
    const char *name;
    std::function<bool(SettingsStore &)> change;
    std::string after;
  };
  const Case cases[] = {
      {"key erased", [](SettingsStore &s) { return s.DeleteKey(kFrame); }, plot},
      {"value written", [](SettingsStore &s) { return s.WriteDword(kFrame, "B", 5); },
       frame + kFrame + " | B = dword 5\n" + brackets + plot},
      {"value erased", [](SettingsStore &s) { return s.DeleteValue(kFrame, "B"); },
       frame + brackets + plot},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText("[Plot]\nY=dword:2\n[Frame]\nV=sz:a\\[b\\] \\[c\nB=dword:2\n");
    SettingsStore store;
    ASSERT_EQ(store.ReadString(kFrame, "V"), "a[b] [c");
    ASSERT_TRUE(c.change(store));
    std::string read;
    std::thread([&] { // a reading of the file alone
      SettingsStore after;
      DumpSettings(after, kRoot, read);
    })
        .join();
    EXPECT_EQ(read, c.after) << FileText();
  }
}

// Whatever a hand-edited file holds (keys in several places and spellings, values twice, lines
// that mean nothing), the file each change leaves reads as the store answers right after it.
TEST_F(SettingsStoreTest, ChangesOnAnyTextReadBackAsMade) {
  WriteFileText("[frame]\nX=dword:1\n; note\n[Plot]\nA=sz:a\n[FRAME]\nx=dword:2\nbad\n"
                "X=dword:3\n[Frame/Sub]\n\n[Frame/Sub/Deep]\n@=sz:d\n[]\nR=dword:1");
  const std::string sub = std::string(kFrame) + "\\Sub";
  const std::vector<std::string> keys = {kFrame, sub, sub + "\\Deep", kPlot, kRoot};
  const std::vector<std::string> names = {"X", "x", "A", "", "@", "Neu"};
  std::mt19937 random(11);
  SettingsStore store;
  for (int step = 0; step < 300; ++step) {
    const std::string &key = keys[random() % keys.size()];
    const std::string &name = names[random() % names.size()];
    const unsigned value = random() % 3;
    MakeChange(store, random(), key, name, value);
    std::string made;
    DumpSettings(store, kRoot, made);
    WriteFileText(FileText() + "\n; read anew\n");
    std::string read;
    DumpSettings(store, kRoot, read);
    ASSERT_EQ(read, made) << "step " << step << "\n" << FileText();
  }
}

TEST_F(SettingsStoreTest, SeveralStringsAreWrittenWholeOrNotAtAll) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kFrame));
  ASSERT_TRUE(store.WriteDword(kFrame, "MRU1", 5));
  using Texts = std::vector<SettingsStore::NamedText>;
  EXPECT_TRUE(store.WriteStrings(kFrame, Texts{{"MRU0", "a"}, {"mru1", "b"}, {"MRU2", ""}}));
  SettingsStore fresh;
  EXPECT_EQ(fresh.ReadString(kFrame, "MRU0"), "a");
  EXPECT_EQ(fresh.ReadString(kFrame, "MRU1"), "b"); // the type goes with the value
  EXPECT_EQ(fresh.ReadString(kFrame, "MRU2"), "");
  const std::string before = FileText();
  // One name beyond the limit: none of the values is written.
  const std::string tooLong(SettingsStore::kMaxValueName + 1, 'n');
  EXPECT_FALSE(store.WriteStrings(kFrame, Texts{{"MRU0", "x"}, {tooLong, "y"}}));
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(store.ReadString(kFrame, "MRU0"), "a");
}

TEST_F(SettingsStoreTest, EveryUseSeesTheFileAsItIsNow) {
  SettingsStore first;
  SettingsStore second;
  ASSERT_TRUE(first.CreateKey(kFrame));
  ASSERT_TRUE(first.WriteDword(kFrame, "A", 1));
  EXPECT_EQ(second.ReadDword(kFrame, "A"), 1u);
  ASSERT_TRUE(second.WriteDword(kFrame, "B", 2));
  ASSERT_TRUE(first.WriteDword(kFrame, "C", 3)); // keeps B
  EXPECT_EQ(second.ReadDword(kFrame, "B"), 2u);
  EXPECT_EQ(second.ReadDword(kFrame, "C"), 3u);
  fs::remove(File());
  EXPECT_FALSE(first.KeyExists(kFrame));
  // Nothing of the file that went comes back with the next write.
  EXPECT_TRUE(first.WriteDword(kFrame, "D", 4));
  const auto values = second.Values(kFrame);
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].name, "D");
}

// Opening a key that this program read a moment ago trusts the file's stamp; where another
// program rewrote the file in place, at the same size and within the clock's tick (restored here
// as a coarse clock leaves it), deleting the key, the next write makes the key again and the
// value is kept.
TEST_F(SettingsStoreTest, AKeyGoneUnseenIsMadeAgainByTheWrite) {
  WriteFileText("[Frame]\nX=dword:1\n");
  SettingsStore store;
  ASSERT_EQ(store.ReadDword(kFrame, "X"), 1u);
  struct stat before {};
  ASSERT_EQ(::stat(File().c_str(), &before), 0);
  const std::string other = "[Plot]\nY=dword:22\n";
  ASSERT_EQ(other.size(), FileText().size());
  const int fd = ::open(File().c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
  ASSERT_EQ(FileText(), other);

  EXPECT_TRUE(store.CreateKey(kFrame));
  EXPECT_TRUE(store.WriteDword(kFrame, "X", 5));
  EXPECT_EQ(DwordInFile(kFrame, "X"), 5u);
  EXPECT_EQ(DwordInFile(kPlot, "Y"), 22u);
}

// A write that makes its missing key keeps the limits of names and of the file: what breaks one
// is refused whole, the key is not made and the file stays as it was.
TEST_F(SettingsStoreTest, AWriteThatMakesItsKeyKeepsTheLimits) {
  const std::string longestKey(SettingsStore::kMaxKeyName, 'k');
  const std::string longestName(SettingsStore::kMaxValueName, 'n');
  std::string deepest = kRoot;
  for (std::size_t i = 0; i < SettingsStore::kMaxDepth; ++i)
    deepest += "\\D";
  struct Case {
    const char *name;
    std::string key, value, text;
    bool written;
  };
  const Case cases[] = {
      {"longest names", std::string(kRoot) + "\\" + longestKey, longestName, "t", true},
      {"key name too long", std::string(kRoot) + "\\" + longestKey + "k", "V", "t", false},
      {"key name too long below a new key", std::string(kPlot) + "\\" + longestKey + "k", "V", "t",
       false},
      {"value name too long", kPlot, longestName + "n", "t", false},
      {"deepest key", deepest, "V", "t", true},
      {"one level too deep", deepest + "\\D", "V", "t", false},
      {"text beyond the file's size", kPlot, "V", std::string(SettingsStore::kMaxFileBytes, 't'),
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText("[Frame]\nX=dword:1\n");
    SettingsStore store;
    EXPECT_FALSE(store.KeyExists(c.key));
    EXPECT_EQ(store.WriteString(c.key, c.value, c.text), c.written);
    std::thread([&] { // a reading of the file alone
      SettingsStore after;
      EXPECT_EQ(after.KeyExists(c.key), c.written);
      EXPECT_EQ(after.ReadString(c.key, c.value), c.written ? std::optional(c.text) : std::nullopt);
      EXPECT_FALSE(after.KeyExists(kPlot));
      EXPECT_EQ(after.ReadDword(kFrame, "X"), 1u);
    })
        .join();
    if (!c.written) {
      EXPECT_EQ(FileText(), "[Frame]\nX=dword:1\n");
    }
  }
}

// The same for the counts of keys and values in the file: a write that makes its key takes the
// last key and the last value the file may hold, and is refused whole one beyond, or where it
// needs two and there is room for one; nothing of the file is lost either way.
TEST_F(SettingsStoreTest, AWriteThatMakesItsKeyKeepsTheCountLimits) {
  // [Frame] with X, then `keys` keys below the root holding `values` values, a thousand a key.
  const auto fileWith = [](std::size_t keys, std::size_t values) {
    std::string text = "[Frame]\nX=dword:1\n";
    text.reserve(values * 14 + keys * 10);
    for (std::size_t k = 0, v = 0; k < keys; ++k) {
      text += "[K" + std::to_string(k) + "]\n";
      for (const std::size_t end = std::min(values, v + 1000); v < end; ++v)
        text += "v" + std::to_string(v) + "=dword:0\n";
    }
    return text;
  };
  // Each case writes texts of its own: one written again as this program last wrote it would be
  // no change of its own, and the file would keep what the case before it found.
  using Texts = std::vector<SettingsStore::NamedText>;
  const std::size_t keys = SettingsStore::kMaxKeys, values = SettingsStore::kMaxValues;
  struct Case {
    const char *name;
    std::size_t fillerKeys, fillerValues; // besides [Frame] and X
    std::string key;
    Texts texts;
    bool written;
  };
  const Case cases[] = {
      {"the last key", keys - 2, 0, kPlot, {{"V", "t1"}}, true},
      {"a key beyond the limit", keys - 1, 0, kPlot, {{"V", "t2"}}, false},
      {"two keys with room for one",
       keys - 2,
       0,
       std::string(kPlot) + "\\Sub",
       {{"V", "t3"}},
       false},
      {"the last value", 1000, values - 2, kPlot, {{"V", "t4"}}, true},
      {"a value beyond the limit", 1000, values - 1, kPlot, {{"V", "t5"}}, false},
      {"two values with room for one", 1000, values - 2, kPlot, {{"V", "t6"}, {"W", "t7"}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = fileWith(c.fillerKeys, c.fillerValues);
    WriteFileText(before);
    SettingsStore store;
    EXPECT_FALSE(store.KeyExists(c.key));
    EXPECT_EQ(store.WriteStrings(c.key, c.texts), c.written);
    if (!c.written) {
      EXPECT_TRUE(FileText() == before);
    }
    std::thread([&] { // a reading of the file alone
      SettingsStore after;
      EXPECT_EQ(after.KeyExists(c.key), c.written);
      EXPECT_EQ(after.KeyExists(kPlot), c.written);
      for (const SettingsStore::NamedText &t : c.texts)
        EXPECT_EQ(after.ReadString(c.key, t.name),
                  c.written ? std::optional(t.text) : std::nullopt);
      EXPECT_EQ(after.ReadDword(kFrame, "X"), 1u);
      const auto rootKeys = after.SubKeys(kRoot);
      ASSERT_TRUE(rootKeys);
      EXPECT_EQ(rootKeys->size(), 1 + c.fillerKeys + (c.written ? 1 : 0));
      const std::string last = std::string(kRoot) + "\\K" + std::to_string(c.fillerKeys - 1);
      const auto lastValues = after.Values(last);
      ASSERT_TRUE(lastValues);
      EXPECT_EQ(lastValues->size(),
                c.fillerValues ? c.fillerValues - (c.fillerKeys - 1) * 1000 : 0);
    })
        .join();
  }
}

TEST_F(SettingsStoreTest, MachineSettingsAreASecondFile) {
  SettingsStore user(SettingsHive::CurrentUser);
  SettingsStore machine(SettingsHive::LocalMachine);
  ASSERT_TRUE(machine.CreateKey(kFrame));
  ASSERT_TRUE(machine.WriteDword(kFrame, "X", 9));
  EXPECT_FALSE(user.KeyExists(kFrame));
  EXPECT_EQ(SettingsStore(SettingsHive::LocalMachine).ReadDword(kFrame, "X"), 9u);
}

} // namespace

namespace {

// Changes of every kind, through two stores of the file, as a start-up or a restored recent
// list makes them.
void ChangeMuch(SettingsStore &a, SettingsStore &b) {
  using Texts = std::vector<SettingsStore::NamedText>;
  ASSERT_TRUE(a.CreateKey(kFrame));
  ASSERT_TRUE(b.CreateKey(std::string(kPlot) + "\\Achsen"));
  ASSERT_TRUE(a.WriteDword(kFrame, "X", 3));
  ASSERT_TRUE(b.WriteString(kPlot, "Titel", "Nacht"));
  ASSERT_TRUE(a.WriteStrings(kPlot, Texts{{"MRU0", "a"}, {"MRU1", "b"}, {"Titel", "Tag"}}));
  ASSERT_TRUE(b.WriteBinary(kFrame, "Bytes", std::vector<std::uint8_t>{1, 2, 250}));
  ASSERT_TRUE(a.DeleteValue(kPlot, "MRU1"));
  ASSERT_TRUE(b.WriteDword(kFrame, "x", 4));
  ASSERT_TRUE(a.DeleteKey(std::string(kPlot) + "\\Achsen"));
  EXPECT_EQ(b.ReadString(kPlot, "Titel"), "Tag"); // each store sees the other's changes
  EXPECT_EQ(a.ReadDword(kFrame, "X"), 4u);
}

} // namespace

TEST_F(SettingsStoreTest, ABatchWritesOnceAtItsEndTheBytesOfWritingEachChange) {
  // Each change written at once, to a file of another folder: this program has seen nothing of
  // it yet, as nothing of the batch's file.
  const fs::path each = dir_ / "each";
  ::setenv("ORVALIS_CONFIG_DIR", each.c_str(), 1);
  fs::create_directory(each);
  std::ofstream(each / "registry.ini", std::ios::binary) << "[Frame]\nY=dword:1\n";
  {
    SettingsStore a, b;
    ChangeMuch(a, b);
  }
  std::stringstream eachText;
  eachText << std::ifstream(each / "registry.ini", std::ios::binary).rdbuf();
  const std::string eachAtOnce = eachText.str();
  fs::remove_all(each);
  ::setenv("ORVALIS_CONFIG_DIR", dir_.c_str(), 1);
  WriteFileText("[Frame]\nY=dword:1\n");
  const fs::path held = dir_ / "held.ini";
  fs::create_hard_link(File(), held);
  {
    const SettingsStore::Batch outer;
    SettingsStore a, b;
    {
      const SettingsStore::Batch inner; // nested: the outer one writes
      ChangeMuch(a, b);
    }
    EXPECT_EQ(fs::hard_link_count(File()), 2u); // not yet written
    EXPECT_EQ(SettingsStore().ReadDword(kFrame, "X"), 4u);
  }
  EXPECT_EQ(fs::hard_link_count(File()), 1u);
  EXPECT_EQ(FileText(), eachAtOnce);
  EXPECT_EQ(FolderEntries().size(), 3u); // the file, the held link and the lock, no temporary

  // A batch that reads only, or writes what the file holds, leaves the file alone.
  fs::remove(held);
  fs::create_hard_link(File(), held);
  {
    const SettingsStore::Batch batch;
    SettingsStore store;
    EXPECT_EQ(store.ReadDword(kFrame, "Y"), 1u);
    EXPECT_TRUE(store.WriteDword(kFrame, "X", 4));
    EXPECT_TRUE(store.CreateKey(kPlot));
  }
  EXPECT_EQ(fs::hard_link_count(File()), 2u);
  // The next batch sees what was written to the file in between.
  WriteFileText("[Frame]\nY=dword:5\n");
  {
    const SettingsStore::Batch batch;
    EXPECT_EQ(SettingsStore().ReadDword(kFrame, "Y"), 5u);
    EXPECT_EQ(SettingsStore().ReadDword(kFrame, "X"), std::nullopt);
  }
}

TEST_F(SettingsStoreTest, ABatchCoversOnlyItsFileAndAFailedEndKeepsTheOldOne) {
  SettingsStore user;
  ASSERT_TRUE(user.CreateKey(kFrame));
  {
    const SettingsStore::Batch machineOnly(SettingsHive::LocalMachine);
    EXPECT_TRUE(user.WriteDword(kFrame, "X", 1));
    EXPECT_NE(FileText().find("X=dword:1"), std::string::npos); // written at once
  }
  const std::string before = FileText();
  {
    FileSizeLimit limit(before.size() + 100);
    const SettingsStore::Batch batch;
    EXPECT_TRUE(user.WriteString(kFrame, "Long", std::string(10000, 'l')));
  }
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));
  EXPECT_EQ(user.ReadString(kFrame, "Long"), std::nullopt);
  EXPECT_EQ(user.ReadDword(kFrame, "X"), 1u);
}

TEST_F(SettingsStoreTest, ABatchEndsOnWhatAnotherProgramWroteMeanwhile) {
  WriteFileText("[Frame]\nX=dword:1\nOld=dword:2\n");
  {
    const SettingsStore::Batch batch;
    SettingsStore store;
    ASSERT_TRUE(store.WriteDword(kFrame, "Y", 5));
    ASSERT_TRUE(store.DeleteValue(kFrame, "X"));
    ASSERT_TRUE(store.CreateKey(kPlot));
    ASSERT_TRUE(store.DeleteKey(kPlot));
    ASSERT_TRUE(store.CreateKey(std::string(kPlot) + "\\Achsen"));
    // Another program, between two commands of this one.
    WriteFileText("[Frame]\nX=dword:1\nOld=dword:3\nZ=dword:9\n[Plot]\nTitel=sz:Tag\n");
  }
  SettingsStore after;
  EXPECT_EQ(after.ReadDword(kFrame, "Y"), 5u);
  EXPECT_EQ(after.ReadDword(kFrame, "X"), std::nullopt);
  EXPECT_EQ(after.ReadDword(kFrame, "Old"), 3u);
  EXPECT_EQ(after.ReadDword(kFrame, "Z"), 9u);
  EXPECT_EQ(after.ReadString(kPlot, "Titel"), std::nullopt); // deleted by this program
  EXPECT_TRUE(after.KeyExists(std::string(kPlot) + "\\Achsen"));
}

// A value this program found missing, and another program wrote since, is not this one's to
// delete; once seen, it is.
TEST_F(SettingsStoreTest, AValueSeenMissingIsNotDeletedOverAnotherProgramsWrite) {
  WriteFileText("[Frame]\nY=dword:1\n");
  SettingsStore store;
  EXPECT_EQ(store.ReadDword(kFrame, "X"), std::nullopt);
  WriteFileText("[Frame]\nX=dword:2\nY=dword:1\n"); // another program
  EXPECT_FALSE(store.DeleteValue(kFrame, "X"));
  EXPECT_EQ(DwordInFile(kFrame, "X"), 2u);
  EXPECT_EQ(store.ReadDword(kFrame, "X"), 2u);
  EXPECT_TRUE(store.DeleteValue(kFrame, "X"));
  EXPECT_EQ(DwordInFile(kFrame, "X"), std::nullopt);
}

// A value written again as this program last saw it leaves what another program wrote since;
// once the file was removed, everything written is new again.
TEST_F(SettingsStoreTest, AValueWrittenAsSeenKeepsAnotherProgramsChange) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kFrame));
  ASSERT_TRUE(store.WriteDword(kFrame, "X", 1));
  ASSERT_TRUE(store.WriteDword(kFrame, "Y", 1));
  WriteFileText("[Frame]\nX=dword:2\nY=dword:2\n"); // another program
  EXPECT_TRUE(store.WriteDword(kFrame, "X", 1));
  EXPECT_TRUE(store.WriteDword(kFrame, "Y", 3));
  EXPECT_EQ(SettingsStore().ReadDword(kFrame, "X"), 2u);
  EXPECT_EQ(SettingsStore().ReadDword(kFrame, "Y"), 3u);
  EXPECT_TRUE(store.WriteDword(kFrame, "X", 1)); // seen as 2 now: a change
  EXPECT_EQ(SettingsStore().ReadDword(kFrame, "X"), 1u);

  fs::remove(File());
  ASSERT_TRUE(store.CreateKey(kFrame));
  EXPECT_TRUE(store.WriteDword(kFrame, "X", 1));
  EXPECT_EQ(SettingsStore().ReadDword(kFrame, "X"), 1u);
}
