// Recent command files and folders of the session: remembering opened files, running a file
// from the recent lists.

#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "platform/settings_store.h"
#include "script/script_test_util.h"
#include "script/session/script_session.h"
#include "ui/files/recent_lists.h"
#include "ui/settings/settings_key.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class SessionRecentTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // One folder per process: ctest runs the tests side by side.
    dir_ = std::filesystem::temp_directory_path() /
           ("orv_session_recent_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "config");
    std::filesystem::create_directories(dir_ / "cmd");
    ::setenv("ORVALIS_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    Prompter().Clear();
    session.SetOutput([this](std::string_view s) { out.append(s); });
  }
  void TearDown() override {
    EXPECT_EQ(Prompter().PendingAnswers(), 0u);
    RecentLists::Instance().Detach(1);
    ::unsetenv("ORVALIS_CONFIG_DIR");
    std::filesystem::remove_all(dir_);
    ScriptTest::TearDown();
  }
  static platform::ScriptedPrompter &Prompter() {
    return static_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
  }
  static RecentMenu &Files() { return RecentLists::Instance().FileMenu(1); }
  static RecentMenu &Dirs() { return RecentLists::Instance().DirMenu(1); }
  static Names Entries(RecentProfile &list) {
    Names names;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Has(i))
        names.push_back(list.Entry());
    return names;
  }
  std::string Write(const std::string &name, const std::string &text) {
    const auto path = dir_ / "cmd" / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  platform::FileDialogResult Pick(const char *name) const {
    platform::FileDialogResult r;
    r.folder = (dir_ / "cmd").string();
    r.names = {name};
    return r;
  }
  std::string Folder() const { return (dir_ / "cmd").string(); }

  ScriptSession session;
  std::string out;
  std::filesystem::path dir_;
};

TEST_F(SessionRecentTest, OpeningRemembersFileAndFolderWhenAsked) {
  const std::string a = Write("a.qcm", "PRINT(\"a\")\n");
  const std::string b = Write("b.qcm", "PRINT(\"b\")\n");
  ScriptSession::AttachRecentLists();
  EXPECT_EQ(Files().KeyFormat(), "MRU%dFile");
  EXPECT_EQ(Files().Count(), 10);
  EXPECT_EQ(Dirs().KeyFormat(), "MRU%dDir");
  EXPECT_EQ(Dirs().Count(), 20);
  ASSERT_TRUE(session.OpenCommandFile(a.c_str(), false));
  EXPECT_TRUE(Entries(Files()).empty());
  // A session that is reading refuses to open another file.
  EXPECT_FALSE(session.OpenCommandFile(b.c_str(), true));
  session.RunReader(true, false);
  EXPECT_FALSE(session.Busy());
  ASSERT_TRUE(session.OpenCommandFile(b.c_str(), true));
  session.RunReader(true, false);
  EXPECT_EQ(Entries(Files()), (Names{b}));
  EXPECT_EQ(Entries(Dirs()), (Names{Folder()}));
  // The lists live in section "Cmd".
  char text[1025];
  ASSERT_TRUE(SettingsKey(platform::kSettingsRoot, "Cmd", true)
                  .ReadString("MRU0File", text, sizeof text, nullptr));
  EXPECT_EQ(std::string(text), b);
  // A file that cannot be opened is not remembered.
  Prompter().AnswerMessageBox(platform::IDOK, "Kann Befehlsdatei nicht öffnen!");
  EXPECT_FALSE(session.OpenCommandFile((dir_ / "none.qcm").c_str(), true));
  EXPECT_EQ(Entries(Files()), (Names{b}));
  // A run remembers a name chosen in the dialog unless it is quiet.
  Prompter().AnswerOpenFile(Pick("a.qcm")).AnswerOpenFile(Pick("a.qcm"));
  EXPECT_EQ(session.RunCommandFile("*.qcm", true, true, nullptr), 1);
  EXPECT_EQ(Entries(Files()), (Names{b}));
  EXPECT_EQ(session.RunCommandFile("*.qcm", true, false, nullptr), 1);
  EXPECT_EQ(Entries(Files()), (Names{a, b}));
  EXPECT_EQ(out.find("PRINT"), std::string::npos);
}

TEST_F(SessionRecentTest, RecentFileIsResolvedAndRun) {
  const std::string a = Write("a.qcm", "PRINT(\"from a\")\nV2 = 7\n");
  const std::string found = Write("found.qcm", "PRINT(\"from found\")\n");
  ScriptSession::AttachRecentLists();
  Files().Add((dir_ / "cmd" / "gone.qcm").c_str());
  Files().Add(a.c_str());
  ASSERT_TRUE(session.OpenRecentFile(15900));
  EXPECT_NE(out.find("from a"), std::string::npos) << out;
  EXPECT_EQ(Value("V2"), 7);
  EXPECT_EQ(session.commandFileName, a);
  EXPECT_FALSE(session.Busy());
  // Not a recent file: the session leaves it alone and asks nothing.
  EXPECT_FALSE(session.OpenRecentFile(15920));
  // A missing file searched for and found is run and put on top.
  out.clear();
  Prompter()
      .AnswerMessageBox(platform::IDYES, "Möchten Sie nach der Datei suchen?")
      .AnswerOpenFile(Pick("found.qcm"));
  ASSERT_TRUE(session.OpenRecentFile(15901));
  EXPECT_NE(out.find("from found"), std::string::npos) << out;
  EXPECT_EQ(session.commandFileName, found);
  EXPECT_EQ(Entries(Files()), (Names{found, a, (dir_ / "cmd" / "gone.qcm").string()}));
  // Answered No, it goes from the list and nothing runs.
  out.clear();
  Prompter().AnswerMessageBox(platform::IDNO);
  EXPECT_FALSE(session.OpenRecentFile(15902));
  EXPECT_EQ(Entries(Files()), (Names{found, a}));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(session.commandFileName, found);
}

TEST_F(SessionRecentTest, RecentFolderOffersItsFiles) {
  const std::string run = Write("run.qcm", "PRINT(\"ran\")\n");
  ScriptSession::AttachRecentLists();
  Dirs().Add(Folder().c_str());
  session.commandFileName = "/elsewhere/old.qcm";
  // Cancelled: the previous name comes back.
  Prompter().AnswerOpenFile(std::nullopt);
  EXPECT_FALSE(session.OpenRecentDir(15920));
  EXPECT_EQ(session.commandFileName, "/elsewhere/old.qcm");
  const auto &r = Prompter().Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].file.title, "Befehlsdatei ausführen (*.qcm)");
  EXPECT_EQ(r[0].file.initialDir, Folder());
  EXPECT_EQ(r[0].file.initialName, Folder() + "/old.qcm");
  EXPECT_EQ(r[0].file.defaultExt, "qcm");
  // A chosen file is run and remembered.
  Prompter().AnswerOpenFile(Pick("run.qcm"));
  ASSERT_TRUE(session.OpenRecentDir(15920));
  EXPECT_NE(out.find("ran"), std::string::npos) << out;
  EXPECT_EQ(session.commandFileName, run);
  EXPECT_EQ(Entries(Files()), (Names{run}));
  EXPECT_EQ(Entries(Dirs()), (Names{Folder()}));
  // "&Suchen" asks for the folder first; "S&ortieren" runs nothing.
  out.clear();
  Prompter().AnswerFolder(Folder()).AnswerOpenFile(Pick("run.qcm"));
  ASSERT_TRUE(session.OpenRecentDir(15940));
  EXPECT_NE(out.find("ran"), std::string::npos) << out;
  EXPECT_FALSE(session.OpenRecentDir(15941));
}

} // namespace
