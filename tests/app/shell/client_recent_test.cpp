#include "shell_fixture.h"

#include "platform/prompter.h"
#include "platform/scripted_prompter.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"

#include <fstream>

using namespace platform;

namespace {

ScriptedPrompter &Prompts() { return static_cast<ScriptedPrompter &>(GetPrompter()); }

void Command(Window &w, int id) { w.SendMessage(WM_COMMAND, CommandWParam(id), 0); }

} // namespace

class ClientRecentTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Prompts().Clear();
  }
  void TearDown() override {
    EXPECT_EQ(Prompts().PendingAnswers(), 0u);
    ShellTest::TearDown();
  }
  std::string MakeFile(const char *name) {
    const auto p = dir_ / name;
    std::ofstream(p) << "x";
    return p.string();
  }
  static void Put(const char *name, const std::string &text) {
    ASSERT_TRUE(SettingsKey(kRoot, "Client", true).WriteString(name, text.c_str()));
  }
  static std::optional<std::string> Get(const char *name) {
    return SettingsStore().ReadString(Key("Client"), name);
  }
};

TEST_F(ClientRecentTest, ListsAreAttachedToSectionClientAtSetUp) {
  Put("MRU0Prj", "p.qpr");
  Start();
  Brelix &c = *Client();
  struct Case {
    RecentProfile *list;
    const char *format;
    int count;
  };
  for (const Case k : {Case{&c.recentFiles, "MRU%dFile", 10}, Case{&c.recentDirs, "MRU%dDir", 20},
                       Case{&c.recentProjects, "MRU%dPrj", 10}}) {
    ASSERT_TRUE(k.list->HasList()) << k.format;
    EXPECT_EQ(k.list->KeyFormat(), k.format);
    EXPECT_EQ(k.list->Count(), k.count) << k.format;
  }
  ASSERT_TRUE(c.recentProjects.Has(0));
  EXPECT_EQ(c.recentProjects.Entry(), "p.qpr");
}

TEST_F(ClientRecentTest, MissingRecentFileIsRemovedOrSearched) {
  const std::string found = MakeFile("found.xdf");
  // Of a kind no reader takes: the general import says so by the file's name.
  std::ofstream(found, std::ios::binary) << std::string("\xBE\xDA\x01\x00", 4) << "xxxxxxxx";
  Put("MRU0File", (dir_ / "gone.xdf").string());
  Put("MRU1File", (dir_ / "lost.xdf").string());
  Start();
  Brelix &c = *Client();
  // No: the entry goes.
  Prompts().AnswerMessageBox(IDNO, "konnte nicht gefunden werden! Möchten Sie nach der Datei");
  Command(c, 15900);
  ASSERT_TRUE(c.recentFiles.Has(0));
  EXPECT_EQ(c.recentFiles.Entry(), (dir_ / "lost.xdf").string());
  // Yes: the open dialog searches; the found file is put on top and opened.
  FileDialogResult pick;
  pick.folder = dir_.string();
  pick.names = {"found.xdf"};
  Prompts().AnswerMessageBox(IDYES).AnswerOpenFile(pick).AnswerMessageBox(IDOK);
  Command(c, 15900);
  const auto &r = Prompts().Records();
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r[2].file.title, "Datei suchen:");
  EXPECT_EQ(r[2].file.filter.substr(0, 24), "Gesuchter Dateityp|*.xdf");
  ASSERT_TRUE(c.recentFiles.Has(0));
  EXPECT_EQ(c.recentFiles.Entry(), found);
  EXPECT_NE(r[3].text.find("found.xdf"), std::string::npos);
  EXPECT_NE(r[3].text.find("Kann Dateiformat nicht erkennen!"), std::string::npos);
  // Cancel changes nothing.
  Put("MRU0File", (dir_ / "gone.xdf").string());
  Prompts().AnswerMessageBox(IDCANCEL);
  Command(c, 15900);
  EXPECT_EQ(c.recentFiles.Find((dir_ / "gone.xdf").string().c_str()), 0);
}

TEST_F(ClientRecentTest, CleaningDropsMissingEntries) {
  const std::string kept = MakeFile("kept.qpr");
  Put("MRU0Prj", (dir_ / "gone.qpr").string());
  Put("MRU1Prj", kept);
  Put("MRU0File", (dir_ / "gone.xdf").string());
  Start();
  Brelix &c = *Client();
  Command(c, 15950 + 10); // "Be&reinigen" follows the ten slots
  ASSERT_TRUE(c.recentProjects.Has(0));
  EXPECT_EQ(c.recentProjects.Entry(), kept);
  EXPECT_FALSE(c.recentProjects.Has(1));
  Command(*Frame(), 15910); // from the menu, through the frame
  EXPECT_FALSE(c.recentFiles.Has(0));
  // A present project is resolved without asking and opened: this one is no xdf file.
  Prompts().AnswerMessageBox(IDOK, "Unerwartet Dateiende erreicht");
  Command(c, 15950);
}

TEST_F(ClientRecentTest, RecentFolderRunsTheImportDialogThere) {
  std::filesystem::create_directory(dir_ / "data");
  const std::string folder = (dir_ / "data").string();
  Put("MRU0Dir", "/no/such/folder");
  Put("MRU1Dir", folder);
  Start();
  Brelix &c = *Client();
  Prompts().AnswerOpenFile(std::nullopt);
  // Through the child windows' message: offset 21 from 15900 is the second folder.
  EXPECT_GT(c.SendMessage(kMsgOpenRecent, 21, 0), 0);
  const auto &r = Prompts().Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].file.title, "Datei-Import");
  EXPECT_EQ(r[0].file.initialDir, folder);
  ASSERT_TRUE(c.recentDirs.Has(0));
  EXPECT_EQ(c.recentDirs.Entry(), folder); // moved to the top
  // A missing folder, answered No, goes; "S&ortieren" sorts.
  Prompts().AnswerMessageBox(IDNO, "Das ausgewählte Verzeichnis");
  Command(c, 15921);
  EXPECT_FALSE(c.recentDirs.Has(1));
  Put("MRU1Dir", "/a");
  Command(c, 15920 + 20 + 1);
  ASSERT_TRUE(c.recentDirs.Has(0));
  EXPECT_EQ(c.recentDirs.Entry(), "/a");
  // Unknown offsets are not the lists' business.
  EXPECT_EQ(c.SendMessage(kMsgOpenRecent, 15, 0), 0);
}
