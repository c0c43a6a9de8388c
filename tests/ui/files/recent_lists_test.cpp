#include "ui/files/recent_lists.h"

#include "base/text/new_str.h"
#include "platform/command_enabler.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "platform/settings_fixture.h"
#include "ui/settings/settings_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int kGroup = 2;
const char kRoot[] = "Software\\Qantrel\\Orvalis";
using Names = std::vector<std::string>;

class RecentListsTest : public settingstest::SettingsStoreTest {
protected:
  void SetUp() override {
    SettingsStoreTest::SetUp();
    Prompts().Clear();
    RecentLists &lists = RecentLists::Instance();
    lists.FileMenu(kGroup).Setup(new SettingsKey(kRoot, "Edit", true), "MRU%dFile", 10, 1024);
    lists.DirMenu(kGroup).Setup(new SettingsKey(kRoot, "Edit", true), "MRU%dDir", 20, 1024);
  }
  void TearDown() override {
    EXPECT_EQ(Prompts().PendingAnswers(), 0u);
    RecentLists::Instance().Detach(kGroup);
    SettingsStoreTest::TearDown();
  }
  static ScriptedPrompter &Prompts() { return static_cast<ScriptedPrompter &>(GetPrompter()); }
  static RecentMenu &Files() { return RecentLists::Instance().FileMenu(kGroup); }
  static RecentMenu &Dirs() { return RecentLists::Instance().DirMenu(kGroup); }
  static Names Entries(RecentProfile &list) {
    Names out;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Has(i))
        out.push_back(list.Entry());
    return out;
  }
  std::string MakeFile(const char *name) {
    const auto p = dir_ / name;
    std::ofstream(p) << "x";
    return p.string();
  }
  std::string MakeDir(const char *name) {
    std::filesystem::create_directory(dir_ / name);
    return (dir_ / name).string();
  }
  std::string Missing(const char *name) const { return (dir_ / name).string(); }
  bool File(int command, std::string &out) {
    return RecentLists::Instance().ResolveFile(nullptr, kGroup, command, out);
  }
  bool Dir(int command, std::string &out) {
    return RecentLists::Instance().ResolveDir(nullptr, kGroup, command, out);
  }
};

TEST(RecentItemText, NumbersAndLetters) {
  struct Case {
    int i;
    bool submenu;
    const char *text;
  };
  for (const Case c : {Case{0, false, "&1 x"}, Case{9, false, "1&0 x"}, Case{12, false, "1&3 x"},
                       Case{9, true, "1&0 x"}, Case{10, true, "&a x"}, Case{35, true, "&z x"}})
    EXPECT_EQ(RecentItemText(c.i, "x", c.submenu), c.text) << c.i << " " << c.submenu;
}

TEST_F(RecentListsTest, AddPutsFileAndFolderOnTop) {
  RecentLists &lists = RecentLists::Instance();
  lists.Add(kGroup, "/data/a/x.xdf");
  lists.Add(kGroup, "/data/b/y.xdf");
  lists.Add(kGroup, "/data/a/z.xdf");
  EXPECT_EQ(Entries(Files()), (Names{"/data/a/z.xdf", "/data/b/y.xdf", "/data/a/x.xdf"}));
  EXPECT_EQ(Entries(Dirs()), (Names{"/data/a", "/data/b"}));
  EXPECT_EQ(Files().ItemText(0), "&1 /data/a/z.xdf");
  EXPECT_EQ(Files().ItemText(3), "");
  NewStr text;
  EXPECT_TRUE(Files().GetEntry(1, text));
  EXPECT_STREQ(text.text, "/data/b/y.xdf");
  EXPECT_FALSE(Files().GetEntry(5, text));
  EXPECT_STREQ(text.text, "");
  Files().RemoveCommand(15901);
  EXPECT_EQ(Entries(Files()), (Names{"/data/a/z.xdf", "/data/a/x.xdf"}));
  // Projects count their commands from 15950; unattached lists take nothing.
  EXPECT_EQ(lists.FileMenu(RecentLists::kProjects).Base(), 15950);
  lists.Add(3, "/data/c/w.xdf");
  EXPECT_EQ(lists.FileMenu(3).Count(), 0);
}

TEST_F(RecentListsTest, MissingFileIsRemovedSearchedOrKept) {
  const std::string kept = MakeFile("kept.qcm");
  const std::string found = MakeFile("found.qcm");
  Files().Add(Missing("gone.qcm").c_str());
  Files().Add(kept.c_str());
  std::string out;
  // An existing file resolves without a question.
  ASSERT_TRUE(File(15900, out));
  EXPECT_EQ(out, kept);
  // Cancel, and Yes with the dialog cancelled, keep the entry.
  Prompts().AnswerMessageBox(IDCANCEL).AnswerMessageBox(IDYES).AnswerOpenFile(std::nullopt);
  out.clear();
  EXPECT_FALSE(File(15901, out));
  EXPECT_FALSE(File(15901, out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Entries(Files()), (Names{kept, Missing("gone.qcm")}));
  // Yes: the search dialog offers the missing name's type first and asks again until an
  // existing file is picked; the pick goes on top.
  FileDialogResult pick, wrong;
  pick.folder = wrong.folder = dir_.string();
  pick.names = {"found.qcm"};
  wrong.names = {"auch-weg.qcm"};
  Prompts()
      .AnswerMessageBox(IDYES)
      .AnswerOpenFile(wrong)
      .AnswerMessageBox(IDOK, Missing("auch-weg.qcm") + " :\n\nDie Datei wurde nicht gefunden!")
      .AnswerOpenFile(pick);
  ASSERT_TRUE(File(15901, out));
  EXPECT_EQ(out, found);
  const auto &r = Prompts().Records();
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[6].file.title, "Datei suchen:");
  EXPECT_EQ(r[5].caption, "Datei suchen:");
  EXPECT_EQ(r[3].caption, "Fehler:");
  EXPECT_EQ(r[3].text, "Die ausgewählte Datei\n\n   " + Missing("gone.qcm") +
                           "\n\nkonnte nicht gefunden werden! Möchten Sie nach der Datei suchen?");
  EXPECT_EQ(r[3].type & 0xF, MB_YESNOCANCEL);
  EXPECT_EQ(r[3].icon, MB_ICONQUESTION);
  EXPECT_EQ(r[4].file.title, "Datei suchen:");
  EXPECT_EQ(r[4].file.filter.substr(0, 31), "Gesuchter Dateityp|*.qcm|Brelix");
  EXPECT_EQ(r[4].file.defaultExt, "qcm");
  EXPECT_EQ(Entries(Files()), (Names{found, kept, Missing("gone.qcm")}));
  // No: the entry goes.
  Prompts().AnswerMessageBox(IDNO, "konnte nicht gefunden werden");
  EXPECT_FALSE(File(15902, out));
  EXPECT_EQ(Entries(Files()), (Names{found, kept}));
}

TEST_F(RecentListsTest, CleaningTheFileList) {
  const std::string a = MakeFile("a.xdf");
  const std::string b = MakeFile("b.xdf");
  for (const std::string &name : {a, Missing("x.xdf"), b, Missing("y.xdf")})
    Files().Add(name.c_str());
  std::string out;
  EXPECT_FALSE(File(15910, out)); // "Bereinigen" follows the ten slots
  EXPECT_EQ(Entries(Files()), (Names{b, a}));
  EXPECT_FALSE(File(15911, out)); // beyond the menu
  EXPECT_FALSE(File(15899, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(RecentListsTest, FoldersResolveSearchSortAndClean) {
  const std::string a = MakeDir("a");
  const std::string b = MakeDir("b");
  for (const std::string &name : {Missing("m1"), b, Missing("m2"), a})
    Dirs().Add(name.c_str());
  std::string out;
  // An existing folder moves to the top; a trailing separator is no hindrance.
  ASSERT_TRUE(Dir(15922, out));
  EXPECT_EQ(out, b);
  EXPECT_EQ(Entries(Dirs()), (Names{b, a, Missing("m2"), Missing("m1")}));
  // A missing folder: Yes answers it for a search from there, No removes it, Cancel keeps it.
  Prompts()
      .AnswerMessageBox(IDYES, "Das ausgewählte Verzeichnis\n\n   " + Missing("m2") +
                                   "\n\nkonnte nicht gefunden werden! Möchten Sie nach dem "
                                   "Verzeichnis suchen?")
      .AnswerMessageBox(IDCANCEL)
      .AnswerMessageBox(IDNO);
  ASSERT_TRUE(Dir(15922, out));
  EXPECT_EQ(out, Missing("m2"));
  out.clear();
  EXPECT_FALSE(Dir(15923, out));
  EXPECT_EQ(Entries(Dirs()).size(), 4u);
  EXPECT_FALSE(Dir(15922, out));
  EXPECT_EQ(Entries(Dirs()), (Names{b, a, Missing("m1")}));
  EXPECT_TRUE(out.empty());
  // "&Suchen" (the first item after the 20 slots): a chosen folder goes on top.
  const std::string c = MakeDir("c");
  Prompts().AnswerFolder(c).AnswerFolder(std::nullopt);
  ASSERT_TRUE(Dir(15940, out));
  EXPECT_EQ(out, c);
  EXPECT_EQ(Prompts().Records().back().folder.title, "Verzeichnis suchen:");
  out.clear();
  EXPECT_FALSE(Dir(15940, out));
  EXPECT_TRUE(out.empty());
  Dirs().Add(Missing("m3").c_str());
  // "S&ortieren", then "Be&reinigen" keeps the existing folders in their order.
  EXPECT_FALSE(Dir(15941, out));
  EXPECT_EQ(Entries(Dirs()), (Names{a, b, c, Missing("m1"), Missing("m3")}));
  EXPECT_FALSE(Dir(15942, out));
  EXPECT_EQ(Entries(Dirs()), (Names{a, b, c}));
  // An empty slot gives nothing; beyond the extra items out stays as it was.
  EXPECT_FALSE(Dir(15930, out));
  out = "kept";
  EXPECT_TRUE(Dir(15943, out));
  EXPECT_EQ(out, "kept");
}

// The runs of the group and of the projects stand before "Programm beenden", each followed by a
// separator; opening the menu again gives the same items.
TEST_F(RecentListsTest, MenusRebuildBeforeTheExitItem) {
  RecentMenu &projects = RecentLists::Instance().FileMenu(RecentLists::kProjects);
  projects.Setup(new SettingsKey(kRoot, "Client", true), "MRU%dPrj", 10, 1024);
  for (int k = 0; k < 11; ++k)
    Files().Add(("/f/" + std::to_string(k) + ".txt").c_str());
  for (int k = 0; k < 12; ++k)
    Dirs().Add(("/d" + std::to_string(k)).c_str());
  projects.Add("/p/vorlage.qpr");
  Menu menu;
  menu.AppendItem(0, 24334, "Text speichern &als...");
  menu.AppendSeparator();
  menu.AppendItem(0, 24310, "Beenden\tAlt+F4");
  CommandEnabler enabler(24310);
  enabler.SetMenu(&menu);
  std::vector<std::string> first;
  for (int round = 0; round < 3; ++round) {
    RecentLists::Instance().OnEnable(kGroup, enabler);
    std::vector<std::string> items;
    for (const Menu::Item &item : menu.Items())
      items.push_back(std::to_string(item.id) + " " + item.text);
    if (round == 0)
      first = items;
    EXPECT_EQ(items, first) << round;
  }
  // The oldest of eleven files fell out; the tenth shows 1&0.
  ASSERT_EQ(first.size(), 20u);
  EXPECT_EQ(first[2], "15900 &1 /f/10.txt");
  EXPECT_EQ(first[11], "15909 1&0 /f/1.txt");
  EXPECT_EQ(first[12], "15910 Bereinigen");
  EXPECT_EQ(first[13], "0 ");
  EXPECT_EQ(first[14], "-1 Ver&zeichnisse");
  EXPECT_EQ(first[16], "15950 &1 /p/vorlage.qpr");
  EXPECT_EQ(first[17], "15960 Bereinigen");
  EXPECT_EQ(first[19], "24310 Beenden\tAlt+F4");
  const Menu *dirs = menu.GetSubMenu(14);
  ASSERT_NE(dirs, nullptr);
  ASSERT_EQ(dirs->GetItemCount(), 15);
  EXPECT_EQ(dirs->GetText(0, MF_BYPOSITION), "&1 /d11");
  EXPECT_EQ(dirs->GetText(10, MF_BYPOSITION), "&a /d1");
  EXPECT_EQ(dirs->GetText(12, MF_BYPOSITION), "&Suchen");
  EXPECT_EQ(dirs->GetItemId(12), 15940);
  EXPECT_EQ(dirs->GetItemId(14), 15942);
  // The exit item's enabler asks for the group, then for the projects; a window without recent
  // lists of its own rebuilds the projects' run only. The menu stays the same.
  for (int type : {kGroup, RecentLists::kProjects, -1}) {
    RecentLists::Instance().OnEnable(type, enabler);
    std::vector<std::string> items;
    for (const Menu::Item &item : menu.Items())
      items.push_back(std::to_string(item.id) + " " + item.text);
    EXPECT_EQ(items, first) << type;
  }
  RecentLists::Instance().Detach(RecentLists::kProjects);
}

TEST_F(RecentListsTest, CommandsGoToTheirList) {
  const std::string file = MakeFile("f.qcm");
  const std::string folder = MakeDir("d");
  Files().Add(file.c_str());
  Dirs().Add(folder.c_str());
  RecentLists &lists = RecentLists::Instance();
  std::string out;
  ASSERT_TRUE(lists.ResolveCommand(nullptr, kGroup, 15900, out));
  EXPECT_EQ(out, file);
  ASSERT_TRUE(lists.ResolveCommand(nullptr, kGroup, 15920, out));
  EXPECT_EQ(out, folder);
  EXPECT_FALSE(lists.ResolveCommand(nullptr, kGroup, 15910, out)); // "Bereinigen"
  EXPECT_EQ(Entries(Files()), (Names{file}));
  // Unattached lists have no entries and ask nothing.
  EXPECT_FALSE(lists.ResolveCommand(nullptr, 4, 15900, out));
  EXPECT_FALSE(lists.ResolveCommand(nullptr, 4, 15920, out));
}

} // namespace
